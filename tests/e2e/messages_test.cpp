// What a failed build tells its user: a compiler message with the file and
// line of the cause, never the assembler's errors that follow from it; and
// the program that is right builds without any of them.
#include <algorithm>

#include "platform/text_file.h"
#include "tests/e2e/program_run.h"

namespace {

std::string Head(int line, const std::string& file = "PROG.BAS") {
  return "Error at Line [" + std::to_string(line) + "]\tIn file [" + file + "]\t";
}

// The 32 characters the assembler keeps of a name, and names of other
// lengths made from them.
const std::string kName32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ_BCDEF";
std::string Name(std::size_t length, char first = 'A') {
  std::string name = kName32 + kName32;
  name = name.substr(0, length);
  name[0] = first;
  return name;
}

// After the DEVICE line: subroutines S1 to S<levels>, each calling the next
// (the GOSUB of level k + 1 at line 9 + 4 (k - 1)).
std::vector<std::string> GosubChain(int levels) {
  std::vector<std::string> lines = {"DIM PAD[10]", "DIM A AS BYTE", "A = 0", "GOSUB S1", "END"};
  for (int i = 1; i <= levels; ++i) {
    lines.insert(lines.end(), {"S" + std::to_string(i) + ":", "A = A + 1"});
    if (i < levels) lines.push_back("GOSUB S" + std::to_string(i + 1));
    lines.push_back("RETURN");
  }
  return lines;
}

// The text with each "{NAME}" replaced by the address of the label NAME in
// the build's list file, and "{NAME-1}" by the address before it.
std::string WithLabelAddresses(std::string text, const KitRun& run) {
  for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open)) {
    const std::size_t close = text.find('}', open);
    std::string name = text.substr(open + 1, close - open - 1);
    const bool before = name.size() > 2 && name.compare(name.size() - 2, 2, "-1") == 0;
    if (before) name.resize(name.size() - 2);
    const long address = static_cast<long>(run.LabelValue(name).value_or(100000)) - (before ? 1 : 0);
    text.replace(open, close - open + 1, std::to_string(address));
  }
  return text;
}

}  // namespace

class MessageTest : public ProgramTest {};

// A label defined twice is reported where the second definition stands, also
// inside an include file.
TEST_F(MessageTest, DuplicateLabelAtItsFileAndLine) {
  platform::WriteTextLines(dir_ / "PARTS.BAS", {"' helpers", "GOTO STEP", "STEP:", "A = 2", "STEP:"});
  const KitRun in_include =
      Build({"DEVICE 1QB02", "DIM A AS BYTE", "INCLUDE \"PARTS.BAS\"", "A = 1", "END"});
  EXPECT_TRUE(FailsWith(in_include, "ERROR", {Head(5, "PARTS.BAS") + "*** Duplicate Label Name Found! ***"}));

  const KitRun in_main = Build({"DEVICE 1QB02", "DIM A AS BYTE", "INCLUDE \"PARTS.BAS\"", "STEP:", "END"});
  EXPECT_TRUE(FailsWith(in_main, "ERROR",
                        {Head(5, "PARTS.BAS") + "*** Duplicate Label Name Found! ***",
                         Head(4) + "*** Duplicate Label Name Found! ***"}));
}

// The assembler keeps 32 characters of a name. A name longer than that, or
// one whose byte, element or high-byte names the compiler makes from it
// would be, is refused at its declaration; names of 32 characters (with
// what is made from them) build and work.
TEST_F(MessageTest, NamesLongerThanTheAssemblerKeeps) {
  struct Case {
    std::vector<std::string> declaration;  // from line 3 on
    std::string message;
  };
  const std::string too_long = " too long: names have at most 32 characters! ***";
  auto made = [](const std::string& name) {
    return " too long: the name '" + name + "' made from it for the assembler has more than 32 characters! ***";
  };
  const std::vector<Case> cases = {
      {{"DIM " + Name(33) + " AS BYTE"}, "Variable name '" + Name(33) + "'" + too_long},
      {{"DIM " + Name(32) + " AS WORD"}, "Variable name '" + Name(32) + "'" + made(Name(32) + "H")},
      {{"DIM " + Name(31) + " AS LONG"}, "Variable name '" + Name(31) + "'" + made(Name(31) + "HH")},
      {{"DIM " + Name(30) + "[11]"}, "Variable name '" + Name(30) + "'" + made(Name(30) + "#10")},
      {{"SYMBOL " + Name(32) + " = 1000"}, "Variable name '" + Name(32) + "'" + made(Name(32) + "H")},
      {{"DIM " + Name(32) + " AS WRD"}, "Variable name '" + Name(32) + "'" + made(Name(32) + "H")},
      {{Name(33) + ":", "GOTO " + Name(33)}, "Label name '" + Name(33) + "'" + too_long},
      {{Name(33) + " MACRO", "ENDM"}, "Macro name '" + Name(33) + "'" + too_long},
  };
  for (const Case& c : cases) {
    std::vector<std::string> source = {"DEVICE 1QC03", "DIM WRD AS WORD"};
    source.insert(source.end(), c.declaration.begin(), c.declaration.end());
    source.push_back("END");
    EXPECT_TRUE(FailsWith(Build(source), "ERROR", {Head(3) + "\t*** " + c.message})) << c.declaration[0];
  }

  const std::string byte = Name(32, 'B'), word = Name(31, 'W'), lng = Name(30, 'L'), array = Name(29, 'R'),
                    label = Name(32, 'J'), constant = Name(31, 'K');
  for (const char* device : {"1QC03", "1QD04"}) {
    const ProgramRun run = Run({std::string("DEVICE ") + device, "DIM " + byte + " AS BYTE", "DIM " + word + " AS WORD",
                                "DIM " + lng + " AS LONG", "DIM " + array + "[100]", "SYMBOL " + constant + " = 1000",
                                byte + " = 7", word + " = " + constant + " + 234", lng + " = 70000",
                                array + "[99] = " + byte + " + 1", "GOTO " + label, byte + " = 0", label + ":", "END"});
    EXPECT_TRUE(run.Holds({{byte, 7}, {word, 1234}, {lng, 70000}})) << device;
    EXPECT_EQ(run.Value(array + "#99"), 8) << device;
  }
}

