// EWRITE, CWRITE and CERASE: address registers, value lists and the
// device checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "tests/compiler/compile_fixture.h"

namespace {

// Compiles single EWRITE, CWRITE and CERASE statements and compares the code or the error text
// with the lines listed per row. In the rows that write, the address registers are loaded first,
// then each list value is put in W and handed to a write routine. A word goes out high byte first,
// so 300 becomes 1 and 44.
class MemoryWrites : public MarkedCompileFixture {};

TEST_F(MemoryWrites, Ewrite) {
  // EEADR is stepped between stored bytes, also between the two halves of a word, but not after a
  // closing number. A quoted string differs: "AB" leaves an increment after its last character
  // too. On 1QC03 and 1QD04 just the low byte of address 300 reaches EEADR, 300 - 256 = 44.
  Run({
      {"1QB02", {"EWRITE 0, [1, 2]"}, {"\tClr@F EEADR", "\tMovlw 1", "\tR@B", "\tCall Ee_wr", "\tIncf@F EEADR", "\tMovlw 2", "\tR@B", "\tCall Ee_wr"}},
      {"1QB02", {"EWRITE 0, [300]"}, {"\tClr@F EEADR", "\tMovlw 1", "\tR@B", "\tCall EE_WR", "\tIncf@F EEADR", "\tMovlw 44", "\tR@B", "\tCall Ee_wr"}},
      {"1QB02", {"EWRITE AA, [\"AB\"]"}, {"\tMov@fw AA", "\tMov@wf EEADR", "\tMovlw 'A'", "\tR@B", "\tCall EE_WR", "\tIncf@F EEADR", "\tMovlw 'B'", "\tR@B", "\tCall EE_WR", "\tIncf@F EEADR"}},
      {"1QB02", {"EWRITE 3, [WW]"}, {"\tMovlw 3", "\tMov@wf EEADR", "\tMov@fw WWH", "\tR@B", "\tCall EE_WR", "\tIncf@F EEADR", "\tMov@fw WW", "\tR@B", "\tCall Ee_wr"}},
      {"1QD04", {"EWRITE 300, [5]"}, {"\tMovlw 44", "\tMovwf EEADR", "\tMovlw 5", "\tF@C Ee_wr"}},
      {"1QD04", {"EWRITE WW, [5]"}, {"\tMovff WW,EEADR", "\tMovlw 5", "\tF@C Ee_wr"}},
      {"1QC03", {"EWRITE 300, [5]"}, {"\tMovlw 44", "\tMov@wf EEADR", "\tMovlw 5", "\tF@C Ee_wr"}},
  });
}

TEST_F(MemoryWrites, CwriteAndCerase) {
  // On 1QC03 the high part of a value waits in EEDATH: 1000 needs 3 there (3 * 256 + 232), and the
  // byte AA after it needs EEDATH cleared again, or it would be written with the 3 left over.
  // CERASE has two entry points: C@erase2 finds a constant address complete in TBLPTR, while
  // C@erase gets the low byte in W.
  Run({
      // A one-byte value clears the high part of the program word once.
      {"1QC03", {"CWRITE 100, [1, 2]"}, {"\tClr@F EEADRH", "\tMovlw 100", "\tMov@wf EEADR", "\tClr@F EEDATH", "\tMovlw 1", "\tF@C c@write", "\tMovlw 2", "\tF@C c@write"}},
      {"1QC03", {"CWRITE WW, [1000, AA]"}, {"\tMov@fw WWH", "\tMov@wf EEADRH", "\tMov@fw WW", "\tMov@wf EEADR", "\tMovlw 3", "\tMov@wf EEDATH", "\tMovlw 1000", "\tF@C c@write", "\tClr@F EEDATH", "\tMov@fw AA", "\tF@C c@write"}},
      // High byte first, as CDATA places a word.
      {"1QD04", {"CWRITE 100, [1000]"}, {"\tClrf TBLPTRH", "\tMovlw 100", "\tMovwf TBLPTRL", "\tMovlw 3", "\tF@C c@write", "\tMovlw 232", "\tF@C c@write"}},
      {"1QD04", {"CERASE 64"}, {"\tClrf TBLPTRH", "\tMovlw 64", "\tMovwf TBLPTRL", "\tF@C C@erase2"}},
      {"1QD04", {"CERASE WW"}, {"\tMovff WWH,TBLPTRH", "\tMovfw WW", "\tF@C C@erase"}},
  });
}

TEST_F(MemoryWrites, Errors) {
  Run({
      {"1QC03", {"CWRITE 100, [1 2]"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Comma missing! ***"}},
      {"1QC03", {"CWRITE 100 [1]"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Comma missing! ***"}},
      {"1QC03", {"CWRITE 100, 1"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** '[' missing! ***"}},
      {"1QC03", {"EWRITE 100, [1, 2"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** ']' missing! ***"}},
      {"1QB02", {"CWRITE 100, [1]"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Device not compatible with CWRITE! ***"}},
      {"1QA01", {"EWRITE 1, [1]"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** EWRITE is not supported with 12-bit devices! ***"}},
      {"1QB02", {"EWRITE MARK, [1]"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Label names not allowed as EWRITE address! ***"}},
  });
}

}  // namespace
