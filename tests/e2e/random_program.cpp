#include "tests/e2e/random_program.h"
#include "tests/e2e/random_interrupts.h"

#include "tests/e2e/random_output.h"
#include "tests/e2e/random_values.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>

#include "devices/device_models.h"
#include "platform/text_file.h"
#include "tests/e2e/random_labels.h"
#include "tests/e2e/random_written.h"

namespace hunt {

// ---------------------------------------------------------------------------
// Features.

namespace {

struct FeatureName {
  const char* name;
  bool Features::*flag;
};

const FeatureName kFeatureNames[] = {
    {"unary_minus", &Features::unary_minus},
    {"signed_constants", &Features::signed_constants},
    {"bit_vs_big_constant", &Features::bit_vs_big_constant},
    {"constant_relations", &Features::constant_relations},
    {"word_shift_counts", &Features::word_shift_counts},
    {"minmax_in_expressions", &Features::minmax_in_expressions},
    {"minmax_to_arrays", &Features::minmax_to_arrays},
    {"constant_subexpressions", &Features::constant_subexpressions},
    {"wide_constant_relations", &Features::wide_constant_relations},
    {"signed_constant_relations", &Features::signed_constant_relations},
    {"constant_word_operators", &Features::constant_word_operators},
    {"gosub", &Features::gosub},
    {"bit_logic_to_arrays", &Features::bit_logic_to_arrays},
    {"functions", &Features::functions},
    {"sin_cos", &Features::sin_cos},
    {"rev_dig", &Features::rev_dig},
    {"rev_over_16", &Features::rev_over_16},
    {"longs", &Features::longs},
    {"signed_longs", &Features::signed_longs},
    {"long_constant_expressions", &Features::long_constant_expressions},
    {"parts", &Features::parts},
    {"aliases", &Features::aliases},
    {"var_part_aliases", &Features::var_part_aliases},
    {"placed", &Features::placed},
    {"placed_at_edges", &Features::placed_at_edges},
    {"system_variables", &Features::system_variables},
    {"fill_ram", &Features::fill_ram},
    {"inc_dec", &Features::inc_dec},
    {"data_read", &Features::data_read},
    {"data_constant_expressions", &Features::data_constant_expressions},
    {"bare_read", &Features::bare_read},
    {"read_function_index", &Features::read_function_index},
    {"cread", &Features::cread},
    {"cdata_constant_expressions", &Features::cdata_constant_expressions},
    {"cread_in_expressions_16", &Features::cread_in_expressions_16},
    {"quoted_punctuation", &Features::quoted_punctuation},
    {"lookups", &Features::lookups},
    {"table_operands", &Features::table_operands},
    {"lookdownl_computed", &Features::lookdownl_computed},
    {"table_word_entries", &Features::table_word_entries},
    {"named_elements_to_arrays", &Features::named_elements_to_arrays},
    {"branch", &Features::branch},
    {"branch_other_page", &Features::branch_other_page},
    {"branch_bit_index", &Features::branch_bit_index},
    {"element_expression_index", &Features::element_expression_index},
    {"interrupts", &Features::interrupts},
    {"low_interrupts", &Features::low_interrupts},
    {"handler_asm_calls", &Features::handler_asm_calls},
    {"handler_macros", &Features::handler_macros},
    {"handler_output", &Features::handler_output},
    {"handler_read", &Features::handler_read},
    {"handler_print_only", &Features::handler_print_only},
    {"polled_interrupts", &Features::polled_interrupts},
    {"handler_intcon", &Features::handler_intcon},
    {"handler_retfie", &Features::handler_retfie},
    {"polled_data_tables", &Features::polled_data_tables},
    {"polled_priorities", &Features::polled_priorities},
    {"handler_retfie_fast", &Features::handler_retfie_fast},
    {"handler_last_bank", &Features::handler_last_bank},
    {"named_constant_items", &Features::named_constant_items},
    {"eeprom_writes", &Features::eeprom_writes},
    {"code_writes", &Features::code_writes},
    {"named_constant_output", &Features::named_constant_output},
    {"wide_dig", &Features::wide_dig},
    {"output", &Features::output},
    {"output_functions", &Features::output_functions},
    {"output_signs", &Features::output_signs},
    {"written_forms", &Features::written_forms},
    {"data_last", &Features::data_last},
    {"no_end", &Features::no_end},
    {"statement_word_colons", &Features::statement_word_colons},
    {"word_operator_values", &Features::word_operator_values},
    {"memory_write_functions", &Features::memory_write_functions},
    {"labels_after_colon", &Features::labels_after_colon},
    {"signed_table_entries", &Features::signed_table_entries},
    {"signed_delay_counts", &Features::signed_delay_counts},
    {"function_constant_relations", &Features::function_constant_relations},
    {"signed_for_starts", &Features::signed_for_starts},
    {"signed_name_operands", &Features::signed_name_operands},
    {"shift_values", &Features::shift_values},
    {"timed_pulses", &Features::timed_pulses},
    {"pin_functions", &Features::pin_functions},
    {"nested_elements", &Features::nested_elements},
};

}  // namespace

Features AllFeatures() {
  Features f;
  for (const FeatureName& n : kFeatureNames) f.*n.flag = true;
  return f;
}

Features SuiteFeatures() { return Features{}; }

Features ParseFeatures(const std::string& text, Features base, std::string* error) {
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    if (item == "all") {
      base = AllFeatures();
      continue;
    }
    if (item == "suite") {
      base = SuiteFeatures();
      continue;
    }
    const size_t eq = item.find('=');
    const std::string name = item.substr(0, eq);
    const bool on = eq == std::string::npos || item.substr(eq + 1) != "0";
    bool known = false;
    for (const FeatureName& n : kFeatureNames) {
      if (name == n.name) {
        base.*n.flag = on;
        known = true;
      }
    }
    if (!known && error) *error += "unknown feature " + name + "\n";
  }
  return base;
}

std::string DescribeFeatures(const Features& f) {
  std::string text;
  for (const FeatureName& n : kFeatureNames) text += std::string(text.empty() ? "" : ",") + n.name + "=" + (f.*n.flag ? "1" : "0");
  return text;
}

const std::vector<std::string>& HuntDevices() {
  static const std::vector<std::string> devices = {"1QA01", "1QP16", "1QB02", "1QN15", "1QC03", "RQN13", "1QD04"};
  return devices;
}

std::optional<HuntFile> ReadHuntFile(const std::filesystem::path& file) {
  platform::ReadProblem problem;
  std::optional<std::vector<std::string>> lines = platform::ReadRegularTextLines(file, problem);
  if (!lines) return std::nullopt;
  HuntFile read;
  read.lines = std::move(*lines);
  for (const std::string& line : read.lines) {
    if (line.rfind("'", 0) != 0) read.source.push_back(line);
  }
  return read;
}

// ---------------------------------------------------------------------------
// Places in RAM: a variable, an alias or a part of either is a run of bytes
// (or one bit) of a variable that is not an alias.

namespace {

struct Place {
  int var = -1;
  int offset = 0;
  int width = 1;  // bytes, when bit < 0
  int bit = -1;
};

int BaseWidth(const Var& v) {
  switch (v.kind) {
    case VarKind::Word: return 2;
    case VarKind::Long: return 3;
    case VarKind::Array:
    case VarKind::Pad: return v.size;
    default: return 1;
  }
}

Place PlaceOf(const Program& p, int var, int offset, int width, int bit) {
  const Var& v = p.vars[static_cast<size_t>(var)];
  Place base;
  if (v.alias >= 0) {
    base = PlaceOf(p, v.alias, v.offset, v.width, v.bit);
  } else {
    base.var = var;
    base.width = BaseWidth(v);
    base.bit = v.kind == VarKind::Bit ? 0 : -1;
  }
  if (bit >= 0) return {base.var, base.offset + offset, 1, bit};
  if (width > 0) return {base.var, base.offset + offset, width, -1};
  return base;
}

VarKind KindOf(const Place& place) {
  if (place.bit >= 0) return VarKind::Bit;
  return place.width == 1 ? VarKind::Byte : place.width == 2 ? VarKind::Word : VarKind::Long;
}

VarKind RefKind(const Program& p, const Expr& e) { return KindOf(PlaceOf(p, e.var, e.offset, e.width, e.bit)); }

VarKind DestKind(const Program& p, const Dest& d) {
  if (p.vars[static_cast<size_t>(d.var)].kind == VarKind::Array) return VarKind::Array;
  return KindOf(PlaceOf(p, d.var, d.offset, d.width, d.bit));
}

long Mask(VarKind k) {
  switch (k) {
    case VarKind::Word: return 0xFFFF;
    case VarKind::Long: return 0xFFFFFF;
    case VarKind::Bit: return 1;
    default: return 0xFF;
  }
}

// A signed operand is a word: the operand widened (a byte's or a bit's high
// byte 0), then negated or complemented in 16 bits.
long Signed(long v, char sign) {
  v &= 0xFFFF;
  if (sign == '-') return (65536 - v) & 0xFFFF;
  if (sign == '~') return 65535 - v;
  return v;
}

// A constant with a sign, written or named, that fits a word.
bool IsSignedConstant(const Expr& e) { return e.type == Expr::Type::Const && e.sign && e.value <= 0xFFFF; }

// The functions whose value is a byte: a negative constant beside them is
// its low byte, beside the others its word.
bool ByteFunction(Fn fn) {
  return fn == Fn::Sqr || fn == Fn::Dig || fn == Fn::Read || fn == Fn::Lookup || fn == Fn::Lookdown ||
         fn == Fn::Lookdownl || fn == Fn::Oread;
}

// A relation side's value (its word `value`) where the other side is a
// variable: a signed constant as the variable holds it after an assignment
// of it, in the variable's width (-1 is 255 beside a byte, 1 beside a bit).
long BesideVariable(const Program& p, const Expr& side, const Expr& other, long value) {
  if (!IsSignedConstant(side)) return value;
  if (other.type == Expr::Type::Elem) return value & 0xFF;
  if (other.type == Expr::Type::Ref) return value & Mask(RefKind(p, other));
  if (other.type == Expr::Type::Func) return value & (ByteFunction(other.fn) ? 0xFF : 0xFFFF);
  return value;
}

}  // namespace

bool Compare(Rel rel, long a, long b) {
  switch (rel) {
    case Rel::Eq: return a == b;
    case Rel::Ne: return a != b;
    case Rel::Lt: return a < b;
    case Rel::Gt: return a > b;
    case Rel::Le: return a <= b;
    case Rel::Ge: return a >= b;
  }
  return false;
}

std::string NamedConstantName(const Expr& e) {
  return std::string("XK") + e.named_form + (e.sign == '-' ? 'N' : 'C') + std::to_string(e.value);
}

std::string NamedConstantDeclaration(const Expr& e) {
  const std::string value = e.named_form == 'S' || e.named_form == 'C' ? "0 - " + std::to_string(e.value)
                                                             : std::string("(") + e.sign + std::to_string(e.value) + ")";
  const std::string name = NamedConstantName(e);
  return e.named_form == 'S' || e.named_form == 'P' ? "SYMBOL " + name + " = " + value : name + " CON " + value;
}

Expr SignedWordConstant(const std::function<int(int)>& pick) {
  const char sign = pick(10) < 7 ? '-' : '~';
  long n = 0;
  switch (pick(4)) {
    case 0: n = 1 + pick(6); break;
    case 1: n = 1 + pick(255); break;
    case 2: n = 1 + pick(65534); break;
    default: n = 256 - pick(256); break;
  }
  if (sign == '~') --n;
  Expr constant;
  constant.type = Expr::Type::Const;
  constant.value = n;
  constant.sign = sign;
  if (pick(10) < 4) {
    const bool symbol = pick(2) == 0;
    const bool expression = sign == '-' && pick(2) == 0;
    constant.named_form = symbol ? (expression ? 'S' : 'P') : (expression ? 'C' : 'Q');
  }
  return constant;
}

bool SignedWordConstantFits(const Expr& e) {
  if (e.type != Expr::Type::Const || e.named >= 0 || !e.kids.empty()) return false;
  const bool form = !e.named_form || e.named_form == 'P' || e.named_form == 'Q' ||
                    (e.sign == '-' && (e.named_form == 'S' || e.named_form == 'C'));
  return form && ((e.sign == '-' && e.value >= 1 && e.value <= 65535) || (e.sign == '~' && e.value >= 0 && e.value <= 65534));
}

const char* RelText(Rel rel) {
  static const char* const texts[] = {"=", "<>", "<", ">", "<=", ">="};
  return texts[static_cast<int>(rel)];
}

namespace {

const char* OpText(Op op) {
  static const char* const texts[] = {"+", "-", "*", "**", "*/", "/", "//", "&", "|", "^", "<<", ">>"};
  return texts[static_cast<int>(op)];
}

// Binding strength: shifts loosest, then + - ^ |, then * / */ ** // &.
int Level(Op op) {
  switch (op) {
    case Op::Shl:
    case Op::Shr: return 0;
    case Op::Add:
    case Op::Sub:
    case Op::Xor:
    case Op::Or: return 1;
    default: return 2;
  }
}

const char* FnText(Fn fn) {
  static const char* const texts[] = {"ABS",   "DCD",    "NCD",     "SQR",      "SIN",      "COS",      "DIG",
                                      "READ",  "CREAD",  "LOOKUP",  "LOOKUPL",  "LOOKDOWN", "LOOKDOWNL", "EREAD",
                                      "OREAD"};
  return texts[static_cast<int>(fn)];
}

bool IsTableFn(Fn fn) { return fn == Fn::Lookup || fn == Fn::Lookupl || fn == Fn::Lookdown || fn == Fn::Lookdownl; }

// The operators that refuse a bit: as divisor, or on either side.
bool RefusesBit(Op op, bool left) {
  switch (op) {
    case Op::Div: return !left;
    case Op::Mod:
    case Op::MulHigh:
    case Op::Shl:
    case Op::Shr: return true;
    default: return false;
  }
}

// 127 x the sine of i quarter turns / 64, i = 0 to 64.
const int kSine[65] = {0,   3,   6,   9,   12,  16,  19,  22,  25,  28,  31,  34,  37,  40,  43,  46,  49,
                       51,  54,  57,  60,  63,  65,  68,  71,  73,  76,  78,  81,  83,  85,  88,  90,  92,
                       94,  96,  98,  100, 102, 104, 106, 107, 109, 111, 112, 113, 115, 116, 117, 118, 120,
                       121, 122, 122, 123, 124, 125, 125, 126, 126, 126, 127, 127, 127, 127};

// SIN of an angle byte as a signed value widened to a word.
long Sine(long angle) {
  angle &= 255;
  long index = angle & 127;
  if (angle & 64) index = 128 - index;
  const long v = kSine[index];
  return angle & 128 ? (65536 - v) & 0xFFFF : v;
}

long Reverse(long v, long n) {
  long r = 0;
  for (long i = 0; i < n; ++i) r = ((r << 1) | (i < 16 ? (v >> i) & 1 : 0)) & 0xFFFF;
  return r;
}

long Digit(long v, long n) {
  for (long i = 0; i < n && v; ++i) v /= 10;
  return v % 10;
}

bool AllConstant(const Expr& e) {
  if (e.type == Expr::Type::Const) return true;
  if (e.type == Expr::Type::Binary) return AllConstant(e.kids[0]) && AllConstant(e.kids[1]);
  return false;
}

// The value of an expression of constants alone, as words.
long ConstantValue(const Expr& e) {
  if (e.type == Expr::Type::Const) return Signed(e.value, e.sign);
  return ApplyOperator(e.op, ConstantValue(e.kids[0]), ConstantValue(e.kids[1]));
}

// The exact value of an expression of constants alone, on 32 bits, as a
// LONG takes it: a sign makes the negative number or the complement.
long ExactValue(const Expr& e) {
  if (e.type == Expr::Type::Const) return e.sign == '-' ? -e.value : e.sign == '~' ? ~e.value : e.value;
  return ApplyExactOperator(e.op, ExactValue(e.kids[0]), ExactValue(e.kids[1]));
}

// A number wider than a word in an expression of constants: the compiler
// then computes it exactly, on 32 bits.
bool HasWideNumber(const Expr& e) {
  if (e.type == Expr::Type::Const) return e.value > 0xFFFF;
  for (const Expr& k : e.kids)
    if (HasWideNumber(k)) return true;
  return false;
}

// An expression of constants as the program computes it: exactly where a
// number in it is wider than a word, else as words.
long FoldedValue(const Expr& e) { return HasWideNumber(e) ? ExactValue(e) : ConstantValue(e); }

// A single number, its sign applied, in the width it is written in: a byte
// below 256, else a word (-6 is 250, -300 is 65236, ~6 is 249, ~300 is
// 65235, -70000 is the word of its low 16 bits, 61072).
long LoneValue(long value, char sign) {
  const long mask = value < 256 ? 255 : 0xFFFF;
  if (sign == '-') return -value & mask;
  if (sign == '~') return ~value & mask;
  return value & mask;
}

// A DATA, CDATA or EDATA item's value as the width of its entries tells:
// the value, and for a number written above 255 without a sign (8388608, or
// a name of it) its whole value, which takes two entries whatever its low
// word. A number written wider than a word with a sign takes two entries
// too (~131071 is the word 0, -131066 the word 6): its low word, kept past
// 255 by the bit above it.
long ItemWidthValue(long value, char sign) {
  if (sign && value > 0xFFFF) return LoneValue(value, sign) | 0x10000;
  return sign || value < 256 ? LoneValue(value, sign) : value;
}

// A DATA or CDATA item's value: a constant expression computed as the
// program computes it, a single signed number or a named constant (with its
// value's sign, or a sign before its name) in the width it is written in.
long DataItemValue(const TableEntry& t) {
  if (t.constant.empty()) return t.value;
  const Expr& e = t.constant[0];
  if (e.type != Expr::Type::Const || (!e.sign && e.named < 0)) return FoldedValue(e);
  return ItemWidthValue(e.value, e.sign);
}

// The bytes of a DATA table (14- and 16-bit core alike: a value of 256 or
// more is its low byte, then its high byte).
std::vector<long> DataBytes(const std::vector<TableEntry>& items) {
  std::vector<long> out;
  for (const TableEntry& t : items) {
    const long v = DataItemValue(t);
    out.push_back(v & 255);
    if (!t.quoted && v >= 256) out.push_back((v >> 8) & 255);
  }
  return out;
}

// What CDATA puts in program memory: on the 14-bit core one word per item,
// its low 14 bits; on the 16-bit core bytes, a value from 0 to 255 in one,
// any other as the two bytes of its low word, high byte first.
std::vector<long> CdataUnits(const std::vector<TableEntry>& items, bool core16) {
  std::vector<long> out;
  for (const TableEntry& t : items) {
    const long v = DataItemValue(t);
    if (!core16) {
      out.push_back(v & 0x3FFF);
    } else if (t.quoted || (v >= 0 && v < 256)) {
      out.push_back(v);
    } else {
      out.push_back((v >> 8) & 255);
      out.push_back(v & 255);
    }
  }
  return out;
}

// What the EEPROM or program memory holds after a list's statement: bytes,
// each value as CDATA places it on the 16-bit core (a constant expression
// that EWRITE or CWRITE writes always a word), or a 14-bit program word a
// value.
std::vector<long> MemoryUnits(const MemoryList& m, bool core16) {
  std::vector<long> out;
  for (const TableEntry& t : m.items) {
    const long v = DataItemValue(t);
    const bool expression = !t.constant.empty() && t.constant[0].type == Expr::Type::Binary;
    if (m.kind == MemoryList::Kind::Cwrite && !core16) {
      out.push_back(v & 0x3FFF);
    } else if (t.quoted || (v >= 0 && v < 256 && !(expression && m.kind != MemoryList::Kind::Edata))) {
      out.push_back(v);
    } else {
      out.push_back((v >> 8) & 255);
      out.push_back(v & 255);
    }
  }
  return out;
}

bool IsCore16(const Program& p) {
  const devices::DeviceModel* model = devices::FindDeviceModel(p.device);
  return model && model->core == 16;
}

class Machine {
 public:
  explicit Machine(const Program& p) : p_(p), data_(DataBytes(p.data)), core16_(IsCore16(p)) {
    for (const Var& v : p.vars) {
      std::vector<long> bytes;
      if (v.alias < 0 && v.kind != VarKind::Pad && !v.init.empty()) {
        if (v.kind == VarKind::Array) {
          bytes = v.init;
        } else {
          for (int i = 0; i < BaseWidth(v); ++i) bytes.push_back((v.init[0] >> (8 * i)) & 255);
        }
      }
      values_.push_back(bytes);
    }
    for (const CdataTable& t : p.cdata) cdata_.push_back(CdataUnits(t.items, core16_));
    ReadBackMemory();
    // The statements that write and read the memories later find what the
    // lists put there as the program starts (an EREAD into a word reads the
    // byte after those it wrote).
    for (const MemoryList& m : p.memory) {
      std::map<long, long>& memory = m.kind == MemoryList::Kind::Cwrite ? memories_.code : memories_.eeprom;
      const std::vector<long> units = MemoryUnits(m, core16_);
      for (size_t i = 0; i < units.size(); ++i) memory[m.address + static_cast<long>(i)] = units[i];
    }
  }

  bool Run() {
    Block(p_.main);
    return ok_;
  }

  std::map<std::string, long> Values() const {
    std::map<std::string, long> out;
    for (size_t i = 0; i < p_.vars.size(); ++i) {
      const Var& v = p_.vars[i];
      if (v.kind == VarKind::Pad || v.alias >= 0 || v.init.empty()) continue;
      if (v.kind == VarKind::Array) {
        for (int e = 0; e < v.size; ++e) out[v.name + "#" + std::to_string(e)] = values_[i][static_cast<size_t>(e)];
      } else {
        out[v.name] = Read(PlaceOf(p_, static_cast<int>(i), 0, 0, -1));
      }
    }
    PutOutputText(sent_, out);
    PutPinChecks(memories_, out);
    return out;
  }

 private:
  // The variables that read the EEPROM and program memory back take what
  // the lists put there.
  void ReadBackMemory() {
    for (const MemoryList& m : p_.memory) {
      const std::vector<long> units = MemoryUnits(m, core16_);
      for (size_t i = 0; i < m.checks.size() && i < units.size(); ++i) Set(m.checks[i], units[i]);
    }
  }

  long Read(const Place& at) const {
    const std::vector<long>& bytes = values_[static_cast<size_t>(at.var)];
    if (at.bit >= 0) return (bytes[static_cast<size_t>(at.offset)] >> at.bit) & 1;
    long v = 0;
    for (int i = 0; i < at.width; ++i) v |= bytes[static_cast<size_t>(at.offset + i)] << (8 * i);
    return v;
  }

  void Write(const Place& at, long value) {
    std::vector<long>& bytes = values_[static_cast<size_t>(at.var)];
    if (at.bit >= 0) {
      long& byte = bytes[static_cast<size_t>(at.offset)];
      byte = (value & 1) ? byte | (1L << at.bit) : byte & ~(1L << at.bit);
      return;
    }
    for (int i = 0; i < at.width; ++i) bytes[static_cast<size_t>(at.offset + i)] = (value >> (8 * i)) & 255;
  }

  long Scalar(int var) const { return Read(PlaceOf(p_, var, 0, 0, -1)); }
  void Set(int var, long value) { Write(PlaceOf(p_, var, 0, 0, -1), value); }

  // The element's place: a computed index is worked out like any value.
  long Index(int array, int index_var, long index, const Expr* computed) {
    const long i = computed ? Eval(*computed) : index_var >= 0 ? Scalar(index_var) : index;
    if (i < 0 || i >= p_.vars[static_cast<size_t>(array)].size) {
      ok_ = false;  // an index out of range: the program is no valid test
      return 0;
    }
    return i;
  }

  long& Element(int array, int index_var, long index, const Expr* computed) {
    return values_[static_cast<size_t>(array)][static_cast<size_t>(Index(array, index_var, index, computed))];
  }

  // An index or search value as the table statements and BRANCH take it:
  // a number or a byte, word or bit variable as it is; anything that has
  // to be computed first is computed into a byte.
  long IndexValue(const Expr& e) {
    if (e.type == Expr::Type::Const || e.type == Expr::Type::Ref) return Eval(e);
    return Eval(e) & 255;
  }

  long ReadData() {
    if (pointer_ >= static_cast<long>(data_.size())) {
      ok_ = false;  // past the table: whatever follows it in program memory
      return 0;
    }
    return data_[static_cast<size_t>(pointer_++)];
  }

  long Cread(const Expr& e) {
    const std::vector<long>& units = cdata_[static_cast<size_t>(e.table)];
    const long at = Eval(e.kids[0]);
    // The unit at the address: a program word on the 14-bit core, a byte on
    // the 16-bit core, wherever CREAD stands.
    if (at < 0 || at >= static_cast<long>(units.size())) {
      ok_ = false;
      return 0;
    }
    return units[static_cast<size_t>(at)];
  }

