#pragma once
// What the tests read from the assembler's list file: the symbol table and
// the listed line of a program address.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

// Every symbol of the symbol table with its value (names in upper case, as
// the list file writes them).
std::map<std::string, uint32_t> ListingSymbols(const std::vector<std::string>& lines);

// The listed line that holds the address, or failing that the closest one
// before it (macro expansions are not listed); "" when none.
std::string ListingLineAt(const std::vector<std::string>& lines, uint32_t address);

}  // namespace sim
