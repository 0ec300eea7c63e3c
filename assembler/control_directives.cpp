/*
 * Carries out the directives that steer the assembly: conditionals, listing options, radix and
 * processor choice, configuration and ID words, and memory limits. The conditionals keep a stack
 * of levels with a count of the false ones, which AllIfLevelsTrue reads, and run beside the block
 * stack shared with other constructs. Configuration and ID data go through StoreFixedWords or, on
 * core kind 7, through byte buffers that learn in pass 1 which bytes to expect and pair them in
 * pass 2. The state therefore has two resets, one for each pass and a wider one for each run.
 */
#include "assembler/control_directives.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "assembler/assembly_outputs.h"
#include "assembler/directives.h"
#include "assembler/driver.h"
#include "assembler/encoders.h"
#include "assembler/expression.h"
#include "assembler/macros.h"
#include "assembler/messages.h"
#include "assembler/processor_table.h"
#include "assembler/object_file.h"
#include "assembler/run_state.h"
#include "assembler/section_directives.h"
#include "assembler/source_reader.h"
#include "assembler/symbol_table.h"
#include "assembler/toolbox.h"

namespace assembler {

// Mirrors if_levels.size() for other code; whatever changes the stack here has to set it again.
int IfDepth = 0;
bool MemoryMapListingOn = true;

namespace {

constexpr int kMaxIfDepth = 16;

struct IfLevel {
  bool condition = true;
  bool else_allowed = true;
};
std::vector<IfLevel> if_levels;
// How many of if_levels are false: asked for every line (is it assembled?).
int false_if_levels = 0;

// Takes the level out of the false count before dropping it. The stack must not be empty.
void PopIfLevelEntry() {
  if (!if_levels.back().condition) --false_if_levels;
  if_levels.pop_back();
}

void ClearIfLevels() {
  if_levels.clear();
  false_if_levels = 0;
}

// The configuration and ID bytes of the enhanced core, kept for the run.
struct ByteBuffer {
  std::array<uint8_t, 16> value{};
  // Set in pass 1 for each byte the source names and cleared in pass 2 as the bytes arrive;
  // pending_count is the number of flags set.
  std::array<bool, 16> pending{};
  int pending_count = 0;
  bool section_open = false;  // object file: the run's section is current
  // A byte the source never names stays 0xFF and is stored that way beside its partner.
  ByteBuffer() { value.fill(0xFF); }
};
ByteBuffer config_buffer, id_buffer;

// Updates the level stack, the false count, IfDepth and the block stack together; EndifDirective
// undoes the same four.
void PushIf(bool condition) {
  if_levels.push_back({condition, true});
  if (!condition) ++false_if_levels;
  IfDepth = static_cast<int>(if_levels.size());
  PushBlock(kIfBlock);
}

// Evaluates with the radix fixed to decimal, putting it back afterwards.
int32_t EvaluateDecimal(const std::string& text) {
  int saved = CurrentRadix;
  CurrentRadix = 0;
  int32_t v = EvaluateExpression(text);
  CurrentRadix = saved;
  return v;
}

bool ListingWanted() { return Options.ListFileOn && TheListFile().IsRealFile(); }

// Configuration and ID words lie at fixed addresses; the location counter
// returns afterwards. In an object file they form an absolute code section
// of their own, after which no section is current.
void StoreFixedWords(const char* sectionName, int32_t byte_address, const std::vector<int32_t>& words) {
  const int32_t saved = LocationCounter;
  // With an address unit of 2 the section address is the byte address itself, otherwise the word
  // address: byte 0x400E becomes 0x2007.
  if (Options.ObjectMode) OpenAbsoluteCodeSection(sectionName, AddressUnit == 2 ? byte_address : byte_address / 2);
  LocationCounter = byte_address;
  // Held true only around the words, because it relaxes the address checks: these locations may
  // lie above the program memory.
  StoringConfigWords = true;
  for (int32_t word : words) EmitCodeWord(word);
  StoringConfigWords = false;
  if (Options.ObjectMode) {
    CloseCurrentSection();
    TheObjectFile().LeaveSection();
  }
  LocationCounter = saved;
}

// Enhanced core: one configuration or ID byte at a byte address; a pair is
// stored as one word once neither of its bytes is still expected. In an
// object file the bytes of one run share one section, closed when no byte is
// expected any more.
void BufferedByte(ByteBuffer& buf, const char* sectionName, int32_t address, int32_t value) {
  // The low four address bits pick the slot, and slot ^ 1 is the other byte of the same word. With
  // 0x12 for 0x300000 and 0x34 for 0x300001, pass 2 keeps the first byte and returns; the second
  // finds no pending partner and stores 0x3412 at 0x300000.
  int slot = address & 0xF;
  buf.value[slot] = static_cast<uint8_t>(value & 0xFF);
  if (Options.ObjectMode && !buf.section_open) {
    OpenAbsoluteCodeSection(sectionName, address & ~1);
    buf.section_open = true;
  }
  // Pass 1 only notes that the byte will come; naming the same address twice counts once.
  if (InPass1) {
    if (!buf.pending[slot]) {
      buf.pending[slot] = true;
      ++buf.pending_count;
    }
    return;
  }
  if (buf.pending[slot]) {
    buf.pending[slot] = false;
    --buf.pending_count;
  }
  int partner = slot ^ 1;
  // The partner is still to come, and its own call will store the word for both.
  if (buf.pending_count > 0 && buf.pending[partner]) return;
  int even = slot & ~1;
  int32_t word = (buf.value[even + 1] << 8) | buf.value[even];
  int32_t even_address = address & ~1;
  LineObjectText = ListAddressText(AddressUnit, static_cast<uint32_t>(even_address));
  if (!Options.ObjectMode) {
    StoreFixedWords(sectionName, even_address, {word});
    return;
  }
  LocationCounter = even_address;
  StoringConfigWords = true;
  EmitCodeWord(word);
  StoringConfigWords = false;
  // The last expected byte closes the section; until then it stays open across directives.
  if (buf.pending_count == 0) {
    CloseCurrentSection();
    TheObjectFile().LeaveSection();
    buf.section_open = false;
  }
}

bool AddressValuePair(const std::string& operand, int32_t& address, int32_t& value) {
  size_t pos = 0;
  std::string a = NextTokenQuoted(operand, pos, ",");
  std::string v = pos < operand.size() ? Trim(operand.substr(pos)) : std::string();
  // Both parts are required, and neither is evaluated when one is absent.
  if (a.empty() || v.empty()) {
    ReportAsmError(28);
    return false;
  }
  address = EvaluateExpression(a);
  value = EvaluateExpression(v);
  return true;
}

struct RangeItem {
  int32_t low = 0, high = 0;
  bool empty = false;
};

// Turns "A-B, C" into the pairs A to B and C to C. Empty items are kept and marked so that the
// caller can report them in their place; a comma at the end is passed back separately.
std::vector<RangeItem> RangeList(const std::string& operand, bool& trailing_comma) {
  std::vector<RangeItem> items;
  std::string text = Trim(operand);
  trailing_comma = !text.empty() && text.back() == ',';
  size_t pos = 0;
  while (pos < text.size()) {
    std::string item = NextArgument(text, pos);
    RangeItem r;
    if (item.empty()) {
      r.empty = true;
    } else {
      // The search starts at the second character, so a leading minus sign belongs to the first
      // value and does not split the range.
      size_t dash = item.find('-', 1);
      r.low = EvaluateExpression(item.substr(0, dash));
      r.high = dash == std::string::npos ? r.low : EvaluateExpression(item.substr(dash + 1));
    }
    items.push_back(r);
  }
  return items;
}

// A signed item switches one report on or off, while a bare number sets the level. Only the bare
// number is turned away when the level was already given in the options; +n and -n still work
// then.
void ApplyErrorlevelItem(const std::string& item) {
  if (!item.empty() && (item[0] == '+' || item[0] == '-')) {
    int32_t code = EvaluateDecimal(item.substr(1));
    if (item[0] == '+') EnableReport(code);
    else DisableReport(code);
    return;
  }
  if (Options.WarningLevelGiven) {
    ReportAsmMessage(8, std::to_string(ReportLevel));
    return;
  }
  int32_t level = EvaluateDecimal(item);
  // The unsigned comparison catches negative levels as well: -1 becomes a huge number and fails
  // the test.
  if (static_cast<uint32_t>(level) > 2) {
    ReportLevel = 0;
    ReportAsmError(24, "expected 0, 1, 2, or +|-<message number>");
    return;
  }
  ReportLevel = level;
}

}  // namespace

// Answers from the count alone, without walking the stack.
bool AllIfLevelsTrue() { return false_if_levels == 0; }

void IfDirective(const std::string&, const std::string& operand) {
  // At the depth limit the IF is reported and opens no level.
  if (IfDepth >= kMaxIfDepth) {
    ReportAsmError(42);
    return;
  }
  bool condition = false;
  // Inside skipped source the operand is not evaluated, so it cannot raise errors there. The level
  // is still pushed as false, so that its ENDIF finds a partner.
  if (IsAssembling()) condition = EvaluateExpression(operand) != 0;
  PushIf(condition);
}

static void IfdefCommon(const std::string& operand, bool negate) {
  std::string name = Trim(operand);
  // The name is checked before the depth and even in skipped source; a bad name opens no level.
  if (!IsValidSymbolName(name, 0)) {
    ReportAsmError(21, name);
    return;
  }
  if (IfDepth >= kMaxIfDepth) {
    ReportAsmError(42);
    return;
  }
  bool condition = false;
  // IFDEF takes the answer as it is, IFNDEF turns it round.
  if (IsAssembling()) condition = IsSymbolDefined(name) != negate;
  PushIf(condition);
}

void IfdefDirective(const std::string&, const std::string& operand) { IfdefCommon(operand, false); }
void IfndefDirective(const std::string&, const std::string& operand) { IfdefCommon(operand, true); }

// ELSE and ENDIF take nothing; what stands after them is reported.
static void ReportOperandNotWanted(const std::string& operand) {
  if (!IsBlankText(operand)) ReportAsmError(27, std::string(TrimView(operand)));
}

void ElseDirective(const std::string&, const std::string& operand) {
  ReportOperandNotWanted(operand);
  if (if_levels.empty() || !if_levels.back().else_allowed) {
    ReportAsmError(25);
    return;
  }
  // The flip is made without regard to the outer levels. In an IF nested in skipped source the
  // count goes from 2 to 1, which is still not zero, so the ELSE part stays skipped too.
  if_levels.back().condition = !if_levels.back().condition;
  false_if_levels += if_levels.back().condition ? -1 : 1;
  // Makes a second ELSE on the same level an error.
  if_levels.back().else_allowed = false;
}

void EndifDirective(const std::string&, const std::string& operand) {
  ReportOperandNotWanted(operand);
  if (if_levels.empty()) {
    ReportAsmError(25, "ENDIF");
    return;
  }
  // Another construct was opened after the IF and not closed. It is reported and the block stack
  // is unwound to the IF before the level goes.
  if (TopBlockKind() != kIfBlock) {
    ReportAsmError(43, "ENDIF");
    PopBlocksTo(kIfBlock);
  }
  if (!if_levels.empty()) PopIfLevelEntry();
  IfDepth = static_cast<int>(if_levels.size());
  if (TopBlockKind() == kIfBlock) PopBlock();
}

void ErrorDirective(const std::string&, const std::string& operand) {
  ReportAsmError(1, StripOuterQuotes(operand));
}

void MessgDirective(const std::string&, const std::string& operand) { ReportAsmMessage(1, Trim(operand)); }

void ListDirective(const std::string&, const std::string& operand) {
  if (Trim(operand).empty()) {
    // A bare LIST turns the listing on again only if a list file is wanted and is a real file.
    TheListFile().SetSourceListing(ListingWanted());
    if (InPass1 && Options.ObjectMode) TheObjectFile().AddListSymbol(CurrentLineNumber, true);
    return;
  }
  // Option values are read in decimal; the radix is put back afterwards
  // unless R= set a new one.
  const int saved_radix = CurrentRadix;
  // CurrentRadix is overwritten for each option, so the radix to leave behind is kept apart and
  // set once at the end.
  int final_radix = saved_radix;
  size_t pos = 0;
  while (pos < operand.size()) {
    // Done anew for every option, since an R= before it may have changed the radix.
    CurrentRadix = 0;
    std::string option = NextTokenQuoted(operand, pos, ",");
    // Blanks are removed inside the option as well, so "C = 80" reads as "C=80".
    option.erase(std::remove(option.begin(), option.end(), ' '), option.end());
    option.erase(std::remove(option.begin(), option.end(), '\t'), option.end());
    // The first empty option ends the directive; options after it are not read.
    if (option.empty()) break;
    option = UpperCase(option);
    size_t eq = option.find('=');
    std::string key = option.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : option.substr(eq + 1);
    bool has_value = !value.empty();
    if (key == "WRAP" || key == "NOWRAP") {
      if (has_value) ReportAsmError(27, value);
      else TheListFile().SetWrap(key == "WRAP");
      continue;
    }
    if (key == "FIXED" || key == "FREE") {
      ColumnWarnings = key == "FIXED";
      continue;
    }
    if (key == "XREF") continue;
    if (key == "MM" || key == "ST") {
      bool on = OnOffKeyword(value);
      if (key == "MM") MemoryMapListingOn = on;
      else SymbolTableListingOn = on;
      continue;
    }
    std::string k = key;
    // The long names share the letter cases of the switch; key keeps the original spelling for the
    // test on its length below.
    if (key == "COLUMNS") k = "C";
    else if (key == "LINES") k = "L";
    else if (key == "TRUNC") k = "T";
    static const char* const kKeys[] = {"A", "B", "C", "D", "E", "F", "L", "N", "M", "P", "R", "T", "W", "X"};
    bool known = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* x) { return k == x; }) !=
                 std::end(kKeys);
    if (!known) {
      // An unknown single letter without a value is reported as lacking one; other unknown keys
      // are reported with the whole option.
      if (key.size() >= 2) ReportAsmError(24, option);
      else if (!has_value) ReportAsmError(28);
      else ReportAsmError(24, option);
      continue;
    }
    if (!has_value) {
      ReportAsmError(28);
      continue;
    }
    switch (k[0]) {
      // The value is passed to OnOffKeyword but the answer has no effect; D and E are accepted
      // with no look at their value.
      case 'A': OnOffKeyword(value); break;
      case 'D': case 'E': break;
      case 'B': {
        int32_t n = EvaluateDecimal(value);
        if (n < 1 || n > 20) ReportAsmError(26, std::to_string(n));
        else ListTabSize = n;
        break;
      }
      case 'C': {
        int32_t n = EvaluateDecimal(value);
        if (n < 28 || n > 255) ReportAsmError(26, std::to_string(n));
        else TheListFile().SetColumnWidth(n);
        break;
      }
      case 'F': {
        // A format already given in the options wins over the source, which gets a warning.
        if (Options.HexFormatGiven) {
          ReportAsmWarning(17);
          break;
        }
        int code = HexFormatKeyword(value);
        if (code == 0) ReportAsmError(34, value);
        else Options.HexFormat = code;
        break;
      }
      case 'L': case 'N': {
        int32_t n = EvaluateDecimal(value);
        // A page length of 0 is allowed besides 6 to 255; SpaceDirective treats it as a page
        // without end.
        if (n != 0 && (n < 6 || n > 255)) ReportAsmError(26, std::to_string(n));
        else TheListFile().SetPageLength(n);
        break;
      }
      // Runs the full directive, with its limits and messages, but its number is read in decimal
      // here.
      case 'M': MaxromDirective(std::string(), value); break;
      case 'P': ProcessorDirective(std::string(), value); break;
      case 'R':
        RadixDirective(std::string(), value);
        // Picks up the new radix before the next option sets it back to decimal. When the radix
        // was given in the options, the directive only warns and the saved one stays.
        if (!Options.RadixGiven) final_radix = CurrentRadix;
        break;
      // Truncation is the opposite of wrapping, so T=ON switches wrapping off.
      case 'T': TheListFile().SetWrap(!OnOffKeyword(value)); break;
      case 'W': ErrorlevelDirective(std::string(), value); break;
      case 'X':
        if (OnOffKeyword(value)) ExpandDirective(std::string());
        else NoexpandDirective(std::string());
        break;
    }
  }
  CurrentRadix = final_radix;
}

