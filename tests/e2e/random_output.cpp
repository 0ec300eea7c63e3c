/*
 * Makes random output statements, writes them as source text, and predicts the characters they
 * send so that a simulated run can be compared with the prediction. MakeOutputStatement fixes the
 * program's output channel on first use and fills a statement with random items.
 * OutputStatementText and OutputStatementModel then walk the same items, one giving the source
 * line and the other the expected text. SentText recovers what the simulated chip really sent from
 * its UART, its pin changes or an LCD replay. PutOutputText and TakeOutputText carry a text
 * through the map of variable values, one entry a character.
 */
#include "tests/e2e/random_output.h"

#include <algorithm>
#include <cstdio>

#include "devices/device_models.h"
#include "tests/sim/serial_line.h"
#include "tests/sim/text_devices.h"

namespace hunt {

namespace {

using Kind = OutputItem::Kind;

// The result may be null for a device the table does not know, so the callers here test it before
// use.
const devices::DeviceModel* ModelOf(const Program& p) { return devices::FindDeviceModel(p.device); }

// An unknown device counts as a 14-bit core.
int CoreOf(const Program& p) {
  const devices::DeviceModel* model = ModelOf(p);
  return model ? model->core : 14;
}

// A chip with a single port has its pins named GPIO instead of PORTB, both in the source (PinText)
// and when the pin changes are read back (SentText).
bool Gpio(const Program& p) {
  const devices::DeviceModel* model = ModelOf(p);
  return model && model->port_count == 1;
}

}  // namespace

// RSOUT is in the list for every device, so it is never empty and a random pick from it has
// something to take. The other channels depend on the core, a second port or a UART.
std::vector<int> Channels(const Program& p) {
  const devices::DeviceModel* model = ModelOf(p);
  std::vector<int> out = {kRsout};
  if (CoreOf(p) != 12) out.push_back(kSerout);
  if (model && model->port_count >= 2) out.push_back(kPrint);
  if (CoreOf(p) != 12 && model && model->uart) out.push_back(kHrsout);
  return out;
}

// A statement's own channel goes before the program's; a negative one means the statement follows
// the program.
int ChannelOf(const Program& p, const Stmt& s) { return s.channel >= 0 ? s.channel : p.output_channel; }

namespace {

// The digit count at and above which an item prints from a whole word.
int WordThreshold(Kind kind) {
  // The limits are where a byte no longer suffices: two hex digits, eight binary digits or three
  // decimal digits (255) cover one, so HEX3, BIN9 and DEC4 are the first to need a word.
  switch (kind) {
    case Kind::Hex: return 3;
    case Kind::Bin: return 9;
    default: return 4;
  }
}

// The digits of the largest 16-bit value: FFFF, sixteen ones, or 65535.
int MostDigits(Kind kind) { return kind == Kind::Hex ? 4 : kind == Kind::Bin ? 16 : 5; }

const char* ItemWord(Kind kind) { return kind == Kind::Hex ? "HEX" : kind == Kind::Bin ? "BIN" : "DEC"; }

bool IsNumber(Kind kind) { return kind == Kind::Dec || kind == Kind::Hex || kind == Kind::Bin || kind == Kind::Hash; }

Expr Constant(long v) {
  Expr e;
  e.type = Expr::Type::Const;
  e.value = v;
  return e;
}

// A table operand here always finds its entry: what an item is left with
// when a table finds nothing is no value of the program's.
void FindingTable(Expr& e, const OutputMakers& make) {
  if (e.type != Expr::Type::Func) return;
  const bool table = e.fn == Fn::Lookup || e.fn == Fn::Lookupl || e.fn == Fn::Lookdown || e.fn == Fn::Lookdownl;
  if (!table) return;
  // A search has no index to force, so it becomes the lookup of the same table, where an index
  // inside the table is sure to find an entry. For plain LOOKUP the entries also lose their
  // variables and keep their constants.
  if (e.fn == Fn::Lookdown || e.fn == Fn::Lookdownl) {
    e.fn = e.fn == Fn::Lookdown ? Fn::Lookup : Fn::Lookupl;
    e.has_rel = false;
    if (e.fn == Fn::Lookup) {
      for (TableEntry& t : e.entries) t.var = -1;
    }
  }
  // With three entries the index is 0, 1 or 2, never past the end.
  e.kids = {Constant(make.pick(static_cast<int>(e.entries.size())))};
}

// A function word standing alone as an item: a table finds its entry, and
// CREAD on the 16-bit core (which reads bytes its own way) is left to the
// expressions' hunt.
Expr StandingFunction(const Program& p, Expr e, const OutputMakers& make) {
  if (e.type != Expr::Type::Func) return e;
  if (e.fn == Fn::Cread && CoreOf(p) == 16) return make.expression(1);
  FindingTable(e, make);
  return e;
}

// The value of a number or character item.
Expr ItemValue(const Program& p, const Features& f, const OutputMakers& make, bool number) {
  // One roll decides in steps. When a function is wanted but make.function() has none to give, the
  // same roll is still under 40, so the item becomes an expression.
  const int roll = make.pick(100);
  if (roll < 25 && f.output_functions) {
    if (std::optional<Expr> fn = make.function()) return StandingFunction(p, *fn, make);
  }
  if (roll < 40) return make.expression(1 + make.pick(2));
  if (number && f.named_constant_output && make.named_constant && make.pick(100) < 30) return make.named_constant();
  Expr e = StandingFunction(p, make.leaf(true), make);
  // A sign before a single operand: a constant, a variable or a part.
  const bool signed_operand = e.type == Expr::Type::Unary || (e.type == Expr::Type::Const && e.sign);
  if (number && f.output_signs && !signed_operand && make.pick(100) < 30) {
    if (e.type == Expr::Type::Const) e.sign = make.pick(2) ? '-' : '~';
    if (e.type == Expr::Type::Ref) {
      e.type = Expr::Type::Unary;
      e.sign = make.pick(2) ? '-' : '~';
    }
  } else if (signed_operand && (!number || !f.output_signs)) {
    // A sign the leaf came with is taken off where the item is no number or the features allow no
    // signs. A signed variable turns back into a plain reference, because ValidOutputStatement
    // refuses a Unary number item without output_signs.
    e.sign = 0;
    if (e.type == Expr::Type::Unary) e.type = Expr::Type::Ref;
  }
  return e;
}

std::string QuotedText(const OutputMakers& make, int length) {
  // The set has no double quote, so the text can stand between quotes in the source as it is.
  static const std::string kChars = "ABCXYZabcxyz0123456789 -+.!?=*/#";
  std::string text;
  for (int i = 0; i < length; ++i) text += kChars[static_cast<size_t>(make.pick(static_cast<int>(kChars.size())))];
  return text;
}

// Indexes of the arrays that are not aliases of another variable, the candidates for STR.
std::vector<int> Arrays(const Program& p) {
  std::vector<int> out;
  for (size_t i = 0; i < p.vars.size(); ++i) {
    const Var& v = p.vars[i];
    if (v.kind == VarKind::Array && v.alias < 0) out.push_back(static_cast<int>(i));
  }
  return out;
}

// One roll from 0 to 99 picks the kind, and the tests below must stay in rising order. The choices
// follow p.output_channel, which has to be set before this is called.
OutputItem MakeItem(const Program& p, const Features& f, const OutputMakers& make) {
  const int channel = p.output_channel;
  const bool core12 = CoreOf(p) == 12;
  OutputItem item;
  const int roll = make.pick(100);
  if (roll < 12) {
    item.kind = Kind::Text;
    item.text = QuotedText(make, 1 + make.pick(4));
    return item;
  }
  if (roll < 22) {
    // For PRINT the value is folded into 32 to 95: 254 gives 254 & 63 = 62, and 62 + 32 = 94.
    item.kind = Kind::Value;
    item.value = ItemValue(p, f, make, false);
    // The LCD takes 254 for a command: a printable character there.
    if (channel == kPrint) item.value = Binary(Op::Add, Binary(Op::And, item.value, Constant(63)), Constant(32));
    return item;
  }
  if (core12) {
    // The 12-bit core gets only DEC, DEC3 and the '#' or '@' form for numbers, the same set
    // ValidOutputStatement accepts.
    item.kind = roll < 70 ? Kind::Dec : Kind::Hash;
    if (item.kind == Kind::Dec && make.pick(2)) item.count = 3;
    if (item.kind == Kind::Hash) item.text = make.pick(2) ? "#" : "@";
    item.value = ItemValue(p, f, make, true);
    return item;
  }
  if (roll < 80) {
    static const Kind kinds[] = {Kind::Dec, Kind::Dec, Kind::Hex, Kind::Bin, Kind::Hash};
    item.kind = kinds[make.pick(5)];
    if (item.kind == Kind::Hash) {
      item.text = make.pick(2) ? "#" : "@";
    } else {
      // A count left at 0 means the item is written without a digit count.
      if (make.pick(100) < 65) item.count = 1 + make.pick(MostDigits(item.kind));
      item.prefix = item.kind != Kind::Dec && channel != kHrsout && make.pick(100) < 25;
    }
    item.value = ItemValue(p, f, make, true);
    return item;
  }
  const std::vector<int> arrays = Arrays(p);
  // STR needs an array and is not used with PRINT, so REP takes its share of the rolls in those
  // cases.
  if (roll < 90 || channel == kPrint || arrays.empty()) {
    item.kind = Kind::Rep;
    item.count = 1 + make.pick(4);
    // REP's character: a quoted one or an expression.
    if (channel == kPrint || make.pick(2)) {
      item.text = QuotedText(make, 1);
    } else {
      item.value = make.expression(1 + make.pick(2));
    }
    return item;
  }
  item.kind = Kind::Str;
  item.var = arrays[static_cast<size_t>(make.pick(static_cast<int>(arrays.size())))];
  const int size = p.vars[static_cast<size_t>(item.var)].size;
  // A count of 0 writes STR without a length, which the model reads as the whole array.
  item.count = make.pick(2) ? 1 + make.pick(size) : 0;
  return item;
}

std::string PinText(const Program& p, int bit) { return (Gpio(p) ? "GPIO." : "PORTB.") + std::to_string(bit); }

}  // namespace

Stmt MakeOutputStatement(Program& p, const Features& f, const OutputMakers& make) {
  // The first output statement chooses the channel for the whole program, and later ones keep it.
  // This must come before MakeItem, whose choices depend on the channel.
  if (p.output_channel < 0) {
    const std::vector<int> channels = Channels(p);
    p.output_channel = channels[static_cast<size_t>(make.pick(static_cast<int>(channels.size())))];
  }
  Stmt s;
  s.type = Stmt::Type::Output;
  const int count = 1 + make.pick(4);
  for (int i = 0; i < count; ++i) s.items.push_back(MakeItem(p, f, make));
  return s;
}

// Writes the statement as a source line. What is written here must mean what OutputStatementModel
// computes, so a new item kind or a changed form needs both.
std::string OutputStatementText(const Program& p, const Stmt& s) {
  std::string items;
  for (const OutputItem& item : s.items) {
    if (!items.empty()) items += ", ";
    switch (item.kind) {
      case Kind::Text: items += "\"" + item.text + "\""; break;
      case Kind::Value: items += RenderValue(p, item.value); break;
      case Kind::Dec:
      case Kind::Hex:
      case Kind::Bin:
        items += std::string(item.prefix ? "I" : "") + ItemWord(item.kind) +
                 (item.count > 0 ? std::to_string(item.count) : "") + " " + RenderValue(p, item.value);
        break;
      case Kind::Hash: items += item.text + RenderValue(p, item.value); break;
      case Kind::Rep:
        items += "REP " + (item.text.empty() ? RenderValue(p, item.value) : "\"" + item.text + "\"") + "\\" +
                 std::to_string(item.count);
        break;
      case Kind::Str:
        items += "STR " + p.vars[static_cast<size_t>(item.var)].name +
                 (item.count > 0 ? "\\" + std::to_string(item.count) : "");
        break;
    }
  }
  switch (ChannelOf(p, s)) {
    case kHrsout: return "HRSOUT " + items;
    // SentText listens on pin 2 for SEROUT, so the pin here and the one there must change
    // together.
    case kSerout: return "SEROUT " + PinText(p, 2) + ", 84, [" + items + "]";
    case kPrint: return "PRINT " + items;
    default: return "RSOUT " + items;
  }
}

// Holds a statement to the limits MakeItem works within, for the given device and features. It
// goes by the statement's own channel where there is one, so that channel too must exist on the
// device.
bool ValidOutputStatement(const Program& p, const Stmt& s, const Features& f) {
  if (!f.output || s.items.empty()) return false;
  const int channel = ChannelOf(p, s);
  const std::vector<int> channels = Channels(p);
  if (std::find(channels.begin(), channels.end(), channel) == channels.end()) return false;
  const bool core12 = CoreOf(p) == 12;
  for (const OutputItem& item : s.items) {
    const Expr& e = item.value;
    // Text, STR and a REP with a quoted character do not use item.value, so its contents must not
    // count against them.
    const bool has_value = item.kind != Kind::Text && item.kind != Kind::Str && !(item.kind == Kind::Rep && !item.text.empty());
    if (has_value && e.type == Expr::Type::Func && !f.output_functions) return false;
    if (has_value && (e.type == Expr::Type::Unary || (e.type == Expr::Type::Const && e.sign)) && !f.output_signs &&
        IsNumber(item.kind))
      return false;
    if (core12) {
      if (item.kind != Kind::Text && item.kind != Kind::Value && item.kind != Kind::Dec && item.kind != Kind::Hash)
        return false;
      if (item.kind == Kind::Dec && item.count != 0 && item.count != 3) return false;
    }
    if (item.prefix && channel == kHrsout) return false;
    // STR and REP of an expression could send any byte to the LCD, its command code among them.
    if (channel == kPrint && (item.kind == Kind::Str || (item.kind == Kind::Rep && item.text.empty())))
      return false;
    if (item.kind == Kind::Rep && (item.count < 1 || item.count > 255)) return false;
    // REP's character is a quoted one, a byte or word, a constant or an
    // expression.
    if (item.kind == Kind::Rep && item.text.empty() &&
        (e.type == Expr::Type::Elem || e.type == Expr::Type::Func ||
         (e.type == Expr::Type::Ref && ReferenceKind(p, e) == VarKind::Bit)))
      return false;
    if (item.kind == Kind::Str && (item.var < 0 || p.vars[static_cast<size_t>(item.var)].kind != VarKind::Array ||
                                   item.count > p.vars[static_cast<size_t>(item.var)].size))
      return false;
  }
  return true;
}

namespace {

// The sign is applied in 16 bits and the result then cut to the mask: -5 is 65531, or 251 in a
// byte; ~5 is 65530, or 250. Minus 0 gives 65536, which either mask brings back to 0.
long SignedAt(long v, char sign, long mask) {
  v &= 0xFFFF;
  if (sign == '-') v = 65536 - v;
  if (sign == '~') v = 65535 - v;
  return v & mask;
}

// The value a number item loads, by the operand's kind and the item.
long LoadedValue(const Program& p, const OutputItem& item, const OutputReader& read) {
  const Expr& e = item.value;
  const bool core12 = CoreOf(p) == 12;
  // The 12-bit DEC3 takes every value as a byte.
  const bool byte_only = core12 && item.kind == Kind::Dec && item.count == 3;
  const long all = byte_only ? 255 : 0xFFFF;
  switch (e.type) {
    case Expr::Type::Func: {
      // A function's result is cut to a byte when the digit count is below the word threshold:
      // DEC3 takes 8 bits, while DEC4 or DEC without a count takes 16.
      const bool byte = byte_only || (!core12 && item.kind != Kind::Hash && item.count > 0 &&
                                      item.count < WordThreshold(item.kind));
      // READ in a word item has its value from read_word instead of eval, as a word is loaded
      // there and not one byte.
      if (!byte && e.fn == Fn::Read) return read.read_word(e);
      return read.eval(e) & (byte ? 255 : 0xFFFF);
    }
    case Expr::Type::Const: {
      // The width of a constant comes from its size before the sign: DEC -5 loads 251, DEC -300
      // loads 65236. BIN takes 16 bits for any constant, so BIN -5 loads 65531.
      const bool word = e.value > 255 || item.kind == Kind::Bin;
      return SignedAt(e.value, e.sign, word ? all : 255);
    }
    case Expr::Type::Ref:
    case Expr::Type::Unary: {
      const VarKind kind = ReferenceKind(p, e);
      // A variable's own kind sets the width here, not the digit count: a byte holding 5 under '-'
      // gives 251, a word 65531. BIN widens bytes and bits too.
      const bool word = kind == VarKind::Word || kind == VarKind::Long || item.kind == Kind::Bin;
      const long raw = read.eval(e.type == Expr::Type::Unary ? [&] {
        // The operand is read without its sign, since SignedAt applies the sign afterwards at the
        // item's width; leaving it in would apply it twice.
        Expr plain = e;
        plain.type = Expr::Type::Ref;
        plain.sign = 0;
        return plain;
      }()
                                                             : e);
      return SignedAt(raw, e.type == Expr::Type::Unary ? e.sign : 0, word ? all : 255);
    }
    case Expr::Type::Elem: return read.eval(e) & 255;
    default: return read.eval(e) & all;
  }
}

// With a digit count only the lowest digits stay, padded with zeros: 1234 in three digits is
// "234", 7 is "007". A count of 0 prints the number as it is.
std::string Decimal(long v, int digits) {
  if (digits == 0) return std::to_string(v);
  long mod = 1;
  for (int i = 0; i < digits; ++i) mod *= 10;
  char text[16];
  std::snprintf(text, sizeof text, "%0*ld", digits, v % mod);
  return text;
}

// Digits above the count are dropped: 0x1A2F in two digits is "2F". The caller passes 4 where the
// item has no count, as 0 would give an empty text.
std::string Hex(long v, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = digits - 1; i >= 0; --i) text += kDigits[(v >> (4 * i)) & 15];
  return text;
}

std::string BinaryDigits(long v, int digits) {
  std::string text;
  if (digits == 0) {
    for (int b = 15; b >= 0; --b) {
      // Zeros are skipped until the first 1 has been written, so 5 gives "101"; a value of 0
      // writes nothing in the loop and becomes "0" below.
      if (!text.empty() || ((v >> b) & 1)) text += ((v >> b) & 1) ? '1' : '0';
    }
    return text.empty() ? "0" : text;
  }
  for (int b = digits - 1; b >= 0; --b) text += ((v >> b) & 1) ? '1' : '0';
  return text;
}

}  // namespace

