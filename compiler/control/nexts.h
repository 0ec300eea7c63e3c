#pragma once
// The NEXT step generators: add the step to the loop variable (rising) or
// subtract it (falling) and jump back to the top label unless that carried
// out of, or borrowed from, the variable's width.
#include <string>

// variable kind: 0 byte, 1 word; step kind: 0 byte, 1 word, 11 constant.
// Other kinds write nothing.
void GenNextStep(bool rising, int variable_kind, int step_kind, const std::string& variable,
                 const std::string& step, const std::string& top_label);
