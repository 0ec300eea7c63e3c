// The item compilers of the text output statements. Every number goes out
// through the shared number routines (Out_Hex, Out_Binb, o@dec ...), which
// send their characters through ch@snd to the output the statement selected
// in BPFH; quoted text, plain values and STR name the statement's own
// character routine.
#include "compiler/statements/output_items.h"

#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/keywords.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/maths/binary_operation.h"
#include "compiler/statements/functions.h"
#include "compiler/statements/statement_operands.h"

namespace {

using std::string;

void EmitRoutineCall(const string& routine, const OutputItemContext& ctx) {
  EmitCallLabel(routine);
  if (ctx.jump) EmitJumpOnBit(0, "STATUS", 0, ctx.jump_label);
}

void ReselectDevice(const OutputItemContext& ctx) {
  if (ctx.device_bit >= 0) EmitBsfBanked("BPFH", ctx.device_bit);
  for (int bit = 0; bit < 8; ++bit) {
    if ((ctx.mode_bits >> bit) & 1) EmitBsfBanked("BPFH", bit);
  }
}

// An operand kind the item has no form for is refused rather than compiled
// into nothing.
void RefuseOperandKind(int kind, const string& item) {
  const char* what = "This operand is";
  switch (kind) {
    case OperandType::Long: what = "LONG variables are"; break;
    case OperandType::Label: what = "Labels are"; break;
    case OperandType::Wreg: what = "WREG is"; break;
    case OperandType::WordArray: what = "WORD arrays are"; break;
    default: break;
  }
  ReportError(ErrorKind::Message, string(what) + " not supported by " + item);
}

// A function word or a macro in braces at the scan position, compiled into
// `dest`: a function as `function_kind`, a macro as `macro_kind` at most. 1
// compiled, 0 error, -1 neither. `word` is the width the value came out
// with.
int CompileFunctionOrMacro(const OutputItemContext& ctx, int function_kind, int macro_kind, const string& dest,
                           bool& word) {
  const int c = SkipSpaces();
  if (IsAlpha(c)) {
    PeekToken();
    const string name = Token;
    if (GetKeywordCode(name) < 0) return -1;
    bool compiled = false;
    CompileHolding(ctx.held, [&] { compiled = CompileBuiltinFunction(name, function_kind, dest, 0); });
    if (!compiled) return -1;
    word = function_kind == OperandType::Word;
    return 1;
  }
  if (c != '{') return -1;
  const int brace = ScanPosition;
  ++ScanPosition;
  GetToken();
  if (!FindMacro(0, Token)) {
    // Not a macro: the brace is stepped over and the rest read as a value.
    ScanPosition = brace + 1;
    return -1;
  }
  const string name = Token;
  const int type = MacroReturnType == 1 && macro_kind == OperandType::Word ? OperandType::Word : OperandType::Byte;
  CompileMacro(1, name, type, dest, 0);
  if (SkipSpaces() != '}') {
    ReportError(ErrorKind::CloseBraceMissing);
    return 0;
  }
  ++ScanPosition;
  ReselectDevice(ctx);
  word = type == OperandType::Word;
  return 1;
}

// The constant with the sign applied, cut to the mask (two's complement,
// computed unsigned so that no value overflows).
int32_t SignedConstant(int32_t value, char sign, int32_t mask) {
  uint32_t v = static_cast<uint32_t>(value);
  if (sign == '-') v = 0u - v;
  if (sign == '~') v = ~v;
  return static_cast<int32_t>(v & static_cast<uint32_t>(mask));
}

// The sign on a byte work variable in place (a value cut to its low byte).
void ApplyByteSign(char sign, const string& var) {
  if (sign == '-') GenNegate_Byte_To_Byte(var, var);
  if (sign == '~') GenNot_Byte_To_Byte(var, var);
}

bool IsExpression() { return CountOperands() > 1 || NamedOperatorSeen == 1; }

// A built-in function word at the scan position (not consumed).
bool NextIsFunctionWord() {
  if (!IsAlpha(SkipSpaces())) return false;
  PeekToken();
  return FindFunctionWord(Token) != nullptr;
}

// A signed operand is compiled as an expression too (a word, cut to the
// byte where one is taken).
bool IsSignedOrExpression() {
  const int c = SkipSpaces();
  return c == '-' || c == '~' || IsExpression();
}

// The digits written right after a modifier word ("HEX4", "BIN16"). A
// declaration that failed (no RAM left) has ended the line already: the
// word is then missing, and so are its digits.
string CountDigits(const string& word, const string& modifier) {
  return word.size() > modifier.size() ? word.substr(modifier.size()) : string();
}

// A digit count below `threshold` prints from the low byte alone; no count
// is the full width.
bool CountBelow(const string& digits, int threshold) { return !digits.empty() && std::stoi(digits) < threshold; }

bool ValidCount(const string& digits, int most) {
  if (digits.empty()) return true;
  if (digits.size() > 2) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  const int n = std::stoi(digits);
  return n >= 1 && n <= most;
}

}  // namespace

