#pragma once
// The shared scanner: a position into the current line (ScanState) and token
// readers that leave their word in Token.

// Character classes (the character as an int).
bool IsDigitStart(int c);   // '0'..'9', '"', '$', '%'
bool IsAlpha(int c);        // letters and '_'
bool IsAlNum(int c);        // IsAlpha or IsDigitStart
bool IsSeparator(int c);    // , : ; = [ \ ]
bool IsEndOfStatement(int c);  // NUL, LF, CR, ' : ;
bool IsWhite(int c);        // blank, tab
bool IsAddop(int c);
bool IsMulop(int c);
bool IsLogop(int c);
bool IsAndop(int c);
bool IsOrop(int c);
bool IsShiftop(int c);
bool IsOperator(int c);

// Token readers.
void GetToken();            // Token = the next word; position on its end
int GetOperandToken();      // as GetToken, '.' included; the ending character
int PeekToken();            // as GetOperandToken, position unchanged
// Both read one plain operand in parentheses as the operand itself: (A) is A.
// True when such an operand stands at the position (blanks first skipped).
bool IsParenthesisedOperand(int position);
void PeekWord();            // letters only, position unchanged
void GetRestOfStatement();  // Token = the rest of the statement as written
// The rest of the statement as written, for at most `operands` operands
// (any number when 0) passed on to the assembler. It stops, leaving the
// position there, before what cannot belong to them: a word that follows
// another word with only blanks between, a ')' never opened, a comma after
// the last operand.
void GetPassThroughOperands(int operands);
int GetQuotedChar();        // "x" -> Token = code of x; 1 when read
int SkipSpaces();           // the first non-blank character (tab as blank), 0 at the end
int SkipSign();             // SkipSpaces, then past one '-' or '~'