  // The EEPROM byte at the address, as the lists and the statements before
  // left it.
  long Eread(const Expr& e) {
    const long at = Eval(e.kids[0]);
    const devices::DeviceModel* model = devices::FindDeviceModel(p_.device);
    if (!model || at < 0 || at >= model->eeprom_bytes) {
      ok_ = false;
      return 0;
    }
    const auto it = memories_.eeprom.find(at);
    return it == memories_.eeprom.end() ? 255 : it->second;
  }

  // DIG's value: a constant with a number wider than a word in it is its
  // exact value, 32 bits unsigned.
  long DigValue(const Expr& e) {
    if (AllConstant(e) && HasWideNumber(e)) return ExactValue(e) & 0xFFFFFFFFL;
    return Eval(e);
  }

  // A constant entry written with a sign (or named) is the word it makes.
  long EntryValue(const TableEntry& t) {
    if (!t.constant.empty()) return Eval(t.constant[0]);
    return t.var >= 0 ? Scalar(t.var) : t.value;
  }

  // A table function; nullopt when it finds nothing (its destination is
  // then left as it was).
  std::optional<long> Table(const Expr& e) {
    const long n = static_cast<long>(e.entries.size());
    switch (e.fn) {
      case Fn::Lookup:
      case Fn::Lookupl: {
        const long i = IndexValue(e.kids[0]);
        if (i >= n) return std::nullopt;
        return EntryValue(e.entries[static_cast<size_t>(i)]) & (e.fn == Fn::Lookup ? 255 : 0xFFFF);
      }
      case Fn::Lookdown: {
        const long v = IndexValue(e.kids[0]);
        for (long i = 0; i < n; ++i)
          if (e.entries[static_cast<size_t>(i)].value == v) return i;
        return std::nullopt;
      }
      case Fn::Lookdownl: {
        const long v = Eval(e.kids[0]);
        const Rel rel = e.has_rel ? e.rel : Rel::Eq;
        for (long i = 0; i < n; ++i)
          if (Compare(rel, EntryValue(e.entries[static_cast<size_t>(i)]), v)) return i;
        return std::nullopt;
      }
      default: return std::nullopt;
    }
  }

  long Function(const Expr& e) {
    switch (e.fn) {
      case Fn::Abs: {
        const Expr& a = e.kids[0];
        const long v = Eval(a);
        const bool single = a.type == Expr::Type::Ref || a.type == Expr::Type::Elem || a.type == Expr::Type::Const;
        const bool byte = single && (a.type == Expr::Type::Elem || (a.type == Expr::Type::Const && a.value < 256) ||
                                     (a.type == Expr::Type::Ref && RefKind(p_, a) == VarKind::Byte));
        if (single && a.type == Expr::Type::Ref && RefKind(p_, a) == VarKind::Bit) return v;
        if (byte) return v & 128 ? 256 - v : v;
        return v & 0x8000 ? (65536 - v) & 0xFFFF : v;
      }
      case Fn::Dcd: return 1L << (Eval(e.kids[0]) & 15);
      case Fn::Ncd: {
        long v = Eval(e.kids[0]), n = 0;
        while (v) ++n, v >>= 1;
        return n;
      }
      case Fn::Sqr: {
        const long v = Eval(e.kids[0]);
        long r = static_cast<long>(std::sqrt(static_cast<double>(v)));
        while (r * r > v) --r;
        while ((r + 1) * (r + 1) <= v) ++r;
        return r;
      }
      case Fn::Sin: return Sine(Eval(e.kids[0]));
      case Fn::Cos: return Sine(Eval(e.kids[0]) + 64);
      case Fn::Dig: {
        const long v = DigValue(e.kids[0]);
        return Digit(v, Eval(e.kids[1]) & 255);
      }
      case Fn::Read:
        if (e.has_arg) pointer_ = Eval(e.kids[0]);
        return ReadData();
      case Fn::Cread: return Cread(e);
      case Fn::Eread: return Eread(e);
      case Fn::Oread:
        if (p_.one_wire_answer < 0) ok_ = false;
        // Left high, the line makes a read's slots those of a byte of 255
        // written, to the device that takes OWOUT's bytes.
        if (p_.one_wire_answer == 255) memories_.one_wire.push_back(255);
        return p_.one_wire_answer & 255;
      default: return Table(e).value_or(0);  // an operand that finds nothing is 0
    }
  }

  long Eval(const Expr& e) {
    if (!ok_) return 0;
    switch (e.type) {
      case Expr::Type::Const: return Signed(e.value, e.sign);
      case Expr::Type::Ref: return Read(PlaceOf(p_, e.var, e.offset, e.width, e.bit));
      case Expr::Type::Elem: return Element(e.var, e.index_var, e.index, e.kids.empty() ? nullptr : &e.kids[0]);
      case Expr::Type::Unary: return Signed(Read(PlaceOf(p_, e.var, e.offset, e.width, e.bit)), e.sign);
      case Expr::Type::Binary: {
        const long a = Eval(e.kids[0]);
        return ApplyOperator(e.op, a, Eval(e.kids[1]));
      }
      case Expr::Type::MinMax: {
        const long a = e.word == 'D' ? DigValue(e.kids[0]) : Eval(e.kids[0]), b = Eval(e.kids[1]);
        switch (e.word) {
          case 'X': return std::max(a, b);
          case 'R': return Reverse(a, b & 255);
          case 'D': return Digit(a, b & 255);
          default: return std::min(a, b);
        }
      }
      case Expr::Type::Func: return Function(e) & 0xFFFF;
    }
    return 0;
  }

  // The program works out every relation of a condition, left to right,
  // whatever the ones before it gave: an element past its array anywhere in
  // the condition is read, also after OR has found a relation that holds.
  bool Holds(const Condition& c) {
    bool any = false;
    for (const std::vector<Relation>& all : c.any) {
      bool holds = true;
      for (const Relation& r : all) {
        // A constant wider than a word makes the relation compare signed
        // 32-bit values: the exact value of each constant side.
        const bool left = AllConstant(r.left), right = AllConstant(r.right);
        const bool wide = (left && HasWideNumber(r.left)) || (right && HasWideNumber(r.right));
        const long a = wide && left ? ExactValue(r.left) : BesideVariable(p_, r.left, r.right, Eval(r.left));
        const long b = wide && right ? ExactValue(r.right) : BesideVariable(p_, r.right, r.left, Eval(r.right));
        if (!Compare(r.rel, a, b)) holds = false;
      }
      any = any || holds;
    }
    return any;
  }

  void Store(const Dest& d, long v) {
    if (p_.vars[static_cast<size_t>(d.var)].kind == VarKind::Array) {
      long& element = Element(d.var, d.index_var, d.index, d.index_expr ? &*d.index_expr : nullptr);
      if (ok_) element = v & 0xFF;
    } else {
      Write(PlaceOf(p_, d.var, d.offset, d.width, d.bit), v);
    }
  }

  void Block(const std::vector<Stmt>& list) {
    for (const Stmt& s : list) {
      if (!ok_) return;
      if (++steps_ > 200000) {
        ok_ = false;
        return;
      }
      Statement(s);
    }
  }

  void Assign(const Stmt& s) {
    const VarKind kind = DestKind(p_, s.dest);
    const Expr& e = s.value;
    // A table that is the whole value and finds nothing leaves the
    // variable or array element as it was.
    if (e.type == Expr::Type::Func && IsTableFn(e.fn)) {
      const std::optional<long> v = Table(e);
      if (v) Store(s.dest, *v);
      return;
    }
    if (e.type == Expr::Type::Func && kind != VarKind::Array) {
      // A function word as the whole value goes straight into the variable.
      if (e.fn == Fn::Read && kind == VarKind::Word) {
        if (e.has_arg) pointer_ = Eval(e.kids[0]);
        const long low = ReadData();
        Store(s.dest, low | ReadData() << 8);
        return;
      }
    }
    // A LONG takes a number or a constant expression exactly, with all its
    // 24 bits.
    const long v = e.type == Expr::Type::Ref                   ? Eval(e)
                   : kind == VarKind::Long && AllConstant(e) ? ExactValue(e) & 0xFFFFFF
                                                               : Eval(e) & 0xFFFF;
    if (ok_) Store(s.dest, v);
  }

  void Statement(const Stmt& s) {
    switch (s.type) {
      case Stmt::Type::Assign: Assign(s); break;
      case Stmt::Type::IncDec: {
        const Place at = PlaceOf(p_, s.dest.var, s.dest.offset, s.dest.width, s.dest.bit);
        Write(at, Read(at) + (s.dec ? -1 : 1));
        break;
      }
      case Stmt::Type::Read: {
        if (DestKind(p_, s.dest) == VarKind::Word) {
          const long low = ReadData();
          Store(s.dest, low | ReadData() << 8);
        } else {
          Store(s.dest, ReadData());
        }
        break;
      }
      case Stmt::Type::Restore: pointer_ = s.has_value ? Eval(s.value) : 0; break;
      case Stmt::Type::Branch: {
        const long i = IndexValue(s.value);
        if (ok_ && i < static_cast<long>(s.targets.size()))
          Block(s.blocks[static_cast<size_t>(s.targets[static_cast<size_t>(i)])]);
        break;
      }
      case Stmt::Type::If:
        if (Holds(s.cond)) Block(s.body);
        else if (s.has_else) Block(s.other);
        break;
      case Stmt::Type::While:
        Set(s.counter, 0);
        while (ok_) {
          // The loop's own test and its added one are one condition: both
          // are worked out every time.
          const bool counting = Scalar(s.counter) < s.limit;
          if (!(s.has_cond ? Holds(s.cond) && counting : counting) || !ok_) break;
          Block(s.body);
          Set(s.counter, Scalar(s.counter) + 1);
        }
        break;
      case Stmt::Type::Repeat:
        Set(s.counter, 0);
        for (;;) {
          Block(s.body);
          Set(s.counter, Scalar(s.counter) + 1);
          if (!ok_) break;
          const bool counted = Scalar(s.counter) >= s.limit;
          if ((s.has_cond ? Holds(s.cond) || counted : counted) || !ok_) break;
        }
        break;
      case Stmt::Type::For: {
        const long mask = Mask(p_.vars[static_cast<size_t>(s.counter)].kind);
        Set(s.counter, Eval(s.start));
        for (;;) {
          const long v = Scalar(s.counter);
          if (s.falling ? v < s.limit : v > s.limit) break;
          Block(s.body);
          if (!ok_) break;
          // The loop variable may only be read in the body, so v is still it.
          const long next = s.falling ? v - s.step : v + s.step;
          Set(s.counter, next);
          if (next < 0 || next > mask) break;  // carried or borrowed out of its width
        }
        break;
      }
      case Stmt::Type::Gosub: Block(p_.subs[static_cast<size_t>(s.sub)]); break;
      case Stmt::Type::Takes: TakesValues(s); break;
      case Stmt::Type::Output:
        sent_ += OutputStatementModel(p_, s,
                                      {[this](const Expr& e) { return Eval(e); },
                                       [this](const Expr& e) {
                                         if (e.has_arg) pointer_ = Eval(e.kids[0]);
                                         const long low = ReadData();
                                         return low | ReadData() << 8;
                                       }});
        break;
    }
  }

  void TakesValues(const Stmt& s) {
    ValueStatementModel(p_, s, memories_,
                        {[this](const Expr& e) { return Eval(e); }, [this](const Dest& d, long v) { Store(d, v); },
                         [this](const Dest& d) { return DestKind(p_, d); }, [this]() { ok_ = false; }});
  }

  const Program& p_;
  ValueMemories memories_;  // what EWRITE and CWRITE wrote
  std::vector<std::vector<long>> values_;  // the bytes of every variable that is not an alias
  std::vector<long> data_;
  std::vector<std::vector<long>> cdata_;
  bool core16_;
  long pointer_ = 0;  // the READ pointer
  std::string sent_;  // what the output statements sent
  bool ok_ = true;
  long steps_ = 0;
};

}  // namespace

std::optional<std::map<std::string, long>> Model(const Program& p) {
  Machine m(p);
  if (!m.Run()) return std::nullopt;
  return m.Values();
}

// ---------------------------------------------------------------------------
// Rendering.

namespace {

std::string RenderExpr(const Program& p, const Expr& e, bool top);

// A computed index stands in the brackets as a whole value: a word
// operator or a table without parentheses (XA[I MIN 2], XA[LOOKUP I, [0]]).
std::string ElementText(const Program& p, int array, int index_var, long index, const Expr* computed) {
  const std::string inside = computed          ? RenderExpr(p, *computed, true)
                             : index_var >= 0 ? p.vars[static_cast<size_t>(index_var)].name
                                              : std::to_string(index);
  return p.vars[static_cast<size_t>(array)].name + "[" + inside + "]";
}

std::string DestText(const Program& p, const Dest& d) {
  const Var& v = p.vars[static_cast<size_t>(d.var)];
  return v.kind == VarKind::Array ? ElementText(p, d.var, d.index_var, d.index, d.index_expr ? &*d.index_expr : nullptr)
                                  : v.name + d.suffix;
}

// Table entries, runs of quoted characters as one text. With `wrap` a long
// list goes on over several lines: a '_' after an entry continues it on the
// next (the lines are parted by '\n' here).
std::string EntriesText(const Program& p, const std::vector<TableEntry>& entries, bool wrap = false) {
  std::string text;
  size_t line_start = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TableEntry& t = entries[i];
    if (wrap && i > 0 && !entries[i - 1].quoted && text.size() - line_start > 100) {
      text += "_\n    ";
      line_start = text.size();
    } else if (!text.empty()) {
      text += ", ";
    }
    if (t.quoted) {
      text += '"';
      for (; i < entries.size() && entries[i].quoted; ++i) text += static_cast<char>(entries[i].value);
      text += '"';
      --i;
    } else {
      text += t.var >= 0               ? p.vars[static_cast<size_t>(t.var)].name
              : !t.constant.empty() ? RenderExpr(p, t.constant[0], true)
                                    : std::to_string(t.value);
    }
  }
  return text;
}

// A named constant by its name, with the sign written before it (a name of
// a negative value carries its value's sign in the Expr).
std::string NamedConstantText(const Program& p, const Expr& e) {
  const NamedConstant& k = p.constants[static_cast<size_t>(e.named)];
  return (e.sign && k.value >= 0 ? std::string(1, e.sign) : "") + k.name;
}

std::string RenderExpr(const Program& p, const Expr& e, bool top) {
  switch (e.type) {
    case Expr::Type::Const:
      if (e.named_form) return NamedConstantName(e);
      if (e.named >= 0) return NamedConstantText(p, e);
      return (e.sign ? std::string(1, e.sign) : "") + std::to_string(e.value);
    case Expr::Type::Ref: return p.vars[static_cast<size_t>(e.var)].name + e.suffix;
    case Expr::Type::Elem: return ElementText(p, e.var, e.index_var, e.index, e.kids.empty() ? nullptr : &e.kids[0]);
    case Expr::Type::Unary: return std::string(1, e.sign) + p.vars[static_cast<size_t>(e.var)].name + e.suffix;
    case Expr::Type::Binary: {
      const Expr& l = e.kids[0];
      const Expr& r = e.kids[1];
      // READ without an index before an operator is an operand without
      // parentheses (READ + 1); elsewhere it stands in them.
      const bool bare_read = l.type == Expr::Type::Func && l.fn == Fn::Read && !l.has_arg;
      std::string left = RenderExpr(p, l, bare_read), right = RenderExpr(p, r, false);
      if (l.type == Expr::Type::Binary && Level(l.op) < Level(e.op)) left = "(" + left + ")";
      if (r.type == Expr::Type::Binary && Level(r.op) <= Level(e.op)) right = "(" + right + ")";
      return left + " " + OpText(e.op) + " " + right;
    }
    case Expr::Type::MinMax: {
      // The right operand runs to the end of the value: inside a larger
      // expression the whole use stands in parentheses.
      static const std::map<char, const char*> words = {{'N', " MIN "}, {'X', " MAX "}, {'R', " REV "}, {'D', " DIG "}};
      const std::string text = RenderExpr(p, e.kids[0], false) + words.at(e.word) +
                               RenderExpr(p, e.kids[1], e.kids[1].type != Expr::Type::MinMax);
      return top ? text : "(" + text + ")";
    }
    case Expr::Type::Func: {
      // The argument, too, runs to the end of the value.
      std::string text = FnText(e.fn);
      switch (e.fn) {
        case Fn::Dig: text += " " + RenderExpr(p, e.kids[0], true) + ", " + RenderExpr(p, e.kids[1], true); break;
        case Fn::Read:
          if (e.has_arg) text += " " + RenderExpr(p, e.kids[0], true);
          break;
        case Fn::Oread: text += std::string(" ") + kOneWireReadPin + ", 0"; break;
        case Fn::Cread: {
          text += " XT" + std::to_string(e.table);
          const Expr& at = e.kids[0];
          if (at.type != Expr::Type::Const || at.value != 0) {
            const bool group = at.type == Expr::Type::Binary && Level(at.op) <= 1;
            text += " + " + (group ? "(" + RenderExpr(p, at, false) + ")" : RenderExpr(p, at, false));
          }
          break;
        }
        case Fn::Lookup:
        case Fn::Lookupl:
        case Fn::Lookdown:
        case Fn::Lookdownl:
          text += " " + RenderExpr(p, e.kids[0], true) + ", " + (e.has_rel ? std::string(RelText(e.rel)) + " " : "") +
                  "[" + EntriesText(p, e.entries, top) + "]";
          break;
        default: text += " " + RenderExpr(p, e.kids[0], true); break;
      }
      return top ? text : "(" + text + ")";
    }
  }
  return "";
}

std::string RenderCondition(const Program& p, const Condition& c) {
  std::string text;
  for (size_t i = 0; i < c.any.size(); ++i) {
    if (i > 0) text += " OR ";
    for (size_t j = 0; j < c.any[i].size(); ++j) {
      const Relation& r = c.any[i][j];
      if (j > 0) text += " AND ";
      // A function word as a whole operand stands without parentheses: its
      // argument ends at the relation.
      text += RenderExpr(p, r.left, r.left.type == Expr::Type::Func) + " " + RelText(r.rel) + " " +
              RenderExpr(p, r.right, r.right.type == Expr::Type::Func);
    }
  }
  return text;
}

// Where the landing blocks of far page k (1, 2, ...) start: the last page
// first (the program, and on the 12-bit core the library, fill the first
// ones), an eighth into the page. A program that reaches there makes the
// assembler refuse the overlap, and the program is skipped as too large.
long PageOrigin(const devices::DeviceModel& model, int page) {
  if (model.core == 16) return 0x2000L * page;
  const int pages = std::max(model.code_pages, 1);
  const long size = model.program_memory / pages;
  return size * (pages - page) + size / 8;
}

// A byte that fills the RAM (with `fill_ram`): padding of no value.
bool IsFiller(const Var& v) { return v.role == Role::Pad && v.kind != VarKind::Pad; }

// Where the k-th byte of padding is declared: before the program's
// declaration of that number (its variables' in order, aliases aside), or
// after everything at the number of declarations. Each byte keeps its
// place however many come after it, so that a program with one byte more
// is the same program with that byte added. A quarter of them come after
// everything, the rest spread over the declarations: bytes before the
// arrays, between them and after them must all find their room.
std::size_t FillerSlot(const Program& p, std::size_t k, std::size_t declarations) {
  if (p.fill_seed == 0) return declarations;
  uint64_t x = p.fill_seed + 0x9E3779B97F4A7C15ULL * (k + 1);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  if (x % 4 == 0) return declarations;
  return static_cast<std::size_t>((x >> 2) % (declarations + 1));
}

// The declarations of the padding bytes in the slot (see FillerSlot).
std::vector<std::string> FillersIn(const Program& p, std::size_t slot, std::size_t declarations) {
  std::vector<std::string> lines;
  std::size_t k = 0;
  for (const Var& v : p.vars) {
    if (!IsFiller(v)) continue;
    if (FillerSlot(p, k++, declarations) == slot) lines.push_back("DIM " + v.name + " AS BYTE");
  }
  return lines;
}

std::vector<Expr*> Exprs(Program& p);

// The declarations of the named constants the program's statements use
// (its handlers' among them), each once.
std::vector<std::string> NamedConstantDeclarations(const Program& p) {
  Program copy = p;
  std::vector<std::string> lines;
  for (const Expr* e : Exprs(copy)) {
    if (e->type != Expr::Type::Const || !e->named_form) continue;
    const std::string line = NamedConstantDeclaration(*e);
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  }
  return lines;
}

class Renderer {
 public:
  explicit Renderer(const Program& p) : p_(p), model_(devices::FindDeviceModel(p.device)) {}

  std::vector<std::string> Lines() {
    out_ = {"DEVICE " + p_.device};
    if (p_.one_wire_answer >= 0) out_.push_back(OneWireAnswerComment(p_.one_wire_answer));
    std::size_t declarations = 0;
    for (const Var& v : p_.vars) declarations += v.alias < 0 && !IsFiller(v) ? 1 : 0;
    std::size_t declared = 0;
    for (const Var& v : p_.vars) {
      if (v.alias >= 0 || IsFiller(v)) continue;
      for (std::string& line : FillersIn(p_, declared++, declarations)) out_.push_back(std::move(line));
      const std::string at = v.at >= 0 ? " AT " + std::to_string(v.at) : v.system ? " SYSTEM" : "";
      switch (v.kind) {
        case VarKind::Byte: out_.push_back("DIM " + v.name + " AS BYTE" + at); break;
        case VarKind::Word: out_.push_back("DIM " + v.name + " AS WORD" + at); break;
        case VarKind::Long: out_.push_back("DIM " + v.name + " AS LONG" + at); break;
        case VarKind::Bit: out_.push_back("DIM " + v.name + " AS BIT"); break;
        case VarKind::Array:
        case VarKind::Pad: out_.push_back("DIM " + v.name + "[" + std::to_string(v.size) + "] AS BYTE" + at); break;
      }
    }
    for (const Var& v : p_.vars) {
      if (v.alias < 0) continue;
      const std::string named = p_.vars[static_cast<size_t>(v.alias)].name + v.suffix;
      switch (v.form) {
        case AliasForm::Dim: out_.push_back("DIM " + v.name + " AS " + named); break;
        case AliasForm::Var: out_.push_back(v.name + " VAR " + named); break;
        case AliasForm::Symbol: out_.push_back("SYMBOL " + v.name + " = " + named); break;
      }
    }
    for (const std::string& line : NamedConstantDeclarations(p_)) out_.push_back(line);
    RenderNamedConstants();
    RenderMemoryWrites();
    for (size_t i = 0; i < p_.vars.size(); ++i) {
      const Var& v = p_.vars[i];
      if (v.kind == VarKind::Pad || v.alias >= 0 || v.init.empty()) continue;
      if (v.kind == VarKind::Array) {
        for (int e = 0; e < v.size; ++e)
          out_.push_back(v.name + "[" + std::to_string(e) + "] = " + std::to_string(v.init[static_cast<size_t>(e)]));
      } else {
        const std::string read = ReadBackText(static_cast<int>(i));
        out_.push_back(v.name + " = " + (read.empty() ? std::to_string(v.init[0]) : read));
      }
    }
    // The DATA statements one after another form one table.
    for (size_t i = 0; p_.data_layout == 0 && i < p_.data.size(); i += 8) {
      const std::vector<TableEntry> part(p_.data.begin() + static_cast<long>(i),
                                         p_.data.begin() + static_cast<long>(std::min(i + 8, p_.data.size())));
      out_.push_back("DATA " + EntriesText(p_, part));
    }
    RenderInterruptStart(p_, out_);
    if (p_.data_layout != 0)
      RenderPolledDataTable(p_, out_, [this](const std::vector<TableEntry>& part) { return EntriesText(p_, part); });
    Block(p_.main, 0);
    RenderInterruptEnd(p_, out_);
    out_.push_back("END");
    for (size_t i = 0; i < p_.subs.size(); ++i) {
      out_.push_back("SB" + std::to_string(i) + ":");
      Block(p_.subs[i], 1);
      out_.push_back("  RETURN");
    }
    RenderHandlers(p_, out_, [this](const std::vector<Stmt>& body, size_t from, size_t to) { Block(body, 1, from, to); });
    for (size_t i = 0; i < p_.cdata.size(); ++i)
      out_.push_back("XT" + std::to_string(i) + ": CDATA " + EntriesText(p_, p_.cdata[i].items));
    // Landing blocks, those of the far pages each page at its own origin.
    int top_page = 0;
    for (const Landing& l : landings_) top_page = std::max(top_page, l.page);
    for (int page = 1; page <= top_page; ++page) {
      bool first = true;
      for (const Landing& l : landings_) {
        if (l.page != page) continue;
        if (first && page > 0 && model_) out_.push_back("ORG " + std::to_string(PageOrigin(*model_, page)));
        first = false;
        out_.push_back(l.label + ":");
        Block(*l.body, 1);
        out_.push_back("  GOTO " + l.back);
      }
    }
    // The rest of the bytes that fill the RAM are declared after
    // everything.
    for (std::string& line : FillersIn(p_, declarations, declarations)) out_.push_back(std::move(line));
    JoinLabelLines(p_, out_);
    return out_;
  }

