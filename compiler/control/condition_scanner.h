#pragma once
// The small scanner of conditions: one lookahead character and one current
// token over the statement scanner's line and position, so that a condition
// can hand over to the shared scanner and the expression compiler in the
// middle and take over again. Also the "BC@Lab" labels of the control
// statements and the condition temporaries.
#include <string>

extern char ConditionLook;          // the character just before ScanPosition
extern std::string ConditionToken;  // name, number text, or one operator character

void ConditionGetChar();
bool ConditionIsAlpha(int c);
bool ConditionIsDigit(int c);
bool ConditionIsWhite(int c);
void ConditionSkipWhite();
void ConditionGetName();
void ConditionGetNum();
void ConditionGetOp();
void ConditionNext();
// Requires the token to be `word`, then reads the next token. A block word
// (WEND, ELSE, ENDIF, UNTIL) missing is reported as "EXPECTED! " + word.
void ConditionMatchWord(const std::string& word);

std::string NewConditionLabel();                   // "BC@Lab" + counter, then counter + 1
void PostConditionLabel(const std::string& label);  // the label alone on its line
// "TWV_VAR" + the temporary counter, declared when new (type 0 byte, 1 word
// with its "H" byte); the counter is not moved.
std::string ConditionTempVariable(int type);
