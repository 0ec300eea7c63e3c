#include "assembler/expression.h"

#include <array>
#include <cctype>
#include <deque>
#include <functional>
#include <string_view>
#include <algorithm>
#include <utility>
#include <vector>

#include "assembler/messages.h"
#include "assembler/object_file.h"
#include "assembler/run_state.h"
#include "assembler/section_directives.h"
#include "assembler/symbol_table.h"
#include "assembler/toolbox.h"

namespace assembler {

namespace {

enum class NodeKind { Operand, Binary, Unary };

// An operator as a number, so that evaluating compares no texts: the
// characters of a one- or two-character operator, or one of the words.
constexpr uint16_t OpCode(char a, char b = 0) {
  return static_cast<uint16_t>(static_cast<unsigned char>(a) | static_cast<unsigned char>(b) << 8);
}
enum WordOperator : uint16_t { kOpLow = 1, kOpHigh, kOpPage, kOpBank, kOpUpper, kOpSection };

uint16_t OperatorCode(std::string_view op) {
  if (op.size() == 1) return OpCode(op[0]);
  if (op.size() == 2 && !(op[0] >= 'A' && op[0] <= 'Z')) return OpCode(op[0], op[1]);
  if (op == "LOW") return kOpLow;
  if (op == "HIGH") return kOpHigh;
  if (op == "PAGE") return kOpPage;
  if (op == "BANK") return kOpBank;
  if (op == "UPPER") return kOpUpper;
  return kOpSection;
}

struct ExprNode {
  NodeKind kind = NodeKind::Operand;
  int32_t value = 0;
  std::string_view op;  // operator text (upper case for operator words), kept by InternedOperator
  uint16_t code = 0;    // OperatorCode(op)
  int precedence = 0;
  ExprNode* left = nullptr;
  ExprNode* right = nullptr;
  // Operands: the symbol's kind (a number is a constant) and, in an object
  // file, its section number and object-file symbol index.
  int symbolKind = kConstant;
  int section = -1;
  int objectIndex = -1;
  bool Relocatable() const {
    return kind == NodeKind::Operand && (symbolKind == kAddressLabel || symbolKind == kExternal);
  }
};
using NodePtr = ExprNode*;

// The nodes of the expressions being evaluated: taken from a pool that only
// grows, and given back as a whole when the evaluation ends (NodeScope), so
// that evaluating allocates nothing once the pool is big enough.
std::deque<ExprNode> node_pool;
size_t nodes_in_use = 0;

ExprNode* NewNode() {
  if (nodes_in_use == node_pool.size()) node_pool.emplace_back();
  ExprNode* node = &node_pool[nodes_in_use++];
  *node = ExprNode{};
  return node;
}

struct NodeScope {
  size_t mark = nodes_in_use;
  ~NodeScope() { nodes_in_use = mark; }
};

// The text of an operator in storage that outlives every expression.
std::string_view InternedOperator(std::string_view op) {
  static constexpr std::string_view kOperators[] = {
      "-", "+", "!", "~", "*", "/", "%", "&", "|", "^", "<", ">", "<<", ">>", "&&", "||", "==", "<=", ">=", "!=",
      "LOW", "HIGH", "PAGE", "BANK", "UPPER", "SCNSZ_LOW", "SCNSZ_HIGH", "SCNSZ_UPPER", "SCNEND_LOW",
      "SCNEND_HIGH", "SCNEND_UPPER", "SCNSTART_LOW", "SCNSTART_HIGH", "SCNSTART_UPPER"};
  for (std::string_view known : kOperators)
    if (known == op) return known;
  return std::string_view();
}

// Raised by the reports that end the expression (its value is then 0).
struct StopExpression {};

const char* const kSectionOperators[] = {"SCNSZ_LOW",    "SCNSZ_HIGH",    "SCNSZ_UPPER",
                                         "SCNEND_LOW",   "SCNEND_HIGH",   "SCNEND_UPPER",
                                         "SCNSTART_LOW", "SCNSTART_HIGH", "SCNSTART_UPPER"};

bool IsOperatorWord(std::string_view upper) {
  switch (upper.size()) {
    case 3: return upper == "LOW";
    case 4: return upper == "HIGH" || upper == "PAGE" || upper == "BANK";
    case 5: return upper == "UPPER";
    default: return upper.size() >= 9 && upper.substr(0, 3) == "SCN" && IsSectionOperator(std::string(upper));
  }
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 99;
}

int32_t ConvertDigits(const std::string& digits, int base, const char* what) {
  uint32_t value = 0;
  for (char c : digits) {
    int d = DigitValue(c);
    if (d >= base) {
      ReportAsmError(7, std::string(1, c) + what);
      continue;
    }
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
  }
  return static_cast<int32_t>(value);
}

NodePtr MakeOperand(int32_t value) {
  ExprNode* n = NewNode();
  n->kind = NodeKind::Operand;
  n->value = value;
  return n;
}

// A symbol as an operand: its value and, for the object file, what it is.
NodePtr SymbolLeaf(const SymbolInfo& info) {
  auto n = MakeOperand(info.value);
  n->symbolKind = info.kind;
  n->section = info.section;
  n->objectIndex = info.objectIndex;
  return n;
}

NodePtr SymbolOperand(const std::string& name) { return SymbolLeaf(GetSymbolInfo(name)); }

// `$` in an object file's section: a label named after the section and the
// location, which the linker places.
NodePtr LocationOperand() {
  const int32_t location = AddressUnit == 1 ? LocationCounter / 2 : LocationCounter;
  if (!Options.ObjectMode) return MakeOperand(location);
  const ObjectFile::Section* section = TheObjectFile().Current();
  if (!section) {
    ReportAsmError(50);
    return MakeOperand(location);
  }
  const std::string name = "_" + section->name + "_" + Hex4(static_cast<uint32_t>(location));
  DefineSymbol(name, kAddressLabel, location);
  return SymbolOperand(name);
}

// The operand of a section operator: the section's name, which the object
// file knows as an external symbol with a '.' in front.
NodePtr SectionNameOperand(const std::string& name) {
  if (!IsValidSymbolName(name, 1)) {
    ReportAsmError(62, name);
    return MakeOperand(0);
  }
  DefineSymbol("." + name, kExternal, 0);
  return SymbolOperand("." + name);
}

// The value of a symbol operand: an absent name is reported (and reads as 0),
// a name of a kind that has no value is warned about.
SymbolInfo NamedValue(const std::string& name, SymbolLookupCache* cache = nullptr) {
  const SymbolInfo info = cache ? GetSymbolInfo(name, *cache) : GetSymbolInfo(name);
  switch (info.kind) {
    case kAddressLabel: case kConstant: case kVariable: case kLocalName: case kUndefined:
    case kExternal: case kGlobal: case kSection:
      break;
    default:
      ReportAsmWarning(25, name);
  }
  return info;
}

// The form of an expression, read once and kept for the next time the same
// text comes (macro bodies repeat their conditions thousands of times): its
// tree, with the symbols and `$` as places that are filled in, in the order
// in which reading the text looks them up, before each evaluation.
struct ExpressionForm {
  bool usable = false;  // read without a report, outside object files
  std::vector<ExprNode> nodes;  // nodes[0] is the root; none for an empty tree
  struct Symbol {
    size_t node;
    std::string name;
    SymbolLookupCache found;  // where the name was found the last time
  };
  std::vector<Symbol> symbols;
  std::vector<size_t> locations;
};

// What a tree being read for its form leaves open.
struct OpenPlaces {
  std::vector<std::pair<ExprNode*, std::string>> symbols;
  std::vector<ExprNode*> locations;
};

class TreeBuilder {
 public:
  // With `places`, the text is read for its form: symbols and `$` are left
  // open there instead of being looked up.
  explicit TreeBuilder(std::string_view text, OpenPlaces* places = nullptr) : text_(text), places_(places) {}

