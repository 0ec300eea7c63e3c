// Fallbacks for the statement generators and services that other parts of
// the compiler provide. Each is a weak definition: the linker takes the real
// (strong) one wherever it exists, so a statement whose generator is missing
// is refused with a clear error line instead of failing the build.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/device_description.h"
#include "compiler/core/errors.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/statement_handlers.h"

#define TWV_WEAK __attribute__((weak))

namespace {
void RefuseUnbuilt() {
  const std::string word = StatementWord.empty() ? std::string("This statement") : StatementWord;
  ReportError(ErrorKind::Message, word + " is not built yet");
}
}  // namespace

TWV_WEAK void CompileOnInterrupt() { RefuseUnbuilt(); }
TWV_WEAK void CompileOnLowInterrupt() { RefuseUnbuilt(); }
TWV_WEAK void CompileOnSoftInterrupt() { RefuseUnbuilt(); }
TWV_WEAK void CompileConfig() { RefuseUnbuilt(); }
TWV_WEAK void CompileContext() { RefuseUnbuilt(); }
TWV_WEAK void CompileOrg() { RefuseUnbuilt(); }
TWV_WEAK void CompileSetOscCal() { RefuseUnbuilt(); }
TWV_WEAK void CompileErrorDirective() { RefuseUnbuilt(); }
TWV_WEAK void CompileIncludeDirective() { RefuseUnbuilt(); }
TWV_WEAK void CompileIfDirective() { RefuseUnbuilt(); }
TWV_WEAK void CompileElseDirective() { RefuseUnbuilt(); }
TWV_WEAK void CompileEndifDirective() { RefuseUnbuilt(); }
TWV_WEAK void CompileDefineDirective() { RefuseUnbuilt(); }
TWV_WEAK void CompileUndefineDirective() { RefuseUnbuilt(); }
TWV_WEAK void CompileIfdefDirective() { RefuseUnbuilt(); }
TWV_WEAK void CompileIfndefDirective() { RefuseUnbuilt(); }
TWV_WEAK void CompileWhileDirective() { RefuseUnbuilt(); }
TWV_WEAK void CompileEndwDirective() { RefuseUnbuilt(); }
TWV_WEAK void CompileSetDefaults() { RefuseUnbuilt(); }
TWV_WEAK void CompileRemarks() { RefuseUnbuilt(); }
TWV_WEAK void CompileDefine() { RefuseUnbuilt(); }
TWV_WEAK void CompileDim() { RefuseUnbuilt(); }
TWV_WEAK void CompileSymbol() { RefuseUnbuilt(); }
TWV_WEAK void CompileEnable() { RefuseUnbuilt(); }
TWV_WEAK void CompileEnd() { RefuseUnbuilt(); }
TWV_WEAK void CompileLet() { RefuseUnbuilt(); }
TWV_WEAK void CompilePortbPullups() { RefuseUnbuilt(); }
TWV_WEAK void CompileAllDigital() { RefuseUnbuilt(); }
TWV_WEAK void CompileBusPrimitive() { RefuseUnbuilt(); }
TWV_WEAK void CompileRefusedStatement() { RefuseUnbuilt(); }
TWV_WEAK void CompileMnemonic() { RefuseUnbuilt(); }
TWV_WEAK void EmitReturn() { RefuseUnbuilt(); }
TWV_WEAK void CompileJump() { RefuseUnbuilt(); }
TWV_WEAK void CompileLgoto() { RefuseUnbuilt(); }
TWV_WEAK void CompileTgoto() { RefuseUnbuilt(); }
TWV_WEAK void CompileBrset() { RefuseUnbuilt(); }
TWV_WEAK void CompileBrclr() { RefuseUnbuilt(); }
TWV_WEAK void CompileTypedMacro() { RefuseUnbuilt(); }
TWV_WEAK void CompileAssignment() { RefuseUnbuilt(); }
TWV_WEAK void CompileIf() { RefuseUnbuilt(); }
TWV_WEAK void CompileWhile() { RefuseUnbuilt(); }
TWV_WEAK void CompileRepeat() { RefuseUnbuilt(); }
TWV_WEAK void CompileFor() { RefuseUnbuilt(); }
TWV_WEAK void CompileGoto() { RefuseUnbuilt(); }
TWV_WEAK void CompileGosub() { RefuseUnbuilt(); }
TWV_WEAK void CompileCall() { RefuseUnbuilt(); }
TWV_WEAK void CompileAsmLine() { RefuseUnbuilt(); }
TWV_WEAK void CompileAsmBlock() { RefuseUnbuilt(); }
TWV_WEAK void CompileDecrement() { RefuseUnbuilt(); }
TWV_WEAK void CompileIncrement() { RefuseUnbuilt(); }
TWV_WEAK void CompileButton() { RefuseUnbuilt(); }
TWV_WEAK void CompileButton12() { RefuseUnbuilt(); }
TWV_WEAK void CompilePrint() { RefuseUnbuilt(); }
TWV_WEAK void CompilePrint12() { RefuseUnbuilt(); }
TWV_WEAK void CompileRsout() { RefuseUnbuilt(); }
TWV_WEAK void CompileRsout12() { RefuseUnbuilt(); }
TWV_WEAK void CompileRsin() { RefuseUnbuilt(); }
TWV_WEAK void CompileRsin12() { RefuseUnbuilt(); }
TWV_WEAK void CompileBusout() { RefuseUnbuilt(); }
TWV_WEAK void CompileBusin() { RefuseUnbuilt(); }
TWV_WEAK void CompileHbusout() { RefuseUnbuilt(); }
TWV_WEAK void CompileHbusin() { RefuseUnbuilt(); }
TWV_WEAK void CompileCls() { RefuseUnbuilt(); }
TWV_WEAK void CompileCursor() { RefuseUnbuilt(); }
TWV_WEAK void CompileClear() { RefuseUnbuilt(); }
TWV_WEAK void CompileCwrite() { RefuseUnbuilt(); }
TWV_WEAK void CompileCerase() { RefuseUnbuilt(); }
TWV_WEAK void CompileEwrite() { RefuseUnbuilt(); }
TWV_WEAK void CompileDtmfout() { RefuseUnbuilt(); }
TWV_WEAK void CompileFreqout() { RefuseUnbuilt(); }
TWV_WEAK void CompileDelayMs() { RefuseUnbuilt(); }
TWV_WEAK void CompileDelayUs() { RefuseUnbuilt(); }
TWV_WEAK void CompileHigh() { RefuseUnbuilt(); }
TWV_WEAK void CompileLow() { RefuseUnbuilt(); }
TWV_WEAK void CompileInput() { RefuseUnbuilt(); }
TWV_WEAK void CompileOutput() { RefuseUnbuilt(); }
TWV_WEAK void CompileHrsout() { RefuseUnbuilt(); }
TWV_WEAK void CompileHrsin() { RefuseUnbuilt(); }
TWV_WEAK void CompileOwin() { RefuseUnbuilt(); }
TWV_WEAK void CompileOwout() { RefuseUnbuilt(); }
TWV_WEAK void CompilePwm() { RefuseUnbuilt(); }
TWV_WEAK void CompilePulsout() { RefuseUnbuilt(); }
TWV_WEAK void CompilePoke() { RefuseUnbuilt(); }
TWV_WEAK void CompileServo() { RefuseUnbuilt(); }
TWV_WEAK void CompileSleep() { RefuseUnbuilt(); }
TWV_WEAK void CompileNap() { RefuseUnbuilt(); }
TWV_WEAK void CompileSound() { RefuseUnbuilt(); }
TWV_WEAK void CompileSet() { RefuseUnbuilt(); }
TWV_WEAK void CompileShiftin() { RefuseUnbuilt(); }
TWV_WEAK void CompileShiftout() { RefuseUnbuilt(); }
TWV_WEAK void CompileStr() { RefuseUnbuilt(); }
TWV_WEAK void CompileSwap() { RefuseUnbuilt(); }
TWV_WEAK void CompileSerin() { RefuseUnbuilt(); }
TWV_WEAK void CompileSerout() { RefuseUnbuilt(); }
TWV_WEAK void CompileToggle() { RefuseUnbuilt(); }
TWV_WEAK void CompileBranch() { RefuseUnbuilt(); }
TWV_WEAK void CompileBranchl() { RefuseUnbuilt(); }
TWV_WEAK void CompileData() { RefuseUnbuilt(); }
TWV_WEAK void CompileCdata14() { RefuseUnbuilt(); }
TWV_WEAK void CompileCdata18() { RefuseUnbuilt(); }
TWV_WEAK void CompileEdata() { RefuseUnbuilt(); }
TWV_WEAK void CompileRead() { RefuseUnbuilt(); }
TWV_WEAK void CompileRestore() { RefuseUnbuilt(); }
TWV_WEAK void CompileLcdwrite() { RefuseUnbuilt(); }
TWV_WEAK void CompileAdin(int, int, const std::string&, int) { RefuseUnbuilt(); }
TWV_WEAK void CompilePulsin(int, int, const std::string&, int) { RefuseUnbuilt(); }
TWV_WEAK void CompilePot(int, int, const std::string&, int) { RefuseUnbuilt(); }
TWV_WEAK void CompileRctime(int, int, const std::string&, int) { RefuseUnbuilt(); }
TWV_WEAK void CompileCounter(int, int, const std::string&, int) { RefuseUnbuilt(); }
TWV_WEAK void CompileRandom(int, int, const std::string&, int) { RefuseUnbuilt(); }
TWV_WEAK void CompileLookup(int, int, const std::string&, int) { RefuseUnbuilt(); }
TWV_WEAK void CompileLookupl(int, int, const std::string&, int) { RefuseUnbuilt(); }
TWV_WEAK void CompileLookdown(int, int, const std::string&, int) { RefuseUnbuilt(); }
TWV_WEAK void CompileLookdownl(int, int, const std::string&, int) { RefuseUnbuilt(); }
TWV_WEAK void CompileDeclare(int) { RefuseUnbuilt(); }
TWV_WEAK void CompilePlot(int) { RefuseUnbuilt(); }

