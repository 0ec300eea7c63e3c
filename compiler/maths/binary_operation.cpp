// The binary-operation dispatcher: (operator, kind code) to one member of one
// generator family, and the byte-name and constant helpers the members share.
#include "compiler/maths/binary_operation.h"

#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/maths/generator_helpers.h"

#define TWV_WEAK __attribute__((weak))

IntegerScratchNamesRecord IntegerScratchNames;
std::vector<BinaryOperationRecord>* BinaryOperationLog = nullptr;

namespace {

constexpr const char* kOperatorWords[12] = {
    "ADD", "SUBTRACT", "DIVIDE", "MODULUS", "MULTIPLY", "MULTIPLY HIGH",
    "MULTIPLY MIDDLE", "AND", "OR", "XOR", "SHIFT LEFT", "SHIFT RIGHT"};

// Operand kind codes in member-index order, and the destination codes.
constexpr const char* kOperandCodes[4] = {"BT", "NM", "BI", "WD"};
constexpr const char* kDestinationCodes[4] = {"WR", "BT", "BI", "WD"};

int CodeIndex(const std::string& code, const char* const (&codes)[4]) {
  for (int i = 0; i < 4; ++i) {
    if (code == codes[i]) return i;
  }
  return -1;
}

bool HasBitOperand(int m, bool first, bool second) {
  const int k1 = m / 16, k2 = (m / 4) % 4;
  return (first && k1 == MemberKind::Bit) || (second && k2 == MemberKind::Bit);
}

// The members that refuse their combination: a bit divisor, and a bit on
// either side of MODULUS, MULTIPLY HIGH and the shifts.
bool MemberRefuses(int op, int m) {
  switch (op) {
    case OperatorCode::Divide: return HasBitOperand(m, false, true);
    case OperatorCode::Modulus:
    case OperatorCode::MultiplyHigh:
    case OperatorCode::ShiftLeft:
    case OperatorCode::ShiftRight: return HasBitOperand(m, true, true);
    default: return false;
  }
}

constexpr std::array<FamilyMember, 12> kFamilies = {
    GenAdd,      GenSubtract,       GenDivide, GenModulus, GenMultiply,   GenMultiplyHigh,
    GenMultiplyMiddle, GenAnd,      GenOr,     GenXor,     GenShiftLeft, GenShiftRight};

void RefuseUnbuiltOperator(int op) {
  ReportError(ErrorKind::Message, std::string(kOperatorWords[op]) + " is not built yet");
}

// The names of an operand's or destination's bytes by its kind code; none
// for a number, a bit or W.
std::vector<std::string> ByteNames(const OperandRecord& r, const std::string& code) {
  if (code == "BT") return {r.Name};
  if (code == "WD") return {r.Name, r.Name + "H"};
  return {};
}

// The destination shares a byte with an operand that starts elsewhere (two
// parts of one LONG a byte apart): the generators compute in place only
// into the operand itself, and would read a byte they have already written.
bool DestinationOverlapsAnOperandApart() {
  const std::string& codes = BinaryOperation.KindCode;
  const std::vector<std::string> dest = ByteNames(BinaryOperation.Destination, codes.substr(4, 2));
  if (dest.empty()) return false;
  for (const auto& [operand, code] : {std::pair{&BinaryOperation.Operand1, codes.substr(0, 2)},
                                      std::pair{&BinaryOperation.Operand2, codes.substr(2, 2)}}) {
    const std::vector<std::string> bytes = ByteNames(*operand, code);
    if (bytes.empty() || gen::Same(bytes[0], dest[0])) continue;
    for (const std::string& d : dest) {
      for (const std::string& b : bytes) {
        if (gen::Same(d, b)) return true;
      }
    }
  }
  return false;
}

}  // namespace

const char* OperatorWord(int operator_code) {
  if (operator_code < 0 || operator_code > 11) return "";
  return kOperatorWords[operator_code];
}

int MemberIndexOfKindCode(const std::string& kind_code) {
  if (kind_code.size() != 6) return -1;
  const int k1 = CodeIndex(kind_code.substr(0, 2), kOperandCodes);
  const int k2 = CodeIndex(kind_code.substr(2, 2), kOperandCodes);
  const int kd = CodeIndex(kind_code.substr(4, 2), kDestinationCodes);
  if (k1 < 0 || k2 < 0 || kd < 0) return -1;
  return 16 * k1 + 4 * k2 + kd;
}

