// The list grammar of CDATA, EDATA and DATA, quoted texts, and the CDATA
// and EDATA statements (constant data placed without code to read it).
#include "compiler/tables/data_lists.h"

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/expression.h"

namespace {

constexpr int kQuotedLineLength = 70;
constexpr char kTextEnd = 28;  // ends a quoted text as the closing quote does

bool IsTextEnd(char c) { return c == '"' || c == kTextEnd; }

void EndQuoteExpected() { ReportError(ErrorKind::Message, "End Quote Expected"); }

}  // namespace

void EmitQuotedText(int form) {
  const std::string head = form == 1 ? "\tDT \"" : "\tDE \"";
  int counter = 1;
  std::string buffer;
  for (;;) {
    const char c = OriginalChar(ScanPosition);
    ++ScanPosition;
    if (IsTextEnd(c)) return;
    if (ScanPosition >= LineLength) {
      // The line ended inside the text: what is still buffered is dropped.
      EndQuoteExpected();
      return;
    }
    // The assembler reads a backslash in a string as the start of an escape.
    const std::string piece = (c == '\'' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    if (counter <= kQuotedLineLength) buffer += piece;
    if (counter == kQuotedLineLength) counter = 0;
    if (counter == 0 || IsTextEnd(OriginalChar(ScanPosition))) {
      EmitLine(head + buffer + "\"");
      buffer.clear();
    }
    ++counter;
  }
}

bool ReadQuotedCodes(std::vector<int>& codes) {
  for (;;) {
    if (ScanPosition >= LineLength) {
      EndQuoteExpected();
      return false;
    }
    const char c = OriginalChar(ScanPosition);
    ++ScanPosition;
    if (IsTextEnd(c)) return true;
    codes.push_back(static_cast<unsigned char>(c));
  }
}

namespace {

std::vector<int> Entries(uint32_t word, bool two) {
  const int low = static_cast<int>(word & 255);
  if (!two) return {low};
  return {low, static_cast<int>((word >> 8) & 255)};
}

}  // namespace

std::vector<int> ListItemEntries(const LoneConstant& item) { return Entries(item.value, item.TwoBytes()); }

std::vector<int> ExpressionEntries(int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  return Entries(u, u > 255);
}

bool ReadByteListWord(LoneConstant& item) {
  GetToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  const std::string word = Token;
  ResolveOperand(1, word);
  if (CurrentOperand.Type == OperandType::Number) {
    item = ResolvedLoneConstant(word);
  } else {
    const bool label = CurrentOperand.Type == OperandType::Label;
    item = LoneConstantOf(' ', label ? 0 : static_cast<int32_t>(GetVariableAddress(word)));
  }
  return true;
}

void EmitByteLines(const std::vector<int>& entries) {
  constexpr std::size_t kPerLine = 20;
  for (std::size_t first = 0; first < entries.size(); first += kPerLine) {
    std::string line = "\tDB ";
    for (std::size_t i = first; i < entries.size() && i < first + kPerLine; ++i) {
      if (i != first) line += ',';
      line += std::to_string(entries[i]);
    }
    EmitLine(line);
  }
}

void AddToByteRun(const std::string& statement, const std::vector<int>& entries) {
  ByteRun.statement = statement;
  std::vector<int>& held = ByteRun.held;
  if (!ByteRun.label_names.empty()) {
    // Labels wait only while a byte does: it goes with this statement's
    // values, and the labels stand one byte after it.
    const int last = held.back();
    held.pop_back();
    EmitByteLines(held);
    held.assign(1, last);
    for (const std::string& label : ByteRun.label_names) EmitLine(label + "\tEQU $ + 1");
    ByteRun.label_names.clear();
    ByteRun.label_lines.clear();
  }
  held.insert(held.end(), entries.begin(), entries.end());
  if (held.size() % 2 != 0) return;
  EmitByteLines(held);
  held.clear();
}

bool HoldLabelInByteRun(const std::string& label, const std::string& line, const std::string& statement) {
  if (ByteRun.held.empty()) return false;
  if (statement.empty() || statement == "REM" || statement == ByteRun.statement) {
    ByteRun.label_names.push_back(label);
    ByteRun.label_lines.push_back(line);
    return true;
  }
  EndByteRun();
  return false;
}

void EndByteRun() {
  // The assembler pads an odd last byte to a whole word, so that the code
  // after the run starts on a word.
  EmitByteLines(ByteRun.held);
  for (const std::string& line : ByteRun.label_lines) EmitLine(line);
  ByteRun = ByteRunRecord{};
}

bool ScanDataList(const DataListReaders& readers) {
  for (;;) {
    bool ok = false;
    if (SkipSpaces() == '"') {
      ++ScanPosition;
      ok = readers.quoted_text();
    } else if (CountOperands() > 1) {
      const int32_t value = EvaluateConstant(readers.rule);
      --ScanPosition;  // the evaluator stops one past the expression
      ok = readers.expression(value);
    } else {
      ok = readers.single_operand();
    }
    if (!ok) return false;
    const int c = SkipSpaces();
    ++ScanPosition;
    if (c == ',' && ScanPosition < LineLength) continue;
    if (c != ',' && !IsEndOfStatement(c)) {
      ReportError(ErrorKind::CommaMissing);
      return false;
    }
    --ScanPosition;
    return true;
  }
}

// ---------------------------------------------------------------------------
// CDATA

// A constant expression in CDATA is computed as the program computes, as in
// DATA: 0 - 536 is the word 65000. A program word holds a value's low 14
// bits.
void CompileCdata14() {
  auto write_value = [](int32_t value) {
    EmitLine("\tDATA " + std::to_string(value));
    return true;
  };
  ScanDataList({
      [] {
        EmitQuotedText(0);
        SkipSpaces();
        return true;
      },
      [&] {
        GetToken();
        if (Token.empty()) {
          ReportError(ErrorKind::Syntax);
          return false;
        }
        const std::string word = Token;
        ResolveOperand(1, word);
        if (CurrentOperand.Type != OperandType::Number) return write_value(0);
        EmitLine("\tDATA " + ResolvedLoneConstant(word).text);
        return true;
      },
      write_value,
      ConstantRule::AsProgram,
  });
}

// The 16-bit core's program memory holds bytes: a value takes the entries
// it takes in DATA, each a byte, the high one first.
void CompileCdata18() {
  std::vector<int> entries;
  auto append = [&](const std::vector<int>& bytes) {
    entries.insert(entries.end(), bytes.rbegin(), bytes.rend());
    return true;
  };
  const bool ok = ScanDataList({
      [&] { return ReadQuotedCodes(entries); },
      [&] {
        LoneConstant item;
        return ReadByteListWord(item) && append(ListItemEntries(item));
      },
      [&](int32_t value) { return append(ExpressionEntries(value)); },
      ConstantRule::AsProgram,
  });
  if (ok) AddToByteRun("CDATA", entries);
}

// ---------------------------------------------------------------------------
// EDATA

namespace {

// Appends one EEPROM byte; false (with an error) once the device's EEPROM
// or the table is full, so that no entry is ever written past either.
bool AppendEeprom(int value) {
  if (EepromDataTable.Count >= DeviceInfo.EepromSize) {
    ReportError(ErrorKind::Message, "EDATA values exceed the " + std::to_string(DeviceInfo.EepromSize) +
                                        " bytes of EEPROM on this device");
    return false;
  }
  if (EepromDataTable.Count >= kEepromDataSize) {
    ReportError(ErrorKind::Message, "Too many EDATA values");
    return false;
  }
  EepromDataTable.Values[EepromDataTable.Count++] = value;
  return true;
}

// A value takes the bytes it takes in DATA and CDATA, the high one first.
bool AppendEepromValue(const std::vector<int>& bytes) {
  for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) {
    if (!AppendEeprom(*byte)) return false;
  }
  return true;
}

}  // namespace

void CompileEdata() {
  if (DeviceInfo.EepromSize == 0) {
    ReportError(ErrorKind::Message, "No EEPROM memory on this device");
    return;
  }
  EchoSourceLine();
  LibraryRequestFlags.EdataUsed = 1;
  ScanDataList({
      [] {
        std::vector<int> codes;
        const bool ok = ReadQuotedCodes(codes);
        for (const int code : codes) {
          if (!AppendEeprom(code)) return false;
        }
        return ok;
      },
      [] {
        if (!ReadOperand()) return false;
        if (CurrentOperand.Type != OperandType::Number) {
          ReportError(ErrorKind::Message, "Only constant values allowed in an EDATA statement");
          return false;
        }
        return AppendEepromValue(ListItemEntries(ResolvedLoneConstant(Token)));
      },
      [](int32_t value) { return AppendEepromValue(ExpressionEntries(value)); },
      ConstantRule::AsProgram,
  });
}
