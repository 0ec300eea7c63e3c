#pragma once
// The keyword table: reserved words with their codes and classes.
#include <string>

// The word's keyword code, -1 when it is none; sets KeywordClass.
int GetKeywordCode(const std::string& word);
// True for statement, typed macro and data directive words and MAX, MIN, REV.
bool IsReservedWord(const std::string& word);
