// Whole sources for each core and the exact HEX and error files they give.
#include <gtest/gtest.h>

#include "asm_test_support.h"

namespace {

// Keep the format option first: the 16-bit test copies this list and overwrites element 0 with
// /aINHX32.
const std::vector<std::string> kCompilerOptions = {"/aINHX8M", "/e+", "/l+", "/x-", "/w2", "/c-", "/m-", "/q"};

// COUNT is 32 (0x20) and TEMP:2 takes two bytes. LOCAL gives each DELAY expansion its own again
// label, so the second use doesn't clash with the first. COUNT == 32 holds, so movlw 1 is
// assembled, and the loop emits addlw 1 and addlw 2.
const char kSource14[] =
    "\tLIST  P = 1QB02 , f = INHX8M , w = 2, x = on, r = DEC\r\n"
    "\tCBLOCK 32\r\n"
    "\tCOUNT, TEMP:2, FLAG\r\n"
    "\tENDC\r\n"
    "DELAY\tMACRO n\r\n"
    "\tLOCAL again\r\n"
    "\tmovlw n\r\n"
    "\tmovwf COUNT\r\n"
    "again\tdecfsz COUNT, F\r\n"
    "\tgoto again\r\n"
    "\tENDM\r\n"
    "\tORG 0\r\n"
    "\tgoto start\r\n"
    "\tORG 4\r\n"
    "start\tDELAY 10\r\n"
    "\tDELAY 3\r\n"
    "\tIF COUNT == 32\r\n"
    "\tmovlw 1\r\n"
    "\tELSE\r\n"
    "\tmovlw 2\r\n"
    "\tENDIF\r\n"
    "I = 0\r\n"
    "\tWHILE I < 2\r\n"
    "\taddlw I + 1\r\n"
    "I += 1\r\n"
    "\tENDW\r\n"
    "table\tDT \"ok\"\r\n"
    "\tDW 0x1234\r\n"
    "\tDATA 7\r\n"
    "\t__CONFIG 0x3FF1\r\n"
    "\tORG 0x2100\r\n"
    "\tDE 5, 6\r\n"
    "\tEND\r\n";

// Words go out low byte first at twice their word address: goto start is 0x2804 and reads 0428.
// The two loops jump to words 6 and 10, seen as 0628 and 0A28. Bytes 0x400E and 0x4200 are the
// configuration word at 0x2007 and the data at 0x2100.
const char kHex14[] =
    ":020000000428D2\r\n"
    ":080008000A30A000A00B06283D\r\n"
    ":100010000330A000A00B0A280130013E023E6F34DD\r\n"
    ":060020006B3434120700EE\r\n"
    ":02400E00F13F80\r\n"
    ":0442000005000600AF\r\n"
    ":00000001FF\r\n";

const char kSource12[] =
    "\tLIST  P = 1QP16 , f = INHX8M , w = 2, x = on, r = DEC\r\n"
    "\tORG 0\r\n"
    "\tgoto main\r\n"
    "sub\tretlw 0\r\n"
    "main\tmovlw 5\r\n"
    "\tmovwf 16\r\n"
    "\tcall sub\r\n"
    "\tlgoto far\r\n"
    "\tORG 0x200\r\n"
    "far\tclrw\r\n"
    "\t__CONFIG 0xFFB\r\n"
    "\tEND\r\n";

// far is word 0x200, so lgoto expands to 5A3, 4C3 and A00: two page bits, then a goto with the low
// nine address bits.
const char kHex12[] =
    ":10000000020A0008050C30000109A305C304000A18\r\n"
    ":020400004000BA\r\n"
    ":021FFE00FB0FD7\r\n"
    ":00000001FF\r\n";

const char kSource16[] =
    "\tLIST P=1QD04, R=DEC\r\n"
    "\tORG 0\r\n"
    "\tgoto start\r\n"
    "\tORG 0x20\r\n"
    "start\tmovlw 0x12\r\n"
    "\tmovwf 0x20\r\n"
    "\tbra start\r\n"
    "\tDB 1, 2, 3\r\n"
    "\t__CONFIG 0x300001, 0x22\r\n"
    "\tEND\r\n";

// The three DB bytes are padded with 00 to a whole word. The configuration byte 0x22 sits at odd
// address 0x300001, so its record starts one byte lower with FF.
const char kHex16[] =
    ":020000040000FA\r\n"
    ":0400000010EF00F00D\r\n"
    ":0A002000120E206EFDD7010203004E\r\n"
    ":020000040030CA\r\n"
    ":02000000FF22DD\r\n"
    ":00000001FF\r\n";

class GoldenTest : public asmtest::AssemblerFixture {};

TEST_F(GoldenTest, FourteenBitSourceGivesItsInhx8mFile) {
  asmtest::AsmRun run = Assemble(kSource14, kCompilerOptions);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.hex, kHex14);
  // The LIST line's w = 2 equals /w2 and still gives the message.
  EXPECT_EQ(run.errors, std::vector<std::string>{asmtest::ErrLine(
                            folder_ / "TEST.ASM", "Message[308] ", 1,
                            "Warning level superceded by command line value. (2)")});
  // The count of 16 leaves out the configuration word and the two DE words.
  EXPECT_NE(run.list.find("Program Memory Words Used:    16"), std::string::npos);
}

