#pragma once
// The processors the assembler knows and processor selection.
#include <cstdint>
#include <string>
#include <vector>

namespace assembler {

struct ProcessorRow {
  std::string Name;  // without the family prefix "JEX", upper case
  bool Enabled = true;
  uint16_t CodeWord = 0;
  int CoreKind = 0;
  int32_t MaxRom = 0;
  int32_t RegisterLimit = 0;
  int BankCount = 1;
  int32_t EepromLastOffset = 0;
  int32_t AccessBoundary = 0;
};

const std::vector<ProcessorRow>& ProcessorTable();

// 1 selected, 0 no such model, -1 a model of another core kind than the one
// already selected.
int SelectProcessor(const std::string& name);

}  // namespace assembler
