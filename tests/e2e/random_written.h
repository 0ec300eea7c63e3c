#pragma once
// The written forms of a random program: the same program printed as users
// write it, its run compared with the model like the plain one's.
// - written_forms: comments after statements in both styles (' and ;, with
//   or without a blank before them), statements joined with ':', lists
//   (tables, BRANCH labels, DATA and CDATA items) continued on the next
//   line after a trailing '_', tabs and extra blanks, letter case;
//   inline assembler (ASM blocks, '@' lines) takes blanks, letter case and
//   comments begun by ';' only, and macro heads, their ENDM and their calls
//   blanks and letter case;
// - data_last: a DATA list as the program's last statement (where the
//   program has no table of its own to READ);
// - no_end: no END where nothing follows the main program, which then ends
//   with its code;
// - statement_word_colons: a statement word that a line always reads as its
//   statement (REPEAT, ELSE, ENDIF, WEND, NEXT, END, RETURN, RESTORE)
//   followed by ':' with nothing after it, or ELSE followed by ':' and the
//   next statement; the heads of WHILE and IF ... THEN blocks followed by
//   " :".
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/random_program.h"

namespace hunt {

// Chooses the written forms of a new program from the features, and the
// seed that places them.
void ChooseWrittenForms(Program& p, uint64_t seed, const Features& f);

// The program's lines in its written forms; `ends_with_its_code` is set
// when the END was left out.
std::vector<std::string> RenderWritten(const Program& p, bool& ends_with_its_code);

// Builds and runs the written form of a program whose plain form agreed
// with the model (its values and the text its output statements send): a
// disagreement ("written"), or nothing when the written form agrees too (or
// the program has none).
std::optional<Verdict> CheckWritten(KitTest& test, const Program& p,
                                    const std::vector<std::pair<std::string, long>>& values,
                                    const std::string& output_text);

}  // namespace hunt
