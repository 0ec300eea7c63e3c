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
//   low 8 bits, a bit the lowest bit, a LONG all 24 bits of a transfer);
//   an operation or a relation between constants alike, since the compiler
//   folds it as the program would compute it;
// - a divisor of 0 gives 65535 and a remainder by 0 the dividend; a shift
//   by 16 or more gives 0; a division that the compiler folds with a
//   divisor of 0 is refused, so programs hold none;
// - precedence, loosest first: << >>, then + - ^ |, then * / */ ** // &;
//   left to right within a level; MIN, MAX, REV and DIG take everything to
//   their right, and so does the argument of a function word;
// - a sign belongs to the operand it stands before and makes it a word: the
//   operand widened (high byte 0), then negated or complemented in 16 bits
//   (-B of a byte is 65536 - B, ~B is 65535 - B, -1 is 65535), alone or
//   inside an expression, cut to the destination like any value;
// - a relation between a variable (a byte, word or bit, a part of one or an
//   array element) and a negative constant that fits a word, a number with
//   a sign or a named one (SYMBOL, CON), takes the constant as the variable
//   holds it after an assignment of it: its low byte beside a byte or an
//   element (-6 is 250), bit 0 beside a bit (-1 is 1), its word beside a
//   word; beside a function the same in the width of the function's value:
//   its low byte beside READ, LOOKUP, LOOKDOWN, LOOKDOWNL, DIG and SQR, its
//   word beside the others; beside constants alone it is the word it is
//   anywhere;
// - where a statement takes a word (a LOOKUPL or LOOKDOWNL entry,
//   LOOKDOWNL's search value, a PAUSEUS or DELAYUS count) a negative
//   constant, written or named, is the word it makes (-6 is 65530), and a
//   delay lasts as many microseconds (at 4 MHz, as many cycles);
// - a LONG takes a number or a constant expression exactly: computed on 32
//   bits (a sign the negative number, / // and >> signed, ** and */ parts
//   of the whole product), then cut to its 24 bits;
// - a DATA item below 256 is one entry, any other two, low byte first; a
//   constant expression is computed as words, and a single signed number
//   keeps the width it is written in (-6 is 250, -300 is 65236, ~6 is 249,
//   -70000 the word of its low 16 bits, 61072);
//   a CDATA item takes the same value (a constant expression with a number
//   wider than a word its exact value), on the 16-bit core one byte below
//   256, else two, high byte first, on the 14-bit core a word of 14 bits;
// - a named constant (SYMBOL, CON, DIM) has its exact 32-bit value; taken
//   alone (a DATA, CDATA or EDATA item, a value EWRITE or CWRITE writes, a
//   number output item) it is the number its value is written as, a sign
//   before the name working at that width (with K of -300, K is 65236 and
//   -K 300); inside an expression it is a constant like a number;
// - EDATA fills the EEPROM from address 0 and EWRITE writes at its address,
//   each value as CDATA places it on the 16-bit core (one byte below 256,
//   else the two bytes of its low word, high byte first), except that a
//   constant expression EWRITE or CWRITE writes is always a word; CWRITE
//   writes program memory as CDATA places it; EREAD and CREAD read it back;
// - a constant wider than a word (a number past 65535) in a relation, alone
//   or in a constant expression, makes the relation compare signed 32-bit
//   values: each constant side its exact value, each other side its value;
// - relations compare the values as unsigned numbers: a bit is 0 or 1, so a
//   bit equals no constant of 2 or more; AND binds tighter than OR; every
//   relation of a condition is worked out, whatever the others give (so an
//   element past its array after an OR that holds still makes no test);
// - FOR tests its end before every pass (unsigned) and ends when the step
//   carries or borrows out of the variable's width;
// - functions: ABS of a single byte operand reads it as signed 8-bit, of
//   anything else as signed 16-bit (32768 stays); DCD n is 1 << (n & 15);
//   NCD the place of the highest 1 bit counted from 1 (0 for 0); SQR the
//   root rounded down; SIN and COS of an angle byte (256 to the turn) give
//   127 x the sine as a signed value (a word of 65409 for -127); DIG the
//   decimal digit (0 for places past the number), of a constant with a
//   number wider than a word in it the digit of its exact value, as 32 bits
//   unsigned; x REV n the lowest n bits
//   of x in reversed order; READ the next DATA byte (READ i from entry i
//   on); CREAD the program word at an address (on the 16-bit core the bytes
//   at a and a + 1, high first, and into a byte the byte at a); EREAD the
//   EEPROM byte at an address (255 where nothing was written there); LOOKUP and LOOKUPL the entry at an index,
//   LOOKDOWN and LOOKDOWNL the place of the first entry that matches; an
//   index or a search value that is an expression is first cut to a byte
//   (LOOKDOWNL's: a word);
//   a table statement that finds nothing leaves its destination as it was,
//   and so does a table that is the whole value of an assignment (to a
//   variable or an array element); an operand of anything else that finds
//   nothing is 0;
// - an element's index may be computed like any value (XA[I MIN 2],
//   XA[LOOKUP I, [0, 2]], XA[1 + (I MIN 2)]): a table there that finds
//   nothing is 0; an index past the array makes the program no test;
// - BRANCH and BRANCHL jump to the label at the index and go on after the
//   statement when the index is past the list;
// - a part of a variable (LOWBYTE, HIGHBYTE, a bit, an alias) is the same
//   RAM as the variable, and a variable placed with AT or declared SYSTEM
//   is RAM like another (a handler's changes to it last);
// - the output statements send the text random_output.h says; the text is
//   compared with what the pins, the UART or the LCD give back.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"

