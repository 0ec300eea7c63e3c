// BRANCH and BRANCHL: a computed jump to the label whose position in the
// list equals the index; an index past the list continues after the
// statement. The front end parses the index and the labels and writes the
// jump table; one generator per index kind writes the range test and the
// jump into the table.
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/keywords.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/maths/binary_operation.h"
#include "compiler/tables/branch.h"

namespace {

using std::string;

bool Core(int core) { return DeviceInfo.Core == core; }

// The labels of one generator: the table label, and the extra label of the
// Word member and of every BRANCHL member (taken also where it is unused).
struct TableLabels {
  string table;
  string extra;
};
TableLabels TakeLabels(bool extra) {
  TableLabels l;
  l.table = "JP@Lab" + std::to_string(TableLabelCounter++);
  if (extra) l.extra = "b@lab" + std::to_string(TableLabelCounter++);
  return l;
}

string Last(const string& n) { return std::to_string(std::stoi(n) - 1); }
string Times(const string& n, int k) { return std::to_string(std::stoi(n) * k); }

void JumpOnCarry(int state, const string& e) { EmitJumpOnBit(state, "STATUS", 0, e); }
void JumpOnZero(int state, const string& e) { EmitJumpOnBit(state, "STATUS", 2, e); }
string PageLine(const string& l) { return "\tMovlw (" + l + " >> 4) & 96"; }

// The 12-bit bit index goes into the table unchecked. With one label a set
// bit would land just past the table, which the table's placement does not
// keep inside the half-page a computed jump can reach: it leaves first.
void BitBeyondOneLabel12(const string& index, int bit, const string& n, const string& e) {
  if (std::stoi(n) < 2) EmitJumpOnBit(1, index, bit, e);
}

void DeclarePp0() {
  DeclareSystemVariable("PP0");
  DeclareSystemVariable("PP0H");
}

// 12-bit range test of a byte: index + (-n) carries when index >= n.
void RangeTest12(const string& index, const string& n, const string& e) {
  EmitLine("\tMovlw -" + n);
  EmitAddwfW(index);
  JumpOnCarry(1, e);
}

// 12- and 14-bit tail: set the page, load the index, jump into the table.
void ComputedJumpTail(const string& n, const string& l, void (*load)()) {
  load();
  EmitResetBank();
  EmitComputedJump(n);
  EmitLine(l);
}

// 16-bit: add the doubled index in PP0:PCLATH to the table address, PCLATU
// included, and jump.
void JumpIntoTable18(const string& l, bool clear_high) {
  EmitLine("\tMovlw low " + l);
  EmitAddwfF("PP0");
  if (clear_high) EmitClrf("PCLATH");
  EmitLine("\tMovlw low (" + l + " >> 8)");
  EmitAddwfcF("PCLATH");
  EmitClrf("PCLATU");
  EmitLine("\tMovlw " + l + " >> 16");
  EmitAddwfcF("PCLATU");
  EmitMovfw("PP0");
  EmitMovwf("PCL");
  EmitLine(l);
}

// 16-bit range test of a word index, leaving its high byte in PCLATH.
void WordRangeTest18(const string& index, const string& c, const TableLabels& t, const string& e) {
  DeclarePp0();
  LoadByteToW(index);
  EmitMovwf("PP0");
  EmitLine("\tSublw low " + c);
  LoadByteToW(HighByteName2(index));
  EmitMovwf("PCLATH");
  EmitBc(t.extra);
  EmitAddlw("1");
  JumpOnCarry(1, e);
  EmitLine(t.extra + "\tSublw " + std::to_string(std::stoi(c) >> 8));
  JumpOnCarry(0, e);
}

// Byte-range test in W on the 16-bit core (index already in W).
void ByteRangeTest18(const string& c, const string& e) {
  EmitMovwf("PP0");
  EmitSublw(c);
  JumpOnCarry(0, e);
}

// 16-bit constant index: the entry's address at compile time.
void ConstantJump18(int offset, const string& l) {
  const string o = std::to_string(offset);
  EmitLine("\tMovlw (" + o + " + " + l + ") >> 16");
  EmitMovwf("PCLATU");
  EmitLine("\tMovlw low (" + o + " + " + l + " >> 8)");
  EmitMovwf("PCLATH");
  EmitLine("\tMovlw low (" + o + " + " + l + ")");
  EmitMovwf("PCL");
  EmitLine(l);
}

// 14-bit BRANCHL: PP0H holds the entry position of the "Retlw low" word;
// a subroutine B returns each byte of the target from the table.
void LongFetch14(bool double_index, const string& n, const TableLabels& t) {
  if (double_index) EmitRlfF("PP0H");
  EmitCallLabel(t.extra);
  EmitMovwf("PP0");
  EmitBcfBanked("PP0H", 0);
  EmitCallLabel(t.extra);
  EmitMovwf("PCLATH");
  EmitMovfw("PP0");
  EmitMovwf("PCL");
  EmitLine(t.extra + " Movlw high " + t.table);
  EmitMovwf("PCLATH");
  EmitMovfw("PP0H");
  EmitComputedJump(Times(n, 2));
  EmitLine(t.table);
}

// The operand of the load callbacks of the tails.
string LoadName;
int LoadBit = 0;
void LoadByte() { LoadByteToW(LoadName); }
void LoadWord() { LoadWordToW(LoadName); }
void LoadBit_() { LoadBitToW(LoadName, LoadBit); }

}  // namespace

