#include "assembler/source_reader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "assembler/assembly_outputs.h"
#include "assembler/control_directives.h"
#include "assembler/directives.h"
#include "assembler/encoders.h"
#include "assembler/expression.h"
#include "assembler/line_lexer.h"
#include "assembler/macros.h"
#include "assembler/messages.h"
#include "assembler/object_file.h"
#include "assembler/progress.h"
#include "assembler/run_limits.h"
#include "assembler/run_state.h"
#include "assembler/section_directives.h"
#include "assembler/symbol_table.h"
#include "assembler/text_substitution.h"
#include "assembler/toolbox.h"
#include "platform/file_lookup.h"
#include "platform/text_file.h"

namespace assembler {

int IncludeDepth = 0;
int IncludeFileCounter = 0;
platform::ReadProblem SourceReadProblem = platform::ReadProblem::kNone;
std::string ProgramFolder;

namespace {

constexpr int kMaxIncludeDepth = 5;
constexpr size_t kLineCapacity = 200;

// A source file as read: its text and its lines as views into it (each cut
// to the line capacity; character 26 ends the file).
struct SourceText {
  std::string text;
  std::vector<std::string_view> lines;
};

// Every file read in this run, by the path it was opened with: each is read
// once, and pass 2 and a file included again take its lines from here.
// (unique_ptr: the views must not move with their text.)
std::map<std::string, std::unique_ptr<const SourceText>> source_texts;

struct OpenSource {
  SourceFileRecord* record = nullptr;
  const SourceText* file = nullptr;
  size_t next = 0;
};

std::vector<OpenSource> include_stack;  // [0] the main source
std::vector<int> block_stack;
// The entries of block_stack that are no IF blocks, in the same order: where
// the next line comes from, asked for every line.
std::vector<int> source_blocks;

void EraseBlock(std::vector<int>::iterator at) {
  if (*at != kIfBlock) {
    const auto below = std::count_if(block_stack.begin(), at, [](int k) { return k != kIfBlock; });
    source_blocks.erase(source_blocks.begin() + below);
  }
  block_stack.erase(at);
}

void ClearBlocks() {
  block_stack.clear();
  source_blocks.clear();
}
// What is known of the line NextPhysicalLine gave last, when it was
// replayed from a macro or WHILE body (nothing of a line read from a file).
// Null for a file line; taken by reference so that the fields are read one
// by one as the replay just wrote them.
const ReplayedLine* physical_line = nullptr;
// Where the split of the statement ReadLogicalLine gave last is kept: the
// statement is a replayed line's own text, untouched by substitution.
StoredSplit* statement_split = nullptr;
// Else, for a replayed line that got arguments: the place for the split
// that the line's statements have while the arguments stand in their
// operands, and where the first argument starts.
StoredSplit* arguments_split = nullptr;
size_t arguments_from = 0;
// The listing text ReadLogicalLine gave last still waits for the arguments
// of the running expansion: the list file leaves most expanded lines out,
// so ProcessLine substitutes them only where the line may be listed. The
// words of the line as it was stored (null for a line read from a file) and
// where its comment starts.
bool listing_awaits_arguments = false;
const LineWords* awaiting_listing_words = nullptr;
size_t awaiting_listing_comment = 0;

// The lines of a file: a line ends at CR, CR LF or LF; character 26 ends the
// file. Null (with the reason) when the file cannot be read; anything but a
// regular file is refused unread.
const SourceText* LoadLines(const std::string& path, platform::ReadProblem& problem) {
  problem = platform::ReadProblem::kNone;
  if (auto known = source_texts.find(path); known != source_texts.end()) return known->second.get();
  std::optional<std::string> text = platform::ReadRegularFile(path, problem);
  if (!text) return nullptr;
  auto source = std::make_unique<SourceText>();
  source->text = std::move(*text);
  const std::string_view whole(source->text);
  source->lines = platform::SplitLineViews(whole.substr(0, whole.find('\x1A')));
  for (std::string_view& line : source->lines) line = line.substr(0, kLineCapacity);
  return source_texts.emplace(path, std::move(source)).first->second.get();
}

// The file of this name in the folder (in any case); with `any_kind`, what
// stands there under that name whatever it is.
std::string FindInFolder(const std::string& folder, const std::string& name, bool any_kind) {
  std::string candidate = folder + name;
  std::error_code ec;
  if (any_kind ? std::filesystem::exists(candidate, ec) : FileExists(candidate)) return candidate;
  std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
  platform::NoCaseFinder finder;
  if (auto found = any_kind ? finder.FindPath(dir, name) : finder.Find(dir, name))
    return folder.empty() ? found->lexically_relative(".").string() : found->string();
  return std::string();
}

// Where an include file is found: its own path when it names one from the
// root, else the current folder (also for a name with folders), then the
// main source's folder and the program's.
std::string LocateInclude(const std::string& lookup, bool any_kind) {
  if (!lookup.empty() && lookup[0] == '/') return FindInFolder("/", lookup.substr(1), any_kind);
  const bool has_folder = lookup.find('/') != std::string::npos;
  std::string found = FindInFolder(std::string(), lookup, any_kind);
  if (!found.empty() && !has_folder) found = CurrentFolder() + found;
  if (found.empty() && !has_folder) {
    found = FindInFolder(FileNames.SourceFolder, lookup, any_kind);
    if (found.empty() && !ProgramFolder.empty()) found = FindInFolder(ProgramFolder, lookup, any_kind);
  }
  return found;
}

void SetPositionFromFile(const OpenSource& src) {
  CurrentLineNumber = src.record->LineCount;
  CurrentFileNumber = src.record->Number;
}

std::string NormalizeSeparators(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

}  // namespace

void PushBlock(int kind) {
  block_stack.push_back(kind);
  if (kind != kIfBlock) source_blocks.push_back(kind);
}
void PopBlock() {
  if (!block_stack.empty()) EraseBlock(block_stack.end() - 1);
}
int TopBlockKind() { return block_stack.empty() ? -1 : block_stack.back(); }

void DropInnermostBlock(int kind) {
  for (auto it = block_stack.rbegin(); it != block_stack.rend(); ++it) {
    if (*it == kIfBlock) continue;
    if (*it == kind) EraseBlock(std::next(it).base());
    return;
  }
}

int InnermostBlockKind() { return source_blocks.empty() ? kIncludeBlock : source_blocks.back(); }

bool IsAssembling() { return AllIfLevelsTrue() || EndSeen; }

void ExpandTabs(std::string& line) {
  if (line.find('\t') == std::string::npos) return;
  int tab = ListTabSize > 0 ? ListTabSize : 8;
  // One buffer for every line read, so that the reader allocates nothing.
  static std::string out;
  out.clear();
  size_t from = 0;
  for (size_t at = line.find('\t'); at != std::string::npos; from = at + 1, at = line.find('\t', from)) {
    out.append(line, from, at - from);
    out.append(static_cast<size_t>(tab) - out.size() % static_cast<size_t>(tab), ' ');
  }
  out.append(line, from);
  if (out.size() > kLineCapacity) out.resize(kLineCapacity);
  line.swap(out);
}

// CommentStart, with the letters before the comment upper-cased outside
// quoted strings.
size_t UpperToCommentStart(std::string& line) {
  const size_t c = CommentStart(line);
  UpperOutsideQuotesInPlace(line, c);
  return c;
}

size_t CommentStart(const std::string& line) {
  // Most lines have no ';' or no quote before the first one: memchr tells
  // that without the walk through the quoted strings.
  const char* semicolon = static_cast<const char*>(std::memchr(line.data(), ';', line.size()));
  if (!semicolon) return line.size();
  const size_t first = static_cast<size_t>(semicolon - line.data());
  if (!std::memchr(line.data(), '"', first) && !std::memchr(line.data(), '\'', first)) return first;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"' || c == '\'') {
      size_t end = QuoteEnd(line, i);
      if (end >= line.size()) return line.size();
      i = end;
      continue;
    }
    if (c == ';') return i;
  }
  return line.size();
}