namespace hunt {

// Parts of the language the generator may use. Each switch leaves out one
// form, so that a hunt can leave out a form whose fault is known and being
// mended and find new faults rather than the known ones again.
struct Features {
  bool unary_minus = true;          // -B, ~W, -F before a variable inside an expression
  bool signed_constants = true;     // -5, ~3 written as operands of an expression
  bool bit_vs_big_constant = true;  // a bit compared with a constant of 2 or more
  bool constant_relations = true;   // a relation between two constants
  bool word_shift_counts = true;    // shift counts that may be 256 or more
  bool minmax_in_expressions = true;  // MIN/MAX as one operand of a larger expression
  bool minmax_to_arrays = true;     // an array element assigned a MIN/MAX
  bool constant_subexpressions = true;  // operations between two constants (folded by the compiler)
  bool wide_constant_relations = true;  // relation operands that are constants wider than a word, alone or in
                                        // constant expressions (compared as signed 32-bit values)
  bool signed_constant_relations = true;  // a variable (byte, word, bit, part, element) against a negative
                                          // constant, written (-6, ~5) or named (SYMBOL, CON)
  bool constant_word_operators = true;  // MIN, MAX, REV and DIG of a constant and a function of constant expressions
                                        // (9 MIN DIG 1234 + 1, 0 + 1)
  bool gosub = true;                // GOSUB and subroutines
  bool bit_logic_to_arrays = true;  // an array element assigned byte & | ^ bit
  bool functions = true;            // ABS, DCD, NCD, SQR and DIG v, n as operands
  bool sin_cos = true;              // SIN and COS as operands
  bool rev_dig = true;              // the named operators REV and DIG
  bool rev_over_16 = true;          // REV counts above 16
  bool longs = true;                // LONG variables as sources and destinations
  bool signed_longs = true;         // a sign before a LONG source (-L, ~L)
  bool long_constant_expressions = true;  // a LONG assigned a constant expression or a signed number
  bool parts = true;                // LOWBYTE, HIGHBYTE and bits of variables as operands and destinations
  bool aliases = true;              // DIM ... AS var, var.part, var.bit; SYMBOL and VAR aliases
  bool var_part_aliases = true;     // X VAR W.LOWBYTE (VAR with a part)
  bool placed = true;               // variables and arrays placed with AT
  bool placed_at_edges = true;      // 12- and 14-bit cores: variables placed with AT against the edges of RAM
                                    // banks, and on 1QP16 across the end of the bytes every bank shares
  bool system_variables = true;     // variables (the handlers' among them) declared SYSTEM
  bool fill_ram = true;             // padding to the RAM's last byte, and one byte more refused
  bool inc_dec = true;              // INC, DEC, INCREMENT, DECREMENT
  bool data_read = true;            // DATA, READ (statement and function), RESTORE
  bool data_constant_expressions = true;  // DATA items that are constant expressions or signed numbers
  bool bare_read = true;            // READ without an index inside an expression or condition
  bool read_function_index = true;  // READ whose index is itself a function word (READ READ 6)
  bool cread = true;                // CDATA tables read with CREAD
  bool cdata_constant_expressions = true;  // CDATA items that are constant expressions, signed numbers or wider
                                           // than a word
  bool cread_in_expressions_16 = true;  // on the 16-bit core CREAD inside an expression or condition
  bool quoted_punctuation = true;   // ':' ';' and "'" in the quoted texts of DATA and CDATA (16-bit core)
  bool lookups = true;              // LOOKUP, LOOKUPL, LOOKDOWN, LOOKDOWNL as values and relation operands
  bool table_operands = true;       // the LOOKUP family inside arithmetic and as indexes and arguments
  bool lookdownl_computed = true;   // LOOKDOWNL with a search value that has to be computed
  bool table_word_entries = true;   // LOOKUPL and LOOKDOWNL entries that are word variables
  bool named_elements_to_arrays = true;  // an array element assigned elem REV n or elem DIG n
  bool branch = true;               // BRANCH and BRANCHL
  bool branch_other_page = true;    // BRANCH (not BRANCHL) to labels in another code page
  bool branch_bit_index = true;     // BRANCH and BRANCHL with a bit variable as index
  bool element_expression_index = true;  // an element's index computed: XA[I MIN 2], XA[LOOKUP I, [0, 2]], XA[1 + I]
  bool interrupts = true;           // an ON_INTERRUPT handler raised at random instants (random_interrupts.h)
  bool low_interrupts = true;       // on the 16-bit core an ON_LOW_INTERRUPT handler beside it
  // Handlers' further forms (random_interrupts.h).
  bool handler_asm_calls = true;    // a handler reaches a subroutine by call or goto in inline assembler
  bool handler_macros = true;       // a handler uses a macro of the program's whose body calls a subroutine
  bool handler_output = true;       // a handler's output statements, on an output of their own
  bool handler_read = true;         // a handler READs one DATA entry a pass (the main program reads none)
  bool handler_print_only = true;   // only a handler PRINTs: a mark at a place that moves with its passes
  bool polled_interrupts = true;    // ON INTERRUPT: the handler runs from the poll before a statement
  bool handler_intcon = true;       // a handler writes INTCON whole or changes the global enables
  bool handler_retfie = true;       // 14-bit core: a handler ends with RETFIE
  bool polled_data_tables = true;   // a polled program's DATA table after ON INTERRUPT, several statements
  bool polled_priorities = true;    // 16-bit core: a polled handler with IPEN and lines of both priorities
  bool handler_retfie_fast = true;  // 16-bit core: a lone high-priority handler ends with retfie 1
  bool handler_last_bank = true;    // a handler's last statement leaves another RAM bank selected
  bool named_constant_items = true;  // SYMBOL, CON and DIM constants, negative or wider than a word, alone or
                                     // signed, as DATA, CDATA, EDATA, EWRITE and CWRITE items
  bool eeprom_writes = true;        // EDATA lists and EWRITE values read back with EREAD
  bool code_writes = true;          // CWRITE values read back with CREAD
  bool named_constant_output = true;  // those constants as number output items (DEC, HEX, BIN, '#', '@')
  bool wide_dig = true;             // DIG (operator and function) of a constant wider than a word, number or name
  bool output = true;               // RSOUT, HRSOUT, SEROUT and PRINT with every item (random_output.h)
  bool output_functions = true;     // function words, READ, CREAD and tables as output items
  bool output_signs = true;         // a sign before a single operand of a number output item
  // A second rendering of each program as users write it (random_written.h).
  bool written_forms = true;        // comments, ':' joins, '_' continuations, tabs, blanks, letter case
  bool data_last = true;            // a DATA list as the last statement
  bool no_end = true;               // no END where nothing follows the main program
  bool statement_word_colons = true;  // REPEAT, ELSE, ENDIF, WEND, NEXT, END, RETURN, RESTORE followed by ':'
  // A lone MIN, MAX, REV or DIG use (of variables or of constants) as the
  // value of BRANCH, BRANCHL, FOR's start, RESTORE and READ, and the
  // statements that take values: EWRITE and EREAD, CWRITE and CREAD, STR,
  // the delays and SOUND (random_values.h).
  bool word_operator_values = true;
  // Function words (READ, CREAD, EREAD, SIN, COS, the LOOKUP family, DIG,
  // ABS, SQR ...) and array elements, their indexes worked out, among the
  // items and addresses of those EWRITE and CWRITE statements.
  bool memory_write_functions = true;
  bool labels_after_colon = true;   // labels after ':' (GOTO and GOSUB targets), CDATA and DATA tables joined by
                                    // ':' (random_labels.h)
  // Negative constants that fit a word, written (-6, ~5) or named (SYMBOL,
  // CON), where a statement takes a word or beside a function.
  bool signed_table_entries = true;  // LOOKUPL and LOOKDOWNL entries and LOOKDOWNL's search value
  bool signed_delay_counts = true;   // PAUSEUS and DELAYUS counts, the delay timed on a pin (random_values.h)
  bool function_constant_relations = true;  // a function's value (READ, the LOOKUP family, DIG ...) against one
  // Values in every form (signed numbers and names, named negatives, lone
  // MIN, MAX, REV and DIG uses, functions, variables, elements) where
  // statements hold them (random_values.h). Off by default, out of the
  // suite: one whose faults are not yet mended, and the statements whose
  // library routines leave the 12-bit core's programs too large to run.
  bool signed_for_starts = true;      // FOR's start a signed number or name
  bool signed_name_operands = false;  // POKE and PEEK registers, BUTTON's delay and rate, CURSOR's place
  bool shift_values = false;          // SHIFTOUT, SHIFTIN and OWOUT items, decoded from their pins
  bool timed_pulses = false;          // SERVO and PULSOUT widths, timed on a pin
  // OREAD of a one-wire device as an operand wherever a function stands (an
  // element's index, a statement's value, an output item, a handler's
  // statements): its routine loads the pin into work bytes of its own.
  bool pin_functions = false;
  // An element of an array (by a variable or a number) inside another's
  // computed index, after a number: XA0[2 + XP1[XI0] // 5].
  bool nested_elements = false;
};

// Everything on.
Features AllFeatures();
// The set the suite runs: the forms with known open faults left out (each
// such form is off by default).
Features SuiteFeatures();
// Reads "name=0,name=1,..." over a base set ("all" and "suite" name the sets);
// unknown names are reported in `error`.
Features ParseFeatures(const std::string& text, Features base, std::string* error);
std::string DescribeFeatures(const Features& f);

enum class VarKind { Byte, Word, Bit, Long, Array, Pad };
// Check: a variable that reads back what the program wrote to the EEPROM or
// program memory, which no statement uses.
enum class Role { Free, Index, Counter, Pad, Check };

// How an alias is declared.
enum class AliasForm { Dim, Var, Symbol };

struct Var {
  std::string name;
  VarKind kind = VarKind::Byte;  // for an alias: the kind of what it names
  Role role = Role::Free;
  int size = 1;  // elements of an array
  std::vector<long> init;  // starting value(s); empty for padding (whatever its kind) and aliases
  int at = -1;   // the address given with AT, or -1
  bool at_edge = false;  // `at` puts it against the edge of a RAM bank or of the shared bytes
  bool system = false;   // declared SYSTEM (BYTE, WORD or LONG, not placed)
  // An alias: the variable it names (never itself an alias) and the part.
  int alias = -1;
  AliasForm form = AliasForm::Dim;
  std::string suffix;  // ".HIGHBYTE", ".3", ... after the named variable
  int offset = 0;      // byte of the named variable where the part starts
  int width = 0;       // bytes of the part; 0: the whole variable
  int bit = -1;        // a bit of the byte at `offset`
};

enum class Op { Add, Sub, Mul, MulHigh, MulMid, Div, Mod, And, Or, Xor, Shl, Shr };

// What an operator gives in the language: both operands and the result are
// 16-bit values; a divisor of 0 gives the division routine's answers.
long ApplyOperator(Op op, long a, long b);
// An operator between constants computed exactly, as a LONG takes them: the
// operands and the result signed 32-bit values, sums, differences and
// products wrapping, / and // truncating toward 0 (no divisor is 0), ** and
// */ the product divided by 65536 and 256, >> copying the sign, a shift past
// 31 places giving 0.
long ApplyExactOperator(Op op, long a, long b);

// Function words in expressions.
// The one-wire bus: OWOUT writes to it, OREAD reads it (random_values.h).
inline constexpr const char* kOneWireReadPin = "PORTA.3";

// Oread: OREAD of the one-wire pin in mode 0 (pin_functions), whose device
// answers every read with the program's one_wire_answer.
enum class Fn { Abs, Dcd, Ncd, Sqr, Sin, Cos, Dig, Read, Cread, Lookup, Lookupl, Lookdown, Lookdownl, Eread, Oread };

struct Expr;
struct TableEntry;

enum class Rel { Eq, Ne, Lt, Gt, Le, Ge };
// What a relation gives between two values, and how a program writes it.
bool Compare(Rel rel, long a, long b);
const char* RelText(Rel rel);

struct Expr {
  enum class Type { Const, Ref, Elem, Unary, Binary, MinMax, Func };
  Type type = Type::Const;
  long value = 0;    // Const: the number as written (without its sign)
  char sign = 0;     // Const and Unary: '-' or '~' (0: none)
  // Const with a sign beside a variable in a relation: 0, or the form of the
  // SYMBOL or CON that names it in its place (NamedConstantName).
  char named_form = 0;
  // Const: a named constant of the program (Program::constants) standing for
  // the number, written by its name: `value` and `sign` are its value's
  // magnitude and sign, or for a name of a positive value the sign before it.
  int named = -1;
  int var = -1;      // Ref, Elem, Unary: the variable
  // Ref and Unary: a part of the variable (as Var's fields of an alias).
  std::string suffix;
  int offset = 0, width = 0, bit = -1;
  // Elem: a byte index variable, or -1 for `index`; an index that is
  // computed is the one kid instead (index_var -1).
  int index_var = -1;
  long index = 0;
  Op op = Op::Add;
  char word = 'N';   // MinMax: 'N' MIN, 'X' MAX, 'R' REV, 'D' DIG
  Fn fn = Fn::Abs;   // Func
  bool has_arg = true;  // Func READ: with an index
  int table = -1;       // Func CREAD: the CDATA table
  std::vector<TableEntry> entries;  // Func LOOKUP family
  Rel rel = Rel::Eq;    // Func LOOKDOWNL
  bool has_rel = false;
  std::vector<Expr> kids;  // Binary, MinMax: left, right; Func: the arguments; Elem: a computed index
};

// One entry of a LOOKUP family table, or an item of a DATA or CDATA list.
struct TableEntry {
  long value = 0;   // a constant or a character's code
  int var = -1;     // LOOKUPL and LOOKDOWNL: a variable whose value is taken
  bool quoted = false;  // a character written in a quoted text
  std::vector<Expr> constant = {};  // DATA: a signed number or a constant expression in place of `value`
};

// a <op> b.
Expr Binary(Op op, Expr a, Expr b);
// a MIN b ('N'), a MAX b ('X'), a REV b ('R') or a DIG b ('D').
Expr WordOperation(char word, Expr a, Expr b);

struct Relation {
  Expr left, right;
  Rel rel = Rel::Eq;
};

// OR of AND chains.
struct Condition {
  std::vector<std::vector<Relation>> any;
};

// The destination of an assignment: a variable (or a part of one) or an
// array element.
struct Dest {
  int var = -1;
  int index_var = -1;
  long index = 0;
  std::optional<Expr> index_expr;  // a computed index (index_var -1)
  std::string suffix;
  int offset = 0, width = 0, bit = -1;
};

// An item of an output statement (random_output.h).
struct OutputItem {
  enum class Kind { Text, Value, Dec, Hex, Bin, Hash, Rep, Str };
  Kind kind = Kind::Text;
  int count = 0;        // Dec, Hex, Bin: the digit count (0: none); Rep: the count; Str: elements (0: all)
  bool prefix = false;  // Hex, Bin: IHEX, IBIN
  std::string text;     // Text; Rep: a quoted character (empty: the value's); Hash: "#" or "@"
  Expr value;           // Value, Dec, Hex, Bin, Hash; Rep's character
  int var = -1;         // Str: the array
};

struct Stmt {
  enum class Type { Assign, If, While, Repeat, For, Gosub, IncDec, Read, Restore, Branch, Output, Takes };
  Type type = Type::Assign;
  // Assign, IncDec, Read: the destination.
  Dest dest;
  Expr value;      // Assign; Restore and Branch: the index
  bool has_value = false;  // Restore: with an index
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
  bool dec = false;    // IncDec: DEC
  bool long_word = false;  // IncDec: INCREMENT/DECREMENT; Branch: BRANCHL
  // Branch: the list, each a place in `blocks`; each block (a label and
  // its statements, then a jump back behind the BRANCH) lies in code page
  // `pages[k]`.
  std::vector<int> targets;
  std::vector<std::vector<Stmt>> blocks;
  std::vector<int> pages;
  std::vector<OutputItem> items;  // Output
  int channel = -1;  // Output: its OutputChannel where it is not the program's (a handler's)
  // Takes (random_values.h): its TakesKind and values; `dest` and `start`
  // the destination and address of its read back.
  int takes = 0;
  std::vector<Expr> values;
};

// Statements a handler runs at a place of its body, reached from inline
// assembler or through a macro (random_interrupts.h).
struct HandlerCall {
  int form = 0;    // how the handler reaches them (random_interrupts.cpp)
  size_t at = 0;   // statements of the body before them
  std::vector<Stmt> body;
  bool used = true;  // false: a macro's call the handler does not make (the macro and its subroutine are written)
};

// An interrupt handler (random_interrupts.h): statements on variables of its
// own, which it sets to their starting values at the start of every pass.
struct Handler {
  bool low = false;         // the 16-bit core's low-priority handler
  std::vector<Stmt> body;
  std::vector<int> vars;    // its own variables
  int count = -1;           // a word counting its passes
  uint32_t max_gap = 100;   // the line fires 1 to max_gap cycles after the last pass
  uint64_t seed = 1;        // of the line's instants
  bool context_save = false;  // 14-bit core: DECLARE AUTO_CONTEXT_SAVE = 0 and CONTEXT SAVE
  std::vector<HandlerCall> calls;
  int output_channel = -1;  // the OutputChannel of its output statements; -1 none
  bool print_mark = false;  // PRINTs a mark AT a place that moves with its passes
  // READs one DATA entry a pass into `read_value`, adds it to `read_sum` and
  // counts the entries in `read_place` (RESTORE at the table's end); these
  // keep their values from pass to pass.
  int read_value = -1, read_sum = -1, read_place = -1;
  bool polled = false;      // ON INTERRUPT: run by the poll, ends with RESUME
  int intcon = 0;           // what it does to INTCON (random_interrupts.cpp); 0 nothing more
  bool quiet = false;       // no line raises it (a high-priority handler's INTCON form needs that)
  bool retfie = false;      // 14-bit core: RETFIE in place of CONTEXT RESTORE
  bool priorities = false;  // polled, 16-bit core: IPEN set, a line of each priority
  int fast_return = 0;      // 16-bit core, lone high-priority: retfie 1 on an '@' line (1) or in ASM (2)
  int last_bank = -1;       // a word placed in a bank after the first, which its last statement counts in
};

// The named constant a Const with a sign stands for, and the line that
// declares it: 'S' SYMBOL XKSN6 = 0 - 6, 'P' SYMBOL XKPN6 = (-6) (XKPC5 =
// (~5)), 'C' XKCN6 CON 0 - 6, 'Q' XKQN6 CON (-6); the name says the form and
// the value, so that the same name is always the same constant.
std::string NamedConstantName(const Expr& e);
std::string NamedConstantDeclaration(const Expr& e);
// A negative constant that fits a word, drawn with `pick` (0 .. n - 1):
// -n of 1 to 65535 or ~n of 0 to 65534, often small or a byte value, now
// and then named in one of the forms above.
Expr SignedWordConstant(const std::function<int(int)>& pick);
// A constant as SignedWordConstant makes it.
bool SignedWordConstantFits(const Expr& e);
// A constant declared with SYMBOL, CON or DIM.
struct NamedConstant {
  enum class Form { Symbol, Con, Dim };
  std::string name;
  Form form = Form::Symbol;
  long value = 0;  // its exact value, negative or wider than a word
};

// EEPROM or program memory the program writes, and the variables that read
// each of its units back (bytes, or the 14-bit core's program words) in
// order.
struct MemoryList {
  enum class Kind { Edata, Ewrite, Cwrite };
  Kind kind = Kind::Edata;
  long address = 0;
  std::vector<TableEntry> items;
  std::vector<int> checks;
};

// A CDATA table after the program's end, read with CREAD.
struct CdataTable {
  std::vector<TableEntry> items;  // values and characters of quoted texts
};

struct Program {
  std::string device;
  std::vector<Var> vars;
  std::vector<TableEntry> data;  // the DATA table, at the start of the program
  // Where a polled handler is: the table after ON INTERRUPT, as statements of
  // a few entries with comments, blank lines and labels between them, laid
  // out from this seed; 0 for the plain table.
  uint64_t data_layout = 0;
  std::vector<CdataTable> cdata;
  std::vector<NamedConstant> constants;
  std::vector<MemoryList> memory;
  std::vector<Stmt> main;
  std::vector<std::vector<Stmt>> subs;
  std::vector<Handler> handlers;
  int output_channel = -1;  // the output statements' OutputChannel; -1 none
  // Bytes of padding are added where its check runs until the RAM is used
  // to its last byte, and one byte more must be refused.
  bool fill_ram = false;
  // Where the bytes of padding are declared among the other declarations
  // (see FillerSlot); 0 for all after everything.
  uint64_t fill_seed = 0;
  // The written forms of its second rendering (random_written.h) and the
  // seed that places them; 0 for none.
  unsigned written_forms = 0;
  uint64_t written_seed = 0;
  // The seed that joins labels and tables of its lines after ':'
  // (random_labels.h); 0 for none.
  uint64_t label_joins = 0;
  // What the one-wire device on PORTA.3 answers every OREAD with
  // (pin_functions): -1 where there is none. 255 (the line left high) where
  // a handler's passes could stretch a read slot or OWOUT writes to it.
  int one_wire_answer = -1;
};

// Applies `fix` to every variable reference of the program (statements,
// aliases, handlers).
void RenumberVars(Program& p, const std::function<void(int&)>& fix);

// One generated program for the device (a model name of devices.md) and seed.
Program Generate(const std::string& device, uint64_t seed, const Features& features);
// The BASIC source.
std::vector<std::string> Render(const Program& p);
// Every checked variable's value at the end (array elements as NAME#i), or
// nullopt when the model gives up (a loop that would not end, an index out
// of range, a READ past the table).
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

// "RAM" or "program memory" when the build failed because the program is
// larger than the device, else "".
std::string TooLargeFor(const KitRun& build);

// Builds, runs and compares one program. A program that does not fit the
// device (RAM or program memory) is skipped.
Verdict Check(KitTest& test, const Program& p);

// A smaller program that disagrees as `p` does (the same kind and class);
// `p` itself when nothing smaller does. At most `max_checks` builds.
Program Shrink(KitTest& test, const Program& p, const Features& f, int max_checks = 400);

// The switches of the forms of constants a program has (wide_constant_relations,
// constant_word_operators, cdata_constant_expressions, named_constant_items,
// eeprom_writes, code_writes, named_constant_output, wide_dig).
std::set<std::string> ConstantFormsOf(const Program& p);

// The bytes a DATA table holds, in the order READ takes them.
std::vector<long> DataTableBytes(const std::vector<TableEntry>& items);

// An expression as a program writes it, and the kind of value a variable
// reference (or a part of one) gives: for the output statements.
std::string RenderValue(const Program& p, const Expr& e);
VarKind ReferenceKind(const Program& p, const Expr& e);

// The devices the hunt runs on, one of each core and bank layout.
const std::vector<std::string>& HuntDevices();

// A BASIC file (a program the hunt wrote, say) read as the compiler reads
// it, its lines ending in CR LF, LF or CR: all its lines, and its program
// without the comment lines the hunt writes around it. Nullopt when it
// cannot be read.
struct HuntFile {
  std::vector<std::string> lines;
  std::vector<std::string> source;
};
std::optional<HuntFile> ReadHuntFile(const std::filesystem::path& file);

}  // namespace hunt
