// Programs compiled by the kit and run on the simulated chip: the values they
// compute, on one code page (1QB02), four code pages and banks (1QC03), the
// 12-bit core (1QA01) and the 16-bit core (1QD04); variables outside bank 0
// also on the banked 12-bit 1QP16.
#include "tests/e2e/program_run.h"

namespace {

using Values = std::vector<std::pair<std::string, long>>;

struct Row {
  std::string name;
  std::string device;
  std::vector<std::string> body;  // after the DEVICE line
  Values expected;
  std::string gap;  // non-empty: known wrong result, noted instead of failing
};

struct Program {
  std::string name;
  std::vector<std::string> body;
  Values expected;
};

// Every program on each of the four kinds of device.
std::vector<Row> OnEveryDevice(const std::vector<Program>& programs) {
  std::vector<Row> rows;
  for (const Program& p : programs)
    for (const char* device : {"1QB02", "1QC03", "1QA01", "1QD04"}) rows.push_back({p.name, device, p.body, p.expected, ""});
  return rows;
}

void CheckRows(KitTest& test, const std::vector<Row>& rows, KnownGaps& gaps) {
  for (const Row& row : rows) {
    std::vector<std::string> source = {"DEVICE " + row.device};
    source.insert(source.end(), row.body.begin(), row.body.end());
    const ProgramRun run = RunProgram(test, source);
    TWV_CHECK_ROW(gaps, row.name + " on " + row.device, row.gap, run.Holds(row.expected));
  }
}

}  // namespace

class RunTest : public ProgramTest {};

TEST_F(RunTest, ByteAndWordArithmeticAtTheWrapPoints) {
  const std::vector<Program> programs = {
      {"byte + - * / //",
       {"DIM A AS BYTE", "DIM B AS BYTE", "DIM C AS BYTE", "DIM D AS BYTE", "DIM E AS BYTE", "DIM F AS BYTE",
        "A = 200", "B = A + 100", "C = A - 201", "D = A * 3", "E = A / 7", "F = A // 7", "END"},
       {{"A", 200}, {"B", 44}, {"C", 255}, {"D", 88}, {"E", 28}, {"F", 4}}},
      {"word + - * /",
       {"DIM W1 AS WORD", "DIM W2 AS WORD", "DIM W3 AS WORD", "DIM W4 AS WORD", "DIM W5 AS WORD",
        "W1 = 65535", "W2 = W1 + 2", "W3 = W2 - 3", "W4 = W1 / 255", "W5 = W4 * 300", "END"},
       {{"W1", 65535}, {"W2", 1}, {"W3", 65534}, {"W4", 257}, {"W5", 11564}}},
      {"byte and word mixed",
       {"DIM A AS BYTE", "DIM W AS WORD", "DIM V AS WORD", "A = 250", "W = A + 10", "V = W * A", "A = V", "END"},
       {{"W", 260}, {"V", 65000}, {"A", 232}}},
      {"word / and // by a large divisor",
       {"DIM W1 AS WORD", "DIM W2 AS WORD", "DIM Q AS WORD", "DIM R AS WORD", "W1 = 65535", "W2 = 40000",
        "Q = W1 / W2", "R = W1 // W2", "END"},
       {{"Q", 1}, {"R", 25535}}},
      // A 32-bit product divided by a divisor above 32767: the remainder
      // shifts past 16 bits on the way.
      {"DIV32 by a large divisor",
       {"DIM A AS WORD", "DIM B AS WORD", "DIM P AS WORD", "DIM Q AS WORD", "DIM R AS WORD", "A = 65535",
        "B = 32769", "P = A * B", "Q = DIV32 A", "A = 60000", "B = 50000", "P = A * B", "B = 50001",
        "R = DIV32 B", "END"},
       {{"Q", 32769}, {"R", 3000000000L / 50001}}},
      {"byte subtracted into a word", {"DIM A AS BYTE", "DIM B AS BYTE", "DIM W AS WORD", "A = 3", "B = 5", "W = A - B", "END"},
       {{"W", 65534}}},
  };
  KnownGaps gaps;
  CheckRows(*this, OnEveryDevice(programs), gaps);
  TWV_SKIP_IF_GAPS(gaps);
}

