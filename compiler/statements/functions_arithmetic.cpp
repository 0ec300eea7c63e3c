// The arithmetic built-in functions: RANDOM, ABS, NCD, SQR, DCD, SIN, COS,
// DIG and DIV32. Each loads its argument where its run-time routine wants
// it, calls the routine and stores the result into the destination.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/emit/transfers.h"
#include "compiler/maths/binary_operation.h"
#include "compiler/statements/functions.h"

using std::string;
using namespace functions;

namespace {

const string kPP0 = "PP0";

// A constant argument's value as 16 bits, and its two bytes as text.
int ConstantWord(const string& text) { return ConstantValue(text) & 0xFFFF; }
string LowText(const string& text) { return std::to_string(ConstantWord(text) & 0xFF); }
string HighText(const string& text) { return std::to_string(ConstantWord(text) >> 8); }

// ABS of a single operand into a BIT destination: bit 0 of the value,
// without a routine.
void AbsIntoBit(const Argument& a, const string& d, int db) {
  switch (a.kind) {
    case OperandType::Byte: MoveByteToBit(a.name, d, db); break;
    case OperandType::Word: MoveWordToBit(a.name, d, db); break;
    case OperandType::Bit: MoveBitToBit(a.name, a.bit, d, db); break;
    case OperandType::Number:
      (ConstantWord(a.name) & 1) ? EmitBsfBanked(d, db) : EmitBcfBanked(d, db);
      break;
    case OperandType::ByteArray:
    case OperandType::WordArray:
      Token = a.word;
      LoadArrayElement(OperandType::Wreg, "NONE", 0);
      StoreWToBit(d, db);
      break;
    default: break;
  }
}

// A BIT operand is its own absolute value, NCD and SQR: moved, no routine.
void MoveBitValue(const Argument& a, int k, const string& n, int b) {
  switch (k) {
    case OperandType::Byte: MoveBitToByte(a.name, a.bit, n); break;
    case OperandType::Word:
    case OperandType::WordArray: MoveBitToWord(a.name, a.bit, n); break;
    case OperandType::Bit: MoveBitToBit(a.name, a.bit, n, b); break;
    default: LoadBitToW(a.name, a.bit); break;
  }
}

// What a call of the ABS routine leaves: nothing to store (no routine
// called), a byte in W (the byte entry leaves PP0H meaningless), or a word
// in W and PP0H.
enum class AbsResult { None, Byte, Word };

// ABS of a single operand for a destination other than a BIT.
AbsResult AbsSingle(const Argument& a, int k, const string& n, int b) {
  auto& f = LibraryRequestFlags;
  switch (a.kind) {
    case OperandType::Byte:
      f.ab_s = 1;
      LoadByteToW(a.name);
      EmitCallLabel("Ab@s");
      return AbsResult::Byte;
    case OperandType::Word:
      f.abs_w = 1;
      LoadWordToWCopyHigh(a.name, kPP0);
      EmitCallLabel("Abs@w");
      return AbsResult::Word;
    case OperandType::Bit: MoveBitValue(a, k, n, b); return AbsResult::None;
    case OperandType::Number:
      if (ConstantWord(a.name) < 256 && ConstantValue(a.name) >= 0) {
        f.ab_s = 1;
        LoadConstToW(a.name);
        EmitCallLabel("Ab@s");
        return AbsResult::Byte;
      }
      f.abs_w = 1;
      StoreConstToByte(HighText(a.name), "PP0H");
      LoadConstToW(LowText(a.name));
      EmitCallLabel("Abs@w");
      return AbsResult::Word;
    case OperandType::ByteArray:
    case OperandType::WordArray:
      Token = a.word;
      LoadArrayElement(OperandType::Wreg, "NONE", 0);
      f.ab_s = 1;
      EmitCallLabel("Ab@s");
      return AbsResult::Byte;
    default:
      f.ab_s = 1;
      EmitCallLabel("Ab@s");
      return AbsResult::Byte;
  }
}

// NCD and SQR: the same shape, with a byte routine, a word routine and the
// entry that takes its argument from PP0:PP0H.
struct ByteWordRoutines {
  const char* word;
  uint8_t LibraryRequestFlagSet::*byte_flag;
  const char* byte_routine;
  uint8_t LibraryRequestFlagSet::*word_flag;
  const char* word_routine;
  const char* pair_routine;
};

void CompileByteWordFunction(const ByteWordRoutines& r, int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  EchoSourceLine();
  DeclareWork({"PP0", "PP0H"});
  Argument a;
  if (!ReadArgument(a, true) || RefuseOperand(a, r.word)) return;
  auto& f = LibraryRequestFlags;
  auto word_routine = [&](const char* label) {
    f.*r.word_flag = 1;
    EmitCallLabel(label);
  };
  auto byte_routine = [&]() {
    f.*r.byte_flag = 1;
    EmitCallLabel(r.byte_routine);
  };
  if (a.expression) {
    CompileExpression(OperandType::Word, kPP0, 0);
    word_routine(r.pair_routine);
  } else if (a.kind == OperandType::Bit) {
    MoveBitValue(a, k, n, b);
    CurrentOperand.Type = type_at_entry;
    return;
  } else if (a.kind == OperandType::Word) {
    LoadWordToWCopyHigh(a.name, kPP0);
    word_routine(r.word_routine);
  } else if (a.kind == OperandType::Number && ConstantWord(a.name) > 255) {
    StoreConstToByte(HighText(a.name), "PP0H");
    LoadConstToW(LowText(a.name));
    word_routine(r.word_routine);
  } else {
    ArgumentToW(a);
    byte_routine();
  }
  SkipSpaces();
  StoreResult(k, n, b, kPP0, DeviceInfo.Core == 12);
  CurrentOperand.Type = type_at_entry;
}

// SIN and COS: W := the angle, signed as written; a signed byte back.
void CompileSineFunction(bool cosine, int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  EchoSourceLine();
  DeclareWork({"PP0"});
  if (DeviceInfo.Core == 12) DeclareWork({"PP0H"});
  (cosine ? LibraryRequestFlags.cos : LibraryRequestFlags.sin) = 1;
  // The 16-bit core's routine reads its table through the table pointer.
  if (DeviceInfo.Core == 18) NoteTablePointerChanged();
  const char sign = TakeSign();
  const bool neg = sign == '-', inv = sign == '~';
  Argument a;
  if (!ReadArgument(a, true) || RefuseOperand(a, cosine ? "COS" : "SIN")) return;
  if (a.expression) {
    UnreadSign(sign);
    CompileExpression(OperandType::Wreg, "NONE", 0);
  } else {
    switch (a.kind) {
      case OperandType::Byte:
        neg ? GenNegate_Byte_To_Wreg(a.name) : inv ? GenNot_Byte_To_Wreg(a.name) : LoadByteToW(a.name);
        break;
      case OperandType::Word:
        neg ? GenNegate_Word_To_Wreg(a.name) : inv ? GenNot_Word_To_Wreg(a.name) : LoadWordToW(a.name);
        break;
      case OperandType::Bit:
        neg ? GenNegate_Bit_To_Wreg(a.name, a.bit) : inv ? GenNot_Bit_To_Wreg(a.name, a.bit) : LoadBitToW(a.name, a.bit);
        break;
      case OperandType::Number:
        neg ? GenNegate_Num_To_Wreg(a.name) : inv ? GenNot_Num_To_Wreg(a.name) : LoadConstToW(a.name);
        break;
      case OperandType::ByteArray:
      case OperandType::WordArray:
        // A load into PP0 leaves the element in W on some cores only.
        Token = a.word;
        if (!neg && !inv) {
          LoadArrayElement(OperandType::Wreg, "NONE", 0);
          break;
        }
        LoadArrayElement(OperandType::Byte, kPP0, 0);
        neg ? GenNegate_Byte_To_Wreg(kPP0) : GenNot_Byte_To_Wreg(kPP0);
        break;
      default: break;
    }
  }
  EmitCallLabel(cosine ? "cos" : "Sin");
  SkipSpaces();
  if (k == OperandType::Word || k == OperandType::WordArray) {
    // The signed byte is sign-extended into the high byte, through W: the
    // high byte may lie in another bank, whose selection would stand
    // between a skip and the instruction it should skip.
    DeviceInfo.Core == 12 ? MoveByteToByte(kPP0, n) : StoreWToByte(n);
    EmitClrw();
    EmitBtfscBanked(n, 7);
    EmitMovlw("255");
    StoreWToByte(n + "H");
  } else {
    StoreResult(k, n, b, kPP0, false);
  }
  CurrentOperand.Type = type_at_entry;
}

}  // namespace

