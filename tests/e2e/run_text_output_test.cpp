// Text output run on the simulated chip: what PRINT puts on a character LCD
// (decoded from the data lines and strobes), what RSOUT sends on its pin at
// the set baud rate (decoded bit by bit, with the timing checked in cycles)
// and what HRSOUT hands the UART, on the 14-bit and 12-bit cores.
#include <cstdio>
#include <memory>

#include "tests/e2e/program_run.h"
#include "tests/sim/graphic_lcd.h"
#include "tests/sim/text_devices.h"

namespace {

std::string Decimal(long v, int digits = 0) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*ld", digits, v);
  return text;
}

std::string Hex(long v, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*lX", digits, v);
  return std::string(text).substr(std::string(text).size() - static_cast<size_t>(digits));
}

std::string Binary(long v, int digits) {
  std::string text;
  for (int b = digits - 1; b >= 0; --b) text += ((v >> b) & 1) ? '1' : '0';
  if (digits == 16) text.erase(0, std::min(text.find('1'), text.size() - 1));
  return text;
}

// The declarations every row may use.
const std::vector<std::string> kVariables = {
    "DIM B AS BYTE", "DIM W1 AS WORD", "DIM L AS BYTE", "DIM C AS BYTE", "DIM ARR[6] AS BYTE", "SYMBOL TEN = 10",
    "B = 10", "W1 = 2623", "L = 2", "C = 3", "ARR[0] = 97", "ARR[1] = 98", "ARR[2] = 99",
    "ARR[3] = 100", "ARR[4] = 101", "ARR[5] = 0"};

struct TextRow {
  std::string statement;  // the items after the statement word
  std::string text;       // what must arrive
  std::string gap = {};   // non-empty: a known fault outside the text output
};

// A comma in a character literal ("Movlw ','") is assembled as 0.

::testing::AssertionResult SameText(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got \"" << Visible(got) << "\", want \"" << Visible(want) << "\"";
}

// The items every output statement shares, with the text they must give.
std::vector<TextRow> SharedItems() {
  return {
      {"\"Hello\"", "Hello"},
      {"\"aab\"", "aab"},
      {"DEC3 W1", Decimal(2623 % 1000, 3)},
      {"DEC W1", Decimal(2623)},
      {"DEC B, \"/\", DEC 0", "10/0"},
      {"DEC3 B, DEC W1", "010" + Decimal(2623)},
      {"#W1, \" \", @B", "2623 10"},
      {"DEC -B", Decimal(256 - 10)},
      {"DEC B + 300", Decimal(310)},
      {"DEC -B + 300, -B + 75", Decimal(256 - 10 + 300) + "A"},  // the sign belongs to B
      {"HEX2 B", Hex(10, 2)},
      {"HEX W1", Hex(2623, 4)},
      {"HEX1 W1", Hex(2623, 1)},
      {"IHEX2 B", "$" + Hex(10, 2)},
      {"BIN8 5", Binary(5, 8)},
      {"BIN W1", Binary(2623, 16)},
      {"IBIN4 B", "%" + Binary(10, 4)},
      {"REP \"-\"\\10", std::string(10, '-')},
      {"REP B + 55\\C", std::string(3, 'A')},
      {"STR ARR\\4", "abcd"},
      {"STR ARR", "abcde"},
      {"65, B + 56, TEN + 56, ~B", std::string("ABB") + static_cast<char>(~10 & 255)},
      {"ARR[C], ARR[1]", "db"},
  };
}

double CyclesPerBit(int baud) { return 1e6 / baud; }  // at 4 MHz an instruction takes 1 us

struct Device {
  const char* name;
  char port;  // of the LCD and the serial pin
};

}  // namespace

class TextOutputRunTest : public ProgramTest {
 protected:
  ProgramRun RunItems(const char* device, const std::string& statement, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> source = {std::string("DEVICE ") + device};
    source.insert(source.end(), extra.begin(), extra.end());
    source.insert(source.end(), kVariables.begin(), kVariables.end());
    source.push_back(statement);
    source.push_back("END");
    return Run(source, {.until = "", .max_cycles = 3'000'000, .setup = {}});
  }