void ResetReaderForPass() {
  include_stack.clear();
  ClearBlocks();
  IncludeDepth = 0;
  IncludeFileCounter = 0;
  CurrentLineNumber = 0;
  CurrentFileNumber = 0;
}

bool RewindMainSource() {
  SourceFileRecord* main = SourceFileByNumber(0);
  OpenSource src;
  src.record = main;
  if (main) src.file = LoadLines(main->OpenPath, SourceReadProblem);
  else SourceReadProblem = platform::ReadProblem::kCannotOpen;
  if (!src.file) return false;
  include_stack.clear();
  include_stack.push_back(std::move(src));
  return true;
}

void CloseAllSources() {
  include_stack.clear();
  ClearBlocks();
}

void ForgetSourceTexts() {
  include_stack.clear();
  source_texts.clear();
}

namespace {

// What every line starts with, whether it runs or not.
void BeginLineState() {
  TheListFile().BeginSourceLine(
      CurrentFileNumber, CurrentLineNumber,
      static_cast<uint16_t>(AddressUnit == 1 ? LocationCounter / 2 : LocationCounter));
  LineObjectText.clear();
  MacroCallLine = false;
  ExitmDone = false;
}

bool IsCurrent(const StoredSplit& kept);

// A replayed macro line inside a false conditional block that nothing shows,
// which substitution leaves as stored and whose kept split is no
// conditional directive, would be read and split only to do nothing: it is
// passed over at once. Only the conditional directives change anything in
// such a block (they keep the nesting), and they are always read.
bool SkippableInFalseBlock() {
  return !IsAssembling() && !RecordingMacro && !InCblock && !CollectingWhile &&
         (InPass1 || !Options.MacroExpansion);
}

// The kept split of a replayed line whose words substitution may leave as
// stored; null where it is not known.
const SplitResult* KeptSplitOfStored(const ReplayedLine& line) {
  if (!line.words || !line.split) return nullptr;
  const LineWords& stored = *line.words;
  if (!(stored.known && stored.ordinary && stored.plain && (Options.CaseSensitive || stored.folded) &&
        IsCurrent(*line.split)))
    return nullptr;
  return &line.split->result;
}

// Finds the lines from the one replayed last on that a false block passes
// over: lines that do not run there, and whole conditional blocks whose
// lines report nothing either (each ELSE once, nothing after ELSE or ENDIF,
// no END), up to the ELSE or ENDIF that turns or closes the false block.
// Kept where it ended at such a line or the body's end; a line not split
// yet ends it for now.
FalseRun FindFalseRun(const ReplayedLine& first) {
  const auto bare = [](std::string_view word) {
    if (!word.empty() && (word[0] == '#' || word[0] == '.')) word.remove_prefix(1);
    return word;
  };
  FalseRun run{true, CoreKind, MacroTableGeneration(), Options.CaseSensitive, 0, 0, 0};
  std::array<bool, 17> else_seen{};  // of each open nested block
  int open = 0;
  uint32_t length = 0;
  uint64_t bits = 0;
  ReplayedLine line = first;
  for (size_t k = 0;; ++k) {
    if (k > 0 && !MacroLineAhead(k - 1, line)) break;
    const SplitResult* r = KeptSplitOfStored(line);
    if (!r) {
      run.valid = false;
      break;
    }
    ++length;
    bits |= line.words->bits;
    if (!r->Conditional) {
      if (open == 0) run.length = length, run.bits = bits;
      continue;
    }
    const std::string_view word = bare(r->Mnemonic);
    const bool is_else = EqualsNoCase(word, "ELSE");
    const bool closes = EqualsNoCase(word, "ENDIF") || EqualsNoCase(word, "FI");
    if (open == 0 && (is_else || closes)) break;
    if ((is_else || closes) && !IsBlankText(r->Operands)) break;
    if (EqualsNoCase(word, "END") || open == 16) break;
    if (is_else) {
      if (else_seen[open]) break;
      else_seen[open] = true;
    } else if (closes) {
      if (--open == 0) run.length = length, run.bits = bits;
    } else {
      else_seen[++open] = false;
      run.nesting = std::max(run.nesting, open);
    }
  }
  return run;
}

// The lines that the false block passes over from the line replayed last
// on (that one included); 0 where it is to be read.
uint32_t FalseRunLength(const ReplayedLine& line) {
  if (!line.false_run || !SkippableInFalseBlock()) return 0;
  FalseRun& kept = *line.false_run;
  if (!(kept.valid && kept.coreKind == CoreKind && kept.macroTable == MacroTableGeneration() &&
        kept.caseSensitive == Options.CaseSensitive)) {
    const FalseRun found = FindFalseRun(line);
    if (!found.valid) return 0;  // found again when its lines are split
    kept = found;
  }
  if (kept.length == 0 || (kept.bits & (ActiveParameterBits() | DefineNameBits())) != 0 ||
      IfDepth + kept.nesting > 16)
    return 0;
  return kept.length;
}

// The next physical line: the text of a macro body line as it is stored, or
// else `buffer` holding the line; null at the end of the source (`buffer`
// emptied).
const std::string* NextPhysicalLine(std::string& buffer) {
  physical_line = nullptr;
  while (true) {
    int kind = InnermostBlockKind();
    if (kind == kMacroBlock) {
      if (const std::string* text = NextMacroLine()) {
        if (const uint32_t length = FalseRunLength(LastReplayedLine())) {
          PassOverMacroLines(length - 1);
          BeginLineState();
          continue;
        }
        physical_line = &LastReplayedLine();
        return text;
      }
      continue;
    }
    if (kind == kWhileBlock) {
      // A WHILE body goes when its loop ends: its lines are copied.
      if (NextWhileLine(buffer)) {
        physical_line = &LastReplayedLine();
        return &buffer;
      }
      continue;
    }
    if (include_stack.empty()) {
      buffer.clear();
      EndOfSource = true;
      return nullptr;
    }
    OpenSource& src = include_stack.back();
    if (src.next >= src.file->lines.size()) {
      src.record->LineTotal = src.record->LineCount;
      if (IncludeDepth > 0) {
        if (InPass1 && Options.ObjectMode) TheObjectFile().AddEofSymbol();
        include_stack.pop_back();
        --IncludeDepth;
        // The include entry is the innermost non-IF entry: drop it (and any
        // IF entries that a broken include left above it).
        for (auto it = block_stack.rbegin(); it != block_stack.rend(); ++it) {
          if (*it == kIncludeBlock) {
            EraseBlock(std::next(it).base());
            break;
          }
        }
        continue;
      }
      ++src.record->LineCount;
      SetPositionFromFile(src);
      buffer.clear();
      EndOfSource = true;
      return nullptr;
    }
    buffer.assign(src.file->lines[src.next++]);
    ++src.record->LineCount;
    CountSourceLine();
    ExpandTabs(buffer);
    SetPositionFromFile(src);
    if (!InPass1) ShowProgress(src.record->Name, src.record->LineCount, src.record->LineTotal);
    return &buffer;
  }
}

}  // namespace