void CompileAbsFunction(int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  EchoSourceLine();
  DeclareWork({"PP0", "PP0H"});
  // A signed argument is a word value (-A of a byte is 65536 - A):
  // ReadArgument gives it as an expression, whose absolute value is the
  // word's.
  Argument a;
  if (!ReadArgument(a, true) || RefuseOperand(a, "ABS")) return;
  AbsResult result = AbsResult::Word;
  if (a.expression) {
    LibraryRequestFlags.abs_w = 1;
    CompileExpression(OperandType::Word, kPP0, 0);
    EmitCallLabel("Abs@p");
  } else if (k == OperandType::Bit) {
    AbsIntoBit(a, n, b);
    result = AbsResult::None;
  } else {
    result = AbsSingle(a, k, n, b);
  }
  SkipSpaces();
  if (result != AbsResult::None) StoreResult(k, n, b, kPP0, result == AbsResult::Word);
  CurrentOperand.Type = type_at_entry;
}

void CompileNcdFunction(int k, const string& n, int b) {
  static const ByteWordRoutines kNcd{"NCD", &LibraryRequestFlagSet::nc_d, "nc@d", &LibraryRequestFlagSet::ncd_w,
                                     "ncd@w", "ncd@p"};
  CompileByteWordFunction(kNcd, k, n, b);
}

