// CDATA, EDATA, DATA, READ and RESTORE: the lines they write on the model
// devices, their errors, the EEPROM table and a run to HEX.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "tests/compiler/compile_fixture.h"

namespace {

// device, program lines after the standard declarations (the program
// places its own "MARK:"), expected lines after MARK.
struct TableCase {
  // Device name handed to MarkedSource, which builds the declarations for it.
  const char* device;
  std::vector<std::string> lines;
  std::vector<std::string> expected;
};

// Works on programs that place MARK: themselves, so a test can put statements before the mark or
// leave it out. After compiles one program and returns its lines, and RunTable compares such
// results with a table of expectations.
class DataTables : public MarkedCompileFixture {
 protected:
  // Asks MarkedSource for the declarations alone by passing an empty list, then appends the given
  // lines unchanged. The result comes from the PROG.ASM and PROG.TWE files that Compile leaves
  // behind, so they must be read before the next compile.
  std::vector<std::string> After(const char* device, const std::vector<std::string>& lines) {
    std::vector<std::string> src = MarkedSource(device, {});
    src.insert(src.end(), lines.begin(), lines.end());
    // One test compiles many programs in the same process, so expression state is reset before
    // each one to keep the rows independent of their order.
    ResetExpressionState();
    const int ok = Compile(src);
    return MarkedLines(ok, Read("PROG.ASM"), Read("PROG.TWE"));
  }
  // Joins both lists into one string so that a mismatch prints whole listings. EXPECT_EQ lets the
  // remaining rows run after a failure.
  void RunTable(const std::vector<TableCase>& cases) {
    for (const TableCase& c : cases) {
      EXPECT_EQ(Joined(After(c.device, c.lines)), Joined(c.expected)) << c.device << ": " << Joined(c.lines);
    }
  }
};

// On 1QB02 and 1QC03 numbers become DATA lines and texts become DE lines, with quotes and
// backslashes escaped and an empty text writing nothing. On 1QD04 everything becomes DB bytes, low
// byte first: 1000 gives 232,3 because 3 * 256 + 232 = 1000. A DB line holds at most 20 values, so
// 25 values split into 20 and 5.
TEST_F(DataTables, CdataLines) {
  // Long enough to be split twice: 150 characters come out as DE lines of 70, 70 and 10.
  const std::string text150(150, 'x');
  RunTable({
      {"1QB02", {"MARK:", "CDATA \"ABC\", 1000, 2 + 3", "AA = 1"},
       {"\tDE \"ABC\"", "\tDATA 1000", "\tDATA 5", "\tMovlw 1", "\tMov@wf AA"}},
      {"1QC03", {"MARK:", "CDATA \"it's\", \"\"", "AA = 1"},
       {"\tDE \"it\\'s\"", "\tMovlw 1", "\tMov@wf AA"}},
      {"1QB02", {"MARK:", "CDATA \"" + text150 + "\""},
       {"\tDE \"" + std::string(70, 'x') + "\"", "\tDE \"" + std::string(70, 'x') + "\"",
        "\tDE \"" + std::string(10, 'x') + "\""}},
      // Every character of a text is kept, also those that end a statement.
      {"1QD04", {"MARK:", "CDATA \"a:b;c'\", 1000, 2 + 3", "AA = 1"},
       {"\tDB 97,58,98,59,99,39,3,232,5", "\tMovlw 1", "\tMovwf AA"}},
      {"1QC03", {"MARK:", "CDATA \"a\\b\"", "AA = 1"}, {"\tDE \"a\\\\b\"", "\tMovlw 1", "\tMov@wf AA"}},
      {"1QD04", {"MARK:", "CDATA 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25"},
       {"\tDB 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", "\tDB 21,22,23,24,25"}},
  });
}

TEST_F(DataTables, DataReadRestoreLines) {
  // Both DATA lines form one table of bytes: 1, then 232 and 3 for each 1000, then the text. READ
  // WW therefore takes two bytes, low first, and READ AA takes one. RESTORE 1 sets a byte index,
  // not a value number, so the next read would return 232. READ 1 inside an expression sets the
  // same index before it reads.
  const std::vector<std::string> program = {"MARK:", "DATA 1, 1000", "DATA 500 + 500, \"x'y\"", "READ WW",
                                            "READ AA", "RESTORE 1", "AA = READ 1"};
  // The 1QB02 reader jumps into a list of Retlw lines by writing PCL. PCLATH must be complete
  // before that write, including the carry from the low byte sum, and the index must be advanced
  // before it too, because the Retlw returns straight to the caller. The 1QD04 reader loads TBLPTR
  // instead and leaves through c@read. In both, a jump to Dat@end1 keeps execution from running
  // into the table.
  RunTable({
      {"1QB02", program,
       {"\tClr@F TWV_VAR0H", "\tClr@F TWV_VAR0", "\tR@B", "\tSgoto Dat@end1", "Dat@rd1", "\tMovlw high T@Start", "\tAddwf@W TWV_VAR0H", "\tMovwf PCLATH", "\tMovlw low T@Start", "\tAddwf@W TWV_VAR0", "\tSkpnc", "\tIncf PCLATH,F", "\tIncf@F TWV_VAR0", "\tSkpnz", "\tIncf TWV_VAR0H,F", "\tMovwf PCL", "T@Start", "\tRetlw 1", "\tRetlw 232", "\tRetlw 3", "\tRetlw 232", "\tRetlw 3", "\tDT \"x\\'y\"", "Dat@end1 R@B", "\tCall Dat@rd1", "\tMov@wf WW", "\tR@B", "\tCall Dat@rd1", "\tMov@wf WWH", "\tR@B", "\tCall Dat@rd1", "\tMov@wf AA", "\tClr@F TWV_VAR0H", "\tMovlw 1", "\tMov@wf TWV_VAR0", "\tClr@F TWV_VAR0H", "\tMovlw 1", "\tMov@wf TWV_VAR0", "\tR@B", "\tCall Dat@rd1", "\tMov@wf AA"}},
      {"1QD04", program,
       {"\tClrf TWV_VAR0H", "\tClrf TWV_VAR0", "\tF@G Dat@end1", "Dat@rd1", "\tMovlw high T@Start",
        "\tMovwf DT@STORE", "\tMovlw low T@Start", "\tAddwf TWV_VAR0,W", "\tMovwf TBLPTRL", "\tMovfw DT@STORE",
        "\tSkpnc", "\tAddlw 1", "\tAddwf TWV_VAR0H,W", "\tMovwf TBLPTRH", "\tIncf TWV_VAR0,F",
        "\tS@B TWV_VAR0H", "\tSkpnz", "\tIncf TWV_VAR0H,F", "\tF@G c@read", "T@Start",
        "\tDB 1,232,3,232,3,120,39,121", "Dat@end1 R@B", "\tF@C Dat@rd1", "\tMovwf WW", "\tF@C Dat@rd1", "\tMovwf WWH",
        "\tF@C Dat@rd1", "\tMovwf AA", "\tClrf TWV_VAR0H", "\tMovlw 1", "\tMovwf TWV_VAR0", "\tClrf TWV_VAR0H",
        "\tMovlw 1", "\tMovwf TWV_VAR0", "\tF@C Dat@rd1", "\tMovwf AA"}},
  });
}

// These programs have no MARK: line, since only the reported error matters and no generated code
// is compared.
TEST_F(DataTables, Errors) {
  struct ErrorCase {
    const char* device;
    std::vector<std::string> lines;
    std::string fragment;  // the report line must contain it
  };
  // Order matters in several rows: READ and RESTORE are refused both when no table exists and when
  // it stands further down, each with its own message. DATA lines separated by another statement
  // are refused as well.
  const std::vector<ErrorCase> cases = {
      {"1QA01", {"CDATA 1"}, "CDATA is not supported with 12-bit devices"},
      {"1QA01", {"EDATA 1"}, "EDATA is not supported with 12-bit devices"},
      {"1QA01", {"DATA 1"}, "DATA is not supported with 12-bit devices"},
      {"1QB02", {"READ AA"}, "There is no data to read!"},
      {"1QB02", {"AA = READ"}, "There is no data to read!"},
      {"1QB02", {"RESTORE"}, "There is NO data to RESTORE to!"},
      // The table stands below: the statements must come first.
      {"1QB02", {"READ AA", "DATA 1"}, "The DATA statements must stand before the first READ in the source!"},
      {"1QB02", {"AA = READ", "DATA 1"}, "The DATA statements must stand before the first READ in the source!"},
      {"1QB02", {"RESTORE", "DATA 1"}, "The DATA statements must stand before the first RESTORE in the source!"},
      {"1QB02", {"EDATA AA"}, "Only constant values allowed in an EDATA statement!"},
      {"1QB02", {"DATA AA"}, "Only constant values allowed in a DATA statement!"},
      {"1QB02", {"CDATA \"ABC"}, "End Quote Expected!"},
      {"1QB02", {"DATA 1", "AA = 1", "DATA 2"}, "DATA statements must follow one another!"},
      {"1QB02", {"DATA 1", "READ", "AA = 1"}, "Syntax Error"},
      {"1QB02", {"CDATA 1 2"}, "Comma missing!"},
      // An operand that names no index of the table, or no place for a
      // value, is refused rather than compiled into nothing.
      {"1QD04", {"DATA 1", "L1:", "RESTORE L1"}, "Labels not supported by RESTORE!"},
      {"1QB02", {"DATA 1", "L1:", "AA = READ L1"}, "Labels not supported by READ!"},
      {"1QB02", {"DATA 1", "L1:", "READ L1"}, "Labels not supported by READ!"},
      {"1QD04", {"DIM LG AS LONG", "DATA 1", "READ LG"}, "LONG variables not supported by READ!"},
  };
  for (const ErrorCase& c : cases) {
    const std::vector<std::string> got = After(c.device, c.lines);
    // The fragment must sit in a line that begins with ERROR. Other lines may surround it, so an
    // additional message does not fail the case.
    const bool found = std::any_of(got.begin(), got.end(), [&](const std::string& l) {
      return l.rfind("ERROR", 0) == 0 && l.find(c.fragment) != std::string::npos;
    });
    EXPECT_TRUE(found) << c.device << ": " << Joined(c.lines) << "got: " << Joined(got);
  }
}

// Checks the values twice, first in the table the compile leaves in memory and then in the library
// file written from it.
TEST_F(DataTables, EdataFillsTheEepromTable) {
  After("1QB02", {"EDATA 255, 256, \"a:b\"", "EDATA 2 * 300", "AA = 1"});
  // EDATA stores words high byte first, the reverse of CDATA and DATA: 256 gives 1,0 and 2 * 300 =
  // 600 gives 2,88, as 2 * 256 + 88 = 600. The second statement continues where the first stopped,
  // and the colon inside the text is kept as 58.
  const std::vector<int> expected = {255, 1, 0, 97, 58, 98, 2, 88};
  ASSERT_EQ(EepromDataTable.Count, static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(EepromDataTable.Values[i], expected[i]) << i;
  // The entry just past the last value must still hold 255, which shows that nothing was written
  // beyond Count.
  EXPECT_EQ(EepromDataTable.Values[expected.size()], 255);
  EXPECT_EQ(LibraryRequestFlags.EdataUsed, 1);
  const std::vector<std::string> library = Read("PROG.TWV");
  const auto org = std::find(library.begin(), library.end(), "\tOrg 8448");
  ASSERT_NE(org, library.end());
  // The Org line and the eight values after it make nine lines, so this check keeps the loop below
  // from reading past the end of the file's lines.
  ASSERT_GE(library.end() - org, 9);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(*(org + 1 + static_cast<long>(i)), "\tDE " + std::to_string(expected[i]));
  }
}

// Two limits apply, the EEPROM size of the device and the capacity of the table. In each case the
// values that fit are kept and the rest are reported.
TEST_F(DataTables, EdataNeverWritesPastTheEepromOrItsTable) {
  struct Case {
    const char* device;
    // Lines placed before the EDATA statements. The last case declares an EEPROM size of 1000
    // here, so that the table's capacity is reached before the device limit.
    std::vector<std::string> head;
    int kept;  // entries in the table
    std::string message;
  };
  const std::vector<Case> cases = {
      {"1QB02", {}, 64, "EDATA values exceed the 64 bytes of EEPROM on this device"},
      {"1QC03", {}, 256, "EDATA values exceed the 256 bytes of EEPROM on this device"},
      {"1QC03", {"DECLARE EEPROM_SIZE = 1000"}, kEepromDataSize, "Too many EDATA values"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = c.head;
    // 27 lines of ten values make 270, more than the 64 and 256 bytes of the first two cases.
    for (int i = 0; i < 27; ++i) lines.push_back("EDATA 1,2,3,4,5,6,7,8,9,10");
    const std::vector<std::string> got = After(c.device, lines);
    EXPECT_EQ(EepromDataTable.Count, c.kept) << c.device;
    // Stops here on an empty result, because got[0] is read next.
    ASSERT_FALSE(got.empty());
    EXPECT_NE(got[0].find(c.message), std::string::npos) << got[0];
  }
}

// Runs the real assembler over the generated code, which the line comparisons above cannot do. The
// program gives its own DEVICE and DIM lines and mixes EDATA, DATA, CDATA, READ and RESTORE with
// branches to labels both behind and ahead.
TEST_F(DataTables, AssemblesWithTheRealAssembler) {
  UseRealAssembler();
  const int ok = Compile({"DEVICE 1QB02", "DIM AA AS BYTE", "DIM WW AS WORD", "EDATA 1, 2, \"hi\"",
                          "DATA 10, 1000, \"ok\"", "READ AA", "READ WW", "RESTORE 1", "AA = READ 2",
                          "L0:", "BRANCH AA, [L0, L1, L2]", "BRANCHL WW, [L0, L1]", "L1:",
                          "CDATA 1, \"text\"", "L2:", "END"});
  // On failure the contents of PROG.TWE are printed, so the reported errors appear in the test
  // output.
  EXPECT_EQ(ok, 1) << Joined(Read("PROG.TWE"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "PROG.HEX")) << Joined(Read("PROG.TWE"));
}

}  // namespace