// ---------------------------------------------------------------------------

string CharacterLiteral(char c) {
  if (c == '\'' || c == '\\') return string("'\\") + c + "'";
  return string("'") + c + "'";
}

void CompileQuotedText(const string& routine) {
  ++ScanPosition;
  char previous = 0;
  bool first = true;
  while (ScanPosition < LineLength && LineChar(ScanPosition) != '"' && LineChar(ScanPosition) != 0) {
    const char c = OriginalChar(ScanPosition);
    if (first || c != previous || DeviceInfo.Core == 12) EmitLine("\tMovlw " + CharacterLiteral(c));
    EmitCallLabel(routine);
    previous = c;
    first = false;
    ++ScanPosition;
  }
}

bool LoadNumberValue(const OutputItemContext& ctx, const string& item, const NumberWidth& width, bool& word) {
  word = false;
  const bool byte_only = width.byte_only;
  const int value_kind = byte_only ? OperandType::Byte : OperandType::Word;
  const int function_kind = byte_only || width.function_byte ? OperandType::Byte : OperandType::Word;
  const int compiled = CompileFunctionOrMacro(ctx, function_kind, value_kind, "PP2", word);
  if (compiled == 0) return false;
  if (compiled == 1) {
    if (!word) EmitClrf("PP2H");
    return true;
  }
  const char sign = functions::TakeSign();
  const int operand_at = ScanPosition;
  auto as_expression = [&] {
    functions::UnreadSign(sign);
    CompileExpressionHolding(value_kind, "PP2", ctx.held);
    word = !byte_only;
    if (!word) EmitClrf("PP2H");
    return true;
  };
  // A signed function word is a value of the expression compiler's.
  if (IsExpression() || (sign != ' ' && NextIsFunctionWord())) return as_expression();
  string operand;
  if (!ReadOperand(operand)) return false;
  const string name = CurrentOperand.AsmName;
  // The sign is applied to the value as the item loads it: a byte operand
  // as a byte (DEC -B of a byte 5 is 251), a word as a word; BIN loads its
  // byte, bit and small constant operands as words.
  const bool as_word = width.bytes_as_words && !byte_only;
  const int bit = CurrentOperand.Attribute;
  switch (CurrentOperand.Type) {
    case OperandType::Number: {
      // A constant has the width it is written in (a name that of its
      // value written out: SYMBOL K = 0 - 300 is the word 65236).
      const int32_t value = ConstantValue(CurrentOperand.AsmName);
      word = (LoneConstantOf(sign, value).word || as_word) && !byte_only;
      const int32_t shown = SignedConstant(value, sign, word ? 0xFFFF : 0xFF);
      if (word) {
        StoreConstToWord(std::to_string(shown), "PP2");
        return true;
      }
      StoreConstToByte(std::to_string(shown), "PP2");
      break;
    }
    case OperandType::Byte:
      if (as_word) {
        word = true;
        if (sign == '-') GenNegate_Byte_To_Word(name, "PP2");
        else if (sign == '~') GenNot_Byte_To_Word(name, "PP2");
        else MoveByteToWord(name, "PP2");
        return true;
      }
      if (sign == '-') GenNegate_Byte_To_Byte(name, "PP2");
      else if (sign == '~') GenNot_Byte_To_Byte(name, "PP2");
      else MoveByteToByte(name, "PP2");
      break;
    case OperandType::Word:
      if (byte_only) {
        MoveWordToByte(name, "PP2");
        ApplyByteSign(sign, "PP2");
        break;
      }
      word = true;
      if (sign == '-') GenNegate_Word_To_Word(name, "PP2");
      else if (sign == '~') GenNot_Word_To_Word(name, "PP2");
      else MoveWordToWord(name, "PP2");
      return true;
    case OperandType::Bit:
      if (as_word) {
        word = true;
        if (sign == '-') GenNegate_Bit_To_Word(name, bit, "PP2");
        else if (sign == '~') GenNot_Bit_To_Word(name, bit, "PP2");
        else MoveBitToWord(name, bit, "PP2");
        return true;
      }
      if (sign == '-') GenNegate_Bit_To_Byte(name, bit, "PP2");
      else if (sign == '~') GenNot_Bit_To_Byte(name, bit, "PP2");
      else MoveBitToByte(name, bit, "PP2");
      break;
    case OperandType::ByteArray:
      if (!functions::ElementHolding(operand_at, operand, OperandType::Byte, "PP2", ctx.held)) {
        Token = operand;
        LoadArrayElement(OperandType::Byte, "PP2", 0);
      }
      ApplyByteSign(sign, "PP2");
      break;
    case OperandType::Label:
      if (byte_only) {
        LoadAddressLow(name, "PP2");
        break;
      }
      LoadAddress16(name, "PP2");
      word = true;
      return true;
    default:
      // A signed operand of another kind (a LONG) is an expression's.
      if (sign != ' ') {
        ScanPosition = operand_at;
        return as_expression();
      }
      RefuseOperandKind(CurrentOperand.Type, item);
      return false;
  }
  EmitClrf("PP2H");
  return true;
}

