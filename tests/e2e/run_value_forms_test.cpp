// Every statement that takes a value, fed every form of a value (value_forms.h):
// a number, a named constant (SYMBOL, CON, DIM), '-' and '~' before a
// number and before each name, negative constants (named, past a byte,
// wider than a word), a constant wider than a word, constant expressions, a
// lone MIN, MAX, REV and DIG, functions, variables and array elements (by a
// number and by a variable).
// Each row is compiled by the kit and run on the simulated chip of each
// core; what the statement did with the value (the pin it drove, the byte it
// stored or wrote, the pulse it gave, the passes it counted, the text it
// sent) is compared with what the BASIC means, worked out here from the
// form's value:
// - where a statement takes a byte, it takes the value's low byte (-250 and
//   ~249 are 6, 0 - 250 is the word 65286 and so 6, 65542 is 6), where it
//   takes a word its low word (-65530 is 6);
// - a sign before a name works on the name's value as before a number;
// - a pin is a number of 0 to 15, written without a sign: a signed, a
//   negative or a larger pin is refused at its line ("PIN number must be 0
//   to 15"); a variable or a value worked out is the pin at run time where
//   the statement takes one;
// - a relation (a FOR's end, an IF) takes a negative constant that fits a
//   word as the variable holds it, a constant expression as the word it
//   makes and a constant wider than a word as its exact value.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/value_forms.h"
#include "tests/sim/bus_devices.h"
#include "tests/sim/serial_line.h"
#include "tests/sim/text_devices.h"

