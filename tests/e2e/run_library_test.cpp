// Library routines and statements run on the simulated chip: the rates a
// declared crystal sets, program memory written and read back, LONG steps,
// the 8 x 8 multiply beside the program's own, the bit-test jumps, and what
// the compiler says of GOSUB nesting and of an ASM block left open.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/sim/bus_devices.h"
#include "tests/sim/text_devices.h"

namespace {

using Lines = std::vector<std::string>;
using Values = std::vector<std::pair<std::string, long>>;

Lines Program(const std::string& device, const Lines& body) {
  Lines source = {"DEVICE " + device};
  source.insert(source.end(), body.begin(), body.end());
  return source;
}

std::string Xtal(int mhz) { return "DECLARE XTAL " + std::to_string(mhz); }

// The cycles from label `from` to label `to`; nullopt when either is missed.
std::optional<uint64_t> Span(ProgramTest& test, const Lines& source, const std::string& from, const std::string& to,
                             std::string& report, const RunOptions& options = {}) {
  RunOptions run_options = options;
  run_options.until = from;
  run_options.max_cycles = 60'000'000;
  ProgramRun run = RunProgram(test, source, run_options);
  report = run.Report();
  const std::optional<uint32_t> end = run.build.LabelValue(to);
  if (!run.Finished() || !end) return std::nullopt;
  const uint64_t start = run.chip->Cycles();
  const sim::RunResult r = run.chip->Run(60'000'000, {*end});
  if (!r.Reached()) return std::nullopt;
  return r.cycles - start;
}

int Register(const ProgramRun& run, const char* name) { return run.chip->Peek(run.chip->RegisterAddress(name)); }

}  // namespace

class RunLibraryTest : public ProgramTest {};

// ---- the rates a declared crystal sets --------------------------------------

// The MSSP runs the bus at 100 kHz (or the declared HBUS_BITRATE in kHz) and
// the UART at HSERIAL_BAUD, whatever the crystal: SSPADD = XTAL x 1000 /
// (4 x kHz) - 1, and the UART's rate from SPBRG within 2 %.
TEST_F(RunLibraryTest, TheCrystalSetsTheI2cAndUartRates) {
  struct Row {
    int xtal;
    int khz;   // 0: not declared (100 kHz)
    int baud;
  };
  const Row rows[] = {{4, 0, 2400}, {8, 0, 2400}, {10, 0, 9600}, {16, 0, 9600},
                      {20, 0, 9600}, {24, 0, 9600}, {20, 400, 9600}, {8, 50, 2400}};
  for (const char* device : {"1QC03", "1QD04"}) {
    for (const Row& row : rows) {
      Lines body = {Xtal(row.xtal), "DECLARE HSERIAL_BAUD " + std::to_string(row.baud), "DIM A AS BYTE", "A = 7",
                    "HRSOUT \"A\"", "HBUSOUT $A0, 0, [A]", "END"};
      if (row.khz != 0) body.insert(body.begin(), "DECLARE HBUS_BITRATE " + std::to_string(row.khz));
      auto memory = std::make_shared<sim::I2cMemory>();
      RunOptions options;
      options.setup = [memory](sim::Chip& chip) { chip.Attach(std::make_unique<sim::Mssp>(chip, *memory)); };
      const ProgramRun run = Run(Program(device, body), options);
      const std::string where = std::string(device) + " at " + std::to_string(row.xtal) + " MHz";
      ASSERT_TRUE(run.Holds({{"A", 7}})) << where;
      EXPECT_EQ(memory->Cell(0), 7) << where;
      const int khz = row.khz != 0 ? row.khz : 100;
      const int sspadd = Register(run, "SSPADD");
      EXPECT_EQ(sspadd, row.xtal * 1000 / (4 * khz) - 1) << where << ", " << khz << " kHz";
      EXPECT_NEAR(row.xtal * 1000.0 / (4 * (sspadd + 1)), khz, khz * 0.05) << where;
      const int divisor = (Register(run, "TXSTA") & 4) ? 16 : 64;
      const double baud = row.xtal * 1e6 / (divisor * (Register(run, "SPBRG") + 1));
      EXPECT_NEAR(baud, row.baud, row.baud * 0.02) << where << ", " << row.baud << " baud";
    }
  }
}

