#include "compiler/core/variable_table.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>
#include <unordered_map>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/ram_allocation.h"
#include "compiler/core/request_origins.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/library/interrupt_saves.h"

namespace {

// Every operand of every statement is looked up, so the table keeps an index
// from a name to its first entry. Entries are only ever appended between the
// points that rebuild the table (which forget the index), so the index
// follows the table by taking in the entries added since it last looked;
// a table that shrank is indexed again from the start.
std::unordered_map<std::string, int> first_entry_of;
int entries_indexed = 0;

void IndexNewEntries() {
  if (VariableCount < entries_indexed) ForgetVariableIndex();
  for (; entries_indexed < VariableCount; ++entries_indexed) {
    first_entry_of.emplace(VariableTable[entries_indexed].SourceName, entries_indexed);
  }
}

int FindEntry(const std::string& name) {
  IndexNewEntries();
  auto it = first_entry_of.find(name);
  if (it == first_entry_of.end()) return -1;
  if (VariableTable[it->second].SourceName == name) return it->second;
  // An entry was rewritten in place: look again over a fresh index.
  ForgetVariableIndex();
  IndexNewEntries();
  it = first_entry_of.find(name);
  return it == first_entry_of.end() ? -1 : it->second;
}

// A full table refuses the entry with an error line instead of overflowing.
bool TableHasRoom() {
  if (VariableCount < kVariableTableSize) return true;
  ReportError(0, "Too Many Variables and Constants declared. Only 5000 allowed");
  return false;
}

// A byte address out of the gap below a RAM bank. An array's element goes
// on past the byte the interrupt keeps in that bank, as the run-time array
// routines count; any other byte takes the bank's first free byte.
void MoveOutOfBankGap(uint32_t& v, bool array_element) {
  const auto& start = DeviceInfo.BankStart;
  const auto& end = DeviceInfo.BankEnd;
  auto u = [](int x) { return static_cast<uint32_t>(x); };
  for (int k = 1; k <= 3; ++k) {
    if (u(end[k - 1]) + 1 <= v && v < u(start[k])) v = array_element ? ArrayContinuationAddress(k) : u(start[k]);
  }
  for (int k = 0; k <= 3; ++k) {
    if (static_cast<int64_t>(v) == InterruptWSaveAddress(k)) ++v;
  }
}

// The name a declaration gave the entry: an array's for its element, a
// WORD's or LONG's for its high bytes, a one-letter name without its prefix.
std::string DeclaredName(const std::string& entry) {
  if (entry.rfind("B@VR", 0) == 0) return "BIT variables";
  std::string name = entry.substr(0, entry.find('#'));
  auto type_of = [](const std::string& lower) {
    const int i = FindEntry(lower);
    return i < 0 ? -1 : VariableTable[i].Type;
  };
  const std::size_t n = name.size();
  if (n > 2 && name.compare(n - 2, 2, "HH") == 0 && type_of(name.substr(0, n - 2)) == OperandType::Long) {
    name.resize(n - 2);
  } else if (n > 1 && name.back() == 'H') {
    const int type = type_of(name.substr(0, n - 1));
    if (type == OperandType::Word || type == OperandType::Long) name.resize(n - 1);
  }
  return name.size() == 2 && name[0] == '_' ? name.substr(1) : name;
}

}  // namespace

int RamBankOf(uint32_t address) {
  const int banks = std::min<int>(DeviceInfo.RamBanks, static_cast<int>(DeviceInfo.BankStart.size()));
  for (int k = 0; k < banks; ++k) {
    const auto b = static_cast<std::size_t>(k);
    const auto start = static_cast<uint32_t>(DeviceInfo.BankStart[b]);
    if (start <= address && address <= static_cast<uint32_t>(DeviceInfo.BankEnd[b])) return k;
  }
  return -1;
}

bool InGeneralPurposeRam(uint32_t address) { return RamBankOf(address) >= 0; }

