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

// How a handler reaches the statements of one of its calls.
enum CallForm {
  kAsmCall,     // `call` in an ASM block
  kAtCall,      // `call` on an '@' line
  kAsmGoto,     // `goto` out of an ASM block; the statements GOTO back
  kMacroAt,     // a macro whose body is an '@' line with `call`
  kMacroAsm,    // a macro whose body is an ASM block with `call`
  kMacroGosub,  // a macro whose body is a GOSUB
  kCallForms
};

bool IsMacro(int form) { return form >= kMacroAt; }

// The passes the main program waits for at its end where a handler's form
// shows its fault only from the second pass on.
constexpr long kWaitedPasses = 3;

// What a handler does to INTCON besides clearing its flag (Handler::intcon).
enum IntconForm {
  kIntconWhole = 1,  // writes INTCON whole: in place of clearing its flag, or (low) after it
  kGieEarly = 2,     // high priority: sets GIE (GIEH) before its return
  kHoldGieh = 3,     // low priority: clears GIEH first and sets it again before its return
};

const devices::DeviceModel* ModelOf(const Program& p) { return devices::FindDeviceModel(p.device); }

bool Core16(const Program& p) {
  const devices::DeviceModel* model = ModelOf(p);
  return model && model->core == 16;
}

// A high-priority handler that sets GIEH before its return: its RETFIE then
// sets GIEL too, so a pass of it inside the low-priority handler would let
// that one break into itself. Such a program has no line raise the
// low-priority handler.
bool SetsGieh(const Handler& h) { return !h.low && (h.intcon == kIntconWhole || h.intcon == kGieEarly); }

// What a handler's statements may use: no subroutines, no DATA (whose READ
// pointer the main program owns), no CDATA tables of their own, no
// variables at fixed places; a polled handler no BRANCH, whose landing
// blocks in other code pages stand after ENABLE, where a poll would run
// the handler again from inside it.
Features HandlerFeatures(Features f, bool polled) {
  if (polled) f.branch = false;
  f.interrupts = f.low_interrupts = false;
  f.gosub = false;
  f.data_read = f.bare_read = f.read_function_index = false;
  f.cread = false;
  f.placed = f.placed_at_edges = false;
  // The model's text is the main program's alone.
  f.output = false;
  // The memory writes share their address registers with the main program;
  // a timed delay would stall the program for its length at every pass.
  f.word_operator_values = f.signed_delay_counts = false;
  // The program's constants are declared by the main program, which alone
  // writes the EEPROM and program memory.
  f.named_constant_items = f.eeprom_writes = f.code_writes = f.named_constant_output = f.wide_dig = false;
  // So are the value forms' (and their pins and devices).
  f.signed_for_starts = f.signed_name_operands = f.shift_values = f.timed_pulses = false;
  return f;
}