void OpenInclude(const std::string& given) {
  if (IncludeDepth >= kMaxIncludeDepth) {
    ReportAsmError(38);
    return;
  }
  std::string name = Trim(given);
  if (name.size() >= 2 && ((name.front() == '"' && name.back() == '"') ||
                           (name.front() == '<' && name.back() == '>')))
    name = name.substr(1, name.size() - 2);
  if (HasNoExtension(name)) name += ".ASM";
  const std::string lookup = NormalizeSeparators(name);
  const std::string found = LocateInclude(lookup, false);
  if (found.empty()) {
    // A pipe or a device would be waited for, or never end: refused.
    const bool other_kind = !LocateInclude(lookup, true).empty();
    ReportAsmError(5, "Include File \"" + name + (other_kind ? "\" is not a regular file" : "\" not found"));
    return;
  }
  ++IncludeDepth;
  ++IncludeFileCounter;
  SourceFileRecord* rec = nullptr;
  if (InPass1) {
    rec = FindSourceFile(name);
    if (!rec) {
      rec = AddSourceFile(IncludeFileCounter, name);
      rec->OpenPath = found;
    }
  } else {
    rec = FindSourceFile(name);
    if (!rec) {
      --IncludeDepth;
      ReportAsmError(5, "Include File \"" + name + "\"");
      return;
    }
  }
  OpenSource src;
  src.record = rec;
  rec->OpenPath = found;
  platform::ReadProblem problem;
  src.file = LoadLines(found, problem);
  if (!src.file) {
    --IncludeDepth;
    ReportAsmError(5, "Include File \"" + name +
                          (problem == platform::ReadProblem::kNotRegularFile ? "\" is not a regular file" : "\""));
    return;
  }
  rec->LineCount = 0;
  if (InPass1 && Options.ObjectMode) rec->DebugIndex = TheObjectFile().AddFileSymbol(name, CurrentLineNumber);
  include_stack.push_back(std::move(src));
  PushBlock(kIncludeBlock);
}