// RSOUT's bits last 1 / SERIAL_BAUD at every crystal; SOUND's passes 50 us;
// a PULSOUT unit is 10 instruction cycles whatever the crystal.
TEST_F(RunLibraryTest, SerialToneAndPulseTimesFollowTheCrystal) {
  struct Core {
    const char* device;
    char port;  // the port letter PORTB's pins show in the simulator
    std::vector<int> crystals;
  };
  const Core cores[] = {{"1QB02", 'B', {8, 10, 16, 20, 24}},
                        {"1QA01", 'G', {8, 10, 16, 20}},
                        {"1QD04", 'B', {8, 10, 16, 20, 24}}};
  for (const Core& core : cores) {
    for (int xtal : core.crystals) {
      const std::string where = std::string(core.device) + " at " + std::to_string(xtal) + " MHz";
      const double per_us = xtal / 4.0;
      {
        const ProgramRun run = Run(Program(core.device, {Xtal(xtal), "RSOUT \"Hi\", 13", "END"}));
        ASSERT_TRUE(run.Holds({})) << where;
        const double bit = per_us * 1e6 / 9600;
        const sim::SerialDecoding frames = sim::DecodeSerial(run.chip->ports().Changes(core.port, 0), bit, true);
        EXPECT_EQ(frames.Text(), "Hi\r") << where;
        EXPECT_LE(static_cast<double>(frames.worst_edge_offset), bit / 10) << where;
      }
      {
        const std::string pin = std::string(core.device) == "1QA01" ? "GPIO.4" : "PORTB.4";
        const ProgramRun run = Run(Program(core.device, {Xtal(xtal), "SOUND " + pin + ", [100, 2]", "END"}));
        ASSERT_TRUE(run.Holds({})) << where;
        std::vector<uint64_t> toggles;
        for (const sim::PinChange& c : run.chip->ports().Changes(core.port, 4))
          if (c.output) toggles.push_back(c.cycle);
        ASSERT_GT(toggles.size(), 10u) << where;
        // Note 100: a toggle every 28 passes of 50 us.
        for (size_t i = 2; i < toggles.size(); ++i) {
          EXPECT_NEAR(static_cast<double>(toggles[i] - toggles[i - 1]), 28 * 50 * per_us, 28 * 50 * per_us * 0.05)
              << where << " toggle " << i;
        }
        // Two units of 240 passes.
        EXPECT_NEAR(static_cast<double>(run.result.cycles), 480 * 50 * per_us, 480 * 50 * per_us * 0.06) << where;
      }
      {
        const ProgramRun run =
            Run(Program(core.device, {Xtal(xtal), "LOW PORTB.2", "PULSOUT PORTB.2, 100", "END"}));
        ASSERT_TRUE(run.Holds({})) << where;
        std::vector<uint64_t> edges;
        for (const sim::PinChange& c : run.chip->ports().Changes(core.port, 2))
          if (c.output) edges.push_back(c.cycle);
        ASSERT_GE(edges.size(), 2u) << where;
        EXPECT_NEAR(static_cast<double>(edges.back() - edges[edges.size() - 2]), 1000, 2) << where;
      }
    }
  }
}

