/*
 * Turns short assembler texts into a loaded simulated chip and checks single instruction cases on
 * it. RunRow completes the code with its start and stop labels and indents it, Assemble runs the
 * assembler in a temporary folder and loads the HEX, and the labels from the listing give the run
 * its first and last address. Set and Get translate state names into chip calls, one before the
 * run and the other after it. Errors travel as text in Snippet until RunRow makes them a test
 * failure.
 */
#include "tests/sim/snippet.h"

#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "platform/process.h"
#include "platform/text_file.h"
#include "tests/sim/listing.h"
#include "tests/sim/peripherals.h"

namespace fs = std::filesystem;

namespace simtest {

// The keys are in upper case, so a name is found however its letters are cased; an unknown name
// gives 0xFFFFFFFF rather than an address.
uint32_t Snippet::Label(const std::string& name) const {
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto it = labels.find(upper);
  return it == labels.end() ? 0xFFFFFFFFu : it->second;
}

Snippet Assemble(const std::string& device, const std::string& code) {
  Snippet s;
  const devices::DeviceModel* model = devices::FindDeviceModel(device);
  if (model == nullptr) {
    s.error = "unknown device " + device;
    return s;
  }
  std::string pattern = (fs::temp_directory_path() / "twv_sim_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    s.error = "no temporary folder";
    return s;
  }
  const fs::path dir = pattern;
  std::vector<std::string> lines = {"\tLIST P=" + device};
  // The <= lets code that is empty or ends in a newline yield one last empty line. A missing
  // newline is cut to size(), which then moves from past the end and stops the loop.
  for (size_t from = 0; from <= code.size();) {
    const size_t end = std::min(code.find('\n', from), code.size());
    lines.push_back(code.substr(from, end - from));
    from = end + 1;
  }
  lines.push_back("\tEND");
  platform::WriteTextLines(dir / "SNIP.ASM", lines);
  ::setenv("TWV_HEADLESS", "1", 1);
  const char* format = model->core == 16 ? "/aINHX32" : "/aINHX8M";
  const platform::ProcessResult run =
      platform::RunAndWait(VORNEWIN_PATH, {format, "/e+", "/l+", "/x-", "/w2", "/c-", "/m-", "/q", "SNIP.ASM"}, dir);
  const auto hex = platform::ReadTextLines(dir / "SNIP.HEX");
  // A HEX file must exist as well as a good exit status; otherwise the chip stays null and the
  // lines of SNIP.ERR, if there are any, join the error.
  if (!run.Succeeded() || !hex) {
    s.error = "assembly failed:";
    for (const std::string& e : platform::ReadTextLines(dir / "SNIP.ERR").value_or(std::vector<std::string>{}))
      s.error += "\n  " + e;
  } else {
    s.chip = std::make_unique<sim::Chip>(*model);
    // A load error lands here while chip is already set, so callers have to test error and not
    // just the pointer.
    s.error = s.chip->LoadHex(*hex);
    s.labels = sim::ListingSymbols(platform::ReadTextLines(dir / "SNIP.LST").value_or(std::vector<std::string>{}));
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return s;
}

}  // namespace simtest

namespace simtest {
namespace {

// Gives -1 for whatever is not a STATUS flag on this core: OV and N count only on the 16-bit core,
// PD and TO only on the others.
int FlagBit(int core, const std::string& name) {
  if (name == "C") return sim::kC;
  if (name == "DC") return sim::kDC;
  if (name == "Z") return sim::kZ;
  if (core == 16) return name == "OV" ? sim::kOV : name == "N" ? sim::kN : -1;
  return name == "PD" ? sim::kPD : name == "TO" ? sim::kTO : -1;
}

int StatusAddress(const sim::Chip& chip) { return chip.core() == 16 ? 0xFD8 : 3; }

// The data address a name or number stands for; -1 when it names none.
int AddressOf(const sim::Chip& chip, const std::string& what) {
  const int named = chip.RegisterAddress(what);
  if (named >= 0) return named;
  if (what.empty() || !std::isdigit(static_cast<unsigned char>(what[0]))) return -1;
  // Base 0 goes by the prefix: "0x20" and "32" both give 32, while a leading zero means octal, so
  // "040" is 32 as well.
  return static_cast<int>(std::stol(what, nullptr, 0));
}

// "eeprom:5", "adc:1", "pin:B7": a peripheral's state, by its index.
std::optional<int> Indexed(const std::string& what, const char* kind) {
  const std::string prefix = std::string(kind) + ":";
  if (what.rfind(prefix, 0) != 0) return std::nullopt;
  // A pin's port letter is stepped over: for "pin:B7" the prefix takes 4 characters, the B one
  // more, and stoi reads 7. Callers take the letter from what[4].
  return std::stoi(what.substr(prefix.size() + (what.rfind("pin:", 0) == 0 ? 1 : 0)));
}

void Set(sim::Chip& chip, const Value& v) {
  const int flag = FlagBit(chip.core(), v.what);
  if (const auto cell = Indexed(v.what, "eeprom")) {
    chip.eeprom().SetData(*cell, static_cast<uint8_t>(v.value));
  } else if (const auto channel = Indexed(v.what, "adc")) {
    chip.adc().SetValue(*channel, v.value);
  } else if (const auto bit = Indexed(v.what, "pin")) {
    chip.ports().SetInput(v.what[4], *bit, v.value != 0);
  } else if (v.what == "W") {
    chip.SetW(static_cast<uint8_t>(v.value));
  } else if (flag >= 0) {
    const uint8_t s = chip.Peek(StatusAddress(chip));
    chip.Poke(StatusAddress(chip), static_cast<uint8_t>(v.value ? s | (1 << flag) : s & ~(1 << flag)));
  } else {
    chip.Poke(AddressOf(chip, v.what), static_cast<uint8_t>(v.value));
  }
}

std::optional<int> Get(sim::Chip& chip, const std::string& what) {
  const int flag = FlagBit(chip.core(), what);
  if (what == "W") return chip.W();
  if (flag >= 0) return (chip.Status() >> flag) & 1;
  if (what == "depth") return chip.StackDepth();
  if (const auto cell = Indexed(what, "eeprom")) return chip.eeprom().Data(*cell);
  if (const auto bit = Indexed(what, "pin")) return chip.ports().Level(what[4], *bit) ? 1 : 0;
  if (what == "OPTION") return chip.Option();
  // On the 12-bit core the direction registers have no data address, so they are read from the
  // ports before AddressOf is tried.
  if (chip.core() == 12 && what.size() == 5 && what.rfind("TRIS", 0) == 0) return chip.ports().Tris(what[4]);
  const int address = AddressOf(chip, what);
  if (address < 0) return std::nullopt;
  return chip.Peek(address);
}

std::string Hex(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

bool HasLabel(const std::string& code, const std::string& label) {
  for (size_t from = 0; from <= code.size();) {
    const size_t end = std::min(code.find('\n', from), code.size());
    // The whole line has to match, so "goto stop" or an indented label does not count.
    if (code.compare(from, end - from, label) == 0) return true;
    from = end + 1;
  }
  return false;
}

}  // namespace

::testing::AssertionResult RunRow(const std::string& device, const Row& row) {
  std::string code = row.code;
  if (!HasLabel(code, "start")) code = "start\n" + code;
  if (!HasLabel(code, "stop")) code += "\nstop\n\tnop";
  // Instruction lines may be written without their leading blank.
  std::string text;
  for (size_t from = 0; from <= code.size();) {
    const size_t end = std::min(code.find('\n', from), code.size());
    const std::string line = code.substr(from, end - from);
    // The assembler takes text in column one for a label, so "movlw 5" gets a tab, while "loop:"
    // stays in place and loses its colon.
    const bool label = line == "start" || line == "stop" || (!line.empty() && line.back() == ':');
    text += (label || line.empty() || line[0] == ' ' || line[0] == '\t' ? "" : "\t") +
            (label && line.back() == ':' ? line.substr(0, line.size() - 1) : line) + "\n";
    from = end + 1;
  }
  const Snippet s = Assemble(device, text);
  auto failure = [&] { return ::testing::AssertionFailure() << "[" << row.name << " on " << device << "] "; };
  if (!s.error.empty() || !s.chip) return failure() << s.error << "\n" << text;
  sim::Chip& chip = *s.chip;
  for (const Value& v : row.before) Set(chip, v);
  chip.SetPc(s.Label("start"));
  const sim::RunResult r = chip.Run(1000, {s.Label("stop")});
  if (!r.Reached()) return failure() << r.Describe() << " (stop is 0x" << std::hex << s.Label("stop") << ")\n" << text;
  std::string wrong;
  for (const Value& v : row.after) {
    const std::optional<int> got = Get(chip, v.what);
    if (!got) wrong += "  " + v.what + ": no such state\n";
    else if (*got != v.value) wrong += "  " + v.what + ": expected " + Hex(v.value) + ", got " + Hex(*got) + "\n";
  }
  if (row.cycles >= 0 && static_cast<uint64_t>(row.cycles) != r.cycles)
    wrong += "  cycles: expected " + std::to_string(row.cycles) + ", got " + std::to_string(r.cycles) + "\n";
  if (!wrong.empty()) return failure() << "\n" << wrong << "code:\n" << text;
  return ::testing::AssertionSuccess();
}

}  // namespace simtest
