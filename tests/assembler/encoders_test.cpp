// Instruction encoders: every instruction of the 12-, 14- and 16-bit sets and
// the special mnemonics, with their range checks and reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "assembler/encoders.h"
#include "assembler/memory_map.h"

namespace assembler {
namespace {

// Feeds mnemonic and operand text through the instruction encoder and compares the emitted words
// and the reports as compact strings. ContextFor supplies the limits of a core, a row table runs
// through RunCases, and WordsText and ReportText flatten the result so that a mismatch reads
// directly in the failure output. Tests that need more than a plain core change the context first:
// location counter, object mode, an evaluator, memory maps or sinks. Later tests cover the lookup
// tables, the page and bank select sequences and the small number helpers.
EncodeContext ContextFor(int core) {
  EncodeContext ctx;
  ctx.coreKind = core;
  switch (core) {
    case kCore12: ctx.registerLimit = 0x1F; ctx.maxRom = 0x7FF; ctx.bankCount = 4; break;
    case kCore14: ctx.registerLimit = 0x7F; ctx.maxRom = 0x1FFF; ctx.bankCount = 4; break;
    case kCoreEnhanced: ctx.registerLimit = 0xFF; ctx.maxRom = 0x7FFF; break;
    default: ctx.registerLimit = 0xFF; ctx.maxRom = 0x7FFF; break;
  }
  return ctx;
}

// Joins reports with blanks in the order they were issued, so the comparison also checks order. A
// class other than Error or Warning prints as M. Error 120 with an argument becomes "E120(must be
// in low half of page)", while warning 202 without one is just "W202".
std::string ReportText(const std::vector<AsmReport>& reports) {
  std::string s;
  for (const auto& r : reports) {
    if (!s.empty()) s += " ";
    s += r.cls == ReportClass::Error ? "E" : r.cls == ReportClass::Warning ? "W" : "M";
    s += std::to_string(r.code);
    if (!r.argument.empty()) s += "(" + r.argument + ")";
  }
  return s;
}

// Prints four upper-case hex digits per word, so 0x4A3 followed by 0xA10 gives "04A3 0A10". The
// expected strings must keep the leading zeros.
std::string WordsText(const std::vector<std::uint32_t>& words) {
  std::string s;
  for (auto w : words) {
    // Room for the blank, four digits and the terminating null, with two characters to spare;
    // snprintf cuts off anything longer.
    char buf[8];
    std::snprintf(buf, sizeof buf, "%s%04X", s.empty() ? "" : " ", w);
    s += buf;
  }
  return s;
}

// One encoding to try. Leaving both words and reports empty has a meaning of its own: RunCases
// then expects the mnemonic not to be found on that core.
struct Case {
  int core;
  const char* mnemonic;
  const char* operands;
  const char* words;    // expected words in hex, blank separated
  const char* reports;  // expected reports
};

// Encodes each row in a fresh context, so the location counter and other settings never carry over
// from the row before. The EXPECT macros let the remaining rows run after a mismatch.
void RunCases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // The failure output would otherwise show only the shared EXPECT lines below, not which row
    // failed.
    SCOPED_TRACE(std::string("core ") + std::to_string(c.core) + ": " + c.mnemonic + " " + c.operands);
    const EncodeResult r = EncodeInstruction(ContextFor(c.core), c.mnemonic, c.operands);
    // Found is derived from the row instead of being stored in it: a known mnemonic must leave at
    // least one word or one report. The pointers are dereferenced, so an unused column has to be
    // "" and not null.
    EXPECT_EQ(r.found, *c.words || *c.reports);
    EXPECT_EQ(WordsText(r.Values()), c.words);
    EXPECT_EQ(ReportText(r.reports), c.reports);
  }
}

