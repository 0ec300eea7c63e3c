// IF ... THEN ... ELSE ... ENDIF, WHILE ... WEND and REPEAT ... UNTIL. Each
// compiles its condition to jump to one of its "BC@Lab" labels and its body
// either from the rest of its own line or, in the block form, from the
// following lines through the line loop, which returns at the first closing
// word (ELSE, ENDIF, WEND, NEXT, UNTIL) without stepping past it.
#include <algorithm>
#include <string>
#include <string_view>

#include "compiler/control/condition_scanner.h"
#include "compiler/control/conditions.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/driver.h"
#include "compiler/core/errors.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"

namespace {

bool IsBlockEndWord(const std::string& w) {
  return w == "ELSE" || w == "ENDIF" || w == "WEND" || w == "NEXT" || w == "UNTIL";
}

// Nothing but the end of the line or a comment follows.
bool RestIsEmpty() {
  if (ScanPosition >= LineLength) return true;
  const int c = SkipSpaces();
  return ScanPosition >= LineLength || c == 0 || c == '\'' || c == ';';
}

// Only a ':' (and a comment) is left on the line: it ends the statement, and
// a block's body is on the lines that follow ("WHILE A < 3 :").
bool OnlySeparatorLeft() {
  const int saved = ScanPosition;
  bool only = SkipSpaces() == ':';
  if (only) {
    ++ScanPosition;
    only = RestIsEmpty();
  }
  ScanPosition = saved;
  return only;
}

// The token the condition compiler read after the condition: the end of
// the statement, or for IF the word THEN (or GOTO before a label). Any
// other word is text the statement does not use. True when it was refused.
bool RefuseTokenAfterCondition(bool if_statement) {
  const std::string& t = ConditionToken;
  if (ErrorOnLine != 0 || t.empty()) return false;
  const int first = static_cast<unsigned char>(t[0]);
  if (t.size() == 1 && (first == 0 || IsEndOfStatement(first))) return false;
  if (if_statement && (t == "THEN" || t == "GOTO")) return false;
  // A name or number token ends one character before the position (the
  // lookahead); an operator token is the lookahead just passed.
  const bool word = IsAlNum(first) || first == '.' || first == '#';
  const int at = word ? ScanPosition - 1 - static_cast<int>(t.size()) : ScanPosition - 2;
  ReportUnexpectedText(at < 0 ? 0 : at);
  return true;
}

// The rest of a line whose condition was refused, from `from` on, outside
// quoted text and before a comment: whether a ':' separates statements on
// it, and its last word. They tell the block form (IF ... THEN, WHILE ...
// alone on its line) without the condition, so that the block's lines are
// still compiled up to its closing word, not reported as a closing word
// without its statement.
struct RefusedLine {
  bool separator = false;
  std::string last_word;
};

RefusedLine ReadRefusedLine(int from) {
  RefusedLine line;
  bool quoted = false;
  for (int i = from; i < LineLength; ++i) {
    const char c = LineChar(i);
    if (c == '"') {
      quoted = !quoted;
      line.last_word.clear();
      continue;
    }
    if (quoted) continue;
    if (c == '\'' || c == ';') break;
    if (c == ':') line.separator = true;
    if (!IsAlNum(static_cast<unsigned char>(c))) {
      if (!IsWhite(static_cast<unsigned char>(c))) line.last_word.clear();
      continue;
    }
    if (i == from || !IsAlNum(static_cast<unsigned char>(LineChar(i - 1)))) line.last_word.clear();
    line.last_word += c;
  }
  return line;
}

// The one-character token that ended a condition: a ':' before the next
// statement or the ' or ; of a comment (the lookahead has passed it).
bool ConditionEndedBy(const char* characters) {
  return ConditionToken.size() == 1 && ConditionToken[0] != 0 &&
         std::string_view(characters).find(ConditionToken[0]) != std::string_view::npos;
}

// Where that character stands: the last one at or before the lookahead.
int ConditionEndPosition() {
  int at = std::min(ScanPosition - 1, LineLength - 1);
  while (at > 0 && LineChar(at) != ConditionToken[0]) --at;
  return at;
}

void CommentLine(const char* text) {
  if (CommentEcho == 1) EmitLine(text);
}

// Checks the word that closed a block; the scan position stays where the
// line loop left it, so statements after a ':' on the closing line still
// compile.
void MatchClosingWord(const char* word) {
  const int saved = ScanPosition;
  ConditionToken = StatementWord;
  ConditionMatchWord(word);
  if (StatementWord == word) ScanPosition = saved;
}

// The next lines up to the closing word.
void CompileFollowingLines() {
  ++WorkLineIndex;
  StatementWord.clear();
  CompileLines();
}

// ELSE met in the block form: the jump over the ELSE part, the false label,
// then the ELSE part up to ENDIF. Returns the end label.
std::string CompileBlockElse(const std::string& false_label) {
  const bool statements_follow = !RestIsEmpty();
  const std::string end_label = NewConditionLabel();
  EmitConditionGoto(end_label);
  PostConditionLabel(false_label);
  if (statements_follow) {
    StatementWord.clear();
    CommentLine("; Else");
    CompileStatements();
    // The ELSE line may itself end the block ("ELSE x = 1 : ENDIF").
    if (StatementWord == "ENDIF") return end_label;
  } else {
    CommentLine("; Else");
  }
  CompileFollowingLines();
  return end_label;
}

// Position of the word ELSE on the rest of the line (outside quoted text),
// or -1.
int FindElseWord() {
  bool quoted = false;
  for (int i = ScanPosition; i + 4 <= LineLength; ++i) {
    const char c = LineChar(i);
    if (c == '"') quoted = !quoted;
    if (quoted || LineText.compare(static_cast<std::size_t>(i), 4, "ELSE") != 0) continue;
    const bool starts = i == 0 || !IsAlNum(static_cast<unsigned char>(LineChar(i - 1)));
    const bool ends = !IsAlNum(static_cast<unsigned char>(LineChar(i + 4)));
    if (starts && ends) return i;
  }
  return -1;
}

// The THEN statements. A statement does not end at a following ELSE by
// itself, so the line is cut before the ELSE while they compile.
void CompileThenStatements() {
  StatementWord.clear();
  const int else_at = FindElseWord();
  if (else_at < 0) return CompileStatements();
  const std::string text = LineText;
  const std::string original = LineOriginal;
  const int length = LineLength;
  LineText.resize(static_cast<std::size_t>(else_at));
  LineOriginal.resize(std::min(original.size(), static_cast<std::size_t>(else_at)));
  LineLength = else_at;
  CompileStatements();
  const bool line_abandoned = ScanPosition >= LineLength && ErrorOnLine != 0;
  LineText = text;
  LineOriginal = original;
  LineLength = length;
  if (line_abandoned) {
    ScanPosition = LineLength;
    return;
  }
  if (!IsBlockEndWord(StatementWord)) {
    StatementWord = "ELSE";
    ScanPosition = else_at + 4;
  }
}

void CompileSingleLineIf(const std::string& false_label) {
  std::string end_label;
  PeekToken();
  if (!Token.empty() && FindLabel(0, Token) == 1) {
    GetToken();
    EmitGotoLabel(Token);
  }
  if (!RestIsEmpty()) CompileThenStatements();
  if (StatementWord == "ELSE") {
    CommentLine("; Else");
    end_label = NewConditionLabel();
    EmitConditionGoto(end_label);
    PostConditionLabel(false_label);
    StatementWord.clear();
    if (!RestIsEmpty()) CompileStatements();
  }
  if (StatementWord == "ENDIF" || ScanPosition >= LineLength ||
      IsEndOfStatement(static_cast<unsigned char>(LineChar(ScanPosition)))) {
    CommentLine("; Endif");
    PostConditionLabel(end_label.empty() ? false_label : end_label);
    StatementWord.clear();
  }
}

}  // namespace