bool TakesRamByte(int variable_class, uint32_t address) {
  switch (variable_class) {
    case VariableClass::Constant:
    case VariableClass::Alias:
    case VariableClass::UnlistedConstant:
    case VariableClass::Array:
    case VariableClass::FixedArray: return false;
    case VariableClass::Fixed:
    case VariableClass::FixedArrayElement:
      if (!InGeneralPurposeRam(address)) return false;
      for (int i = 0; i < VariableCount; ++i) {
        const VariableEntry& e = VariableTable[static_cast<std::size_t>(i)];
        const bool placed = e.Class == VariableClass::Fixed || e.Class == VariableClass::FixedArrayElement;
        if (placed && e.Address == address) return false;
      }
      return true;
    default: return true;
  }
}

std::string RamFullMessage(const std::string& entry) {
  std::string text = "Too Many Variables used for this device: the " + DeviceInfo.DeviceName + " has " +
                     std::to_string(DeviceInfo.AvailableRam) + " bytes of RAM, and none is left for " +
                     DeclaredName(entry);
  // The copies an interrupt handler keeps come into the table only once a
  // build has shown what its code changes: they are what tipped it over.
  int copies = 0;
  for (int i = 0; i < VariableCount; ++i) {
    const std::string& name = VariableTable[i].SourceName;
    for (const bool low : {false, true}) {
      const std::string end = SaveByteName("", low);
      if (name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0) ++copies;
    }
  }
  if (copies > 0) {
    text += " (the interrupt handler's copies of the work variables it can change take " +
            Counted(copies, "byte", "bytes") + ")";
  }
  return text;
}

void ForgetVariableIndex() {
  first_entry_of.clear();
  entries_indexed = 0;
}

bool DeclaringLeftOut = false;
std::set<std::string>* NamesLookedUp = nullptr;

namespace {

void NoteLookUp(const VariableEntry& e) {
  if (NamesLookedUp == nullptr) return;
  NamesLookedUp->insert(e.SourceName);
  NamesLookedUp->insert(e.AsmName);
}

}  // namespace

bool FindVariable(int report, std::string& name) {
  CurrentOperand.SourceName.clear();
  PrefixSingleLetterName(name);
  const int i = FindEntry(name);
  if (i < 0) {
    if (report == 1) {
      const std::string shown = (name.size() > 1 && name[0] == '_') ? name.substr(1, 1) : name;
      ReportError(1, " Variable ' " + shown + " ' not defined");
    }
    return false;
  }
  const VariableEntry& e = VariableTable[i];
  NoteLookUp(e);
  CurrentOperand.Type = e.Type;
  CurrentOperand.Attribute = e.Attribute;
  CurrentOperand.Address = e.Address;
  CurrentOperand.Address2 = e.Address;
  CurrentOperand.AsmName = e.AsmName;
  CurrentOperand.SourceName = e.SourceName;
  return true;
}

bool FindVariable(int report, const std::string& name) {
  std::string copy = name;
  return FindVariable(report, copy);
}

void AddVariable(int allocate, std::string& name, int variable_class) {
  // A work variable first declared in pass 4 goes round again with the
  // others, placed or not: pass 4 reports nothing, and one refused there
  // would leave its statement writing to whatever the last operand named,
  // where pass 3 of the next round reports the full RAM.
  if (PassNumber == 4 && variable_class == VariableClass::System) {
    LateSystemVariables.push_back({name, CurrentOperand.Type});
  }
  // The first declaration that does not fit is reported at its line, once:
  // the ones after it fit no better. The entry is made all the same, so
  // that the statements using the names report nothing more, and the line
  // goes on (the build has failed, and writes nothing).
  // Constants, aliases (BIT variables among them), an array's head and a
  // variable placed on registers take no byte of RAM: they fit however full
  // the RAM is.
  const bool takes_a_byte =
      !DeclaringLeftOut && TakesRamByte(variable_class, allocate == 1 ? NextFreeAddress : CurrentOperand.Address);
  if (PassNumber >= 3 && RamFullReported == 0 && takes_a_byte &&
      SystemBytesUsed + UserBytesUsed >= static_cast<uint32_t>(DeviceInfo.AvailableRam)) {
    RamFullReported = 1;
    RamFullWorkLine = WorkLineIndex;
    const int position = ScanPosition;
    ReportError(ErrorKind::Message, RamFullMessage(name));
    ScanPosition = position;
  }
  if (!TableHasRoom()) return;
  IndexNewEntries();
  if (variable_class != 4 && variable_class != 5 && variable_class != 8 && variable_class != 9 &&
      variable_class != 10 && !DeclaringLeftOut) {
    SkipBankGaps();
  }
  PrefixSingleLetterName(name);
  PrefixSingleLetterName(CurrentOperand.AsmName);
  NoteDeclarationPlace(name);
  VariableEntry& e = AppendVariableEntry();
  e.Address = allocate == 1 ? PlannedAddress(name, variable_class).value_or(NextFreeAddress) : CurrentOperand.Address;
  if (DeclaringLeftOut) e.Address = kLeftOutAddress;
  e.LeftOut = DeclaringLeftOut;
  e.SourceName = name;
  e.AsmName = CurrentOperand.AsmName;
  e.Type = CurrentOperand.Type;
  e.Attribute = CurrentOperand.Attribute;
  e.Class = static_cast<uint8_t>(variable_class);
}

