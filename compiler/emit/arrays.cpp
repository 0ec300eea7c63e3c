// Byte-array element access: element loads, element stores, the array
// assignment statement and the inline access forms of the three cores.
#include "compiler/emit/arrays.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/keywords.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/emit/held_values.h"
#include "compiler/maths/binary_operation.h"

// Set while a statement keeps a value of its own in GEN3H (SEROUT's pace):
// the byte it is saved in, put back after the 14-bit routine that reads an
// element of an array across banks and takes the array's address there.
std::string Gen3HighKeeper;

namespace {

// The element read stays in W; PP3 is the routine's own scratch byte.
void RestoreGen3High() {
  if (Gen3HighKeeper.empty()) return;
  StoreWToByte("PP3");
  MoveByteToByte(Gen3HighKeeper, "GEN3H");
  LoadByteToW("PP3");
}

}  // namespace

namespace {

using std::string;

int Core() { return DeviceInfo.Core; }
bool AboveByteAddress(const string& a) { return GetVariableAddress(a) > 255u; }
string ElementName(const string& a, const string& k) { return a + "#" + k; }

void DeclareAll(std::initializer_list<const char*> names) {
  for (const char* n : names) DeclareSystemVariable(n);
}

bool IsArrayType(int t) { return t == OperandType::ByteArray || t == OperandType::WordArray; }

// The index word must not itself be an array. The word is only looked at
// here (an index expression such as I-1 is no name), so nothing is reported
// for a miss.
bool IndexIsArray() {
  PeekToken();
  const int type = CurrentOperand.Type;
  const bool found = FindVariable(0, Token);
  const bool array = found && IsArrayType(CurrentOperand.Type);
  CurrentOperand.Type = type;
  if (array) ReportError(ErrorKind::Message, "ARRAY variables not supported within ARRAY variables");
  return array;
}

// Reads "]" after blanks; false (reported) when it is missing.
bool CloseBracket() {
  if (SkipSpaces() != ']') {
    ReportError(ErrorKind::CloseBracketMissing);
    return false;
  }
  ++ScanPosition;
  return true;
}

// The simple index operand (GetOperandToken and its resolution); false when
// the token is empty.
struct IndexOperand {
  int kind = -1;  // OperandType, -1 for an expression
  string name;    // the index variable, or a constant's digits
  int bit = 0;
};

bool ReadIndexOperand(IndexOperand& index) {
  if (!ReadOperand()) return false;
  index.kind = CurrentOperand.Type;
  index.name = CurrentOperand.AsmName;
  index.bit = CurrentOperand.Attribute;
  return true;
}

IndexForm FormOf(int kind) {
  switch (kind) {
    case OperandType::Number: return IndexForm::Num;
    case OperandType::Word: return IndexForm::Word;
    case OperandType::Bit: return IndexForm::Bit;
    default: return IndexForm::Byte;
  }
}

bool IsIndexVariable(int kind) {
  return kind == OperandType::Byte || kind == OperandType::Word || kind == OperandType::Bit;
}

ElementSource SourceOf(int kind) {
  switch (kind) {
    case OperandType::Word: return ElementSource::Word;
    case OperandType::Bit: return ElementSource::Bit;
    case OperandType::Number: return ElementSource::Num;
    default: return ElementSource::Byte;
  }
}

// Holds the temporaries taken for a value until the element is stored.
struct TempHold {
  int taken = 0;
  TempHold() = default;
  TempHold(const TempHold&) = delete;
  TempHold& operator=(const TempHold&) = delete;
  ~TempHold() {
    while (taken-- > 0) ReleaseTempVariable();
  }
};

// The value to store waits in a temporary of its own while a computed index
// is worked out: the routines of the index may use the work variable the
// value is in (READ ARR[I MIN 2] reads into PP0, which MIN uses). A number
// needs no place.
ExpressionOperand HoldSource(int kind, const string& source, int bit, TempHold& temps) {
  if (kind == OperandType::Number) return ExpressionOperand{source, kind, bit};
  ++temps.taken;
  const string t = NewTempVariable(OperandType::Byte);
  StoreOperand(ExpressionOperand{source, kind, bit}, OperandType::Byte, t, 0);
  return ExpressionOperand{t, OperandType::Byte, 0};
}

// W := the index (variable or expression, index.kind -1).
void IndexToW(const IndexOperand& index) {
  if (index.kind == -1) {
    CompileExpression(OperandType::Wreg, "NONE", 0);
  } else if (index.kind == OperandType::Bit) {
    LoadBitToW(index.name, index.bit);
  } else {
    LoadByteToW(index.name);
  }
}

void IrpOn(bool high) {
  if (high) EmitLine("\tBsf STATUS,IRP");
}
void IrpOff(bool high) {
  if (high) EmitLine("\tBcf STATUS,IRP");
}

// The 12-bit run-time address: FSR := the element through Find@address,
// which adds W to PP4. The index goes into PP4 and the array's address into
// W, so that an index expression may use PP4 itself (the multiply counts in
// it). The routine counts addresses without the gaps between the banks'
// upper halves (bank 1's first byte, 48, is 32 to it), so the array's
// address is handed over counted that way.
void FindAddress12(const string& a, const IndexOperand& index, const char* label) {
  DeclareSystemVariable("PP4");
  LibraryRequestFlags.find_address = 1;
  IndexToW(index);
  StoreWToByte("PP4");
  const uint32_t gaps = 16u * (GetVariableAddress(a) / 32u);
  EmitLine("\tMovlw " + a + (gaps > 0 ? " - " + std::to_string(gaps) : ""));
  EmitCallLabel(label);
}

// The 14-bit put@array set-up: the array's address in GEN4, the index in GEN4H.
void PutArraySetup14(const string& a, const IndexOperand& index) {
  DeclareAll({"GEN4", "GEN4H"});
  EmitLine("\tMovlw " + a);
  StoreWToByte("GEN4");
  switch (index.kind) {
    case -1: CompileExpression(OperandType::Byte, "GEN4H", 0); break;
    case OperandType::Word: MoveWordToByte(index.name, "GEN4H"); break;
    case OperandType::Bit: MoveBitToByte(index.name, index.bit, "GEN4H"); break;
    default: MoveByteToByte(index.name, "GEN4H"); break;
  }
}

void CallPutArray() {
  DeclareAll({"PP3", "PP3H", "GEN4", "GEN4H", "PP6", "PP6H"});
  LibraryRequestFlags.put_array = 1;
  EmitCallLabel("put@array");
}

int SourceKind(ElementSource source) {
  switch (source) {
    case ElementSource::Word: return OperandType::Word;
    case ElementSource::Num: return OperandType::Number;
    case ElementSource::Bit: return OperandType::Bit;
    default: return OperandType::Byte;
  }
}

// A source value into W.
void SourceToW(int kind, const string& s, int m) {
  switch (kind) {
    case OperandType::Bit: LoadBitToW(s, m); break;
    case OperandType::Number: LoadConstToW(s); break;
    default: LoadByteToW(s); break;
  }
}

// On the 12-bit core the bank bits are FSR bits: once FSR points at the
// element, reading a source in another bank would move FSR away from it.
// So with the element's address in PP4 (in the RAM every bank shares) the
// source is read into W first; W and PP4 are then exchanged, FSR takes the
// address and PP4 hands the value to INDF.
void WriteThroughPP4_12(int kind, const string& s, int m) {
  // Find@Address left FSR, and with it the bank bits, on the element, in a
  // bank known only at run time: the tracker is told the opposite of the
  // source's bank, so that the read sets both bits in full.
  if (kind != OperandType::Number && !IsUnbankedRegister(s)) {
    EmitLine("P@B = " + std::to_string(((GetVariableAddress(s) >> 5) & 3u) ^ 3u));
  }
  SourceToW(kind, s, m);
  EmitLine("\tXorwf " + RegisterOperandText("PP4") + ",F");
  EmitLine("\tXorwf " + RegisterOperandText("PP4") + ",W");
  EmitLine("\tXorwf " + RegisterOperandText("PP4") + ",F");
  EmitMovwf("FSR");
  EmitMovfw("PP4");
  EmitMovwf("INDF");
}

// After FSR has pointed at an element whose bank is known only at run time,
// bank 0 is selected again, whatever the bank tracker thinks.
void ForceBankZero12() {
  EmitLine("P@B = 3");
  EmitResetBank();
}

// An element read through FSR at the address in W. FSR's bits 5 and 6 are
// the bank bits of the 12-bit core, so the read leaves selected the bank of
// the byte it reached: the array's, as the tracker notes, for an index inside
// the array, another for one past its end, where the stores after the read
// would then land. A device with banks selects bank 0 again after the read,
// so that a read past the array changes nothing.
void ReadThroughFsr12(const string& a) {
  EmitBankTrack(a);
  EmitMovwf("FSR");
  EmitMovfw("INDF");
  if (DeviceInfo.RamBanks > 1) ForceBankZero12();
}

// A source the 12-bit core reads with FSR at the element: a constant, a
// register every bank shares, or a variable in the array's own bank.
bool SourceReadableAtElement12(ElementSource source, const string& s, const string& a) {
  return source == ElementSource::Num || IsUnbankedRegister(s) ||
         (GetVariableAddress(s) & 96u) == (GetVariableAddress(a) & 96u);
}

}  // namespace

