// Programs at the end of program memory: one that fills it to its last
// location builds and runs, one location more is refused, on every core;
// and code that the room left for a table's alignment pushes past the end
// is refused, although it uses fewer locations than the device has.
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"

namespace {

using Lines = std::vector<std::string>;

struct Device {
  std::string name;
  long memory;  // words; bytes on the 16-bit core
  int unit;     // what one CNT = CNT + 1 takes of it
};

std::string Unit(const Device& d) { return d.unit == 2 ? " bytes" : " words"; }

// The report line of a program that needs `needed` of the device's memory.
std::string NeedsLine(const Device& d, long needed, const std::string& why = "") {
  return "\t\t*** The program needs " + std::to_string(needed) + Unit(d) + " of program memory, the device " + d.name +
         " has " + std::to_string(d.memory) + why + " ***";
}

Lines Repeated(const std::string& line, long count) { return Lines(static_cast<std::size_t>(count), line); }

void Append(Lines& to, const Lines& lines) { to.insert(to.end(), lines.begin(), lines.end()); }

// "LOOKUP I, [1, 2, ... n], R", 16 entries a line.
Lines LookupOf(int n) {
  Lines lines;
  std::string line = "R = 0 : LOOKUP I, [";
  for (int k = 1; k <= n; ++k) {
    line += std::to_string(k);
    if (k == n) break;
    if (k % 16 == 0) {
      lines.push_back(line + "_");
      line.clear();
    } else {
      line += ", ";
    }
  }
  lines.push_back(line + "], R");
  return lines;
}

}  // namespace

class ProgramSizeTest : public ProgramTest {};

// Straight code up to the last location (on the 12-bit core up to the reset
// vector in the last word) builds, reports the device's whole memory as
// used and runs to its END; one statement more is refused with what it
// needs, and leaves no HEX file.
TEST_F(ProgramSizeTest, ProgramThatFillsMemoryRunsAndOneStatementMoreIsRefused) {
  const std::vector<Device> devices = {{"1QA01", 512, 1}, {"1QP16", 2048, 1}, {"1QB02", 1024, 1},
                                       {"RQN13", 1024, 1}, {"1QN15", 2048, 1}, {"1QC03", 8192, 1},
                                       {"1QD04", 32768, 2}};
  for (const Device& d : devices) {
    auto program = [&](long statements) {
      Lines source = {"DEVICE " + d.name, "DIM CNT AS BYTE"};
      Append(source, Repeated("CNT = CNT + 1", statements));
      source.push_back("END");
      return source;
    };
    // The statements that fill memory, from the size of a build a little
    // smaller: its END lies in the last code page too, where a far jump
    // takes as many words as in the build that fills it.
    const long probe = d.memory / d.unit - 300;
    const long probe_size = ReportedCodeSize(Build(program(probe)));
    ASSERT_GT(probe_size, 0) << d.name;
    const long fitting = probe + (d.memory - probe_size) / d.unit;
    const ProgramRun fits = Run(program(fitting));
    EXPECT_TRUE(fits.Holds({{"CNT", fitting % 256}})) << d.name << " with " << fitting;
    EXPECT_EQ(ReportedCodeSize(fits.build), d.memory) << d.name;
    EXPECT_TRUE(FailsWith(Build(program(fitting + 1)), "ERROR", {NeedsLine(d, d.memory + d.unit)})) << d.name;
  }
}

// A table that would cross a 256-word block starts at the next one, and the
// words it skips are used by nothing. Code after such a table that runs past
// the end of program memory is refused, though the words the program uses
// would fit; the code that ends on the last word builds and runs.
TEST_F(ProgramSizeTest, CodeThatTableAlignmentPushesPastTheEndIsRefused) {
  const std::vector<Device> devices = {
      {"1QB02", 1024, 1}, {"RQN13", 1024, 1}, {"1QN15", 2048, 1}, {"1QC03", 8192, 1}};
  constexpr int kEntries = 200;
  for (const Device& d : devices) {
    // The table would start some 100 words before the last block, and so
    // crosses into it: it moves to its start, and the code after it runs
    // on towards the end.
    const long before = d.memory - 256 - 100 - 40;
    auto program = [&](long after) {
      Lines source = {"DEVICE " + d.name, "DIM CNT AS BYTE", "DIM I AS BYTE", "DIM R AS BYTE",
                      "GOTO START", "FIN:", "END", "START:", "I = 6"};
      Append(source, Repeated("CNT = CNT + 1", before));
      Append(source, LookupOf(kEntries));
      Append(source, Repeated("CNT = CNT + 1", after));
      source.push_back("GOTO FIN");
      return source;
    };
    // Well past the end: the report says where the code ends, and as many
    // statements fewer end it on the last word.
    constexpr long kPast = 100;
    const KitRun past = Build(program(kPast));
    std::smatch reach;
    const Lines report = past.Lines(".TWE");
    ASSERT_EQ(report.size(), 2u) << d.name << "\n" << past.Dump();
    ASSERT_TRUE(std::regex_search(report[1], reach, std::regex("its code reaches address ([0-9]+),")))
        << d.name << "\n" << past.Dump();
    const long fitting = kPast - (std::stol(reach[1]) - (d.memory - 1));
    ASSERT_GT(fitting, 0) << d.name;

    const ProgramRun fits = Run(program(fitting));
    EXPECT_TRUE(fits.Holds({{"CNT", (before + fitting) % 256}, {"R", 7}})) << d.name;
    // Counted, the program uses far fewer words than the device has.
    EXPECT_LT(ReportedCodeSize(fits.build), d.memory - 50) << d.name;
    EXPECT_TRUE(FailsWith(Build(program(fitting + 1)), "ERROR",
                          {NeedsLine(d, d.memory + 1,
                                     " (its code reaches address " + std::to_string(d.memory) +
                                         ", counting the locations left free to keep tables and pages aligned)")}))
        << d.name;
  }
}
