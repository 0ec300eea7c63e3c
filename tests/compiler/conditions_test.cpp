// The relation generators called directly (both families, as tables of
// members) and conditions compiled through whole IF statements.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "compiler/control/compares.h"
#include "compiler/core/compiler_state.h"
#include "compiler/emit/expression.h"
#include "tests/compiler/compile_fixture.h"

// Checks the code written for comparisons at two levels. The direct tests set up the global
// compiler state by hand, call CompareBranch or CompareToW with a member number and two operands,
// and compare all of asmlist with the expected text. The program tests wrap statements in a small
// source, compile it through the fixture and compare what follows the label MARK, or the error
// lines of a refused program. Generators, label counter and library request flags share global
// state, so the order is reset, generate, then compare. Expected texts contain generated label and
// temporary numbers, so a changed numbering fails them as surely as a changed instruction.
std::vector<std::string> MarkedLines(int compiled, const std::vector<std::string>& asm_lines,
                                     const std::vector<std::string>& report);
std::vector<std::string> StandardDeclarations();
std::string Joined(const std::vector<std::string>& lines);

// A program: the device, the standard declarations, the label MARK and the
// statements; the code lines after MARK (or the error lines).
std::vector<std::string> ControlLinesAfterMark(CompileFixture& fixture, const std::string& device,
                                               const std::vector<std::string>& statements);

// Defined outside the unnamed namespace, so it has external linkage and its name and signature
// must stay unique in the linked test program.
std::vector<std::string> ControlLinesAfterMark(CompileFixture& fixture, const std::string& device,
                                               const std::vector<std::string>& statements) {
  std::vector<std::string> src = {"DEVICE " + device};
  for (const std::string& l : StandardDeclarations()) src.push_back(l);
  // Everything before this label is setup code that the expected texts leave out. The statements
  // under test must not define MARK again, since a duplicate label is a compile error.
  src.push_back("MARK:");
  src.insert(src.end(), statements.begin(), statements.end());
  // One process compiles many programs in turn, while the expected texts name fixed temporaries
  // such as SPP9 and TWV_VAR0, so each program has to begin from the same expression state.
  ResetExpressionState();
  // The result is passed on and not asserted, because a refused program is a valid case too: its
  // expected text is one line that begins with "ERROR".
  const int ok = fixture.Compile(src);
  return MarkedLines(ok, fixture.Read("PROG.ASM"), fixture.Read("PROG.TWE"));
}