void AddVariable(int allocate, const std::string& name, int variable_class) {
  std::string copy = name;
  AddVariable(allocate, copy, variable_class);
}

void AddVariableRaw(const std::string& name, int variable_class) {
  if (!TableHasRoom()) return;
  IndexNewEntries();
  VariableEntry& e = AppendVariableEntry();
  e.SourceName = name;
  e.AsmName = name;
  e.Address = NextFreeAddress;
  e.Type = CurrentOperand.Type;
  e.Attribute = CurrentOperand.Attribute;
  e.Class = static_cast<uint8_t>(variable_class);
}

bool NameFitsAssembler(const std::string& what, const std::string& name, const std::string& made_name) {
  const std::string head = what + " name '" + name + "' too long: ";
  if (name.size() > static_cast<std::size_t>(kMaxNameLength)) {
    ReportError(1, head + "names have at most " + std::to_string(kMaxNameLength) + " characters");
    return false;
  }
  if (made_name.size() > static_cast<std::size_t>(kMaxNameLength)) {
    ReportError(1, head + "the name '" + made_name + "' made from it for the assembler has more than " +
                       std::to_string(kMaxNameLength) + " characters");
    return false;
  }
  return true;
}

int64_t InterruptWSaveAddress(int bank) {
  if (InterruptsUsed != 1 || DeviceInfo.Core != 14 || bank < 0 || bank > 3 || bank >= DeviceInfo.RamBanks) {
    return -1;
  }
  const auto b = static_cast<std::size_t>(bank);
  const int64_t address = int64_t{bank} * 128 + (DeviceInfo.BankStart[0] & 127);
  if (address < DeviceInfo.BankStart[b] || address > DeviceInfo.BankEnd[b]) return -1;
  return address;
}

uint32_t ArrayContinuationAddress(int bank) {
  const int64_t w_save = InterruptWSaveAddress(bank);
  if (w_save >= 0) return static_cast<uint32_t>(w_save) + 1;
  return static_cast<uint32_t>(DeviceInfo.BankStart[static_cast<std::size_t>(bank)]);
}

void SkipBankGaps(bool array_element) {
  MoveOutOfBankGap(NextFreeAddress, array_element);
  MoveOutOfBankGap(CurrentOperand.Address, array_element);
}

uint32_t OutOfBankGap(uint32_t address, bool array_element) {
  MoveOutOfBankGap(address, array_element);
  return address;
}

namespace {

}  // namespace

const VariableEntry* PlainNameEntry(const std::string& name) {
  if (name.empty() || !IsAlpha(static_cast<unsigned char>(name[0])) || name.find('.') != std::string::npos) {
    return nullptr;
  }
  if (FindLabel(0, name) == 1) return nullptr;
  const int i = name.size() == 1 ? FindEntry(std::string(1, '_') + name) : FindEntry(name);
  if (i < 0) return nullptr;
  NoteLookUp(VariableTable[static_cast<std::size_t>(i)]);
  return &VariableTable[static_cast<std::size_t>(i)];
}