 private:
  struct Landing {
    std::string label, back;
    int page;
    const std::vector<Stmt>* body;
  };

  // The constants, a negative value as 0 less its magnitude (a SYMBOL, CON
  // or DIM computes on 32 bits).
  void RenderNamedConstants() {
    for (const NamedConstant& k : p_.constants) {
      const std::string value = k.value < 0 ? "0 - " + std::to_string(-k.value) : std::to_string(k.value);
      switch (k.form) {
        case NamedConstant::Form::Symbol: out_.push_back("SYMBOL " + k.name + " = " + value); break;
        case NamedConstant::Form::Con: out_.push_back(k.name + " CON (" + value + ")"); break;
        case NamedConstant::Form::Dim: out_.push_back("DIM " + k.name + " AS " + value); break;
      }
    }
  }

  // EDATA, and the EWRITE and CWRITE statements, before the variables that
  // read them back take their values (the 16-bit core's program memory is
  // erased first).
  void RenderMemoryWrites() {
    for (const MemoryList& m : p_.memory) {
      const std::string items = EntriesText(p_, m.items);
      const std::string at = std::to_string(m.address);
      switch (m.kind) {
        case MemoryList::Kind::Edata: out_.push_back("EDATA " + items); break;
        case MemoryList::Kind::Ewrite: out_.push_back("EWRITE " + at + ", [" + items + "]"); break;
        case MemoryList::Kind::Cwrite:
          if (model_ && model_->core == 16) out_.push_back("CERASE " + at);
          out_.push_back("CWRITE " + at + ", [" + items + "]");
          break;
      }
    }
  }

  // "EREAD a" or "CREAD a" for a variable that reads a unit back, else "".
  std::string ReadBackText(int var) const {
    for (const MemoryList& m : p_.memory) {
      for (size_t i = 0; i < m.checks.size(); ++i) {
        if (m.checks[i] != var) continue;
        const std::string word = m.kind == MemoryList::Kind::Cwrite ? "CREAD " : "EREAD ";
        const long at = (m.kind == MemoryList::Kind::Edata ? 0 : m.address) + static_cast<long>(i);
        return word + std::to_string(at);
      }
    }
    return "";
  }

  // The statements of `list` from `from` up to `to`.
  void Block(const std::vector<Stmt>& list, int depth, size_t from = 0, size_t to = SIZE_MAX) {
    const std::string pad(static_cast<size_t>(depth) * 2, ' ');
    for (size_t i = from; i < std::min(to, list.size()); ++i) {
      const Stmt& s = list[i];
      const std::string counter = s.counter >= 0 ? p_.vars[static_cast<size_t>(s.counter)].name : "";
      switch (s.type) {
        case Stmt::Type::Assign: {
          // A long table goes on over several lines.
          std::stringstream text(pad + DestText(p_, s.dest) + " = " + RenderExpr(p_, s.value, true));
          for (std::string line; std::getline(text, line);) out_.push_back(line);
          break;
        }
        case Stmt::Type::IncDec:
          out_.push_back(pad + (s.dec ? (s.long_word ? "DECREMENT " : "DEC ") : (s.long_word ? "INCREMENT " : "INC ")) +
                         DestText(p_, s.dest));
          break;
        case Stmt::Type::Read: out_.push_back(pad + "READ " + DestText(p_, s.dest)); break;
        case Stmt::Type::Restore:
          out_.push_back(pad + "RESTORE" + (s.has_value ? " " + RenderExpr(p_, s.value, true) : ""));
          break;
        case Stmt::Type::Branch: {
          const std::string id = std::to_string(branches_++);
          std::string line = pad + (s.long_word ? "BRANCHL " : "BRANCH ") + RenderExpr(p_, s.value, true) + ", [";
          for (size_t i = 0; i < s.targets.size(); ++i) {
            if (i > 0) {
              // Long lists go on over several lines.
              if (i % 16 == 0) {
                out_.push_back(line + "_");
                line = pad + "  ";
              } else {
                line += ", ";
              }
            }
            line += "XJ" + id + "K" + std::to_string(s.targets[i]);
          }
          out_.push_back(line + "]");
          // The blocks of the BRANCH's own page follow it, those of other
          // pages stand at their page's origin after the program.
          const std::string back = "XR" + id;
          bool skip = false;
          for (size_t k = 0; k < s.blocks.size(); ++k) {
            const std::string label = "XJ" + id + "K" + std::to_string(k);
            if (s.pages[k] > 0) {
              landings_.push_back({label, back, s.pages[k], &s.blocks[k]});
              continue;
            }
            if (!skip) out_.push_back(pad + "GOTO " + back);
            skip = true;
            out_.push_back(label + ":");
            Block(s.blocks[k], depth + 1);
            out_.push_back(pad + "  GOTO " + back);
          }
          out_.push_back(back + ":");
          break;
        }
        case Stmt::Type::If:
          out_.push_back(pad + "IF " + RenderCondition(p_, s.cond) + " THEN");
          Block(s.body, depth + 1);
          if (s.has_else) {
            out_.push_back(pad + "ELSE");
            Block(s.other, depth + 1);
          }
          out_.push_back(pad + "ENDIF");
          break;
        case Stmt::Type::While:
          out_.push_back(pad + counter + " = 0");
          out_.push_back(pad + "WHILE " + counter + " < " + std::to_string(s.limit) +
                         (s.has_cond ? " AND " + RenderCondition(p_, s.cond) : ""));
          Block(s.body, depth + 1);
          out_.push_back(pad + "  " + counter + " = " + counter + " + 1");
          out_.push_back(pad + "WEND");
          break;
        case Stmt::Type::Repeat:
          out_.push_back(pad + counter + " = 0");
          out_.push_back(pad + "REPEAT");
          Block(s.body, depth + 1);
          out_.push_back(pad + "  " + counter + " = " + counter + " + 1");
          out_.push_back(pad + "UNTIL " + counter + " >= " + std::to_string(s.limit) +
                         (s.has_cond ? " OR " + RenderCondition(p_, s.cond) : ""));
          break;
        case Stmt::Type::For: {
          std::string line =
              pad + "FOR " + counter + " = " + RenderExpr(p_, s.start, true) + " TO " + std::to_string(s.limit);
          if (s.explicit_step || s.falling || s.step != 1)
            line += std::string(" STEP ") + (s.falling ? "-" : "") + std::to_string(s.step);
          out_.push_back(line);
          Block(s.body, depth + 1);
          out_.push_back(pad + "NEXT");
          break;
        }
        case Stmt::Type::Gosub: out_.push_back(pad + "GOSUB SB" + std::to_string(s.sub)); break;
        case Stmt::Type::Output: out_.push_back(pad + OutputStatementText(p_, s)); break;
        case Stmt::Type::Takes: {
          std::stringstream text(ValueStatementText(p_, s));
          for (std::string line; std::getline(text, line);) out_.push_back(pad + line);
          break;
        }
      }
    }
  }

  const Program& p_;
  const devices::DeviceModel* model_;
  std::vector<std::string> out_;
  std::vector<Landing> landings_;
  int branches_ = 0;
};

}  // namespace

std::vector<std::string> Render(const Program& p) { return Renderer(p).Lines(); }

std::string RenderValue(const Program& p, const Expr& e) { return RenderExpr(p, e, true); }

VarKind ReferenceKind(const Program& p, const Expr& e) { return RefKind(p, e); }

std::vector<long> DataTableBytes(const std::vector<TableEntry>& items) { return DataBytes(items); }

// ---------------------------------------------------------------------------
// Validity: the forms the features allow and the language accepts.

namespace {

bool IsBitRef(const Program& p, const Expr& e) {
  return e.type == Expr::Type::Ref && RefKind(p, e) == VarKind::Bit;
}

bool IsLongRef(const Program& p, const Expr& e) {
  return (e.type == Expr::Type::Ref || e.type == Expr::Type::Unary) && RefKind(p, e) == VarKind::Long;
}

// DIG of a constant wider than a word (a number or a name of one) with a
// constant digit: the compiler works it out, on the constant's exact 32
// bits, as it folds the expression around it.
bool FoldedWideDig(const Expr& e) {
  return e.type == Expr::Type::MinMax && e.word == 'D' && e.kids[0].type == Expr::Type::Const &&
         e.kids[0].value > 0xFFFF && AllConstant(e.kids[1]);
}

bool FoldsToConstant(const Expr& e) {
  if (e.type == Expr::Type::Binary) return FoldsToConstant(e.kids[0]) && FoldsToConstant(e.kids[1]);
  return e.type == Expr::Type::Const || FoldedWideDig(e);
}

long FoldedDivisor(const Expr& e) {
  if (FoldedWideDig(e)) return Digit(ExactValue(e.kids[0]) & 0xFFFFFFFFL, ConstantValue(e.kids[1]) & 255);
  if (e.type == Expr::Type::Binary) return ApplyOperator(e.op, FoldedDivisor(e.kids[0]), FoldedDivisor(e.kids[1]));
  return ConstantValue(e);
}

// A division whose divisor the compiler knows to be 0 when it folds the
// operation: a program the compiler refuses, naming the line.
bool ConstantZeroDivision(const Expr& e) {
  return e.type == Expr::Type::Binary && (e.op == Op::Div || e.op == Op::Mod) && FoldsToConstant(e.kids[0]) &&
         FoldsToConstant(e.kids[1]) && FoldedDivisor(e.kids[1]) == 0;
}

// A constant expression that a LONG (exact, numbers up to 24 bits) or a DATA
// item (words) takes: signed numbers where signed constants are on, and no
// divisor of 0 at any depth as the compiler computes it.
bool ValidConstantExpression(const Expr& e, bool exact, const Features& f) {
  // A named constant stands only where its forms put it (NamedItem, DIG's
  // value, an output item).
  if (e.type == Expr::Type::Const && e.named >= 0) return false;
  if (e.type == Expr::Type::Const) return e.value >= 0 && e.value <= (exact ? 0xFFFFFF : 0xFFFF) && (!e.sign || f.signed_constants);
  if (e.type != Expr::Type::Binary) return false;
  if ((e.op == Op::Div || e.op == Op::Mod) && (exact ? ExactValue(e.kids[1]) : ConstantValue(e.kids[1])) == 0) return false;
  return ValidConstantExpression(e.kids[0], exact, f) && ValidConstantExpression(e.kids[1], exact, f);
}

// A constant expression as the compiler folds it where the program's value
// is taken (a relation operand, a CDATA item): exactly where a number in it
// is wider than a word, else as words, and no divisor of 0 by that rule.
bool ValidFoldedConstant(const Expr& e, const Features& f) { return ValidConstantExpression(e, HasWideNumber(e), f); }

// A constant before MIN, MAX, REV or DIG and a function of constant
// expressions after it (9 MIN DIG 1234 + 1, 0 + 1).
bool ConstantWordOperatorForm(const Expr& e) {
  if (e.type != Expr::Type::MinMax || e.kids[0].type != Expr::Type::Const) return false;
  const Expr& fn = e.kids[1];
  if (fn.type != Expr::Type::Func) return false;
  bool expression = false;
  for (const Expr& k : fn.kids) {
    if (!AllConstant(k)) return false;
    expression = expression || k.type == Expr::Type::Binary;
  }
  return expression;
}

// A sign in front of the first operand: a function or a named operator
// would take it for its whole argument.
bool LeadingSign(const Expr& e) {
  switch (e.type) {
    case Expr::Type::Const: return e.sign != 0 && e.named < 0;
    case Expr::Type::Unary: return true;
    case Expr::Type::Binary:
    case Expr::Type::MinMax: return LeadingSign(e.kids[0]);
    default: return false;
  }
}

bool HasRead(const Expr& e) {
  if (e.type == Expr::Type::Func && e.fn == Fn::Read) return true;
  for (const Expr& k : e.kids)
    if (HasRead(k)) return true;
  return false;
}

// The largest value the expression can have, as far as its form tells.
long MaxValue(const Program& p, const Expr& e) {
  switch (e.type) {
    case Expr::Type::Const: return Signed(e.value, e.sign);
    case Expr::Type::Ref: return Mask(RefKind(p, e)) & 0xFFFF;
    case Expr::Type::Elem: return 255;
    case Expr::Type::Binary:
      if (e.op == Op::And) return std::min(MaxValue(p, e.kids[0]), MaxValue(p, e.kids[1]));
      if (e.op == Op::Mod && e.kids[1].type == Expr::Type::Const && !e.kids[1].sign && e.kids[1].value > 0)
        return e.kids[1].value - 1;
      return 0xFFFF;
    case Expr::Type::Func:
      switch (e.fn) {
        case Fn::Sqr:
        case Fn::Read:
        case Fn::Eread:
        case Fn::Oread:
        case Fn::Lookup: return 255;
        case Fn::Dig: return 9;
        case Fn::Ncd: return 16;
        case Fn::Lookdown:
        case Fn::Lookdownl: return static_cast<long>(e.entries.size()) - 1;
        default: return 0xFFFF;
      }
    default: return 0xFFFF;
  }
}

// The most labels a BRANCH or BRANCHL list may have on a device: BRANCHL's
// table entries take two words on the 14-bit core and three on the 12-bit
// core, and a BRANCH of a device with several code pages is built as one.
int BranchListLimit(const devices::DeviceModel* model, bool long_word) {
  if (!model || model->core == 16) return 255;
  if (!long_word && model->code_pages <= 1) return 255;
  return model->core == 12 ? 85 : 127;
}

// At most 255, whatever the variables hold.
bool ByteValued(const Program& p, const Expr& e) { return MaxValue(p, e) < 256; }

bool SingleOperand(const Expr& e) {
  return e.type == Expr::Type::Ref || e.type == Expr::Type::Unary || (e.type == Expr::Type::Const && !e.sign);
}

bool IsDataCore(const Program& p) {
  const devices::DeviceModel* model = devices::FindDeviceModel(p.device);
  return model && model->core != 12;
}

// Where an expression stands: inside a larger one, as the whole value of an
// assignment to a variable, or as a whole operand of a relation. The table
// functions stand inside a larger value only with `table_operands`.
enum class Context { Inner, WholeValue, RelationOperand };

bool ValidExpr(const Program& p, const Expr& e, const Features& f, bool top, Context where = Context::Inner);
bool ValidIndexExpr(const Program& p, const Expr& e, const Features& f);

// DIG's value a constant wider than a word, a number or a named constant
// (wide_dig).
bool WideDigValue(const Expr& e) { return e.type == Expr::Type::Const && (e.named >= 0 || e.value > 0xFFFF); }

// A sign written before a constant: a named constant of a negative value
// carries its value's sign, which is not written.
bool WrittenSign(const Program& p, const Expr& e) {
  return e.sign && (e.named < 0 || p.constants[static_cast<size_t>(e.named)].value >= 0);
}

bool ValidEntries(const Program& p, const Expr& e, const Features& f) {
  if (e.entries.empty() || e.entries.size() > 255) return false;
  const bool wide = e.fn == Fn::Lookupl || e.fn == Fn::Lookdownl;
  for (const TableEntry& t : e.entries) {
    if (!t.constant.empty()) {
      // A negative constant, written or named (signed_table_entries), or
      // what shrinking leaves of one: a number.
      const Expr& c = t.constant[0];
      if (!wide || t.constant.size() != 1 || c.type != Expr::Type::Const || c.named >= 0 || c.value > 0xFFFF) return false;
      if ((c.sign || c.named_form) && !(f.signed_table_entries && SignedWordConstantFits(c))) return false;
      continue;
    }
    if (t.var >= 0) {
      if (!wide) return false;
      const Var& v = p.vars[static_cast<size_t>(t.var)];
      if (v.kind == VarKind::Array || v.kind == VarKind::Pad || v.kind == VarKind::Long) return false;
      if (v.alias >= 0 && (!f.aliases || v.width > 0)) return false;
      if (KindOf(PlaceOf(p, t.var, 0, 0, -1)) == VarKind::Word && !f.table_word_entries) return false;
    } else if (t.value < 0 || t.value > (wide && !t.quoted ? 65535 : 255)) {
      return false;
    }
  }
  return true;
}

// A lone MIN, MAX, REV or DIG use as the whole value a statement takes
// (word_operator_values), without a sign before it.
bool LoneWordOperatorValue(const Program& p, const Expr& e, const Features& f) {
  return f.word_operator_values && e.type == Expr::Type::MinMax && !LeadingSign(e) && ValidExpr(p, e, f, true);
}

bool ValidFunction(const Program& p, const Expr& e, const Features& f, Context where) {
  const bool whole = where == Context::WholeValue;
  const bool core16 = IsCore16(p);
  switch (e.fn) {
    case Fn::Abs:
    case Fn::Dcd:
    case Fn::Ncd:
    case Fn::Sqr:
    case Fn::Dig:
      if (!f.functions) return false;
      break;
    case Fn::Sin:
    case Fn::Cos:
      if (!f.sin_cos) return false;
      break;
    case Fn::Read:
      if (!f.data_read || !IsDataCore(p) || p.data.empty()) return false;
      if (!e.has_arg && !whole && !f.bare_read) return false;
      if (e.has_arg && e.kids.size() == 1 && e.kids[0].type == Expr::Type::Func && !f.read_function_index) return false;
      break;
    case Fn::Cread:
      if (!f.cread || e.table < 0 || e.table >= static_cast<int>(p.cdata.size())) return false;
      if (core16 && !whole && !f.cread_in_expressions_16) return false;
      break;
    case Fn::Eread:
      if (!ValidEread(p, f)) return false;
      break;
    case Fn::Oread:
      if (!f.pin_functions || p.one_wire_answer < 0 || p.one_wire_answer > 255) return false;
      break;
    default:
      if (!f.lookups || (where == Context::Inner && !f.table_operands) || !ValidEntries(p, e, f)) return false;
      break;
  }
  const size_t args = e.fn == Fn::Dig ? 2 : (e.fn == Fn::Read && !e.has_arg) || e.fn == Fn::Oread ? 0 : 1;
  if (e.kids.size() != args) return false;
  if (e.fn == Fn::Dig && WideDigValue(e.kids[0])) {
    const Expr& n = e.kids[1];
    return f.wide_dig && !WrittenSign(p, e.kids[0]) && !LeadingSign(n) && !IsLongRef(p, n) &&
           n.type != Expr::Type::MinMax && ValidExpr(p, n, f, false);
  }
  // An argument is compiled as an expression of its own, but a named
  // operator at its top would not be seen by the generators that take a
  // single operand.
  for (const Expr& k : e.kids) {
    if (e.fn == Fn::Read && LoneWordOperatorValue(p, k, f)) continue;
    // LOOKDOWNL's search value a negative constant (signed_table_entries).
    if (e.fn == Fn::Lookdownl && k.type == Expr::Type::Const && (k.sign || k.named_form)) {
      if (!f.signed_table_entries || !SignedWordConstantFits(k)) return false;
      continue;
    }
    if (LeadingSign(k) || IsLongRef(p, k) || k.type == Expr::Type::MinMax || !ValidExpr(p, k, f, false)) return false;
  }
  if (e.fn == Fn::Lookdownl && !f.lookdownl_computed && e.kids[0].type != Expr::Type::Const &&
      e.kids[0].type != Expr::Type::Ref)
    return false;
  if (e.fn == Fn::Lookdown && (IsBitRef(p, e.kids[0]) ||
                               (e.kids[0].type == Expr::Type::Ref && RefKind(p, e.kids[0]) == VarKind::Word)))
    return false;
  return true;
}

// What a computed index is made of: numbers, variables, operators and
// functions, no element (an index of an index) and nothing that moves the
// READ pointer or reads program memory.
bool IndexParts(const Program& p, const Expr& e, const Features& f) {
  switch (e.type) {
    // An element whose own index is a variable or a number (nested_elements).
    case Expr::Type::Elem: return f.nested_elements && e.kids.empty();
    case Expr::Type::Unary: return false;
    case Expr::Type::Ref: return RefKind(p, e) != VarKind::Long;
    case Expr::Type::Func:
      if (e.fn == Fn::Read || e.fn == Fn::Cread) return false;
      break;
    default: break;
  }
  for (const Expr& k : e.kids)
    if (!IndexParts(p, k, f)) return false;
  return true;
}

// An index that starts with an element is refused (an array within an
// array); one that has it after a number is taken.
bool LeadingElement(const Expr& e) {
  if (e.type == Expr::Type::Elem) return true;
  if (e.type == Expr::Type::Binary || e.type == Expr::Type::MinMax) return LeadingElement(e.kids[0]);
  return false;
}

bool ValidIndexExpr(const Program& p, const Expr& e, const Features& f) {
  return f.element_expression_index && !LeadingSign(e) && !LeadingElement(e) && IndexParts(p, e, f) &&
         ValidExpr(p, e, f, true);
}

bool ValidExpr(const Program& p, const Expr& e, const Features& f, bool top, Context where) {
  switch (e.type) {
    case Expr::Type::Const: return e.named < 0 && (!e.sign || f.signed_constants);
    case Expr::Type::Ref:
    case Expr::Type::Unary: {
      const Var& v = p.vars[static_cast<size_t>(e.var)];
      if (v.kind == VarKind::Array || v.kind == VarKind::Pad) return false;
      if (v.alias >= 0 && !f.aliases) return false;
      if (!e.suffix.empty() && !f.parts) return false;
      if (RefKind(p, e) == VarKind::Long) return false;  // only as a whole value (ValidBlock)
      if (e.type == Expr::Type::Ref) return true;
      return f.unary_minus && (e.sign == '-' || RefKind(p, e) != VarKind::Bit);
    }
    case Expr::Type::Elem: return e.kids.empty() || (e.kids.size() == 1 && e.index_var < 0 && ValidIndexExpr(p, e.kids[0], f));
    case Expr::Type::Binary: {
      const Expr& l = e.kids[0];
      const Expr& r = e.kids[1];
      if (IsBitRef(p, l) && RefusesBit(e.op, true)) return false;
      if (IsBitRef(p, r) && RefusesBit(e.op, false)) return false;
      if (!f.constant_subexpressions && AllConstant(e)) return false;
      if (ConstantZeroDivision(e)) return false;
      if (!f.word_shift_counts && (e.op == Op::Shl || e.op == Op::Shr) && !ByteValued(p, r)) return false;
      return ValidExpr(p, l, f, false) && ValidExpr(p, r, f, false);
    }
    case Expr::Type::MinMax: {
      if (!top && !f.minmax_in_expressions) return false;
      if (!f.constant_word_operators && ConstantWordOperatorForm(e)) return false;
      const Expr& l = e.kids[0];
      if (e.word == 'D' && WideDigValue(l)) {
        return f.rev_dig && f.wide_dig && !WrittenSign(p, l) && ValidExpr(p, e.kids[1], f, false) &&
               e.kids[1].type != Expr::Type::MinMax;
      }
      if (e.word == 'R' || e.word == 'D') {
        if (!f.rev_dig) return false;
        if (l.type != Expr::Type::Ref && l.type != Expr::Type::Elem && !(l.type == Expr::Type::Const && !l.sign))
          return false;
        if (e.word == 'R' && !f.rev_over_16 && MaxValue(p, e.kids[1]) > 16) return false;
      } else if (!SingleOperand(l)) {
        return false;
      }
      if (!ValidExpr(p, l, f, false)) return false;
      return ValidExpr(p, e.kids[1], f, false) && e.kids[1].type != Expr::Type::MinMax;
    }
    case Expr::Type::Func: return ValidFunction(p, e, f, where);
  }
  return false;
}

// A signed constant beside a variable, a part of one or an element: a
// negative number that fits a word (a sign aside).
bool ValidSignedConstantRelation(const Expr& e, const Expr& other, const Features& f) {
  return f.signed_constant_relations && e.value <= 0xFFFF &&
         (other.type == Expr::Type::Ref || other.type == Expr::Type::Elem);
}

// A named constant stands for its signed value: -n of 1 to 65535 or ~n of 0
// to 65534 (a negative number that fits a word), only as a relation side.
bool ValidNamedConstant(const Expr& e, const Features& f) {
  return f.signed_constant_relations && e.named_form && SignedWordConstantFits(e);
}

bool ValidRelationOperand(const Program& p, const Expr& e, const Expr& other, const Features& f) {
  // A constant wider than a word: its signed 32-bit value, alone or in an
  // expression of constants.
  if (AllConstant(e) && HasWideNumber(e)) return f.wide_constant_relations && ValidFoldedConstant(e, f);
  // A negative constant beside a function takes the width of the function's
  // value (function_constant_relations).
  if (e.type == Expr::Type::Const && (e.sign || e.named_form) && other.type == Expr::Type::Func)
    return f.function_constant_relations && SignedWordConstantFits(e);
  // A signed number beside a variable takes the variable's width (-1 is 255
  // beside a byte); beside constants alone it is the word it is anywhere.
  if (e.type == Expr::Type::Const && e.sign && !AllConstant(other) && !ValidSignedConstantRelation(e, other, f))
    return false;
  if (e.type == Expr::Type::Const && e.named_form && !ValidNamedConstant(e, f)) return false;
  if (e.type == Expr::Type::MinMax) return false;
  return ValidExpr(p, e, f, false, Context::RelationOperand);
}

// A READ moves the pointer, so it stands only where the condition always
// evaluates it: the first relation of an IF.
bool ValidCondition(const Program& p, const Condition& c, const Features& f, bool read_first) {
  if (c.any.empty()) return false;
  for (size_t i = 0; i < c.any.size(); ++i) {
    const std::vector<Relation>& all = c.any[i];
    if (all.empty()) return false;
    for (size_t j = 0; j < all.size(); ++j) {
      const Relation& r = all[j];
      if (!ValidRelationOperand(p, r.left, r.right, f) || !ValidRelationOperand(p, r.right, r.left, f)) return false;
      if ((HasRead(r.left) || HasRead(r.right)) && !(read_first && i == 0 && j == 0)) return false;
      if (!f.constant_relations && AllConstant(r.left) && AllConstant(r.right)) return false;
      if (!f.bit_vs_big_constant) {
        for (int side = 0; side < 2; ++side) {
          const Expr& a = side ? r.left : r.right;
          const Expr& b = side ? r.right : r.left;
          if (IsBitRef(p, a) && b.type == Expr::Type::Const && b.value >= 2) return false;
        }
      }
    }
  }
  return true;
}

// A byte and a bit joined by & | ^ as the whole value.
bool BitLogic(const Program& p, const Expr& e) {
  return e.type == Expr::Type::Binary && (e.op == Op::And || e.op == Op::Or || e.op == Op::Xor) &&
         (IsBitRef(p, e.kids[0]) || IsBitRef(p, e.kids[1]));
}

bool ValidDest(const Program& p, const Dest& d, const Features& f) {
  const Var& v = p.vars[static_cast<size_t>(d.var)];
  if (v.kind == VarKind::Pad) return false;
  if (v.alias >= 0 && !f.aliases) return false;
  if (!d.suffix.empty() && !f.parts) return false;
  if (v.kind == VarKind::Long && !f.longs) return false;
  if (d.index_expr && (v.kind != VarKind::Array || d.index_var >= 0 || !ValidIndexExpr(p, *d.index_expr, f))) return false;
  return true;
}

// An index of BRANCH: no sign (it would stay unapplied on a name) and no
// array element (refused).
bool ValidIndex(const Program& p, const Expr& e, const Features& f) {
  if (LoneWordOperatorValue(p, e, f)) return true;
  return !LeadingSign(e) && e.type != Expr::Type::Elem && e.type != Expr::Type::MinMax && !IsLongRef(p, e) &&
         ValidExpr(p, e, f, false);
}

// A named constant as a number output item (named_constant_output).
bool ValidNamedOutputItem(const Program& p, const OutputItem& item, const Features& f) {
  using Kind = OutputItem::Kind;
  const bool number = item.kind == Kind::Dec || item.kind == Kind::Hex || item.kind == Kind::Bin || item.kind == Kind::Hash;
  const Expr& e = item.value;
  if (!f.named_constant_output || !number || e.named >= static_cast<int>(p.constants.size())) return false;
  return !WrittenSign(p, e) || f.output_signs;
}

bool ValidBlock(const Program& p, const std::vector<Stmt>& list, const Features& f, bool landing = false) {
  for (const Stmt& s : list) {
    switch (s.type) {
      case Stmt::Type::Assign: {
        if (!ValidDest(p, s.dest, f)) return false;
        const VarKind kind = DestKind(p, s.dest);
        const Expr& e = s.value;
        if (kind == VarKind::Long) {
          // A LONG takes one number, a constant expression or one variable.
          if (AllConstant(e)) {
            if (!ValidConstantExpression(e, true, f)) return false;
            if ((e.type == Expr::Type::Binary || e.sign) && !f.long_constant_expressions) return false;
          } else if (e.type == Expr::Type::Ref) {
            if (!IsLongRef(p, e) && !ValidExpr(p, e, f, true)) return false;
          } else {
            return false;
          }
          break;
        }
        if (IsLongRef(p, e)) {
          if (kind == VarKind::Array || !f.longs) return false;
          if (e.type == Expr::Type::Unary && !f.signed_longs) return false;
          if (p.vars[static_cast<size_t>(e.var)].alias >= 0 && !f.aliases) return false;
          if (!e.suffix.empty()) return false;
          break;
        }
        if (!ValidExpr(p, e, f, true, kind != VarKind::Array ? Context::WholeValue : Context::Inner)) return false;
        if (kind == VarKind::Array) {
          if (e.type == Expr::Type::MinMax && !f.minmax_to_arrays) return false;
          if (e.type == Expr::Type::MinMax && e.kids[0].type == Expr::Type::Elem && !f.named_elements_to_arrays)
            return false;
          if (!f.bit_logic_to_arrays && BitLogic(p, e)) return false;
        }
        break;
      }
      case Stmt::Type::IncDec: {
        if (!f.inc_dec || !ValidDest(p, s.dest, f)) return false;
        const VarKind kind = DestKind(p, s.dest);
        if (kind == VarKind::Array || kind == VarKind::Long) return false;
        break;
      }
      case Stmt::Type::Read: {
        if (!f.data_read || !IsDataCore(p) || p.data.empty() || !ValidDest(p, s.dest, f)) return false;
        if (DestKind(p, s.dest) == VarKind::Long) return false;
        break;
      }
      case Stmt::Type::Restore:
        if (!f.data_read || !IsDataCore(p) || p.data.empty()) return false;
        if (s.has_value && !LoneWordOperatorValue(p, s.value, f) &&
            (LeadingSign(s.value) || s.value.type == Expr::Type::MinMax || !ValidExpr(p, s.value, f, false)))
          return false;
        break;
      case Stmt::Type::Branch: {
        if (!f.branch || landing || s.targets.empty() || s.blocks.size() != s.pages.size()) return false;
        const devices::DeviceModel* model = devices::FindDeviceModel(p.device);
        if (static_cast<int>(s.targets.size()) > BranchListLimit(model, s.long_word)) return false;
        for (int t : s.targets)
          if (t < 0 || t >= static_cast<int>(s.blocks.size())) return false;
        for (int page : s.pages)
          if (page > 0 && !s.long_word && !f.branch_other_page) return false;
        // On a paged 12-bit device the computed jumps of the program's own
        // tables move code onto the next page, labels of a BRANCH with it.
        if (!s.long_word && !f.branch_other_page && model && model->core == 12 && model->code_pages > 1) return false;
        if (!ValidIndex(p, s.value, f) || (IsBitRef(p, s.value) && !f.branch_bit_index)) return false;
        for (const std::vector<Stmt>& b : s.blocks)
          if (!ValidBlock(p, b, f, true)) return false;
        break;
      }
      case Stmt::Type::If:
        if (!ValidCondition(p, s.cond, f, true)) return false;
        break;
      case Stmt::Type::While:
      case Stmt::Type::Repeat:
        if (s.has_cond && !ValidCondition(p, s.cond, f, false)) return false;
        break;
      case Stmt::Type::For:
        if (LoneWordOperatorValue(p, s.start, f) || ValidSignedForStart(p, s.start, f)) break;
        if (IsBitRef(p, s.start) || s.start.type == Expr::Type::Unary || s.start.type == Expr::Type::MinMax ||
            s.start.type == Expr::Type::Func || (s.start.type == Expr::Type::Const && s.start.sign) ||
            !ValidExpr(p, s.start, f, false))
          return false;
        break;
      case Stmt::Type::Gosub:
        if (!f.gosub || landing) return false;
        break;
      case Stmt::Type::Takes:
        if (IsFormStatement(s)) {
          // Values in every form: signed forms, lone uses, functions,
          // variables and elements.
          if (landing || !ValidFormStatement(p, s, f)) return false;
          for (const Expr& v : s.values) {
            const bool lone = v.type == Expr::Type::MinMax && !LeadingSign(v) && ValidExpr(p, v, f, true);
            const bool named = IsSignedForm(v) && v.named < static_cast<int>(p.constants.size());
            if (!lone && !named && (LeadingSign(v) || !ValidExpr(p, v, f, false))) return false;
          }
          if (s.dest.var >= 0 && !ValidDest(p, s.dest, f)) return false;
          break;
        }
        if (landing || !ValidValueStatement(p, s, f)) return false;
        if (IsTimedDelay(s)) break;  // its count a signed constant, checked there
        if (s.dest.var >= 0 && s.takes != kStr && !ValidDest(p, s.dest, f)) return false;
        for (const Expr& v : s.values)
          if (!LoneWordOperatorValue(p, v, f) && (LeadingSign(v) || !ValidExpr(p, v, f, false))) return false;
        if (s.takes == kEwrite || s.takes == kCwrite) {
          if (!LoneWordOperatorValue(p, s.start, f)) return false;
        }
        break;
      case Stmt::Type::Output:
        if (!ValidOutputStatement(p, s, f)) return false;
        for (const OutputItem& item : s.items) {
          const bool has_value = item.kind != OutputItem::Kind::Text && item.kind != OutputItem::Kind::Str &&
                                 !(item.kind == OutputItem::Kind::Rep && !item.text.empty());
          if (has_value && item.value.type == Expr::Type::Const && item.value.named >= 0) {
            if (!ValidNamedOutputItem(p, item, f)) return false;
          } else if (has_value && !ValidExpr(p, item.value, f, true)) {
            return false;
          }
        }
        break;
    }
    if (!ValidBlock(p, s.body, f, landing) || !ValidBlock(p, s.other, f, landing)) return false;
  }
  return true;
}

// An item that is a named constant (named_constant_items).
bool NamedItem(const TableEntry& t) { return !t.constant.empty() && t.constant[0].named >= 0; }

// Named constants only where they are asked for: items of the lists with
// named_constant_items (output items and DIG check their own).
bool ValidNamedItems(const Program& p, const Features& f) {
  std::vector<const std::vector<TableEntry>*> lists = {&p.data};
  for (const CdataTable& t : p.cdata) lists.push_back(&t.items);
  for (const MemoryList& m : p.memory) lists.push_back(&m.items);
  for (const std::vector<TableEntry>* items : lists)
    for (const TableEntry& t : *items)
      if (NamedItem(t) && (!f.named_constant_items || t.constant[0].named >= static_cast<int>(p.constants.size())))
        return false;
  return true;
}

// EDATA and EWRITE (eeprom_writes) on a device with EEPROM, CWRITE
// (code_writes) on one that writes its program memory; their items
// constants that fit a word (or named constants), their units within the
// memory, each read back by a variable of its own of the unit's width.
bool ValidMemoryLists(const Program& p, const Features& f) {
  const devices::DeviceModel* model = devices::FindDeviceModel(p.device);
  if (p.memory.empty()) return true;
  if (!model || model->core == 12) return false;
  const bool core16 = model->core == 16;
  for (const MemoryList& m : p.memory) {
    const bool code = m.kind == MemoryList::Kind::Cwrite;
    if (code ? !f.code_writes || !(core16 || model->flash_self_write) : !f.eeprom_writes || model->eeprom_bytes == 0)
      return false;
    if (m.items.empty()) return false;
    for (const TableEntry& t : m.items) {
      if (t.quoted || NamedItem(t)) continue;
      if (t.value < 0 || t.value > 65535) return false;
      if (!t.constant.empty() && !ValidConstantExpression(t.constant[0], false, f)) return false;
    }
    const std::vector<long> units = MemoryUnits(m, core16);
    if (units.size() != m.checks.size()) return false;
    const long room = code ? model->program_memory : model->eeprom_bytes;
    if (m.address + static_cast<long>(units.size()) > room) return false;
    const VarKind unit_kind = code && !core16 ? VarKind::Word : VarKind::Byte;
    for (const int v : m.checks) {
      const Var& check = p.vars[static_cast<size_t>(v)];
      if (check.role != Role::Check || check.kind != unit_kind || check.alias >= 0) return false;
    }
  }
  return true;
}

bool ValidTables(const Program& p, const Features& f) {
  if (!p.data.empty() && (!f.data_read || !IsDataCore(p))) return false;
  const devices::DeviceModel* model = devices::FindDeviceModel(p.device);
  if (!p.cdata.empty() && (!f.cread || !model || !(model->core == 16 || model->flash_self_write))) return false;
  const bool core16 = model && model->core == 16;
  auto punctuation = [&](const std::vector<TableEntry>& items) {
    for (const TableEntry& t : items)
      if (t.quoted && (t.value == ':' || t.value == ';' || t.value == '\'')) return true;
    return false;
  };
  if (core16 && !f.quoted_punctuation) {
    if (punctuation(p.data)) return false;
    for (const CdataTable& t : p.cdata)
      if (punctuation(t.items)) return false;
  }
  if (!ValidNamedItems(p, f) || !ValidMemoryLists(p, f)) return false;
  for (const CdataTable& t : p.cdata) {
    if (t.items.empty()) return false;
    for (const TableEntry& e : t.items) {
      if (e.quoted || NamedItem(e)) continue;
      if (!f.cdata_constant_expressions) {
        if (e.value > (core16 ? 65535 : 16383) || !e.constant.empty()) return false;
        continue;
      }
      if (e.value < 0 || e.value > 0xFFFFFF) return false;
      if (!e.constant.empty() && !ValidFoldedConstant(e.constant[0], f)) return false;
    }
  }
  // Signed numbers and constant expressions of words in DATA.
  for (const TableEntry& t : p.data) {
    if (t.constant.empty() || NamedItem(t)) continue;
    const Expr& e = t.constant[0];
    if (!f.data_constant_expressions || t.quoted || !ValidConstantExpression(e, false, f)) return false;
  }
  for (const Var& v : p.vars) {
    if (v.kind == VarKind::Long && v.alias < 0 && (!f.longs || !IsDataCore(p))) return false;
    if (v.at >= 0 && !(v.at_edge ? f.placed_at_edges : f.placed)) return false;
    if (v.system && (!f.system_variables || v.at >= 0 || v.alias >= 0 ||
                     (v.kind != VarKind::Byte && v.kind != VarKind::Word && v.kind != VarKind::Long))) {
      return false;
    }
    if (v.alias >= 0) {
      if (!f.aliases) return false;
      if (v.form == AliasForm::Var && !v.suffix.empty() && v.bit < 0 && !f.var_part_aliases) return false;
    }
  }
  return true;
}

}  // namespace

