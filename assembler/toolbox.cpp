/*
 * Formats numbers, scans and splits source text, recognises keywords and takes file paths apart
 * for the assembler. The token and argument functions take a position by reference, return one
 * trimmed piece and move the position past the delimiter, so a caller reads a line by repeated
 * calls. Scanners that respect quoted strings rely on QuoteEnd to jump to the closing quote. Two
 * values outlive a call: the ORG section counter kept here, and CurrentRadix, which RadixKeyword
 * sets and InRadix reads. ResetToolbox restarts the counter but leaves CurrentRadix alone.
 */
#include "assembler/toolbox.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "assembler/messages.h"
#include "assembler/run_state.h"
#include "platform/message_box.h"

namespace assembler {

namespace {
const char kHexDigits[] = "0123456789ABCDEF";
int org_section_counter = 0;
}  // namespace

// With a display the program shows a message box; without one the message
// is a line on standard error.
void ShowError(const std::string& text) { platform::ShowMessage("VORNEWIN", text); }

std::string Hex2(uint32_t value) {
  std::string s(2, '0');
  // Filled from the right, lowest four bits first; higher bits that do not fit are dropped, so
  // 0x1AB gives "AB".
  for (int i = 1; i >= 0; --i) { s[i] = kHexDigits[value & 0xF]; value >>= 4; }
  return s;
}

std::string Hex4(uint32_t value) {
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i) { s[i] = kHexDigits[value & 0xF]; value >>= 4; }
  return s;
}

std::string Hex8(uint32_t value) { return Hex4(value >> 16) + Hex4(value & 0xFFFF); }

std::string Decimal(int32_t value) { return std::to_string(value); }

std::string Octal(uint32_t value) {
  int digits = value < 0x10000 ? 5 : 10;
  std::string s(digits, '0');
  for (int i = digits - 1; i >= 0; --i) { s[i] = static_cast<char>('0' + (value & 7)); value >>= 3; }
  return s;
}

// Only the decimal form shows a sign. The casts make the others print the two's complement bits,
// so -1 under radix 1 gives "FFFF".
std::string InRadix(int32_t value) {
  switch (CurrentRadix) {
    case 1: return Hex4(static_cast<uint32_t>(value));
    case 2: return Octal(static_cast<uint32_t>(value));
    default: return Decimal(value);
  }
}

// The test must come before the constructor, which would turn a negative count into a huge
// unsigned length.
std::string StringOfChar(char c, int n) { return n <= 0 ? std::string() : std::string(n, c); }


std::string Trim(const std::string& text) { return std::string(TrimView(text)); }

// The result points into the caller's text and must not outlive it. Only spaces and tabs are
// trimmed; a carriage return stays.
std::string_view TrimView(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

void TrimRightInPlace(std::string& text) {
  size_t e = text.size();
  while (e > 0 && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  text.resize(e);
}

std::string Cut(const std::string& text, size_t n) { return text.size() > n ? text.substr(0, n) : text; }

std::string StripOuterQuotes(const std::string& text) {
  std::string t = Trim(text);
  // The length test keeps a lone quote from serving as both opening and closing quote. Blanks
  // inside the quotes are kept.
  if (t.size() >= 2 && (t[0] == '"' || t[0] == '\'') && t.back() == t[0]) return t.substr(1, t.size() - 2);
  return t;
}

std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(std::string_view(text).substr(0, prefix.size()), prefix);
}

// `pos` is the index of the opening quote, and only the same character closes the string, so an
// apostrophe inside double quotes is plain text.
size_t QuoteEnd(std::string_view text, size_t pos) {
  if (pos >= text.size()) return text.size();
  char q = text[pos];
  for (size_t i = pos + 1; i < text.size(); ++i) {
    if (text[i] != q) continue;
    // A quote after one backslash is part of the string; after two it closes it, because the first
    // backslash escapes the second. In "a\\" from 0, the quote at index 4 is returned.
    bool escaped = text[i - 1] == '\\' && !(i >= 2 && text[i - 2] == '\\' && i - 2 > pos);
    if (!escaped) return i;
  }
  return text.size();
}

// `pos` should be at the opening parenthesis, which brings the depth to 1. Quoted parentheses are
// not counted. "(a,(b))" from 0 returns 6.
size_t MatchingParen(std::string_view text, size_t pos) {
  int depth = 0;
  for (size_t i = pos; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' || c == '\'') {
      i = QuoteEnd(text, i);
      if (i >= text.size()) return text.size();
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') {
      if (--depth == 0) return i;
    }
  }
  return text.size();
}

