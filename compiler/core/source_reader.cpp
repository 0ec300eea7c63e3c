#include "compiler/core/source_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/keywords.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/statement_handlers.h"
#include "platform/file_lookup.h"
#include "platform/text_file.h"

namespace fs = std::filesystem;

namespace {

void UpperInPlace(std::string& s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::string Upper(std::string s) {
  UpperInPlace(s);
  return s;
}

std::string_view NamePart(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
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

// The folders INCLUDE files are looked for in, in order.
std::vector<fs::path> IncludeFolders() {
  const fs::path source_dir = fs::path(CompilerFiles.SourcePath).parent_path();
  return {source_dir.empty() ? fs::path(".") : source_dir, fs::path(CompilerFiles.CompilerFolder),
          fs::path(CompilerFiles.IncFolder)};
}

// A file as the system knows it, whatever the path that named it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const {
    return std::hash<unsigned long long>()((static_cast<unsigned long long>(id.device) << 40) ^ id.inode);
  }
};

std::optional<FileIdentity> IdentityOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

// The source with its INCLUDE files expanded into the work buffer, each
// line tagged with its file and its line number there. Every INCLUDE line is
// followed by the expanded lines of its file, so the buffer reads as if the
// lines had been inserted after the INCLUDE line and the walk had gone on
// from the first inserted line. The files are walked depth first, each line
// is placed once and each file is looked up and read once, so the work grows
// with the number of lines and no more.
class IncludeExpander {
 public:
  bool Expand(std::vector<std::string> source) {
    Open("[][", std::string(NamePart(CompilerFiles.SourcePath)),
         std::make_shared<const std::vector<std::string>>(std::move(source)), IdentityOf(CompilerFiles.SourcePath));
    while (!open_.empty()) {
      OpenFile& file = open_.back();
      if (file.next == file.lines->size()) {
        if (file.identity) in_chain_.erase(*file.identity);
        open_.pop_back();
        continue;
      }
      // The lines placed and the lines still to come: the whole buffer so
      // far, as if every file had been inserted at once.
      if (workfile.size() + waiting_ > static_cast<std::size_t>(kWorkLineLimit)) break;
      std::string line = file.tag + std::to_string(file.next) + "]" + (*file.lines)[file.next];
      ++file.next;
      --waiting_;
      std::string name;
      if (!IncludeNameOf(line, name)) return false;
      workfile.push_back(std::move(line));
      if (!name.empty() && !Include(name, file.shown_name, file.next - 1)) return false;
    }
    if (workfile.size() + waiting_ > static_cast<std::size_t>(kWorkLineLimit)) {
      LoadErrorMessage = "\tSource longer than " + std::to_string(kWorkLineLimit) + " lines! Lines after " +
                         std::to_string(kWorkLineLimit) + " cannot be compiled!";
      return false;
    }
    return true;
  }

 private:
  using Lines = std::shared_ptr<const std::vector<std::string>>;
  struct OpenFile {
    std::string tag;  // "[" + the name as the INCLUDE wrote it + "]["
    std::string shown_name;  // as error lines name the file
    Lines lines;
    std::size_t next = 0;
    std::optional<FileIdentity> identity;
  };
  struct ReadFile {
    std::optional<FileIdentity> identity;
    Lines lines;  // null: cannot be read
    bool regular = true;  // false: a folder, a pipe or a device, never read
  };

  void Open(std::string tag, std::string shown_name, Lines lines, std::optional<FileIdentity> identity) {
    if (identity) in_chain_.insert(*identity);
    waiting_ += lines->size();
    open_.push_back({std::move(tag), std::move(shown_name), std::move(lines), 0, identity});
  }

  // The first regular file of the name in the INCLUDE folders; else, when
  // one of them holds something else of that name, that (which is refused).
  std::optional<fs::path> FindIncludeFile(const std::string& name) {
    const std::vector<fs::path> folders = IncludeFolders();
    for (const bool regular : {true, false}) {
      for (const fs::path& folder : folders) {
        if (folder.empty()) continue;
        if (auto found = regular ? finder_.Find(folder, name) : finder_.FindPath(folder, name)) return found;
      }
    }
    return std::nullopt;
  }