bool Valid(const Program& p, const Features& f) {
  if (p.fill_ram && !f.fill_ram) return false;
  if (p.label_joins != 0 && !f.labels_after_colon) return false;
  if (!ValidTables(p, f) || !ValidBlock(p, p.main, f)) return false;
  for (const std::vector<Stmt>& sub : p.subs)
    if (!ValidBlock(p, sub, f)) return false;
  if (!ValidInterrupts(p, f)) return false;
  // The compiler reads 250 characters of a line.
  for (const std::string& line : Render(p))
    if (line.size() > 240) return false;
  return Model(p).has_value();
}

// ---------------------------------------------------------------------------
// Generation.

namespace {

// How much a program may hold on a device.
struct DeviceSetup {
  const char* name;
  int reserve;      // RAM bytes left for the compiler's own variables
  int statements;   // top-level statements
  int max_ops;      // operators in one expression
  int scalars;      // free bytes, words and bits together
  int arrays;
  int loop_depth;   // 0: no loops
};

const DeviceSetup kSetups[] = {
    {"1QA01", 99, 2, 1, 2, 1, 1},  {"1QP16", 34, 5, 3, 6, 2, 2}, {"1QB02", 40, 5, 3, 7, 2, 2},
    {"RQN13", 40, 5, 3, 7, 2, 2},  {"1QN15", 44, 8, 4, 8, 2, 2}, {"1QC03", 44, 10, 4, 9, 3, 2},
    {"1QD04", 48, 10, 4, 9, 3, 2},
};

const DeviceSetup& SetupOf(const std::string& device) {
  for (const DeviceSetup& d : kSetups)
    if (device == d.name) return d;
  return kSetups[2];
}

// A part of a variable as an operand or destination is written after it.
struct Part {
  std::string suffix;
  int offset = 0, width = 0, bit = -1;
};

class Generator {
 public:
  Generator(const std::string& device, uint64_t seed, const Features& f)
      : rng_(seed), signed_rng_(seed * 0x2545F4914F6CDD1Du + 11), table_rng_(seed * 0x9E3779B97F4A7C15u + 23),
        delay_rng_(seed * 0xD1B54A32D192ED03u + 31), function_rng_(seed * 0xBF58476D1CE4E5B9u + 47),
        form_rng_(seed * 0x94D049BB133111EBu + 59), f_(f),
        d_(SetupOf(device)),
        model_(devices::FindDeviceModel(device)) {
    p_.device = device;
    core_ = model_ ? model_->core : 14;
    small_ = d_.statements <= 2;
  }

  Program Make() {
    ChooseLibraryRoom();
    ChooseOneWireAnswer();
    MakeVariables();
    MakeTables();
    MakeMemoryLists();
    const int subs = Pick(d_.statements > 2 ? 3 : 2);
    for (int i = 0; i < subs; ++i) p_.subs.emplace_back();
    for (int i = 0; i < subs; ++i) p_.subs[static_cast<size_t>(i)] = Block(1 + Pick(3), d_.loop_depth, true);
    p_.main = Block(d_.statements / 2 + 1 + Pick(d_.statements / 2 + 1), 0, false);
    AddPadding();
    return p_;
  }

 private:
  int Pick(int n) { return n <= 1 ? 0 : static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }
  template <typename T>
  const T& OneOf(const std::vector<T>& v) { return v[static_cast<size_t>(Pick(static_cast<int>(v.size())))]; }

  long ByteValue() {
    static const std::vector<long> edges = {0, 1, 2, 127, 128, 254, 255};
    return Chance(40) ? OneOf(edges) : Pick(256);
  }
  long WordValue() {
    static const std::vector<long> edges = {0, 1, 255, 256, 32767, 32768, 65534, 65535};
    if (Chance(35)) return OneOf(edges);
    return Chance(40) ? Pick(1000) : Pick(65536);
  }
  long LongValue() {
    static const std::vector<long> edges = {0, 1, 255, 65535, 65536, 8388608, 16777215};
    if (Chance(35)) return OneOf(edges);
    return Chance(50) ? WordValue() : Pick(1 << 24);
  }

  int AddVar(const std::string& name, VarKind kind, Role role, int size, std::vector<long> init) {
    Var v;
    v.name = name;
    v.kind = kind;
    v.role = role;
    v.size = size;
    v.init = std::move(init);
    p_.vars.push_back(v);
    return static_cast<int>(p_.vars.size()) - 1;
  }

  bool DataCore() const { return core_ != 12; }

  void MakeVariables() {
    const int scalars = 2 + Pick(d_.scalars - 1);
    int bytes = 0, words = 0, bits = 0;
    for (int i = 0; i < scalars; ++i) {
      const int k = i < 3 ? i : Pick(3);
      if (k == 0) AddVar("XB" + std::to_string(bytes++), VarKind::Byte, Role::Free, 1, {ByteValue()});
      else if (k == 1) AddVar("XW" + std::to_string(words++), VarKind::Word, Role::Free, 1, {WordValue()});
      else AddVar("XF" + std::to_string(bits++), VarKind::Bit, Role::Free, 1, {Pick(2)});
    }
    if (f_.longs && DataCore() && Chance(small_ ? 0 : 50)) {
      const int n = 1 + Pick(2);
      for (int i = 0; i < n; ++i) AddVar("XL" + std::to_string(i), VarKind::Long, Role::Free, 1, {LongValue()});
    }
    const int arrays = 1 + Pick(d_.arrays);
    min_size_ = 256;
    for (int i = 0; i < arrays; ++i) {
      const int size = 2 + Pick(small_ ? 2 : 7);
      min_size_ = std::min(min_size_, size);
      std::vector<long> init;
      for (int e = 0; e < size; ++e) init.push_back(ByteValue());
      arrays_.push_back(AddVar("XA" + std::to_string(i), VarKind::Array, Role::Free, size, init));
    }
    index_vars_.push_back(AddVar("XI0", VarKind::Byte, Role::Index, 1, {Pick(min_size_)}));
    if (d_.loop_depth > 0) {
      for (int depth = 0; depth < d_.loop_depth; ++depth) {
        byte_counters_.push_back(AddVar("XC" + std::to_string(depth), VarKind::Byte, Role::Counter, 1, {0}));
        if (d_.loop_depth > 1)
          word_counters_.push_back(AddVar("XD" + std::to_string(depth), VarKind::Word, Role::Counter, 1, {0}));
      }
    }
    std::vector<Var> shuffled = p_.vars;
    std::vector<int> order(shuffled.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), rng_);
    // Keep the indexes the statements use: remember where each went.
    std::vector<int> where(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      p_.vars[i] = shuffled[static_cast<size_t>(order[i])];
      where[static_cast<size_t>(order[i])] = static_cast<int>(i);
    }
    auto remap = [&](std::vector<int>& list) {
      for (int& v : list) v = where[static_cast<size_t>(v)];
    };
    remap(arrays_);
    remap(index_vars_);
    remap(byte_counters_);
    remap(word_counters_);
    MakePlaced();
    MakeAliases();
    for (size_t i = 0; i < p_.vars.size(); ++i) {
      const Var& v = p_.vars[i];
      if (v.role != Role::Free) continue;
      if (v.kind == VarKind::Byte) bytes_.push_back(static_cast<int>(i));
      if (v.kind == VarKind::Word) words_.push_back(static_cast<int>(i));
      if (v.kind == VarKind::Bit) bits_.push_back(static_cast<int>(i));
      if (v.kind == VarKind::Long) longs_.push_back(static_cast<int>(i));
    }
  }

  // Variables placed with AT at the top of the last RAM bank, where the
  // compiler's own allocation (which starts at the bottom) does not reach.
  void MakePlaced() {
    if (!f_.placed || !model_ || model_->ram_banks.empty() || small_ || !Chance(40)) return;
    const devices::RamRange& bank = model_->ram_banks.back();
    int top = bank.end + 1;
    const int count = 1 + Pick(3);
    for (int i = 0; i < count; ++i) {
      const int kind = Pick(DataCore() ? 4 : 3);
      const std::string name = "XZ" + std::to_string(i);
      int size = 1;
      int var = -1;
      if (kind == 0) {
        var = AddVar(name, VarKind::Byte, Role::Free, 1, {ByteValue()});
      } else if (kind == 1) {
        var = AddVar(name, VarKind::Word, Role::Free, 1, {WordValue()});
        size = 2;
      } else if (kind == 2) {
        size = 2 + Pick(4);
        std::vector<long> init;
        for (int e = 0; e < size; ++e) init.push_back(ByteValue());
        var = AddVar(name, VarKind::Array, Role::Free, size, init);
        arrays_.push_back(var);
        min_size_ = std::min(min_size_, size);
      } else {
        var = AddVar(name, VarKind::Long, Role::Free, 1, {LongValue()});
        size = 3;
      }
      top -= size;
      if (top < bank.start) {
        p_.vars.pop_back();
        if (kind == 2) arrays_.pop_back();
        return;
      }
      p_.vars[static_cast<size_t>(var)].at = top;
    }
  }

  // The parts a variable of this kind has, as operands, destinations and
  // aliases take them.
  std::vector<Part> PartsOf(VarKind kind, bool for_alias) {
    std::vector<Part> parts;
    auto bits = [&](int n) {
      for (int b = 0; b < n; ++b) parts.push_back({"." + std::to_string(b), b / 8, 0, b % 8});
    };
    switch (kind) {
      case VarKind::Byte: bits(8); break;
      case VarKind::Word:
        parts.push_back({".LOWBYTE", 0, 1, -1});
        parts.push_back({".BYTE0", 0, 1, -1});
        parts.push_back({".HIGHBYTE", 1, 1, -1});
        parts.push_back({".BYTE1", 1, 1, -1});
        bits(16);
        break;
      case VarKind::Long:
        parts.push_back({".LOWBYTE", 0, 1, -1});
        parts.push_back({".MIDBYTE", 1, 1, -1});
        parts.push_back({".BYTE1", 1, 1, -1});
        parts.push_back({".HIGHBYTE", 2, 1, -1});
        if (for_alias) {
          parts.push_back({".BYTE2", 2, 1, -1});
          parts.push_back({".WORD", 0, 2, -1});
        } else {
          parts.push_back({".LOWWORD", 0, 2, -1});
          parts.push_back({".WORD0", 0, 2, -1});
          parts.push_back({".HIGHWORD", 1, 2, -1});
          parts.push_back({".WORD1", 1, 2, -1});
        }
        bits(24);
        break;
      default: break;
    }
    return parts;
  }

