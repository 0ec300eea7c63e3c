/*
 * Takes a BASIC statement, writes its value in many different ways, runs each on a simulated chip
 * and checks what the statement did. ReadRow turns the row's value into a FormValue for each entry
 * of Forms(), renders them as labelled frames of one program, builds and runs it, and lets
 * FrameRecorder keep a Snapshot at each label. The two snapshots around a frame become a Window,
 * which row.observe turns into a line of text. A form's index in Forms() ties it all together: it
 * numbers the values, the readings, the labels and the source lines blamed on a frame. Frames left
 * without a reading go back on a queue in smaller programs. CheckRow then compares the finished
 * readings with the expected ones and the list of awaited failures.
 */
#include "tests/e2e/value_forms.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

#include "tests/sim/peripherals.h"

namespace value_forms {

namespace {

// The signed forms' magnitudes for a row's value.
struct Magnitudes {
  long negated;     // -negated gives the value
  long complement;  // ~complement gives the value
  // A negative number past a byte that gives the value where a byte is
  // taken; where a word is, the value and 256, so that a statement that
  // takes the low byte of a word is seen.
  long past_byte;
  long wide;        // a negative number wider than a word that gives the value
};

// Each magnitude is a power of two, or a multiple of 256, less the value, so that negating it
// leaves the value in the low bits.
Magnitudes MagnitudesOf(long value, Scale scale) {
  switch (scale) {
    // For 6 these are 250, 249, 762 and 131066: -250, ~249 (which is -250), -762 and -131066 all
    // have the low byte 6.
    case Scale::Byte: return {256 - value, 255 - value, 768 - value, 131072 - value};
    // For 6 the complement is 65529, and ~65529 is -65530, whose low word is 6. Only past_byte
    // differs from the value as a word.
    case Scale::Word: return {65536 - value, 65535 - value, 65280 - value, 131072 - value};
    case Scale::Pin: break;
  }
  // Pins come here by the break: the sign is written before the pin's own number, and the last two
  // only add bits above the low byte or word.
  return {value, value, 256 + value, 65536 + value};
}

std::string Num(long v) { return std::to_string(v); }

// `exact` is signed and is what LowByte and LowWord cut down; `written` is the magnitude that
// stands in the text or the declaration. The two differ for the forms with a sign.
FormValue Constant(std::string text, Shape shape, long exact, long written, Lines declarations = {}) {
  FormValue v;
  v.text = std::move(text);
  v.shape = shape;
  v.exact = exact;
  v.written = written;
  v.declarations = std::move(declarations);
  return v;
}

// A value found at run time has no sign or written magnitude of its own, so the one word serves as
// both.
FormValue Worked(std::string text, Shape shape, long word) { return Constant(std::move(text), shape, word, word); }

// A named constant's forms: the plain name of the value, and '-' and '~'
// before a name of the signed magnitudes.
using Declare = std::string (*)(const std::string& name, long value);
// The three writers share the Declare signature, so any of them can be handed to PlainName,
// NegatedName or ComplementedName.
std::string DeclareSymbol(const std::string& name, long value) { return "SYMBOL " + name + " = " + Num(value); }
std::string DeclareCon(const std::string& name, long value) { return name + " CON " + Num(value); }
std::string DeclareDim(const std::string& name, long value) { return "DIM " + name + " AS " + Num(value); }

Form PlainName(const std::string& form, const std::string& name, Declare declare) {
  // The name is captured by copy because the lambda is kept in Forms() and called long after this
  // function's reference arguments are gone.
  return {form, [name, declare](long value, long, Scale) {
            return Constant(name, Shape::Name, value, value, {declare(name, value)});
          }};
}

Form NegatedName(const std::string& form, const std::string& name, Declare declare) {
  return {form, [name, declare](long value, long, Scale scale) {
            // The declaration holds the positive magnitude and the sign stands in the slot: for
            // the byte 6, the name is declared as 250 and the slot reads '-' and the name.
            const long n = MagnitudesOf(value, scale).negated;
            return Constant("-" + name, Shape::SignedName, -n, n, {declare(name, n)});
          }};
}

Form ComplementedName(const std::string& form, const std::string& name, Declare declare) {
  return {form, [name, declare](long value, long, Scale scale) {
            const long m = MagnitudesOf(value, scale).complement;
            // ~m equals -m - 1, so a magnitude of 249 gives an exact value of -250.
            return Constant("~" + name, Shape::SignedName, -m - 1, m, {declare(name, m)});
          }};
}

// A name of the negative value -n, declared as `declare` writes it.
Form NegativeName(const std::string& form, const std::string& name, std::string (*declare)(long n)) {
  // Here `declare` receives only n and writes the name itself, so the name inside it must be the
  // same as the `name` put in the slot.
  return {form, [name, declare](long value, long, Scale scale) {
            const long n = MagnitudesOf(value, scale).negated;
            return Constant(name, Shape::NegativeName, -n, n, {declare(n)});
          }};
}

// The lowest 16 bits of v in reversed order.
long Reversed16(long v) {
  // Bit i goes to bit 15 - i: 6 has bits 1 and 2 set, which become bits 14 and 13, giving 24576.
  // QR is loaded with this so that reversing all 16 bits gives back the value.
  long r = 0;
  for (int i = 0; i < 16; ++i)
    if ((v >> i) & 1) r |= 1L << (15 - i);
  return r;
}

}  // namespace

const std::vector<Form>& Forms() {
  // Built once and then shared. The order matters: the plain number must stay first, since ReadRow
  // takes values.front() and readings.front() as the number's. Each constant's name must be
  // unique, because all the forms' declarations can stand in one program.
  static const std::vector<Form> forms = {
      {"number", [](long t, long, Scale) { return Constant(Num(t), Shape::Number, t, t); }},
      PlainName("SYMBOL", "KS", DeclareSymbol),
      PlainName("CON", "KC", DeclareCon),
      PlainName("DIM", "KD", DeclareDim),
      {"-number",
       [](long t, long, Scale s) {
         const long n = MagnitudesOf(t, s).negated;
         return Constant("-" + Num(n), Shape::SignedNumber, -n, n);
       }},
      {"~number",
       [](long t, long, Scale s) {
         const long m = MagnitudesOf(t, s).complement;
         return Constant("~" + Num(m), Shape::SignedNumber, -m - 1, m);
       }},
      NegatedName("-SYMBOL", "KSN", DeclareSymbol),
      ComplementedName("~SYMBOL", "KSM", DeclareSymbol),
      NegatedName("-CON", "KCN", DeclareCon),
      ComplementedName("~CON", "KCM", DeclareCon),
      NegatedName("-DIM", "KDN", DeclareDim),
      ComplementedName("~DIM", "KDM", DeclareDim),
      NegativeName("negative SYMBOL", "KNS", [](long n) { return "SYMBOL KNS = 0 - " + Num(n); }),
      NegativeName("negative CON", "KNC", [](long n) { return "KNC CON (-" + Num(n) + ")"; }),
      {"negative past a byte",
       [](long t, long, Scale s) {
         const long n = MagnitudesOf(t, s).past_byte;
         return Constant("-" + Num(n), Shape::SignedNumber, -n, n);
       }},
      {"wider than a word", [](long t, long, Scale) { return Constant(Num(65536 + t), Shape::Number, 65536 + t, 65536 + t); }},
      {"wider SYMBOL",
       [](long t, long, Scale) {
         return Constant("KWS", Shape::Name, 65536 + t, 65536 + t, {"SYMBOL KWS = " + Num(65536 + t)});
       }},
      {"negative wider than a word",
       [](long t, long, Scale s) {
         const long n = MagnitudesOf(t, s).wide;
         return Constant("-" + Num(n), Shape::SignedNumber, -n, n);
       }},
      {"constant expression",
       [](long t, long, Scale) { return Constant(Num(t) + " + 6 - 6", Shape::Expression, t, t); }},
      {"negative constant expression",
       [](long t, long, Scale s) {
         // Computed as words: 0 - n is the word 65536 - n.
         const long n = MagnitudesOf(t, s).negated;
         // For the byte 6, n is 250 and the word is 65286 (0xFF06): the low byte is 6 but the word
         // is not. With a word's n of 65530 the word itself is 6.
         const long word = (65536 - n) & 0xFFFF;
         return Constant("0 - " + Num(n), Shape::Expression, word, word);
       }},
      {"MIN", [](long t, long, Scale) { return Worked("QH MIN " + Num(t), Shape::Worked, t & 0xFFFF); }},
      {"MAX", [](long t, long, Scale) { return Worked("QZ MAX " + Num(t), Shape::Worked, t & 0xFFFF); }},
      {"REV", [](long t, long, Scale) { return Worked("QR REV 16", Shape::Worked, t & 0xFFFF); }},
      {"DIG", [](long, long d, Scale) { return Worked("QD DIG 2", Shape::Worked, d); }},
      {"ABS", [](long t, long, Scale) { return Worked("ABS QN", Shape::Worked, t & 0xFFFF); }},
      {"LOOKUPL", [](long t, long, Scale) { return Worked("LOOKUPL QZ, [" + Num(t) + "]", Shape::Worked, t & 0xFFFF); }},
      {"byte variable", [](long t, long, Scale) { return Worked("QB", Shape::ByteVariable, t & 0xFF); }},
      {"word variable", [](long t, long, Scale) { return Worked("QW", Shape::WordVariable, t & 0xFFFF); }},
      {"element", [](long t, long, Scale) { return Worked("QA[1]", Shape::Element, t & 0xFF); }},
      {"element by a variable", [](long t, long, Scale) { return Worked("QA[QI]", Shape::Element, t & 0xFF); }},
  };
  return forms;
}

Lines FormVariables() {
  // These names are used in the texts of Forms() and set by FormVariableValues, so the three must
  // be changed together.
  return {"DIM QH AS WORD", "DIM QZ AS BYTE", "DIM QR AS WORD", "DIM QD AS WORD", "DIM QN AS WORD",
          "DIM QB AS BYTE", "DIM QW AS WORD", "DIM QA[2] AS BYTE", "DIM QI AS BYTE"};
}

Lines FormVariableValues(long value, long digit) {
  // Each operand is picked so that its operator gives the value: 65535 cannot win a MIN, 0 cannot
  // win a MAX, and 0 is also the LOOKUPL index of the only entry. With digit 6, QD is 645, whose
  // DIG 2 is the hundreds digit 6. With value 6, QN is 65530, the word for -6, whose ABS is 6.
  // QA[0] is 0 so that reading the wrong element shows for a value other than 0.
  return {"QH = 65535",
          "QZ = 0",
          "QR = " + Num(Reversed16(value & 0xFFFF)),
          "QD = " + Num(digit * 100 + 45),
          "QN = " + Num((65536 - value) & 0xFFFF),
          "QB = " + Num(value & 0xFF),
          "QW = " + Num(value & 0xFFFF),
          "QA[0] = 0",
          "QA[1] = " + Num(value & 0xFF),
          "QI = 1"};
}

bool IsConstant(const FormValue& v) {
  switch (v.shape) {
    case Shape::Worked:
    case Shape::ByteVariable:
    case Shape::WordVariable:
    case Shape::Element: return false;
    // A new Shape counts as a constant unless it is listed above.
    default: return true;
  }
}

bool IsSigned(const FormValue& v) {
  return v.shape == Shape::SignedNumber || v.shape == Shape::SignedName || v.shape == Shape::NegativeName;
}

// Masking a negative value takes its two's complement bits: -250 & 0xFF is 6.
long LowByte(const FormValue& v) { return v.exact & 0xFF; }
long LowWord(const FormValue& v) { return v.exact & 0xFFFF; }

// ---- windows -----------------------------------------------------------------

long Window::Byte(const std::string& name) const {
  // The keys are upper case, as ReadRow builds the map with Upper, so a name in lower case is not
  // found and gives -1.
  const auto it = addresses->find(name);
  if (it == addresses->end() || it->second < 0 || static_cast<size_t>(it->second) >= after.ram.size()) return -1;
  // Snapshot::ram is filled from address 0 upwards, so the variable's address is its index.
  return after.ram[static_cast<size_t>(it->second)];
}

long Window::Word(const std::string& name) const {
  // The high byte is looked up under the name with an H added: for QW these are QW and QWH. If
  // either is unknown the whole word is -1, which no real word can be.
  const long low = Byte(name), high = Byte(name + "H");
  return low < 0 || high < 0 ? -1 : low | high << 8;
}

std::vector<sim::PinChange> Window::Changes(char port, int bit) const {
  std::vector<sim::PinChange> within;
  // The chip's list covers the whole run, so it is cut to the frame by cycle, with both ends
  // included.
  for (const sim::PinChange& c : run->chip->ports().Changes(port, bit))
    if (c.cycle >= before.cycle && c.cycle <= after.cycle) within.push_back(c);
  return within;
}

std::vector<sim::PinChange> Window::AllChanges() const {
  std::vector<sim::PinChange> within;
  for (const sim::PinChange& c : run->chip->ports().Changes())
    if (c.cycle >= before.cycle && c.cycle <= after.cycle) within.push_back(c);
  return within;
}

std::string Window::UartText() const {
  std::string text;
  for (const sim::UartTx::Sent& s : run->chip->uart().Bytes())
    if (s.cycle >= before.cycle && s.cycle <= after.cycle) text += static_cast<char>(s.value);
  return text;
}

std::string Window::PortChanges() const {
  std::string text;
  // Compares only the states at the two labels, so a pin that changed and went back is not listed
  // here; Changes or HighPulses shows it.
  for (const auto& [port, was] : before.ports) {
    const auto now = after.ports.find(port);
    if (now == after.ports.end()) continue;
    for (int b = 0; b < 8; ++b) {
      // The first of the pair is the latch and the second is TRIS, where a 1 makes the pin an
      // input.
      const int latch = (now->second.first >> b) & 1, tris = (now->second.second >> b) & 1;
      if (latch == ((was.first >> b) & 1) && tris == ((was.second >> b) & 1)) continue;
      text += std::string(text.empty() ? "" : " ") + port + std::to_string(b) + ":" + std::to_string(latch) +
              (tris ? "i" : "o");
    }
  }
  // A fixed text keeps a frame without changes from giving an empty reading, which ReadRow would
  // take as not read yet.
  return text.empty() ? "no pin" : text;
}

std::vector<long> Window::HighPulses(char port, int bit) const {
  std::vector<long> pulses;
  uint64_t rise = 0;
  // The pin counts as low at the start, so a pulse that began before the frame is not counted at
  // its fall, and one still high at the end is left out too. A rise at cycle 100 and a fall at 140
  // give 40.
  bool high = false;
  for (const sim::PinChange& c : Changes(port, bit)) {
    // Changes while the pin is not an output are passed over and leave the pulse's state as it
    // was.
    if (!c.output) continue;
    if (c.level && !high) rise = c.cycle;
    if (!c.level && high) pulses.push_back(static_cast<long>(c.cycle - rise));
    high = c.level;
  }
  return pulses;
}

namespace {

// ---- the frames' programs ----------------------------------------------------

std::string StartLabel(int k) { return "VFS" + std::to_string(k); }
// Start and end labels carry the form's index, not its place in the program, so a frame keeps its
// labels when it is built again with fewer others.
std::string EndLabel(int k) { return "VFE" + std::to_string(k); }

std::string Upper(std::string s) {
  // The unsigned char parameter matters: toupper is undefined for a negative char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// A program of some of the row's frames, and the frame each line belongs
// to (-1: the program's own).
struct FramesProgram {
  // Both lists grow together in Render's `add`, so the entry at i tells whose line i + 1 of the
  // source is. A line added to one alone would blame errors on the wrong frame.
  Lines source;
  std::vector<int> frame_of_line;
};

FramesProgram Render(const Row& row, const std::string& device, const std::vector<int>& frames,
                     const std::vector<FormValue>& values, long digit) {
  FramesProgram p;
  auto add = [&p](const std::string& line, int frame) {
    p.source.push_back(line);
    p.frame_of_line.push_back(frame);
  };
  add("DEVICE " + device, -1);
  add("DECLARE XTAL 4", -1);
  // A declaration needed by several frames is written once and belongs to the first of them.
  std::set<std::string> declared;
  for (int k : frames) {
    for (const std::string& d : values[static_cast<size_t>(k)].declarations)
      if (declared.insert(d).second) add(d, k);
  }
  // The row's own variables first: on the 12-bit core they then lie in the
  // bytes every bank shares.
  for (const std::string& line : row.declarations) add(line, -1);
  for (const std::string& line : FormVariables()) add(line, -1);
  // Head lines contain the form's text, so they are blamed on its frame just as the lines between
  // its labels are.
  if (row.head) {
    for (int k : frames)
      for (const std::string& line : row.head(values[static_cast<size_t>(k)].text, std::to_string(k))) add(line, k);
  }
  // Set once, before the first frame: a frame that writes to one of these variables changes what
  // later frames read.
  for (const std::string& line : FormVariableValues(row.value, digit)) add(line, -1);
  for (const std::string& line : row.setup) add(line, -1);
  for (int k : frames) {
    // The prologue is written again before each frame but ahead of its start label, so its effects
    // are already in the `before` snapshot.
    for (const std::string& line : row.prologue) add(line, -1);
    add(StartLabel(k) + ":", k);
    for (const std::string& line : row.frame(values[static_cast<size_t>(k)].text, std::to_string(k))) add(line, k);
    add(EndLabel(k) + ":", k);
  }
  add("END", -1);
  return p;
}

// The errors of a failed build: line number and message.
std::vector<std::pair<int, std::string>> BuildErrors(const KitRun& build) {
  std::vector<std::pair<int, std::string>> errors;
  for (const std::string& line : build.Lines(".TWE")) {
    if (line.rfind("Error at Line [", 0) != 0) continue;
    // The prefix tested above is 15 characters long, so this starts at the digits after the
    // bracket and atoi stops at the first character that is not one.
    const int number = std::atoi(line.c_str() + 15);
    const size_t from = line.find("*** ");
    const size_t to = line.rfind(" ***");
    if (from == std::string::npos || to == std::string::npos || to <= from) continue;
    std::string message = line.substr(from + 4, to - from - 4);
    // The closing '!' is dropped, so an expected "refused: ..." text is written without it.
    if (!message.empty() && message.back() == '!') message.pop_back();
    errors.emplace_back(number, message);
  }
  return errors;
}

std::string FirstReportLines(const KitRun& build) {
  std::string text;
  const Lines report = build.Lines(".TWE");
  // At most three lines, joined by " | " so that the reading stays on one line.
  for (size_t i = 0; i < report.size() && i < 3; ++i) text += (i ? " | " : "") + report[i];
  return text.empty() ? "no report" : text;
}

// Keeps the state at the frames' labels as the run reaches them.
class FrameRecorder : public sim::Peripheral {
 public:
  // The chip and `seen` are held by reference and must outlive the recorder; the labels and the
  // probe are its own copies.
  FrameRecorder(sim::Chip& chip, std::map<uint32_t, std::vector<std::string>> labels,
                std::function<std::vector<long>(sim::Chip&)> probe, std::map<std::string, Snapshot>& seen)
      : chip_(chip), labels_(std::move(labels)), probe_(std::move(probe)), seen_(seen) {}

  void Tick(int) override {
    const auto it = labels_.find(chip_.Pc());
    // Only the first arrival at an address is kept, so a loop back to a label does not overwrite
    // its state. Checking the first name is enough because all names at an address are stored
    // together.
    if (it == labels_.end() || seen_.count(it->second.front())) return;
    Snapshot s;
    s.cycle = chip_.Cycles();
    for (int a = 0; a < chip_.DataSize(); ++a) s.ram.push_back(chip_.Peek(a));
    for (int a = 0; a < chip_.eeprom().Size(); ++a) s.eeprom.push_back(chip_.eeprom().Data(a));
    for (char port : std::string("ABCDEG")) {
      // A port the device lacks gets no entry, and PortChanges then never sees it.
      if (chip_.ports().Has(port)) s.ports[port] = {chip_.ports().Latch(port), chip_.ports().Tris(port)};
    }
    if (probe_) s.extra = probe_(chip_);
    // A frame's end label stands where the next frame's start label does.
    for (const std::string& label : it->second) seen_[label] = s;
  }

 private:
  sim::Chip& chip_;
  std::map<uint32_t, std::vector<std::string>> labels_;
  std::function<std::vector<long>(sim::Chip&)> probe_;
  std::map<std::string, Snapshot>& seen_;
};

std::string SourceText(const Lines& source) {
  std::string text;
  // Numbered from 1, to match the line numbers in the build's errors.
  for (size_t i = 0; i < source.size(); ++i) text += "  " + std::to_string(i + 1) + ": " + source[i] + "\n";
  return text;
}

}  // namespace

std::vector<FrameReading> ReadRow(KitTest& test, const Row& row, const std::string& device) {
  const std::vector<Form>& forms = Forms();
  // DIG gives a single decimal digit, so a larger value is held to 9: a value of 200 without a
  // digit of its own uses 9.
  const long digit = row.digit >= 0 ? row.digit : std::min(row.value, 9L);
  std::vector<FormValue> values;
  std::vector<FrameReading> readings;
  for (const Form& form : forms) {
    values.push_back(form.make(row.value, digit, row.scale));
    readings.push_back({form.name, row.expect(values.back(), device), "", ""});
    if (row.not_a_case) {
      const std::string why = row.not_a_case(values.back(), device);
      // Expected and observed get the same text, so CheckRow sees agreement, and the observed text
      // that is no longer empty keeps the form out of every program.
      if (!why.empty()) readings.back().expected = readings.back().observed = "no case: " + why;
    }
  }
  // An empty `observed` means the form still needs a run; this is asked only while the queue is
  // first filled.
  auto is_case = [&readings](size_t k) { return readings[k].observed.empty(); };
  std::deque<std::vector<int>> queue;
  if (row.one_per_program) {
    for (size_t k = 0; k < forms.size(); ++k)
      if (is_case(k)) queue.push_back({static_cast<int>(k)});
  } else {
    std::vector<int> all;
    for (size_t k = 0; k < forms.size(); ++k)
      if (is_case(k)) all.push_back(static_cast<int>(k));
    queue.push_back(all);
  }
  // Each list put back is shorter than the one it came from, either without its refused or
  // finished frames or cut in half, so the loop ends.
  while (!queue.empty()) {
    const std::vector<int> frames = queue.front();
    queue.pop_front();
    // Happens when no form is a case for the row, or when every frame of a program was refused.
    if (frames.empty()) continue;
    const FramesProgram program = Render(row, device, frames, values, digit);
    const std::string source = SourceText(program.source);
    KitRun build = test.Build(program.source);
    if (!build.ReportSaysSuccess() || !build.Exists(".HEX")) {
      std::set<int> refused;
      bool too_large = false;
      for (const auto& [line, message] : BuildErrors(build)) {
        // A table or code that finds no room is the program's size, not the
        // form's: fewer frames a program.
        const bool size = message.rfind("No room for", 0) == 0 || message.rfind("Library routine", 0) == 0;
        // A frame alone in its program cannot be split further, so there the same message counts
        // as its refusal.
        if (size && frames.size() > 1) too_large = true;
        if (too_large) break;
        if (line < 1 || static_cast<size_t>(line) > program.frame_of_line.size()) continue;
        const int k = program.frame_of_line[static_cast<size_t>(line - 1)];
        // Errors in the program's own lines belong to no frame, and only the first message for a
        // frame is kept.
        if (k < 0 || refused.count(k)) continue;
        refused.insert(k);
        readings[static_cast<size_t>(k)].observed = "refused: " + message;
        readings[static_cast<size_t>(k)].source = source;
      }
      if (too_large) {
        // Refusals noted before the size error are taken back, so that those frames are built
        // again in the smaller programs.
        for (int k : refused) readings[static_cast<size_t>(k)].observed.clear();
        refused.clear();
      }
      // The refused frames have their readings now; the others are built again without them, as
      // this build gave nothing to run.
      if (!refused.empty()) {
        std::vector<int> rest;
        for (int k : frames)
          if (!refused.count(k)) rest.push_back(k);
        queue.push_back(rest);
      } else if (frames.size() > 1) {
        // With no frame to blame, halving closes in on the cause: 5 frames become 2 and 3, until
        // one alone is reported as a failed build.
        const auto half = frames.begin() + static_cast<long>(frames.size() / 2);
        queue.push_back(std::vector<int>(frames.begin(), half));
        queue.push_back(std::vector<int>(half, frames.end()));
      } else {
        readings[static_cast<size_t>(frames[0])].observed = "build failed: " + FirstReportLines(build);
        readings[static_cast<size_t>(frames[0])].source = source;
      }
      continue;
    }
    // Keyed by address because two labels can share one: with no prologue, a frame ends where the
    // next starts. The labels and addresses are read here, before `build` is moved into the run.
    std::map<uint32_t, std::vector<std::string>> labels;
    for (int k : frames) {
      for (const std::string& label : {StartLabel(k), EndLabel(k)})
        if (const std::optional<uint32_t> at = build.LabelValue(label)) labels[*at].push_back(label);
    }
    const std::map<std::string, long> found = build.RamAddresses();
    std::map<std::string, long> addresses;
    for (const auto& [name, address] : found) addresses[Upper(name)] = address;
    std::map<std::string, Snapshot> seen;
    RunOptions options;
    options.max_cycles = row.max_cycles;
    options.setup = [&](sim::Chip& chip) {
      if (row.devices) row.devices(chip);
      // The recorder writes into `seen`, which is declared before the run and so outlives the chip
      // that owns the recorder.
      chip.Attach(std::make_unique<FrameRecorder>(chip, labels, row.probe, seen));
    };
    const ProgramRun run = RunBuiltProgram(std::move(build), program.source, options);
    std::vector<int> unreached;
    for (int k : frames) {
      FrameReading& reading = readings[static_cast<size_t>(k)];
      reading.source = source;
      const auto start = seen.find(StartLabel(k));
      const auto end = seen.find(EndLabel(k));
      // No start label means an earlier frame, or the code before them, did not let the run get
      // this far; the frame itself is not to blame yet.
      if (start == seen.end()) {
        unreached.push_back(k);
        continue;
      }
      // The run got into this frame but not out of it, so the stop is this frame's own reading and
      // it is not tried again.
      if (end == seen.end()) {
        reading.observed = "stopped: " + (run.problem.empty() ? run.result.Describe() : run.problem);
        continue;
      }
      Window w;
      w.run = &run;
      // Frames run in the order of `frames`, so when any has started the first has a snapshot for
      // at() to find.
      w.first_cycle = seen.at(StartLabel(frames.front())).cycle;
      w.addresses = &addresses;
      w.before = start->second;
      w.after = end->second;
      // The window points at locals of this loop, so row.observe must not keep it; only the text
      // it returns lives on.
      reading.observed = row.observe(w);
    }
    // The frames after one that stopped run again in a program of their own.
    if (!unreached.empty() && unreached.size() < frames.size()) {
      // Done only if at least one frame was reached. If none was, the same program would come back
      // for ever, so all are reported as not reached instead.
      queue.push_back(unreached);
    } else {
      for (int k : unreached) {
        readings[static_cast<size_t>(k)].observed =
            "not reached: " + (run.problem.empty() ? run.result.Describe() : run.problem);
      }
    }
  }
  // The number form is the first: what it did is what the others whose value
  // is the number's must do.
  for (size_t k = 0; k < readings.size(); ++k) {
    // This waits until the queue is empty, because the number's own reading may come from a later
    // program than the others'.
    if (readings[k].expected != kAsNumber) continue;
    // Cut to the row's scale: for a byte, -762 counts as 6 and is held to the number's reading;
    // for a word, -65274 is 262 and is no case for 6.
    const long value = row.scale == Scale::Byte ? LowByte(values[k]) : LowWord(values[k]);
    if (value == LowWord(values.front())) {
      readings[k].expected = readings.front().observed;
    } else {
      readings[k].expected = readings[k].observed = "no case: its value is not the number's";
    }
  }
  return readings;
}

bool Agrees(const std::string& expected, const std::string& observed, const std::function<long(long)>& tolerance) {
  // Splitting at white space makes the amount of it between words irrelevant, but the number of
  // words must be the same.
  std::istringstream a(expected), b(observed);
  std::vector<std::string> x, y;
  for (std::string w; a >> w;) x.push_back(w);
  for (std::string w; b >> w;) y.push_back(w);
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i] == y[i]) continue;
    char* end_x = nullptr;
    char* end_y = nullptr;
    const long vx = std::strtol(x[i].c_str(), &end_x, 10), vy = std::strtol(y[i].c_str(), &end_y, 10);
    // Both words must be decimal numbers to their last character, so "B6:1o" has to match exactly.
    const bool numbers = *end_x == '\0' && *end_y == '\0' && !x[i].empty() && !y[i].empty();
    // The allowance is worked out from the expected number: with one of 20, 1010 passes for 1000
    // and 1021 does not. A row without a tolerance needs equal words.
    if (!numbers || !tolerance || std::labs(vx - vy) > tolerance(vx)) return false;
  }
  return true;
}