// Register operations carry the destination in bit 5 above a 5-bit address: ADDWF 0x10,1 is 0x1C0
// + 0x20 + 0x10 = 0x1F0. Bit operations put the bit number in that place, so BCF 3,5 is 0x400 + (5
// << 5) + 3 = 0x4A3. The operands w and F stand for destinations 0 and 1, and the lower-case xorwf
// row goes through the same lookup as the others.
TEST(Encoders, TwelveBitSet) {
  RunCases({
      {kCore12, "ADDWF", "0x10,1", "01F0", ""},  {kCore12, "ANDLW", "0x0F", "0E0F", ""},
      {kCore12, "ANDWF", "0x10,0", "0150", ""},  {kCore12, "BCF", "3,5", "04A3", ""},
      {kCore12, "BSF", "3,5", "05A3", ""},       {kCore12, "BTFSC", "3,2", "0643", ""},
      {kCore12, "BTFSS", "3,2", "0743", ""},     {kCore12, "CALL", "0x20", "0920", ""},
      {kCore12, "CLRF", "0x10", "0070", ""},     {kCore12, "CLRW", "", "0040", ""},
      {kCore12, "CLRWDT", "", "0004", ""},       {kCore12, "COMF", "0x10,1", "0270", ""},
      {kCore12, "DECF", "0x10,0", "00D0", ""},   {kCore12, "DECFSZ", "0x10,1", "02F0", ""},
      {kCore12, "GOTO", "0x1FF", "0BFF", ""},    {kCore12, "INCF", "0x10,1", "02B0", ""},
      {kCore12, "INCFSZ", "0x10,0", "03D0", ""}, {kCore12, "IORLW", "0x80", "0D80", ""},
      {kCore12, "IORWF", "0x10,1", "0130", ""},  {kCore12, "MOVF", "0x10,w", "0210", ""},
      {kCore12, "MOVLW", "0xFF", "0CFF", ""},    {kCore12, "MOVWF", "0x10", "0030", ""},
      {kCore12, "NOP", "", "0000", ""},          {kCore12, "OPTION", "", "0002", ""},
      {kCore12, "RETLW", "0x41", "0841", ""},    {kCore12, "RLF", "0x10,F", "0370", ""},
      {kCore12, "RRF", "0x10,1", "0330", ""},    {kCore12, "SLEEP", "", "0003", ""},
      {kCore12, "SUBWF", "0x10,1", "00B0", ""},  {kCore12, "SWAPF", "0x10,1", "03B0", ""},
      {kCore12, "TRIS", "6", "0006", ""},        {kCore12, "XORLW", "0x55", "0F55", ""},
      {kCore12, "xorwf", "0x10,0", "0190", ""},
  });
}

// Specials expand to one or more real instructions. BC 0x10 is BTFSC 3,0 (0603) followed by GOTO
// (0A10), so the jump is skipped when carry is clear. LCALL and LGOTO first write the page into
// bits 5 and 6 of register 3: 0x500 lies in 512-word page 2, hence BCF 3,5 and BSF 3,6. Its offset
// 0x100 is beyond the 8 bits a CALL can hold, so error 120 follows and the address field stays 0.
TEST(Encoders, TwelveBitSpecials) {
  RunCases({
      {kCore12, "ADDCF", "0x10,1", "0603 02B0", ""}, {kCore12, "ADDDCF", "0x10,1", "0623 02B0", ""},
      {kCore12, "B", "0x10", "0A10", ""},            {kCore12, "BC", "0x10", "0603 0A10", ""},
      {kCore12, "BDC", "0x10", "0623 0A10", ""},     {kCore12, "BNC", "0x10", "0703 0A10", ""},
      {kCore12, "BNDC", "0x10", "0723 0A10", ""},    {kCore12, "BNZ", "0x10", "0743 0A10", ""},
      {kCore12, "BZ", "0x10", "0643 0A10", ""},      {kCore12, "CLRC", "", "0403", ""},
      {kCore12, "CLRDC", "", "0423", ""},            {kCore12, "CLRZ", "", "0443", ""},
      {kCore12, "HALT", "", "0001", ""},             {kCore12, "LCALL", "0x20", "04A3 04C3 0920", "M307"},
      {kCore12, "LGOTO", "0x300", "05A3 04C3 0B00", "M307"},
      {kCore12, "LCALL", "0x500", "04A3 05C3 0900", "M307 E120(must be in low half of page)"},
      {kCore12, "MOVFW", "0x10", "0210", ""},        {kCore12, "NEGF", "0x10,1", "0270 02B0", ""},
      {kCore12, "RETURN", "", "0800", "W227"},       {kCore12, "SETC", "", "0503", ""},
      {kCore12, "SETDC", "", "0523", ""},            {kCore12, "SETZ", "", "0543", ""},
      {kCore12, "SKPC", "", "0703", ""},             {kCore12, "SKPDC", "", "0723", ""},
      {kCore12, "SKPNC", "", "0603", ""},            {kCore12, "SKPNDC", "", "0623", ""},
      {kCore12, "SKPNZ", "", "0643", ""},            {kCore12, "SKPZ", "", "0743", ""},
      {kCore12, "SUBCF", "0x10,1", "0603 00F0", ""}, {kCore12, "SUBDCF", "0x10,1", "0623 00F0", ""},
      {kCore12, "TSTF", "0x10", "0230", ""},
  });
}

