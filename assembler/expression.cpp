#include "assembler/expression.h"

#include <cctype>
#include <memory>

#include "assembler/messages.h"
#include "assembler/object_file.h"
#include "assembler/run_state.h"
#include "assembler/section_directives.h"
#include "assembler/symbol_table.h"
#include "assembler/toolbox.h"

namespace assembler {

namespace {

enum class NodeKind { Operand, Binary, Unary };

struct ExprNode {
  NodeKind kind = NodeKind::Operand;
  int32_t value = 0;
  std::string op;  // operator text (upper case for operator words)
  int precedence = 0;
  std::unique_ptr<ExprNode> left, right;
  // Operands: the symbol's kind (a number is a constant) and, in an object
  // file, its section number and object-file symbol index.
  int symbolKind = kConstant;
  int section = -1;
  int objectIndex = -1;
  bool Relocatable() const {
    return kind == NodeKind::Operand && (symbolKind == kAddressLabel || symbolKind == kExternal);
  }
};
using NodePtr = std::unique_ptr<ExprNode>;

// Raised by the reports that end the expression (its value is then 0).
struct StopExpression {};

const char* const kSectionOperators[] = {"SCNSZ_LOW",    "SCNSZ_HIGH",    "SCNSZ_UPPER",
                                         "SCNEND_LOW",   "SCNEND_HIGH",   "SCNEND_UPPER",
                                         "SCNSTART_LOW", "SCNSTART_HIGH", "SCNSTART_UPPER"};

bool IsOperatorWord(const std::string& upper) {
  return upper == "UPPER" || upper == "HIGH" || upper == "LOW" || upper == "PAGE" ||
         upper == "BANK" || IsSectionOperator(upper);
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
  auto n = std::make_unique<ExprNode>();
  n->kind = NodeKind::Operand;
  n->value = value;
  return n;
}

// A symbol as an operand: its value and, for the object file, what it is.
NodePtr SymbolOperand(const std::string& name) {
  const SymbolInfo info = GetSymbolInfo(name);
  auto n = MakeOperand(info.value);
  n->symbolKind = info.kind;
  n->section = info.section;
  n->objectIndex = info.objectIndex;
  return n;
}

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

class TreeBuilder {
 public:
  explicit TreeBuilder(const std::string& text) : text_(text) {}

  NodePtr Build() {
    while (true) {
      SkipBlanks(text_, pos_);
      if (pos_ >= text_.size()) break;
      NextToken();
    }
    if (root_ && root_->kind != NodeKind::Operand && !root_->right) {
      ReportAsmError(28);
      throw StopExpression{};
    }
    return std::move(root_);
  }

 private:
  const std::string& text_;
  size_t pos_ = 0;
  NodePtr root_;

  bool RightmostIsOperand() const {
    return root_ && (root_->kind == NodeKind::Operand || root_->right != nullptr);
  }

  void PlaceOperand(NodePtr node) {
    if (!root_) {
      root_ = std::move(node);
      return;
    }
    if (root_->kind == NodeKind::Operand || root_->right) {
      ReportAsmError(12);
      throw StopExpression{};
    }
    root_->right = std::move(node);
  }

  // Builds a sub-expression text into its own tree.
  static NodePtr BuildSub(const std::string& text) {
    TreeBuilder sub(text);
    return sub.Build();
  }

