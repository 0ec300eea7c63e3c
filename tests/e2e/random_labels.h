#pragma once
// Labels after ':' in a random program's lines (labels_after_colon): a label
// of a GOSUB or GOTO target (a subroutine's, a BRANCH target, the place after
// a BRANCH) moved onto the line before it, after a jump, a RETURN, END or an
// assignment, and sometimes the statement after it joined too
// ("GOTO XR0 : XJ0K1: XB0 = 1"); CDATA tables joined on one line
// ("XT0: CDATA 1, 2 : XT1: CDATA 3"); the DATA statements of the table
// joined, a label sometimes between them ("DATA 1, 2 : XLD0: DATA 3"). The
// program means what its plain lines mean, so the model is the same.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/random_program.h"

namespace hunt {

// Chooses from the features whether a new program joins its labels, and the
// seed that places the joins.
void ChooseLabelJoins(Program& p, uint64_t seed, const Features& f);

// Joins the program's rendered lines where its seed says.
void JoinLabelLines(const Program& p, std::vector<std::string>& lines);

// {"labels_after_colon"} when the program's lines have a join, else empty.
std::set<std::string> LabelFormsOf(const Program& p);

}  // namespace hunt
