#include "tests/e2e/random_values.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/device_models.h"
#include "tests/sim/text_devices.h"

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

// The bits the shift register presents to SHIFTIN, one a clock pulse (the
// pulses of SHIFTOUT count too): a fixed pattern.
constexpr long kShiftPatternBits = 1 << 16;
bool ShiftPatternBit(long k) { return ((static_cast<unsigned long>(k) * 2654435761UL) >> 13) & 1; }

bool ExprHasLone(const Expr& e) {
  if (e.type == Expr::Type::Func && e.fn == Fn::Read && e.has_arg && IsLone(e.kids[0])) return true;
  for (const Expr& k : e.kids)
    if (ExprHasLone(k)) return true;
  return false;
}

bool StatementsHaveLone(const std::vector<Stmt>& list) {
  for (const Stmt& s : list) {
    if (s.type == Stmt::Type::Takes && !IsTimedDelay(s) && !IsFormStatement(s)) return true;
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

// ---- values in every form ----------------------------------------------------------

bool IsFormStatement(const Stmt& s) { return s.type == Stmt::Type::Takes && s.takes >= kPoke && s.takes <= kPulsout; }

bool IsSignedForm(const Expr& e) { return e.type == Expr::Type::Const && (e.sign || e.named >= 0) && e.value <= 0xFFFF; }

namespace {

// The word a signed form gives.
long Signed16(const Expr& e) {
  const long v = e.value & 0xFFFF;
  if (e.sign == '-') return (65536 - v) & 0xFFFF;
  if (e.sign == '~') return 65535 - v;
  return v;
}

Expr SignedConstant(long magnitude, char sign) {
  Expr e = Constant(magnitude);
  e.sign = sign;
  return e;
}

// A named constant of the value: '-' or '~' before a name of a positive
// value, or the name of a negative one (whose sign is its value's).
Expr NamedForm(long value, char sign, const FormMakers& make) {
  Expr e;
  e.type = Expr::Type::Const;
  e.named = make.named(value);
  e.value = std::labs(value);
  e.sign = value < 0 ? '-' : sign;
  return e;
}

// A pin of port A the forms' statements use, on devices with ports beside
// it: PORTA.1 is the timed pin, PORTA.0 and PORTA.2 the shift register's,
// PORTA.3 the one-wire bus.
const char* const kShiftPins = "PORTA.0, PORTA.2";

// The shortest widths timed: SERVO's and PULSOUT's loops take a few dozen
// cycles however short the width.
constexpr long kLeastServo = 100, kLeastPulsout = 10;
const char* const kOneWirePin = kOneWireReadPin;

// The placed byte variables: POKE and PEEK may name them by address.
std::vector<int> PlacedBytes(const Program& p) {
  std::vector<int> placed;
  for (size_t i = 0; i < p.vars.size(); ++i) {
    const Var& v = p.vars[i];
    if (v.at >= 0 && v.alias < 0 && v.kind == VarKind::Byte && v.role == Role::Free) placed.push_back(static_cast<int>(i));
  }
  return placed;
}

bool FreeByte(const Program& p, const Dest& d) {
  if (d.var < 0 || d.var >= static_cast<int>(p.vars.size())) return false;
  const Var& v = p.vars[static_cast<size_t>(d.var)];
  return v.alias < 0 && v.kind == VarKind::Byte && v.role == Role::Free && d.suffix.empty() && d.index_var < 0 &&
         !d.index_expr;
}

// A value in any form: a signed form of a byte or word, a number, a lone
// use, a function, a variable or an element.
Expr AnyForm(const FormMakers& make) {
  const ValueMakers& m = make.values;
  const bool word = make.pick(2) == 0;
  const long value = word ? make.pick(65536) : make.pick(256);
  switch (make.pick(10)) {
    case 0:
    case 1:
    case 2:
    case 3: return SignedForm(value, word, make);
    case 4: return Constant(value);
    case 5: return m.lone();
    case 6:
      if (std::optional<Expr> e = m.function()) return *e;
      return m.lone();
    case 7:
      if (std::optional<Expr> e = m.element()) return *e;
      return m.byte_var();
    case 8:
      if (std::optional<Dest> d = m.scalar(true)) return RefOf(*d);
      return m.byte_var();
    default: return m.byte_var();
  }
}

// A width in a form that gives a value from `low` to `high`, mostly
// exactly (a signed form, a number, a value MAX a byte); now and then
// worked out from variables, which the model checks.
Expr WidthForm(long low, long high, const FormMakers& make) {
  const long value = low + make.pick(static_cast<int>(high - low + 1));
  switch (make.pick(6)) {
    case 0:
    case 1: return SignedForm(value, true, make);
    case 2: return Constant(value);
    case 3: return value > 255 ? WordOperation('X', Constant(value), make.values.byte_var()) : make.values.lone();
    case 4:
      if (std::optional<Expr> e = make.values.function()) return *e;
      return Constant(value);
    default: return make.values.lone();
  }
}

bool CursorFits(const Program& p) {
  const devices::DeviceModel* model = ModelOf(p);
  if (!model || model->core == 12 || model->port_count < 2) return false;
  // The LCD's pins are PORTB.2 to PORTB.7: no output of the program's there.
  if (p.output_channel == 2 || p.output_channel == 3) return false;
  for (const Handler& h : p.handlers)
    if (h.print_mark || h.output_channel == 2 || h.output_channel == 3) return false;
  return true;
}

std::string Items(const Program& p, const Stmt& s) {
  std::string text;
  for (size_t i = 0; i < s.values.size(); ++i) {
    text += (i ? ", " : "") + RenderValue(p, s.values[i]);
    if (i < s.targets.size() && s.targets[i] > 0) text += "\\" + std::to_string(s.targets[i]);
  }
  return text;
}

// POKE's register is its destination, PEEK's its value.
std::string Register(const Program& p, const Stmt& s) {
  if (s.has_value) return RenderValue(p, s.start);
  return s.takes == kPoke ? p.vars[static_cast<size_t>(s.dest.var)].name : RenderValue(p, s.values[0]);
}

}  // namespace

Expr SignedForm(long value, bool word, const FormMakers& make) {
  const long w = word || make.pick(2) ? 65536 : 256;
  const long v = value & (w - 1);
  // -0 is -65536, wider than a word: 0 takes its '~' forms.
  const int form = v == 0 ? 1 + 2 * make.pick(2) : make.pick(5);
  switch (form) {
    case 0: return SignedConstant(w - v, '-');
    case 1: return SignedConstant(w - 1 - v, '~');
    case 2: return NamedForm(w - v, '-', make);
    case 3: return NamedForm(w - 1 - v, '~', make);
    default: return NamedForm(-(w - v), '-', make);
  }
}

bool ValidSignedForStart(const Program& p, const Expr& start, const Features& f) {
  return f.signed_for_starts && IsSignedForm(start) && start.named < static_cast<int>(p.constants.size());
}

std::optional<Stmt> MakeFormStatement(const Program& p, const Features& f, const FormMakers& make) {
  std::vector<int> kinds;
  const bool port_a = HasTimedDelayPin(p);
  if (f.signed_name_operands) {
    kinds.insert(kinds.end(), {kPoke, kPeek, kButton});
    if (CursorFits(p)) kinds.push_back(kCursor);
  }
  if (f.shift_values && port_a) {
    kinds.insert(kinds.end(), {kShiftout, kShiftout, kShiftin});
    if (p.handlers.empty()) kinds.push_back(kOwout);
  }
  if (f.timed_pulses && port_a) kinds.insert(kinds.end(), {kServo, kPulsout});
  if (kinds.empty()) return std::nullopt;
  Stmt s;
  s.type = Stmt::Type::Takes;
  s.takes = kinds[static_cast<size_t>(make.pick(static_cast<int>(kinds.size())))];
  const ValueMakers& m = make.values;
  switch (s.takes) {
    case kPoke:
    case kPeek: {
      // The register: a byte variable by name, or a placed one by its
      // address in a signed form.
      const std::vector<int> placed = PlacedBytes(p);
      std::optional<Dest> reg = m.scalar(false);
      if (!placed.empty() && make.pick(2) == 0) {
        reg = Dest();
        reg->var = placed[static_cast<size_t>(make.pick(static_cast<int>(placed.size())))];
        s.has_value = true;
        s.start = SignedForm(p.vars[static_cast<size_t>(reg->var)].at, true, make);
      }
      if (!reg) return std::nullopt;
      if (s.takes == kPoke) {
        s.dest = *reg;
        s.values = {AnyForm(make)};
      } else {
        const std::optional<Dest> dest = m.scalar(make.pick(2) == 0);
        if (!dest) return std::nullopt;
        s.dest = *dest;
        s.values = {RefOf(*reg)};
      }
      break;
    }
    case kButton: {
      const std::optional<Dest> workspace = m.scalar(false);
      if (!workspace) return std::nullopt;
      s.dest = *workspace;
      s.values = {AnyForm(make), AnyForm(make)};
      s.sub = make.pick(1000000);  // the label after it
      break;
    }
    case kCursor:
      s.values = {SignedForm(1 + make.pick(2), make.pick(2) == 0, make), SignedForm(1 + make.pick(16), make.pick(2) == 0, make)};
      break;
    case kShiftout:
    case kOwout: {
      s.step = make.pick(s.takes == kOwout ? 4 : 2);  // the mode
      const int items = 1 + make.pick(3);
      for (int i = 0; i < items; ++i) {
        s.values.push_back(AnyForm(make));
        s.targets.push_back(s.takes == kShiftout && make.pick(3) == 0 ? 1 + make.pick(16) : 0);
      }
      break;
    }
    case kShiftin: {
      const std::optional<Dest> dest = m.scalar(make.pick(2) == 0);
      if (!dest) return std::nullopt;
      s.dest = *dest;
      s.step = make.pick(2);
      s.limit = make.pick(3) == 0 ? 1 + make.pick(16) : 0;
      break;
    }
    case kServo: s.values = {WidthForm(kLeastServo, 3000, make)}; break;
    case kPulsout: s.values = {WidthForm(kLeastPulsout, 300, make)}; break;
    default: break;
  }
  return s;
}

namespace {

std::string FormStatementText(const Program& p, const Stmt& s) {
  const std::string first = s.values.empty() ? "" : RenderValue(p, s.values[0]);
  const std::string dest = s.dest.var >= 0 ? RenderValue(p, RefOf(s.dest)) : "";
  switch (s.takes) {
    case kPoke: return "POKE " + Register(p, s) + ", " + first;
    case kPeek: return dest + " = PEEK " + Register(p, s);
    case kButton: {
      const std::string label = "XBT" + std::to_string(s.sub);
      // Pressed at the pin's low level, which the pin has where nothing
      // drives it; the action jumps to the label right after it.
      return "BUTTON " + PinText(p) + ", 0, " + first + ", " + RenderValue(p, s.values[1]) + ", " + dest + ", 1, " +
             label + "\n" + label + ":";
    }
    case kCursor: return "CURSOR " + first + ", " + RenderValue(p, s.values[1]);
    case kShiftout:
      return std::string("SHIFTOUT ") + kShiftPins + ", " + (s.step ? "MSBFIRST" : "LSBFIRST") + ", [" + Items(p, s) + "]";
    case kShiftin:
      return std::string("SHIFTIN ") + kShiftPins + ", " + (s.step ? "LSBPRE" : "MSBPRE") + ", [" + dest +
             (s.limit > 0 ? "\\" + std::to_string(s.limit) : "") + "]";
    case kOwout: return std::string("OWOUT ") + kOneWirePin + ", " + std::to_string(s.step) + ", [" + Items(p, s) + "]";
    case kServo: return std::string("SERVO ") + kTimedPin + ", " + first;
    case kPulsout: return std::string("LOW ") + kTimedPin + "\nPULSOUT " + kTimedPin + ", " + first;
    default: return "";
  }
}

}  // namespace

bool ValidFormStatement(const Program& p, const Stmt& s, const Features& f) {
  const bool port_a = HasTimedDelayPin(p);
  switch (s.takes) {
    case kPoke:
    case kPeek: {
      if (!f.signed_name_operands || s.values.size() != 1) return false;
      const Dest& reg = s.takes == kPoke ? s.dest : Dest{};
      if (s.takes == kPoke && !FreeByte(p, reg)) return false;
      if (s.takes == kPeek) {
        const Expr& r = s.values[0];
        if (r.type != Expr::Type::Ref || !r.suffix.empty()) return false;
        Dest d;
        d.var = r.var;
        if (!FreeByte(p, d) || s.dest.var < 0) return false;
      }
      if (s.has_value) {
        const int var = s.takes == kPoke ? s.dest.var : s.values[0].var;
        const long at = p.vars[static_cast<size_t>(var)].at;
        if (at < 0 || !IsSignedForm(s.start) || Signed16(s.start) != at) return false;
      }
      return true;
    }
    case kButton: return f.signed_name_operands && s.values.size() == 2 && FreeByte(p, s.dest);
    case kCursor: return f.signed_name_operands && CursorFits(p) && s.values.size() == 2;
    case kShiftout: return f.shift_values && port_a && !s.values.empty() && s.targets.size() == s.values.size();
    case kShiftin: return f.shift_values && port_a && s.dest.var >= 0 && s.values.empty();
    case kOwout: return f.shift_values && port_a && p.handlers.empty() && !s.values.empty();
    case kServo:
    case kPulsout: return f.timed_pulses && port_a && s.values.size() == 1;
    default: return false;
  }
}

namespace {

void FormStatementModel(const Program& p, const Stmt& s, ValueMemories& memories, const ValueModelAccess& access) {
  switch (s.takes) {
    case kPoke: access.store(s.dest, access.eval(s.values[0]) & 0xFF); break;
    case kPeek: access.store(s.dest, access.eval(s.values[0]) & 0xFF); break;
    case kButton: {
      // Pressed: a workspace of 0 takes the delay, 1 the rate, any other
      // counts down; on the 12-bit core a delay of 0 gives 255, which stays,
      // on the others a delay of 0 gives 254 and of 1 255, and 255 counts
      // down to 254.
      const bool core12 = ModelOf(p) && ModelOf(p)->core == 12;
      const long workspace = access.eval(RefOf(s.dest)) & 0xFF;
      const long delay = access.eval(s.values[0]) & 0xFF, rate = access.eval(s.values[1]) & 0xFF;
      long next = workspace - 1;
      if (workspace == 0) next = delay == 0 ? (core12 ? 255 : 254) : delay == 1 && !core12 ? 255 : delay;
      if (workspace == 1) next = rate;
      if (workspace == 255) next = core12 ? 255 : 254;
      access.store(s.dest, next);
      break;
    }
    case kCursor: {
      const long line = access.eval(s.values[0]) & 0xFF, column = access.eval(s.values[1]) & 0xFF;
      if (line < 1 || line > 2 || column < 1 || column > 16) return access.give_up();
      memories.cursor.push_back((line == 1 ? 0 : 64) + column - 1);
      break;
    }
    case kShiftout:
      for (size_t i = 0; i < s.values.size(); ++i) {
        const int bits = s.targets[i] > 0 ? s.targets[i] : 8;
        const long v = access.eval(s.values[i]) & 0xFFFF;
        for (int b = 0; b < bits; ++b) memories.shifted.push_back((v >> (s.step ? bits - 1 - b : b)) & 1);
      }
      break;
    case kShiftin: {
      const int bits = s.limit > 0 ? static_cast<int>(s.limit) : 8;
      long v = 0;
      for (int b = 0; b < bits; ++b) {
        const long at = static_cast<long>(memories.shifted.size());
        if (at >= kShiftPatternBits) return access.give_up();
        if (ShiftPatternBit(at)) v |= 1L << (s.step ? b : bits - 1 - b);
        memories.shifted.push_back(2);
      }
      access.store(s.dest, v);
      break;
    }
    case kOwout:
      if (s.step & 1) ++memories.one_wire_resets;
      for (const Expr& v : s.values) memories.one_wire.push_back(access.eval(v) & 0xFF);
      if (s.step & 2) ++memories.one_wire_resets;
      break;
    case kServo:
    case kPulsout: {
      const long v = access.eval(s.values[0]) & 0xFFFF;
      const bool servo = s.takes == kServo;
      if (v < (servo ? kLeastServo : kLeastPulsout) || v > (servo ? 4000 : 400)) return access.give_up();
      memories.delays.push_back(servo ? v : 10 * v);
      memories.exact.push_back(true);
      long total = 0;
      for (const long d : memories.delays) total += d;
      if (total > kMostTimedMicroseconds) return access.give_up();
      break;
    }
    default: break;
  }
}

void FormSwitchesOf(const std::vector<Stmt>& list, std::set<std::string>& forms) {
  AnyStatement(list, [&forms](const Stmt& s) {
    if (s.type == Stmt::Type::For && IsSignedForm(s.start)) forms.insert("signed_for_starts");
    if (!IsFormStatement(s)) return false;
    switch (s.takes) {
      case kPoke:
      case kPeek:
      case kButton:
      case kCursor: forms.insert("signed_name_operands"); break;
      case kServo:
      case kPulsout: forms.insert("timed_pulses"); break;
      default: forms.insert("shift_values"); break;
    }
    return false;
  });
}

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

void PutPinChecks(const ValueMemories& m, std::map<std::string, long>& values) {
  auto put = [&values](const char* what, size_t i, long value) {
    char key[32];
    std::snprintf(key, sizeof key, "#%s%06zu", what, i);
    values[key] = value;
  };
  // A delay's tolerance goes with its length: twice the length, and 1 where
  // it is exact.
  for (size_t i = 0; i < m.delays.size(); ++i) put("DELAY", i, m.delays[i] * 2 + (m.exact[i] ? 1 : 0));
  for (size_t i = 0; i < m.shifted.size(); ++i) put("SHIFT", i, m.shifted[i]);
  for (size_t i = 0; i < m.one_wire.size(); ++i) put("OWBYTE", i, m.one_wire[i]);
  if (m.one_wire_resets > 0) values["#OWRESETS"] = m.one_wire_resets;
  for (size_t i = 0; i < m.cursor.size(); ++i) put("CURSOR", i, m.cursor[i]);
}

ValueMemories TakePinChecks(std::map<std::string, long>& values) {
  ValueMemories m;
  for (auto it = values.begin(); it != values.end();) {
    const std::string& key = it->first;
    if (key.empty() || key[0] != '#') {
      ++it;
      continue;
    }
    if (key.rfind("#DELAY", 0) == 0) {
      m.delays.push_back(it->second / 2);
      m.exact.push_back(it->second % 2 == 1);
    } else if (key.rfind("#SHIFT", 0) == 0) {
      m.shifted.push_back(static_cast<int>(it->second));
    } else if (key.rfind("#OWBYTE", 0) == 0) {
      m.one_wire.push_back(it->second);
    } else if (key == "#OWRESETS") {
      m.one_wire_resets = it->second;
    } else if (key.rfind("#CURSOR", 0) == 0) {
      m.cursor.push_back(it->second);
    } else {
      ++it;
      continue;
    }
    it = values.erase(it);
  }
  return m;
}

namespace {

std::string TimedPulsesDiffer(const Program& p, const ProgramRun& run, const ValueMemories& m) {
  const std::vector<long> pulses = HighPulseLengths(run, kTimedPort, kTimedBit);
  if (pulses.size() != m.delays.size()) {
    return std::to_string(m.delays.size()) + " timed delays and pulses ran, " + std::to_string(pulses.size()) +
           " pulses on " + kTimedPin;
  }
  // A handler's passes may lengthen a pulse, never shorten it. A cycle is a
  // microsecond at 4 MHz; the pin's HIGH and LOW add a few, a width in a
  // variable takes a few to load.
  for (size_t i = 0; i < m.delays.size(); ++i) {
    const long d = m.delays[i];
    const long least = m.exact[i] ? d - 2 : d * 97 / 100 - 2, most = m.exact[i] ? d + 8 : d * 103 / 100 + 60;
    if (pulses[i] < least || (p.handlers.empty() && pulses[i] > most)) {
      return std::string(m.exact[i] ? "the pulse " : "the timed delay ") + std::to_string(i + 1) + " of " +
             std::to_string(d) + " cycles lasted " + std::to_string(pulses[i]) + " cycles on " + kTimedPin;
    }
  }
  return "";
}

std::string Numbers(const std::vector<long>& v) {
  std::string text;
  for (long x : v) text += (text.empty() ? "" : " ") + std::to_string(x);
  return text;
}

// The LCD's addresses the commands set, in order.
std::vector<long> LcdAddresses(const ProgramRun& run) {
  sim::LcdModule lcd({});
  lcd.Replay(run.chip->ports().Changes());
  std::vector<long> addresses;
  for (const sim::LcdTransfer& t : lcd.Transfers())
    if (t.command && (t.value & 0x80)) addresses.push_back(t.value & 0x7F);
  return addresses;
}

}  // namespace

const char* const kOneWireAnswerText = "' one-wire answer ";

std::string OneWireAnswerComment(int answer) { return kOneWireAnswerText + std::to_string(answer); }

// A line without blanks and tabs, in capitals: as users write it too, and
// as the program's written forms give it.
std::string Bare(const std::string& line) {
  std::string bare;
  for (char c : line)
    if (c != ' ' && c != '\t') bare += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return bare;
}

// The answer a line's comment names (the line made bare).
std::optional<int> OneWireAnswerOf(const std::string& bare) {
  const std::string key = "'ONE-WIREANSWER";
  if (bare.rfind(key, 0) != 0 || bare.size() == key.size()) return std::nullopt;
  return std::atoi(bare.c_str() + key.size()) & 255;
}

bool HasOneWireWrites(const Program& p) {
  const auto owout = [](const Stmt& s) { return s.type == Stmt::Type::Takes && s.takes == kOwout; };
  if (AnyStatement(p.main, owout)) return true;
  for (const std::vector<Stmt>& sub : p.subs)
    if (AnyStatement(sub, owout)) return true;
  return false;
}

std::shared_ptr<ValueDevices> AttachValueDevices(const std::vector<std::string>& source, RunOptions& options) {
  auto devices = std::make_shared<ValueDevices>();
  bool shift = false, one_wire = false, interrupts = false;
  int answer = -1;
  for (const std::string& line : source) {
    const std::string bare = Bare(line);
    if (bare.rfind("'INTERRUPTLINE", 0) == 0) interrupts = true;
    if (std::optional<int> said = OneWireAnswerOf(bare)) {
      answer = *said;
      one_wire = true;
      continue;
    }
    if (bare.find("PORTA.0,PORTA.2") != std::string::npos) shift = true;
    if (bare.find("OWOUTPORTA.3") != std::string::npos) one_wire = true;
  }
  if (!shift && !one_wire) return devices;
  const std::function<void(sim::Chip&)> earlier = options.setup;
  options.setup = [devices, earlier, shift, one_wire, answer, interrupts](sim::Chip& chip) {
    if (earlier) earlier(chip);
    if (shift) {
      devices->shift = std::make_shared<sim::ShiftRegister>(chip, sim::PinRef{'A', 0}, sim::PinRef{'A', 2}, false);
      std::vector<bool> bits;
      for (long k = 0; k < kShiftPatternBits; ++k) bits.push_back(ShiftPatternBit(k));
      devices->shift->Present(bits, false);
    }
    if (one_wire) {
      devices->one_wire = &static_cast<sim::OneWireDevice&>(
          chip.Attach(std::make_unique<sim::OneWireDevice>(chip, sim::PinRef{'A', 3}, 1.0)));
      // An answer of 255 leaves the line high: the device then takes OWOUT's
      // write slots as such.
      if (answer >= 0 && answer != 255) devices->one_wire->SetIdleAnswer(static_cast<uint8_t>(answer));
      // A handler's pass inside a read slot holds the line low as long as a
      // reset, which a device would answer with a presence pulse: where
      // handlers run, the line is left high (programs with handlers write
      // nothing to the bus).
      if (interrupts) devices->one_wire->SetPresent(false);
    }
    ValueDevices* d = devices.get();
    chip.ports().SetInputSource([d](char port, int bit, uint64_t cycle) -> std::optional<bool> {
      if (d->shift) {
        if (std::optional<bool> level = d->shift->Level(port, bit, cycle)) return level;
      }
      if (d->one_wire) return d->one_wire->Level(port, bit);
      return std::nullopt;
    });
  };
  return devices;
}

std::string PinChecksDiffer(const Program& p, const ProgramRun& run, const ValueMemories& m, const ValueDevices& d,
                            std::string& what) {
  if (!run.chip) return "";
  // A handler's one-wire read sets its pin by reading port A and writing it
  // back: between the two instructions of a main-program HIGH on port A
  // (the latch, then the direction) the pin still reads low, and its latch
  // is written back low. The ports' read-modify-write, as the pin statements
  // have it: the pulses and shifts on port A are then no measure of the kit.
  const bool port_a_rewritten = p.one_wire_answer >= 0 && !p.handlers.empty();
  what = "timing";
  if (!port_a_rewritten) {
    if (std::string timing = TimedPulsesDiffer(p, run, m); !timing.empty()) return timing;
  }
  what = "output";
  if (!m.shifted.empty() && d.shift && !port_a_rewritten) {
    const std::vector<bool> sampled = d.shift->Sampled();
    std::string expected, got;
    for (int b : m.shifted) expected += b == 2 ? '.' : static_cast<char>('0' + b);
    for (size_t i = 0; i < sampled.size(); ++i) got += i < m.shifted.size() && m.shifted[i] == 2 ? '.' : (sampled[i] ? '1' : '0');
    if (got != expected) return "the shift register took " + got + ", the program sends " + expected;
  }
  // A handler's reads come between the main program's at instants of their
  // own (only programs without handlers write to the bus).
  if (d.one_wire && p.handlers.empty() && (!m.one_wire.empty() || m.one_wire_resets > 0)) {
    std::vector<long> got(d.one_wire->Received().begin(), d.one_wire->Received().end());
    if (got != m.one_wire || d.one_wire->Resets() != m.one_wire_resets) {
      return "the one-wire device took " + Numbers(got) + " with " + std::to_string(d.one_wire->Resets()) +
             " resets, the program sends " + Numbers(m.one_wire) + " with " + std::to_string(m.one_wire_resets);
    }
  }
  if (!m.cursor.empty()) {
    const std::vector<long> got = LcdAddresses(run);
    if (got != m.cursor) return "CURSOR set the LCD to " + Numbers(got) + ", the program says " + Numbers(m.cursor);
  }
  what.clear();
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
  if (IsFormStatement(s)) return FormStatementText(p, s);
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
      memories.exact.push_back(false);
      long total = 0;
      for (const long d : memories.delays) total += d;
      if (total > kMostTimedMicroseconds) return access.give_up();
      break;
    }
    case kPoke:
    case kPeek:
    case kButton:
    case kCursor:
    case kShiftout:
    case kShiftin:
    case kOwout:
    case kServo:
    case kPulsout: FormStatementModel(p, s, memories, access); break;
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
    FormSwitchesOf(list, forms);
  };
  look(p.main);
  for (const std::vector<Stmt>& sub : p.subs) look(sub);
  for (const Handler& h : p.handlers) {
    look(h.body);
    for (const HandlerCall& c : h.calls) look(c.body);
  }
  if (p.one_wire_answer >= 0) {
    for (const std::string& line : Render(p))
      if (line.find("OREAD") != std::string::npos) forms.insert("pin_functions");
  }
  return forms;
}

bool ValidEread(const Program& p, const Features& f) { return f.memory_write_functions && HasEeprom(p); }

}  // namespace hunt
