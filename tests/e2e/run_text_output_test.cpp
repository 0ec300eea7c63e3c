// Text output run on the simulated chip: what PRINT puts on a character LCD
// (decoded from the data lines and strobes), what RSOUT sends on its pin at
// the set baud rate (decoded bit by bit, with the timing checked in cycles)
// and what HRSOUT hands the UART, on the 14-bit and 12-bit cores; and the
// pixels PRINT draws on a graphic LCD, against a model of the text drawn
// from the same font.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "compiler/library/glcd_font.h"
#include "tests/e2e/program_run.h"
#include "tests/sim/bus_devices.h"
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
      // A sign applies to the value as the item loads it: a byte, a bit, an
      // element or a constant below 256 as a byte (-B is 256 - B), a word
      // as a word; BIN loads bytes as words. Inside a sum the signed
      // operand is a word, as in any expression.
      {"DEC -B, \" \", DEC 0 + -B", Decimal(256 - 10) + " " + Decimal(65536 - 10)},
      {"HEX ~B, \" \", DEC3 -B, \" \", #-B, \" \", @~B, \" \", DEC -ARR[1], \" \", DEC -5, \" \", BIN -B",
       Hex(255 - 10, 4) + " " + Decimal(256 - 10, 3) + " " + Decimal(256 - 10) + " " + Decimal(255 - 10) + " " +
           Decimal(256 - 98) + " " + Decimal(256 - 5) + " " + Binary(65536 - 10, 16)},
      {"DEC -W1, \" \", HEX ~W1, \" \", DEC -300, \" \", DEC -1, \" \", BIN -1, \" \", HEX2 -1",
       Decimal(65536 - 2623) + " " + Hex(65535 - 2623, 4) + " " + Decimal(65536 - 300) + " 255 " +
           Binary(65535, 16) + " FF"},
      {"IHEX ~B, \" \", IBIN4 -B", "$" + Hex(255 - 10, 4) + " %" + Binary(65536 - 10, 4)},
      {"DEC B + 300", Decimal(310)},
      // The sign belongs to B and makes it a word: -B + 300 is 65526 + 300.
      {"DEC -B + 300, -B + 75", Decimal((65536 - 10 + 300) & 0xFFFF) + "A"},
      {"HEX2 B", Hex(10, 2)},
      {"HEX W1", Hex(2623, 4)},
      {"HEX1 W1", Hex(2623, 1)},
      {"IHEX2 B", "$" + Hex(10, 2)},
      {"BIN8 5", Binary(5, 8)},
      {"BIN W1", Binary(2623, 16)},
      {"IBIN4 B", "%" + Binary(10, 4)},
      {"REP \"-\"\\10", std::string(10, '-')},
      {"REP B + 55\\C", std::string(3, 'A')},
      // Signed, the character and the count are words cut to their bytes.
      {"REP ~B\\2, REP \"x\"\\-253", std::string(2, static_cast<char>(~10 & 255)) + "xxx"},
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
      // A sign applies at the operand's width (a byte as a byte, a word as
      // a word); inside a sum the signed operand is a word. DEC3, a byte
      // item on this core, takes a word's low byte.
      {"DEC -B, \" \", DEC 0 + -B", Decimal(256 - 10) + " " + Decimal(65536 - 10)},
      {"#~B, \" \", DEC3 -B, \" \", DEC -ARR[1], \" \", DEC -5", Decimal(255 - 10) + " " + Decimal(256 - 10) +
                                                                   " " + Decimal(256 - 98) + " " + Decimal(256 - 5)},
      {"DEC -W1, \" \", DEC3 -W1, \" \", DEC -1, \" \", DEC -300",
       Decimal(65536 - 2623) + " " + Decimal((65536 - 2623) & 255) + " 255 " + Decimal(65536 - 300)},
      {"65, B + 56, ~B", std::string("AB") + static_cast<char>(~10 & 255)},
      {"DEC -B + 300, -B + 75", Decimal((65536 - 10 + 300) & 0xFFFF) + "A"},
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
  // -B of a byte is a byte here too.
  const ProgramRun print = RunItems("1QD04", "PRINT AT 2,1, \"Hi\", DEC B, \" \", DEC -B");
  ASSERT_TRUE(print.Finished()) << print.Report();
  sim::LcdModule lcd({});
  lcd.Replay(print.chip->ports().Changes());
  EXPECT_TRUE(SameText(lcd.Line(2), "Hi10 246"));
  const ProgramRun rsout = RunItems("1QD04", "RSOUT \"Hi\", DEC B, \" \", HEX ~B");
  ASSERT_TRUE(rsout.Finished()) << rsout.Report();
  EXPECT_TRUE(SameText(Serial(rsout, 'B', 0).Text(), "Hi10 00F5"));
}

