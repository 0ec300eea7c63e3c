#include "assembler/macros.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "assembler/assembly_outputs.h"
#include "assembler/directives.h"
#include "assembler/expression.h"
#include "assembler/messages.h"
#include "assembler/run_limits.h"
#include "assembler/run_state.h"
#include "assembler/source_reader.h"
#include "assembler/symbol_table.h"
#include "assembler/text_substitution.h"
#include "assembler/toolbox.h"

namespace assembler {

int MacroDepth = 0;
int WhileDepth = 0;
bool RecordingMacro = false;
bool EndmSeen = false;
bool CollectingWhile = false;
bool MacroCallLine = false;
bool ExitmDone = false;

namespace {

constexpr int kMaxMacroDepth = 16;
constexpr int kMaxWhileDepth = 8;
constexpr int kMaxWhileLines = 100;
constexpr int kMaxWhileIterations = 256;

// What a replay reads of every line comes first.
struct BodyLine {
  uint32_t line_number = 0;
  LineWords words;    // of the text, taken once when the line is stored
  std::string text;
};

BodyLine StoredLine(const std::string& text, uint32_t line_number) {
  return {line_number, DescribeStoredLine(text), text};
}

// The places for the splits of a stored line, kept beside the body and made
// when the body is first replayed: most macros of a library never are.
struct BodySplits {
  StoredSplit split;  // of the text, once it has been split quietly
  StoredSplit split_with_arguments;
  FalseRun false_run;
};

// What the reader needs of the line replayed last.
ReplayedLine replayed_line;
// Grows whenever a macro is defined or the table emptied: a word's kind
// (macro call or label) holds while it stays the same.
uint64_t macro_table_generation = 0;

struct MacroRecord {
  std::string name;
  int defining_file = 0;
  std::vector<std::string> parameters;
  uint64_t parameter_bits = 0;  // NameBit of every parameter
  std::vector<BodyLine> body;
  std::vector<BodySplits> splits;  // one for each body line from the first expansion on
};

std::unordered_map<std::string, std::unique_ptr<MacroRecord>, TextHash, std::equal_to<>> macro_table;
// The macro whose body held the line replayed last (null for a WHILE line).
const MacroRecord* replayed_line_macro = nullptr;
MacroRecord* macro_being_defined = nullptr;

// One running expansion. Its arguments belong to the expansion, not to the
// macro, so a macro that calls itself gets them back when the inner call ends.
struct MacroLevel {
  MacroRecord* record = nullptr;
  size_t next = 0;
  size_t body_size = 0;  // of the record's body, which stays as it is while it runs
  std::vector<BoundArgument> arguments;
  bool arguments_bound = false;
};
MacroLevel levels[kMaxMacroDepth + 1];
int expansion_counter = 0;
int expansion_number[kMaxMacroDepth + 1] = {};
// The WordBit of every parameter bound at depths 1 to d, set when depth d
// starts an expansion; entry 0 stays 0.
uint64_t bound_parameter_bits[kMaxMacroDepth + 1] = {};

struct WhileLevel {
  std::string condition;
  std::vector<BodyLine> body;
  std::vector<BodySplits> splits;  // one for each body line
  std::string endw_text;
  int iterations = 0;
  uint32_t start_line = 0;
  bool running = false;  // an iteration is being replayed
  size_t cursor = 0;
  int index = 0;
  int file_number = 0;
  bool ended = false;
  bool endw_given = false;
};
WhileLevel while_levels[kMaxWhileDepth + 1];

std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  size_t pos = 0;
  while (pos < text.size()) {
    std::string name = Cut(NextToken(text, pos, ","), 32);
    if (name.empty()) break;
    names.push_back(name);
  }
  return names;
}

// First word of a line with blanks skipped, up to ';', trimmed.
std::string_view FirstWord(const std::string& line) {
  const std::string_view text = std::string_view(line).substr(0, CommentStart(line));
  size_t p = 0;
  while (p < text.size() && text[p] == ' ') ++p;
  size_t start = p;
  while (p < text.size() && text[p] != ' ') ++p;
  return text.substr(start, p - start);
}

bool WordIs(const std::string& line, std::initializer_list<const char*> words) {
  const std::string_view w = FirstWord(line);
  for (const char* candidate : words)
    if (EqualsNoCase(w, candidate)) return true;
  return false;
}

}  // namespace