// The text one run of the statement should send, its items in order. The reader supplies the
// values of the operands, so it must stand for the program's state at the moment the statement
// runs.
std::string OutputStatementModel(const Program& p, const Stmt& s, const OutputReader& read) {
  std::string text;
  for (const OutputItem& item : s.items) {
    switch (item.kind) {
      case Kind::Text: text += item.text; break;
      case Kind::Value: text += static_cast<char>(read.eval(item.value) & 255); break;
      // The 12-bit core's DEC3 differs from the others' in two ways: LoadedValue cuts it to a byte
      // and no zeros are padded, so 300 prints "44" and 7 prints "7".
      case Kind::Dec: text += Decimal(LoadedValue(p, item, read), CoreOf(p) == 12 ? 0 : item.count); break;
      case Kind::Hash: text += Decimal(LoadedValue(p, item, read), 0); break;
      // HEX without a count prints four digits with leading zeros, while BIN without one drops
      // them.
      case Kind::Hex: text += std::string(item.prefix ? "$" : "") + Hex(LoadedValue(p, item, read), item.count ? item.count : 4); break;
      case Kind::Bin: text += std::string(item.prefix ? "%" : "") + BinaryDigits(LoadedValue(p, item, read), item.count); break;
      case Kind::Rep: {
        const char c = item.text.empty() ? static_cast<char>(read.eval(item.value) & 255) : item.text[0];
        text += std::string(static_cast<size_t>(item.count), c);
        break;
      }
      case Kind::Str: {
        const Var& array = p.vars[static_cast<size_t>(item.var)];
        // The length is an upper limit; a zero byte ends the text sooner.
        const int n = item.count > 0 ? item.count : array.size;
        for (int i = 0; i < n; ++i) {
          Expr element;
          element.type = Expr::Type::Elem;
          element.var = item.var;
          element.index = i;
          // A zero byte ends the string.
          const long byte = read.eval(element) & 255;
          if (byte == 0) break;
          text += static_cast<char>(byte);
        }
        break;
      }
    }
  }
  return text;
}