  void MakeAliases() {
    if (!f_.aliases || small_ || !Chance(50)) return;
    std::vector<int> named;
    for (size_t i = 0; i < p_.vars.size(); ++i) {
      const Var& v = p_.vars[i];
      if (v.role == Role::Free && v.alias < 0 && v.kind != VarKind::Array && v.kind != VarKind::Pad)
        named.push_back(static_cast<int>(i));
    }
    if (named.empty()) return;
    const int count = 1 + Pick(3);
    for (int i = 0; i < count; ++i) {
      const int base = OneOf(named);
      const Var b = p_.vars[static_cast<size_t>(base)];
      Var a;
      a.name = "XV" + std::to_string(i);
      a.alias = base;
      a.form = static_cast<AliasForm>(Pick(3));
      const std::vector<Part> parts = PartsOf(b.kind, true);
      if (!parts.empty() && Chance(60)) {
        const Part& part = OneOf(parts);
        a.suffix = part.suffix;
        a.offset = part.offset;
        a.width = part.width;
        a.bit = part.bit;
      }
      // VAR takes no LONG, and a named part only with the switch.
      if (a.form == AliasForm::Var && (b.kind == VarKind::Long || (a.bit < 0 && !a.suffix.empty() && !f_.var_part_aliases)))
        a.form = AliasForm::Dim;
      p_.vars.push_back(a);
      Var& added = p_.vars.back();
      added.kind = KindOf(PlaceOf(p_, static_cast<int>(p_.vars.size()) - 1, 0, 0, -1));
    }
  }

  // Quoted texts: letters, digits and signs, never the quote itself.
  long TextChar() {
    static const std::string plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 !#$%&()*+,-./<=>?@[]^_{|}~";
    static const std::string punctuation = ":;'";
    if ((f_.quoted_punctuation || core_ != 16) && Chance(15)) return OneOf(std::vector<char>(punctuation.begin(), punctuation.end()));
    return static_cast<unsigned char>(plain[static_cast<size_t>(Pick(static_cast<int>(plain.size())))]);
  }

  std::vector<TableEntry> DataItems(int count, long top) {
    std::vector<TableEntry> items;
    while (static_cast<int>(items.size()) < count) {
      if (Chance(20)) {
        const int n = 1 + Pick(4);
        for (int i = 0; i < n; ++i) items.push_back({TextChar(), -1, true});
      } else {
        items.push_back({Chance(60) ? ByteValue() : Pick(static_cast<int>(top) + 1), -1, false});
      }
    }
    return items;
  }

  void MakeTables() {
    if (f_.data_read && DataCore() && Chance(50)) {
      p_.data = DataItems(8 + Pick(24), 65535);
      // Signed numbers and constant expressions among the numbers.
      for (TableEntry& t : p_.data) {
        if (t.quoted || !f_.data_constant_expressions || !Chance(25)) continue;
        const char sign = Chance(50) ? '-' : '~';
        t.constant = {Chance(40) && f_.signed_constants ? Const(Chance(50) ? ByteValue() : WordValue(), sign)
                                                        : ConstantExpression(false)};
      }
      NameSomeItems(p_.data);
    }
    if (f_.cread && model_ && (core_ == 16 || model_->flash_self_write) && Chance(50)) {
      const int n = 1 + Pick(2);
      for (int i = 0; i < n; ++i) p_.cdata.push_back({DataItems(3 + Pick(10), core_ == 16 ? 65535 : 16383)});
      if (f_.cdata_constant_expressions) {
        // Values a program word does not hold whole, signed numbers and
        // constant expressions, some with numbers wider than a word.
        for (CdataTable& table : p_.cdata) {
          for (TableEntry& t : table.items) {
            if (t.quoted || !Chance(30)) continue;
            const int roll = Pick(100);
            if (roll < 20) {
              t.value = Chance(50) ? WordValue() : LongValue();
            } else if (roll < 45 && f_.signed_constants) {
              const long v = Chance(50) ? ByteValue() : Chance(80) ? WordValue() : WideValue();
              t.constant = {Const(v, Chance(50) ? '-' : '~')};
            } else {
              Expr e = ConstantExpression(true);
              if (!ValidFoldedConstant(e, f_)) e = Binary(Op::Sub, Const(0), Const(WordValue()));
              t.constant = {e};
            }
          }
        }
      }
      for (CdataTable& table : p_.cdata) NameSomeItems(table.items);
    }
  }

  // ---- named constants, the EEPROM and program memory ----

  // A named constant of the program: negative, wider than a word (with
  // `wide` always), or plain (a sign may stand before its name); an earlier
  // one again now and then.
  int NamedConstantIndex(bool wide) {
    std::vector<int> fitting;
    for (size_t i = 0; i < p_.constants.size(); ++i)
      if (!wide || std::labs(p_.constants[i].value) > 0xFFFF) fitting.push_back(static_cast<int>(i));
    if (!fitting.empty() && Chance(30)) return OneOf(fitting);
    long value = 0;
    switch (wide ? 2 + Pick(2) : Pick(5)) {
      case 0: value = -1 - Pick(255); break;
      case 1: value = -256 - Pick(65280); break;
      case 2: value = WideValue(); break;
      case 3: value = -WideValue(); break;
      default: value = Chance(50) ? ByteValue() : WordValue(); break;
    }
    return AddNamedConstant(value, Pick(3));
  }

  // A new named constant of the value, declared by SYMBOL, CON or DIM
  // (`form` 0, 1 or 2); its index.
  int AddNamedConstant(long value, int form) {
    NamedConstant k;
    k.name = "XK" + std::to_string(p_.constants.size());
    k.form = static_cast<NamedConstant::Form>(form);
    k.value = value;
    p_.constants.push_back(k);
    return static_cast<int>(p_.constants.size()) - 1;
  }

  // A named constant as a value: its value's magnitude and sign, or for a
  // plain one a sign written before its name (with `signs`) now and then.
  Expr NamedConstantValue(bool wide, bool signs) {
    const int k = NamedConstantIndex(wide);
    const long v = p_.constants[static_cast<size_t>(k)].value;
    Expr e = Const(std::labs(v), v < 0 ? '-' : 0);
    if (v >= 0 && signs && Chance(40)) e.sign = Chance(50) ? '-' : '~';
    e.named = k;
    return e;
  }

  // Named constants among a list's numbers (named_constant_items).
  void NameSomeItems(std::vector<TableEntry>& items) {
    if (!f_.named_constant_items) return;
    for (TableEntry& t : items)
      if (!t.quoted && Chance(25)) t.constant = {NamedConstantValue(false, true)};
  }

  // EDATA and EWRITE (eeprom_writes) and CWRITE (code_writes): lists of
  // numbers, signed numbers, constant expressions and named constants, each
  // unit read back by a variable of its own as the program starts.
  void MakeMemoryLists() {
    if (!model_ || core_ == 12) return;
    const bool eeprom = f_.eeprom_writes && model_->eeprom_bytes > 0;
    if (eeprom && Chance(40)) AddMemoryList(MemoryList::Kind::Edata, 0);
    if (eeprom && Chance(40)) AddMemoryList(MemoryList::Kind::Ewrite, model_->eeprom_bytes / 2);
    if (f_.code_writes && (core_ == 16 || model_->flash_self_write) && Chance(40))
      AddMemoryList(MemoryList::Kind::Cwrite, model_->program_memory - 64);
  }

  void AddMemoryList(MemoryList::Kind kind, long address) {
    MemoryList m;
    m.kind = kind;
    m.address = address;
    m.items = DataItems(2 + Pick(5), 65535);
    for (TableEntry& t : m.items) {
      // The characters that end a statement stay out of these texts.
      if (t.quoted && (t.value == ':' || t.value == ';' || t.value == '\'')) t.value = 'Q';
      if (t.quoted || !Chance(40)) continue;
      t.constant = {Chance(50) && f_.signed_constants ? Const(Chance(50) ? ByteValue() : WordValue(), Chance(50) ? '-' : '~')
                                                      : ConstantExpression(false)};
    }
    NameSomeItems(m.items);
    // A few units: each takes a byte of RAM to be read back into.
    const bool core16 = core_ == 16;
    const size_t most = model_->ram_bytes < 100 ? 6 : 12;
    while (m.items.size() > 1 && MemoryUnits(m, core16).size() > most) m.items.pop_back();
    const VarKind unit = kind == MemoryList::Kind::Cwrite && !core16 ? VarKind::Word : VarKind::Byte;
    for (size_t i = 0; i < MemoryUnits(m, core16).size(); ++i) {
      const int checks = static_cast<int>(p_.vars.size());
      m.checks.push_back(AddVar("XE" + std::to_string(checks), unit, Role::Check, 1, {0}));
    }
    p_.memory.push_back(m);
  }

  // Padding arrays between the variables, so that they spread over every
  // RAM bank of the device.
  void AddPadding() {
    if (!model_) return;
    int total = 0;
    for (const devices::RamRange& r : model_->ram_banks) total += r.end - r.start + 1;
    int used = 0, bit_count = 0;
    for (const Var& v : p_.vars) {
      if (v.alias >= 0) continue;
      if (v.kind == VarKind::Bit) ++bit_count;
      else used += BaseWidth(v);
    }
    used += (bit_count + 7) / 8;
    int pad = total - used - d_.reserve;
    if (pad <= 0) return;
    const int gaps = static_cast<int>(model_->ram_banks.size()) + 1;
    std::vector<int> pieces;
    int left = pad;
    for (int i = 0; i < gaps && left > 0; ++i) {
      int piece = i + 1 == gaps ? left : Pick(left + 1);
      left -= piece;
      while (piece > 0) {
        const int part = std::min(piece, 256);
        pieces.push_back(part);
        piece -= part;
      }
    }
    int count = 0;
    for (int size : pieces) {
      if (size <= 0) continue;
      const size_t at = static_cast<size_t>(Pick(static_cast<int>(p_.vars.size()) + 1));
      Var pad_var;
      pad_var.name = "XP" + std::to_string(count++);
      pad_var.kind = VarKind::Pad;
      pad_var.role = Role::Pad;
      pad_var.size = size;
      InsertVar(at, pad_var);
    }
  }

  // Inserts a variable and renumbers every reference past it.
  void InsertVar(size_t at, const Var& v) {
    p_.vars.insert(p_.vars.begin() + static_cast<long>(at), v);
    const int shift_from = static_cast<int>(at);
    Renumber(p_, [&](int& i) {
      if (i >= shift_from) ++i;
    });
  }

 public:
  // Applies `fix` to every variable reference of the program.
  static void Renumber(Program& p, const std::function<void(int&)>& fix) {
    for (Var& v : p.vars) fix(v.alias);
    for (MemoryList& m : p.memory)
      for (int& v : m.checks) fix(v);
    std::function<void(Expr&)> fix_expr = [&](Expr& e) {
      fix(e.var);
      fix(e.index_var);
      for (TableEntry& t : e.entries) fix(t.var);
      for (Expr& k : e.kids) fix_expr(k);
    };
    std::function<void(std::vector<Stmt>&)> fix_block = [&](std::vector<Stmt>& list) {
      for (Stmt& s : list) {
        fix(s.dest.var);
        fix(s.dest.index_var);
        if (s.dest.index_expr) fix_expr(*s.dest.index_expr);
        fix(s.counter);
        fix_expr(s.value);
        fix_expr(s.start);
        for (Expr& v : s.values) fix_expr(v);
        for (auto& all : s.cond.any)
          for (Relation& r : all) {
            fix_expr(r.left);
            fix_expr(r.right);
          }
        for (OutputItem& item : s.items) {
          fix_expr(item.value);
          fix(item.var);
        }
        fix_block(s.body);
        fix_block(s.other);
        for (auto& b : s.blocks) fix_block(b);
      }
    };
    fix_block(p.main);
    for (auto& sub : p.subs) fix_block(sub);
    for (Handler& h : p.handlers) {
      fix_block(h.body);
      for (HandlerCall& c : h.calls) fix_block(c.body);
      for (int& v : h.vars) fix(v);
      fix(h.count);
      fix(h.read_value);
      fix(h.read_sum);
      fix(h.read_place);
      fix(h.last_bank);
    }
  }

 private:
  // ---- expressions ----

  Expr Const(long v, char sign = 0) {
    Expr e;
    e.type = Expr::Type::Const;
    e.value = v;
    e.sign = sign;
    return e;
  }
  Expr Ref(int var) {
    Expr e;
    e.type = Expr::Type::Ref;
    e.var = var;
    return e;
  }
  char SomeSign() { return f_.signed_constants && Chance(25) ? (Chance(50) ? '-' : '~') : 0; }

  // A constant expression of one or two operators, for a LONG (`exact`:
  // numbers up to 24 bits) or a DATA item (words): some numbers signed,
  // shift counts mostly small, no divisor 0 as it is computed there.
  Expr ConstantExpression(bool exact) {
    static const std::vector<Op> ops = {Op::Add, Op::Sub, Op::Mul, Op::MulHigh, Op::MulMid, Op::Div,
                                        Op::Mod, Op::And, Op::Or,  Op::Xor,     Op::Shl,    Op::Shr};
    auto number = [&] { return Const(exact && Chance(50) ? LongValue() : WordValue(), SomeSign()); };
    Expr e = Binary(OneOf(ops), number(), number());
    if (Chance(35)) e = Chance(50) ? Binary(OneOf(ops), e, number()) : Binary(OneOf(ops), number(), e);
    std::function<void(Expr&)> fix = [&](Expr& x) {
      if (x.type != Expr::Type::Binary) return;
      fix(x.kids[0]);
      fix(x.kids[1]);
      Expr& right = x.kids[1];
      if ((x.op == Op::Shl || x.op == Op::Shr) && right.type == Expr::Type::Const && Chance(70)) {
        right = Const(Pick(exact ? 33 : 17));
      }
      if ((x.op == Op::Div || x.op == Op::Mod) && (exact ? ExactValue(right) : ConstantValue(right)) == 0) {
        right = Const(1 + Pick(255));
      }
    };
    fix(e);
    return e;
  }

  // A number wider than a word, at most 24 bits.
  long WideValue() {
    static const std::vector<long> edges = {65536, 65537, 70000, 131071, 8388608, 16777215};
    return Chance(35) ? OneOf(edges) : 65536 + Pick((1 << 24) - 65536);
  }

  // A constant wider than a word: alone (perhaps signed), or an expression
  // of constants whose first number is one.
  Expr WideConstant() {
    if (Chance(30)) return Const(WideValue(), SomeSign());
    Expr e = ConstantExpression(true);
    if (!HasWideNumber(e)) {
      // The first number is no divisor, nor part of one.
      Expr* first = &e;
      while (first->type == Expr::Type::Binary) first = &first->kids[0];
      first->value = WideValue();
    }
    return e;
  }

  // DIG's value a constant wider than a word (wide_dig): a number, or a
  // named constant (perhaps negative: its 32 bits unsigned).
  Expr WideDigOperand() {
    if (Chance(50)) return NamedConstantValue(true, false);
    return Const(Chance(70) ? WideValue() : 16777216 + Pick(2147483647 - 16777216));
  }

  // A constant before MIN, MAX, REV or DIG, and after it a function whose
  // arguments are constant expressions (9 MIN DIG 1234 + 1, 0 + 1).
  Expr ConstantWordOperation() {
    auto small_expression = [&](long top) {
      const Op op = OneOf(std::vector<Op>{Op::Add, Op::Sub, Op::Mul, Op::And, Op::Or, Op::Xor});
      Expr e = Binary(op, Const(Pick(static_cast<int>(top))), Const(Pick(static_cast<int>(top))));
      return ConstantValue(e) <= top ? e : Binary(Op::And, e, Const(top));
    };
    const bool rev_dig = f_.rev_dig && Chance(40);
    const char word = rev_dig ? (Chance(50) || !roots_ ? 'R' : 'D') : (Chance(50) ? 'X' : 'N');
    Expr fn;
    fn.type = Expr::Type::Func;
    // A digit number stays small: DIG counts the places down one by one.
    std::vector<Fn> fns = {Fn::Dig, Fn::Dig, Fn::Ncd};
    if (word != 'D') fns.insert(fns.end(), {Fn::Sqr, Fn::Abs, Fn::Dcd});
    fn.fn = OneOf(fns);
    if (fn.fn == Fn::Dig) {
      fn.kids = {small_expression(9999), Chance(50) ? small_expression(4) : Const(Pick(5))};
    } else {
      fn.kids = {small_expression(fn.fn == Fn::Dcd ? 15 : 9999)};
    }
    return Word(word, Const(ConstValue()), fn);
  }

  long ConstValue() {
    switch (Pick(5)) {
      case 0: return Pick(3);
      case 1: return 3 + Pick(13);
      case 2: return ByteValue();
      default: return WordValue();
    }
  }

  // Any variable that may be read in an expression (no LONG).
  int ReadableScalar(bool allow_bit) {
    std::vector<int> all;
    for (size_t i = 0; i < p_.vars.size(); ++i) {
      const Var& v = p_.vars[i];
      if (v.kind == VarKind::Array || v.kind == VarKind::Pad || v.kind == VarKind::Long) continue;
      if (v.kind == VarKind::Bit && !allow_bit) continue;
      all.push_back(static_cast<int>(i));
    }
    return OneOf(all);
  }

  // A part of a word, long or byte variable (a bit only when allowed).
  // As a destination only a free variable: counters and indexes keep the
  // values the loops and elements rely on.
  std::optional<Expr> PartRef(bool allow_bit, bool for_dest = false) {
    std::vector<int> all;
    for (size_t i = 0; i < p_.vars.size(); ++i) {
      const Var& v = p_.vars[i];
      if (v.role == Role::Pad || v.kind == VarKind::Array || v.kind == VarKind::Bit) continue;
      if (for_dest && v.role != Role::Free) continue;
      if (v.kind == VarKind::Byte && !allow_bit) continue;
      all.push_back(static_cast<int>(i));
    }
    if (all.empty()) return std::nullopt;
    const int var = OneOf(all);
    std::vector<Part> parts = PartsOf(p_.vars[static_cast<size_t>(var)].kind, false);
    if (!allow_bit) parts.erase(std::remove_if(parts.begin(), parts.end(), [](const Part& x) { return x.bit >= 0; }), parts.end());
    if (parts.empty()) return std::nullopt;
    const Part& part = OneOf(parts);
    Expr e = Ref(var);
    e.suffix = part.suffix;
    e.offset = part.offset;
    e.width = part.width;
    e.bit = part.bit;
    return e;
  }

  // -X or ~X (a bit only -X).
  Expr SignedRef(int var) {
    Expr e;
    e.type = Expr::Type::Unary;
    e.var = var;
    e.sign = RefKind(p_, e) == VarKind::Bit || Chance(60) ? '-' : '~';
    return e;
  }

  Expr Word(char word, Expr left, Expr right) { return WordOperation(word, std::move(left), std::move(right)); }

  // An index the program computes that stays inside the array whatever the
  // variables hold: an index variable is always below the smallest array's
  // size, a MIN below its bound, a table's entries and places inside the
  // array (and one that finds nothing is 0).
  std::optional<Expr> ComputedIndex(int array) {
    if (!f_.element_expression_index || !Chance(small_ ? 10 : 30)) return std::nullopt;
    const int size = p_.vars[static_cast<size_t>(array)].size;
    const Expr i = Ref(OneOf(index_vars_));
    enum Form { Sum, Min, Max, SumOfMin, Abs, DigWord, DigFunction, Lookup, Lookdown, PinRead, Nested };
    std::vector<Form> forms = {Sum};
    if (p_.one_wire_answer >= 0) forms.insert(forms.end(), 2, PinRead);
    if (f_.nested_elements) forms.insert(forms.end(), 2, Nested);
    if (word_operators_) forms.insert(forms.end(), {Min, Max});
    if (word_operators_ && f_.minmax_in_expressions) forms.push_back(SumOfMin);
    if (f_.functions) forms.push_back(Abs);
    if (f_.functions && roots_) forms.push_back(DigFunction);
    if (f_.rev_dig && roots_) forms.push_back(DigWord);
    // A table costs program memory, on the 12-bit core in the first 256
    // words: fewer there.
    if (f_.lookups && f_.table_operands && Chance(core_ == 12 ? 15 : 40)) forms.insert(forms.end(), {Lookup, Lookdown});
    Expr e;
    switch (OneOf(forms)) {
      case Sum: {
        const long c = Pick(size - min_size_ + 1);
        e.type = Expr::Type::Binary;
        e.op = Op::Add;
        e.kids = Chance(50) ? std::vector<Expr>{i, Const(c)} : std::vector<Expr>{Const(c), i};
        break;
      }
      case Min:
        // Any variable is at most the bound; the index variable lets the
        // bound be any byte.
        if (Chance(30)) e = Word('N', Ref(ReadableScalar(true)), Const(Pick(size)));
        else e = Word('N', i, Const(Chance(30) ? ByteValue() : Pick(size)));
        break;
      case Max: e = Word('X', i, Const(Pick(size))); break;
      case SumOfMin: {
        const long c = Pick(size);
        e.type = Expr::Type::Binary;
        e.op = Op::Add;
        e.kids = {Const(c), Word('N', i, Const(Pick(static_cast<int>(size - c))))};
        break;
      }
      case Abs:
        e.type = Expr::Type::Func;
        e.fn = Fn::Abs;
        e.kids = {i};
        break;
      case DigFunction:
        e.type = Expr::Type::Func;
        e.fn = Fn::Dig;
        e.kids = {i, Const(Pick(3))};
        break;
      case DigWord: e = Word('D', i, Const(Pick(3))); break;
      case Nested: {
        // c + an element // (size - c): inside the array whatever the
        // element holds.
        Expr inner;
        inner.type = Expr::Type::Elem;
        inner.var = OneOf(arrays_);
        if (Chance(60)) inner.index_var = OneOf(index_vars_);
        else inner.index = Pick(p_.vars[static_cast<size_t>(inner.var)].size);
        const long c = Pick(size);
        Expr rest;
        rest.type = Expr::Type::Binary;
        rest.op = Op::Mod;
        rest.kids = {inner, Const(size - c)};
        e.type = Expr::Type::Binary;
        e.op = Op::Add;
        e.kids = {Const(c), rest};
        break;
      }
      case PinRead:
        // The byte read cut to the array, by MIN or by a remainder.
        if (word_operators_ && Chance(50)) {
          e = Word('N', OneWireRead(), Const(Pick(size)));
        } else {
          e.type = Expr::Type::Binary;
          e.op = Op::Mod;
          e.kids = {OneWireRead(), Const(size)};
        }
        break;
      case Lookup:
      case Lookdown: {
        e.type = Expr::Type::Func;
        e.fn = Chance(50) ? Fn::Lookup : Fn::Lookdown;
        const int n = 1 + Pick(std::min(size, 6));
        for (int k = 0; k < n; ++k) {
          // LOOKDOWN's entries are mostly values the index variable takes.
          const long v = e.fn == Fn::Lookup ? Pick(size) : Chance(70) ? Pick(min_size_) : ByteValue();
          e.entries.push_back({v, -1, false});
        }
        // A LOOKUP index past the list gives 0: any byte will do.
        e.kids = {e.fn == Fn::Lookup && Chance(30) ? Ref(ReadableScalar(false)) : i};
        break;
      }
    }
    return e;
  }

  Expr Element(int array) {
    Expr e;
    e.type = Expr::Type::Elem;
    e.var = array;
    if (std::optional<Expr> computed = ComputedIndex(array)) e.kids = {*computed};
    else if (Chance(50)) e.index_var = OneOf(index_vars_);
    else e.index = Pick(p_.vars[static_cast<size_t>(array)].size);
    return e;
  }

  Dest ElementDest(int array) {
    Dest d;
    d.var = array;
    d.index_expr = ComputedIndex(array);
    if (!d.index_expr) {
      if (Chance(50)) d.index_var = OneOf(index_vars_);
      else d.index = Pick(p_.vars[static_cast<size_t>(array)].size);
    }
    return d;
  }

  Expr Leaf(bool allow_bit) {
    const int roll = Pick(100);
    if (roll < 26) {
      const char sign = f_.signed_constants && Chance(10) ? (Chance(50) ? '-' : '~') : 0;
      return Const(ConstValue(), sign);
    }
    if (roll < 40 && !arrays_.empty()) return Element(OneOf(arrays_));
    if (roll < 47 && f_.unary_minus) {
      if (f_.parts && Chance(20)) {
        if (std::optional<Expr> part = PartRef(true)) {
          part->type = Expr::Type::Unary;
          part->sign = RefKind(p_, *part) == VarKind::Bit || Chance(60) ? '-' : '~';
          return *part;
        }
      }
      return SignedRef(ReadableScalar(true));
    }
    if (roll < 57 && fn_depth_ < 2 && !small_) {
      if (std::optional<Expr> fn = Function()) return *fn;
    }
    if (roll < 64 && f_.parts) {
      if (std::optional<Expr> part = PartRef(allow_bit)) return *part;
    }
    return Ref(ReadableScalar(allow_bit));
  }

