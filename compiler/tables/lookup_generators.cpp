// LOOKUP and LOOKUPL: entry number <index> of a table in program memory
// into a destination; an index past the last entry leaves the destination
// unchanged. The 16-bit core reads the table with the table pointer; the
// 12- and 14-bit cores call a stub before the table that jumps into it, so
// that the entry's Retlw returns the byte (12-bit: through v@g, which
// reaches the stub in any page).
#include <functional>
#include <string>

#include "compiler/core/code_placement.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"
#include "compiler/maths/binary_operation.h"
#include "compiler/tables/lookup_generators.h"

namespace {

// 12-bit: moves the stub to the next 512-word block unless it and a table
// of `table_words` words fit below bit 8 from here.
// The table's end is checked after it (a table that runs past the end of
// program memory is reported at its statement).
void AlignStub12(int table_words) {
  EmitTableProbe(kStubWords12);
  const std::string words = std::to_string(kStubWords12 + table_words);
  EmitLine("\tIf ((($ & 511) + " + words + ") > 256)");
  EmitLine("\tOrg (($ + 511) & 65024)");
  EmitLine("\tEndif");
}

// 12-bit: the far jump `far_jump` (v@g) enters the stub with STATUS := its
// page bits (address bits 9 and 10 as bits 5 and 6) and PCL := PP4; the
// table's Retlw returns after this call.
void CallStub12(const std::string& stub, const std::string& far_jump) {
  EmitLine("\tMovlw low " + stub);
  EmitMovwf("PP4");
  EmitLine("\tMovlw (" + stub + " >> 4) & 96");
  EmitCallLabel(far_jump);
}

}  // namespace

namespace table_code {

bool OnCore(int core) { return DeviceInfo.Core == core; }

int EntryCount(const TableGeneratorCall& call) { return std::stoi(call.count); }

std::string LastPosition(const TableGeneratorCall& call) { return std::to_string(EntryCount(call) - 1); }

void JumpOnFlag(int state, int flag, const std::string& label) { EmitJumpOnBit(state, "STATUS", flag, label); }

void JumpAfterStore(const TableGeneratorCall& call) { EmitGotoLabel(call.found.empty() ? call.end : call.found); }

void StoreByteResult(const TableGeneratorCall& call, const std::string& reg) {
  if (call.dest == "WREG") return LoadByteToW(reg);
  switch (call.dest_kind) {
    case TableDestKind::Byte: return MoveByteToByte(reg, call.dest);
    case TableDestKind::Bit: return MoveByteToBit(reg, call.dest, call.dest_bit);
    case TableDestKind::Word: return MoveByteToWord(reg, call.dest);
  }
}

void LoadTableOffset(const std::string& reg) {
  EmitMovfw(reg);
  if (!IsBankZeroRegister(reg)) EmitResetBank();
}

void CallStub(const std::string& stub) {
  if (OnCore(12)) return CallStub12(stub, "v@g");
  EmitCallLabel(stub);
}

void FetchEntryBytes(const std::string& stub, const std::string& offset) {
  CallStub(stub);
  EmitMovwf("PP0");
  EmitIncfF(offset);
  CallStub(stub);
  EmitMovwf("PP0H");
  EmitIncfF(offset);
  CallStub(stub);
}

void WriteStub(const std::string& stub, const std::string& table, int table_words,
               const std::function<void()>& load_offset) {
  if (OnCore(12)) {
    AlignStub12(table_words);
    EmitLine(stub + " Movlw (" + table + " >> 4) & 96");
    EmitMovwf("STATUS");
  } else {
    EmitLine(stub + " Movlw high " + table);
    EmitMovwf("PCLATH");
  }
  load_offset();
  EmitComputedJump(std::to_string(table_words));
  EmitLine(table);
}

}  // namespace table_code