void NolistDirective(const std::string&, const std::string& operand) {
  if (!Trim(operand).empty()) ReportAsmWarning(11);
  TheListFile().SetSourceListing(false);
  if (InPass1 && Options.ObjectMode) TheObjectFile().AddListSymbol(CurrentLineNumber, false);
}

void PageDirective(const std::string&, const std::string& operand) {
  if (!Trim(operand).empty()) ReportAsmWarning(11);
  if (TheListFile().SourceListing()) TheListFile().NewListPage(0);
}

void SpaceDirective(const std::string&, const std::string& operand) {
  int32_t n = Trim(operand).empty() ? 0 : EvaluateExpression(operand);
  if (n < 0) {
    ReportAsmError(26, std::to_string(n));
    return;
  }
  LineObjectText.clear();
  ListFile& list = TheListFile();
  if (InPass1 || !list.SourceListing()) return;
  int lines = n;
  // Stops at the foot of the page: with a length of 60 and 55 lines used, SPACE 10 lists 5 blank
  // lines.
  if (list.PageLength() != 0) lines = std::min(lines, std::max(0, list.PageLength() - list.LinesOnPage()));
  for (int i = 0; i < lines; ++i) list.ListLine(std::string());
}

void TitleDirective(const std::string&, const std::string& operand) {
  TheListFile().SetTitle(StripOuterQuotes(operand));
}

