#pragma once
// The list grammar shared by CDATA, EDATA and DATA (items separated by
// commas, each a quoted text or a value) and the writer of quoted texts as
// DT / DE lines.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compiler/core/constants.h"

// Writes the quoted text at the scan position (just after the opening
// quote) as "\tDT" (form 1) or "\tDE" (form 0) lines of at most 70 source
// characters; leaves the position after the closing quote.
void EmitQuotedText(int form);

// How one statement takes each kind of list item. Each returns false when
// an error ended the list.
struct DataListReaders {
  std::function<bool()> quoted_text;          // position after the opening quote
  std::function<bool()> single_operand;       // position on the operand
  std::function<bool(int32_t)> expression;    // the constant expression's value
  ConstantRule rule = ConstantRule::Exact;    // how the expression is computed
};
// Scans the list at the scan position; false when an error ended it. On a
// clean end the position stands on the character that ended the list.
bool ScanDataList(const DataListReaders& readers);

// The characters of a quoted text (position after the opening quote) as
// codes 0 to 255, every one of them. False after "End Quote Expected".
bool ReadQuotedCodes(std::vector<int>& codes);

// The entries of one value of a DATA or CDATA list, alike on both cores:
// one for a value below 256, else two, the low byte first and then the high
// one (CDATA writes them the other way round). A single operand keeps the
// width it is written in (ResolvedLoneConstant: -6 is the byte 250, -300
// the word 65236).
std::vector<int> ListItemEntries(const LoneConstant& item);
// Those of a constant expression's value, computed as the program computes:
// a negative result is the word it makes (0 - 6 is 65530, two entries), and
// a value wider than a word gives two, of its low word.
std::vector<int> ExpressionEntries(int32_t value);

// A single word of a 16-bit byte list: 0 for a label, a number or a named
// constant as it is written, otherwise the variable's RAM address. False
// when the word is missing.
bool ReadByteListWord(LoneConstant& item);

// "\tDB " lines of at most 20 values each.
void EmitByteLines(const std::vector<int>& entries);

// 16-bit core: a statement's bytes added to the run (ByteRun) that
// `statement` ("CDATA" or "DATA") continues; written as soon as they make
// whole program words. The run ends with EndByteRun (statement_handlers.h).
void AddToByteRun(const std::string& statement, const std::vector<int>& entries);
