// Instruction statements and assembler directives written in a BASIC
// program, built by the kit and run on the simulated chip of every core: the
// operands reach the variables the program names, and the directives steer
// what the assembler keeps.
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"

namespace {

const char* const kEveryCore[] = {"1QA01", "1QP16", "1QB02", "1QC03", "1QD04"};

struct Row {
  std::string name;
  std::vector<const char*> devices;
  std::vector<std::string> body;
  std::vector<std::pair<std::string, long>> expected;
};

}  // namespace

class MnemonicsRunTest : public ProgramTest {};

// One-letter names are written with their leading underscore, as every
// statement writes them: written bare, a name such as P or C is one of the
// device include file's bit names (a number) and the instruction changes
// another register. Arrays and longs are reached by their first byte.
TEST_F(MnemonicsRunTest, OperandsReachTheVariablesNamed) {
  // Q = $1234, R[0] = 16, and every other variable a value of its own, so a
  // write that misses shows in two places.
  const std::vector<std::string> head = {"DIM P AS BYTE", "DIM Q AS WORD", "DIM R[3] AS BYTE", "DIM X AS BYTE",
                                         "DIM C AS BYTE", "DIM Y AS BYTE", "P = 5", "Q = 4660", "R[0] = 16",
                                         "R[1] = 17", "R[2] = 18", "X = 9", "C = 40", "Y = 3"};
  const std::vector<std::string> with_long = {"DIM L AS LONG", "L = 65537"};
  std::vector<Row> rows = {
      {"file-register and bit instructions on bytes, words and arrays",
       {std::begin(kEveryCore), std::end(kEveryCore)},
       {"INCF P", "DECF Q", "BSF R, 7", "BCF P, 0", "MOVF R, W", "MOVWF X", "SWAPF C, F", "INCF R, W", "MOVWF Y",
        "END"},
       {{"P", 6 & ~1}, {"Q", 0x1233}, {"R", 16 | 128}, {"X", 16 | 128}, {"C", 0x82}, {"Y", (16 | 128) + 1}}},
      {"a long by its first byte", {"1QB02", "1QC03", "1QD04"},
       {"INCF L", "BSF L, 7", "CLRF X", "DECF X, F", "MOVF L, W", "MOVWF C", "END"},
       {{"L", 65537 + 1 + 128}, {"X", 255}, {"C", 2 + 128}}},
      {"MOVFF between bytes, words, arrays and longs", {"1QD04"},
       {"MOVFF C, P", "MOVFF P, Q", "MOVFF R, X", "MOVFF X, L", "MOVFF Q, R", "END"},
       {{"P", 40}, {"Q", 0x1228}, {"X", 16}, {"L", 65536 + 16}, {"R", 40}, {"C", 40}}},
      {"the 16-bit core's own instructions", {"1QD04"},
       {"BTG P, 0", "BTG R, 1", "RLNCF C, F", "SETF X", "INFSNZ Q, F", "NOP", "END"},
       {{"P", 4}, {"R", 18}, {"C", 80}, {"X", 255}, {"Q", 0x1235}}},
  };
  for (const Row& row : rows) {
    for (const char* device : row.devices) {
      std::vector<std::string> body = head;
      if (std::string(device) != "1QA01" && std::string(device) != "1QP16") {
        body.insert(body.end(), with_long.begin(), with_long.end());
      }
      body.insert(body.end(), row.body.begin(), row.body.end());
      EXPECT_TRUE(Run(ProgramOn(device, body)).Holds(row.expected)) << row.name << " on " << device;
    }
  }
}

// #UNDEFINE removes a name that #DEFINE gave the assembler: the code under
// #IFDEF before it is kept, the one after it is dropped.
TEST_F(MnemonicsRunTest, UndefineRemovesADefinedName) {
  const std::vector<std::string> body = {
      "DIM A AS BYTE", "DIM B AS BYTE", "A = 0", "B = 0", "#DEFINE FAST", "#IFDEF FAST", "A = 1", "#ENDIF",
      "#UNDEFINE FAST", "#IFDEF FAST", "B = 1", "#ELSE", "B = 2", "#ENDIF", "END"};
  for (const char* device : kEveryCore) {
    EXPECT_TRUE(Run(ProgramOn(device, body)).Holds({{"A", 1}, {"B", 2}})) << device;
  }
}

// A BIT variable is no register operand, for MOVFF as for the other
// instructions: refused at its line, and no HEX file is written.
TEST_F(MnemonicsRunTest, BitVariableAsARegisterOperandIsRefused) {
  const KitRun run = Build(ProgramOn("1QD04", {"DIM P AS BYTE", "DIM F AS BIT", "MOVFF F, P", "END"}));
  EXPECT_EQ(run.Lines(".TWE"),
            (std::vector<std::string>{"ERROR", "Error at Line [4]\tIn file [PROG.BAS]\t\t*** BIT type variables are "
                                               "not compatible with this mnemonic! ***"}));
  EXPECT_EQ(run.result.exit_code, 1);
  EXPECT_FALSE(run.Exists(".HEX"));
}
