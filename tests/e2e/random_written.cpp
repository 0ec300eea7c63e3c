// The written forms of a random program (random_written.h): the plain
// rendering's lines, rewritten line by line with choices drawn from the
// program's own seed, so that a shrunk program keeps its forms.
#include "tests/e2e/random_written.h"

#include "tests/e2e/random_interrupts.h"

#include "tests/e2e/random_output.h"
#include "tests/e2e/random_values.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "devices/device_models.h"

namespace hunt {

namespace {

constexpr unsigned kForms = 1;     // comments, ':' joins, '_' continuations, blanks, case
constexpr unsigned kDataLast = 2;  // a DATA list as the last statement
constexpr unsigned kNoEnd = 4;     // no END where nothing follows the main program
constexpr unsigned kColonWords = 8;  // statement words followed by ':'

using Lines = std::vector<std::string>;

class Writer {
 public:
  explicit Writer(uint64_t seed) : rng_(seed) {}

  bool Chance(int percent) { return Pick(100) < percent; }
  int Pick(int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(rng_)); }

 private:
  std::mt19937_64 rng_;
};

std::string FirstWord(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos) return "";
  std::size_t j = i;
  while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_')) ++j;
  std::string word = line.substr(i, j - i);
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

std::string Trimmed(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string::npos ? "" : line.substr(first);
}

bool EndsInUnderscore(const std::string& line) {
  const std::size_t last = line.find_last_not_of(" \t");
  return last != std::string::npos && line[last] == '_';
}

// A label alone on its line, or a label before CDATA.
bool IsLabelLine(const std::string& line) {
  const std::string t = Trimmed(line);
  const std::size_t colon = t.find(':');
  if (colon == std::string::npos || t.find('"') < colon) return false;
  for (std::size_t i = 0; i < colon; ++i)
    if (!std::isalnum(static_cast<unsigned char>(t[i])) && t[i] != '_') return false;
  return true;
}

// A statement line that may stand before or after another on one line:
// no block head, no label, no DATA (a statement between DATA lines would
// part the table), nothing continued.
bool Joinable(const std::string& line, bool as_first) {
  static const std::vector<std::string> never = {"IF", "ELSE", "WHILE", "REPEAT", "FOR", "END", "ORG",
                                                 "RETURN", "DATA", "CDATA"};
  static const std::vector<std::string> block_ends = {"ENDIF", "WEND", "NEXT", "UNTIL"};
  const std::string word = FirstWord(line);
  if (word.empty() || IsLabelLine(line) || EndsInUnderscore(line)) return false;
  if (std::find(never.begin(), never.end(), word) != never.end()) return false;
  if (!as_first && std::find(block_ends.begin(), block_ends.end(), word) != block_ends.end()) return false;
  return true;
}

// The characters of a line outside quoted text, each with its bracket depth
// (-1 inside quotes).
std::vector<int> Depths(const std::string& line) {
  std::vector<int> depth(line.size(), 0);
  int d = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      depth[i] = -1;
      continue;
    }
    if (quoted) {
      depth[i] = -1;
      continue;
    }
    if (c == '[') ++d;
    depth[i] = d;
    if (c == ']') --d;
  }
  return depth;
}