  NodePtr Build() {
    while (true) {
      SkipSpaces();
      if (pos_ >= text_.size()) break;
      NextToken();
    }
    if (root_ && root_->kind != NodeKind::Operand && !root_->right) {
      ReportAsmError(28);
      throw StopExpression{};
    }
    return root_;
  }

 private:
  std::string_view text_;
  OpenPlaces* places_;
  size_t pos_ = 0;
  NodePtr root_ = nullptr;

  void SkipSpaces() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  bool RightmostIsOperand() const {
    return root_ && (root_->kind == NodeKind::Operand || root_->right != nullptr);
  }

  void PlaceOperand(NodePtr node) {
    if (!root_) {
      root_ = node;
      return;
    }
    if (root_->kind == NodeKind::Operand || root_->right) {
      ReportAsmError(12);
      throw StopExpression{};
    }
    root_->right = node;
  }

  // Builds a sub-expression text into its own tree.
  NodePtr BuildSub(std::string_view text) const {
    TreeBuilder sub(text, places_);
    return sub.Build();
  }

  NodePtr ReadGroup() {
    size_t close = MatchingParen(text_, pos_);
    if (close >= text_.size()) {
      ReportAsmError(9);
      throw StopExpression{};
    }
    std::string_view inner = text_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    if (TrimView(inner).empty()) {
      ReportAsmError(24);
      throw StopExpression{};
    }
    NodePtr sub = BuildSub(inner);
    if (sub && sub->kind != NodeKind::Operand) sub->precedence = 9;
    return sub;
  }