// Messages of declarations and operands name what they mean and where.
TEST_F(MessageTest, DeclarationAndOperandErrorsNameTheirLine) {
  struct Case {
    std::string device;
    std::vector<std::string> lines;  // after the DEVICE line
    std::string error;               // of line 3
  };
  const std::vector<Case> cases = {
      {"1QB02", {"DIM A AS BYTE", "DECLARE", "A = 1"}, "DECLARE needs a setting or a name to define"},
      {"1QB02", {"DIM A AS BYTE", "DECLARE = 5"}, "DECLARE needs a setting or a name to define"},
      {"1QB02", {"DIM CNT AS BYTE", "CNT.8 = 1"}, "Bit value too large for variable CNT.8"},
      {"1QA01", {"DIM C AS BYTE", "C.9 = 1"}, "Bit value too large for variable C.9"},
      {"1QB02", {"DIM F AS BIT", "F.1 = 1"}, "Variable F.1 is already a BIT type"},
      {"1QB02", {"DIM A AS BYTE", "#ENABLE HRSOUT"},
       "The library routine hrsout needs a hardware serial port, which the device 1QB02 does not have"},
      {"1QB02", {"DIM A AS BYTE", "A = 1 : #ENABLE ADIN"},
       "The library routine rd@ad needs an A/D converter, which the device 1QB02 does not have"},
      {"1QA01", {"DIM A AS BYTE", "#ENABLE HBUSIN"},
       "The library routine hbusin2 needs a hardware I2C port, which the device 1QA01 does not have"},
      // A label holds no count to wait for.
      {"1QB02", {"HERE:", "PAUSE HERE"}, "Labels not supported by PAUSE"},
      {"1QA01", {"HERE:", "DELAYUS HERE"}, "Labels not supported by DELAYUS"},
      {"1QD04", {"HERE:", "SLEEP HERE"}, "Labels not supported by SLEEP"},
      {"1QP16", {"HERE:", "NAP HERE"}, "Labels not supported by NAP"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> source = {"DEVICE " + c.device};
    source.insert(source.end(), c.lines.begin(), c.lines.end());
    source.push_back("END");
    EXPECT_TRUE(FailsWith(Build(source), "ERROR", {Head(3) + "\t*** " + c.error + "! ***"})) << c.lines.back();
  }

  // A DECLARE of a name of the program's own is still passed on.
  const KitRun define = Build({"DEVICE 1QB02", "DECLARE MYSYM 5", "@ movlw MYSYM", "END"});
  EXPECT_TRUE(define.ReportSaysSuccess()) << define.Dump();
  EXPECT_TRUE(HasBlock(define.Lines(".ASM"), {"\t#Define MYSYM 5"}));
}

// A fault is reported once, at the line of its cause, with what is wrong
// and what the device has: a routine that another routine of the library
// needs at the statement that led to it, a name the assembler knows at its
// declaration, a full RAM at the first declaration that does not fit (the
// names it leaves out then report nothing), a refused FOR without its NEXT
// as a second fault, and GOSUB nested deeper than the 12-bit core's RAM
// holds at the call that goes too deep. No HEX file is written.
TEST_F(MessageTest, EachFaultOnceAtTheLineOfItsCause) {
  struct Case {
    std::string device;
    std::vector<std::string> lines;  // after the DEVICE line
    int line;                        // of the message
    std::string message;
  };
  auto words = [](int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("DIM W" + std::to_string(i) + " AS WORD");
    lines.insert(lines.end(), {"DIM A AS BYTE", "A = 1", "W" + std::to_string(count) + " = A"});
    return lines;
  };
  const std::string delays = "it has one for XTAL 4, 8, 10, 12, 16, 20 and 24";
  const std::string assembler_word = " is a word of the assembler, the device include file or the library: give it "
                                     "another name";
  const std::vector<Case> cases = {
      {"1QB02", {"DIM A AS BYTE", "A = 1", "#ENABLE GLCD_CURSOR"}, 4,
       "The library routine setup@lcd needs PORTE, which the device 1QB02 does not have"},
      {"1QD04", {"DIM A AS BYTE", "A = 1", "#ENABLE LCD_PLOT"}, 4,
       "The library routine plot@ is not available for the device 1QD04"},
      {"1QB02", {"DIM A AS BYTE", "DIM MOVWF AS BYTE", "A = MOVWF"}, 3, "The name MOVWF" + assembler_word},
      {"1QC03", {"DIM A AS BYTE", "A = 1", "GOTO ADDWF", "ADDWF:", "A = 2"}, 5, "The name ADDWF" + assembler_word},
      {"1QD04", {"DECLARE XTAL 40", "DIM A AS BYTE", "A = 1", "PAUSE 10"}, 5,
       "The library has no microsecond delay for XTAL 40 on this core; " + delays},
      {"1QC03", {"DECLARE XTAL 32", "DIM A AS BYTE", "A = 1", "SEROUT PORTB.1, 84, [A]"}, 5,
       "The library has no microsecond delay for XTAL 32 on this core; " + delays},
      {"1QC03", {"DECLARE XTAL 32", "DIM A AS BYTE", "A = 1", "DTMFOUT PORTB.1, [1, 2]"}, 5,
       "The library has no microsecond delay for XTAL 32 on this core; " + delays},
      {"1QA01", {"DECLARE XTAL 40", "DIM A AS BYTE", "A = 1", "PAUSE 10"}, 5,
       "The library has no microsecond delay for XTAL 40 on this core; it has one for XTAL 4, 8, 10, 12, 16 and 20"},
      {"1QA01", words(40), 13,
       "Too Many Variables used for this device: the 1QA01 has 25 bytes of RAM, and none is left for W12"},
      {"1QB02", {"DIM BUF[66]", "DIM A, B, C", "A = 1", "B = A", "C = B"}, 3,
       "Too Many Variables used for this device: the 1QB02 has 68 bytes of RAM, and none is left for C"},
      {"1QB02", {"DIM AR[5] AS BYTE", "DIM S AS BYTE", "FOR AR[1] = 1 TO 5", "S = S + 1", "NEXT", "S = 2"}, 4,
       "FOR needs a BYTE or WORD variable of its own to count: not an array element, expression or function"},
      {"1QA01", GosubChain(12), 45,
       "This GOSUB goes 11 levels deep, and the program's GOSUBs nest 12 deep (S1 > S2 > S3 > S4 > S5 > S6 > S7 > "
       "S8 > S9 > S10 > S11 > S12); the RAM of the 1QA01 has room for 10 levels of GOSUB"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> source = {"DEVICE " + c.device};
    source.insert(source.end(), c.lines.begin(), c.lines.end());
    source.push_back("END");
    EXPECT_TRUE(FailsWith(Build(source), "ERROR", {Head(c.line) + "\t*** " + c.message + "! ***"}))
        << c.device << ": " << c.lines.back();
  }
  // SWAP exchanges variables, not array elements.
  EXPECT_TRUE(FailsWith(Build({"DEVICE 1QB02", "DIM AR[3]", "SWAP AR[1], AR[2]", "END"}), "ERROR",
                        {Head(3) + "*** ARRAY variables not supported in SWAP! ***"}));
}

// Faults that left the user guessing are told at their line, saying what to
// mend: code that an ORG places where code stands already (the library, the
// program's code before the first ORG, another ORG's code, with where that
// code lies), a READ or RESTORE above the DATA statements, GOSUB deeper than
// the 12-bit core's RAM holds (how deep this GOSUB goes, how deep the
// program's go, how many levels fit), and an array the full RAM refuses
// (once: no bank it would cross is told of besides). No HEX file is written.
// An instruction statement on a variable outside bank 0 is written as it
// stands and builds, warned of at its line; selecting the bank itself, the
// program reaches the variable.
TEST_F(MessageTest, FaultsSayWhatToMend) {
  struct Case {
    std::string device;
    std::vector<std::string> lines;  // after the DEVICE line
    int line;                        // of the message
    std::string message;             // {LABEL}: the label's address
  };
  const std::string lands = "on lands on code that stands there: ";
  const std::string data_first = "The DATA statements must stand before the first ";
  const std::vector<Case> cases = {
      {"1QC03", {"DIM B AS BYTE", "B = 1", "ORG 2", "B = 5"}, 4,
       "The code from ORG 2 " + lands + "the library's vectors and routines (addresses 0 to {START@-1})"},
      {"1QC03", {"DIM B AS BYTE", "B = 1", "B = 2", "HERE:", "ORG 6", "B = 5"}, 6,
       "The code from ORG 6 " + lands + "the program's code before the first ORG (addresses {START@} to {HERE-1})"},
      {"1QA01", {"DIM B AS BYTE", "B = 1", "HERE:", "ORG 3", "B = 5"}, 5,
       "The code from ORG 3 " + lands + "the program's code before the first ORG (addresses {START@} to {HERE-1})"},
      {"1QD04", {"DIM B AS BYTE", "B = 1", "HERE:", "ORG 4", "B = 5"}, 5,
       "The code from ORG 4 " + lands + "the program's code before the first ORG (addresses {START@} to {HERE-1})"},
      {"1QB02",
       {"DIM A AS BYTE", "GOTO NEAR", "ORG 300", "FAR:", "A = 1", "A = 2", "HERE:", "ORG 301", "NEAR:", "A = 3",
        "GOTO FAR"},
       9, "The code from ORG 301 " + lands + "the code from ORG 300 at line 4 (addresses 300 to {HERE-1})"},
      {"1QC03", {"DIM A AS BYTE", "READ A", "END", "DATA 1, 2"}, 3, data_first + "READ in the source"},
      {"1QD04", {"DIM A AS BYTE", "A = READ + 1", "END", "DATA 1, 2"}, 3, data_first + "READ in the source"},
      {"1QC03", {"DIM A AS BYTE", "RESTORE 1", "END", "DATA 1, 2"}, 3, data_first + "RESTORE in the source"},
      {"1QA01", GosubChain(11), 45,
       "This GOSUB goes 11 levels deep, and the program's GOSUBs nest 11 deep (S1 > S2 > S3 > S4 > S5 > S6 > S7 > "
       "S8 > S9 > S10 > S11); the RAM of the 1QA01 has room for 10 levels of GOSUB"},
      {"1QN15", {"DIM PAD[200]", "DIM BIG[40]", "PAD[1] = 1", "BIG[1] = 2"}, 3,
       "Too Many Variables used for this device: the 1QN15 has 224 bytes of RAM, and none is left for BIG"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> source = {"DEVICE " + c.device};
    source.insert(source.end(), c.lines.begin(), c.lines.end());
    source.push_back("END");
    const KitRun run = Build(source);
    EXPECT_TRUE(FailsWith(run, "ERROR", {Head(c.line) + "\t*** " + WithLabelAddresses(c.message, run) + "! ***"}))
        << c.device << ": " << c.lines[c.line - 2];
  }

  const std::string unselected = " does not select RAM bank 2, where X2 lies: it reaches that variable only where "
                                 "the program selects the bank";
  const ProgramRun run = Run({"DEVICE 1QC03", "DIM X2 AS BYTE AT $120", "DIM B AS BYTE", "B = 4", "MOVLW 9",
                              "STATUS.6 = 1", "MOVWF X2", "INCF X2, F", "BSF X2, 4", "STATUS.6 = 0", "MOVWF B", "END"});
  EXPECT_TRUE(run.Holds({{"X2", 26}, {"B", 9}}));
  std::vector<std::string> warnings;
  for (const std::string& line : run.build.Lines(".TWE")) {
    if (line.rfind("Warning!", 0) == 0) warnings.push_back(line);
  }
  const std::string file = "]\tIn file [PROG.BAS]\t\t*** ";
  EXPECT_EQ(warnings, (std::vector<std::string>{"Warning! Line [7" + file + "MOVWF" + unselected + "! ***",
                                                 "Warning! Line [8" + file + "INCF" + unselected + "! ***",
                                                 "Warning! Line [9" + file + "BSF" + unselected + "! ***"}));
}

// An ORG the device cannot take is refused at its line, whether the ORG
// statement, an '@' line or a line of an ASM block writes it (the last two
// were told only by the assembler, without a line): an address below 0 or
// past program memory, an odd one on the 16-bit core, code placed where
// code stands. An org to the device's EEPROM data is the program's own and
// builds.
TEST_F(MessageTest, OrgFaultsAtTheirLine) {
  struct Case {
    std::string device;
    std::vector<std::string> lines;  // after the DEVICE line
    int line;                        // of the message; 0: the build succeeds
    std::string message;             // {LABEL}: the label's address
  };
  const std::string odd = "ORG 301 is an odd address: the 1QD04's instructions start at even addresses";
  const std::string past = " on runs past the end of program memory (";
  const std::vector<Case> cases = {
      {"1QD04", {"DIM B AS BYTE", "B = 1", "ORG 301", "B = 5"}, 4, odd},
      {"1QD04", {"DIM B AS BYTE", "B = 1", "@ org 301", "B = 5"}, 4, odd},
      {"1QD04", {"DIM B AS BYTE", "B = 1", "ASM", " nop", "org 0x12D", "ENDASM", "B = 5"}, 6, odd},
      {"1QD04", {"DIM B AS BYTE", "B = 1", "END", "@ org 0x300001", "@ db 0x22"}, 5,
       "ORG 3145729 is an odd address: the 1QD04's instructions start at even addresses"},
      {"1QB02", {"DIM B AS BYTE", "B = 1", "ORG -2", "B = 5"}, 4,
       "ORG -2 names no address of program memory: an ORG takes an address from 0 to 1023"},
      {"1QA01", {"DIM B AS BYTE", "B = 1", "@ org 70000", "B = 5"}, 4,
       "The code from ORG 70000" + past + "511 words the program may use): 0 words fit from there"},
      {"1QD04", {"DIM B AS BYTE", "B = 1", "ASM", "org 70000", "ENDASM", "B = 5"}, 5,
       "The code from ORG 70000" + past + "32768 bytes the program may use): 0 bytes fit from there"},
      {"1QN15", {"DIM B AS BYTE", "B = 1", "END", "ASM", "org 4", "nop", "ENDASM"}, 6,
       "The code from ORG 4 on lands on code that stands there: the program's code before the first ORG (addresses "
       "{START@} to {OG@END0-1})"},
      {"1QC03", {"DIM B AS BYTE", "B = 1", "@ org 2", "@ nop"}, 4,
       "The code from ORG 2 on lands on code that stands there: the library's vectors and routines (addresses 0 to "
       "{START@-1})"},
      {"1QB02", {"DIM B AS BYTE", "B = 1", "END", "ASM-", "org 0x2100", "de 1, 2, 3", "ENDASM-"}, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> source = {"DEVICE " + c.device};
    source.insert(source.end(), c.lines.begin(), c.lines.end());
    if (c.line == 0) {
      // (No code after the data.)
      const KitRun run = Build(source);
      EXPECT_TRUE(run.ReportSaysSuccess() && run.Exists(".HEX")) << run.Dump();
      continue;
    }
    source.push_back("END");
    const KitRun run = Build(source);
    EXPECT_TRUE(FailsWith(run, "ERROR", {Head(c.line) + "\t*** " + WithLabelAddresses(c.message, run) + "! ***"}))
        << c.device << ": " << c.lines[c.line - 2];
  }
}

// A count of one in a message takes its noun and verb in the singular: "1
// word fits", "a table of 1 entry", "take 1 byte".
TEST_F(MessageTest, ACountOfOneIsSingular) {
  struct Case {
    std::string device;
    std::vector<std::string> lines;  // after the DEVICE line, before END
    std::vector<std::pair<int, std::string>> errors;  // line (0: none) and message
  };
  const std::string past = " on runs past the end of program memory (";
  const std::string block = ": a table must lie inside one 256-word block of program memory, and ";
  const std::string far = "DIM J AS BYTE|DIM B AS BYTE|J = 0|GOTO FAR|ORG ";
  auto lines = [](const std::string& text) {
    std::vector<std::string> split;
    for (std::size_t at = 0;;) {
      const std::size_t bar = text.find('|', at);
      split.push_back(text.substr(at, bar - at));
      if (bar == std::string::npos) return split;
      at = bar + 1;
    }
  };
  const std::vector<Case> cases = {
      {"1QB02", {"DIM B AS BYTE", "B = 1", "ORG 1023", "B = 5"}, {{4, "The code from ORG 1023" + past +
                                                                     "1024 words the program may use): 1 word fits "
                                                                     "from there"}}},
      {"1QA01", {"DIM B AS BYTE", "B = 1", "ORG 510", "B = 5"}, {{4, "The code from ORG 510" + past +
                                                                    "511 words the program may use): 1 word fits "
                                                                    "from there"}}},
      {"1QB02", lines(far + "1012|FAR:|LOOKUP J, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12], B"),
       {{6, "The code from ORG 1012" + past + "1024 words the program may use): 12 words fit from there"},
        {8, "No room for the LOOKUP table of 12 entries" + block + "1 entry fits where it stands"}}},
      {"1QB02", lines(far + "1020|FAR:|LOOKUP J, [7], B"),
       {{6, "The code from ORG 1020" + past + "1024 words the program may use): 4 words fit from there"},
        {8, "No room for the LOOKUP table of 1 entry" + block + "0 entries fit where it stands"}}},
      {"1QB02", lines(far + "1020|FAR:|BRANCH J, [FAR]"),
       {{6, "The code from ORG 1020" + past + "1024 words the program may use): 4 words fit from there"},
        {8, "No room for the BRANCH table of 1 label" + block + "0 labels fit where it stands"}}},
      // The handler's code names one work variable: its copy takes a byte,
      // and the array's last byte is the one the RAM lacks.
      {"1QN15", lines("DIM B AS BYTE|DIM C AS BYTE|DIM PAD[213]|ON_INTERRUPT H1|B = DCD C|PAD[1] = 1|GOTO DONE|"
                      "H1:|@ incf PP4, f|CONTEXT RESTORE|DONE:"),
       {{6, "Too Many Variables used for this device: the 1QN15 has 224 bytes of RAM, and none is left for PP4 (the "
            "interrupt handler's copies of the work variables it can change take 1 byte)"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> source = {"DEVICE " + c.device};
    source.insert(source.end(), c.lines.begin(), c.lines.end());
    source.push_back("END");
    std::vector<std::string> expected;
    for (const auto& [line, message] : c.errors) expected.push_back(Head(line) + "\t*** " + message + "! ***");
    EXPECT_TRUE(FailsWith(Build(source), "ERROR", expected)) << c.device << ": " << c.lines.back();
  }
}

// A name the kit cannot take as a label is refused at the label's own line,
// saying why: a statement word, which the line reads as its statement (a
// jump to it was refused as a label not found, at the jump), a word or an
// operator of the assembler (HIGH and LOW reached the assembler), a word of
// the language. A statement word followed by ':' that nothing jumps to is
// the statement, and another statement may follow it.
TEST_F(MessageTest, LabelNamesTheKitCannotTake) {
  struct Case {
    std::string device;
    std::string jump;  // the statement that names the label
    std::string word;
    std::string why;   // after "The name " and the word
  };
  const std::string statement = " is a statement word: the line that begins with ";
  const std::string assembler =
      " is a word of the assembler, the device include file or the library: give it another name";
  auto statement_word = [&](const std::string& w) {
    return statement + w + ": is read as the statement " + w + ", not as a label; give the label another name";
  };
  const std::vector<Case> cases = {
      {"1QB02", "GOTO", "END", statement_word("END")},       {"1QB02", "GOSUB", "RETURN", statement_word("RETURN")},
      {"1QD04", "GOTO", "RETURN", statement_word("RETURN")}, {"1QB02", "GOTO", "SKIP", statement_word("SKIP")},
      {"1QC03", "GOTO", "NOP", statement_word("NOP")},       {"1QB02", "GOTO", "CLS", statement_word("CLS")},
      {"1QA01", "GOTO", "SLEEP", statement_word("SLEEP")},   {"1QA01", "GOTO", "SKPNZ", statement_word("SKPNZ")},
      {"1QB02", "GOTO", "STOP", statement_word("STOP")},     {"1QB02", "GOTO", "REM", statement_word("REM")},
      {"1QB02", "GOTO", "HIGH", assembler},                  {"1QB02", "GOTO", "LOW", assembler},
      {"1QD04", "GOTO", "UPPER", assembler},                 {"1QA01", "GOTO", "BANK", assembler},
      {"1QC03", "GOTO", "ABS", " is a word of the BASIC language: give the label another name"},
  };
  for (const Case& c : cases) {
    const KitRun run = Build({"DEVICE " + c.device, "DIM A AS BYTE", "A = 1", c.jump + " " + c.word, "A = 2",
                              c.word + ":", "A = A + 10", "END"});
    EXPECT_TRUE(FailsWith(run, "ERROR", {Head(6) + "\t*** The name " + c.word + c.why + "! ***"}))
        << c.device << ": " << c.word;
  }
  const ProgramRun run = Run({"DEVICE 1QB02", "DIM A AS BYTE", "A = 1", "GOSUB SUB1", "A = A + 1", "END", "SUB1:",
                              "A = A * 5", "RETURN:", "END"});
  EXPECT_TRUE(run.Holds({{"A", 6}}));
}

// The names of the compiler's work variables (those of the library's
// routines, the PP bytes of expressions, the condition bytes and the
// temporaries) are the compiler's: a program's variable, array, alias or
// constant of such a name is refused at its line, before or after a
// statement that uses the work variable, and its uses say nothing more (a
// plain DIM PP0 was refused without a line, as a work variable the library
// lacked, or took the compiler's byte without a word).
TEST_F(MessageTest, WorkVariableNamesAreTheCompilers) {
  struct Case {
    std::string device;
    std::vector<std::string> lines;  // after the DEVICE line; the refused one is line 3 or 4
    int line;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"1QB02", {"DIM W AS WORD", "DIM PP0 AS WORD", "PP0 = 1234", "W = W * 3"}, 3, "PP0"},
      {"1QB02", {"DIM W AS WORD", "W = W * 3", "DIM PP0 AS WORD", "PP0 = 1"}, 4, "PP0"},
      {"1QB02", {"DIM W AS WORD", "DIM GEN", "GEN = 1"}, 3, "GEN"},
      {"1QB02", {"DIM W AS WORD", "DIM A1, GEN2H, B1", "B1 = 1"}, 3, "GEN2H"},
      {"1QB02", {"DIM W AS WORD", "DIM A1, _", "GEN2H, B1", "B1 = 1"}, 4, "GEN2H"},
      {"1QB02", {"DIM W AS WORD", "DIM PP1[4]", "PP1[1] = W / 3"}, 3, "PP1"},
      {"1QB02", {"DIM W AS WORD", "DIM PP2 AS LONG", "W = W * 3"}, 3, "PP2"},
      {"1QB02", {"DIM W AS WORD", "DIM GPR AS BIT", "GPR = 1"}, 3, "GPR"},
      {"1QB02", {"DIM W AS WORD", "DIM BPF AS W", "W = W * 3"}, 3, "BPF"},
      {"1QB02", {"DIM W AS WORD", "DIM BPFH AS W.HIGHBYTE", "W = BPFH"}, 3, "BPFH"},
      {"1QB02", {"DIM W AS WORD", "DIM PP3 AS 5", "W = PP3"}, 3, "PP3"},
      {"1QB02", {"DIM W AS WORD", "SYMBOL PP0H = W", "PP0H = 1"}, 3, "PP0H"},
      {"1QB02", {"DIM W AS WORD", "PP4 VAR WORD", "PP4 = 1"}, 3, "PP4"},
      {"1QB02", {"DIM W AS WORD", "W = W * 3", "PP1 VAR BYTE"}, 4, "PP1"},
      {"1QB02", {"DIM W AS WORD", "GEN3 CON 4", "W = GEN3"}, 3, "GEN3"},
      {"1QB02", {"DIM W AS WORD", "DIM PP0 AS WORD AT $40", "W = W * 3"}, 3, "PP0"},
      // Expression, condition and statement temporaries.
      {"1QB02", {"DIM W AS WORD", "DIM PP9 AS WORD", "W = (W + 1) * ((W + 2) * (W + (W * 3)))"}, 3, "PP9"},
      {"1QB02", {"DIM W AS WORD", "DIM SPP9", "IF W = 1 AND W = 2 OR W = 3 THEN W = 9"}, 3, "SPP9"},
      {"1QB02", {"DIM W AS WORD", "DIM TWV_VAR0 AS WORD", "TWV_VAR0 = 7"}, 3, "TWV_VAR0"},
      {"1QA01", {"DIM W AS WORD", "DIM PP4", "PP4 = 1"}, 3, "PP4"},
      {"1QA01", {"DIM W AS WORD", "DIM GENH AS BYTE", "W = W * 3"}, 3, "GENH"},
      {"1QD04", {"DIM W AS WORD", "DIM GENL AS BYTE", "W = W * 3"}, 3, "GENL"},
      {"1QD04", {"DIM W AS WORD", "DIM GEN2L AS WORD", "W = W / 3"}, 3, "GEN2L"},
  };
  const std::string why = " is a work variable of the compiler and its library routines: give it another name";
  for (const Case& c : cases) {
    std::vector<std::string> source = {"DEVICE " + c.device};
    source.insert(source.end(), c.lines.begin(), c.lines.end());
    source.push_back("END");
    EXPECT_TRUE(FailsWith(Build(source), "ERROR", {Head(c.line) + "\t*** The name " + c.name + why + "! ***"}))
        << c.device << ": " << c.lines[static_cast<std::size_t>(c.line - 2)];
  }
}

// A BYTE or WORD declared SYSTEM under a work variable's name is that work
// variable: the build warns at its line (before or after a statement that
// uses it, each such name of a line, a list's name at its own line) that
// the compiler's code changes it. It lies where the library's routines
// reach their work variables: a program whose own SYSTEM bytes fill bank 0
// multiplies right and keeps its bytes (PP0 lay past bank 0, and the
// library's routines worked on another byte there).
TEST_F(MessageTest, SystemWorkVariableIsTheCompilers) {
  struct Case {
    std::string device;
    std::vector<std::string> lines;  // after the DEVICE line, before END
    std::vector<std::pair<int, std::string>> warned;  // line and name
  };
  const std::vector<Case> cases = {
      {"1QB02", {"DIM W AS WORD", "DIM PP0 AS WORD SYSTEM", "PP0 = 1234", "W = W * 3"}, {{3, "PP0"}}},
      {"1QB02", {"DIM W AS WORD", "W = W * 3", "DIM PP0 AS WORD SYSTEM", "W = PP0"}, {{4, "PP0"}}},
      {"1QB02", {"DIM W AS WORD", "W = W * 3", "DIM PP0 AS BYTE SYSTEM : DIM GEN SYSTEM", "W = PP0 + GEN"},
       {{4, "PP0"}, {4, "GEN"}}},
      {"1QB02", {"DIM W AS WORD", "DIM B1 AS BYTE, _", "PP1 AS WORD SYSTEM", "W = PP1 / 3"}, {{4, "PP1"}}},
      {"1QB02", {"DIM W AS WORD", "PP2 VAR WORD SYSTEM", "W = W / PP2"}, {{3, "PP2"}}},
      {"1QA01", {"DIM W AS WORD", "DIM PP4 AS BYTE SYSTEM", "PP4 = 3", "W = PP4 * 3"}, {{3, "PP4"}}},
      {"1QD04", {"DIM W AS WORD", "DIM GENL AS BYTE SYSTEM", "W = W * 3"}, {{3, "GENL"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> source = {"DEVICE " + c.device};
    source.insert(source.end(), c.lines.begin(), c.lines.end());
    source.push_back("END");
    const KitRun run = Build(source);
    std::vector<std::string> expected, warnings;
    for (const auto& [line, name] : c.warned) {
      expected.push_back("Warning! Line [" + std::to_string(line) + "]\tIn file [PROG.BAS]\t\t*** The SYSTEM variable " +
                         name + " is the work variable of that name of the compiler and its library routines, which "
                         "change it! ***");
    }
    for (const std::string& line : run.Lines(".TWE")) {
      if (line.rfind("Warning!", 0) == 0) warnings.push_back(line);
    }
    EXPECT_TRUE(run.ReportSaysSuccess() && run.Exists(".HEX")) << run.Dump();
    EXPECT_EQ(Visible(warnings), Visible(expected)) << c.device << ": " << c.lines[1];
  }

  std::vector<std::string> source = {"DEVICE 1QC03"};
  std::vector<std::pair<std::string, long>> expected;
  for (int k = 0; k < 90; ++k) source.push_back("DIM S" + std::to_string(k) + " AS BYTE SYSTEM");
  source.insert(source.end(), {"DIM PP0 AS WORD SYSTEM", "DIM B AS WORD"});
  for (int k = 0; k < 90; ++k) {
    source.push_back("S" + std::to_string(k) + " = " + std::to_string(k + 100));
    expected.push_back({"S" + std::to_string(k), k + 100});
  }
  source.insert(source.end(), {"PP0 = 1234", "B = 7", "B = B * 300", "END"});
  expected.push_back({"B", 2100});
  const ProgramRun run = Run(source);
  EXPECT_TRUE(run.Holds(expected));
  EXPECT_LE(run.build.RamAddresses().at("PP0"), 127);
}

// A label or a macro spelled like a variable or constant is refused once,
// at the later of its line and the declaration's, whichever comes first;
// the statements that use the name add nothing (an assignment to it was a
// second fault, "Syntax Error" or text after a macro's call, a label or
// macro before the DIM was told by that alone, and a macro's call reached
// the assembler).
TEST_F(MessageTest, LabelOrMacroAndVariableOfOneNameAreOneFault) {
  struct Case {
    std::vector<std::string> lines;  // after the DEVICE line, before END
    int line;
    std::string kind;  // LABEL or MACRO
    std::string shown;
  };
  const std::vector<Case> cases = {
      {{"DIM XY AS BYTE", "XY:", "XY = 1", "XY.1 = 0"}, 3, "LABEL", "XY"},
      {{"XY:", "DIM XY AS BYTE", "XY = 1"}, 3, "LABEL", "XY"},
      {{"GOTO XY", "XY:", "DIM B1, XY", "XY = 1", "B1 = 2"}, 4, "LABEL", "XY"},
      {{"XY:", "SYMBOL XY = 5", "DIM B1 AS BYTE", "B1 = XY"}, 3, "LABEL", "XY"},
      {{"XY:", "XY VAR BYTE", "XY = 2"}, 3, "LABEL", "XY"},
      {{"X:", "DIM X AS BYTE", "X = 1"}, 3, "LABEL", "X"},
      {{"DIM M1 AS BYTE", "M1 MACRO", "@ nop", "ENDM", "M1 = 2"}, 3, "MACRO", "M1"},
      {{"M1 MACRO", "@ nop", "ENDM", "DIM M1 AS BYTE", "M1 = 2"}, 5, "MACRO", "M1"},
      {{"M1 MACRO", "@ nop", "ENDM", "DIM M1 AS BYTE", "M1"}, 5, "MACRO", "M1"},
      {{"M1 MACRO", "@ nop", "ENDM", "SYMBOL M1 = 3", "M1"}, 5, "MACRO", "M1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> source = {"DEVICE 1QB02"};
    source.insert(source.end(), c.lines.begin(), c.lines.end());
    source.push_back("END");
    EXPECT_TRUE(FailsWith(Build(source), "ERROR",
                          {Head(c.line) + "\t*** Duplicate " + c.kind + " and VARIABLE name found '" + c.shown +
                           "' ! ***"}))
        << c.lines[0] << " | " << c.lines[1];
  }
}

// A label that starts a later statement of its line is refused for its name
// at its line as one at the start of a line is, and a second label of a name
// is a duplicate there too; the jump to it is no error of its own.
TEST_F(MessageTest, LabelsAfterASeparatorAreRefusedAsAtALineStart) {
  struct Case {
    std::string device;
    std::string word;
    std::string why;  // after "The name " and the word
  };
  const std::string assembler =
      " is a word of the assembler, the device include file or the library: give it another name";
  const std::string language = " is a word of the BASIC language: give the label another name";
  auto statement_word = [&](const std::string& w) {
    return " is a statement word: " + w + ": after ':' is read as the statement " + w +
           ", not as a label; give the label another name";
  };
  const std::vector<Case> cases = {
      {"1QB02", "END", statement_word("END")},   {"1QD04", "RETURN", statement_word("RETURN")},
      {"1QA01", "NOP", statement_word("NOP")},   {"1QB02", "REM", statement_word("REM")},
      {"1QB02", "HIGH", assembler},              {"1QD04", "MOVLW", assembler},
      {"1QA01", "ABS", language},                {"1QC03", "SIN", language},
  };
  for (const Case& c : cases) {
    const KitRun run = Build({"DEVICE " + c.device, "DIM A AS BYTE", "A = 1", "GOTO " + c.word, "A = 2",
                              "A = 3 : " + c.word + ": A = A + 10", "END"});
    EXPECT_TRUE(FailsWith(run, "ERROR", {Head(6) + "\t*** The name " + c.word + c.why + "! ***"}))
        << c.device << ": " << c.word;
  }
  for (const char* device : {"1QA01", "1QB02", "1QD04"}) {
    const KitRun run = Build({std::string("DEVICE ") + device, "DIM A AS BYTE", "L1: A = 1", "GOTO L2",
                              "A = 2 : L1: A = 3 : L2: A = 4", "A = 5 : L2: A = 6", "END"});
    EXPECT_TRUE(FailsWith(run, "ERROR",
                          {Head(5) + "*** Duplicate Label Name Found! ***", Head(6) + "*** Duplicate Label Name Found! ***"}))
        << device;
  }
  // READ and RESTORE take no label, one among DATA statements joined by ':'
  // as little as one that starts a line.
  for (const char* device : {"1QC03", "1QD04"}) {
    const KitRun run = Build({std::string("DEVICE ") + device, "DIM X AS BYTE", "DATA 1, 2 : L1: DATA 3",
                              "RESTORE L1", "X = READ L1", "END"});
    EXPECT_TRUE(FailsWith(run, "ERROR",
                          {Head(4) + "\t*** Labels not supported by RESTORE! ***", Head(5) + "\t*** Labels not supported by READ! ***"}))
        << device;
  }
}

// Labels and macros the line reader took apart, built or refused at their
// line, never left to the assembler: a label before ASM stands at the
// block's first instruction (the line reached the assembler as an
// instruction "ASM"), and two labels may start a statement, one after the
// other (the second was taken for a variable not defined).
TEST_F(MessageTest, LabelsBeforeAnAsmBlockAndAStatementBuild) {
  for (const char* device : {"1QA01", "1QC03", "1QD04"}) {
    const ProgramRun run = Run({std::string("DEVICE ") + device, "DIM ZZ AS BYTE", "DIM YY AS BYTE", "DIM XX AS BYTE",
                                "ZZ = 0", "LQ: ASM ; three times", "incf ZZ, F", "ENDASM", "IF ZZ < 3 THEN GOTO LQ",
                                "LA: LB7: YY = YY + 1", "IF YY < 2 THEN GOTO LB7", "IF YY < 4 THEN GOTO LA",
                                "XX = 10 : LC: LD: XX = XX + 1", "IF XX < 12 THEN GOTO LD", "IF XX < 13 THEN GOTO LC",
                                "END"});
    EXPECT_TRUE(run.Holds({{"ZZ", 3}, {"YY", 4}, {"XX", 13}})) << device;
  }
}

// A macro named like a work variable of the compiler that the program's
// code declares is refused at its line, as a label of that name is (the
// assembler read its head as the variable and failed on the body with
// "Illegal character" and "Unmatched ENDM"); in a program whose code
// declares no such variable the name is free, as for a label.
TEST_F(MessageTest, AMacroNamedLikeAWorkVariableIsRefusedAtItsLine) {
  struct Case {
    std::string device;
    std::string name;
    std::string statement;  // what declares the work variable, or not
    bool refused;
  };
  const std::vector<Case> cases = {
      {"1QD04", "GPR", "W = W MIN 3", true},
      {"1QB02", "PP0", "W = W * 3", true},
      {"1QC03", "PP1H", "W = W / 3", true},
      {"1QD04", "GPR", "W = 3", false},
      {"1QB02", "PP0", "W = W + 3", false},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> source = {"DEVICE " + c.device, "DIM W AS WORD", c.name + " MACRO", "@ nop",
                                             "ENDM", c.statement, c.name, "END"};
    const KitRun run = Build(source);
    if (c.refused) {
      EXPECT_TRUE(FailsWith(run, "ERROR",
                            {Head(3) + "\t*** The name " + c.name + " is a word of the assembler, the device include "
                             "file or the library: give it another name! ***"}))
          << Visible(source);
    } else {
      EXPECT_TRUE(run.ReportSaysSuccess() && run.Exists(".HEX")) << run.Dump();
    }
  }
}

// A constant's value starts with a digit or '(', so a sign first is refused
// (DIM, SYMBOL, CON and VAR alike), and the message says what builds: the
// value in parentheses, or 0 minus it. Those build, with the value a word
// takes.
TEST_F(MessageTest, ASignedConstantIsRefusedSayingWhatBuilds) {
  struct Case {
    std::string declaration;  // line 3
    std::string message;      // up to the advice
    std::string forms;
  };
  const std::vector<Case> cases = {
      {"SYMBOL K = -5", "Symbol declaration missing or incorrect", "(-5) or 0 - 5"},
      {"SYMBOL K -5 + 2 ' two less", "Symbol declaration missing or incorrect", "(-5 + 2) or 0 - 5 + 2"},
      {"K CON -6", "Unknown CONSTANT Declaration", "(-6) or 0 - 6"},
      {"K CON ~5 NO_LIST", "Unknown CONSTANT Declaration", "(~5)"},
      {"K VAR -6", "Unknown VARIABLE Declaration", "(-6) or 0 - 6"},
      {"DIM K AS -6", "Variable type declaration missing or incorrect", "(-6) or 0 - 6"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(FailsWith(Build({"DEVICE 1QB02", "DIM W AS WORD", c.declaration, "W = 1", "END"}), "ERROR",
                          {Head(3) + "\t*** " + c.message + ": a constant's value starts with a digit or '(', so write " +
                           c.forms + "! ***"}))
        << c.declaration;
  }
  const ProgramRun run =
      Run({"DEVICE 1QB02", "DIM W1 AS WORD", "DIM W2 AS WORD", "DIM W3 AS WORD", "DIM W4 AS WORD",
           "SYMBOL K1 = (-5)", "SYMBOL K2 0 - 5 + 2", "K3 CON (~5)", "DIM K4 AS 0 - 6", "W1 = K1", "W2 = K2",
           "W3 = K3", "W4 = K4", "END"});
  EXPECT_TRUE(run.Holds({{"W1", 65531}, {"W2", 65533}, {"W3", 65530}, {"W4", 65530}}));
}

// FOR counts its own variable: an array element, an expression or a
// function would be counted in a temporary, the program's variable left as
// it was. Written with a variable of its own, the loop sums right.
TEST_F(MessageTest, ForCountsOnlyAVariableOfItsOwn) {
  const std::string refused =
      "FOR needs a BYTE or WORD variable of its own to count: not an array element, expression or function";
  for (const char* device : {"1QA01", "1QB02", "1QC03", "1QD04"}) {
    const std::string head = std::string("DEVICE ") + device;
    for (const std::string& loop : {std::string("FOR AR[2] = 1 TO 5 : S = S + AR[2] : NEXT"),
                                    std::string("FOR S + 1 = 1 TO 3 : NEXT"),
                                    std::string("FOR AR[K] = 1 TO 3 : NEXT")}) {
      EXPECT_TRUE(FailsWith(Build({head, "DIM AR[5] AS BYTE", "DIM S AS BYTE", "DIM K AS BYTE", loop, "END"}),
                            "ERROR", {Head(5) + "\t*** " + refused + "! ***"}))
          << device << ": " << loop;
    }
    const ProgramRun run = Run({head, "DIM AR[5] AS BYTE", "DIM S AS BYTE", "DIM K AS BYTE", "S = 0", "AR[2] = 9",
                                "FOR K = 1 TO 5 : AR[2] = K : S = S + AR[2] : NEXT", "END"});
    EXPECT_TRUE(run.Holds({{"S", 15}, {"AR#2", 5}, {"K", 6}})) << device;
  }
}

// Without a display the compiler prints the outcome once, then the report;
// what the assembler prints comes before it in the same stream.
TEST_F(MessageTest, HeadlessOutputOfAnAssemblerFailure) {
  const KitRun run = BuildCapturing({"DEVICE 1QB02", "@ BOGUS_OPCODE 1", "END"});
  EXPECT_EQ(run.result.exit_code, 1);
  EXPECT_EQ(run.errors, "");
  const std::vector<std::string> lines = platform::SplitLines(run.output);
  const auto outcome = std::find(lines.begin(), lines.end(), "ASSEMBLER ERRORS");
  ASSERT_NE(outcome, lines.end()) << run.output;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ASSEMBLER ERRORS"), 1) << run.output;
  EXPECT_NE(std::find(lines.begin(), outcome, "Errors Found."), outcome) << run.output;
  ASSERT_NE(outcome + 1, lines.end()) << run.output;
  EXPECT_EQ(outcome[1].rfind("Error[", 0), 0u) << run.output;
  EXPECT_EQ(outcome[1], run.Lines(".TWE").at(1));
}

// A program larger than the device's program memory is reported with what it
// needs and what the device has, on every core, whether the assembler failed
// (jumps past the end, the 12-bit reset vector overwritten) or let it pass.
// What it needs is the size of a smaller build plus the code added.
TEST_F(MessageTest, ProgramLargerThanTheDevice) {
  struct Case {
    std::string device;
    long memory;            // words; bytes on the 16-bit core
    int fitting, growing;   // statements of the build that fits, and more
    int unit;               // program memory one statement takes
    bool end;               // the program ends with END (a jump to its last label)
  };
  const std::vector<Case> cases = {
      {"1QA01", 512, 400, 120, 1, true},    {"1QA01", 512, 400, 120, 1, false},
      {"1QP16", 2048, 1900, 200, 1, false}, {"1QB02", 1024, 900, 130, 1, false},
      {"1QB02", 1024, 900, 130, 1, true},   {"1QN15", 2048, 2000, 100, 1, false},
      {"RQN13", 1024, 900, 130, 1, false},  {"1QC03", 8192, 8000, 300, 1, false},
      {"1QD04", 32768, 16000, 400, 2, false},
  };
  for (const Case& c : cases) {
    auto program = [&](int statements) {
      std::vector<std::string> source = {"DEVICE " + c.device, "DIM CNT AS BYTE"};
      source.insert(source.end(), static_cast<std::size_t>(statements), "CNT = CNT + 1");
      if (c.end) source.push_back("END");
      return source;
    };
    const std::string row = c.device + (c.end ? " with END" : "");
    const KitRun fits = Build(program(c.fitting));
    ASSERT_TRUE(fits.result.Succeeded() && fits.ReportSaysSuccess()) << row << "\n" << fits.Dump();
    const long needed = ReportedCodeSize(fits) + static_cast<long>(c.growing) * c.unit;
    const KitRun too_big = Build(program(c.fitting + c.growing));
    EXPECT_TRUE(FailsWith(too_big, "ERROR",
                          {"\t\t*** The program needs " + std::to_string(needed) + (c.unit == 2 ? " bytes" : " words") +
                           " of program memory, the device " + c.device + " has " + std::to_string(c.memory) + " ***"}))
        << row;
  }
}

// A 12-bit library that outgrows the first 256 words is reported first, with
// the statements that asked for its routines, not by the calls that then no
// longer reach them.
TEST_F(MessageTest, TwelveBitLibraryOutgrowsItsWords) {
  const std::vector<std::string> body = {"DIM A AS WORD", "DIM B AS WORD", "DIM C AS BYTE", "A = A * B", "A = A / B",
                                         "A = A // B", "RSOUT DEC A", "C = RSIN", "A = SQR A", "A = ABS B",
                                         "A = DIG B, 2", "A = NCD B", "A = DCD C", "A = A << C", "A = A >> C",
                                         "SHOUT PORTB.2, PORTB.3, 0, [A\\16]", "PULSOUT PORTB.4, 100",
                                         "A = PULSIN PORTB.5, 1", "SOUND PORTB.1, [100, 10]"};
  for (const char* device : {"1QP16", "1QA01"}) {
    std::vector<std::string> source = {std::string("DEVICE ") + device};
    source.insert(source.end(), body.begin(), body.end());
    const KitRun run = Build(source);
    const std::vector<std::string> report = run.Lines(".TWE");
    ASSERT_GE(report.size(), 4u) << device << "\n" << run.Dump();
    EXPECT_EQ(report[0], "ERROR") << device;
    EXPECT_EQ(report[1], "\t\t*** Library has exceeded the first 256 words. ***") << device;
    EXPECT_TRUE(HasBlock(report, {Head(5) + "\t*** Library routine asked for here: m@py! ***",
                                  Head(6) + "\t*** Library routine asked for here: d@vd! ***"}))
        << device;
    EXPECT_TRUE(HasBlock(report, {Head(8) + "\t*** Library routines asked for here: r@dec, rsout! ***"})) << device;
    EXPECT_FALSE(std::any_of(report.begin(), report.end(), [](const std::string& l) { return l.rfind("Error[", 0) == 0; }))
        << device << "\n" << Visible(report);
    EXPECT_EQ(run.result.exit_code, 1) << device;
    EXPECT_FALSE(run.Exists(".HEX")) << device;
  }
}

// An LCD whose control line shares a pin with one of its data lines, or with
// another control line, would be driven by every byte the program writes: the
// build is refused at the first statement that drives the LCD, naming the
// pins, on every core with a text LCD and for the graphic module.
TEST_F(MessageTest, LcdPinsThatCollide) {
  struct Case {
    const char* device;
    std::vector<std::string> declarations;  // from line 2 on
    std::string message;
  };
  const std::string text_defaults = "RS PORTB.3, EN PORTB.2";
  const std::vector<Case> cases = {
      {"1QC03", {"DECLARE LCD_INTERFACE 8"},
       "The LCD's control pins must not be its data pins PORTB.0 to PORTB.7: " + text_defaults},
      {"1QP16", {"DECLARE LCD_INTERFACE 8"},
       "The LCD's control pins must not be its data pins PORTB.0 to PORTB.7: " + text_defaults},
      {"1QB02", {"DECLARE LCD_DTPIN PORTB.0"},
       "The LCD's control pins must not be its data pins PORTB.0 to PORTB.3: " + text_defaults},
      {"1QD04", {"DECLARE LCD_ENPIN PORTB.5"},
       "The LCD's control pins must not be its data pins PORTB.4 to PORTB.7: EN PORTB.5"},
      {"1QC03", {"DECLARE LCD_RSPIN PORTA.1", "DECLARE LCD_ENPIN PORTA.1"},
       "The LCD's control pins RS and EN must not share the pin PORTA.1"},
      {"1QC03", {"DECLARE LCD_TYPE GRAPHIC", "DECLARE LCD_RSPIN PORTB.3"},
       "The LCD's control pins must not be its data pins PORTB.0 to PORTB.7: RS PORTB.3"},
      {"1QC03", {"DECLARE LCD_TYPE GRAPHIC", "DECLARE LCD_DTPORT PORTD", "DECLARE LCD_CS1PIN PORTD.5"},
       "The LCD's control pins must not be its data pins PORTD.0 to PORTD.7: CS1 PORTD.5"},
      {"1QC03", {"DECLARE LCD_TYPE GRAPHIC", "DECLARE LCD_RWPIN PORTA.2"},
       "The LCD's control pins RW and EN must not share the pin PORTA.2"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> source = {std::string("DEVICE ") + c.device};
    source.insert(source.end(), c.declarations.begin(), c.declarations.end());
    const int first_use = static_cast<int>(source.size()) + 3;
    source.insert(source.end(), {"DIM A AS BYTE", "A = 1", "CLS", "PRINT \"Hi\"", "END"});
    EXPECT_TRUE(FailsWith(Build(source), "ERROR", {Head(first_use) + "\t*** " + c.message + "! ***"}))
        << c.device << ": " << c.declarations.back();
  }
}

// A bank boundary is warned of only where a variable crosses one between two
// banks the device has: the 16-bit core's first WORD or LONG, at address 0,
// crosses none (the ends of the banks a device lacks read as 0).
TEST_F(MessageTest, BankBoundaryWarningsOnlyWhereAVariableCrossesOne) {
  struct Case {
    std::string device;
    std::vector<std::string> declarations;
    std::string warning;  // "" for none
  };
  const std::string word = "\tWarning!\t*** WORD Variable '_W' Crossing ";
  const std::string long_ = "\tWarning!\t*** LONG Variable '_L' Crossing ";
  const std::vector<Case> cases = {
      {"1QD04", {"DIM W AS WORD"}, ""},
      {"1QD04", {"DIM L AS LONG"}, ""},
      {"1QE05_USB", {"DIM W AS WORD"}, ""},
      {"1QD04", {"DIM P[127]", "DIM W AS WORD"}, word + "ACCESS Bank boundary ***"},
      {"1QD04", {"DIM P[255]", "DIM W AS WORD"}, word + "Bank boundary 0-1 ***"},
      {"1QE05_USB", {"DIM P[254]", "DIM L AS LONG"}, long_ + "Bank boundary 0-1 ***"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> source = {"DEVICE " + c.device};
    source.insert(source.end(), c.declarations.begin(), c.declarations.end());
    source.insert(source.end(), {c.declarations.back().substr(4, 1) + " = 1", "END"});
    const KitRun run = Build(source);
    const std::string row = c.device + " " + c.declarations.back();
    ASSERT_TRUE(run.result.Succeeded() && run.ReportSaysSuccess()) << row << "\n" << run.Dump();
    std::vector<std::string> warnings;
    for (const std::string& line : run.Lines(".TWE")) {
      if (line.find("Warning") != std::string::npos) warnings.push_back(line);
    }
    const std::vector<std::string> expected =
        c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning, "\tThere are Warnings!"};
    EXPECT_EQ(warnings, expected) << row;
  }
}
