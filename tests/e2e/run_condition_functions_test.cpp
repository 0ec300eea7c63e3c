// A function word followed by arithmetic is one operand of a relation, on
// either side, in IF, WHILE and UNTIL, and of the value assigned to an array
// element: READ + 1, INKEY + 1 and RANDOM & 0 are expressions as they are in
// an assignment to a variable, and a function whose argument is a whole
// expression (SIN 60 + 4, READ 1 + 1) takes the arithmetic into it. Every
// form runs on the simulated chip of each core that has the function, with
// its value known from what the BASIC means.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/sim/bus_devices.h"
#include "tests/sim/serial_line.h"

namespace {

using Lines = std::vector<std::string>;
using ChipSetup = std::function<void(sim::Chip&)>;

const std::vector<std::string> kAllCores = {"1QP16", "1QC03", "1QD04"};
const std::vector<std::string> kNo12 = {"1QC03", "1QD04"};

struct Form {
  std::string operand;  // the function word with arithmetic after it
  std::string value;    // what it gives: a number, or a variable `before` sets
  std::vector<std::string> devices;
  Lines before = {};       // tables, settings and reference values
  std::string again = {};  // puts the function's source back before each use
  ChipSetup setup = {};
};

// Each condition once with the operand on the left and once on the right:
// a lone relation (a compare and branch) and one in a chain (its value in
// W), true and false.
Lines ConditionProgram(const Form& f) {
  const std::string& x = f.operand;
  const std::string& v = f.value;
  Lines body = {"DIM R1 AS BYTE", "DIM R2 AS BYTE", "DIM R3 AS BYTE", "DIM R4 AS BYTE", "DIM C AS BYTE",
                "DIM D AS BYTE", "DIM E AS BYTE", "DIM A AS BYTE", "DIM W AS WORD", "DIM V AS WORD"};
  body.insert(body.end(), f.before.begin(), f.before.end());
  body.insert(body.end(), {"R1 = 0", "R2 = 0", "R3 = 0", "R4 = 0", "C = 0", "D = 0", "E = 0"});
  auto again = [&] {
    if (!f.again.empty()) body.push_back(f.again);
  };
  again();
  body.push_back("IF " + x + " = " + v + " THEN R1 = 1");
  again();
  body.push_back("IF " + v + " = " + x + " THEN R2 = 1");
  again();
  body.push_back("IF " + x + " <> " + v + " THEN R3 = 1");
  again();
  body.push_back("IF R1 = 0 OR " + v + " = " + x + " THEN R4 = 1");
  again();
  body.push_back("WHILE " + x + " = " + v + " AND C < 3");
  body.push_back("C = C + 1");
  again();
  body.push_back("WEND");
  again();
  body.push_back("WHILE " + v + " <> " + x);
  body.push_back("C = C + 10");
  again();
  body.push_back("WEND");
  body.push_back("REPEAT");
  body.push_back("D = D + 1");
  again();
  body.push_back("UNTIL " + x + " = " + v);
  body.push_back("REPEAT");
  body.push_back("E = E + 1");
  again();
  body.push_back("UNTIL " + v + " <> " + x + " OR E = 4");
  body.push_back("END");
  return body;
}

const std::vector<std::pair<std::string, long>> kExpected = {{"R1", 1}, {"R2", 1}, {"R3", 0}, {"R4", 1},
                                                             {"C", 3},  {"D", 1},  {"E", 4}};

ChipSetup KeypadWith(std::vector<int> pressed) {
  return [pressed](sim::Chip& chip) { chip.ports().SetInputSource(sim::Keypad(chip, pressed)); };
}

// The I2C memory holds 42 at address 5; the raw reads find the bus set up
// to read from there.
const Lines kSoftwareBus = {"DECLARE SDA_PIN PORTB.4", "DECLARE SCL_PIN PORTB.5"};
const char* const kReadAtFive = "BSTOP : BSTART : BUSOUT $A0 : BUSOUT 5 : BRESTART : BUSOUT $A1";
const char* const kHardwareReadAtFive =
    "HBSTOP : HBSTART : HBUSOUT $A0 : HBUSOUT 5 : HBRESTART : HBUSOUT $A1";

// The memory outlives the runs that use it; its cells keep what the
// test put there, and every use starts the bus afresh.
ChipSetup BusMemory(bool hardware) {
  auto memory = std::make_shared<sim::I2cMemory>();
  memory->Cell(5) = 42;
  return [memory, hardware](sim::Chip& chip) {
    if (hardware) {
      chip.Attach(std::make_unique<sim::Mssp>(chip, *memory));
      return;
    }
    auto& pins = static_cast<sim::I2cPins&>(
        chip.Attach(std::make_unique<sim::I2cPins>(chip, *memory, sim::PinRef{'B', 4}, sim::PinRef{'B', 5})));
    chip.ports().SetInputSource([&pins](char p, int b, uint64_t) { return pins.Level(p, b); });
  };
}

// Each form with the value it gives.
std::vector<Form> Forms() {
  const Lines data = {"DATA 10, 20, 30"};
  const Lines code_table = {"GOTO OVER", "TBL: CDATA 10, 20, 30", "OVER:"};
  const ChipSetup converter = [](sim::Chip& c) { c.adc().SetValue(1, 0x2A5); };
  const ChipSetup pot_charged = [](sim::Chip& c) { c.ports().SetInput('B', 4, true); };
  const ChipSetup uart_bytes = [](sim::Chip& chip) {
    auto& rx = static_cast<sim::UartRx&>(chip.Attach(std::make_unique<sim::UartRx>(chip)));
    for (int i = 0; i < 40; ++i) rx.Arrive('A', 0);
  };
  return {
      // READ without an index reads the next entry; with one, the index is
      // the whole expression after the word.
      {"READ + 1", "11", kNo12, data, "RESTORE"},
      {"READ 1 + 1", "30", kNo12, data, "RESTORE"},
      {"-READ + 25", "15", kNo12, data, "RESTORE"},
      {"(READ 2) * 2", "60", kNo12, data, "RESTORE"},
      {"(READ) * 0", "0", kNo12, data, "RESTORE"},
      {"(READ) + 1", "11", kNo12, data, "RESTORE"},
      {"READ * 2", "20", kNo12, data, "RESTORE"},
      {"INKEY + 1", "7", kAllCores, {}, {}, KeypadWith({6})},
      {"INKEY & 15", "0", kAllCores, {}, {}, KeypadWith({})},
      // RANDOM without a seed gives some value; the arithmetic is what counts.
      {"RANDOM & 0 | 9", "9", kAllCores},
      {"RANDOM 4 + 1", "V", kAllCores, {"V = 5", "RANDOM V"}},
      {"CREAD TBL + 1", "20", kNo12, code_table},
      {"(CREAD TBL) + 1", "11", kNo12, code_table},
      {"EREAD 0 + 1", "20", kNo12, {"EDATA 10, 20, 30"}},
      {"(EREAD 2) * 3", "90", kNo12, {"EDATA 10, 20, 30"}},
      {"ADIN 0 + 1", "677", kNo12, {"ADCON1 = 128"}, {}, converter},
      {"(ADIN 1) - 600", "77", kNo12, {"ADCON1 = 128"}, {}, converter},
      // SIN and COS give a signed byte, a word in a value: COS 128 is -127.
      {"SIN 60 + 4", "127", kAllCores},
      {"(SIN 64) + 1", "128", kAllCores},
      {"(COS 128) + 200", "73", kAllCores},
      {"ABS A - 10", "7", kAllCores, {"A = 3"}},
      {"SQR A + 19", "10", kAllCores, {"A = 81"}},
      {"DCD 2 + 1", "8", kAllCores},
      {"(DCD 3) + 1", "9", kAllCores},
      {"NCD 4 + 4", "4", kAllCores},
      {"(NCD 8) * 5", "20", kAllCores},
      {"DIG 1234, 0 + 1", "3", kAllCores},
      {"W DIG 0 + 1", "3", kAllCores, {"W = 1234"}},
      {"POT PORTB.4, 200 + 55", "255", kAllCores, {}, {}, pot_charged},
      {"(POT PORTB.4, 255) + 1", "256", kAllCores, {}, {}, pot_charged},
      {"BUSIN + 1", "43", kAllCores, kSoftwareBus, kReadAtFive, BusMemory(false)},
      {"HBUSIN + 1", "43", kNo12, {}, kHardwareReadAtFive, BusMemory(true)},
      {"HRSIN + 1", "66", kNo12, {}, {}, uart_bytes},
  };
}

}  // namespace

