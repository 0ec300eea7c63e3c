#pragma once
// Compiling a BASIC program with the real kit and running its HEX image on
// the simulated chip, so a test can check what the program computes.
//
//   class LcdTest : public ProgramTest {};
//   TEST_F(LcdTest, Something) {
//     const ProgramRun run = Run({"DEVICE 1QB02", "DIM A AS BYTE", "A = 2 + 3", "END"});
//     EXPECT_TRUE(run.Holds({{"A", 5}}));                 // ran to END, A is 5
//     run.chip->ports().Changes('B', 0);                 // pins, UART bytes, EEPROM ...
//     const ProgramRun part = Run(source, {.until = "HALFWAY"});
//   }
//
// A failed check prints the source, where and why the program stopped with
// the listing line there, and every variable's value.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/kit_run.h"
#include "tests/sim/chip.h"
#include "tests/sim/peripherals.h"

struct RunOptions {
  // Where to stop: a label of the program, or (empty) the loop END compiles to.
  std::string until = {};
  uint64_t max_cycles = 5'000'000;
  // A program without END ends where its code does: without an END loop
  // (and `until`) the run stops on the first word the image never set right
  // after a word it did set, and that counts as reaching the end.
  bool may_run_off_its_end = false;
  // Called after the image is loaded and before it runs: input levels, A/D
  // values, a smaller watchdog period ...
  std::function<void(sim::Chip&)> setup = {};
};

struct ProgramRun {
  KitRun build;
  std::vector<std::string> source;
  std::string device;
  std::unique_ptr<sim::Chip> chip;  // null when there was nothing to run
  std::string problem;              // why it could not run ("" when it ran)
  sim::RunResult result;
  std::vector<uint32_t> stop_at;

  // Ran to its stop address.
  bool Finished() const { return chip && problem.empty() && result.Reached(); }
  // A variable by its BASIC name: a byte, a word (NAME, NAMEH) or a long
  // (also NAMEHH) as the equates have it, or a bit; nullopt when unknown.
  std::optional<long> Value(const std::string& name) const;
  // Finished, no watchdog reset on the way, every jump to a label of the
  // program arrived in bank 0, and every variable as expected.
  ::testing::AssertionResult Holds(const std::vector<std::pair<std::string, long>>& expected) const;
  // No write went to an address where the device has no RAM or register.
  ::testing::AssertionResult WroteOnlyMappedRam() const;
  // Source, stop, listing line, stack, watchdog, stray writes, variables.
  std::string Report() const;

 private:
  friend ProgramRun RunBuiltProgram(KitRun build, const std::vector<std::string>& source, const RunOptions& options);
  std::optional<long> Address(const std::string& name) const;
  std::string BankedArrivalsText() const;
  std::map<uint32_t, std::string> labels_;           // the program's labels by address
  std::map<std::string, long> ram_;                   // equates, names in upper case
  std::map<std::string, std::pair<long, int>> bits_;  // bit variables: address and bit
};

// A source: the DEVICE line, then the body.
std::vector<std::string> ProgramOn(const std::string& device, const std::vector<std::string>& body);
// The lines of the parts, one after the other.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts);

// A list statement written over several source lines: "head[" items "]"
// tail, `per_line` items a line, each line but the last ending in '_' (the
// list goes on at the start of the next).
std::vector<std::string> ContinuedList(const std::string& head, const std::vector<std::string>& items,
                                       std::size_t per_line, const std::string& tail);

// Builds the source (its first line names the device) and runs it.
ProgramRun RunProgram(KitTest& test, const std::vector<std::string>& source, const RunOptions& options = {});
// Runs the build of the source; for a setup that needs the build's labels
// or variables before the run starts.
ProgramRun RunBuiltProgram(KitRun build, const std::vector<std::string>& source, const RunOptions& options = {});

// The cycles the program spends from its label BEFORE to its label AFTER
// (two runs, each of at most `max_cycles`); -1, with a failure reported as
// `what`, when a run does not reach its label.
long CyclesFromBeforeToAfter(KitTest& test, const std::vector<std::string>& source, const std::string& what,
                             uint64_t max_cycles);

// The lengths in cycles of the high pulses the chip drives on the pin, in
// order, and of the first of them (-1 when there is none).
std::vector<long> HighPulseLengths(const ProgramRun& run, char port, int bit);
long FirstHighPulse(const ProgramRun& run, char port, int bit);

// A stretch of the pin's toggles without a pause longer than the gap that
// splits bursts.
struct Burst {
  std::vector<uint64_t> edges;  // cycles of the toggles
  std::vector<bool> levels;     // the level each toggle set
  uint64_t Start() const { return edges.front(); }
  uint64_t End() const { return edges.back(); }
};

// The toggles of an output pin: the change that makes the pin an output is
// not one.
std::vector<Burst> Bursts(const ProgramRun& run, char port, int bit, uint64_t gap);

class ProgramTest : public KitTest {
 protected:
  ProgramRun Run(const std::vector<std::string>& source, const RunOptions& options = {}) {
    return RunProgram(*this, source, options);
  }
};
