#pragma once
// Looking into a library file's records in a test: a stretch between two
// records, all records as one text for a readable comparison, one record.
#include <algorithm>
#include <string>
#include <vector>

namespace library_records {

using Lines = std::vector<std::string>;

// The records from the one equal to `first` up to and including the one
// equal to `last` (empty when either is missing).
inline Lines Section(const Lines& records, const std::string& first, const std::string& last) {
  const auto from = std::find(records.begin(), records.end(), first);
  if (from == records.end()) return {};
  const auto to = std::find(from, records.end(), last);
  if (to == records.end()) return {};
  return Lines(from, to + 1);
}

inline std::string Join(const Lines& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

inline bool Contains(const Lines& records, const std::string& record) {
  return std::find(records.begin(), records.end(), record) != records.end();
}

}  // namespace library_records