  NodePtr ReadGroup() {
    size_t close = MatchingParen(text_, pos_);
    if (close >= text_.size()) {
      ReportAsmError(9);
      throw StopExpression{};
    }
    std::string inner = text_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    if (Trim(inner).empty()) {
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
    SkipBlanks(text_, pos_);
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
    std::string term = text_.substr(start, pos_ - start);
    if (Trim(term).empty()) {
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
    auto node = std::make_unique<ExprNode>();
    node->kind = NodeKind::Binary;
    node->op = op;
    node->precedence = OperatorPrecedence(op);
    if (root_->kind == NodeKind::Operand || root_->precedence >= node->precedence) {
      node->left = std::move(root_);
      root_ = std::move(node);
      return;
    }
    node->left = std::move(root_->right);
    node->right = ReadNextTerm();
    root_->right = std::move(node);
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
    auto node = std::make_unique<ExprNode>();
    node->kind = NodeKind::Unary;
    node->op = op;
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
      PlaceUnaryResult(std::move(node));
      return;
    }
    node->right = ReadNextTerm();
    PlaceUnaryResult(std::move(node));
  }

  std::string ReadNextTermText() {
    SkipBlanks(text_, pos_);
    const size_t start = pos_;
    while (pos_ < text_.size() && IsSymbolChar(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  void PlaceUnaryResult(NodePtr node) {
    if (!root_) root_ = std::move(node);
    else root_->right = std::move(node);
  }

  void NextToken() {
    if (TryTerm()) return;
    static const char* const kTwo[] = {"<<", ">>", "&&", "||", "==", "<=", ">=", "!="};
    for (const char* op : kTwo) {
      if (text_.compare(pos_, 2, op) == 0) {
        pos_ += 2;
        AddBinary(op);
        return;
      }
    }
    char c = text_[pos_];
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
        PlaceOperand(LocationOperand());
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
    if (next == '\'' && std::string("BDHOQbdhoq").find(c) != std::string::npos) {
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
      std::string digits = text_.substr(start, pos_ - start);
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
      std::string name = text_.substr(start, pos_ - start);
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

  static NodePtr NameOperand(const std::string& name) {
    int kind = GetSymbolKind(name);
    switch (kind) {
      case kAddressLabel: case kConstant: case kVariable: case kLocalName: case kUndefined:
      case kExternal: case kGlobal: case kSection:
        break;
      default:
        ReportAsmWarning(25, name);
    }
    return SymbolOperand(name);
  }

  int32_t ReadNumber() {
    if (pos_ + 2 < text_.size() && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
      pos_ += 2;
      size_t start = pos_;
      while (pos_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      return HexValue(text_.substr(start, pos_ - start));
    }
    size_t start = pos_;
    while (pos_ < text_.size() && IsHexDigit(text_[pos_])) ++pos_;
    std::string run = text_.substr(start, pos_ - start);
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
    std::string digits = text_.substr(pos_ + 1, (close < text_.size() ? close : text_.size()) - pos_ - 1);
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
      body = text_.substr(pos_ + 1);
      pos_ = text_.size();
    } else {
      body = text_.substr(pos_ + 1, close - pos_ - 1);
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
  const std::string& op = node->op;
  if (node->kind == NodeKind::Unary) {
    int32_t x = Evaluate(node->right.get());
    if (op == "-") return Wrap(-static_cast<int64_t>(x));
    if (op == "+") return x;
    if (op == "!") return x == 0 ? 1 : 0;
    if (op == "~") return ~x;
    if (op == "LOW") return x & 0xFF;
    if (op == "HIGH" || op == "PAGE" || op == "BANK") return HighByte(x);
    if (op == "UPPER") return static_cast<int32_t>((static_cast<uint32_t>(x) >> 16) & 0xFF);
    return 0;
  }
  if (op == "&&") {
    if (Evaluate(node->left.get()) == 0) return 0;
    return Evaluate(node->right.get()) != 0 ? 1 : 0;
  }
  if (op == "||") {
    if (Evaluate(node->left.get()) != 0) return 1;
    return Evaluate(node->right.get()) != 0 ? 1 : 0;
  }
  int64_t a = Evaluate(node->left.get());
  int64_t b = Evaluate(node->right.get());
  if (op == "*") return Wrap(a * b);
  if (op == "/" || op == "%") {
    if (b == 0) {
      ReportAsmError(14);
      return 0;
    }
    return Wrap(op == "/" ? a / b : a % b);
  }
  if (op == "+") return Wrap(a + b);
  if (op == "-") return Wrap(a - b);
  if (op == "<<") return Shift(static_cast<int32_t>(a), b, true);
  if (op == ">>") return Shift(static_cast<int32_t>(a), b, false);
  if (op == "&") return static_cast<int32_t>(a & b);
  if (op == "|") return static_cast<int32_t>(a | b);
  if (op == "^") return static_cast<int32_t>(a ^ b);
  if (op == "<") return a < b;
  if (op == ">") return a > b;
  if (op == "<=") return a <= b;
  if (op == ">=") return a >= b;
  if (op == "==") return a == b;
  if (op == "!=") return a != b;
  return 0;
}

}  // namespace

bool IsSectionOperator(const std::string& word) {
  for (const char* op : kSectionOperators)
    if (word == op) return true;
  return false;
}

int OperatorPrecedence(const std::string& t) {
  if (t == "*" || t == "/" || t == "%") return 7;
  if (t == "+" || t == "-") return 6;
  if (t == "<<" || t == ">>") return 5;
  if (t == ">=" || t == ">" || t == "<" || t == "<=" || t == "==" || t == "!=") return 4;
  if (t == "&") return 3;
  if (t == "^" || t == "|") return 2;
  if (t == "&&") return 1;
  if (t == "||") return 0;
  return -1;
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
  return n && (n->Relocatable() || HasRelocatable(n->left.get()) || HasRelocatable(n->right.get()));
}

// The difference of two labels of one section is a constant.
void FoldLabelDifferences(NodePtr& n) {
  if (!n || n->kind == NodeKind::Operand) return;
  FoldLabelDifferences(n->left);
  FoldLabelDifferences(n->right);
  const ExprNode* a = n->left.get();
  const ExprNode* b = n->right.get();
  if (n->kind == NodeKind::Binary && n->op == "-" && a && b && a->Relocatable() && b->Relocatable() &&
      a->symbolKind == kAddressLabel && b->symbolKind == kAddressLabel && a->section == b->section)
    n = MakeOperand(Wrap(static_cast<int64_t>(a->value) - b->value));
}

// Every part without a relocatable operand becomes its value.
void FoldAbsoluteParts(NodePtr& n) {
  if (!n) return;
  if (!HasRelocatable(n.get())) {
    n = MakeOperand(Evaluate(n.get()));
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
    n = n->right.get();
    if (!n) return false;
  }
  auto constant = [](const ExprNode* x) { return x && x->kind == NodeKind::Operand && !x->Relocatable(); };
  const ExprNode* symbol = nullptr;
  int64_t offset = 0;
  const ExprNode* a = n->left.get();
  const ExprNode* b = n->right.get();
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

}  // namespace

int32_t EvaluateExpression(const std::string& text, bool allowRelocatable) {
  RelocatableOperand = false;
  std::string operand = Cut(text, 200);
  if (Trim(operand).empty()) return 0;
  try {
    TreeBuilder builder(operand);
    NodePtr root = builder.Build();
    if (!Options.ObjectMode || !root) return Evaluate(root.get());
    FoldLabelDifferences(root);
    if (!HasRelocatable(root.get())) return Evaluate(root.get());
    FoldAbsoluteParts(root);
    if (!allowRelocatable || !RecordRelocation(root.get())) ReportAsmError(51);
    return 0;
  } catch (const StopExpression&) {
    return 0;
  }
}

int32_t EvaluateSectionName(const std::string& text) {
  RelocatableOperand = false;
  NodePtr section = SectionNameOperand(Trim(text));
  if (section->Relocatable() && !RecordRelocation(section.get())) ReportAsmError(51);
  return 0;
}

}  // namespace assembler