namespace {

// The lines that substitution treats apart: IFDEF, #IFDEF, IFNDEF, #IFNDEF;
// DEFINE, #DEFINE, UNDEFINE, #UNDEFINE; as the first word in any case,
// followed by a blank or the end of the text.
enum class FirstWord { Other, Ifdef, Define };

FirstWord FirstWordOf(const std::string& text, size_t p) {
  size_t end = p;
  while (end < text.size() && text[end] != ' ') ++end;
  std::string_view word = std::string_view(text).substr(p, end - p);
  if (!word.empty() && word[0] == '#') word.remove_prefix(1);
  if (word.size() < 5 || word.size() > 8) return FirstWord::Other;
  if (EqualsNoCase(word, "IFDEF") || EqualsNoCase(word, "IFNDEF")) return FirstWord::Ifdef;
  if (EqualsNoCase(word, "DEFINE") || EqualsNoCase(word, "UNDEFINE")) return FirstWord::Define;
  return FirstWord::Other;
}

}  // namespace

LineWords DescribeStoredLine(const std::string& line) {
  LineWords words = SummarizeLineWords(line);
  std::string statement = line.substr(0, words.comment_start);
  size_t p = 0;
  SkipBlanks(statement, p);
  words.ordinary = FirstWordOf(statement, p) == FirstWord::Other;
  TrimRightInPlace(statement);
  words.statement = std::move(statement);
  return words;
}