bool IsMacroName(std::string_view name) { return macro_table.find(name.substr(0, 32)) != macro_table.end(); }

void BeginMacroDefinition(const std::string& name, const std::string& parameterText) {
  std::string key = Cut(name, 32);
  if (macro_table.count(key)) {
    ReportAsmError(36, key);
    return;
  }
  auto rec = std::make_unique<MacroRecord>();
  rec->name = key;
  rec->defining_file = CurrentFileNumber;
  rec->parameters = SplitNames(parameterText);
  for (const std::string& parameter : rec->parameters) rec->parameter_bits |= WordBit(parameter);
  macro_being_defined = rec.get();
  macro_table[key] = std::move(rec);
  ++macro_table_generation;
  RecordingMacro = true;
  DefineSymbol(key, kMacroName, 1);
}

void RecordMacroLine(const std::string& line) {
  if (EqualsNoCase(FirstWord(line), "ENDM")) {
    RecordingMacro = false;
    macro_being_defined = nullptr;
    EndmSeen = true;
    return;
  }
  if (!macro_being_defined) return;
  BodyLine stored = StoredLine(line, CurrentLineNumber);
  // The words that name a parameter, found once here rather than at every
  // expansion.
  const std::vector<std::string>& parameters = macro_being_defined->parameters;
  for (StoredToken& token : stored.words.tokens) {
    if (!(token.bit & macro_being_defined->parameter_bits)) continue;
    const std::string_view word(line.data() + token.start, token.length);
    for (size_t i = 0; i < parameters.size(); ++i) {
      if (parameters[i] == word) {
        token.parameter = static_cast<int16_t>(i);
        break;
      }
    }
  }
  macro_being_defined->body.push_back(std::move(stored));
}

namespace {

// The arguments of a call: the items between commas outside quoted strings,
// trimmed (none for a blank text).
void SplitArguments(std::string_view text, std::vector<std::string_view>& items) {
  items.clear();
  if (TrimView(text).empty()) return;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
      i = QuoteEnd(text, i);
      if (i >= text.size()) i = text.size() - 1;
      continue;
    }
    if (i == text.size() || text[i] == ',') {
      items.push_back(TrimView(text.substr(start, i - start)));
      start = i + 1;
    }
  }
}

bool HasSymbolStart(std::string_view text) {
  for (char c : text)
    if (IsSymbolStart(static_cast<unsigned char>(c))) return true;
  return false;
}

}  // namespace

void StartMacroExpansion(const std::string& name, const std::string& argumentText) {
  if (MacroDepth >= kMaxMacroDepth) {
    ReportAsmError(37);
    return;
  }
  const std::string_view args = TrimView(argumentText);
  if (args.size() >= 5 && EqualsNoCase(args.substr(0, 5), "MACRO") && (args.size() == 5 || args[5] == ' ')) {
    ReportAsmError(36, name);
    return;
  }
  auto it = macro_table.find(std::string_view(name).substr(0, 32));
  if (it == macro_table.end()) return;
  MacroRecord* rec = it->second.get();
  MacroCallLine = true;
  ++MacroDepth;
  ++expansion_counter;
  expansion_number[MacroDepth] = expansion_counter;
  MacroLevel& level = levels[MacroDepth];
  // The level's argument texts are written over, so that a call allocates
  // nothing once its depth has been reached before.
  level.record = rec;
  level.next = 0;
  level.body_size = rec->body.size();
  // The body stays as it is from its ENDM on, so the places are made once.
  if (rec->splits.size() < rec->body.size()) rec->splits.resize(rec->body.size());
  level.arguments_bound = false;
  static std::vector<std::string_view> items;
  SplitArguments(args, items);
  const size_t wanted = rec->parameters.size();
  if (items.size() > wanted) {
    ReportAsmError(27);
    level.arguments.clear();
  } else if (items.size() < wanted) {
    ReportAsmError(28);
    level.arguments.clear();
  } else {
    level.arguments.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      BoundArgument& bound = level.arguments[i];
      const std::string_view item = items[i].substr(0, 200);
      // Only a word can name a LOCAL of the caller.
      if (HasSymbolStart(item)) bound.text = RenameLocalsInArgument(std::string(item));
      else bound.text.assign(item);
      bound.plain_in_full = 0;
      bound.plain_in_arguments = 0;
    }
    level.arguments_bound = true;
  }
  bound_parameter_bits[MacroDepth] =
      bound_parameter_bits[MacroDepth - 1] | (level.arguments_bound ? rec->parameter_bits : 0);
  PushBlock(kMacroBlock);
  AddReference(rec->name, '.');
}