// COUNT samples for exactly its milliseconds (XTAL x 250 cycles each) at
// every crystal: whole multiples of 256 passes and windows above 65535
// passes included; 0 ms samples nothing.
TEST_F(RunLibraryTest, CountSamplesForExactlyItsMilliseconds) {
  struct Core {
    const char* device;
    char port;
  };
  for (const Core& core : {Core{"1QB02", 'B'}, Core{"1QA01", 'G'}, Core{"1QD04", 'B'}}) {
    for (int xtal : {4, 20, 24}) {
      const std::string where = std::string(core.device) + " at " + std::to_string(xtal) + " MHz";
      std::optional<uint64_t> one;
      for (int ms : {1, 2, 256, 300, 0}) {
        const Lines source = Program(core.device, {Xtal(xtal), "DIM WV AS WORD", "DIM R AS WORD",
                                                   "WV = " + std::to_string(ms), "R = 99", "T0:",
                                                   "COUNTER PORTB.0, WV, R", "T1:", "END"});
        std::string report;
        const std::optional<uint64_t> cycles = Span(*this, source, "T0", "T1", report);
        ASSERT_TRUE(cycles) << where << ", " << ms << " ms\n" << report;
        if (ms == 1) one = cycles;
        ASSERT_TRUE(one);
        if (ms == 0) {
          EXPECT_LT(*cycles + xtal * 250, *one) << where << ", 0 ms";
        } else {
          EXPECT_EQ(*cycles - *one, static_cast<uint64_t>(ms - 1) * xtal * 250) << where << ", " << ms << " ms";
        }
      }
      // A square wave of 500 cycles counted over 2 ms: XTAL x 500 / 500 edges.
      RunOptions options;
      options.setup = [port = core.port](sim::Chip& c) {
        c.ports().SetInputSource([port](char p, int b, uint64_t cycle) -> std::optional<bool> {
          if (p != port || b != 0) return std::nullopt;
          return (cycle / 250) % 2 == 1;
        });
      };
      const ProgramRun run =
          Run(Program(core.device, {Xtal(xtal), "DIM R AS WORD", "COUNTER PORTB.0, 2, R", "END"}), options);
      ASSERT_TRUE(run.Finished()) << run.Report();
      EXPECT_NEAR(static_cast<double>(*run.Value("R")), xtal, 1) << where;
    }
  }
}

// The constant XTAL is the crystal declared before it is used.
TEST_F(RunLibraryTest, TheConstantXtalIsTheDeclaredCrystal) {
  for (const char* device : {"1QB02", "1QA01", "1QD04"}) {
    const ProgramRun run =
        Run(Program(device, {"DIM K4 AS XTAL", "DECLARE XTAL 20", "DIM K AS XTAL", "DIM A AS BYTE", "DIM B AS BYTE",
                             "DIM C AS BYTE", "A = K", "B = K4", "XTAL 8", "DIM K8 AS XTAL", "C = K8", "END"}));
    EXPECT_TRUE(run.Holds({{"A", 20}, {"B", 4}, {"C", 8}})) << device;
  }
}

// ---- program memory -------------------------------------------------------------

// What CWRITE puts into program memory, CREAD reads back: 14-bit words whole
// (a byte value with a clear high part), 16-bit bytes a byte an address,
// with words high byte first, as CDATA places them.
TEST_F(RunLibraryTest, CwriteThenCreadReadsBackWhatWasWritten) {
  // R1 to R3 read single values: whole program words on the 14-bit core
  // (whose high part must be clear), bytes on the 16-bit core.
  const Lines values = {"DIM B AS BYTE", "DIM WV AS WORD", "DIM R0 AS WORD", "DIM R4 AS WORD", "DIM R5 AS WORD",
                        "DIM R6 AS BYTE", "DIM RT AS WORD", "DIM F AS BIT", "B = 200", "WV = 4660", "F = 1",
                        "GOTO OVER", "TBL: CDATA 1234, 5", "OVER:"};
  struct Core {
    const char* device;
    Lines body;
    Values expected;
  };
  const std::vector<Core> cores = {
      {"1QC03",
       {"DIM R1 AS WORD", "DIM R2 AS WORD", "DIM R3 AS WORD", "CWRITE 3000, [1234, 77, B, \"A\", WV, 300, F, WV + 1]", "R0 = CREAD 3000", "R1 = CREAD 3001",
        "R2 = CREAD 3002", "R3 = CREAD 3003", "R4 = CREAD 3004", "R5 = CREAD 3005", "R6 = CREAD 3006",
        "RT = CREAD TBL", "B = CREAD 3007"},
       {{"R0", 1234}, {"R1", 77}, {"R2", 200}, {"R3", 65}, {"R4", 4660}, {"R5", 300}, {"R6", 1}, {"RT", 1234},
        {"B", 0x35}}},
      {"1QD04",
       {"DIM R1 AS BYTE", "DIM R2 AS BYTE", "DIM R3 AS BYTE", "CERASE 8192", "CWRITE 8192, [1234, 77, B, \"A\", WV, 300, F, WV + 1]", "R0 = CREAD 8192",
        "R0 = R0 * 256 + CREAD 8193", "R1 = CREAD 8194", "R2 = CREAD 8195", "R3 = CREAD 8196", "R4 = CREAD 8197",
        "R4 = R4 * 256 + CREAD 8198", "R5 = CREAD 8199", "R5 = R5 * 256 + CREAD 8200", "R6 = CREAD 8201",
        "RT = CREAD TBL", "RT = RT * 256 + CREAD TBL + 1", "B = CREAD 8203"},
       {{"R0", 1234}, {"R1", 77}, {"R2", 200}, {"R3", 65}, {"R4", 4660}, {"R5", 300}, {"R6", 1}, {"RT", 1234},
        {"B", 0x35}}},
  };
  for (const Core& core : cores) {
    Lines body = values;
    body.insert(body.end(), core.body.begin(), core.body.end());
    body.push_back("END");
    const ProgramRun run = Run(Program(core.device, body));
    EXPECT_TRUE(run.Holds(core.expected)) << core.device;
    if (run.chip) {
      EXPECT_GT(run.chip->eeprom().ProgramWrites(), 0) << core.device;
    }
  }
}