  // `from` and `line` (0-based) name the INCLUDE line.
  bool Include(const std::string& name, const std::string& from, std::size_t line) {
    auto [found, first_time] = found_.try_emplace(name);
    if (first_time) {
      // Looked up and read once, then kept for every INCLUDE of it.
      if (const auto path = FindIncludeFile(name)) {
        found->second.emplace();
        found->second->identity = IdentityOf(*path);
        platform::ReadProblem problem;
        if (auto lines = platform::ReadRegularTextLines(*path, problem))
          found->second->lines = std::make_shared<const std::vector<std::string>>(std::move(*lines));
        found->second->regular = problem != platform::ReadProblem::kNotRegularFile;
      }
    }
    const std::optional<ReadFile>& file = found->second;
    if (!file) {
      LoadErrorMessage = "\tInclude file " + name + " Cannot be found!";
      return false;
    }
    if (!file->regular) {
      CurrentFileName = from;
      CurrentLineNumber = static_cast<int>(line);
      LoadErrorMessage = ErrorLineText(ErrorKind::Message, "Include file " + name + " is not a regular file");
      return false;
    }
    // A file that includes itself, directly or through others, would never
    // end.
    if (file->identity && in_chain_.count(*file->identity) != 0) {
      LoadErrorMessage = "\tInclude file " + name + " includes itself!";
      return false;
    }
    if (!file->lines) {
      LoadErrorMessage = "\tInclude file " + name + " Cannot be read!";
      return false;
    }
    // The included lines are tagged with the INCLUDE's name as written (upper case).
    Open("[" + std::string(NamePart(name)) + "][", std::string(NamePart(name)), file->lines, file->identity);
    return true;
  }

  std::vector<OpenFile> open_;  // the file being read and those that include it
  std::unordered_set<FileIdentity, FileIdentityHash> in_chain_;
  std::size_t waiting_ = 0;  // lines of the open files not yet placed
  std::unordered_map<std::string, std::optional<ReadFile>> found_;
  platform::NoCaseFinder finder_;  // each folder listed once
};

}  // namespace

void PrefixSingleLetterName(std::string& name) {
  if (name.size() == 1 && IsAlpha(static_cast<unsigned char>(name[0]))) name = "_" + name;
}

int ReadMainSource() {
  workfile.clear();
  loadfile.clear();
  platform::ReadProblem problem;
  auto source = platform::ReadRegularTextLines(CompilerFiles.SourcePath, problem);
  if (!source) {
    LoadErrorMessage = "\tSource file " + CompilerFiles.SourcePath +
                       (problem == platform::ReadProblem::kNotRegularFile ? " is not a regular file!"
                                                                          : " Cannot be read!");
    return 0;
  }
  loadfile = std::move(*source);
  return 1;
}

int ExpandIncludes() {
  std::vector<std::string> source = std::move(loadfile);
  loadfile.clear();
  workfile.clear();
  return IncludeExpander().Expand(std::move(source)) ? 1 : 0;
}

int LoadSource() { return ReadMainSource() == 1 && ExpandIncludes() == 1 ? 1 : 0; }

int ReadSourceLine() {
  LineText.clear();
  LineOriginal.clear();
  LineCopy.clear();
  if (WorkLineIndex >= WorkLineLimit) return 0;
  std::string_view line;
  if (WorkLineIndex >= 0 && WorkLineIndex < static_cast<int>(workfile.size())) {
    line = workfile[WorkLineIndex];
  }

  std::size_t text_start = 0;
  const std::size_t open1 = line.find('[');
  const std::size_t close1 = open1 == std::string_view::npos ? std::string_view::npos : line.find(']', open1);
  if (open1 == 0 && close1 != std::string_view::npos) {
    // Every line names its file (none: the main source): the name is only
    // copied where it changes.
    const std::string_view file = line.substr(1, close1 - 1);
    const std::string_view name = NamePart(file.empty() ? std::string_view(CompilerFiles.SourcePath) : file);
    if (CurrentFileName != name) CurrentFileName.assign(name);
    const std::size_t close2 = line.find(']', close1 + 1);
    if (close1 + 1 < line.size() && line[close1 + 1] == '[' && close2 != std::string_view::npos) {
      CurrentLineNumber = ParseNumber(std::string(line.substr(close1 + 2, close2 - close1 - 2)));
      text_start = close2 + 1;
    } else {
      text_start = close1 + 1;
    }
  }
  const std::string_view rest = line.substr(std::min(text_start, line.size()));
  auto is_space = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t first = 0;
  while (first < rest.size() && is_space(rest[first])) ++first;
  std::size_t last = rest.size();
  while (last > first && is_space(rest[last - 1])) --last;

  LineCopy.assign(rest.substr(first, kMaxLineLength));
  int length = static_cast<int>(last - first);
  if (length > kMaxLineLength) {
    length = kMaxLineLength;
    ReportWarning(1, "Line longer than 250 characters. Any characters after 250 will be ignored");
  }
  LineLength = length;
  LineOriginal.assign(rest.substr(first, static_cast<std::size_t>(length)));
  LineText = LineOriginal;
  UpperInPlace(LineText);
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

// Reads the statement word from ScanPosition. A ' or ; where the word
// would start makes the statement a comment; one right after a word (END'
// note, RETURN;note) starts the comment that follows that statement.
void ReadHeadWord() {
  std::string word;
  while (ScanPosition < LineLength && IsHeadChar(LineChar(ScanPosition))) {
    word += LineChar(ScanPosition);
    ++ScanPosition;
  }
  const char ender = LineChar(ScanPosition);
  StatementWord = word.empty() && (ender == '\'' || ender == ';') ? "REM" : word;
}

// The word of the statement after the label (at ScanPosition, its ':') on
// the same line; "" for none or a comment.
std::string WordAfterLabel() {
  const int saved = ScanPosition;
  ++ScanPosition;
  if (LineChar(ScanPosition) == '-') ++ScanPosition;
  PeekToken();
  ScanPosition = saved;
  std::string word = Token;
  Token.clear();
  return word;
}

bool IsHandlerLabel(const std::string& label) {
  if (DeviceInfo.Core == 18) {
    return (!HighInterruptLabel.empty() && label == HighInterruptLabel) ||
           (!LowInterruptLabel.empty() && label == LowInterruptLabel);
  }
  return !InterruptLabel.empty() && label == InterruptLabel;
}

bool LabelTakesNoBankReset(const std::string& label, const std::string& statement) {
  return LineChar(ScanPosition + 1) == '-' || statement == "CDATA" || IsHandlerLabel(label);
}

}  // namespace

