// Statements that are not compiled: the statement word names an assembler
// macro of the library and the rest of the statement becomes its operands,
// in the case as written.
#include <cctype>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/emit/jumps_calls.h"

namespace {
void EmitWithRest(const std::string& prefix) {
  GetRestOfStatement();
  EmitLine(prefix + Token);
}
}  // namespace

void CompileLgoto() {
  GetRestOfStatement();
  EmitGotoLabel(Token);
}

void CompileTgoto() { EmitWithRest("\tt@g "); }
void CompileBrset() { EmitWithRest("\tBrset "); }
void CompileBrclr() { EmitWithRest("\tBrclr "); }

// NUM_WREG ... RETURN_BIT: the macro is the statement word in lower case.
void CompileTypedMacro() {
  std::string name = StatementWord;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EmitWithRest("\t" + name + " ");
}
