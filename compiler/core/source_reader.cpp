#include "compiler/core/source_reader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/keywords.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "platform/file_lookup.h"
#include "platform/text_file.h"

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string NamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Which file each work-buffer line came from, so that an INCLUDE that
// includes itself (directly or through others) is refused instead of
// expanding without end.
struct IncludeNode {
  fs::path path;
  int parent;
};

bool IncludedBy(const std::vector<IncludeNode>& nodes, int node, const fs::path& file) {
  std::error_code ec;
  for (int n = node; n >= 0; n = nodes[n].parent) {
    if (fs::equivalent(nodes[n].path, file, ec)) return true;
  }
  return false;
}

// The INCLUDE file name of a work-buffer line; empty when the line is none.
// Returns false (with LoadErrorMessage) for an INCLUDE without quotes.
bool IncludeNameOf(const std::string& line, std::string& name) {
  name.clear();
  const std::string up = Upper(line);
  std::size_t i = 0;
  for (int group = 0; group < 2; ++group) {
    const std::size_t close = up.find(']', i);
    if (close == std::string::npos) return true;
    i = close + 1;
  }
  while (i < up.size() && (up[i] == ' ' || up[i] == '\t')) ++i;
  std::size_t start = i;
  while (i < up.size() && std::isalnum(static_cast<unsigned char>(up[i]))) ++i;
  if (up.compare(start, i - start, "INCLUDE") != 0 || i - start != 7) return true;
  while (i < up.size() && (up[i] == ' ' || up[i] == '\t')) ++i;
  if (i >= up.size() || up[i] != '"') {
    LoadErrorMessage = "\tQuotes missing in INCLUDE directive!";
    return false;
  }
  const std::size_t end = up.find('"', i + 1);
  name = up.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
  return true;
}

std::optional<fs::path> FindIncludeFile(const std::string& name) {
  const fs::path source_dir = fs::path(CompilerFiles.SourcePath).parent_path();
  const std::vector<fs::path> folders = {
      source_dir.empty() ? fs::path(".") : source_dir, fs::path(CompilerFiles.CompilerFolder),
      fs::path(CompilerFiles.IncFolder)};
  for (const fs::path& folder : folders) {
    if (folder.empty()) continue;
    if (auto found = platform::FindFileNoCase(folder, name)) return found;
  }
  return std::nullopt;
}

}  // namespace

void PrefixSingleLetterName(std::string& name) {
  if (name.size() == 1 && IsAlpha(static_cast<unsigned char>(name[0]))) name = "_" + name;
}

void InsertIncludeFile(int index, const std::string& path) {
  loadfile.clear();
  if (auto lines = platform::ReadTextLines(path)) loadfile = std::move(*lines);
  const std::string tag = "[" + Upper(NamePart(path)) + "][";
  std::vector<std::string> tagged;
  tagged.reserve(loadfile.size());
  for (std::size_t i = 0; i < loadfile.size(); ++i) {
    tagged.push_back(tag + std::to_string(i) + "]" + loadfile[i]);
  }
  workfile.insert(workfile.begin() + index, tagged.begin(), tagged.end());
  loadfile.clear();
}

int LoadSource() {
  workfile.clear();
  loadfile.clear();
  auto source = platform::ReadTextLines(CompilerFiles.SourcePath);
  if (!source) {
    LoadErrorMessage = "\tSource file " + CompilerFiles.SourcePath + " Cannot be read!";
    return 0;
  }
  for (std::size_t i = 0; i < source->size(); ++i) {
    workfile.push_back("[][" + std::to_string(i) + "]" + (*source)[i]);
  }

  std::vector<IncludeNode> nodes = {{fs::path(CompilerFiles.SourcePath), -1}};
  std::vector<int> line_node(workfile.size(), 0);
  for (std::size_t i = 0; i < workfile.size(); ++i) {
    if (workfile.size() > static_cast<std::size_t>(kWorkLineLimit)) break;
    std::string name;
    if (!IncludeNameOf(workfile[i], name)) return 0;
    if (name.empty()) continue;
    const auto found = FindIncludeFile(name);
    if (!found) {
      LoadErrorMessage = "\tInclude file " + name + " Cannot be found!";
      return 0;
    }
    if (IncludedBy(nodes, line_node[i], *found)) {
      LoadErrorMessage = "\tInclude file " + name + " includes itself!";
      return 0;
    }
    if (!platform::ReadTextLines(*found)) {
      LoadErrorMessage = "\tInclude file " + name + " Cannot be read!";
      return 0;
    }
    const std::size_t before = workfile.size();
    InsertIncludeFile(static_cast<int>(i) + 1, found->string());
    // The inserted lines keep the INCLUDE's name as written (upper case).
    const std::size_t count = workfile.size() - before;
    const std::string tag = "[" + NamePart(name) + "][";
    for (std::size_t k = 0; k < count; ++k) {
      std::string& line = workfile[i + 1 + k];
      line = tag + line.substr(line.find("][") + 2);
    }
    nodes.push_back({*found, line_node[i]});
    line_node.insert(line_node.begin() + static_cast<long>(i) + 1, count,
                     static_cast<int>(nodes.size()) - 1);
  }
  if (workfile.size() > static_cast<std::size_t>(kWorkLineLimit)) {
    LoadErrorMessage = "\tSource longer than " + std::to_string(kWorkLineLimit) +
                       " lines! Lines after " + std::to_string(kWorkLineLimit) +
                       " cannot be compiled!";
    return 0;
  }
  return 1;
}