// Splits a list line at one of its commas: the rest goes on the next line,
// after ", _", after the item with '_' standing for the comma, or after the
// item with " _" (inside brackets).
bool ContinueList(Writer& w, std::string& line, std::string& rest) {
  const std::string word = FirstWord(line);
  const bool item_list = word == "DATA" || word == "EDATA" || line.find("CDATA") != std::string::npos;
  const std::vector<int> depth = Depths(line);
  std::vector<std::size_t> commas;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ',' && (depth[i] > 0 || (item_list && depth[i] == 0))) commas.push_back(i);
  }
  if (commas.empty()) return false;
  const std::size_t at = commas[static_cast<std::size_t>(w.Pick(static_cast<int>(commas.size())))];
  std::size_t before = at;
  while (before > 0 && line[before - 1] == ' ') --before;
  const char item_end = before > 0 ? line[before - 1] : 0;
  // Outside brackets only a number or a quoted text (which no name can
  // be) may end in the '_': a word that ends in a digit may be a name
  // (XK0), which would take the '_' into itself.
  std::size_t item_start = before;
  while (item_start > 0 && std::isalnum(static_cast<unsigned char>(line[item_start - 1]))) --item_start;
  const bool number = item_start < before && std::isdigit(static_cast<unsigned char>(line[item_start]));
  const bool item_form = depth[at] > 0 || number || item_end == '"';
  std::size_t next = at + 1;
  while (next < line.size() && line[next] == ' ') ++next;
  rest = std::string(static_cast<std::size_t>(w.Pick(4)) + 1, w.Chance(30) ? '\t' : ' ') + line.substr(next);
  const int form = item_form ? w.Pick(3) : 0;
  if (form == 0) {
    line = line.substr(0, at + 1) + " _";
  } else if (form == 1 || depth[at] == 0) {
    line = line.substr(0, before) + "_";
  } else {
    line = line.substr(0, before) + " _";
  }
  return true;
}

// Blanks widened (some to tabs) and the indentation made of tabs, outside
// quoted text; no blank is added where there was none.
std::string Widened(Writer& w, const std::string& line) {
  const std::vector<int> depth = Depths(line);
  std::string out;
  std::size_t i = 0;
  if (w.Chance(50)) {
    while (i < line.size() && line[i] == ' ') ++i;
    out = std::string(static_cast<std::size_t>(w.Pick(3)), '\t');
  }
  for (; i < line.size(); ++i) {
    if (line[i] == ' ' && depth[i] >= 0 && w.Chance(40)) {
      out += w.Chance(50) ? "\t" : "   ";
    } else {
      out += line[i];
    }
  }
  return out;
}

// Lower case, or every other word in lower case, outside quoted text.
std::string Recased(Writer& w, const std::string& line) {
  const std::vector<int> depth = Depths(line);
  const bool all = w.Chance(50);
  std::string out = line;
  bool lower = true;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (depth[i] < 0) continue;
    const bool letter = std::isalpha(static_cast<unsigned char>(out[i])) != 0;
    if (!letter && i > 0 && std::isalpha(static_cast<unsigned char>(out[i - 1]))) lower = !lower;
    if (letter && (all || lower)) out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
  }
  return out;
}

std::string Comment(Writer& w) {
  static const char* const kStyles[] = {" ' ", " ; ", "' ", ";", "\t' ", "  ;"};
  static const char* const kTexts[] = {"note", "it's: here", "a \"quote\" b", "x = 1 : y = 2", "[list, _", "REM"};
  return std::string(kStyles[w.Pick(6)]) + kTexts[w.Pick(6)];
}

// Lines the compiler hands on as they are, or reads a word of only:
// inline assembler (the lines of an ASM block, '@' lines), which takes no
// ':' join, no '_' and only comments begun by ';'; the ASM and ENDASM lines
// around it, whose rest is not read; a macro's head, its ENDM and its calls
// (which read what follows as arguments), left alone.
enum class Verbatim { No, Assembler, BlockEnd, MacroEnd };

std::vector<Verbatim> VerbatimLines(const Lines& lines) {
  std::vector<Verbatim> out(lines.size(), Verbatim::No);
  std::vector<std::string> macros;
  for (const std::string& line : lines) {
    std::string first, second;
    std::istringstream(Trimmed(line)) >> first >> second;
    if (second == "MACRO") macros.push_back(FirstWord(line));
  }
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string word = FirstWord(lines[i]);
    const std::string t = Trimmed(lines[i]);
    std::string second;
    std::istringstream(t) >> second >> second;
    const bool macro = std::find(macros.begin(), macros.end(), word) != macros.end();
    if (inside) {
      out[i] = word == "ENDASM" ? Verbatim::BlockEnd : Verbatim::Assembler;
      inside = word != "ENDASM";
    } else if (word == "ASM") {
      out[i] = Verbatim::BlockEnd;
      inside = true;
    } else if (!t.empty() && t[0] == '@') {
      out[i] = Verbatim::Assembler;
    } else if (word == "ENDM" || macro) {
      out[i] = Verbatim::MacroEnd;
    }
  }
  return out;
}

