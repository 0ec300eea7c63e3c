// The library include file of a 16-bit core program. The generated lines of
// that core rely on what the 14-bit file gives the others: the decimal
// radix, the bank and register macros (here through the bank select
// register BSR), the far jump and call macros, the conversion and return
// macros, and the requested run-time routines. The 16-bit instruction set
// lacks the 14-bit flag and move shorthands (Skpz, Clrc, Movfw, Rlf ...)
// that the instruction layer writes for every core, so they are macros too.
#include <array>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text.h"
#include "compiler/library/library_writer.h"

namespace {

// Addresses of the 16-bit core's STATUS and WREG when the register table
// lacks them.
constexpr uint32_t kStatus18 = 0xFD8;
constexpr uint32_t kWreg18 = 0xFE8;
// The table read registers, the same on every 16-bit device.
constexpr uint32_t kTblptru18 = 0xFF8;
constexpr uint32_t kTablat18 = 0xFF5;
// Registers from here up are special-function registers of the access bank.
constexpr int kAccessSfrStart = 3968;

uint32_t RegisterOr(const char* name, uint32_t fallback) {
  bool found = false;
  const uint32_t address = LookupTableAddress(name, found);
  return found ? address : fallback;
}

// b@k := 1 when v@r lies outside the access bank (the bank select register
// must point at it), 0 otherwise.
void AddBankedTest(LibraryBuild& b) {
  b.Add("b@k = 0");
  b.Add("\tif((v@r) > " + Num(DeviceInfo.AccessBankEnd) + ")");
  b.Add("\tif((v@r) < " + Num(kAccessSfrStart) + ")");
  b.Add("b@k = 1");
  b.Add("\tendif");
  b.Add("\tendif");
}

void AddBankMacros(LibraryBuild& b) {
  b.Add("s@b\tmacro v@r");
  AddBankedTest(b);
  b.Add("\tif(b@k != 0)");
  b.Add("\tif(p@b != ((v@r) >> 8))");
  b.Add("\tmovlb ((v@r) >> 8)");
  b.Add("p@b = ((v@r) >> 8)");
  b.Add("\tendif");
  b.Add("\tendif");
  b.Add("\tendm");
  for (const char* line : {"r@b\tmacro", "\tif(p@b != 0)", "\tmovlb 0", "\tendif", "p@b = 0", "\tendm"}) {
    b.Add(line);
  }
}

struct RegisterMacro18 {
  const char* name;
  const char* params;
  const char* instruction;
};

constexpr std::array<RegisterMacro18, 45> kRegisterMacros18 = {{
    {"mov@fw", "bytein", "\tmovf bytein,w"},        {"mov@ff", "bytein", "\tmovf bytein,f"},
    {"mov@wf", "bytein", "\tmovwf bytein"},          {"clr@f", "bytein", "\tclrf bytein"},
    {"set@f", "bytein", "\tsetf bytein"},            {"addwf@f", "bytein", "\taddwf bytein,f"},
    {"addwf@w", "bytein", "\taddwf bytein,w"},       {"subwf@f", "bytein", "\tsubwf bytein,f"},
    {"subwf@w", "bytein", "\tsubwf bytein,w"},       {"incf@f", "bytein", "\tincf bytein,f"},
    {"incf@w", "bytein", "\tincf bytein,w"},         {"decf@f", "bytein", "\tdecf bytein,f"},
    {"decf@w", "bytein", "\tdecf bytein,w"},         {"andwf@f", "bytein", "\tandwf bytein,f"},
    {"andwf@w", "bytein", "\tandwf bytein,w"},       {"comf@f", "bytein", "\tcomf bytein,f"},
    {"comf@w", "bytein", "\tcomf bytein,w"},         {"xorwf@f", "bytein", "\txorwf bytein,f"},
    {"xorwf@w", "bytein", "\txorwf bytein,w"},       {"iorwf@f", "bytein", "\tiorwf bytein,f"},
    {"iorwf@w", "bytein", "\tiorwf bytein,w"},       {"swapf@f", "bytein", "\tswapf bytein,f"},
    {"swapf@w", "bytein", "\tswapf bytein,w"},       {"rrf@f", "bytein", "\trrcf bytein,f"},
    {"rrf@w", "bytein", "\trrcf bytein,w"},          {"rlf@f", "bytein", "\trlcf bytein,f"},
    {"rlf@w", "bytein", "\trlcf bytein,w"},          {"incfsz@w", "bytein", "\tincfsz bytein,w"},
    {"incfsz@f", "bytein", "\tincfsz bytein,f"},     {"decfsz@w", "bytein", "\tdecfsz bytein,w"},
    {"decfsz@f", "bytein", "\tdecfsz bytein,f"},     {"infsnz@w", "bytein", "\tinfsnz bytein,w"},
    {"subwfb@w", "bytein", "\tsubwfb bytein,w"},     {"mul@wf", "bytein", "\tmulwf bytein"},
    {"tstf@sz", "bytein", "\ttstfsz bytein"},        {"cpf@seq", "bytein", "\tcpfseq bytein"},
    {"cpf@sgt", "bytein", "\tcpfsgt bytein"},        {"cpf@slt", "bytein", "\tcpfslt bytein"},
    {"set@bit", "varin,bitin", "\tbsf varin,bitin"}, {"clr@bit", "varin,bitin", "\tbcf varin,bitin"},
    {"btf@sc", "varin,bitin", "\tbtfsc varin,bitin"}, {"btf@ss", "varin,bitin", "\tbtfss varin,bitin"},
    {"bc@f", "varin,bitin", "\tbcf varin,bitin"},    {"bs@f", "varin,bitin", "\tbsf varin,bitin"},
    {"bt@g", "varin,bitin", "\tbtg varin,bitin"},
}};

void AddRegisterMacros(LibraryBuild& b) {
  for (const RegisterMacro18& m : kRegisterMacros18) {
    const std::string params = m.params;
    const std::string selected = params == "bytein" ? "bytein" : "varin";
    b.Add(std::string(m.name) + "\tmacro " + params + "\r\ts@b " + selected + "\r" + m.instruction + "\r\tendm");
  }
  b.Add("mov@lf\tmacro numin,byteout\r\tmovlw numin\r\tmov@wf byteout\r\tendm");
  b.Add("jump\tmacro dest\r\tgoto dest\r\tendm");
}

// The 14-bit shorthands the instruction layer writes on every core.
void AddShorthandMacros(LibraryBuild& b) {
  const std::string status = Num(RegisterOr("STATUS", kStatus18));
  const std::string wreg = Num(RegisterOr("WREG", kWreg18));
  struct Shorthand {
    const char* name;
    std::string line;
  };
  const std::vector<Shorthand> flag_macros = {
      {"skpc", "\tbtfss " + status + ",0"},  {"skpnc", "\tbtfsc " + status + ",0"},
      {"skpdc", "\tbtfss " + status + ",1"}, {"skpndc", "\tbtfsc " + status + ",1"},
      {"skpz", "\tbtfss " + status + ",2"},  {"skpnz", "\tbtfsc " + status + ",2"},
      {"clrc", "\tbcf " + status + ",0"},    {"setc", "\tbsf " + status + ",0"},
      {"clrdc", "\tbcf " + status + ",1"},   {"setdc", "\tbsf " + status + ",1"},
      {"clrz", "\tbcf " + status + ",2"},    {"setz", "\tbsf " + status + ",2"},
      {"clrw", "\tclrf " + wreg},
  };
  for (const Shorthand& m : flag_macros) b.Add(std::string(m.name) + "\tmacro\r" + m.line + "\r\tendm");
  b.Add("movfw\tmacro bytein\r\tmovf bytein,w\r\tendm");
  b.Add("rlf\tmacro bytein,destin\r\trlcf bytein,destin\r\tendm");
  b.Add("rrf\tmacro bytein,destin\r\trrcf bytein,destin\r\tendm");
}

// Jumps and calls reach all of program memory on this core; they only
// return to bank 0 first, as every label of the generated code expects.
void AddJumpMacros(LibraryBuild& b) {
  for (const char* line : {"f@c\tmacro dest", "\tR@B", "\tcall dest", "\tendm"}) b.Add(line);
  b.Add("f@g\tmacro dest");
  if (WATCHDOG) {
    b.Add("\tif($ == dest)");
    b.Add("\tclrwdt");
    b.Add("\tendif");
  }
  for (const char* line : {"\tR@B", "\tgoto dest", "\tendm", "f@goto\tmacro dest", "\tR@B", "\tgoto dest",
                           "\tendm"}) {
    b.Add(line);
  }
  if (LibraryRequestFlags.sgoto) {
    b.Add("sgoto\tmacro dest");
    b.Add("\tif(dest == $)");
    if (WATCHDOG) b.Add("\tclrwdt");
    b.Add("\tendif");
    b.Add("\tgoto dest");
    b.Add("\tendm");
  }
  // Jump when the bit equals cst. A banked bit is tested in its bank and
  // its value carried in DC across the return to bank 0.
  b.Add("t@g\tmacro cst,v@r,bitin,dest");
  if (WATCHDOG) {
    b.Add("\tif(dest == $)");
    b.Add("\tclrwdt");
    b.Add("\tendif");
  }
  AddBankedTest(b);
  for (const char* line :
       {"\tif(b@k != 0)", "\ts@b v@r", "\tclrdc", "\tif (cst == 0)", "\tbtfss v@r,bitin", "\telse",
        "\tbtfsc v@r,bitin", "\tendif", "\tsetdc", "\tR@B", "\tskpndc", "\telse", "\tR@B", "\tif (cst == 0)",
        "\tbtfss v@r,bitin", "\telse", "\tbtfsc v@r,bitin", "\tendif", "\tendif", "\tgoto dest", "\tendm"}) {
    b.Add(line);
  }
}

// Routine bodies of this core: the 14-bit algorithms with labels in place
// of relative jumps (program memory is addressed in bytes here).
const RoutineBodies& Bodies18() {
  static const RoutineBodies bodies = [] {
    RoutineBodies all = {
        {"t@st",
         {"t@st movwf {GPR}", "\tmovf {PP1H},w", "\tsubwf {PP0H},w", "\tbnz t@st1", "\tmovf {PP1},w",
          "\tsubwf {PP0},w", "t@st1\tmovlw 4", "\tbtfsc {STATUS},0", "\tmovlw 1", "\tbtfsc {STATUS},2",
          "\tmovlw 2", "\tandwf {GPR},w", "\tbtfss {STATUS},2", "\tmovlw 1", "\tgoto i@nt"}},
        {"dv@32", {"dv@32\tclrf {PP1H}"}},
        {"dv@32w",
         {"dv@32w\tmovwf {PP1}", "dv@32p\tmovf {PP0},w", "\tmovwf {PP3}", "\tmovf {PP2},w", "\tmovwf {PP0}",
          "\tmovf {PP3},w", "\tmovwf {PP2}", "\tmovf {PP0H},w", "\tmovwf {PP3}", "\tmovf {PP2H},w",
          "\tmovwf {PP0H}", "\tmovf {PP3},w", "\tmovwf {PP2H}", "\tgoto d@vd2"}},
        {"d@vd",
         {"d@vd\tclrf {PP2H}", "\tclrf {PP2}", "d@vd2\tmovlw 16", "\tmovwf {PP3}", "d@vd3\trlcf {PP0H},w",
          "\trlcf {PP2},f", "\trlcf {PP2H},f", "\trlcf {PP3H},f", "\tmovf {PP1},w", "\tsubwf {PP2},f",
          "\tmovf {PP1H},w", "\tbtfss {STATUS},0", "\tincfsz {PP1H},w", "\tsubwf {PP2H},f", "\tbtfsc {PP3H},0",
          "\tbsf {STATUS},0", "\tbc d@vd4", "\tmovf {PP1},w",
          "\taddwf {PP2},f", "\tmovf {PP1H},w", "\tbtfsc {STATUS},0", "\tincfsz {PP1H},w", "\taddwf {PP2H},f",
          "\tbcf {STATUS},0", "d@vd4\trlcf {PP0},f", "\trlcf {PP0H},f", "\tdecfsz {PP3},f", "\tgoto d@vd3",
          "\tmovf {PP0},w", "\tgoto i@nt"}},
        {"m@py",
         {"m@py\tmovlw 16", "\tmovwf {PP6H}", "\tclrf {PP0H}", "\tclrf {PP0}", "m@py1\trrcf {PP3H},f",
          "\trrcf {PP3},f", "\tbnc m@py2", "\tmovf {PP1},w", "\taddwf {PP0},f", "\tmovf {PP1H},w",
          "\tbtfsc {STATUS},0", "\tincfsz {PP1H},w", "\taddwf {PP0H},f", "m@py2\trrcf {PP0H},f", "\trrcf {PP0},f",
          "\trrcf {PP2H},f", "\trrcf {PP2},f", "\tdecfsz {PP6H},f", "\tgoto m@py1", "\tmovf {PP2},w",
          "\tgoto i@nt"}},
        // 8 x 8 through the hardware multiplier: high byte PP2, low byte PP1.
        {"MULTIPLY8",
         {"m@py\tmovf {PP3},w", "\tmulwf {PP1}", "\tmovff {PRODH},{PP2}", "\tmovff {PRODL},{PP1}", "\tmovf {PP1},w",
          "\tgoto i@nt"}},
        {"max@min",
         {"max@min\tbtfsc {STATUS},2", "\tgoto max@mn1", "\tmovf {PP1H},w", "\tmovwf {PP0H}", "\tmovf {PP1},w",
          "\tmovwf {PP0}", "max@mn1\tmovf {PP0},w", "\treturn"}},
        {"l@sh", {"l@sh1\tbcf {STATUS},0", "\trlcf {PP0},f", "\trlcf {PP0H},f", "l@sh\taddlw 255", "\tbc l@sh1",
                  "\tmovf {PP0},w", "\tgoto i@nt"}},
        {"r@sh", {"r@sh1\tbcf {STATUS},0", "\trrcf {PP0H},f", "\trrcf {PP0},f", "r@sh\taddlw 255", "\tbc r@sh1",
                  "\tmovf {PP0},w", "\tgoto i@nt"}},
        {"i@pp0", {"i@pp0\tincf {PP0},f", "\tbtfsc {STATUS},2", "\tincf {PP0H},f", "\treturn"}},
        // The byte of program memory at the table pointer, whose low and
        // high bytes the caller loaded; tables lie below 64 Kbytes, so the
        // upper byte is cleared rather than trusted. Z is set for a 0.
        {"c@read", {"c@read", "\tclrf {TBLPTRU}", "\ttblrd*", "\tmovf {TABLAT},w", "\tgoto i@nt"}},
        {"i@nt", {"i@nt\tmovlb 0", "{WDT}", "\treturn"}},
    };
    AddSharedBodies(all);
    SpecialBodies unused;
    AddTableBodies18(all, unused);
    return all;
  }();
  return bodies;
}

}  // namespace