  // A digit number the program computes, mostly kept small: DIG divides by
  // ten once per place, and a count near 255 in a loop outlasts the run's
  // cycle budget.
  Expr DigitCount(Expr e) {
    if (e.type == Expr::Type::MinMax || MaxValue(p_, e) < 8 || Chance(10)) return e;
    Expr masked;
    masked.type = Expr::Type::Binary;
    masked.op = Op::And;
    masked.kids = {e, Const(7)};
    if (IsBitRef(p_, e) || AllConstant(masked)) masked.kids[0] = Ref(ReadableScalar(false));
    return masked;
  }

  // An argument: mostly one operand, sometimes a small expression; no sign
  // in front (the function would take it for the whole argument).
  Expr Argument(int max_ops) {
    Expr e = Gen(Chance(60) ? 0 : 1 + Pick(max_ops), false);
    if (LeadingSign(e) || IsLongRef(p_, e) || e.type == Expr::Type::MinMax) e = Ref(ReadableScalar(true));
    return e;
  }

  // An index that mostly lies inside a list of n entries.
  Expr ListIndex(int n, bool allow_elem) {
    switch (Pick(6)) {
      case 0: return Const(Pick(n + 1));
      case 1: return Ref(OneOf(index_vars_));
      case 2: {
        Expr e;
        e.type = Expr::Type::Binary;
        e.op = Chance(50) ? Op::Mod : Op::And;
        const long m = e.op == Op::Mod ? n : std::max(1L, static_cast<long>(n)) - 1;
        e.kids = {Ref(ReadableScalar(false)), Const(e.op == Op::And ? (m | (m >> 1) | (m >> 2) | (m >> 4)) & m : m)};
        if (e.op == Op::And && e.kids[1].value == 0) e.kids[1].value = 1;
        if (e.op == Op::Mod && e.kids[1].value == 0) e.kids[1].value = 1;
        return e;
      }
      case 3:
        if (!bits_.empty()) return Ref(OneOf(bits_));
        return Const(0);
      case 4:
        if (allow_elem && !arrays_.empty()) return Element(OneOf(arrays_));
        return Argument(1);
      default: return Argument(1);
    }
  }

  std::vector<TableEntry> Entries(int n, bool wide, bool quoted) {
    std::vector<TableEntry> entries;
    while (static_cast<int>(entries.size()) < n) {
      if (quoted && Chance(15)) {
        const int k = 1 + Pick(3);
        for (int i = 0; i < k; ++i) entries.push_back({TextChar(), -1, true});
      } else if (wide && Chance(30)) {
        int var = ReadableScalar(true);
        if (!f_.table_word_entries && KindOf(PlaceOf(p_, var, 0, 0, -1)) == VarKind::Word) var = ReadableScalar(false);
        if (!f_.table_word_entries && KindOf(PlaceOf(p_, var, 0, 0, -1)) == VarKind::Word) {
          entries.push_back({ByteValue(), -1, false});
          continue;
        }
        entries.push_back({0, var, false});
      } else {
        entries.push_back({wide ? (Chance(50) ? WordValue() : ByteValue()) : ByteValue(), -1, false});
      }
    }
    entries.resize(static_cast<size_t>(n));
    return entries;
  }

  // The 12-bit core's library must fit the first 256 words: a program there
  // takes the sine table (80 words), or the square root and digit routines
  // (50 words each) and the word operators' routines, not all of them.
  void ChooseLibraryRoom() {
    // On the 12-bit core the text output routines take the room of both.
    output_ = core_ != 12 || Chance(30);
    sine_ = core_ != 12 || (!output_ && Chance(40));
    roots_ = word_operators_ = core_ != 12 || (!output_ && !sine_);
  }

  std::vector<Fn> ArithmeticFunctions() {
    std::vector<Fn> choices;
    for (const Fn fn : {Fn::Abs, Fn::Dcd, Fn::Ncd, Fn::Sqr, Fn::Dig, Fn::Sin, Fn::Cos}) {
      const bool sine = fn == Fn::Sin || fn == Fn::Cos, root = fn == Fn::Sqr || fn == Fn::Dig;
      if (sine ? f_.sin_cos && sine_ : f_.functions && (roots_ || !root)) choices.push_back(fn);
    }
    return choices;
  }

  // A device on the one-wire pin that OREAD reads (pin_functions); on the
  // 12-bit core, whose library has little room, in half the programs.
  void ChooseOneWireAnswer() {
    if (!f_.pin_functions || !HasTimedDelayPin(p_) || (core_ == 12 && FormPick(2) == 0)) return;
    p_.one_wire_answer = FormPick(4) == 0 ? 255 : FormPick(256);
  }

  Expr OneWireRead() {
    Expr e;
    e.type = Expr::Type::Func;
    e.fn = Fn::Oread;
    return e;
  }

  std::optional<Expr> Function() {
    std::vector<Fn> choices = ArithmeticFunctions();
    if (p_.one_wire_answer >= 0 && FormPick(100) < 60) choices.insert(choices.end(), 3, Fn::Oread);
    if (f_.data_read && !p_.data.empty()) choices.push_back(Fn::Read);
    if (f_.cread && !p_.cdata.empty() && (core_ != 16 || f_.cread_in_expressions_16)) choices.push_back(Fn::Cread);
    // A table costs a stub and its entries, on the 12-bit core in the
    // lower half of a 512-word block: fewer there.
    if (f_.lookups && f_.table_operands && Chance(core_ == 12 ? 15 : 40))
      choices.insert(choices.end(), {Fn::Lookup, Fn::Lookupl, Fn::Lookdown, Fn::Lookdownl});
    if (choices.empty()) return std::nullopt;
    return MakeFunction(OneOf(choices), false);
  }

  // A function word; `whole`: it is the whole value of an assignment, where
  // a table function may find nothing.
  Expr MakeFunction(Fn fn, bool whole) {
    ++fn_depth_;
    Expr e;
    e.type = Expr::Type::Func;
    e.fn = fn;
    const int ops = small_ ? 0 : 1;
    switch (fn) {
      case Fn::Dig:
        e.kids = {Argument(ops), Chance(60) ? Const(Pick(6)) : DigitCount(Argument(ops))};
        if (f_.wide_dig && Chance(40)) e.kids[0] = WideDigOperand();
        break;
      case Fn::Read:
        e.has_arg = Chance(whole || f_.bare_read ? 60 : 100);
        if (e.has_arg) {
          const long n = static_cast<long>(DataBytes(p_.data).size());
          e.kids = {Chance(50) ? Const(Pick(static_cast<int>(n))) : ListIndex(static_cast<int>(n) - 1, true)};
          if (e.kids[0].type == Expr::Type::Func && !f_.read_function_index) e.kids[0] = Ref(OneOf(index_vars_));
          if (f_.word_operator_values && word_operators_ && Chance(20)) e.kids = {LoneBelow(n - 1)};
        }
        break;
      case Fn::Cread: {
        e.table = Pick(static_cast<int>(p_.cdata.size()));
        const long n = static_cast<long>(CdataUnits(p_.cdata[static_cast<size_t>(e.table)].items, core_ == 16).size());
        const int last = static_cast<int>(n) - (core_ == 16 ? 2 : 1);
        e.kids = {Chance(60) ? Const(Pick(last + 1)) : ListIndex(last, true)};
        break;
      }
      case Fn::Lookup:
      case Fn::Lookupl: {
        const int n = Chance(90) || !whole ? 1 + Pick(8) : 1 + Pick(60);
        e.entries = Entries(n, fn == Fn::Lookupl, true);
        e.kids = {whole && Chance(30) ? Argument(ops) : ListIndex(n - 1, true)};
        if (LeadingSign(e.kids[0])) e.kids[0] = Const(0);
        if (fn == Fn::Lookupl) SignSomeEntries(e);
        break;
      }
      case Fn::Lookdown: {
        const int n = 1 + Pick(10);
        e.entries = Entries(n, false, true);
        Expr v = Chance(40) ? Const(OneOf(e.entries).value) : ListIndex(255, true);
        if (v.type == Expr::Type::Ref && RefKind(p_, v) != VarKind::Byte) v = Const(OneOf(e.entries).value);
        if (!whole && (!f_.table_operands || Chance(70))) {
          // The value is always found: it is one of the entries, or a
          // small index with every number below the list's length in it.
          if (v.type != Expr::Type::Const) {
            v = Ref(OneOf(index_vars_));
            for (int i = 0; i < min_size_; ++i) e.entries.insert(e.entries.begin() + Pick(static_cast<int>(e.entries.size()) + 1), TableEntry{i, -1, false});
          }
        }
        e.kids = {v};
        break;
      }
      case Fn::Lookdownl: {
        const int n = 1 + Pick(8);
        e.entries = Entries(n, true, true);
        e.has_rel = Chance(70);
        e.rel = static_cast<Rel>(Pick(6));
        e.kids = {Chance(30) ? Const(OneOf(e.entries).value) : Argument(f_.lookdownl_computed ? ops : 0)};
        if (e.kids[0].type != Expr::Type::Const && e.kids[0].type != Expr::Type::Ref && !f_.lookdownl_computed)
          e.kids[0] = Ref(ReadableScalar(true));
        SignSomeEntries(e);
        if (!whole && (!f_.table_operands || Chance(70))) {
          // An entry that always matches.
          e.has_rel = true;
          e.rel = Chance(50) ? Rel::Le : Rel::Ge;
          e.entries.insert(e.entries.begin() + Pick(n + 1), TableEntry{e.rel == Rel::Le ? 0 : 65535, -1, false});
        }
        break;
      }
      case Fn::Oread: break;
      default: e.kids = {Argument(ops)}; break;
    }
    --fn_depth_;
    return e;
  }

  Expr Named(int ops) {
    Expr e;
    e.type = Expr::Type::MinMax;
    const bool rev_dig = f_.rev_dig && Chance(30);
    e.word = rev_dig ? (Chance(50) || !roots_ ? 'R' : 'D') : (Chance(50) ? 'X' : 'N');
    const int roll = Pick(100);
    if (roll < 25) {
      e.kids.push_back(Const(ConstValue()));
    } else if (roll < 40 && f_.unary_minus && !rev_dig) {
      e.kids.push_back(SignedRef(ReadableScalar(true)));
    } else if (roll < 50 && rev_dig && !arrays_.empty()) {
      e.kids.push_back(Element(OneOf(arrays_)));
    } else {
      e.kids.push_back(Ref(ReadableScalar(true)));
    }
    if (e.word == 'D' && f_.wide_dig && Chance(40)) e.kids[0] = WideDigOperand();
    if (e.word == 'R' && !f_.rev_over_16 && Chance(60)) {
      e.kids.push_back(Const(Pick(17)));
    } else if (e.word == 'D' && Chance(50)) {
      e.kids.push_back(Const(Pick(6)));
    } else if (e.word == 'D') {
      e.kids.push_back(DigitCount(Gen(ops, false)));
    } else {
      e.kids.push_back(Gen(ops, false));
    }
    if (e.kids[1].type == Expr::Type::MinMax) e.kids[1] = Leaf(true);
    if (e.word == 'R' && !f_.rev_over_16 && MaxValue(p_, e.kids[1]) > 16) {
      Expr masked;
      masked.type = Expr::Type::Binary;
      masked.op = Op::And;
      masked.kids = {e.kids[1], Const(15)};
      if (IsBitRef(p_, masked.kids[0]) || AllConstant(masked)) masked.kids[0] = Ref(ReadableScalar(false));
      e.kids[1] = masked;
    }
    return e;
  }

  Expr Gen(int ops, bool top) {
    if (ops <= 0) return Leaf(true);
    if (word_operators_ && (top || f_.minmax_in_expressions) && Chance(10)) {
      if (f_.constant_word_operators && f_.functions && roots_ && Chance(30)) return ConstantWordOperation();
      return Named(ops - 1);
    }
    static const std::vector<Op> ops_list = {Op::Add, Op::Sub, Op::Mul, Op::MulHigh, Op::MulMid, Op::Div,
                                             Op::Mod, Op::And, Op::Or, Op::Xor, Op::Shl, Op::Shr};
    Expr e;
    e.type = Expr::Type::Binary;
    e.op = OneOf(ops_list);
    const int left = Pick(ops);
    e.kids.push_back(Gen(left, false));
    e.kids.push_back(Gen(ops - 1 - left, false));
    for (int side = 0; side < 2; ++side) {
      Expr& k = e.kids[static_cast<size_t>(side)];
      if (IsBitRef(p_, k) && RefusesBit(e.op, side == 0)) k = Ref(ReadableScalar(false));
    }
    if (!f_.constant_subexpressions && AllConstant(e)) e.kids[1] = Ref(ReadableScalar(!RefusesBit(e.op, false)));
    if (ConstantZeroDivision(e)) e.kids[1] = Const(1 + Pick(255));
    if ((e.op == Op::Shl || e.op == Op::Shr)) {
      // Counts mostly small, so that shifts do not just give 0.
      Expr& count = e.kids[1];
      if (count.type == Expr::Type::Const && Chance(70)) count.value = Pick(17), count.sign = 0;
      if (!f_.word_shift_counts && !ByteValued(p_, count)) {
        Expr masked;
        masked.type = Expr::Type::Binary;
        masked.op = Op::And;
        masked.kids = {count, Const(Chance(70) ? 15 : 255)};
        count = masked;
      }
    }
    if (word_operators_ && top && f_.minmax_in_expressions && Chance(5)) {
      Expr mm = Named(0);
      Expr sum;
      sum.type = Expr::Type::Binary;
      sum.op = Op::Add;
      sum.kids = {mm, e};
      return sum;
    }
    return e;
  }

  // ---- values of statements (word_operator_values) ----

  // A lone MIN, MAX, REV or DIG use, without a sign before it: of
  // variables, or of a constant and a function of constant expressions.
  Expr LoneValue() {
    if (f_.constant_word_operators && f_.functions && roots_ && Chance(25)) return ConstantWordOperation();
    Expr e = Named(0);
    if (LeadingSign(e)) e.kids[0] = Ref(ReadableScalar(false));
    return e;
  }

  // A lone use of variables and numbers alone (no function word, no
  // element): what a memory write's items may be.
  Expr PlainLoneValue() {
    const bool rev_dig = f_.rev_dig && roots_ && Chance(30);
    const char word = rev_dig ? (Chance(50) ? 'R' : 'D') : (Chance(50) ? 'X' : 'N');
    const Expr left = Chance(25) ? Const(ConstValue()) : Ref(ReadableScalar(!rev_dig));
    Expr right = Chance(50) ? Const(ConstValue()) : Ref(ReadableScalar(true));
    if (word == 'R' && !f_.rev_over_16) right = Const(Pick(17));
    if (word == 'D') right = Const(Pick(6));
    return Word(word, left, right);
  }

  // A lone use whose value is at most `top`: a byte MIN top, or top MIN
  // a byte.
  Expr LoneBelow(long top) {
    const Expr byte = Ref(OneOf(bytes_.empty() ? index_vars_ : bytes_));
    return Chance(50) ? Word('N', byte, Const(top)) : Word('N', Const(top), byte);
  }

  std::optional<Stmt> TakesValues() { return MakeValueStatement(p_, f_, Makers()); }

  ValueMakers Makers() {
    ValueMakers make;
    make.pick = [this](int n) { return Pick(n); };
    make.lone = [this]() { return LoneValue(); };
    make.plain_lone = [this]() { return PlainLoneValue(); };
    make.byte_var = [this]() { return Ref(OneOf(bytes_.empty() ? index_vars_ : bytes_)); };
    make.constant_form = [this]() {
      return f_.constant_word_operators && f_.functions && roots_ ? ConstantWordOperation() : LoneValue();
    };
    make.scalar = [this](bool word) -> std::optional<Dest> {
      const std::vector<int>& from = word && !words_.empty() ? words_ : bytes_;
      if (from.empty()) return std::nullopt;
      Dest d;
      d.var = OneOf(from);
      return d;
    };
    make.array = [this]() { return arrays_.empty() ? -1 : OneOf(arrays_); };
    make.function = [this]() -> std::optional<Expr> {
      if (small_ || fn_depth_ >= 2) return std::nullopt;
      return Function();
    };
    make.element = [this]() -> std::optional<Expr> {
      if (arrays_.empty()) return std::nullopt;
      return Element(OneOf(arrays_));
    };
    return make;
  }

  // ---- conditions ----

  Expr RelationOperand() {
    // On the smallest device the temporaries of compiled operands do not
    // fit beside the routines' work variables.
    if (f_.lookups && !small_ && Chance(6)) {
      static const std::vector<Fn> tables = {Fn::Lookup, Fn::Lookupl, Fn::Lookdown, Fn::Lookdownl};
      return MakeFunction(OneOf(tables), false);
    }
    Expr e = Gen(small_ || Chance(65) ? 0 : 1 + Pick(d_.max_ops - 1), false);
    // DIG's value wider than a word would make a relation of its own kind.
    if (e.type == Expr::Type::MinMax) e = WideDigValue(e.kids[0]) ? Const(ConstValue()) : e.kids[0];
    if (e.type == Expr::Type::Const) e.sign = 0;
    return e;
  }

  Relation MakeRelation() {
    Relation r;
    r.rel = static_cast<Rel>(Pick(6));
    r.left = RelationOperand();
    r.right = RelationOperand();
    if (!f_.constant_relations && AllConstant(r.left) && AllConstant(r.right)) r.right = Ref(ReadableScalar(true));
    if (f_.signed_constants && AllConstant(r.left) && AllConstant(r.right) && Chance(30)) {
      Expr& side = Chance(50) ? r.left : r.right;
      if (side.type == Expr::Type::Const) side.sign = Chance(50) ? '-' : '~';
    }
    // A variable compared with a value near its own makes both branches likely.
    if (r.left.type != Expr::Type::Const && r.right.type == Expr::Type::Const && Chance(50)) {
      r.right.value = Chance(50) ? Pick(3) : ByteValue();
    }
    if (f_.wide_constant_relations && Chance(12)) {
      Expr& side = Chance(50) ? r.left : r.right;
      const Expr& other = &side == &r.left ? r.right : r.left;
      // Beside a bit only where a bit may meet a constant of 2 or more.
      if (f_.bit_vs_big_constant || !IsBitRef(p_, other)) side = WideConstant();
    }
    if (f_.signed_constant_relations && SignedPick(100) < 12) SignedConstantRelation(r);
    if (f_.function_constant_relations && FunctionPick(100) < 10) FunctionConstantRelation(r);
    if (!f_.bit_vs_big_constant) {
      for (Expr* side : {&r.left, &r.right}) {
        const Expr* other = side == &r.left ? &r.right : &r.left;
        if (IsBitRef(p_, *other) && side->type == Expr::Type::Const && side->value >= 2) side->value = Pick(2);
      }
    }
    return r;
  }

  int SignedPick(int n) { return n <= 1 ? 0 : static_cast<int>(signed_rng_() % static_cast<uint64_t>(n)); }

  // What `make` makes with `draws` standing in for the program's own, whose
  // sequence it leaves as it was.
  template <typename Make>
  auto Apart(std::mt19937_64& draws, Make make) {
    std::swap(rng_, draws);
    auto made = make();
    std::swap(rng_, draws);
    return made;
  }

  // Negative constants, written or named, among the numbers of a LOOKUPL or
  // LOOKDOWNL table, and now and then as LOOKDOWNL's search value, often one
  // of them, so that it matches (signed_table_entries).
  void SignSomeEntries(Expr& e) {
    if (!f_.signed_table_entries) return;
    e = Apart(table_rng_, [this, e]() mutable {
      if (!Chance(35)) return e;
      std::vector<Expr> made;
      for (TableEntry& t : e.entries) {
        if (t.var >= 0 || t.quoted || !Chance(40)) continue;
        const Expr c = SignedWordConstant([this](int n) { return Pick(n); });
        t.constant = {c};
        t.value = Signed(c.value, c.sign);
        made.push_back(c);
      }
      if (e.fn == Fn::Lookdownl && Chance(40)) {
        e.kids = {!made.empty() && Chance(70) ? OneOf(made) : SignedWordConstant([this](int n) { return Pick(n); })};
      }
      return e;
    });
  }

  // A function's value against a negative constant, written or named, on
  // either side (function_constant_relations): a table, READ, CREAD or an
  // arithmetic function.
  void FunctionConstantRelation(Relation& r) {
    if (small_ || fn_depth_ >= 2) return;
    const std::optional<Expr> fn = Apart(function_rng_, [this]() -> std::optional<Expr> {
      std::vector<Fn> choices = ArithmeticFunctions();
      if (f_.data_read && !p_.data.empty()) choices.push_back(Fn::Read);
      if (f_.cread && !p_.cdata.empty() && (core_ != 16 || f_.cread_in_expressions_16)) choices.push_back(Fn::Cread);
      if (f_.lookups) choices.insert(choices.end(), {Fn::Lookup, Fn::Lookupl, Fn::Lookdown, Fn::Lookdownl});
      if (choices.empty()) return std::nullopt;
      return MakeFunction(OneOf(choices), false);
    });
    if (!fn) return;
    const Expr constant = SignedWordConstant([this](int n) { return FunctionPick(n); });
    const bool left = FunctionPick(2) == 0;
    r.left = left ? *fn : constant;
    r.right = left ? constant : *fn;
  }

  int FunctionPick(int n) { return n <= 1 ? 0 : static_cast<int>(function_rng_() % static_cast<uint64_t>(n)); }

  // ---- values in every form (random_values.h) ----

  bool FormsOn() const { return f_.signed_for_starts || f_.signed_name_operands || f_.shift_values || f_.timed_pulses; }
  int FormPick(int n) { return n <= 1 ? 0 : static_cast<int>(form_rng_() % static_cast<uint64_t>(n)); }

  FormMakers Forms() {
    FormMakers make;
    make.pick = [this](int n) { return FormPick(n); };
    make.values = Makers();
    make.named = [this](long value) { return AddNamedConstant(value, FormPick(3)); };
    return make;
  }

  // Now and then a statement that holds values in every form, in the main
  // program.
  void AddFormStatement(std::vector<Stmt>& list, int depth, bool in_sub) {
    if (!FormsOn() || in_sub || depth > 1 || small_) return;
    if (FormPick(100) >= 12) return;
    if (std::optional<Stmt> s = MakeFormStatement(p_, f_, Forms())) list.push_back(*s);
  }

  // Now and then a PAUSEUS or DELAYUS of a negative constant in the main
  // program, timed on a pin (signed_delay_counts).
  void AddTimedDelay(std::vector<Stmt>& list, int depth, bool in_sub) {
    if (!f_.signed_delay_counts || in_sub || depth != 0 || !HasTimedDelayPin(p_)) return;
    auto pick = [this](int n) { return n <= 1 ? 0 : static_cast<int>(delay_rng_() % static_cast<uint64_t>(n)); };
    if (pick(100) < 8) list.push_back(MakeTimedDelay(pick));
  }

  // A variable (a byte, word or bit, a part of one or, but on the 12-bit
  // core, whose library has little room, an element) against a negative
  // constant that fits a word, written or named, on either side; the
  // constant often small or a byte value, so that = may hold.
  void SignedConstantRelation(Relation& r) {
    std::vector<int> scalars, wholes;
    for (size_t i = 0; i < p_.vars.size(); ++i) {
      const Var& v = p_.vars[i];
      if (v.kind == VarKind::Array || v.kind == VarKind::Pad || v.kind == VarKind::Long) continue;
      scalars.push_back(static_cast<int>(i));
      if (v.role != Role::Pad && v.kind != VarKind::Bit) wholes.push_back(static_cast<int>(i));
    }
    if (scalars.empty()) return;
    Expr variable = Ref(scalars[static_cast<size_t>(SignedPick(static_cast<int>(scalars.size())))]);
    const int form = SignedPick(4);
    if (form == 0 && f_.parts && !wholes.empty()) {
      const int var = wholes[static_cast<size_t>(SignedPick(static_cast<int>(wholes.size())))];
      const std::vector<Part> parts = PartsOf(p_.vars[static_cast<size_t>(var)].kind, false);
      if (!parts.empty()) {
        const Part& part = parts[static_cast<size_t>(SignedPick(static_cast<int>(parts.size())))];
        variable = Ref(var);
        variable.suffix = part.suffix;
        variable.offset = part.offset;
        variable.width = part.width;
        variable.bit = part.bit;
      }
    } else if (form == 1 && core_ != 12 && !arrays_.empty()) {
      variable = Expr{};
      variable.type = Expr::Type::Elem;
      variable.var = arrays_[static_cast<size_t>(SignedPick(static_cast<int>(arrays_.size())))];
      if (SignedPick(2) == 0 && !index_vars_.empty()) {
        variable.index_var = index_vars_[static_cast<size_t>(SignedPick(static_cast<int>(index_vars_.size())))];
      } else {
        variable.index = SignedPick(p_.vars[static_cast<size_t>(variable.var)].size);
      }
    }
    const Expr constant = SignedWordConstant([this](int n) { return SignedPick(n); });
    const bool left = SignedPick(2) == 0;
    r.left = left ? variable : constant;
    r.right = left ? constant : variable;
  }

