/*
 * Sends one source statement to the code that compiles it, chosen by the statement's first word
 * and the current pass. DispatchStatement closes any open byte run or DATA table, deals with the
 * words that need special handling, then tries macros, declaration keys and the route table in
 * that order, and takes whatever is left as an assignment. A route can also refuse the 12-bit
 * core, skip pass 4 or ask for the software-interrupt poll ahead of the generated code.
 * PollInterrupt is the state that ties statements together: ENABLE and DISABLE change it, and
 * EmitPollIfOn reads it for the statements that follow.
 */
#include "compiler/core/dispatcher.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "compiler/core/code_placement.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/declared_names.h"
#include "compiler/core/errors.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"

// Writes a call to the poll routine at the current place in the output, or nothing while polling
// is off. Each call of this function writes another poll, so a statement must reach it by one path
// only: through its route's flag or from inside its handler, not both.
void EmitPollIfOn() {
  if (PollInterrupt == 1) EmitCallLabel(PollLabel);
}

namespace {

using Handler = void (*)();

// How the dispatcher treats a statement word around its generator.
struct Route {
  // A handler takes no arguments and finds the rest of the statement through the shared scanner
  // state. Lambdas without captures convert to this pointer type, which is how generators such as
  // CompileAdin get their fixed arguments from the table.
  Handler handler;
  // False does not always mean that no poll is written: BUTTON, PRINT, CURSOR and CERASE have it
  // false because their lambdas write the poll themselves, after the core is known. Setting it to
  // true for those would write the poll twice.
  bool poll;                  // poll written before the generator
  // With nullptr the dispatcher itself refuses nothing. The word is the one reported and may
  // differ from the one written: SERIN2 on a 12-bit core is reported as SERIN.
  const char* refuse12;       // error kind 11 with this word on the 12-bit core
  bool passes_2_3_only = false;
};

// Chooses between two generators of one statement. Despite the name, h14 serves every core other
// than 12, the 18 core included. The poll is written only on that side, so routes that use this
// function keep their own poll flag false.
void Call14Or12(Handler h14, Handler h12) {
  if (DeviceInfo.Core == 12) {
    h12();
  } else {
    EmitPollIfOn();
    h14();
  }
}

// Setting names that may start a statement without the word DECLARE before them. They are looked
// up after macros and before the route table, so a word added here would hide a route of the same
// name. A name that is in neither place ends up being compiled as an assignment.
const char* const kDeclarationKeys[] = {
    "BOOTLOADER", "LIBRARY", "RSOUT_PIN", "RSIN_PIN", "SERIAL_BAUD", "RSOUT_MODE", "RSIN_MODE",
    "RSOUT_PACE", "RSIN_TIMEOUT", "SERIAL_DATA", "SDA_PIN", "SCL_PIN", "BUS_DELAYMS", "SLOW_BUS",
    "HBUS_BITRATE", "HSERIAL_PARITY", "HSERIAL_CLEAR", "HSERIAL_SPBRG", "HSERIAL_TXSTA",
    "HSERIAL_RCSTA", "HSERIAL_BAUD", "INTERNAL_BUS", "LCD_DTPIN", "LCD_RSPIN", "LCD_ENPIN",
    "LCD_DTPORT", "LCD_RWPIN", "LCD_CS1PIN", "LCD_CS2PIN", "LCD_INTERFACE", "LCD_LINES",
    "LCD_TYPE", "INTERNAL_FONT", "FONT_ADDR", "GLCD_CS_INVERT", "GLCD_FAST_STROBE",
    "KEYPAD_PORT", "SHIFT_DELAYUS", "ADIN_TAD", "ADIN_STIME", "ADIN_RES", "BUTTON_DELAY",
    "PULSIN_MAXIMUM", "WATCHDOG", "XTAL", "BANK0_START", "BANK0_END", "BANK1_START", "BANK1_END",
    "BANK2_START", "BANK2_END", "BANK3_START", "BANK3_END", "BANK4_START", "BANK4_END",
    "BANK5_START", "BANK5_END", "BANK6_START", "BANK6_END", "BANK7_START", "BANK7_END",
    "BANK8_START", "BANK8_END", "BANK9_START", "BANK9_END", "BANK10_START", "BANK10_END",
    "BANK11_START", "BANK11_END", "BANK12_START", "BANK12_END", "BANK13_START", "BANK13_END",
    "BANK14_START", "BANK14_END", "BANK15_START", "BANK15_END", "BANKA_START", "BANKA_END",
    "JEX_PAGES", "RAM_BANKS", "AVAILABLE_RAM", "CORE", "ONBOARD_ADC", "ADC_RESOLUTION",
    "EEPROM_SIZE", "ACTUAL_BANKS", "ONBOARD_UART", "ONBOARD_USB", "FLASH_CAPABLE", "MSSP_TYPE",
    "BANK_SELECT_SWITCH", "AUTO_CONTEXT_SAVE"};

// Assembler mnemonics written directly as statements, all given to CompileMnemonic without a poll.
// A poll between them could change what they do: after BTFSC, the inserted call would become the
// instruction that is skipped in place of the program's next one. CALL, GOTO, RETURN and SLEEP are
// not in this list because they have routes of their own.
const char* const kMnemonicWords[] = {
    "ANDWF", "ANDLW", "ADDWF", "ADDLW", "BCF", "BSF", "BTFSC", "BTFSS", "CLRF", "CLRW",
    "CLRWDT", "COMF", "DECF", "DECFSZ", "INCF", "INCFSZ", "IORLW", "IORWF", "MOVLW", "MOVF",
    "MOVWF", "NOP", "OPTION", "RETFIE", "RET", "RETLW", "RLF", "RRF", "SUBLW", "SUBWF",
    "SWAPF", "TRIS", "XORLW", "XORWF", "SETF", "BRA", "BN", "BNN", "BOV", "BNOV", "BTG",
    "TSTFSZ", "MULLW", "LFSR", "MULWF", "MOVLB", "CPFSEQ", "CPFSLT", "CPFSGT", "INFSNZ",
    "DCFSNZ", "RLNCF", "RRNCF", "RLCF", "RRCF", "ADDWFC", "SUBFWB", "SUBWFB", "MOVFF", "TBLRD",
    "TBLWT", "DAW", "RESET", "PUSH", "POP", "MOVFW", "TSTF", "BC", "BNC", "BZ", "BNZ", "BDC",
    "BNDC", "CLRC", "CLRDC", "CLRZ", "SETC", "SETDC", "SETZ", "SKIP", "SKPC", "SKPDC", "SKPZ",
    "SKPNC", "SKPNDC", "SKPNZ"};

// These words share one handler, CompileTypedMacro, and get no poll. RETURN_BYTE and its like are
// therefore treated differently from plain RETURN, which goes to EmitReturn with a poll before it.
const char* const kTypedMacroWords[] = {
    "NUM_WREG", "NUM_BYTE", "NUM_WORD", "NUM_BIT", "BYTE_WREG", "BYTE_BYTE", "BYTE_WORD",
    "BYTE_BIT", "WORD_WREG", "WORD_BYTE", "WORD_WORD", "WORD_BIT", "BIT_WREG", "BIT_BYTE",
    "BIT_WORD", "BIT_BIT", "WREG_BYTE", "WREG_WORD", "WREG_BIT", "NUM_LONG", "BYTE_LONG",
    "WORD_LONG", "BIT_LONG", "WREG_LONG", "LONG_WREG", "LONG_BYTE", "LONG_WORD", "LONG_LONG",
    "LONG_BIT", "RETURN_WREG", "RETURN_BYTE", "RETURN_WORD", "RETURN_LONG", "RETURN_BIT"};

// Gives the map from statement word to route. The keys are upper case and matched exactly, so the
// word looked up must be upper case already. They are views of string literals, which last as long
// as the program; a key made from a temporary string would be left dangling.
const std::unordered_map<std::string_view, Route>& RouteTable() {
  // Built on the first call and kept from then on. The map is never deleted, so the returned
  // reference and the routes in it stay valid until the program ends.
  static const auto* table = [] {
    auto* t = new std::unordered_map<std::string_view, Route>{
        // Statements the dispatcher compiles itself
        {"END", {CompileEnd, false, nullptr}},
        {"STOP", {CompileEnd, false, nullptr}},
        {"LET", {CompileLet, true, nullptr}},
        {"PORTB_PULLUPS", {CompilePortbPullups, false, nullptr}},
        {"ALL_DIGITAL", {CompileAllDigital, false, nullptr}},
        {"BSTART", {CompileBusPrimitive, true, nullptr}},
        {"BRESTART", {CompileBusPrimitive, false, nullptr}},
        {"BSTOP", {CompileBusPrimitive, false, nullptr}},
        {"BUSACK", {CompileBusPrimitive, false, nullptr}},
        {"HBSTART", {CompileBusPrimitive, true, nullptr}},
        {"HBRESTART", {CompileBusPrimitive, false, nullptr}},
        {"HBSTOP", {CompileBusPrimitive, false, nullptr}},
        {"HBUSACK", {CompileBusPrimitive, false, nullptr}},
        // Device, program and directive statements
        {"CONFIG", {CompileConfig, false, nullptr}},
        {"CONTEXT", {CompileContext, false, "CONTEXT"}},
        {"ORG", {CompileOrg, false, nullptr}},
        {"SET_OSCCAL", {CompileSetOscCal, false, nullptr}},
        {"INCLUDE", {CompileInclude, false, nullptr}},
        {"#ERROR", {CompileErrorDirective, false, nullptr}},
        {"#INCLUDE", {CompileIncludeDirective, false, nullptr}},
        {"#IF", {CompileIfDirective, false, nullptr}},
        {"#ELSE", {CompileElseDirective, false, nullptr}},
        {"#ENDIF", {CompileEndifDirective, false, nullptr}},
        {"#DEFINE", {CompileDefineDirective, false, nullptr}},
        {"#UNDEFINE", {CompileUndefineDirective, false, nullptr}},
        {"#IFDEF", {CompileIfdefDirective, false, nullptr}},
        {"#IFNDEF", {CompileIfndefDirective, false, nullptr}},
        {"#WHILE", {CompileWhileDirective, false, nullptr}},
        {"#ENDW", {CompileEndwDirective, false, nullptr}},
        // Settings, declarations and macros
        {"REMARKS", {CompileRemarks, false, nullptr}},
        {"DEFINE", {CompileDefine, false, nullptr}},
        {"DIM", {CompileDim, false, nullptr, true}},
        {"SYMBOL", {CompileSymbol, false, nullptr, true}},
        {"MACRO_PARAMS", {CompileMacroParams, false, nullptr}},
        {"#LOCAL", {CompileLocal, false, nullptr}},
        {"#ENABLE", {CompileEnable, false, nullptr}},
        // Instruction emission
        {"RETURN", {EmitReturn, true, nullptr}},
        {"JUMP", {CompileJump, false, nullptr}},
        {"LGOTO", {CompileLgoto, false, nullptr}},
        {"LJUMP", {CompileLgoto, false, nullptr}},
        {"TGOTO", {CompileTgoto, false, nullptr}},
        {"BRSET", {CompileBrset, false, nullptr}},
        {"BRCLR", {CompileBrclr, false, nullptr}},
        // Conditions, loops, jumps, inline assembler
        {"IF", {CompileIf, true, nullptr}},
        {"WHILE", {CompileWhile, true, nullptr}},
        {"REPEAT", {CompileRepeat, false, nullptr}},
        {"FOR", {CompileFor, true, nullptr}},
        {"GOTO", {CompileGoto, true, nullptr}},
        {"GOSUB", {CompileGosub, true, nullptr}},
        {"CALL", {CompileCall, true, nullptr}},
        {"S_ASM", {CompileAsmLine, false, nullptr}},
        {"ASM", {CompileAsmBlock, false, nullptr}},
        {"REM", {CompileRem, false, nullptr}},
        // Functions and input/output statements
        {"ADIN", {[] { CompileAdin(0, 0, "NONE", 0); }, true, nullptr}},
        {"ADCIN", {[] { CompileAdin(0, 0, "NONE", 0); }, true, nullptr}},
        {"PULSIN", {[] { CompilePulsin(0, 0, "NONE", 0); }, true, nullptr}},
        {"POT", {[] { CompilePot(0, 0, "NONE", 0); }, true, nullptr}},
        {"RCIN", {[] { CompileRctime(0, 0, "NONE", 0); }, true, nullptr}},
        {"RCTIME", {[] { CompileRctime(0, 0, "NONE", 0); }, true, nullptr}},
        {"COUNT", {[] { CompileCounter(0, 0, "NONE", 0); }, true, nullptr}},
        {"COUNTER", {[] { CompileCounter(0, 0, "NONE", 0); }, true, nullptr}},
        {"RANDOM", {[] { CompileRandom(0, 0, "NONE", 0); }, true, nullptr}},
        {"DEC", {CompileDecrement, true, nullptr}},
        {"DECREMENT", {CompileDecrement, true, nullptr}},
        {"INC", {CompileIncrement, true, nullptr}},
        {"INCREMENT", {CompileIncrement, true, nullptr}},
        {"BUTTON", {[] { Call14Or12(CompileButton, CompileButton12); }, false, nullptr}},
        {"PRINT", {[] { Call14Or12(CompilePrint, CompilePrint12); }, false, nullptr}},
        {"LCDOUT", {[] { Call14Or12(CompilePrint, CompilePrint12); }, false, nullptr}},
        {"RSOUT", {[] { Call14Or12(CompileRsout, CompileRsout12); }, false, nullptr}},
        {"DEBUG", {[] { Call14Or12(CompileRsout, CompileRsout12); }, false, nullptr}},
        {"RSIN", {[] { Call14Or12(CompileRsin, CompileRsin12); }, false, nullptr}},
        {"DEBUGIN", {[] { Call14Or12(CompileRsin, CompileRsin12); }, false, nullptr}},
        {"BUSOUT", {CompileBusout, true, nullptr}},
        {"BUSIN", {CompileBusin, true, nullptr}},
        {"HBUSOUT", {CompileHbusout, true, nullptr}},
        {"HBUSIN", {CompileHbusin, true, nullptr}},
        {"CLS", {CompileCls, true, nullptr}},
        {"CURSOR",
         {[] {
            // The core is tested before the poll is written, so a refused CURSOR leaves no code
            // behind. The refusal carries its own text, where the refuse12 field would give error
            // kind 11.
            if (DeviceInfo.Core == 12) {
              ReportError(1, "CURSOR command not supported with 12-bit devices");
            } else {
              EmitPollIfOn();
              CompileCursor();
            }
          },
          false, nullptr}},
        {"CLEAR", {CompileClear, true, nullptr}},
        {"CWRITE", {CompileCwrite, true, "CWRITE"}},
        {"CERASE",
         {[] {
            // Both smaller cores are refused here, which refuse12 cannot express since it covers
            // the 12-bit core only. As with CURSOR, the poll comes after the test.
            if (DeviceInfo.Core == 12 || DeviceInfo.Core == 14) {
              ReportError(1, "CERASE only supported with 18 series devices");
            } else {
              EmitPollIfOn();
              CompileCerase();
            }
          },
          false, nullptr}},
        {"EWRITE", {CompileEwrite, true, "EWRITE"}},
        {"DTMFOUT", {CompileDtmfout, true, "DTMFOUT"}},
        {"FREQOUT", {CompileFreqout, true, "FREQOUT"}},
        {"PAUSE", {CompileDelayMs, true, nullptr}},
        {"DELAYMS", {CompileDelayMs, true, nullptr}},
        {"PAUSEUS", {CompileDelayUs, true, nullptr}},
        {"DELAYUS", {CompileDelayUs, true, nullptr}},
        {"HIGH", {CompileHigh, true, nullptr}},
        {"LOW", {CompileLow, true, nullptr}},
        {"INPUT", {CompileInput, true, nullptr}},
        {"OUTPUT", {CompileOutput, true, nullptr}},
        {"HRSOUT", {CompileHrsout, true, nullptr}},
        {"HRSIN", {CompileHrsin, true, nullptr}},
        {"OREAD", {CompileOwin, true, nullptr}},
        {"OWIN", {CompileOwin, true, nullptr}},
        {"OWRITE", {CompileOwout, true, nullptr}},
        {"OWOUT", {CompileOwout, true, nullptr}},
        {"PWM", {CompilePwm, true, nullptr}},
        {"PULSOUT", {CompilePulsout, true, nullptr}},
        {"POKE", {CompilePoke, true, nullptr}},
        {"SERVO", {CompileServo, true, nullptr}},
        {"SLEEP", {CompileSleep, true, nullptr}},
        {"SNOOZE", {CompileNap, true, nullptr}},
        {"NAP", {CompileNap, true, nullptr}},
        {"SOUND", {CompileSound, true, nullptr}},
        {"SET", {CompileSet, true, nullptr}},
        {"SHIN", {CompileShiftin, true, nullptr}},
        {"SHIFTIN", {CompileShiftin, true, nullptr}},
        {"SHOUT", {CompileShiftout, true, nullptr}},
        {"SHIFTOUT", {CompileShiftout, true, nullptr}},
        {"STR", {CompileStr, true, "STR"}},
        {"SWAP", {CompileSwap, true, nullptr}},
        {"SERIN", {CompileSerin, true, "SERIN"}},
        {"SERIN2", {CompileSerin, true, "SERIN"}},
        {"SEROUT", {CompileSerout, true, "SEROUT"}},
        {"SEROUT2", {CompileSerout, true, "SEROUT"}},
        {"TOGGLE", {CompileToggle, false, nullptr}},
        // Data tables, lookups and computed jumps
        {"LOOKUP", {[] { CompileLookup(0, 0, "NONE", 0); }, true, nullptr}},
        {"LOOKUPL", {[] { CompileLookupl(0, 0, "NONE", 0); }, true, nullptr}},
        {"LOOKDOWN", {[] { CompileLookdown(0, 0, "NONE", 0); }, true, nullptr}},
        {"LOOKDOWNL", {[] { CompileLookdownl(0, 0, "NONE", 0); }, true, nullptr}},
        {"BRANCH", {CompileBranch, true, nullptr}},
        {"BRANCHL", {CompileBranchl, true, nullptr}},
        // No poll: the table's statements stand one after another in
        // program memory, the poll would stand among its entries.
        {"DATA", {CompileData, false, "DATA"}},
        {"CDATA",
         {[] {
            // The 12-bit core does not get this far, because the route's refuse12 word stops it
            // first. Without that word it would fall into the branch for the 14-bit core.
            if (DeviceInfo.Core == 18) {
              CompileCdata18();
            } else {
              CompileCdata14();
            }
          },
          false, "CDATA"}},
        {"EDATA", {CompileEdata, false, "EDATA"}},
        {"READ", {CompileRead, true, "READ"}},
        {"RESTORE", {CompileRestore, true, "RESTORE"}},
        // Graphic LCD
        {"LCDWRITE", {CompileLcdwrite, true, "LCDWRITE"}},
        {"PLOT", {[] { CompilePlot(1); }, true, "PLOT"}},
        {"UNPLOT", {[] { CompilePlot(0); }, true, "UNPLOT"}},
    };
    // These words are entered so that they reach CompileRefusedStatement on every core. Left out
    // of the table, they would fall through to the assignment compiler and be treated as the start
    // of an assignment.
    for (const char* w : {"I2CWRITE", "I2CREAD", "WRITECODE", "READCODE", "ERASECODE", "EEPROM",
                          "WRITE", "HSEROUT", "HSERIN", "HPWM"}) {
      t->emplace(w, Route{CompileRefusedStatement, false, nullptr});
    }
    // emplace keeps an entry that is already there, so if a word stood both in the table above and
    // in one of these lists, the route written out above would win.
    for (const char* w : kMnemonicWords) t->emplace(w, Route{CompileMnemonic, false, nullptr});
    for (const char* w : kTypedMacroWords) t->emplace(w, Route{CompileTypedMacro, false, nullptr});
    return t;
  }();
  return *table;
}

// Tells whether a statement starts with a bare setting name. The set is built once from the array,
// and the comparison is exact, so the word has to be upper case.
bool IsDeclarationKey(const std::string& word) {
  static const std::unordered_set<std::string_view> keys(std::begin(kDeclarationKeys),
                                                         std::end(kDeclarationKeys));
  return keys.count(word) != 0;
}

// ENABLE, DISABLE and RESUME act only after a software-interrupt declaration.
void CompileInterruptSwitch(const std::string& word) {
  // Without a software-interrupt declaration the three words do nothing at all: no error, no
  // output, and PollInterrupt stays as it was.
  if (SoftInterruptOn != 1) return;
  if (DeviceInfo.Core == 12) {
    ReportError(1, "Interrupts not supported with 12-bit devices");
    // Polling is switched off along with the error, so the statements after it do not write calls
    // to a poll routine.
    PollInterrupt = 0;
    return;
  }
  EchoSourceLine();
  if (word == "ENABLE") {
    PollInterrupt = 1;
  } else if (word == "DISABLE") {
    PollInterrupt = 0;
  } else {
    // Only RESUME is left here. It does not touch PollInterrupt; it writes the return from
    // interrupt that ends the program's handler.
    EmitLine("\tR@B");
    EmitLine("\tRetfie");
  }
}

// Pass 1 compiles no other statement, yet reads the line on to the next
// one: a label may start any statement of a line. A comment and a line of
// assembler text hold no statement to their end.
void PassOverStatement(const std::string& word) {
  ScanPosition = word == "REM" || word == "S_ASM" ? LineLength : StatementEndFrom(ScanPosition);
}

}  // namespace

