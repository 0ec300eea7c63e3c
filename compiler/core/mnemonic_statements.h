#pragma once
// The instruction words a BASIC program may write as statements (INCF X,F,
// BTFSC STATUS,2, MOVLW 10 ...). CompileMnemonic (statement_handlers.h)
// compiles the one named by StatementWord.

// True when the word is one of the instruction statement words.
bool IsMnemonicWord(const char* word);
