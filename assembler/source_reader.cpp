#include "assembler/source_reader.h"

#include <filesystem>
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
bool SourceReadFailed = false;
std::string ProgramFolder;

namespace {

constexpr int kMaxIncludeDepth = 5;
constexpr size_t kLineCapacity = 200;

struct OpenSource {
  SourceFileRecord* record = nullptr;
  std::vector<std::string> lines;
  size_t next = 0;
};

std::vector<OpenSource> include_stack;  // [0] the main source
std::vector<int> block_stack;

// Lines of a file: a line ends at CR, CR LF or LF; character 26 ends the file.
bool LoadLines(const std::string& path, std::vector<std::string>& lines) {
  std::optional<std::string> text = platform::ReadWholeFile(path);
  if (!text) return false;
  size_t eof = text->find('\x1A');
  if (eof != std::string::npos) text->resize(eof);
  lines = platform::SplitLines(*text);
  for (std::string& line : lines) line = Cut(line, kLineCapacity);
  return true;
}

std::string FindInFolder(const std::string& folder, const std::string& name) {
  std::string candidate = folder + name;
  if (FileExists(candidate)) return candidate;
  std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
  if (auto found = platform::FindFileNoCase(dir, name)) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(*found, ec)) return folder.empty() ? found->lexically_relative(".").string() : found->string();
  }
  return std::string();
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

void PushBlock(int kind) { block_stack.push_back(kind); }
void PopBlock() {
  if (!block_stack.empty()) block_stack.pop_back();
}
int TopBlockKind() { return block_stack.empty() ? -1 : block_stack.back(); }

void DropInnermostBlock(int kind) {
  for (auto it = block_stack.rbegin(); it != block_stack.rend(); ++it) {
    if (*it == kIfBlock) continue;
    if (*it == kind) block_stack.erase(std::next(it).base());
    return;
  }
}

int InnermostBlockKind() {
  for (auto it = block_stack.rbegin(); it != block_stack.rend(); ++it)
    if (*it != kIfBlock) return *it;
  return kIncludeBlock;
}

bool IsAssembling() { return AllIfLevelsTrue() || EndSeen; }

std::string ExpandTabs(const std::string& line) {
  if (line.find('\t') == std::string::npos) return line;
  int tab = ListTabSize > 0 ? ListTabSize : 8;
  std::string out;
  for (char c : line) {
    if (c == '\t') {
      size_t p = out.size() + 1;  // 1-based column of the tab
      int n = tab - static_cast<int>((p - 1) % static_cast<size_t>(tab));
      out.append(static_cast<size_t>(n), ' ');
    } else {
      out += c;
    }
  }
  return Cut(out, kLineCapacity);
}

size_t CommentStart(const std::string& line) {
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
  block_stack.clear();
  IncludeDepth = 0;
  IncludeFileCounter = 0;
  CurrentLineNumber = 0;
  CurrentFileNumber = 0;
}

bool RewindMainSource() {
  SourceFileRecord* main = SourceFileByNumber(0);
  OpenSource src;
  src.record = main;
  if (!main || !LoadLines(main->OpenPath, src.lines)) {
    SourceReadFailed = true;
    return false;
  }
  include_stack.clear();
  include_stack.push_back(std::move(src));
  return true;
}

void CloseAllSources() {
  include_stack.clear();
  block_stack.clear();
}

bool ReadPhysicalLine(std::string& line) {
  while (true) {
    int kind = InnermostBlockKind();
    if (kind == kMacroBlock) {
      if (NextMacroLine(line)) return true;
      continue;
    }
    if (kind == kWhileBlock) {
      if (NextWhileLine(line)) return true;
      continue;
    }
    if (include_stack.empty()) {
      line.clear();
      EndOfSource = true;
      return false;
    }
    OpenSource& src = include_stack.back();
    if (src.next >= src.lines.size()) {
      src.record->LineTotal = src.record->LineCount;
      if (IncludeDepth > 0) {
        if (InPass1 && Options.ObjectMode) TheObjectFile().AddEofSymbol();
        include_stack.pop_back();
        --IncludeDepth;
        // The include entry is the innermost non-IF entry: drop it (and any
        // IF entries that a broken include left above it).
        for (auto it = block_stack.rbegin(); it != block_stack.rend(); ++it) {
          if (*it == kIncludeBlock) {
            block_stack.erase(std::next(it).base());
            break;
          }
        }
        continue;
      }
      ++src.record->LineCount;
      SetPositionFromFile(src);
      line.clear();
      EndOfSource = true;
      return false;
    }
    line = src.lines[src.next++];
    ++src.record->LineCount;
    line = ExpandTabs(line);
    SetPositionFromFile(src);
    if (!InPass1) ShowProgress(src.record->Name, src.record->LineCount, src.record->LineTotal);
    return true;
  }
}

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
  std::string lookup = NormalizeSeparators(name);
  std::string found;
  bool has_folder = lookup.find('/') != std::string::npos;
  if (!lookup.empty() && lookup[0] == '/') {
    if (FileExists(lookup)) found = lookup;
    else if (auto f = platform::FindFileNoCase("/", lookup.substr(1))) found = f->string();
  } else {
    found = FindInFolder(std::string(), lookup);
    if (!found.empty() && !has_folder) found = CurrentFolder() + found;
    if (found.empty() && !has_folder) {
      found = FindInFolder(FileNames.SourceFolder, lookup);
      if (found.empty() && !ProgramFolder.empty()) found = FindInFolder(ProgramFolder, lookup);
    }
  }
  if (found.empty()) {
    ReportAsmError(5, "Include File \"" + name + "\" not found");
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
  if (!LoadLines(found, src.lines)) {
    --IncludeDepth;
    ReportAsmError(5, "Include File \"" + name + "\"");
    return;
  }
  rec->LineCount = 0;
  if (InPass1 && Options.ObjectMode) rec->DebugIndex = TheObjectFile().AddFileSymbol(name, CurrentLineNumber);
  include_stack.push_back(std::move(src));
  PushBlock(kIncludeBlock);
}

