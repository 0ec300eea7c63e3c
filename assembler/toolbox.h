#pragma once
// Small helpers every part of the assembler uses: number texts, character
// classes, token scanning, file names and keyword tables.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// The characters that start a symbol name and those that continue it; asked
// of every character of every line, so they are inline.
inline bool IsSymbolStart(unsigned char c) {
  return c == '#' || c == '.' || (c >= '?' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') ||
         (c >= 128 && c <= 254);
}
inline bool IsSymbolChar(unsigned char c) { return IsSymbolStart(c) || (c >= '0' && c <= '9'); }

// One of 64 bits for a word, by its length and end characters: a set of
// names kept as the OR of their bits tells, without comparing texts, that a
// word whose bit is clear is none of them.
inline uint64_t WordBit(std::string_view word) {
  if (word.empty()) return 1;
  const auto first = static_cast<unsigned char>(word.front());
  const auto last = static_cast<unsigned char>(word.back());
  return uint64_t{1} << ((word.size() * 7 + first + last * 3) & 63);
}

// A hash of texts that finds a std::string key from a view of its text
// without making a string.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// Text scanning; positions are 0-based here, pos >= text.size() means that
// nothing is left.
inline void SkipBlanks(const std::string& text, size_t& pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
}
std::string NextToken(const std::string& text, size_t& pos, const std::string& delimiters);
std::string NextTokenQuoted(const std::string& text, size_t& pos, const std::string& delimiters);
std::string NextTokenParens(const std::string& text, size_t& pos, const std::string& delimiters);
void SplitAtComma(const std::string& text, std::string& first, std::string& rest);
size_t MatchingParen(std::string_view text, size_t pos);  // text.size() when none
size_t QuoteEnd(std::string_view text, size_t pos);       // text.size() when none
std::string Trim(const std::string& text);
std::string_view TrimView(std::string_view text);
// Whether the text is empty or only blanks (what TrimView leaves empty).
inline bool IsBlankText(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '\t') return false;
  return true;
}
void TrimRightInPlace(std::string& text);
std::string UpperCase(std::string text);
std::string UpperOutsideQuotes(const std::string& text, size_t end);
void UpperOutsideQuotesInPlace(std::string& text, size_t end);
// Where the first lower-case letter before `end` outside quoted strings
// stands; npos where there is none (the text is upper case already).
size_t FirstLowerOutsideQuotes(std::string_view text, size_t end);
// The same letters, without regard to case.
bool EqualsNoCase(std::string_view a, std::string_view b);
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
bool IsAssignmentOperator(std::string_view text);

// Files. Folders end in '/'. Both '/' and '\' separate folders.
std::string CurrentFolder();
void SplitFileName(const std::string& path, std::string& folder, std::string& name,
                   std::string& extension);
bool HasNoExtension(const std::string& name);
bool FileExists(const std::string& path);

void ResetToolbox();

}  // namespace assembler