TEST_F(GoldenTest, TwelveBitSourceGivesItsInhx8mFile) {
  asmtest::AsmRun run = Assemble(kSource12, kCompilerOptions);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.hex, kHex12);
  EXPECT_NE(run.list.find("Program Memory Words Used:     9"), std::string::npos);
}

TEST_F(GoldenTest, SixteenBitSourceGivesItsInhx32File) {
  std::vector<std::string> options = kCompilerOptions;
  options[0] = "/aINHX32";
  asmtest::AsmRun run = Assemble(kSource16, options);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.hex, kHex16);
  EXPECT_TRUE(run.errors.empty());
  EXPECT_NE(run.list.find("Program Memory Bytes Used:    14"), std::string::npos);
}

TEST_F(GoldenTest, OverlappingCodeGivesTwoErrorsAndNoHexFile) {
  asmtest::AsmRun run = Assemble("\tLIST P=1QB02\r\n\tORG 0\r\n\tnop\r\n\tnop\r\n\tORG 1\r\n\tclrw\r\n\tEND\r\n",
                                 kCompilerOptions);
  std::filesystem::path src = folder_ / "TEST.ASM";
  std::string line = asmtest::ErrLine(src, "Error[118]   ", 6, "Overwriting previous address contents (0001)");
  // Counting this one line lets other reports come and go without failing the test.
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), line), 2);
  EXPECT_FALSE(run.hexWritten);
  EXPECT_EQ(run.failure, 1);
}

TEST_F(GoldenTest, AnOlderHexFileStaysAfterAFailedAssembly) {
  std::filesystem::path hex = folder_ / "TEST.HEX";
  asmtest::AsmRun good = Assemble("\tLIST P=1QB02\r\n\tnop\r\n\tEND\r\n", kCompilerOptions);
  ASSERT_TRUE(good.hexWritten);
  // Assemble() removes the old file first; put it back to see it survive.
  std::string before = good.hex;
  {
    std::ofstream out(hex, std::ios::binary);
    out << before;
  }
  std::filesystem::path src = folder_ / "TEST.ASM";
  {
    std::ofstream out(src, std::ios::binary);
    out << "\tLIST P=1QB02\r\n\tmovlw NOWHERE\r\n\tEND\r\n";
  }
  // Calling AssembleCommandLine directly avoids the removal done by Assemble(), so the reset and
  // the source path, passed last, are up to the test.
  assembler::ResetAssembler();
  std::vector<std::string> options = kCompilerOptions;
  options.push_back(src.string());
  EXPECT_EQ(assembler::AssembleCommandLine(options), 1);
  EXPECT_EQ(asmtest::ReadFile(hex), before);
}

TEST_F(GoldenTest, CodePastTheEndAndRamOutsideTheDeviceAreReported) {
  asmtest::AsmRun run = Assemble(
      "\tLIST P=1QB02\r\n\t__MAXRAM 0x7F\r\n\t__BADRAM 0x50-0x7F\r\n\tmovwf 0x55\r\n\tmovwf 0xA0\r\n"
      "\tgoto 0x400\r\n\tORG 0x400\r\n\tnop\r\n\tEND\r\n",
      {"/aINHX8M", "/e+", "/l+", "/x-", "/w0", "/c-", "/q"});
  std::filesystem::path src = folder_ / "TEST.ASM";
  std::vector<std::string> expected = {
      asmtest::ErrLine(src, "Warning[219] ", 4, "Invalid RAM location specified."),
      asmtest::ErrLine(src, "Warning[219] ", 5, "Invalid RAM location specified."),
      asmtest::ErrLine(src, "Message[302] ", 5,
                       "Register in operand not in bank 0.  Ensure that bank bits are correct."),
      asmtest::ErrLine(src, "Error[126]   ", 6, "Argument out of range (0400 not between 0000 and 03FF)"),
      asmtest::ErrLine(src, "Warning[220] ", 8, "Address exceeds maximum range for this processor.")};
  EXPECT_EQ(run.errors, expected);
  EXPECT_FALSE(run.hexWritten);
}

}  // namespace