uint32_t GetVariableAddress(std::string& name) {
  // Registers are looked up for every instruction written, nearly always by
  // a plain name: that takes the lookup alone, and leaves CurrentOperand as
  // the full resolution below does.
  if (const VariableEntry* e = PlainNameEntry(name)) {
    CurrentOperand.Address = e->Address;
    CurrentOperand.SourceName = e->SourceName;
    if (e->Type == OperandType::Number) return static_cast<uint32_t>(std::strtol(e->AsmName.c_str(), nullptr, 10));
    return e->Address;
  }
  const int type = CurrentOperand.Type;
  const int attribute = CurrentOperand.Attribute;
  const uint32_t address2 = CurrentOperand.Address2;
  const std::string asm_name = CurrentOperand.AsmName;
  const std::string saved_name = name;
  ResolveOperand(1, name);
  uint32_t result = CurrentOperand.Address2;
  // A number in a register's place names the register at that address.
  if (CurrentOperand.Type == OperandType::Number) {
    result = static_cast<uint32_t>(std::strtol(CurrentOperand.AsmName.c_str(), nullptr, 10));
  }
  CurrentOperand.AsmName = asm_name;
  name = saved_name;
  CurrentOperand.Address2 = address2;
  CurrentOperand.Type = type;
  CurrentOperand.Attribute = attribute;
  return result;
}

uint32_t GetVariableAddress(const std::string& name) {
  std::string copy = name;
  return GetVariableAddress(copy);
}

std::vector<LateSystemVariable> LateSystemVariables;

void DeclareSystemVariables(const std::vector<LateSystemVariable>& list) {
  const int type = CurrentOperand.Type;
  const std::string asm_name = CurrentOperand.AsmName;
  for (const LateSystemVariable& v : list) {
    if (FindVariable(0, v.name)) continue;
    CurrentOperand.Type = v.type;
    CurrentOperand.AsmName = v.name;
    AddVariable(1, v.name, VariableClass::System);
    ++SystemBytesUsed;
    ++NextFreeAddress;
  }
  CurrentOperand.Type = type;
  CurrentOperand.AsmName = asm_name;
}

std::vector<std::string>* DeclarationsNoted = nullptr;

void NoteChangedRegisters(std::initializer_list<const char*> names) {
  if (DeclarationsNoted == nullptr) return;
  for (const char* name : names) DeclarationsNoted->push_back(name);
}

void NoteTablePointerChanged() { NoteChangedRegisters({"TBLPTRL", "TBLPTRH", "TBLPTRU", "TABLAT"}); }

void DeclareSystemVariableUnwritten(const std::string& name) {
  std::vector<std::string>* const noted = DeclarationsNoted;
  DeclarationsNoted = nullptr;
  DeclareSystemVariable(name);
  DeclarationsNoted = noted;
}

void DeclareSystemVariable(const std::string& name) {
  if (DeclarationsNoted != nullptr) DeclarationsNoted->push_back(name);
  const int type = CurrentOperand.Type;
  const int attribute = CurrentOperand.Attribute;
  const uint32_t address2 = CurrentOperand.Address2;
  const std::string asm_name = CurrentOperand.AsmName;
  const std::string source_name = CurrentOperand.SourceName;
  CurrentOperand.Type = OperandType::Byte;
  std::string entry = name;
  if (!FindVariable(0, entry)) {
    CurrentOperand.AsmName = entry;
    AddVariable(1, entry, VariableClass::System);
    ++SystemBytesUsed;
    ++NextFreeAddress;
  }
  CurrentOperand.Type = type;
  CurrentOperand.Attribute = attribute;
  CurrentOperand.Address2 = address2;
  CurrentOperand.AsmName = asm_name;
  CurrentOperand.SourceName = source_name;
}

