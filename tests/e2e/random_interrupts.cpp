#include "tests/e2e/random_interrupts.h"

#include "tests/e2e/random_output.h"

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>

#include "devices/device_models.h"
#include "tests/sim/peripherals.h"

namespace hunt {
namespace {

bool Core16(const Program& p) {
  const devices::DeviceModel* model = devices::FindDeviceModel(p.device);
  return model && model->core == 16;
}

// What a handler's statements may use: no subroutines, no DATA (whose READ
// pointer the main program owns), no CDATA tables of their own, no
// variables at fixed places.
Features HandlerFeatures(Features f) {
  f.interrupts = f.low_interrupts = false;
  f.gosub = false;
  f.data_read = f.bare_read = f.read_function_index = false;
  f.cread = false;
  f.placed = false;
  // The model's text is the main program's alone.
  f.output = false;
  return f;
}

int Bytes(const Var& v) {
  if (v.alias >= 0) return 0;
  switch (v.kind) {
    case VarKind::Byte:
    case VarKind::Bit: return 1;
    case VarKind::Word: return 2;
    case VarKind::Long: return 3;
    case VarKind::Array:
    case VarKind::Pad: return v.size;
  }
  return 1;
}

void EraseVar(Program& p, int at) {
  RenumberVars(p, [at](int& i) {
    if (i > at) --i;
  });
  p.vars.erase(p.vars.begin() + at);
}

// Moves a variable to another place of the list (RAM is allocated in the
// list's order).
void MoveVar(Program& p, int from, int to) {
  if (from == to) return;
  RenumberVars(p, [from, to](int& i) {
    if (i == from) i = to;
    else if (from < to && i > from && i <= to) --i;
    else if (to < from && i >= to && i < from) ++i;
  });
  const Var v = p.vars[static_cast<size_t>(from)];
  p.vars.erase(p.vars.begin() + from);
  p.vars.insert(p.vars.begin() + to, v);
}

// Takes `bytes` from the padding arrays, the largest first, or as many as
// they hold.
void TakeFromPadding(Program& p, int bytes) {
  int total = 0;
  for (const Var& v : p.vars) total += v.kind == VarKind::Pad ? v.size : 0;
  bytes = std::min(total, bytes);
  while (bytes > 0) {
    int largest = -1;
    for (size_t i = 0; i < p.vars.size(); ++i)
      if (p.vars[i].kind == VarKind::Pad && (largest < 0 || p.vars[i].size > p.vars[static_cast<size_t>(largest)].size))
        largest = static_cast<int>(i);
    Var& pad = p.vars[static_cast<size_t>(largest)];
    const int taken = std::min(bytes, pad.size);
    bytes -= taken;
    pad.size -= taken;
    if (pad.size == 0) EraseVar(p, largest);
  }
}

// Removes the variables nothing names (padding apart).
void DropUnusedVars(Program& p) {
  for (size_t k = p.vars.size(); k-- > 0;) {
    if (p.vars[k].kind == VarKind::Pad) continue;
    bool used = false;
    Program probe = p;
    probe.vars[k].alias = -1;  // its own reference to what it names
    RenumberVars(probe, [&used, k](int& i) {
      if (i == static_cast<int>(k)) used = true;
    });
    if (!used) EraseVar(p, static_cast<int>(k));
  }
}

int RamBytes(const devices::DeviceModel& model) {
  int total = 0;
  for (const devices::RamRange& r : model.ram_banks) total += r.end - r.start + 1;
  return total;
}

// A pass of the handler alone, as a program of the model.
Program PassOf(const Program& p, const Handler& h) {
  Program t = p;
  t.main = h.body;
  t.subs.clear();
  t.handlers.clear();
  t.data.clear();
  t.cdata.clear();
  for (Var& v : t.vars) v.at = -1;
  return t;
}

std::string Label(const Handler& h) { return h.low ? "XIL" : "XIH"; }

// The flag of the handler's interrupt line.
std::string Flag(const Handler& h, bool core16) {
  if (!core16) return "INTF";
  return h.low ? "INT1IF" : "INT0IF";
}

// Adds one handler made from the statements of a program generated for it.
bool AddHandler(Program& p, bool low, std::mt19937_64& rng, const Features& f) {
  const Features hf = HandlerFeatures(f);
  const Program hp = Generate(p.device, rng(), hf);
  if (hp.main.empty() || !Valid(hp, hf)) return false;
  const char prefix = low ? 'L' : 'H';
  const Program before = p;
  Handler h;
  h.low = low;
  const devices::DeviceModel* model = devices::FindDeviceModel(p.device);
  const size_t statements = 1 + rng() % (model && RamBytes(*model) < 128 ? 2 : 3);
  Program body = hp;
  body.main.resize(std::min(statements, hp.main.size()));
  body.subs.clear();
  // The variables its statements use (an alias with the one it names),
  // after the program's, renamed.
  std::vector<bool> used(hp.vars.size(), false);
  Program uses = body;
  for (Var& v : uses.vars) v.alias = -1;
  RenumberVars(uses, [&used](int& i) {
    if (i >= 0) used[static_cast<size_t>(i)] = true;
  });
  for (size_t i = 0; i < hp.vars.size(); ++i)
    if (used[i] && hp.vars[i].alias >= 0) used[static_cast<size_t>(hp.vars[i].alias)] = true;
  std::vector<int> where(hp.vars.size(), -1);
  for (size_t i = 0; i < hp.vars.size(); ++i) {
    if (!used[i]) continue;
    where[i] = static_cast<int>(p.vars.size());
    Var v = hp.vars[i];
    v.name[0] = prefix;
    p.vars.push_back(v);
  }
  RenumberVars(body, [&where](int& i) {
    if (i >= 0) i = where[static_cast<size_t>(i)];
  });
  h.body = body.main;
  int bytes = 2;
  for (size_t i = 0; i < hp.vars.size(); ++i) {
    if (where[i] < 0) continue;
    Var& v = p.vars[static_cast<size_t>(where[i])];
    if (v.alias >= 0) v.alias = where[static_cast<size_t>(v.alias)];
    h.vars.push_back(where[i]);
    bytes += Bytes(v);
  }
  // On a device of little RAM only a handler of few variables fits.
  if (model && RamBytes(*model) < 128 && bytes > 8) {
    p = before;
    return false;
  }
  Var count;
  count.name = std::string(1, prefix) + "CNT";
  count.kind = VarKind::Word;
  count.role = Role::Counter;
  count.init = {0};
  h.count = static_cast<int>(p.vars.size());
  p.vars.push_back(count);
  // The lines fire at random instants, from a few to many per thousand
  // cycles of the program; the high-priority one beside a low-priority
  // handler more seldom, since each of its passes may also break into that
  // handler.
  static const uint32_t kGaps[] = {60, 250, 1000};
  h.max_gap = kGaps[rng() % 3];
  h.seed = rng() % 1000000;
  h.context_save = !Core16(p) && rng() % 3 == 0;
  p.handlers.push_back(h);
  // RAM for its variables and for the bytes it keeps the work variables it
  // changes in: a handler with a few library routines needs 20 or 30, which
  // the smallest devices may not have (such a program is skipped).
  TakeFromPadding(p, bytes + (model && RamBytes(*model) >= 256 ? 56 : 36));
  // Spread over the banks among the program's variables (moving one
  // renumbers the handler's list as every other reference).
  Handler& added = p.handlers.back();
  for (size_t k = 0; k <= added.vars.size(); ++k) {
    const int from = k < added.vars.size() ? added.vars[k] : added.count;
    MoveVar(p, from, static_cast<int>(rng() % p.vars.size()));
  }
  return true;
}

}  // namespace

void AddInterrupts(Program& p, uint64_t seed, const Features& f) {
  if (!f.interrupts) return;
  const devices::DeviceModel* model = devices::FindDeviceModel(p.device);
  if (!model || model->core == 12) return;
  // RSOUT and SEROUT time their bits by counting instructions: a handler's
  // pass inside a character stretches its bits, on the device as here.
  if (p.output_channel == kRsout || p.output_channel == kSerout) return;
  std::mt19937_64 rng(seed * 6364136223846793005ULL + 1013904223ULL);
  if (rng() % 100 >= 60) return;
  // A device of little RAM holds a handler only beside a short main
  // program: the handler's variables and the bytes it keeps the work
  // variables in come on top of the main program's.
  if (RamBytes(*model) < 128) {
    if (p.main.size() > 2) p.main.resize(2);
    DropUnusedVars(p);
  }
  bool added = false;
  for (int attempt = 0; attempt < 6 && !added; ++attempt) added = AddHandler(p, false, rng, f);
  if (!added) return;
  if (model->core == 16 && f.low_interrupts && rng() % 2 == 0 && AddHandler(p, true, rng, f)) {
    // Each pass of the high-priority handler may break into the other one.
    for (Handler& h : p.handlers)
      if (!h.low) h.max_gap *= 4;
  }
}

void RenderInterruptStart(const Program& p, std::vector<std::string>& out) {
  if (p.handlers.empty()) return;
  bool low = false, context_save = false;
  for (const Handler& h : p.handlers) {
    low = low || h.low;
    context_save = context_save || h.context_save;
  }
  const bool core16 = Core16(p);
  for (const Handler& h : p.handlers) {
    out.push_back("' interrupt line " + Flag(h, core16) + (h.low ? " low" : " high") + " gap " +
                  std::to_string(h.max_gap) + " seed " + std::to_string(h.seed));
  }
  if (context_save) out.push_back("DECLARE AUTO_CONTEXT_SAVE = 0");
  out.push_back("ON_INTERRUPT GOTO XIH");
  if (low) out.insert(out.end(), {"ON_LOW_INTERRUPT GOTO XIL", "RCON.7 = 1", "INTCON3 = $08"});
  // GIE (GIEH), GIEL where a low-priority handler is, and the INT pin.
  out.push_back(low ? "INTCON = $D0" : "INTCON = $90");
}

void RenderHandlers(const Program& p, std::vector<std::string>& out,
                    const std::function<void(const std::vector<Stmt>&)>& block) {
  const bool core16 = Core16(p);
  for (const Handler& h : p.handlers) {
    out.push_back(Label(h) + ":");
    if (h.context_save) out.push_back("  CONTEXT SAVE");
    for (const int i : h.vars) {
      const Var& v = p.vars[static_cast<size_t>(i)];
      if (v.alias >= 0) continue;
      if (v.kind == VarKind::Array) {
        for (int e = 0; e < v.size; ++e)
          out.push_back("  " + v.name + "[" + std::to_string(e) + "] = " + std::to_string(v.init[static_cast<size_t>(e)]));
      } else {
        out.push_back("  " + v.name + " = " + std::to_string(v.init[0]));
      }
    }
    block(h.body);
    const std::string count = p.vars[static_cast<size_t>(h.count)].name;
    out.push_back("  " + count + " = " + count + " + 1");
    out.push_back(h.low ? "  INTCON3.0 = 0" : "  INTCON.1 = 0");
    out.push_back(core16 ? "  RETFIE" : "  CONTEXT RESTORE");
  }
}

namespace {

struct LineSpec {
  std::string flag;
  bool low;
  uint32_t max_gap;
  uint64_t seed;
};

void AttachLines(const std::vector<LineSpec>& lines, RunOptions& options) {
  if (lines.empty()) return;
  const std::function<void(sim::Chip&)> earlier = options.setup;
  options.setup = [lines, earlier](sim::Chip& chip) {
    if (earlier) earlier(chip);
    for (const LineSpec& l : lines)
      // The handlers may be long (a DIG of digit 254 divides 254 times):
      // the program keeps its share of the cycles however short the gap.
      chip.Attach(std::make_unique<sim::InterruptSource>(chip, l.flag, l.low, l.max_gap, l.seed, true));
  };
}

}  // namespace

void AddInterruptLines(const Program& p, RunOptions& options) {
  // The handlers' passes come on top of the main program's cycles.
  if (!p.handlers.empty()) options.max_cycles *= 4;
  std::vector<LineSpec> lines;
  for (const Handler& h : p.handlers) lines.push_back({Flag(h, Core16(p)), h.low, h.max_gap, h.seed});
  AttachLines(lines, options);
}

void AddInterruptLines(const std::vector<std::string>& source, RunOptions& options) {
  std::vector<LineSpec> lines;
  for (const std::string& line : source) {
    std::istringstream in(line);
    std::string quote, interrupt, word, flag, priority, gap_word, seed_word;
    LineSpec l;
    if (in >> quote >> interrupt >> word >> flag >> priority >> gap_word >> l.max_gap >> seed_word >> l.seed &&
        quote == "'" && interrupt == "interrupt" && word == "line") {
      l.flag = flag;
      l.low = priority == "low";
      lines.push_back(l);
    }
  }
  AttachLines(lines, options);
}

bool ExpectHandlers(const Program& p, const ProgramRun& run, std::vector<std::pair<std::string, long>>& values) {
  if (!run.chip) return true;
  auto set = [&values](const std::string& name, long value) {
    for (auto& [n, v] : values)
      if (n == name) v = value;
  };
  for (const Handler& h : p.handlers) {
    long passes = 0;
    for (const sim::Chip::TakenInterrupt& t : run.chip->Interrupts()) passes += t.low == h.low ? 1 : 0;
    set(p.vars[static_cast<size_t>(h.count)].name, passes & 0xFFFF);
    if (passes == 0) continue;  // the starting values stand
    const std::optional<std::map<std::string, long>> after = Model(PassOf(p, h));
    if (!after) return false;
    for (const int i : h.vars) {
      const Var& v = p.vars[static_cast<size_t>(i)];
      if (v.alias >= 0) continue;
      for (const auto& [name, value] : *after)
        if (name == v.name || name.rfind(v.name + "#", 0) == 0) set(name, value);
    }
  }
  return true;
}

bool ValidInterrupts(const Program& p, const Features& f) {
  if (p.handlers.empty()) return true;
  const devices::DeviceModel* model = devices::FindDeviceModel(p.device);
  if (!f.interrupts || !model || model->core == 12) return false;
  int high = 0, low = 0;
  for (const Handler& h : p.handlers) {
    (h.low ? low : high) += 1;
    if (h.low && (!f.low_interrupts || model->core != 16)) return false;
    if (h.context_save && model->core == 16) return false;
    if (h.count < 0 || h.count >= static_cast<int>(p.vars.size())) return false;
    if (!Valid(PassOf(p, h), HandlerFeatures(f))) return false;
  }
  return high == 1 && low <= 1;
}

std::vector<Program> SmallerHandlers(const Program& p) {
  std::vector<Program> out;
  if (p.handlers.empty()) return out;
  Program none = p;
  none.handlers.clear();
  out.push_back(std::move(none));
  if (p.handlers.size() > 1) {
    Program high = p;
    high.handlers.erase(std::remove_if(high.handlers.begin(), high.handlers.end(), [](const Handler& h) { return h.low; }),
                        high.handlers.end());
    out.push_back(std::move(high));
  }
  for (size_t k = 0; k < p.handlers.size(); ++k) {
    const Handler& h = p.handlers[k];
    std::vector<bool> used(p.vars.size(), false);
    Program body = p;
    body.main = h.body;
    body.subs.clear();
    body.handlers.clear();
    for (Var& v : body.vars) v.alias = -1;
    RenumberVars(body, [&used](int& i) {
      if (i >= 0) used[static_cast<size_t>(i)] = true;
    });
    for (const int i : h.vars) {
      const Var& v = p.vars[static_cast<size_t>(i)];
      if (used[static_cast<size_t>(i)] || (v.alias >= 0 && used[static_cast<size_t>(v.alias)])) continue;
      bool named = false;  // by an alias the handler keeps
      for (const int j : h.vars) named = named || (p.vars[static_cast<size_t>(j)].alias == i && used[static_cast<size_t>(j)]);
      if (named) continue;
      Program q = p;
      std::vector<int>& vars = q.handlers[k].vars;
      vars.erase(std::find(vars.begin(), vars.end(), i));
      out.push_back(std::move(q));
    }
  }
  return out;
}

}  // namespace hunt
