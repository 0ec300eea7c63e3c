// Directive cases: a few source lines -> the words laid down from address 0
// and the values of symbols.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "asm_test_support.h"
#include "assembler/directives.h"
#include "assembler/source_reader.h"
#include "assembler/symbol_table.h"
#include "assembler/toolbox.h"

namespace {

// Feeds short assembly sources to the assembler in process and checks the words laid down, the
// symbol values, the error lines and parts of the listing. Two tables drive loops that build a
// source per row, run it and compare; the other tests each run one source of their own or call the
// line scans and the directive table directly. Assemble returns the words and error lines of its
// run, but symbols and the code image are read from the assembler's global state, so they must be
// looked at before the next run replaces them.
struct DirectiveCase {
  const char* processor;
  // Goes between the LIST line and END, so it carries its own line breaks except the last one.
  const char* body;
  // The word after the last one listed must be unused, so an empty list says that nothing is laid
  // down at address 0.
  std::vector<uint32_t> words;                 // from word address 0
  // Only the names listed are looked up; other symbols the run defines do not matter.
  std::map<std::string, int32_t> symbols;      // values after the run
};

// Packing differs by processor. On the 1QG07 bytes go high first and the word is cut to 14 bits:
// "AB" is 0x4142 and becomes 0x0142, and DB -1 gives 0xFF00, kept as 0x3F00. DA packs 7-bit
// characters instead: 0x41 << 7 | 0x42 = 0x20C2. The 1QD04 puts the first byte low, so 1,2,3 gives
// 0x0201, 0x0003. Shift counts wrap at 32: 1 <<= 40 shifts by 8 and gives 256. A CBLOCK without an
// address goes on where the last one ended: BB takes two places from 0x21, CC is 0x23 and DD is
// 0x24.
const DirectiveCase kCases[] = {
    {"1QG07", "\tDB 1,2,3", {0x0102, 0x0300}, {}},
    {"1QG07", "\tDW \"ABC\"", {0x0142, 0x0300}, {}},
    {"1QG07", "\tDW 0xFFFF", {0x3FFF}, {}},
    {"1QG07", "\tDA \"AB\"", {0x20C2}, {}},
    {"1QG07", "\tDT \"Hi\", 1", {0x3448, 0x3469, 0x3401}, {}},
    {"1QG07", "\tDB .300", {0x2C00}, {}},
    {"1QG07", "\tDB -1", {0x3F00}, {}},
    {"1QG07", "\tDATA 1, \"A\", 2", {0x0001, 0x0100, 0x0002}, {}},
    {"1QD04", "\tDB 1,2,3", {0x0201, 0x0003}, {}},
    {"1QD04", "\tDW \"ABC\"", {0x4241, 0x0043}, {}},
    {"1QT17", "\tDW \"ABC\"", {0x4142, 0x4300}, {}},
    {"1QG07", "\tCBLOCK 0x20\r\nAA, BB:2, CC\r\n\tENDC\r\n\tCBLOCK\r\nDD\r\n\tENDC", {},
     {{"AA", 0x20}, {"BB", 0x21}, {"CC", 0x23}, {"DD", 0x24}}},
    {"1QG07", "\tCONSTANT K1=1, K2=2\r\n\tVARIABLE V", {}, {{"K1", 1}, {"K2", 2}, {"V", 0}}},
    {"1QG07", "\tVARIABLE V1=3, V2, V3=V1+1", {}, {{"V1", 3}, {"V2", 0}, {"V3", 4}}},
    {"1QG07", "M MACRO\r\n\tLOCAL n=4, m\r\n\tmovlw n\r\n\tmovlw m\r\n\tENDM\r\n\tM", {0x3004, 0x3000}, {}},
    {"1QG07", "X SET 1\r\nX SET 2", {}, {{"X", 2}}},
    {"1QG07", "X = 3\r\nX += 2\r\nX <<= 1", {}, {{"X", 10}}},
    {"1QG07", "X = 0x80000000\r\nX /= -1\r\nY = 1\r\nY <<= .40", {}, {{"X", INT32_MIN}, {"Y", 256}}},
    {"1QG07", "\tLIST R=DEC, C=80\r\n\tmovlw 10", {0x300A}, {}},
    {"1QG07", "\tRADIX DEC\r\n\tmovlw 10\r\n\tRADIX OCT\r\n\tmovlw 10", {0x300A, 0x3008}, {}},
    {"1QE05_USB", "\tmovlw 1", {0x0E01}, {{"__1QE05_USB", 1}}},
    {"JEX1QA01", "\tmovlw 1", {0xC01}, {{"__1QA01", 1}}},
    {"1QG07", "\tRES 4\r\nHERE nop", {}, {{"HERE", 4}}},
    {"1QG07", "\tFILL 0x3FFF, 3", {0x3FFF, 0x3FFF, 0x3FFF}, {}},
    {"1QG07", "\tFILL (NOP), 2\r\n\tclrw", {0x0000, 0x0000, 0x0103}, {}},
    {"1QG07", "\tFILL $, 2", {0x0000, 0x0001}, {}},
    {"1QG07", "\tORG 0x10\r\nL nop", {}, {{"L", 0x10}}},
    {"1QG07", "\tIF 0\r\n\tmovlw 1\r\n\tELSE\r\n\tmovlw 2\r\n\tENDIF", {0x3002}, {}},
    {"1QG07", "\tIFDEF UNDEFINED\r\n\tmovlw 1\r\n\tENDIF\r\n\tIFNDEF UNDEFINED\r\n\tmovlw 2\r\n\tENDIF", {0x3002}, {}},
    {"1QG07", "#define FIVE 5\r\n\tIFDEF FIVE\r\n\tmovlw FIVE\r\n\tENDIF", {0x3005}, {}},
    {"1QG07", "#define SUM(a,b) a+b\r\n\tmovlw SUM(1,2)", {0x3003}, {}},
    {"1QG07", "#define A B\r\n#define B A\r\n\tmovlw 1", {0x3001}, {}},
    {"1QG07", "I = 0\r\n\tWHILE I < 3\r\n\tmovlw I\r\nI = I + 1\r\n\tENDW", {0x3000, 0x3001, 0x3002}, {{"I", 3}}},
    {"1QG07", "\tWHILE 0\r\n\tnop\r\n\tENDW\r\n\tclrw", {0x0103}, {}},
    {"1QG07", "M MACRO a\r\n\tLOCAL l\r\nl\tmovlw a\r\n\tgoto l\r\n\tENDM\r\n\tM 5\r\n\tM 6",
     {0x3005, 0x2800, 0x3006, 0x2802}, {}},
    {"1QG07", "M MACRO\r\n\tnop\r\n\tEXITM\r\n\tclrw\r\n\tENDM\r\n\tM\r\n\tsleep", {0x0000, 0x0063}, {}},
    // A macro that calls itself gets its own argument back after the inner call.
    {"1QG07", "R MACRO n\r\n\tIF n > 0\r\n\tR n - 1\r\n\tENDIF\r\n\tmovlw n\r\n\tENDM\r\n\tR 2",
     {0x3000, 0x3001, 0x3002}, {}},
    {"1QG07", "V#v(3) EQU 7\r\n\tmovlw V3", {0x3007}, {}},
    {"1QG07", "\t__CONFIG 0x3FF1\r\n\tnop", {0x0000}, {}},
    {"1QB02", "\tPAGESEL 0", {}, {}},
    {"1QG07", "\tBANKSEL 0xA0", {0x1683, 0x1303}, {}},
    {"1QJ09", "\tBANKSEL 0x120", {0x1283, 0x1703}, {}},
};

class DirectiveTest : public asmtest::AssemblerFixture {};

TEST_F(DirectiveTest, LaysDownWordsAndDefinesSymbols) {
  for (const DirectiveCase& c : kCases) {
    // LIST comes first because the processor must be known before the body's words can be encoded.
    std::string source = std::string("\tLIST P=") + c.processor + "\r\n" + c.body + "\r\n\tEND\r\n";
    asmtest::AsmRun run = Assemble(source, {"/aINHX32", "/e+", "/l+", "/x-", "/w2", "/c-", "/q"});
    SCOPED_TRACE(c.body);
    std::map<std::string, int32_t> values;
    // Copied into a map so that the expected names can be looked up in any order.
    assembler::ForEachSymbol([&](const std::string& n, int, int32_t v) { values[n] = v; });
    for (size_t i = 0; i < c.words.size(); ++i) {
      EXPECT_TRUE(run.Used(static_cast<uint32_t>(i))) << "word " << i;
      EXPECT_EQ(run.Word(static_cast<uint32_t>(i)), c.words[i]) << "word " << i;
    }
    // Only the one word past the end is looked at, which is enough to catch a directive that lays
    // down one too many.
    EXPECT_FALSE(run.Used(static_cast<uint32_t>(c.words.size()))) << "more words than expected";
    for (const auto& [name, value] : c.symbols) {
      // Must come before values[name]: the map would create a missing name with value 0, and a
      // symbol expected to be 0, such as V, would then pass without being defined. A failure here
      // ends the whole test, not just this case.
      ASSERT_TRUE(values.count(name)) << name;
      EXPECT_EQ(values[name], value) << name;
    }
  }
}

// A local name is stored with an underscore and a number in front: 0 for a LOCAL outside any
// macro, 1 for the first expansion. The user's _0X and _1ST have the same shape, so dropping
// locals by their spelling alone would lose them too.
TEST_F(DirectiveTest, OnlyLocalNamesAreDroppedBeforeTheSymbolListing) {
  asmtest::AsmRun run = Assemble(
      "\tLIST P=1QG07\r\n_1ST EQU 5\r\n_0X EQU 6\r\nM MACRO\r\n\tLOCAL ST, Z\r\nST\tnop\r\nZ\tnop\r\n"
      "\tENDM\r\n\tLOCAL Y\r\n\tM\r\n\tEND\r\n");
  std::map<std::string, int32_t> values;
  assembler::ForEachSymbol([&](const std::string& n, int, int32_t v) { values[n] = v; });
  // User symbols that look like local names stay; the locals go.
  EXPECT_EQ(values.count("_0X"), 1u);
  // Y was declared by the LOCAL outside the macro, Z by the one inside it.
  EXPECT_EQ(values.count("_0Y"), 0u);
  EXPECT_EQ(values.count("_1Z"), 0u);
  // The listing is checked as well as the table, since a local that is gone from one could still
  // show up in the other.
  EXPECT_NE(run.list.find("_0X                               00000006"), std::string::npos);
  EXPECT_EQ(run.list.find("_1Z "), std::string::npos);
  // The expansion's local ST meets the user's _1ST: the label is left as it was.
  EXPECT_EQ(values["_1ST"], 5);
}

TEST_F(DirectiveTest, TableIsSortedForItsBinarySearch) {
  // Entries are numbered from 1 to DirectiveCount() inclusive, so the last pair compared is count
  // - 1 and count. The strict comparison also rules out a name entered twice, which a binary
  // search could answer with either entry.
  for (int i = 1; i < assembler::DirectiveCount(); ++i)
    EXPECT_LT(std::string(assembler::DirectiveName(i)), std::string(assembler::DirectiveName(i + 1)));
  // 0 is the answer for an unknown name, which is why numbering starts at 1. The lower-case
  // spelling must be found too.
  EXPECT_NE(assembler::FindDirective("endw"), 0);
  EXPECT_EQ(assembler::FindDirective("ENDX"), 0);
}

TEST_F(DirectiveTest, ConfigAndIdWordsLandAtTheirFixedAddresses) {
  asmtest::AsmRun run = Assemble("\tLIST P=1QG07\r\n\t__CONFIG 0x3FF1\r\n\t__IDLOCS 0x1234\r\n\tnop\r\n\tEND\r\n");
  // The two directives write to their own addresses and leave the location counter alone, so the
  // nop still lands at word 0.
  EXPECT_EQ(run.Word(0x2007), 0x3FF1u);
  // Each ID word takes one hex digit, the highest first: 0x1234 puts 1 at 0x2000 and 4 at 0x2003.
  EXPECT_EQ(run.Word(0x2000), 1u);
  EXPECT_EQ(run.Word(0x2003), 4u);
  EXPECT_EQ(run.Word(0), 0u);
  // A nop is 0x0000, so the value of word 0 alone would not show that it was laid down.
  EXPECT_TRUE(run.Used(0));
  EXPECT_FALSE(run.Used(1));
}

TEST_F(DirectiveTest, EnhancedCoreConfigBytesPairUp) {
  // The bytes are given singly and out of order: 0x300003 comes before 0x300002, its partner in
  // the same word. Setting the second byte of a pair must keep the first, and the partner of
  // 0x300001, which is not given, must read 0xFF.
  asmtest::AsmRun run = Assemble(
      "\tLIST P=1QD04\r\n\t__CONFIG 0x300001, 0x22\r\n\t__CONFIG 0x300003, 0x33\r\n\t__CONFIG 0x300002, 0x44\r\n\tEND\r\n",
      {"/aINHX32", "/e+", "/l+", "/x-", "/w0", "/c-", "/q"});
  auto& img = assembler::TheCodeImage();
  EXPECT_EQ(img.ByteAt(0x300000), 0xFF);
  EXPECT_EQ(img.ByteAt(0x300001), 0x22);
  EXPECT_EQ(img.ByteAt(0x300002), 0x44);
  EXPECT_EQ(img.ByteAt(0x300003), 0x33);
  EXPECT_EQ(run.result, 0);
}

TEST_F(DirectiveTest, WhileLimitsAreReported) {
  asmtest::AsmRun run = Assemble("\tLIST P=1QG07\r\n\tWHILE 1\r\n\tnop\r\n\tENDW\r\n\tEND\r\n");
  std::filesystem::path src = folder_ / "TEST.ASM";
  EXPECT_EQ(run.errors, std::vector<std::string>{asmtest::ErrLine(
                            src, "Error[140]   ", 2, "WHILE must terminate within 256 iterations")});
  // One nop per pass makes the words count the passes: 256 of them fill words 0 to 255.
  EXPECT_TRUE(run.Used(255));
  EXPECT_FALSE(run.Used(256));
}

TEST_F(DirectiveTest, MacrosNestedTooDeep) {
  // Each level lays down its nop before calling itself, so the number of words is the depth
  // reached: 16 levels fill words 0 to 15.
  asmtest::AsmRun run = Assemble("\tLIST P=1QG07\r\nR MACRO\r\n\tnop\r\n\tR\r\n\tENDM\r\n\tR\r\n\tEND\r\n");
  // Guards errors[0] below, which must not be read from an empty list.
  ASSERT_FALSE(run.errors.empty());
  EXPECT_NE(run.errors[0].find("Error[137]"), std::string::npos);
  EXPECT_TRUE(run.Used(15));
  EXPECT_FALSE(run.Used(16));
}

TEST_F(DirectiveTest, IncludeFilesAreSearchedAndNumbered) {
  {
    // The inner block closes the stream, so the file is complete on disk before the assembler
    // opens it.
    std::ofstream inc(folder_ / "defs.inc", std::ios::binary);
    inc << "SEVEN EQU 7\r\n";
  }
  // What is no regular file is never read: a pipe would wait for a writer,
  // a device might never end.
  ASSERT_EQ(mkfifo((folder_ / "pipe.inc").c_str(), 0600), 0);
  // The link itself is harmless to look at; it is the device behind it that must be judged, so the
  // check has to follow links.
  std::filesystem::create_symlink("/dev/zero", folder_ / "zero.inc");
  std::filesystem::create_directory(folder_ / "folder.inc");
  asmtest::AsmRun run = Assemble(
      "\tLIST P=1QG07\r\n\tINCLUDE <defs.inc>\r\n\tmovlw SEVEN\r\n\tINCLUDE \"nothere.inc\"\r\n"
      "\tINCLUDE \"pipe.inc\"\r\n\tINCLUDE zero.inc\r\n\tINCLUDE \"folder.inc\"\r\n\tEND\r\n");
  // Shows that the symbol from the included file reached the line after the INCLUDE.
  EXPECT_EQ(run.Word(0), 0x3007u);
  ASSERT_EQ(run.errors.size(), 4u);
  EXPECT_NE(run.errors[0].find("Cannot open file (Include File \"nothere.inc\" not found)"), std::string::npos);
  for (int i = 1; i < 4; ++i) {
    EXPECT_NE(run.errors[i].find("\" is not a regular file)"), std::string::npos) << run.errors[i];
    EXPECT_NE(run.errors[i].find(" " + std::to_string(i + 4) + " : Cannot open file (Include File \""),
              std::string::npos)
        << run.errors[i];
  }
}

TEST_F(DirectiveTest, LoneCarriageReturnEndsALine) {
  // One source mixes all three line ends: a lone CR, a lone LF and the pair CR LF. If a lone CR
  // were taken as part of the line, the first movlw would vanish into the LIST line.
  asmtest::AsmRun run = Assemble("\tLIST P=1QG07\r\tmovlw 1\r\tmovlw 2\n\tmovlw 3\r\n\tEND\r\n");
  EXPECT_EQ(run.Word(0), 0x3001u);
  EXPECT_EQ(run.Word(1), 0x3002u);
  EXPECT_EQ(run.Word(2), 0x3003u);
  EXPECT_EQ(run.result, 0);
}

}  // namespace

