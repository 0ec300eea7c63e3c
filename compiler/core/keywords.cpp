/*
 * Classifies words by looking them up in one constant table of codes and classes. The table is
 * indexed on first use, and GetKeywordCode is the way the rest of the code reaches it. A lookup
 * has two results: the code is returned, and the class is left in the shared KeywordClass, which
 * the next lookup overwrites. IsReservedWord builds on that pair, while the words that join
 * conditions are compared directly because the table does not hold them.
 */
#include "compiler/core/keywords.h"

#include <string>
#include <string_view>
#include <unordered_map>

#include "compiler/core/compiler_state.h"

namespace {

// One reserved word. The view refers to a string literal, so it needs no owner and stays valid for
// the whole run.
struct KeywordRow {
  std::string_view word;
  // Not unique. Synonyms share a code, as SHIFTOUT and SHOUT share 73, and different classes reuse
  // numbers: 85 is REPEAT in class 0 and SIN in class 1, 226 is ENABLE in class 0 and DT in class
  // 6. Code that must tell such words apart has to look at the class as well. Zero is a valid
  // code, held by ADIN and ADCIN.
  int code;
  // Copied to KeywordClass by a successful lookup; the numbers must agree with the
  // KeywordClassCode constants that IsReservedWord compares against.
  int keyword_class;
};

// Class 0 statement and declaration words, 1 function and operator words,
// 3 typed macro operand words, 6 assembler data directives.
constexpr KeywordRow kKeywordTable[] = {
    {"ASM", 1, 0}, {"ENDASM", 2, 0}, {"BRANCH", 3, 0}, {"BRANCHL", 4, 0}, {"BUSOUT", 6, 0},
    {"CALL", 7, 0}, {"CDATA", 8, 0}, {"CLS", 9, 0}, {"CONFIG", 10, 0}, {"CURSOR", 13, 0},
    {"CWRITE", 14, 0}, {"DATA", 15, 0}, {"DECLARE", 16, 0}, {"DELAYMS", 17, 0},
    {"DELAYUS", 18, 0}, {"DEVICE", 19, 0}, {"DIM", 21, 0}, {"EDATA", 22, 0}, {"END", 23, 0},
    {"EWRITE", 25, 0}, {"FOR", 26, 0}, {"TO", 27, 0}, {"NEXT", 28, 0}, {"STEP", 29, 0},
    {"GOSUB", 30, 0}, {"RETURN", 31, 0}, {"GOTO", 32, 0}, {"HIGH", 33, 0}, {"SET", 34, 0},
    {"IF", 35, 0}, {"THEN", 36, 0}, {"ELSE", 37, 0}, {"ENDIF", 38, 0}, {"INCLUDE", 39, 0},
    {"INPUT", 41, 0}, {"LET", 42, 0}, {"LCDWRITE", 44, 0}, {"CLEAR", 50, 0},
    {"ON_INTERRUPT", 51, 0}, {"OUTPUT", 52, 0}, {"ORG", 53, 0}, {"PLOT", 56, 0},
    {"POKE", 57, 0}, {"PRINT", 59, 0}, {"PULSOUT", 61, 0}, {"PWM", 62, 0}, {"REM", 66, 0},
    {"RESTORE", 67, 0}, {"RSOUT", 69, 0}, {"SERVO", 70, 0}, {"SET_OSCCAL", 71, 0},
    {"SHIFTOUT", 73, 0}, {"SHOUT", 73, 0}, {"SNOOZE", 74, 0}, {"SLEEP", 75, 0},
    {"SOUND", 76, 0}, {"STOP", 77, 0}, {"SWAP", 78, 0}, {"SYMBOL", 79, 0}, {"UNPLOT", 80, 0},
    {"WHILE", 81, 0}, {"WEND", 82, 0}, {"INC", 83, 0}, {"DEC", 84, 0}, {"REPEAT", 85, 0},
    {"UNTIL", 86, 0}, {"ENDM", 87, 0}, {"EXITM", 88, 0}, {"CONTEXT", 89, 0}, {"PAUSE", 90, 0},
    {"PAUSEUS", 91, 0}, {"LOCAL", 92, 0}, {"MACRO_PARAMS", 93, 0}, {"REMARKS", 94, 0},
    {"S_ASM", 95, 0}, {"TOGGLE", 96, 0}, {"DEFINE", 97, 0}, {"SERIN", 98, 0}, {"SEROUT", 99, 0},
    {"BUTTON", 100, 0}, {"OWRITE", 102, 0}, {"DTMFOUT", 103, 0}, {"FREQOUT", 104, 0},
    {"STR", 105, 0}, {"HRSOUT", 110, 0}, {"BSTART", 118, 0}, {"BSTOP", 119, 0},
    {"BUSACK", 120, 0}, {"HBUSOUT", 122, 0}, {"HBSTART", 123, 0}, {"HBRESTART", 124, 0},
    {"HBSTOP", 125, 0}, {"HBUSACK", 126, 0}, {"BRESTART", 127, 0}, {"WRITE", 128, 0},
    {"I2CWRITE", 129, 0}, {"I2CREAD", 130, 0}, {"ALL_DIGITAL", 131, 0},
    {"PORTB_PULLUPS", 132, 0}, {"SET_DEFAULTS", 133, 0}, {"BOOTLOADER", 134, 0},
    {"LIBRARY", 135, 0}, {"RSOUT_PIN", 136, 0}, {"RSIN_PIN", 137, 0}, {"SERIAL_BAUD", 138, 0},
    {"RSOUT_MODE", 139, 0}, {"RSIN_MODE", 140, 0}, {"RSOUT_PACE", 141, 0},
    {"RSIN_TIMEOUT", 142, 0}, {"SERIAL_DATA", 143, 0}, {"SDA_PIN", 144, 0}, {"SCL_PIN", 145, 0},
    {"BUS_DELAYMS", 146, 0}, {"SLOW_BUS", 147, 0}, {"HBUS_BITRATE", 148, 0},
    {"HSERIAL_PARITY", 149, 0}, {"HSERIAL_CLEAR", 150, 0}, {"HSERIAL_SPBRG", 151, 0},
    {"HSERIAL_TXSTA", 152, 0}, {"HSERIAL_RCSTA", 153, 0}, {"HSERIAL_BAUD", 154, 0},
    {"INTERNAL_BUS", 155, 0}, {"LCD_DTPIN", 156, 0}, {"LCD_RSPIN", 157, 0},
    {"LCD_ENPIN", 158, 0}, {"LCD_DTPORT", 159, 0}, {"LCD_RWPIN", 160, 0},
    {"LCD_CS1PIN", 161, 0}, {"LCD_CS2PIN", 162, 0}, {"LCD_INTERFACE", 163, 0},
    {"LCD_LINES", 164, 0}, {"LCD_TYPE", 165, 0}, {"INTERNAL_FONT", 166, 0},
    {"FONT_ADDR", 167, 0}, {"GLCD_CS_INVERT", 168, 0}, {"GLCD_FAST_STROBE", 169, 0},
    {"KEYPAD_PORT", 170, 0}, {"SHIFT_DELAYUS", 171, 0}, {"ADIN_TAD", 172, 0},
    {"ADIN_STIME", 173, 0}, {"ADIN_RES", 174, 0}, {"BUTTON_DELAY", 175, 0},
    {"PULSIN_MAXIMUM", 176, 0}, {"WATCHDOG", 177, 0}, {"XTAL", 178, 0}, {"BANK0_START", 179, 0},
    {"BANK0_END", 180, 0}, {"BANK1_START", 181, 0}, {"BANK1_END", 182, 0},
    {"BANK2_START", 183, 0}, {"BANK2_END", 184, 0}, {"BANK3_START", 185, 0},
    {"BANK3_END", 185, 0}, {"JEX_PAGES", 186, 0}, {"RAM_BANKS", 187, 0},
    {"AVAILABLE_RAM", 188, 0}, {"CORE", 189, 0}, {"ONBOARD_ADC", 190, 0},
    {"ADC_RESOLUTION", 191, 0}, {"EEPROM_SIZE", 192, 0}, {"ACTUAL_BANKS", 193, 0},
    {"ONBOARD_UART", 194, 0}, {"ONBOARD_USB", 195, 0}, {"FLASH_CAPABLE", 196, 0},
    {"MSSP_TYPE", 197, 0}, {"BANK_SELECT_SWITCH", 198, 0}, {"AUTO_CONTEXT_SAVE", 199, 0},
    {"DISABLE", 225, 0}, {"ENABLE", 226, 0}, {"RESUME", 227, 0}, {"VAR", 229, 0},
    {"BYTE", 230, 0}, {"WORD", 231, 0}, {"BIT", 232, 0}, {"LONG", 233, 0}, {"FLOAT", 234, 0},
    {"ADIN", 0, 1}, {"ADCIN", 0, 1}, {"BUSIN", 5, 1}, {"COUNTER", 11, 1}, {"COUNT", 11, 1},
    {"CREAD", 12, 1}, {"DIG", 20, 1}, {"EREAD", 24, 1}, {"INKEY", 40, 1}, {"LCDREAD", 43, 1},
    {"LOOKDOWN", 45, 1}, {"LOOKUP", 46, 1}, {"LOOKDOWNL", 47, 1}, {"LOOKUPL", 48, 1},
    {"LOW", 49, 1}, {"PEEK", 54, 1}, {"PIXEL", 55, 1}, {"POT", 58, 1}, {"PULSIN", 60, 1},
    {"RANDOM", 63, 1}, {"RCIN", 64, 1}, {"RCTIME", 64, 1}, {"READ", 65, 1}, {"RSIN", 68, 1}, {"DEBUGIN", 68, 1},
    {"SHIN", 72, 1}, {"SHIFTIN", 72, 1}, {"SIN", 85, 1}, {"COS", 86, 1}, {"OREAD", 101, 1},
    {"HRSIN", 110, 1}, {"ABS", 111, 1}, {"NCD", 112, 1}, {"DCD", 113, 1}, {"SQR", 114, 1},
    {"MAX", 115, 1}, {"MIN", 116, 1}, {"DIV32", 117, 1}, {"HBUSIN", 121, 1}, {"REV", 240, 1},
    {"NUM_WREG", 200, 3}, {"NUM_BYTE", 201, 3}, {"NUM_WORD", 202, 3}, {"NUM_BIT", 203, 3},
    {"BYTE_WREG", 204, 3}, {"BYTE_BYTE", 205, 3}, {"BYTE_WORD", 206, 3}, {"BYTE_BIT", 207, 3},
    {"WORD_WREG", 208, 3}, {"WORD_BYTE", 209, 3}, {"WORD_WORD", 210, 3}, {"WORD_BIT", 211, 3},
    {"BIT_WREG", 212, 3}, {"BIT_BYTE", 213, 3}, {"BIT_WORD", 214, 3}, {"BIT_BIT", 215, 3},
    {"WREG_BYTE", 216, 3}, {"WREG_WORD", 217, 3}, {"WREG_BIT", 218, 3}, {"RETURN_WREG", 219, 3},
    {"RETURN_BYTE", 220, 3}, {"RETURN_WORD", 221, 3}, {"RETURN_BIT", 222, 3}, {"DWORD", 241, 3},
    {"NUM_LONG", 242, 3}, {"BYTE_LONG", 243, 3}, {"WORD_LONG", 244, 3}, {"BIT_LONG", 245, 3},
    {"WREG_LONG", 246, 3}, {"LONG_WREG", 247, 3}, {"LONG_BYTE", 248, 3}, {"LONG_WORD", 249, 3},
    {"LONG_LONG", 250, 3}, {"LONG_BIT", 251, 3}, {"RETURN_LONG", 252, 3}, {"RES", 223, 6},
    {"EQU", 224, 6}, {"DT", 226, 6}, {"DE", 227, 6}, {"DC", 228, 6}, {"DB", 235, 6},
};

// Builds the map once, on the first call, and returns the same one afterwards. It is allocated and
// not deleted, so lookups made while static objects are being destroyed still find it intact.
const std::unordered_map<std::string_view, const KeywordRow*>& KeywordIndex() {
  static const auto* index = [] {
    auto* map = new std::unordered_map<std::string_view, const KeywordRow*>();
    // The map stores pointers into the constant table, not copies of the rows. Were a word entered
    // twice, emplace would keep the first row and ignore the later one.
    for (const KeywordRow& row : kKeywordTable) map->emplace(row.word, &row);
    return map;
  }();
  return *index;
}

}  // namespace