// The register field is 7 bits wide here, with the destination in bit 7: ADDWF 0x20,1 is 0x700 +
// 0x80 + 0x20 = 0x7A0. Bit numbers start at bit 7 too, so BCF 3,5 is 0x1000 + 0x280 + 3 = 0x1283.
// OPTION and TRIS are still encoded but bring warning 224.
TEST(Encoders, FourteenBitSet) {
  RunCases({
      {kCore14, "ADDLW", "5", "3E05", ""},         {kCore14, "ADDWF", "0x20,1", "07A0", ""},
      {kCore14, "ANDLW", "0x0F", "390F", ""},      {kCore14, "ANDWF", "0x20,0", "0520", ""},
      {kCore14, "BCF", "3,5", "1283", ""},         {kCore14, "BSF", "3,5", "1683", ""},
      {kCore14, "BTFSC", "3,2", "1903", ""},       {kCore14, "BTFSS", "3,2", "1D03", ""},
      {kCore14, "CALL", "0x123", "2123", ""},      {kCore14, "CLRF", "0x20", "01A0", ""},
      {kCore14, "CLRW", "", "0103", ""},           {kCore14, "CLRWDT", "", "0064", ""},
      {kCore14, "COMF", "0x20,1", "09A0", ""},     {kCore14, "DECF", "0x20,1", "03A0", ""},
      {kCore14, "DECFSZ", "0x20,1", "0BA0", ""},   {kCore14, "GOTO", "0x7FF", "2FFF", ""},
      {kCore14, "INCF", "0x20,0", "0A20", ""},     {kCore14, "INCFSZ", "0x20,1", "0FA0", ""},
      {kCore14, "IORLW", "0x80", "3880", ""},      {kCore14, "IORWF", "0x20,1", "04A0", ""},
      {kCore14, "MOVF", "0x20,0", "0820", ""},     {kCore14, "MOVLW", "0x55", "3055", ""},
      {kCore14, "MOVWF", "0x20", "00A0", ""},      {kCore14, "NOP", "", "0000", ""},
      {kCore14, "OPTION", "", "0062", "W224"},     {kCore14, "RETFIE", "", "0009", ""},
      {kCore14, "RETLW", "1", "3401", ""},         {kCore14, "RETURN", "", "0008", ""},
      {kCore14, "RLF", "0x20,1", "0DA0", ""},      {kCore14, "RRF", "0x20,1", "0CA0", ""},
      {kCore14, "SLEEP", "", "0063", ""},          {kCore14, "SUBLW", "3", "3C03", ""},
      {kCore14, "SUBWF", "0x20,1", "02A0", ""},    {kCore14, "SWAPF", "0x20,1", "0EA0", ""},
      {kCore14, "TRIS", "6", "0066", "W224"},      {kCore14, "XORLW", "0xFF", "3AFF", ""},
      {kCore14, "XORWF", "0x20,0", "0620", ""},
  });
}

// Long jumps set bits 3 and 4 of register 0x0A from a page of 2048 words. LCALL 0x923 is page 1,
// offset 0x123: BSF 0x0A,3 (158A), BCF 0x0A,4 (120A), then CALL (2123). NEGF negates in two steps,
// complement and then increment, and both steps use the same operands.
TEST(Encoders, FourteenBitSpecials) {
  RunCases({
      {kCore14, "ADDCF", "0x20,1", "1803 0AA0", ""}, {kCore14, "ADDDCF", "0x20,1", "1883 0AA0", ""},
      {kCore14, "B", "0x10", "2810", ""},            {kCore14, "BC", "0x10", "1803 2810", ""},
      {kCore14, "BDC", "0x10", "1883 2810", ""},     {kCore14, "BNC", "0x10", "1C03 2810", ""},
      {kCore14, "BNDC", "0x10", "1C83 2810", ""},    {kCore14, "BNZ", "0x10", "1D03 2810", ""},
      {kCore14, "BZ", "0x10", "1903 2810", ""},      {kCore14, "CLRC", "", "1003", ""},
      {kCore14, "CLRDC", "", "1083", ""},            {kCore14, "CLRZ", "", "1103", ""},
      {kCore14, "HALT", "", "0061", ""},             {kCore14, "LCALL", "0x923", "158A 120A 2123", "M307"},
      {kCore14, "LGOTO", "0x1000", "118A 160A 2800", "M307"},
      {kCore14, "MOVFW", "0x20", "0820", ""},        {kCore14, "NEGF", "0x20,1", "09A0 0AA0", ""},
      {kCore14, "SETC", "", "1403", ""},             {kCore14, "SETDC", "", "1483", ""},
      {kCore14, "SETLAT", "2", "000E", ""},          {kCore14, "SETZ", "", "1503", ""},
      {kCore14, "SKPC", "", "1C03", ""},             {kCore14, "SKPDC", "", "1C83", ""},
      {kCore14, "SKPNC", "", "1803", ""},            {kCore14, "SKPNDC", "", "1883", ""},
      {kCore14, "SKPNZ", "", "1903", ""},            {kCore14, "SKPZ", "", "1D03", ""},
      {kCore14, "SUBCF", "0x20,1", "1803 03A0", ""}, {kCore14, "SUBDCF", "0x20,1", "1883 03A0", ""},
      {kCore14, "TSTF", "0x20", "08A0", ""},
  });
}