namespace {

using namespace value_forms;

const char* const k12 = "1QP16";
const char* const k14 = "1QC03";
const char* const k16 = "1QD04";
const std::vector<std::string> kAllCores = {k12, k14, k16};

std::string Num(long v) { return std::to_string(v); }

// A statement's text with the value in its slot, "{}".
std::string Slot(std::string text, const std::string& value) {
  text.replace(text.find("{}"), 2, value);
  return text;
}

std::string Refused(const std::string& message) { return "refused: " + message; }

// What a statement that reads one operand where a form has more finds left
// over: the text after the form's first word ("MIN 6" of "QH MIN 6", "[1]"
// of "QA[1]").
std::string Unexpected(const FormValue& v) {
  const size_t end = v.text.find_first_of(" [");
  std::string rest = v.text.substr(end);
  if (rest[0] == ' ') rest.erase(0, 1);
  return Refused("Unexpected '" + rest + "' after the statement");
}

// A function word where a statement reads one operand is taken for a name.
std::string NotDefined(const std::string& word) { return Refused(" Variable ' " + word + " ' not defined"); }

bool IsFunction(const FormValue& v, const std::string& word) { return v.text.rfind(word + " ", 0) == 0; }

const char* const kPinRange = "PIN number must be 0 to 15";
const char* const kPinExpression = "Expressions not supported as a PIN declaration";
const char* const kPinArray = "Arrays not allowed as a PIN declaration";

// The reading of a pin: its port and bit as PortChanges names it.
std::string PinName(long pin) { return (pin < 8 ? "B" : "A") + Num(pin < 8 ? pin : pin - 8); }

// How a pin statement takes the forms: a number or a name of 0 to 15 is the
// pin, a sign, a negative value or a larger one is refused; a variable, and
// a value worked out where the statement takes one, is the pin at run time.
// `reading` gives what the statement does to the pin.
struct PinRule {
  bool worked = true;  // takes a value worked out (else: refused, kind 12)
  std::string array_message = kPinArray;
  bool one_operand = false;  // reads one operand and refuses what follows it (TOGGLE)
};

std::string ExpectPin(const FormValue& v, const PinRule& rule, const std::function<std::string(long)>& reading) {
  switch (v.shape) {
    case Shape::Number:
    case Shape::Name:
      return v.exact >= 0 && v.exact <= 15 ? reading(v.exact) : Refused(kPinRange);
    case Shape::SignedNumber:
    case Shape::SignedName:
    case Shape::NegativeName: return Refused(kPinRange);
    case Shape::Expression:
      if (rule.one_operand) return Unexpected(v);
      if (!rule.worked) return Refused(kPinExpression);
      return v.exact >= 0 && v.exact <= 15 ? reading(v.exact) : Refused(kPinRange);
    case Shape::Worked:
      if (rule.one_operand) return IsFunction(v, "LOOKUPL") ? NotDefined("LOOKUPL") : Unexpected(v);
      return rule.worked ? reading(v.exact & 0xFF) : Refused(kPinExpression);
    case Shape::ByteVariable:
    case Shape::WordVariable: return reading(v.exact & 0xFF);
    case Shape::Element: return Refused(rule.array_message);
  }
  return "";
}

// ---- the cases awaiting their mends ---------------------------------------------

// Cases that fail while their fault is being mended. An entry names rows,
// forms and devices ("*" for any, '|' between names); every case it names
// must fail, and every failing case must be named: take each out as its
// mend lands.
const std::vector<AwaitingMend> kAwaitingMend = {};

class ValueFormsTest : public ProgramTest {
 protected:
  void Check(const Row& row) {
    for (const std::string& device : row.cores) {
      const std::vector<FrameReading> readings = ReadRow(*this, row, device);
      CheckRow(row, device, readings, kAwaitingMend);
    }
  }
};

// ---- pins -------------------------------------------------------------------------

Row PinRow(const std::string& word, const std::string& prologue, const PinRule& rule,
           const std::function<std::string(long)>& reading) {
  Row row;
  row.name = word + " pin";
  row.scale = Scale::Pin;
  row.value = 6;
  row.cores = kAllCores;
  row.prologue = {prologue + " PORTB", prologue + " PORTA"};
  row.frame = [word](const std::string& v, const std::string&) { return Lines{word + " " + v}; };
  row.expect = [rule, reading](const FormValue& v, const std::string&) { return ExpectPin(v, rule, reading); };
  row.observe = [](const Window& w) { return w.PortChanges(); };
  return row;
}

TEST_F(ValueFormsTest, PinStatements) {
  Check(PinRow("HIGH", "LOW", {}, [](long pin) { return PinName(pin) + ":1o"; }));
  Check(PinRow("LOW", "HIGH", {}, [](long pin) { return PinName(pin) + ":0o"; }));
  Check(PinRow("TOGGLE", "LOW", {false, "ARRAY variables not supported in TOGGLE", true},
               [](long pin) { return PinName(pin) + ":1o"; }));
  Check(PinRow("INPUT", "LOW", {false}, [](long pin) { return PinName(pin) + ":0i"; }));
  Check(PinRow("OUTPUT", "INPUT", {false}, [](long pin) { return PinName(pin) + ":0o"; }));
}

// ---- assignment, loops and conditions ----------------------------------------

// A statement's reading of a variable: "QO 6".
std::string ReadByte(const Window& w, const std::string& name) { return name + " " + Num(w.Byte(name)); }
std::string ReadWord(const Window& w, const std::string& name) { return name + " " + Num(w.Word(name)); }

Row ValueRow(const std::string& name, Scale scale, long value, const std::vector<std::string>& cores) {
  Row row;
  row.name = name;
  row.scale = scale;
  row.value = value;
  row.cores = cores;
  return row;
}

TEST_F(ValueFormsTest, Assignments) {
  Row byte = ValueRow("byte = value", Scale::Byte, 6, kAllCores);
  byte.declarations = {"DIM QO AS BYTE"};
  byte.frame = [](const std::string& v, const std::string&) { return Lines{"QO = " + v}; };
  byte.expect = [](const FormValue& v, const std::string&) { return "QO " + Num(LowByte(v)); };
  byte.observe = [](const Window& w) { return ReadByte(w, "QO"); };
  Check(byte);
  Row word = ValueRow("word = value", Scale::Word, 6, kAllCores);
  word.declarations = {"DIM QO AS WORD"};
  word.frame = byte.frame;
  word.expect = [](const FormValue& v, const std::string&) { return "QO " + Num(LowWord(v)); };
  word.observe = [](const Window& w) { return ReadWord(w, "QO"); };
  Check(word);
}

// The value a relation compares a variable of the width with: a negative
// constant that fits a word as the variable holds it, any other constant its
// exact value (a constant expression the word it makes), a value worked out
// or read its word.
long RelationValue(const FormValue& v, bool byte) {
  if (IsSigned(v) && v.written <= 65535) return byte ? LowByte(v) : LowWord(v);
  return v.exact;
}

// The passes of FOR from `start` to `end` (compared as signed 32-bit
// values) with the step 1 over a variable of the width: the loop ends after
// the pass that the step carries out of the width.
long ForPasses(long start, long end, bool byte) {
  const long top = byte ? 255 : 65535;
  if (start > end) return 0;
  return std::min(end, top) - start + 1;
}

// FOR QC = start TO end: the passes it ran and the value it started at.
Lines CountedLoop(const std::string& head) {
  return {"QP = 0", "QF = 9999", head, "IF QP = 0 THEN", "QF = QC", "ENDIF", "QP = QP + 1", "NEXT QC"};
}

std::string LoopReading(long passes, long first) { return "passes " + Num(passes) + " first " + Num(first); }

TEST_F(ValueFormsTest, ForStartAndEnd) {
  for (const bool byte : {true, false}) {
    const std::string counter = byte ? "byte" : "word";
    const Lines declarations = {"DIM QC AS " + std::string(byte ? "BYTE" : "WORD"), "DIM QP AS WORD",
                                "DIM QF AS WORD"};
    auto observe = [](const Window& w) { return LoopReading(w.Word("QP"), w.Word("QF")); };
    // FOR takes its start as an assignment does.
    Row start = ValueRow("FOR " + counter + " = value TO 8", byte ? Scale::Byte : Scale::Word, 6, kAllCores);
    start.declarations = declarations;
    start.frame = [](const std::string& v, const std::string&) { return CountedLoop("FOR QC = " + v + " TO 8"); };
    start.expect = [byte](const FormValue& v, const std::string&) {
      const long first = byte ? LowByte(v) : LowWord(v);
      const long passes = ForPasses(first, 8, byte);
      return LoopReading(passes, passes ? first : 9999);
    };
    start.observe = observe;
    Check(start);
    // And compares its variable with its end as a relation does.
    Row end = ValueRow("FOR " + counter + " = 4 TO value", byte ? Scale::Byte : Scale::Word, 6, kAllCores);
    end.declarations = declarations;
    end.frame = [](const std::string& v, const std::string&) { return CountedLoop("FOR QC = 4 TO " + v); };
    end.expect = [byte](const FormValue& v, const std::string&) {
      // The end is a single operand: a constant, a variable or an element.
      if (v.shape == Shape::Expression || IsFunction(v, "ABS") || IsFunction(v, "LOOKUPL"))
        return Refused("Only a single variable definition allowed after 'TO'");
      if (v.shape == Shape::Worked || v.shape == Shape::Element) return Unexpected(v);
      const long passes = ForPasses(4, RelationValue(v, byte), byte);
      return LoopReading(passes, passes ? 4 : 9999);
    };
    end.observe = observe;
    Check(end);
  }
}

// STEP takes a '-' before its value as the loop's direction and the value
// after it as the step; any other value steps up by its word (a constant
// wider than a word by its value, which ends the loop after its pass).
long StepPasses(const FormValue& v, long from, long to) {
  const bool falling = v.text[0] == '-';
  const long step = falling ? -v.exact : (IsConstant(v) && !IsSigned(v) ? v.exact : LowWord(v));
  long passes = 0;
  for (long c = from; falling ? c >= to : c <= to;) {
    ++passes;
    const long next = falling ? c - step : c + step;
    if (next > 65535 || next < 0) break;
    c = next;
  }
  return passes;
}

TEST_F(ValueFormsTest, ForStep) {
  for (const auto& [from, to] : {std::pair<long, long>{2, 20}, {20, 2}}) {
    const std::string head = "FOR QC = " + Num(from) + " TO " + Num(to) + " STEP ";
    Row row = ValueRow("FOR word = " + Num(from) + " TO " + Num(to) + " STEP value", Scale::Pin, 6, kAllCores);
    row.declarations = {"DIM QC AS WORD", "DIM QP AS WORD", "DIM QF AS WORD"};
    row.frame = [head](const std::string& v, const std::string&) { return CountedLoop(head + v); };
    row.expect = [from = from, to = to](const FormValue& v, const std::string&) {
      // The step is a single operand: a constant or a variable.
      if (IsFunction(v, "LOOKUPL")) return NotDefined("LOOKUPL");
      if (v.shape == Shape::Expression || v.shape == Shape::Worked || v.shape == Shape::Element) return Unexpected(v);
      const long passes = StepPasses(v, from, to);
      return LoopReading(passes, passes ? from : 9999);
    };
    row.observe = [](const Window& w) { return LoopReading(w.Word("QP"), w.Word("QF")); };
    Check(row);
  }
}

TEST_F(ValueFormsTest, Conditions) {
  for (const bool byte : {true, false}) {
    for (const std::string head : {"IF QV = {} THEN", "WHILE QV = {} AND QO = 0", "UNTIL QV = {} OR QO = 2"}) {
      const std::string word = head.substr(0, head.find(' '));
      Row row = ValueRow(word + " " + (byte ? "byte" : "word") + " = value", byte ? Scale::Byte : Scale::Word, 6,
                         kAllCores);
      row.declarations = {"DIM QV AS " + std::string(byte ? "BYTE" : "WORD"), "DIM QO AS BYTE"};
      row.setup = {"QV = 6"};
      row.frame = [head, word](const std::string& v, const std::string&) {
        const std::string line = Slot(head, v);
        if (word == "IF") return Lines{"QO = 0", line, "QO = 1", "ENDIF"};
        if (word == "WHILE") return Lines{"QO = 0", line, "QO = 1", "WEND"};
        // The loop's body runs once; the condition decides whether it runs again.
        return Lines{"QO = 0", "REPEAT", "QO = QO + 1", line};
      };
      row.expect = [byte, word](const FormValue& v, const std::string&) {
        const bool holds = RelationValue(v, byte) == 6;
        if (word == "UNTIL") return std::string("QO ") + (holds ? "1" : "2");
        return std::string("QO ") + (holds ? "1" : "0");
      };
      row.observe = [](const Window& w) { return ReadByte(w, "QO"); };
      Check(row);
    }
  }
}

// ---- jump lists and tables ------------------------------------------------------------

const std::vector<std::string> kCores14And16 = {k14, k16};

// "[P0, P1, ... P<n-1>]".
std::string LabelList(const std::string& prefix, int n) {
  std::string list;
  for (int k = 0; k < n; ++k) list += (k ? ", " : "") + prefix + Num(k);
  return "[" + list + "]";
}

std::string NumberList(long first, int n) {
  std::string list;
  for (int k = 0; k < n; ++k) list += (k ? ", " : "") + Num(first + k);
  return "[" + list + "]";
}

// A byte operand that takes a constant in the width it is written in, as a
// variable of that width holding it would be: -6 is the byte 250, -300 the
// word 65236 and 70000 itself. `byte` is what any other form gives.
long InWrittenWidth(const FormValue& v, long byte) {
  if (!IsConstant(v) || v.shape == Shape::Expression) return byte;
  if (v.written <= 255) return LowByte(v);
  if (v.written <= 65535) return LowWord(v);
  return v.exact;
}

// BRANCH and BRANCHL jump to the label at the index; past the list they go on
// after the statement.
TEST_F(ValueFormsTest, BranchIndex) {
  for (const std::string word : {"BRANCH", "BRANCHL"}) {
    Row row = ValueRow(word + " index", Scale::Byte, 6, kAllCores);
    row.declarations = {"DIM QO AS BYTE"};
    row.frame = [word](const std::string& v, const std::string& tag) {
      const std::string prefix = "B" + tag + "L";
      Lines lines = {"QO = 99", word + " " + v + ", " + LabelList(prefix, 10), "GOTO " + prefix + "X"};
      for (int k = 0; k < 10; ++k) lines.insert(lines.end(), {prefix + Num(k) + ":", "QO = " + Num(k), "GOTO " + prefix + "X"});
      lines.push_back(prefix + "X:");
      return lines;
    };
    row.expect = [word](const FormValue& v, const std::string&) {
      if (v.shape == Shape::Element) return Refused("ARRAY variables not supported in " + word);
      const long index = InWrittenWidth(v, LowByte(v));
      return "QO " + Num(index >= 0 && index < 10 ? index : 99);
    };
    row.observe = [](const Window& w) { return ReadByte(w, "QO"); };
    Check(row);
  }
}

// The index of LOOKUP and LOOKUPL and LOOKDOWN's search value are bytes (a
// constant in the width it is written in), LOOKDOWNL's search value a word; a table that finds nothing leaves the
// target as it was.
TEST_F(ValueFormsTest, TableIndexAndSearch) {
  struct Table {
    std::string name, statement;  // {} the value
    Scale scale;
    std::function<long(long)> find;  // the target for the value, -1 none
  };
  const std::vector<long> bytes = {1, 2, 3, 4, 5, 6, 7, 250, 212, 0};
  const std::vector<long> words = {1, 65286, 6, 65530, 250, 70};
  const std::vector<Table> tables = {
      {"LOOKUP index", "LOOKUP {}, " + NumberList(10, 10) + ", QO", Scale::Byte,
       [](long x) { return x < 10 ? 10 + x : -1; }},
      {"LOOKUPL index", "LOOKUPL {}, " + NumberList(1000, 10) + ", QO", Scale::Byte,
       [](long x) { return x < 10 ? 1000 + x : -1; }},
      {"LOOKDOWN value", "LOOKDOWN {}, [1, 2, 3, 4, 5, 6, 7, 250, 212, 0], QO", Scale::Byte,
       [bytes](long x) {
         const auto at = std::find(bytes.begin(), bytes.end(), x);
         return at == bytes.end() ? -1L : static_cast<long>(at - bytes.begin());
       }},
      {"LOOKDOWNL value", "LOOKDOWNL {}, [1, 65286, 6, 65530, 250, 70], QO", Scale::Word,
       [words](long x) {
         const auto at = std::find(words.begin(), words.end(), x);
         return at == words.end() ? -1L : static_cast<long>(at - words.begin());
       }},
  };
  for (const Table& table : tables) {
    Row row = ValueRow(table.name, table.scale, 6, kAllCores);
    row.declarations = {"DIM QO AS WORD"};
    row.frame = [table](const std::string& v, const std::string&) {
      return Lines{"QO = 9999", Slot(table.statement, v)};
    };
    row.expect = [table](const FormValue& v, const std::string&) {
      const long found = table.find(table.scale == Scale::Word ? LowWord(v) : InWrittenWidth(v, LowByte(v)));
      return "QO " + Num(found < 0 ? 9999 : found);
    };
    row.observe = [](const Window& w) { return ReadWord(w, "QO"); };
    Check(row);
  }
}

// A LOOKUP or LOOKDOWN entry is a constant byte: one that fits a byte, a sign
// aside, is its low byte, a larger one is refused. A LOOKUPL or LOOKDOWNL
// entry is a word, a constant's low word or a variable's value.
TEST_F(ValueFormsTest, TableEntries) {
  struct Table {
    std::string name, statement;
    Scale scale;
    const char* only_constants;  // the message for a value that is not a constant; nullptr: any operand
  };
  const std::vector<Table> tables = {
      {"LOOKUP entry", "LOOKUP 1, [99, {}], QO", Scale::Byte, "Only Constant values allowed in LOOKUP table"},
      {"LOOKUPL entry", "LOOKUPL 1, [99, {}], QO", Scale::Word, nullptr},
      {"LOOKDOWN entry", "LOOKDOWN 6, [99, {}], QO", Scale::Byte, "Only Constant values allowed in LOOKDOWN table"},
      {"LOOKDOWNL entry", "LOOKDOWNL 6, [99, {}], QO", Scale::Word, nullptr},
  };
  for (const Table& table : tables) {
    Row row = ValueRow(table.name, table.scale, 6, kAllCores);
    row.declarations = {"DIM QO AS WORD"};
    row.frame = [table](const std::string& v, const std::string&) {
      return Lines{"QO = 9999", Slot(table.statement, v)};
    };
    const bool lookup = table.name.find("UP") != std::string::npos;
    row.expect = [table, lookup](const FormValue& v, const std::string&) {
      if (IsFunction(v, "LOOKUPL")) return NotDefined("LOOKUPL");
      if (table.only_constants && !IsConstant(v)) return Refused(table.only_constants);
      if (v.shape == Shape::Expression || v.shape == Shape::Worked) return Refused("Comma missing");
      if (v.shape == Shape::Element) {
        return Refused(std::string("Only constants and BYTE, WORD or BIT variables allowed in ") +
                       (lookup ? "LOOKUPL" : "LOOKDOWNL") + " table");
      }
      if (table.scale == Scale::Byte && v.written > 255) {
        const std::string word = lookup ? "LOOKUP" : "LOOKDOWN";
        return Refused(word + " table values must be 0 to 255; use " + word + "L");
      }
      const long entry = table.scale == Scale::Word ? LowWord(v) : LowByte(v);
      if (lookup) return "QO " + Num(entry);
      return "QO " + Num(entry == 6 ? 1 : 9999);
    };
    row.observe = [](const Window& w) { return ReadWord(w, "QO"); };
    Check(row);
  }
}

// ---- DATA, EEPROM and program memory -------------------------------------------

// The bytes an item takes where its width decides how many: a number the
// width it is written in, a name the width of its value written out (below
// 256 one byte, else the two of its low word); a constant expression as
// its value says, or always a word (`expression_word`); a value worked out a
// word, a variable its own width, an element a byte. Low byte first
// (`low_first`, the DATA table) or high byte first.
std::vector<long> ItemBytes(const FormValue& v, bool low_first, bool expression_word) {
  bool two = false;
  switch (v.shape) {
    case Shape::Number:
    case Shape::Name: two = v.exact > 255; break;
    case Shape::SignedNumber:
    case Shape::SignedName:
    case Shape::NegativeName: two = v.written > 255; break;
    case Shape::Expression: two = expression_word || v.exact > 255; break;
    case Shape::Worked:
    case Shape::WordVariable: two = true; break;
    case Shape::ByteVariable:
    case Shape::Element: two = false; break;
  }
  if (!two) return {LowByte(v)};
  const long word = LowWord(v);
  return low_first ? std::vector<long>{word & 0xFF, word >> 8} : std::vector<long>{word >> 8, word & 0xFF};
}

// The first `n` of the item's bytes followed by the others.
std::string FirstBytes(std::vector<long> bytes, const std::vector<long>& after, size_t n) {
  bytes.insert(bytes.end(), after.begin(), after.end());
  std::string text;
  for (size_t i = 0; i < n; ++i) text += (i ? " " : "") + Num(i < bytes.size() ? bytes[i] : 0);
  return text;
}

// How a list of constants refuses a value that is not one: the word it
// reads first is no constant, or (a function word, or on the 16-bit core's
// DATA any name) the comma after it is missing.
std::string ConstantListRefusal(const FormValue& v, const std::string& message, bool names_are_addresses) {
  if (IsFunction(v, "LOOKUPL")) return NotDefined("LOOKUPL");
  const bool name = v.shape == Shape::Worked || v.shape == Shape::Element;
  if (IsFunction(v, "ABS") || (names_are_addresses && name)) return Refused("Comma missing");
  return Refused(message);
}

// A DATA item, read back entry by entry.
TEST_F(ValueFormsTest, DataItems) {
  Row row = ValueRow("DATA item", Scale::Byte, 6, kCores14And16);
  row.one_per_program = true;
  row.declarations = {"DIM QO1 AS BYTE", "DIM QO2 AS BYTE", "DIM QO3 AS BYTE"};
  row.head = [](const std::string& v, const std::string&) { return Lines{"DATA " + v + ", 77, 88"}; };
  row.frame = [](const std::string&, const std::string&) { return Lines{"RESTORE", "READ QO1", "READ QO2", "READ QO3"}; };
  row.expect = [](const FormValue& v, const std::string& device) {
    if (!IsConstant(v)) return ConstantListRefusal(v, "Only constant values allowed in a DATA statement", device == k16);
    return FirstBytes(ItemBytes(v, true, false), {77, 88}, 3);
  };
  // The 16-bit core's DATA takes any other name for its RAM address, as its
  // CDATA does: no value the test can know before the build.
  row.not_a_case = [](const FormValue& v, const std::string& device) -> std::string {
    const bool name = v.shape == Shape::ByteVariable || v.shape == Shape::WordVariable;
    return device == k16 && name ? "the 16-bit core's DATA takes a name for its RAM address" : "";
  };
  row.observe = [](const Window& w) {
    return Num(w.Byte("QO1")) + " " + Num(w.Byte("QO2")) + " " + Num(w.Byte("QO3"));
  };
  Check(row);
}

// Entry k of the DATA table of the index rows: no entry is another entry
// read at the wrong place plus a difference, nor one 256 places away.
long DataEntry(long k) { return ((100 + 3 * k) & 0xFF) ^ (k >= 256 ? 0xFF : 0); }

// READ's and RESTORE's index is a word: the table has entries past 256.
TEST_F(ValueFormsTest, DataIndex) {
  for (const std::string read : {"RESTORE {}|READ QO", "QO = READ {}"}) {
    const bool restore = read.rfind("RESTORE", 0) == 0;
    Row row = ValueRow(restore ? "RESTORE index" : "READ index", Scale::Word, 6, kCores14And16);
    row.declarations = {"DIM QO AS BYTE"};
    for (long k = 0; k < 270; k += 30) {
      std::string items;
      for (long i = k; i < k + 30 && i < 270; ++i) items += (i > k ? ", " : "") + Num(DataEntry(i));
      row.setup.push_back("DATA " + items);
    }
    row.prologue = {"RESTORE"};
    row.frame = [read](const std::string& v, const std::string&) {
      const std::string text = Slot(read, v);
      const size_t bar = text.find('|');
      if (bar == std::string::npos) return Lines{"QO = 0", text};
      return Lines{"QO = 0", text.substr(0, bar), text.substr(bar + 1)};
    };
    row.expect = [](const FormValue& v, const std::string&) {
      const long index = LowWord(v);
      return index < 270 ? "QO " + Num(DataEntry(index)) : std::string("QO past the table");
    };
    row.observe = [](const Window& w) { return ReadByte(w, "QO"); };
    Check(row);
  }
}

// The EEPROM's bytes from an address on.
std::string EepromBytes(const Window& w, size_t from, size_t n) {
  std::string text;
  for (size_t i = from; i < from + n; ++i) text += (i > from ? " " : "") + Num(i < w.after.eeprom.size() ? w.after.eeprom[i] : -1);
  return text;
}

// The addresses whose EEPROM byte changed within the frame.
std::string EepromWrites(const Window& w) {
  std::string text;
  for (size_t i = 0; i < w.after.eeprom.size() && i < w.before.eeprom.size(); ++i)
    if (w.after.eeprom[i] != w.before.eeprom[i]) text += (text.empty() ? "wrote " : " ") + Num(static_cast<long>(i));
  return text.empty() ? "no write" : text;
}

TEST_F(ValueFormsTest, EepromItems) {
  // EDATA fills the EEPROM from address 0, a value below 256 one byte, any
  // other two, high byte first.
  Row edata = ValueRow("EDATA item", Scale::Byte, 6, kCores14And16);
  edata.one_per_program = true;
  edata.head = [](const std::string& v, const std::string&) { return Lines{"EDATA " + v + ", 77, 88"}; };
  edata.frame = [](const std::string&, const std::string&) { return Lines{}; };
  edata.expect = [](const FormValue& v, const std::string&) {
    if (!IsConstant(v)) return ConstantListRefusal(v, "Only constant values allowed in an EDATA statement", false);
    return FirstBytes(ItemBytes(v, false, false), {77, 88}, 3);
  };
  edata.observe = [](const Window& w) { return EepromBytes(w, 0, 3); };
  Check(edata);
  // EWRITE writes its items from its address on: a constant expression or a
  // value worked out as a word, high byte first.
  Row item = ValueRow("EWRITE item", Scale::Byte, 6, kCores14And16);
  item.prologue = {"EWRITE 10, [0, 0, 0]"};
  item.frame = [](const std::string& v, const std::string&) { return Lines{"EWRITE 10, [" + v + ", 77]"}; };
  item.expect = [](const FormValue& v, const std::string&) { return FirstBytes(ItemBytes(v, false, true), {77}, 3); };
  item.observe = [](const Window& w) { return EepromBytes(w, 10, 3); };
  Check(item);
}

TEST_F(ValueFormsTest, EepromAddresses) {
  // A byte of its own for each frame, so that each write changes the
  // EEPROM wherever it goes.
  Row ewrite = ValueRow("EWRITE address", Scale::Word, 6, kCores14And16);
  ewrite.frame = [](const std::string& v, const std::string& tag) {
    return Lines{"EWRITE " + v + ", [" + Num(100 + std::stol(tag)) + "]"};
  };
  ewrite.expect = [](const FormValue& v, const std::string&) { return "wrote " + Num(LowWord(v) & 0xFF); };
  ewrite.observe = EepromWrites;
  Check(ewrite);
  // Each EEPROM byte holds its own address.
  Row eread = ValueRow("EREAD address", Scale::Word, 6, kCores14And16);
  eread.declarations = {"DIM QO AS BYTE"};
  for (int line = 0; line < 8; ++line) {
    std::string list;
    for (int k = 0; k < 32; ++k) list += (k ? ", " : "") + Num(line * 32 + k);
    eread.declarations.push_back("EDATA " + list);
  }
  eread.frame = [](const std::string& v, const std::string&) { return Lines{"QO = EREAD " + v}; };
  eread.expect = [](const FormValue& v, const std::string&) { return "QO " + Num(LowWord(v) & 0xFF); };
  eread.observe = [](const Window& w) { return ReadByte(w, "QO"); };
  Check(eread);
}

}  // namespace