// ---------------------------------------------------------------------------
// Placement

bool ArrayFitsInBank(const std::string& array, int element_count) {
  const uint32_t a = GetVariableAddress(array);
  const uint32_t last = a + static_cast<uint32_t>(element_count) - 1u;
  for (int b = 0; b < 4; ++b) {
    const uint32_t start = static_cast<uint32_t>(DeviceInfo.BankStart[b]);
    const uint32_t end = static_cast<uint32_t>(DeviceInfo.BankEnd[b]);
    // The interrupt's W byte parts the elements around it.
    const int64_t w_save = InterruptWSaveAddress(b);
    const bool parted = w_save >= a && w_save <= last;
    if (start <= a && last <= end && a <= last && !parted) return true;
  }
  return false;
}

namespace {

int ElementCount(const string& a) {
  const auto saved = CurrentOperand;
  FindVariable(0, a);
  const int count = CurrentOperand.Attribute;
  CurrentOperand = saved;
  return count;
}

// An array of the 14-bit core that runs from bank 2 into bank 3. FSR with
// IRP set reaches both banks, so it takes the inline forms, with the gap
// between the two banks stepped over; the run-time routines count their
// addresses in one byte from bank 0 and cannot reach it.
bool RunsFromBank2IntoBank3(const string& a, int count) {
  if (Core() != 14 || DeviceInfo.RamBanks < 4 || count < 1) return false;
  const uint32_t first = GetVariableAddress(a);
  const uint32_t last = GetVariableAddress(a + "#" + std::to_string(count - 1));
  auto in_bank = [](uint32_t x, int b) {
    return static_cast<uint32_t>(DeviceInfo.BankStart[b]) <= x && x <= static_cast<uint32_t>(DeviceInfo.BankEnd[b]);
  };
  return in_bank(first, 2) && in_bank(last, 3);
}

// The inline forms reach the array's elements.
bool InlineReach(const string& a, int count) { return ArrayFitsInBank(a, count) || RunsFromBank2IntoBank3(a, count); }

// After FSR took the element's address counted on from the end of bank 2:
// an address past that end moves on to where the array goes on in bank 3.
void StepOverUpperGap(const string& a) {
  if (!RunsFromBank2IntoBank3(a, ElementCount(a))) return;
  const uint32_t past = static_cast<uint32_t>(DeviceInfo.BankEnd[2]) + 1u;
  const uint32_t step = ArrayContinuationAddress(3) - past;
  EmitMovlw(std::to_string(past & 255u));
  EmitSubwfW("FSR");
  EmitMovlw(std::to_string(step));
  EmitSkpnc();
  EmitAddwfF("FSR");
}

}  // namespace

bool ArrayReachedThroughFsr(const std::string& array, int element_count) {
  if (ArrayFitsInBank(array, element_count)) return true;
  if (!RunsFromBank2IntoBank3(array, element_count)) return false;
  LibraryRequestFlags.sb_strout_gap = 1;
  return true;
}

bool IndexIsComputed() {
  const int at = ScanPosition;
  // Counting the index resolves its names: the caller goes on with the
  // array it resolved and the word it read.
  const CurrentOperandRecord array = CurrentOperand;
  const std::string token = Token;
  bool computed = false;
  if (SkipSpaces() == '[') {
    ++ScanPosition;
    computed = ValueIsExpression();
  }
  ScanPosition = at;
  CurrentOperand = array;
  Token = token;
  return computed;
}

bool IndexIsConstant() {
  const int at = ScanPosition;
  const CurrentOperandRecord operand = CurrentOperand;
  const string token = Token;
  bool constant = false;
  if (SkipSpaces() == '[') {
    ++ScanPosition;
    IndexOperand index;
    constant = !ValueIsExpression() && ReadIndexOperand(index) && index.kind == OperandType::Number;
  }
  ScanPosition = at;
  CurrentOperand = operand;
  Token = token;
  return constant;
}