void SubtitleDirective(const std::string&, const std::string& operand) {
  TheListFile().SetSubtitle(StripOuterQuotes(operand));
}

void ErrorlevelDirective(const std::string&, const std::string& operand) {
  std::string text = Trim(operand);
  size_t pos = 0;
  while (pos < text.size()) {
    std::string item = NextArgument(text, pos);
    // Empty items between commas are passed over; only a comma at the very end draws a warning.
    if (item.empty()) continue;
    ApplyErrorlevelItem(item);
  }
  if (!text.empty() && text.back() == ',') ReportAsmWarning(10);
}

void RadixDirective(const std::string&, const std::string& operand) {
  if (Options.RadixGiven) {
    ReportAsmWarning(16);
    return;
  }
  if (!RadixKeyword(Trim(operand))) {
    ReportAsmWarning(18);
    // An unknown keyword does not keep the old radix but falls back to code 1.
    CurrentRadix = 1;
  }
}

void ProcessorDirective(const std::string&, const std::string& operand) {
  std::string name = Trim(operand);
  if (Options.ProcessorGiven) {
    std::string upper = UpperCase(name);
    if (upper.size() > 3 && upper.compare(0, 3, "JEX") == 0) upper = upper.substr(3);
    // With a processor given in the options the directive selects nothing; it only warns if its
    // name, less a "JEX" prefix, does not occur within the chosen one. "JEX12" looks for "12", so
    // a part of the name is enough.
    if (UpperCase(CommandLineProcessorName()).find(upper) == std::string::npos) ReportAsmWarning(15);
    return;
  }
  // Zero and negative answers are two different failures; a positive one needs no more work here.
  int answer = SelectProcessor(name);
  if (answer == 0) ReportAsmError(32, name);
  else if (answer < 0) ReportAsmError(30);
}