const std::string* NextMacroLine() {
  MacroLevel& level = levels[MacroDepth];
  if (MacroDepth > 0 && level.record && level.next < level.body_size) {
    BodySplits& splits = level.record->splits[level.next];
    BodyLine& body = level.record->body[level.next++];
    CountExpandedLine();
    replayed_line = {&body.words, &splits.split, &splits.split_with_arguments, &splits.false_run};
    replayed_line_macro = level.record;
    CurrentLineNumber = body.line_number;
    // An object file's line numbers name the file being read.
    if (!Options.ObjectMode) CurrentFileNumber = level.record->defining_file;
    return &body.text;
  }
  if (TopBlockKind() != kMacroBlock) {
    // Close the blocks first, so that an IF left false in the body does
    // not hide its own report.
    PopBlocksTo(kMacroBlock);
    ReportAsmError(43, "ENDM");
  }
  EndMacroExpansion();
  return nullptr;
}

bool MacroLineAhead(size_t k, ReplayedLine& line) {
  const MacroLevel& level = levels[MacroDepth];
  if (MacroDepth <= 0 || !level.record || level.next + k >= level.body_size) return false;
  BodySplits& splits = level.record->splits[level.next + k];
  line = {&level.record->body[level.next + k].words, &splits.split, &splits.split_with_arguments, &splits.false_run};
  return true;
}

void PassOverMacroLines(size_t count) {
  MacroLevel& level = levels[MacroDepth];
  for (size_t k = 0; k < count; ++k) CountExpandedLine();
  level.next += count;
  CurrentLineNumber = level.record->body[level.next - 1].line_number;
}

void EndMacroExpansion() {
  if (MacroDepth <= 0) {
    // A macro entry without a running expansion: drop it so the reader
    // goes on with the enclosing source.
    MacroDepth = 0;
    DropInnermostBlock(kMacroBlock);
    return;
  }
  // The argument texts stay for the next expansion at this depth to write
  // over; without a record the level binds nothing.
  levels[MacroDepth].record = nullptr;
  levels[MacroDepth].arguments_bound = false;
  --MacroDepth;
  DropInnermostBlock(kMacroBlock);
}

const std::string* MacroArgumentFor(std::string_view word) {
  if (MacroDepth <= 0) return nullptr;
  const uint64_t bit = WordBit(word);
  if (!(bound_parameter_bits[MacroDepth] & bit)) return nullptr;
  for (int d = MacroDepth; d >= 1; --d) {
    const MacroLevel& level = levels[d];
    if (!level.record || !level.arguments_bound || !(level.record->parameter_bits & bit)) continue;
    const std::vector<std::string>& parameters = level.record->parameters;
    for (size_t i = 0; i < parameters.size() && i < level.arguments.size(); ++i)
      if (parameters[i] == word) return &level.arguments[i].text;
  }
  return nullptr;
}