// Steps to the ']' that closes the index: a table inside it (ARR[LOOKUP I,
// [0, 2]]) brings its own brackets and commas, quoted text its characters.
void SkipIndexExpression() {
  int depth = 0;
  for (; ScanPosition < LineLength; ++ScanPosition) {
    const auto c = static_cast<unsigned char>(LineChar(ScanPosition));
    if (c == '"') {
      while (++ScanPosition < LineLength && LineChar(ScanPosition) != '"') {
      }
      continue;
    }
    if (IsEndOfStatement(c) || (c == ']' && depth == 0)) return;
    if (c == '[') ++depth;
    if (c == ']') --depth;
  }
}

// ---------------------------------------------------------------------------
// Element loads

void LoadArrayElement(int dest_kind, const std::string& dest_name, int dest_bit) {
  if (Core() == 18) return LoadArrayElement18(dest_kind, dest_name, dest_bit);
  const int type_at_entry = CurrentOperand.Type;
  BinaryOperation.Destination.Bit = 0;
  if (Token.empty()) return ReportError(ErrorKind::Syntax);
  ResolveOperand(1, Token);
  const string a = CurrentOperand.AsmName;
  const int count = CurrentOperand.Attribute;
  if (SkipSpaces() != '[') return ReportError(ErrorKind::OpenBracketMissing);
  ++ScanPosition;
  const bool fits = InlineReach(a, count);
  const bool high = AboveByteAddress(a);
  if (IndexIsArray()) return;
  IndexOperand index;
  if (!ValueIsExpression() && !ReadIndexOperand(index)) return;
  const bool constant = index.kind == OperandType::Number;
  const bool runtime = !fits && !constant && (index.kind == -1 || IsIndexVariable(index.kind));
  if (constant) {
    const string e = ElementName(a, index.name);
    if (dest_bit == 255) {
      CurrentOperand.AsmName = e;
      BinaryOperation.Destination.Bit = 255;
    } else {
      LoadByteToW(e);
    }
  } else if (runtime && Core() == 12) {
    FindAddress12(a, index, "Find@address");
    EmitMovfw("INDF");
    ForceBankZero12();
  } else if (runtime) {
    DeclareSystemVariable("GEN3H");
    EmitLine("\tMovlw " + a);
    StoreWToByte("GEN3H");
    // An index that reads an element of another such array (XP[1 + XA[I]])
    // hands that array's address to get@array in GEN3H too: this array's
    // address is kept aside meanwhile.
    if (index.kind == -1) {
      CompileExpressionHolding(OperandType::Wreg, "NONE", Held{}.Add({"GEN3H"}));
    } else {
      IndexToW(index);
    }
  } else if (index.kind == -1 || IsIndexVariable(index.kind)) {
    const bool bit = index.kind == OperandType::Bit;
    if (Core() == 12) {
      if (index.kind == -1) {
        // No add-literal on this core: the index goes through PP4.
        IndexToW(index);
        DeclareSystemVariable("PP4");
        StoreWToByte("PP4");
        EmitMovlw(a);
        EmitAddwfW("PP4");
      } else if (bit) {
        EmitMovlw(a);
        EmitBtfscBanked(index.name, index.bit);
        EmitLine("\tMovlw " + a + "+1");
      } else {
        EmitMovlw(a);
        EmitAddwfW(index.name);
      }
      ReadThroughFsr12(a);
    } else {
      if (bit) {
        EmitMovlw(a);
        EmitBtfscBanked(index.name, index.bit);
        EmitAddlw("1");
      } else {
        IndexToW(index);
        EmitAddlw(a);
      }
      EmitMovwf("FSR");
      StepOverUpperGap(a);
      IrpOn(high);
      EmitMovfw("INDF");
      IrpOff(high);
    }
  }
  if (!CloseBracket()) return;
  if (runtime && Core() == 14) {
    DeclareAll({"GEN3H", "PP3", "PP3H", "PP6", "PP6H"});
    LibraryRequestFlags.get_array = 1;
    EmitCallLabel("get@array");
    RestoreGen3High();
  }
  CurrentOperand.Type = type_at_entry;
  if (dest_name == "NONE" || dest_name == "WREG") return;
  switch (dest_kind) {
    case OperandType::Byte:
    case OperandType::ByteArray: StoreWToByte(dest_name); break;
    case OperandType::Word: StoreWToWord(dest_name); break;
    case OperandType::Bit: StoreWToBit(dest_name, dest_bit); break;
    default: break;
  }
}

void LoadArrayElement18(int dest_kind, const std::string& dest_name, int dest_bit) {
  const int type_at_entry = CurrentOperand.Type;
  BinaryOperation.Destination.Bit = 0;
  if (Token.empty()) return ReportError(ErrorKind::Syntax);
  ResolveOperand(1, Token);
  const string a = CurrentOperand.AsmName;
  if (SkipSpaces() != '[') return ReportError(ErrorKind::OpenBracketMissing);
  ++ScanPosition;
  if (IndexIsArray()) return;
  IndexOperand index;
  if (ValueIsExpression()) {
    CompileExpression(OperandType::Wreg, "NONE", 0);
  } else if (!ReadIndexOperand(index)) {
    return;
  }
  ElementDestination dest = ElementDestination::Wreg;
  if (dest_name != "NONE" && dest_name != "WREG") {
    if (dest_kind == OperandType::Byte || dest_kind == OperandType::ByteArray) dest = ElementDestination::Byte;
    if (dest_kind == OperandType::Word) dest = ElementDestination::Word;
    if (dest_kind == OperandType::Bit) dest = ElementDestination::Bit;
  }
  if (index.kind == OperandType::Number) {
    const string e = ElementName(a, index.name);
    if (dest_bit == 255) {
      CurrentOperand.AsmName = e;
      BinaryOperation.Destination.Bit = 255;
    } else if (dest == ElementDestination::Byte) {
      MoveByteToByte(e, dest_name);
    } else if (dest == ElementDestination::Word) {
      MoveByteToWord(e, dest_name);
    } else if (dest == ElementDestination::Bit) {
      MoveByteToBit(e, dest_name, dest_bit);
    } else {
      LoadByteToW(e);
    }
  } else if (index.kind == -1) {
    ArrayLoad(IndexForm::Wreg, a, string(), 0, dest, dest_name, dest_bit);
  } else if (IsIndexVariable(index.kind)) {
    ArrayLoad(FormOf(index.kind), a, index.name, index.bit, dest, dest_name, dest_bit);
  }
  if (!CloseBracket()) return;
  CurrentOperand.Type = type_at_entry;
}