// One entry a character, its position padded to six digits so that the map's sorted order is the
// text's order: without the zeros "#OUT10" would come before "#OUT2". This holds for texts up to a
// million characters.
void PutOutputText(const std::string& text, std::map<std::string, long>& values) {
  for (size_t i = 0; i < text.size(); ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "#OUT%06zu", i);
    values[key] = static_cast<unsigned char>(text[i]);
  }
}

// Takes the characters back out in key order and erases their entries, so that only the variables'
// values remain in the map. A second call gives an empty text.
std::string TakeOutputText(std::map<std::string, long>& values) {
  std::string text;
  for (auto it = values.begin(); it != values.end();) {
    if (it->first.rfind("#OUT", 0) == 0) {
      text += static_cast<char>(it->second);
      it = values.erase(it);
    } else {
      ++it;
    }
  }
  return text;
}

std::string SentOutputText(const Program& p, const ProgramRun& run) { return SentText(p, p.output_channel, run); }

std::string SentText(const Program& p, int channel, const ProgramRun& run) {
  // A run without a chip or a program without a channel gives an empty text, just as a program
  // that sent nothing does.
  if (!run.chip || channel < 0) return "";
  const char port = Gpio(p) ? 'G' : 'B';
  // 9600 baud at 4 MHz.
  constexpr double kBit = 1e6 / 9600;
  // A bit lasts 1000000 / 9600, about 104.17 microseconds. The two serial forms are read from
  // different pins, 2 for SEROUT and 0 for RSOUT, and with opposite settings of the decoder's last
  // argument.
  switch (channel) {
    case kHrsout: return run.chip->uart().Text();
    case kSerout: return sim::DecodeSerial(run.chip->ports().Changes(port, 2), kBit, false).Text();
    case kPrint: {
      sim::LcdModule lcd({});
      lcd.Replay(run.chip->ports().Changes());
      return lcd.Written();
    }
    default: return sim::DecodeSerial(run.chip->ports().Changes(port, 0), kBit, true).Text();
  }
}

// Gives one line of the display after all the run's pin changes, where SentText gives what was
// written to it.
std::string LcdLine(const ProgramRun& run, int line, int width) {
  if (!run.chip) return "";
  sim::LcdModule lcd({});
  lcd.Replay(run.chip->ports().Changes());
  return lcd.Line(line, width);
}

// Looks for a function set command (0x20 to 0x3F) after the first character was sent. The ones
// before any character belong to the normal start and do not count.
bool LcdStartedAgain(const ProgramRun& run) {
  if (!run.chip) return false;
  sim::LcdModule lcd({});
  lcd.Replay(run.chip->ports().Changes());
  bool shown = false;
  for (const sim::LcdTransfer& t : lcd.Transfers()) {
    if (!t.command) shown = true;
    else if (shown && (t.value & 0xE0) == 0x20) return true;
  }
  return false;
}

}  // namespace hunt
