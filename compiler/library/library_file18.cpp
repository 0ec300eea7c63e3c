// The library include file of a 16-bit core program. The generated lines of
// that core rely on what the 14-bit file gives the others: the decimal
// radix, the bank and register macros (here through the bank select
// register BSR), the far jump and call macros, the conversion and return
// macros, and the requested run-time routines. The 16-bit instruction set
// lacks the 14-bit flag and move shorthands (Skpz, Clrc, Movfw, Rlf ...)
// that the instruction layer writes for every core, so they are macros too.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/library/interrupt_saves.h"
#include "compiler/library/library_text.h"
#include "compiler/library/library_writer.h"

namespace {

// Addresses of the 16-bit core's STATUS and WREG when the register table
// lacks them.
constexpr uint32_t kStatus18 = 0xFD8;
constexpr uint32_t kWreg18 = 0xFE8;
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
  AddBitBranchMacros(b);
}

// The routine families of this core, each adding its bodies with one call.
// A family that joins later adds its line here.
using RoutineFamily18 = void (*)(RoutineBodies&, SpecialBodies&);
constexpr RoutineFamily18 kRoutineFamilies18[] = {
    AddArithmeticBodies18,
    AddPinBodies18,
    AddTimingBodies18,
    AddMemoryBodies18,
    AddTextBodies18,
    AddSerialBodies18,
    AddTableBodies18,
};

struct Bodies18 {
  RoutineBodies bodies;
  SpecialBodies specials;
};

const Bodies18& AllBodies18() {
  static const Bodies18 all = [] {
    Bodies18 b;
    AddSharedBodies(b.bodies);
    for (RoutineFamily18 family : kRoutineFamilies18) family(b.bodies, b.specials);
    return b;
  }();
  return all;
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
  AddCodeErase18(b);
  const Bodies18& all = AllBodies18();
  AddRoutineSection(b, all.bodies, all.specials);
}