namespace {

// ---- registers ----------------------------------------------------------------------

// POKE names its register by a name or an address (a variable's name is the
// variable); the value is a byte. PEEK reads the register it names.
TEST_F(ValueFormsTest, PokeAndPeek) {
  Row value = ValueRow("POKE value", Scale::Byte, 6, kAllCores);
  value.declarations = {"DIM QO AS BYTE"};
  value.frame = [](const std::string& v, const std::string&) { return Lines{"QO = 0", "POKE QO, " + v}; };
  value.expect = [](const FormValue& v, const std::string&) { return "QO " + Num(LowByte(v)); };
  value.observe = [](const Window& w) { return ReadByte(w, "QO"); };
  Check(value);

  // On the 12- and 14-bit cores register 6 is PORTB; on the 16-bit core
  // address 6 is RAM, held by an array placed there.
  // On the 12- and 14-bit cores PORTB answers to 6 in every bank (262 too).
  auto address_expect = [](const FormValue& v, const std::string& found, const std::string& variable,
                           const std::string& other, bool core16) -> std::string {
    if (v.shape == Shape::ByteVariable || v.shape == Shape::WordVariable) return variable;
    if (v.shape == Shape::Expression || v.shape == Shape::Worked || v.shape == Shape::Element) {
      return IsFunction(v, "LOOKUPL") ? NotDefined("LOOKUPL") : Refused("Comma missing");
    }
    return (core16 ? LowWord(v) : LowWord(v) & 0xFF) == 6 ? found : other;
  };
  Row poke12 = ValueRow("POKE register", Scale::Word, 6, {k12, k14});
  poke12.prologue = {"LOW PORTB", "QB = 6", "QW = 6"};
  poke12.frame = [](const std::string& v, const std::string&) { return Lines{"POKE " + v + ", 9"}; };
  poke12.expect = [address_expect](const FormValue& v, const std::string&) {
    return address_expect(v, "B0:1o B3:1o QB 6 QW 6",
                          v.shape == Shape::ByteVariable ? "no pin QB 9 QW 6" : "no pin QB 6 QW 9", "no pin QB 6 QW 6",
                          false);
  };
  poke12.observe = [](const Window& w) { return w.PortChanges() + " " + ReadByte(w, "QB") + " " + ReadWord(w, "QW"); };
  Check(poke12);
  Row poke16 = ValueRow("POKE register", Scale::Word, 6, {k16});
  poke16.declarations = {"DIM QK[10] AS BYTE AT 0"};
  poke16.prologue = {"QK[6] = 0", "QB = 6", "QW = 6"};
  poke16.frame = poke12.frame;
  poke16.expect = [address_expect](const FormValue& v, const std::string&) {
    return address_expect(v, "QK 9 QB 6 QW 6", v.shape == Shape::ByteVariable ? "QK 0 QB 9 QW 6" : "QK 0 QB 6 QW 9",
                          "QK 0 QB 6 QW 6", true);
  };
  poke16.observe = [](const Window& w) {
    return "QK " + Num(w.after.ram[6]) + " " + ReadByte(w, "QB") + " " + ReadWord(w, "QW");
  };
  Check(poke16);

  // A register at 262 on the 16-bit core holds 88.
  auto peek_expect = [](const FormValue& v, long found, bool core16) -> std::string {
    if (v.shape == Shape::ByteVariable || v.shape == Shape::WordVariable) return "QO 6";
    if (IsFunction(v, "LOOKUPL")) return NotDefined("LOOKUPL");
    if (v.shape == Shape::Expression || v.shape == Shape::Worked || v.shape == Shape::Element) return Unexpected(v);
    const long at = core16 ? LowWord(v) : LowWord(v) & 0xFF;
    return at == 6 ? "QO " + Num(found) : at == 262 ? std::string("QO 88") : "QO other " + Num(at);
  };
  Row peek12 = ValueRow("PEEK register", Scale::Word, 6, {k12, k14});
  peek12.declarations = {"DIM QO AS BYTE"};
  peek12.setup = {"LOW PORTB", "PORTB = 165"};
  peek12.frame = [](const std::string& v, const std::string&) { return Lines{"QO = 0", "QO = PEEK " + v}; };
  peek12.expect = [peek_expect](const FormValue& v, const std::string&) { return peek_expect(v, 165, false); };
  peek12.observe = [](const Window& w) { return ReadByte(w, "QO"); };
  Check(peek12);
  Row peek16 = ValueRow("PEEK register", Scale::Word, 6, {k16});
  peek16.declarations = {"DIM QO AS BYTE", "DIM QK[10] AS BYTE AT 0", "DIM QK2 AS BYTE AT 262"};
  peek16.setup = {"QK[6] = 77", "QK2 = 88"};
  peek16.frame = peek12.frame;
  peek16.expect = [peek_expect](const FormValue& v, const std::string&) { return peek_expect(v, 77, true); };
  peek16.observe = peek12.observe;
  Check(peek16);
}

// ---- times --------------------------------------------------------------------------

// A statement between HIGH and LOW of a pin no other statement uses: the
// pulse lasts its time. At 4 MHz a cycle is a microsecond.
Row TimedRow(const std::string& name, const std::string& statement, long value, long cycles_per_unit,
             const std::vector<std::string>& cores) {
  Row row = ValueRow(name, Scale::Word, value, cores);
  row.frame = [statement](const std::string& v, const std::string&) {
    return Lines{"HIGH PORTB.3", Slot(statement, v), "LOW PORTB.3"};
  };
  row.expect = [cycles_per_unit](const FormValue& v, const std::string&) {
    return "pulse " + Num(LowWord(v) * cycles_per_unit);
  };
  row.observe = [](const Window& w) {
    const std::vector<long> pulses = w.HighPulses('B', 3);
    return pulses.size() == 1 ? "pulse " + Num(pulses[0]) : Num(static_cast<long>(pulses.size())) + " pulses";
  };
  // The value worked out before the delay starts adds its time (DIG's
  // divisions more than a thousand cycles).
  row.tolerance = [](long expected) { return expected * 3 / 100 + 1500; };
  return row;
}

TEST_F(ValueFormsTest, Delays) {
  Check(TimedRow("PAUSEUS count", "PAUSEUS {}", 5000, 1, kAllCores));
  Check(TimedRow("DELAYUS count", "DELAYUS {}", 5000, 1, kAllCores));
  Check(TimedRow("PAUSE count", "PAUSE {}", 3, 1000, kAllCores));
  Check(TimedRow("DELAYMS count", "DELAYMS {}", 3, 1000, kAllCores));
}

// The pulse of PULSOUT and SERVO is its whole purpose: it lasts the width to
// the cycle (a count of PULSOUT is 10 cycles, of SERVO one), however the
// width is worked out, down to the `least` cycles its loop takes however
// short the width. A pin statement before it makes the pin an output.
Row PulseRow(const std::string& name, const std::string& statement, long value, long cycles_per_unit,
             long tolerance, long least) {
  Row row = ValueRow(name, Scale::Word, value, kAllCores);
  row.setup = {"LOW PORTB.3"};
  row.frame = [statement](const std::string& v, const std::string&) {
    return Lines{Slot(statement, v)};
  };
  row.expect = [cycles_per_unit](const FormValue& v, const std::string&) {
    return "pulse " + Num(LowWord(v) * cycles_per_unit);
  };
  row.observe = [](const Window& w) {
    const std::vector<long> pulses = w.HighPulses('B', 3);
    return pulses.size() == 1 ? "pulse " + Num(pulses[0]) : Num(static_cast<long>(pulses.size())) + " pulses";
  };
  row.tolerance = [tolerance](long) { return tolerance; };
  row.not_a_case = [cycles_per_unit, least](const FormValue& v, const std::string&) -> std::string {
    return LowWord(v) * cycles_per_unit >= least ? "" : "shorter than the loop";
  };
  return row;
}

TEST_F(ValueFormsTest, Pulses) {
  Check(PulseRow("PULSOUT period", "PULSOUT PORTB.3, {}", 120, 10, 4, 0));
  // A width in a variable takes a few cycles more to load than a number;
  // the lone DIG's width of 9 is shorter than the loop.
  Check(PulseRow("SERVO width", "SERVO PORTB.3, {}", 1200, 1, 6, 40));
  // PWM: the pin is high duty / 256 of each cycle's 256 steps of 17 cycles.
  Row duty = ValueRow("PWM duty", Scale::Byte, 100, kAllCores);
  duty.frame = [](const std::string& v, const std::string&) { return Lines{"PWM PORTB.3, " + v + ", 2"}; };
  duty.expect = [](const FormValue& v, const std::string&) { return "high " + Num(LowByte(v) * 2 * 17); };
  duty.observe = [](const Window& w) {
    long high = 0;
    for (long p : w.HighPulses('B', 3)) high += p;
    return "high " + Num(high);
  };
  duty.tolerance = [](long expected) { return expected * 3 / 100 + 40; };
  Check(duty);
  Row cycles = ValueRow("PWM cycles", Scale::Word, 3, kAllCores);
  cycles.frame = [](const std::string& v, const std::string&) { return Lines{"PWM PORTB.3, 100, " + v}; };
  cycles.expect = [](const FormValue& v, const std::string&) { return "high " + Num(100 * LowWord(v) * 17); };
  cycles.observe = duty.observe;
  cycles.tolerance = duty.tolerance;
  Check(cycles);
  // COUNTER counts edges for its period in milliseconds.
  Row counter = ValueRow("COUNTER period", Scale::Word, 3, kAllCores);
  counter.declarations = {"DIM QO AS WORD"};
  counter.frame = [](const std::string& v, const std::string&) { return Lines{"QO = COUNTER PORTB.3, " + v}; };
  counter.expect = [](const FormValue& v, const std::string&) { return "lasted " + Num(LowWord(v) * 1000); };
  counter.observe = [](const Window& w) { return "lasted " + Num(static_cast<long>(w.Cycles())); };
  counter.tolerance = [](long expected) { return expected * 3 / 100 + 1500; };
  Check(counter);
}

// ---- the pins of the other statements ----------------------------------------------

// The pins of PORTB a frame drove or turned: every pin with a change.
std::string TouchedPins(const Window& w) {
  std::string text;
  for (int bit = 0; bit < 8; ++bit)
    if (!w.Changes('B', bit).empty()) text += (text.empty() ? "" : " ") + PinName(bit);
  return "pins " + (text.empty() ? std::string("none") : text);
}

TEST_F(ValueFormsTest, StatementPins) {
  struct Statement {
    std::string name, text;  // {} the pin; the label T{tag} follows the statement
    std::vector<std::string> cores;
  };
  const std::vector<Statement> statements = {
      {"PULSOUT", "PULSOUT {}, 10", kAllCores},

      {"PWM", "PWM {}, 100, 1", kAllCores},
      {"SOUND", "SOUND {}, [100, 1]", kAllCores},
      {"FREQOUT", "FREQOUT {}, 2, 1000", kCores14And16},
      {"DTMFOUT", "DTMFOUT {}, 2, 2, [1]", kCores14And16},
      {"SEROUT", "SEROUT {}, 84, [65]", kCores14And16},
      {"SERIN", "SERIN {}, 84, 1, T{tag}, [QO]", kCores14And16},
      {"COUNTER", "QO = COUNTER {}, 1", kAllCores},
      {"PULSIN", "QO = PULSIN {}, 1", kAllCores},
      {"RCIN", "QO = RCIN {}, 1", kAllCores},
      {"BUTTON", "BUTTON {}, 1, 10, 3, QO, 1, T{tag}", kAllCores},
      {"SHIFTOUT data", "SHIFTOUT {}, PORTC.0, 1, [5]", kAllCores},
      {"SHIFTOUT clock", "SHIFTOUT PORTC.0, {}, 1, [5]", kAllCores},
      {"SHIFTIN data", "SHIFTIN {}, PORTC.0, 0, [QO]", kAllCores},
      {"OWOUT", "OWOUT {}, 0, [5]", kAllCores},
      {"OWIN", "OWIN {}, 0, [QO]", kAllCores},
  };
  for (const Statement& s : statements) {
    Row row = PinRow(s.name, "LOW", {false}, [](long pin) { return "pins " + PinName(pin); });
    row.name = s.name + " pin";
    row.cores = s.cores;
    row.declarations = {"DIM QO AS BYTE"};
    row.prologue = {"LOW PORTB"};
    row.frame = [text = s.text](const std::string& v, const std::string& tag) {
      std::string line = Slot(text, v);
      const size_t at = line.find("{tag}");
      if (at != std::string::npos) line.replace(at, 5, tag);
      return Lines{line, "T" + tag + ":"};
    };
    row.observe = TouchedPins;
    // Inputs that change now and then, so that the input statements end soon.
    row.devices = [](sim::Chip& chip) {
      chip.ports().SetInputSource([](char port, int, uint64_t cycle) -> std::optional<bool> {
        if (port != 'B') return std::nullopt;
        return (cycle / 50) % 2 == 1;
      });
    };
    Check(row);
  }
  // SERVO takes a port bit only.
  Row servo = PinRow("SERVO", "LOW", {false}, [](long) { return ""; });
  servo.frame = [](const std::string& v, const std::string&) { return Lines{"SERVO " + v + ", 100"}; };
  servo.expect = [](const FormValue& v, const std::string&) {
    if (IsFunction(v, "LOOKUPL")) return NotDefined("LOOKUPL");
    const bool number = IsConstant(v) && v.shape != Shape::Expression;
    if (number && (IsSigned(v) || v.exact > 15)) return Refused(kPinRange);
    return Refused("Must be a PORT.BIT declaration for the SERVO pin");
  };
  Check(servo);
}

// BUTTON's delay and rate are bytes: a first press sets the workspace to
// the delay, a press with the workspace at 1 to the rate.
TEST_F(ValueFormsTest, ButtonDelayAndRate) {
  for (const bool rate : {false, true}) {
    Row row = ValueRow(rate ? "BUTTON rate" : "BUTTON delay", Scale::Byte, 6, kAllCores);
    row.declarations = {"DIM QO AS BYTE"};
    row.frame = [rate](const std::string& v, const std::string& tag) {
      const std::string operands = rate ? "10, " + v : v + ", 10";
      return Lines{rate ? "QO = 1" : "QO = 0", "BUTTON PORTB.1, 1, " + operands + ", QO, 1, T" + tag, "T" + tag + ":"};
    };
    row.expect = [](const FormValue& v, const std::string&) {
      const long byte = LowByte(v);
      return "QO " + Num(byte == 0 ? 254 : byte == 1 ? 255 : byte);
    };
    row.observe = [](const Window& w) { return ReadByte(w, "QO"); };
    row.devices = [](sim::Chip& chip) { chip.ports().SetInput('B', 1, true); };
    Check(row);
  }
}

}  // namespace

