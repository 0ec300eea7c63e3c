/*
 * Picks symbol values and code lines out of an assembler list file already split into lines. Both
 * functions use the "SYMBOL TABLE" heading as the border: ListingSymbols starts there and
 * ListingLineAt stops there. Text that does not have the expected shape is skipped without an
 * error.
 */
#include "tests/sim/listing.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace sim {
namespace {

bool IsHex(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); });
}

}  // namespace

std::map<std::string, uint32_t> ListingSymbols(const std::vector<std::string>& lines) {
  std::map<std::string, uint32_t> symbols;
  bool in_table = false;
  for (const std::string& line : lines) {
    if (line.find("SYMBOL TABLE") != std::string::npos) in_table = true;
    if (!in_table) continue;
    std::istringstream in(line);
    std::string name, value;
    // The heading line reaches this test too and drops out because TABLE is not hexadecimal. The
    // check also keeps stoul from throwing on ordinary words.
    if (!(in >> name >> value) || !IsHex(value)) continue;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    symbols[name] = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
  }
  return symbols;
}

std::string ListingLineAt(const std::vector<std::string>& lines, uint32_t address) {
  std::string best;
  uint32_t best_address = 0;
  for (const std::string& line : lines) {
    if (line.find("SYMBOL TABLE") != std::string::npos) break;
    // Code lines begin in the first column with the address (4 hexadecimal
    // digits, 6 on the byte-addressed core) and the object code after it.
    if (line.empty() || line[0] == ' ') continue;
    std::istringstream in(line);
    std::string at, code;
    if (!(in >> at >> code) || (at.size() != 4 && at.size() != 6) || code.size() != 4 || !IsHex(at) ||
        !IsHex(code)) continue;
    const uint32_t a = static_cast<uint32_t>(std::stoul(at, nullptr, 16));
    // Keeps the highest address not above the wanted one; >= lets the later of two lines with
    // equal addresses win.
    if (a <= address && (best.empty() || a >= best_address)) {
      best = line;
      best_address = a;
    }
  }
  return best;
}

}  // namespace sim
