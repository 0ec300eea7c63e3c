#include "tests/e2e/random_program.h"

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>

#include "devices/device_models.h"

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
    {"gosub", &Features::gosub},
    {"bit_logic_to_arrays", &Features::bit_logic_to_arrays},
};

}  // namespace

Features AllFeatures() {
  Features f;
  for (const FeatureName& n : kFeatureNames) f.*n.flag = true;
  return f;
}

Features SuiteFeatures() {
  Features f;
  // Constant folding works on 32 bits, the run-time code on 16: a different
  // meaning by design, not a fault the model should report.
  f.constant_subexpressions = false;
  return f;
}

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

// ---------------------------------------------------------------------------
// The model's arithmetic.

namespace {

long Mask(VarKind k) {
  switch (k) {
    case VarKind::Word: return 0xFFFF;
    case VarKind::Bit: return 1;
    default: return 0xFF;
  }
}

// A signed operand is a word: the operand widened (a byte's or a bit's high
// byte 0), then negated or complemented in 16 bits.
long Signed(long v, char sign) {
  if (sign == '-') return (65536 - v) & 0xFFFF;
  if (sign == '~') return 65535 - v;
  return v;
}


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

const char* RelText(Rel rel) {
  static const char* const texts[] = {"=", "<>", "<", ">", "<=", ">="};
  return texts[static_cast<int>(rel)];
}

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

class Machine {
 public:
  explicit Machine(const Program& p) : p_(p) {
    for (const Var& v : p.vars) values_.push_back(v.kind == VarKind::Pad ? std::vector<long>{} : v.init);
  }

  bool Run() {
    Block(p_.main);
    return ok_;
  }

  std::map<std::string, long> Values() const {
    std::map<std::string, long> out;
    for (size_t i = 0; i < p_.vars.size(); ++i) {
      const Var& v = p_.vars[i];
      if (v.kind == VarKind::Pad) continue;
      if (v.kind == VarKind::Array) {
        for (int e = 0; e < v.size; ++e) out[v.name + "#" + std::to_string(e)] = values_[i][static_cast<size_t>(e)];
      } else {
        out[v.name] = values_[i][0];
      }
    }
    return out;
  }

 private:
  long Scalar(int var) const { return values_[static_cast<size_t>(var)][0]; }

  long Index(int array, int index_var, long index) {
    const long i = index_var >= 0 ? Scalar(index_var) : index;
    if (i < 0 || i >= p_.vars[static_cast<size_t>(array)].size) {
      ok_ = false;  // an index out of range: the program is no valid test
      return 0;
    }
    return i;
  }

  long Eval(const Expr& e) {
    switch (e.type) {
      case Expr::Type::Const: return Signed(e.value, e.sign);
      case Expr::Type::Ref: return Scalar(e.var);
      case Expr::Type::Elem:
        return values_[static_cast<size_t>(e.var)][static_cast<size_t>(Index(e.var, e.index_var, e.index))];
      case Expr::Type::Unary: return Signed(Scalar(e.var), e.sign);
      case Expr::Type::Binary: {
        const long a = Eval(e.kids[0]);
        return ApplyOperator(e.op, a, Eval(e.kids[1]));
      }
      case Expr::Type::MinMax: {
        const long a = Eval(e.kids[0]), b = Eval(e.kids[1]);
        return e.max ? std::max(a, b) : std::min(a, b);
      }
    }
    return 0;
  }

  bool Holds(const Condition& c) {
    for (const std::vector<Relation>& all : c.any) {
      bool holds = true;
      for (const Relation& r : all) {
        const long a = Eval(r.left);
        if (!Compare(r.rel, a, Eval(r.right))) holds = false;
      }
      if (holds) return true;
    }
    return false;
  }