namespace {

// ---- shift registers and the one-wire bus -------------------------------------------

// The bits a shift register takes on PORTB.4 (data) from PORTB.5 (clock):
// the data at each edge that takes the clock away from its rest, the level
// it rests at after the statement.
std::string ShiftedBits(const Window& w) {
  const std::vector<sim::PinChange> data = w.run->chip->ports().Changes('B', 4);
  const std::vector<sim::PinChange> clock = w.Changes('B', 5);
  const bool rest = (w.after.ports.at('B').first >> 5) & 1;
  std::string bits;
  bool level = (w.before.ports.at('B').first >> 5) & 1;
  for (const sim::PinChange& c : clock) {
    if (!c.output) continue;
    if (level == rest && c.level != rest) {
      bool d = false;
      for (const sim::PinChange& e : data)
        if (e.cycle < c.cycle) d = e.level;
      bits += d ? '1' : '0';
    }
    level = c.level;
  }
  return "bits " + (bits.empty() ? std::string("none") : bits) + " rest " + (rest ? "1" : "0");
}

std::string Bits(long value, int count, bool msb_first) {
  std::string bits;
  for (int i = 0; i < count; ++i) bits += ((value >> (msb_first ? count - 1 - i : i)) & 1) ? '1' : '0';
  return bits;
}

// A mode is a constant, written as it is: a sign or a value past the
// modes is refused with `range`, an expression at the comma it lacks, a
// variable or a value worked out with `constant`.
std::string ModeRefusal(const FormValue& v, const std::string& range, const std::string& constant,
                        const std::string& expression, bool valid) {
  if (IsFunction(v, "LOOKUPL")) return NotDefined("LOOKUPL");
  if (v.shape == Shape::Expression) return Refused(expression);
  if (!IsConstant(v)) return Refused(constant);
  if (IsSigned(v) || !valid) return Refused(range);
  return "";
}

// SHIFTOUT sends a value of 8 bits (a byte, the low byte of a word), or of
// the bits it names after '\' (a word), in its mode's order (bit 0 of the
// mode: most significant bit first; bit 2: the clock rests high), every
// item the same way, one clock a bit.
TEST_F(ValueFormsTest, ShiftoutValues) {
  struct Place {
    std::string name, items;  // {} the value
    Scale scale;
    std::function<std::string(long, bool)> bits;  // of the value, in order
  };
  const std::vector<Place> places = {
      {"item", "[{}]", Scale::Byte, [](long v, bool msb) { return Bits(v & 0xFF, 8, msb); }},
      {"item after another", "[$A5, {}]", Scale::Byte,
       [](long v, bool msb) { return Bits(0xA5, 8, msb) + Bits(v & 0xFF, 8, msb); }},
      {"item before another", "[{}, $A5]", Scale::Byte,
       [](long v, bool msb) { return Bits(v & 0xFF, 8, msb) + Bits(0xA5, 8, msb); }},
      {"12-bit item", "[{}\\12]", Scale::Word, [](long v, bool msb) { return Bits(v & 0xFFF, 12, msb); }},
  };
  for (const Place& place : places) {
    for (const bool msb : {true, false}) {
      Row row = ValueRow(std::string("SHIFTOUT ") + (msb ? "MSBFIRST " : "LSBFIRST ") + place.name, place.scale,
                         place.scale == Scale::Word ? 2470 : 6, kAllCores);
      row.prologue = {"LOW PORTB.4", "LOW PORTB.5"};
      row.frame = [place, msb](const std::string& v, const std::string&) {
        return Lines{std::string("SHIFTOUT PORTB.4, PORTB.5, ") + (msb ? "MSBFIRST" : "LSBFIRST") + ", " +
                     Slot(place.items, v)};
      };
      row.expect = [place, msb](const FormValue& v, const std::string&) {
        const long value = place.scale == Scale::Word ? LowWord(v) : LowByte(v);
        return "bits " + place.bits(value, msb) + " rest 0";
      };
      row.observe = ShiftedBits;
      Check(row);
    }
  }
  // The mode: t = 1, most significant bit first.
  Row mode = ValueRow("SHIFTOUT mode", Scale::Byte, 1, kAllCores);
  mode.prologue = {"LOW PORTB.4", "LOW PORTB.5"};
  mode.frame = [](const std::string& v, const std::string&) { return Lines{"SHIFTOUT PORTB.4, PORTB.5, " + v + ", [$A5]"}; };
  mode.expect = [](const FormValue& v, const std::string&) {
    const long m = v.exact;
    const std::string refusal = ModeRefusal(v, "The MODE must be 0, 1, 4 or 5", "Must be a CONSTANT declaration for the MODE",
                                            "Comma missing", m == 0 || m == 1 || m == 4 || m == 5);
    if (!refusal.empty()) return refusal;
    return "bits " + Bits(0xA5, 8, m & 1) + " rest " + ((m & 4) ? "1" : "0");
  };
  mode.observe = ShiftedBits;
  Check(mode);
}

// SHIFTIN takes as many bits as its count says: from a shift register that
// presents nothing but ones, 2 to the power of the count less 1.
TEST_F(ValueFormsTest, ShiftinBits) {
  Row row = ValueRow("SHIFTIN bits", Scale::Byte, 6, kAllCores);
  row.declarations = {"DIM QO AS WORD"};
  row.frame = [](const std::string& v, const std::string&) {
    return Lines{"QO = 0", "SHIFTIN PORTB.4, PORTB.5, MSBPRE, [QO\\" + v + "]"};
  };
  // The count is a constant of 1 to 16, as a mode is; an expression ends
  // at its first number.
  row.expect = [](const FormValue& v, const std::string&) {
    const long first = std::atol(v.text.c_str());
    const std::string range = "The amount of shifts must be 1 to 16";
    if (v.shape == Shape::Expression) return Refused(first >= 1 && first <= 16 ? "Comma missing" : range);
    const std::string refusal =
        ModeRefusal(v, range, "Must be a CONSTANT declaration for the amount of shifts", "", v.exact >= 1 && v.exact <= 16);
    if (!refusal.empty()) return refusal;
    return "QO " + Num((1L << v.exact) - 1);
  };
  row.observe = [](const Window& w) { return ReadWord(w, "QO"); };
  row.devices = [](sim::Chip& chip) {
    auto shift = std::make_shared<sim::ShiftRegister>(chip, sim::PinRef{'B', 4}, sim::PinRef{'B', 5}, false);
    shift->Present(std::vector<bool>(4096, true), false);
    chip.ports().SetInputSource([shift](char p, int b, uint64_t cycle) { return shift->Level(p, b, cycle); });
  };
  Check(row);
}

// A one-wire device on PORTB.1: the resets it saw and the bytes it took.
void AttachOneWire(Row& row) {
  auto device = std::make_shared<sim::OneWireDevice*>(nullptr);
  row.devices = [device](sim::Chip& chip) {
    *device = &static_cast<sim::OneWireDevice&>(
        chip.Attach(std::make_unique<sim::OneWireDevice>(chip, sim::PinRef{'B', 1}, 1.0)));
    sim::OneWireDevice* d = *device;
    chip.ports().SetInputSource([d](char p, int b, uint64_t) { return d->Level(p, b); });
  };
  row.probe = [device](sim::Chip&) {
    std::vector<long> seen = {(*device)->Resets()};
    for (uint8_t b : (*device)->Received()) seen.push_back(b);
    return seen;
  };
  row.observe = [](const Window& w) {
    std::string text = "resets " + Num(w.after.extra[0] - w.before.extra[0]) + " bytes";
    for (size_t i = w.before.extra.size(); i < w.after.extra.size(); ++i) text += " " + Num(w.after.extra[i]);
    return text;
  };
}

// OWOUT sends each item as a byte, with a reset before them (mode bit 0)
// and after them (bit 1), whatever the items call.
TEST_F(ValueFormsTest, OwoutValues) {
  for (const std::string items : {"1, [{}, 165]", "2, [165, {}]"}) {
    const bool first = items[0] == '1';
    Row row = ValueRow(first ? "OWOUT item, reset before" : "OWOUT item, reset after", Scale::Byte, 6, kAllCores);
    row.frame = [items](const std::string& v, const std::string&) {
      return Lines{"OWOUT PORTB.1, " + Slot(items, v)};
    };
    row.expect = [first](const FormValue& v, const std::string&) {
      return "resets 1 bytes " + (first ? Num(LowByte(v)) + " 165" : "165 " + Num(LowByte(v)));
    };
    AttachOneWire(row);
    Check(row);
  }
  Row mode = ValueRow("OWOUT mode", Scale::Byte, 1, kAllCores);
  mode.frame = [](const std::string& v, const std::string&) { return Lines{"OWOUT PORTB.1, " + v + ", [165]"}; };
  mode.expect = [](const FormValue& v, const std::string&) {
    const long m = v.exact;
    if (v.shape == Shape::Worked) return Refused("expressions not supported for OWRITE mode");
    const std::string refusal = ModeRefusal(v, "OWRITE mode must be 0 to 7", "Must be a constant declaration for OWRITE mode",
                                            "expressions not supported for OWRITE mode", m >= 0 && m <= 7);
    if (!refusal.empty()) return refusal;
    return "resets " + Num((m & 1) + ((m >> 1) & 1)) + " bytes 165";
  };
  AttachOneWire(mode);
  Check(mode);
}

// ---- text -------------------------------------------------------------------------

// A number output item takes a byte (a byte, an element, a constant below
// 256, a sign at that width) or a word (a word, a larger constant, an
// expression, a value worked out).
long PrintedNumber(const FormValue& v) { return ItemBytes(v, false, true).size() == 2 ? LowWord(v) : LowByte(v); }

// What the frame wrote to the LCD: the module started as the program
// started it before its frames, then the frame's own pin changes, so that a
// frame that sends the module astray does not take the later ones with it.
std::string LcdText(const Window& w, bool commands) {
  sim::LcdModule lcd({});
  std::vector<sim::PinChange> upto;
  for (const sim::PinChange& c : w.run->chip->ports().Changes())
    if (c.cycle < w.first_cycle) upto.push_back(c);
  // The pins as the frame found them.
  for (const auto& [port, state] : w.before.ports) {
    for (int bit = 0; bit < 8; ++bit)
      upto.push_back({w.before.cycle, port, bit, ((state.first >> bit) & 1) != 0, ((state.second >> bit) & 1) == 0});
  }
  for (const sim::PinChange& c : w.AllChanges()) upto.push_back(c);
  lcd.Replay(upto);
  std::string text;
  for (const sim::LcdTransfer& t : lcd.Transfers()) {
    if (t.cycle < w.before.cycle) continue;
    if (!t.command) text += static_cast<char>(t.value);
    else if (commands && (t.value & 0x80)) text += "at " + Num(t.value & 0x7F) + " ";
  }
  return text;
}

std::string SerialText(const Window& w, char port, int bit, bool inverted) {
  return sim::DecodeSerial(w.Changes(port, bit), 1e6 / 9600, inverted).Text();
}

TEST_F(ValueFormsTest, NumberOutputItems) {
  struct Output {
    std::string name, statement;  // {} the value
    std::vector<std::string> cores;
    std::function<std::string(const Window&)> text;
  };
  const std::vector<Output> outputs = {
      {"HRSOUT DEC item", "HRSOUT \"[\", DEC {}, \"]\"", kCores14And16, [](const Window& w) { return w.UartText(); }},
      {"RSOUT DEC item", "RSOUT \"[\", DEC {}, \"]\"", kAllCores,
       [](const Window& w) { return SerialText(w, 'B', 0, true); }},
      {"SEROUT DEC item", "SEROUT PORTB.2, 84, [\"[\", DEC {}, \"]\"]", kCores14And16,
       [](const Window& w) { return SerialText(w, 'B', 2, false); }},
      {"PRINT DEC item", "PRINT \"[\", DEC {}, \"]\"", kAllCores, [](const Window& w) { return LcdText(w, false); }},
  };
  for (const Output& o : outputs) {
    Row row = ValueRow(o.name, Scale::Byte, 6, o.cores);
    if (o.name.rfind("PRINT", 0) == 0) row.setup = {"CLS"};
    row.frame = [o](const std::string& v, const std::string&) {
      return Lines{Slot(o.statement, v)};
    };
    row.expect = [](const FormValue& v, const std::string&) { return "[" + Num(PrintedNumber(v)) + "]"; };
    row.observe = o.text;
    Check(row);
  }
}

// CURSOR and PRINT AT take a line (1 to 4) and a column (from 1): the
// LCD's address is the line's start (0, 64, 20, 84) and the column less 1.
TEST_F(ValueFormsTest, LcdPositions) {
  const long starts[] = {0, 64, 20, 84};
  for (const bool line_slot : {true, false}) {
    for (const std::string word : {"CURSOR", "PRINT AT"}) {
      const long value = line_slot ? 2 : 6;
      Row row = ValueRow(word + (line_slot ? " line" : " column"), Scale::Byte, value, kCores14And16);
      row.setup = {"CLS"};
      row.frame = [word, line_slot](const std::string& v, const std::string&) {
        const std::string at = line_slot ? v + ", 1" : "1, " + v;
        return Lines{word == "CURSOR" ? "CURSOR " + at : "PRINT AT " + at + ", \"X\""};
      };
      row.expect = [starts, line_slot, word](const FormValue& v, const std::string&) {
        const long b = LowByte(v);
        const long address = line_slot ? (b >= 1 && b <= 4 ? starts[b - 1] : -1) : b - 1;
        return "at " + Num(address) + (word == "CURSOR" ? "" : " X");
      };
      row.observe = [](const Window& w) { return LcdText(w, true); };
      Check(row);
    }
  }
}

// STR stores the low byte of each value.
TEST_F(ValueFormsTest, StrValues) {
  Row row = ValueRow("STR value", Scale::Byte, 6, kCores14And16);
  row.declarations = {"DIM QS[2] AS BYTE"};
  row.frame = [](const std::string& v, const std::string&) { return Lines{"STR QS = " + v + ", 77"}; };
  // Each value is one operand (a lone MIN, MAX, REV or DIG use among them).
  row.expect = [](const FormValue& v, const std::string&) {
    if (IsFunction(v, "LOOKUPL")) return NotDefined("LOOKUPL");
    if (v.shape == Shape::Expression || IsFunction(v, "ABS")) return Refused("Comma missing");
    return Num(LowByte(v)) + " 77";
  };
  row.observe = [](const Window& w) { return Num(w.Byte("QS")) + " " + Num(w.after.ram[static_cast<size_t>(w.addresses->at("QS") + 1)]); };
  Check(row);
}

// ---- the I2C bus ---------------------------------------------------------------------

// A memory of 256 bytes at $A0 on the bus; what passed on it in the frame.
void AttachI2cMemory(Row& row, bool hardware) {
  auto memory = std::make_shared<std::shared_ptr<sim::I2cMemory>>();
  row.devices = [memory, hardware](sim::Chip& chip) {
    *memory = std::make_shared<sim::I2cMemory>();
    if (hardware) {
      chip.Attach(std::make_unique<sim::Mssp>(chip, **memory));
      return;
    }
    auto& pins = static_cast<sim::I2cPins&>(
        chip.Attach(std::make_unique<sim::I2cPins>(chip, **memory, sim::PinRef{'B', 4}, sim::PinRef{'B', 5})));
    chip.ports().SetInputSource([&pins](char p, int b, uint64_t) { return pins.Level(p, b); });
  };
  row.probe = [memory](sim::Chip&) { return std::vector<long>{static_cast<long>((*memory)->Log().size())}; };
  row.observe = [memory](const Window& w) {
    std::string text;
    const std::vector<std::string>& log = (*memory)->Log();
    for (long i = w.before.extra[0]; i < w.after.extra[0]; ++i) text += (text.empty() ? "" : " ") + log[static_cast<size_t>(i)];
    return text;
  };
}

std::string Hex2(long b) {
  const char* digits = "0123456789abcdef";
  return std::string(1, digits[(b >> 4) & 15]) + digits[b & 15];
}

// BUSOUT and HBUSOUT send the control byte, the address and the items, an
// address or item below 256 as one byte, any other as the two of its low
// word, high byte first; a variable or an element in its own width, a
// value worked out (a constant expression among them) as a word.
TEST_F(ValueFormsTest, BusValues) {
  for (const bool hardware : {false, true}) {
    const std::string word = hardware ? "HBUSOUT" : "BUSOUT";
    for (const std::string slot : {"control", "address", "item"}) {
      Row row = ValueRow(word + " " + slot, Scale::Byte, slot == "control" ? 160 : 6,
                         hardware ? kCores14And16 : kAllCores);
      if (!hardware) row.declarations = {"DECLARE SDA_PIN PORTB.4", "DECLARE SCL_PIN PORTB.5"};
      row.frame = [word, slot](const std::string& v, const std::string&) {
        if (slot == "control") return Lines{word + " " + v + ", 5, [77]", "DELAYMS 1"};
        if (slot == "address") return Lines{word + " $A0, " + v + ", [77]", "DELAYMS 1"};
        return Lines{word + " $A0, 5, [" + v + ", 77]", "DELAYMS 1"};
      };
      row.expect = [slot](const FormValue& v, const std::string&) {
        if (slot == "control") return "S W " + Hex2(LowByte(v)) + "+ W 05+ W 4d+ P";
        std::string sent;
        for (long b : ItemBytes(v, false, true)) sent += "W " + Hex2(b) + "+ ";
        if (slot == "address") return "S W a0+ " + sent + "W 4d+ P";
        return "S W a0+ W 05+ " + sent + "W 4d+ P";
      };
      // A digit is no control byte the memory answers.
      row.not_a_case = [slot](const FormValue& v, const std::string&) -> std::string {
        return slot == "control" && v.text.find("DIG") != std::string::npos ? "a digit addresses no memory" : "";
      };
      AttachI2cMemory(row, hardware);
      Check(row);
    }
  }
}

}  // namespace