TEST_F(RunTest, IfElseForAndGosub) {
  const std::vector<Program> programs = {
      {"IF taken",
       {"DIM A AS BYTE", "DIM B AS BYTE", "A = 200", "IF A > 100 THEN", "B = 1", "ELSE", "B = 2", "ENDIF", "END"},
       {{"B", 1}}},
      {"ELSE taken",
       {"DIM A AS BYTE", "DIM B AS BYTE", "A = 50", "IF A > 100 THEN", "B = 1", "ELSE", "B = 2", "ENDIF", "END"},
       {{"B", 2}}},
      {"word compares",
       {"DIM W AS WORD", "DIM B AS BYTE", "W = 300", "B = 0", "IF W >= 300 THEN B = B + 1", "IF W < 256 THEN B = B + 2",
        "IF W <> 301 THEN B = B + 4", "END"},
       {{"B", 5}}},
      {"FOR with a byte counter",
       {"DIM I AS BYTE", "DIM S AS BYTE", "S = 0", "FOR I = 1 TO 10", "S = S + I", "NEXT", "END"},
       {{"S", 55}, {"I", 11}}},
      {"FOR with STEP and a word sum",
       {"DIM I AS BYTE", "DIM S AS WORD", "S = 0", "FOR I = 0 TO 250 STEP 50", "S = S + I", "NEXT", "END"},
       {{"S", 750}}},
      {"GOSUB and RETURN",
       {"DIM A AS BYTE", "DIM B AS BYTE", "A = 1", "GOSUB TWICE", "GOSUB TWICE", "B = A + 1", "END",
        "TWICE:", "A = A * 2", "RETURN"},
       {{"A", 4}, {"B", 5}}},
  };
  KnownGaps gaps;
  CheckRows(*this, OnEveryDevice(programs), gaps);
  TWV_SKIP_IF_GAPS(gaps);
}

// A variable outside bank 0, used in a loop condition and in an IF inside a
// subroutine. Bank 1 starts at $A0 on 1QC03, at $30 on 1QP16 and at $120 on
// 1QD04 (1QB02 and 1QA01 have RAM in bank 0 only).
TEST_F(RunTest, VariablesOutsideBankZero) {
  auto loop = [](const std::string& at) {
    return std::vector<std::string>{"DIM A AS BYTE AT " + at, "DIM B AS BYTE", "B = 0", "A = 0", "WHILE A < 10",
                                    "B = B + 2", "A = A + 1", "WEND", "IF A = 10 THEN B = B + 1", "END"};
  };
  auto subroutine = [](const std::string& at) {
    return std::vector<std::string>{"DIM A AS BYTE AT " + at, "DIM B AS BYTE", "B = 0", "A = 5", "GOSUB SUB1",
                                    "B = B + 1", "END", "SUB1:", "IF A > 3 THEN B = 10", "RETURN"};
  };
  const std::vector<Row> rows = {
      {"WHILE on a bank-1 counter", "1QC03", loop("$A0"), {{"A", 10}, {"B", 21}}, ""},
      {"WHILE on a bank-1 counter", "1QP16", loop("$30"), {{"A", 10}, {"B", 21}}, ""},
      {"WHILE on a bank-1 counter", "1QD04", loop("$120"), {{"A", 10}, {"B", 21}}, ""},
      {"IF on a bank-1 variable in a GOSUB", "1QC03", subroutine("$A0"), {{"B", 11}}, ""},
      {"IF on a bank-1 variable in a GOSUB", "1QP16", subroutine("$30"), {{"B", 11}}, ""},
      {"IF on a bank-1 variable in a GOSUB", "1QD04", subroutine("$120"), {{"B", 11}}, ""},
  };
  KnownGaps gaps;
  CheckRows(*this, rows, gaps);
  TWV_SKIP_IF_GAPS(gaps);
}

// A bit copied between bytes in any two banks (the access bank and shared
// RAM included), with a third bank selected just before: each copy tests
// the source in its own bank, whatever bank the destination needs. Also
// through a BIT variable the compiler places, and between a bit and a byte.
TEST_F(RunTest, BitCopiesBetweenBanks) {
  struct Device {
    const char* name;
    std::vector<int> addresses;  // one or more a bank; Z takes one the copy does not use
  };
  const std::vector<Device> devices = {
      {"1QD04", {0x10, 0x90, 0x120, 0x230, 0x330}}, {"1QC03", {0x20, 0xA0, 0x120, 0x190}},
      {"1QN15", {0x20, 0xA0, 0x120}},              {"1QP16", {0x08, 0x10, 0x30, 0x50, 0x70}},
      {"1QB02", {0x0C, 0x30, 0x40}},                {"RQN13", {0x20, 0x40, 0x50}}};
  for (const Device& device : devices) {
    const std::vector<int>& a = device.addresses;
    for (const int s : a) {
      for (const int d : a) {
        if (s == d) continue;
        int z = 0;
        for (const int other : a) z = other != s && other != d ? other : z;
        for (const int set : {0, 1}) {
          const ProgramRun run =
              Run({std::string("DEVICE ") + device.name, "DIM SB AS BYTE AT " + std::to_string(s),
                   "DIM TB AS BYTE AT " + std::to_string(d), "DIM Z AS BYTE AT " + std::to_string(z),
                   "DIM SF AS SB.7", "DIM DF AS TB.1", "DIM XF AS BIT", "DIM YF AS BIT", "DIM WF AS BIT",
                   "SB = " + std::string(set ? "128" : "127"), "TB = " + std::string(set ? "0" : "255"),
                   "XF = " + std::string(set ? "0" : "1"), "Z = 1", "DF = SF", "Z = 2", "XF = SF", "Z = 3",
                   "YF = DF", "Z = 4", "WF = SB", "SB = 9", "Z = DF", "END"});
          EXPECT_TRUE(run.Holds({{"TB", set ? 2 : 253}, {"XF", set}, {"YF", set}, {"WF", 1 - set}, {"Z", set}}))
              << device.name << ": from " << s << " to " << d << ", bank of " << z << " selected, bit " << set;
        }
      }
    }
  }
}

