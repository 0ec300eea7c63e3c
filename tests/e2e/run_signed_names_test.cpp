// A sign written before a name works on the name's value wherever an
// operand is read. Before a constant's name it works as before the number
// the name stands for (-KP of a KP of 6 is 250, as -6 is; -KT of a KT of
// -300 is 300); before a variable it is code that negates the variable,
// where the statement takes a value; an operand that takes no value (FOR's
// end, a pin of INPUT) refuses the sign at its line rather than drop it.
// FOR's start is the value its assignment stores: FOR W = -6 starts W at
// 65530, as W = -6 does. Each program runs on the simulated chip; the
// expected values come from what the BASIC means.
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/sim/peripherals.h"

namespace {

using Lines = std::vector<std::string>;

// KP is 6, KT -300, KQ -65 (so -KQ is 65, $41), KM -3 (so -KM is the pin 3).
const Lines kConstants = {"SYMBOL KP = 6", "SYMBOL KT = 0 - 300", "KQ CON 0 - 65", "DIM KM AS 0 - 3"};

Lines Source(const std::string& device, const Lines& body) {
  Lines source = {"DEVICE " + device};
  source.insert(source.end(), kConstants.begin(), kConstants.end());
  source.insert(source.end(), body.begin(), body.end());
  source.push_back("END");
  return source;
}

std::string RefusedAt(int line, const std::string& message) {
  return "Error at Line [" + std::to_string(line) + "]\tIn file [PROG.BAS]\t\t*** " + message + "! ***";
}

// The first line of a body, counted in the source Source makes of it.
constexpr int kFirstBodyLine = 6;

}  // namespace

// Each FOR head counts its passes into a word of its own; the passes are
// those from the value the start's assignment stores up to the end.
TEST_F(ProgramTest, ASignedStartBeginsAForLoopWhereItsAssignmentWould) {
  struct Row {
    std::string head;
    long passes;
  };
  const std::vector<Row> rows = {
      {"FOR W = -6 TO 65534", 5},          // 65530 ... 65534
      {"FOR W = -KP TO 65534", 5},         // the same, named
      {"FOR B = -KP TO 252", 3},           // 250 ... 252
      {"FOR W = -KT TO 302", 3},           // 300 ... 302
      {"FOR W = ~KP TO 65534", 6},         // ~6 is 65529
      {"FOR B = ~5 TO 251", 2},            // 250, 251
      {"FOR W = -(KP) TO 65534", 5},       // the sign before parentheses
      {"FOR B = -KQ TO 66", 2},            // 65, 66
      {"FOR W = KT TO 65237", 2},          // a named negative: 65236, 65237
      {"FOR W = -X TO 65533", 3},          // X = 5: -X is the word 65531
      {"FOR W = -KP TO 65520 STEP -5", 3}, // 65530, 65525, 65520
  };
  Lines body = {"DIM W AS WORD", "DIM B AS BYTE", "DIM X AS BYTE", "X = 5"};
  std::vector<std::pair<std::string, long>> expected;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string n = "N" + std::to_string(i);
    body.insert(body.begin(), "DIM " + n + " AS WORD");
    body.insert(body.end(), {n + " = 0", rows[i].head, n + " = " + n + " + 1", "NEXT"});
    expected.emplace_back(n, rows[i].passes);
  }
  for (const std::string device : {"1QP16", "1QC03", "1QD04"}) {
    const ProgramRun run = Run(Source(device, body), {.max_cycles = 2'000'000});
    EXPECT_TRUE(run.Holds(expected)) << device;
  }
}

// POKE's address and value, PEEK's address and EWRITE's and EREAD's
// addresses given by signed names; a signed variable as POKE's value is
// the value negated.
TEST_F(ProgramTest, SignedNamesAreTheValuesTheyMakeInPokePeekAndTheEeprom) {
  for (const std::string device : {"1QC03", "1QD04"}) {
    const ProgramRun run = Run(Source(device, {"DIM X AS BYTE", "DIM R AS BYTE", "DIM S AS BYTE", "DIM E AS BYTE",
                                               "X = 5", "POKE $40, -KP", "POKE -KQ, 9", "POKE $42, -X",
                                               "POKE $43, -(KP)", "POKE $44, ~X", "R = PEEK -KQ",
                                               "EWRITE -KP, [77]", "EWRITE -KQ, [78]", "S = EREAD -KP",
                                               "E = EREAD 65"}));
    ASSERT_TRUE(run.Holds({{"R", 9}, {"S", 77}, {"E", 78}})) << device;
    EXPECT_EQ(run.chip->Peek(0x40), 250) << device;
    EXPECT_EQ(run.chip->Peek(0x41), 9) << device;
    EXPECT_EQ(run.chip->Peek(0x42), 251) << device;
    EXPECT_EQ(run.chip->Peek(0x43), 250) << device;
    EXPECT_EQ(run.chip->Peek(0x44), 250) << device;
    EXPECT_EQ(run.chip->eeprom().Data(250), 77) << device;
    EXPECT_EQ(run.chip->eeprom().Data(65), 78) << device;
  }
}

