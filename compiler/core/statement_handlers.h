#pragma once
// Every statement generator the dispatcher calls. A generator is called with
// StatementWord holding the statement word and ScanPosition just past it; it
// compiles the rest of the statement, writes through EmitLine and the
// instruction writers, reports through ReportError and returns with
// ScanPosition at the end of the statement (or of the line after an error).
#include <string>
#include <vector>

// --- Device, program and directive statements
void CompileDevice();
void CompileOnInterrupt();
void CompileOnLowInterrupt();
void CompileOnSoftInterrupt();
void CompileConfig();
void CompileContext();
void CompileOrg();
void CompileSetOscCal();
void CompileInclude();
void CompileErrorDirective();
void CompileIncludeDirective();
void CompileIfDirective();
void CompileElseDirective();
void CompileEndifDirective();
void CompileDefineDirective();
void CompileUndefineDirective();
void CompileIfdefDirective();
void CompileIfndefDirective();
void CompileWhileDirective();
void CompileEndwDirective();

// --- Settings, declarations and library selection
void CompileDeclare(int with_declare);  // 1 after DECLARE, 0 for a bare key
void CompileSetDefaults();
void CompileRemarks();
void CompileDefine();
void CompileDim();
void CompileSymbol();
void CompileEnable();  // #ENABLE

// --- Statements the dispatcher compiles itself
void CompileEnd();            // END and STOP
void CompileLet();
void CompilePortbPullups();
void CompileAllDigital();
void CompileBusPrimitive();   // BSTART BRESTART BSTOP BUSACK HBSTART HBRESTART HBSTOP HBUSACK
void CompileRefusedStatement();  // I2CWRITE ... HPWM: names the statement to use
void CompileMnemonic();       // the 86 instruction words (StatementWord)

// --- Instruction emission
void EmitReturn();            // RETURN
void CompileJump();
void CompileLgoto();          // LGOTO, LJUMP
void CompileTgoto();
void CompileBrset();
void CompileBrclr();
// Typed macro statements: NUM_WREG ... RETURN_BIT (StatementWord tells which)
void CompileTypedMacro();

// --- Conditions, loops, jumps, assignment, inline assembler
void CompileAssignment();
void CompileIf();
void CompileWhile();
void CompileRepeat();
void CompileFor();
void CompileGoto();
void CompileGosub();
void CompileCall();
void CompileAsmLine();
void CompileAsmBlock();
void CompileRem();

// --- Functions and input/output statements
// Shared with a built-in function: as statements the dispatcher passes
// 0, 0, "NONE", 0 and the generator takes its target from the statement.
void CompileAdin(int as_function, int dest_kind, const std::string& dest_name, int dest_bit);
void CompilePulsin(int as_function, int dest_kind, const std::string& dest_name, int dest_bit);
void CompilePot(int as_function, int dest_kind, const std::string& dest_name, int dest_bit);
void CompileRctime(int as_function, int dest_kind, const std::string& dest_name, int dest_bit);
void CompileCounter(int as_function, int dest_kind, const std::string& dest_name, int dest_bit);
void CompileRandom(int as_function, int dest_kind, const std::string& dest_name, int dest_bit);
void CompileDecrement();
void CompileIncrement();
void CompileButton();
void CompileButton12();
void CompilePrint();
void CompilePrint12();
void CompileRsout();
void CompileRsout12();
void CompileRsin();
void CompileRsin12();
void CompileBusout();
void CompileBusin();
void CompileHbusout();
void CompileHbusin();
void CompileCls();
void CompileCursor();
void CompileClear();
void CompileCwrite();
void CompileCerase();
void CompileEwrite();
void CompileDtmfout();
void CompileFreqout();
void CompileDelayMs();
void CompileDelayUs();
void CompileHigh();
void CompileLow();
void CompileInput();
void CompileOutput();
void CompileHrsout();
void CompileHrsin();
void CompileOwin();
void CompileOwout();
void CompilePwm();
void CompilePulsout();
void CompilePoke();
void CompileServo();
void CompileSleep();
void CompileNap();
void CompileSound();
void CompileSet();
void CompileShiftin();
void CompileShiftout();
void CompileStr();
void CompileSwap();
void CompileSerin();
void CompileSerout();
void CompileToggle();

// --- Data tables, lookups and computed jumps
void CompileLookup(int as_function, int dest_kind, const std::string& dest_name, int dest_bit);
void CompileLookupl(int as_function, int dest_kind, const std::string& dest_name, int dest_bit);
void CompileLookdown(int as_function, int dest_kind, const std::string& dest_name, int dest_bit);
void CompileLookdownl(int as_function, int dest_kind, const std::string& dest_name, int dest_bit);
// A LOOKUP of byte values at the index in a byte variable, into the
// destination (W for kind Wreg), 0 for an index past them: the run-time part
// of a value the compiler works out for each index (`statement` names it
// where its table has no room).
void CompileConstantLookup(const std::string& statement, const std::string& index, const std::vector<int>& values,
                           int dest_kind, const std::string& dest_name, int dest_bit);
// As a value (as_function 1) one of the four stands for 0 when it finds
// nothing; the statement's target is then left as it was. So is the
// variable of an assignment whose whole value the table is:
// CompileTableAssignment compiles it (false, with nothing read, for any
// other word or a value that goes on after the table), and
// CompileTableAssignmentToElement an array element's (called at the "["
// of the element's index; false, with nothing read, for another value).
bool CompileTableAssignment(const std::string& word, int dest_kind, const std::string& dest_name, int dest_bit);
bool CompileTableAssignmentToElement();
// `word` is one of the four and the value at the scan position goes on
// after its table (LOOKUP I, [1, 2] + 1): an expression.
bool TableWordGoesOn(const std::string& word);
void CompileBranch();
void CompileBranchl();
void CompileData();
void CloseDataTable();  // the table's last bytes and its end label
// 16-bit core: the end of a run of CDATA or DATA bytes (an odd last byte
// padded to a whole word), and the labels that waited for its next value,
// now labels of what follows.
void EndByteRun();
// A label written while a run's odd byte waits: one before `statement` (the
// word after the label: "" or REM for none) that continues the run waits for
// the run's next value (true, nothing written); any other ends the run first
// (false: the caller writes `line`, the label as it stands before code).
bool HoldLabelInByteRun(const std::string& label, const std::string& line, const std::string& statement);
void CompileCdata14();
void CompileCdata18();
void CompileEdata();
void CompileRead();
// The word variable READ's pointer lives in ("" in a pass with no DATA).
std::string DataReadPointerName();
void CompileRestore();

// --- Graphic LCD
void CompileLcdwrite();
void CompilePlot(int plot);  // 1 PLOT, 0 UNPLOT

// --- Services of other subsystems the core calls
void EmitCallLabel(const std::string& label);   // page-aware call (poll)
void EmitGotoLabel(const std::string& label);
void WriteLibraryFile14();
void WriteLibraryFile12();
int CountOperands();  // operands of the expression at ScanPosition
void CompileExpression(int dest_kind, const std::string& dest_name, int dest_bit);
void LoadArrayElement(int dest_kind, const std::string& dest_name, int dest_bit);