namespace {

class NestingTest : public asmtest::AssemblerFixture {};

// The IF 0 must not outlive the expansion: if its false state did, the movlw after the call would
// be skipped and word 0 would stay empty.
TEST_F(NestingTest, AnIfLeftOpenInAMacroBodyIsClosedWithTheExpansion) {
  asmtest::AsmRun run = Assemble("\tLIST P=1QG07\r\nM MACRO\r\n\tIF 0\r\n\tENDM\r\n\tM\r\n\tmovlw 1\r\n\tEND\r\n");
  ASSERT_EQ(run.errors.size(), 1u);
  EXPECT_NE(run.errors[0].find("Error[143]"), std::string::npos);
  EXPECT_NE(run.errors[0].find("Illegal nesting (ENDM)"), std::string::npos);
  EXPECT_EQ(run.Word(0), 0x3001u);
}

// Conditional blocks inside a macro that is called again and again: the
// lines of a false block are passed over without being read once their
// splits are known, which must leave the words, the nesting and the
// reports exactly as reading them would.
struct FalseBlockCase {
  const char* body;
  std::vector<uint32_t> words;
  // The number of reported lines must match exactly; the text only has to contain the piece.
  std::vector<const char*> errors;  // a piece of each reported line, in order
};

// The first case calls M with AA,BB = 1,1 then 0,1 then 0,0 then 1,0 then 0,1, giving 1 3 6, 4 6,
// 5 6, 2 3 6 and 4 6. In the third case IF AA and the fifteen IFs in it make 16 levels, which is
// still allowed; the last call sits inside one more IF, and the 17th level brings the three errors
// and no third 0x3008.
const FalseBlockCase kFalseBlockCases[] = {
    // Nested blocks on both sides of an ELSE, each side false in turn.
    {"M MACRO\r\n\tIF AA\r\n\tIF BB\r\n\tmovlw 1\r\n\tELSE\r\n\tmovlw 2\r\n\tENDIF\r\n\tmovlw 3\r\n"
     "\tELSE\r\n\tIF BB\r\n\tmovlw 4\r\n\tELSE\r\n\tmovlw 5\r\n\tENDIF\r\n\tENDIF\r\n\tmovlw 6\r\n\tENDM\r\n"
     "AA = 1\r\nBB = 1\r\n\tM\r\nAA = 0\r\n\tM\r\nBB = 0\r\n\tM\r\nAA = 1\r\n\tM\r\nAA = 0\r\nBB = 1\r\n\tM",
     {0x3001, 0x3003, 0x3006, 0x3004, 0x3006, 0x3005, 0x3006, 0x3002, 0x3003, 0x3006, 0x3004, 0x3006},
     {}},
    // A second ELSE and an operand after ENDIF, both inside a false block.
    {"M MACRO\r\n\tIF AA\r\n\tIF 1\r\n\tELSE\r\n\tELSE\r\n\tENDIF\r\n\tENDIF\r\n\tIF AA\r\n\tIF 1\r\n"
     "\tENDIF 5\r\n\tENDIF\r\n\tmovlw 7\r\n\tENDM\r\nAA = 0\r\n\tM\r\n\tM\r\n\tM",
     {0x3007, 0x3007, 0x3007},
     {}},
    // Blocks nested in a false one count towards the deepest nesting allowed.
    {"M MACRO\r\n\tIF AA\r\n\tIF 1\r\n\tIF 1\r\n\tIF 1\r\n\tIF 1\r\n\tIF 1\r\n\tIF 1\r\n\tIF 1\r\n\tIF 1\r\n"
     "\tIF 1\r\n\tIF 1\r\n\tIF 1\r\n\tIF 1\r\n\tIF 1\r\n\tIF 1\r\n\tIF 1\r\n\tnop\r\n\tENDIF\r\n\tENDIF\r\n"
     "\tENDIF\r\n\tENDIF\r\n\tENDIF\r\n\tENDIF\r\n\tENDIF\r\n\tENDIF\r\n\tENDIF\r\n\tENDIF\r\n\tENDIF\r\n"
     "\tENDIF\r\n\tENDIF\r\n\tENDIF\r\n\tENDIF\r\n\tENDIF\r\n\tmovlw 8\r\n\tENDM\r\nAA = 0\r\n\tM\r\n\tM\r\n"
     "\tIF 1\r\n\tM\r\n\tENDIF",
     {0x3008, 0x3008},
     {"IFs nested too deep", "Illegal nesting (ENDIF)", "Illegal condition (ENDIF)"}},
    // WHILE, EXITM and a LOCAL label inside a false block do nothing.
    {"M MACRO\r\n\tLOCAL l\r\n\tIF AA\r\n\tWHILE 1\r\nl\tnop\r\n\tEXITM\r\n\tENDW\r\n\tENDIF\r\n"
     "l\tmovlw 9\r\n\tgoto l\r\n\tENDM\r\nAA = 0\r\n\tM\r\n\tM",
     {0x3009, 0x2800, 0x3009, 0x2802},
     {}},
};

TEST_F(NestingTest, FalseBlocksInRepeatedMacrosKeepTheirMeaning) {
  for (const FalseBlockCase& c : kFalseBlockCases) {
    // Each case runs under both settings of the option, and the words and errors have to be the
    // same under both.
    for (const char* expansion : {"/m-", "/m+"}) {
      SCOPED_TRACE(std::string(expansion) + "\n" + c.body);
      asmtest::AsmRun run = Assemble(std::string("\tLIST P=1QG07\r\n") + c.body + "\r\n\tEND\r\n",
                                     {"/aINHX32", "/e+", "/l+", "/x-", "/w2", "/c-", expansion, "/q"});
      for (size_t i = 0; i < c.words.size(); ++i)
        EXPECT_EQ(run.Word(static_cast<uint32_t>(i)), c.words[i]) << "word " << i;
      EXPECT_FALSE(run.Used(static_cast<uint32_t>(c.words.size()))) << "more words than expected";
      // Stops the test on a different count, so that the loop below never indexes past the end of
      // run.errors.
      ASSERT_EQ(run.errors.size(), c.errors.size());
      for (size_t i = 0; i < c.errors.size(); ++i)
        EXPECT_NE(run.errors[i].find(c.errors[i]), std::string::npos) << run.errors[i];
    }
  }
}

// The ENDW lies in a block that is not assembled, so the WHILE never meets its end although its
// condition stays true. The run has to finish by itself, with a positive result, which counts
// errors, and without a HEX file.
TEST_F(NestingTest, EndwHiddenInAFalseBlockDoesNotReplayForever) {
  asmtest::AsmRun run = Assemble("\tLIST P=1QG07\r\n\tWHILE 1\r\n\tIF 0\r\n\tENDW\r\n\tENDIF\r\n\tmovlw 2\r\n\tEND\r\n");
  EXPECT_GT(run.result, 0);
  EXPECT_FALSE(run.hexWritten);
}

}  // namespace