namespace {

using std::string;
using namespace table_code;

struct LookupLabels {
  string table;
  string stub;  // also the 16-bit word index's second range test
};

LookupLabels TakeLookupLabels() {
  const int n = TableLabelCounter;
  TableLabelCounter += 2;
  return {"lk@Lab" + std::to_string(n), "l@lab" + std::to_string(n + 1)};
}

bool IsKind(const TableGeneratorCall& call, TableValueKind kind) { return call.value_kind == kind; }

// A constant index past the table is settled here: the code is one jump.
bool ConstantPastEnd(const TableGeneratorCall& call) {
  if (!IsKind(call, TableValueKind::Num)) return false;
  const int32_t index = ConstantValue(call.value);
  return index < 0 || index >= EntryCount(call);
}

// W := the index: a word's low byte, a bit as 0 or 1. An evaluated index is
// read from its temporary too: a constant result is stored there without
// passing through W.
void LoadIndexToW(const TableGeneratorCall& call) {
  switch (call.value_kind) {
    case TableValueKind::Byte: return LoadByteToW(call.value);
    case TableValueKind::Num: return LoadConstToW(call.value);
    case TableValueKind::Bit: return LoadBitToW(call.value, call.value_bit);
    case TableValueKind::Word: return LoadWordToW(call.value);
  }
}

// 14-bit range test of the index in W; a word's high byte must be 0.
void RangeTestInW(const TableGeneratorCall& call) {
  EmitSublw(LastPosition(call));
  JumpOnFlag(0, 0, call.end);
}

void HighByteMustBeZero(const TableGeneratorCall& call) {
  if (!IsKind(call, TableValueKind::Word)) return;
  LoadByteToW(HighByteName2(call.value));
  JumpOnFlag(0, 2, call.end);
}

// 12-bit range test of LOOKUP: index + (-count) carries when index >= count.
// A bit index (0 or 1) can pass only a one-entry table.
void RangeTest12(const TableGeneratorCall& call) {
  switch (call.value_kind) {
    case TableValueKind::Num: return;
    case TableValueKind::Bit:
      if (EntryCount(call) == 1) EmitJumpOnBit(1, call.value, call.value_bit, call.end);
      return;
    case TableValueKind::Word:
    case TableValueKind::Byte:
      HighByteMustBeZero(call);
      EmitLine("\tMovlw -" + call.count);
      EmitAddwfW(call.value);
      JumpOnFlag(1, 0, call.end);
      return;
  }
}

// 16-bit: the table pointer at entry <index> of (1 << shifts) bytes each, or
// a jump to the end label when the index is past the table.
void PointAtEntry18(const TableGeneratorCall& call, const LookupLabels& l, int shifts) {
  NoteTablePointerChanged();
  if (IsKind(call, TableValueKind::Num)) {
    const string at = std::to_string(ConstantValue(call.value) << shifts) + " + " + l.table;
    EmitLine("\tMovlw (" + at + ") >> 16");
    EmitMovwf("TBLPTRU");
    EmitLine("\tMovlw low (" + at + " >> 8)");
    EmitMovwf("TBLPTRH");
    EmitLine("\tMovlw low (" + at + ")");
    EmitMovwf("TBLPTRL");
    return;
  }
  const string last = LastPosition(call);
  if (IsKind(call, TableValueKind::Word)) {
    // After a borrow from the low bytes the high byte counts one more; a
    // high byte of 255 then overflows: out of range.
    LoadByteToW(call.value);
    EmitMovwf("TBLPTRL");
    EmitLine("\tSublw low " + last);
    LoadByteToW(HighByteName2(call.value));
    EmitMovwf("TBLPTRH");
    EmitBc(l.stub);
    EmitAddlw("1");
    JumpOnFlag(1, 0, call.end);
    EmitLine(l.stub + "\tSublw " + std::to_string((EntryCount(call) - 1) >> 8));
    JumpOnFlag(0, 0, call.end);
    EmitClrf("TBLPTRU");
    EmitClrc();
    for (int i = 0; i < shifts; ++i) {
      EmitRlfF("TBLPTRL");
      EmitRlfF("TBLPTRH");
      EmitRlfF("TBLPTRU");
    }
  } else {
    LoadIndexToW(call);
    EmitMovwf("TBLPTRL");
    EmitSublw(last);
    JumpOnFlag(0, 0, call.end);
    EmitClrf("TBLPTRH");
    EmitClrf("TBLPTRU");
    EmitClrc();
    for (int i = 0; i < shifts; ++i) {
      EmitRlfF("TBLPTRL");
      EmitRlfF("TBLPTRH");
    }
  }
  EmitAddCodeAddress(l.table, "TBLPTRL", "TBLPTRH", "TBLPTRU");
}

void StoreValueFromW(const TableGeneratorCall& call) {
  if (call.dest == "WREG") return;
  switch (call.dest_kind) {
    case TableDestKind::Byte: return StoreWToByte(call.dest);
    case TableDestKind::Bit: return StoreWToBit(call.dest, call.dest_bit);
    case TableDestKind::Word: return StoreWToWord(call.dest);
  }
}

// LOOKUPL: the entry's value stands in PP0:PP0H.
void StoreWordResult(const TableGeneratorCall& call) {
  if (call.dest == "WREG") return LoadWordToW("PP0");
  switch (call.dest_kind) {
    case TableDestKind::Byte: return MoveWordToByte("PP0", call.dest);
    case TableDestKind::Bit: return MoveWordToBit("PP0", call.dest, call.dest_bit);
    case TableDestKind::Word: return MoveWordToWord("PP0", call.dest);
  }
}

}  // namespace

