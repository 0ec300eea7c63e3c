#include "tests/e2e/random_values.h"

#include <cstdio>

#include "devices/device_models.h"

namespace hunt {

namespace {

const devices::DeviceModel* ModelOf(const Program& p) { return devices::FindDeviceModel(p.device); }

bool Core16(const Program& p) {
  const devices::DeviceModel* model = ModelOf(p);
  return model && model->core == 16;
}

bool HasEeprom(const Program& p) {
  const devices::DeviceModel* model = ModelOf(p);
  return model && model->core != 12 && model->eeprom_bytes >= 64;
}

bool HasCodeWrites(const Program& p) {
  const devices::DeviceModel* model = ModelOf(p);
  return model && (model->core == 16 || (model->core == 14 && model->flash_self_write));
}

// Where CWRITE writes: the last words (bytes) of program memory, far past
// the program and its landing blocks; on the 16-bit core one erase block.
long CodeBase(const Program& p) {
  const devices::DeviceModel* model = ModelOf(p);
  return Core16(p) ? model->program_memory - 64 : model->program_memory - 16;
}

Expr Constant(long v) {
  Expr e;
  e.type = Expr::Type::Const;
  e.value = v;
  return e;
}

// A use whose value is at most `top`: leaf MIN top, top MIN leaf, a digit
// (when top is 9 or more), or of constants: top MIN DIG ..., n (top MIN a
// number where no function may stand).
Expr AtMost(long top, const ValueMakers& make, bool functions) {
  switch (make.pick(top >= 9 ? 4 : 3)) {
    case 0: return WordOperation('N', make.byte_var(), Constant(top));
    case 1: {
      if (!functions) return WordOperation('N', Constant(top), Constant(make.pick(1000)));
      Expr e = make.constant_form();
      if (e.type == Expr::Type::MinMax && e.word == 'N') {
        e.kids[0] = Constant(top);
        return e;
      }
      return WordOperation('N', Constant(top), make.byte_var());
    }
    case 2: return WordOperation('N', Constant(top), make.byte_var());
    default: return WordOperation('D', make.byte_var(), Constant(make.pick(3)));
  }
}

// A use whose value is exactly `at` (above 255): at MAX a byte, or at MAX
// a number below it (with `functions`, at MAX DIG of two constants).
Expr Exactly(long at, const ValueMakers& make, bool functions) {
  if (make.pick(2)) return WordOperation('X', Constant(at), make.byte_var());
  if (functions) {
    Expr digit;
    digit.type = Expr::Type::Func;
    digit.fn = Fn::Dig;
    digit.kids = {Constant(1000 + make.pick(9000)), Constant(make.pick(4))};
    return WordOperation('X', Constant(at), digit);
  }
  return WordOperation('X', Constant(at), Constant(make.pick(static_cast<int>(at))));
}

// The destination as an operand, to write it.
Expr RefOf(const Dest& d) {
  Expr e;
  e.type = Expr::Type::Ref;
  e.var = d.var;
  e.suffix = d.suffix;
  e.offset = d.offset;
  e.width = d.width;
  e.bit = d.bit;
  return e;
}

// EREAD of a byte of the EEPROM: at a number among the first bytes (where
// the statements write), or at a byte variable cut to the memory's size.
Expr Eread(const Program& p, const ValueMakers& make) {
  Expr e;
  e.type = Expr::Type::Func;
  e.fn = Fn::Eread;
  const int size = ModelOf(p)->eeprom_bytes;
  e.kids = {make.pick(3) ? Constant(make.pick(32)) : Binary(Op::And, make.byte_var(), Constant(size - 1))};
  return e;
}

// An item that calls a function or reads an element (memory_write_functions):
// a function word of the program's kinds, EREAD, or an element of a byte
// array, its index a variable, a number or worked out, by EREAD too.
// Nullopt where the program has none of the kind drawn.
std::optional<Expr> CallingItem(const Program& p, const ValueMakers& make) {
  switch (make.pick(4)) {
    case 0: return make.function();
    case 1: return HasEeprom(p) ? std::optional<Expr>(Eread(p, make)) : make.function();
    case 2: return make.element();
    default: {
      std::optional<Expr> e = make.element();
      if (!e || !HasEeprom(p)) return e;
      const int size = p.vars[static_cast<size_t>(e->var)].size;
      e->index_var = -1;
      e->kids = {WordOperation('N', Eread(p, make), Constant(size - 1))};
      return e;
    }
  }
}

// An item of a list: mostly a lone use (without a function word where
// `functions` is false), else a byte variable or a constant below 256;
// with `calls` a third of them call a function or read an element.
Expr Item(const Program& p, const ValueMakers& make, bool functions, bool calls = false) {
  if (calls && make.pick(3) == 0) {
    if (std::optional<Expr> e = CallingItem(p, make)) return *e;
  }
  switch (make.pick(4)) {
    case 0: return make.byte_var();
    case 1: return Constant(make.pick(256));
    default: return functions ? make.lone() : make.plain_lone();
  }
}

bool IsLone(const Expr& e) { return e.type == Expr::Type::MinMax; }

bool HasFunction(const Expr& e) {
  if (e.type == Expr::Type::Func) return true;
  for (const Expr& k : e.kids)
    if (HasFunction(k)) return true;
  return false;
}

// The values of a memory write hold a function word, or an item is an
// element: the forms of memory_write_functions.
bool CallsInValues(const Stmt& s) {
  for (const Expr& v : s.values)
    if (HasFunction(v) || v.type == Expr::Type::Elem) return true;
  return HasFunction(s.start);
}

bool IsMemoryWrite(const Stmt& s) { return s.takes == kEwrite || s.takes == kCwrite; }

// Bytes an EWRITE item writes (and a 16-bit CWRITE item): one for a byte
// variable, a bit, a number below 256 and an element, two for a word
// variable, a larger number and a value worked out.
int ItemBytes(const Program& p, const Expr& e) {
  switch (e.type) {
    case Expr::Type::Const: return e.value > 255 ? 2 : 1;
    case Expr::Type::Ref: return ReferenceKind(p, e) == VarKind::Word ? 2 : 1;
    case Expr::Type::Elem: return 1;
    default: return 2;
  }
}

// The item values as the memory takes them: bytes, the high byte first of
// two.
std::vector<long> ItemBytesOf(const Program& p, const Stmt& s, const ValueModelAccess& access) {
  std::vector<long> bytes;
  for (size_t i = 1; i < s.values.size(); ++i) {
    const long v = access.eval(s.values[i]) & 0xFFFF;
    if (ItemBytes(p, s.values[i]) == 2) bytes.push_back(v >> 8);
    bytes.push_back(v & 0xFF);
  }
  return bytes;
}

std::string PinText(const Program& p) {
  const devices::DeviceModel* model = ModelOf(p);
  return model && model->port_count == 1 ? "GPIO.1" : "PORTB.1";
}

std::string ListText(const Program& p, const Stmt& s, size_t from) {
  std::string text;
  for (size_t i = from; i < s.values.size(); ++i) text += (i > from ? ", " : "") + RenderValue(p, s.values[i]);
  return text;
}

// The pin the timed delays are timed on: PORTA.1, which no output
// statement, LCD or SOUND of the programs uses.
constexpr char kTimedPort = 'A';
constexpr int kTimedBit = 1;
const char* const kTimedPin = "PORTA.1";

// The longest the timed delays of one program last together, well inside
// the run's cycles.
constexpr long kMostTimedMicroseconds = 4'000'000;

bool ExprHasLone(const Expr& e) {
  if (e.type == Expr::Type::Func && e.fn == Fn::Read && e.has_arg && IsLone(e.kids[0])) return true;
  for (const Expr& k : e.kids)
    if (ExprHasLone(k)) return true;
  return false;
}

bool StatementsHaveLone(const std::vector<Stmt>& list) {
  for (const Stmt& s : list) {
    if (s.type == Stmt::Type::Takes && !IsTimedDelay(s)) return true;
    if ((s.type == Stmt::Type::Branch || (s.type == Stmt::Type::Restore && s.has_value)) && IsLone(s.value))
      return true;
    if (s.type == Stmt::Type::For && IsLone(s.start)) return true;
    if (ExprHasLone(s.value) || ExprHasLone(s.start)) return true;
    for (const std::vector<Relation>& chain : s.cond.any)
      for (const Relation& r : chain)
        if (ExprHasLone(r.left) || ExprHasLone(r.right)) return true;
    for (const OutputItem& item : s.items)
      if (ExprHasLone(item.value)) return true;
    if (StatementsHaveLone(s.body) || StatementsHaveLone(s.other)) return true;
    for (const std::vector<Stmt>& b : s.blocks)
      if (StatementsHaveLone(b)) return true;
  }
  return false;
}

// Whether a statement of the list, or of the blocks inside it, is one
// `found` looks for.
bool AnyStatement(const std::vector<Stmt>& list, const std::function<bool(const Stmt&)>& found) {
  for (const Stmt& s : list) {
    if (found(s) || AnyStatement(s.body, found) || AnyStatement(s.other, found)) return true;
    for (const std::vector<Stmt>& b : s.blocks)
      if (AnyStatement(b, found)) return true;
  }
  return false;
}

bool IsTimedDelayStatement(const Stmt& s) { return s.type == Stmt::Type::Takes && IsTimedDelay(s); }

// An EWRITE or CWRITE item or address calls a function or is an element.
bool IsMemoryWriteCalling(const Stmt& s) { return s.type == Stmt::Type::Takes && IsMemoryWrite(s) && CallsInValues(s); }

}  // namespace

Stmt MakeTimedDelay(const std::function<int(int)>& pick) {
  Stmt s;
  s.type = Stmt::Type::Takes;
  s.takes = pick(2) == 0 ? kTimedPauseus : kTimedDelayus;
  s.values = {SignedWordConstant(pick)};
  return s;
}

bool IsTimedDelay(const Stmt& s) { return s.takes == kTimedPauseus || s.takes == kTimedDelayus; }

bool HasTimedDelayPin(const Program& p) {
  const devices::DeviceModel* model = ModelOf(p);
  return model && model->port_count > 1;
}

void PutTimedDelays(const std::vector<long>& delays, std::map<std::string, long>& values) {
  for (size_t i = 0; i < delays.size(); ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "#DELAY%06zu", i);
    values[key] = delays[i];
  }
}

