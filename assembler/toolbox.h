#pragma once
// Small helpers every part of the assembler uses: number texts, character
// classes, token scanning, file names and keyword tables.
#include <cstdint>
#include <string>

namespace assembler {

// The error message box (a line on standard error without a display).
void ShowError(const std::string& text);

std::string Hex2(uint32_t value);
std::string Hex4(uint32_t value);
std::string Hex8(uint32_t value);
std::string Decimal(int32_t value);
std::string Octal(uint32_t value);
std::string InRadix(int32_t value);  // by CurrentRadix
std::string StringOfChar(char c, int n);

bool IsSymbolStart(unsigned char c);
bool IsSymbolChar(unsigned char c);

// Text scanning; positions are 0-based here, pos >= text.size() means that
// nothing is left.
void SkipBlanks(const std::string& text, size_t& pos);
std::string NextToken(const std::string& text, size_t& pos, const std::string& delimiters);
std::string NextTokenQuoted(const std::string& text, size_t& pos, const std::string& delimiters);
std::string NextTokenParens(const std::string& text, size_t& pos, const std::string& delimiters);
void SplitAtComma(const std::string& text, std::string& first, std::string& rest);
size_t MatchingParen(const std::string& text, size_t pos);  // text.size() when none
size_t QuoteEnd(const std::string& text, size_t pos);       // text.size() when none
std::string Trim(const std::string& text);
std::string TrimRight(const std::string& text);
std::string UpperCase(std::string text);
std::string UpperOutsideQuotes(const std::string& text, size_t end);
std::string Cut(const std::string& text, size_t n);
// The trimmed text without matching outer double or single quotes.
std::string StripOuterQuotes(const std::string& text);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
// Count of comma-separated items outside quoted strings (0 for empty text).
int CountArguments(const std::string& text);
// Splits at commas outside quoted strings (items trimmed).
std::string NextArgument(const std::string& text, size_t& pos);

// ".org_" and a count of the ORG sections of the pass.
std::string NextOrgSectionName();
void ResetOrgSectionNames();

// Keywords.
int HexFormatKeyword(const std::string& text);  // code, or 0 for none
bool RadixKeyword(const std::string& text);     // sets CurrentRadix
bool OnOffKeyword(const std::string& text);
bool IsAssignmentOperator(const std::string& text);

// Files. Folders end in '/'. Both '/' and '\' separate folders.
std::string CurrentFolder();
void SplitFileName(const std::string& path, std::string& folder, std::string& name,
                   std::string& extension);
bool HasNoExtension(const std::string& name);
bool FileExists(const std::string& path);

void ResetToolbox();

}  // namespace assembler