  std::string LcdText(const ProgramRun& run, sim::LcdModule* module = nullptr) {
    sim::LcdModule lcd({});
    lcd.Replay(run.chip->ports().Changes());
    if (module != nullptr) *module = lcd;
    return lcd.Written();
  }

  sim::SerialDecoding Serial(const ProgramRun& run, char port, int bit) {
    return sim::DecodeSerial(run.chip->ports().Changes(port, bit), CyclesPerBit(9600), true);
  }
};

TEST_F(TextOutputRunTest, PrintItemsReachTheLcd) {
  KnownGaps gaps;
  for (const char* device : {"1QB02", "1QC03"}) {
    for (const TextRow& row : SharedItems()) {
      const ProgramRun run = RunItems(device, "PRINT " + row.statement);
      ASSERT_TRUE(run.Holds({})) << device << ": " << row.statement;
      TWV_CHECK_ROW(gaps, std::string(device) + ": PRINT " + row.statement, row.gap, SameText(LcdText(run), row.text));
    }
  }
  TWV_SKIP_IF_GAPS(gaps);
}

TEST_F(TextOutputRunTest, RsoutItemsReachTheSerialPinAtTheBaudRate) {
  KnownGaps gaps;
  for (const char* device : {"1QB02", "1QC03"}) {
    for (const TextRow& row : SharedItems()) {
      const ProgramRun run = RunItems(device, "RSOUT " + row.statement);
      ASSERT_TRUE(run.Holds({})) << device << ": " << row.statement;
      const sim::SerialDecoding serial = Serial(run, 'B', 0);
      TWV_CHECK_ROW(gaps, std::string(device) + ": RSOUT " + row.statement, row.gap, SameText(serial.Text(), row.text));
      EXPECT_LT(serial.worst_edge_offset, 6u) << device << ": RSOUT " << row.statement;
    }
  }
  TWV_SKIP_IF_GAPS(gaps);
}

TEST_F(TextOutputRunTest, HrsoutItemsReachTheUart) {
  KnownGaps gaps;
  for (const char* device : {"1QC03", "1QD04"}) {
    for (const TextRow& row : SharedItems()) {
      if (row.statement.rfind("I", 0) == 0) continue;  // IHEX and IBIN are no HRSOUT items
      const ProgramRun run = RunItems(device, "HRSOUT " + row.statement);
      ASSERT_TRUE(run.Holds({})) << device << ": " << row.statement;
      TWV_CHECK_ROW(gaps, std::string(device) + ": HRSOUT " + row.statement, row.gap,
                    SameText(run.chip->uart().Text(), row.text));
    }
  }
  TWV_SKIP_IF_GAPS(gaps);
}