// ---------------------------------------------------------------------------
// BRANCH generators: a table of plain jumps, on a 12- or 14-bit device with
// one code page.

bool BranchNeedsLongJumps() { return DeviceInfo.Core == 18 || DeviceInfo.PageCount > 1; }

void GenBranch_Byte(int evaluated, const string& index, const string& n, const string& e) {
  if (BranchNeedsLongJumps()) return GenBranchl_Byte(evaluated, index, n, e);
  const TableLabels t = TakeLabels(false);
  const string c = Last(n);
  LoadName = index;
  // An evaluated index is always loaded from its temporary: a constant
  // stored there need not have passed through W.
  if (Core(12)) {
    RangeTest12(index, n, e);
    EmitLine(PageLine(t.table));
    EmitMovwf("STATUS");
    ComputedJumpTail(n, t.table, LoadByte);
  } else {
    LoadByteToW(index);
    EmitSublw(c);
    JumpOnCarry(0, e);
    EmitMovlw("high " + t.table);
    EmitMovwf("PCLATH");
    ComputedJumpTail(n, t.table, LoadByte);
  }
}

void GenBranch_Num(int evaluated, const string& value, const string& n, const string& e) {
  if (BranchNeedsLongJumps()) return GenBranchl_Num(evaluated, value, n, e);
  const TableLabels t = TakeLabels(false);
  EmitResetBank();
  const int v = std::stoi(value);
  if (v < 0 || v >= std::stoi(n)) return EmitGotoLabel(e);
  LoadName = value;
  if (Core(12)) {
    EmitLine(PageLine(t.table));
    EmitMovwf("STATUS");
  } else {
    EmitMovlw("high " + t.table);
    EmitMovwf("PCLATH");
  }
  ComputedJumpTail(n, t.table, [] { LoadConstToW(LoadName); });
}

void GenBranch_Bit(int evaluated, const string& index, int bit, const string& n, const string& e) {
  if (BranchNeedsLongJumps()) return GenBranchl_Bit(evaluated, index, bit, n, e);
  const TableLabels t = TakeLabels(false);
  const string c = Last(n);
  LoadName = index;
  LoadBit = bit;
  if (Core(12)) {
    BitBeyondOneLabel12(index, bit, n, e);
    EmitLine(PageLine(t.table));
    EmitMovwf("STATUS");
    ComputedJumpTail(n, t.table, LoadBit_);
  } else {
    LoadBitToW(index, bit);
    EmitSublw(c);
    JumpOnCarry(0, e);
    EmitMovlw("high " + t.table);
    EmitMovwf("PCLATH");
    ComputedJumpTail(n, t.table, LoadBit_);
  }
}

void GenBranch_Word(int evaluated, const string& index, const string& n, const string& e) {
  if (BranchNeedsLongJumps()) return GenBranchl_Word(evaluated, index, n, e);
  const TableLabels t = TakeLabels(true);
  const string c = Last(n);
  const string h = HighByteName2(index);
  LoadName = index;
  if (Core(12)) {
    RangeTest12(index, n, e);
    LoadWordToW(h);
    JumpOnZero(0, e);
    EmitLine(PageLine(t.table));
    EmitMovwf("STATUS");
    ComputedJumpTail(n, t.table, LoadWord);
  } else {
    LoadWordToW(index);
    EmitSublw(c);
    JumpOnCarry(0, e);
    LoadWordToW(h);
    JumpOnZero(0, e);
    EmitMovlw("high " + t.table);
    EmitMovwf("PCLATH");
    ComputedJumpTail(n, t.table, LoadWord);
  }
}

