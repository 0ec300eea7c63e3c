// The long random-program hunt: generates programs from a seed on, runs
// each through the kit and the simulator and compares it with the model,
// until a time limit; every disagreement is shrunk and written to a file.
//
//   TWV_HUNT_SECONDS  how long to hunt (default 600)
//   TWV_HUNT_SEED     the first seed (default: the time of day)
//   TWV_HUNT_DEVICE   one device or "all" (default), taken in turn
//   TWV_HUNT_FEATURES "all" (default), "suite", then name=0/1 items, e.g.
//                     "suite,unary_minus=1"
//   TWV_HUNT_OUT      folder for the shrunk programs (default: current folder)
//   TWV_HUNT_SHOW     a seed: print that one program (on TWV_HUNT_DEVICE) and
//                     what its run gave, and stop
//   TWV_HUNT_RUN      a BASIC file (a program the hunt wrote, say): build and
//                     run it, print the run's report, and stop
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/random_interrupts.h"
#include "tests/e2e/random_program.h"
#include "tests/e2e/random_values.h"
#include "tests/e2e/random_written.h"

namespace {

std::string Env(const char* name, const std::string& fallback) {
  const char* text = std::getenv(name);
  return text && *text ? text : fallback;
}

class RandomHunt : public ProgramTest {};

}  // namespace

TEST_F(RandomHunt, Hunt) {
  const long seconds = std::stol(Env("TWV_HUNT_SECONDS", "600"));
  const uint64_t first_seed = std::stoull(Env("TWV_HUNT_SEED", std::to_string(std::time(nullptr))));
  const std::string device_text = Env("TWV_HUNT_DEVICE", "all");
  std::string error;
  const hunt::Features features = hunt::ParseFeatures(Env("TWV_HUNT_FEATURES", "all"), hunt::AllFeatures(), &error);
  ASSERT_TRUE(error.empty()) << error;
  const std::filesystem::path out = Env("TWV_HUNT_OUT", ".");
  std::filesystem::create_directories(out);
  const std::vector<std::string> devices =
      device_text == "all" ? hunt::HuntDevices() : std::vector<std::string>{device_text};

  const std::string file = Env("TWV_HUNT_RUN", "");
  if (!file.empty()) {
    const std::optional<hunt::HuntFile> read = hunt::ReadHuntFile(file);
    ASSERT_TRUE(read.has_value()) << file << " cannot be read";
    ASSERT_FALSE(read->source.empty()) << "no program in " << file;
    RunOptions options;
    hunt::AddInterruptLines(read->lines, options);
    hunt::AttachValueDevices(read->lines, options);
    const ProgramRun run = Run(read->source, options);
    std::cout << run.Report() << "\n";
    if (run.chip && !run.chip->Interrupts().empty()) {
      std::cout << run.chip->Interrupts().size() << " interrupts, line events served: "
                << hunt::ServedLineEvents(run, false, true) << "\n";
    }
    return;
  }
  const std::string show = Env("TWV_HUNT_SHOW", "");
  if (!show.empty()) {
    const hunt::Program p = hunt::Generate(devices.front(), std::stoull(show), features);
    for (const std::string& line : hunt::Render(p)) std::cout << line << "\n";
    bool ends_with_its_code = false;
    if (p.written_forms != 0) {
      std::cout << "--- written form\n";
      for (const std::string& line : hunt::RenderWritten(p, ends_with_its_code)) std::cout << line << "\n";
    }
    const hunt::Verdict v = hunt::Check(*this, p);
    std::cout << (v.kind == hunt::Verdict::Kind::Agree      ? "agrees with the model"
                  : v.kind == hunt::Verdict::Kind::Skipped ? "skipped (" + v.what + ")"
                                                           : "disagrees (" + v.what + ")\n" + v.details)
              << "\n";
    return;
  }
  std::cout << "hunting from seed " << first_seed << " for " << seconds << " s on " << device_text << " with "
            << hunt::DescribeFeatures(features) << "\n";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  long programs = 0, skipped = 0, unfit = 0, found = 0;
  std::set<std::string> seen;  // shrunk sources already written
  for (uint64_t seed = first_seed; std::chrono::steady_clock::now() < end; ++seed) {
    const std::string& device = devices[seed % devices.size()];
    const hunt::Program p = hunt::Generate(device, seed, features);
    if (!hunt::Valid(p, features)) continue;
    ++programs;
    const hunt::Verdict v = hunt::Check(*this, p);
    if (v.kind == hunt::Verdict::Kind::Skipped) ++(v.what == "retfie 1" ? unfit : skipped);
    if (v.kind != hunt::Verdict::Kind::Disagree) continue;
    ++found;
    // A program that spends its cycle budget costs a whole budget for every
    // smaller one that still does: fewer of those.
    const hunt::Program small = hunt::Shrink(*this, p, features, v.what == "cycles" ? 60 : 200);
    std::string text;
    for (const std::string& line : hunt::Render(small)) text += line + "\n";
    if (!seen.insert(text).second) continue;
    const hunt::Verdict again = hunt::Check(*this, small);
    const std::filesystem::path file = out / ("hunt_" + device + "_" + std::to_string(seed) + ".bas");
    std::ofstream(file) << text << "' " << v.what << "\n"
                        << "'   " << [&] {
                             std::string details = again.details;
                             for (size_t at = details.find('\n'); at != std::string::npos; at = details.find('\n', at + 5))
                               details.replace(at, 1, "\n'   ");
                             return details;
                           }() << "\n";
    std::string forms;  // the handlers' further forms, forms of constants and values it has, after shrinking
    for (const std::string& form : hunt::HandlerFormsOf(small)) forms += " " + form;
    for (const std::string& form : hunt::ConstantFormsOf(small)) forms += " " + form;
    for (const std::string& form : hunt::ValueFormsOf(small)) forms += " " + form;
    std::cout << "seed " << seed << " on " << device << " disagrees (" << v.what << "):" << forms << " " << file.string()
              << std::endl;  // seen while the hunt goes on
  }
  std::cout << programs << " programs, " << skipped << " skipped as too large, " << found << " disagreements, "
            << seen.size() << " distinct after shrinking";
  // A handler ending in retfie 1 whose entry keeps work variables.
  if (unfit > 0) std::cout << ", " << unfit << " skipped as their retfie 1 leaves what the entry kept";
  std::cout << "\n";
}