namespace {

// A character of a name or a number (not the quote of a quoted text).
bool IsWordChar(char c) {
  return IsAlpha(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9') || c == '.' || c == '#' || c == '$' ||
         c == '%';
}

char LineCharOf(const std::string& line, int i) {
  return i >= 0 && i < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(i)] : 0;
}

// A trailing '_' that carries the statement on to the next source line, and
// what it stands for there.
struct Continuation {
  int at = -1;           // the '_'
  bool separator = false;  // it also stands for the ',' after an item
};

// Finds the continuation mark of a line (upper case): its last character
// outside quoted text and comments is a '_' that stands where a list goes
// on. After a ',' or '[' it stands alone; after an item it ends the item and
// stands for the ',' after it: inside brackets after any item (L1_, L1 _),
// elsewhere after a number or a quoted text (DATA 1, 2_), which no name can
// be. A REM statement, a comment and a line of assembler text have none.
Continuation FindContinuation(const std::string& line) {
  Continuation none;
  if (!line.empty() && line[0] == '@') return none;
  int depth = 0;
  int last = -1;  // the last character that is no blank
  bool statement_start = true;
  for (int i = 0; i < static_cast<int>(line.size()); ++i) {
    const char c = line[static_cast<std::size_t>(i)];
    if (c == ' ' || c == '\t') continue;
    if (statement_start) {
      statement_start = false;
      if (line.compare(static_cast<std::size_t>(i), 3, "REM") == 0 && !IsWordChar(LineCharOf(line, i + 3))) break;
    }
    if (c == '"') {
      const std::size_t close = line.find('"', static_cast<std::size_t>(i) + 1);
      if (close == std::string::npos) return none;
      i = static_cast<int>(close);
      last = i;
      continue;
    }
    if (c == '\'' || c == ';') break;
    if (c == ':') statement_start = true;
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
    last = i;
  }
  if (last < 0 || line[static_cast<std::size_t>(last)] != '_') return none;
  int word = last;  // the start of the word the '_' ends
  while (word > 0 && IsWordChar(line[static_cast<std::size_t>(word) - 1])) --word;
  if (word < last) {
    const bool number = IsDigitStart(static_cast<unsigned char>(line[static_cast<std::size_t>(word)]));
    return depth > 0 || number ? Continuation{last, true} : none;
  }
  int before = last - 1;
  while (before >= 0 && IsWhite(static_cast<unsigned char>(line[static_cast<std::size_t>(before)]))) --before;
  if (before < 0) return none;
  const char c = line[static_cast<std::size_t>(before)];
  if (c == ',' || c == '[') return {last, false};
  return depth > 0 || c == '"' ? Continuation{last, true} : none;
}

}  // namespace