  Condition MakeCondition(int relations, bool read_first) {
    Condition c;
    c.any.emplace_back();
    for (int i = 0; i < relations; ++i) {
      if (i > 0 && Chance(40)) c.any.emplace_back();
      Relation r = MakeRelation();
      // A READ only where it is always evaluated; a negative constant that
      // stood beside it (function_constant_relations) then loses its sign.
      for (Expr* side : {&r.left, &r.right}) {
        if (!HasRead(*side) || (read_first && i == 0 && side == &r.left)) continue;
        *side = Ref(ReadableScalar(true));
        Expr& other = side == &r.left ? r.right : r.left;
        if (other.type == Expr::Type::Const) other.sign = other.named_form = 0;
      }
      c.any.back().push_back(r);
    }
    return c;
  }

  int Relations() { return Chance(55) ? 1 : 2 + Pick(d_.max_ops - 1); }

  // ---- statements ----

  Dest ScalarDest(bool allow_long) {
    Dest d;
    const int roll = Pick(100);
    if (roll < 10 && f_.parts) {
      if (std::optional<Expr> part = PartRef(true, true)) {
        if (allow_long || RefKind(p_, *part) != VarKind::Long) {
          d.var = part->var;
          d.suffix = part->suffix;
          d.offset = part->offset;
          d.width = part->width;
          d.bit = part->bit;
          return d;
        }
      }
    }
    if (roll < 35 && !bytes_.empty()) d.var = OneOf(bytes_);
    else if (roll < 65 && !words_.empty()) d.var = OneOf(words_);
    else if (roll < 80 && allow_long && !longs_.empty()) d.var = OneOf(longs_);
    else if (!bits_.empty()) d.var = OneOf(bits_);
    else d.var = bytes_.empty() ? OneOf(words_) : OneOf(bytes_);
    return d;
  }

  Stmt Assignment() {
    Stmt s;
    s.type = Stmt::Type::Assign;
    if (Chance(25) && !arrays_.empty()) {
      s.dest = ElementDest(OneOf(arrays_));
    } else {
      s.dest = ScalarDest(true);
    }
    const VarKind kind = DestKind(p_, s.dest);
    if (kind == VarKind::Long) {
      // A LONG takes one number, a constant expression or one variable.
      if (f_.long_constant_expressions && Chance(30)) {
        s.value = Chance(30) ? Const(LongValue(), SomeSign()) : ConstantExpression(true);
        return s;
      }
      if (Chance(40)) s.value = Const(LongValue());
      else if (!longs_.empty() && Chance(30)) s.value = Ref(OneOf(longs_));
      else s.value = Chance(30) && f_.parts ? PartRef(true).value_or(Ref(ReadableScalar(true))) : Ref(ReadableScalar(true));
      if (IsLongRef(p_, s.value) && !s.value.suffix.empty()) s.value = Ref(ReadableScalar(true));
      return s;
    }
    if (kind != VarKind::Array && !longs_.empty() && Chance(12)) {
      s.value = Ref(OneOf(longs_));
      if (f_.signed_longs && Chance(30)) s.value.type = Expr::Type::Unary, s.value.sign = Chance(50) ? '-' : '~';
      return s;
    }
    if (kind != VarKind::Array && Chance(small_ ? 3 : 12)) {
      // A function word as the whole value, where a table may find nothing.
      std::vector<Fn> choices = ArithmeticFunctions();
      if (f_.data_read && !p_.data.empty()) choices.push_back(Fn::Read);
      if (f_.cread && !p_.cdata.empty()) choices.push_back(Fn::Cread);
      if (f_.lookups) choices.insert(choices.end(), {Fn::Lookup, Fn::Lookupl, Fn::Lookdown, Fn::Lookdownl});
      if (!choices.empty()) {
        s.value = MakeFunction(OneOf(choices), true);
        return s;
      }
    }
    s.value = Gen(Pick(d_.max_ops + 1), true);
    const bool to_array = kind == VarKind::Array;
    if (to_array && !f_.minmax_to_arrays && s.value.type == Expr::Type::MinMax) s.value = s.value.kids[1];
    if (to_array && !f_.named_elements_to_arrays && s.value.type == Expr::Type::MinMax &&
        s.value.kids[0].type == Expr::Type::Elem)
      s.value.kids[0] = Ref(ReadableScalar(true));
    if (to_array && !f_.bit_logic_to_arrays && BitLogic(p_, s.value)) s.value.op = Op::Add;
    return s;
  }

  // An index variable gets a value inside every array.
  Stmt IndexAssignment() {
    Stmt s;
    s.type = Stmt::Type::Assign;
    s.dest.var = OneOf(index_vars_);
    if (Chance(40)) {
      s.value = Const(Pick(min_size_));
    } else {
      s.value.type = Expr::Type::Binary;
      s.value.op = Op::Mod;
      Expr left = Gen(Pick(2), false);
      if (AllConstant(left) || IsBitRef(p_, left) || left.type == Expr::Type::MinMax) left = Ref(ReadableScalar(false));
      s.value.kids = {left, Const(min_size_)};
    }
    return s;
  }

  int Counter(int depth, bool word) {
    if (word && !word_counters_.empty()) return word_counters_[static_cast<size_t>(depth)];
    return byte_counters_[static_cast<size_t>(depth)];
  }

  Stmt Loop(int depth) {
    Stmt s;
    const int kind = Pick(3);
    s.body = Block(1 + Pick(3), depth + 1, false);
    if (kind == 0 || kind == 1) {
      s.type = kind == 0 ? Stmt::Type::While : Stmt::Type::Repeat;
      s.counter = Counter(depth, false);
      s.limit = Pick(4) + (kind == 1 ? 1 : 0);
      if (Chance(40)) {
        s.has_cond = true;
        // WHILE adds its test with AND (a single relation keeps the loop
        // bounded); UNTIL adds one with OR.
        s.cond = MakeCondition(kind == 0 ? 1 : Relations(), false);
        if (kind == 0 && s.cond.any.size() > 1) s.cond.any.resize(1);
      }
      return s;
    }
    s.type = Stmt::Type::For;
    s.counter = Counter(depth, Chance(40));
    const bool word = p_.vars[static_cast<size_t>(s.counter)].kind == VarKind::Word;
    s.step = 1 + Pick(3);
    s.explicit_step = Chance(30);
    switch (Pick(4)) {
      case 0: {  // at the top of the variable's range: ends by the carry
        const long top = word ? 65535 : 255;
        s.start = Const(top - Pick(6));
        s.limit = top;
        break;
      }
      case 1:  // falling
        s.falling = true;
        s.start = Const(Pick(7));
        s.limit = Pick(static_cast<int>(s.start.value) + 1);
        break;
      default:  // rising from a value the program computes
        s.limit = Pick(6);
        s.start = Chance(40) ? Const(Pick(4)) : Gen(Pick(2), false);
        if (IsBitRef(p_, s.start) || s.start.type == Expr::Type::Unary || s.start.type == Expr::Type::MinMax ||
            s.start.type == Expr::Type::Func || (s.start.type == Expr::Type::Const && s.start.sign))
          s.start = Ref(ReadableScalar(false));
        if (f_.word_operator_values && word_operators_ && Chance(25)) s.start = LoneValue();
        break;
    }
    // A start of a number in a signed form that gives it. A word counter's
    // only where it rises to a small end: a start that lost its sign would
    // run no pass, not tens of thousands.
    const bool short_if_wrong = !word || (!s.falling && s.limit < 256);
    if (f_.signed_for_starts && s.start.type == Expr::Type::Const && !s.start.sign && s.start.named < 0 &&
        short_if_wrong && FormPick(100) < 40)
      s.start = SignedForm(s.start.value, word, Forms());
    return s;
  }

  Stmt IncDec() {
    Stmt s;
    s.type = Stmt::Type::IncDec;
    s.dest = ScalarDest(false);
    s.dec = Chance(50);
    s.long_word = Chance(30);
    return s;
  }

  Stmt ReadOrRestore() {
    Stmt s;
    if (Chance(65)) {
      s.type = Stmt::Type::Read;
      if (Chance(20) && !arrays_.empty()) {
        s.dest = ElementDest(OneOf(arrays_));
      } else {
        s.dest = ScalarDest(false);
      }
      return s;
    }
    s.type = Stmt::Type::Restore;
    s.has_value = Chance(70);
    if (s.has_value) s.value = Chance(60) ? Const(Pick(static_cast<int>(DataBytes(p_.data).size()))) : Ref(OneOf(index_vars_));
    if (s.has_value && f_.word_operator_values && word_operators_ && Chance(30))
      s.value = LoneBelow(static_cast<long>(DataBytes(p_.data).size()) - 1);
    return s;
  }

  // Code pages (far origins on the 16-bit core) a landing block may lie in.
  int Pages(bool long_jump) {
    if (!model_) return 1;
    if (model_->core == 16) return long_jump || f_.branch_other_page ? 3 : 1;
    // On the 12-bit core the library fills page 0 and the program goes on
    // from page 1, often into page 2: only the last page is far enough.
    const int far = model_->core == 12 ? std::min(model_->code_pages - 1, 1) : model_->code_pages - 1;
    return long_jump || f_.branch_other_page ? std::max(far, 0) + 1 : 1;
  }

  Stmt Branch() {
    Stmt s;
    s.type = Stmt::Type::Branch;
    s.long_word = Chance(50) || (!f_.branch_other_page && core_ == 12 && model_ && model_->code_pages > 1);
    const int blocks = 1 + Pick(4);
    const int pages = Pages(s.long_word);
    for (int k = 0; k < blocks; ++k) {
      std::vector<Stmt> body;
      const int n = 1 + Pick(2);
      for (int i = 0; i < n; ++i) body.push_back(f_.inc_dec && Chance(20) ? IncDec() : Assignment());
      s.blocks.push_back(body);
      s.pages.push_back(pages > 1 && Chance(core_ == 12 ? 25 : 40) ? 1 + Pick(pages - 1) : 0);
    }
    const int limit = BranchListLimit(model_, s.long_word);
    // Long lists mostly where a table of that size fits a code page.
    int n = Chance(92) ? 1 + Pick(6) : 1 + Pick(core_ == 12 && Chance(80) ? 40 : limit);
    if (small_) n = std::min(n, 12);
    for (int i = 0; i < n; ++i) s.targets.push_back(Pick(blocks));
    s.value = ListIndex(n, false);
    if (s.value.type == Expr::Type::Elem || LeadingSign(s.value) || (IsBitRef(p_, s.value) && !f_.branch_bit_index))
      s.value = Ref(OneOf(index_vars_));
    if (f_.word_operator_values && word_operators_ && Chance(25)) s.value = LoneValue();
    return s;
  }

  Stmt Statement(int depth, bool in_sub) {
    const int roll = Pick(100);
    if (roll < 7) return IndexAssignment();
    if (roll < 22) {
      Stmt s;
      s.type = Stmt::Type::If;
      s.cond = MakeCondition(Relations(), true);
      s.body = Block(1 + Pick(2), depth + 1, in_sub);
      s.has_else = Chance(40);
      if (s.has_else) s.other = Block(1 + Pick(2), depth + 1, in_sub);
      return s;
    }
    if (roll < 36 && !in_sub && depth < d_.loop_depth) return Loop(depth);
    if (roll < 41 && !in_sub && !p_.subs.empty() && f_.gosub) {
      Stmt s;
      s.type = Stmt::Type::Gosub;
      s.sub = Pick(static_cast<int>(p_.subs.size()));
      return s;
    }
    if (roll < 46 && f_.inc_dec) return IncDec();
    if (roll < 51 && f_.data_read && !p_.data.empty()) return ReadOrRestore();
    if (roll < 56 && f_.branch && !small_) return Branch();
    if (roll >= 62 && roll < 67 && f_.word_operator_values && word_operators_ && !small_) {
      if (std::optional<Stmt> s = TakesValues()) return *s;
    }
    if (roll < 62 && f_.output && output_) {
      return MakeOutputStatement(p_, f_,
                                 {[this](int n) { return Pick(n); }, [this](bool bit) { return Leaf(bit); },
                                  [this]() -> std::optional<Expr> {
                                    if (fn_depth_ >= 2 || small_) return std::nullopt;
                                    return Function();
                                  },
                                  [this](int ops) { return Gen(ops, false); },
                                  [this]() { return NamedConstantValue(false, f_.output_signs); }});
    }
    return Assignment();
  }

  std::vector<Stmt> Block(int count, int depth, bool in_sub) {
    std::vector<Stmt> list;
    for (int i = 0; i < count; ++i) {
      // Blocks inside blocks stay short.
      list.push_back(depth >= 2 ? Assignment() : Statement(depth, in_sub));
      AddTimedDelay(list, depth, in_sub);
      AddFormStatement(list, depth, in_sub);
    }
    return list;
  }

  std::mt19937_64 rng_;
  // The signed constant relations' own draws: the rest of a seed's program
  // is what it is without them.
  std::mt19937_64 signed_rng_;
  // So for the negative constants of signed_table_entries,
  // signed_delay_counts and function_constant_relations.
  std::mt19937_64 table_rng_, delay_rng_, function_rng_;
  // So for the value forms of signed_for_starts, signed_name_operands,
  // shift_values and timed_pulses.
  std::mt19937_64 form_rng_;
  const Features& f_;
  const DeviceSetup& d_;
  const devices::DeviceModel* model_;
  int core_ = 14;
  bool small_ = false;
  bool sine_ = true, roots_ = true, word_operators_ = true, output_ = true;  // ChooseLibraryRoom
  int fn_depth_ = 0;
  Program p_;
  std::vector<int> bytes_, words_, bits_, longs_, arrays_, index_vars_, byte_counters_, word_counters_;
  int min_size_ = 2;
};

}  // namespace

void RenumberVars(Program& p, const std::function<void(int&)>& fix) { Generator::Renumber(p, fix); }

namespace {

// The places against the edges of RAM where a variable's bytes are reached
// under different bank selections: each bank's last byte, the first byte of
// each bank after the first (where a program has no interrupt handler, which
// keeps that byte for W), and on the 12-bit core with banks the last byte
// every bank shares ($0F) beside bank 0's first own byte ($10). A variable of `width` bytes at an edge
// ends on the bank's last byte, starts on its first, or (at the shared
// bytes) holds both $0F and $10.
std::vector<int> EdgePlaces(const devices::DeviceModel& model, const Program& p, int width, std::mt19937_64& rng) {
  std::vector<int> places;
  const std::vector<devices::RamRange>& banks = model.ram_banks;
  for (size_t k = 0; k < banks.size(); ++k) {
    places.push_back(banks[k].end - width + 1);
    if (k > 0 && p.handlers.empty()) places.push_back(banks[k].start);
  }
  if (model.core == 12 && banks.size() > 1) {
    // Below $0D the compiler keeps its copies of TRIS and OPTION.
    const int before = width == 1 ? static_cast<int>(rng() % 2) : 1 + static_cast<int>(rng() % std::min(width - 1, 3));
    places.push_back(0x10 - before);
  }
  std::vector<int> fitting;
  for (int at : places) {
    bool inside = false;
    for (const devices::RamRange& b : banks) inside = inside || (at >= b.start && at + width - 1 <= b.end);
    if (inside) fitting.push_back(at);
  }
  return fitting;
}

// The padding arrays in pieces of at most 16 bytes, `spare` bytes fewer in
// all: a variable placed in the middle of the RAM parts it into two runs,
// and the compiler places a variable or an array whole in one of them, so a
// large one would leave the rest of the run before it unused and the
// program too large for the RAM.
void SplitPadding(Program& p, int spare) {
  constexpr int kPiece = 16;
  std::vector<Var> vars;
  std::vector<int> where(p.vars.size());
  int pads = 0;
  for (size_t i = 0; i < p.vars.size(); ++i) {
    const Var& v = p.vars[i];
    where[i] = static_cast<int>(vars.size());
    if (v.kind != VarKind::Pad) {
      vars.push_back(v);
      continue;
    }
    const int taken = std::min(spare, v.size - 1);
    spare -= taken;
    for (int left = v.size - taken; left > 0; left -= kPiece) {
      Var piece = v;
      piece.name = "XP" + std::to_string(pads++);
      piece.size = std::min(left, kPiece);
      vars.push_back(piece);
    }
  }
  p.vars = std::move(vars);
  RenumberVars(p, [&where](int& i) {
    if (i >= 0) i = where[static_cast<size_t>(i)];
  });
}

// On the banked 12-bit device the library's work bytes (and GOSUB's stack
// pointer) lie in bank 0, after the copies of TRIS and OPTION at its start,
// its words side by side: variables placed there must leave them room, or
// the compiler refuses the program at the first of them.
bool LeavesBank0Room(const devices::DeviceModel& model, const std::vector<std::pair<int, int>>& taken) {
  if (model.core != 12 || model.ram_banks.size() < 2) return true;
  constexpr int kCopies = 5;  // TRIS and OPTION's copies, and PP4
  const devices::RamRange& bank0 = model.ram_banks[0];
  int bytes = 0, pairs = 0, run = 0;
  for (int a = bank0.start + kCopies; a <= bank0.end + 1; ++a) {
    bool free = a <= bank0.end;
    for (const auto& [first, last] : taken) free = free && (a < first || a > last);
    if (free) {
      ++run;
      continue;
    }
    bytes += run;
    pairs += run / 2;
    run = 0;
  }
  return bytes >= 16 && pairs >= 7;
}

// Moves one or two of the program's variables to edges of RAM (with AT), at
// random from the seed but apart from the choices the program was made by,
// so that the switch changes where the variables lie and nothing else.
void PlaceAtEdges(Program& p, uint64_t seed, const Features& f) {
  const devices::DeviceModel* model = devices::FindDeviceModel(p.device);
  if (!f.placed_at_edges || !model || (model->core != 12 && model->core != 14) || model->ram_banks.empty()) return;
  std::mt19937_64 rng(seed * 104729 + 17);
  if (rng() % 100 >= 50) return;
  std::vector<std::pair<int, int>> taken;  // the bytes placed variables hold
  std::vector<int> free;
  for (size_t i = 0; i < p.vars.size(); ++i) {
    const Var& v = p.vars[i];
    if (v.at >= 0) taken.push_back({v.at, v.at + BaseWidth(v) - 1});
    else if (v.alias < 0 && v.kind != VarKind::Bit && v.kind != VarKind::Pad) free.push_back(static_cast<int>(i));
  }
  const int count = 1 + static_cast<int>(rng() % 2);
  int placed = 0;
  for (int n = 0; n < count && !free.empty(); ++n) {
    const size_t pick = rng() % free.size();
    Var& v = p.vars[static_cast<size_t>(free[pick])];
    free.erase(free.begin() + static_cast<long>(pick));
    const int width = BaseWidth(v);
    std::vector<int> places = EdgePlaces(*model, p, width, rng);
    std::shuffle(places.begin(), places.end(), rng);
    for (int at : places) {
      bool clear = true;
      for (const auto& [first, last] : taken) clear = clear && (at + width - 1 < first || at > last);
      std::vector<std::pair<int, int>> with = taken;
      with.push_back({at, at + width - 1});
      if (!clear || !LeavesBank0Room(*model, with)) continue;
      v.at = at;
      v.at_edge = true;
      taken.push_back({at, at + width - 1});
      ++placed;
      break;
    }
  }
  if (placed > 0) SplitPadding(p, 12 * placed);
}

// Declares some of the program's variables (the handlers' among them)
// SYSTEM, and chooses whether its check fills the RAM to the last byte: at
// random from the seed but apart from the choices the program was made by.
void ChooseRamForms(Program& p, uint64_t seed, const Features& f) {
  std::mt19937_64 rng(seed * 2862933555777941757ULL + 3037000493ULL);
  if (f.system_variables && rng() % 100 < 40) {
    for (Var& v : p.vars) {
      const bool kind = v.kind == VarKind::Byte || v.kind == VarKind::Word || v.kind == VarKind::Long;
      if (kind && v.alias < 0 && v.at < 0 && !v.init.empty() && rng() % 100 < 30) v.system = true;
    }
  }
  p.fill_ram = f.fill_ram && rng() % 100 < 25;
  if (p.fill_ram) p.fill_seed = rng() | 1;
}

}  // namespace

Program Generate(const std::string& device, uint64_t seed, const Features& features) {
  for (uint64_t attempt = 0;; ++attempt) {
    Program p = Generator(device, seed * 7919 + attempt, features).Make();
    AddInterrupts(p, seed * 7919 + attempt, features);
    // A handler's pass may stretch a read slot past the device's answer, and
    // OWOUT's slots are write slots: the line is then left high.
    if (p.one_wire_answer >= 0 && (!p.handlers.empty() || HasOneWireWrites(p))) p.one_wire_answer = 255;
    PlaceAtEdges(p, seed * 7919 + attempt, features);
    ChooseRamForms(p, seed * 7919 + attempt, features);
    ChooseWrittenForms(p, seed, features);
    ChooseLabelJoins(p, seed, features);
    if (Valid(p, features) || attempt > 50) return p;
  }
}

// ---------------------------------------------------------------------------
// Running.

namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

}  // namespace

std::string TooLargeFor(const KitRun& build) {
  if (build.ReportSaysSuccess() && build.Exists(".HEX")) return "";
  const std::vector<std::string> report = build.Lines(".TWE");
  const std::vector<std::string> errors = build.Lines(".ERR");
  if (Contains(report, "Too Many Variables used for this device")) return "RAM";
  if (Contains(errors, "out of range (") || Contains(report, "exceeded the first 256 words") ||
      Contains(report, "words of program memory, the device") ||
      Contains(report, "bytes of program memory, the device") ||
      Contains(errors, "Overwriting previous address contents")) {  // a far page's blocks met the program
    return "program memory";
  }
  return "";
}

namespace {

// The bytes a build reports used and those the device has ("\t63 Variables
// used in the 1QB02 from a possible 68").
std::optional<std::pair<long, long>> RamCounts(const KitRun& build) {
  for (const std::string& line : build.Lines(".TWE")) {
    const std::size_t used = line.find(" Variables used in the ");
    const std::size_t possible = line.find(" from a possible ");
    if (used == std::string::npos || possible == std::string::npos) continue;
    return std::make_pair(std::atol(line.c_str()), std::atol(line.c_str() + possible + 17));
  }
  return std::nullopt;
}

// `count` bytes of padding after the program's variables, named XQ0 ...
// from `first` on.
void AddPaddingBytes(Program& p, long first, long count) {
  for (long k = 0; k < count; ++k) {
    Var v;
    v.name = "XQ" + std::to_string(first + k);
    v.role = Role::Pad;
    p.vars.push_back(v);
  }
}

// With `fill_ram`: the RAM the report leaves free is filled with bytes of
// padding, declared at random places among the other declarations and
// after everything (FillerSlot), and the program is then checked as it
// stands: the report of a build must count no more RAM than the device
// has, where one byte more is refused for the RAM all of it, and where it
// counts all of it one byte more is refused. A disagreement of the counts
// is a "ram" verdict; a program that does not come to the RAM's end in a
// few builds is checked as it was.
std::optional<Verdict> FillRam(KitTest& test, Program& p) {
  Verdict v;
  v.kind = Verdict::Kind::Disagree;
  v.what = "ram";
  auto build = [&](long bytes) {
    Program q = p;
    AddPaddingBytes(q, 0, bytes);
    return std::make_pair(test.Build(Render(q)), q);
  };
  auto built = [](const KitRun& run) { return run.ReportSaysSuccess() && run.Exists(".HEX"); };
  long bytes = 0;
  std::optional<long> refused;  // the fewest bytes refused for the RAM
  for (int round = 0; round < 12; ++round) {
    const auto [run, program] = build(bytes);
    if (!built(run)) {
      // Only the RAM is the kit's to count; other limits (program memory
      // for the values, GOSUB's stack in RAM) leave the program as it was.
      if (TooLargeFor(run) != "RAM" || bytes == 0) return std::nullopt;
      refused = bytes;
      --bytes;
      continue;
    }
    const std::optional<std::pair<long, long>> counts = RamCounts(run);
    if (!counts) return std::nullopt;
    const long room = counts->second - counts->first;
    if (room < 0) {
      v.details = "the build reports more RAM used than the device has:\n" + Joined(run.Lines(".TWE"));
      return v;
    }
    if (room > 0 && refused && *refused == bytes + 1) {
      v.details = "the report leaves " + std::to_string(room) + " bytes of RAM free, and one byte more is refused:\n" +
                  Joined(build(bytes + 1).first.Lines(".TWE")) + "--- program\n" + Joined(Render(program));
      return v;
    }
    if (room == 0) {
      const KitRun more = build(bytes + 1).first;
      // A report that counts every byte used has the byte more refused.
      if (built(more)) {
        v.details = "the report counts every byte of RAM used, and one byte more builds:\n" +
                    Joined(more.Lines(".TWE")) + "--- program\n" + Joined(Render(program));
        return v;
      }
      // The byte moves the variables declared after it, and their code may
      // grow into code placed with ORG after the program's: a limit of the
      // program memory, which the RAM's count does not decide.
      const std::string limit = TooLargeFor(more);
      if (limit != "RAM" && limit != "program memory" &&
          !Contains(more.Lines(".TWE"), "lands on code that stands there")) {
        v.details = "one byte more than the RAM holds was refused otherwise:\n" + Joined(more.Lines(".TWE"));
        return v;
      }
      p = program;
      return std::nullopt;
    }
    bytes += room;
  }
  return std::nullopt;
}

}  // namespace