namespace {

// ---- program memory --------------------------------------------------------------

// Where CWRITE, CREAD and CERASE work: words (bytes) near the end of
// program memory, far past the program; on the 16-bit core an erase block.
// 256 further on (where a word's negative number past a byte lands) lies
// the last block.
constexpr long kCode14 = 7920, kCode16 = 32448;

// The program words (14-bit core) or bytes (16-bit core) at `base` and 256
// further on, 16 of each.
std::vector<long> CodeAddresses(long base) {
  std::vector<long> addresses;
  for (long a = 0; a < 16; ++a) addresses.push_back(base + a);
  for (long a = 0; a < 16; ++a) addresses.push_back(base + 256 + a);
  return addresses;
}

std::function<std::vector<long>(sim::Chip&)> CodeProbe(long base, bool core16) {
  return [base, core16](sim::Chip& chip) {
    std::vector<long> units;
    for (long a : CodeAddresses(base)) {
      if (!core16) {
        units.push_back(chip.ProgramWord(static_cast<uint32_t>(a)).value_or(-1));
      } else {
        const uint16_t word = chip.ProgramWord(static_cast<uint32_t>(a) & ~1u).value_or(0xFFFF);
        units.push_back((a & 1) ? word >> 8 : word & 0xFF);
      }
    }
    return units;
  };
}

std::string CodeWrites(const Window& w, long base) {
  const std::vector<long> addresses = CodeAddresses(base);
  std::string text;
  for (size_t i = 0; i < w.after.extra.size(); ++i)
    if (w.after.extra[i] != w.before.extra[i]) text += (text.empty() ? "wrote " : " ") + Num(addresses[i]);
  return text.empty() ? "no write" : text;
}

std::string CodeUnits(const Window& w, size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += (i ? " " : "") + Num(w.after.extra[i]);
  return text;
}

// A value that is no address past the program: a digit, or a byte whose
// value the test gives for the row's value, would write over (or read) the
// program's own code.
std::string OverTheProgram(const FormValue& v, const std::string&) {
  const bool small = v.text.find("DIG") != std::string::npos || v.shape == Shape::ByteVariable ||
                     v.shape == Shape::Element;
  return small ? "its value lies in the program's own code" : "";
}

TEST_F(ValueFormsTest, CodeMemory) {
  for (const bool core16 : {false, true}) {
    const long base = core16 ? kCode16 : kCode14;
    const std::vector<std::string> cores = {core16 ? k16 : k14};
    const Lines erase = core16 ? Lines{"CERASE " + Num(base), "CERASE " + Num(base + 256)} : Lines{};
    // CWRITE writes at its address, a word.
    Row address = ValueRow("CWRITE address", Scale::Word, base, cores);
    address.prologue = erase;
    address.frame = [](const std::string& v, const std::string& tag) {
      return Lines{"CWRITE " + v + ", [" + Num(100 + std::stol(tag)) + "]"};
    };
    address.expect = [](const FormValue& v, const std::string&) { return "wrote " + Num(LowWord(v)); };
    address.observe = [base](const Window& w) { return CodeWrites(w, base); };
    address.probe = CodeProbe(base, core16);
    address.not_a_case = OverTheProgram;
    Check(address);
    // Its items: on the 14-bit core a program word each, on the 16-bit core
    // one byte or two, high byte first, as EWRITE writes them.
    Row item = ValueRow("CWRITE item", Scale::Byte, 6, cores);
    item.prologue = core16 ? erase : Lines{"CWRITE " + Num(base) + ", [0, 0, 0]"};
    item.frame = [base](const std::string& v, const std::string&) {
      return Lines{"CWRITE " + Num(base) + ", [" + v + ", 77]"};
    };
    item.expect = [core16](const FormValue& v, const std::string&) {
      const std::vector<long> bytes = ItemBytes(v, false, true);
      if (core16) return FirstBytes(bytes, {77, 255}, 3);
      return Num((bytes.size() == 2 ? LowWord(v) : LowByte(v)) & 0x3FFF) + " 77 0";
    };
    item.observe = [](const Window& w) { return CodeUnits(w, 3); };
    item.probe = CodeProbe(base, core16);
    Check(item);
    // CREAD reads the word (the byte) at its address: the 16 there hold
    // 100 and up, the 16 from 256 further on 200 and up.
    Row cread = ValueRow("CREAD address", Scale::Word, base, cores);
    // On the 16-bit core CREAD into a byte reads the byte at the address.
    cread.declarations = {core16 ? "DIM QO AS BYTE" : "DIM QO AS WORD"};
    cread.setup = erase;
    cread.setup.push_back("CWRITE " + Num(base) + ", " + NumberList(100, 16));
    cread.setup.push_back("CWRITE " + Num(base + 256) + ", " + NumberList(200, 16));
    cread.frame = [](const std::string& v, const std::string&) {
      return Lines{"QO = 0", "QO = CREAD " + v};
    };
    cread.expect = [base](const FormValue& v, const std::string&) {
      const long at = LowWord(v) - base;
      if (at >= 0 && at < 16) return "QO " + Num(100 + at);
      return at >= 256 && at < 272 ? "QO " + Num(200 + at - 256) : std::string("QO elsewhere");
    };
    cread.observe = [core16](const Window& w) { return core16 ? ReadByte(w, "QO") : ReadWord(w, "QO"); };
    cread.not_a_case = OverTheProgram;
    Check(cread);
    // CDATA items: a 14-bit program word each (its low 14 bits), on the
    // 16-bit core one byte or two, high byte first, as DATA takes them.
    Row cdata = ValueRow("CDATA item", Scale::Byte, 6, cores);
    const std::string unit = core16 ? "BYTE" : "WORD";
    cdata.declarations = {"DIM QO1 AS " + unit, "DIM QO2 AS " + unit, "DIM QO3 AS " + unit};
    cdata.head = [](const std::string& v, const std::string& tag) {
      return Lines{"GOTO CDO" + tag, "CDT" + tag + ": CDATA " + v + ", 77, 88", "CDO" + tag + ":"};
    };
    cdata.frame = [](const std::string&, const std::string& tag) {
      return Lines{"QO1 = CREAD CDT" + tag, "QO2 = CREAD CDT" + tag + " + 1", "QO3 = CREAD CDT" + tag + " + 2"};
    };
    cdata.expect = [core16](const FormValue& v, const std::string&) {
      if (!IsConstant(v)) {
        return ConstantListRefusal(v, "Only constant values allowed in a CDATA statement", true);
      }
      const std::vector<long> bytes = ItemBytes(v, false, false);
      if (core16) return FirstBytes(bytes, {77, 88}, 3);
      return Num((bytes.size() == 2 ? LowWord(v) : LowByte(v)) & 0x3FFF) + " 77 88";
    };
    cdata.observe = [core16](const Window& w) {
      if (core16) return Num(w.Byte("QO1")) + " " + Num(w.Byte("QO2")) + " " + Num(w.Byte("QO3"));
      return Num(w.Word("QO1")) + " " + Num(w.Word("QO2")) + " " + Num(w.Word("QO3"));
    };
    // CDATA takes another name for its RAM address (the 16-bit core) or 0
    // (the 14-bit core), as it is written to.
    cdata.not_a_case = [](const FormValue& v, const std::string&) -> std::string {
      const bool name = v.shape == Shape::ByteVariable || v.shape == Shape::WordVariable;
      return name ? "CDATA takes a variable's name for its address or 0" : "";
    };
    Check(cdata);
  }
  // CERASE clears the block of 64 bytes its address lies in.
  Row cerase = ValueRow("CERASE address", Scale::Word, kCode16, {k16});
  cerase.prologue = {"CERASE " + Num(kCode16), "CWRITE " + Num(kCode16) + ", [1, 2]"};
  cerase.frame = [](const std::string& v, const std::string&) { return Lines{"CERASE " + v}; };
  cerase.expect = [](const FormValue& v, const std::string&) {
    return LowWord(v) / 64 == kCode16 / 64 ? std::string("255 255") : std::string("1 2");
  };
  cerase.observe = [](const Window& w) { return CodeUnits(w, 2); };
  cerase.probe = CodeProbe(kCode16, true);
  cerase.not_a_case = OverTheProgram;
  Check(cerase);
}

// ---- macros ------------------------------------------------------------------------

// A macro of the program's takes a constant as a number argument and a
// variable (or a value worked out into a temporary) by its name; the body
// here stores the argument's low byte either way.
// The body reads a variable through the file select register, so that it
// finds it in whatever bank it lies.
TEST_F(ValueFormsTest, MacroArguments) {
  for (const std::string& device : kAllCores) {
    // On the 12-bit core the file select register also selects the bank of
    // the direct addresses: back to bank 0 for QO.
    Lines read = device == k16 ? Lines{"@ lfsr 0, P1", "@ movf INDF0, w"}
                               : Lines{"@ movlw P1", "@ movwf FSR", "@ movf INDF, w"};
    if (device == k12) read.push_back("@ clrf FSR");
    Row row = ValueRow("macro argument", Scale::Byte, 6, {device});
    row.declarations = {"DIM QO AS BYTE", "XM MACRO P1", "@ if PRM_1 < 8 || PRM_1 == 20 || PRM_1 == 21"};
    row.declarations.insert(row.declarations.end(), read.begin(), read.end());
    row.declarations.insert(row.declarations.end(), {"@ else", "@ movlw low (P1)", "@ endif", "@ movwf QO", "ENDM"});
    row.frame = [](const std::string& v, const std::string&) { return Lines{"QO = 0", "XM " + v}; };
    row.expect = [](const FormValue& v, const std::string&) {
      // A function word ends the arguments: the call has none.
      if (IsFunction(v, "ABS") || IsFunction(v, "LOOKUPL")) return Refused("Unexpected '" + v.text + "' after the statement");
      return "QO " + Num(LowByte(v));
    };
    row.observe = [](const Window& w) { return ReadByte(w, "QO"); };
    Check(row);
  }
}

// ---- serial modes and time-outs, A/D channels ---------------------------------------

TEST_F(ValueFormsTest, SerialModesAndTimeouts) {
  // SEROUT's mode: bits 0-12 the bit time less 20 microseconds, bit 14
  // inverted levels; 84 is 9600 baud.
  Row mode = ValueRow("SEROUT mode", Scale::Word, 84, kCores14And16);
  mode.frame = [](const std::string& v, const std::string&) { return Lines{"SEROUT PORTB.2, " + v + ", [65]"}; };
  mode.expect = [](const FormValue& v, const std::string&) {
    const long m = LowWord(v);
    return "bit " + Num((m & 0x1FFF) + 20) + ((m & 0x4000) ? " inverted" : " true") + " A";
  };
  // The start bit of 'A' (65) is one bit long: it gives the bit time the
  // line is then read at.
  mode.observe = [](const Window& w) {
    const std::vector<sim::PinChange> line = w.Changes('B', 2);
    std::vector<sim::PinChange> driven;
    for (const sim::PinChange& c : line)
      if (c.output) driven.push_back(c);
    if (driven.size() < 3) return std::string("no frame");
    const bool inverted = driven[driven.size() - 1].level == false && driven[1].level == true;
    const long bit = static_cast<long>(driven[2].cycle - driven[1].cycle);
    const std::string text = sim::DecodeSerial(line, static_cast<double>(bit), inverted).Text();
    return "bit " + Num(bit) + (inverted ? " inverted " : " true ") + text;
  };
  mode.tolerance = [](long expected) { return expected * 3 / 100 + 3; };
  mode.not_a_case = [](const FormValue& v, const std::string&) -> std::string {
    return v.text.find("DIG") != std::string::npos ? "a digit is no bit time the line can carry" : "";
  };
  Check(mode);
  // SERIN's and HRSIN's time-outs, with nothing arriving: as long as the
  // number's.
  for (const std::string word : {"SERIN", "HRSIN"}) {
    Row timeout = ValueRow(word + " time-out", Scale::Word, 3, kCores14And16);
    timeout.declarations = {"DIM QO AS BYTE"};
    timeout.frame = [word](const std::string& v, const std::string& tag) {
      if (word == "SERIN") return Lines{"SERIN PORTB.1, 84, " + v + ", T" + tag + ", [QO]", "T" + tag + ":"};
      return Lines{"HRSIN {" + v + ", T" + tag + "}, QO", "T" + tag + ":"};
    };
    timeout.expect = [](const FormValue&, const std::string&) { return std::string(kAsNumber); };
    timeout.observe = [](const Window& w) { return "lasted " + Num(static_cast<long>(w.Cycles())); };
    timeout.tolerance = [](long expected) { return expected * 3 / 100 + 1500; };
    // The line rests at its idle level: no start bit comes.
    timeout.devices = [](sim::Chip& chip) { chip.ports().SetInput('B', 1, true); };
    Check(timeout);
  }
  // ADIN's channel: each channel holds 100 times its number and 7.
  Row adin = ValueRow("ADIN channel", Scale::Byte, 2, kCores14And16);
  adin.declarations = {"DIM QO AS WORD"};
  adin.frame = [](const std::string& v, const std::string&) { return Lines{"QO = ADIN " + v}; };
  adin.expect = [](const FormValue& v, const std::string&) {
    return LowByte(v) < 8 ? "QO " + Num(100 * LowByte(v) + 7) : std::string("QO another channel");
  };
  // The converter's 10 bits stand left-justified in the word on the 14-bit
  // core, right-justified on the 16-bit core.
  adin.observe = [](const Window& w) {
    const long value = w.Word("QO");
    return "QO " + Num(value > 1023 ? value >> 6 : value);
  };
  adin.devices = [](sim::Chip& chip) {
    for (int ch = 0; ch < 16; ++ch) chip.adc().SetValue(ch, 100 * (ch & 7) + 7 + (ch > 7 ? 1 : 0));
  };
  Check(adin);
}

// BUSIN sends its address as BUSOUT does, before it turns to reading.
TEST_F(ValueFormsTest, BusinAddress) {
  for (const bool hardware : {false, true}) {
    const std::string word = hardware ? "HBUSIN" : "BUSIN";
    Row row = ValueRow(word + " address", Scale::Byte, 6, hardware ? kCores14And16 : kAllCores);
    row.declarations = {"DIM QO AS BYTE"};
    if (!hardware) row.declarations.insert(row.declarations.begin(), {"DECLARE SDA_PIN PORTB.4", "DECLARE SCL_PIN PORTB.5"});
    row.frame = [word](const std::string& v, const std::string&) { return Lines{"QO = " + word + " $A0, " + v}; };
    row.expect = [](const FormValue& v, const std::string&) {
      std::string sent = "S W a0+";
      for (long b : ItemBytes(v, false, true)) sent += " W " + Hex2(b) + "+";
      return sent;
    };
    AttachI2cMemory(row, hardware);
    // What the bus carried up to the restart that turns it to reading.
    const auto log = row.observe;
    row.observe = [log](const Window& w) {
      const std::string all = log(w);
      const size_t restart = all.find(" S ");
      return restart == std::string::npos ? all : all.substr(0, restart);
    };
    Check(row);
  }
}

// ---- tones and naps: what the number does -----------------------------------------------

TEST_F(ValueFormsTest, TonesAndNaps) {
  struct Tone {
    std::string name, statement;  // {} the value
    Scale scale;
    long value;
    std::vector<std::string> cores;
  };
  const std::vector<Tone> tones = {
      {"SOUND note", "SOUND PORTB.3, [{}, 2]", Scale::Byte, 9, kAllCores},
      {"SOUND duration", "SOUND PORTB.3, [60, {}]", Scale::Byte, 3, kAllCores},
      {"FREQOUT duration", "FREQOUT PORTB.3, {}, 1000", Scale::Word, 9, kCores14And16},
      {"FREQOUT frequency", "FREQOUT PORTB.3, 5, {}", Scale::Word, 2000, kCores14And16},
      {"FREQOUT second frequency", "FREQOUT PORTB.3, 5, 1000, {}", Scale::Word, 2000, kCores14And16},
      {"DTMFOUT on time", "DTMFOUT PORTB.3, {}, 2, [5]", Scale::Word, 9, kCores14And16},
      {"DTMFOUT off time", "DTMFOUT PORTB.3, 2, {}, [5]", Scale::Word, 9, kCores14And16},
      {"DTMFOUT digit", "DTMFOUT PORTB.3, 5, 2, [{}]", Scale::Byte, 5, kCores14And16},
  };
  for (const Tone& t : tones) {
    Row row = ValueRow(t.name, t.scale, t.value, t.cores);
    row.prologue = {"LOW PORTB.3"};
    row.frame = [t](const std::string& v, const std::string&) {
      return Lines{Slot(t.statement, v)};
    };
    // Every form gives the row's value (a digit too, where it is at most 9).
    row.expect = [](const FormValue&, const std::string&) { return std::string(kAsNumber); };
    row.observe = [](const Window& w) {
      long toggles = 0;
      for (const sim::PinChange& c : w.Changes('B', 3))
        if (c.output) ++toggles;
      return "toggles " + Num(toggles);
    };
    if (t.name == "DTMFOUT off time") {
      // The silence after the tone: how long the statement lasts.
      row.observe = [](const Window& w) { return "lasted " + Num(static_cast<long>(w.Cycles())); };
      row.tolerance = [](long expected) { return expected * 3 / 100 + 1500; };
    }
    if (!row.tolerance) row.tolerance = [](long expected) { return expected / 50 + 2; };
    row.not_a_case = [t](const FormValue& v, const std::string&) -> std::string {
      const bool byte = v.shape == Shape::ByteVariable || v.shape == Shape::Element;
      if (t.value > 9 && v.text.find("DIG") != std::string::npos) return "a digit is not the row's value";
      if (t.value > 255 && byte) return "a byte does not hold the row's value";
      return "";
    };
    Check(row);
  }
  // NAP sleeps one watchdog period of 18 ms times 2 to the power of its
  // period (the 16-bit core, which has none, a period of seconds whatever
  // it is).
  Row nap = ValueRow("NAP period", Scale::Byte, 0, {k12, k14});
  nap.frame = [](const std::string& v, const std::string&) { return Lines{"NAP " + v}; };
  nap.expect = [](const FormValue&, const std::string&) { return std::string(kAsNumber); };
  nap.observe = [](const Window& w) { return "lasted " + Num(static_cast<long>(w.Cycles())); };
  nap.tolerance = [](long expected) { return expected / 20 + 1500; };
  Check(nap);
}

}  // namespace
