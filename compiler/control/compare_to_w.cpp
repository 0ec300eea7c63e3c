// The compare-to-W family: every member leaves 1 in W when operand 1 stands
// in the relation to operand 2 and 0 when it does not. Short forms are
// written inline; the others load the operands for one of the library's
// comparison routines (t@eb ... t@st) and call it.
#include <string>
#include <utility>

#include "compiler/control/compare_support.h"
#include "compiler/control/compares.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"

namespace {

// ---- endings ----
void ZeroFlagToW() { LoadBitToW("STATUS", 2); }
void CarryToW() { LoadBitToW("STATUS", 0); }
// W is 0 exactly when the operands were equal; any other value becomes 1.
void NotEqualEnding() {
  EmitBtfss("STATUS", 2);
  EmitMovlw("1");
}
// The inverse of the carry: 1 when C is clear.
void NoCarryToW() {
  EmitMovlw("1");
  EmitBtfsc("STATUS", 0);
  EmitClrw();
}
// The two-label ending: X2 reached when unequal, X1 when equal.
void TwoLabelEnding(const std::string& x1) {
  EmitBtfss("STATUS", 2);
  PostLabel(x1);
  EmitLine("\tMovlw 1");
}

// ---- the library route ----
void DeclareLibraryWork() {
  DeclareSystemVariable(Core12() ? "PP4" : "GPR");
  DeclareSystemVariable("PP0");
  DeclareSystemVariable("PP0H");
  DeclareSystemVariable("PP1");
  DeclareSystemVariable("PP1H");
}
void Request(const std::string& routine) {
  if (uint8_t* flag = FindRequestFlag(routine)) *flag = 1;
}

// Operand 1 into PP0 (a byte or a word), operand 2 into W (with PP1H), by
// the entry the routine name gives: "b" byte pair, "w" word and byte, else
// the plain word entry.
void LoadForRoutine(const CompareArgs& x, int k1, int k2, char entry) {
  if (entry == 'b') {
    if (k1 == RelationKind::Byte) MoveByteToByte(x.a, "PP0");
    if (k1 == RelationKind::Bit) MoveBitToByte(x.a, x.n, "PP0");
    if (k1 == RelationKind::Num) StoreConstToByte(x.a, "PP0");
  } else if (entry == 'w') {
    MoveWordToWord(x.a, "PP0");
  } else {
    if (k1 == RelationKind::Byte) MoveByteToWord(x.a, "PP0");
    if (k1 == RelationKind::Bit) MoveBitToWord(x.a, x.n, "PP0");
    if (k1 == RelationKind::Num) StoreConstToWord(x.a, "PP0");
    if (k1 == RelationKind::Word) MoveWordToWord(x.a, "PP0");
  }
  if (k2 == RelationKind::Byte) LoadByteToW(x.b);
  if (k2 == RelationKind::Bit) LoadBitToW(x.b, x.m);
  if (k2 == RelationKind::Num) {
    if (entry == 'b') {
      LoadConstToW(x.b);
    } else {
      const int32_t v = Value(x.b);
      StoreConstToByte(Dec(v >> 8), "PP1H");
      LoadConstToW(Dec(v & 255));
    }
  }
  if (k2 == RelationKind::Word) LoadWordToWCopyHigh(x.b, "PP1");
}

// The 12-bit core's routines return W = 0 with the outcome in Z (clear when
// the relation holds); the callers rely on 1 or 0 in W as on the other
// cores, so the flag is turned into the value here.
void AfterRoutineCall() {
  if (!Core12()) return;
  EmitSkpz();
  EmitMovlw("1");
}

// Calls `routine` with the operands placed for its entry. `flag` names the
// request flag when it differs from the routine (a chain's byte entry).
void CallRoutine(const CompareArgs& x, int k1, int k2, const std::string& routine,
                 const std::string& flag) {
  DeclareLibraryWork();
  Request(flag.empty() ? routine : flag);
  const char last = routine.back();
  const char entry = last == 'b' ? 'b' : (last == 'w' ? 'w' : 'p');
  LoadForRoutine(x, k1, k2, entry);
  EmitCallLabel(routine);
  AfterRoutineCall();
}

// The routine of an ordering member: the byte entry for two byte-sized
// operands, the w entry for a word with a byte-sized operand 2, the plain
// entry for a word operand 2 and for word with constant.
std::string RoutineFor(const char* relation, int k1, int k2) {
  const std::string base = relation;
  if (k2 == RelationKind::Word || (k1 == RelationKind::Word && k2 == RelationKind::Num)) return base;
  if (k1 == RelationKind::Word) return base + "w";
  return base + "b";
}

// ---- equal ----
void EqLib(const CompareArgs& x, int k1, int k2, const std::string& routine) {
  CallRoutine(x, k1, k2, routine, "");
}
void Eq_Byte_Byte(const CompareArgs& x) {
  if (Core18()) return EqLib(x, 0, 0, "t@eb");
  EmitClrwdt(); EmitMovfw(x.a); EmitSubwfW(x.b); ZeroFlagToW();
}
void Eq_Byte_Num(const CompareArgs& x) {
  const int32_t v = Value(x.b);
  if (Core18()) {
    DeclareLibraryWork();
    Request("t@eb");
    if (v >= 256) return EmitClrw();
    MoveByteToByte(x.a, "PP0");
    LoadConstToW(x.b);
    EmitCallLabel("t@eb");
    return;
  }
  if (v >= 256) return EmitClrw();
  EmitClrwdt();
  if (v == 0) {
    EmitMovfw(x.a);
  } else if (v == 255) {
    EmitIncfW(x.a);
  } else {
    LoadConstToW(x.b);
    EmitSubwfW(x.a);
  }
  ZeroFlagToW();
}
// Byte against bit (operand order given).
void ByteBitEqual(const std::string& byte, const std::string& reg, int bit) {
  EmitClrwdt();
  if (Core12()) {
    LoadBitToW(reg, bit);
    EmitSubwfW(byte);
  } else {
    EmitMovfw(byte);
    EmitBtfscBanked(reg, bit);
    EmitSublw("1");
  }
}
void Eq_Byte_Bit(const CompareArgs& x) {
  if (Core18()) return EqLib(x, 0, 2, "t@eb");
  ByteBitEqual(x.a, x.b, x.m);
  ZeroFlagToW();
}
void Eq_Bit_Byte(const CompareArgs& x) {
  if (Core18()) return EqLib(x, 2, 0, "t@eb");
  ByteBitEqual(x.b, x.a, x.n);
  ZeroFlagToW();
}
// Operand 1 byte or bit (kind k1), operand 2 a word.
void EqualWithWord(const CompareArgs& x, int k1) {
  const std::string x1 = NewCompareLabel();
  const std::string x2 = NewCompareLabel();
  if (Core18()) return EqLib(Swapped(x), RelationKind::Word, k1, "t@ew");
  EmitClrwdt();
  if (k1 == RelationKind::Byte) {
    EmitMovfw(High(x.b));
    JumpNZ(x2);
    EmitMovfw(x.b);
    EmitSubwfW(x.a);
  } else {
    EmitMovlw("0");
    EmitBtfscBanked(x.a, x.n);
    EmitMovlw("1");
    EmitMovfF(High(x.b));
    JumpNZ(x2);
    EmitSubwfW(x.b);
  }
  JumpZ(x1);
  PostLabel(x2);
  EmitLine("\tClrw");
  TwoLabelEnding(x1);
}
void Eq_Byte_Word(const CompareArgs& x) { EqualWithWord(x, RelationKind::Byte); }
void Eq_Bit_Word(const CompareArgs& x) { EqualWithWord(x, RelationKind::Bit); }
void Eq_Num_Num(const CompareArgs& x) {
  if (CompareConstants(Value(x.a), Value(x.b)) == 0) EmitMovlw("1"); else EmitClrw();
}
// A constant against a bit: only 0 and 1 can be equal to a bit.
void ConstantBitEqual(int32_t v, const std::string& reg, int bit) {
  if (v == 0) {
    EmitMovlw("1"); EmitBtfscBanked(reg, bit); EmitClrw();
  } else if (v == 1) {
    EmitClrw(); EmitBtfscBanked(reg, bit); EmitMovlw("1");
  } else {
    EmitClrw();
  }
}
void Eq_Num_Bit(const CompareArgs& x) { ConstantBitEqual(Value(x.a), x.b, x.m); }
void Eq_Bit_Num(const CompareArgs& x) { ConstantBitEqual(Value(x.b), x.a, x.n); }

// Z set exactly when the word b equals the constant a; `exit` writes the
// end of the jump forms (label x2 reached when unequal).
void ConstantWordTest(const CompareArgs& x, const std::string& x2, void (*flag_ending)(),
                      void (*jump_ending)(const std::string& x1, const std::string& x2),
                      const std::string& x1, bool post_x2_inline) {
  const int32_t v = Value(x.a);
  const int32_t lo = v & 255;
  const int32_t hi = v >> 8;
  const std::string b = x.b;
  const std::string bh = High(x.b);
  auto jump_x2 = [&]() {
    if (post_x2_inline && Core18()) EmitBnz(x2); else JumpNZ(x2);
  };
  auto finish_jump = [&]() {
    if (post_x2_inline) {
      PostLabel(x2);
      flag_ending();
    } else {
      jump_ending(x1, x2);
    }
  };
  EmitClrwdt();
  if (v == 0) {
    EmitMovfw(bh); EmitIorwfW(b); flag_ending();
  } else if (v == 1) {
    EmitDecfW(b); EmitIorwfW(bh); flag_ending();
  } else if (v >= 2 && v <= 254) {
    EmitMovfw(b); EmitXorlw(Dec(v)); EmitIorwfW(bh); flag_ending();
  } else if (v == 255) {
    EmitIncfW(b); EmitIorwfW(bh); flag_ending();
  } else if (v == 256) {
    EmitDecfW(bh); EmitIorwfW(b); flag_ending();
  } else if (v == 65534) {
    EmitIncfW(bh); EmitMovlw("254"); jump_x2(); EmitXorwfW(b); finish_jump();
  } else if (v == 65535) {
    EmitIncfW(b); jump_x2(); EmitIncfW(bh); finish_jump();
  } else if (lo == 0) {
    EmitMovfw(bh); EmitXorlw(Dec(hi)); EmitIorwfW(b); flag_ending();
  } else if (lo == 1 || lo == 255) {
    if (lo == 1) EmitDecfW(b); else EmitIncfW(b);
    EmitMovlw(Dec(hi)); jump_x2(); EmitXorwfW(bh); finish_jump();
  } else {
    EmitMovfw(bh); EmitXorlw(Dec(hi)); EmitMovlw(Dec(lo)); jump_x2(); EmitXorwfW(b); finish_jump();
  }
}
void EqualJumpEnding(const std::string& x1, const std::string& x2) {
  PostLabel(x2);
  JumpZ(x1);
  EmitClrw();
  TwoLabelEnding(x1);
}
void Eq_Num_Word(const CompareArgs& x) {
  const std::string x1 = NewCompareLabel();
  const std::string x2 = NewCompareLabel();
  if (Value(x.a) > 65535) return EmitClrw();  // equal to no word
  if (Core18()) return EqLib(Swapped(x), RelationKind::Word, RelationKind::Num, "t@e");
  ConstantWordTest(x, x2, ZeroFlagToW, EqualJumpEnding, x1, false);
}
void Eq_Bit_Bit(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  if (Core18()) return EqLib(x, 2, 2, "t@eb");
  const std::string mask = Dec(1 << (x.n & 7));
  EmitClrwdt();
  if (Core12()) {
    if (x.n == x.m) {
      EmitMovfw(x.a); EmitXorwfW(x.b); EmitAndlw(mask);
    } else {
      DeclareSystemVariable("PP4");
      EmitClrf("PP4"); JumpBitClear(x.b, x.m, xl); EmitBsfBanked("PP4", x.n); PostLabel(xl);
      EmitMovfw(x.a); EmitXorwfW("PP4"); EmitAndlw(mask);
    }
  } else {
    EmitClrw(); EmitBtfscBanked(x.a, x.n); EmitAddlw("1"); EmitBtfscBanked(x.b, x.m); EmitSublw("1");
  }
  ZeroFlagToW();
}
void Eq_Word_Word(const CompareArgs& x) { EqLib(x, 3, 3, "t@e"); }

// ---- not equal ----
void Ne_Byte_Byte(const CompareArgs& x) {
  EmitClrwdt(); EmitMovfw(x.a); EmitSubwfW(x.b); NotEqualEnding();
}
void Ne_Byte_Num(const CompareArgs& x) {
  const int32_t v = Value(x.b);
  EmitClrwdt();
  if (v > 255) return EmitMovlw("1");
  if (v == 0) {
    EmitMovfw(x.a);
  } else if (v == 255) {
    EmitIncfW(x.a);
  } else {
    EmitMovlw(x.b);
    EmitSubwfW(x.a);
  }
  NotEqualEnding();
}
void Ne_Byte_Bit(const CompareArgs& x) {
  ByteBitEqual(x.a, x.b, x.m);
  NotEqualEnding();
}
void Ne_Byte_Word(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  EmitClrwdt(); EmitMovfw(High(x.b)); JumpNZ(xl); EmitMovfw(x.b); EmitSubwfW(x.a);
  PostLabel(xl);
  EmitLine("\tBtfss STATUS,Z");
  EmitMovlw("1");
}
void Ne_Num_Num(const CompareArgs& x) {
  if (CompareConstants(Value(x.a), Value(x.b)) != 0) EmitMovlw("1"); else EmitClrw();
}
void Ne_Num_Bit(const CompareArgs& x) {
  const int32_t v = Value(x.a);
  EmitClrwdt();
  if (v == 0) {
    EmitClrw(); EmitBtfscBanked(x.b, x.m); EmitMovlw("1");
  } else if (v == 1) {
    EmitMovlw("1"); EmitBtfscBanked(x.b, x.m); EmitClrw();
  } else {
    EmitMovlw("1");
  }
}
void NotEqualFlagEnding() { NotEqualEnding(); }
void Ne_Num_Word(const CompareArgs& x) {
  NewCompareLabel();  // the first of the two numbers is not written
  const std::string x2 = NewCompareLabel();
  if (Value(x.a) > 65535) return EmitMovlw("1");
  ConstantWordTest(x, x2, NotEqualFlagEnding, nullptr, std::string(), true);
}
void Ne_Bit_Bit(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  const std::string mask = Dec(1 << (x.n & 7));
  EmitClrwdt();
  if (x.n == x.m) {
    EmitMovfw(x.a); EmitXorwfW(x.b); EmitAndlw(mask);
  } else if (Core12()) {
    DeclareSystemVariable("PP4");
    EmitClrf("PP4"); JumpBitClear(x.b, x.m, xl); EmitBsfBanked("PP4", x.n); PostLabel(xl);
    EmitMovfw(x.a); EmitXorwfW("PP4"); EmitAndlw(mask);
  } else {
    EmitClrw(); EmitBtfscBanked(x.a, x.n); EmitAddlw("1"); EmitBtfscBanked(x.b, x.m); EmitSublw("1");
  }
  NotEqualEnding();
}
void Ne_Bit_Word(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  EmitClrwdt(); EmitMovlw("0"); EmitBtfscBanked(x.a, x.n); EmitMovlw("1"); EmitMovfF(High(x.b));
  JumpNZ(xl); EmitSubwfW(x.b);
  PostLabel(xl);
  EmitLine("\tBtfss STATUS,Z");
  EmitMovlw("1");
}
void Ne_Word_Word(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  EmitClrwdt(); EmitMovfw(High(x.b)); EmitSubwfW(High(x.a)); JumpNZ(xl); EmitMovfw(x.b); EmitSubwfW(x.a);
  PostLabel(xl);
  EmitLine("\tBtfss STATUS,Z");
  EmitMovlw("1");
}

// ---- ordering relations: inline members ----
void Ge_Byte_Byte(const CompareArgs& x) { EmitClrwdt(); EmitMovfw(x.b); EmitSubwfW(x.a); CarryToW(); }
void Ge_Byte_Num(const CompareArgs& x) {
  if (Value(x.b) >= 256) return EmitClrw();
  EmitClrwdt(); LoadConstToW(x.b); EmitSubwfW(x.a); CarryToW();
}
void Ge_Byte_Bit(const CompareArgs& x) {
  EmitClrwdt();
  if (Core12()) {
    LoadBitToW(x.b, x.m); EmitSubwfW(x.a);
  } else {
    EmitSetc(); EmitMovfw(x.a); EmitBtfscBanked(x.b, x.m); EmitAddlw("-1");
  }
  CarryToW();
}
void Ge_Byte_Word(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  EmitClrwdt(); EmitClrw(); EmitMovfF(High(x.b)); JumpNZ(xl); EmitMovfw(x.b); EmitSubwfW(x.a); CarryToW();
  PostLabel(xl);
}
void Ge_Num_Byte(const CompareArgs& x) {
  const int32_t v = Value(x.a);
  if (v > 254) return EmitMovlw("1");
  EmitClrwdt(); EmitMovlw(Dec(int64_t{v} + 1)); EmitSubwfW(x.b); NoCarryToW();
}
void Ge_Num_Num(const CompareArgs& x) {
  if (CompareConstants(Value(x.a), Value(x.b)) >= 0) EmitMovlw("1"); else EmitClrw();
}
void Ge_Num_Bit(const CompareArgs& x) {
  if (Value(x.a) != 0) return EmitMovlw("1");
  EmitClrwdt(); EmitMovlw("1"); EmitBtfscBanked(x.b, x.m); EmitClrw();
}
void Le_Num_Num(const CompareArgs& x) {
  if (CompareConstants(Value(x.a), Value(x.b)) <= 0) EmitMovlw("1"); else EmitClrw();
}
void Gt_Byte_Byte(const CompareArgs& x) { EmitClrwdt(); EmitMovfw(x.a); EmitSubwfW(x.b); NoCarryToW(); }
void Gt_Byte_Num(const CompareArgs& x) {
  const int32_t v = Value(x.b);
  if (v > 254) return EmitClrw();
  EmitClrwdt(); EmitMovlw(Dec(int64_t{v} + 1)); EmitSubwfW(x.a); CarryToW();
}
void Gt_Num_Num(const CompareArgs& x) {
  if (CompareConstants(Value(x.a), Value(x.b)) > 0) EmitMovlw("1"); else EmitClrw();
}
void Lt_Byte_Byte(const CompareArgs& x) { EmitClrwdt(); EmitMovfw(x.b); EmitSubwfW(x.a); NoCarryToW(); }
void Lt_Byte_Num(const CompareArgs& x) {
  if (Value(x.b) >= 256) return EmitMovlw("1");
  EmitClrwdt(); LoadConstToW(x.b); EmitSubwfW(x.a); NoCarryToW();
}
void Lt_Num_Num(const CompareArgs& x) {
  if (CompareConstants(Value(x.a), Value(x.b)) < 0) EmitMovlw("1"); else EmitClrw();
}

// Members of the library route whose constant decides at compile time:
// (member, the operand that is the constant, its bound, the fixed value).
// A byte lies below 256, a bit below 2 and a word below 65536 whatever
// they hold.
struct FixedRow {
  int member;
  int constant_operand;  // 1 or 2
  int32_t bound;         // the fixed value holds for v of `bound` or more
  const char* fixed;     // "1" Movlw 1, "0" Clrw
};
constexpr FixedRow kFixedRows[] = {
    {49, 2, 256, "1"}, {52, 1, 256, "0"}, {68, 1, 256, "1"}, {84, 1, 256, "0"},
    {41, 2, 2, "0"},   {57, 2, 2, "1"},   {54, 1, 2, "0"},   {73, 2, 2, "0"},
    {70, 1, 2, "1"},   {89, 2, 2, "1"},   {86, 1, 2, "0"},   {45, 2, 65536, "0"},
    {39, 1, 65536, "1"}, {61, 2, 65536, "1"}, {55, 1, 65536, "0"}, {77, 2, 65536, "0"},
    {71, 1, 65536, "1"}, {93, 2, 65536, "1"}, {87, 1, 65536, "0"},
};

const char* kOrderRoutines[4] = {"t@ge", "t@le", "t@gt", "t@lt"};

// One library member of an ordering block.
template <int Member>
void LibraryMember(const CompareArgs& x) {
  constexpr int block = Member / 16;
  constexpr int k1 = (Member / 4) % 4;
  constexpr int k2 = Member % 4;
  for (const FixedRow& f : kFixedRows) {
    if (f.member != Member) continue;
    const int32_t v = Value(f.constant_operand == 1 ? x.a : x.b);
    if (v >= f.bound) return f.fixed[0] == '1' ? EmitMovlw("1") : EmitClrw();
  }
  const std::string routine = RoutineFor(kOrderRoutines[block - 2], k1, k2);
  // Bit against word of greater and less: the chain is requested from its
  // byte entry, so the entries in front of the called one are written too.
  std::string flag;
  if (Member == RelationMember(RelationBlock::Greater, RelationKind::Bit, RelationKind::Word)) flag = "t@gtb";
  if (Member == RelationMember(RelationBlock::Less, RelationKind::Bit, RelationKind::Word)) flag = "t@ltb";
  CallRoutine(x, k1, k2, routine, flag);
}

template <int... Ms>
void FillLibrary(CompareRow* rows, std::integer_sequence<int, Ms...>) {
  ((rows[32 + Ms].body = LibraryMember<32 + Ms>), ...);
}

}  // namespace