Verdict Check(KitTest& test, const Program& original) {
  Program p = original;
  if (p.fill_ram) {
    if (std::optional<Verdict> counted = FillRam(test, p)) return *counted;
  }
  Verdict v;
  const std::optional<std::map<std::string, long>> expected = Model(p);
  if (!expected) {
    v.kind = Verdict::Kind::Skipped;
    v.what = "model";
    return v;
  }
  const std::vector<std::string> source = Render(p);
  RunOptions options{.until = "", .max_cycles = 20'000'000};
  AddInterruptLines(p, options);
  const std::shared_ptr<ValueDevices> devices = AttachValueDevices(source, options);
  const ProgramRun run = RunProgram(test, source, options);
  if (!run.build.ReportSaysSuccess() || !run.build.Exists(".HEX")) {
    const std::vector<std::string> report = run.build.Lines(".TWE");
    const std::vector<std::string> errors = run.build.Lines(".ERR");
    // A program larger than the device is no fault of the kit.
    if (const std::string too_large = TooLargeFor(run.build); !too_large.empty()) {
      v.kind = Verdict::Kind::Skipped;
      v.what = too_large;
      return v;
    }
    v.kind = Verdict::Kind::Disagree;
    v.what = "build";
    v.details = "the build failed:\n" + Joined(report) + Joined(errors) + "--- program\n" + Joined(source);
    return v;
  }
  if (const std::string crossing = HandlerJumpsCrossPages(p, run.build); !crossing.empty()) {
    v.kind = Verdict::Kind::Skipped;
    v.what = crossing;
    return v;
  }
  bool skip = false;
  if (const std::string fast = FastReturnDiffers(p, run.build, skip); !fast.empty()) {
    v.kind = skip ? Verdict::Kind::Skipped : Verdict::Kind::Disagree;
    v.what = skip ? fast : "build";
    v.details = skip ? "" : fast + "\n" + Joined(run.build.Lines(".TWE")) + "--- program\n" + Joined(source);
    return v;
  }
  std::map<std::string, long> expected_values = *expected;
  const std::string expected_text = TakeOutputText(expected_values);
  const ValueMemories pin_checks = TakePinChecks(expected_values);
  // The main program's values; the handlers' follow from each run's passes.
  const std::vector<std::pair<std::string, long>> main_values(expected_values.begin(), expected_values.end());
  std::vector<std::pair<std::string, long>> values = main_values;
  if (!ExpectHandlers(p, run, values)) {
    v.kind = Verdict::Kind::Skipped;
    v.what = "model";
    return v;
  }
  const ::testing::AssertionResult holds = run.Holds(values);
  const ::testing::AssertionResult mapped = run.WroteOnlyMappedRam();
  if (!holds || !mapped) {
    v.kind = Verdict::Kind::Disagree;
    // A run that spent its cycles is told apart from one that failed, so
    // that shrinking keeps to the same kind (a loop made longer is no fault).
    v.what = !run.Finished() ? (run.chip && run.problem.empty() && run.result.reason == sim::StopReason::kCycleBudget
                                    ? "cycles"
                                    : "run")
             : holds ? "writes"
                     : "values";
    v.details = std::string(holds ? "" : holds.message()) + (mapped ? "" : mapped.message());
    return v;
  }
  if (const std::string sent = SentOutputText(p, run); sent != expected_text) {
    v.kind = Verdict::Kind::Disagree;
    v.what = "output";
    v.details = "sent \"" + Visible(sent) + "\", the program says \"" + Visible(expected_text) + "\"\n" + run.Report();
    return v;
  }
  if (const std::string differs = HandlerOutputDiffers(p, run); !differs.empty()) {
    v.kind = Verdict::Kind::Disagree;
    v.what = "output";
    v.details = differs + "\n" + run.Report();
    return v;
  }
  std::string pins_what;
  if (const std::string pins = PinChecksDiffer(p, run, pin_checks, *devices, pins_what); !pins.empty()) {
    v.kind = Verdict::Kind::Disagree;
    v.what = pins_what;
    v.details = pins + "\n" + run.Report();
    return v;
  }
  if (std::optional<Verdict> written = CheckWritten(test, p, main_values, expected_text)) return *written;
  const std::map<std::string, long> ram = run.build.RamAddresses();
  const devices::DeviceModel* model = devices::FindDeviceModel(p.device);
  for (const Var& var : p.vars) {
    if (var.kind == VarKind::Pad || var.kind == VarKind::Bit || var.alias >= 0 || var.at >= 0) continue;
    const auto at = ram.find(var.kind == VarKind::Array ? var.name + "#0" : var.name);
    if (at == ram.end() || !model) continue;
    for (size_t b = 0; b < model->ram_banks.size(); ++b)
      if (at->second >= model->ram_banks[b].start && at->second <= model->ram_banks[b].end) v.banks.insert(static_cast<int>(b));
  }
  return v;
}

// ---------------------------------------------------------------------------
// Shrinking.

namespace {

void CollectLists(std::vector<Stmt>& list, std::vector<std::vector<Stmt>*>& out) {
  out.push_back(&list);
  for (Stmt& s : list) {
    CollectLists(s.body, out);
    CollectLists(s.other, out);
    for (auto& b : s.blocks) CollectLists(b, out);
  }
}

std::vector<std::vector<Stmt>*> Lists(Program& p) {
  std::vector<std::vector<Stmt>*> out;
  CollectLists(p.main, out);
  for (auto& sub : p.subs) CollectLists(sub, out);
  for (Handler& h : p.handlers) {
    CollectLists(h.body, out);
    for (HandlerCall& c : h.calls) CollectLists(c.body, out);
  }
  return out;
}

void CollectExprs(Expr& e, std::vector<Expr*>& out) {
  out.push_back(&e);
  for (Expr& k : e.kids) CollectExprs(k, out);
  // A table's signed entries (signed_table_entries).
  for (TableEntry& t : e.entries)
    for (Expr& c : t.constant) CollectExprs(c, out);
}

void CollectStatements(std::vector<Stmt>& list, std::vector<Stmt*>& out) {
  for (Stmt& s : list) {
    out.push_back(&s);
    CollectStatements(s.body, out);
    CollectStatements(s.other, out);
    for (auto& b : s.blocks) CollectStatements(b, out);
  }
}

std::vector<Stmt*> Statements(Program& p) {
  std::vector<Stmt*> out;
  CollectStatements(p.main, out);
  for (auto& sub : p.subs) CollectStatements(sub, out);
  for (Handler& h : p.handlers) {
    CollectStatements(h.body, out);
    for (HandlerCall& c : h.calls) CollectStatements(c.body, out);
  }
  return out;
}

std::vector<Expr*> Exprs(Program& p) {
  std::vector<Expr*> out;
  for (Stmt* s : Statements(p)) {
    if (s->dest.index_expr) CollectExprs(*s->dest.index_expr, out);
    if (s->type == Stmt::Type::Assign || s->type == Stmt::Type::Branch ||
        (s->type == Stmt::Type::Restore && s->has_value))
      CollectExprs(s->value, out);
    if (s->type == Stmt::Type::For) CollectExprs(s->start, out);
    if (s->type == Stmt::Type::Takes) {
      for (Expr& v : s->values) CollectExprs(v, out);
      if (s->takes == kEwrite || s->takes == kCwrite) CollectExprs(s->start, out);
    }
    for (OutputItem& item : s->items)
      if (item.kind != OutputItem::Kind::Text && item.kind != OutputItem::Kind::Str) CollectExprs(item.value, out);
    for (auto& all : s->cond.any)
      for (Relation& r : all) {
        CollectExprs(r.left, out);
        CollectExprs(r.right, out);
      }
  }
  return out;
}

// The forms of negative constants where a statement takes a word or
// beside a function: a signed LOOKUPL or LOOKDOWNL entry or search value
// (signed_table_entries), a function against a signed constant
// (function_constant_relations).
void WordConstantFormsOf(Program& p, std::set<std::string>& forms) {
  for (Expr* e : Exprs(p)) {
    if (e->type != Expr::Type::Func || (e->fn != Fn::Lookupl && e->fn != Fn::Lookdownl)) continue;
    for (const TableEntry& t : e->entries)
      if (!t.constant.empty() && (t.constant[0].sign || t.constant[0].named_form)) forms.insert("signed_table_entries");
    if (e->fn == Fn::Lookdownl && !e->kids.empty() && e->kids[0].type == Expr::Type::Const &&
        (e->kids[0].sign || e->kids[0].named_form))
      forms.insert("signed_table_entries");
  }
  for (const Stmt* s : Statements(p))
    for (const auto& all : s->cond.any)
      for (const Relation& r : all)
        for (const bool left : {true, false}) {
          const Expr& side = left ? r.left : r.right;
          const Expr& other = left ? r.right : r.left;
          if ((IsSignedConstant(side) || side.named_form) && other.type == Expr::Type::Func)
            forms.insert("function_constant_relations");
        }
}

// A relation of a variable and a signed constant.
bool HasSignedConstantRelation(Program& p) {
  for (const Stmt* s : Statements(p))
    for (const auto& all : s->cond.any)
      for (const Relation& r : all)
        for (const bool left : {true, false}) {
          if (IsSignedConstant(left ? r.left : r.right) && !AllConstant(left ? r.right : r.left) &&
              (left ? r.right : r.left).type != Expr::Type::Func)
            return true;
        }
  return false;
}

}  // namespace

namespace {

// The forms of named constants, of the EEPROM and program memory a program
// writes, and of DIG of a constant wider than a word.
void NamedConstantFormsOf(Program& p, std::set<std::string>& forms) {
  std::vector<const std::vector<TableEntry>*> lists = {&p.data};
  for (const CdataTable& t : p.cdata) lists.push_back(&t.items);
  for (const MemoryList& m : p.memory) {
    lists.push_back(&m.items);
    forms.insert(m.kind == MemoryList::Kind::Cwrite ? "code_writes" : "eeprom_writes");
  }
  for (const std::vector<TableEntry>* items : lists)
    for (const TableEntry& t : *items)
      if (NamedItem(t)) forms.insert("named_constant_items");
  for (const Stmt* s : Statements(p))
    for (const OutputItem& item : s->items)
      if (item.kind != OutputItem::Kind::Text && item.value.type == Expr::Type::Const && item.value.named >= 0)
        forms.insert("named_constant_output");
  for (const Expr* e : Exprs(p))
    if (((e->type == Expr::Type::MinMax && e->word == 'D') || (e->type == Expr::Type::Func && e->fn == Fn::Dig)) &&
        WideDigValue(e->kids[0]))
      forms.insert("wide_dig");
}

}  // namespace

std::set<std::string> ConstantFormsOf(const Program& p) {
  Program copy = p;
  std::set<std::string> forms;
  for (const Stmt* s : Statements(copy))
    for (const auto& all : s->cond.any)
      for (const Relation& r : all)
        for (const Expr* side : {&r.left, &r.right})
          if (AllConstant(*side) && HasWideNumber(*side)) forms.insert("wide_constant_relations");
  if (HasSignedConstantRelation(copy)) forms.insert("signed_constant_relations");
  WordConstantFormsOf(copy, forms);
  for (const Expr* e : Exprs(copy))
    if (ConstantWordOperatorForm(*e)) forms.insert("constant_word_operators");
  for (const CdataTable& t : p.cdata)
    for (const TableEntry& item : t.items)
      if (!item.quoted && !NamedItem(item) && (!item.constant.empty() || item.value > (IsCore16(p) ? 65535 : 16383)))
        forms.insert("cdata_constant_expressions");
  NamedConstantFormsOf(copy, forms);
  return forms;
}

namespace {

// The index variable a computed index is built on, or -1.
int IndexVarIn(const Program& p, const Expr& e) {
  if (e.type == Expr::Type::Ref && p.vars[static_cast<size_t>(e.var)].role == Role::Index) return e.var;
  for (const Expr& k : e.kids)
    if (const int v = IndexVarIn(p, k); v >= 0) return v;
  return -1;
}

// A computed index made plain: the index variable it is built on, or with
// `constant` element 0. The caller drops the computed index.
void PlainIndex(const Program& p, const Expr& computed, bool constant, int& index_var, long& index) {
  index_var = constant ? -1 : IndexVarIn(p, computed);
  index = 0;
}

bool Uses(const Program& p, int var) {
  bool used = false;
  Program copy = p;
  // The renumbering walk visits every reference: one that names `var` marks
  // it used (the variable's own alias field is -1 or another variable).
  Generator::Renumber(copy, [&](int& i) {
    if (i == var) used = true;
  });
  return used;
}

// Removes an unused variable and renumbers the references past it.
Program WithoutVar(const Program& p, int var) {
  Program q = p;
  q.vars.erase(q.vars.begin() + var);
  Generator::Renumber(q, [&](int& i) {
    if (i > var) --i;
  });
  return q;
}

// A list of the EEPROM or program memory dropped, or its last item: the
// variables that read the units no longer written back keep their starting
// values.
std::vector<Program> SmallerMemoryLists(const Program& p) {
  std::vector<Program> out;
  for (size_t i = 0; i < p.memory.size(); ++i) {
    Program q = p;
    q.memory.erase(q.memory.begin() + static_cast<long>(i));
    out.push_back(std::move(q));
    if (p.memory[i].items.size() < 2) continue;
    Program r = p;
    MemoryList& m = r.memory[i];
    m.items.pop_back();
    m.checks.resize(MemoryUnits(m, IsCore16(r)).size());
    out.push_back(std::move(r));
  }
  return out;
}

// Every program one step smaller than p, the biggest steps first.
std::vector<Program> Smaller(const Program& p) {
  std::vector<Program> out;
  Program base = p;
  const size_t list_count = Lists(base).size();
  // Drop a statement.
  for (size_t j = 0; j < list_count; ++j) {
    for (size_t i = 0; i < Lists(base)[j]->size(); ++i) {
      Program q = p;
      std::vector<Stmt>& list = *Lists(q)[j];
      list.erase(list.begin() + static_cast<long>(i));
      out.push_back(std::move(q));
    }
  }
  // A block statement replaced by its body (or an IF by its ELSE part).
  for (size_t j = 0; j < list_count; ++j) {
    for (size_t i = 0; i < Lists(base)[j]->size(); ++i) {
      for (int part = 0; part < 2; ++part) {
        Program q = p;
        std::vector<Stmt>& list = *Lists(q)[j];
        Stmt s = list[i];
        if (s.type != Stmt::Type::If && s.type != Stmt::Type::While && s.type != Stmt::Type::Repeat &&
            s.type != Stmt::Type::For)
          continue;
        if (part == 1 && !s.has_else) continue;
        const std::vector<Stmt>& inner = part == 0 ? s.body : s.other;
        list.erase(list.begin() + static_cast<long>(i));
        list.insert(list.begin() + static_cast<long>(i), inner.begin(), inner.end());
        out.push_back(std::move(q));
      }
    }
  }
  // An unused subroutine's body emptied, conditions shortened, ELSE dropped,
  // BRANCH lists cut to their first label, landing blocks moved to page 0.
  const size_t stmt_count = Statements(base).size();
  for (size_t k = 0; k < stmt_count; ++k) {
    const Stmt& s = *Statements(base)[k];
    if (s.has_else) {
      Program q = p;
      Stmt& t = *Statements(q)[k];
      t.has_else = false;
      t.other.clear();
      out.push_back(std::move(q));
    }
    if (s.has_cond) {
      Program q = p;
      Statements(q)[k]->has_cond = false;
      out.push_back(std::move(q));
    }
    if (s.type == Stmt::Type::Branch) {
      if (s.targets.size() > 1) {
        Program q = p;
        Statements(q)[k]->targets.resize(1);
        out.push_back(std::move(q));
      }
      for (size_t b = 0; b < s.pages.size(); ++b) {
        if (s.pages[b] == 0) continue;
        Program q = p;
        Statements(q)[k]->pages[b] = 0;
        out.push_back(std::move(q));
      }
    }
    if (s.dest.index_expr) {
      // A computed index back to its index variable, or to element 0.
      for (const bool constant : {false, true}) {
        Program q = p;
        Dest& d = Statements(q)[k]->dest;
        PlainIndex(q, *d.index_expr, constant, d.index_var, d.index);
        d.index_expr.reset();
        out.push_back(std::move(q));
      }
    }
    if (!s.dest.suffix.empty()) {
      Program q = p;
      Dest& d = Statements(q)[k]->dest;
      d.suffix.clear();
      d.offset = d.width = 0;
      d.bit = -1;
      out.push_back(std::move(q));
    }
    for (size_t g = 0; g < s.cond.any.size(); ++g) {
      for (size_t r = 0; r < s.cond.any[g].size(); ++r) {
        size_t total = 0;
        for (const auto& all : s.cond.any) total += all.size();
        if (total < 2) continue;
        Program q = p;
        auto& any = Statements(q)[k]->cond.any;
        any[g].erase(any[g].begin() + static_cast<long>(r));
        if (any[g].empty()) any.erase(any.begin() + static_cast<long>(g));
        out.push_back(std::move(q));
      }
    }
  }
  // An expression replaced by one of its parts or by a plain number.
  const size_t expr_count = Exprs(base).size();
  for (size_t k = 0; k < expr_count; ++k) {
    const Expr& e = *Exprs(base)[k];
    for (size_t kid = 0; kid < e.kids.size(); ++kid) {
      Program q = p;
      Expr* target = Exprs(q)[k];
      Expr part = target->kids[kid];
      *target = part;
      out.push_back(std::move(q));
    }
    if (e.type == Expr::Type::Func && e.entries.size() > 1) {
      Program q = p;
      Exprs(q)[k]->entries.pop_back();
      out.push_back(std::move(q));
    }
    if (e.type == Expr::Type::Unary) {
      Program q = p;
      Exprs(q)[k]->type = Expr::Type::Ref;
      out.push_back(std::move(q));
    }
    if (!e.suffix.empty()) {
      Program q = p;
      Expr& t = *Exprs(q)[k];
      t.suffix.clear();
      t.offset = t.width = 0;
      t.bit = -1;
      out.push_back(std::move(q));
    }
    // A name of a negative value carries its value's sign.
    if (e.type == Expr::Type::Const && e.sign && e.named < 0) {
      Program q = p;
      Exprs(q)[k]->sign = 0;
      Exprs(q)[k]->named_form = 0;
      out.push_back(std::move(q));
    }
    if (e.type == Expr::Type::Elem && e.index_var >= 0) {
      Program q = p;
      Exprs(q)[k]->index_var = -1;
      out.push_back(std::move(q));
    }
    if (e.type == Expr::Type::Elem && !e.kids.empty()) {
      // A computed index back to its index variable, or to element 0.
      for (const bool constant : {false, true}) {
        Program q = p;
        Expr& t = *Exprs(q)[k];
        PlainIndex(q, t.kids[0], constant, t.index_var, t.index);
        t.kids.clear();
        out.push_back(std::move(q));
      }
    }
    if (e.type != Expr::Type::Const || e.value > 1) {
      for (long v : {1L, 0L}) {
        Program q = p;
        *Exprs(q)[k] = Expr{};
        Exprs(q)[k]->value = v;
        out.push_back(std::move(q));
      }
    }
  }
  // Unused subroutines, tables and variables, padding arrays.
  for (Program& q : SmallerHandlers(p)) out.push_back(std::move(q));
  for (size_t i = p.subs.size(); i-- > 0;) {
    if (p.subs[i].empty()) continue;
    Program q = p;
    q.subs[i].clear();
    out.push_back(std::move(q));
  }
  if (!p.data.empty()) {
    Program q = p;
    q.data.clear();
    out.push_back(std::move(q));
  }
  for (Program& q : SmallerMemoryLists(p)) out.push_back(std::move(q));
  for (size_t i = p.vars.size(); i-- > 0;)
    if (!Uses(p, static_cast<int>(i))) out.push_back(WithoutVar(p, static_cast<int>(i)));
  // Starting values made plain, variables taken from their fixed places.
  for (size_t i = 0; i < p.vars.size(); ++i) {
    if (p.vars[i].at >= 0) {
      Program q = p;
      q.vars[i].at = -1;
      out.push_back(std::move(q));
    }
    for (size_t e = 0; e < p.vars[i].init.size(); ++e) {
      if (p.vars[i].init[e] == 0) continue;
      Program q = p;
      q.vars[i].init[e] = 0;
      out.push_back(std::move(q));
    }
  }
  return out;
}

}  // namespace

Program Shrink(KitTest& test, const Program& p, const Features& f, int max_checks) {
  const Verdict first = Check(test, p);
  if (first.kind != Verdict::Kind::Disagree) return p;
  Program best = p;
  int checks = 0;
  // Candidates in a fixed order; after a success the list is made anew from
  // the smaller program and the walk goes on at the same place, so each
  // round costs one pass over the candidates rather than one per success.
  size_t at = 0;
  bool progress = true;
  while (progress && checks < max_checks) {
    progress = false;
    std::vector<Program> candidates = Smaller(best);
    for (size_t i = 0; i < candidates.size() && checks < max_checks; ++i) {
      const size_t k = (at + i) % candidates.size();
      if (!Valid(candidates[k], f)) continue;
      ++checks;
      const Verdict v = Check(test, candidates[k]);
      if (v.kind == Verdict::Kind::Disagree && v.what == first.what) {
        best = std::move(candidates[k]);
        at = k;
        progress = true;
        break;
      }
    }
  }
  return best;
}

long ApplyOperator(Op op, long a, long b) {
  a &= 0xFFFF;
  b &= 0xFFFF;
  long r = 0;
  switch (op) {
    case Op::Add: r = a + b; break;
    case Op::Sub: r = a - b; break;
    case Op::Div: r = b == 0 ? 0xFFFF : a / b; break;  // the routine's quotient for a divisor of 0
    case Op::Mod: r = b == 0 ? a : a % b; break;
    case Op::Mul: r = a * b; break;
    case Op::MulHigh: r = (a * b) >> 16; break;
    case Op::MulMid: r = (a * b) >> 8; break;
    case Op::And: r = a & b; break;
    case Op::Or: r = a | b; break;
    case Op::Xor: r = a ^ b; break;
    case Op::Shl: r = b >= 16 ? 0 : a << b; break;  // every bit shifted out
    case Op::Shr: r = b >= 16 ? 0 : a >> b; break;
  }
  return r & 0xFFFF;
}

Expr WordOperation(char word, Expr a, Expr b) {
  Expr e;
  e.type = Expr::Type::MinMax;
  e.word = word;
  e.kids = {std::move(a), std::move(b)};
  return e;
}

Expr Binary(Op op, Expr a, Expr b) {
  Expr e;
  e.type = Expr::Type::Binary;
  e.op = op;
  e.kids = {std::move(a), std::move(b)};
  return e;
}

long ApplyExactOperator(Op op, long a, long b) {
  const int64_t x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
  int64_t r = 0;
  switch (op) {
    case Op::Add: r = x + y; break;
    case Op::Sub: r = x - y; break;
    case Op::Div: r = y == 0 ? 0 : x / y; break;
    case Op::Mod: r = y == 0 ? 0 : x % y; break;
    case Op::Mul: r = x * y; break;
    case Op::MulHigh: r = x * y / 65536; break;
    case Op::MulMid: r = x * y / 256; break;
    case Op::And: r = x & y; break;
    case Op::Or: r = x | y; break;
    case Op::Xor: r = x ^ y; break;
    case Op::Shl: r = y < 0 || y > 31 ? 0 : static_cast<int64_t>(static_cast<uint32_t>(x) << y); break;
    case Op::Shr: r = y < 0 || y > 31 ? 0 : x >> y; break;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(r));
}

}  // namespace hunt