// Compiles the statement whose first word is in StatementWord. The order of the tests decides
// which meaning wins when a word could have several, so moving one can change how existing
// programs compile.
void DispatchStatement() {
  // A copy is taken because StatementWord is shared and other code writes to it, GetDeviceValue
  // for one. The tests below must keep seeing the word this statement began with.
  const std::string word = StatementWord;

  // A run of CDATA or DATA bytes ends at the first statement that does not
  // continue it (a comment does not end it).
  if (!ByteRun.held.empty() && word != ByteRun.statement && word != "REM") EndByteRun();

  // These three are acted on in pass 1 too, so they have to stay above the pass 1 return. Below
  // it, pass 1 would step over them like any other statement.
  if (word == "ON_INTERRUPT") return CompileOnInterrupt();
  if (word == "ON_LOW_INTERRUPT") return CompileOnLowInterrupt();
  if (word == "DEVICE") return CompileDevice();
  if (PassNumber == 1) return PassOverStatement(word);

  // The DATA table ends likewise: comment lines between its statements
  // stay inside it. The software-interrupt statements end it too: the
  // poll routine's enable, and RESUME's return, would stand inside the
  // table, which the program jumps over.
  if (word != "DATA" && word != "REM" && DataStatementSeen == 1 && DataEndEmitted == 0) {
    // Once the flag is set the test above fails, so the statements that follow do not close the
    // table again.
    DataEndEmitted = 1;
    CloseDataTable();
  }

  if (word == "ON_SOFT_INTERRUPT") return CompileOnSoftInterrupt();
  // The next word is only peeked at, and is consumed when it is INTERRUPT. Any other ON statement
  // goes on through the tests below with its text unread.
  if (word == "ON") {
    PeekToken();
    if (Token == "INTERRUPT") {
      GetToken();
      return CompileOnSoftInterrupt();
    }
  }
  if (word == "ENABLE" || word == "DISABLE" || word == "RESUME") {
    return CompileInterruptSwitch(word);
  }

  // The dispatcher writes nothing for these words, not even a poll. Returning here also keeps them
  // from reaching the assignment compiler at the end.
  if (word == "ELSE" || word == "ENDIF" || word == "WEND") return;
  // The poll goes at the closing word of the loop. For REPEAT this is the only one the dispatcher
  // writes, since its route has none; FOR also gets one before the loop.
  if (word == "UNTIL" || word == "NEXT") return EmitPollIfOn();
  if (word == "ENDM") {
    NoteMacroBody(false);
    return EmitLine("\tEndm");
  }
  if (word == "EXITM") return EmitLine("\tExitm");

  // Macros are looked up before declaration keys and routes, so a macro named like a statement,
  // such as PRINT, would be used in its place. The words handled further up cannot be replaced in
  // this way.
  if (FindMacro(0, word)) {
    // A macro spelled like a variable is refused at the later of the two
    // lines: its head and its uses add nothing to that.
    if (IsDeclaredByTheProgram(word)) {
      ScanPosition = StatementEndFrom(ScanPosition);
      return;
    }
    EmitPollIfOn();
    return CompileMacro(0, word, 0, "X", 0);
  }

  if (word == "SET_DEFAULTS") return CompileSetDefaults();
  // The argument tells the two forms apart: 1 when the word DECLARE was written, as in DECLARE
  // XTAL, and 0 when the statement starts with the setting name itself.
  if (word == "DECLARE") return CompileDeclare(1);
  if (IsDeclarationKey(word)) return CompileDeclare(0);

  const auto& table = RouteTable();
  const auto it = table.find(word);
  if (it != table.end()) {
    const Route& route = it->second;
    // The refusal comes before the poll and the handler, so a statement refused on the 12-bit core
    // adds no code.
    if (route.refuse12 != nullptr && DeviceInfo.Core == 12) {
      return ReportError(11, route.refuse12);
    }
    // Only DIM and SYMBOL set this flag. Pass 1 has already returned above, so they are compiled
    // in passes 2 and 3. Running them again with their names still in the variable table would
    // report each name as a duplicate.
    if (route.passes_2_3_only && PassNumber == 4) {
      // Declared already: the statement is passed over, not the line.
      WarnAtDeclarationLine();
      ScanPosition = StatementEndFrom(ScanPosition);
      return;
    }
    // The poll must be written before the handler runs, so that it stands ahead of the statement's
    // own code and not inside or after it.
    if (route.poll) EmitPollIfOn();
    return route.handler();
  }

  // A word that matched nothing above is taken as the start of an assignment, such as a variable's
  // name. A misspelled statement word comes here as well, so any complaint about it is left to
  // CompileAssignment.
  EmitPollIfOn();
  CompileAssignment();
}