class ConditionFunctionsRunTest : public ProgramTest {};

TEST_F(ConditionFunctionsRunTest, FunctionWordsFollowedByArithmeticCompareRight) {
  const std::vector<Form> forms = Forms();
  for (const Form& f : forms) {
    for (const std::string& device : f.devices) {
      const ProgramRun run = Run(ProgramOn(device, ConditionProgram(f)), {.setup = f.setup});
      EXPECT_TRUE(run.Holds(kExpected)) << device << ": " << f.operand << " is " << f.value;
    }
  }
}

// The same forms as the value of an array element, by a constant, a
// variable and an expression index: in an array the inline forms reach, and
// in one that runs over a bank boundary, which the 12- and 14-bit cores
// reach through their run-time routines.
TEST_F(ConditionFunctionsRunTest, FunctionWordsFollowedByArithmeticIntoArrayElements) {
  const std::vector<std::string> targets = {"XA[1]", "XA[I]", "XA[I + 1]", "XF[1]", "XF[J]", "XF[J + 1]"};
  for (const Form& f : Forms()) {
    for (const std::string& device : f.devices) {
      // Larger than any bank of the device's core.
      const std::string far_size = device == "1QP16" ? "20" : "100";
      Lines body = {"DIM XA[4] AS BYTE", "DIM I AS BYTE", "DIM J AS BYTE", "DIM A AS BYTE",
                    "DIM W AS WORD",     "DIM V AS WORD", "DIM XF[" + far_size + "] AS BYTE"};
      body.insert(body.end(), f.before.begin(), f.before.end());
      body.insert(body.end(), {"I = 2", "J = " + std::to_string(std::stoi(far_size) - 3)});
      for (const std::string& t : targets) {
        if (!f.again.empty()) body.push_back(f.again);
        body.push_back(t + " = " + f.operand);
      }
      body.push_back("END");
      const ProgramRun run = Run(ProgramOn(device, body), {.setup = f.setup});
      const long value = (f.value == "V" ? run.Value("V").value_or(-1) : std::stol(f.value)) & 255;
      const std::string j = std::to_string(std::stoi(far_size) - 3), j1 = std::to_string(std::stoi(far_size) - 2);
      EXPECT_TRUE(run.Holds({{"XA#1", value}, {"XA#2", value}, {"XA#3", value}, {"XF#1", value},
                             {"XF#" + j, value}, {"XF#" + j1, value}}))
          << device << ": an element assigned " << f.operand << " holds " << value;
    }
  }
}