std::string NewTempVariable(int type) {
  CurrentOperand.Type = type;
  std::string name = "TWV_VAR" + std::to_string(TempCounter);
  std::string high = name + "H";
  if (!FindVariable(0, name)) {
    CurrentOperand.AsmName = name;
    AddVariable(1, name, VariableClass::System);
    ++SystemBytesUsed;
    ++NextFreeAddress;
  }
  if (type == OperandType::Word && !FindVariable(0, high)) {
    CurrentOperand.AsmName = high;
    CurrentOperand.Type = OperandType::Byte;
    AddVariable(1, high, VariableClass::System);
    ++SystemBytesUsed;
    ++NextFreeAddress;
  }
  ++TempCounter;
  TempCounterHighWater = std::max(TempCounterHighWater, TempCounter);
  TempVariableName = name;
  return TempVariableName;
}

void ReleaseTempVariable() { --TempCounter; }

// --- Operand resolution

namespace {

enum class Part { None, LowByte, HighByte, LowWord, HighWord };

// A number with the sign written before it, folded as a written number is:
// a '-' works at the width the value is written in (-6 is the byte 250,
// -300 the word 65236, -70000 stays -70000), a '~' on the 32-bit value.
void ResolveSignedValue(char sign, int64_t value) {
  if (sign == '-') {
    if (value >= 0 && value < 256) {
      value = (256 - value) % 256;
    } else if (value >= 256 && value <= 65535) {
      value = 65536 - value;
    } else {
      value = -value;
    }
  } else if (sign == '~') {
    value = ~static_cast<int32_t>(value);
  }
  CurrentOperand.Type = OperandType::Number;
  CurrentOperand.AsmName = std::to_string(static_cast<int32_t>(value));
}

void ResolveNumber(char sign, const std::string& base) { ResolveSignedValue(sign, ParseNumber(base)); }

// A sign before a name: a constant's name is the number its value is
// written as, so the sign works on it as before that number (-K of a K of 6
// is 250, of a K of -300 is 300). Anything else a name gives needs code to
// negate, which an operand read as it stands cannot hold: the statements
// that take a value compile a signed variable as an expression, and an
// operand that takes none refuses the sign rather than drop it.
void ApplySignToName(int report, char sign, const std::string& base) {
  if (CurrentOperand.Type == OperandType::Number) {
    return ResolveSignedValue(sign, ConstantOperandValue());
  }
  if (report != 0) {
    ReportError(1, std::string("The sign before ' ") + base +
                       " ' asks for a value worked out, which this operand cannot be: give it a variable that holds "
                       "the value");
  }
}

// Applies a byte or word part to the variable just looked up; false after an
// error.
bool ApplyPart(Part part) {
  const int type = CurrentOperand.Type;
  const bool is_bit = type == OperandType::Bit;
  const bool is_byte = type == OperandType::Byte;
  switch (part) {
    case Part::None: return true;
    case Part::LowByte:
      if (is_bit) return ReportError(1, "Cannot extract a LOWBYTE from a BIT type Variable"), false;
      CurrentOperand.Type = OperandType::Byte;
      return true;
    case Part::HighByte:
      if (is_bit) return ReportError(1, "Cannot extract a HIGHBYTE from a BIT type Variable"), false;
      if (is_byte) return ReportError(1, "Cannot extract a HIGHBYTE from a BYTE type Variable"), false;
      CurrentOperand.AsmName += type == OperandType::Long ? "HH" : "H";
      CurrentOperand.Type = OperandType::Byte;
      return true;
    case Part::LowWord:
      if (is_bit) return ReportError(1, "Cannot extract a LOWWORD from a BIT type Variable"), false;
      if (is_byte) return ReportError(1, "Cannot extract a LOWWORD from a BYTE type Variable"), false;
      CurrentOperand.Type = OperandType::Word;
      return true;
    case Part::HighWord:
      if (is_bit) return ReportError(1, "Cannot extract a HIWORD from a BIT type Variable"), false;
      if (is_byte) return ReportError(1, "Cannot extract a HIWORD from a BYTE type Variable"), false;
      if (type == OperandType::Word) {
        return ReportError(1, "Cannot extract a HIWORD from a WORD type Variable"), false;
      }
      CurrentOperand.Type = OperandType::Word;
      CurrentOperand.AsmName += "H";
      return true;
  }
  return true;
}

// `operand` is the operand as written (without its sign), for the messages:
// the scanner's token is not always it (a statement that begins with the
// operand has read it as its statement word).
int ApplyBitNumber(const std::string& modifier, const std::string& operand) {
  int result = 1;
  if (CurrentOperand.Type == OperandType::Bit) {
    ReportError(1, "Variable " + operand + " is already a BIT type");
    result = 0;
  }
  if (CurrentOperand.Type == OperandType::Number) {
    ReportError(1, "Cannot assign a bit to a Constant or Number");
    result = 0;
  }
  int n = ParseNumber(modifier);
  if (CurrentOperand.Type == OperandType::Word && n > 7) {
    n -= 8;
    CurrentOperand.AsmName += "H";
  } else if (CurrentOperand.Type == OperandType::Long && n >= 8) {
    if (n <= 15) {
      n -= 8;
      CurrentOperand.AsmName += "H";
    } else {
      n -= 16;
      CurrentOperand.AsmName += "HH";
    }
  } else if (CurrentOperand.Type == OperandType::Byte && n > 7) {
    ReportError(1, "Bit value too large for variable " + operand);
    result = 0;
  }
  CurrentOperand.Type = OperandType::Bit;
  CurrentOperand.Attribute = n;
  return result;
}

}  // namespace

