// Statements that are not compiled: the statement word names an assembler
// macro of the library and the rest of the statement becomes its operands,
// in the case as written.
#include <cctype>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/jumps_calls.h"

namespace {

// The operands as the assembler knows them: a variable's name becomes its
// assembler name (one-letter names take a leading underscore); anything
// else is copied as written.
std::string OperandsAsAssemblerNames(const std::string& rest) {
  std::string out;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t comma = rest.find(',', start);
    if (comma == std::string::npos) comma = rest.size();
    std::string operand = rest.substr(start, comma - start);
    const std::size_t first = operand.find_first_not_of(" \t");
    const std::size_t last = operand.find_last_not_of(" \t");
    if (first != std::string::npos) {
      std::string word = operand.substr(first, last - first + 1);
      std::string upper = word;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const bool name = IsAlpha(static_cast<unsigned char>(upper[0])) &&
                        upper.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::string::npos;
      if (name && FindVariable(0, upper)) {
        std::string asm_name = CurrentOperand.AsmName;
        // A bit stands for its byte and bit number, two macro arguments.
        if (CurrentOperand.Type == OperandType::Bit) asm_name += "," + std::to_string(CurrentOperand.Attribute & 255);
        operand = operand.substr(0, first) + asm_name + operand.substr(last + 1);
      }
    }
    out += operand;
    if (comma == rest.size()) break;
    out += ',';
    start = comma + 1;
  }
  return out;
}

// The macro line: the prefix, then the operands with their variables by
// their assembler names.
void EmitWithOperands(const std::string& prefix) {
  GetPassThroughOperands();
  EmitLine(prefix + OperandsAsAssemblerNames(Token));
}

}  // namespace

void CompileLgoto() {
  GetPassThroughOperands();
  EmitGotoLabel(Token);
}

void CompileTgoto() { EmitWithOperands("\tt@g "); }
void CompileBrset() { EmitWithOperands("\tBrset "); }
void CompileBrclr() { EmitWithOperands("\tBrclr "); }

// NUM_WREG ... RETURN_BIT: the macro is the statement word in lower case.
void CompileTypedMacro() {
  std::string name = StatementWord;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EmitWithOperands("\t" + name + " ");
}