// So also where a statement takes a value: the index of BRANCH and LOOKUP,
// the start of FOR, the address of EREAD and the index of READ.
TEST_F(ConditionFunctionsRunTest, FunctionWordsFollowedByArithmeticAsStatementOperands) {
  const Lines body = {"DIM A AS BYTE", "DIM B AS BYTE", "DIM C AS BYTE", "DIM R AS BYTE", "DIM S AS BYTE",
                      "DIM I AS BYTE", "A = 0", "B = 0", "S = 0", "DATA 2, 1, 0, 3",
                      // READ is 2: the index 1 takes the second label.
                      "BRANCH READ >> 1, [L0, L1]", "A = 9", "GOTO L2", "L0: A = 1", "GOTO L2", "L1: A = 2", "L2:",
                      "RESTORE", "LOOKUP READ + 1, [10, 20, 30, 40], B", "RESTORE", "FOR I = READ + 1 TO 4",
                      "S = S + I", "NEXT", "RESTORE", "C = EREAD READ + 1", "RESTORE", "R = READ READ + 1", "END",
                      "EDATA 5, 6, 7, 8"};
  for (const char* device : {"1QN15", "1QC03", "1QD04"}) {
    EXPECT_TRUE(Run(ProgramOn(device, body)).Holds({{"A", 2}, {"B", 40}, {"S", 7}, {"C", 8}, {"R", 3}})) << device;
  }
}

