// DIM and SYMBOL: the program's variables, arrays, bits, aliases and
// constants, entered into the variable table with provisional addresses.
#include <algorithm>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/declared_names.h"
#include "compiler/core/errors.h"
#include "compiler/core/keywords.h"
#include "compiler/core/ram_allocation.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"

namespace {

uint32_t BitByteAddress = 0;

// The class of a plain variable by the option after its type; AT moves
// NextFreeAddress (the caller restores it). Returns false after an error.
int ReadVariableOption(bool& at_address, uint32_t& saved_address) {
  at_address = false;
  saved_address = NextFreeAddress;
  PeekToken();
  if (Token == "AT") {
    GetToken();
    ++ScanPosition;
    NextFreeAddress = static_cast<uint32_t>(EvaluateConstant());
    --ScanPosition;
    at_address = true;
    return VariableClass::Fixed;
  }
  if (Token == "NO_LIST") {
    GetToken();
    return VariableClass::Unlisted;
  }
  if (Token == "SYSTEM") {
    GetToken();
    return VariableClass::System;
  }
  return VariableClass::User;
}

// A device register lies at the address.
bool OnRegister(uint32_t address) {
  for (int i = 0; i < VariableCount; ++i) {
    const VariableEntry& e = VariableTable[i];
    if (e.Class == VariableClass::Register && e.Type == OperandType::Byte && e.Address == address) return true;
  }
  return false;
}

// A variable or array placed AT an address is reached as one run of bytes:
// it must end inside the general-purpose RAM it starts in (on the 16-bit
// core the banks run on into each other) and, with an interrupt handler,
// leave alone the byte the interrupt keeps there for W. A NON_BANKED array
// goes on in the following banks and must end before the RAM does. An
// array that starts outside the RAM names registers (or their mirrors) on
// purpose and is let be, unless it starts past every RAM bank where no
// register is; a BYTE, WORD or LONG has to lie in the RAM (an alias names a
// register).
void CheckFixedPlace(const std::string& what, const std::string& name, uint32_t first, int count, bool non_banked) {
  const bool array = what == "ARRAY";
  const std::string shown = name.size() == 2 && name[0] == '_' ? name.substr(1) : name;
  const uint32_t last = first + static_cast<uint32_t>(count) - 1;
  const std::string head = what + " '" + shown + "' AT " + std::to_string(first) +
                           (count > 1 ? " to " + std::to_string(last) : std::string());
  const int banks = std::min<int>(DeviceInfo.RamBanks, static_cast<int>(DeviceInfo.BankStart.size()));
  auto start = [](int k) { return static_cast<uint32_t>(DeviceInfo.BankStart[static_cast<std::size_t>(k)]); };
  auto end = [](int k) { return static_cast<uint32_t>(DeviceInfo.BankEnd[static_cast<std::size_t>(k)]); };
  for (int k = 0; k < banks; ++k) {
    if (first < start(k) || first > end(k)) continue;
    if (non_banked) {
      uint32_t room = end(k) - first + 1;
      for (int j = k + 1; j < banks && j <= 3; ++j) room += end(j) - ArrayContinuationAddress(j) + 1;
      if (DeviceInfo.Core == 18) room = end(banks - 1) - first + 1;
      if (static_cast<uint32_t>(count) > room) ReportError(ErrorKind::Message, head + " runs past the end of the RAM");
      return;
    }
    int top = k;
    while (DeviceInfo.Core == 18 && top + 1 < banks && start(top + 1) == end(top) + 1) ++top;
    if (last > end(top)) {
      ReportError(ErrorKind::Message,
                  head + " runs past the end of RAM bank " + std::to_string(top) + " at " + std::to_string(end(top)) +
                      (array && top + 1 < banks ? " (NON_BANKED lets it go on in the next bank)" : ""));
      return;
    }
    const int64_t w_save = InterruptWSaveAddress(k);
    if (w_save >= first && w_save <= last) {
      ReportError(ErrorKind::Message, head + " covers the byte an interrupt keeps for W (WSAVE" +
                                          (k > 0 ? std::to_string(k) : std::string()) + ") at " +
                                          std::to_string(w_save));
    }
    return;
  }
  const bool on_register = OnRegister(first);
  uint32_t ram_end = 0;
  for (int k = 0; k < banks; ++k) ram_end = std::max(ram_end, end(k));
  if (array && (on_register || first <= ram_end)) return;
  ReportError(ErrorKind::Message, head + " lies outside the general-purpose RAM, " +
                                      (on_register ? "on registers" : "where the device has neither RAM nor a register"));
}

// Enters one byte of RAM named `entry` at NextFreeAddress (out of the bank
// gaps with `skip_gaps`) and moves on; a byte left out of the layout takes
// none. Counted as it is entered: the RAM full test of the next byte counts
// the ones before it.
void EnterRamByte(const std::string& entry, int type, int variable_class, bool skip_gaps, bool left_out) {
  CurrentOperand.Type = type;
  CurrentOperand.Attribute = -1;
  CurrentOperand.AsmName = entry;
  if (skip_gaps) SkipBankGaps();
  const bool counted = TakesRamByte(variable_class, NextFreeAddress);
  DeclaringLeftOut = left_out;
  AddVariable(1, entry, variable_class);
  DeclaringLeftOut = false;
  if (left_out) return;
  ++NextFreeAddress;
  if (counted) ++SystemBytesUsed;
}

// BYTE, WORD and LONG: one, two or three bytes named name, name+"H", name+"HH".
void DimBytes(const std::string& name, int type, int bytes) {
  bool at_address = false;
  uint32_t saved = 0;
  const int variable_class = ReadVariableOption(at_address, saved);
  if (at_address) {
    const char* what = type == OperandType::Word ? "WORD" : type == OperandType::Long ? "LONG" : "BYTE";
    CheckFixedPlace(what, name, NextFreeAddress, bytes, false);
  }
  const bool left_out = !at_address && variable_class != VariableClass::System && LeftOutOfLayout(name);
  const char* const suffixes[] = {"", "H", "HH"};
  for (int i = 0; i < bytes; ++i) {
    const std::string entry = name + suffixes[i];
    const int before = VariableCount;
    EnterRamByte(entry, i == 0 ? type : OperandType::Byte, variable_class, !at_address && !left_out, left_out);
    // A SYSTEM variable is the program's own, unless it is one of the
    // compiler's work variables: then it is that byte, which the library
    // reaches and an interrupt handler keeps as it does the others.
    if (VariableCount > before) {
      VariableTable[static_cast<std::size_t>(before)].ProgramOwn =
          variable_class == VariableClass::System && !IsCompilerWorkName(entry);
    }
  }
  if (variable_class == VariableClass::System && IsCompilerWorkName(name)) NoteSharedWorkVariable(name);
  if (at_address) NextFreeAddress = saved;
}

void DimBit(const std::string& name) {
  CurrentOperand.Type = OperandType::Byte;
  CurrentOperand.Attribute = -1;
  if (BitSlotCount == 0 || BitSlotCount >= 8) {
    BitSlotCount = 0;
    ++BitByteCount;
    const std::string byte_name = "B@VR" + std::to_string(BitByteCount);
    SkipBankGaps();
    CurrentOperand.AsmName = byte_name;
    AddVariable(1, byte_name, VariableClass::User);
    BitByteAddress = NextFreeAddress;
    ++NextFreeAddress;
    ++SystemBytesUsed;
  }
  CurrentOperand.Type = OperandType::Bit;
  CurrentOperand.Attribute = BitSlotCount;
  CurrentOperand.AsmName = "B@VR" + std::to_string(BitByteCount);
  CurrentOperand.Address = BitByteAddress;
  AddVariable(0, name, VariableClass::Alias);
  ++BitSlotCount;
}

// The bytes of padding a layout tried asks for before the array `name`:
// bytes of the program's own that no statement uses.
void DimPaddingBefore(const std::string& name) {
  const uint32_t bytes = RoomLeftBefore(name);
  for (uint32_t k = 0; k < bytes; ++k) {
    EnterRamByte("R@OOM" + std::to_string(k), OperandType::Byte, VariableClass::User, true, false);
  }
}

void DimByteArray(const std::string& name, int count) {
  PeekToken();
  bool at_address = false;
  bool skip_gaps = true;
  const uint32_t saved = NextFreeAddress;
  if (Token == "AT") {
    GetToken();
    ++ScanPosition;
    NextFreeAddress = static_cast<uint32_t>(EvaluateConstant());
    --ScanPosition;
    at_address = true;
    skip_gaps = false;
    PeekToken();
    if (Token == "NON_BANKED") {
      GetToken();
      skip_gaps = true;
    }
    CheckFixedPlace("ARRAY", name, NextFreeAddress, count, skip_gaps);
  }
  const bool left_out = !at_address && LeftOutOfLayout(name);
  if (!at_address && !left_out) DimPaddingBefore(name);
  CurrentOperand.Type = OperandType::ByteArray;
  CurrentOperand.Attribute = count;
  CurrentOperand.AsmName = name;
  if (skip_gaps && !at_address && !left_out) SkipBankGaps();
  DeclaringLeftOut = left_out;
  AddVariable(1, name, at_address ? VariableClass::FixedArray : VariableClass::Array);
  for (int i = 0; i < count; ++i) {
    const std::string element = name + "#" + std::to_string(i);
    CurrentOperand.Type = OperandType::Byte;
    CurrentOperand.Attribute = -1;
    CurrentOperand.AsmName = element;
    if (skip_gaps && !left_out) SkipBankGaps(true);
    const int element_class = at_address ? VariableClass::FixedArrayElement : VariableClass::ArrayElement;
    const bool counted = TakesRamByte(element_class, NextFreeAddress);
    AddVariable(1, element, element_class);
    if (left_out) continue;
    ++NextFreeAddress;
    if (counted) ++SystemBytesUsed;
  }
  DeclaringLeftOut = false;
  if (at_address) NextFreeAddress = saved;
}

void DimAlias(const std::string& name, std::string other) {
  FindVariable(1, other);
  const std::string text = CurrentOperand.AsmName;
  const uint32_t address = CurrentOperand.Address;
  const int type = CurrentOperand.Type;
  AddVariable(0, name, VariableClass::Alias);
  auto add_byte = [&](const char* suffix, uint32_t offset) {
    CurrentOperand.AsmName = text + suffix;
    CurrentOperand.Address = address + offset;
    AddVariable(0, name + suffix, VariableClass::Alias);
  };
  if (type == OperandType::Word || type == OperandType::Long) add_byte("H", 1);
  if (type == OperandType::Long) add_byte("HH", 2);
}

void AddPartAlias(const std::string& name, int type, const std::string& text) {
  CurrentOperand.Type = type;
  CurrentOperand.AsmName = text;
  CurrentOperand.Address = NextFreeAddress;
  AddVariable(0, name, VariableClass::Alias);
}

void DimPartAlias(const std::string& name, std::string other, const std::string& part) {
  FindVariable(0, other);
  const bool other_long = CurrentOperand.Type == OperandType::Long;
  if (part == "MIDBYTE" && !other_long) return ReportError(1, "Only LONG type variables contain a MIDBYTE");
  if (part == "BYTE2" && !other_long) return ReportError(1, "Only LONG type variables contain a 3rd BYTE");
  FindVariable(1, other);
  const int type = CurrentOperand.Type;
  const bool bit = type == OperandType::Bit;
  const bool constant = type == OperandType::Number;
  const bool byte = type == OperandType::Byte;
  auto refuse = [&](const std::string& what, bool refuse_byte) {
    if (refuse_byte && byte) return ReportError(1, "Cannot extract a " + what + " from a BYTE type Variable"), true;
    if (bit) return ReportError(1, "Cannot extract a " + what + " from a BIT type Variable"), true;
    if (constant) return ReportError(1, "Cannot extract a " + what + " from a Numeric Constant"), true;
    return false;
  };
  if (part == "WORD") {
    if (bit) return ReportError(1, "Cannot convert a WORD from a BIT type Variable");
    if (constant) return ReportError(1, "Cannot convert a WORD from a Numeric Constant");
    return AddPartAlias(name, OperandType::Word, other);
  }
  if (part == "LOWBYTE" || part == "BYTE0") {
    if (refuse("LOWBYTE", false)) return;
    return AddPartAlias(name, OperandType::Byte, other);
  }
  if ((part == "MIDBYTE" || part == "BYTE1") && other_long) {
    if (refuse("MIDBYTE", true)) return;
    return AddPartAlias(name, OperandType::Byte, other + "H");
  }
  if (part == "HIGHBYTE" || part == "BYTE2" || part == "BYTE1") {
    if (refuse("HIGHBYTE", true)) return;
    return AddPartAlias(name, OperandType::Byte, other + (other_long ? "HH" : "H"));
  }
  // The name of a constant that gives the bit number.
  std::string bit_name = part;
  if (!FindVariable(1, bit_name)) return;
  const int part_type = CurrentOperand.Type;
  int n = static_cast<int>(CurrentOperand.Address);
  if (n > 23) return ReportError(1, "Bit number out of range! Only (0 to 23) allowed");
  if (part_type == OperandType::Byte || part_type == OperandType::Word) {
    return ReportError(1, "Cannot Assign a VARIABLE to a bit");
  }
  if (part_type == OperandType::Bit) return ReportError(1, "Cannot Assign a BIT to a bit");
  std::string byte_name = other;
  if (n >= 16) {
    byte_name += "HH";
    n -= 16;
  } else if (n >= 8) {
    byte_name += "H";
    n -= 8;
  }
  if (!FindVariable(1, byte_name)) return;
  CurrentOperand.Type = OperandType::Bit;
  CurrentOperand.Attribute = n;
  AddVariable(0, name, VariableClass::Alias);
}

void DimBitAlias(const std::string& name, std::string other, const std::string& bit_text) {
  int n = ParseNumber(bit_text);
  if (n > 23) return ReportError(1, "Bit out of range. Only 0 to 23 allowed");
  if (!FindVariable(1, other)) return;
  const int type = CurrentOperand.Type;
  if (type == OperandType::Number) return ReportError(1, "Cannot assign a bit to a constant declaration");
  if (type == OperandType::Bit) return ReportError(1, "Cannot assign a bit, to a bit declaration");
  std::string text = CurrentOperand.AsmName;
  uint32_t address = CurrentOperand.Address;
  if (type == OperandType::Byte) {
    if (n > 7) return ReportError(1, "Variable '" + other + "' Only has 8-bits");
  } else if (type == OperandType::Word) {
    if (n >= 8) {
      text += "H";
      address += 1;
      n -= 8;
    }
  } else if (type == OperandType::Long) {
    if (n >= 16) {
      text += "HH";
      address += 2;
      n -= 16;
    } else if (n >= 8) {
      text += "H";
      address += 1;
      n -= 8;
    }
  } else {
    return;
  }
  CurrentOperand.Type = OperandType::Bit;
  CurrentOperand.Attribute = n;
  CurrentOperand.AsmName = text;
  CurrentOperand.Address = address;
  AddVariable(0, name, VariableClass::Alias);
}

void DimConstant(const std::string& name, const std::string& value_text) {
  const int32_t value = ParseNumber(value_text);
  --ScanPosition;
  PeekToken();
  int variable_class = VariableClass::Constant;
  if (Token == "NO_LIST") {
    GetToken();
    variable_class = VariableClass::UnlistedConstant;
  }
  CurrentOperand.Type = OperandType::Number;
  CurrentOperand.Attribute = -1;
  CurrentOperand.Address = static_cast<uint32_t>(value);
  CurrentOperand.AsmName = std::to_string(value);
  AddVariable(0, name, variable_class);
  if (value >= 256) {
    const int32_t high = value >> 8;
    CurrentOperand.Address = static_cast<uint32_t>(high);
    CurrentOperand.AsmName = std::to_string(high);
    AddVariable(0, name + "H", variable_class);
  }
}

// The value after AS or SYMBOL's '=': an alias of a declared name (or of a
// part or bit of it), a named constant, or a constant expression. Returns
// false when the word is none of these.
bool DeclareFromWord(const std::string& name, int word_position, int first_char) {
  std::string word = Token;
  PrefixSingleLetterName(word);
  if (!Token.empty() && FindVariable(0, word)) {
    const int c = SkipSpaces();
    if (c == '.') {
      ++ScanPosition;
      GetToken();
      const std::string part = Token;
      if (!part.empty() && IsAlpha(static_cast<unsigned char>(part[0]))) {
        DimPartAlias(name, word, part);
        return true;
      }
      if (!part.empty() && IsDigitStart(static_cast<unsigned char>(part[0]))) {
        DimBitAlias(name, word, part);
        return true;
      }
    }
    FindVariable(1, word);
    if (CurrentOperand.Type == OperandType::Number) {
      ScanPosition = word_position;
      DimConstant(name, std::to_string(EvaluateConstant()));
    } else if (c != '.' && IsOperator(c)) {
      // Only a constant can be computed: "PORTB + 1" names no variable.
      ReportError(1, "An alias names a variable, not an expression");
    } else {
      DimAlias(name, word);
    }
    return true;
  }
  if ((!Token.empty() && IsDigitStart(static_cast<unsigned char>(Token[0]))) || first_char == '(') {
    ScanPosition = word_position;
    DimConstant(name, std::to_string(EvaluateConstant()));
    return true;
  }
  return false;
}

// Reads "[count]" after an array name; -1 after an error.
int ReadArraySize(const std::string& name) {
  ++ScanPosition;
  const int remembered = ScanPosition;
  GetToken();
  ResolveOperand(1, Token);
  if (CurrentOperand.Type != OperandType::Number) return ReportError(2), -1;
  const int n = ParseNumber(CurrentOperand.AsmName);
  if (n < 1) {
    ReportError(1, "Too few elements in ARRAY '" + name + "' Declaration. Minimum value is 1");
    return -1;
  }
  if (n > 256) {
    ReportError(1, "Too many elements in ARRAY '" + name + "' Declaration. Maximum value is 256");
    return -1;
  }
  ScanPosition = remembered;
  const int count = EvaluateConstant();
  --ScanPosition;
  if (SkipSpaces() != ']') return ReportError(2), -1;
  ++ScanPosition;
  if (count < 1 || count > kVariableTableSize) {
    ReportError(1, "Too many elements in ARRAY '" + name + "' Declaration. Maximum value is 256");
    return -1;
  }
  return count;
}

// After a declaration of `name`: the longest table name it made must fit the
// assembler (the entries from `first_entry` on are this declaration's).
bool DeclaredNamesFit(const std::string& name, int first_entry) {
  std::string longest;
  for (int i = first_entry; i < VariableCount; ++i) {
    const std::string& entry = VariableTable[i].SourceName;
    if (entry.size() > longest.size()) longest = entry;
  }
  return NameFitsAssembler("Variable", name, longest == name ? std::string() : longest);
}

// The name of a declaration begins with a letter (or '_'): a number or
// nothing at all would give the assembler a name it cannot take.
bool NameIsValid(const std::string& name) {
  if (!name.empty() && IsAlpha(static_cast<unsigned char>(name[0]))) return true;
  ReportError(1, "Variable name missing or incorrect");
  return false;
}

// What follows the name of a DIM declaration: the array size, the type,
// the placement; false after an error.
bool DimDeclarationOf(const std::string& name) {
  int count = 0;
  if (SkipSpaces() == '[') {
    count = ReadArraySize(name);
    if (count < 0) return false;
  }
  const bool array = count > 0;
  const int before_type = ScanPosition;
  GetToken();
  if (Token != "AS") {
    // Without a type the declaration is a byte (or a byte array), and the
    // word read is its placement option (AT, NO_LIST ...), if any.
    ScanPosition = before_type;
    if (array) {
      DimByteArray(name, count);
    } else {
      DimBytes(name, OperandType::Byte, 1);
    }
    return true;
  }
  const int word_position = ScanPosition;
  const int c2 = SkipSpaces();
  GetToken();
  const std::string type = Token;
  if (type == "DWORD") {
    if (DeviceInfo.Core == 12) ReportError(1, "DWORD variable types not supported with 12-bit core devices");
    return false;
  }
  if (type == "LONG") {
    if (DeviceInfo.Core == 12) return ReportError(1, "LONG variable types not supported with 12-bit core devices"), false;
    DimBytes(name, OperandType::Long, 3);
    return true;
  }
  if (type == "WORD") {
    if (array) return ReportError(1, "WORD ARRAYS not implemented in this version of the compiler"), false;
    DimBytes(name, OperandType::Word, 2);
    return true;
  }
  if (type == "BYTE") {
    if (array) {
      DimByteArray(name, count);
    } else {
      DimBytes(name, OperandType::Byte, 1);
    }
    return true;
  }
  if (type == "BIT") {
    DimBit(name);
    return true;
  }
  if (DeclareFromWord(name, word_position, c2)) return true;
  ReportError(1, "Variable type declaration missing or incorrect" + SignedConstantAdvice(word_position));
  return false;
}

// A fault of a declaration that is made all the same, so that the rest of
// its list and the uses of its name report nothing more: told once the
// statement has been read, at the name's place.
struct DeferredFault {
  int position = -1;
  std::string text;
};
DeferredFault g_deferred_fault;

void DeferFault(int position, const std::string& text) {
  if (g_deferred_fault.position < 0) g_deferred_fault = {position, text};
}

void ReportDeferredFault() {
  if (g_deferred_fault.position < 0) return;
  const DeferredFault fault = g_deferred_fault;
  g_deferred_fault = {};
  ScanPosition = fault.position;
  ReportError(ErrorKind::Message, fault.text);
}

// One declaration of a DIM list; false after an error.
bool DimDeclaration(std::string& name) {
  GetToken();
  const std::string written = Token;
  const int name_position = ScanPosition - static_cast<int>(Token.size());
  name = Token;
  if (!NameIsValid(name)) return false;
  PrefixSingleLetterName(name);
  const bool work_name = RefusedWorkVariableName(name);
  if (FindVariable(0, name)) {
    if (work_name) return ReportError(ErrorKind::Message, WorkVariableNameFault(name)), false;
    if (AdoptDeclaredWorkVariable(name)) return true;
    return ReportError(1, "Duplicate Variable '" + name + "' "), false;
  }
  if (IsReservedWord(name)) return ReportError(14, name), false;
  if (work_name) DeferFault(name_position, WorkVariableNameFault(name));
  if (const std::string fault = EarlierNameFault(written); !fault.empty()) DeferFault(name_position, fault);
  return DimDeclarationOf(name);
}

// One declaration of the list; true when a ',' follows it and another
// declaration comes.
bool DimOne() {
  const int first_entry = VariableCount;
  std::string name;
  const bool declared = DimDeclaration(name);
  if (!DeclaredNamesFit(name, first_entry) || !declared || SkipSpaces() != ',') return false;
  // Another name must follow the ','; anything else is left for the end of
  // statement check.
  const int comma = ScanPosition;
  ++ScanPosition;
  if (IsAlpha(SkipSpaces())) return true;
  ScanPosition = comma;
  return false;
}

}  // namespace