namespace {

// The hardware serial port and the I2C master are set up once at start, as
// on the 14-bit core; their registers lie in the access bank here.
void AddPeripheralStartup18(LibraryBuild& b) {
  auto reg = [](const char* name) {
    bool found = false;
    return Num(LookupTableAddress(name, found));
  };
  if (b.usart_startup) {
    for (const auto& [value, name] : {std::pair{Num(HSERIAL_SPBRG), "SPBRG"}, std::pair{Num(HSERIAL_TXSTA), "TXSTA"},
                                      std::pair{Num(HSERIAL_RCSTA), "RCSTA"}}) {
      b.Add("\tmovlw " + value);
      b.Add("\tmovwf " + reg(name));
    }
  }
  if (LibraryRequestFlags.MsspStartup != 0) {
    for (const auto& [value, name] : {std::pair{Num(HBUS_BITRATE), "SSPADD"}, std::pair{std::string("128"), "SSPSTAT"},
                                      std::pair{std::string("40"), "SSPCON1"}}) {
      b.Add("\tmovlw " + value);
      b.Add("\tmovwf " + reg(name));
    }
  }
}

// An entry or exit runs with the bank the interrupted code or the handler
// left selected: an instruction other than movff on a byte outside the
// access bank selects the byte's bank first. The bank select register comes
// back with the rest at the exit, and the entry selects bank 0 after. The
// bank selected, if any.
std::optional<uint32_t> SelectBankOf(LibraryBuild& b, uint32_t address) {
  if (address <= static_cast<uint32_t>(DeviceInfo.AccessBankEnd) || address >= kAccessSfrStart) return std::nullopt;
  b.Add("\tmovlb " + Num(address >> 8));
  return address >> 8;
}

// The copies of an entry (`saving`) or an exit. True when they leave bank 0
// selected.
bool CopyBytes(LibraryBuild& b, const std::vector<std::string>& names, bool low, bool saving) {
  std::optional<uint32_t> output_choice;
  for (const std::string& name : names) {
    bool found = false, save_found = false;
    const uint32_t address = LookupTableAddress(name, found);
    const uint32_t save = LookupTableAddress(SaveByteName(name, low), save_found);
    if (!found || !save_found) continue;
    if (name == kOutputChoiceByte) output_choice = address;
    if (!saving && name == kFlagByte && low) {
      // now ^ ((now ^ save) & ~lasting): the high-priority handler may
      // break into this exit and change the lasting bits (the LCD started
      // there), so the byte is put back by one instruction, which no
      // interrupt splits; the high-priority exit leaves the other bits as
      // they were when it came. W and the flags come back after the copies.
      SelectBankOf(b, address);
      b.Add("\tmovff " + Num(save) + "," + Num(RegisterOr("WREG", kWreg18)));
      b.Add("\txorwf " + Num(address) + ",w");
      b.Add("\tandlw " + Num(~kLastingFlagBits & 0xFF));
      b.Add("\txorwf " + Num(address) + ",f");
      continue;
    }
    if (!saving && name == kFlagByte) {
      // save ^ ((now ^ save) & lasting): the lasting bits as they are now.
      // W and the flags come back after the copies.
      SelectBankOf(b, address);
      b.Add("\tmovf " + Num(address) + ",w");
      b.Add("\tmovff " + Num(save) + "," + Num(address));
      b.Add("\txorwf " + Num(address) + ",w");
      b.Add("\tandlw " + Num(kLastingFlagBits));
      b.Add("\txorwf " + Num(address) + ",f");
      continue;
    }
    b.Add("\tmovff " + Num(saving ? address : save) + "," + Num(saving ? save : address));
  }
  if (!saving || !output_choice) return false;
  const std::optional<uint32_t> bank = SelectBankOf(b, *output_choice);
  b.Add("\tclrf " + Num(*output_choice));
  return bank == 0u;
}

// The vectors and the return of the handlers. Every interrupt loads the
// fast return registers with W, STATUS and BSR, but a high-priority one
// that breaks into the low-priority handler loads them anew: so only the
// high-priority handler returns through them, and the low-priority entry
// copies the three into bytes of its own before it changes anything. Each
// entry then keeps what its handler's code can change (movff needs no bank
// and leaves the flags alone) and selects bank 0, which a handler's code
// expects as after every label. RETFIE in a handler jumps to its handler's
// exit, which puts back what the entry kept.
void AddInterruptVectors18(LibraryBuild& b) {
  const bool high = !HighInterruptLabel.empty(), low = !LowInterruptLabel.empty();
  if (!high && !low) {
    // A polled handler: the interrupt only clears the global enable, which
    // the poll before each statement looks at (GIEH), and both vectors
    // return at once. A low-priority interrupt (IPEN set) clears GIEL
    // instead: its vector clears GIEH, which holds every interrupt off as
    // the poll finds it, and sets GIEL again (it was set, or the interrupt
    // would not have come), so that RESUME, setting GIEH, leaves both
    // enables as the program had them.
    if (SoftInterruptOn) {
      const std::string intcon = Num(RegisterOr("INTCON", 0xFF2));
      b.Add("\tOrg 8");
      b.Add("\treturn");
      b.Add("\tOrg 24");
      b.Add("\tbcf " + intcon + ",7");
      b.Add("\tbsf " + intcon + ",6");
      b.Add("\treturn");
    }
    return;
  }
  // The high-priority entry has 8 words before the low-priority vector.
  const bool high_elsewhere = high && low && !HandlerSaves.high.empty();
  auto high_entry = [&] {
    if (!CopyBytes(b, HandlerSaves.high, false, true)) b.Add("\tmovlb 0");
    b.Add("\tgoto " + HighInterruptLabel);
  };
  if (high) {
    b.Add("\tOrg 8");
    if (high_elsewhere) b.Add("\tgoto int@high");
    else high_entry();
  }
  if (low) {
    b.Add("\tOrg 24");
    CopyBytes(b, {"WREG", "STATUS", "BSR"}, true, true);
    if (!CopyBytes(b, HandlerSaves.low, true, true)) b.Add("\tmovlb 0");
    b.Add("\tgoto " + LowInterruptLabel);
  }
  if (high_elsewhere) {
    b.Add("int@high");
    high_entry();
  }
  b.Add(kInterruptReturnLabel);
  if (high) {
    if (low) {
      b.Add("\tbtfsc " + Num(RegisterOr("INTCON", 0xFF2)) + ",7");
      b.Add(std::string("\tbra ") + kLowInterruptReturnLabel);
    }
    if (low) b.Add(kHighInterruptReturnLabel);
    CopyBytes(b, HandlerSaves.high, false, false);
    b.Add("\tretfie 1");
  }
  if (low) {
    if (high) b.Add(kLowInterruptReturnLabel);
    CopyBytes(b, HandlerSaves.low, true, false);
    // STATUS last: the copies before it leave the flags alone.
    CopyBytes(b, {"BSR", "WREG", "STATUS"}, true, false);
    b.Add("\tretfie");
  }
}

}  // namespace

