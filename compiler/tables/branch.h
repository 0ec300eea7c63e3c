#pragma once
// The generators of BRANCH and BRANCHL, one per index kind. Arguments: the
// evaluated flag (1 when the index was compiled into a byte temporary), the
// index text (assembler name, or the decimal value for Num), the bit number
// for Bit, the entry count n as decimal text and the end label. Each writes
// the range test and the computed jump, its last line the table label.
#include <string>

// A plain Goto (12- and 14-bit) keeps the page bits set for the table, and
// the 16-bit Bra reaches 1024 words: where a label may lie beyond that (in
// another code page, or far off on the 16-bit core) BRANCH takes the code
// of BRANCHL, which reaches any label. Its GenBranch members then hand over
// to the GenBranchl ones.
bool BranchNeedsLongJumps();

void GenBranch_Byte(int evaluated, const std::string& index, const std::string& n, const std::string& e);
void GenBranch_Num(int evaluated, const std::string& value, const std::string& n, const std::string& e);
void GenBranch_Bit(int evaluated, const std::string& index, int bit, const std::string& n, const std::string& e);
void GenBranch_Word(int evaluated, const std::string& index, const std::string& n, const std::string& e);
void GenBranchl_Byte(int evaluated, const std::string& index, const std::string& n, const std::string& e);
void GenBranchl_Num(int evaluated, const std::string& value, const std::string& n, const std::string& e);
void GenBranchl_Bit(int evaluated, const std::string& index, int bit, const std::string& n, const std::string& e);
void GenBranchl_Word(int evaluated, const std::string& index, const std::string& n, const std::string& e);