namespace {

const LineWords kUnknownWords;

// The logical line of a physical line that is not a replayed line coming
// out as it was stored (see ReadLineInto).
[[gnu::noinline]] LogicalLine ReadChangedLine(std::string& listingText, std::string& statementText,
                                              const std::string* physical) {
  const LineWords& stored = physical_line && physical_line->words ? *physical_line->words : kUnknownWords;
  // A replayed line is as it was stored: already upper case, its comment
  // found.
  const bool as_stored = stored.known && (Options.CaseSensitive || stored.folded);
  // Any other line is worked on in the buffer.
  if (!as_stored && physical && physical != &listingText) {
    listingText = *physical;
    physical = &listingText;
  }
  size_t c = as_stored ? stored.comment_start
             : Options.CaseSensitive ? CommentStart(listingText)
                                     : UpperToCommentStart(listingText);
  // Most replayed lines name no parameter of a running expansion and no
  // #define: their words, taken when the line was stored, tell so at once.
  const bool unchanged_by_substitution =
      stored.plain && (stored.bits & (ActiveParameterBits() | DefineNameBits())) == 0;
  if (as_stored && stored.ordinary && (unchanged_by_substitution || RecordingMacro)) {
    // The statement is the stored text before the comment, trimmed.
    statement_split = unchanged_by_substitution ? physical_line->split : nullptr;
    if (physical && physical != &listingText) return {physical, &stored.statement};
    statementText = stored.statement;
    return {&listingText, &statementText};
  }
  // A line taken as stored is listed from its stored text; its statement
  // is made from it at once where the stored words allow.
  const std::string& listing = physical ? *physical : listingText;
  bool substituted = false;
  if (as_stored && stored.ordinary && !RecordingMacro && !unchanged_by_substitution &&
      SubstituteStoredLine(listing, statementText, stored, true, &arguments_from)) {
    arguments_split = physical_line->split_with_arguments;
    substituted = true;
  }
  size_t p = 0;
  FirstWord first = FirstWord::Other;
  if (!substituted) {
    statementText.assign(listing, 0, c);
    SkipBlanks(statementText, p);
    if (!(as_stored && stored.ordinary)) first = FirstWordOf(statementText, p);
  }
  const bool ifdef_line = first == FirstWord::Ifdef;
  const bool define_line = first == FirstWord::Define;
  statement_split = !ifdef_line && !define_line && unchanged_by_substitution ? physical_line->split : nullptr;
  if (!substituted && !ifdef_line && !define_line && !RecordingMacro) {
    if (!unchanged_by_substitution) SubstituteFull(statementText, true);
  } else if (ifdef_line) {
    size_t q = p;
    while (q < statementText.size() && statementText[q] != ' ') ++q;
    size_t pos = q;
    std::string word = NextToken(statementText, pos, " ");
    if (TopBlockKind() == kMacroBlock && IsExpandingParameter(word)) SubstituteFull(statementText, true);
  } else if (define_line) {
    SubstituteArguments(statementText, std::min(statementText.size(), kLineCapacity));
  }
  TrimRightInPlace(statementText);
  if (!InPass1 && !ifdef_line && !define_line && !RecordingMacro && !CollectingWhile &&
      MacroDepth > 0 && !unchanged_by_substitution) {
    listing_awaits_arguments = true;
    awaiting_listing_words = as_stored ? &stored : nullptr;
    awaiting_listing_comment = c;
  }
  return {&listing, &statementText};
}

// Reads the next logical line into the two buffers, unless it is a macro
// body line that comes out as it is stored: then the line is the stored
// texts. Most lines are such lines, replayed already upper case and naming
// no parameter of a running expansion and no #define: their words, taken
// when the line was stored, tell so at once.
LogicalLine ReadLineInto(std::string& listingText, std::string& statementText) {
  RelocatableOperand = false;
  listing_awaits_arguments = false;
  arguments_split = nullptr;
  const std::string* physical = NextPhysicalLine(listingText);
  if (physical_line && physical_line->words) {
    const LineWords& stored = *physical_line->words;
    if (stored.known && stored.ordinary && stored.plain && (Options.CaseSensitive || stored.folded) &&
        (stored.bits & (ActiveParameterBits() | DefineNameBits())) == 0) {
      statement_split = physical_line->split;
      if (physical != &listingText) return {physical, &stored.statement};
      statementText = stored.statement;
      return {&listingText, &statementText};
    }
  }
  return ReadChangedLine(listingText, statementText, physical);
}

// The reader's buffers for NextLogicalLine.
std::string logical_listing, logical_statement;
LogicalLine logical_line;

}  // namespace