int ReadSourceLine() {
  LineText.clear();
  LineOriginal.clear();
  LineCopy.clear();
  if (WorkLineIndex >= WorkLineLimit) return 0;
  std::string line;
  if (WorkLineIndex >= 0 && WorkLineIndex < static_cast<int>(workfile.size())) {
    line = workfile[WorkLineIndex];
  }

  std::size_t text_start = 0;
  const std::size_t open1 = line.find('[');
  const std::size_t close1 = open1 == std::string::npos ? std::string::npos : line.find(']', open1);
  if (open1 == 0 && close1 != std::string::npos) {
    const std::string file = line.substr(1, close1 - 1);
    CurrentFileName = NamePart(file.empty() ? CompilerFiles.SourcePath : file);
    const std::size_t close2 = line.find(']', close1 + 1);
    if (close1 + 1 < line.size() && line[close1 + 1] == '[' && close2 != std::string::npos) {
      CurrentLineNumber = ParseNumber(line.substr(close1 + 2, close2 - close1 - 2));
      text_start = close2 + 1;
    } else {
      text_start = close1 + 1;
    }
  }
  std::string rest = line.substr(std::min(text_start, line.size()));
  auto is_space = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t first = 0;
  while (first < rest.size() && is_space(rest[first])) ++first;
  std::size_t last = rest.size();
  while (last > first && is_space(rest[last - 1])) --last;

  LineCopy = rest.substr(first, kMaxLineLength);
  int length = static_cast<int>(last - first);
  if (length > kMaxLineLength) {
    length = kMaxLineLength;
    ReportWarning(1, "Line longer than 250 characters. Any characters after 250 will be ignored");
  }
  LineLength = length;
  LineOriginal = rest.substr(first, static_cast<std::size_t>(length));
  LineText = Upper(LineOriginal);
  return LineLength != 0 ? 1 : 0;
}

namespace {

constexpr const char* kHeadWords[] = {
    "#ENDIF", "#ELSE", "ENDM", "EXITM", "CLS", "NOP", "ENDIF", "END", "ELSE", "NEXT", "WEND",
    "REPEAT", "SLEEP", "CLRWDT", "RETURN", "RESTORE", "STOP", "SKPZ", "SKPNZ", "SKPC", "SKPNC",
    "SKPDC", "SKPNDC", "SKIP"};

bool IsHeadWord(const std::string& word) {
  // Asked of the first word of every statement.
  static const std::unordered_set<std::string_view> words(std::begin(kHeadWords), std::end(kHeadWords));
  return words.count(word) != 0;
}

bool IsHeadChar(char c) {
  return IsAlpha(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9') || c == '"' ||
         c == '$' || c == '%' || c == '.' || c == '#';
}

// Reads the statement word from ScanPosition; a ' or ; makes it a comment.
void ReadHeadWord() {
  std::string word;
  while (ScanPosition < LineLength && IsHeadChar(LineChar(ScanPosition))) {
    word += LineChar(ScanPosition);
    ++ScanPosition;
  }
  const char ender = LineChar(ScanPosition);
  StatementWord = (ender == '\'' || ender == ';') ? "REM" : word;
}

bool LabelTakesNoBankReset(const std::string& label) {
  if (LineChar(ScanPosition + 1) == '-') return true;
  const int saved = ScanPosition;
  ++ScanPosition;
  PeekToken();
  ScanPosition = saved;
  const bool cdata = Token == "CDATA";
  Token.clear();
  if (cdata) return true;
  if (DeviceInfo.Core == 18) {
    return (!HighInterruptLabel.empty() && label == HighInterruptLabel) ||
           (!LowInterruptLabel.empty() && label == LowInterruptLabel);
  }
  return !InterruptLabel.empty() && label == InterruptLabel;
}

}  // namespace

void ReadStatementHead(int position) {
  ScanPosition = position;
  StatementWord.clear();
  Token.clear();
  RegisterText.clear();
  BitText.clear();
  LineHasLabel = 0;

  if (LineChar(ScanPosition) == '@') {
    StatementWord = "S_ASM";
    ++ScanPosition;
    return;
  }
  ReadHeadWord();
  const std::string word = StatementWord;
  if (word == "REM" || IsHeadWord(word)) return;

  PeekToken();
  if (Token == "MACRO") {
    if (IsReservedWord(word)) {
      ReportError(14, word);
    } else {
      DefineMacro(word);
    }
    return;
  }
  if (LineChar(ScanPosition) != ':') return;

  // A label.
  const bool no_reset = LabelTakesNoBankReset(word);
  EmitLine(no_reset ? word : word + "\tR@B");
  LineHasLabel = 1;
  DefineLabel(word);
  if (!word.empty() && IsDigitStart(static_cast<unsigned char>(word[0]))) {
    ReportError(1, "Labels cannot start with a number");
    return;
  }
  StatementWord.clear();
  ++ScanPosition;
  if (LineChar(ScanPosition) == '-') ++ScanPosition;
  while (ScanPosition < LineLength && IsWhite(LineChar(ScanPosition))) ++ScanPosition;
  ReadHeadWord();
  if (StatementWord.empty()) NoStatement = 1;
}

char FinishStatement() {
  if (SkipSpaces() == ':') return ':';
  ScanPosition = LineLength;
  return 0;
}

void EchoSourceLine() {
  if (CommentEcho != 1 || LineEchoPending != 1) return;
  std::string text = LineOriginal;
  if (LineHasLabel == 1) {
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) text = text.substr(colon + 1);
  }
  EmitLine(";" + text);
  LineEchoPending = 0;
}