void CompileIf() {
  EchoSourceLine();
  const int after_word = ScanPosition;
  PrepareCondition(false);
  StartConditionScan();
  StatementWord.clear();
  const std::string false_label = NewConditionLabel();
  ConditionNext();
  CompileConditionTo(false_label);
  if (ErrorOnLine != 0 || RefuseTokenAfterCondition(true)) {
    // The line is abandoned: nothing after the condition is compiled.
    ScanPosition = LineLength;
    if (ReadRefusedLine(after_word).last_word != "THEN") return PostConditionLabel(false_label);
  } else {
    // The word after the condition (THEN) was read as its last token; a
    // comment right after the condition leaves the block form.
    ScanPosition = ConditionEndedBy("';") ? ConditionEndPosition() : ScanPosition - 1;
    PeekToken();
    if (Token == "THEN") GetToken();
    if (!OnlySeparatorLeft() && !RestIsEmpty()) return CompileSingleLineIf(false_label);
  }

  CompileFollowingLines();
  std::string end_label;
  if (StatementWord == "ELSE") end_label = CompileBlockElse(false_label);
  CommentLine("; Endif");
  PostConditionLabel(end_label.empty() ? false_label : end_label);
  MatchClosingWord("ENDIF");
  StatementWord.clear();
}

void CompileWhile() {
  EchoSourceLine();
  const int after_word = ScanPosition;
  PrepareCondition(false);
  StartConditionScan();
  StatementWord.clear();
  const std::string top_label = NewConditionLabel();
  const std::string exit_label = NewConditionLabel();
  PostConditionLabel(top_label);
  ConditionNext();
  CompileConditionTo(exit_label);
  ScanPosition -= 2;
  if (ScanPosition < 0) ScanPosition = 0;
  if (ErrorOnLine != 0) {
    // The line is abandoned; the block form's lines still compile.
    ScanPosition = LineLength;
    if (!ReadRefusedLine(after_word).separator) CompileFollowingLines();
  } else if (!OnlySeparatorLeft() && !RestIsEmpty()) {
    // The body starts after the separator that ended the condition.
    if (LineChar(ScanPosition) == ':') {
      ++ScanPosition;
      while (ScanPosition < LineLength && IsWhite(LineChar(ScanPosition))) ++ScanPosition;
    }
    StatementWord.clear();
    CompileStatements();
  } else {
    CompileFollowingLines();
  }
  MatchClosingWord("WEND");
  EmitConditionGoto(top_label);
  PostConditionLabel(exit_label);
  StatementWord.clear();
}