void CompileSqrFunction(int k, const string& n, int b) {
  static const ByteWordRoutines kSqr{"SQR", &LibraryRequestFlagSet::sq_r, "sq@r", &LibraryRequestFlagSet::sqr_w,
                                     "sqr@w", "sqr@p"};
  DeclareWork({"PP1", "PP1H", "PP2", "PP2H", "PP3"});
  CompileByteWordFunction(kSqr, k, n, b);
}

void CompileDcdFunction(int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  EchoSourceLine();
  LibraryRequestFlags.dc_d = 1;
  LibraryRequestFlags.s_o = 1;
  DeclareWork({"PP0", "PP0H", "PP4"});
  Argument a;
  if (!ReadArgument(a, true) || RefuseOperand(a, "DCD")) return;
  if (!a.expression && a.kind == OperandType::Bit) {
    // 1 << bit without the routine: 1 for a clear bit, 2 for a set one.
    EmitMovlw("1");
    EmitBtfscBanked(a.name, a.bit);
    EmitMovlw(k == OperandType::Bit ? "0" : "2");
    StoreByteFromW(k, n, b);
    SkipSpaces();
    CurrentOperand.Type = type_at_entry;
    return;
  }
  ArgumentToW(a);
  EmitCallLabel("Dc@d");
  SkipSpaces();
  StoreResult(k, n, b, kPP0, true);
  CurrentOperand.Type = type_at_entry;
}

void CompileSinFunction(int k, const string& n, int b) { CompileSineFunction(false, k, n, b); }
void CompileCosFunction(int k, const string& n, int b) { CompileSineFunction(true, k, n, b); }

