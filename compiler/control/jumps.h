#pragma once
// GOTO, GOSUB, CALL, inline assembler lines and blocks, REM, and the unique
// "Tw@lab" loop label. The statement handlers are declared in
// statement_handlers.h, EmitUniqueLabel in labels_macros.h.

// The bytes of the 12-bit core's software return stack, declared on the
// first GOSUB or RETURN.
void DeclareReturnStack();