void LoadArrayByte(const std::string& array, const std::string& index) {
  const uint32_t addr = GetVariableAddress(array);
  ResolveOperand(0, array);
  const string a = CurrentOperand.AsmName.empty() ? array : CurrentOperand.AsmName;
  if (Core() == 18) return ArrayLoad_Byte_To_Wreg(a, index);
  const IndexOperand i{OperandType::Byte, index, 0};
  if (!InlineReach(a, CurrentOperand.Attribute)) {
    if (Core() == 12) {
      FindAddress12(a, i, "Find@address");
      EmitMovfw("INDF");
      ForceBankZero12();
      return;
    }
    DeclareAll({"GEN3H", "PP3", "PP3H", "PP6", "PP6H"});
    LibraryRequestFlags.get_array = 1;
    EmitLine("\tMovlw " + a);
    StoreWToByte("GEN3H");
    LoadByteToW(index);
    EmitCallLabel("get@array");
    RestoreGen3High();
    return;
  }
  if (Core() == 12) {
    EmitMovlw(a);
    EmitAddwfW(index);
    ReadThroughFsr12(a);
    return;
  }
  EmitMovfw(index);
  EmitAddlw(a);
  EmitMovwf("FSR");
  StepOverUpperGap(a);
  IrpOn(addr > 255);
  EmitMovfw("INDF");
  IrpOff(addr > 255);
}

// ---------------------------------------------------------------------------
// Element stores

void StoreArrayElement(int source_kind, const std::string& source, int source_bit) {
  const int type_at_entry = CurrentOperand.Type;
  const string a = CurrentOperand.AsmName;
  const int count = CurrentOperand.Attribute;
  if (SkipSpaces() != '[') return ReportError(ErrorKind::OpenBracketMissing);
  ++ScanPosition;
  if (Core() == 18) {
    StoreArrayElement18(source_kind, source, source_bit);
    CurrentOperand.Type = type_at_entry;
    return;
  }
  const bool fits = InlineReach(a, count);
  if (IndexIsArray()) return;
  IndexOperand index;
  TempHold temps;
  string source_name = source;
  if (ValueIsExpression()) {
    const ExpressionOperand held = HoldSource(source_kind, source, source_bit, temps);
    source_kind = held.Kind;
    source_name = held.Name;
    source_bit = held.Bit;
  } else if (!ReadIndexOperand(index)) {
    return;
  }
  const ElementSource src = SourceOf(source_kind);
  bool put_array = false;
  if (index.kind == OperandType::Number) {
    const string e = ElementName(a, index.name);
    StoreOperand(ExpressionOperand{source_name, source_kind, source_bit}, OperandType::Byte, e, 0);
  } else if (index.kind == -1 || IsIndexVariable(index.kind)) {
    if (fits && index.kind == -1) {
      DeclareSystemVariable("PP7");
      CompileExpression(OperandType::Byte, "PP7", 0);
      ArrayStore(IndexForm::Byte, a, "PP7", 0, src, source_name, source_bit);
    } else if (fits) {
      ArrayStore(FormOf(index.kind), a, index.name, index.bit, src, source_name, source_bit);
    } else if (Core() == 12) {
      FindAddress12(a, index, "Find@Address");
      WriteThroughPP4_12(source_kind, source_name, source_bit);
      ForceBankZero12();
    } else {
      PutArraySetup14(a, index);
      put_array = true;
    }
  }
  if (!CloseBracket()) return;
  if (put_array) {
    SourceToW(source_kind, source_name, source_bit);
    CallPutArray();
  }
  CurrentOperand.Type = type_at_entry;
}

void StoreArrayElement18(int source_kind, const std::string& source, int source_bit) {
  const string a = CurrentOperand.AsmName;
  if (IndexIsArray()) return;
  if (ValueIsExpression()) {
    TempHold temps;
    const ExpressionOperand held = HoldSource(source_kind, source, source_bit, temps);
    DeclareSystemVariable("PP7");
    CompileExpression(OperandType::Byte, "PP7", 0);
    ArrayStore(IndexForm::Byte, a, "PP7", 0, SourceOf(held.Kind), held.Name, held.Bit);
  } else {
    const ElementSource src = SourceOf(source_kind);
    IndexOperand index;
    if (!ReadIndexOperand(index)) return;
    if (index.kind == OperandType::Number || IsIndexVariable(index.kind)) {
      ArrayStore(FormOf(index.kind), a, index.name, index.bit, src, source, source_bit);
    }
  }
  CloseBracket();
}

void StoreArrayByte(const std::string& array, const std::string& index, const std::string& source) {
  ResolveOperand(0, array);
  const string a = CurrentOperand.AsmName.empty() ? array : CurrentOperand.AsmName;
  if (Core() == 18 || InlineReach(a, CurrentOperand.Attribute)) {
    return ArrayStore_Byte_Byte(a, index, source);
  }
  const IndexOperand i{OperandType::Byte, index, 0};
  if (Core() == 12) {
    FindAddress12(a, i, "Find@Address");
    WriteThroughPP4_12(OperandType::Byte, source, 0);
    ForceBankZero12();
    return;
  }
  DeclareAll({"GEN4", "GEN4H", "PP3", "PP3H", "PP6", "PP6H"});
  LibraryRequestFlags.put_array = 1;
  EmitLine("\tMovlw " + a);
  StoreWToByte("GEN4");
  LoadByteToW(index);
  StoreWToByte("GEN4H");
  LoadByteToW(source);
  EmitCallLabel("put@array");
}

// ---------------------------------------------------------------------------
// The array assignment statement