int ReadStatementLine() {
  ScanState.LinePieces.clear();
  if (ReadSourceLine() == 0) return 0;
  const int first_line = CurrentLineNumber;
  const std::string file = CurrentFileName;
  std::vector<std::pair<int, int>> pieces = {{0, first_line}};
  for (Continuation mark = FindContinuation(LineText); mark.at >= 0; mark = FindContinuation(LineText)) {
    std::string text = LineText.substr(0, static_cast<std::size_t>(mark.at));
    std::string original = LineOriginal.substr(0, static_cast<std::size_t>(mark.at));
    while (!text.empty() && IsWhite(static_cast<unsigned char>(text.back()))) {
      text.pop_back();
      original.pop_back();
    }
    // Only a line of the same file goes on; at the end of the source the
    // mark is dropped (and an open list misses its ']').
    bool joined = false;
    if (WorkLineIndex + 1 < static_cast<int>(workfile.size()) && WorkLineIndex + 1 < WorkLineLimit) {
      const int number = CurrentLineNumber;
      ++WorkLineIndex;
      ReadSourceLine();
      joined = CurrentFileName == file;
      if (!joined) {
        --WorkLineIndex;
        CurrentLineNumber = number;
        CurrentFileName = file;
      }
    }
    if (!joined) {
      LineText = text;
      LineOriginal = original;
    } else {
      // The '_' stands for the ',' after its item, unless the next line
      // starts with what follows the item itself.
      const char next = LineText.empty() ? 0 : LineText[0];
      const std::string glue = mark.separator && next != ']' && next != ',' ? ", " : " ";
      pieces.push_back({static_cast<int>(text.size() + glue.size()), CurrentLineNumber});
      LineText = text + glue + LineText;
      LineOriginal = original + glue + LineOriginal;
    }
    LineLength = static_cast<int>(LineText.size());
    LineCopy = LineOriginal;
    if (!joined) break;
  }
  CurrentLineNumber = first_line;
  if (pieces.size() > 1) ScanState.LinePieces = std::move(pieces);
  return LineLength != 0 ? 1 : 0;
}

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
  if (word == "REM" || IsHeadWord(word)) {
    if (PassNumber == 1 && LineChar(ScanPosition) == ':') {
      StatementWordLabels.emplace(word, StatementWordLabel{CurrentFileName, CurrentLineNumber, position > 0});
    }
    return;
  }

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
  const std::string statement = WordAfterLabel();
  const std::string line = LabelTakesNoBankReset(word, statement) ? word : word + "\tR@B";
  if (!HoldLabelInByteRun(word, line, statement)) {
    EmitLine(line);
    // The interrupt's entry selected bank 0; the bank macros are told so
    // (whatever bank the code written above the handler ends in).
    if (IsHandlerLabel(word) && line == word) EmitLine("p@b=0");
  }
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
  // A ':' with no name before it (ELSE : X = 1, or two in a row) ends an
  // empty statement: another starts after it, and a label may begin it.
  if (word.empty()) {
    ReadStatementHead(ScanPosition);
    LineHasLabel = 1;
    if (StatementWord.empty()) NoStatement = 1;
    return;
  }
  // A label may stand before a line of assembler text as before any
  // statement.
  if (LineChar(ScanPosition) == '@') {
    StatementWord = "S_ASM";
    ++ScanPosition;
    return;
  }
  const int word_start = ScanPosition;
  ReadHeadWord();
  // Another label after it (LA: LB: X = 1): the statement has both.
  if (!StatementWord.empty() && LineChar(ScanPosition) == ':' && StatementWord != "REM" && !IsHeadWord(StatementWord)) {
    ReadStatementHead(word_start);
    LineHasLabel = 1;
    return;
  }
  if (StatementWord.empty()) NoStatement = 1;
}

int StatementEndFrom(int at) {
  bool quoted = false;
  for (; at < LineLength; ++at) {
    const char e = LineChar(at);
    if (e == '"') quoted = !quoted;
    if (!quoted && (e == ':' || e == '\'' || e == ';')) break;
  }
  return at;
}

void ReportUnexpectedText(int at) {
  while (at < LineLength && IsWhite(LineChar(at))) ++at;
  // The text shown runs to the end of the statement.
  int end = StatementEndFrom(at);
  while (end > at && IsWhite(LineChar(end - 1))) --end;
  const std::size_t from = static_cast<std::size_t>(at);
  const std::size_t count = static_cast<std::size_t>(std::max(end - at, 0));
  const std::string text = from < LineOriginal.size() ? LineOriginal.substr(from, count) : std::string();
  ReportError(ErrorKind::Message, "Unexpected '" + text + "' after the statement");
}

void RefuseTextAfterStatement() {
  if (PassNumber != 3 || ErrorOnLine != 0) return;
  int at = ScanPosition;
  while (at < LineLength && IsWhite(LineChar(at))) ++at;
  if (at >= LineLength) return;
  const char c = LineChar(at);
  if (c == ':' || c == '\'' || c == ';') return;
  ReportUnexpectedText(at);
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