// The same for checking a pass: the output statements a handler sends on
// its own output.
Features PassFeatures(const Features& f, const Handler& h) {
  Features hf = HandlerFeatures(f, h.polled);
  hf.output = f.handler_output && h.output_channel >= 0;
  return hf;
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

// Where a call stands: before the body's statement at that place (the
// body may have lost statements while shrinking).
size_t PlaceOf(const Handler& h, const HandlerCall& c) { return std::min(c.at, h.body.size()); }

// A handler's statements in the order a pass runs them: its body with the
// statements of its calls at their places.
std::vector<Stmt> PassStatements(const Handler& h) {
  std::vector<Stmt> out;
  for (size_t i = 0; i <= h.body.size(); ++i) {
    for (const HandlerCall& c : h.calls)
      if (c.used && PlaceOf(h, c) == i) out.insert(out.end(), c.body.begin(), c.body.end());
    if (i < h.body.size()) out.push_back(h.body[i]);
  }
  return out;
}

// A pass of the handler alone, as a program of the model.
Program PassOf(const Program& p, const Handler& h) {
  Program t = p;
  t.main = PassStatements(h);
  t.subs.clear();
  t.handlers.clear();
  t.data.clear();
  t.data_layout = 0;
  t.cdata.clear();
  t.memory.clear();
  t.output_channel = h.output_channel;
  for (Var& v : t.vars) v.at = -1;
  return t;
}

std::string Label(const Handler& h) { return h.low ? "XIL" : "XIH"; }

// The labels of a handler's call k: 'S' its subroutine, 'J' the statements
// a goto lands on, 'B' the place they jump back to, 'M' the macro, 'A' the
// place of an '@' line's call.
std::string CallLabel(const Handler& h, char kind, size_t k) { return Label(h) + kind + std::to_string(k); }
// The label after the last of a handler's subroutines: where its code ends.
std::string EndLabel(const Handler& h) { return Label(h) + 'Z'; }
// A call or jump written in assembler (in an ASM block, on an '@' line or in
// a macro's body), which carries no page bits.
bool HasInlineJumps(const Handler& h) {
  for (const HandlerCall& c : h.calls)
    if (c.form != kMacroGosub) return true;
  return false;
}

// The flag of the handler's interrupt line.
std::string Flag(const Handler& h, bool core16) {
  if (!core16) return "INTF";
  return h.low ? "INT1IF" : "INT0IF";
}

// A polled handler with priorities takes the interrupts of both.
long Passes(const ProgramRun& run, const Handler& h) { return ServedLineEvents(run, h.low, h.priorities); }

// The line of the low priority beside a polled handler's (polled_priorities).
std::string PriorityLineComment(const Handler& h) {
  return "' interrupt line INT1IF low gap " + std::to_string(h.max_gap) + " seed " + std::to_string(h.seed + 1);
}

// Adds one handler made from the statements of a program generated for it.
bool AddHandler(Program& p, bool low, bool polled, std::mt19937_64& rng, const Features& f) {
  const Features hf = HandlerFeatures(f, polled);
  const Program hp = Generate(p.device, rng(), hf);
  if (hp.main.empty() || !Valid(hp, hf)) return false;
  const char prefix = low ? 'L' : 'H';
  const Program before = p;
  Handler h;
  h.low = low;
  h.polled = polled;
  const devices::DeviceModel* model = ModelOf(p);
  size_t statements = 1 + rng() % (model && RamBytes(*model) < 128 ? 2 : 3);
  // Statements reached from inline assembler or through a macro, beside
  // few of the body's own.
  std::vector<int> forms;
  if (f.handler_asm_calls) forms.insert(forms.end(), {kAsmCall, kAsmCall, kAtCall, kAsmGoto, kAsmGoto});
  if (f.handler_macros) forms.insert(forms.end(), {kMacroAt, kMacroAsm, kMacroGosub});
  std::vector<size_t> call_sizes;
  if (!forms.empty() && rng() % 2 == 0) {
    statements = rng() % 2;
    const size_t calls = 1 + rng() % 2;
    for (size_t k = 0; k < calls; ++k) call_sizes.push_back(1 + rng() % 2);
  }
  size_t total = statements;
  for (const size_t n : call_sizes) total += n;
  Program body = hp;
  body.main.resize(std::min(total, hp.main.size()));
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
  const std::vector<Stmt>& all = body.main;
  size_t next = std::min(statements, all.size());
  h.body.assign(all.begin(), all.begin() + static_cast<long>(next));
  for (const size_t n : call_sizes) {
    if (next >= all.size()) break;
    HandlerCall c;
    c.form = forms[rng() % forms.size()];
    c.at = rng() % (h.body.size() + 1);
    const size_t end = std::min(all.size(), next + n);
    c.body.assign(all.begin() + static_cast<long>(next), all.begin() + static_cast<long>(end));
    next = end;
    h.calls.push_back(c);
  }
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
  h.context_save = !polled && !Core16(p) && rng() % 3 == 0;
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

Expr Constant(long v) {
  Expr e;
  e.type = Expr::Type::Const;
  e.value = v;
  return e;
}

// Output statements on the handler's own output, over its own variables
// and numbers.
void AddOutputStatements(Program& p, Handler& h, std::mt19937_64& rng, const Features& f) {
  std::vector<int> scalars;
  for (const int i : h.vars) {
    const Var& v = p.vars[static_cast<size_t>(i)];
    if (v.alias < 0 && (v.kind == VarKind::Byte || v.kind == VarKind::Word || v.kind == VarKind::Bit)) scalars.push_back(i);
  }
  auto pick = [&rng](int n) { return n <= 1 ? 0 : static_cast<int>(rng() % static_cast<uint64_t>(n)); };
  auto leaf = [&](bool bit) {
    std::vector<int> choices;
    for (const int i : scalars)
      if (bit || p.vars[static_cast<size_t>(i)].kind != VarKind::Bit) choices.push_back(i);
    if (choices.empty() || pick(3) == 0) return Constant(pick(4) == 0 ? pick(65536) : pick(300));
    Expr e;
    e.type = Expr::Type::Ref;
    e.var = choices[static_cast<size_t>(pick(static_cast<int>(choices.size())))];
    return e;
  };
  OutputMakers make;
  make.pick = pick;
  make.leaf = leaf;
  make.function = []() -> std::optional<Expr> { return std::nullopt; };
  make.expression = [&](int ops) {
    static const Op kOps[] = {Op::Add, Op::Sub, Op::Xor, Op::Mul, Op::And, Op::Or};
    Expr e = leaf(false);
    for (int k = 0; k < ops; ++k) {
      Expr b;
      b.type = Expr::Type::Binary;
      b.op = kOps[pick(6)];
      b.kids = {e, leaf(false)};
      e = b;
    }
    return e;
  };
  Program own = p;
  own.output_channel = h.output_channel;
  const int count = 1 + pick(2);
  bool sent = false;
  for (int k = 0; k < count; ++k) {
    Stmt s = MakeOutputStatement(own, f, make);
    s.channel = h.output_channel;
    // STR of an array of the main program's would send what it holds just then.
    s.items.erase(std::remove_if(s.items.begin(), s.items.end(),
                                 [&h](const OutputItem& item) {
                                   return item.kind == OutputItem::Kind::Str &&
                                          std::find(h.vars.begin(), h.vars.end(), item.var) == h.vars.end();
                                 }),
                  s.items.end());
    if (s.items.empty()) continue;
    h.body.insert(h.body.begin() + pick(static_cast<int>(h.body.size()) + 1), s);
    sent = true;
  }
  // A handler none of whose statements was kept sends nothing: it has no
  // output of its own.
  if (!sent) h.output_channel = -1;
}

// The handler READs one entry a pass from a DATA table of its own (the
// main program, made without one, reads nothing).
void AddRead(Program& p, Handler& h, std::mt19937_64& rng) {
  const int entries = 2 + static_cast<int>(rng() % 7);
  for (int k = 0; k < entries; ++k) {
    TableEntry t;
    t.value = static_cast<long>(rng() % 256);
    p.data.push_back(t);
  }
  const char prefix = h.low ? 'L' : 'H';
  auto add = [&](const char* name, VarKind kind) {
    Var v;
    v.name = std::string(1, prefix) + name;
    v.kind = kind;
    v.role = Role::Counter;
    v.init = {0};
    p.vars.push_back(v);
    return static_cast<int>(p.vars.size()) - 1;
  };
  h.read_value = add("RV", VarKind::Byte);
  h.read_sum = add("RS", VarKind::Word);
  h.read_place = add("RK", VarKind::Byte);
  TakeFromPadding(p, 4);
  for (int* var : {&h.read_value, &h.read_sum, &h.read_place})
    MoveVar(p, *var, static_cast<int>(rng() % p.vars.size()));
}

// The further forms of the handlers, each where its switch allows (no
// random number is drawn for a form that is off, so the programs of the
// other switches stay as they were).
void AddForms(Program& p, std::mt19937_64& rng, const Features& f) {
  const bool core16 = Core16(p);
  Handler* high = nullptr;
  Handler* low = nullptr;
  for (Handler& h : p.handlers) (h.low ? low : high) = &h;
  if (!high) return;
  auto either = [&]() -> Handler& { return low && rng() % 2 ? *low : *high; };
  if (f.handler_intcon && !high->polled) {
    if (rng() % 3 == 0) high->intcon = core16 && rng() % 2 ? kGieEarly : kIntconWhole;
    if (low && SetsGieh(*high)) low->quiet = true;
    else if (low && rng() % 3 == 0) low->intcon = rng() % 2 ? kIntconWhole : kHoldGieh;
  }
  // A handler no line raises shows no form.
  if (low && low->quiet) low = nullptr;
  if (f.handler_retfie && !core16 && !high->polled && rng() % 3 == 0) high->retfie = true;
  const std::vector<int> channels = Channels(p);
  const bool lcd = std::find(channels.begin(), channels.end(), kPrint) != channels.end();
  bool marks = false;
  if (f.handler_print_only && lcd && p.output_channel != kPrint && rng() % 3 == 0) {
    either().print_mark = true;
    marks = true;
  }
  if (f.handler_output && rng() % 2 == 0) {
    Handler& h = either();
    std::vector<int> choices;
    for (const int c : channels) {
      if (c == p.output_channel) continue;
      // RSOUT and SEROUT time their bits by counting instructions: not
      // where the high-priority handler breaks in.
      if (h.low && (c == kRsout || c == kSerout)) continue;
      // SEROUT's pin is the LCD's EN.
      if (c == kSerout && (p.output_channel == kPrint || marks)) continue;
      if (c == kPrint && marks) continue;
      choices.push_back(c);
    }
    if (!choices.empty()) {
      h.output_channel = choices[rng() % choices.size()];
      AddOutputStatements(p, h, rng, f);
    }
  }
  if (f.handler_read && f.data_read && p.data.empty() && rng() % 2 == 0) AddRead(p, either(), rng);
}

// handler_last_bank: the handler counts its passes once more, last of its
// statements, in a word placed at the top of the device's last RAM bank
// (below the variables placed there already), so that its exit starts with
// that bank selected: BSR on the 16-bit core, RP0 and RP1 on the 14-bit
// core. The bank's first byte (the interrupt's W byte on the 14-bit core)
// stays free.
void AddLastBankWord(Program& p, Handler& h) {
  const devices::DeviceModel* model = ModelOf(p);
  if (!model || model->ram_banks.size() < 2) return;
  const devices::RamRange& bank = model->ram_banks.back();
  int top = bank.end + 1;
  for (const Var& v : p.vars)
    if (v.at >= bank.start && v.at <= bank.end) top = std::min(top, v.at);
  if (top - 2 <= bank.start) return;
  Var word;
  word.name = std::string(1, h.low ? 'L' : 'H') + "LB";
  word.kind = VarKind::Word;
  word.role = Role::Counter;
  word.init = {0};
  word.at = top - 2;
  h.last_bank = static_cast<int>(p.vars.size());
  p.vars.push_back(word);
  TakeFromPadding(p, 2);
}

}  // namespace

void AddInterrupts(Program& p, uint64_t seed, const Features& f) {
  if (!f.interrupts) return;
  const devices::DeviceModel* model = ModelOf(p);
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
  const bool polled = f.polled_interrupts && rng() % 4 == 0;
  bool added = false;
  for (int attempt = 0; attempt < 6 && !added; ++attempt) added = AddHandler(p, false, polled, rng, f);
  if (!added) return;
  if (model->core == 16 && !polled && f.low_interrupts && rng() % 2 == 0 && AddHandler(p, true, false, rng, f)) {
    // Each pass of the high-priority handler may break into the other one.
    for (Handler& h : p.handlers)
      if (!h.low) h.max_gap *= 4;
  }
  AddForms(p, rng, f);
  // The further forms of the later switches, each drawn only where its
  // switch is on.
  Handler& h = p.handlers.front();
  if (f.polled_priorities && polled && model->core == 16 && rng() % 2 == 0) h.priorities = true;
  if (f.handler_retfie_fast && !polled && model->core == 16 && p.handlers.size() == 1 && h.intcon != kGieEarly &&
      rng() % 3 == 0) {
    h.fast_return = 1 + static_cast<int>(rng() % 2);
    // Most statements call library routines, whose work variables the
    // entry then keeps and retfie 1 leaves (the program is skipped): a
    // short handler, often with none, keeps nothing.
    if (rng() % 2 == 0) {
      h.body.clear();
      h.calls.clear();
    } else if (h.body.size() > 1) {
      h.body.resize(1);
    }
    // Macros of every body beside it, each calling a subroutine of the
    // handler's that changes nothing: the handler uses some, others are
    // only defined. Neither kind may have the entry keep anything.
    if (f.handler_macros) {
      for (const int form : {kMacroAt, kMacroAsm, kMacroGosub}) {
        HandlerCall c;
        c.form = form;
        c.at = rng() % (h.body.size() + 1);
        c.used = rng() % 2 == 0;
        h.calls.push_back(c);
      }
    }
  }
  if (f.polled_data_tables && polled && !p.data.empty()) p.data_layout = rng() | 1;
  if (f.handler_last_bank) {
    for (Handler& each : p.handlers)
      if (rng() % 2 == 0 && !each.quiet) AddLastBankWord(p, each);
  }
}

void RenderInterruptStart(const Program& p, std::vector<std::string>& out) {
  if (p.handlers.empty()) return;
  bool low = false, context_save = false, polled = false, priorities = false;
  for (const Handler& h : p.handlers) {
    low = low || h.low;
    context_save = context_save || h.context_save;
    polled = polled || h.polled;
    priorities = priorities || h.priorities;
  }
  const bool core16 = Core16(p);
  for (const Handler& h : p.handlers) {
    if (h.quiet) continue;
    out.push_back("' interrupt line " + Flag(h, core16) + (h.low ? " low" : " high") + " gap " +
                  std::to_string(h.max_gap) + " seed " + std::to_string(h.seed));
    if (h.priorities) out.push_back(PriorityLineComment(h));
  }
  if (context_save) out.push_back("DECLARE AUTO_CONTEXT_SAVE = 0");
  // The macros the handlers use, each calling a subroutine of the
  // handler's (before ON INTERRUPT, whose poll would stand in their bodies).
  for (const Handler& h : p.handlers) {
    for (size_t k = 0; k < h.calls.size(); ++k) {
      const int form = h.calls[k].form;
      if (!IsMacro(form)) continue;
      const std::string sub = CallLabel(h, 'S', k);
      out.push_back(CallLabel(h, 'M', k) + " MACRO");
      if (form == kMacroAt) out.push_back("  @ call " + sub);
      if (form == kMacroAsm) out.insert(out.end(), {"  ASM", "    call " + sub, "  ENDASM"});
      if (form == kMacroGosub) out.push_back("  GOSUB " + sub);
      out.push_back("ENDM");
    }
  }
  out.push_back(polled ? "ON INTERRUPT GOTO XIH" : "ON_INTERRUPT GOTO XIH");
  if (low) out.push_back("ON_LOW_INTERRUPT GOTO XIL");
  // Priorities (IPEN) and INT1 at low priority.
  if (low || priorities) out.insert(out.end(), {"RCON.7 = 1", "INTCON3 = $08"});
  // GIE (GIEH), GIEL where an interrupt of low priority can come, and the
  // INT pin.
  out.push_back(low || priorities ? "INTCON = $D0" : "INTCON = $90");
}

void RenderInterruptEnd(const Program& p, std::vector<std::string>& out) {
  for (const Handler& h : p.handlers) {
    // A mark or an entry read shows its fault only from the second pass on:
    // the main program waits for a few (UNTIL takes the poll in its loop).
    if (h.print_mark || h.read_value >= 0) {
      const std::string count = p.vars[static_cast<size_t>(h.count)].name;
      out.insert(out.end(), {"REPEAT", "UNTIL " + count + " >= " + std::to_string(kWaitedPasses)});
    }
    // The line turned off; an interrupt taken just before waits for the
    // poll before the next statement.
    if (h.polled) out.insert(out.end(), {"INTCON.4 = 0", "INTCON.1 = 0"});
    if (h.priorities) out.insert(out.end(), {"INTCON3.3 = 0", "INTCON3.0 = 0"});
  }
}

void RenderPolledDataTable(const Program& p, std::vector<std::string>& out,
                           const std::function<std::string(const std::vector<TableEntry>&)>& entries) {
  std::mt19937_64 rng(p.data_layout);
  int labels = 0;
  size_t n_first = 0;
  for (size_t i = 0; i < p.data.size();) {
    // Two statements at least, with something between the first two.
    const size_t most = i == 0 && p.data.size() > 1 ? p.data.size() - 1 : p.data.size() - i;
    const size_t n = std::min(most, static_cast<size_t>(1 + rng() % 3));
    const std::vector<TableEntry> part(p.data.begin() + static_cast<long>(i), p.data.begin() + static_cast<long>(i + n));
    std::string head = "DATA ";
    // Between two statements: a comment, a blank line, a label alone on its
    // line or before the DATA, or nothing.
    if (i > 0) {
      switch (rng() % (i == n_first ? 4 : 5)) {
        case 0: out.push_back(rng() % 2 ? "' the table goes on" : "; more entries"); break;
        case 1: out.push_back(""); break;
        case 2: out.push_back("XDL" + std::to_string(labels++) + ":"); break;
        case 3: head = "XDL" + std::to_string(labels++) + ": DATA "; break;
        default: break;
      }
    }
    out.push_back(head + entries(part));
    if (i == 0) n_first = n;
    i += n;
  }
}

void RenderHandlers(const Program& p, std::vector<std::string>& out,
                    const std::function<void(const std::vector<Stmt>&, size_t, size_t)>& block) {
  const bool core16 = Core16(p);
  bool polled = false;
  for (const Handler& h : p.handlers) polled = polled || h.polled;
  // No poll inside a polled handler: it would run the handler again.
  if (polled) out.push_back("DISABLE");
  for (const Handler& h : p.handlers) {
    out.push_back(Label(h) + ":");
    if (h.context_save) out.push_back("  CONTEXT SAVE");
    if (h.intcon == kHoldGieh) out.push_back("  INTCON.7 = 0");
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
    for (size_t i = 0; i <= h.body.size(); ++i) {
      for (size_t k = 0; k < h.calls.size(); ++k) {
        if (!h.calls[k].used || PlaceOf(h, h.calls[k]) != i) continue;
        const std::string sub = CallLabel(h, 'S', k);
        // An '@' line leaves the bank to the one who writes it, and the
        // subroutine comes back in bank 0 (its label selects it): a label
        // before the line selects bank 0 first, so that the statements
        // after it find the bank the compiler counts on.
        if (h.calls[k].form == kAtCall || h.calls[k].form == kMacroAt) out.push_back(CallLabel(h, 'A', k) + ":");
        switch (h.calls[k].form) {
          case kAsmCall: out.insert(out.end(), {"  ASM", "    call " + sub, "  ENDASM"}); break;
          case kAtCall: out.push_back("  @ call " + sub); break;
          case kAsmGoto:
            out.insert(out.end(), {"  ASM", "    goto " + CallLabel(h, 'J', k), "  ENDASM", CallLabel(h, 'B', k) + ":"});
            break;
          default: out.push_back("  " + CallLabel(h, 'M', k)); break;
        }
      }
      if (i < h.body.size()) block(h.body, i, i + 1);
    }
    const std::string count = p.vars[static_cast<size_t>(h.count)].name;
    if (h.read_value >= 0) {
      const std::string value = p.vars[static_cast<size_t>(h.read_value)].name;
      const std::string sum = p.vars[static_cast<size_t>(h.read_sum)].name;
      const std::string place = p.vars[static_cast<size_t>(h.read_place)].name;
      out.insert(out.end(), {"  READ " + value, "  " + sum + " = " + sum + " + " + value,
                             "  " + place + " = " + place + " + 1",
                             "  IF " + place + " >= " + std::to_string(DataTableBytes(p.data).size()) + " THEN",
                             "    " + place + " = 0", "    RESTORE", "  ENDIF"});
    }
    // Pass k puts letter k / 32 at place k of the first two lines.
    if (h.print_mark)
      out.push_back("  PRINT AT " + count + " / 16 // 2 + 1, " + count + " // 16 + 1, " + count + " / 32 // 26 + 65");
    out.push_back("  " + count + " = " + count + " + 1");
    // What follows writes INTCON alone, which leaves the bank as it is.
    if (h.last_bank >= 0) {
      const std::string word = p.vars[static_cast<size_t>(h.last_bank)].name;
      out.push_back("  " + word + " = " + word + " + 1");
    }
    const std::string clear = h.low ? "  INTCON3.0 = 0" : "  INTCON.1 = 0";
    const bool beside_low = p.handlers.size() > 1;
    if (h.intcon == kIntconWhole && !h.low) {
      out.push_back(beside_low ? "  INTCON = $D0" : "  INTCON = $90");
    } else {
      out.push_back(clear);
      if (h.intcon == kIntconWhole) out.push_back("  INTCON = $D0");
      if (h.intcon == kGieEarly || h.intcon == kHoldGieh) out.push_back("  INTCON.7 = 1");
    }
    if (h.priorities) out.push_back("  INTCON3.0 = 0");
    if (h.fast_return == 1) out.push_back("  @ retfie 1");
    else if (h.fast_return == 2) out.insert(out.end(), {"  ASM", "    retfie 1", "  ENDASM"});
    else out.push_back(h.polled ? "  RESUME" : core16 || h.retfie ? "  RETFIE" : "  CONTEXT RESTORE");
    for (size_t k = 0; k < h.calls.size(); ++k) {
      const bool jump = h.calls[k].form == kAsmGoto;
      out.push_back(CallLabel(h, jump ? 'J' : 'S', k) + ":");
      block(h.calls[k].body, 0, h.calls[k].body.size());
      out.push_back(jump ? "  GOTO " + CallLabel(h, 'B', k) : "  RETURN");
    }
    if (HasInlineJumps(h) && !core16) out.push_back(EndLabel(h) + ":");
  }
  if (polled) out.push_back("ENABLE");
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

// What pass k of a handler that PRINTs marks leaves at place k modulo 32
// of the first two lines: the letter of the last pass there.
std::string MarksLine(long passes, int line) {
  std::string text;
  for (long column = 0; column < 16; ++column) {
    const long place = (line - 1) * 16 + column;
    if (passes <= place) {
      text += ' ';
      continue;
    }
    const long last = place + (passes - 1 - place) / 32 * 32;
    text += static_cast<char>('A' + last / 32 % 26);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Two texts that differ, where they begin to.
std::string Difference(const std::string& sent, const std::string& expected) {
  size_t at = 0;
  while (at < sent.size() && at < expected.size() && sent[at] == expected[at]) ++at;
  const size_t from = at > 20 ? at - 20 : 0;
  return std::to_string(sent.size()) + " characters where " + std::to_string(expected.size()) +
         " are right; from character " + std::to_string(from) + " it sent \"" + Visible(sent.substr(from, 60)) +
         "\" where \"" + Visible(expected.substr(from, 60)) + "\" is right";
}

}  // namespace

void AddInterruptLines(const Program& p, RunOptions& options) {
  // The handlers' passes come on top of the main program's cycles.
  if (!p.handlers.empty()) options.max_cycles *= 4;
  std::vector<LineSpec> lines;
  for (const Handler& h : p.handlers) {
    if (!h.quiet) lines.push_back({Flag(h, Core16(p)), h.low, h.max_gap, h.seed});
    if (h.priorities) lines.push_back({"INT1IF", true, h.max_gap, h.seed + 1});
  }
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

// The flag of a line stays set until its handler clears it, so the core
// may vector more than once for one event: a polled handler's vector
// returns with the flag still set and GIE clear, and a statement of the main
// program that clears GIE around a memory write's unlock sequence and then
// sets it again makes the core vector again before the poll has served the
// event. A line fires only while its flag is clear: a vectoring is a new
// event when its line fired since the line's last vectoring.
long ServedLineEvents(const ProgramRun& run, bool low, bool both) {
  long served = 0;
  for (const std::unique_ptr<sim::Peripheral>& attached : run.chip->Peripherals()) {
    const auto* line = dynamic_cast<const sim::InterruptSource*>(attached.get());
    if (!line || (line->LowPriority() != low && !both)) continue;
    const std::vector<uint64_t>& firings = line->Firings();
    size_t next = 0;  // the first firing after the line's last vectoring
    for (const sim::Chip::TakenInterrupt& t : run.chip->Interrupts()) {
      if (t.low != line->LowPriority()) continue;
      bool fired = false;
      for (; next < firings.size() && firings[next] <= t.cycle; ++next) fired = true;
      served += fired ? 1 : 0;
    }
  }
  return served;
}

bool ExpectHandlers(const Program& p, const ProgramRun& run, std::vector<std::pair<std::string, long>>& values) {
  if (!run.chip) return true;
  auto set = [&values](const std::string& name, long value) {
    for (auto& [n, v] : values)
      if (n == name) v = value;
  };
  for (const Handler& h : p.handlers) {
    const long passes = Passes(run, h);
    set(p.vars[static_cast<size_t>(h.count)].name, passes & 0xFFFF);
    if (h.last_bank >= 0) set(p.vars[static_cast<size_t>(h.last_bank)].name, passes & 0xFFFF);
    if (passes == 0) continue;  // the starting values stand
    if (h.read_value >= 0) {
      // Pass k reads entry k of the table, which it starts again at its end.
      const std::vector<long> entries = DataTableBytes(p.data);
      const long n = static_cast<long>(entries.size());
      long sum = 0;
      for (long k = 0; k < passes; ++k) sum += entries[static_cast<size_t>(k % n)];
      set(p.vars[static_cast<size_t>(h.read_value)].name, entries[static_cast<size_t>((passes - 1) % n)]);
      set(p.vars[static_cast<size_t>(h.read_sum)].name, sum & 0xFFFF);
      set(p.vars[static_cast<size_t>(h.read_place)].name, passes % n);
    }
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

std::string HandlerOutputDiffers(const Program& p, const ProgramRun& run) {
  if (!run.chip) return "";
  for (const Handler& h : p.handlers) {
    const long passes = Passes(run, h);
    if (h.output_channel >= 0) {
      std::optional<std::map<std::string, long>> pass = Model(PassOf(p, h));
      if (!pass) continue;
      const std::string once = TakeOutputText(*pass);
      std::string expected;
      for (long k = 0; k < passes; ++k) expected += once;
      const std::string sent = SentText(p, h.output_channel, run);
      if (sent != expected)
        return "the handler " + Label(h) + " (" + std::to_string(passes) + " passes) sent " + Difference(sent, expected);
    }
    // Only handlers PRINT here: the LCD is started by the first PRINT
    // and stays so.
    if ((h.print_mark || h.output_channel == kPrint) && p.output_channel != kPrint && LcdStartedAgain(run))
      return "the LCD was started again after it had shown text (" + std::to_string(passes) + " passes of " +
             Label(h) + ")";
    if (h.print_mark) {
      for (int line = 1; line <= 2; ++line) {
        const std::string shown = LcdLine(run, line, 16), expected = MarksLine(passes, line);
        if (shown != expected)
          return "after " + std::to_string(passes) + " passes of " + Label(h) + " the LCD's line " +
                 std::to_string(line) + " shows \"" + Visible(shown) + "\" where \"" + expected + "\" is right";
      }
    }
  }
  return "";
}

std::set<std::string> HandlerFormsOf(const Program& p) {
  std::set<std::string> out;
  for (const Handler& h : p.handlers) {
    for (const HandlerCall& c : h.calls) out.insert(IsMacro(c.form) ? "handler_macros" : "handler_asm_calls");
    if (h.output_channel >= 0) out.insert("handler_output");
    if (h.read_value >= 0) out.insert("handler_read");
    if (h.print_mark) out.insert("handler_print_only");
    if (h.polled) out.insert("polled_interrupts");
    if (h.intcon != 0 || h.quiet) out.insert("handler_intcon");
    if (h.retfie) out.insert("handler_retfie");
    if (h.priorities) out.insert("polled_priorities");
    if (h.fast_return != 0) out.insert("handler_retfie_fast");
    if (h.last_bank >= 0) out.insert("handler_last_bank");
  }
  if (p.data_layout != 0 && !p.data.empty()) out.insert("polled_data_tables");
  return out;
}

std::string HandlerJumpsCrossPages(const Program& p, const KitRun& build) {
  if (Core16(p)) return "";
  constexpr uint32_t kPageWords = 2048;
  for (const Handler& h : p.handlers) {
    if (!HasInlineJumps(h)) continue;
    const std::optional<uint32_t> end = build.LabelValue(EndLabel(h));
    if (!end || *end > kPageWords) return "program memory";
  }
  return "";
}

namespace {

// A handler's last-bank word: with its switch, a word of its own placed in
// a bank after the first.
bool LastBankWordFits(const Program& p, const Handler& h, const Features& f) {
  const devices::DeviceModel* model = ModelOf(p);
  if (!f.handler_last_bank || !model || model->ram_banks.size() < 2 || h.last_bank >= static_cast<int>(p.vars.size()))
    return false;
  const Var& v = p.vars[static_cast<size_t>(h.last_bank)];
  const devices::RamRange& first = model->ram_banks.front();
  return v.kind == VarKind::Word && v.alias < 0 && v.at > first.end && h.last_bank != h.count;
}

}  // namespace

bool ValidInterrupts(const Program& p, const Features& f) {
  if (p.data_layout != 0) {
    bool polled = false;
    for (const Handler& h : p.handlers) polled = polled || h.polled;
    if (!f.polled_data_tables || !polled) return false;
  }
  if (p.handlers.empty()) return true;
  const devices::DeviceModel* model = ModelOf(p);
  if (!f.interrupts || !model || model->core == 12) return false;
  const bool core16 = model->core == 16;
  int high = 0, low = 0, readers = 0, marks = 0, polled = 0;
  bool gieh_early = false, quiet_low = false;
  bool prints = p.output_channel == kPrint, serout = p.output_channel == kSerout;
  for (const Handler& h : p.handlers) {
    (h.low ? low : high) += 1;
    if (h.low && (!f.low_interrupts || !core16)) return false;
    if (h.context_save && (core16 || h.polled)) return false;
    if (h.count < 0 || h.count >= static_cast<int>(p.vars.size())) return false;
    for (const HandlerCall& c : h.calls) {
      if (c.form < 0 || c.form >= kCallForms || !(IsMacro(c.form) ? f.handler_macros : f.handler_asm_calls)) return false;
      if (!c.used && !IsMacro(c.form)) return false;
    }
    for (const Stmt& s : PassStatements(h))
      if (s.type == Stmt::Type::Output && (s.channel < 0 || s.channel != h.output_channel)) return false;
    if (h.output_channel >= 0) {
      if (!f.handler_output || h.output_channel == p.output_channel) return false;
      if (h.low && (h.output_channel == kRsout || h.output_channel == kSerout)) return false;
      prints = prints || h.output_channel == kPrint;
      serout = serout || h.output_channel == kSerout;
    }
    if (h.print_mark && !f.handler_print_only) return false;
    marks += h.print_mark ? 1 : 0;
    const bool reads = h.read_value >= 0 || h.read_sum >= 0 || h.read_place >= 0;
    if (reads && (!f.handler_read || !f.data_read || p.data.empty() || h.read_value < 0 || h.read_sum < 0 ||
                  h.read_place < 0 || DataTableBytes(p.data).size() > 255))
      return false;
    readers += reads ? 1 : 0;
    if (h.polled && (!f.polled_interrupts || h.low || h.intcon != 0 || h.retfie)) return false;
    polled += h.polled ? 1 : 0;
    if (h.intcon != 0) {
      if (!f.handler_intcon) return false;
      const bool fits = h.intcon == kIntconWhole || (core16 && (h.low ? h.intcon == kHoldGieh : h.intcon == kGieEarly));
      if (!fits) return false;
    }
    gieh_early = gieh_early || (core16 && SetsGieh(h));
    if (h.quiet && !h.low) return false;
    quiet_low = quiet_low || h.quiet;
    if (h.retfie && (!f.handler_retfie || core16 || h.polled)) return false;
    if (h.priorities && (!f.polled_priorities || !core16 || !h.polled)) return false;
    if (h.fast_return != 0 && (!f.handler_retfie_fast || !core16 || h.polled || h.low || h.intcon == kGieEarly ||
                               h.fast_return > 2 || p.handlers.size() > 1))
      return false;
    if (h.last_bank >= 0 && !LastBankWordFits(p, h, f)) return false;
    if (!Valid(PassOf(p, h), PassFeatures(f, h))) return false;
  }
  // The LCD's marks are the only text on it; SEROUT's pin is its EN.
  if (marks > 1 || (marks == 1 && (prints || serout))) return false;
  if (marks == 1) {
    const std::vector<int> channels = Channels(p);
    if (std::find(channels.begin(), channels.end(), kPrint) == channels.end()) return false;
  }
  if (prints && serout) return false;
  if (readers > 1 || (polled > 0 && p.handlers.size() > 1)) return false;
  if (gieh_early && low > 0 && !quiet_low) return false;
  return high == 1 && low <= 1;
}

std::string FastReturnDiffers(const Program& p, const KitRun& build, bool& skip) {
  skip = false;
  bool fast = false;
  for (const Handler& h : p.handlers) fast = fast || h.fast_return != 0;
  if (!fast) return "";
  // What the high-priority entry keeps: copies before it selects bank 0.
  const std::vector<std::string> library = build.Lines(".TWV");
  const auto vector = std::find(library.begin(), library.end(), "\tOrg 8");
  const bool keeps = vector == library.end() || vector + 1 == library.end() || vector[1] != "\tmovlb 0";
  const std::vector<std::string> report = build.Lines(".TWE");
  const bool warned = std::any_of(report.begin(), report.end(), [](const std::string& line) {
    return line.find("retfie returns from the interrupt without giving back") != std::string::npos;
  });
  if (keeps) {
    skip = true;
    if (warned) return "retfie 1";
    skip = false;
    return "the handler's entry keeps work variables, which its retfie 1 does not give back, and the build did not "
           "warn of it";
  }
  if (warned) return "the build warned of the retfie 1 of a handler whose entry keeps nothing";
  const auto save = std::find_if(library.begin(), library.end(),
                                 [](const std::string& line) { return line.find("@SV = ") != std::string::npos; });
  if (save != library.end()) return "a handler whose entry keeps nothing has a save byte: " + *save;
  return "";
}

std::vector<Program> SmallerHandlers(const Program& p) {
  std::vector<Program> out;
  if (p.handlers.empty()) return out;
  Program none = p;
  none.handlers.clear();
  none.data_layout = 0;
  out.push_back(std::move(none));
  if (p.data_layout != 0) {
    Program plain = p;
    plain.data_layout = 0;
    out.push_back(std::move(plain));
  }
  if (p.handlers.size() > 1) {
    Program high = p;
    high.handlers.erase(std::remove_if(high.handlers.begin(), high.handlers.end(), [](const Handler& h) { return h.low; }),
                        high.handlers.end());
    out.push_back(std::move(high));
  }
  for (size_t k = 0; k < p.handlers.size(); ++k) {
    const Handler& h = p.handlers[k];
    // Without one of its calls, or with the call's statements in its body
    // (a macro's call the handler does not make gives it none).
    for (size_t c = 0; c < h.calls.size(); ++c) {
      Program dropped = p;
      dropped.handlers[k].calls.erase(dropped.handlers[k].calls.begin() + static_cast<long>(c));
      out.push_back(std::move(dropped));
      if (!h.calls[c].used) continue;
      Program inlined = p;
      Handler& in = inlined.handlers[k];
      const size_t at = PlaceOf(h, h.calls[c]);
      const std::vector<Stmt>& body = h.calls[c].body;
      // The calls after it keep their places behind its statements.
      for (size_t j = 0; j < h.calls.size(); ++j) {
        const size_t place = PlaceOf(h, h.calls[j]);
        if (place > at || (place == at && j > c)) in.calls[j].at = place + body.size();
      }
      in.body.insert(in.body.begin() + static_cast<long>(at), body.begin(), body.end());
      in.calls.erase(in.calls.begin() + static_cast<long>(c));
      out.push_back(std::move(inlined));
    }
    // Without a further form.
    auto without = [&](const std::function<void(Handler&)>& change) {
      Program q = p;
      change(q.handlers[k]);
      out.push_back(std::move(q));
    };
    if (h.read_value >= 0) without([](Handler& g) { g.read_value = g.read_sum = g.read_place = -1; });
    if (h.print_mark) without([](Handler& g) { g.print_mark = false; });
    if (h.intcon != 0) without([](Handler& g) { g.intcon = 0; });
    if (h.quiet) without([](Handler& g) { g.quiet = false; });
    if (h.retfie) without([](Handler& g) { g.retfie = false; });
    if (h.priorities) without([](Handler& g) { g.priorities = false; });
    if (h.fast_return != 0) without([](Handler& g) { g.fast_return = 0; });
    if (h.last_bank >= 0) without([](Handler& g) { g.last_bank = -1; });
    if (h.context_save) without([](Handler& g) { g.context_save = false; });
    std::vector<bool> used(p.vars.size(), false);
    Program body = p;
    body.main = PassStatements(h);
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
