// The relation selector: one selector text names a relation and two operand
// kinds; the mode says whether the relation's value goes into W or a jump
// follows it.
#include <string>

#include "compiler/control/compares.h"
#include "compiler/control/conditions.h"

namespace {

// Selector letters in the order the texts are tried, with their blocks.
struct RelationLetters {
  const char* letters;
  int block;
};
constexpr RelationLetters kRelations[] = {
    {"E", RelationBlock::Equal},           {"NE", RelationBlock::NotEqual},
    {"G", RelationBlock::Greater},         {"L", RelationBlock::Less},
    {"GE", RelationBlock::GreaterOrEqual}, {"LE", RelationBlock::LessOrEqual},
};
constexpr const char* kKinds[4] = {"BT", "NM", "BI", "WD"};

}  // namespace

void SelectRelationGenerator(int mode, const std::string& selector, const std::string& operand1, int bit1,
                             const std::string& operand2, int bit2, const std::string& label) {
  ResetConditionOperands();
  for (const RelationLetters& r : kRelations) {
    for (int k1 = 0; k1 < 4; ++k1) {
      for (int k2 = 0; k2 < 4; ++k2) {
        if (selector != std::string("CP") + r.letters + kKinds[k1] + kKinds[k2]) continue;
        if (mode == 1) {
          return CompareToW(RelationMember(r.block, k1, k2), operand1, bit1, operand2, bit2);
        }
        const int block = mode == 2 ? ComplementaryBlock(r.block) : r.block;
        return CompareBranch(RelationMember(block, k1, k2), operand1, bit1, operand2, bit2, label);
      }
    }
  }
}