// A function word that may go without arguments, standing last in its
// operand, leaves the word after it to the statement: THEN, AND, OR and TO
// are no index of READ, seed of RANDOM or address of a raw bus read.
TEST_F(ConditionFunctionsRunTest, FunctionWordsWithoutArgumentsLeaveTheNextWord) {
  struct Row {
    std::string what;
    std::vector<std::string> devices;
    Lines body;
    std::vector<std::pair<std::string, long>> expected;
    ChipSetup setup = {};
  };
  // RANDOM is never 0, from whatever seed its temporary holds.
  const std::vector<Row> rows = {
      {"READ",
       kNo12,
       {"DATA 10, 20, 30", "IF READ THEN R1 = 1", "RESTORE", "IF 10 = READ THEN R2 = 1", "RESTORE",
        "IF 10 = READ AND 20 = READ THEN R3 = 1", "RESTORE", "IF NOT READ THEN R4 = 1", "RESTORE",
        "IF R4 = 1 OR 10 = READ OR R4 = 2 THEN R5 = 1", "RESTORE", "FOR I = READ TO 12", "S = S + I", "NEXT",
        "RESTORE", "REPEAT", "C = C + 1", "UNTIL 30 = READ"},
       {{"R1", 1}, {"R2", 1}, {"R3", 1}, {"R4", 0}, {"R5", 1}, {"S", 33}, {"C", 3}}},
      {"RANDOM",
       kAllCores,
       {"IF RANDOM THEN R1 = 1", "IF 0 = RANDOM THEN R2 = 1", "IF 0 <> RANDOM AND R1 = 1 THEN R3 = 1",
        "IF NOT RANDOM THEN R4 = 1", "WHILE 0 = RANDOM", "C = C + 1", "WEND"},
       {{"R1", 1}, {"R2", 0}, {"R3", 1}, {"R4", 0}, {"C", 0}}},
      {"BUSIN",
       kAllCores,
       {kSoftwareBus[0], kSoftwareBus[1], kReadAtFive, "IF BUSIN THEN R1 = 1", kReadAtFive,
        "IF 42 = BUSIN THEN R2 = 1", kReadAtFive, "IF 42 = BUSIN AND R2 = 1 THEN R3 = 1", kReadAtFive,
        "IF NOT BUSIN THEN R4 = 1", kReadAtFive, "FOR I = BUSIN TO 43", "S = S + I", "NEXT"},
       {{"R1", 1}, {"R2", 1}, {"R3", 1}, {"R4", 0}, {"S", 85}},
       BusMemory(false)},
      {"HBUSIN",
       kNo12,
       {kHardwareReadAtFive, "IF HBUSIN THEN R1 = 1", kHardwareReadAtFive, "IF 42 = HBUSIN THEN R2 = 1",
        kHardwareReadAtFive, "IF 42 = HBUSIN AND R2 = 1 THEN R3 = 1", kHardwareReadAtFive,
        "IF NOT HBUSIN THEN R4 = 1", kHardwareReadAtFive, "FOR I = HBUSIN TO 43", "S = S + I", "NEXT"},
       {{"R1", 1}, {"R2", 1}, {"R3", 1}, {"R4", 0}, {"S", 85}},
       BusMemory(true)},
  };
  for (const Row& row : rows) {
    Lines body = {"DIM R1 AS BYTE", "DIM R2 AS BYTE", "DIM R3 AS BYTE", "DIM R4 AS BYTE", "DIM R5 AS BYTE",
                  "DIM C AS BYTE",  "DIM I AS BYTE",  "DIM S AS BYTE",  "R1 = 0",         "R2 = 0",
                  "R3 = 0",         "R4 = 0",         "R5 = 0",         "C = 0",          "S = 0"};
    body.insert(body.end(), row.body.begin(), row.body.end());
    body.push_back("END");
    for (const std::string& device : row.devices) {
      const ProgramRun run = Run(ProgramOn(device, body), {.setup = row.setup});
      EXPECT_TRUE(run.Holds(row.expected)) << device << ": " << row.what;
    }
  }
}

