// GANTY.INI and the command line built from the options window's choices.
#include <gtest/gtest.h>

#include <fstream>

#include "asm_test_support.h"
#include "assembler/settings_file.h"

namespace {

// Takes settings text to a settings struct and on to the assembler's options. The first test
// starts from an INI file written by hand, then writes a changed copy and reads that back; the
// second starts from a struct in memory. Both compare the command line, which brings several
// fields together in one string.
class SettingsFileTest : public asmtest::AssemblerFixture {};

TEST_F(SettingsFileTest, ReadsKeysWithTheirDefaults) {
  const std::filesystem::path ini = folder_ / "GANTY.INI";
  std::ofstream(ini) << "[VORNEWIN]\nSourceFile=C:\\\\work\\\\a b.asm\nErrorFile=on\nXrefFile=ON\n"
                        "TabSize=x\nRadix=2\nProcessor=1QJ09\nTop=10\n";
  const assembler::AssemblerSettings s = assembler::ReadAssemblerSettings(ini);
  // The literal puts two backslashes in the file and two are expected back, so the value is taken
  // as it stands, blank included.
  EXPECT_EQ(s.sourceFile, "C:\\\\work\\\\a b.asm");
  EXPECT_FALSE(s.errorFile) << "a box is checked only by ON exactly";
  EXPECT_TRUE(s.xrefFile);
  EXPECT_TRUE(s.listFile) << "missing key";
  EXPECT_EQ(s.tabSize, 8) << "a value that is no number";
  EXPECT_EQ(s.radix, 2);
  EXPECT_EQ(s.processor, "1QJ09");
  EXPECT_EQ(s.top, 10);
  // The file has no key for it, so -1 is the value of an absent position.
  EXPECT_EQ(s.left, -1);

  assembler::AssemblerSettings written = s;
  written.objectFile = true;
  written.extraOptions = "/dA=1";
  ASSERT_TRUE(assembler::WriteAssemblerSettings(folder_ / "OUT.INI", written));
  const assembler::AssemblerSettings back = assembler::ReadAssemblerSettings(folder_ / "OUT.INI");
  EXPECT_EQ(assembler::BuildCommandLine(back), assembler::BuildCommandLine(written));
  EXPECT_EQ(back.top, 10);
}

TEST_F(SettingsFileTest, CommandLineTokensKeepTheSourceWhole) {
  assembler::AssemblerSettings s;
  s.sourceFile = "/my programs/a.asm";
  s.processor = "1QJ09";
  s.extraOptions = "/dDebug /dTestVal=12";
  EXPECT_EQ(assembler::BuildCommandLine(s), "/my programs/a.asm /c+ /e+ /l+ /x- /o- /p1QJ09 /t8 /dDebug /dTestVal=12");
  // The path holds a blank, so splitting the finished command line at blanks would cut it in two.
  // The extra options, in contrast, do become two tokens.
  EXPECT_EQ(assembler::CommandLineTokens(s),
            (std::vector<std::string>{"/my programs/a.asm", "/c+", "/e+", "/l+", "/x-", "/o-", "/p1QJ09", "/t8",
                                      "/dDebug", "/dTestVal=12"}));
}

}  // namespace