// The file address fills the low byte. Bit numbers go into bits 8 to 10, so BCF 0x20,3 is 0x8800 +
// 0x300 + 0x20 = 0x8B20, and the second register of MOVFP and MOVPF is placed there as well. MOVLR
// shifts its operand up four bits: 2 gives BA20. A leading # on an operand is accepted. In the
// last row only the low 13 bits of 0x2005 reach the word.
TEST(Encoders, SixteenBitSets) {
  RunCases({
      {kCore16a, "ADDLW", "5", "B105", ""},          {kCore16a, "ADDWF", "0x20,1", "0F20", ""},
      {kCore16a, "ADDWFC", "0x20,0", "1020", ""},    {kCore16a, "ANDLW", "0x0F", "B50F", ""},
      {kCore16a, "ANDWF", "0x20,1", "0B20", ""},     {kCore16a, "BCF", "0x20,3", "8B20", ""},
      {kCore16a, "BSF", "0x20,3", "8320", ""},       {kCore16a, "BTFSC", "0x20,3", "9B20", ""},
      {kCore16a, "BTFSS", "0x20,3", "9320", ""},     {kCore16a, "BTG", "0x20,3", "3B20", ""},
      {kCore16a, "CALL", "0x123", "E123", ""},       {kCore16a, "CLRF", "0x20,1", "2920", ""},
      {kCore16a, "CLRWDT", "", "0004", ""},          {kCore16a, "COMF", "0x20,1", "1320", ""},
      {kCore16a, "CPFSEQ", "0x20", "3120", ""},      {kCore16a, "CPFSGT", "0x20", "3220", ""},
      {kCore16a, "CPFSLT", "0x20", "3020", ""},      {kCore16a, "DAW", "0x20,1", "2F20", ""},
      {kCore16a, "DCFSNZ", "0x20,1", "2720", ""},    {kCore16a, "DECF", "0x20,1", "0720", ""},
      {kCore16a, "DECFSZ", "0x20,1", "1720", ""},    {kCore16a, "GOTO", "0x100", "C100", ""},
      {kCore16a, "HALT", "", "0001", ""},            {kCore16a, "INCF", "0x20,1", "1520", ""},
      {kCore16a, "INCFSZ", "0x20,1", "1F20", ""},    {kCore16a, "INFSNZ", "0x20,1", "2520", ""},
      {kCore16a, "IORLW", "1", "B301", ""},          {kCore16a, "IORWF", "0x20,1", "0920", ""},
      {kCore16a, "LCALL", "0x55", "B755", ""},       {kCore16a, "MOVFP", "#0x20,5", "6520", ""},
      {kCore16a, "MOVLB", "#3", "B803", ""},         {kCore16b, "MOVLR", "2", "BA20", ""},
      {kCore16a, "MOVLW", "7", "B007", ""},          {kCore16a, "MOVPF", "5,0x20", "4520", ""},
      {kCore16a, "MOVWF", "#0x20", "0120", ""},      {kCore16b, "MULLW", "3", "BC03", ""},
      {kCore16b, "MULWF", "0x20", "3420", ""},       {kCore16a, "NEGW", "0x20,1", "2D20", ""},
      {kCore16a, "NOP", "", "0000", ""},             {kCore16a, "RETFIE", "", "0005", ""},
      {kCore16a, "RETLW", "1", "B601", ""},          {kCore16a, "RETURN", "", "0002", ""},
      {kCore16a, "RLCF", "0x20,1", "1B20", ""},      {kCore16a, "RLNCF", "0x20,1", "2320", ""},
      {kCore16a, "RRCF", "0x20,1", "1920", ""},      {kCore16a, "RRNCF", "0x20,1", "2120", ""},
      {kCore16a, "SETF", "0x20,1", "2B20", ""},      {kCore16a, "SLEEP", "", "0003", ""},
      {kCore16a, "SUBLW", "1", "B201", ""},          {kCore16a, "SUBWF", "0x20,1", "0520", ""},
      {kCore16a, "SUBWFB", "0x20,1", "0320", ""},    {kCore16a, "SWAPF", "0x20,1", "1D20", ""},
      {kCore16a, "TABLRD", "1,1,0x20", "AB20", ""},  {kCore16a, "TABLWT", "0,1,0x20", "AD20", ""},
      {kCore16a, "TLRD", "1,0x20", "A220", ""},      {kCore16a, "TLWT", "0,0x20", "A420", ""},
      {kCore16a, "TSTFSZ", "0x20", "3320", ""},      {kCore16a, "XORLW", "0xF", "B40F", ""},
      {kCore16b, "XORWF", "0x20,1", "0D20", ""},
      // Jumps must stay in the current 8K-word page.
      {kCore16a, "GOTO", "0x2005", "C005", "E126(0x2005)"},
  });
}