// ---------------------------------------------------------------------------
// BRANCHL generators

namespace {

// 16-bit: four bytes an entry (a Goto is two words).
void QuadrupleIndex18() {
  EmitClrf("PCLATH");
  EmitClrc();
  for (int i = 0; i < 2; ++i) {
    EmitRlfF("PP0");
    EmitRlfF("PCLATH");
  }
}

// 12-bit: three words an entry, W := 3 x index, then the jump.
void TripleJump12(const string& index, const string& n, const string& l) {
  EmitLine(PageLine(l));
  EmitMovwf("STATUS");
  EmitRlfW(index);
  EmitAddwfW(index);
  EmitResetBank();
  EmitComputedJump(Times(n, 3));
  EmitLine(l);
}

}  // namespace

void GenBranchl_Byte(int /*evaluated*/, const string& index, const string& n, const string& e) {
  const TableLabels t = TakeLabels(true);
  const string c = Last(n);
  if (Core(18)) {
    DeclarePp0();
    LoadByteToW(index);
    ByteRangeTest18(c, e);
    QuadrupleIndex18();
    JumpIntoTable18(t.table, false);
  } else if (Core(12)) {
    RangeTest12(index, n, e);
    TripleJump12(index, n, t.table);
  } else {
    DeclarePp0();
    MoveByteToByte(index, "PP0H");
    EmitSublw(c);
    JumpOnCarry(0, e);
    LongFetch14(true, n, t);
  }
}

void GenBranchl_Num(int /*evaluated*/, const string& value, const string& n, const string& e) {
  const TableLabels t = TakeLabels(true);
  EmitResetBank();
  const int v = std::stoi(value);
  if (v < 0 || v >= std::stoi(n)) return EmitGotoLabel(e);
  if (Core(18)) return ConstantJump18(4 * v, t.table);
  if (Core(12)) {
    EmitLine(PageLine(t.table));
    EmitMovwf("STATUS");
    EmitLine("\tMovlw " + std::to_string(3 * v));
    EmitResetBank();
    EmitComputedJump(Times(n, 3));
    EmitLine(t.table);
    return;
  }
  DeclarePp0();
  EmitMovlw(std::to_string(2 * v + 1));
  EmitMovwf("PP0H");
  LongFetch14(false, n, t);
}

void GenBranchl_Bit(int /*evaluated*/, const string& index, int bit, const string& n, const string& e) {
  const TableLabels t = TakeLabels(true);
  const string c = Last(n);
  if (Core(18)) {
    DeclarePp0();
    LoadBitToW(index, bit);
    ByteRangeTest18(c, e);
    EmitClrc();
    EmitRlfF("PP0");
    EmitRlfF("PP0");
    JumpIntoTable18(t.table, true);
  } else if (Core(12)) {
    BitBeyondOneLabel12(index, bit, n, e);
    EmitLine(PageLine(t.table));
    EmitMovwf("STATUS");
    EmitClrw();
    EmitBtfscBanked(index, bit);
    EmitMovlw("3");
    // The bit's bank would stay selected where the jump arrives.
    EmitResetBank();
    EmitComputedJump(Times(n, 3));
    EmitLine(t.table);
  } else {
    DeclarePp0();
    MoveBitToByte(index, bit, "PP0H");
    EmitSublw(c);
    JumpOnCarry(0, e);
    LongFetch14(true, n, t);
  }
}

void GenBranchl_Word(int /*evaluated*/, const string& index, const string& n, const string& e) {
  const TableLabels t = TakeLabels(true);
  const string c = Last(n);
  const string h = HighByteName2(index);
  if (Core(18)) {
    WordRangeTest18(index, c, t, e);
    EmitClrf("PCLATU");
    EmitClrc();
    for (int i = 0; i < 2; ++i) {
      EmitRlfF("PP0");
      EmitRlfF("PCLATH");
      EmitRlfF("PCLATU");
    }
    EmitAddCodeAddress(t.table, "PP0", "PCLATH", "PCLATU");
    EmitMovfw("PP0");
    EmitMovwf("PCL");
    EmitLine(t.table);
  } else if (Core(12)) {
    RangeTest12(index, n, e);
    LoadWordToW(h);
    JumpOnZero(0, e);
    TripleJump12(index, n, t.table);
  } else {
    DeclarePp0();
    MoveWordToByte(index, "PP0H");
    EmitSublw(c);
    JumpOnCarry(0, e);
    LoadWordToW(h);
    JumpOnZero(0, e);
    LongFetch14(true, n, t);
  }
}
