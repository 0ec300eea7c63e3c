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
void EmitWithOperands(const std::string& prefix, int operands) {
  GetPassThroughOperands(operands);
  EmitLine(prefix + OperandsAsAssemblerNames(Token));
}

}  // namespace

void CompileLgoto() {
  GetPassThroughOperands(1);
  EmitGotoLabel(Token);
}

// State, register, bit and label; register, bit and label (a bit variable
// stands for the register and the bit).
void CompileTgoto() { EmitWithOperands("\tt@g ", 4); }
void CompileBrset() { EmitWithOperands("\tBrset ", 3); }
void CompileBrclr() { EmitWithOperands("\tBrclr ", 3); }

namespace {

// The parameters of a conversion macro on one side of its name: none for
// W and the return, a register and a bit number for a BIT, one otherwise.
int SideParameters(const std::string& side) {
  if (side == "WREG" || side == "RETURN") return 0;
  return side == "BIT" ? 2 : 1;
}

}  // namespace

// NUM_WREG ... RETURN_BIT: the macro is the statement word in lower case; it
// takes the parameters of its two sides at most.
void CompileTypedMacro() {
  const std::string& word = StatementWord;
  const std::size_t bar = word.find('_');
  const int operands = SideParameters(word.substr(0, bar)) + SideParameters(word.substr(bar + 1));
  std::string name = word;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EmitWithOperands("\t" + name + " ", operands);
}
