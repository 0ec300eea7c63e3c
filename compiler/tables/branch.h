#pragma once
// The generators of BRANCH and BRANCHL, one per index kind. Arguments: the
// evaluated flag (1 when the index was compiled into a byte temporary), the
// index text (assembler name, or the decimal value for Num), the bit number
// for Bit, the entry count n as decimal text and the end label. Each writes
// the range test and the computed jump, its last line the table label.
#include <string>

void GenBranch_Byte(int evaluated, const std::string& index, const std::string& n, const std::string& e);
void GenBranch_Num(int evaluated, const std::string& value, const std::string& n, const std::string& e);
void GenBranch_Bit(int evaluated, const std::string& index, int bit, const std::string& n, const std::string& e);
void GenBranch_Word(int evaluated, const std::string& index, const std::string& n, const std::string& e);
void GenBranchl_Byte(int evaluated, const std::string& index, const std::string& n, const std::string& e);
void GenBranchl_Num(int evaluated, const std::string& value, const std::string& n, const std::string& e);
void GenBranchl_Bit(int evaluated, const std::string& index, int bit, const std::string& n, const std::string& e);
void GenBranchl_Word(int evaluated, const std::string& index, const std::string& n, const std::string& e);