bool LoadCharacterValue(const OutputItemContext& ctx, const string& item, const string& byte_var, bool& ok) {
  ok = true;
  bool word = false;
  const int compiled = CompileFunctionOrMacro(ctx, OperandType::Byte, OperandType::Byte, byte_var, word);
  if (compiled == 0) ok = false;
  if (compiled != -1) return false;
  const char sign = functions::TakeSign();
  if (IsExpression()) {
    functions::UnreadSign(sign);
    CompileExpressionHolding(OperandType::Byte, byte_var, ctx.held);
    return false;
  }
  const int operand_at = ScanPosition;
  string operand;
  if (!ReadOperand(operand)) {
    ok = false;
    return false;
  }
  const string name = CurrentOperand.AsmName;
  const int bit = CurrentOperand.Attribute;
  switch (CurrentOperand.Type) {
    case OperandType::Number:
      LoadConstToW(std::to_string(SignedConstant(ConstantValue(CurrentOperand.AsmName), sign, 0xFF)));
      return true;
    case OperandType::Byte:
      if (sign == '-') GenNegate_Byte_To_Wreg(name);
      else if (sign == '~') GenNot_Byte_To_Wreg(name);
      else LoadByteToW(name);
      return true;
    case OperandType::Word:
      if (sign == '-') GenNegate_Word_To_Wreg(name);
      else if (sign == '~') GenNot_Word_To_Wreg(name);
      else LoadWordToW(name);
      return true;
    case OperandType::Bit:
      if (sign == '-') GenNegate_Bit_To_Wreg(name, bit);
      else if (sign == '~') GenNot_Bit_To_Wreg(name, bit);
      else LoadBitToW(name, bit);
      return true;
    case OperandType::ByteArray:
      if (!functions::ElementHolding(operand_at, operand, OperandType::Byte, byte_var, ctx.held)) {
        Token = operand;
        LoadArrayElement(OperandType::Byte, byte_var, 0);
      }
      ApplyByteSign(sign, byte_var);
      return false;
    default:
      RefuseOperandKind(CurrentOperand.Type, item);
      ok = false;
      return false;
  }
}