namespace {

// A pass-4 state without a device table: names are printed as written and
// take the banked forms, and any two names share a bank.
void StartMemberState(int core) {
  // Has to come first, as the assignments below replace values of the fresh state. It also
  // restarts the label numbers: each table case that takes a local label expects its first one to
  // be CP@LB2, whatever the earlier cases took.
  ResetCompilation();
  PassNumber = 4;
  // The core decides the spelling as well as the shape: the same subtraction is "Subwf@W AA" on
  // core 14 and "Subwf AA,W" on core 12.
  DeviceInfo.Core = core;
  DeviceInfo.PageCount = 1;
  WATCHDOG = 1;
  FULL_DEBUG = 1;
  // The tests compare the whole list, so lines left by an earlier case would become part of the
  // next case's text.
  asmlist.clear();
}

// "a|b|c" -> the lines a, b, c joined as Joined does.
std::string Lines(const std::string& bars) {
  // An empty text means that no line at all is expected, as for a branch on a relation that can
  // never hold; it doesn't mean one blank line.
  if (bars.empty()) return "";
  std::string out;
  std::stringstream in(bars);
  std::string line;
  while (std::getline(in, line, '|')) out += line + "\n";
  // Every line ends in a newline, the last included: "a|b" gives "a\nb\n". A bar can't be part of
  // an expected instruction, since it always splits.
  return out;
}

// One direct call of a generator. The table fills the fields by position, so their order here is
// part of every row.
struct MemberCase {
  int core;
  bool to_w;  // compare-to-W family, else compare-and-branch to "T"
  // The number encodes relation and operand kinds. Blocks of 16 start at 0 for equal, 16 for
  // unequal, 32 for >=, 64 for > and 80 for <. Within a block the offset is left kind times 4 plus
  // right kind, with byte 0, constant 1, bit 2 and word 3. So 77 = 64 + 3 * 4 + 1 is word >
  // constant, and 95 = 80 + 3 * 4 + 3 is word < word.
  int member;
  // A variable's name, or a constant as decimal text, which may exceed the other operand's range,
  // as 300 does against a byte.
  const char* a;
  // The bit position when the operand is a bit, as in FL,3; the rows pass 0 for other kinds.
  int n;
  const char* b;
  int m;
  const char* expected;  // lines separated by '|'
};

// Covers general shapes together with the constants at the ends of a range, where the generators
// choose shorter code or none.
TEST(RelationMembers, WriteTheirShapes) {
  // STATUS,2 is the zero flag; STATUS,0 is the carry, set after a subtraction that didn't borrow.
  // AA = 255 needs only an increment, because 255 + 1 wraps to 0. WW = 4097 splits into 16 * 256 +
  // 1: decrementing the low byte tests for 1, then the high byte is XORed with 16. Bits at the
  // same position are XORed and masked, with 8 for bit 3; GG,5 is first copied to bit 3 of PP4 to
  // line up with FL,3. AA > 255 can't hold and writes nothing, while 255 >= AA always holds and
  // becomes a plain jump.
  const std::vector<MemberCase> cases = {
      {14, false, 0, "AA", 0, "BB", 0, "\tClrwdt|\tMov@fw AA|\tSubwf@W BB|\tR@B|\tBtfsc STATUS,2|\tGoto T"},
      {14, false, 1, "AA", 0, "0", 0, "\tClrwdt|\tMov@fw AA|\tR@B|\tBtfsc STATUS,2|\tGoto T"},
      {14, false, 1, "AA", 0, "255", 0, "\tClrwdt|\tIncf@W AA|\tR@B|\tBtfsc STATUS,2|\tGoto T"},
      {14, false, 1, "AA", 0, "300", 0, ""},
      {14, false, 17, "AA", 0, "300", 0, "\tClrwdt|\tR@B|\tSgoto T"},
      {14, false, 17, "AA", 0, "1", 0, "\tClrwdt|\tMovlw 1|\tSubwf@W AA|\tR@B|\tBtfss STATUS,2|\tGoto T"},
      {14, false, 5, "3", 0, "3", 0, "\tR@B|\tSgoto T"},
      {14, false, 21, "3", 0, "3", 0, ""},
      // A bit is 0 or 1: equal to no other constant, unequal to every one.
      {14, false, 6, "2", 0, "FL", 3, ""},
      {14, false, 22, "2", 0, "FL", 3, "\tR@B|\tSgoto T"},
      {14, false, 6, "1", 0, "FL", 3, "\tClrwdt|\tT@G 1,FL,3,T"},
      {14, false, 22, "1", 0, "FL", 3, "\tClrwdt|\tT@G 0,FL,3,T"},
      {14, false, 10, "FL", 3, "GG", 3, "\tClrwdt|\tMov@fw FL|\tXorwf@W GG|\tAndlw 8|\tR@B|\tBtfsc STATUS,2|\tGoto T"},
      {12, false, 10, "FL", 3, "GG", 5, "\tClrwdt|\tClrf PP4|\tR@B|\tBtfss GG,5|\tGoto CP@LB2|\tBsf PP4,3|CP@LB2\tR@B|\tMovfw FL|\tXorwf PP4,W|\tAndlw 8|\tR@B|\tBtfsc STATUS,2|\tGoto T"},
      {14, false, 13, "WW", 0, "4097", 0, "\tClrwdt|\tDecf@W WW|\tMovlw 16|\tBtfsc STATUS,2|\tXorwf WWH,W|\tR@B|\tBtfsc STATUS,2|\tGoto T"},
      {12, false, 2, "AA", 0, "FL", 1, "\tClrwdt|\tClrw|\tBtfsc FL,1|\tMovlw 1|\tSubwf AA,W|\tR@B|\tBtfsc STATUS,2|\tGoto T"},
      {14, false, 64, "AA", 0, "BB", 0, "\tClrwdt|\tMov@fw AA|\tSubwf@W BB|\tR@B|\tBtfss STATUS,0|\tGoto T"},
      {14, false, 65, "AA", 0, "255", 0, ""},
      {14, false, 65, "AA", 0, "254", 0, "\tClrwdt|\tMovlw 255|\tSubwf@W AA|\tR@B|\tBtfsc STATUS,0|\tGoto T"},
      {14, false, 81, "AA", 0, "1", 0, "\tClrwdt|\tMov@fw AA|\tR@B|\tBtfsc STATUS,2|\tGoto T"},
      {14, false, 36, "255", 0, "AA", 0, "\tR@B|\tSgoto T"},
      {14, false, 36, "0", 0, "AA", 0, "\tClrwdt|\tMov@fw AA|\tR@B|\tBtfsc STATUS,2|\tGoto T"},
      {14, false, 39, "65535", 0, "WW", 0, "\tClrwdt|\tR@B|\tSgoto T"},
      {14, false, 39, "65534", 0, "WW", 0, "\tClrwdt|\tIncf@W WWH|\tR@B|\tBtfss STATUS,2|\tGoto T|\tMovlw 255|\tSubwf@W WW|\tR@B|\tBtfss STATUS,0|\tGoto T"},
      {14, false, 45, "WW", 0, "65535", 0, "\tClrwdt|\tMovlw 255|\tSubwf@W WWH|\tMovlw 255|\tBtfsc STATUS,2|\tSubwf WW,W|\tR@B|\tBtfsc STATUS,0|\tGoto T"},
      {14, false, 71, "512", 0, "WW", 0, "\tClrwdt|\tMovlw 2|\tSubwf@W WWH|\tR@B|\tBtfss STATUS,0|\tGoto T"},
      {14, false, 71, "1000", 0, "WW", 0, "\tClrwdt|; GEN PURPOSE|\tMovlw 3|\tSubwf@W WWH|\tR@B|\tBtfss STATUS,0|\tGoto T|\tR@B|\tBtfss STATUS,2|\tGoto CP@LB2|\tMovlw 232|\tSubwf@W WW|\tR@B|\tBtfss STATUS,0|\tGoto T|CP@LB2\tR@B"},
      {14, false, 77, "WW", 0, "65535", 0, ""},
      {14, false, 77, "WW", 0, "256", 0, "\tClrwdt|\tMovlw 1|\tSubwf@W WWH|\tR@B|\tBtfss STATUS,0|\tGoto CP@LB2|\tR@B|\tBtfss STATUS,2|\tGoto T|\tMov@fw WW|\tR@B|\tBtfss STATUS,2|\tGoto T|CP@LB2\tR@B"},
      {14, false, 74, "FL", 0, "GG", 1, "\tClrwdt|\tT@G 0,FL,0,P@LB2|\tT@G 0,GG,1,T|P@LB2\tR@B"},
      {14, false, 90, "FL", 0, "GG", 1, "\tClrwdt|\tT@G 0,GG,1,P@LB2|\tT@G 0,FL,0,T|P@LB2\tR@B"},
      {14, false, 34, "AA", 0, "FL", 2, "\tClrwdt|\tSetc|\tMov@fw AA|\tBtf@sc FL,2|\tAddlw -1|\tR@B|\tBtfsc STATUS,0|\tGoto T"},
      {14, false, 95, "WW", 0, "W2", 0, "\tClrwdt|\tMov@fw W2H|\tSubwf@W WWH|\tR@B|\tBtfss STATUS,0|\tGoto T|\tR@B|\tBtfss STATUS,2|\tGoto CP@LB2|\tMov@fw W2|\tSubwf@W WW|\tR@B|\tBtfss STATUS,0|\tGoto T|CP@LB2\tR@B"},
      {14, true, 0, "AA", 0, "BB", 0, "\tClrwdt|\tMov@fw AA|\tSubwf@W BB|\tBtfsc STATUS,2|\tMovlw 1|\tBtfss STATUS,2|\tClrw"},
      {14, true, 1, "AA", 0, "256", 0, "\tClrw"},
      {14, true, 6, "2", 0, "FL", 1, "\tClrw"},
      {14, true, 3, "AA", 0, "WW", 0, "\tClrwdt|\tMov@fw WWH|\tR@B|\tBtfss STATUS,2|\tGoto CP@LB3|\tMov@fw WW|\tSubwf@W AA|\tR@B|\tBtfsc STATUS,2|\tGoto CP@LB2|CP@LB3\tR@B|\tClrw|\tBtfss STATUS,2|CP@LB2\tR@B|\tMovlw 1"},
      {14, true, 7, "65534", 0, "WW", 0, "\tClrwdt|\tIncf@W WWH|\tMovlw 254|\tR@B|\tBtfss STATUS,2|\tGoto CP@LB3|\tXorwf@W WW|CP@LB3\tR@B|\tBtfsc STATUS,2|\tGoto CP@LB2|\tClrw|\tBtfss STATUS,2|CP@LB2\tR@B|\tMovlw 1"},
      {14, true, 23, "65534", 0, "WW", 0, "\tClrwdt|\tIncf@W WWH|\tMovlw 254|\tR@B|\tBtfss STATUS,2|\tGoto CP@LB3|\tXorwf@W WW|CP@LB3\tR@B|\tBtfss STATUS,2|\tMovlw 1"},
      {14, true, 19, "AA", 0, "WW", 0, "\tClrwdt|\tMov@fw WWH|\tR@B|\tBtfss STATUS,2|\tGoto CP@LB2|\tMov@fw WW|\tSubwf@W AA|CP@LB2\tR@B|\tBtfss STATUS,Z|\tMovlw 1"},
      {14, true, 36, "255", 0, "AA", 0, "\tMovlw 1"},
      {14, true, 65, "AA", 0, "255", 0, "\tClrw"},

  };
  for (const MemberCase& c : cases) {
    // Done per case and not once for the table, so that rows can be added, removed or reordered
    // without changing the labels other rows expect.
    StartMemberState(c.core);
    if (c.to_w) {
      // This family leaves 1 or 0 in W, so even a relation with a known outcome must write code:
      // AA > 255 gives "Clrw" here, where the branch family gives nothing.
      CompareToW(c.member, c.a, c.n, c.b, c.m);
    } else {
      // The jump is taken when the relation holds. "T" only appears in the text; nothing is
      // assembled, so it needs no definition.
      CompareBranch(c.member, c.a, c.n, c.b, c.m, "T");
    }
    // A mismatch is reported and the loop goes on, so one run shows all the rows that fail, each
    // named by core, family, member and operands.
    EXPECT_EQ(Joined(asmlist), Lines(c.expected))
        << "core " << c.core << (c.to_w ? " to-W " : " branch ") << c.member << " (" << c.a << "." << c.n
        << ", " << c.b << "." << c.m << ")";
  }
}

// Members that take a local label take it on every call, written or not.
TEST(RelationMembers, LabelNumbersAreTakenOnEntry) {
  StartMemberState(14);
  // Counting starts at 1 and is raised before use, so this call takes 2 and the identical one
  // after it takes 3.
  CompareBranch(RelationMember(RelationBlock::Equal, RelationKind::Byte, RelationKind::Word), "AA", 0, "WW", 0, "T");
  CompareBranch(RelationMember(RelationBlock::Equal, RelationKind::Byte, RelationKind::Word), "AA", 0, "WW", 0, "T");
  // The list isn't cleared between the two calls, so its last line is the local label that closes
  // the second one.
  EXPECT_EQ(asmlist.back(), "CP@LB3\tR@B");
  EXPECT_EQ(CompareLabelCounter, 3);
  // Word > constant 65535 writes nothing but still takes its number.
  asmlist.clear();
  // A word never exceeds 65535, so the generator has nothing to write, yet it must still raise the
  // counter from 3 to 4. Taking the number only when code is written would renumber the labels of
  // all later comparisons.
  CompareBranch(RelationMember(RelationBlock::Greater, RelationKind::Word, RelationKind::Num), "WW", 0, "65535", 0, "T");
  EXPECT_TRUE(asmlist.empty());
  EXPECT_EQ(CompareLabelCounter, 4);
}

struct ProgramCase {
  const char* device;
  // One source line each. Declarations or labels that a case needs come first and the IF under
  // test last, because the failure message prints only the last one; the list must not be empty.
  std::vector<std::string> statements;
  // One entry per line after MARK, or the single "ERROR" line of a refused program.
  std::vector<std::string> expected;
};

// The table test compiles its programs one after another in a single fixture object, so each one
// is read back from the same PROG file names.
class Conditions : public CompileFixture {};

// A lone relation jumps past the body to BC@Lab1 when it does not hold, so "IF AA <> 5" jumps on
// equal. Relations joined by AND, OR, XOR or NAND are instead turned into 0 or 1, parked in SPP9
// and SPP10, combined, and tested once at the end.
TEST_F(Conditions, CompileToBranchesAndValues) {
  // AND binds tighter than OR: the second value waits in SPP10 while the first stays in SPP9. OR
  // and XOR share a level and run left to right, so SPP9 is reused. Byte sums are compared as
  // words: the carry is rotated into TWV_VAR0H, so 255 + 1 counts as 256 and not 0. The constant
  // 300 reaches t@gt as 1 and 44, since 256 + 44 = 300. "3 > 2" is decided while compiling, which
  // leaves the body without a test.
  const std::vector<ProgramCase> cases = {
      {"1QB02",
       {"IF AA = 5 AND WW > 300 THEN BB = 1"},
       {"\tClrwdt", "\tMovlw 5", "\tSubwf@W AA", "\tBtfsc STATUS,2", "\tMovlw 1", "\tBtfss STATUS,2", "\tClrw", "\tMov@wf SPP9", "\tMov@fw WWH", "\tMovwf PP0H", "\tMov@fw WW", "\tMovwf PP0", "\tMovlw 1", "\tMov@wf PP1H", "\tMovlw 44", "\tR@B", "\tCall t@gt", "\tAndwf@W SPP9", "\tR@B", "\tBtfsc STATUS,2", "\tGoto BC@Lab1", "\tMovlw 1", "\tMov@wf BB", "BC@Lab1\tR@B"}},
      {"1QB02",
       {"IF AA = 1 OR BB = 2 AND CC = 3 THEN DD = 1"},
       {"\tClrwdt", "\tMovlw 1", "\tSubwf@W AA", "\tBtfsc STATUS,2", "\tMovlw 1", "\tBtfss STATUS,2", "\tClrw", "\tMov@wf SPP9", "\tClrwdt", "\tMovlw 2", "\tSubwf@W BB", "\tBtfsc STATUS,2", "\tMovlw 1", "\tBtfss STATUS,2", "\tClrw", "\tMov@wf SPP10", "\tClrwdt", "\tMovlw 3", "\tSubwf@W CC", "\tBtfsc STATUS,2", "\tMovlw 1", "\tBtfss STATUS,2", "\tClrw", "\tAndwf@W SPP10", "\tIorwf@W SPP9", "\tR@B", "\tBtfsc STATUS,2", "\tGoto BC@Lab1", "\tMovlw 1", "\tMov@wf DD", "BC@Lab1\tR@B"}},
      {"1QB02",
       {"IF AA = 1 OR BB = 2 XOR CC = 3 THEN DD = 1"},
       {"\tClrwdt", "\tMovlw 1", "\tSubwf@W AA", "\tBtfsc STATUS,2", "\tMovlw 1", "\tBtfss STATUS,2", "\tClrw", "\tMov@wf SPP9", "\tClrwdt", "\tMovlw 2", "\tSubwf@W BB", "\tBtfsc STATUS,2", "\tMovlw 1", "\tBtfss STATUS,2", "\tClrw", "\tIorwf@W SPP9", "\tMov@wf SPP9", "\tClrwdt", "\tMovlw 3", "\tSubwf@W CC", "\tBtfsc STATUS,2", "\tMovlw 1", "\tBtfss STATUS,2", "\tClrw", "\tXorwf@W SPP9", "\tR@B", "\tBtfsc STATUS,2", "\tGoto BC@Lab1", "\tMovlw 1", "\tMov@wf DD", "BC@Lab1\tR@B"}},
      {"1QB02",
       {"IF NOT AA = 1 THEN DD = 1"},
       {"\tClrwdt", "\tMovlw 1", "\tSubwf@W AA", "\tBtfsc STATUS,2", "\tMovlw 1", "\tBtfss STATUS,2", "\tClrw", "\tSublw 0", "\tR@B", "\tBtfss STATUS,2", "\tGoto BC@Lab1", "\tMovlw 1", "\tMov@wf DD", "BC@Lab1\tR@B"}},
      {"1QB02",
       {"IF NOT AA THEN DD = 1"},
       {"\tComf@W AA", "\tAddlw 1", "\tR@B", "\tBtfss STATUS,2", "\tGoto BC@Lab1", "\tMovlw 1", "\tMov@wf DD", "BC@Lab1\tR@B"}},
      {"1QA01",
       {"IF NOT AA = 1 THEN DD = 1"},
       {"\tClrwdt", "\tMovlw 1", "\tSubwf AA,W", "\tBtfsc STATUS,2", "\tMovlw 1", "\tBtfss STATUS,2", "\tClrw", "\tMovwf PP4", "\tComf PP4,F", "\tIncf PP4,W", "\tR@B", "\tBtfss STATUS,2", "\tGoto BC@Lab1", "\tMovlw 1", "\tMovwf DD", "BC@Lab1\tR@B"}},
      {"1QB02",
       {"IF AA == BB THEN DD = 1"},
       {"\tClrwdt", "\tMov@fw AA", "\tSubwf@W BB", "\tR@B", "\tBtfss STATUS,2", "\tGoto BC@Lab1", "\tMovlw 1", "\tMov@wf DD", "BC@Lab1\tR@B"}},
      {"1QB02",
       {"IF AA <> 5 THEN DD = 1"},
       {"	Clrwdt", "	Movlw 5", "	Subwf@W AA", "	R@B", "	Btfsc STATUS,2", "	Goto BC@Lab1", "	Movlw 1", "	Mov@wf DD", "BC@Lab1	R@B"}},
      {"1QB02",
       {"IF AA != 5 THEN DD = 1"},
       {"	Clrwdt", "	Movlw 5", "	Subwf@W AA", "	R@B", "	Btfsc STATUS,2", "	Goto BC@Lab1", "	Movlw 1", "	Mov@wf DD", "BC@Lab1	R@B"}},
      {"1QB02",
       {"IF AA ! 5 THEN DD = 1"},
       {"	Clrwdt", "	Movlw 5", "	Subwf@W AA", "	R@B", "	Btfsc STATUS,2", "	Goto BC@Lab1", "	Movlw 1", "	Mov@wf DD", "BC@Lab1	R@B"}},
      {"1QB02",
       {"IF AA + 1 = BB + 2 THEN DD = 1"},
       {"\tMovlw 1", "\tAddwf@W AA", "\tMov@wf TWV_VAR0", "\tClr@F TWV_VAR0H", "\tRlf@F TWV_VAR0H", "\tMovlw 2", "\tAddwf@W BB", "\tMov@wf TWV_VAR1", "\tClr@F TWV_VAR1H", "\tRlf@F TWV_VAR1H", "\tClrwdt", "\tMov@fw TWV_VAR1H", "\tSubwf@W TWV_VAR0H", "\tR@B", "\tBtfss STATUS,2", "\tGoto BC@Lab1", "\tMov@fw TWV_VAR1", "\tSubwf@W TWV_VAR0", "\tR@B", "\tBtfss STATUS,2", "\tGoto BC@Lab1", "\tMovlw 1", "\tMov@wf DD", "BC@Lab1\tR@B"}},
      {"1QB02",
       {"IF ARR[1] = 2 THEN DD = 1"},
       {"\tMov@fw ARR#1", "\tMov@wf TWV_VAR0", "\tClrwdt", "\tMovlw 2", "\tSubwf@W TWV_VAR0", "\tR@B", "\tBtfss STATUS,2", "\tGoto BC@Lab1", "\tMovlw 1", "\tMov@wf DD", "BC@Lab1\tR@B"}},
      {"1QB02",
       {"DIM LL AS LONG", "IF LL = 1 THEN DD = 1"},
       {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** LONG type variables not supported in conditions yet! ***"}},
      {"1QB02",
       {"IF FL THEN DD = 1"},
       {"\tClrwdt", "\tT@G 0,B@VR1,0,BC@Lab1", "\tMovlw 1", "\tMov@wf DD", "BC@Lab1\tR@B"}},
      {"1QB02",
       {"IF AA = 1 NAND BB = 2 THEN DD = 1"},
       {"\tClrwdt", "\tMovlw 1", "\tSubwf@W AA", "\tBtfsc STATUS,2", "\tMovlw 1", "\tBtfss STATUS,2", "\tClrw", "\tMov@wf SPP9", "\tClrwdt", "\tMovlw 2", "\tSubwf@W BB", "\tBtfsc STATUS,2", "\tMovlw 1", "\tBtfss STATUS,2", "\tClrw", "\tAndwf@W SPP9", "\tBtfsc STATUS,2", "\tMovlw 1", "\tBtfss STATUS,2", "\tClrw", "\tIorlw 0", "\tR@B", "\tBtfsc STATUS,2", "\tGoto BC@Lab1", "\tMovlw 1", "\tMov@wf DD", "BC@Lab1\tR@B"}},
      {"1QD04",
       {"IF AA = BB AND WW >= W2 THEN DD = 1"},
       {"\tMovff AA,PP0", "\tMovfw BB", "\tF@C t@eb", "\tMovwf SPP9", "\tMovff WWH,PP0H", "\tMovff WW,PP0", "\tMovff W2H,PP1H", "\tMovfw W2", "\tF@C t@ge", "\tAndwf SPP9,W", "\tT@G 1,STATUS,2,BC@Lab1", "\tMovlw 1", "\tMovwf DD", "BC@Lab1\tR@B"}},
      {"1QA01",
       {"IF AA = BB AND WW >= W2 THEN DD = 1"},
       {"\tClrwdt", "\tMovfw AA", "\tSubwf@W BB", "\tBtfsc STATUS,2", "\tMovlw 1", "\tBtfss STATUS,2", "\tClrw", "\tMovwf SPP9", "\tMov@fw WWH", "\tMovwf PP0H", "\tMov@fw WW", "\tMovwf PP0", "\tMov@fw W2H", "\tMovwf PP1H", "\tMov@fw W2", "\tR@B", "\tCall t@ge", "\tBtfss 3,Z", "\tMovlw 1", "\tAndwf SPP9,W", "\tR@B", "\tBtfsc STATUS,2", "\tGoto BC@Lab1", "\tMovlw 1", "\tMov@wf DD", "BC@Lab1\tR@B"}},
      {"1QC03",
       {"IF WW < 1000 THEN DD = 1"},
       {"\tClrwdt", "\tMovlw 3", "\tSubwf@W WWH", "\tMovlw 232", "\tBtfsc STATUS,2", "\tSubwf WW,W", "\tT@G 1,STATUS,0,BC@Lab1", "\tMovlw 1", "\tMov@wf DD", "BC@Lab1\tR@B"}},
      {"1QD04",
       {"IF WW < 1000 THEN DD = 1"},
       {"\tClrwdt", "\tMovlw 232", "\tSubwf WW,W", "\tMovlw 3", "\tSubwfb WWH,W", "\tT@G 1,STATUS,0,BC@Lab1", "\tMovlw 1", "\tMovwf DD", "BC@Lab1\tR@B"}},
      {"1QD04",
       {"IF FL < WW AND AA = 1 THEN DD = 1"},
       {"\tClrw", "\tBtfsc B@VR1,0", "\tMovlw 1", "\tClrf PP0H", "\tMovwf PP0", "\tMovff WWH,PP1H", "\tMovfw WW", "\tF@C t@lt", "\tMovwf SPP9", "\tMovff AA,PP0", "\tMovlw 1", "\tF@C t@eb", "\tAndwf SPP9,W", "\tT@G 1,STATUS,2,BC@Lab1", "\tMovlw 1", "\tMovwf DD", "BC@Lab1\tR@B"}},
      {"1QB02",
       {"IF AA <= FL THEN DD = 1"},
       {"\tClrwdt", "\tClrw", "\tBtf@sc B@VR1,0", "\tMovlw 1", "\tSubwf@W AA", "\tR@B", "\tBtfsc STATUS,2", "\tGoto CP@LB2", "\tR@B", "\tBtfsc STATUS,0", "\tGoto BC@Lab1", "CP@LB2\tR@B", "\tMovlw 1", "\tMov@wf DD", "BC@Lab1\tR@B"}},
      {"1QB02",
       {"IF 3 > 2 THEN DD = 1"},
       {"\tMovlw 1", "\tMov@wf DD", "BC@Lab1\tR@B"}},
      // What cannot be compared is refused, not compiled to nothing.
      {"1QB02",
       {"IF AA = THEN BB = 1"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** 'THEN' is a PROTECTED keyword, and cannot be used at this position! ***"}},
      {"1QB02",
       {"LOOP1: AA = 1", "IF LOOP1 = 5 THEN DD = 1"},
       {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t*** This type of expression not supported in conditions! ***"}},
      // A quoted character is its code.
      {"1QB02",
       {"IF AA = \"A\" THEN DD = 1"},
       {"\tClrwdt", "\tMovlw 65", "\tSubwf@W AA", "\tR@B", "\tBtfss STATUS,2", "\tGoto BC@Lab1", "\tMovlw 1", "\tMov@wf DD", "BC@Lab1\tR@B"}},
  };
  for (const ProgramCase& c : cases) {
    // Joining both sides makes a failure print the two complete listings, and a missing or extra
    // line fails as well as a changed one.
    EXPECT_EQ(Joined(ControlLinesAfterMark(*this, c.device, c.statements)), Joined(c.expected))
        << c.device << ": " << c.statements.back();
  }
}

// The library routines a condition calls are requested; bit against word of
// "<" requests its chain from the byte entry.
TEST_F(Conditions, RequestTheComparisonRoutinesTheyCall) {
  // The returned lines don't matter here; the compile is run for the request flags it leaves
  // behind. The AND matters, because it makes the comparison produce a value, which for a word
  // against 300 is done by calling t@gt.
  ControlLinesAfterMark(*this, "1QB02", {"IF AA = 5 AND WW > 300 THEN BB = 1"});
  EXPECT_EQ(LibraryRequestFlags.t_gt, 1);
  // A different flag is checked than after the first program, so the request for t_gt can't
  // satisfy this check.
  ControlLinesAfterMark(*this, "1QB02", {"IF FL < WW AND AA = 1 THEN BB = 1"});
  EXPECT_EQ(LibraryRequestFlags.t_ltb, 1);
}

}  // namespace