void ConfigDirective(const std::string&, const std::string& operand) {
  if (CoreKind == 0) {
    ReportAsmError(31);
    return;
  }
  int fmt = Options.HexFormat;
  // On these cores the word address 0xFE00 is byte 0x1FC00, past the first 64K, so the HEX format
  // must be able to carry it. Object files are exempt.
  if ((CoreKind == 3 || CoreKind == 4) && !Options.ObjectMode && fmt != 1 && fmt != 3 && fmt != 5 && fmt != 9) {
    ReportAsmError(33);
    return;
  }
  if (CoreKind == 7) {
    int32_t address = 0, value = 0;
    if (!AddressValuePair(operand, address, value)) return;
    if (address < 0x300000 || address > 0x3FFFFF) {
      ReportAsmError(26, "not a valid config register address");
      return;
    }
    BufferedByte(config_buffer, ".config", address, value);
    return;
  }
  int32_t value = EvaluateExpression(operand);
  int32_t word_address = 0;
  switch (CoreKind) {
    case 1: word_address = 0xFFF; break;
    case 2: word_address = 0x2007; break;
    case 3: case 4: word_address = 0xFE00; break;
    default: word_address = -1; break;  // EEPROM kinds: the current location
  }
  // Word addresses are doubled to match the byte-based location counter: 0x2007 becomes 0x400E.
  // The -1 marks the kinds that store at the current location.
  int32_t byte_address = word_address < 0 ? LocationCounter : word_address * 2;
  LineObjectText = ListAddressText(AddressUnit, static_cast<uint32_t>(byte_address));
  StoreFixedWords(".config", byte_address, {value});
}