int CompileValueItem(const OutputItemContext& ctx) {
  DeclareSystemVariable("PP2");
  DeclareSystemVariable("PP2H");
  DeclareSystemVariable("BPFH");
  bool ok = true;
  if (!LoadCharacterValue(ctx, StatementWord, "PP2", ok)) {
    if (!ok) return 0;
    LoadByteToW("PP2");
  }
  EmitRoutineCall(ctx.routine, ctx);
  return 1;
}

// ---------------------------------------------------------------------------
// Numbers

namespace {

// The modifier word with its digit count (at most `most`), the indicator
// character of the "I" forms and the value; the digits in `digits`. False
// after an error.
bool ReadBaseItem(const string& prefix, const char* base, int most, int byte_below, const char* indicator,
                  const OutputItemContext& ctx, string& digits) {
  GetToken();
  const string modifier = prefix + base;
  if (ErrorOnLine) return false;
  digits = CountDigits(Token, modifier);
  if (!ValidCount(digits, most)) {
    ReportError(ErrorKind::Message, "Invalid " + modifier + " instruction");
    return false;
  }
  if (!prefix.empty()) {
    LibraryRequestFlags.ch_snd = 1;
    LoadConstToW(indicator);
    EmitRoutineCall("ch@snd", ctx);
  }
  NumberWidth width;
  width.function_byte = CountBelow(digits, byte_below);
  width.bytes_as_words = std::string(base) == "BIN";
  bool word = false;
  return LoadNumberValue(ctx, modifier, width, word);
}

}  // namespace

int CompileHexItem(const string& prefix, const OutputItemContext& ctx) {
  for (const char* v : {"BPF", "PP2", "PP2H"}) DeclareSystemVariable(v);
  string digits;
  if (!ReadBaseItem(prefix, "HEX", 4, 3, "36", ctx, digits)) return 0;
  LibraryRequestFlags.out_hex = 1;
  EmitRoutineCall("Out_Hex" + digits, ctx);
  return 1;
}

int CompileBinItem(const string& prefix, const OutputItemContext& ctx) {
  for (const char* v : {"BPF", "GEN4", "GEN4H", "PP2", "PP2H"}) DeclareSystemVariable(v);
  string digits;
  if (!ReadBaseItem(prefix, "BIN", 16, 9, "37", ctx, digits)) return 0;
  LibraryRequestFlags.out_bin2 = 1;
  if (digits.empty()) {
    EmitRoutineCall("Out_Bin2", ctx);
    return 1;
  }
  // Exactly that many digits: the count limits them, BPF bit 3 clear keeps
  // the leading zeros.
  StoreConstToByte(digits, "GEN4H");
  EmitBcfBanked("BPF", 3);
  EmitRoutineCall("Out_Binb", ctx);
  return 1;
}

namespace {

// The division behind the decimal digits works in PP3 too.
void DeclareDecimalWork() {
  for (const char* v : {"BPF", "GEN4", "GEN4H", "PP1", "PP1H", "PP2", "PP2H", "PP3"}) DeclareSystemVariable(v);
  LibraryRequestFlags.o_dec2b = 1;
}

}  // namespace

int CompileDecItem(const OutputItemContext& ctx) {
  DeclareDecimalWork();
  GetToken();
  if (ErrorOnLine) return 0;
  const string digits = CountDigits(Token, "DEC");
  if (!ValidCount(digits, 5)) {
    ReportError(ErrorKind::Message, "Invalid DEC instruction");
    return 0;
  }
  NumberWidth width;
  width.function_byte = CountBelow(digits, 4);
  bool word = false;
  if (!LoadNumberValue(ctx, "DEC", width, word)) return 0;
  if (digits.empty()) {
    // o@dec2 clears the digit limit a DEC with a count may have left.
    EmitRoutineCall("o@dec2", ctx);
    return 1;
  }
  StoreConstToByte(digits, "GEN4H");
  EmitBcfBanked("BPF", 3);
  EmitRoutineCall("o@decb", ctx);
  return 1;
}

int CompileHashDecItem(const OutputItemContext& ctx) {
  DeclareDecimalWork();
  bool word = false;
  if (!LoadNumberValue(ctx, "DEC", NumberWidth{}, word)) return 0;
  EmitRoutineCall(word ? "o@dec2" : "o@dec2b", ctx);
  return 1;
}