TEST_F(TextOutputRunTest, CodeMemoryTextAndCursorOnTheSerialOutputs) {
  const std::vector<std::string> text = {"GOTO OVER", "MSG: CDATA \"Text\", 0", "OVER:"};
  struct Case {
    const char* device;
    std::string statement;
    std::string sent;
  };
  const std::vector<Case> cases = {
      {"1QC03", "HRSOUT CSTR MSG, \"!\"", "Text!"},
      {"1QD04", "HRSOUT CSTR MSG, \"!\"", "Text!"},
      {"1QC03", "HRSOUT AT 2,3, \"x\", AT L,C, \"y\"", "\xFE\xC2x\xFE\xC2y"},
      {"1QD04", "HRSOUT AT 2,3, \"x\", AT L,C, \"y\"", "\xFE\xC2x\xFE\xC2y"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> source = {std::string("DEVICE ") + c.device};
    source.insert(source.end(), kVariables.begin(), kVariables.end());
    source.insert(source.end(), text.begin(), text.end());
    source.push_back(c.statement);
    source.push_back("END");
    const ProgramRun run = Run(source);
    ASSERT_TRUE(run.Holds({})) << c.device << ": " << c.statement;
    EXPECT_TRUE(SameText(run.chip->uart().Text(), c.sent)) << c.device << ": " << c.statement;
  }
}

TEST_F(TextOutputRunTest, CursorPositionsAndClear) {
  struct Case {
    std::vector<std::string> statements;
    std::vector<std::string> lines;  // display lines 1 and 2 afterwards
  };
  const std::vector<Case> cases = {
      {{"PRINT AT 2,1, \"Hi\""}, {"", "Hi"}},
      {{"PRINT AT 1,5, \"x\", AT 2,3, \"y\""}, {"    x", "  y"}},
      {{"PRINT AT L,C, \"v\""}, {"", "  v"}},
      {{"PRINT AT L,0, \"z\""}, {"", "z"}},
      {{"CURSOR 2,5", "PRINT \"c\""}, {"", "    c"}},
      {{"CURSOR L,C + 1", "PRINT \"d\""}, {"", "   d"}},
      {{"CURSOR 1,0", "PRINT \"e\""}, {"e", ""}},
      {{"PRINT \"old\"", "CLS", "PRINT \"new\""}, {"new", ""}},
      {{"PRINT \"old\", CLS, \"new\""}, {"new", ""}},
  };
  for (const char* device : {"1QB02", "1QC03"}) {
    for (const Case& c : cases) {
      std::vector<std::string> source = {std::string("DEVICE ") + device};
      source.insert(source.end(), kVariables.begin(), kVariables.end());
      source.insert(source.end(), c.statements.begin(), c.statements.end());
      source.push_back("END");
      const ProgramRun run = Run(source);
      ASSERT_TRUE(run.Holds({})) << device << ": " << c.statements[0];
      sim::LcdModule lcd({});
      lcd.Replay(run.chip->ports().Changes());
      EXPECT_EQ(lcd.Line(1), c.lines[0]) << device << ": " << c.statements[0];
      EXPECT_EQ(lcd.Line(2), c.lines[1]) << device << ": " << c.statements[0];
      EXPECT_EQ(lcd.StrobesWhileBusy(), 0) << device << ": " << c.statements[0];
    }
  }
}

TEST_F(TextOutputRunTest, LcdWiringSettings) {
  struct Case {
    std::vector<std::string> declares;
    sim::LcdWiring wiring;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{"DECLARE LCD_DTPIN PORTB.0", "DECLARE LCD_RSPIN PORTA.0", "DECLARE LCD_ENPIN PORTA.1"},
       {.data_port = 'B', .data_low_bit = 0, .eight_bit = false, .rs_port = 'A', .rs_bit = 0, .en_port = 'A',
        .en_bit = 1}},
      {{"DECLARE LCD_INTERFACE 8", "DECLARE LCD_DTPIN PORTB.0", "DECLARE LCD_RSPIN PORTA.0",
        "DECLARE LCD_ENPIN PORTA.1"},
       {.data_port = 'B', .data_low_bit = 0, .eight_bit = true, .rs_port = 'A', .rs_bit = 0, .en_port = 'A',
        .en_bit = 1}},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunItems("1QB02", "PRINT AT 2,2, \"Ok\", DEC B", c.declares);
    ASSERT_TRUE(run.Holds({}));
    sim::LcdModule lcd(c.wiring);
    lcd.Replay(run.chip->ports().Changes());
    EXPECT_EQ(lcd.Line(2), " Ok10") << (c.declares.empty() ? "defaults" : c.declares[0]);
  }
}

TEST_F(TextOutputRunTest, TwelveBitPrintAndRsout) {
  const std::vector<TextRow> items = {
      {"\"Hello\"", "Hello"},
      {"\"aab\"", "aab"},
      {"DEC3 B", "10"},
      {"DEC W1, \"/\", #B", "2623/10"},
      {"DEC 0", "0"},
      {"DEC -B", Decimal(256 - 10)},
      {"65, B + 56, ~B", std::string("AB") + static_cast<char>(~10 & 255)},
      {"DEC -B + 300, -B + 75", Decimal(256 - 10 + 300) + "A"},
  };
  KnownGaps gaps;
  for (const TextRow& row : items) {
    const ProgramRun print = RunItems("1QP16", "PRINT " + row.statement);
    ASSERT_TRUE(print.Holds({})) << row.statement;
    TWV_CHECK_ROW(gaps, "1QP16: PRINT " + row.statement, row.gap, SameText(LcdText(print), row.text));
    for (const Device& d : {Device{"1QA01", 'G'}, Device{"1QP16", 'B'}}) {
      const ProgramRun rsout = RunItems(d.name, "RSOUT " + row.statement);
      ASSERT_TRUE(rsout.Holds({})) << d.name << ": " << row.statement;
      const sim::SerialDecoding serial = Serial(rsout, d.port, 0);
      TWV_CHECK_ROW(gaps, std::string(d.name) + ": RSOUT " + row.statement, row.gap,
                    SameText(serial.Text(), row.text));
      EXPECT_LT(serial.worst_edge_offset, 6u) << d.name << ": RSOUT " << row.statement;
    }
  }
  const ProgramRun cleared = RunItems("1QP16", "PRINT \"old\", CLS, \"new\"");
  ASSERT_TRUE(cleared.Holds({}));
  sim::LcdModule lcd({});
  lcd.Replay(cleared.chip->ports().Changes());
  EXPECT_EQ(lcd.Line(1), "new");
  TWV_SKIP_IF_GAPS(gaps);
}