// Statement words alone on their lines followed by ':', which they stay
// before (REPEAT:, END:), ELSE: joined with the statement after it, and
// the heads of WHILE and IF blocks followed by " :". Drawn from a seed of
// their own, so that the other forms of a program are those it has
// without them.
void ColonsAfterStatementWords(uint64_t seed, Lines& lines) {
  static const std::vector<std::string> words = {"REPEAT", "ELSE", "ENDIF", "WEND", "NEXT", "END", "RETURN",
                                                 "RESTORE"};
  Writer w(seed ^ 0x5eed'c010'0000'0000u);
  const std::vector<Verbatim> verbatim = VerbatimLines(lines);
  Lines out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    const std::string word = Trimmed(line);
    const std::string head = FirstWord(line);
    const bool block_head = head == "WHILE" || (head == "IF" && line.size() > 5 &&
                                                line.compare(line.size() - 5, 5, " THEN") == 0);
    if (verbatim[i] == Verbatim::No && block_head && w.Chance(40)) line += " :";
    const bool alone = verbatim[i] == Verbatim::No && std::find(words.begin(), words.end(), word) != words.end();
    if (alone && w.Chance(40)) {
      line += ":";
      if (word == "ELSE" && i + 1 < lines.size() && verbatim[i + 1] == Verbatim::No &&
          Joinable(lines[i + 1], false) && w.Chance(50)) {
        line += " " + Trimmed(lines[++i]);
      }
    }
    out.push_back(line);
  }
  lines = std::move(out);
}

bool HasDataTable(const Program& p) {
  const devices::DeviceModel* model = devices::FindDeviceModel(p.device);
  return model != nullptr && model->core != 12;
}

}  // namespace

void ChooseWrittenForms(Program& p, uint64_t seed, const Features& f) {
  p.written_forms = (f.written_forms ? kForms : 0u) | (f.data_last ? kDataLast : 0u) | (f.no_end ? kNoEnd : 0u) |
                    (f.statement_word_colons ? kColonWords : 0u);
  // Half the programs, so that the suite's run time grows by half.
  if (seed % 2 == 1) p.written_forms = 0;
  p.written_seed = p.written_forms == 0 ? 0 : seed * 2654435761u + 1;
}