void CompileRepeat() {
  EchoSourceLine();
  PrepareCondition(true);
  StartConditionScan();
  const std::string top_label = NewConditionLabel();
  const std::string exit_label = NewConditionLabel();
  PostConditionLabel(top_label);
  // A ':' with nothing after it but a comment ("REPEAT:" alone on its line)
  // only ends the statement: the loop's body is on the lines that follow.
  const bool separator_alone = ConditionLook == ':' && RestIsEmpty();
  const bool single_line = ScanPosition <= LineLength && ConditionLook != 0 && ConditionLook != '\'' &&
                           ConditionLook != ';' && !separator_alone;
  if (single_line) {
    // The lookahead is the separator after REPEAT.
    StatementWord.clear();
    if (ConditionLook == ':') {
      while (ScanPosition < LineLength && IsWhite(LineChar(ScanPosition))) ++ScanPosition;
    } else {
      --ScanPosition;
    }
    CompileStatements();
    ConditionState.SavedScanPosition = ScanPosition;
    ConditionToken = StatementWord;
    if (StatementWord != "UNTIL") ReportError(1, "EXPECTED! UNTIL");
  } else {
    CompileFollowingLines();
    ConditionState.SavedScanPosition = ScanPosition;
    ConditionToken = StatementWord;
    ConditionMatchWord("UNTIL");
    ScanPosition = ConditionState.SavedScanPosition;
    EchoSourceLine();
  }
  ConditionGetChar();
  ConditionSkipWhite();
  PrepareCondition(true);
  ConditionNext();
  CompileConditionTo(exit_label);
  if (!RefuseTokenAfterCondition(false) && ErrorOnLine == 0) {
    // The statement ends where the condition does: a following statement
    // or a comment is the line loop's.
    ScanPosition = ConditionEndedBy(":';") ? ConditionEndPosition() : LineLength;
  }
  EmitConditionGoto(top_label);
  PostConditionLabel(exit_label);
  StatementWord.clear();
}