TEST_F(TextOutputRunTest, RsoutBaudRatesAndModes) {
  struct Case {
    std::vector<std::string> declares;
    int baud;
    bool inverted;
  };
  const std::vector<Case> cases = {
      {{}, 9600, true},
      {{"DECLARE SERIAL_BAUD 2400"}, 2400, true},
      {{"DECLARE RSOUT_MODE TRUE"}, 9600, false},
  };
  for (const char* device : {"1QB02", "1QA01"}) {
    for (const Case& c : cases) {
      const ProgramRun run = RunItems(device, "RSOUT DEC B, 13", c.declares);
      ASSERT_TRUE(run.Holds({})) << device;
      const char port = std::string(device) == "1QA01" ? 'G' : 'B';
      const sim::SerialDecoding serial =
          sim::DecodeSerial(run.chip->ports().Changes(port, 0), CyclesPerBit(c.baud), c.inverted);
      const std::string what = std::string(device) + " at " + std::to_string(c.baud);
      EXPECT_EQ(serial.Text(), "10\r") << what;
      EXPECT_LT(static_cast<double>(serial.worst_edge_offset), CyclesPerBit(c.baud) / 16) << what;
      for (const sim::SerialByte& b : serial.bytes) EXPECT_FALSE(b.framing_error) << what;
    }
  }
}

TEST_F(TextOutputRunTest, GraphicLcdDrawsAndReads) {
  const std::vector<std::string> wiring = {
      "DECLARE LCD_TYPE GRAPHIC",   "DECLARE LCD_DTPIN PORTD.0",  "DECLARE LCD_RSPIN PORTC.0",
      "DECLARE LCD_RWPIN PORTC.1",  "DECLARE LCD_ENPIN PORTC.2",  "DECLARE LCD_CS1PIN PORTC.3",
      "DECLARE LCD_CS2PIN PORTC.4"};
  for (const bool inverted_selects : {false, true}) {
    std::vector<std::string> source = {"DEVICE 1QC03"};
    source.insert(source.end(), wiring.begin(), wiring.end());
    if (inverted_selects) source.push_back("DECLARE GLCD_CS_INVERT ON");
    source.insert(source.end(), kVariables.begin(), kVariables.end());
    for (const char* line :
         {"DIM P1 AS BYTE", "DIM P2 AS BYTE", "DIM P3 AS BYTE", "DIM R1 AS BYTE", "DIM R2 AS BYTE", "CLS",
          "PLOT 10, 20", "PLOT 63, 127", "PLOT L, C + 60", "PLOT 5, 5", "UNPLOT 5, 5", "P1 = PIXEL 10, 20",
          "P2 = PIXEL 11, 20", "P3 = PIXEL L, 63", "LCDWRITE 7, 62, [129, B, 255]", "R1 = LCDREAD 7, 63",
          "R2 = LCDREAD 1, 20", "CURSOR 1, 2", "END"}) {
      source.push_back(line);
    }
    std::shared_ptr<sim::GraphicLcd> lcd;
    sim::GraphicLcdWiring pins;
    pins.cs_active_high = inverted_selects;
    const ProgramRun run = Run(source, {.until = "", .max_cycles = 5'000'000, .setup = [&lcd, pins](sim::Chip& chip) {
                                          lcd = std::make_shared<sim::GraphicLcd>(chip.ports(), pins);
                                        }});
    ASSERT_NE(lcd, nullptr);
    lcd->Sync();
    const std::string what = inverted_selects ? "selects active high" : "selects active low";
    // y 10 lies in page 1 (bit 2); the bytes written from x 62 on stay in
    // the first half, its column wrapping to 0.
    EXPECT_TRUE(run.Holds({{"P1", 1}, {"P2", 0}, {"P3", 1}, {"R1", 10}, {"R2", 1 << 2}})) << what;
    EXPECT_TRUE(lcd->DisplayOn()) << what;
    EXPECT_TRUE(lcd->Pixel(20, 10)) << what;
    EXPECT_TRUE(lcd->Pixel(127, 63)) << what;
    EXPECT_TRUE(lcd->Pixel(63, 2)) << what;
    EXPECT_FALSE(lcd->Pixel(5, 5)) << what;
    EXPECT_EQ(lcd->Byte(7, 62), 129) << what;
    EXPECT_EQ(lcd->Byte(7, 63), 10) << what;
    EXPECT_EQ(lcd->Byte(7, 0), 255) << what;
  }
}