void GenLookup(const TableGeneratorCall& call) {
  const LookupLabels l = TakeLookupLabels();
  if (ConstantPastEnd(call)) return EmitGotoLabel(call.end);
  const bool constant = IsKind(call, TableValueKind::Num);
  if (OnCore(18)) {
    PointAtEntry18(call, l, 1);
    EmitLine("\ttblrd *");
    StoreByteResult(call, "TABLAT");
    JumpAfterStore(call);
    EmitLine(l.table);
    return;
  }
  if (OnCore(12)) {
    LibraryRequestFlags.v_g = 1;
    DeclareSystemVariable("PP4");
    RangeTest12(call);
    CallStub12(l.stub, "V@G");
  } else {
    if (!constant) {
      LoadIndexToW(call);
      RangeTestInW(call);
      HighByteMustBeZero(call);
    }
    EmitCallLabel(l.stub);
  }
  StoreValueFromW(call);
  JumpAfterStore(call);
  WriteStub(l.stub, l.table, EntryCount(call), [&call, constant] {
    LoadIndexToW(call);
    if (!constant) EmitResetBank();
  });
}

void GenLookupl(const TableGeneratorCall& call) {
  const LookupLabels l = TakeLookupLabels();
  for (const char* name : {"PP0", "PP0H", "PP1", "PP4"}) DeclareSystemVariable(name);
  LibraryRequestFlags.l_kl = 1;
  if (ConstantPastEnd(call)) return EmitGotoLabel(call.end);
  if (OnCore(18)) {
    PointAtEntry18(call, l, 2);
    EmitLine("\ttblrd *+");
    EmitMovff("TABLAT", "PP0");
    EmitLine("\ttblrd *+");
    EmitMovff("TABLAT", "PP0H");
    EmitLine("\ttblrd *");
    EmitMovfw("TABLAT");
  } else {
    // PP1 := 3 x index, the offset of the entry's first byte.
    LoadIndexToW(call);
    EmitMovwf("PP1");
    if (OnCore(12)) {
      LibraryRequestFlags.v_g = 1;
      EmitLine("\tMovlw " + std::to_string(256 - EntryCount(call)));
      EmitAddwfW("PP1");
      JumpOnFlag(1, 0, call.end);
      HighByteMustBeZero(call);  // leaves the carry clear, as the add did
    } else {
      RangeTestInW(call);
      HighByteMustBeZero(call);
      EmitClrc();
    }
    EmitRlfW("PP1");
    EmitAddwfF("PP1");
    FetchEntryBytes(l.stub, "PP1");
  }
  EmitCallLabel("l@kl");
  StoreWordResult(call);
  JumpAfterStore(call);
  if (OnCore(18)) return EmitLine(l.table);
  WriteStub(l.stub, l.table, 3 * EntryCount(call), [] { LoadTableOffset("PP1"); });
}