// EWRITE, CWRITE and CERASE hold interrupts off around the memory's unlock
// sequence only in a program where an interrupt can come. One that turns the
// global enable (bit 7 of INTCON) on, whichever way its code does it, has the
// hold in each of its write routines: six instructions more than the same
// program with a statement of the same size on another INTCON bit or
// register, which never turns interrupts on: a store into INTCON of a value
// whose bit 7 is known clear ($40, a literal through ANDLW or ANDWF) is
// none. Both write what they say and leave the enable as the program set
// it.
TEST_F(RunLibraryTest, MemoryWritesHoldInterruptsOnlyWhereOneCanCome) {
  struct Device {
    const char* name;
    Lines writes;
    int routines;  // with an unlock sequence
    int unit;      // program memory an instruction takes
  };
  const std::vector<Device> devices = {
      {"1QB02", {"EWRITE 5, [B]"}, 1, 1},
      {"1QC03", {"EWRITE 5, [B]", "CWRITE 3000, [B]"}, 2, 1},
      {"1QD04", {"CERASE 8192", "EWRITE 5, [B]", "CWRITE 8192, [B]"}, 3, 2},
  };
  // Lines that turn interrupts on, and lines of the same size that do not.
  const std::vector<std::pair<Lines, Lines>> pairs = {
      {{"INTCON.7 = 1"}, {"INTCON.5 = 1"}},
      {{"INTCON = $80"}, {"PORTB = $80"}},
      {{"BSF INTCON, 7"}, {"BSF INTCON, 4"}},
      {{"@ bsf INTCON, 7"}, {"@ bsf INTCON, 3"}},
      {{"INTCON = $C0"}, {"INTCON = $40"}},
      {{"G = 0", "INTCON = G | $80"}, {"G = 0", "INTCON = G & $7F"}},
      {{"MOVLW $C0", "MOVWF INTCON"}, {"MOVLW $40", "MOVWF INTCON"}},
      {{"ASM", " movlw 0x40", " iorlw 0x80", " movwf INTCON", "ENDASM"},
       {"ASM", " movlw 0xC0", " andlw 0x7F", " movwf INTCON", "ENDASM"}},
  };
  for (const Device& d : devices) {
    for (const auto& [on, off] : pairs) {
      long size[2] = {0, 0};
      for (const bool enables : {false, true}) {
        Lines body = {"DIM B AS BYTE", "DIM G AS BYTE", "B = 173"};
        body.insert(body.end(), (enables ? on : off).begin(), (enables ? on : off).end());
        body.insert(body.end(), d.writes.begin(), d.writes.end());
        body.insert(body.end(), {"G = INTCON & $80", "INTCON = 0", "END"});
        const ProgramRun run = Run(Program(d.name, body));
        const std::string row = std::string(d.name) + ": " + Visible(enables ? on : off);
        EXPECT_TRUE(run.Holds({{"G", enables ? 128 : 0}})) << row;
        if (!run.chip) continue;
        EXPECT_EQ(run.chip->eeprom().Data(5), 173) << row;
        if (d.routines > 1) {
          const uint32_t code = d.unit == 1 ? 3000 : 8192;
          EXPECT_EQ(run.chip->ProgramWord(code).value_or(0) & 255, 173) << row;
        }
        size[enables ? 1 : 0] = ReportedCodeSize(run.build);
      }
      EXPECT_EQ(size[1] - size[0], 6L * d.routines * d.unit) << d.name << ": " << Visible(on);
    }
  }
}

