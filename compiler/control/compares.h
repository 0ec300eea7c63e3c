#pragma once
// The relation generators: for every relation and every pair of operand
// kinds one compare-and-branch member (jumps to a label when the relation
// holds) and one compare-to-W member (leaves 1 or 0 in W). A member is
// addressed by its number 16 * block + 4 * kind1 + kind2.
#include <string>

// Relation blocks, in the order of both families.
namespace RelationBlock {
constexpr int Equal = 0;
constexpr int NotEqual = 1;
constexpr int GreaterOrEqual = 2;
constexpr int LessOrEqual = 3;
constexpr int Greater = 4;
constexpr int Less = 5;
}  // namespace RelationBlock

// Operand kind numbers of the member index.
namespace RelationKind {
constexpr int Byte = 0;
constexpr int Num = 1;
constexpr int Bit = 2;
constexpr int Word = 3;
}  // namespace RelationKind

constexpr int RelationMember(int block, int kind1, int kind2) { return 16 * block + 4 * kind1 + kind2; }

// The block whose relation holds exactly when this one does not.
int ComplementaryBlock(int block);

// Writes member `member` (0..95) of the compare-and-branch family: jumps to
// `label` when operand 1 stands in the relation to operand 2. A bit number
// is used only by a bit operand.
void CompareBranch(int member, const std::string& a, int n, const std::string& b, int m,
                   const std::string& label);

// Writes member `member` of the compare-to-W family: W = 1 when the relation
// holds, else 0.
void CompareToW(int member, const std::string& a, int n, const std::string& b, int m);