// A pin given by a signed name is the pin its value makes: -KM is pin 3,
// and -KP (250) is no pin, refused as HIGH 250 is, by every statement that
// takes a pin.
TEST_F(ProgramTest, APinGivenByASignedNameIsThePinItsValueMakes) {
  for (const std::string device : {"1QC03", "1QD04"}) {
    const ProgramRun run = Run(Source(device, {"LOW PORTB.3", "HIGH -KM", "HIGH 2", "LOW -(KM) - 1"}));
    ASSERT_TRUE(run.Holds({})) << device;
    EXPECT_TRUE(run.chip->ports().Level('B', 3)) << device;
    EXPECT_FALSE(run.chip->ports().Level('B', 2)) << device;
  }
  const Lines refused = {"HIGH -KP",
                         "LOW -KP",
                         "TOGGLE -KP",
                         "INPUT -KP",
                         "OUTPUT -KP",
                         "PULSOUT -KP, 100",
                         "SOUND -KP, [60, 10]",
                         "FREQOUT -KP, 10, 1000",
                         "SEROUT -KP, 84, [1]",
                         "R = COUNTER -KP, 10",
                         "R = PULSIN -KP, 1"};
  for (const std::string& statement : refused) {
    KitRun build = Build(Source("1QC03", {"DIM R AS WORD", statement}));
    EXPECT_TRUE(HasBlock(build.Lines(".TWE"), {"ERROR", RefusedAt(kFirstBodyLine + 1, "PIN number must be 0 to 15")}))
        << statement << "\n"
        << build.Dump();
  }
}

// A signed variable where the statement takes an operand as it stands, no
// value: refused at its line, not taken without its sign.
TEST_F(ProgramTest, ASignBeforeAVariableIsRefusedWhereNoValueIsTaken) {
  const std::string sign_refused = RefusedAt(
      kFirstBodyLine + 2,
      "The sign before ' X ' asks for a value worked out, which this operand cannot be: give it a variable that holds "
      "the value");
  const std::vector<std::pair<Lines, std::string>> rows = {
      {{"FOR B = 0 TO -X", "NEXT"}, sign_refused},
      {{"FOR B = 9 TO 0 STEP -~X", "NEXT"}, sign_refused},
      {{"POKE -X, 5"}, sign_refused},
      {{"INPUT -X"},
       "Error at Line [" + std::to_string(kFirstBodyLine + 2) +
           "]\tIn file [PROG.BAS]\t*** Expressions not supported as a PIN declaration! ***"},
  };
  for (const auto& [statements, message] : rows) {
    Lines body = {"DIM B AS BYTE", "DIM X AS BYTE"};
    body.insert(body.end(), statements.begin(), statements.end());
    KitRun build = Build(Source("1QC03", body));
    EXPECT_EQ(build.result.exit_code, 1) << statements[0];
    EXPECT_TRUE(HasBlock(build.Lines(".TWE"), {"ERROR", message})) << statements[0] << "\n" << build.Dump();
  }
}

// A macro argument with a sign is the signed constant, in the width its
// value is written in: -KP the 8-bit 250, -300 and -KT 16-bit numbers.
TEST_F(ProgramTest, ASignedMacroArgumentIsTheConstantItMakes) {
  for (const std::string device : {"1QA01", "1QC03", "1QD04"}) {
    const ProgramRun run =
        Run(Source(device, {"MACRO_PARAMS ON", "DIM R AS WORD", "DIM Q AS WORD", "DIM S AS WORD", "DIM U AS WORD",
                            "SETW MACRO P1, P2", "@ if PRM_1 == NUM8", "@ movlw P1", "@ movwf P2", "@ clrf P2 + 1",
                            "@ else", "@ movlw high (P1)", "@ movwf P2 + 1", "@ movlw low (P1)", "@ movwf P2",
                            "@ endif", "ENDM", "SETW -KP, _R", "SETW -300, _Q", "SETW -KT, _S", "SETW ~KP, _U"}));
    EXPECT_TRUE(run.Holds({{"R", 250}, {"Q", 65236}, {"S", 300}, {"U", 249}})) << device;
  }
}
