#pragma once
// The names a program declares (DIM, SYMBOL, VAR and CON) checked against
// the names the compiler keeps for itself and against the program's labels.
#include <string>

// A work variable of the compiler's code and its library routines: GEN,
// GENL, GENH, GEN2 ... GEN4H, GPR, BPF, BPFH, the PP bytes, the condition
// bytes SPP and the temporaries TWV_VAR (each of these with its number, and
// an H for a high byte). They are declared as the code needs them, taking
// a program's variable of the name for their own.
bool IsCompilerWorkName(const std::string& name);

// Before the declaration of `name` (the scan position just past it): a
// work variable's name is refused at its line, unless the declaration is a
// BYTE, WORD or LONG declared SYSTEM, which is that work variable itself.
// The refused declaration is made all the same where the name is new (its
// uses then report nothing more), and reported after it.
bool RefusedWorkVariableName(const std::string& name);
std::string WorkVariableNameFault(const std::string& name);

// A SYSTEM declaration of a work variable the compiler has declared already
// (for a statement before it): the declaration is that work variable, a
// BYTE or a WORD (whose high byte is the work variable name + "H"); its
// type and option are read, and its warning noted. False, with the scan
// where it was, for any other declaration.
bool AdoptDeclaredWorkVariable(const std::string& name);

// A BYTE, WORD or LONG declared SYSTEM under a work variable's name: the
// byte is the compiler's, reached and kept as its work variables are, and
// the warning for its line is noted (written when pass 4 passes the line).
void NoteSharedWorkVariable(const std::string& name);

// In pass 4, where a declaration statement is passed over: the warnings
// pass 3 noted at its line. Cleared at the start of every pass but pass 4.
void WarnAtDeclarationLine();
void ClearDeclarationWarnings();

// A declaration's constant starts with a digit or '(' (a name aside): one
// whose value begins with a sign ("K CON -6") is refused, and the message
// says what builds. For the value at `position` in the line: the end of
// that message (": ... write (-6) or 0 - 6"), "" for a value without a sign.
std::string SignedConstantAdvice(int position);

// A variable, array, alias or constant the program declared (one declared
// SYSTEM among them), not a register nor a work variable of the compiler.
bool IsDeclaredByTheProgram(std::string name);

// A label or macro and a declared name spelled alike are one fault, told
// at the later of the two: the label's or macro's line tells it when the
// name was declared before it; a declaration after it is made all the same
// and then refused with the text this gives (empty when no label or macro
// of the name stands before it). The statements that use the name add
// nothing to that (IsDeclaredByTheProgram tells them). `written` is the name as the declaration
// wrote it (a one-letter name without its prefix); asked before the
// declaration is made.
std::string EarlierNameFault(const std::string& written);