// Without an explicit third operand the a bit follows the address: 0 for 0x7F and 0xF80, 1 for
// 0x80 and 0xF7F. Branches count words from the next instruction while targets are byte addresses,
// so BRA 0x10 at 0 gives (0x10 - 2) / 2 = 7, and BRA 2050 gives 0x400, one past the limit. GOTO
// 0x1234 splits word address 0x91A into 1A in the first word and 09 in the second. A refused MOVFF
// destination leaves only the first word.
TEST(Encoders, EnhancedSet) {
  RunCases({
      {kCoreEnhanced, "ADDWF", "0x20,1,0", "2620", ""},
      {kCoreEnhanced, "ADDWF", "0x80,1", "2780", ""},   // banked register: a = 1
      {kCoreEnhanced, "ADDWF", "0x80", "2780", ""},     // no report for the default destination
      {kCoreEnhanced, "MOVWF", "0xF80", "6E80", ""},
      {kCoreEnhanced, "MOVWF", "0x7F", "6E7F", ""},
      {kCoreEnhanced, "MOVWF", "0xF7F", "6F7F", ""},
      {kCoreEnhanced, "BCF", "0xF81,3", "9681", ""},
      {kCoreEnhanced, "BCF", "0xF81", "9081", "E128"},
      {kCoreEnhanced, "BRA", "0x10", "D007", ""},
      {kCoreEnhanced, "BRA", "0x11", "D007", "W226"},
      {kCoreEnhanced, "BRA", "2050", "D000", "E126(0400 not between FC00 and 03FF)"},
      {kCoreEnhanced, "BZ", "0x100", "E07F", ""},
      {kCoreEnhanced, "BZ", "0x102", "E000", "E126(0080 not between FF80 and 007F)"},
      {kCoreEnhanced, "GOTO", "0x1234", "EF1A F009", ""},
      {kCoreEnhanced, "CALL", "0x1234,1", "ED1A F009", ""},
      {kCoreEnhanced, "MOVFF", "0x20,0x30", "C020 F030", ""},
      {kCoreEnhanced, "MOVFF", "0x20,0xFF9", "C020", "E122(FFF9)"},
      {kCoreEnhanced, "MOVFF", "0x20,0xFFD", "C020", "E122(FFFD)"},
      {kCoreEnhanced, "MOVFF", "0x20", "C020 F000", "E128"},
      {kCoreEnhanced, "TBLRD", "*", "0008", ""},
      {kCoreEnhanced, "TBLRD", "*+", "0009", ""},
      {kCoreEnhanced, "TBLWT", "*-", "000E", ""},
      {kCoreEnhanced, "TBLWT", "+*", "000F", ""},
      {kCoreEnhanced, "TBLRD", "**", "0008", "E124(**)"},
      {kCoreEnhanced, "LFSR", "1,0x123", "EE11 F023", "M314 M315"},
      {kCoreEnhanced, "LFSR", "3,0x123", "EE31 F023", "M314 M315 E126(0003 not between 0000 and 0002)"},
      {kCoreEnhanced, "SCNSTART_LFSR", "1,.code", "EE10 F000", "M314 M315 E149(SCNSTART_LFSR)"},
      {kCoreEnhanced, "RETURN", "", "0012", ""},
      {kCoreEnhanced, "RETURN", "1", "0013", ""},
      {kCoreEnhanced, "RETFIE", "1", "0011", ""},
      {kCoreEnhanced, "MOVLB", "5", "0105", ""},
      {kCoreEnhanced, "MOVLW", "0x12", "0E12", ""},
      {kCoreEnhanced, "PUSH", "", "0005", ""},
      {kCoreEnhanced, "NEGF", "0x20,0", "6C20", ""},
  });
}

// Most bad operands still yield a word, with the value cut to its field: MOVLW 256 becomes 3000
// and BSF 3,8 becomes bit 0. -1 fits as 0xFF without a report. A missing destination defaults to 1
// with message 305, and a missing register to 0 with error 128. GOTO 0x200 from address 0 crosses
// a 512-word page and gets only message 306, whereas 0x800 exceeds maxRom and gets the range error
// instead.
TEST(Encoders, RangeChecksAndReports) {
  RunCases({
      {kCore14, "MOVLW", "256", "3000", "W202"},
      {kCore14, "MOVLW", "-1", "30FF", ""},
      {kCore14, "MOVWF", "0xA0", "00A0", "M302"},
      {kCore14, "MOVF", "0x20", "08A0", "M305"},
      {kCore14, "MOVF", "0xA0", "08A0", "M305 M302"},  // destination read first
      {kCore14, "ADDWF", "", "0780", "M305 E128"},
      {kCore14, "BSF", "3", "1403", "E128"},
      {kCore14, "BSF", "3,8", "1403", "W202"},
      {kCore14, "MOVF", "0x20,2", "0820", "W202"},
      {kCore12, "MOVF", "0x10", "0230", "M305"},
      {kCore16a, "MOVF", "0x10", "", ""},  // no MOVF on the 16-bit cores: not found
      {kCore12, "GOTO", "0x200", "0A00", "M306"},
      {kCore12, "CALL", "0x100", "0900", "E120(must be in low half of page)"},
      {kCore12, "TRIS", "8", "0000", "E126(0008 not between 0005 and 0007)"},
      {kCore12, "GOTO", "0x800", "0A00", "E126(0800 not between 0000 and 07FF)"},
      {kCore14, "GOTO", "0x800", "2800", "M306"},
  });
}