// DEVICE, INCLUDE and comments are needed by every program; their fallbacks
// do what the statements do.
TWV_WEAK void CompileDevice() {
  DeviceInfo.DeviceFound = 1;
  DefaultDevice = 0;
  if (SkipSpaces() == '=') ++ScanPosition;
  GetToken();
  DeviceInfo.DeviceName = Token;
}

TWV_WEAK void CompileInclude() { ScanPosition = LineLength; }

TWV_WEAK void CompileRem() {
  if (CommentEcho == 1) {
    const std::size_t from = static_cast<std::size_t>(ScanPosition > 0 ? ScanPosition - 1 : 0);
    EmitLine(";" + (from < LineOriginal.size() ? LineOriginal.substr(from) : std::string()));
  }
  ScanPosition = LineLength;
}

// Services of the instruction layer and the library writers.
TWV_WEAK void EmitCallLabel(const std::string& label) {
  EmitLine("\tR@B");
  EmitLine("\tCall " + label);
}
TWV_WEAK void EmitGotoLabel(const std::string& label) { EmitLine("\tGoto " + label); }
TWV_WEAK void WriteLibraryFile14() {}
// Without a 12-bit library writer no library file is written; an old one
// from an earlier build must not be assembled in its place.
TWV_WEAK void WriteLibraryFile12() {
  std::error_code ec;
  std::filesystem::remove(CompilerFiles.LibraryIncludePath, ec);
}