// ---- statements -----------------------------------------------------------------

// INC and DEC of a LONG carry and borrow through its three bytes (modulo
// 2^24), in every bank.
TEST_F(RunLibraryTest, IncAndDecOfALongCarryThroughItsBytes) {
  struct Device {
    const char* name;
    std::vector<std::string> places;
  };
  const Device devices[] = {{"1QB02", {"$40"}},
                            {"1QC03", {"$70", "$E0", "$160", "$1E0"}},
                            {"RQN13", {"$58"}},
                            {"1QD04", {"$70", "$2F0"}}};  // no LONG on the 12-bit core
  struct Step {
    const char* statement;
    std::vector<long> starts;
    long change;
  };
  const Step steps[] = {{"INC L", {0, 255, 65535, 16777215}, 1}, {"DEC L", {1, 256, 65536, 0}, -1}};
  for (const Device& d : devices) {
    for (const std::string& place : d.places) {
      for (const Step& step : steps) {
        Lines body = {"DIM L AS LONG AT " + place};
        Values expected;
        for (size_t i = 0; i < step.starts.size(); ++i) {
          const std::string result = "R" + std::to_string(i);
          body.insert(body.end(), {"DIM " + result + " AS LONG", "L = " + std::to_string(step.starts[i]),
                                   step.statement, result + " = L"});
          expected.push_back({result, (step.starts[i] + step.change) & 0xFFFFFF});
        }
        body.push_back("END");
        const ProgramRun run = Run(Program(d.name, body));
        EXPECT_TRUE(run.Holds(expected)) << d.name << " at " << place << ": " << step.statement;
      }
    }
  }
}

// #ENABLE MULTIPLY8 beside the program's own multiplications: the program's
// products are right (byte, word and the high and middle words).
TEST_F(RunLibraryTest, Multiply8BesideWordMultiplications) {
  for (const char* device : {"1QB02", "1QC03", "1QA01", "1QD04"}) {
    const ProgramRun run = Run(Program(
        device, {"#ENABLE MULTIPLY8", "DIM A AS BYTE", "DIM B AS BYTE", "DIM C AS BYTE", "DIM W AS WORD",
                 "DIM X AS WORD", "DIM Y AS WORD", "A = 12", "B = 21", "W = 1234", "C = A * B", "X = W * 56",
                 "Y = W ** 300", "END"}));
    EXPECT_TRUE(run.Holds({{"C", 252}, {"X", 1234 * 56 % 65536}, {"Y", 1234 * 300 / 65536}})) << device;
  }
}

// TGOTO, BRSET and BRCLR jump on a bit of a variable, one-letter names and
// variables outside bank 0 included.
TEST_F(RunLibraryTest, BitTestJumpsOnVariables) {
  struct Device {
    const char* name;
    const char* place;
  };
  for (const Device& d : {Device{"1QB02", "$40"}, Device{"1QC03", "$1E0"}, Device{"1QA01", "$1A"},
                          Device{"1QP16", "$78"}, Device{"1QD04", "$2F0"}}) {
    const ProgramRun run = Run(Program(
        d.name, {"DIM X AS BYTE AT " + std::string(d.place), "DIM R AS BYTE", "X = 5", "R = 0",
                 "TGOTO 1, X, 2, J1", "R = R + 100", "J1:", "TGOTO 1, X, 1, J2", "R = R + 1", "J2:",
                 "BRSET X, 0, J3", "R = R + 100", "J3:", "BRCLR X, 0, J4", "R = R + 10", "J4:",
                 "BRCLR X, 1, J5", "R = R + 100", "J5:", "BRSET X, 3, J6", "R = R + 20", "J6:", "END"}));
    EXPECT_TRUE(run.Holds({{"R", 31}})) << d.name;
  }
}