// Checks the lookup tables themselves: their order, their sizes, and how a name is resolved on
// different cores.
TEST(Encoders, LookupsAreCaseInsensitiveAndTablesSorted) {
  for (int core : {kCore12, kCore14, kCore16a, kCore16b, kCoreEnhanced}) {
    SCOPED_TRACE(core);
    const InstructionSet set = InstructionSetFor(core);
    // Starting at 1 keeps i - 1 in range and makes the loop do nothing for an empty table. The
    // strict comparison also refuses two equal neighbours, so a duplicated entry fails here.
    for (std::size_t i = 1; i < set.instructions.size(); ++i)
      EXPECT_LT(set.instructions[i - 1].mnemonic, set.instructions[i].mnemonic);
    for (std::size_t i = 1; i < set.specials.size(); ++i)
      EXPECT_LT(set.specials[i - 1].name, set.specials[i].name);
    for (const auto& e : set.instructions) {
      // The operand kind must agree with the format: None takes no operands, Fast may omit its
      // operand (RETURN and RETURN 1 both encode on the enhanced core), and the remaining formats
      // require one.
      EXPECT_EQ(e.operandKind, e.format == EncoderFormat::None   ? OperandKind::NoOperands
                               : e.format == EncoderFormat::Fast ? OperandKind::Optional
                                                                 : OperandKind::Required);
    }
  }
  // Exact counts catch an entry lost from or added to a table even when its order is still right;
  // a deliberate table change must update them.
  EXPECT_EQ(InstructionSetFor(kCore12).instructions.size(), 33u);
  EXPECT_EQ(InstructionSetFor(kCore14).instructions.size(), 37u);
  EXPECT_EQ(InstructionSetFor(kCore16a).instructions.size(), 56u);
  EXPECT_EQ(InstructionSetFor(kCore16b).instructions.size(), 59u);
  EXPECT_EQ(InstructionSetFor(kCoreEnhanced).instructions.size(), 74u);
  EXPECT_EQ(InstructionSetFor(kCore12).specials.size(), 30u);
  EXPECT_EQ(InstructionSetFor(kCore14).specials.size(), 30u);
  // This core has no instruction table, and the set comes back empty.
  EXPECT_TRUE(InstructionSetFor(kCoreEeprom8).instructions.empty());
  EXPECT_EQ(FindInstructionIndex(kCore14, "movlw"), FindInstructionIndex(kCore14, "MOVLW"));
  // Index 0 means not found, which is why a real instruction must differ from it.
  EXPECT_NE(FindInstructionIndex(kCore14, "MovLw"), 0);
  // A mere prefix of a mnemonic must not match.
  EXPECT_EQ(FindInstructionIndex(kCore14, "MOVL"), 0);
  EXPECT_EQ(FindInstruction(kCore12, "ADDLW"), nullptr);
  // RETURN is a special on the 12-bit core, where it expands to RETLW 0 with a warning, but an
  // ordinary instruction on the 14-bit core. It therefore belongs to the special table of the
  // first one only.
  EXPECT_NE(FindSpecialMnemonic(kCore12, "return"), nullptr);
  EXPECT_EQ(FindSpecialMnemonic(kCore14, "RETURN"), nullptr);
  EXPECT_NE(FindSpecialMnemonic(kCore14, "setlat"), nullptr);
  EXPECT_EQ(FindSpecialMnemonic(kCore12, "SETLAT"), nullptr);
}

// A context whose core was never set cannot choose an instruction set. Even NOP then gives error
// 131 and no words.
TEST(Encoders, NoProcessorEmitsNothing) {
  EncodeContext ctx;
  const EncodeResult r = EncodeInstruction(ctx, "NOP", "");
  EXPECT_TRUE(r.words.empty());
  EXPECT_EQ(ReportText(r.reports), "E131");
}