// ---------------------------------------------------------------------------
// REP, STR and CSTR

int CompileRepItem(const OutputItemContext& ctx) {
  LibraryRequestFlags.rep = 1;
  DeclareSystemVariable("GEN4");
  DeclareSystemVariable("GEN4H");
  GetToken();  // REP
  // The character: a quoted character, one operand, or an expression that
  // is compiled after the count (its position kept).
  string character_constant;
  string character_byte;
  int expression_at = -1;
  int c = SkipSpaces();
  if (c == '"') {
    character_constant = std::to_string(static_cast<unsigned char>(OriginalChar(ScanPosition + 1)));
    if (LineChar(ScanPosition + 2) != '"') {
      ReportError(ErrorKind::Message, "Missing Quote");
      return 0;
    }
    ScanPosition += 3;
  } else if (IsSignedOrExpression()) {
    // The operand counter steps over the whole character expression, the
    // brackets and quoted text of a table in it included.
    expression_at = ScanPosition;
    CountOperands();
    ScanPosition = ExpressionEnd;
  } else {
    string operand;
    if (!ReadOperand(operand)) return 0;
    switch (CurrentOperand.Type) {
      case OperandType::Number:
        character_constant = std::to_string(ConstantValue(CurrentOperand.AsmName) & 255);
        break;
      case OperandType::Byte:
      case OperandType::Word: character_byte = CurrentOperand.AsmName; break;
      case OperandType::ByteArray:
        ReportError(ErrorKind::Message, "ARRAY variables not supported by REP");
        return 0;
      default: RefuseOperandKind(CurrentOperand.Type, "REP"); return 0;
    }
  }
  if (SkipSpaces() != '\\') {
    ReportError(ErrorKind::Message, "Invalid REP instruction");
    return 0;
  }
  ++ScanPosition;
  // The count into GEN4H.
  if (OperandMissing()) return 0;
  if (IsSignedOrExpression()) {
    CompileExpressionHolding(OperandType::Byte, "GEN4H", ctx.held);
  } else {
    string operand;
    if (!ReadOperand(operand)) return 0;
    const string name = CurrentOperand.AsmName;
    switch (CurrentOperand.Type) {
      case OperandType::Number: StoreConstToByte(std::to_string(ConstantValue(CurrentOperand.AsmName) & 255), "GEN4H"); break;
      case OperandType::Byte: MoveByteToByte(name, "GEN4H"); break;
      case OperandType::Word: MoveWordToByte(name, "GEN4H"); break;
      case OperandType::Bit: MoveBitToByte(name, CurrentOperand.Attribute, "GEN4H"); break;
      case OperandType::ByteArray:
        ReportError(ErrorKind::Message, "ARRAY variables not supported by REP");
        return 0;
      default: RefuseOperandKind(CurrentOperand.Type, "REP"); return 0;
    }
  }
  // The character into W last.
  if (!character_constant.empty()) {
    LoadConstToW(character_constant);
  } else if (!character_byte.empty()) {
    LoadByteToW(character_byte);
  } else {
    // The count waits in GEN4H while the character is worked out.
    const int end = ScanPosition;
    ScanPosition = expression_at;
    CompileExpressionHolding(OperandType::Wreg, "WREG", Held{ctx.held}.Add({"GEN4H"}));
    ScanPosition = end;
  }
  EmitRoutineCall("Rep", ctx);
  return 1;
}