bool BuildLibraryText18(std::vector<std::string>& records, std::string& error) {
  if (XTAL <= 0) {
    error = "XTAL must be above 0";
    return false;
  }
  LibraryBuild b;
  bool found = false;
  b.status = LookupTableAddress("STATUS", found);
  b.values["BUTTON_DELAY"] = Num(BUTTON_DELAY);
  b.values["XTAL_50_4"] = Num(static_cast<int64_t>(XTAL) * 50 / 4);
  b.values["XTAL_50_4_L"] = Num(static_cast<int64_t>(XTAL) * 50 / 4 & 255);
  b.values["XTAL_50_4_H"] = Num(static_cast<int64_t>(XTAL) * 50 / 4 >> 8 & 255);
  b.values["CLRWDT"] = WATCHDOG ? "clrwdt" : "nop";
  // HPWM: the instruction rate, and the rate a 1024 prescale leaves.
  const int64_t rate = static_cast<int64_t>(XTAL) * 1000000 / 4;
  b.values["PWM_PRESCALE_L"] = Num((rate / 256) & 255);
  b.values["PWM_PRESCALE_H"] = Num((rate / 256 >> 8) & 255);
  b.values["PWM_RATE_L"] = Num(rate & 255);
  b.values["PWM_RATE_H"] = Num((rate >> 8) & 255);
  b.values["PWM_RATE_U"] = Num((rate >> 16) & 255);
  AddBanner(b);
  if (WATCHDOG) b.Add("WATCHDOG_REQ = 1");
  b.Add("\tLIST  P = " + DeviceInfo.DeviceName + " , f = INHX32 , w = 2, x = on, r = DEC");
  b.Add("\t#include \"" + DeviceIncludeFileName(DeviceInfo.DeviceName) + "\"");
  AddDeviceEquates(b);
  b.Add("p@b = 0");
  AddMacros18(b);
  AddVariableEquates(b);
  if (!AddSerialSettings(b, error)) return false;
  AddEepromData(b);
  b.Add("\tOrg 0");
  if (LIBRARY) {
    b.Add("\tgoto Start@");
    AddInterruptVectors18(b);
    AddRoutines18(b);
    b.Add("Start@");
    // The output and bus routines keep their state bits here.
    for (const auto& [name, in_use] : {std::pair{"BPF", b.bpf_in_use}, std::pair{"BPFH", b.bpfh_in_use}}) {
      const uint32_t address = LookupTableAddress(name, found);
      if (in_use && found) b.Add("\tclrf " + Num(address));
    }
    AddPeripheralStartup18(b);
  }
  return FinishLibraryBuild(b, records, error);
}