// GOSUB nesting on the 12-bit core, whose GOSUB stack has a level for each
// level the program reaches, runs right and draws no warning. A chain
// deeper than the 14-bit core's eight-level stack is warned of.
TEST_F(RunLibraryTest, GosubNestingWithinAndBeyondTheStack) {
  const auto nested = [](int levels) {
    Lines body = {"DIM C AS BYTE", "C = 0", "GOSUB S1", "END"};
    for (int i = 1; i <= levels; ++i) {
      const std::string n = std::to_string(i);
      body.insert(body.end(), {"S" + n + ":", "C = C + 1"});
      if (i < levels) body.push_back("GOSUB S" + std::to_string(i + 1));
      body.push_back("RETURN");
    }
    return body;
  };
  const auto warned = [](const ProgramRun& run) {
    std::string text;
    for (const std::string& line : run.build.Lines(".TWE"))
      if (line.find("Warning!") != std::string::npos) text += line + "\n";
    return text;
  };
  struct Row {
    const char* device;
    int levels;
    const char* warning;  // "" for none
  };
  const Row rows[] = {
      {"1QA01", 4, ""},
      {"1QP16", 4, ""},
      {"1QA01", 5, ""},
      {"1QB02", 8, ""},
      {"1QD04", 31, ""},
      {"1QB02", 9,
       "\tWarning!\t*** Calls can nest 9 deep, and the return stack holds 8: S1 > S2 > S3 > S4 > S5 > S6 > S7 > "
       "S8 > S9 ***\n"},
  };
  for (const Row& row : rows) {
    const ProgramRun run = Run(Program(row.device, nested(row.levels)));
    EXPECT_EQ(warned(run), row.warning) << row.device << ", " << row.levels << " levels";
    if (row.warning[0] == '\0') {
      EXPECT_TRUE(run.Holds({{"C", row.levels}})) << row.device;
    }
  }
  // A library routine called at the deepest level adds its own levels, and
  // an interrupt handler's calls come on top; a recursive GOSUB is not
  // followed round.
  const auto report = [this](const Lines& source) {
    std::string text;
    for (const std::string& line : Build(source).Lines(".TWE")) text += line + "\n";
    return text;
  };
  Lines deep = nested(8);
  deep.insert(deep.end() - 1, "C = C * C");
  std::string text = report(Program("1QB02", deep));
  EXPECT_NE(text.find("Calls can nest 9 deep, and the return stack holds 8: S1 > S2 > S3 > S4 > S5 > S6 > S7 > "
                      "S8 > m@py ***"),
            std::string::npos)
      << text;
  const Lines handler = {"ON_INTERRUPT GOTO ISR", "GOTO MAIN", "ISR:", "CONTEXT SAVE", "C = C * C",
                         "CONTEXT RESTORE", "MAIN:"};
  for (int levels : {6, 7}) {
    Lines body = nested(levels);
    body.insert(body.begin() + 1, handler.begin(), handler.end());
    text = report(Program("1QB02", body));
    const bool warned_of = text.find("Calls can nest 9 deep") != std::string::npos &&
                           text.find(": S1 > S2 > S3 > S4 > S5 > S6 > S7, then the interrupt ISR > m@py ***") !=
                               std::string::npos;
    EXPECT_EQ(warned_of, levels == 7) << text;
    EXPECT_EQ(text.find("Calls can nest"), levels == 7 ? text.find("Calls can nest 9") : std::string::npos) << text;
  }
  text = report(Program("1QB02", {"DIM C AS BYTE", "C = 0", "GOSUB S1", "END", "S1:", "C = C + 1",
                                  "IF C < 5 THEN GOSUB S1", "RETURN"}));
  EXPECT_TRUE(text.rfind("1QB02,", 0) == 0 && text.find("Warning") == std::string::npos) << text;
}