void CompileDim() {
  CurrentOperand.AsmName.clear();
  CurrentOperand.SourceName.clear();
  if (LineHasLabel == 1) return ReportError(1, "Label not allowed with DIM statement");
  PeekToken();
  if (IsReservedWord(Token)) return ReportError(14, Token);
  g_deferred_fault = {};
  while (DimOne()) {
  }
  ReportDeferredFault();
  g_deferred_fault = {};
}

void CompileSymbol() {
  CurrentOperand.AsmName.clear();
  CurrentOperand.SourceName.clear();
  if (LineHasLabel == 1) return ReportError(1, "Labels not allowed with SYMBOL statement");
  PeekToken();
  if (IsReservedWord(Token)) return ReportError(14, Token);
  GetToken();
  const std::string written = Token;
  std::string name = Token;
  if (!NameIsValid(name)) return;
  PrefixSingleLetterName(name);
  const bool work_name = RefusedWorkVariableName(name);
  if (FindVariable(0, name)) {
    if (work_name) return ReportError(ErrorKind::Message, WorkVariableNameFault(name));
    return ReportError(1, "Duplicate Declaration '" + name + "' ");
  }
  if (SkipSpaces() == '=') ++ScanPosition;
  const int word_position = ScanPosition;
  const int first = SkipSpaces();
  GetToken();
  const int first_entry = VariableCount;
  const std::string earlier_name = EarlierNameFault(written);
  if (DeclareFromWord(name, word_position, first)) {
    // Refused, but declared all the same, so that its uses report nothing more.
    if (!DeclaredNamesFit(name, first_entry)) return;
    if (work_name) return ReportError(ErrorKind::Message, WorkVariableNameFault(name));
    if (!earlier_name.empty()) ReportError(ErrorKind::Message, earlier_name);
    return;
  }
  const std::string advice = SignedConstantAdvice(word_position);
  // A signed value names nothing: its message is the one to tell.
  if (advice.empty()) ResolveOperand(1, Token);
  ReportError(1, "Symbol declaration missing or incorrect" + advice);
}