// Variables placed by the program at the first RAM addresses: the compiler's
// own bytes (here the divide's work variables and a word) go around them.
TEST_F(RunTest, PlacedVariablesKeepTheirBytes) {
  const std::vector<std::string> body = {"DIM A AS BYTE AT {0}", "DIM B AS WORD AT {1}", "DIM W AS WORD",
                                         "DIM Q AS WORD", "A = 77", "B = 4660", "W = 50000", "Q = W / 7",
                                         "Q = Q // 1000", "END"};
  struct Place {
    const char* device;
    const char* a;
    const char* b;
  };
  for (const Place& p : {Place{"1QB02", "$0C", "$0E"}, Place{"1QC03", "$20", "$22"}, Place{"1QA01", "$07", "$13"},
                         Place{"1QD04", "$00", "$02"}}) {
    std::vector<std::string> source = {std::string("DEVICE ") + p.device};
    for (std::string line : body) {
      if (const auto at = line.find("{0}"); at != std::string::npos) line.replace(at, 3, p.a);
      if (const auto at = line.find("{1}"); at != std::string::npos) line.replace(at, 3, p.b);
      source.push_back(line);
    }
    const ProgramRun run = Run(source);
    EXPECT_TRUE(run.Holds({{"A", 77}, {"B", 4660}, {"W", 50000}, {"Q", (50000 / 7) % 1000}})) << p.device;
  }
}

// A computed jump placed near the end of a 512-word block on the 12-bit
// core, where adding to PCL cannot reach past bit 8: the table moves on and
// the jump still lands on the right entry.
TEST_F(RunTest, BranchNearTheEndOfATwelveBitBlock) {
  for (const char* org : {"$1F0", "$0F8", "$2FA"}) {
    for (int index = 0; index < 4; ++index) {
      const ProgramRun run = Run({"DEVICE 1QP16", "DIM I AS BYTE", "DIM R AS BYTE", "GOTO START",
                                  std::string("ORG ") + org, "START:", "R = 0",
                                  "I = " + std::to_string(index), "BRANCH I, [L0, L1, L2, L3]", "R = 9", "GOTO DONE",
                                  "L0: R = 10", "GOTO DONE", "L1: R = 11", "GOTO DONE", "L2: R = 12", "GOTO DONE",
                                  "L3: R = 13", "DONE:", "END"});
      EXPECT_TRUE(run.Holds({{"R", 10 + index}})) << "ORG " << org << ", index " << index;
    }
  }
}

// The typed macro statements name variables as the assembler knows them:
// one-letter names, words and bits.
TEST_F(RunTest, TypedMacroStatementsReachTheirVariables) {
  for (const char* device : {"1QB02", "1QC03", "1QA01"}) {
    const ProgramRun run = Run({std::string("DEVICE ") + device, "DIM X AS BYTE", "DIM Y AS BYTE", "DIM W AS WORD",
                                "DIM F AS BIT", "NUM_BYTE 5, X", "BYTE_BYTE X, Y", "NUM_WORD 1234, W", "NUM_BIT 1, F",
                                "END"});
    EXPECT_TRUE(run.Holds({{"X", 5}, {"Y", 5}, {"W", 1234}, {"F", 1}})) << device;
  }
}

// A program's own assembler macro called with fewer arguments than it has
// parameters, and with none.
TEST_F(RunTest, MacroCalledWithFewerArguments) {
  for (const char* device : {"1QB02", "1QA01", "1QD04"}) {
    const ProgramRun run = Run({std::string("DEVICE ") + device, "DIM X AS BYTE", "DIM Y AS BYTE", "SETX MACRO P1, P2",
                                "@ movlw P1", "@ movwf _X", "ENDM", "TICK MACRO P1", "@ incf _Y,f", "ENDM", "SETX 5",
                                "TICK", "TICK", "END"});
    EXPECT_TRUE(run.Holds({{"X", 5}, {"Y", 2}})) << device;
  }
}