// On the 12-bit core every level of GOSUB the program reaches has its byte
// in the RAM stack: each RETURN goes back to its own call, from the deepest
// level up to the main program, also where the stack starts in a later
// bank (1QP16, after the padding). R folds the levels in the order their
// returns come back; a return to the wrong call would change it.
TEST_F(RunLibraryTest, TwelveBitGosubReturnsFromEveryLevel) {
  struct Row {
    const char* device;
    int levels;
    int padding;  // bytes of an array declared first
  };
  for (const Row& row : {Row{"1QA01", 5, 0}, Row{"1QA01", 7, 0}, Row{"1QP16", 5, 0}, Row{"1QP16", 12, 0},
                         Row{"1QP16", 14, 20}}) {
    Lines body = {"DIM D AS BYTE", "DIM M AS BYTE", "DIM R AS WORD", "D = 0", "R = 0", "GOSUB S1", "M = 99", "END"};
    if (row.padding > 0) body.insert(body.begin(), "DIM PAD[" + std::to_string(row.padding) + "]");
    long r = 0;
    for (int i = 1; i <= row.levels; ++i) {
      const std::string n = std::to_string(i);
      body.insert(body.end(), {"S" + n + ":", "D = D + 1"});
      if (i < row.levels) body.push_back("GOSUB S" + std::to_string(i + 1));
      body.insert(body.end(), {"R = R * 3 + " + n, "RETURN"});
    }
    for (int i = row.levels; i >= 1; --i) r = (r * 3 + i) % 65536;
    const ProgramRun run = Run(Program(row.device, body));
    const std::string what = std::string(row.device) + ", " + std::to_string(row.levels) + " levels";
    const std::vector<std::string> report = run.build.Lines(".TWE");
    EXPECT_TRUE(std::none_of(report.begin(), report.end(),
                             [](const std::string& line) { return line.find("GOSUB") != std::string::npos; }))
        << what << "\n" << run.build.Dump();
    EXPECT_TRUE(run.Holds({{"D", row.levels}, {"R", r}, {"M", 99}})) << what;
    EXPECT_TRUE(run.WroteOnlyMappedRam()) << what;
  }
}

// An ASM block without its ENDASM is an error at the ASM line, not a build
// whose BASIC became assembler text.
TEST_F(RunLibraryTest, AnAsmBlockWithoutEndasmIsAnError) {
  const KitRun run = Build({"DEVICE 1QB02", "DIM A AS BYTE", "A = 1", "ASM", "\tnop", "A = 2", "END"});
  EXPECT_FALSE(run.ReportSaysSuccess()) << run.Dump();
  EXPECT_TRUE(HasBlock(run.Lines(".TWE"),
                       {"ERROR", "Error at Line [4]\tIn file [PROG.BAS]\t\t*** ASM without a matching ENDASM! ***"}))
      << run.Dump();
  EXPECT_FALSE(run.Exists(".HEX"));
  // Closed, in any case, the block builds.
  const KitRun closed = Build({"DEVICE 1QB02", "DIM A AS BYTE", "A = 1", "asm", "\tnop", "endasm", "A = 2", "END"});
  EXPECT_TRUE(closed.ReportSaysSuccess()) << closed.Dump();
}

// A microsecond delay lasts its count, whatever the count's low byte: a word
// whose low byte is below the routine's first subtraction (790 is 3 x 256 +
// 22 at 4 MHz) borrows from its high byte and must not pay for the outer
// pass it runs without an inner loop (on the 12-bit core it lasted five
// cycles longer). The span holds the loads of the count, the call and the
// routine; a cycle is a quarter of the crystal's period.
TEST_F(RunLibraryTest, MicrosecondDelaysLastTheirCountWhateverTheLowByte) {
  for (const char* device : {"1QA01", "1QP16", "1QB02", "1QC03"}) {
    for (int xtal : {4, 8, 16}) {
      for (long count : {60L, 255L, 256L, 280L, 281L, 790L, 1033L, 1049L, 2825L, 2841L, 40000L, 65535L}) {
        const Lines source = Program(device, {Xtal(xtal), "DIM W AS WORD", "W = " + std::to_string(count), "T:",
                                              "PAUSEUS W", "U:", "END"});
        std::string report;
        const std::optional<uint64_t> span = Span(*this, source, "T", "U", report);
        const std::string row = std::string(device) + " at " + std::to_string(xtal) + " MHz: PAUSEUS " +
                                std::to_string(count);
        ASSERT_TRUE(span) << row << "\n" << report;
        const long exact = count * xtal / 4;
        EXPECT_GE(static_cast<long>(*span), exact) << row;
        EXPECT_LE(static_cast<long>(*span), exact + 4) << row;
      }
    }
  }
}