  // The operand of a unary operator, or the right operand of an operator that
  // outranks the root: an optional '-', then a group or one character with
  // the name characters after it (and a quoted tail such as H'FF').
  NodePtr ReadNextTerm() {
    SkipSpaces();
    size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '(') {
      size_t close = MatchingParen(text_, pos_);
      if (close >= text_.size()) {
        ReportAsmError(9);
        throw StopExpression{};
      }
      pos_ = close + 1;
    } else if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '"')) {
      size_t close = QuoteEnd(text_, pos_);
      pos_ = close < text_.size() ? close + 1 : text_.size();
    } else if (pos_ < text_.size()) {
      ++pos_;
      while (pos_ < text_.size() && IsSymbolChar(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      if (pos_ < text_.size() && text_[pos_] == '\'') {
        size_t close = QuoteEnd(text_, pos_);
        pos_ = close < text_.size() ? close + 1 : text_.size();
      }
    }
    std::string_view term = text_.substr(start, pos_ - start);
    if (TrimView(term).empty()) {
      ReportAsmError(28);
      throw StopExpression{};
    }
    NodePtr sub = BuildSub(term);
    if (!sub) {
      ReportAsmError(28);
      throw StopExpression{};
    }
    return sub;
  }

  void AddBinary(const std::string& op) {
    if (!root_ || (root_->kind == NodeKind::Binary && !root_->right)) {
      ReportAsmError(28);
      throw StopExpression{};
    }
    ExprNode* node = NewNode();
    node->kind = NodeKind::Binary;
    node->op = InternedOperator(op);
    node->code = OperatorCode(op);
    node->precedence = OperatorPrecedence(op);
    if (root_->kind == NodeKind::Operand || root_->precedence >= node->precedence) {
      node->left = root_;
      root_ = node;
      return;
    }
    node->left = root_->right;
    node->right = ReadNextTerm();
    root_->right = node;
  }

  void AddUnary(const std::string& op) {
    if (root_ && root_->kind != NodeKind::Binary) {
      ReportAsmError(28);
      throw StopExpression{};
    }
    if (root_ && root_->right) {
      ReportAsmError(12);
      throw StopExpression{};
    }
    ExprNode* node = NewNode();
    node->kind = NodeKind::Unary;
    node->op = InternedOperator(op);
    node->code = OperatorCode(op);
    node->precedence = 8;
    if (IsSectionOperator(op)) {
      const std::string name = ReadNextTermText();
      if (!Options.ObjectMode) {
        // Section operators need an object file; the operand is dropped.
        ReportAsmError(49);
        PlaceUnaryResult(MakeOperand(0));
        return;
      }
      node->right = SectionNameOperand(name);
      PlaceUnaryResult(node);
      return;
    }
    node->right = ReadNextTerm();
    PlaceUnaryResult(node);
  }

  std::string ReadNextTermText() {
    SkipSpaces();
    const size_t start = pos_;
    while (pos_ < text_.size() && IsSymbolChar(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  void PlaceUnaryResult(NodePtr node) {
    if (!root_) root_ = node;
    else root_->right = node;
  }

  void NextToken() {
    if (TryTerm()) return;
    char c = text_[pos_];
    const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
    // "<<", ">>", "&&", "||", "==", "<=", ">=", "!="
    const bool doubled = next == c && (c == '<' || c == '>' || c == '&' || c == '|' || c == '=');
    if (doubled || (next == '=' && (c == '<' || c == '>' || c == '!'))) {
      pos_ += 2;
      AddBinary(std::string{c, next});
      return;
    }
    switch (c) {
      case '*': case '/': case '&': case '|': case '^': case '%': case '<': case '>':
        ++pos_;
        AddBinary(std::string(1, c));
        return;
      case '(':
        PlaceOperand(ReadGroup());
        return;
      case ')':
        ReportAsmError(10);
        throw StopExpression{};
      case '!': case '~':
        ++pos_;
        AddUnary(std::string(1, c));
        return;
      case '$':
        ++pos_;
        if (places_) {
          places_->locations.push_back(MakeOperand(0));
          PlaceOperand(places_->locations.back());
        } else {
          PlaceOperand(LocationOperand());
        }
        return;
      case '+': case '-': {
        bool binary = pos_ + 1 >= text_.size() || text_[pos_ + 1] == ' ' || RightmostIsOperand();
        ++pos_;
        if (binary) AddBinary(std::string(1, c));
        else AddUnary(std::string(1, c));
        return;
      }
      default:
        ReportAsmError(8, std::string(1, c));
        throw StopExpression{};
    }
  }

  // A term at the position: a number, a character constant or a name.
  bool TryTerm() {
    char c = text_[pos_];
    char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
    if (c >= '0' && c <= '9') {
      PlaceOperand(MakeOperand(ReadNumber()));
      return true;
    }
    if (next == '\'' && std::string_view("BDHOQbdhoq").find(c) != std::string_view::npos) {
      PlaceOperand(MakeOperand(ReadQuotedNumber(c)));
      return true;
    }
    if ((c == '.' || c == '\\')) {
      ++pos_;
      size_t start = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      if (pos_ == start) {
        ReportAsmError(7);
        PlaceOperand(MakeOperand(0));
        return true;
      }
      std::string digits(text_.substr(start, pos_ - start));
      PlaceOperand(MakeOperand(c == '.' ? DecimalValue(digits) : OctalValue(digits)));
      return true;
    }
    if (c == '\'' || c == '"' || ((c == 'A' || c == 'a') && next == '\'')) {
      if (c == 'A' || c == 'a') ++pos_;
      PlaceOperand(MakeOperand(ReadCharacterConstant()));
      return true;
    }
    if (IsSymbolStart(static_cast<unsigned char>(c))) {
      size_t start = pos_;
      while (pos_ < text_.size() && IsSymbolChar(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      std::string name(text_.substr(start, pos_ - start));
      std::string upper = UpperCase(name);
      if (IsOperatorWord(upper)) {
        AddUnary(upper);
        return true;
      }
      PlaceOperand(NameOperand(name));
      return true;
    }
    return false;
  }

  NodePtr NameOperand(const std::string& name) const {
    if (places_) {
      places_->symbols.emplace_back(MakeOperand(0), name);
      return places_->symbols.back().first;
    }
    return SymbolLeaf(NamedValue(name));
  }

  int32_t ReadNumber() {
    if (pos_ + 2 < text_.size() && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
      pos_ += 2;
      size_t start = pos_;
      while (pos_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      return HexValue(std::string(text_.substr(start, pos_ - start)));
    }
    size_t start = pos_;
    while (pos_ < text_.size() && IsHexDigit(text_[pos_])) ++pos_;
    std::string run(text_.substr(start, pos_ - start));
    char after = pos_ < text_.size() ? text_[pos_] : '\0';
    if (after == 'H' || after == 'h') {
      ++pos_;
      return HexValue(run);
    }
    if (after == 'O' || after == 'o' || after == 'Q' || after == 'q') {
      ++pos_;
      return OctalValue(run);
    }
    char last = run.back();
    if ((last == 'B' || last == 'b') && CurrentRadix != 1)
      return BinaryValue(run.substr(0, run.size() - 1));
    if ((last == 'D' || last == 'd') && CurrentRadix != 1)
      return DecimalValue(run.substr(0, run.size() - 1));
    switch (CurrentRadix) {
      case 0: return DecimalValue(run);
      case 2: return OctalValue(run);
      default: return HexValue(run);
    }
  }

  int32_t ReadQuotedNumber(char letter) {
    pos_ += 1;  // at the quote
    size_t close = QuoteEnd(text_, pos_);
    std::string digits(text_.substr(pos_ + 1, (close < text_.size() ? close : text_.size()) - pos_ - 1));
    if (close >= text_.size()) ReportAsmWarning(9);
    pos_ = close < text_.size() ? close + 1 : text_.size();
    switch (letter) {
      case 'B': case 'b': return BinaryValue(digits);
      case 'D': case 'd': return DecimalValue(digits);
      case 'H': case 'h': return HexValue(digits);
      default: return OctalValue(digits);
    }
  }

  int32_t ReadCharacterConstant() {
    size_t close = QuoteEnd(text_, pos_);
    std::string body;
    if (close >= text_.size()) {
      ReportAsmWarning(9);
      body = std::string(text_.substr(pos_ + 1));
      pos_ = text_.size();
    } else {
      body = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
    }
    if (body.empty()) return 0;
    if (body[0] != '\\') {
      if (body.size() > 1) ReportAsmError(24, "expected single character");
      return static_cast<unsigned char>(body[0]);
    }
    if (body.size() == 2) return EscapeChar(body[1]);
    if (body.size() > 2 && body[1] >= '0' && body[1] <= '7') return OctalValue(Cut(body.substr(1), 3));
    if (body.size() > 2 && (body[1] == 'x' || body[1] == 'X')) return HexValue(Cut(body.substr(2), 2));
    ReportAsmError(8, "\\");
    return 0;
  }
};

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

int32_t Shift(int32_t value, int64_t count, bool left) {
  if (count < 0) {
    count = -count;
    left = !left;
  }
  unsigned n = static_cast<unsigned>(count & 31);
  uint32_t u = static_cast<uint32_t>(value);
  return static_cast<int32_t>(left ? (u << n) : (u >> n));
}

int32_t HighByte(int32_t x) {
  if (static_cast<uint32_t>(x) > 0xFFFF) ReportAsmMessage(11);
  return static_cast<int32_t>((static_cast<uint32_t>(x) >> 8) & 0xFF);
}

int32_t Evaluate(const ExprNode* node) {
  if (!node) return 0;
  if (node->kind == NodeKind::Operand) return node->value;
  if (node->kind == NodeKind::Unary) {
    int32_t x = Evaluate(node->right);
    switch (node->code) {
      case OpCode('-'): return Wrap(-static_cast<int64_t>(x));
      case OpCode('+'): return x;
      case OpCode('!'): return x == 0 ? 1 : 0;
      case OpCode('~'): return ~x;
      case kOpLow: return x & 0xFF;
      case kOpHigh: case kOpPage: case kOpBank: return HighByte(x);
      case kOpUpper: return static_cast<int32_t>((static_cast<uint32_t>(x) >> 16) & 0xFF);
      default: return 0;
    }
  }
  if (node->code == OpCode('&', '&')) {
    if (Evaluate(node->left) == 0) return 0;
    return Evaluate(node->right) != 0 ? 1 : 0;
  }
  if (node->code == OpCode('|', '|')) {
    if (Evaluate(node->left) != 0) return 1;
    return Evaluate(node->right) != 0 ? 1 : 0;
  }
  int64_t a = Evaluate(node->left);
  int64_t b = Evaluate(node->right);
  switch (node->code) {
    case OpCode('*'): return Wrap(a * b);
    case OpCode('/'): case OpCode('%'):
      if (b == 0) {
        ReportAsmError(14);
        return 0;
      }
      return Wrap(node->code == OpCode('/') ? a / b : a % b);
    case OpCode('+'): return Wrap(a + b);
    case OpCode('-'): return Wrap(a - b);
    case OpCode('<', '<'): return Shift(static_cast<int32_t>(a), b, true);
    case OpCode('>', '>'): return Shift(static_cast<int32_t>(a), b, false);
    case OpCode('&'): return static_cast<int32_t>(a & b);
    case OpCode('|'): return static_cast<int32_t>(a | b);
    case OpCode('^'): return static_cast<int32_t>(a ^ b);
    case OpCode('<'): return a < b;
    case OpCode('>'): return a > b;
    case OpCode('<', '='): return a <= b;
    case OpCode('>', '='): return a >= b;
    case OpCode('=', '='): return a == b;
    case OpCode('!', '='): return a != b;
    default: return 0;
  }
}

}  // namespace

bool IsSectionOperator(const std::string& word) {
  for (const char* op : kSectionOperators)
    if (word == op) return true;
  return false;
}

int OperatorPrecedence(const std::string& t) {
  if (t.empty() || t.size() > 2) return -1;
  switch (OpCode(t[0], t.size() == 2 ? t[1] : '\0')) {
    case OpCode('*'): case OpCode('/'): case OpCode('%'): return 7;
    case OpCode('+'): case OpCode('-'): return 6;
    case OpCode('<', '<'): case OpCode('>', '>'): return 5;
    case OpCode('>', '='): case OpCode('>'): case OpCode('<'): case OpCode('<', '='): case OpCode('=', '='):
    case OpCode('!', '='):
      return 4;
    case OpCode('&'): return 3;
    case OpCode('^'): case OpCode('|'): return 2;
    case OpCode('&', '&'): return 1;
    case OpCode('|', '|'): return 0;
    default: return -1;
  }
}

int32_t BinaryValue(const std::string& digits) { return ConvertDigits(digits, 2, " in binary"); }
int32_t DecimalValue(const std::string& digits) { return ConvertDigits(digits, 10, " in decimal"); }
int32_t HexValue(const std::string& digits) { return ConvertDigits(digits, 16, " in hexidecimal"); }
int32_t OctalValue(const std::string& digits) { return ConvertDigits(digits, 8, " in octal"); }

int32_t EscapeChar(char c) {
  switch (c) {
    case '"': case '\'': case '?': case '\\': return static_cast<unsigned char>(c);
    case '0': return 0;
    case 'a': case 'A': return 7;
    case 'b': case 'B': return 8;
    case 'f': case 'F': return 12;
    case 'n': case 'N': return 10;
    case 'r': case 'R': return 13;
    case 't': case 'T': return 9;
    case 'v': case 'V': return 11;
    default:
      ReportAsmError(7, std::string(1, c));
      return 0;
  }
}

namespace {

bool HasRelocatable(const ExprNode* n) {
  return n && (n->Relocatable() || HasRelocatable(n->left) || HasRelocatable(n->right));
}

// The difference of two labels of one section is a constant.
void FoldLabelDifferences(NodePtr& n) {
  if (!n || n->kind == NodeKind::Operand) return;
  FoldLabelDifferences(n->left);
  FoldLabelDifferences(n->right);
  const ExprNode* a = n->left;
  const ExprNode* b = n->right;
  if (n->kind == NodeKind::Binary && n->op == "-" && a && b && a->Relocatable() && b->Relocatable() &&
      a->symbolKind == kAddressLabel && b->symbolKind == kAddressLabel && a->section == b->section)
    n = MakeOperand(Wrap(static_cast<int64_t>(a->value) - b->value));
}

// Every part without a relocatable operand becomes its value.
void FoldAbsoluteParts(NodePtr& n) {
  if (!n) return;
  if (!HasRelocatable(n)) {
    n = MakeOperand(Evaluate(n));
    return;
  }
  FoldAbsoluteParts(n->left);
  FoldAbsoluteParts(n->right);
}

// The relocation type that an operator at the root stands for; 0 for none.
int RootOperatorType(const ExprNode& n) {
  if (n.kind != NodeKind::Unary) return 0;
  static const struct { const char* op; int type; } kTypes[] = {
      {"LOW", 4}, {"HIGH", 3}, {"UPPER", 21}, {"SCNSTART_LOW", 4}, {"SCNSTART_HIGH", 3},
      {"SCNSTART_UPPER", 21}, {"SCNSZ_LOW", 25}, {"SCNSZ_HIGH", 26}, {"SCNSZ_UPPER", 27},
      {"SCNEND_LOW", 28}, {"SCNEND_HIGH", 29}, {"SCNEND_UPPER", 30}};
  for (const auto& t : kTypes)
    if (n.op == t.op) return t.type;
  return 0;
}

// The linker can complete a symbol plus or minus a constant, under one of
// the byte-selecting operators; anything else is refused.
bool RecordRelocation(const ExprNode* n) {
  if (const int type = RootOperatorType(*n)) {
    RelocationType = type;
    n = n->right;
    if (!n) return false;
  }
  auto constant = [](const ExprNode* x) { return x && x->kind == NodeKind::Operand && !x->Relocatable(); };
  const ExprNode* symbol = nullptr;
  int64_t offset = 0;
  const ExprNode* a = n->left;
  const ExprNode* b = n->right;
  if (n->Relocatable()) {
    symbol = n;
  } else if (n->kind == NodeKind::Binary && n->op == "+" && a && b) {
    if (a->Relocatable() && constant(b)) {
      symbol = a;
      offset = b->value;
    } else if (b->Relocatable() && constant(a)) {
      symbol = b;
      offset = a->value;
    }
  } else if (n->kind == NodeKind::Binary && n->op == "-" && a && a->Relocatable() && constant(b)) {
    symbol = a;
    offset = -static_cast<int64_t>(b->value);
  } else if (n->kind == NodeKind::Unary && n->op == "+" && b && b->Relocatable()) {
    symbol = b;
  }
  if (!symbol) return false;
  if (!RecordObjectRelocation(symbol->objectIndex, Wrap(offset))) return false;
  RelocatableOperand = true;
  return true;
}

// Copies a tree read for its form out of the node pool.
ExpressionForm KeptForm(NodePtr root, const OpenPlaces& places) {
  ExpressionForm form;
  std::vector<NodePtr> order;  // a tree of a few nodes: found again by a walk
  const auto collect = [&](const auto& self, NodePtr n) -> void {
    if (!n) return;
    order.push_back(n);
    self(self, n->left);
    self(self, n->right);
  };
  collect(collect, root);
  const auto index = [&order](const ExprNode* n) {
    return static_cast<size_t>(std::find(order.begin(), order.end(), n) - order.begin());
  };
  form.nodes.reserve(order.size());
  for (NodePtr n : order) form.nodes.push_back(*n);
  for (ExprNode& n : form.nodes) {
    if (n.left) n.left = &form.nodes[index(n.left)];
    if (n.right) n.right = &form.nodes[index(n.right)];
  }
  for (const auto& [node, name] : places.symbols) form.symbols.push_back({index(node), name, {}});
  for (NodePtr node : places.locations) form.locations.push_back(index(node));
  form.usable = true;
  return form;
}

ExpressionForm ReadForm(std::string_view operand) {
  const NodeScope scope;
  const ReportsHeld held;
  OpenPlaces open;
  try {
    TreeBuilder builder(operand, &open);
    NodePtr root = builder.Build();
    if (held.AnyRaised()) return ExpressionForm{};
    ExpressionForm form = KeptForm(root, open);
    // A text of numbers alone has one value: worked out now, unless working
    // it out reports something (which every use must then report again).
    if (form.symbols.empty() && form.locations.empty() && !form.nodes.empty()) {
      const int32_t value = Evaluate(&form.nodes[0]);
      if (!held.AnyRaised()) {
        form.nodes.resize(1);
        form.nodes[0] = ExprNode{};
        form.nodes[0].value = value;
      }
    }
    return form;
  } catch (const StopExpression&) {
  }
  return ExpressionForm{};
}

// The kept form of an operand text, read when the text comes a second time
// (a text met once, such as a jump to a label of its own, is not worth it);
// null until then. The places are few, so that looking up stays in the
// processor's cache: two for each value of the text's hash, a new text
// taking the place of the one less recently used (two texts of one hash
// that take turns, as a macro's conditions do, then both stay). The radix is
// part of the key: it decides how numbers read.
ExpressionForm* FormOf(std::string_view operand) {
  struct Place {
    std::string text;
    int radix = -1;
    bool read = false;  // the form has been read
    ExpressionForm form;
    bool Holds(std::string_view t) const { return radix == CurrentRadix && text == t; }
  };
  struct Pair {
    Place place[2];
    int recent = 0;  // the place used last
  };
  static std::array<Pair, 256> pairs;
  const size_t hash = std::hash<std::string_view>()(operand) ^ static_cast<size_t>(CurrentRadix);
  Pair& pair = pairs[hash % pairs.size()];
  int way = pair.recent;
  if (!pair.place[way].Holds(operand)) way = pair.place[1 - way].Holds(operand) ? 1 - way : -1;
  if (way < 0) {
    way = 1 - pair.recent;
    pair.recent = way;
    pair.place[way].text.assign(operand);
    pair.place[way].radix = CurrentRadix;
    pair.place[way].read = false;
    return nullptr;
  }
  pair.recent = way;
  Place& place = pair.place[way];
  if (place.read) return &place.form;
  place.read = true;
  place.form = ReadForm(operand);
  return &place.form;
}

// A text that is one symbol name and nothing else (no operator word): its
// value is the symbol's, read without building a tree.
bool IsLoneName(std::string_view operand) {
  if (operand.empty() || operand[0] == '.' || !IsSymbolStart(static_cast<unsigned char>(operand[0]))) return false;
  for (char c : operand)
    if (!IsSymbolChar(static_cast<unsigned char>(c))) return false;
  char upper[16];  // longer than every operator word
  if (operand.size() >= sizeof upper) return true;
  for (size_t i = 0; i < operand.size(); ++i)
    upper[i] = operand[i] >= 'a' && operand[i] <= 'z' ? static_cast<char>(operand[i] - 32) : operand[i];
  return !IsOperatorWord(std::string_view(upper, operand.size()));
}

int32_t EvaluateForm(ExpressionForm& form) {
  for (auto& symbol : form.symbols) form.nodes[symbol.node].value = NamedValue(symbol.name, &symbol.found).value;
  const int32_t location = AddressUnit == 1 ? LocationCounter / 2 : LocationCounter;
  for (size_t node : form.locations) form.nodes[node].value = location;
  return form.nodes.empty() ? 0 : Evaluate(&form.nodes[0]);
}

}  // namespace

int32_t EvaluateExpression(const std::string& text, bool allowRelocatable) {
  RelocatableOperand = false;
  const std::string_view operand = std::string_view(text).substr(0, 200);
  if (IsBlankText(operand)) return 0;
  if (!Options.ObjectMode) {
    // Outside object files nothing is relocated: a kept form gives the value.
    if (IsLoneName(operand)) {
      static std::string name;  // one buffer for every look-up
      name.assign(operand);
      return NamedValue(name).value;
    }
    ExpressionForm* form = FormOf(operand);
    if (form && form->usable) return EvaluateForm(*form);
  }
  const NodeScope scope;
  try {
    TreeBuilder builder(operand);
    NodePtr root = builder.Build();
    if (!Options.ObjectMode || !root) return Evaluate(root);
    FoldLabelDifferences(root);
    if (!HasRelocatable(root)) return Evaluate(root);
    FoldAbsoluteParts(root);
    if (!allowRelocatable || !RecordRelocation(root)) ReportAsmError(51);
    return 0;
  } catch (const StopExpression&) {
    return 0;
  }
}

int32_t EvaluateSectionName(const std::string& text) {
  RelocatableOperand = false;
  const NodeScope scope;
  NodePtr section = SectionNameOperand(Trim(text));
  if (section->Relocatable() && !RecordRelocation(section)) ReportAsmError(51);
  return 0;
}

}  // namespace assembler