// The page check of a jump must use the address of the jump word itself, not that of the special
// mnemonic it came from.
TEST(Encoders, PrefixWordShiftsTheAddressOfTheJump) {
  // BC at the last word of a 512-word page: the GOTO word lies in the next page.
  EncodeContext ctx = ContextFor(kCore12);
  // The location counter is in bytes, two per word, so this is word address 0x1FF.
  ctx.locationCounter = 0x1FF * 2;
  // The skip word sits at 0x1FF and the GOTO at 0x200, in page 1. Target 0x210 is in page 1 too,
  // so no page message is due, although the mnemonic itself starts in page 0.
  EncodeResult r = EncodeInstruction(ctx, "BC", "0x210");
  EXPECT_EQ(WordsText(r.Values()), "0603 0A10");
  EXPECT_EQ(ReportText(r.reports), "");
  // Now the target is back in page 0, which the GOTO at 0x200 cannot reach without a page change.
  r = EncodeInstruction(ctx, "BC", "0x10");
  EXPECT_EQ(ReportText(r.reports), "M306");
  // One word, the skip, was already out when the message was issued; this count ties the report to
  // its place among the words.
  EXPECT_EQ(r.reports[0].wordsBefore, 1u);
}

// Object mode treats long jumps in three ways, depending on the size of program memory and on
// whether the target is relocatable.
TEST(Encoders, LongJumpsInObjectMode) {
  EncodeContext ctx = ContextFor(kCore14);
  ctx.objectMode = true;
  // With a single page there are no page bits to set, so LCALL shrinks to a plain CALL and message
  // 312 takes the place of 307.
  ctx.maxRom = 0x7FF;  // one page
  EncodeResult r = EncodeInstruction(ctx, "LCALL", "0x10");
  EXPECT_EQ(WordsText(r.Values()), "2010");
  EXPECT_EQ(ReportText(r.reports), "M312");
  ctx.maxRom = 0x1FFF;  // four pages, absolute target
  // 0x1810 is page 3, offset 0x10, so both page bits are set. The page check still compares the
  // target with the current page 0, hence message 306.
  r = EncodeInstruction(ctx, "LGOTO", "0x1810");
  EXPECT_EQ(WordsText(r.Values()), "158A 160A 2810");
  EXPECT_EQ(ReportText(r.reports), "M306");
  // A relocatable target leaves zero words for the linker.
  ctx.evaluate = [](const std::string&, int, bool allow, bool) { return OperandValue{0x10, allow}; };
  // The evaluator installed above ignores the text and returns 0x10, marked relocatable whenever
  // the caller allows it. The page of such a target is not known yet, so both page-bit words stay
  // zero.
  r = EncodeInstruction(ctx, "LCALL", "far");
  EXPECT_EQ(WordsText(r.Values()), "0000 0000 2010");
  EXPECT_TRUE(r.words[0].relocatable);
  // The first reserved word and the CALL itself carry different relocation types, so they must not
  // be swapped or merged.
  EXPECT_EQ(r.words[0].relocationType, 24);
  EXPECT_EQ(r.words[2].relocationType, 1);
}

// Here the ROM is one 512-word page, yet both page bits are written. Outside object mode the
// sequence stays three words long whatever maxRom is; for page 0 both words are BCF.
TEST(Encoders, OutsideObjectModeLongJumpsAlwaysSetTwoPageBits) {
  EncodeContext ctx = ContextFor(kCore12);
  ctx.maxRom = 0x1FF;
  const EncodeResult r = EncodeInstruction(ctx, "LGOTO", "0x10");
  EXPECT_EQ(WordsText(r.Values()), "04A3 04C3 0A10");
}

// Attaches real memory maps to the context, so addresses are checked against individual gaps and
// not just upper limits.
TEST(Encoders, RegisterAndProgramChecksUseTheMemoryMaps) {
  MemoryMaps maps;
  maps.SetMaxRam(0xFF);
  // Punches a 16-register hole, 0x40 to 0x4F, into a RAM map that otherwise reaches 0xFF.
  for (int a = 0x40; a <= 0x4F; ++a) maps.ClearRamMapBit(a);
  maps.SetMaxRom(0x3FF);
  maps.AddBadRomRange(0x100, 0x1FF);
  // Overlaps the range before it on purpose: 0x180 to 0x1FF is in both.
  maps.AddBadRomRange(0x180, 0x280);
  EncodeContext ctx = ContextFor(kCore14);
  // The context holds a pointer, so maps must outlive it, and later changes to maps show up in the
  // next encoding without setting it again.
  ctx.maps = &maps;
  // The encoder's own limit is a separate field and has to be kept equal to the one given to the
  // maps.
  ctx.maxRom = 0x3FF;
  EXPECT_EQ(ReportText(EncodeInstruction(ctx, "CLRF", "0x45").reports), "W219");
  EXPECT_EQ(ReportText(EncodeInstruction(ctx, "CLRF", "0x35").reports), "");
  // 0x400 is just past the end, so both checks speak: the map warning first, then the range error.
  EXPECT_EQ(ReportText(EncodeInstruction(ctx, "GOTO", "0x400").reports),
            "W228 E126(0400 not between 0000 and 03FF)");
  // The address lies in both bad ranges but must be reported once.
  EXPECT_EQ(ReportText(EncodeInstruction(ctx, "CALL", "0x180").reports), "W228");
  // Setting the RAM size again fills the hole, so 0x45 becomes valid even though the size has not
  // changed.
  maps.SetMaxRam(0xFF);
  EXPECT_EQ(ReportText(EncodeInstruction(ctx, "CLRF", "0x45").reports), "");
}