void CompileBinaryOperation() {
  if (BinaryOperationLog != nullptr) BinaryOperationLog->push_back(BinaryOperation);
  const int m = MemberIndexOfKindCode(BinaryOperation.KindCode);
  const auto op = static_cast<unsigned>(BinaryOperation.Operator);
  if (m < 0 || op > 11) return;
  if (MemberRefuses(static_cast<int>(op), m)) {
    ReportError(ErrorKind::ExpressionNotSupported, kOperatorWords[op]);
    return;
  }
  const gen::Kinds k = gen::KindsOf(m);
  if (k.k1 == MemberKind::Num && k.k2 == MemberKind::Num) {
    // Two constants: every operator folds them by the one rule of the
    // constant evaluator.
    const int32_t a = ConstantValue(BinaryOperation.Operand1.Name), b = ConstantValue(BinaryOperation.Operand2.Name);
    return gen::StoreFolded(FoldConstants(static_cast<int>(op), a, b), k.kd, BinaryOperation.Destination);
  }
  if (DestinationOverlapsAnOperandApart()) {
    // Computed into a temporary, then moved into the destination.
    const bool word = BinaryOperation.KindCode.substr(4, 2) == "WD";
    OperandRecord temp = BinaryOperation.Destination;
    temp.Name = NewTempVariable(word ? OperandType::Word : OperandType::Byte);
    kFamilies[op](m, BinaryOperation.Operand1, BinaryOperation.Operand2, temp);
    ReleaseTempVariable();
    word ? MoveWordToWord(temp.Name, BinaryOperation.Destination.Name)
         : MoveByteToByte(temp.Name, BinaryOperation.Destination.Name);
    return;
  }
  kFamilies[op](m, BinaryOperation.Operand1, BinaryOperation.Operand2, BinaryOperation.Destination);
}

// Families whose generators are not part of this build refuse the operation
// with a line of their own; their real generators replace these.
TWV_WEAK void GenSubtract(int, const OperandRecord&, const OperandRecord&, const OperandRecord&) {
  RefuseUnbuiltOperator(OperatorCode::Subtract);
}
TWV_WEAK void GenDivide(int, const OperandRecord&, const OperandRecord&, const OperandRecord&) {
  RefuseUnbuiltOperator(OperatorCode::Divide);
}
TWV_WEAK void GenModulus(int, const OperandRecord&, const OperandRecord&, const OperandRecord&) {
  RefuseUnbuiltOperator(OperatorCode::Modulus);
}
TWV_WEAK void GenMultiply(int, const OperandRecord&, const OperandRecord&, const OperandRecord&) {
  RefuseUnbuiltOperator(OperatorCode::Multiply);
}
TWV_WEAK void GenMultiplyHigh(int, const OperandRecord&, const OperandRecord&, const OperandRecord&) {
  RefuseUnbuiltOperator(OperatorCode::MultiplyHigh);
}
TWV_WEAK void GenMultiplyMiddle(int, const OperandRecord&, const OperandRecord&,
                                const OperandRecord&) {
  RefuseUnbuiltOperator(OperatorCode::MultiplyMiddle);
}
TWV_WEAK void GenAnd(int, const OperandRecord&, const OperandRecord&, const OperandRecord&) {
  RefuseUnbuiltOperator(OperatorCode::And);
}
TWV_WEAK void GenOr(int, const OperandRecord&, const OperandRecord&, const OperandRecord&) {
  RefuseUnbuiltOperator(OperatorCode::Or);
}
TWV_WEAK void GenXor(int, const OperandRecord&, const OperandRecord&, const OperandRecord&) {
  RefuseUnbuiltOperator(OperatorCode::Xor);
}
TWV_WEAK void GenShiftLeft(int, const OperandRecord&, const OperandRecord&, const OperandRecord&) {
  RefuseUnbuiltOperator(OperatorCode::ShiftLeft);
}
TWV_WEAK void GenShiftRight(int, const OperandRecord&, const OperandRecord&, const OperandRecord&) {
  RefuseUnbuiltOperator(OperatorCode::ShiftRight);
}

TWV_WEAK void GenMinMax(int max, const OperandRecord&, const OperandRecord&) {
  ReportError(ErrorKind::Message, std::string(max ? "MAX" : "MIN") + " is not built yet");
}

// ---------------------------------------------------------------------------

const std::string& HighByteName(const std::string& name) {
  IntegerScratchNames.HighNameA = name + "H";
  return IntegerScratchNames.HighNameA;
}

const std::string& HighByteName2(const std::string& name) {
  IntegerScratchNames.HighNameB = name + "H";
  return IntegerScratchNames.HighNameB;
}

void SplitConstant(const std::string& constant) {
  // Decimal with leading blanks and a sign; an unreadable text is 0. The
  // value is read into 64 bits so that a long digit run cannot overflow.
  const long long wide = std::strtoll(constant.c_str(), nullptr, 10);
  const auto v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(wide)));
  IntegerScratchNames.ConstantHigh = v >> 8;
  IntegerScratchNames.ConstantLow = v & 255;
  IntegerScratchNames.ConstantHighText = std::to_string(IntegerScratchNames.ConstantHigh);
  IntegerScratchNames.ConstantLowText = std::to_string(IntegerScratchNames.ConstantLow);
}