std::vector<long> TakeTimedDelays(std::map<std::string, long>& values) {
  std::vector<long> delays;
  for (auto it = values.begin(); it != values.end();) {
    if (it->first.rfind("#DELAY", 0) == 0) {
      delays.push_back(it->second);
      it = values.erase(it);
    } else {
      ++it;
    }
  }
  return delays;
}

std::string TimedDelaysDiffer(const Program& p, const ProgramRun& run, const std::vector<long>& delays) {
  if (!run.chip) return "";
  const std::vector<long> pulses = HighPulseLengths(run, kTimedPort, kTimedBit);
  if (pulses.size() != delays.size()) {
    return std::to_string(delays.size()) + " timed delays ran, " + std::to_string(pulses.size()) + " pulses on " +
           kTimedPin;
  }
  // A handler's passes may lengthen a delay, never shorten it. A cycle is a
  // microsecond at 4 MHz; the pin's HIGH and LOW add a few.
  for (size_t i = 0; i < delays.size(); ++i) {
    const long least = delays[i] * 97 / 100 - 2, most = delays[i] * 103 / 100 + 60;
    if (pulses[i] < least || (p.handlers.empty() && pulses[i] > most)) {
      return "the timed delay " + std::to_string(i + 1) + " of " + std::to_string(delays[i]) + " microseconds lasted " +
             std::to_string(pulses[i]) + " cycles on " + kTimedPin;
    }
  }
  return "";
}