void CompileDigFunction(int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  EchoSourceLine();
  DeclareWork({"PP0", "PP0H", "PP1", "PP1H", "PP2", "PP2H", "PP3", "PP3H"});
  Argument value;
  if (!ReadArgument(value, true) || RefuseOperand(value, "DIG")) return;
  // DIG of a constant wider than a word works on its whole value (DIG
  // 123456, 0 is 6), which the Dig routine, taking a word, cannot.
  int32_t wide_value = 0;
  const bool wide = WideConstantArgument(value, ' ', wide_value);
  if (!wide) ArgumentToWord(value, kPP0);
  if (SkipSpaces() != ',') return ReportError(ErrorKind::CommaMissing);
  ++ScanPosition;
  Argument digit;
  if (!ReadOperandBesidePP0(digit) || RefuseOperand(digit, "DIG")) return;
  if (wide) {
    CompileDigOfWideConstant(wide_value, digit, k, n, b);
    CurrentOperand.Type = type_at_entry;
    return;
  }
  // The routines an expression calls use PP0, which holds the value by now.
  digit.expression ? CompileExpressionToWKeepingPP0() : ArgumentToW(digit);
  LibraryRequestFlags.dig = 1;
  EmitCallLabel("Dig");
  SkipSpaces();
  StoreResult(k, n, b, "PP2", false);
  CurrentOperand.Type = type_at_entry;
}

void CompileDiv32Function(int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  DeclareWork({"PP0", "PP0H", "PP1", "PP1H", "PP2", "PP2H", "PP3"});
  EchoSourceLine();
  Argument a;
  if (!ReadArgument(a, true) || RefuseOperand(a, "DIV32")) return;
  auto& f = LibraryRequestFlags;
  if (a.expression) {
    f.dv_32w = 1;
    CompileExpression(OperandType::Word, "PP1", 0);
    EmitCallLabel("dv@32p");
  } else if (a.kind == OperandType::Word) {
    f.dv_32w = 1;
    LoadWordToWCopyHigh(a.name, "PP1");
    EmitCallLabel("dv@32w");
  } else if (a.kind == OperandType::Number && ConstantWord(a.name) > 255) {
    f.dv_32w = 1;
    StoreConstToByte(HighText(a.name), "PP1H");
    LoadConstToW(LowText(a.name));
    EmitCallLabel("dv@32w");
  } else {
    ArgumentToW(a);
    f.dv_32 = 1;
    EmitCallLabel("dv@32");
  }
  SkipSpaces();
  StoreResult(k, n, b, kPP0, true, true);
  CurrentOperand.Type = type_at_entry;
}

// RANDOM: the next value of the generator from a seed; as a statement the
// operand is both the seed and the destination.
void CompileRandom(int as_function, int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  EchoSourceLine();
  LibraryRequestFlags.rndm = 1;
  DeclareWork({"PP0", "PP0H"});
  // The seed is a variable: a sign after RANDOM is an operator.
  const bool has_seed = FunctionArgumentAt(ScanPosition, false);
  if (!as_function && !has_seed) return ReportError(ErrorKind::Syntax);
  int kind = k, bit = b;
  string name = n;
  Argument seed;
  int element_index_at = -1;
  if (has_seed) {
    if (!ReadArgument(seed, true) || RefuseOperand(seed, "RANDOM")) return;
    if (seed.expression) {
      CompileExpression(OperandType::Word, kPP0, 0);
    } else if (IsArray(seed.kind)) {
      element_index_at = ScanPosition;
      ArgumentToWord(seed, kPP0);
    } else if (seed.kind == OperandType::Bit) {
      MoveByteToWord(seed.name, kPP0);  // the whole byte that holds the bit
    } else {
      ArgumentToWord(seed, kPP0);
    }
    if (!as_function) {
      kind = seed.kind, name = seed.name, bit = seed.bit;
    }
  } else if (k == OperandType::Word || k == OperandType::WordArray) {
    MoveWordToWord(n, kPP0);
  } else if (k == OperandType::Byte || k == OperandType::Bit || k == OperandType::ByteArray) {
    MoveByteToWord(n, kPP0);
  }
  EmitCallLabel("Rndm");
  if (!as_function && IsArray(kind)) {
    const int after = ScanPosition;
    ScanPosition = element_index_at;
    StoreArrayElement(OperandType::Byte, kPP0, 0);
    if (ScanPosition < after) ScanPosition = after;
  } else if (as_function && kind == OperandType::ByteArray) {
    DeviceInfo.Core == 12 ? MoveByteToByte(kPP0, name) : StoreWToByte(name);
  } else {
    StoreResult(kind, name, bit, kPP0, true);
  }
  SkipSpaces();
  CurrentOperand.Type = type_at_entry;
}