const LogicalLine& NextLogicalLine() {
  logical_line = ReadLineInto(logical_listing, logical_statement);
  return logical_line;
}

void ReadLogicalLine(std::string& listingText, std::string& statementText) {
  const LogicalLine line = ReadLineInto(listingText, statementText);
  if (line.listing != &listingText) listingText = *line.listing;
  if (line.statement != &statementText) statementText = *line.statement;
}

namespace {

void RunInstruction(const SplitResult& r) {
  LineObjectText = ListAddressText(AddressUnit, static_cast<uint32_t>(LocationCounter));
  if (!r.Label.empty()) DefineAddressLabel(r.Label);
  if (CoreKind == 0) {
    ReportAsmError(31);
    return;
  }
  EncodeContext ctx = CurrentEncodeContext();
  // The source is upper case already unless case matters.
  if (Options.CaseSensitive) EncodeInstruction(ctx, UpperCase(r.Mnemonic), r.Operands);
  else EncodeInstruction(ctx, r.Mnemonic, r.Operands);
}

// The listing text with the arguments of the running expansion in place of
// its parameters (the text itself where they change nothing).
const std::string& ListingWithArguments(const std::string& listingText) {
  static std::string text;
  text = listingText;
  const size_t c = awaiting_listing_comment;
  if ((awaiting_listing_words && SubstituteStoredLine(text, text, *awaiting_listing_words, false)) ||
      SubstituteArguments(text, c)) {
    // The comment keeps its column where the arguments made the text
    // before it longer.
    size_t new_c = CommentStart(text);
    while (new_c > c && new_c >= 2 && text[new_c - 1] == ' ' && text[new_c - 2] == ' ') {
      text.erase(new_c - 1, 1);
      --new_c;
    }
  }
  return text;
}

// The split holds for the core and macros now in force.
bool IsCurrent(const StoredSplit& kept) {
  return kept.valid && kept.coreKind == CoreKind && kept.macroTable == MacroTableGeneration();
}

// The statement split anew, kept in `stored` (when given) where nothing
// was reported of it. It holds until the next line is split.
const SplitResult& FreshSplit(const std::string& statementText, StoredSplit* stored) {
  static SplitResult fresh;
  fresh = SplitStatement(statementText);
  if (stored && fresh.Quiet) *stored = StoredSplit{true, CoreKind, MacroTableGeneration(), fresh};
  return fresh;
}

// The text the operands of the split are taken from, trimmed.
std::string_view OperandText(const std::string& statementText, const SplitResult& r) {
  return TrimView(std::string_view(statementText).substr(std::min(r.OperandsFrom, statementText.size())));
}

// A replayed line whose arguments stand in the operands of its statement
// splits as any other statement of that line whose arguments did: the words
// before the operands are the same, and so is all that the split reports
// while there are operands. Only the operands are new. False where the kept
// split cannot serve.
bool TakeArgumentsSplit(const std::string& statementText, StoredSplit& kept) {
  if (!IsCurrent(kept) || kept.result.OperandsFrom > arguments_from) return false;
  const std::string_view operands = OperandText(statementText, kept.result);
  if (operands.empty()) return false;
  kept.result.Operands.assign(operands.substr(0, 200));
  return true;
}

// Keeps the split of such a statement for the next ones of its line.
void KeepArgumentsSplit(const std::string& statementText, const SplitResult& r, StoredSplit& kept) {
  if (!r.Quiet || r.Kind == kNoMnemonic || r.OperandsFrom > arguments_from ||
      OperandText(statementText, r).empty())
    return;
  kept = StoredSplit{true, CoreKind, MacroTableGeneration(), r};
}

// Running the statement may change whether the line is listed (a macro
// call, EXITM, EXPAND, an ENDIF that closes the blocks of a macro ...):
// nothing else does, which instructions, assignments, labels and the
// directives that open or turn a conditional block never do.
bool MayChangeListing(const SplitResult& r) {
  switch (r.Kind) {
    case kInstruction:
    case kSpecialMnemonic:
    case kAssignment:
    case kNoMnemonic:
      return false;
    case kDirective:
      return !r.OpensConditional;
    default:
      return true;
  }
}

}  // namespace