// A function after a digit count below the item's full width (HEX2, DEC3,
// BIN8) is read as a byte, so READ takes one DATA entry; without a count,
// or at the width (DEC, HEX3), it is a word and takes two (low byte first).
// A sign applies to the operand as loaded: a byte as a byte, a word as a
// word. Every statement and core, on the pins each device has.
TEST_F(TextOutputRunTest, CountedFunctionsAndSignsOnEveryStatementAndCore) {
  struct Row {
    std::string items, text;        // 14- and 16-bit cores
    std::string items12, text12;    // the 12-bit core (DEC and DEC3 only)
  };
  const std::vector<Row> rows = {
      {"DEC2 READ, \",\", DEC READ, \",\", HEX2 READ, \",\", DEC3 READ, \",\", DEC READ, \",\", BIN8 READ, \",\", HEX3 READ",
       "42,11307,2D,046,12335,00110001,332",
       // No DATA on the 12-bit core: a word function stands in for READ.
       "DEC3 ABS W, \",\", DEC ABS W", "232,1000"},
      {"DEC -A, \" \", DEC -1, \" \", HEX -A, \" \", DEC -W, \" \", BIN4 -A, \" \", #~A, \" \", DEC -300",
       "251 255 00FB 64536 1011 250 65236", "DEC -A, \" \", DEC -1, \" \", DEC -W, \" \", #~A", "251 255 64536 250"},
      // Plain values that are a named operator's result.
      {"A MAX 65, 66 MIN 200, W MIN 67", "ABC", "A MAX 65, 66 MIN 200, W MIN 67", "ABC"},
  };
  const std::vector<std::string> head = {"DIM A AS BYTE", "DIM W AS WORD", "A = 5", "W = 1000"};
  struct Target {
    const char* device;
    char port;  // of the serial pins (GPIO is 'G')
    bool uart;
  };
  const Target targets[] = {{"1QA01", 'G', false}, {"1QP16", 'B', false}, {"1QB02", 'B', false},
                            {"1QN15", 'B', true},  {"1QC03", 'B', true},  {"RQN13", 'G', false},
                            {"1QD04", 'B', true}};
  for (const Target& t : targets) {
    const bool core12 = std::string(t.device).rfind("1Q", 0) == 0 && (t.device[2] == 'A' || t.device[2] == 'P');
    const std::string pin = t.port == 'G' ? "GPIO.2" : "PORTB.2";
    for (const Row& row : rows) {
      const std::string& items = core12 ? row.items12 : row.items;
      const std::string& text = core12 ? row.text12 : row.text;
      auto run = [&](const std::string& statement) {
        std::vector<std::string> source = {std::string("DEVICE ") + t.device};
        if (!core12) source.push_back("DATA 42,43,44,45,46,47,48,49,50,51");
        source.insert(source.end(), head.begin(), head.end());
        source.push_back(statement);
        source.push_back("END");
        return Run(source, {.until = "", .max_cycles = 3'000'000, .setup = {}});
      };
      const ProgramRun rsout = run("RSOUT " + items);
      ASSERT_TRUE(rsout.Holds({})) << t.device << ": RSOUT " << items;
      EXPECT_TRUE(SameText(Serial(rsout, t.port, 0).Text(), text)) << t.device << ": RSOUT " << items;
      if (core12) continue;
      const ProgramRun serout = run("SEROUT " + pin + ", 84, [" + items + "]");
      ASSERT_TRUE(serout.Holds({})) << t.device << ": SEROUT " << items;
      const sim::SerialDecoding frames =
          sim::DecodeSerial(serout.chip->ports().Changes(t.port, 2), CyclesPerBit(9600), false);
      EXPECT_TRUE(SameText(frames.Text(), text)) << t.device << ": SEROUT " << items;
      if (!t.uart) continue;
      const ProgramRun hrsout = run("HRSOUT " + items);
      ASSERT_TRUE(hrsout.Holds({})) << t.device << ": HRSOUT " << items;
      EXPECT_TRUE(SameText(hrsout.chip->uart().Text(), text)) << t.device << ": HRSOUT " << items;
    }
  }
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

// On a 14-bit device with four RAM banks the string routine steps from bank 2
// over the gap into bank 3 only in a program whose STR array runs across
// that gap: seven words that the same program sending an array inside bank 2
// does not carry. Both send the array's bytes, by HRSOUT and by SEROUT.
TEST_F(TextOutputRunTest, StrStepsOverTheBankGapOnlyForAnArrayAcrossIt) {
  const long bank2_end = 0x16F, bank3_start = 0x190;
  // INSIDE ends 4 bytes before bank 2 does, ACROSS runs on from there into
  // bank 3; the padding puts them there (padding arrays skip the gaps between
  // banks, so the first try may land short).
  auto source = [](long pad, const std::string& sent) {
    return std::vector<std::string>{"DEVICE 1QC03", "DIM PAD[200]", "DIM PAD2[" + std::to_string(pad) + "]",
                                    "DIM INSIDE[8]", "DIM ACROSS[8]", "STR INSIDE = \"abcdefgh\"",
                                    "STR ACROSS = \"ABCDEFGH\"", "HRSOUT STR " + sent,
                                    "SEROUT PORTB.2, 84, [STR " + sent + "\\8]", "END"};
  };
  long pad = 1;
  for (int attempt = 0; attempt < 6 && pad > 0; ++attempt) {
    const long at = Build(source(pad, "INSIDE")).RamAddresses()["ACROSS#0"];
    if (at == bank2_end - 3) break;
    pad += bank2_end - 3 - at;
  }
  long size[2] = {0, 0};
  for (const bool across : {false, true}) {
    const ProgramRun run = Run(source(pad, across ? "ACROSS" : "INSIDE"));
    ASSERT_TRUE(run.Holds({})) << run.Report();
    const auto ram = run.build.RamAddresses();
    ASSERT_EQ(ram.at("INSIDE#7"), bank2_end - 4);
    ASSERT_EQ(ram.at("ACROSS#7"), bank3_start + 3);
    const std::string text = across ? "ABCDEFGH" : "abcdefgh";
    EXPECT_TRUE(SameText(run.chip->uart().Text(), text));
    const sim::SerialDecoding frames = sim::DecodeSerial(run.chip->ports().Changes('B', 2), CyclesPerBit(9600), false);
    EXPECT_TRUE(SameText(frames.Text(), text));
    size[across ? 1 : 0] = ReportedCodeSize(run.build);
  }
  EXPECT_EQ(size[1] - size[0], 7);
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

// ---------------------------------------------------------------------------
// Text on the graphic LCD

namespace {

enum class Combine { kReplace, kXor, kOr };
enum class Font { kDefault, kCode, kBus };

struct TextMode {
  bool inverse = false;
  Combine combine = Combine::kReplace;
  Font font = Font::kDefault;
};

// The font the tests put into the I2C memory where they must tell it from
// the one in program memory: every column changed.
GlcdGlyph OtherGlyph(int code) {
  GlcdGlyph glyph = GlcdGlyphOf(code);
  for (uint8_t& column : glyph) column ^= 0x55;
  return glyph;
}

// A picture for the display to start with, different in every byte near
// the text.
uint8_t Pattern(int page, int x) { return static_cast<uint8_t>((page * 37 + x * 11) ^ 0x5A); }

// The display as PRINT should leave it: text from the cursor in cells of
// six columns (glyph and a blank column), a character that would pass the
// right edge on the next page, the bottom page followed by the top one.
class GlcdModel {
 public:
  GlcdModel(bool pattern, bool code_default, std::function<GlcdGlyph(int)> bus_font)
      : code_default_(code_default), bus_font_(std::move(bus_font)) {
    for (int page = 0; page < 8; ++page) {
      for (int x = 0; x < 128; ++x) bytes_[page][x] = pattern ? Pattern(page, x) : 0;
    }
  }
  void Clear() {
    for (auto& page : bytes_) page.fill(0);
    At(0, 0);
  }
  void At(int line, int column) {
    page_ = line & 7;
    x_ = (column * kGlcdCellWidth) & 127;
  }
  void Print(const std::string& text, TextMode mode = {}) {
    const bool bus = mode.font == Font::kBus || (mode.font == Font::kDefault && !code_default_);
    for (const char c : text) {
      if (x_ > 128 - kGlcdCellWidth) {
        x_ = 0;
        page_ = (page_ + 1) & 7;
      }
      const int code = static_cast<unsigned char>(c);
      const GlcdGlyph glyph = bus ? bus_font_(code) : GlcdGlyphOf(code);
      for (int column = 0; column < kGlcdCellWidth; ++column) {
        uint8_t byte = column < kGlcdGlyphColumns ? glyph[column] : 0;
        if (mode.inverse) byte = static_cast<uint8_t>(~byte);
        uint8_t& shown = bytes_[page_][x_++];
        shown = mode.combine == Combine::kXor  ? static_cast<uint8_t>(shown ^ byte)
                : mode.combine == Combine::kOr ? static_cast<uint8_t>(shown | byte)
                                               : byte;
      }
    }
  }
  uint8_t Byte(int page, int x) const { return bytes_[page][x]; }

 private:
  std::array<std::array<uint8_t, 128>, 8> bytes_{};
  int page_ = 0, x_ = 0;
  bool code_default_;
  std::function<GlcdGlyph(int)> bus_font_;
};

// Every byte of the display against the model; the first differing ones
// are shown with their page and column.
::testing::AssertionResult SameDisplay(const sim::GraphicLcd& lcd, const GlcdModel& model) {
  std::string differences;
  int count = 0;
  for (int page = 0; page < 8; ++page) {
    for (int x = 0; x < 128; ++x) {
      if (lcd.Byte(page, x) == model.Byte(page, x)) continue;
      if (++count <= 8) {
        differences += " page " + std::to_string(page) + " x " + std::to_string(x) + ": " +
                       std::to_string(lcd.Byte(page, x)) + " want " + std::to_string(model.Byte(page, x)) + ";";
      }
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " bytes differ:" << differences;
}

struct GlcdTextRow {
  std::string what;
  std::vector<std::string> statements;
  std::function<void(GlcdModel&)> draw;  // what the statements draw
  bool pattern = false;                  // the display starts with Pattern()
  bool chooses_font = false;             // FONT 0: the device must read its program memory
  bool banked = false;                   // needs RAM beyond bank 0
};

const TextMode kInverse{true, Combine::kReplace, Font::kDefault};
const TextMode kXor{false, Combine::kXor, Font::kDefault};
const TextMode kOr{false, Combine::kOr, Font::kDefault};

std::vector<GlcdTextRow> GlcdTextRows() {
  std::string all_glyphs;
  for (int c = kGlcdFontFirst; c <= kGlcdFontLast; ++c) all_glyphs += static_cast<char>(c);
  return {
      {"text and a number at the cursor", {"CLS", "PRINT AT 1, 1, \"Hi \", DEC B"},
       [](GlcdModel& m) { m.Clear(); m.At(1, 1); m.Print("Hi 10"); }},
      {"INVERSE for the rest of its statement",
       {"CLS", "PRINT AT 2, 0, INVERSE 1, \"Ab\", INVERSE 0, \"c\"", "PRINT INVERSE 1, HEX2 B", "PRINT \"e\""},
       [](GlcdModel& m) { m.Clear(); m.At(2, 0); m.Print("Ab", kInverse); m.Print("c"); m.Print("0A", kInverse); m.Print("e"); }},
      {"plain text replaces what is shown", {"PRINT AT 4, 2, \"Or\""},
       [](GlcdModel& m) { m.At(4, 2); m.Print("Or"); }, true},
      {"OR keeps the pixels already set", {"PRINT AT 4, 2, OR 1, \"Or\", OR 0, \"p\""},
       [](GlcdModel& m) { m.At(4, 2); m.Print("Or", kOr); m.Print("p"); }, true},
      {"XOR once", {"PRINT AT 3, 9, XOR 1, \"Xy\", \"z\""},
       [](GlcdModel& m) { m.At(3, 9); m.Print("Xyz", kXor); }, true},
      {"XOR twice leaves the display as it was", {"PRINT AT 3, 9, XOR 1, \"Xy\"", "PRINT AT 3, 9, XOR 1, \"Xy\""},
       [](GlcdModel&) {}, true},
      {"INVERSE with XOR, then OR in place of XOR", {"PRINT AT 7, 0, INVERSE 1, XOR 1, \"k\", OR 1, \"l\""},
       [](GlcdModel& m) {
         m.At(7, 0);
         m.Print("k", {true, Combine::kXor, Font::kDefault});
         m.Print("l", {true, Combine::kOr, Font::kDefault});
       }, true},
      {"past the last column on the next line, across the halves", {"CLS", "PRINT AT 5, 9, \"0123456789!?@#\""},
       [](GlcdModel& m) { m.Clear(); m.At(5, 9); m.Print("0123456789!?@#"); }},
      {"every glyph, and codes outside the font as spaces",
       {"CLS", "FOR C = 32 TO 126", "PRINT C", "NEXT", "PRINT 7, 200, \"|\""},
       [all_glyphs](GlcdModel& m) { m.Clear(); m.Print(all_glyphs + "\x07\xC8|"); }},
      {"the first text after power-on at the top left, then CURSOR", {"PRINT \"ok\"", "CURSOR 3, 5", "PRINT \"z\""},
       [](GlcdModel& m) { m.At(0, 0); m.Print("ok"); m.At(3, 5); m.Print("z"); }},
      {"CLS inside PRINT", {"CLS", "PRINT AT 6, 1, \"q\", CLS, \"r\""},
       [](GlcdModel& m) { m.Clear(); m.Print("r"); }},
      {"values from beyond bank 0",
       {"DIM PAD[90] AS BYTE", "DIM FAR AS WORD", "DIM ROW AS BYTE", "FAR = 1234", "ROW = 6", "CLS",
        "PRINT AT ROW, FAR - 1230, INVERSE 1, DEC FAR, \"/\", XOR 1, HEX3 FAR"},
       [](GlcdModel& m) { m.Clear(); m.At(6, 4); m.Print("1234/", kInverse); m.Print("4D2", {true, Combine::kXor, Font::kDefault}); },
       false, false, true},
      {"FONT chooses the font for the rest of its statement",
       {"CLS", "PRINT \"a\", FONT 1, \"b\", FONT 0, \"c\", FONT 1", "PRINT \"d\""},
       [](GlcdModel& m) {
         m.Clear();
         m.Print("a");
         m.Print("b", {false, Combine::kReplace, Font::kBus});
         m.Print("c", {false, Combine::kReplace, Font::kCode});
         m.Print("d");
       }, false, true},
  };
}

// A device with the module and the I2C memory on its pins.
struct GlcdDevice {
  const char* label;  // the test's name
  const char* name;
  std::vector<std::string> wiring;
  sim::GraphicLcdWiring pins;
  sim::PinRef sda, scl;
  bool reads_code;  // the font in program memory is its default
  bool flash;       // can read its program memory (FONT 0)
  bool banked;      // has RAM beyond bank 0
};

std::vector<GlcdDevice> GlcdDevices() {
  const std::vector<std::string> on_c_and_d = {
      "DECLARE LCD_DTPIN PORTD.0",  "DECLARE LCD_RSPIN PORTC.0", "DECLARE LCD_RWPIN PORTC.1",
      "DECLARE LCD_ENPIN PORTC.2",  "DECLARE LCD_CS1PIN PORTC.3", "DECLARE LCD_CS2PIN PORTC.4",
      "DECLARE SDA_PIN PORTB.4",    "DECLARE SCL_PIN PORTB.5"};
  // The module takes all 13 general pins of a device with ports A and B
  // (PORTA.5 to PORTA.7 are missing on the 1QB02, the reset and oscillator
  // pins on the 1QN15): the I2C memory shares RS and RW, which the module
  // reads only while EN strobes, and which change only while SCL (RW) is
  // low, so the memory sees no start condition from the module's traffic.
  const std::vector<std::string> on_a_and_b = {
      "DECLARE LCD_DTPIN PORTB.0",  "DECLARE LCD_RSPIN PORTA.0", "DECLARE LCD_RWPIN PORTA.1",
      "DECLARE LCD_ENPIN PORTA.2",  "DECLARE LCD_CS1PIN PORTA.3", "DECLARE LCD_CS2PIN PORTA.4",
      "DECLARE SDA_PIN PORTA.0",    "DECLARE SCL_PIN PORTA.1"};
  const sim::GraphicLcdWiring c_and_d{};
  sim::GraphicLcdWiring a_and_b{};
  a_and_b.data_port = 'B';
  a_and_b.rs_port = a_and_b.rw_port = a_and_b.en_port = a_and_b.cs1_port = a_and_b.cs2_port = 'A';
  // No pin declared: data on PORTB, RS and EN on PORTA.3 and PORTA.2 (off
  // the data port), RW and the selects on PORTE.0 to PORTE.2.
  sim::GraphicLcdWiring defaults{};
  defaults.data_port = 'B';
  defaults.rs_port = defaults.en_port = 'A';
  defaults.rs_bit = 3;
  defaults.en_bit = 2;
  defaults.rw_port = defaults.cs1_port = defaults.cs2_port = 'E';
  defaults.rw_bit = 0;
  defaults.cs1_bit = 1;
  defaults.cs2_bit = 2;
  std::vector<std::string> bus_font_with_address = on_c_and_d;
  bus_font_with_address.insert(bus_font_with_address.end(),
                               {"DECLARE INTERNAL_FONT OFF", "DECLARE FONT_ADDR 3"});
  return {
      {"1QC03", "1QC03", on_c_and_d, c_and_d, {'B', 4}, {'B', 5}, true, true, true},
      {"1QC03_I2cFont", "1QC03", bus_font_with_address, c_and_d, {'B', 4}, {'B', 5}, false, true, true},
      {"1QC03_DefaultPins", "1QC03", {}, defaults, {'A', 0}, {'A', 1}, true, true, true},
      {"1QH08_DefaultPins", "1QH08", {}, defaults, {'A', 0}, {'A', 1}, true, true, true},
      {"1QB02", "1QB02", on_a_and_b, a_and_b, {'A', 0}, {'A', 1}, false, false, false},
      {"1QN15", "1QN15", on_a_and_b, a_and_b, {'A', 0}, {'A', 1}, false, false, true},
  };
}

int FontAddress(const GlcdDevice& d) {
  for (const std::string& line : d.wiring) {
    if (line == "DECLARE FONT_ADDR 3") return 3;
  }
  return 0;
}

}  // namespace

// PRINT on a graphic LCD on every 14-bit model that can drive one, with the
// font read from program memory or from the I2C memory (loaded by the test
// with the bytes the model draws from).
class GraphicTextRunTest : public ProgramTest, public ::testing::WithParamInterface<GlcdDevice> {};

TEST_P(GraphicTextRunTest, Pixels) {
  const GlcdDevice& d = GetParam();
  for (const GlcdTextRow& row : GlcdTextRows()) {
    const std::string what = std::string(d.name) + (d.reads_code ? " (font in code)" : " (font in I2C memory)") +
                             ": " + row.what;
    if ((row.chooses_font && !d.flash) || (row.banked && !d.banked)) continue;
    std::vector<std::string> source = {std::string("DEVICE ") + d.name, "DECLARE LCD_TYPE GRAPHIC"};
    source.insert(source.end(), d.wiring.begin(), d.wiring.end());
    source.insert(source.end(), kVariables.begin(), kVariables.end());
    source.insert(source.end(), row.statements.begin(), row.statements.end());
    source.push_back("END");
    // The I2C memory holds the kit's font, or the other one where the
    // test must tell the two apart.
    const std::function<GlcdGlyph(int)> bus_font =
        row.chooses_font ? std::function<GlcdGlyph(int)>(OtherGlyph) : std::function<GlcdGlyph(int)>(GlcdGlyphOf);
    auto memory = std::make_shared<sim::I2cMemory>(static_cast<uint8_t>(0x50 | FontAddress(d)), 2);
    for (int code = kGlcdFontFirst; code <= kGlcdFontLast; ++code) {
      const GlcdGlyph glyph = bus_font(code);
      for (int column = 0; column < kGlcdGlyphColumns; ++column) {
        memory->Cell((code - kGlcdFontFirst) * kGlcdGlyphColumns + column) = glyph[column];
      }
    }
    std::shared_ptr<sim::GraphicLcd> lcd;
    RunOptions options;
    options.max_cycles = 5'000'000;
    options.setup = [&](sim::Chip& chip) {
      lcd = std::make_shared<sim::GraphicLcd>(chip.ports(), d.pins);
      if (row.pattern) {
        for (int page = 0; page < 8; ++page) {
          for (int x = 0; x < 128; ++x) lcd->SetByte(page, x, Pattern(page, x));
        }
      }
      auto& bus = static_cast<sim::I2cPins&>(chip.Attach(std::make_unique<sim::I2cPins>(chip, *memory, d.sda, d.scl)));
      sim::GraphicLcd* module = lcd.get();
      chip.ports().SetInputSource([module, &bus](char port, int bit, uint64_t) {
        const std::optional<bool> level = module->DataLevel(port, bit);
        return level ? level : bus.Level(port, bit);
      });
    };
    const ProgramRun run = Run(source, options);
    ASSERT_TRUE(run.Holds({})) << what;
    ASSERT_NE(lcd, nullptr) << what;
    lcd->Sync();
    GlcdModel model(row.pattern, d.reads_code, bus_font);
    row.draw(model);
    EXPECT_TRUE(lcd->DisplayOn()) << what;
    EXPECT_TRUE(SameDisplay(*lcd, model)) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, GraphicTextRunTest, ::testing::ValuesIn(GlcdDevices()),
                         [](const ::testing::TestParamInfo<GlcdDevice>& info) { return info.param.label; });

// Where the font goes and what it costs: its 475 bytes take a program word
// each, in the library file after the text writer; with the font in the I2C
// memory, or without text on the graphic LCD, the program carries none.
TEST_F(TextOutputRunTest, GraphicTextCost) {
  struct Built {
    bool ok;
    int code_used;   // words
    int font_lines;  // of the library file
  };
  // Every build writes the same files: what a test needs is read at once.
  const auto build = [this](const std::vector<std::string>& extra) {
    std::vector<std::string> source = {"DEVICE 1QC03", "DECLARE LCD_TYPE GRAPHIC"};
    const std::vector<std::string> wiring = GlcdDevices().front().wiring;
    source.insert(source.end(), wiring.begin(), wiring.end());
    source.insert(source.end(), extra.begin(), extra.end());
    source.insert(source.end(), {"CLS", "PLOT 1, 2", "END"});
    const KitRun run = Build(source);
    const std::vector<std::string> report = run.Lines(".TWE");
    const size_t comma = report.empty() ? std::string::npos : report[0].find(',');
    Built built{run.ReportSaysSuccess(), comma == std::string::npos ? -1 : std::atoi(report[0].c_str() + comma + 1), 0};
    for (const std::string& line : run.Lines(".TWV")) built.font_lines += line.find("\tDATA ") != std::string::npos;
    return built;
  };
  const Built without_text = build({});
  ASSERT_TRUE(without_text.ok);
  EXPECT_EQ(without_text.font_lines, 0);
  struct Case {
    std::vector<std::string> extra;
    int font_lines, least, most;  // words more than without text
  };
  const std::vector<Case> cases = {
      {{"PRINT \"Hi\""}, kGlcdFontGlyphs, 475 + 40, 475 + 120},
      {{"DECLARE INTERNAL_FONT OFF", "PRINT \"Hi\""}, 0, 100, 250},
  };
  for (const Case& c : cases) {
    const Built built = build(c.extra);
    ASSERT_TRUE(built.ok) << c.extra.front();
    const int more = built.code_used - without_text.code_used;
    EXPECT_EQ(built.font_lines, c.font_lines) << c.extra.front();
    EXPECT_GE(more, c.least) << c.extra.front();
    EXPECT_LE(more, c.most) << c.extra.front();
  }
}
