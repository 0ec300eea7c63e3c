// The symbol table against a plain model, through many definitions and
// removals (#define and #undefine, SET variables) of a program with tens of
// thousands of names.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "assembler/driver.h"
#include "assembler/run_state.h"
#include "assembler/symbol_table.h"

namespace {

// Drives the symbol table and a std::map through the same random definitions and removals and
// requires them to agree. TableContents copies the table into a map, so the order of the walk does
// not matter and one comparison shows lost, surplus and wrong entries. The table is global, so the
// test resets it before and after.
std::map<std::string, int32_t> TableContents() {
  std::map<std::string, int32_t> out;
  assembler::ForEachSymbol([&out](const std::string& name, int, int32_t value) { out[name] = value; });
  return out;
}

}  // namespace

TEST(SymbolTable, FindsWhatStaysAfterManyDefinitionsAndRemovals) {
  assembler::ResetAssembler();
  assembler::InPass1 = false;
  // The fixed seed gives the same sequence on each run, so a failing step can be repeated.
  std::mt19937 random(7);
  std::map<std::string, int32_t> model;
  std::vector<std::string> names;
  // 100003 is prime, so the 6000 names all differ: i = 13 gives 102947 % 100003, or N2944.
  for (int i = 0; i < 6000; ++i) names.push_back("N" + std::to_string(i * 7919 % 100003));
  for (int step = 0; step < 60000; ++step) {
    const std::string& name = names[random() % names.size()];
    // About a third of the steps remove, often a name that is not defined at that moment, which
    // must change nothing.
    if (random() % 3 == 0) {
      assembler::RemoveSymbol(name);
      model.erase(name);
    } else {
      const auto value = static_cast<int32_t>(random() % 1000);
      assembler::DefineSymbol(name, assembler::kVariable, value);
      model[name] = value;
    }
    // The full comparison is slow, so it runs after every 5000 steps, twelve times in all.
    if (step % 5000 == 4999) {
      for (const std::string& probe : names) {
        const auto it = model.find(probe);
        ASSERT_EQ(assembler::GetSymbolKind(probe), it == model.end() ? assembler::kUndefined : assembler::kVariable)
            << probe << " at step " << step;
        if (it != model.end()) {
          ASSERT_EQ(assembler::GetSymbolValue(probe), it->second) << probe;
        }
      }
      ASSERT_EQ(TableContents(), model);
    }
  }
  // Emptied one by one, the table finds nothing more.
  for (const std::string& name : names) assembler::RemoveSymbol(name);
  for (const std::string& name : names) ASSERT_EQ(assembler::GetSymbolKind(name), assembler::kUndefined) << name;
  EXPECT_TRUE(TableContents().empty());
  assembler::ResetAssembler();
}