BoundArgument* ReplayedLineArgument(int index) {
  if (MacroDepth <= 0) return nullptr;
  MacroLevel& level = levels[MacroDepth];
  // The innermost expansion binds its own parameters first.
  if (!level.arguments_bound || level.record != replayed_line_macro ||
      static_cast<size_t>(index) >= level.arguments.size())
    return nullptr;
  return &level.arguments[static_cast<size_t>(index)];
}

bool IsExpandingParameter(const std::string& word) {
  if (MacroDepth <= 0 || !levels[MacroDepth].record) return false;
  for (const std::string& p : levels[MacroDepth].record->parameters)
    if (p == word) return true;
  return false;
}

const ReplayedLine& LastReplayedLine() { return replayed_line; }
uint64_t MacroTableGeneration() { return macro_table_generation; }

uint64_t ActiveParameterBits() { return MacroDepth > 0 ? bound_parameter_bits[MacroDepth] : 0; }

int CurrentExpansionNumber() { return MacroDepth > 0 ? expansion_number[MacroDepth] : 0; }
int CallerExpansionNumber() { return MacroDepth > 1 ? expansion_number[MacroDepth - 1] : 0; }
int LastExpansionNumber() { return expansion_counter; }

void EndmDirective(const std::string& operand) {
  if (!Trim(operand).empty()) ReportAsmError(27, operand);
  if (!EndmSeen) ReportAsmError(45);
  RecordingMacro = false;
  EndmSeen = false;
}

void ExitmDirective(const std::string& operand) {
  if (!Trim(operand).empty()) ReportAsmError(27, operand);
  if (MacroDepth == 0) {
    ReportAsmError(46);
    return;
  }
  PopBlocksTo(kMacroBlock);
  EndMacroExpansion();
  ExitmDone = true;
}

void ExpandDirective(const std::string&) {
  if (Options.MacroExpansionGiven) ReportAsmMessage(9);
  else Options.MacroExpansion = true;
}

void NoexpandDirective(const std::string&) {
  if (Options.MacroExpansionGiven) ReportAsmMessage(9);
  else Options.MacroExpansion = false;
}

void LocalDirective(const std::string& operand) {
  const std::string prefix = "_" + std::to_string(CurrentExpansionNumber());
  DefineSymbolItems(operand, [&prefix](const std::string& name, bool, int32_t value) {
    if (name.empty()) {
      ReportAsmError(28);
      return false;
    }
    DefineSymbol(Cut(prefix + name, 32), kLocalName, value);
    return true;
  });
}

void WhileDirective(const std::string& operand) {
  if (WhileDepth >= kMaxWhileDepth) {
    ReportAsmError(41);
    return;
  }
  WhileLevel& w = while_levels[WhileDepth + 1];
  w = WhileLevel{};
  CollectingWhile = true;
  w.start_line = CurrentLineNumber;
  w.condition = Cut(operand, 200);
  w.file_number = CurrentFileNumber;
  int nesting = 1;
  int read = 0;
  bool closed = false;
  std::string listing, statement;
  while (!FatalStop) {
    ReadLogicalLine(listing, statement);
    if (EndOfSource) break;
    ++read;
    w.body.push_back(StoredLine(listing, CurrentLineNumber));
    if (WordIs(statement, {"WHILE", ".WHILE"})) ++nesting;
    if (WordIs(statement, {"ENDW", ".ENDW"})) --nesting;
    if (nesting == 0) {
      closed = true;
      break;
    }
    if (read > kMaxWhileLines) break;
  }
  if (!FatalStop && !EndOfSource) {
    if (closed) {
      w.endw_text = w.body.back().text;
      w.body.pop_back();
    } else {
      ReportAsmError(39);
      w.condition = "0";
      w.body.resize(kMaxWhileLines);
      while (!FatalStop) {
        ReadLogicalLine(listing, statement);
        if (EndOfSource) break;
        if (WordIs(statement, {"WHILE", ".WHILE"})) ++nesting;
        if (WordIs(statement, {"ENDW", ".ENDW"})) --nesting;
        if (nesting == 0) break;
      }
      w.endw_text = listing;
    }
  }
  w.splits.resize(w.body.size());
  if (EndOfSource) {
    ReportAsmError(29, "ENDW");
  } else if (!FatalStop) {
    ++WhileDepth;
    PushBlock(kWhileBlock);
  }
  CurrentLineNumber = w.start_line;
  CollectingWhile = false;
}