void IdlocsDirective(const std::string&, const std::string& operand) {
  if (CoreKind == 0) {
    ReportAsmError(31);
    return;
  }
  if (CoreKind == 3 || CoreKind == 4) {
    ReportAsmError(23, "Not valid for this processor");
    return;
  }
  if (CoreKind == 7) {
    int32_t address = 0, value = 0;
    if (!AddressValuePair(operand, address, value)) return;
    if (address < 0x200000 || address > 0x200007) {
      ReportAsmError(26, "not a valid ID location");
      return;
    }
    // The value is reported and then cut to its low byte, so the ID byte is still stored.
    if (value > 0xFF) ReportAsmMessage(4, Hex2(static_cast<uint32_t>(value)));
    BufferedByte(id_buffer, ".idlocs", address, value & 0xFF);
    return;
  }
  int32_t value = EvaluateExpression(operand);
  if (value > 0xFFFF) {
    ReportAsmMessage(4, Hex4(static_cast<uint32_t>(value)));
    value &= 0xFFFF;
  }
  int32_t byte_address = 0;
  switch (CoreKind) {
    // The ID words follow the program memory directly: a MaxRom of 0x1FF gives byte address 0x400.
    case 1: byte_address = (MaxRom + 1) * 2; break;
    case 2: byte_address = 0x2000 * 2; break;
    default: byte_address = LocationCounter; break;
  }
  LineObjectText = ListAddressText(AddressUnit, static_cast<uint32_t>(byte_address));
  std::vector<int32_t> digits;
  // One hex digit goes into each word, highest first: 0x1234 is stored as the four words 1, 2, 3
  // and 4.
  for (int i = 0; i < 4; ++i) digits.push_back((value >> (12 - 4 * i)) & 0xF);
  StoreFixedWords(".idlocs", byte_address, digits);
}