namespace {

// A sign after "=" negates or complements the stored element in place.
void ApplySignInPlace(char sign, const string& element) {
  if (sign == '-') GenNegate_Byte_To_Byte(element, element);
  if (sign == '~') GenNot_Byte_To_Byte(element, element);
}

// The sign on the element the inline store left the pointer on. On the
// 14-bit core an array above address 255 needs IRP again, which the store
// has cleared behind itself.
void ApplySignThroughPointer(char sign, const string& a) {
  if (sign != '-' && sign != '~') return;
  if (Core() == 18) return ApplySignInPlace(sign, "INDF0");
  const bool high = Core() == 14 && AboveByteAddress(a);
  if (high) EmitBsf("STATUS", 7);
  ApplySignInPlace(sign, "INDF");
  if (high) EmitBcf("STATUS", 7);
}

// The index past the bracket or parenthesis that opens at `i`.
int PastGroup(int i) {
  for (int depth = 0; i < LineLength && !IsEndOfStatement(static_cast<unsigned char>(LineChar(i))); ++i) {
    const char c = LineChar(i);
    if (c == '(' || c == '[') ++depth;
    if ((c == ')' || c == ']') && --depth == 0) return i + 1;
  }
  return i;
}

unsigned char TextAt(int k) { return k < LineLength ? static_cast<unsigned char>(LineChar(k)) : 0; }

int SkipBlanksAt(int k) {
  while (TextAt(k) == ' ' || TextAt(k) == '\t') ++k;
  return k;
}

// Past the operand that starts at `i` (after blanks): a group in parentheses,
// a quoted character, a function word without arguments (READ + 1), or a
// name with an element's index, which sets `element`; -1 for a function word
// or macro whose argument is the rest of the value.
int PastOperand(int i, bool& element) {
  i = SkipBlanksAt(i);
  element = false;
  if (TextAt(i) == '(') return PastGroup(i);
  if (TextAt(i) == '"') return i + 3;
  std::string word;
  for (; IsAlNum(TextAt(i)) || TextAt(i) == '$' || TextAt(i) == '%' || TextAt(i) == '.' || TextAt(i) == '#'; ++i) {
    word += static_cast<char>(std::toupper(TextAt(i)));
  }
  if (FindMacro(0, word) || (FindFunctionWord(word) != nullptr && FunctionTakesTheRest(word, i))) return -1;
  if (TextAt(SkipBlanksAt(i)) != '[') return i;
  element = true;
  return PastGroup(SkipBlanksAt(i));
}

// The operator word (MIN, MAX, REV or DIG) at `i` after blanks, or "".
std::string OperatorWordAt(int i) {
  std::string next;
  for (int k = SkipBlanksAt(i); IsAlNum(TextAt(k)) && next.size() < 4; ++k) next += static_cast<char>(std::toupper(TextAt(k)));
  return next == "MIN" || next == "MAX" || next == "DIG" || next == "REV" ? next : std::string();
}

// A binary operator or an operator word follows the operand that the sign at
// `i` stands before: the sign then belongs to that operand alone ("-B + C"
// is C - B). A function word takes the rest of the value as its argument.
bool OperatorAfterSignedOperand(int i) {
  bool element = false;
  i = PastOperand(i + 1, element);
  if (i < 0) return false;
  i = SkipBlanksAt(i);
  if (TextAt(i) != 0 && std::string("+-*/&|^<>").find(static_cast<char>(TextAt(i))) != std::string::npos) return true;
  return !OperatorWordAt(i).empty();
}

// The right side is an array element before MIN, MAX, REV or DIG: their own
// generators take it, as for a variable destination (the expression
// compiler loads an element before it could see the word). Compiled into
// PP7; false for any other right side.
bool ElementWithOperatorWord() {
  bool element = false;
  const int past = PastOperand(ScanPosition, element);
  if (past < 0 || !element) return false;
  const std::string word = OperatorWordAt(past);
  if (word.empty()) return false;
  DeclareSystemVariable("PP7");
  CompileOperatorWord(word, OperandType::Byte, "PP7", 0);
  return true;
}

// "=" and an optional sign after the "]"; false (reported) without "=". A
// sign that belongs to the first operand of an expression stays in the text
// for the expression compiler.
bool ReadAssignOperator(char& sign) {
  if (SkipSpaces() != '=') {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  ++ScanPosition;
  const int c = SkipSpaces();
  sign = (c == '-' || c == '~') && !OperatorAfterSignedOperand(ScanPosition) ? static_cast<char>(c) : ' ';
  if (sign != ' ') ++ScanPosition;
  return true;
}

// The right side of a run-time array assignment into W; false after an
// error that ends the statement.
bool RightSideToW(char sign) {
  PeekToken();
  const string word = Token;
  bool computed = false;  // a function, macro or expression: sign applied afterwards
  if (!word.empty() && GetKeywordCode(word) >= 0) {
    DeclareSystemVariable("PP7");
    // The function stores its value into PP7 as into any byte (an array
    // destination would leave it in W, which not every generator does); W
    // is loaded from there.
    if (CompileBuiltinFunction(word, OperandType::Byte, "PP7", 0)) {
      LoadByteToW("PP7");
      computed = true;
    }
  }
  if (!computed && !word.empty() && FindMacro(0, word)) {
    DeclareSystemVariable("PP7");
    GetToken();
    CompileMacro(1, word, 0, "PP7", 0);
    SkipSpaces();
    LoadByteToW("PP7");
    computed = true;
  }
  if (!computed && ElementWithOperatorWord()) {
    LoadByteToW("PP7");
    computed = true;
  }
  if (!computed && ValueIsExpression()) {
    // Through a byte: not every generator can leave its result in W (the
    // shifts cannot).
    DeclareSystemVariable("PP7");
    CompileExpression(OperandType::Byte, "PP7", 0);
    LoadByteToW("PP7");
    computed = true;
  }
  if (computed) {
    if (sign != ' ') {
      DeclareSystemVariable("PP0");
      StoreWToByte("PP0");
      sign == '-' ? GenNegate_Byte_To_Wreg("PP0") : GenNot_Byte_To_Wreg("PP0");
    }
    return true;
  }
  if (!ReadOperand()) return false;
  const string s = CurrentOperand.AsmName;
  const int m = CurrentOperand.Attribute;
  const bool neg = sign == '-', inv = sign == '~';
  switch (CurrentOperand.Type) {
    case OperandType::ByteArray:
    case OperandType::WordArray:
      LoadArrayElement(OperandType::Byte, "WREG", 0);
      if (neg || inv) {
        DeclareSystemVariable("PP0");
        StoreWToByte("PP0");
        neg ? GenNegate_Byte_To_Wreg("PP0") : GenNot_Byte_To_Wreg("PP0");
      }
      break;
    case OperandType::Byte: neg ? GenNegate_Byte_To_Wreg(s) : inv ? GenNot_Byte_To_Wreg(s) : LoadByteToW(s); break;
    case OperandType::Word: neg ? GenNegate_Word_To_Wreg(s) : inv ? GenNot_Word_To_Wreg(s) : LoadWordToW(s); break;
    case OperandType::Bit: neg ? GenNegate_Bit_To_Wreg(s, m) : inv ? GenNot_Bit_To_Wreg(s, m) : LoadBitToW(s, m); break;
    case OperandType::Number: neg ? GenNegate_Num_To_Wreg(s) : inv ? GenNot_Num_To_Wreg(s) : LoadConstToW(s); break;
    default: break;
  }
  return true;
}

// The run-time index part: 12-bit FSR through Find@Address, 14-bit GEN4/GEN4H.
void RuntimeIndexPart(const string& a, const IndexOperand& index) {
  if (Core() == 12) {
    FindAddress12(a, index, "Find@Address");
  } else {
    PutArraySetup14(a, index);
  }
}

}  // namespace

void CompileArrayAssignment() {
  const int type_at_entry = CurrentOperand.Type;
  if (Token.empty()) return ReportError(ErrorKind::Syntax);
  ResolveOperand(1, Token);
  const string a = CurrentOperand.AsmName;
  const int count = CurrentOperand.Attribute;
  if (SkipSpaces() != '[') return ReportError(ErrorKind::OpenBracketMissing);
  // A table that finds nothing leaves the element as it was.
  if (CompileTableAssignmentToElement()) {
    CurrentOperand.Type = type_at_entry;
    return;
  }
  ++ScanPosition;
  if (Core() == 18 || InlineReach(a, count)) {
    CurrentOperand.AsmName = a;
    if (CompileArrayAssignmentInline()) CurrentOperand.Type = type_at_entry;
    return;
  }
  if (IndexIsArray()) return;
  const int index_start = ScanPosition;
  IndexOperand index;
  if (ValueIsExpression()) {
    SkipIndexExpression();
  } else if (!ReadIndexOperand(index)) {
    return;
  }
  const bool constant = index.kind == OperandType::Number;
  const bool variable = index.kind == -1 || IsIndexVariable(index.kind);
  // On the 12-bit core the right side is compiled before Find@Address, so
  // that nothing it does can move FSR away from the element; its value
  // waits in GEN, kept from whatever the index's routines write there (a
  // one-wire read's pin goes into GEN).
  const bool value_first = Core() == 12 && variable;
  if (variable && !value_first) {
    const int after_index = ScanPosition;
    ScanPosition = index_start;
    RuntimeIndexPart(a, index);
    ScanPosition = after_index;
  }
  if (!CloseBracket()) return;
  char sign = ' ';
  if (!ReadAssignOperator(sign)) return;
  if (!RightSideToW(sign)) return;
  if (constant) {
    StoreWToByte(ElementName(a, index.name));
  } else if (value_first) {
    DeclareSystemVariable("GEN");
    StoreWToByte("GEN");
    const int after_value = ScanPosition;
    ScanPosition = index_start;
    const Held value = Held().Add({"GEN"});
    if (GroupsWritten(value, [&] { RuntimeIndexPart(a, index); }).empty()) {
      RuntimeIndexPart(a, index);
    } else {
      // Find@Address left the bank bits on the element; its address waits
      // in PP4, so bank 0 can be selected again to put the value back.
      CompileHolding(value, [&] {
        RuntimeIndexPart(a, index);
        ForceBankZero12();
      });
    }
    ScanPosition = after_value;
    WriteThroughPP4_12(OperandType::Byte, "GEN", 0);
    ForceBankZero12();
  } else if (variable) {
    CallPutArray();
  }
  CurrentOperand.Type = type_at_entry;
}

// Where a right side waits for a long index expression (one that uses PP7
// itself): a temporary; for a short one PP7.
string ValueHolder(int index_operands, TempHold& temps) {
  if (index_operands > 2) {
    ++temps.taken;
    return NewTempVariable(OperandType::Byte);
  }
  DeclareSystemVariable("PP7");
  return "PP7";
}

bool CompileArrayAssignmentInline() {
  const string a = CurrentOperand.AsmName;
  if (IndexIsArray()) return false;
  const int operands = CountOperands();
  const bool expression = operands > 1 || NamedOperatorSeen == 1;
  // A word operator's routine may use PP7 too: such an index counts as long.
  const int count = NamedOperatorSeen == 1 ? std::max(operands, 3) : operands;
  const int start = ScanPosition;
  // The value's temporary is held until the index expression, compiled
  // after it, has stored the element: that expression's own temporaries
  // must not take its place.
  TempHold temps;
  IndexOperand index;
  if (!expression) {
    if (!ReadIndexOperand(index)) return false;
  } else {
    SkipIndexExpression();
  }
  const bool constant = index.kind == OperandType::Number;
  const string e = constant ? ElementName(a, index.name) : string();
  if (SkipSpaces() != ']') ReportError(ErrorKind::CloseBracketMissing);
  ++ScanPosition;
  char sign = ' ';
  if (!ReadAssignOperator(sign)) return false;

  // The right side into a source operand (or straight into the element).
  ExpressionOperand source;
  bool have_source = false;
  PeekToken();
  const string word = Token;
  const int code = word.empty() ? -1 : GetKeywordCode(word);
  if (code >= 0 && KeywordClass == KeywordClassCode::Function) {
    // With an index of three or more operands the index expression,
    // compiled later, uses PP7: the value waits in a temporary.
    const string target = ValueHolder(count, temps);
    const bool compiled = CompileBuiltinFunction(word, OperandType::Byte, target, 0);
    if (compiled) {
      source = ExpressionOperand{target, OperandType::Byte, 0};
      have_source = true;
      SkipSpaces();
    }
  }
  if (!have_source && !word.empty() && FindMacro(0, word)) {
    GetToken();
    const string target = ValueHolder(count, temps);
    CompileMacro(1, word, 0, target, 0);
    source = ExpressionOperand{target, OperandType::Byte, 0};
    have_source = true;
    SkipSpaces();
  }
  if (!have_source && ElementWithOperatorWord()) {
    source = ExpressionOperand{"PP7", OperandType::Byte, 0};
    have_source = true;
  }
  if (!have_source && ValueIsExpression()) {
    if (constant) {
      CompileExpression(OperandType::Byte, e, 0);
      ApplySignInPlace(sign, e);
      return true;
    }
    const string target = ValueHolder(count, temps);
    CompileExpression(OperandType::Byte, target, 0);
    source = ExpressionOperand{target, OperandType::Byte, 0};
    have_source = true;
  }
  if (!have_source) {
    if (!ReadOperand()) return false;
    const int kind = CurrentOperand.Type;
    if (IsArrayType(kind)) {
      if (constant) {
        LoadArrayElement(OperandType::Byte, e, 0);
        ApplySignInPlace(sign, e);
        return true;
      }
      DeclareSystemVariable("PP7");
      LoadArrayElement(OperandType::Byte, "PP7", 0);
      source = ExpressionOperand{"PP7", OperandType::Byte, 0};
    } else if (IsIndexVariable(kind) || kind == OperandType::Number) {
      source = ExpressionOperand{CurrentOperand.AsmName, kind, CurrentOperand.Attribute};
      if (constant) {
        StoreOperand(source, OperandType::Byte, e, 0);
        ApplySignInPlace(sign, e);
        return true;
      }
    } else {
      return true;
    }
  }

  if (constant) {
    MoveByteToByte(source.Name, e);
    ApplySignInPlace(sign, e);
    return true;
  }
  const ElementSource src = SourceOf(source.Kind);
  if (index.kind == -1) {
    const int after = ScanPosition;
    ScanPosition = start;
    // The value waits in PP7 where the index looked short; an index that
    // uses PP7 all the same (a division's result, an element's load) works
    // it out with the value kept aside.
    Held held;
    if (source.Name == "PP7") held.Add({"PP7"});
    CompileExpressionHolding(OperandType::Wreg, "NONE", held);
    ArrayStore(IndexForm::Wreg, a, string(), 0, src, source.Name, source.Bit);
    ScanPosition = after;
  } else if (IsIndexVariable(index.kind)) {
    ArrayStore(FormOf(index.kind), a, index.name, index.bit, src, source.Name, source.Bit);
  } else {
    return true;
  }
  ApplySignThroughPointer(sign, a);
  return true;
}

// ---------------------------------------------------------------------------
// The inline access forms

namespace {

void LoadFsr0(IndexForm index, const string& a, const string& i, int n) {
  switch (index) {
    case IndexForm::Wreg: return LoadFsr0_Wreg(a);
    case IndexForm::Byte: return LoadFsr0_Byte(a, i);
    case IndexForm::Word: return LoadFsr0_Word(a, i);
    case IndexForm::Bit: return LoadFsr0_Bit(a, i, n);
    case IndexForm::Num: return;
  }
}

// FSR0H := high a + the carry of the low add (and, for a word index, its
// high byte).
void Fsr0HighWithCarry(const string& a) {
  EmitLine("\tMovlw high " + a);
  EmitClrf("FSR0H");
  EmitAddwfcF("FSR0H");
}

}  // namespace

std::string HighByteText(const std::string& name) { return name + "H"; }

void LoadFsr0_Wreg(const std::string& a) {
  if (Core() != 18) return;
  EmitLine("\tAddlw low " + a);
  EmitMovwf("FSR0L");
  Fsr0HighWithCarry(a);
}

void LoadFsr0_Byte(const std::string& a, const std::string& i) {
  if (Core() != 18) return;
  EmitMovfw(i);
  EmitLine("\tAddlw low " + a);
  EmitMovwf("FSR0L");
  Fsr0HighWithCarry(a);
}

void LoadFsr0_Word(const std::string& a, const std::string& i) {
  if (Core() != 18) return;
  EmitMovfw(i);
  EmitLine("\tAddlw low " + a);
  EmitMovwf("FSR0L");
  EmitLine("\tMovlw high " + a);
  EmitAddwfcW(HighByteText(i));
  EmitMovwf("FSR0H");
}

void LoadFsr0_Bit(const std::string& a, const std::string& i, int n) {
  if (Core() != 18) return;
  EmitClrc();
  EmitLine("\tMovlw low " + a);
  EmitBtfscBanked(i, n);
  EmitAddlw("1");
  EmitMovwf("FSR0L");
  Fsr0HighWithCarry(a);
}

void ArrayStore(IndexForm index, const std::string& a, const std::string& i, int n,
                ElementSource source, const std::string& s, int m) {
  if (Core() != 12 && Core() != 14) {
    if (index == IndexForm::Num) {
      const string e = ElementName(a, i);
      switch (source) {
        case ElementSource::Byte: EmitMovff(s, e); break;
        case ElementSource::Word: MoveByteToByte(s, e); break;
        case ElementSource::Num: StoreConstToByte(s, e); break;
        case ElementSource::Bit: MoveBitToByte(s, m, e); break;
      }
      return;
    }
    LoadFsr0(index, a, i, n);
    switch (source) {
      case ElementSource::Byte: MoveByteToByte(s, "INDF0"); break;
      case ElementSource::Word: MoveWordToByte(s, "INDF0"); break;
      case ElementSource::Num: StoreConstToByte(s, "INDF0"); break;
      case ElementSource::Bit: MoveBitToByte(s, m, "INDF0"); break;
    }
    return;
  }
  if (index == IndexForm::Num) return;
  const bool core12 = Core() == 12;
  // Address part: FSR := the element's address.
  if (core12) {
    if (index == IndexForm::Wreg) {
      // No add-literal on this core: the index in W goes through PP4.
      DeclareSystemVariable("PP4");
      StoreWToByte("PP4");
      EmitMovlw(a);
      EmitAddwfW("PP4");
    } else if (index == IndexForm::Bit) {
      EmitMovlw(a);
      EmitBtfscBanked(i, n);
      EmitLine("\tMovlw " + a + "+1");
    } else {
      EmitMovlw(a);
      EmitAddwfW(i);
    }
    if (!SourceReadableAtElement12(source, s, a)) {
      DeclareSystemVariable("PP4");
      StoreWToByte("PP4");
      WriteThroughPP4_12(SourceKind(source), s, m);
      EmitBankTrack(a);
      return;
    }
    EmitBankTrack(a);
    EmitMovwf("FSR");
  } else {
    if (index == IndexForm::Bit) {
      EmitMovlw(a);
      EmitBtfscBanked(i, n);
      EmitAddlw("1");
    } else {
      if (index != IndexForm::Wreg) EmitMovfw(i);
      EmitAddlw(a);
    }
    EmitMovwf("FSR");
    StepOverUpperGap(a);
  }
  const bool high = !core12 && AboveByteAddress(a);
  if (high) EmitBsf("STATUS", 7);
  // Value part.
  switch (source) {
    case ElementSource::Byte:
    case ElementSource::Word:
      EmitMovfw(s);
      EmitMovwf("INDF");
      break;
    case ElementSource::Num:
      EmitMovlw(s);
      EmitMovwf("INDF");
      break;
    case ElementSource::Bit:
      if (core12 && index == IndexForm::Wreg) {
        LoadBitToW(s, m);
        EmitMovwf("INDF");
      } else {
        EmitClrf("INDF");
        EmitBtfscBanked(s, m);
        EmitIncfF("INDF");
      }
      break;
  }
  if (high) EmitBcf("STATUS", 7);
}

void ArrayLoad(IndexForm index, const std::string& a, const std::string& i, int n,
               ElementDestination dest, const std::string& d, int b) {
  if (Core() == 12 || Core() == 14 || index == IndexForm::Num) return;
  LoadFsr0(index, a, i, n);
  switch (dest) {
    case ElementDestination::Wreg: LoadByteToW("INDF0"); break;
    case ElementDestination::Byte: MoveByteToByte("INDF0", d); break;
    case ElementDestination::Word: MoveByteToWord("INDF0", d); break;
    case ElementDestination::Bit: MoveByteToBit("INDF0", d, b); break;
  }
}

// The named members.
using IF = IndexForm;
using ES = ElementSource;
using ED = ElementDestination;
void ArrayStore_Wreg_Byte(const string& a, const string& s) { ArrayStore(IF::Wreg, a, "", 0, ES::Byte, s, 0); }
void ArrayStore_Wreg_Num(const string& a, const string& c) { ArrayStore(IF::Wreg, a, "", 0, ES::Num, c, 0); }
void ArrayStore_Wreg_Bit(const string& a, const string& s, int m) { ArrayStore(IF::Wreg, a, "", 0, ES::Bit, s, m); }
void ArrayStore_Num_Num(const string& a, const string& k, const string& c) { ArrayStore(IF::Num, a, k, 0, ES::Num, c, 0); }
void ArrayStore_Byte_Num(const string& a, const string& i, const string& c) { ArrayStore(IF::Byte, a, i, 0, ES::Num, c, 0); }
void ArrayStore_Word_Num(const string& a, const string& i, const string& c) { ArrayStore(IF::Word, a, i, 0, ES::Num, c, 0); }
void ArrayStore_Bit_Num(const string& a, const string& i, int n, const string& c) { ArrayStore(IF::Bit, a, i, n, ES::Num, c, 0); }
void ArrayStore_Num_Byte(const string& a, const string& k, const string& s) { ArrayStore(IF::Num, a, k, 0, ES::Byte, s, 0); }
void ArrayStore_Byte_Byte(const string& a, const string& i, const string& s) { ArrayStore(IF::Byte, a, i, 0, ES::Byte, s, 0); }
void ArrayStore_Word_Byte(const string& a, const string& i, const string& s) { ArrayStore(IF::Word, a, i, 0, ES::Byte, s, 0); }
void ArrayStore_Bit_Byte(const string& a, const string& i, int n, const string& s) { ArrayStore(IF::Bit, a, i, n, ES::Byte, s, 0); }
void ArrayStore_Num_Word(const string& a, const string& k, const string& s) { ArrayStore(IF::Num, a, k, 0, ES::Word, s, 0); }
void ArrayStore_Byte_Word(const string& a, const string& i, const string& s) { ArrayStore(IF::Byte, a, i, 0, ES::Word, s, 0); }
void ArrayStore_Word_Word(const string& a, const string& i, const string& s) { ArrayStore(IF::Word, a, i, 0, ES::Word, s, 0); }
void ArrayStore_Bit_Word(const string& a, const string& i, int n, const string& s) { ArrayStore(IF::Bit, a, i, n, ES::Word, s, 0); }
void ArrayStore_Num_Bit(const string& a, const string& k, const string& s, int m) { ArrayStore(IF::Num, a, k, 0, ES::Bit, s, m); }
void ArrayStore_Byte_Bit(const string& a, const string& i, const string& s, int m) { ArrayStore(IF::Byte, a, i, 0, ES::Bit, s, m); }
void ArrayStore_Word_Bit(const string& a, const string& i, const string& s, int m) { ArrayStore(IF::Word, a, i, 0, ES::Bit, s, m); }
void ArrayStore_Bit_Bit(const string& a, const string& i, int n, const string& s, int m) { ArrayStore(IF::Bit, a, i, n, ES::Bit, s, m); }

void ArrayLoad_Wreg_To_Wreg(const string& a) { ArrayLoad(IF::Wreg, a, "", 0, ED::Wreg, "", 0); }
void ArrayLoad_Wreg_To_Byte(const string& a, const string& d) { ArrayLoad(IF::Wreg, a, "", 0, ED::Byte, d, 0); }
void ArrayLoad_Wreg_To_Word(const string& a, const string& d) { ArrayLoad(IF::Wreg, a, "", 0, ED::Word, d, 0); }
void ArrayLoad_Wreg_To_Bit(const string& a, const string& d, int b) { ArrayLoad(IF::Wreg, a, "", 0, ED::Bit, d, b); }
void ArrayLoad_Byte_To_Wreg(const string& a, const string& i) { ArrayLoad(IF::Byte, a, i, 0, ED::Wreg, "", 0); }
void ArrayLoad_Byte_To_Byte(const string& a, const string& i, const string& d) { ArrayLoad(IF::Byte, a, i, 0, ED::Byte, d, 0); }
void ArrayLoad_Byte_To_Word(const string& a, const string& i, const string& d) { ArrayLoad(IF::Byte, a, i, 0, ED::Word, d, 0); }
void ArrayLoad_Byte_To_Bit(const string& a, const string& i, const string& d, int b) { ArrayLoad(IF::Byte, a, i, 0, ED::Bit, d, b); }
void ArrayLoad_Word_To_Wreg(const string& a, const string& i) { ArrayLoad(IF::Word, a, i, 0, ED::Wreg, "", 0); }
void ArrayLoad_Word_To_Byte(const string& a, const string& i, const string& d) { ArrayLoad(IF::Word, a, i, 0, ED::Byte, d, 0); }
void ArrayLoad_Word_To_Word(const string& a, const string& i, const string& d) { ArrayLoad(IF::Word, a, i, 0, ED::Word, d, 0); }
void ArrayLoad_Word_To_Bit(const string& a, const string& i, const string& d, int b) { ArrayLoad(IF::Word, a, i, 0, ED::Bit, d, b); }
void ArrayLoad_Bit_To_Wreg(const string& a, const string& i, int n) { ArrayLoad(IF::Bit, a, i, n, ED::Wreg, "", 0); }
void ArrayLoad_Bit_To_Byte(const string& a, const string& i, int n, const string& d) { ArrayLoad(IF::Bit, a, i, n, ED::Byte, d, 0); }
void ArrayLoad_Bit_To_Word(const string& a, const string& i, int n, const string& d) { ArrayLoad(IF::Bit, a, i, n, ED::Word, d, 0); }
void ArrayLoad_Bit_To_Bit(const string& a, const string& i, int n, const string& d, int b) { ArrayLoad(IF::Bit, a, i, n, ED::Bit, d, b); }
