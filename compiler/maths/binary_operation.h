#pragma once
// The integer arithmetic generators: the binary-operation dispatcher with its
// twelve generator families, the byte-name and constant helpers, and the
// unary NOT and negation families.
//
// A family member is addressed by its index m = 16 * kind of operand 1 +
// 4 * kind of operand 2 + kind of the destination (operands: byte 0,
// constant 1, bit 2, word 3; destination: W 0, byte 1, bit 2, word 3) and is
// called with the three operand records of the request (name and bit).
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"

// Operand kind numbers of a member index.
namespace MemberKind {
constexpr int Byte = 0;
constexpr int Num = 1;
constexpr int Bit = 2;
constexpr int Word = 3;
}  // namespace MemberKind

// Destination kind numbers of a member index.
namespace DestKind {
constexpr int Wreg = 0;
constexpr int Byte = 1;
constexpr int Bit = 2;
constexpr int Word = 3;
}  // namespace DestKind

// Reads BinaryOperation and runs the one member of the operator's family
// that its KindCode selects. Unknown kind codes and operators write nothing.
void CompileBinaryOperation();
// When set, every request CompileBinaryOperation receives is appended here
// (a window on the expression compiler's requests for tests).
extern std::vector<BinaryOperationRecord>* BinaryOperationLog;

// The member index of a kind code such as "BTNMWD"; -1 when it is none of
// the 64 codes.
int MemberIndexOfKindCode(const std::string& kind_code);

// One family: the member m with the request's operand records.
using FamilyMember = void (*)(int m, const OperandRecord& a, const OperandRecord& b,
                              const OperandRecord& d);

// The families. Addition is written here (add.cpp); the others give way to
// their own generators when those exist and refuse the operation until then.
void GenAdd(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d);
void GenSubtract(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d);
void GenDivide(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d);
void GenModulus(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d);
void GenMultiply(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d);
void GenMultiplyHigh(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d);
void GenMultiplyMiddle(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d);
void GenAnd(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d);
void GenOr(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d);
void GenXor(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d);
void GenShiftLeft(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d);
void GenShiftRight(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d);

// The word an operator's refusal names ("ADD" ... "SHIFT RIGHT"); "" above 11.
const char* OperatorWord(int operator_code);

// The addition members that statement generators call directly.
void GenAdd_Byte_Num_To_Byte(const std::string& a, const std::string& k, const std::string& d);
void GenAdd_Word_Num_To_Word(const std::string& a, const std::string& k, const std::string& d);
void GenAdd_Bit_Num_To_Bit(const std::string& a, int a_bit, const std::string& k,
                           const std::string& d, int d_bit);
void GenAdd_Num_Byte_To_Byte(const std::string& k, const std::string& b, const std::string& d);
void GenAdd_Num_Word_To_Word(const std::string& k, const std::string& b, const std::string& d);

// MIN and MAX of two single operands (the generators of MIN and MAX). They
// load the run-time routine's registers and call it; the caller takes the
// result from PP0:PP0H (low byte in W on the 14-bit core). `max` 0 MIN, 1 MAX.
void GenMinMax(int max, const OperandRecord& left, const OperandRecord& right);
// The same with the first operand already a word in PP0:PP0H (a first
// operand written with a sign): `right` a single byte, bit, word or constant.
void GenMinMaxWithPP0(int max, const OperandRecord& right);

// ---------------------------------------------------------------------------
// Byte-name and constant helpers. Each result stays valid until the next call
// of the same routine.
struct IntegerScratchNamesRecord {
  std::string HighNameA;
  std::string HighNameB;
  int32_t ConstantLow = 0;
  int32_t ConstantHigh = 0;
  std::string ConstantHighText;
  std::string ConstantLowText;
};
extern IntegerScratchNamesRecord IntegerScratchNames;

const std::string& HighByteName(const std::string& name);
const std::string& HighByteName2(const std::string& name);
void SplitConstant(const std::string& constant);

// ---------------------------------------------------------------------------
// NOT and negation: 16 members each, m = 4 * source kind + destination kind.
// `src_bit` is read for a bit source, `dest` and `dest_bit` as the
// destination kind needs them.
void GenNot(int m, const std::string& src, int src_bit, const std::string& dest, int dest_bit);
void GenNegate(int m, const std::string& src, int src_bit, const std::string& dest, int dest_bit);

void GenNot_Byte_To_Wreg(const std::string& a);
void GenNot_Byte_To_Byte(const std::string& a, const std::string& d);
void GenNot_Byte_To_Bit(const std::string& a, const std::string& d, int k);
void GenNot_Byte_To_Word(const std::string& a, const std::string& d);
void GenNot_Num_To_Wreg(const std::string& c);
void GenNot_Num_To_Byte(const std::string& c, const std::string& d);
void GenNot_Num_To_Bit(const std::string& c, const std::string& d, int k);
void GenNot_Num_To_Word(const std::string& c, const std::string& d);
void GenNot_Bit_To_Wreg(const std::string& a, int n);
void GenNot_Bit_To_Byte(const std::string& a, int n, const std::string& d);
void GenNot_Bit_To_Bit(const std::string& a, int n, const std::string& d, int k);
void GenNot_Bit_To_Word(const std::string& a, int n, const std::string& d);
void GenNot_Word_To_Wreg(const std::string& a);
void GenNot_Word_To_Byte(const std::string& a, const std::string& d);
void GenNot_Word_To_Bit(const std::string& a, const std::string& d, int k);
void GenNot_Word_To_Word(const std::string& a, const std::string& d);

void GenNegate_Byte_To_Wreg(const std::string& a);
void GenNegate_Byte_To_Byte(const std::string& a, const std::string& d);
void GenNegate_Byte_To_Bit(const std::string& a, const std::string& d, int k);
void GenNegate_Byte_To_Word(const std::string& a, const std::string& d);
void GenNegate_Num_To_Wreg(const std::string& c);
void GenNegate_Num_To_Byte(const std::string& c, const std::string& d);
void GenNegate_Num_To_Bit(const std::string& c, const std::string& d, int k);
void GenNegate_Num_To_Word(const std::string& c, const std::string& d);
void GenNegate_Bit_To_Wreg(const std::string& a, int n);
void GenNegate_Bit_To_Byte(const std::string& a, int n, const std::string& d);
void GenNegate_Bit_To_Bit(const std::string& a, int n, const std::string& d, int k);
void GenNegate_Bit_To_Word(const std::string& a, int n, const std::string& d);
void GenNegate_Word_To_Wreg(const std::string& a);
void GenNegate_Word_To_Byte(const std::string& a, const std::string& d);
void GenNegate_Word_To_Bit(const std::string& a, const std::string& d, int k);
void GenNegate_Word_To_Word(const std::string& a, const std::string& d);
// A LONG (three bytes: l, l + "H", l + "HH") complemented or negated in place.
void GenNot_Long_In_Place(const std::string& l);
void GenNegate_Long_In_Place(const std::string& l);
