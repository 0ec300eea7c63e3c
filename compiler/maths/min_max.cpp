// MIN and MAX of two single operands. Each pair of operand kinds loads the
// run-time routine entry that fits the operands' sizes: min@b/max@b (a byte
// in PP0 and a byte in W), min@w/max@w (a word in PP0:PP0H and a byte in W)
// or mi@n/ma@x (two words, the second's high byte in PP1H). A constant, else
// a word, takes the first place. The caller declares PP0 to PP1H and GPR
// and takes the result from PP0:PP0H (or W).
#include <array>
#include <string>

#include "compiler/maths/generator_helpers.h"

namespace {

using std::string;

enum Entry { kByteEntry, kWordEntry, kGeneralEntry };
enum First { kByteToByte, kByteToWord, kBitToByte, kBitToWord, kConstToWord, kWordToWord };
enum Second { kByteToW, kBitToW, kConstSplit, kWordCopyHigh };

struct Member {
  Entry entry;
  First first;
  int first_operand;  // 1 or 2
  Second second;
  int second_operand;
};

// By index 4 * kind of operand 1 (byte, bit, constant, word) + kind of
// operand 2 (byte, constant, bit, word); the MIN rows.
constexpr std::array<Member, 16> kMembers = {{
    {kByteEntry, kByteToByte, 1, kByteToW, 2},        // Byte_Byte
    {kWordEntry, kConstToWord, 2, kByteToW, 1},       // Byte_Num
    {kWordEntry, kByteToWord, 1, kBitToW, 2},         // Byte_Bit
    {kWordEntry, kWordToWord, 2, kByteToW, 1},        // Byte_Word
    {kByteEntry, kBitToByte, 1, kByteToW, 2},         // Bit_Byte
    {kWordEntry, kConstToWord, 2, kBitToW, 1},        // Bit_Num
    {kByteEntry, kBitToByte, 1, kBitToW, 2},          // Bit_Bit
    {kWordEntry, kWordToWord, 2, kBitToW, 1},         // Bit_Word
    {kWordEntry, kConstToWord, 1, kByteToW, 2},       // Num_Byte
    {kGeneralEntry, kConstToWord, 1, kConstSplit, 2}, // Num_Num
    {kWordEntry, kConstToWord, 1, kBitToW, 2},        // Num_Bit
    {kGeneralEntry, kConstToWord, 1, kWordCopyHigh, 2}, // Num_Word
    {kWordEntry, kWordToWord, 1, kByteToW, 2},        // Word_Byte
    {kGeneralEntry, kConstToWord, 2, kWordCopyHigh, 1}, // Word_Num
    {kWordEntry, kWordToWord, 1, kBitToW, 2},         // Word_Bit
    {kGeneralEntry, kWordToWord, 1, kWordCopyHigh, 2}, // Word_Word
}};
// MAX of two bits loads the word place and calls the word entry.
constexpr Member kMaxBitBit = {kWordEntry, kBitToWord, 1, kBitToW, 2};

// Kind numbers of operand 1 and operand 2; -1 for a kind no member takes.
int FirstKind(int type) {
  switch (type) {
    case OperandType::Byte: return 0;
    case OperandType::Bit: return 1;
    case OperandType::Number: return 2;
    case OperandType::Word: return 3;
    default: return -1;
  }
}
int SecondKind(int type) {
  switch (type) {
    case OperandType::Byte: return 0;
    case OperandType::Number: return 1;
    case OperandType::Bit: return 2;
    case OperandType::Word: return 3;
    default: return -1;
  }
}

void LoadFirst(First how, const OperandRecord& r) {
  switch (how) {
    case kByteToByte: MoveByteToByte(r.Name, "PP0"); break;
    case kByteToWord: MoveByteToWord(r.Name, "PP0"); break;
    case kBitToByte: MoveBitToByte(r.Name, r.Bit, "PP0"); break;
    case kBitToWord: MoveBitToWord(r.Name, r.Bit, "PP0"); break;
    case kConstToWord: StoreConstToWord(r.Name, "PP0"); break;
    case kWordToWord: MoveWordToWord(r.Name, "PP0"); break;
  }
}

void LoadSecond(Second how, const OperandRecord& r) {
  switch (how) {
    case kByteToW: LoadByteToW(r.Name); break;
    case kBitToW: LoadBitToW(r.Name, r.Bit); break;
    case kWordCopyHigh: LoadWordToWCopyHigh(r.Name, "PP1"); break;
    case kConstSplit: {
      const int32_t v = ConstantValue(r.Name);
      EmitLine("\tMovlw " + gen::Dec(v >> 8));
      StoreWToByte("PP1H");
      EmitLine("\tMovlw " + gen::Dec(v & 255));
      break;
    }
  }
}

// Sets the entry's request flag and calls it.
void CallEntry(int max, Entry entry) {
  auto& f = LibraryRequestFlags;
  static constexpr const char* kMinEntries[3] = {"min@b", "min@w", "mi@n"};
  static constexpr const char* kMaxEntries[3] = {"max@b", "max@w", "ma@x"};
  uint8_t* const kMinFlags[3] = {&f.min_b, &f.min_w, &f.mi_n};
  uint8_t* const kMaxFlags[3] = {&f.max_b, &f.max_w, &f.ma_x};
  *(max ? kMaxFlags : kMinFlags)[entry] = 1;
  EmitCallLabel((max ? kMaxEntries : kMinEntries)[entry]);
}

}  // namespace

void GenMinMax(int max, const OperandRecord& left, const OperandRecord& right) {
  const int k1 = FirstKind(left.Kind), k2 = SecondKind(right.Kind);
  if (k1 < 0 || k2 < 0) return;
  const int index = 4 * k1 + k2;
  const Member& m = (max && index == 6) ? kMaxBitBit : kMembers[index];
  LoadFirst(m.first, m.first_operand == 1 ? left : right);
  LoadSecond(m.second, m.second_operand == 1 ? left : right);
  CallEntry(max, m.entry);
}

void GenMinMaxWithPP0(int max, const OperandRecord& right) {
  switch (right.Kind) {
    case OperandType::Byte: LoadSecond(kByteToW, right); return CallEntry(max, kWordEntry);
    case OperandType::Bit: LoadSecond(kBitToW, right); return CallEntry(max, kWordEntry);
    case OperandType::Number: LoadSecond(kConstSplit, right); return CallEntry(max, kGeneralEntry);
    case OperandType::Word: LoadSecond(kWordCopyHigh, right); return CallEntry(max, kGeneralEntry);
    default: return;
  }
}