namespace {

// The operand without the work a sign before a name needs; `name_found`
// tells whether its base was a name the tables hold.
int ResolveOperandText(int report, const std::string& text, bool& name_found) {
  std::string_view operand = text;
  char sign = 0;
  if (!operand.empty() && (operand[0] == '-' || operand[0] == '~')) {
    sign = operand[0];
    operand.remove_prefix(1);
  }
  std::string modifier;
  bool numeric_modifier = false;
  bool named_modifier = false;
  const std::size_t dot = operand.find('.');
  std::string base(operand.substr(0, dot));
  if (dot != std::string::npos && dot + 1 < operand.size()) {
    const unsigned char first = static_cast<unsigned char>(operand[dot + 1]);
    bool (*run_class)(int) = nullptr;
    if (IsDigitStart(first)) {
      numeric_modifier = true;
      run_class = IsDigitStart;
    } else if (IsAlpha(first)) {
      named_modifier = true;
      run_class = IsAlNum;
    }
    if (run_class != nullptr) {
      std::size_t end = dot + 1;
      while (end < operand.size() && run_class(static_cast<unsigned char>(operand[end]))) ++end;
      modifier.assign(operand.substr(dot + 1, end - dot - 1));
    }
  }

  name_found = false;
  if (FindLabel(0, base) == 1) {
    name_found = true;
    CurrentOperand.Type = OperandType::Label;
    CurrentOperand.Attribute = 0;
    CurrentOperand.AsmName = base;
    return 1;
  }

  Part part = Part::None;
  if (named_modifier) {
    if (modifier == "WORD") {
      CurrentOperand.Type = OperandType::Word;
      CurrentOperand.Attribute = 0;
      CurrentOperand.AsmName = base;
      name_found = true;
      return 0;
    }
    if (modifier == "MIDBYTE") {
      // The byte after the variable's first: through the variable's own
      // entry, so that an alias gives the byte of the variable it names
      // (the alias's "H" entry keeps the address it had when declared).
      if (!base.empty() && IsAlpha(static_cast<unsigned char>(base[0])) && FindVariable(0, base)) {
        CurrentOperand.AsmName += "H";
      } else {
        CurrentOperand.AsmName = base + "H";
      }
      CurrentOperand.Type = OperandType::Byte;
      CurrentOperand.Attribute = 0;
      name_found = true;
      return 0;
    }
    if (modifier == "LOWBYTE" || modifier == "BYTE0") {
      part = Part::LowByte;
    } else if (modifier == "HIGHBYTE" || modifier == "BYTE1") {
      part = Part::HighByte;
    } else if (modifier == "LOWWORD" || modifier == "WORD0") {
      part = Part::LowWord;
    } else if (modifier == "HIGHWORD" || modifier == "WORD1") {
      part = Part::HighWord;
    } else {
      FindVariable(report, modifier);
      const int t = CurrentOperand.Type;
      if (t == OperandType::Byte || t == OperandType::Word || t == OperandType::Long ||
          t == OperandType::ByteArray || t == OperandType::WordArray) {
        ReportError(1, "Cannot assign a Variable to a BIT");
        return 0;
      }
      modifier = CurrentOperand.AsmName;
      numeric_modifier = true;
    }
  }

  if (!base.empty() && IsDigitStart(static_cast<unsigned char>(base[0]))) {
    ResolveNumber(sign, base);
  } else if (!base.empty() && IsAlpha(static_cast<unsigned char>(base[0]))) {
    name_found = FindVariable(report, base);
    // HIGHBYTE of a LONG is its top byte; BYTE1 its middle byte.
    if (part == Part::HighByte && modifier == "BYTE1" && CurrentOperand.Type == OperandType::Long) {
      CurrentOperand.AsmName += "H";
      CurrentOperand.Type = OperandType::Byte;
      part = Part::None;
    }
    if (!ApplyPart(part)) return 0;
  }

  if (numeric_modifier) return ApplyBitNumber(modifier, std::string(operand));
  return 0;
}

}  // namespace