TEST_F(TextOutputRunTest, CommaInQuotedText) {
  for (const Device& d : {Device{"1QB02", 'B'}, Device{"1QA01", 'G'}}) {
    const ProgramRun run = RunItems(d.name, "RSOUT \"a,b\"");
    ASSERT_TRUE(run.Holds({})) << d.name;
    EXPECT_TRUE(SameText(Serial(run, d.port, 0).Text(), "a,b")) << d.name;
  }
}

// The LCD and software serial routines of the 16-bit core wait through the
// library's microsecond delay.
TEST_F(TextOutputRunTest, LcdAndSoftwareSerialOnTheSixteenBitCore) {
  const ProgramRun print = RunItems("1QD04", "PRINT AT 2,1, \"Hi\", DEC B");
  ASSERT_TRUE(print.Finished()) << print.Report();
  sim::LcdModule lcd({});
  lcd.Replay(print.chip->ports().Changes());
  EXPECT_TRUE(SameText(lcd.Line(2), "Hi10"));
  const ProgramRun rsout = RunItems("1QD04", "RSOUT \"Hi\", DEC B");
  ASSERT_TRUE(rsout.Finished()) << rsout.Report();
  EXPECT_TRUE(SameText(Serial(rsout, 'B', 0).Text(), "Hi10"));
}

// An array too long for one RAM bank goes out through the element reads
// that follow the banks.
TEST_F(TextOutputRunTest, StrOfAnArrayAcrossBanks) {
  const ProgramRun run = Run({"DEVICE 1QC03", "DIM I AS BYTE", "DIM BIG[120] AS BYTE", "FOR I = 0 TO 119",
                              "BIG[I] = I // 26 + 65", "NEXT", "HRSOUT STR BIG, \"|\", STR BIG\\3", "END"});
  ASSERT_TRUE(run.Holds({}));
  std::string expected;
  for (int i = 0; i < 120; ++i) expected += static_cast<char>('A' + i % 26);
  EXPECT_TRUE(SameText(run.chip->uart().Text(), expected + "|ABC"));
}

// With a parity declared the UART gets seven data bits and the parity bit.
TEST_F(TextOutputRunTest, HrsoutParity) {
  struct Case {
    const char* parity;
    std::string sent;
  };
  const std::vector<Case> cases = {{"EVEN", "A\xC3"}, {"ODD", "\xC1" "C"}};
  for (const char* device : {"1QC03", "1QD04"}) {
    for (const Case& c : cases) {
      const ProgramRun run = Run({std::string("DEVICE ") + device, std::string("DECLARE HSERIAL_PARITY ") + c.parity,
                                  "HRSOUT \"AC\"", "END"});
      ASSERT_TRUE(run.Holds({})) << device << " " << c.parity;
      EXPECT_TRUE(SameText(run.chip->uart().Text(), c.sent)) << device << " " << c.parity;
    }
  }
}