std::optional<Stmt> MakeValueStatement(const Program& p, const Features& f, const ValueMakers& make) {
  if (!f.word_operator_values) return std::nullopt;
  std::vector<int> kinds = {kPauseus, kDelayus, kPause, kDelayms, kSound};
  if (HasEeprom(p)) kinds.insert(kinds.end(), {kEwrite, kEwrite});
  if (HasCodeWrites(p)) kinds.insert(kinds.end(), {kCwrite, kCwrite});
  // STR is not on the 12-bit core.
  if (ModelOf(p) && ModelOf(p)->core != 12 && make.array() >= 0) kinds.insert(kinds.end(), {kStr, kStr});
  Stmt s;
  s.type = Stmt::Type::Takes;
  s.takes = kinds[static_cast<size_t>(make.pick(static_cast<int>(kinds.size())))];
  switch (s.takes) {
    case kEwrite: {
      const bool calls = f.memory_write_functions;
      const int items = 1 + make.pick(3);
      s.values.push_back(AtMost(24, make, calls));
      for (int i = 0; i < items; ++i) s.values.push_back(Item(p, make, calls, calls));
      // EREAD of the first bytes written, into a byte or a word.
      const std::optional<Dest> dest = make.scalar(make.pick(2) == 0);
      if (!dest) return std::nullopt;
      s.dest = *dest;
      s.start = s.values[0];
      break;
    }
    case kCwrite: {
      const bool calls = f.memory_write_functions;
      const long base = CodeBase(p);
      const long at = base + make.pick(4);
      s.values.push_back(Exactly(at, make, calls));
      const int items = 1 + make.pick(3);
      for (int i = 0; i < items; ++i) s.values.push_back(Item(p, make, calls, calls));
      const std::optional<Dest> dest = make.scalar(make.pick(2) == 0);
      if (!dest) return std::nullopt;
      s.dest = *dest;
      s.start = Exactly(at, make, calls);
      break;
    }
    case kStr: {
      s.dest.var = make.array();
      const int size = p.vars[static_cast<size_t>(s.dest.var)].size;
      const int items = 1 + make.pick(size);
      for (int i = 0; i < items; ++i) s.values.push_back(Item(p, make, true));
      break;
    }
    case kPauseus:
    case kDelayus: s.values.push_back(AtMost(40, make, true)); break;
    case kPause:
    case kDelayms: s.values.push_back(AtMost(1, make, true)); break;
    case kSound: s.values = {make.lone(), AtMost(1, make, true)}; break;
    default: break;
  }
  return s;
}