void MaxramDirective(const std::string&, const std::string& operand) {
  int32_t value = EvaluateExpression(operand);
  // The limit can only be raised above what the processor has, never lowered, and a refused value
  // leaves the map unchanged.
  if (value < RegisterLimit) {
    ReportAsmError(26, "must be greater than or equal to " + std::to_string(RegisterLimit));
    return;
  }
  if (value >= 4096) {
    ReportAsmError(26, "must be less than 4096");
    return;
  }
  if (TheMemoryMaps().SetMaxRam(value)) ReportAsmMessage(10);
  LineObjectText = "  " + Hex8(static_cast<uint32_t>(value));
}

void BadramDirective(const std::string&, const std::string& operand) {
  bool trailing = false;
  for (const RangeItem& r : RangeList(operand, trailing)) {
    if (r.empty) {
      ReportAsmError(28);
      continue;
    }
    // The setting is -1 until __MAXRAM has been used. The tests run in this order so that the loop
    // below only sees ranges that end within the limit.
    int32_t max = TheMemoryMaps().MaxRamSetting();
    if (max == -1) ReportAsmError(26, "__MAXRAM must be used first");
    else if (r.low > max || r.high > max) ReportAsmError(26, "greater than maximum RAM");
    else if (r.high < r.low) ReportAsmError(26, "first address greater than last");
    else
      for (int32_t a = r.low; a <= r.high; ++a) TheMemoryMaps().ClearRamMapBit(a);
  }
  if (trailing) ReportAsmError(28);
}