int ResolveOperand(int report, const std::string& text) {
  bool name_found = false;
  const int result = ResolveOperandText(report, text, name_found);
  const char sign = !text.empty() && (text[0] == '-' || text[0] == '~') ? text[0] : 0;
  if (sign != 0 && name_found) ApplySignToName(report, sign, text.substr(1, text.find('.') - 1));
  return result;
}

int32_t ConstantOperandValue() {
  const std::string& text = CurrentOperand.AsmName;
  if (!text.empty()) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end != nullptr && *end == '\0') return static_cast<int32_t>(value);
  }
  return static_cast<int32_t>(CurrentOperand.Address);
}

namespace {

// The sign written before a constant operand and the value it is written
// with: a number's own value, where the resolved one has the sign applied
// already (and a name's, where it has not).
struct WrittenConstant {
  char sign = ' ';
  int32_t value = 0;
};

WrittenConstant ResolvedWrittenConstant(const std::string& text) {
  const char sign = !text.empty() && (text[0] == '-' || text[0] == '~') ? text[0] : ' ';
  if (sign == ' ') return {sign, ConstantOperandValue()};
  const CurrentOperandRecord resolved = CurrentOperand;
  ResolveOperand(0, text.substr(1));
  const int32_t value = ConstantOperandValue();
  CurrentOperand = resolved;
  return {sign, value};
}

}  // namespace

LoneConstant ResolvedLoneConstant(const std::string& text) {
  const WrittenConstant c = ResolvedWrittenConstant(text);
  return LoneConstantOf(c.sign, c.value);
}

LoneConstant ResolvedWordConstant(const std::string& text) {
  const WrittenConstant c = ResolvedWrittenConstant(text);
  return WordConstantOf(c.sign, c.value);
}

std::string ResolvedWordText(const std::string& text) {
  const LoneConstant word = ResolvedWordConstant(text);
  const bool same = (static_cast<uint32_t>(ConstantOperandValue()) & 0xFFFFu) == word.value;
  return same ? CurrentOperand.AsmName : word.text;
}

std::string ResolvedIndexText(const std::string& text) {
  const WrittenConstant c = ResolvedWrittenConstant(text);
  if (c.value >= -65535 && c.value <= 65535) return LoneConstantOf(c.sign, c.value).text;
  int64_t value = c.value;
  if (c.sign == '-') value = -value;
  if (c.sign == '~') value = ~value;
  return std::to_string(value);
}

int32_t ResolvedRangeConstant(const std::string& text) {
  const WrittenConstant c = ResolvedWrittenConstant(text);
  if (c.sign == ' ' || c.value < -65535 || c.value > 65535) return ConstantOperandValue();
  return static_cast<int32_t>(WordConstantOf(c.sign, c.value).value);
}

bool ReadOperand() {
  GetOperandToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  ResolveOperand(1, Token);
  return true;
}
