// Fallbacks for the statement generators that other parts of the compiler
// do not provide yet. Each is a weak definition: the linker takes the real
// (strong) one wherever it exists, so a statement whose generator is missing
// is refused with a clear error line instead of failing the build.
#include <string>
#include <system_error>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/statement_handlers.h"

#define TWV_WEAK __attribute__((weak))

namespace {
void RefuseUnbuilt() {
  const std::string word = StatementWord.empty() ? std::string("This statement") : StatementWord;
  ReportError(ErrorKind::Message, word + " is not built yet");
}
}  // namespace

TWV_WEAK void CompileRsin() { RefuseUnbuilt(); }
TWV_WEAK void CompileRsin12() { RefuseUnbuilt(); }
TWV_WEAK void CompileBusout() { RefuseUnbuilt(); }
TWV_WEAK void CompileBusin() { RefuseUnbuilt(); }
TWV_WEAK void CompileHbusout() { RefuseUnbuilt(); }
TWV_WEAK void CompileHbusin() { RefuseUnbuilt(); }
TWV_WEAK void CompileDtmfout() { RefuseUnbuilt(); }
TWV_WEAK void CompileFreqout() { RefuseUnbuilt(); }
TWV_WEAK void CompileHrsin() { RefuseUnbuilt(); }
TWV_WEAK void CompileOwin() { RefuseUnbuilt(); }
TWV_WEAK void CompileOwout() { RefuseUnbuilt(); }
TWV_WEAK void CompileSound() { RefuseUnbuilt(); }
TWV_WEAK void CompileShiftin() { RefuseUnbuilt(); }
TWV_WEAK void CompileShiftout() { RefuseUnbuilt(); }
TWV_WEAK void CompileStr() { RefuseUnbuilt(); }
TWV_WEAK void CompileSerin() { RefuseUnbuilt(); }
TWV_WEAK void CompileSerout() { RefuseUnbuilt(); }
