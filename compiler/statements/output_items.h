#pragma once
// The items of the text output statements (PRINT, RSOUT, HRSOUT and
// SEROUT): quoted text, values sent as one character, numbers through the
// HEX, BIN, DEC and '@' modifiers, REP, STR and CSTR. Each compiler starts
// at its item (the modifier word, the opening quote, or the value after '@')
// and returns 1 when the item was compiled, 0 after an error was reported.
#include <cstdint>
#include <string>

#include "compiler/emit/held_values.h"

struct OutputItemContext {
  // The statement's character routine ("Print", "Rsout", "HRsout" ...),
  // called for quoted text, plain values and STR.
  std::string routine;
  // The statement's bit of BPFH, set again after a macro item (whose code
  // may have changed the output selection); -1 for none.
  int device_bit = -1;
  // Further BPFH bits set with it again after a macro item: the graphic
  // text modes switched on so far in the statement.
  uint8_t mode_bits = 0;
  // With `jump`, every routine call is followed by a jump to `jump_label`
  // when the routine returns with the carry clear (a failed send).
  bool jump = false;
  std::string jump_label = "NO_LABEL";
  // What the statement holds while its items are worked out (SEROUT's pins,
  // mode, pace and time-out): an item that may write it keeps it meanwhile.
  Held held;
};

// A character as the assembler's character literal: the quote and the
// backslash escaped, so that each stands for itself.
std::string CharacterLiteral(char c);

// Quoted text: one load and call per character; on the 14- and 16-bit cores
// a character equal to the one before it reuses W (the routines keep it).
// Leaves the scan position on the closing quote.
void CompileQuotedText(const std::string& routine);

// `prefix` is "" or "I" (the '$' or '%' indicator first).
int CompileHexItem(const std::string& prefix, const OutputItemContext& ctx);
int CompileBinItem(const std::string& prefix, const OutputItemContext& ctx);
int CompileDecItem(const OutputItemContext& ctx);
// The value after '@' or '#' (the caller stepped over the character).
int CompileHashDecItem(const OutputItemContext& ctx);
int CompileRepItem(const OutputItemContext& ctx);
int CompileStrItem(const OutputItemContext& ctx);
int CompileCstrItem(const OutputItemContext& ctx);
// Any other item: the value's low byte sent as one character.
int CompileValueItem(const OutputItemContext& ctx);

// The same items in the form SEROUT calls them: a time-out flag and label
// (every routine call followed by the jump on a clear carry) and the
// statement's BPFH bit as decimal text, and what the statement holds.
int CompileHexItem(const std::string& prefix, int has_timeout, const std::string& timeout_label,
                   const std::string& device_bit, const Held& held);
int CompileBinItem(const std::string& prefix, int has_timeout, const std::string& timeout_label,
                   const std::string& device_bit, const Held& held);
int CompileDecItem(int has_timeout, const std::string& timeout_label, const std::string& device_bit, const Held& held);
int CompileHashDecItem(int has_timeout, const std::string& timeout_label, const std::string& device_bit, const Held& held);
int CompileRepItem(int has_timeout, const std::string& timeout_label, const std::string& device_bit, const Held& held);
int CompileCstrItem(int has_timeout, const std::string& timeout_label, const Held& held);

// How a number item takes its value.
struct NumberWidth {
  // Every value as a byte (the 12-bit core's DEC3).
  bool byte_only = false;
  // A function as a byte: the item's digit count prints from the low byte
  // alone (HEX2, BIN8, DEC3).
  bool function_byte = false;
  // Byte, bit and small constant operands loaded as words (BIN), so that a
  // sign makes them 16-bit values.
  bool bytes_as_words = false;
};

// The value at the scan position into PP2 (PP2H the high byte, cleared for
// a byte value), as the number items read it: a function, a macro in
// braces, a signed operand (the sign applied at the width the operand is
// loaded with) or an expression. `item` names the item in the refusal of an
// operand kind it has no form for. False after an error; `word` tells the
// width loaded.
bool LoadNumberValue(const OutputItemContext& ctx, const std::string& item, const NumberWidth& width, bool& word);

// A plain value's low byte: a single operand straight into W (true), or a
// function, macro or expression into `byte_var` (false, W not loaded).
// `ok` is false after an error.
bool LoadCharacterValue(const OutputItemContext& ctx, const std::string& item, const std::string& byte_var,
                        bool& ok);