// The device description reader: without it no device is known.
TWV_WEAK void ReadDeviceFile() { DeviceInfo.DeviceFound = 0; }
TWV_WEAK void ReadHardwareRegisters() { VariableCount = 0; }

// Numbers: decimal, "$" hexadecimal, "%" binary.
TWV_WEAK int32_t ParseHex(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  uint32_t v = 0;
  for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    v = v * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  return static_cast<int32_t>(v);
}
TWV_WEAK int32_t ParseBinary(const std::string& text) {
  uint32_t v = 0;
  for (char c : text) {
    if (c == ' ') continue;
    if (c != '0' && c != '1') break;
    v = v * 2 + static_cast<uint32_t>(c - '0');
  }
  return static_cast<int32_t>(v);
}
TWV_WEAK int32_t ParseNumber(const std::string& text) {
  int32_t value = 0;
  if (!text.empty() && text[0] == '$') {
    value = ParseHex(text.substr(1));
  } else if (!text.empty() && text[0] == '%') {
    value = ParseBinary(text.substr(1));
  } else {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    uint32_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + static_cast<uint32_t>(text[i] - '0');
    value = static_cast<int32_t>(negative ? 0u - v : v);
  }
  NumberText = std::to_string(value);
  NumberHigh = value >> 8;
  NumberLow = value & 255;
  NumberHighText = std::to_string(NumberHigh);
  NumberLowText = std::to_string(NumberLow);
  return value;
}
// A constant that is a single number; anything more needs the evaluator.
TWV_WEAK int32_t EvaluateConstant() {
  SkipSpaces();
  GetToken();
  const int32_t value = ParseNumber(Token);
  ++ScanPosition;
  return value;
}


// Expressions: without the expression compiler every operand counts as one.
TWV_WEAK int CountOperands() { return 1; }
TWV_WEAK void CompileExpression(int, const std::string&, int) {
  ReportError(ErrorKind::Message, "Expressions are not built yet");
}
TWV_WEAK void LoadArrayElement(int, const std::string&, int) {
  ReportError(ErrorKind::Message, "Array elements are not built yet");
}

// A fresh "Tw@lab" label with bank reset (the loop code gives the real one).
TWV_WEAK void EmitUniqueLabel() {
  ++UniqueLabelCounter;
  UniqueLabelName = "Tw@lab" + std::to_string(UniqueLabelCounter);
  EmitLabelWithBankReset(UniqueLabelName);
}
