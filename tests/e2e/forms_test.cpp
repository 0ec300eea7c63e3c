// What the compiler takes it builds right, and what it cannot build it
// refuses at its line: forms that were refused with a message about
// something else run on the simulated chip of every core; forms that were
// taken and then built wrong (text left unread, an alias of an expression,
// a pin the device lacks) fail with a message that names the line, and
// leave no HEX file.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_run.h"

namespace {

using Lines = std::vector<std::string>;
using Values = std::vector<std::pair<std::string, long>>;

// One model of each core (two where a core has a small and a banked one),
// with a free RAM byte for variables placed AT an address.
struct Device {
  std::string name;
  int core;
  std::string free_ram;
};

const std::vector<Device>& Devices() {
  static const std::vector<Device> devices = {
      {"1QA01", 12, "$1C"}, {"1QP16", 12, "$18"}, {"1QB02", 14, "$48"}, {"1QC03", 14, "$70"}, {"1QD04", 16, "$70"},
  };
  return devices;
}

std::string ErrorLine(int line, const std::string& message) {
  return "Error at Line [" + std::to_string(line) + "]\tIn file [PROG.BAS]\t\t*** " + message + "! ***";
}

// A failed build: exit code 1, no HEX file, and `line` among the report's
// lines.
::testing::AssertionResult RefusedWith(const KitRun& run, const std::string& line) {
  const Lines report = run.Lines(".TWE");
  bool found = false;
  for (const std::string& l : report) found = found || l == line;
  if (!found) return ::testing::AssertionFailure() << "no line\n" << Visible(line) << "in\n" << Visible(report);
  if (!run.result.exited || run.result.exit_code != 1)
    return ::testing::AssertionFailure() << "exit code " << run.result.exit_code;
  if (run.Exists(".HEX")) return ::testing::AssertionFailure() << "a HEX file was left";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Built(const KitRun& run) {
  if (run.result.exited && run.result.exit_code == 0 && run.Exists(".HEX") && run.ReportSaysSuccess())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Visible(run.Lines(".TWE"));
}

Lines WithDevice(const std::string& device, const Lines& body) {
  Lines source = {"DEVICE " + device};
  source.insert(source.end(), body.begin(), body.end());
  return source;
}

}  // namespace

class FormsTest : public ProgramTest {};

// Forms that were refused with a message about something else, run on every
// core: their values come from what the BASIC means.
TEST_F(FormsTest, ValidFormsComputeRight) {
  struct Row {
    std::string what;
    Lines body;  // "{FREE}" and "{FREE+1}" stand for a free RAM byte of the device and the next
    Values expected;
    bool needs_data = false;  // READ: refused on the 12-bit core
  };
  const std::vector<Row> rows = {
      {"VAR aliases of a word's low and high byte, beside their DIM and SYMBOL forms",
       {"DIM WD AS WORD", "LO VAR WD.LOWBYTE", "HI VAR WD.HIGHBYTE", "DIM LO2 AS WD.LOWBYTE", "SYMBOL HI2 = WD.HIGHBYTE",
        "DIM LV AS BYTE", "DIM HV AS BYTE", "WD = $1234", "LO = LO + 1", "HI = 7", "LV = LO2", "HV = HI2", "END"},
       {{"WD", 0x0735}, {"LV", 0x35}, {"HV", 7}}},
      {"READ without an index inside an expression",
       {"DIM AA AS BYTE", "DIM BB AS BYTE", "DIM CC AS BYTE", "DIM DD AS BYTE", "DATA 10, 20, 30", "AA = 1 + READ",
        "BB = READ + 1", "CC = READ * 2", "RESTORE", "DD = (READ)", "END"},
       {{"AA", 11}, {"BB", 21}, {"CC", 60}, {"DD", 10}},
       true},
      {"DATA statements with comment and blank lines between them: one table",
       {"DIM AA AS BYTE", "DIM BB AS BYTE", "DIM CC AS BYTE", "DIM DD AS BYTE", "DATA 1, 2", "' first", "",
        "   ; second", "REM third", "DATA 3", "AA = READ", "BB = READ", "READ CC", "RESTORE 2", "DD = READ * 10",
        "END"},
       {{"AA", 1}, {"BB", 2}, {"CC", 3}, {"DD", 30}},
       true},
      {"a signed number after * in a constant and at run time",
       {"DIM AA AS BYTE", "DIM WA AS WORD", "DIM WB AS WORD", "DIM XX AS BYTE", "AA = 2 * -3", "WA = 2 * -3",
        "XX = 3", "WB = XX * -3", "END"},
       {{"AA", 250}, {"WA", 65530}, {"WB", 65527}}},
      {"a lone operand in parentheses wherever a value is",
       {"DIM AA AS BYTE", "DIM RR AS BYTE", "DIM WW AS WORD", "DIM II AS BYTE", "DIM NN AS BYTE", "DIM AR[3]",
        "DIM R2 AS BYTE", "DIM R3 AS BYTE", "DIM R4 AS BYTE", "AA = 9", "RR = (AA)", "WW = (500)",
        "IF (AA) = 9 THEN NN = NN + 1", "IF AA = (9) THEN NN = NN + 1", "FOR II = (AA) TO (10) STEP (1)",
        "NN = NN + 1", "NEXT", "AR[1] = 7", "R2 = (AR[1])", "R3 = -(AA)", "R4 = ((AA)) + 1", "WHILE (AA) < 12",
        "AA = AA + 1", "WEND", "REPEAT", "NN = NN + 1", "UNTIL (NN) = 6", "END"},
       {{"RR", 9}, {"WW", 500}, {"NN", 6}, {"II", 11}, {"R2", 7}, {"R3", 247}, {"R4", 10}, {"AA", 12}}},
      {"an array placed AT an address without AS BYTE",
       {"DIM AR[3] AT {FREE}", "DIM XX AS BYTE", "AR[1] = 7", "XX = PEEK {FREE+1}", "END"},
       {{"XX", 7}}},
      {"quoted text holding a parenthesis in a table inside a condition",
       {"DIM AA AS BYTE", "IF 2 = LOOKDOWN 97, [89, \"(a\", 98] AND AA < 1 THEN AA = 5", "END"},
       {{"AA", 5}}},
      {"a DIM list going on after typed declarations",
       {"DIM PP AS BYTE, QQ AS WORD, SS", "PP = 3", "QQ = 1000", "SS = 4", "END"},
       {{"PP", 3}, {"QQ", 1000}, {"SS", 4}}},
  };
  for (const Device& d : Devices()) {
    for (const Row& row : rows) {
      Lines body = row.body;
      const int free = std::stoi(d.free_ram.substr(1), nullptr, 16);
      char next[8];
      std::snprintf(next, sizeof next, "$%X", free + 1);
      for (std::string& line : body) {
        for (const auto& [mark, text] : {std::pair<std::string, std::string>{"{FREE+1}", next}, {"{FREE}", d.free_ram}}) {
          const std::size_t at = line.find(mark);
          if (at != std::string::npos) line.replace(at, mark.size(), text);
        }
      }
      if (row.needs_data && d.core == 12) {
        const KitRun run = Build(WithDevice(d.name, body));
        const Lines report = run.Lines(".TWE");
        bool refused = false;
        for (const std::string& l : report) {
          refused = refused || l.find("DATA is not supported with 12-bit devices") != std::string::npos;
        }
        EXPECT_TRUE(refused && run.result.exit_code == 1 && !run.Exists(".HEX"))
            << d.name << ": " << row.what << "\n" << Visible(report);
        continue;
      }
      const ProgramRun run = Run(WithDevice(d.name, body));
      EXPECT_TRUE(run.Holds(row.expected)) << d.name << ": " << row.what;
    }
  }
}

// Forms the kit cannot build: each fails at its line with what is wrong.
TEST_F(FormsTest, BrokenFormsAreRefusedAtTheirLine) {
  struct Row {
    std::vector<std::string> devices;
    Lines body;  // the last line is the one refused
    std::string message;
  };
  const std::vector<std::string> all = {"1QA01", "1QB02", "1QC03", "1QD04"};
  const std::vector<Row> rows = {
      {all, {"DIM KK AS PORTB + 1"}, "An alias names a variable, not an expression"},
      {all, {"DIM AA AS BYTE", "SYMBOL KK = AA * 2"}, "An alias names a variable, not an expression"},
      {all, {"DIM AA AS BYTE", "BUSIN $A0, 7, [AA], NOACK"}, "Unexpected ', NOACK' after the statement"},
      {all, {"DIM AA AS BYTE", "AA = BUSIN $A0, 7 NOACK"}, "Unexpected 'NOACK' after the statement"},
      {all, {"DIM AA AS BYTE", "DIM BB AS BYTE", "AA = BB CC"}, "Unexpected 'CC' after the statement"},
      {all, {"DIM BB AS BYTE", "LO VAR BB.LOWBYTE"}, "Cannot extract a lowbyte/highbyte from a BYTE variable"},
      {all, {"DIM 5"}, "Variable name missing or incorrect"},
      {all, {"DIM AA AS BYTE, 5"}, "Unexpected ', 5' after the statement"},
      {all, {"DIM AR[5] AT"}, "Integer Expected"},
      {all, {"DIM II AS BYTE", "FOR II = 1 TO 3 JUNK : NEXT"}, "Unexpected 'JUNK' after the statement"},
      {all, {"DIM II AS BYTE", "REPEAT", "II = II + 1", "UNTIL II = 3 JUNK"}, "Unexpected 'JUNK' after the statement"},
      {all, {"DIM II AS BYTE", "IF II = 3 JUNK : ENDIF"}, "Unexpected 'JUNK' after the statement"},
      {all, {"GOTO DONE", "DONE:", "CALL DONE JUNK"}, "Unexpected 'JUNK' after the statement"},
      {all, {"MOVLW 5 JUNK"}, "Unexpected 'JUNK' after the statement"},
      {all, {"PAUSE 10 )"}, "Unexpected ')' after the statement"},
  };
  for (const Row& row : rows) {
    for (const std::string& device : row.devices) {
      const KitRun run = Build(WithDevice(device, row.body));
      EXPECT_TRUE(RefusedWith(run, ErrorLine(static_cast<int>(row.body.size()) + 1, row.message)))
          << device << ": " << row.body.back();
    }
  }
}

// A pin setting or a statement's pin names a pin the device has, or is
// refused naming it; the last pins a port has are taken.
TEST_F(FormsTest, PinsTheDeviceLacksAreRefusedByName) {
  struct Row {
    std::string device;
    std::string line;
    std::string message;  // empty: the line builds
  };
  const std::vector<Row> rows = {
      {"1QB02", "DECLARE SDA_PIN PORTA.5", "The 1QB02 has no pin PORTA.5: PORTA has bits 0 to 4"},
      {"1QB02", "SCL_PIN PORTA.6", "The 1QB02 has no pin PORTA.6: PORTA has bits 0 to 4"},
      {"1QB02", "DECLARE SDA_PIN PORTA.4", ""},
      {"1QB02", "DECLARE RSOUT_PIN PORTB.8", "The 1QB02 has no pin PORTB.8: PORTB has bits 0 to 7"},
      {"1QB02", "DECLARE RSIN_PIN PORTC.0", "The 1QB02 has no pin PORTC.0"},
      {"1QB02", "DECLARE LCD_DTPIN PORTA.4",
       "The 1QB02 has no pins PORTA.4 to PORTA.7 for the LCD data lines: PORTA has bits 0 to 4"},
      {"1QB02", "DECLARE LCD_DTPIN PORTA.0", ""},
      {"1QB02", "HIGH PORTA.5", "The 1QB02 has no pin PORTA.5: PORTA has bits 0 to 4"},
      {"1QB02", "TOGGLE 13", "The 1QB02 has no pin 13 (PORTA.5): PORTA has bits 0 to 4"},
      {"1QB02", "TOGGLE 12", ""},
      {"1QB02", "PULSOUT PORTA.7, 10", "The 1QB02 has no pin PORTA.7: PORTA has bits 0 to 4"},
      {"1QB02", "SEROUT 14, 84, [1]", "The 1QB02 has no pin 14 (PORTA.6): PORTA has bits 0 to 4"},
      {"1QA01", "HIGH GPIO.6", "The 1QA01 has no pin GPIO.6: GPIO has bits 0 to 5"},
      {"1QA01", "LOW PORTB.7", "The 1QA01 has no pin PORTB.7: GPIO has bits 0 to 5"},
      {"1QA01", "LOW 9", "The 1QA01 has no pin 9 (PORTA.1)"},
      {"1QA01", "HIGH 5", ""},
      {"1QA01", "DECLARE INTERNAL_BUS ON", "The 1QA01 has no pin PORTB.6: GPIO has bits 0 to 5"},
      {"1QP16", "INPUT PORTA.4", "The 1QP16 has no pin PORTA.4: PORTA has bits 0 to 3"},
      {"1QP16", "INPUT PORTA.3", ""},
      {"1QC03", "OUTPUT PORTE.3", "The 1QC03 has no pin PORTE.3: PORTE has bits 0 to 2"},
      {"1QC03", "DECLARE LCD_DTPIN PORTE.0",
       "The 1QC03 has no pins PORTE.0 to PORTE.3 for the LCD data lines: PORTE has bits 0 to 2"},
      {"1QD04", "HIGH PORTA.7", "The 1QD04 has no pin PORTA.7: PORTA has bits 0 to 6"},
      {"1QD04", "DECLARE SDA_PIN PORTE.3", ""},
      {"1QD04", "DECLARE SDA_PIN PORTE.4", "The 1QD04 has no pin PORTE.4: PORTE has bits 0 to 3"},
      {"1QD04", "DECLARE RSOUT_PIN FLAGS.1", "Not a valid Port/Bit combination"},
  };
  for (const Row& row : rows) {
    const KitRun run = Build({"DEVICE " + row.device, "DIM FLAGS AS BYTE", row.line, "END"});
    if (row.message.empty()) {
      EXPECT_TRUE(Built(run)) << row.device << ": " << row.line;
    } else {
      EXPECT_TRUE(RefusedWith(run, ErrorLine(3, row.message))) << row.device << ": " << row.line;
    }
  }
}

// A FOR loop whose step is 0 never ends: the build says so at its line, and
// still builds (the loop may be meant to run until an interrupt or a reset).
TEST_F(FormsTest, StepZeroWarnsAtItsLine) {
  const std::string warning =
      "Warning! Line [4]\tIn file [PROG.BAS]\t\t*** STEP 0 makes a FOR loop that never ends! ***";
  for (const char* step : {"0", "ZERO", "-0"}) {
    for (const char* device : {"1QA01", "1QB02", "1QD04"}) {
      const KitRun run = Build({std::string("DEVICE ") + device, "DIM II AS BYTE", "SYMBOL ZERO = 0",
                                std::string("FOR II = 1 TO 10 STEP ") + step, "NEXT", "END"});
      const Lines report = run.Lines(".TWE");
      EXPECT_TRUE(Built(run)) << device << " STEP " << step;
      EXPECT_TRUE(HasBlock(report, {warning})) << device << " STEP " << step;
      EXPECT_TRUE(HasBlock(report, {"\tThere are Warnings!"})) << device << " STEP " << step;
    }
  }
  const KitRun stepping = Build({"DEVICE 1QB02", "DIM II AS BYTE", "FOR II = 1 TO 10 STEP 1", "NEXT", "END"});
  for (const std::string& line : stepping.Lines(".TWE")) EXPECT_EQ(line.find("Warning"), std::string::npos) << line;
}

// Parentheses in a condition group a value; around a relation, or around
// relations joined by AND, OR or NOT, they are no form of the language.
// Each is refused at its line alone: a block's lines still compile up to
// its closing word, which is not reported as unmatched.
TEST_F(FormsTest, ParenthesesAroundARelationAreRefusedAtTheirLine) {
  const std::string message = "A condition takes no parentheses around a relation";
  struct Row {
    Lines body;
    int line;  // the line refused, counting the DEVICE line
  };
  const Lines dims = {"DIM AA AS BYTE", "DIM BB AS BYTE"};
  const std::vector<Row> rows = {
      {{"IF (AA = 1) AND (BB = 0) THEN BB = 1"}, 4},
      {{"IF (AA = 1) THEN AA = 2"}, 4},
      {{"IF NOT (AA = 1) THEN AA = 2"}, 4},
      {{"IF AA = 1 AND (BB <> 0 OR AA = 2) THEN AA = 2"}, 4},
      {{"IF BB = (AA = 1) THEN AA = 2"}, 4},
      {{"IF (AA AND BB) THEN AA = 2"}, 4},
      {{"IF (AA + 1) * (BB = 2) = 3 THEN AA = 2"}, 4},
      {{"IF (AA = 1) THEN", "BB = 1", "ELSE", "BB = 2", "ENDIF"}, 4},
      {{"WHILE (AA < 3) : AA = AA + 1 : WEND"}, 4},
      {{"WHILE (AA < 3)", "AA = AA + 1", "WEND"}, 4},
      {{"REPEAT", "AA = AA + 1", "UNTIL (AA = 3)"}, 6},
      {{"REPEAT : AA = AA + 1 : UNTIL NOT (AA < 3)"}, 4},
  };
  for (const char* device : {"1QA01", "1QC03", "1QD04"}) {
    for (const Row& row : rows) {
      Lines body = dims;
      body.insert(body.end(), row.body.begin(), row.body.end());
      body.push_back("END");
      const KitRun run = Build(WithDevice(device, body));
      EXPECT_TRUE(RefusedWith(run, ErrorLine(row.line, message))) << device << ": " << row.body.front();
      int errors = 0;
      for (const std::string& l : run.Lines(".TWE")) errors += l.rfind("Error at Line", 0) == 0 ? 1 : 0;
      EXPECT_EQ(errors, 1) << device << ": " << row.body.front() << "\n" << Visible(run.Lines(".TWE"));
    }
  }
}
