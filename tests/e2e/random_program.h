#pragma once
// Random but valid BASIC programs, a reference model of what they compute,
// and a runner that builds each with the real kit, runs it on the simulated
// chip and compares every variable with the model. A program that disagrees
// is shrunk (statements dropped, expressions simplified) to a small one that
// still disagrees.
//
// The model follows the language's meaning, not the generated code:
// - every operation works on unsigned 16-bit values (bytes and bits widened),
//   wraps at 16 bits, and the destination keeps its own width (a byte the
//   low 8 bits, a bit the lowest bit);
// - a divisor of 0 gives 65535 and a remainder by 0 the dividend; a shift
//   by 16 or more gives 0;
// - precedence, loosest first: << >>, then + - ^ |, then * / */ ** // &;
//   left to right within a level; MIN and MAX take everything to their right;
// - a sign belongs to the operand it stands before and makes it a word: the
//   operand widened (high byte 0), then negated or complemented in 16 bits
//   (-B of a byte is 65536 - B, ~B is 65535 - B, -1 is 65535), alone or
//   inside an expression, cut to the destination like any value;
// - relations compare the values as unsigned numbers: a bit is 0 or 1, so a
//   bit equals no constant of 2 or more; AND binds tighter than OR;
// - FOR tests its end before every pass (unsigned) and ends when the step
//   carries or borrows out of the variable's width.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"

namespace hunt {

// Parts of the language the generator may use. Each switch leaves out one
// form whose fault is known and being mended elsewhere, so that a hunt finds
// new faults rather than the known ones again.
struct Features {
  bool unary_minus = true;          // -B, ~W, -F before a variable inside an expression
  bool signed_constants = true;     // -5, ~3 written as operands of an expression
  bool bit_vs_big_constant = true;  // a bit compared with a constant of 2 or more
  bool constant_relations = true;   // a relation between two constants
  bool word_shift_counts = true;    // shift counts that may be 256 or more
  bool minmax_in_expressions = true;  // MIN/MAX as one operand of a larger expression
  bool minmax_to_arrays = true;     // an array element assigned a MIN/MAX
  bool constant_subexpressions = false;  // operations between two constants (folded by the compiler)
  bool gosub = true;                // GOSUB and subroutines
  bool bit_logic_to_arrays = true;  // an array element assigned byte & | ^ bit
};

// Everything on.
Features AllFeatures();
// The set the suite runs: the forms with known open faults left out.
Features SuiteFeatures();
// Reads "name=0,name=1,..." over a base set ("all" and "suite" name the sets);
// unknown names are reported in `error`.
Features ParseFeatures(const std::string& text, Features base, std::string* error);
std::string DescribeFeatures(const Features& f);

enum class VarKind { Byte, Word, Bit, Array, Pad };
enum class Role { Free, Index, Counter, Pad };

struct Var {
  std::string name;
  VarKind kind = VarKind::Byte;
  Role role = Role::Free;
  int size = 1;  // elements of an array
  std::vector<long> init;  // starting value(s); empty for padding
};

enum class Op { Add, Sub, Mul, MulHigh, MulMid, Div, Mod, And, Or, Xor, Shl, Shr };

// What an operator gives in the language: both operands and the result are
// 16-bit values; a divisor of 0 gives the division routine's answers.
long ApplyOperator(Op op, long a, long b);

struct Expr {
  enum class Type { Const, Ref, Elem, Unary, Binary, MinMax };
  Type type = Type::Const;
  long value = 0;    // Const: the number as written (without its sign)
  char sign = 0;     // Const and Unary: '-' or '~' (0: none)
  int var = -1;      // Ref, Elem, Unary: the variable
  int index_var = -1;  // Elem: a byte index variable, or -1 for `index`
  long index = 0;
  Op op = Op::Add;
  bool max = false;  // MinMax: MAX
  std::vector<Expr> kids;  // Binary: left, right; MinMax: left (one operand), right
};

enum class Rel { Eq, Ne, Lt, Gt, Le, Ge };

struct Relation {
  Expr left, right;
  Rel rel = Rel::Eq;
};

// OR of AND chains.
struct Condition {
  std::vector<std::vector<Relation>> any;
};

struct Stmt {
  enum class Type { Assign, If, While, Repeat, For, Gosub };
  Type type = Type::Assign;
  // Assign: the destination variable, with an element for an array.
  int dest = -1;
  int dest_index_var = -1;
  long dest_index = 0;
  Expr value;
  Condition cond;  // If; the extra test of While (AND) and Repeat (OR)
  bool has_cond = false;
  std::vector<Stmt> body, other;  // If: THEN and ELSE parts; loops: the body
  bool has_else = false;
  int counter = -1;  // loops: the counter variable
  long limit = 0;    // While and Repeat: passes; For: the end value
  Expr start;        // For
  long step = 1;
  bool falling = false;
  bool explicit_step = false;
  int sub = -1;  // Gosub
};

struct Program {
  std::string device;
  std::vector<Var> vars;
  std::vector<Stmt> main;
  std::vector<std::vector<Stmt>> subs;
};

// One generated program for the device (a model name of devices.md) and seed.
Program Generate(const std::string& device, uint64_t seed, const Features& features);
// The BASIC source.
std::vector<std::string> Render(const Program& p);
// Every checked variable's value at the end (array elements as NAME#i), or
// nullopt when the model gives up (a loop that would not end).
std::optional<std::map<std::string, long>> Model(const Program& p);
// False when the program uses a form that the features leave out or that the
// language refuses (the shrinker keeps only programs that pass).
bool Valid(const Program& p, const Features& f);

struct Verdict {
  enum class Kind { Agree, Disagree, Skipped };
  Kind kind = Kind::Agree;
  std::string what;     // the class of disagreement: "values", "build", "run"
  std::string details;  // what differed, with the source and the run's report
  std::set<int> banks;  // the RAM banks the program's variables landed in
};

// Builds, runs and compares one program. A program that does not fit the
// device (RAM or program memory) is skipped.
Verdict Check(KitTest& test, const Program& p);

// A smaller program that disagrees as `p` does (the same kind and class);
// `p` itself when nothing smaller does. At most `max_checks` builds.
Program Shrink(KitTest& test, const Program& p, const Features& f, int max_checks = 400);

// The devices the hunt runs on, one of each core and bank layout.
const std::vector<std::string>& HuntDevices();

}  // namespace hunt