// The sinks receive words and reports as they arise, which keeps an interleaving that the two
// separate result vectors do not show.
TEST(Encoders, SinksSeeWordsAndReportsInOrder) {
  EncodeContext ctx = ContextFor(kCore12);
  std::vector<std::string> events;
  // Both lambdas hold events by reference, so it must live as long as the context uses them.
  ctx.onWord = [&](const EncodedWord& w) { events.push_back("w" + std::to_string(w.value)); };
  ctx.onReport = [&](const AsmReport& r) { events.push_back("r" + std::to_string(r.code)); };
  EncodeInstruction(ctx, "LCALL", "0x100");
  // Values are decimal: 1187 is 0x4A3, 1219 is 0x4C3 and 2304 is 0x900. The range error comes
  // before the CALL word it concerns, and message 307 before the page-bit words.
  EXPECT_EQ(events, (std::vector<std::string>{"r307", "w1187", "w1219", "r120", "w2304"}));
}

// Calls the select emitters directly with a given page or bank count.
TEST(Encoders, PageAndBankSelectSequences) {
  // On the 12- and 14-bit cores count decides how many select bits are written: two pages or banks
  // need one instruction, four need two. Rows for other cores pass 0, and the indirect bank call
  // does not take it.
  struct Row { int core; int kind; std::int32_t address; int count; const char* words; };
  // kind: 0 PAGESEL, 1 PAGESELW, 2 BANKSEL, 3 BANKISEL
  const std::vector<Row> rows = {
      {kCore12, 0, 0x600, 4, "05A3 05C3"},   {kCore12, 0, 0x200, 2, "05A3"},
      {kCore14, 0, 0x1800, 4, "158A 160A"},  {kCore14, 0, 0x800, 2, "158A"},
      {kCore14, 1, 0x1234, 4, "3012 008A"},  {kCore16a, 0, 0x1234, 0, "B012 0103"},
      {kCore12, 2, 0x30, 4, "05A4 04C4"},    {kCore14, 2, 0xA0, 2, "1683"},
      {kCore14, 2, 0x120, 4, "1283 1703"},   {kCore16a, 2, 0x320, 0, "B803"},
      {kCore16b, 2, 0x320, 0, "BA30"},       {kCore16b, 2, 0x310, 0, "B803"},
      {kCoreEnhanced, 2, 0x520, 0, "0105"},  {kCore14, 3, 0x120, 0, "1783"},
      {kCore14, 3, 0x20, 0, "1383"},         {kCore12, 3, 0x20, 0, ""},
      {kCoreEeprom8, 2, 0x20, 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.core) + "/" + std::to_string(row.kind) + "/" + std::to_string(row.address));
    EncodeContext ctx = ContextFor(row.core);
    EncodeResult r = row.kind <= 1 ? EmitPageSelect(ctx, row.address, row.count, row.kind == 1)
                     : row.kind == 2 ? EmitBankSelect(ctx, row.address, row.count)
                                     : EmitIndirectBankSelect(ctx, row.address);
    EXPECT_EQ(WordsText(r.Values()), row.words);
  }
}

// This overload takes numbers instead of operand text, with the core passed apart from the
// context. Destination 0 leaves bit 7 clear, so 0x700 + 0x20 gives 0720.
TEST(Encoders, EvaluatedValuesForm) {
  const EncodeResult r = EncodeInstruction(kCore14, "ADDWF", std::vector<long>{0x20, 0}, ContextFor(kCore14));
  EXPECT_EQ(WordsText(r.Values()), "0720");
}

// RangeMask gives the smallest run of one bits that covers its argument: 4 needs three bits, so 7,
// while 3 is already such a run and stays. NumberInRadix pads hexadecimal to four digits and octal
// to five but leaves decimal unpadded.
TEST(Encoders, RangeMaskAndRadixNumbers) {
  EXPECT_EQ(RangeMask(1), 1);
  EXPECT_EQ(RangeMask(3), 3);
  EXPECT_EQ(RangeMask(4), 7);
  EXPECT_EQ(RangeMask(0x4F), 0x7F);
  EXPECT_EQ(RangeMask(255), 255);
  EXPECT_EQ(RangeMask(4095), 4095);
  EXPECT_EQ(NumberInRadix(300, 0), "300");
  EXPECT_EQ(NumberInRadix(300, 1), "012C");
  EXPECT_EQ(NumberInRadix(8, 2), "00010");
}

}  // namespace
}  // namespace assembler
