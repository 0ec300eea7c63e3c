#pragma once
// The generator families of LOOKUP, LOOKUPL, LOOKDOWN and LOOKDOWNL. A
// member of a family is named by the kind of the index (or search value)
// and the kind of the destination: GenLookup_Word_To_Bit is GenLookup
// called with TableValueKind::Word and TableDestKind::Bit. Each member
// writes everything up to and including the table label; the statement
// writes the table and the end label right after it.
#include <functional>
#include <string>

enum class TableValueKind { Byte, Num, Bit, Word };
enum class TableDestKind { Byte, Bit, Word };  // Byte also for W ("WREG")

struct TableGeneratorCall {
  TableValueKind value_kind = TableValueKind::Byte;
  // 1 when the statement compiled the index into the byte temporary named
  // by `value` (LOOKDOWNL: the search value into PP1:PP1H).
  int evaluated = 0;
  std::string value;  // a variable's assembler name, or a constant's decimal text
  int value_bit = 0;  // of a bit index or search value
  std::string count;  // the entry count, in decimal
  std::string end;    // where a search that finds nothing goes (past the table)
  std::string found;  // where the store of a found value goes on; `end` when empty
  int relation = 2;   // LOOKDOWNL: 1 >, 2 =, 3 >=, 4 <, 5 <>, 6 <=
  TableDestKind dest_kind = TableDestKind::Byte;
  std::string dest;   // a variable's assembler name, or "WREG"
  int dest_bit = 0;
};

void GenLookup(const TableGeneratorCall& call);
void GenLookupl(const TableGeneratorCall& call);
void GenLookdown(const TableGeneratorCall& call);
void GenLookdownl(const TableGeneratorCall& call);

// Words of program memory that a 12-bit table may fill: a computed jump on
// that core clears bit 8 of the program counter, so the stub and its table
// stand in the lower 256 words of a 512-word block, with room for the
// longest stub before the table.
constexpr int kStubWords12 = 12;
constexpr int kTableWords12 = 256 - kStubWords12;

// Shared by the two generator files.
namespace table_code {
bool OnCore(int core);
int EntryCount(const TableGeneratorCall& call);
std::string LastPosition(const TableGeneratorCall& call);  // count - 1, in decimal
// After the store of a found value: the jump past the table.
void JumpAfterStore(const TableGeneratorCall& call);
// Jumps to the label when the flag (0 carry, 2 zero) of STATUS is `state`.
void JumpOnFlag(int state, int flag, const std::string& label);
// The store of a byte result held in `reg` (a position, or TABLAT).
void StoreByteResult(const TableGeneratorCall& call, const std::string& reg);
// W := the stub's offset into the table; a register outside bank 0 leaves
// its bank selected, and the table's Retlw would return in that bank.
void LoadTableOffset(const std::string& reg);
// The byte of the 12- or 14-bit table at the stub's offset, into W.
void CallStub(const std::string& stub);
// A LOOKUPL or LOOKDOWNL entry of the 12- or 14-bit table at `offset`: the
// value's low byte into PP0, its high byte into PP0H, the tag left in W.
void FetchEntryBytes(const std::string& stub, const std::string& offset);
// The 12- and 14-bit stub: the table's page, the offset into W, the
// computed jump; then the table label.
void WriteStub(const std::string& stub, const std::string& table, int table_words,
               const std::function<void()>& load_offset);
}  // namespace table_code
