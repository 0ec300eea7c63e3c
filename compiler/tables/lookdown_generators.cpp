// LOOKDOWN and LOOKDOWNL: the position (from 0) of the first table entry
// that equals the search value (LOOKDOWNL: that stands in the written
// relation to it) into the destination; without one the destination is
// unchanged. A loop walks the table, the position counting up from 0.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"
#include "compiler/maths/binary_operation.h"
#include "compiler/tables/lookup_generators.h"

namespace {

using std::string;
using namespace table_code;

struct SearchLabels {
  string loop;
  string stub;  // 12- and 14-bit cores
  string table;
};

SearchLabels TakeSearchLabels() {
  const int n = TableLabelCounter;
  TableLabelCounter += 3;
  return {"lk@Loop" + std::to_string(n), "lk@Lab" + std::to_string(n + 1), "l@lab" + std::to_string(n + 2)};
}

// 16-bit: the table pointer at the first entry; the loop's reads advance it.
void PointAtTable18(const string& table) {
  NoteTablePointerChanged();
  EmitLine("\tMovlw low " + table);
  EmitMovwf("TBLPTRL");
  EmitLine("\tMovlw low (" + table + " >> 8)");
  EmitMovwf("TBLPTRH");
  EmitLine("\tMovlw " + table + " >> 16");
  EmitMovwf("TBLPTRU");
}

// The loop head: `position` starts at 255 and counts up before each test.
void StartLoop(const string& position, const SearchLabels& l) {
  StoreConstToByte("-1", position);
  EmitJumpTarget(l.loop);
  EmitIncfF(position);
}

// 14- and 16-bit: leaves for the end label once the position is past the
// last entry.
void LeavePastLast(const TableGeneratorCall& call, const string& position) {
  EmitMovfw(position);
  EmitSublw(LastPosition(call));
  JumpOnFlag(0, 0, call.end);
}

// 12-bit: position + (-count) carries when the position reached the count.
void LeavePastLast12(const TableGeneratorCall& call, const string& position) {
  EmitLine("\tMovlw -" + call.count);
  EmitAddwfW(position);
  JumpOnFlag(1, 0, call.end);
}

// LOOKDOWN: Z set when the entry in W equals the search value.
void CompareEntry(const TableGeneratorCall& call) {
  if (call.value_kind != TableValueKind::Num) return EmitSubwfW(call.value);
  if (!OnCore(12)) return EmitSublw(call.value);
  EmitMovwf("PP4");
  EmitMovlw(call.value);
  EmitSubwfW("PP4");
}

// LOOKDOWNL: the search value into PP1:PP1H, unless the statement compiled
// it there.
void LoadSearchValue(const TableGeneratorCall& call) {
  switch (call.value_kind) {
    case TableValueKind::Byte:
      if (!call.evaluated) MoveByteToWord(call.value, "PP1");
      return;
    case TableValueKind::Word:
      if (!call.evaluated) MoveWordToWord(call.value, "PP1");
      return;
    case TableValueKind::Num: return StoreConstToWord(call.value, "PP1");
    case TableValueKind::Bit: return MoveBitToWord(call.value, call.value_bit, "PP1");
  }
}

// The loop's end: back to LOOP while Z is `next_when_z` (the entry does
// not qualify), else the position stored; then the stub and the table label.
void EndSearch(const TableGeneratorCall& call, const SearchLabels& l, int next_when_z, const string& position,
               const string& offset, int table_words) {
  if (OnCore(18)) {
    next_when_z == 0 ? EmitBnz(l.loop) : EmitBz(l.loop);
  } else {
    JumpOnFlag(next_when_z, 2, l.loop);
  }
  StoreByteResult(call, position);
  JumpAfterStore(call);
  if (OnCore(18)) return EmitLine(l.table);
  WriteStub(l.stub, l.table, table_words, [&offset] { LoadTableOffset(offset); });
}

}  // namespace

void GenLookdown(const TableGeneratorCall& call) {
  const SearchLabels l = TakeSearchLabels();
  DeclareSystemVariable("PP1");
  if (OnCore(12)) {
    LibraryRequestFlags.v_g = 1;
    DeclareSystemVariable("PP4");
  }
  if (call.value_kind == TableValueKind::Num) {
    // No byte entry equals a constant beyond a byte.
    const int32_t value = ConstantValue(call.value);
    if (value < 0 || value > 255) return EmitGotoLabel(call.end);
  }
  if (call.value_kind == TableValueKind::Word) {
    LoadByteToW(HighByteName2(call.value));
    JumpOnFlag(0, 2, call.end);
  }
  if (OnCore(18)) PointAtTable18(l.table);
  StartLoop("PP1", l);
  if (OnCore(12)) {
    LeavePastLast12(call, "PP1");
  } else {
    LeavePastLast(call, "PP1");
  }
  if (OnCore(18)) {
    // Each Retlw fills two bytes, its literal in the first.
    EmitLine("\tTblrd *+");
    EmitMovfw("TABLAT");
    EmitLine("\tTblrd *+");
  } else {
    CallStub(l.stub);
  }
  CompareEntry(call);
  EndSearch(call, l, 0, "PP1", "PP1", EntryCount(call));
}

void GenLookdownl(const TableGeneratorCall& call) {
  const SearchLabels l = TakeSearchLabels();
  LibraryRequestFlags.t_st = 1;
  LibraryRequestFlags.l_kl = 1;
  // The 12-bit library file defines GPR itself.
  if (!OnCore(12)) DeclareSystemVariable("GPR");
  for (const char* name : {"PP1", "PP1H", "PP0", "PP0H", "PP2", "PP2H", "PP4"}) DeclareSystemVariable(name);
  if (OnCore(12)) LibraryRequestFlags.v_g = 1;
  LoadSearchValue(call);
  // PP2 is the position; PP2H the offset of the entry's first byte in the
  // 12- and 14-bit tables (three Retlw words an entry).
  if (OnCore(18)) PointAtTable18(l.table);
  StartLoop("PP2", l);
  if (OnCore(18)) {
    LeavePastLast(call, "PP2");
    EmitLine("\ttblrd *+");
    EmitMovff("TABLAT", "PP0");
    EmitLine("\ttblrd *+");
    EmitMovff("TABLAT", "PP0H");
    EmitLine("\ttblrd *+");
    EmitMovfw("TABLAT");
    EmitLine("\ttblrd *+");  // over the entry's fourth byte
  } else {
    if (OnCore(12)) {
      MoveByteToByte("PP2", "PP2H");
      LeavePastLast12(call, "PP2H");  // leaves the carry clear
    } else {
      EmitMovfw("PP2");
      EmitMovwf("PP2H");
      EmitSublw(LastPosition(call));
      JumpOnFlag(0, 0, call.end);
      EmitClrc();
    }
    EmitRlfW("PP2H");
    EmitAddwfF("PP2H");
    FetchEntryBytes(l.stub, "PP2H");
  }
  // l@kl turns the entry into its value; t@st leaves Z clear when the
  // relation holds.
  EmitCallLabel("l@kl");
  EmitMovlw(std::to_string(call.relation));
  EmitCallLabel("t@st");
  EndSearch(call, l, 1, "PP2", "PP2H", 3 * EntryCount(call));
}