bool NextWhileLine(std::string& line) {
  if (WhileDepth <= 0) {
    WhileDepth = 0;
    DropInnermostBlock(kWhileBlock);
    return false;
  }
  WhileLevel& w = while_levels[WhileDepth];
  if (w.endw_given) {
    // The closing ENDW was given and not acted on (it stood in a false IF
    // block opened inside the body): end the loop here rather than replay it.
    w = WhileLevel{};
    --WhileDepth;
    PopBlocksTo(kWhileBlock);
    PopBlock();
    ReportAsmError(43, "ENDW");
    return false;
  }
  if (!w.running) {
    w.running = true;
    w.cursor = 0;
    w.index = 0;
    CurrentLineNumber = w.start_line;
    bool go = !w.ended && EvaluateExpression(w.condition) != 0;
    if (go) {
      ++w.iterations;
      if (w.iterations > kMaxWhileIterations) {
        ReportAsmError(40);
        go = false;
      }
    }
    if (!go || w.body.empty()) {
      w.ended = true;
      w.endw_given = true;
      line = w.endw_text;
      replayed_line = {};
      replayed_line_macro = nullptr;
      w.index = static_cast<int>(w.body.size()) + 1;
      CurrentLineNumber = static_cast<uint32_t>(w.start_line + w.index);
      CurrentFileNumber = w.file_number;
      // An empty body with a true condition ends at once: nothing to repeat.
      return true;
    }
  }
  CountExpandedLine();
  line = w.body[w.cursor].text;
  BodyLine& body = w.body[w.cursor];
  BodySplits& splits = w.splits[w.cursor];
  replayed_line = {&body.words, &splits.split, &splits.split_with_arguments};
  replayed_line_macro = nullptr;
  ++w.index;
  ++w.cursor;
  CurrentLineNumber = static_cast<uint32_t>(w.start_line + w.index);
  CurrentFileNumber = w.file_number;
  if (w.cursor >= w.body.size()) w.running = false;
  return true;
}

void EndwDirective(const std::string& operand) {
  if (!Trim(operand).empty()) ReportAsmError(27, operand);
  if (WhileDepth == 0) {
    ReportAsmError(25, "ENDW");
    return;
  }
  WhileLevel& w = while_levels[WhileDepth];
  if (w.iterations == 0) {
    uint32_t n = w.start_line;
    for (const BodyLine& b : w.body) {
      ++n;
      CurrentLineNumber = n;
      LineObjectText.clear();
      ListCurrentSourceLine(b.text);
    }
    CurrentLineNumber = static_cast<uint32_t>(w.start_line + w.body.size() + 1);
    LineObjectText.clear();
  }
  w = WhileLevel{};
  --WhileDepth;
  if (TopBlockKind() != kWhileBlock) {
    ReportAsmError(43, "ENDW");
    PopBlocksTo(kWhileBlock);
  }
  PopBlock();
}

void ClearMacroTables() {
  macro_table.clear();
  ++macro_table_generation;
  macro_being_defined = nullptr;
  ClearDefineTable();
}

void ResetMacrosForPass() {
  RecordingMacro = false;
  macro_being_defined = nullptr;
  EndmSeen = false;
  CollectingWhile = false;
  MacroCallLine = false;
  ExitmDone = false;
  MacroDepth = 0;
  WhileDepth = 0;
  expansion_counter = 0;
  ResetRunLimits();
  for (auto& l : levels) l = {};
  for (auto& w : while_levels) w = WhileLevel{};
}

}  // namespace assembler