// The comparison is exact, so the word must come in the capitals the table uses. Test the result
// with >= 0, since 0 belongs to a real keyword.
int GetKeywordCode(const std::string& word) {
  const auto& index = KeywordIndex();
  const auto it = index.find(word);
  if (it == index.end()) {
    // Clearing the class on a miss keeps the class of an earlier word from being taken for this
    // one's.
    KeywordClass = KeywordClassCode::None;
    return -1;
  }
  KeywordClass = it->second->keyword_class;
  return it->second->code;
}

// GetKeywordCode returns -1 for these words, so code that looks for the end of an operand has to
// ask here as well as there.
bool IsConditionJoiningWord(const std::string& word) {
  return word == "AND" || word == "NAND" || word == "OR" || word == "NOR" || word == "XOR" || word == "NOT";
}

// Function and operator words of class 1 are not reserved, apart from three picked out by code. So
// REPEAT gives true and SIN gives false, although both have code 85. The call also changes
// KeywordClass for whoever reads it next.
bool IsReservedWord(const std::string& word) {
  const int code = GetKeywordCode(word);
  // The codes of MAX, MIN and REV. No other row uses these three numbers, so the code alone is
  // enough here; the tests below depend on the class that the lookup has just set.
  if (code == 115 || code == 116 || code == 240) return true;
  return KeywordClass == KeywordClassCode::Statement ||
         KeywordClass == KeywordClassCode::TypedMacro ||
         KeywordClass == KeywordClassCode::DataDirective;
}