std::string ValueStatementText(const Program& p, const Stmt& s) {
  const std::string first = s.values.empty() ? "" : RenderValue(p, s.values[0]);
  switch (s.takes) {
    case kEwrite:
      return "EWRITE " + first + ", [" + ListText(p, s, 1) + "]\n" +
             RenderValue(p, RefOf(s.dest)) + " = EREAD " + RenderValue(p, s.start);
    case kCwrite: {
      const std::string erase = Core16(p) ? "CERASE " + first + "\n" : "";
      return erase + "CWRITE " + first + ", [" + ListText(p, s, 1) + "]\n" +
             RenderValue(p, RefOf(s.dest)) + " = CREAD " + RenderValue(p, s.start);
    }
    case kStr: return "STR " + p.vars[static_cast<size_t>(s.dest.var)].name + " = " + ListText(p, s, 0);
    case kPauseus: return "PAUSEUS " + first;
    case kDelayus: return "DELAYUS " + first;
    case kPause: return "PAUSE " + first;
    case kDelayms: return "DELAYMS " + first;
    case kSound: return "SOUND " + PinText(p) + ", [" + ListText(p, s, 0) + "]";
    case kTimedPauseus:
    case kTimedDelayus:
      return std::string("HIGH ") + kTimedPin + "\n" + (s.takes == kTimedPauseus ? "PAUSEUS " : "DELAYUS ") + first +
             "\nLOW " + kTimedPin;
    default: return "";
  }
}

bool ValidValueStatement(const Program& p, const Stmt& s, const Features& f) {
  if (IsTimedDelay(s)) {
    return f.signed_delay_counts && HasTimedDelayPin(p) && s.values.size() == 1 && SignedWordConstantFits(s.values[0]);
  }
  if (!f.word_operator_values || s.values.empty()) return false;
  switch (s.takes) {
    case kEwrite:
      return HasEeprom(p) && s.values.size() >= 2 && s.dest.var >= 0 && (f.memory_write_functions || !CallsInValues(s));
    case kCwrite:
      return HasCodeWrites(p) && s.values.size() >= 2 && s.dest.var >= 0 &&
             (f.memory_write_functions || !CallsInValues(s));
    case kStr:
      return ModelOf(p) && ModelOf(p)->core != 12 && s.dest.var >= 0 &&
             p.vars[static_cast<size_t>(s.dest.var)].kind == VarKind::Array &&
             static_cast<int>(s.values.size()) <= p.vars[static_cast<size_t>(s.dest.var)].size;
    case kSound: return s.values.size() == 2;
    default: return s.takes >= kPauseus && s.takes <= kDelayms && s.values.size() == 1;
  }
}