namespace {

// "*" matches anything, "a|b|c" any of its names.
bool Matches(const std::string& p, const std::string& text) {
  if (p == "*") return true;
  size_t from = 0;
  // Cuts the pattern at each bar and compares whole names, so "CON" does not match "-CON".
  for (size_t bar = p.find('|'); ; bar = p.find('|', from)) {
    if (p.substr(from, bar == std::string::npos ? std::string::npos : bar - from) == text) return true;
    if (bar == std::string::npos) return false;
    from = bar + 1;
  }
}

}  // namespace

void CheckRow(const Row& row, const std::string& device, const std::vector<FrameReading>& readings,
              const std::vector<AwaitingMend>& awaiting) {
  for (const FrameReading& r : readings) {
    const bool agrees = Agrees(r.expected, r.observed, row.tolerance);
    const AwaitingMend* awaited = nullptr;
    for (const AwaitingMend& a : awaiting) {
      if (Matches(a.row, row.name) && Matches(a.form, r.form) && Matches(a.device, device)) {
        awaited = &a;
        // The first entry that matches is the one whose fault is named in the message.
        break;
      }
    }
    const std::string name = row.name + " / " + r.form + " / " + device;
    // ADD_FAILURE does not end the test, so one run reports every reading of the row that is
    // wrong.
    if (!agrees && !awaited) {
      ADD_FAILURE() << name << "\n  expected: " << r.expected << "\n  observed: " << r.observed << "\n"
                    << r.source;
    } else if (agrees && awaited) {
      ADD_FAILURE() << name << " agrees now (" << r.observed << "): take it out of kAwaitingMend (" << awaited->fault
                    << ")";
    }
  }
}

}  // namespace value_forms