void AddMacros18(LibraryBuild& b) {
  AddBankMacros(b);
  AddRegisterMacros(b);
  AddShorthandMacros(b);
  AddConversionMacros(b);
  AddJumpMacros(b);
  AddReturnMacros(b);
}

void AddRoutines18(LibraryBuild& b) {
  static const SpecialBodies none;
  b.values["TBLPTRU"] = Num(RegisterOr("TBLPTRU", kTblptru18));
  b.values["TABLAT"] = Num(RegisterOr("TABLAT", kTablat18));
  AddRoutineSection(b, Bodies18(), none);
}

bool BuildLibraryText18(std::vector<std::string>& records, std::string& error) {
  if (XTAL <= 0) {
    error = "XTAL must be above 0";
    return false;
  }
  LibraryBuild b;
  bool found = false;
  b.status = LookupTableAddress("STATUS", found);
  AddBanner(b);
  if (WATCHDOG) b.Add("WATCHDOG_REQ = 1");
  b.Add("\tLIST  P = " + DeviceInfo.DeviceName + " , f = INHX32 , w = 2, x = on, r = DEC");
  b.Add("\t#include \"" + DeviceIncludeFileName(DeviceInfo.DeviceName) + "\"");
  AddDeviceEquates(b);
  b.Add("p@b = 0");
  AddMacros18(b);
  AddVariableEquates(b);
  AddEepromData(b);
  b.Add("\tOrg 0");
  if (LIBRARY) {
    b.Add("\tgoto Start@");
    if (!HighInterruptLabel.empty()) {
      b.Add("\tOrg 8");
      b.Add("\tgoto " + HighInterruptLabel);
    }
    if (!LowInterruptLabel.empty()) {
      b.Add("\tOrg 24");
      b.Add("\tgoto " + LowInterruptLabel);
    }
    AddRoutines18(b);
    b.Add("Start@");
  }
  return FinishLibraryBuild(b, records, error);
}