void ValueStatementModel(const Program& p, const Stmt& s, ValueMemories& memories, const ValueModelAccess& access) {
  switch (s.takes) {
    case kEwrite: {
      const long at = access.eval(s.values[0]);
      const devices::DeviceModel* model = ModelOf(p);
      long size = 0;
      for (size_t i = 1; i < s.values.size(); ++i) size += ItemBytes(p, s.values[i]);
      if (at < 0 || at + size > (model ? model->eeprom_bytes : 0)) return access.give_up();
      // Each item is worked out after the ones before it are written: an
      // EREAD in it reads what they wrote.
      long next = at;
      for (size_t i = 1; i < s.values.size(); ++i) {
        const long v = access.eval(s.values[i]) & 0xFFFF;
        if (ItemBytes(p, s.values[i]) == 2) memories.eeprom[next++] = v >> 8;
        memories.eeprom[next++] = v & 0xFF;
      }
      const long from = access.eval(s.start);
      if (from < 0 || from + 1 >= (model ? model->eeprom_bytes : 0)) return access.give_up();
      auto byte = [&](long a) {
        const auto it = memories.eeprom.find(a);
        return it == memories.eeprom.end() ? 255L : it->second;
      };
      // A word is read high byte first, from the address and the next one.
      access.store(s.dest, access.kind(s.dest) == VarKind::Word ? byte(from) << 8 | byte(from + 1) : byte(from));
      break;
    }
    case kCwrite: {
      const long base = CodeBase(p);
      const long at = access.eval(s.values[0]);
      const bool core16 = Core16(p);
      if (at < base || at >= base + 8) return access.give_up();
      if (core16) {
        // CERASE clears the whole block: every byte reads 255.
        for (long a = base; a < base + 64; ++a) memories.code[a] = 255;
        const std::vector<long> bytes = ItemBytesOf(p, s, access);
        for (size_t i = 0; i < bytes.size(); ++i) memories.code[at + static_cast<long>(i)] = bytes[i];
      } else {
        for (size_t i = 1; i < s.values.size(); ++i)
          memories.code[at + static_cast<long>(i) - 1] = access.eval(s.values[i]) & 0x3FFF;
      }
      const long from = access.eval(s.start);
      const auto it = memories.code.find(from);
      if (it == memories.code.end()) return access.give_up();
      // A program word on the 14-bit core, a byte on the 16-bit core.
      access.store(s.dest, it->second);
      break;
    }
    case kStr:
      for (size_t i = 0; i < s.values.size(); ++i) {
        Dest element;
        element.var = s.dest.var;
        element.index = static_cast<long>(i);
        access.store(element, access.eval(s.values[i]) & 0xFF);
      }
      break;
    case kTimedPauseus:
    case kTimedDelayus: {
      // The word the constant makes, in microseconds.
      memories.delays.push_back(access.eval(s.values[0]) & 0xFFFF);
      long total = 0;
      for (const long d : memories.delays) total += d;
      if (total > kMostTimedMicroseconds) return access.give_up();
      break;
    }
    default:
      // The delays and SOUND change no variable; their values are still
      // worked out (an element past its array makes no test).
      for (const Expr& v : s.values) access.eval(v);
      break;
  }
}

std::set<std::string> ValueFormsOf(const Program& p) {
  std::set<std::string> forms;
  auto look = [&forms](const std::vector<Stmt>& list) {
    if (StatementsHaveLone(list)) forms.insert("word_operator_values");
    if (AnyStatement(list, IsTimedDelayStatement)) forms.insert("signed_delay_counts");
    if (AnyStatement(list, IsMemoryWriteCalling)) forms.insert("memory_write_functions");
  };
  look(p.main);
  for (const std::vector<Stmt>& sub : p.subs) look(sub);
  for (const Handler& h : p.handlers) {
    look(h.body);
    for (const HandlerCall& c : h.calls) look(c.body);
  }
  return forms;
}

bool ValidEread(const Program& p, const Features& f) { return f.memory_write_functions && HasEeprom(p); }

}  // namespace hunt
