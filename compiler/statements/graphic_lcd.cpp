// The graphic LCD statements and functions: PLOT and UNPLOT y, x set and
// clear a pixel (y 0-63 from the top, x 0-127 from the left), LCDWRITE
// page, x, [bytes] writes bytes of eight pixel rows from a position on,
// and the functions PIXEL y, x (1 when the pixel is set) and LCDREAD page, x
// (the byte there). They call the library's graphic driver, on the 14-bit
// core only.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/statements/functions.h"
#include "compiler/statements/output_items.h"

namespace {

using functions::Argument;

// The graphic routines exist in the 14-bit library only, and only a
// graphic module has pixels.
bool GraphicRefused(const std::string& word) {
  if (DeviceInfo.Core != 14) {
    ReportError(ErrorKind::Message, word + " is supported on 14-bit core devices only");
    return true;
  }
  if (LCD_TYPE != 1) {
    ReportError(ErrorKind::Message, word + " needs DECLARE LCD_TYPE GRAPHIC");
    return true;
  }
  return false;
}

void DeclareGraphicWork() {
  functions::DeclareWork({"GEN", "PP0", "PP0H", "PP4", "PP4H", "PP5", "PP6", "PP6H"});
}

// y (or the page) into GEN, then x into W; false after an error. y waits
// in GEN while x is worked out: a routine x calls (PIXEL, LCDREAD, a pin's
// routine) may use GEN.
bool LoadPosition() {
  Argument first;
  if (!functions::ReadArgument(first, true)) return false;
  functions::ArgumentToW(first);
  StoreWToByte("GEN");
  if (SkipSpaces() != ',') {
    ReportError(ErrorKind::CommaMissing);
    return false;
  }
  ++ScanPosition;
  const Held y = Held{}.Add({"GEN"});
  SkipSpaces();
  const int start = ScanPosition;
  Argument second;
  if (!functions::ReadArgument(second, true)) return false;
  if (second.expression) {
    CompileExpressionHolding(OperandType::Wreg, "NONE", y);
    return true;
  }
  if (second.kind == OperandType::ByteArray &&
      functions::ElementHolding(start, second.word, OperandType::Wreg, "NONE", y)) {
    return true;
  }
  functions::ArgumentToW(second);
  return true;
}

// A function's result comes back in W.
void GraphicFunction(const char* word, const char* routine, uint8_t LibraryRequestFlagSet::*request, int k,
                     const std::string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  if (GraphicRefused(word)) return;
  DeclareGraphicWork();
  if (!LoadPosition()) return;
  LibraryRequestFlags.*request = 1;
  EmitCallLabel(routine);
  SkipSpaces();
  functions::StoreResult(k, n, b, "PP6H", false, false);
  CurrentOperand.Type = type_at_entry;
}

}  // namespace

void CompilePlot(int plot) {
  EchoSourceLine();
  if (GraphicRefused(plot ? "PLOT" : "UNPLOT")) return;
  DeclareGraphicWork();
  if (!LoadPosition()) return;
  LibraryRequestFlags.LCD_PLOT = 1;
  EmitCallLabel(plot ? "plot@" : "unplot@");
}

void CompileLcdwrite() {
  EchoSourceLine();
  if (GraphicRefused("LCDWRITE")) return;
  DeclareGraphicWork();
  DeclareSystemVariable("PP2");
  if (!LoadPosition()) return;
  LibraryRequestFlags.LCD_GETPOS = 1;
  EmitCallLabel("gl@pos");
  if (SkipSpaces() != ',') return ReportError(ErrorKind::CommaMissing);
  ++ScanPosition;
  if (SkipSpaces() != '[') return ReportError(ErrorKind::OpenBracketMissing);
  ++ScanPosition;
  LibraryRequestFlags.LCD_PUTBYTE = 1;
  OutputItemContext ctx;
  for (;;) {
    bool ok = true;
    if (!LoadCharacterValue(ctx, "LCDWRITE", "PP2", ok)) {
      if (!ok) return;
      LoadByteToW("PP2");
    }
    EmitCallLabel("lcd@wr");
    const int c = SkipSpaces();
    ++ScanPosition;
    if (c == ']') return;
    if (c != ',') return ReportError(c == 0 ? ErrorKind::CloseBracketMissing : ErrorKind::CommaMissing);
  }
}

void CompilePixelFunction(int k, const std::string& n, int b) {
  GraphicFunction("PIXEL", "pixel@", &LibraryRequestFlagSet::LCD_PIXEL_REQ, k, n, b);
}

void CompileLcdreadFunction(int k, const std::string& n, int b) {
  GraphicFunction("LCDREAD", "rd@byte", &LibraryRequestFlagSet::LCD_READBYTE, k, n, b);
}