// ADCIN, RCTIME and DEBUGIN are ADIN, RCIN and RSIN under their other
// names: alone, inside an expression and in a condition they give what the
// first names give.
TEST_F(ConditionFunctionsRunTest, OtherNamesOfInputFunctionsWorkInExpressions) {
  struct Row {
    std::string what;
    std::vector<std::string> devices;
    Lines body;
    std::vector<std::pair<std::string, long>> expected;
    ChipSetup setup;
  };
  const ChipSetup converter = [](sim::Chip& c) { c.adc().SetValue(1, 0x2A5); };
  // "ABC" on the RSIN pin (PORTB.1, GPIO.1), inverted at 9600 baud.
  const ChipSetup serial = [](sim::Chip& chip) {
    const sim::SerialSource source("ABC", {104, true}, 2000, 20);
    chip.ports().SetInputSource([source](char port, int bit, uint64_t cycle) -> std::optional<bool> {
      if ((port == 'B' || port == 'G') && bit == 1) return source.Level(cycle);
      return std::nullopt;
    });
  };
  // PORTB.1 (GPIO.1) high for 1000 cycles from its first read: 100 counts.
  const ChipSetup high_a_while = [](sim::Chip& chip) {
    auto first = std::make_shared<std::optional<uint64_t>>();
    chip.ports().SetInputSource([first](char port, int bit, uint64_t cycle) -> std::optional<bool> {
      if ((port != 'B' && port != 'G') || bit != 1) return std::nullopt;
      if (!*first) *first = cycle;
      return cycle < **first + 1000;
    });
  };
  const std::vector<std::string> all = {"1QA01", "1QP16", "1QB02", "1QN15", "1QC03", "RQN13", "1QD04"};
  const std::vector<Row> rows = {
      {"ADCIN", kNo12,
       {"ADCON1 = 128", "V = 7 + ADCIN 1", "W = ADCIN 1", "IF (ADCIN 1) - 77 = 600 THEN R = 1"},
       {{"V", 684}, {"W", 677}, {"R", 1}}, converter},
      {"DEBUGIN", all, {"V = 7 + DEBUGIN", "W = DEBUGIN", "IF DEBUGIN + 1 = 68 THEN R = 1"},
       {{"V", 72}, {"W", 66}, {"R", 1}}, serial},
      {"RCTIME in a sum", all, {"V = 7 + RCTIME PORTB.1, 1", "R = 1"}, {{"R", 1}}, high_a_while},
      {"RCTIME alone", all, {"V = RCTIME PORTB.1, 1", "R = 1"}, {{"R", 1}}, high_a_while},
      {"RCTIME in a condition", all, {"IF RCTIME PORTB.1, 1 > 50 THEN R = 1"}, {{"R", 1}}, high_a_while},
  };
  for (const Row& row : rows) {
    for (const std::string& device : row.devices) {
      Lines body = {"DIM V AS WORD", "DIM W AS WORD", "DIM R AS BYTE", "R = 0", "V = 0"};
      for (std::string line : row.body) {
        // The 12-bit GPIO models name their pin so.
        const size_t at = line.find("PORTB.1");
        if (at != std::string::npos && (device == "1QA01" || device == "RQN13")) line.replace(at, 7, "GPIO.1");
        body.push_back(line);
      }
      body.push_back("END");
      const ProgramRun run = Run(ProgramOn(device, body), {.setup = row.setup});
      EXPECT_TRUE(run.Holds(row.expected)) << device << ": " << row.what;
      // 100 counts of 10 cycles, and the 7 added.
      if (row.what == "RCTIME in a sum" || row.what == "RCTIME alone") {
        const long offset = row.what == "RCTIME in a sum" ? 7 : 0;
        const long v = run.Value("V").value_or(-1) - offset;
        EXPECT_TRUE(v >= 98 && v <= 101) << device << ": " << row.what << " gave " << v + offset;
      }
    }
  }
}