void FillEqualityToWRows(CompareRow* rows) {
  using K = CompareBody;
  const K equal[4][4] = {{Eq_Byte_Byte, Eq_Byte_Num, Eq_Byte_Bit, Eq_Byte_Word},
                         {nullptr, Eq_Num_Num, Eq_Num_Bit, Eq_Num_Word},
                         {Eq_Bit_Byte, Eq_Bit_Num, Eq_Bit_Bit, Eq_Bit_Word},
                         {nullptr, nullptr, nullptr, Eq_Word_Word}};
  const K not_equal[4][4] = {{Ne_Byte_Byte, Ne_Byte_Num, Ne_Byte_Bit, Ne_Byte_Word},
                             {nullptr, Ne_Num_Num, Ne_Num_Bit, Ne_Num_Word},
                             {nullptr, nullptr, Ne_Bit_Bit, Ne_Bit_Word},
                             {nullptr, nullptr, nullptr, Ne_Word_Word}};
  for (int k1 = 0; k1 < 4; ++k1) {
    for (int k2 = 0; k2 < 4; ++k2) {
      const int eq = RelationMember(RelationBlock::Equal, k1, k2);
      const int ne = RelationMember(RelationBlock::NotEqual, k1, k2);
      if (equal[k1][k2] != nullptr) {
        rows[eq].body = equal[k1][k2];
      } else {
        SetMirror(rows, eq, RelationMember(RelationBlock::Equal, k2, k1));
      }
      if (not_equal[k1][k2] != nullptr) {
        rows[ne].body = not_equal[k1][k2];
      } else {
        SetMirror(rows, ne, RelationMember(RelationBlock::NotEqual, k2, k1));
      }
    }
  }
}

void FillOrderToWRows(CompareRow* rows) {
  FillLibrary(rows, std::make_integer_sequence<int, 64>{});
  const struct {
    int member;
    CompareBody body;
  } inline_rows[] = {
      {32, Ge_Byte_Byte}, {33, Ge_Byte_Num}, {34, Ge_Byte_Bit}, {35, Ge_Byte_Word},
      {36, Ge_Num_Byte},  {37, Ge_Num_Num},  {38, Ge_Num_Bit},  {53, Le_Num_Num},
      {64, Gt_Byte_Byte}, {65, Gt_Byte_Num}, {69, Gt_Num_Num},  {80, Lt_Byte_Byte},
      {81, Lt_Byte_Num},  {85, Lt_Num_Num},
  };
  for (const auto& r : inline_rows) rows[r.member].body = r.body;
}
