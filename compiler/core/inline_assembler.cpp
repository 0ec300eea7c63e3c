#include "compiler/core/inline_assembler.h"

#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"

namespace {

void TranslateLiteral() {
  std::string sign;
  const int c = SkipSpaces();
  if (c == '-' || c == '+') {
    sign = static_cast<char>(c);
    ++ScanPosition;
  }
  std::string prefix;
  PeekToken();
  if (Token == "HIGH" || Token == "LOW") {
    prefix = Token + " ";
    GetToken();
  }
  const int32_t value = EvaluateConstant();
  if (ScanPosition > 0) --ScanPosition;
  Token = sign + prefix + std::to_string(value);
  SkipSpaces();
}

// The operand just resolved as the assembler knows it: a variable, register
// or constant by its assembler name (a one-letter name carries its leading
// underscore, as every statement writes it; written as read, "P" would be a
// bit name of the device include file), a label or W as written.
std::string ResolvedOperandText(const std::string& written) {
  const int type = CurrentOperand.Type;
  if (type == OperandType::Label || type == OperandType::Wreg) return written;
  return CurrentOperand.AsmName;
}

// The register operand just read (Token) resolved into Token; false
// (reported) for a BIT variable.
bool TranslateRegister() {
  const std::string operand = Token;
  ResolveOperand(1, operand);
  if (CurrentOperand.Type == OperandType::Bit) {
    ReportError(ErrorKind::Message, "BIT type variables are not compatible with this mnemonic");
    return false;
  }
  Token = ResolvedOperandText(operand);
  return true;
}

void TranslateFileRegister() {
  GetOperandToken();
  if (!TranslateRegister()) return;
  if (SkipSpaces() == ',') ++ScanPosition;
}

// The text after the comma of a bit operand; false after an error.
bool TranslateBitPart(const std::string& part, std::string& text) {
  if (!part.empty() && IsDigitStart(static_cast<unsigned char>(part[0]))) {
    text = std::to_string(ParseNumber(part) & 255);
    return true;
  }
  if (part == "C" || part == "Z" || part == "DC" || part == "OV") {
    text = part;
    return true;
  }
  if (FindVariable(0, part)) {
    if (CurrentOperand.Type != OperandType::Number) {
      ReportError(ErrorKind::Message, "Cannot assign a variable as a BIT");
      return false;
    }
    text = CurrentOperand.AsmName;
    return true;
  }
  text = part;  // a bit name for the assembler
  return true;
}

void TranslateBit() {
  GetOperandToken();
  const std::string operand = Token;
  ResolveOperand(1, operand);
  const int type = CurrentOperand.Type;
  if (type == OperandType::Bit) {
    Token = CurrentOperand.AsmName + "," + std::to_string(CurrentOperand.Attribute);
    SkipSpaces();
    return;
  }
  // Any other operand (a label, an array ...) is passed on for the
  // assembler to judge, instead of being dropped.
  RegisterText = ResolvedOperandText(operand);
  if (SkipSpaces() != ',') {
    ReportError(ErrorKind::CommaMissing);
    return;
  }
  ++ScanPosition;
  GetToken();
  BitText = Token;
  std::string bit;
  if (!TranslateBitPart(BitText, bit)) return;
  Token = RegisterText + "," + bit;
  SkipSpaces();
}

// The rest of the statement as written. Text in double quotes is copied
// whole (a quoted file name stays a file name, and a ':' inside it does not
// end the statement).
std::string RestAsWritten() {
  SkipSpaces();
  std::string rest;
  bool quoted = false;
  while (ScanPosition < LineLength) {
    const char c = OriginalChar(ScanPosition);
    if (!quoted && IsEndOfStatement(static_cast<unsigned char>(c))) break;
    if (c == '"') quoted = !quoted;
    rest += c;
    ++ScanPosition;
  }
  return rest;
}

// Directives that copy the rest of the statement behind their name.
void EmitDirectiveWithRest(const char* prefix) {
  Token = RestAsWritten();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return;
  }
  EmitLine(prefix + Token);
}

}  // namespace

bool ReadRegisterOperand(std::string& text) {
  GetOperandToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  if (!TranslateRegister()) return false;
  text = Token;
  return true;
}

void TranslateMnemonicOperand(int mode) {
  if (mode == TranslatorMode::Literal) {
    TranslateLiteral();
  } else if (mode == TranslatorMode::FileRegister) {
    TranslateFileRegister();
  } else {
    TranslateBit();
  }
}

void CompileErrorDirective() {
  if (SkipSpaces() != '"') {
    ReportError(ErrorKind::Message, "Missing quotes");
    return;
  }
  ++ScanPosition;
  std::string text;
  while (ScanPosition < LineLength && OriginalChar(ScanPosition) != '"') {
    text += OriginalChar(ScanPosition);
    ++ScanPosition;
  }
  if (ScanPosition < LineLength) ++ScanPosition;  // past the closing quote
  EmitLine("\tError \"Line[" + std::to_string(WorkLineIndex + 1) + "] " + text + "\"");
}

void CompileIncludeDirective() { EmitDirectiveWithRest("\t#Include "); }
void CompileIfDirective() { EmitDirectiveWithRest("\tif "); }
void CompileElseDirective() { EmitLine("\telse"); }
void CompileEndifDirective() { EmitLine("\tendif"); }
void CompileWhileDirective() { EmitDirectiveWithRest("\twhile "); }
void CompileEndwDirective() { EmitLine("\tendw"); }
void CompileIfdefDirective() { EmitDirectiveWithRest("\tifdef "); }
void CompileIfndefDirective() { EmitDirectiveWithRest("\tifndef "); }
void CompileDefineDirective() { EmitDirectiveWithRest("\t#define "); }
// The assembler knows the removal only by its directive name with the
// leading '#', as it knows #define.
void CompileUndefineDirective() { EmitDirectiveWithRest("\t#undefine "); }