namespace {
// Shared by the three NextToken functions. With neither flag set, a delimiter inside quotes or
// parentheses ends the token too. Adjacent delimiters give an empty token: ",b" yields "" and
// leaves pos at 1.
std::string TakeToken(const std::string& text, size_t& pos, const std::string& delimiters,
                      bool quoted, bool parens) {
  SkipBlanks(text, pos);
  size_t start = pos;
  size_t i = pos;
  while (i < text.size() && delimiters.find(text[i]) == std::string::npos) {
    if (quoted && (text[i] == '"' || text[i] == '\'')) {
      i = QuoteEnd(text, i);
      if (i >= text.size()) break;
    } else if (parens && text[i] == '(') {
      i = MatchingParen(text, i);
      if (i >= text.size()) break;
    }
    ++i;
  }
  if (i > text.size()) i = text.size();
  // Text beyond 200 characters is lost to the caller, since pos moves past the whole token.
  std::string token = Cut(Trim(text.substr(start, i - start)), 200);
  pos = i < text.size() ? i + 1 : text.size();
  return token;
}
}  // namespace

std::string NextToken(const std::string& text, size_t& pos, const std::string& delimiters) {
  return TakeToken(text, pos, delimiters, false, false);
}
std::string NextTokenQuoted(const std::string& text, size_t& pos, const std::string& delimiters) {
  return TakeToken(text, pos, delimiters, true, false);
}
std::string NextTokenParens(const std::string& text, size_t& pos, const std::string& delimiters) {
  return TakeToken(text, pos, delimiters, false, true);
}

// Only the first comma splits: "A, B, C" gives "A" and "B, C". A quoted comma counts as well,
// because NextToken ignores quotes.
void SplitAtComma(const std::string& text, std::string& first, std::string& rest) {
  size_t pos = 0;
  first = NextToken(text, pos, ",");
  SkipBlanks(text, pos);
  rest = pos < text.size() ? Trim(text.substr(pos)) : std::string();
}

std::string UpperOutsideQuotes(const std::string& text, size_t end) {
  std::string out = text;
  UpperOutsideQuotesInPlace(out, end);
  return out;
}

size_t FirstLowerOutsideQuotes(std::string_view text, size_t end) {
  const size_t limit = std::min(end, text.size());
  for (size_t i = 0; i < limit; ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      // The closing quote is looked for in the whole text, so a string reaching past `end`
      // finishes the scan, as does an unclosed one.
      i = QuoteEnd(text, i);
      continue;
    }
    if (c >= 'a' && c <= 'z') return i;
  }
  return std::string::npos;
}

// When there is nothing to change the start is npos, the largest size_t, and the loop never runs.
void UpperOutsideQuotesInPlace(std::string& text, size_t end) {
  // From the first lower-case letter on, which stands outside any quote.
  for (size_t i = FirstLowerOutsideQuotes(text, end); i < std::min(end, text.size()); ++i) {
    char c = text[i];
    if (c == '"' || c == '\'') {
      i = QuoteEnd(text, i);
      continue;
    }
    if (c >= 'a' && c <= 'z') text[i] = static_cast<char>(c - 32);
  }
}

int CountArguments(const std::string& text) {
  if (Trim(text).empty()) return 0;
  int count = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' || c == '\'') {
      i = QuoteEnd(text, i);
      continue;
    }
    if (c == ',') ++count;
  }
  return count;
}