void MaxromDirective(const std::string&, const std::string& operand) {
  int32_t value = EvaluateExpression(operand);
  if (value < ModelMaxRom) {
    ReportAsmError(26, "must be greater than or equal to " + std::to_string(ModelMaxRom));
    return;
  }
  if (value >= 0x200000) {
    ReportAsmError(26, "must be less than 2097152");
    return;
  }
  if (TheMemoryMaps().SetMaxRom(value)) ReportAsmMessage(18);
  // The limit is kept twice: the map's setting serves __BADROM, while MaxRom goes into the encoder
  // context and the ID address. Both must change together.
  MaxRom = value;
  LineObjectText = "  " + Hex8(static_cast<uint32_t>(value));
}

void BadromDirective(const std::string&, const std::string& operand) {
  bool trailing = false;
  // Each item is judged on its own, so a bad range is reported and the good ones around it still
  // count.
  for (const RangeItem& r : RangeList(operand, trailing)) {
    if (r.empty) {
      ReportAsmError(28);
      continue;
    }
    int32_t max = TheMemoryMaps().MaxRomSetting();
    if (max == -1) ReportAsmError(26, "__MAXROM must be used first");
    else if (r.low > max || r.high > max) ReportAsmError(26, "greater than maximum ROM");
    else if (r.high < r.low) ReportAsmError(26, "first address greater than last");
    else TheMemoryMaps().AddBadRomRange(r.low, r.high);
  }
  if (trailing) ReportAsmError(28);
}

void IncludeDirective(const std::string&, const std::string& operand) { OpenInclude(Trim(operand)); }

void EndDirective(const std::string&, const std::string& operand) {
  // Only sets the flag and reports what is still open; the levels themselves are not closed here.
  // An open IF is a warning, an open CBLOCK or WHILE an error.
  EndSeen = true;
  if (!Trim(operand).empty()) ReportAsmError(27, Trim(operand));
  if (InCblock) ReportAsmError(29, "ENDC");
  if (WhileDepth > 0) ReportAsmError(29, "ENDW");
  if (IfDepth > 0) ReportAsmWarning(12, "ENDIF");
}

// Drops the level but leaves the block stack alone, unlike EndifDirective, so the caller has to
// keep that stack in step.
void PopIfLevel() {
  if (!if_levels.empty()) PopIfLevelEntry();
  IfDepth = static_cast<int>(if_levels.size());
}

void CloseOpenIfLevels() {
  ClearIfLevels();
  IfDepth = 0;
}

// The pending flags are deliberately not cleared: pass 2 needs what pass 1 noted in them. Only the
// section marks start afresh, as each pass opens its sections again.
void ResetControlDirectivesForPass() {
  config_buffer.section_open = false;
  id_buffer.section_open = false;
  ClearIfLevels();
  IfDepth = 0;
  ColumnWarnings = true;
}

// Empties the byte buffers altogether, so that no byte expected by an earlier run holds back a
// word in this one.
void ResetControlDirectivesForRun() {
  config_buffer = ByteBuffer{};
  id_buffer = ByteBuffer{};
  MemoryMapListingOn = true;
}

}  // namespace assembler