namespace {

bool FirstWordIs(const std::string& text, size_t p, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    size_t n = std::char_traits<char>::length(w);
    if (text.size() >= p + n && UpperCase(text.substr(p, n)) == w &&
        (text.size() == p + n || text[p + n] == ' '))
      return true;
  }
  return false;
}

}  // namespace

void ReadLogicalLine(std::string& listingText, std::string& statementText) {
  RelocatableOperand = false;
  ReadPhysicalLine(listingText);
  size_t c = CommentStart(listingText);
  if (!Options.CaseSensitive) listingText = UpperOutsideQuotes(listingText, c);
  statementText = listingText.substr(0, c);
  size_t p = 0;
  SkipBlanks(statementText, p);
  bool ifdef_line = FirstWordIs(statementText, p, {"IFDEF", "#IFDEF", "IFNDEF", "#IFNDEF"});
  bool define_line = FirstWordIs(statementText, p, {"DEFINE", "#DEFINE", "UNDEFINE", "#UNDEFINE"});
  if (!ifdef_line && !define_line && !RecordingMacro) {
    statementText = SubstituteFull(statementText, true);
  } else if (ifdef_line) {
    size_t q = p;
    while (q < statementText.size() && statementText[q] != ' ') ++q;
    size_t pos = q;
    std::string word = NextToken(statementText, pos, " ");
    if (TopBlockKind() == kMacroBlock && IsExpandingParameter(word))
      statementText = SubstituteFull(statementText, true);
  } else if (define_line) {
    statementText = SubstituteArguments(statementText, std::min(statementText.size(), kLineCapacity));
  }
  statementText = TrimRight(statementText);
  if (!InPass1 && !ifdef_line && !define_line && !RecordingMacro && !CollectingWhile &&
      MacroDepth > 0) {
    std::string substituted = SubstituteArguments(listingText, c);
    if (substituted != listingText) {
      size_t new_c = CommentStart(substituted);
      if (new_c > c && new_c >= 2 && substituted[new_c - 1] == ' ' && substituted[new_c - 2] == ' ') {
        while (new_c > c && new_c >= 2 && substituted[new_c - 1] == ' ' && substituted[new_c - 2] == ' ') {
          substituted.erase(new_c - 1, 1);
          --new_c;
        }
      }
      listingText = substituted;
    }
  }
}

namespace {

bool IsConditionalWord(const std::string& mnemonic) {
  std::string w = UpperCase(mnemonic);
  if (!w.empty() && (w[0] == '#' || w[0] == '.')) w = w.substr(1);
  return w == "IF" || w == "IFDEF" || w == "IFNDEF" || w == "ELSE" || w == "ENDIF" || w == "FI" ||
         w == "END";
}

void RunInstruction(const SplitResult& r) {
  LineObjectText = ListAddressText(AddressUnit, static_cast<uint32_t>(LocationCounter));
  if (!r.Label.empty()) DefineAddressLabel(r.Label);
  if (CoreKind == 0) {
    ReportAsmError(31);
    return;
  }
  EncodeContext ctx = CurrentEncodeContext();
  EncodeInstruction(ctx, UpperCase(r.Mnemonic), r.Operands);
}

}  // namespace

void ProcessLine(const std::string& listingText, const std::string& statementText) {
  TheListFile().BeginSourceLine(
      CurrentFileNumber, CurrentLineNumber,
      static_cast<uint16_t>(AddressUnit == 1 ? LocationCounter / 2 : LocationCounter));
  LineObjectText.clear();
  MacroCallLine = false;
  ExitmDone = false;
  if (RecordingMacro) RecordMacroLine(listingText);
  if (InCblock) {
    CblockLine(statementText);
  } else if (!RecordingMacro) {
    SplitResult r = SplitStatement(statementText);
    if (r.Ok && (IsAssembling() || (IfDepth > 0 && r.Kind == kDirective && IsConditionalWord(r.Mnemonic)))) {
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
  ListCurrentSourceLine(listingText);
}

void PopBlocksTo(int kind) {
  while (!block_stack.empty() && block_stack.back() != kind) {
    int top = block_stack.back();
    block_stack.pop_back();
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
  StoreOutcome outcome = TheCodeImage().StoreCodeWord(location, word, ctx);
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