std::string NextArgument(const std::string& text, size_t& pos) {
  size_t start = pos;
  size_t i = pos;
  while (i < text.size() && text[i] != ',') {
    if (text[i] == '"' || text[i] == '\'') {
      i = QuoteEnd(text, i);
      if (i >= text.size()) break;
    }
    ++i;
  }
  if (i > text.size()) i = text.size();
  std::string item = Trim(text.substr(start, i - start));
  // One past the size means no comma followed, while the size itself means a trailing comma with
  // an empty item still to read. "a," thus gives two items, as CountArguments says. Callers must
  // stop once pos exceeds the size, or substr throws.
  pos = i < text.size() ? i + 1 : text.size() + 1;
  return item;
}

std::string NextOrgSectionName() { return ".org_" + std::to_string(org_section_counter++); }

// The comparison is exact, so the keyword must arrive in upper case; RadixKeyword folds case
// itself.
int HexFormatKeyword(const std::string& text) {
  if (text == "INTEL" || text == "INHX8M") return 2;
  if (text == "INHX16") return 5;
  if (text == "INHX32") return 1;
  if (text == "INHX8S") return 3;
  if (text == "ASCII") return 9;
  if (text == "S1") return 6;
  return 0;
}

bool RadixKeyword(const std::string& text) {
  std::string t = UpperCase(text);
  if (t == "D" || t == "DEC" || t == "DECIMAL") CurrentRadix = 0;
  else if (t == "H" || t == "HEX" || t == "HEXADECIMAL") CurrentRadix = 1;
  else if (t == "O" || t == "OCT" || t == "OCTAL") CurrentRadix = 2;
  else return false;
  return true;
}

bool OnOffKeyword(const std::string& text) {
  if (text == "ON") return true;
  if (text == "OFF") return false;
  ReportAsmError(29, "\"ON\" or \"OFF\", got \"" + text + "\"");
  // Any other word is reported and then counts as ON.
  return true;
}

bool IsAssignmentOperator(std::string_view text) {
  // "=", "+=", "++", "-=", "--", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="
  switch (text.size()) {
    case 1: return text[0] == '=';
    case 2:
      // "==", "<=", ">=" and "!=" fail here because their first character is not in the list, so
      // comparisons are not taken for assignments.
      if (text[1] == '=') return std::string_view("+-*/%&|^").find(text[0]) != std::string_view::npos;
      return (text[0] == '+' || text[0] == '-') && text[1] == text[0];
    case 3: return (text[0] == '<' || text[0] == '>') && text[1] == text[0] && text[2] == '=';
    default: return false;
  }
}

std::string CurrentFolder() {
  std::error_code ec;
  std::string folder = std::filesystem::current_path(ec).string();
  // If the folder cannot be read, the path is empty and the result is "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void SplitFileName(const std::string& path, std::string& folder, std::string& name,
                   std::string& extension) {
  // A colon also ends the folder part. The separator stays with the folder and the dot with the
  // extension, so the three parts joined give the path back: "src/main.asm" becomes "src/",
  // "main", ".asm".
  size_t slash = path.find_last_of("/\\:");
  folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  // Searched in the file part only, so a dot in a folder name starts no extension.
  size_t dot = file.find_last_of('.');
  if (dot == std::string::npos) {
    name = file;
    extension.clear();
  } else {
    name = file.substr(0, dot);
    extension = file.substr(dot);
  }
}

bool HasNoExtension(const std::string& name) {
  std::string folder, base, ext;
  SplitFileName(name, folder, base, ext);
  return ext.empty() && (name.empty() || name.back() != '.');
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // The error_code overload returns false instead of throwing when the path cannot be examined; a
  // folder also gives false.
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void ResetOrgSectionNames() { org_section_counter = 0; }

void ResetToolbox() { ResetOrgSectionNames(); }

}  // namespace assembler