void ProcessLine(const std::string& listingText, const std::string& statementText) {
  // An expanded line is listed only with the expansions (or where running
  // it changes that); its listing text gets the arguments before it runs,
  // while they are bound.
  const bool awaits_arguments = listing_awaits_arguments;
  listing_awaits_arguments = false;
  const std::string* listing = &listingText;
  if (awaits_arguments && (Options.MacroExpansion || InCblock))
    listing = &ListingWithArguments(listingText);
  BeginLineState();
  if (RecordingMacro) RecordMacroLine(listingText);
  if (InCblock) {
    CblockLine(statementText);
  } else if (!RecordingMacro) {
    // The split of the statement is kept with the replayed line it came from,
    // or else with the statements met before.
    const bool with_arguments = !statement_split && arguments_split;
    StoredSplit* stored = statement_split;
    bool known = with_arguments && TakeArgumentsSplit(statementText, *arguments_split);
    if (known) {
      stored = arguments_split;
    } else {
      if (!stored) stored = KeptSplit(statementText);
      known = IsCurrent(*stored);
    }
    // The kept split stays in place while its line is dispatched: nothing
    // that a statement does changes the body it was replayed from, and kept
    // statements are never dropped.
    const SplitResult& r = known ? stored->result : FreshSplit(statementText, stored);
    if (with_arguments && stored != arguments_split) KeepArgumentsSplit(statementText, r, *arguments_split);
    const bool runs = r.Ok && (IsAssembling() || (IfDepth > 0 && r.Conditional));
    if (awaits_arguments && listing == &listingText && runs && MayChangeListing(r))
      listing = &ListingWithArguments(listingText);
    if (runs) {
      switch (r.Kind) {
        case kDirective:
          CallDirective(r.Label, r.Index, r.Operands);
          break;
        case kInstruction:
        case kSpecialMnemonic:
          RunInstruction(r);
          break;
        case kAssignment:
          AssignSymbol(r.Label, r.Mnemonic, r.Operands);
          break;
        case kMacroCall:
          if (!r.Label.empty()) DefineAddressLabel(r.Label);
          StartMacroExpansion(r.Mnemonic, r.Operands);
          break;
        default:
          if (!r.Label.empty()) {
            LineObjectText = ListAddressText(AddressUnit, static_cast<uint32_t>(LocationCounter));
            DefineAddressLabel(r.Label);
          }
          break;
      }
    }
  }
  ListCurrentSourceLine(*listing);
}

void PopBlocksTo(int kind) {
  while (!block_stack.empty() && block_stack.back() != kind) {
    int top = block_stack.back();
    EraseBlock(block_stack.end() - 1);
    if (top == kIfBlock) PopIfLevel();
    if (top == kWhileBlock && WhileDepth > 0) --WhileDepth;
    if (top == kMacroBlock && MacroDepth > 0) --MacroDepth;
  }
}

void AssignSymbol(const std::string& name, const std::string& op, const std::string& operandText) {
  int kind = GetSymbolKind(name);
  if (kind == kUndefined) kind = kVariable;
  int32_t v = (op == "++" || op == "--") ? 0 : EvaluateExpression(operandText);
  int64_t c = 0;
  if (op != "=") {
    std::string stored = name;
    if (FindSymbol(stored)) c = GetSymbolValue(name);
    else ReportAsmError(13, name);
  }
  auto wrap = [](int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x))); };
  auto shift = [](int64_t value, int64_t count, bool left) {
    if (count < 0) {
      count = -count;
      left = !left;
    }
    uint32_t u = static_cast<uint32_t>(value);
    unsigned n = static_cast<unsigned>(count & 31);
    return static_cast<int32_t>(left ? (u << n) : (u >> n));
  };
  int32_t result = 0;
  if (op == "=") result = v;
  else if (op == "+=") result = wrap(c + v);
  else if (op == "-=") result = wrap(c - v);
  else if (op == "*=") result = wrap(c * v);
  else if (op == "/=" || op == "%=") {
    if (v == 0) {
      ReportAsmError(14);
      result = 0;
    } else {
      result = wrap(op == "/=" ? c / v : c % v);
    }
  } else if (op == "<<=") result = shift(c, v, true);
  else if (op == ">>=") result = shift(c, v, false);
  else if (op == "&=") result = wrap(c & v);
  else if (op == "|=") result = wrap(c | v);
  else if (op == "^=") result = wrap(c ^ v);
  else if (op == "++") result = wrap(c + 1);
  else if (op == "--") result = wrap(c - 1);
  DefineSymbol(name, kind, result);
  LineObjectText = "  " + Hex8(static_cast<uint32_t>(result));
}