  void Set(int var, long value) {
    values_[static_cast<size_t>(var)][0] = value & Mask(p_.vars[static_cast<size_t>(var)].kind);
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

  void Statement(const Stmt& s) {
    switch (s.type) {
      case Stmt::Type::Assign: {
        const long v = Eval(s.value);
        if (p_.vars[static_cast<size_t>(s.dest)].kind == VarKind::Array) {
          const long i = Index(s.dest, s.dest_index_var, s.dest_index);
          values_[static_cast<size_t>(s.dest)][static_cast<size_t>(i)] = v & 0xFF;
        } else {
          Set(s.dest, v);
        }
        break;
      }
      case Stmt::Type::If:
        if (Holds(s.cond)) Block(s.body);
        else if (s.has_else) Block(s.other);
        break;
      case Stmt::Type::While:
        Set(s.counter, 0);
        while (ok_ && Scalar(s.counter) < s.limit && (!s.has_cond || Holds(s.cond))) {
          Block(s.body);
          Set(s.counter, Scalar(s.counter) + 1);
        }
        break;
      case Stmt::Type::Repeat:
        Set(s.counter, 0);
        for (;;) {
          Block(s.body);
          Set(s.counter, Scalar(s.counter) + 1);
          if (!ok_ || Scalar(s.counter) >= s.limit || (s.has_cond && Holds(s.cond))) break;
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
    }
  }

  const Program& p_;
  std::vector<std::vector<long>> values_;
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

std::string ElementText(const Program& p, int array, int index_var, long index) {
  return p.vars[static_cast<size_t>(array)].name + "[" +
         (index_var >= 0 ? p.vars[static_cast<size_t>(index_var)].name : std::to_string(index)) + "]";
}

std::string RenderExpr(const Program& p, const Expr& e, bool top) {
  switch (e.type) {
    case Expr::Type::Const: return (e.sign ? std::string(1, e.sign) : "") + std::to_string(e.value);
    case Expr::Type::Ref: return p.vars[static_cast<size_t>(e.var)].name;
    case Expr::Type::Elem: return ElementText(p, e.var, e.index_var, e.index);
    case Expr::Type::Unary: return std::string(1, e.sign) + p.vars[static_cast<size_t>(e.var)].name;
    case Expr::Type::Binary: {
      const Expr& l = e.kids[0];
      const Expr& r = e.kids[1];
      std::string left = RenderExpr(p, l, false), right = RenderExpr(p, r, false);
      if (l.type == Expr::Type::Binary && Level(l.op) < Level(e.op)) left = "(" + left + ")";
      if (r.type == Expr::Type::Binary && Level(r.op) <= Level(e.op)) right = "(" + right + ")";
      return left + " " + OpText(e.op) + " " + right;
    }
    case Expr::Type::MinMax: {
      // The right operand runs to the end of the value: inside a larger
      // expression the whole use stands in parentheses.
      const std::string text = RenderExpr(p, e.kids[0], false) + (e.max ? " MAX " : " MIN ") +
                               RenderExpr(p, e.kids[1], e.kids[1].type != Expr::Type::MinMax);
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
      text += RenderExpr(p, r.left, false) + " " + RelText(r.rel) + " " + RenderExpr(p, r.right, false);
    }
  }
  return text;
}

void RenderBlock(const Program& p, const std::vector<Stmt>& list, int depth, std::vector<std::string>& out) {
  const std::string pad(static_cast<size_t>(depth) * 2, ' ');
  for (const Stmt& s : list) {
    const std::string counter = s.counter >= 0 ? p.vars[static_cast<size_t>(s.counter)].name : "";
    switch (s.type) {
      case Stmt::Type::Assign: {
        const Var& d = p.vars[static_cast<size_t>(s.dest)];
        const std::string dest = d.kind == VarKind::Array ? ElementText(p, s.dest, s.dest_index_var, s.dest_index) : d.name;
        out.push_back(pad + dest + " = " + RenderExpr(p, s.value, true));
        break;
      }
      case Stmt::Type::If:
        out.push_back(pad + "IF " + RenderCondition(p, s.cond) + " THEN");
        RenderBlock(p, s.body, depth + 1, out);
        if (s.has_else) {
          out.push_back(pad + "ELSE");
          RenderBlock(p, s.other, depth + 1, out);
        }
        out.push_back(pad + "ENDIF");
        break;
      case Stmt::Type::While:
        out.push_back(pad + counter + " = 0");
        out.push_back(pad + "WHILE " + counter + " < " + std::to_string(s.limit) +
                      (s.has_cond ? " AND " + RenderCondition(p, s.cond) : ""));
        RenderBlock(p, s.body, depth + 1, out);
        out.push_back(pad + "  " + counter + " = " + counter + " + 1");
        out.push_back(pad + "WEND");
        break;
      case Stmt::Type::Repeat:
        out.push_back(pad + counter + " = 0");
        out.push_back(pad + "REPEAT");
        RenderBlock(p, s.body, depth + 1, out);
        out.push_back(pad + "  " + counter + " = " + counter + " + 1");
        out.push_back(pad + "UNTIL " + counter + " >= " + std::to_string(s.limit) +
                      (s.has_cond ? " OR " + RenderCondition(p, s.cond) : ""));
        break;
      case Stmt::Type::For: {
        std::string line = pad + "FOR " + counter + " = " + RenderExpr(p, s.start, true) + " TO " + std::to_string(s.limit);
        if (s.explicit_step || s.falling || s.step != 1) line += std::string(" STEP ") + (s.falling ? "-" : "") + std::to_string(s.step);
        out.push_back(line);
        RenderBlock(p, s.body, depth + 1, out);
        out.push_back(pad + "NEXT");
        break;
      }
      case Stmt::Type::Gosub: out.push_back(pad + "GOSUB SB" + std::to_string(s.sub)); break;
    }
  }
}

}  // namespace

std::vector<std::string> Render(const Program& p) {
  std::vector<std::string> out = {"DEVICE " + p.device};
  for (const Var& v : p.vars) {
    switch (v.kind) {
      case VarKind::Byte: out.push_back("DIM " + v.name + " AS BYTE"); break;
      case VarKind::Word: out.push_back("DIM " + v.name + " AS WORD"); break;
      case VarKind::Bit: out.push_back("DIM " + v.name + " AS BIT"); break;
      case VarKind::Array:
      case VarKind::Pad: out.push_back("DIM " + v.name + "[" + std::to_string(v.size) + "] AS BYTE"); break;
    }
  }
  for (const Var& v : p.vars) {
    if (v.kind == VarKind::Pad) continue;
    if (v.kind == VarKind::Array) {
      for (int e = 0; e < v.size; ++e)
        out.push_back(v.name + "[" + std::to_string(e) + "] = " + std::to_string(v.init[static_cast<size_t>(e)]));
    } else {
      out.push_back(v.name + " = " + std::to_string(v.init[0]));
    }
  }
  RenderBlock(p, p.main, 0, out);
  out.push_back("END");
  for (size_t i = 0; i < p.subs.size(); ++i) {
    out.push_back("SB" + std::to_string(i) + ":");
    RenderBlock(p, p.subs[i], 1, out);
    out.push_back("  RETURN");
  }
  return out;
}

// ---------------------------------------------------------------------------
// Validity: the forms the features allow and the language accepts.

namespace {

bool IsBitRef(const Program& p, const Expr& e) {
  return e.type == Expr::Type::Ref && p.vars[static_cast<size_t>(e.var)].kind == VarKind::Bit;
}

bool AllConstant(const Expr& e) {
  if (e.type == Expr::Type::Const) return true;
  if (e.type == Expr::Type::Binary) return AllConstant(e.kids[0]) && AllConstant(e.kids[1]);
  return false;
}

// At most 255, whatever the variables hold.
bool ByteValued(const Program& p, const Expr& e) {
  switch (e.type) {
    case Expr::Type::Const: return Signed(e.value, e.sign) < 256;
    case Expr::Type::Ref: return p.vars[static_cast<size_t>(e.var)].kind != VarKind::Word;
    case Expr::Type::Elem: return true;
    case Expr::Type::Unary: return false;
    case Expr::Type::Binary:
      return e.op == Op::And && (ByteValued(p, e.kids[0]) || ByteValued(p, e.kids[1]));
    default: return false;
  }
}

bool SingleOperand(const Expr& e) {
  return e.type == Expr::Type::Ref || e.type == Expr::Type::Unary || (e.type == Expr::Type::Const && !e.sign);
}

bool ValidExpr(const Program& p, const Expr& e, const Features& f, bool top) {
  switch (e.type) {
    case Expr::Type::Const: return !e.sign || f.signed_constants;
    case Expr::Type::Ref:
    case Expr::Type::Elem: return true;
    case Expr::Type::Unary:
      return f.unary_minus && (e.sign == '-' || p.vars[static_cast<size_t>(e.var)].kind != VarKind::Bit);
    case Expr::Type::Binary: {
      const Expr& l = e.kids[0];
      const Expr& r = e.kids[1];
      if (IsBitRef(p, l) && RefusesBit(e.op, true)) return false;
      if (IsBitRef(p, r) && RefusesBit(e.op, false)) return false;
      if (!f.constant_subexpressions && AllConstant(e)) return false;
      if (!f.word_shift_counts && (e.op == Op::Shl || e.op == Op::Shr) && !ByteValued(p, r)) return false;
      return ValidExpr(p, l, f, false) && ValidExpr(p, r, f, false);
    }
    case Expr::Type::MinMax:
      if (!top && !f.minmax_in_expressions) return false;
      if (!SingleOperand(e.kids[0])) return false;
      return ValidExpr(p, e.kids[1], f, false) && e.kids[1].type != Expr::Type::MinMax;
  }
  return false;
}

bool ValidRelationOperand(const Program& p, const Expr& e, const Features& f) {
  // A signed number beside a variable takes the variable's width (-1 is 255
  // beside a byte), a rule of relations the model leaves out.
  if (e.type == Expr::Type::Const && e.sign) return false;
  if (e.type == Expr::Type::MinMax) return false;
  return ValidExpr(p, e, f, false);
}

bool ValidCondition(const Program& p, const Condition& c, const Features& f) {
  if (c.any.empty()) return false;
  for (const std::vector<Relation>& all : c.any) {
    if (all.empty()) return false;
    for (const Relation& r : all) {
      if (!ValidRelationOperand(p, r.left, f) || !ValidRelationOperand(p, r.right, f)) return false;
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

bool ValidBlock(const Program& p, const std::vector<Stmt>& list, const Features& f) {
  for (const Stmt& s : list) {
    switch (s.type) {
      case Stmt::Type::Assign:
        if (!ValidExpr(p, s.value, f, true)) return false;
        if (p.vars[static_cast<size_t>(s.dest)].kind == VarKind::Array) {
          if (s.value.type == Expr::Type::MinMax && !f.minmax_to_arrays) return false;
          if (!f.bit_logic_to_arrays && BitLogic(p, s.value)) return false;
        }
        break;
      case Stmt::Type::If:
        if (!ValidCondition(p, s.cond, f)) return false;
        break;
      case Stmt::Type::While:
      case Stmt::Type::Repeat:
        if (s.has_cond && !ValidCondition(p, s.cond, f)) return false;
        break;
      case Stmt::Type::For:
        if (IsBitRef(p, s.start) || s.start.type == Expr::Type::Unary || s.start.type == Expr::Type::MinMax ||
            (s.start.type == Expr::Type::Const && s.start.sign) || !ValidExpr(p, s.start, f, false))
          return false;
        break;
      case Stmt::Type::Gosub:
        if (!f.gosub) return false;
        break;
    }
    if (!ValidBlock(p, s.body, f) || !ValidBlock(p, s.other, f)) return false;
  }
  return true;
}

}  // namespace

bool Valid(const Program& p, const Features& f) {
  if (!ValidBlock(p, p.main, f)) return false;
  for (const std::vector<Stmt>& sub : p.subs)
    if (!ValidBlock(p, sub, f)) return false;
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
    {"1QA01", 99, 2, 2, 2, 1, 1},  {"1QP16", 34, 6, 3, 6, 2, 2}, {"1QB02", 40, 6, 3, 7, 2, 2},
    {"RQN13", 40, 6, 3, 7, 2, 2},  {"1QN15", 44, 8, 4, 8, 2, 2}, {"1QC03", 44, 10, 4, 9, 3, 2},
    {"1QD04", 48, 10, 4, 9, 3, 2},
};

const DeviceSetup& SetupOf(const std::string& device) {
  for (const DeviceSetup& d : kSetups)
    if (device == d.name) return d;
  return kSetups[2];
}

class Generator {
 public:
  Generator(const std::string& device, uint64_t seed, const Features& f)
      : rng_(seed), f_(f), d_(SetupOf(device)), model_(devices::FindDeviceModel(device)) {
    p_.device = device;
  }

  Program Make() {
    MakeVariables();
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

  int AddVar(const std::string& name, VarKind kind, Role role, int size, std::vector<long> init) {
    p_.vars.push_back({name, kind, role, size, std::move(init)});
    return static_cast<int>(p_.vars.size()) - 1;
  }

  void MakeVariables() {
    const int scalars = 2 + Pick(d_.scalars - 1);
    int bytes = 0, words = 0, bits = 0;
    for (int i = 0; i < scalars; ++i) {
      const int k = i < 3 ? i : Pick(3);
      if (k == 0) AddVar("XB" + std::to_string(bytes++), VarKind::Byte, Role::Free, 1, {ByteValue()});
      else if (k == 1) AddVar("XW" + std::to_string(words++), VarKind::Word, Role::Free, 1, {WordValue()});
      else AddVar("XF" + std::to_string(bits++), VarKind::Bit, Role::Free, 1, {Pick(2)});
    }
    const int arrays = 1 + Pick(d_.arrays);
    min_size_ = 256;
    for (int i = 0; i < arrays; ++i) {
      const int size = 2 + Pick(d_.name == std::string("1QA01") ? 2 : 7);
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
    for (size_t i = 0; i < p_.vars.size(); ++i) {
      const Var& v = p_.vars[i];
      if (v.role != Role::Free) continue;
      if (v.kind == VarKind::Byte) bytes_.push_back(static_cast<int>(i));
      if (v.kind == VarKind::Word) words_.push_back(static_cast<int>(i));
      if (v.kind == VarKind::Bit) bits_.push_back(static_cast<int>(i));
    }
  }

  // Padding arrays between the variables, so that they spread over every
  // RAM bank of the device.
  void AddPadding() {
    if (!model_) return;
    int total = 0;
    for (const devices::RamRange& r : model_->ram_banks) total += r.end - r.start + 1;
    int used = 0, bit_count = 0;
    for (const Var& v : p_.vars) {
      if (v.kind == VarKind::Bit) ++bit_count;
      else used += v.kind == VarKind::Word ? 2 : v.size;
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
      InsertVar(at, {"XP" + std::to_string(count++), VarKind::Pad, Role::Pad, size, {}});
    }
  }

  // Inserts a variable and renumbers every reference past it.
  void InsertVar(size_t at, const Var& v) {
    p_.vars.insert(p_.vars.begin() + static_cast<long>(at), v);
    const int shift_from = static_cast<int>(at);
    auto fix = [&](int& i) {
      if (i >= shift_from) ++i;
    };
    std::function<void(Expr&)> fix_expr = [&](Expr& e) {
      fix(e.var);
      fix(e.index_var);
      for (Expr& k : e.kids) fix_expr(k);
    };
    std::function<void(std::vector<Stmt>&)> fix_block = [&](std::vector<Stmt>& list) {
      for (Stmt& s : list) {
        fix(s.dest);
        fix(s.dest_index_var);
        fix(s.counter);
        fix_expr(s.value);
        fix_expr(s.start);
        for (auto& all : s.cond.any)
          for (Relation& r : all) {
            fix_expr(r.left);
            fix_expr(r.right);
          }
        fix_block(s.body);
        fix_block(s.other);
      }
    };
    fix_block(p_.main);
    for (auto& sub : p_.subs) fix_block(sub);
  }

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

  long ConstValue() {
    switch (Pick(5)) {
      case 0: return Pick(3);
      case 1: return 3 + Pick(13);
      case 2: return ByteValue();
      default: return WordValue();
    }
  }

  // Any variable that may be read.
  int ReadableScalar(bool allow_bit) {
    std::vector<int> all;
    for (size_t i = 0; i < p_.vars.size(); ++i) {
      const Var& v = p_.vars[i];
      if (v.kind == VarKind::Array || v.kind == VarKind::Pad) continue;
      if (v.kind == VarKind::Bit && !allow_bit) continue;
      all.push_back(static_cast<int>(i));
    }
    return OneOf(all);
  }

  // -X or ~X (a bit only -X).
  Expr SignedRef(int var) {
    Expr e;
    e.type = Expr::Type::Unary;
    e.var = var;
    e.sign = p_.vars[static_cast<size_t>(var)].kind == VarKind::Bit || Chance(60) ? '-' : '~';
    return e;
  }

  Expr Element(int array) {
    Expr e;
    e.type = Expr::Type::Elem;
    e.var = array;
    if (Chance(50)) e.index_var = OneOf(index_vars_);
    else e.index = Pick(p_.vars[static_cast<size_t>(array)].size);
    return e;
  }

  Expr Leaf(bool allow_bit) {
    const int roll = Pick(100);
    if (roll < 28) {
      const char sign = f_.signed_constants && Chance(10) ? (Chance(50) ? '-' : '~') : 0;
      return Const(ConstValue(), sign);
    }
    if (roll < 44 && !arrays_.empty()) return Element(OneOf(arrays_));
    if (roll < 52 && f_.unary_minus) return SignedRef(ReadableScalar(true));
    return Ref(ReadableScalar(allow_bit));
  }

  Expr MinMax(int ops) {
    Expr e;
    e.type = Expr::Type::MinMax;
    e.max = Chance(50);
    const int roll = Pick(100);
    if (roll < 25) {
      e.kids.push_back(Const(ConstValue()));
    } else if (roll < 40 && f_.unary_minus) {
      e.kids.push_back(SignedRef(ReadableScalar(true)));
    } else {
      e.kids.push_back(Ref(ReadableScalar(true)));
    }
    e.kids.push_back(Gen(ops, false));
    if (e.kids[1].type == Expr::Type::MinMax) e.kids[1] = Leaf(true);
    return e;
  }

  Expr Gen(int ops, bool top) {
    if (ops <= 0) return Leaf(true);
    if ((top || f_.minmax_in_expressions) && Chance(10)) return MinMax(ops - 1);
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
    if (top && f_.minmax_in_expressions && Chance(5)) {
      Expr mm = MinMax(0);
      Expr sum;
      sum.type = Expr::Type::Binary;
      sum.op = Op::Add;
      sum.kids = {mm, e};
      return sum;
    }
    return e;
  }

  // ---- conditions ----

  Expr RelationOperand() {
    // On the smallest device the temporaries of compiled operands do not
    // fit beside the routines' work variables.
    const bool small = d_.statements <= 2;
    Expr e = Gen(small || Chance(65) ? 0 : 1 + Pick(d_.max_ops - 1), false);
    if (e.type == Expr::Type::MinMax) e = e.kids[0];
    if (e.type == Expr::Type::Const) e.sign = 0;
    return e;
  }

  Relation MakeRelation() {
    Relation r;
    r.rel = static_cast<Rel>(Pick(6));
    r.left = RelationOperand();
    r.right = RelationOperand();
    if (!f_.constant_relations && AllConstant(r.left) && AllConstant(r.right)) r.right = Ref(ReadableScalar(true));
    // A variable compared with a value near its own makes both branches likely.
    if (r.left.type != Expr::Type::Const && r.right.type == Expr::Type::Const && Chance(50)) {
      r.right.value = Chance(50) ? Pick(3) : ByteValue();
    }
    if (!f_.bit_vs_big_constant) {
      for (Expr* side : {&r.left, &r.right}) {
        const Expr* other = side == &r.left ? &r.right : &r.left;
        if (IsBitRef(p_, *other) && side->type == Expr::Type::Const && side->value >= 2) side->value = Pick(2);
      }
    }
    return r;
  }

  Condition MakeCondition(int relations) {
    Condition c;
    c.any.emplace_back();
    for (int i = 0; i < relations; ++i) {
      if (i > 0 && Chance(40)) c.any.emplace_back();
      c.any.back().push_back(MakeRelation());
    }
    return c;
  }

  int Relations() { return Chance(55) ? 1 : 2 + Pick(d_.max_ops - 1); }

  // ---- statements ----

  Stmt Assignment() {
    Stmt s;
    s.type = Stmt::Type::Assign;
    const int roll = Pick(100);
    if (roll < 25 && !arrays_.empty()) {
      s.dest = OneOf(arrays_);
      if (Chance(50)) s.dest_index_var = OneOf(index_vars_);
      else s.dest_index = Pick(p_.vars[static_cast<size_t>(s.dest)].size);
    } else if (roll < 50 && !bytes_.empty()) {
      s.dest = OneOf(bytes_);
    } else if (roll < 80 && !words_.empty()) {
      s.dest = OneOf(words_);
    } else if (!bits_.empty()) {
      s.dest = OneOf(bits_);
    } else {
      s.dest = bytes_.empty() ? OneOf(words_) : OneOf(bytes_);
    }
    s.value = Gen(Pick(d_.max_ops + 1), true);
    const bool to_array = p_.vars[static_cast<size_t>(s.dest)].kind == VarKind::Array;
    if (to_array && !f_.minmax_to_arrays && s.value.type == Expr::Type::MinMax) s.value = s.value.kids[1];
    if (to_array && !f_.bit_logic_to_arrays && BitLogic(p_, s.value)) s.value.op = Op::Add;
    return s;
  }

  // An index variable gets a value inside every array.
  Stmt IndexAssignment() {
    Stmt s;
    s.type = Stmt::Type::Assign;
    s.dest = OneOf(index_vars_);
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
        s.cond = MakeCondition(kind == 0 ? 1 : Relations());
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
            (s.start.type == Expr::Type::Const && s.start.sign))
          s.start = Ref(ReadableScalar(false));
        break;
    }
    return s;
  }

  Stmt Statement(int depth, bool in_sub) {
    const int roll = Pick(100);
    if (roll < 8) return IndexAssignment();
    if (roll < 24) {
      Stmt s;
      s.type = Stmt::Type::If;
      s.cond = MakeCondition(Relations());
      s.body = Block(1 + Pick(2), depth + 1, in_sub);
      s.has_else = Chance(40);
      if (s.has_else) s.other = Block(1 + Pick(2), depth + 1, in_sub);
      return s;
    }
    if (roll < 40 && !in_sub && depth < d_.loop_depth) return Loop(depth);
    if (roll < 46 && !in_sub && !p_.subs.empty() && f_.gosub) {
      Stmt s;
      s.type = Stmt::Type::Gosub;
      s.sub = Pick(static_cast<int>(p_.subs.size()));
      return s;
    }
    return Assignment();
  }

  std::vector<Stmt> Block(int count, int depth, bool in_sub) {
    std::vector<Stmt> list;
    for (int i = 0; i < count; ++i) {
      // Blocks inside blocks stay short.
      list.push_back(depth >= 2 ? Assignment() : Statement(depth, in_sub));
    }
    return list;
  }

  std::mt19937_64 rng_;
  const Features& f_;
  const DeviceSetup& d_;
  const devices::DeviceModel* model_;
  Program p_;
  std::vector<int> bytes_, words_, bits_, arrays_, index_vars_, byte_counters_, word_counters_;
  int min_size_ = 2;
};

}  // namespace

Program Generate(const std::string& device, uint64_t seed, const Features& features) {
  for (uint64_t attempt = 0;; ++attempt) {
    Program p = Generator(device, seed * 7919 + attempt, features).Make();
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

Verdict Check(KitTest& test, const Program& p) {
  Verdict v;
  const std::optional<std::map<std::string, long>> expected = Model(p);
  if (!expected) {
    v.kind = Verdict::Kind::Skipped;
    v.what = "model";
    return v;
  }
  const std::vector<std::string> source = Render(p);
  const ProgramRun run = RunProgram(test, source, {.until = "", .max_cycles = 20'000'000});
  if (!run.build.ReportSaysSuccess() || !run.build.Exists(".HEX")) {
    const std::vector<std::string> report = run.build.Lines(".TWE");
    const std::vector<std::string> errors = run.build.Lines(".ERR");
    // A program larger than the device is no fault of the kit.
    if (Contains(report, "Too Many Variables used for this device") || Contains(errors, "out of range (") ||
        Contains(report, "exceeded the first 256 words") ||
        Contains(report, "words of program memory, the device")) {
      v.kind = Verdict::Kind::Skipped;
      v.what = Contains(report, "Too Many Variables") ? "RAM" : "program memory";
      return v;
    }
    v.kind = Verdict::Kind::Disagree;
    v.what = "build";
    v.details = "the build failed:\n" + Joined(report) + Joined(errors) + "--- program\n" + Joined(source);
    return v;
  }
  std::vector<std::pair<std::string, long>> values(expected->begin(), expected->end());
  const ::testing::AssertionResult holds = run.Holds(values);
  const ::testing::AssertionResult mapped = run.WroteOnlyMappedRam();
  if (!holds || !mapped) {
    v.kind = Verdict::Kind::Disagree;
    v.what = !run.Finished() ? "run" : holds ? "writes" : "values";
    v.details = std::string(holds ? "" : holds.message()) + (mapped ? "" : mapped.message());
    return v;
  }
  const std::map<std::string, long> ram = run.build.RamAddresses();
  const devices::DeviceModel* model = devices::FindDeviceModel(p.device);
  for (const Var& var : p.vars) {
    if (var.kind == VarKind::Pad || var.kind == VarKind::Bit) continue;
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
  }
}

std::vector<std::vector<Stmt>*> Lists(Program& p) {
  std::vector<std::vector<Stmt>*> out;
  CollectLists(p.main, out);
  for (auto& sub : p.subs) CollectLists(sub, out);
  return out;
}

void CollectExprs(Expr& e, std::vector<Expr*>& out) {
  out.push_back(&e);
  for (Expr& k : e.kids) CollectExprs(k, out);
}

void CollectConditions(std::vector<Stmt>& list, std::vector<Stmt*>& out) {
  for (Stmt& s : list) {
    out.push_back(&s);
    CollectConditions(s.body, out);
    CollectConditions(s.other, out);
  }
}

std::vector<Stmt*> Statements(Program& p) {
  std::vector<Stmt*> out;
  CollectConditions(p.main, out);
  for (auto& sub : p.subs) CollectConditions(sub, out);
  return out;
}

std::vector<Expr*> Exprs(Program& p) {
  std::vector<Expr*> out;
  for (Stmt* s : Statements(p)) {
    if (s->type == Stmt::Type::Assign) CollectExprs(s->value, out);
    if (s->type == Stmt::Type::For) CollectExprs(s->start, out);
    for (auto& all : s->cond.any)
      for (Relation& r : all) {
        CollectExprs(r.left, out);
        CollectExprs(r.right, out);
      }
  }
  return out;
}

bool Uses(const Program& p, int var) {
  bool used = false;
  std::function<void(const Expr&)> in_expr = [&](const Expr& e) {
    if (e.var == var || e.index_var == var) used = true;
    for (const Expr& k : e.kids) in_expr(k);
  };
  std::function<void(const std::vector<Stmt>&)> in_block = [&](const std::vector<Stmt>& list) {
    for (const Stmt& s : list) {
      if (s.dest == var || s.dest_index_var == var || s.counter == var) used = true;
      in_expr(s.value);
      in_expr(s.start);
      for (const auto& all : s.cond.any)
        for (const Relation& r : all) {
          in_expr(r.left);
          in_expr(r.right);
        }
      in_block(s.body);
      in_block(s.other);
    }
  };
  in_block(p.main);
  for (const auto& sub : p.subs) in_block(sub);
  return used;
}

// Removes an unused variable and renumbers the references past it.
Program WithoutVar(const Program& p, int var) {
  Program q = p;
  q.vars.erase(q.vars.begin() + var);
  auto fix = [&](int& i) {
    if (i > var) --i;
  };
  std::function<void(Expr&)> fix_expr = [&](Expr& e) {
    fix(e.var);
    fix(e.index_var);
    for (Expr& k : e.kids) fix_expr(k);
  };
  for (Stmt* s : Statements(q)) {
    fix(s->dest);
    fix(s->dest_index_var);
    fix(s->counter);
    fix_expr(s->value);
    fix_expr(s->start);
    for (auto& all : s->cond.any)
      for (Relation& r : all) {
        fix_expr(r.left);
        fix_expr(r.right);
      }
  }
  return q;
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
        if (s.type == Stmt::Type::Assign || s.type == Stmt::Type::Gosub) continue;
        if (part == 1 && !s.has_else) continue;
        const std::vector<Stmt>& inner = part == 0 ? s.body : s.other;
        list.erase(list.begin() + static_cast<long>(i));
        list.insert(list.begin() + static_cast<long>(i), inner.begin(), inner.end());
        out.push_back(std::move(q));
      }
    }
  }
  // An unused subroutine's body emptied, conditions shortened, ELSE dropped.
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
    if (e.type == Expr::Type::Unary) {
      Program q = p;
      Exprs(q)[k]->type = Expr::Type::Ref;
      out.push_back(std::move(q));
    }
    if (e.type == Expr::Type::Const && e.sign) {
      Program q = p;
      Exprs(q)[k]->sign = 0;
      out.push_back(std::move(q));
    }
    if (e.type == Expr::Type::Elem && e.index_var >= 0) {
      Program q = p;
      Exprs(q)[k]->index_var = -1;
      out.push_back(std::move(q));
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
  // Unused subroutines and variables, padding arrays.
  for (size_t i = p.subs.size(); i-- > 0;) {
    if (p.subs[i].empty()) continue;
    Program q = p;
    q.subs[i].clear();
    out.push_back(std::move(q));
  }
  for (size_t i = p.vars.size(); i-- > 0;)
    if (!Uses(p, static_cast<int>(i))) out.push_back(WithoutVar(p, static_cast<int>(i)));
  // Starting values made plain.
  for (size_t i = 0; i < p.vars.size(); ++i) {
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

}  // namespace hunt