std::vector<std::string> RenderWritten(const Program& p, bool& ends_with_its_code) {
  Writer w(p.written_seed);
  Lines lines = Render(p);
  ends_with_its_code = false;
  if ((p.written_forms & kNoEnd) && !lines.empty() && lines.back() == "END" && w.Chance(50)) {
    lines.pop_back();
    ends_with_its_code = true;
  }
  if ((p.written_forms & kDataLast) && p.data.empty() && HasDataTable(p) && w.Chance(50)) {
    std::string data = "DATA ";
    const int items = 1 + w.Pick(6);
    for (int k = 0; k < items; ++k) data += (k > 0 ? ", " : "") + std::to_string(w.Pick(300));
    if (w.Chance(30)) data += ", \"a:b;c'd\"";
    lines.push_back(data);
  }
  if (p.written_forms & kColonWords) ColonsAfterStatementWords(p.written_seed, lines);
  if (!(p.written_forms & kForms)) return lines;

  Lines out;
  const std::vector<Verbatim> verbatim = VerbatimLines(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (verbatim[i] != Verbatim::No) {
      if (w.Chance(25)) line = Widened(w, line);
      if (w.Chance(25)) line = Recased(w, line);
      if (verbatim[i] == Verbatim::Assembler && w.Chance(25)) line += w.Chance(50) ? " ; note" : "\t;it's: here";
      if (verbatim[i] == Verbatim::BlockEnd && w.Chance(25)) line += Comment(w);
      out.push_back(line);
      continue;
    }
    // The line before ended in '_': this one goes on with it.
    const bool goes_on = i > 0 && EndsInUnderscore(lines[i - 1]);
    // Statements joined with ':'.
    while (!goes_on && i + 1 < lines.size() && verbatim[i + 1] == Verbatim::No && Joinable(line, true) &&
           Joinable(lines[i + 1], false) && w.Chance(30)) {
      // These words right before ':' would be read as a label.
      static const std::vector<std::string> label_like = {"RESUME", "DISABLE", "ENABLE", "RETFIE"};
      const bool bare = std::any_of(label_like.begin(), label_like.end(), [&line](const std::string& word) {
        const std::size_t end = line.find_last_not_of(" \t") + 1;
        return end >= word.size() && line.compare(end - word.size(), word.size(), word) == 0 &&
               (end == word.size() || !std::isalnum(static_cast<unsigned char>(line[end - word.size() - 1])));
      });
      const std::string joined = line + (w.Chance(70) || bare ? " : " : ":") + Trimmed(lines[i + 1]);
      if (joined.size() > 250) break;
      line = joined;
      ++i;
    }
    std::string rest;
    const bool split = !goes_on && !EndsInUnderscore(line) && w.Chance(30) && ContinueList(w, line, rest);
    Lines pieces = {line};
    if (split) pieces.push_back(rest);
    for (std::string& piece : pieces) {
      const std::string plain = piece;
      if (w.Chance(25)) piece = Widened(w, piece);
      if (w.Chance(25)) piece = Recased(w, piece);
      if (w.Chance(25)) piece += Comment(w);
      // A source line is read up to 250 characters.
      out.push_back(piece.size() <= 250 ? piece : plain);
    }
  }
  return out;
}

std::optional<Verdict> CheckWritten(KitTest& test, const Program& p,
                                    const std::vector<std::pair<std::string, long>>& values,
                                    const std::string& output_text) {
  if (p.written_forms == 0) return std::nullopt;
  bool ends_with_its_code = false;
  const Lines source = RenderWritten(p, ends_with_its_code);
  if (source == Render(p)) return std::nullopt;
  RunOptions options{.max_cycles = 20'000'000, .may_run_off_its_end = ends_with_its_code};
  AddInterruptLines(p, options);
  AttachValueDevices(source, options);
  const ProgramRun run = RunProgram(test, source, options);
  // A DATA list last may be the words that no longer fit.
  if (!TooLargeFor(run.build).empty()) return std::nullopt;
  // The handlers' values follow from this run's passes.
  std::vector<std::pair<std::string, long>> all_values = values;
  if (!ExpectHandlers(p, run, all_values)) return std::nullopt;
  ::testing::AssertionResult holds = run.build.ReportSaysSuccess() ? run.Holds(all_values)
                                                                   : ::testing::AssertionFailure() << "the build failed";
  if (holds) holds = run.WroteOnlyMappedRam();
  if (holds) {
    const std::string sent = SentOutputText(p, run);
    if (sent != output_text) {
      holds = ::testing::AssertionFailure() << "sent \"" << sent << "\", the program says \"" << output_text << "\"";
    }
  }
  if (holds) {
    if (const std::string differs = HandlerOutputDiffers(p, run); !differs.empty())
      holds = ::testing::AssertionFailure() << differs;
  }
  if (holds) return std::nullopt;
  Verdict v;
  v.kind = Verdict::Kind::Disagree;
  v.what = "written";
  std::string text;
  for (const std::string& line : source) text += "  " + line + "\n";
  v.details = std::string(holds.message()) + "\n" + run.Report() + "--- written form\n" + text;
  for (const std::string& line : run.build.Lines(".TWE")) v.details += "  " + line + "\n";
  return v;
}

}  // namespace hunt
