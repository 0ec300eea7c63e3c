#pragma once
// The keyword table: reserved words with their codes and classes.
#include <string>

// The word's keyword code, -1 when it is none; sets KeywordClass.
int GetKeywordCode(const std::string& word);
// True for statement, typed macro and data directive words and MAX, MIN, REV.
bool IsReservedWord(const std::string& word);
// The words that join or negate relations in a condition: AND, NAND, OR,
// NOR, XOR and NOT. They are no keywords, yet end an operand.
bool IsConditionJoiningWord(const std::string& word);