namespace {

// The digits of a listed word that the linker fills, by the relocation type
// in force, as a mask (8 = the leftmost digit).
int RelocatedDigits(int type) {
  const bool enhanced = CoreKind == 7;
  switch (type) {
    case 1: case 2:
      if (CoreKind == 1 || enhanced) return 0x3;
      return CoreKind >= 2 && CoreKind <= 4 ? 0x7 : 0;
    case 3: case 4: case 10: case 21:
      if (!PackingBytes) return 0x3;
      // Packed bytes: the word's second byte is its low half except on the
      // enhanced core, where the first byte is.
      return (RelocatableOperand ? (enhanced ? 0xC : 0x3) : 0) | (FirstByteRelocatable ? (enhanced ? 0x3 : 0xC) : 0);
    case 5: return 0x4;
    case 6: return enhanced ? 0x1 : 0xF;
    case 8: case 9: case 23: case 24: return 0xF;
    case 11: case 13: return 0x1;
    case 12: return 0x2;
    case 14: case 15: case 16: case 19: return 0x7;
    case 17: case 18: case 20: case 22: return 0x3;
    default: return 0;
  }
}

// A code word as the list file shows it: in an object-file run '?' stands
// for each digit that the linker fills.
std::string WordListingText(uint32_t word) {
  std::string text = CoreKind == 5 ? Hex2(word) : Hex4(word);
  if (!Options.ObjectMode) return text;
  const bool relocatable = PackingBytes ? RelocatableOperand || FirstByteRelocatable
                                        : RelocatableOperand || RelocationAtCurrentWord();
  if (!relocatable) return text;
  if (CoreKind == 5) return "??";
  const int mask = RelocatedDigits(RelocationType);
  for (int d = 0; d < 4; ++d)
    if (mask & (8 >> d)) text[static_cast<size_t>(d)] = '?';
  return text;
}

// Pass 2 of an object-file run: the word's bytes go to the section and its
// source line to the line-number entries.
void StoreObjectWord(uint32_t location, uint32_t word) {
  const SourceFileRecord* file = SourceFileByNumber(CurrentFileNumber);
  TheObjectFile().AddLineNumber(file ? file->DebugIndex : 0, CurrentLineNumber,
                                AddressUnit == 1 ? location / 2 : location);
  uint8_t bytes[2];
  const int count = CodeWordBytes(CoreKind, word, bytes);
  for (int i = 0; i < count; ++i) TheObjectFile().WriteSectionByte(bytes[i]);
}

}  // namespace

void EmitCodeWord(int32_t value) {
  if (Options.ObjectMode && !InObjectCodeSection()) {
    ReportAsmError(52);
    return;
  }
  int32_t low = 0, high = 0;
  uint32_t mask = 0xFFFFFFFF;
  bool check = true;
  switch (CoreKind) {
    case 1: low = -2047; high = 4095; mask = 0xFFF; break;
    case 2: low = -8191; high = 0x3FFF; mask = 0x3FFF; break;
    case 3: case 4: case 6: case 7: low = -32767; high = 0xFFFF; mask = 0xFFFF; break;
    case 5: low = -127; high = 255; mask = 0xFF; break;
    default: check = false;
  }
  if (check && (value < low || value > high)) {
    bool wide = CoreKind == 3 || CoreKind == 4 || CoreKind == 6 || CoreKind == 7;
    ReportAsmMessage(3, wide ? Hex8(static_cast<uint32_t>(value)) : Hex4(static_cast<uint32_t>(value)));
  }
  uint32_t word = static_cast<uint32_t>(value) & mask;
  LineObjectText += WordListingText(word) + " ";
  StoreContext ctx;
  ctx.coreKind = CoreKind;
  ctx.pass2 = !InPass1;
  ctx.objectMode = Options.ObjectMode;
  ctx.configOrId = StoringConfigWords;
  ctx.maxRom = MaxRom;
  ctx.hexFormat = Options.HexFormat;
  ctx.eepromBase = EepromBase;
  ctx.eepromLastOffset = EepromLastOffset;
  ctx.maps = &TheMemoryMaps();
  const auto location = static_cast<uint32_t>(LocationCounter);
  static StoreOutcome outcome;  // its reports' room kept from word to word
  TheCodeImage().StoreCodeWord(location, word, ctx, outcome);
  ReportAll(outcome.reports);
  if (Options.ObjectMode && !InPass1) StoreObjectWord(location, word);
  if (outcome.bytesStored && !StoringConfigWords) TheListFile().NoteCodeStored();
  LocationCounter = static_cast<int32_t>(outcome.locationCounter);
}

void EmitDataByte(int32_t value) {
  const auto byte = static_cast<uint8_t>(value & 0xFF);
  if (!InPass1) TheObjectFile().WriteSectionByte(byte);
  LineObjectText += (RelocatableOperand ? std::string("??") : Hex2(byte)) + " ";
  // One location per byte: two location-counter steps where the counter
  // counts word halves, one on the byte-addressed enhanced core.
  LocationCounter += AddressUnit == 2 ? 1 : 2;
}

}  // namespace assembler