namespace {

// The scans every source line goes through: where its comment starts (a ';'
// inside a quoted string starts none), the first lower-case letter outside
// quotes, and tabs set to the next stop.
TEST(LineScan, CommentStartsAtTheFirstSemicolonOutsideQuotes) {
  const struct {
    const char* line;
    // The line's own length when there is no comment, so callers can always cut the line here.
    size_t comment;
    // npos when there is none. In "\tDT 'a;b', x" the quoted a and b do not count and the x at 11
    // does. An unclosed quote reaches to the end of the line, so a semicolon after it starts no
    // comment.
    size_t lower;
  } cases[] = {
      {"\tNOP", 4, std::string::npos},
      {"\tNOP ; a note", 5, std::string::npos},
      {"\tDT \"a;b\" ; c", 10, std::string::npos},
      {"\tDT 'a;b', x", 12, 11},
      {"\tDT \"a;b", 8, std::string::npos},
      {"\tmovlw 'A' ; \"x;\"", 11, 1},
      {"\tMOVLW 'a'\t; b", 11, std::string::npos},
      {"X ; \"unclosed", 2, std::string::npos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string line = c.line;
    EXPECT_EQ(assembler::CommentStart(line), c.comment);
    // The search stops where the comment starts, so the small letters of a note do not count.
    EXPECT_EQ(assembler::FirstLowerOutsideQuotes(line, c.comment), c.lower);
  }
}

TEST(LineScan, TabsGoToTheNextStopAndTheLineKeepsItsCapacity) {
  // The tab size is global, so it is put back at the end for the tests that run later in this
  // process.
  const int saved = assembler::ListTabSize;
  assembler::ListTabSize = 8;
  // A tab always moves on by at least one column: after the eight letters of ABCDEFGH it goes from
  // column 8 to 16. In the last case the tab fills 195 up to 200, where the line is full, and the
  // B after it is cut off.
  const struct {
    std::string line;
    std::string expanded;
  } cases[] = {
      {"NOP", "NOP"},
      {"\tNOP", "        NOP"},
      {"AB\tC", "AB      C"},
      {"A\t\tB\t", "A               B       "},
      {"ABCDEFGH\tX", "ABCDEFGH        X"},
      {std::string(195, 'A') + "\tB", std::string(195, 'A') + "     "},
  };
  for (const auto& c : cases) {
    // ExpandTabs changes the line in place, so it works on a copy and the case keeps its text for
    // the failure message.
    std::string line = c.line;
    assembler::ExpandTabs(line);
    EXPECT_EQ(line, c.expanded) << c.line;
  }
  assembler::ListTabSize = saved;
}

}  // namespace