int CompileStrItem(const OutputItemContext& ctx) {
  GetToken();  // STR
  GetOperandToken();
  const string array = Token;
  if (array.empty()) {
    ReportError(ErrorKind::Syntax);
    return 0;
  }
  ResolveOperand(1, array);
  if (CurrentOperand.Type != OperandType::ByteArray) {
    ReportError(ErrorKind::Message, "Must be a BYTE array variable for STR directive");
    return 0;
  }
  const string asm_name = CurrentOperand.AsmName;
  int count = CurrentOperand.Attribute;
  const uint32_t address = CurrentOperand.Address;
  if (SkipSpaces() == '\\') {
    ++ScanPosition;
    GetOperandToken();
    if (Token.empty()) {
      ReportError(ErrorKind::Syntax);
      return 0;
    }
    ResolveOperand(1, Token);
    if (CurrentOperand.Type != OperandType::Number) {
      ReportError(ErrorKind::Message, "Must be a constant value for STR length");
      return 0;
    }
    count = ConstantValue(CurrentOperand.AsmName) & 255;
  }
  // The whole array goes to one library routine, which sends its bytes
  // through the statement's output.
  const std::string low = std::to_string(address & 255);
  const std::string high = std::to_string((address >> 8) & 255);
  const bool one_bank = DeviceInfo.Core == 18 || ArrayReachedThroughFsr(asm_name, CurrentOperand.Attribute);
  for (const char* v : {"GEN3H", "GEN4", "PP2", "PP2H", "PP3", "PP3H", "PP6", "PP6H"}) DeclareSystemVariable(v);
  EmitLine("\tMovlw " + std::to_string(count));
  StoreWToByte("GEN4");
  if (one_bank) {
    LibraryRequestFlags.sb_strout = 1;
    StoreConstToByte(high, "PP2H");
    LoadConstToW(low);
    EmitRoutineCall("sb@strout", ctx);
  } else {
    DeclareSystemVariable("GEN4H");
    LibraryRequestFlags.mb_strout = 1;
    LoadConstToW(low);
    EmitRoutineCall("mb@strout", ctx);
  }
  return 1;
}

int CompileCstrItem(const OutputItemContext& ctx) {
  if (!DeviceInfo.FlashCapable) {
    ReportError(ErrorKind::Message, "Device not compatible with displaying CDATA strings");
    return 0;
  }
  for (const char* v : {"CSTR@CT", "GEN4", "GEN4H"}) DeclareSystemVariable(v);
  LibraryRequestFlags.c_strout = 1;
  GetToken();  // CSTR
  GetOperandToken();
  const string label = Token;
  if (label.empty()) {
    ReportError(ErrorKind::Syntax);
    return 0;
  }
  FindLabel(1, label);
  EmitLine("\tMovlw high " + label);
  StoreWToByte("GEN4H");
  EmitLine("\tMovlw low " + label);
  EmitRoutineCall("c@strout", ctx);
  return 1;
}

// ---------------------------------------------------------------------------
// The items in SEROUT's calling form

namespace {

OutputItemContext SeroutContext(int has_timeout, const string& timeout_label, const string& device_bit,
                                const Held& held) {
  OutputItemContext ctx;
  ctx.device_bit = device_bit.empty() ? -1 : ConstantValue(device_bit);
  ctx.jump = has_timeout != 0;
  ctx.jump_label = timeout_label;
  ctx.held = held;
  return ctx;
}

}  // namespace

int CompileHexItem(const string& prefix, int has_timeout, const string& timeout_label, const string& device_bit,
                   const Held& held) {
  return CompileHexItem(prefix, SeroutContext(has_timeout, timeout_label, device_bit, held));
}

int CompileBinItem(const string& prefix, int has_timeout, const string& timeout_label, const string& device_bit,
                   const Held& held) {
  return CompileBinItem(prefix, SeroutContext(has_timeout, timeout_label, device_bit, held));
}

int CompileDecItem(int has_timeout, const string& timeout_label, const string& device_bit, const Held& held) {
  return CompileDecItem(SeroutContext(has_timeout, timeout_label, device_bit, held));
}

int CompileHashDecItem(int has_timeout, const string& timeout_label, const string& device_bit, const Held& held) {
  return CompileHashDecItem(SeroutContext(has_timeout, timeout_label, device_bit, held));
}

int CompileRepItem(int has_timeout, const string& timeout_label, const string& device_bit, const Held& held) {
  return CompileRepItem(SeroutContext(has_timeout, timeout_label, device_bit, held));
}

int CompileCstrItem(int has_timeout, const string& timeout_label, const Held& held) {
  return CompileCstrItem(SeroutContext(has_timeout, timeout_label, "", held));
}
