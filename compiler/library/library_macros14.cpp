// The macros of the 14-bit library file. The generated code never selects a
// RAM bank or code page itself: it calls these macros, which track the bank
// in force at assembly time (p@b) and write only the bits that change it.
#include <array>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/library/interrupt_saves.h"
#include "compiler/library/library_text.h"

namespace {

// The bit writes that move RP0/RP1 from bank `from` to bank `to`. Between
// two writes the bank they pass through is selected for an instruction, and
// an interrupt taken there saves W at that bank's copy of its save byte,
// which some devices lack (1QN15 has no RAM at bank 3's): so between banks 1
// and 2 the bit that goes off goes first, through bank 0, where the byte
// always is. Otherwise RP0 comes first (bank 0 to 3 passes bank 1); from
// bank 3 to bank 1 or 2 only the one differing bit is written.
std::vector<std::string> BankMove(int from, int to) {
  std::vector<std::string> lines;
  const int changed = from ^ to;
  const std::string rp0 = (to & 1) ? "\tbsf 3,5" : "\tbcf 3,5";
  const std::string rp1 = (to & 2) ? "\tbsf 3,6" : "\tbcf 3,6";
  const bool rp1_first = changed == 3 && (from & 2) && !(to & 2) && (to & 1);
  if (rp1_first) return {rp1, rp0};
  if (changed & 1) lines.push_back(rp0);
  if (changed & 2) lines.push_back(rp1);
  return lines;
}

void AddSelectBankMacro(LibraryBuild& b) {
  b.Add("s@b\tmacro v@r");
  for (int arm = 0; arm < 4; ++arm) {
    if (arm > 0 && DeviceInfo.ActualBanks < arm) break;
    b.Add("\tif((v@r&384)==" + Num(arm * 128) + ")");
    for (int from = 0; from < 4; ++from) {
      if (from == arm) continue;
      b.Add("\tif(p@b==" + Num(from) + ")");
      for (std::string& line : BankMove(from, arm)) b.Add(line);
      b.Add("\tendif");
    }
    b.Add("p@b=" + Num(arm));
    b.Add("\tendif");
  }
  b.Add("\tendm");
}

void AddResetBankMacro(LibraryBuild& b) {
  for (const char* line : {"r@b\tmacro", "\tif((p@b&1)!=0)", "\tbcf 3,5", "\tendif",
                           "\tif((p@b&2)!=0)", "\tbcf 3,6", "\tendif", "p@b=0", "\tendm"}) {
    b.Add(line);
  }
}

}  // namespace

void AddHandlerSaveCopies(LibraryBuild& b, bool saving, bool in_bank0) {
  if (HandlerSaves.high.empty()) return;
  // Where bank 0 was just selected by a write of STATUS, the macros are
  // told so; the copies end there again.
  if (in_bank0) b.Add("p@b=0");
  std::string output_choice;
  for (const std::string& name : HandlerSaves.high) {
    bool found = false, save_found = false;
    const uint32_t address = LookupTableAddress(name, found);
    const uint32_t save = LookupTableAddress(SaveByteName(name, false), save_found);
    if (!found || !save_found) continue;
    if (name == kOutputChoiceByte) output_choice = Num(address);
    if (!saving && name == kFlagByte) {
      // save ^ ((now ^ save) & lasting): the lasting bits as they are now.
      b.Add("\tmov@fw " + Num(address));
      b.Add("\txorwf@w " + Num(save));
      b.Add("\tandlw " + Num(kLastingFlagBits));
      b.Add("\txorwf@w " + Num(save));
      b.Add("\tmov@wf " + Num(address));
      continue;
    }
    b.Add("\tmov@fw " + Num(saving ? address : save));
    b.Add("\tmov@wf " + Num(saving ? save : address));
  }
  if (saving && !output_choice.empty()) b.Add("\tclr@f " + output_choice);
  if (in_bank0) b.Add("\tR@B");
}

namespace {

// The interrupt entry keeps W, STATUS, PCLATH and FSR, and with the
// automatic save the work variables the handler can change; without it
// CONTEXT SAVE keeps those. CONTEXT RESTORE gives back all that was kept.
void AddContextMacros(LibraryBuild& b) {
  if (!ContextSaveRequest && !LibraryRequestFlags.CONSAVE_MACROS) return;
  const bool auto_save = AUTO_CONTEXT_SAVE == 1;
  b.Add("consave \tmacro");
  if (!auto_save) AddHandlerSaveCopies(b, true, false);
  b.Add("\tendm");
  b.Add("conres \tmacro");
  // The save bytes of the entry lie in bank 0, and the handler may end in
  // any bank.
  b.Add("\tclrf " + Num(b.status));
  if (auto_save || ContextSaveWritten) AddHandlerSaveCopies(b, false, true);
  b.Add("\tmovfw fsrsave");
  b.Add("\tmovwf " + Num(b.fsr));
  b.Add("\tmovfw psave");
  b.Add("\tmovwf " + Num(b.pclath));
  b.Add("\tmovfw ssave");
  b.Add("\tmovwf " + Num(b.status));
  b.Add("\tswapf wsave,f");
  b.Add("\tswapf wsave,w");
  b.Add("\tretfie");
  b.Add("\tendm");
}

struct RegisterMacro {
  const char* name;
  const char* params;       // "bytein" or "varin,bitin"
  const char* instruction;  // the line after the bank selection
};

// In the order they are written; mov@lf and jump have their own form.
constexpr std::array<RegisterMacro, 38> kRegisterMacros14 = {{
    {"mov@fw", "bytein", "\tmovf bytein,w"},      {"mov@ff", "bytein", "\tmovf bytein,f"},
    {"mov@wf", "bytein", "\tmovwf bytein"},        {"mov@lf", nullptr, nullptr},
    {"clr@f", "bytein", "\tclrf bytein"},          {"addwf@f", "bytein", "\taddwf bytein,f"},
    {"addwf@w", "bytein", "\taddwf bytein,w"},     {"subwf@f", "bytein", "\tsubwf bytein,f"},
    {"subwf@w", "bytein", "\tsubwf bytein,w"},     {"incf@f", "bytein", "\tincf bytein,f"},
    {"incf@w", "bytein", "\tincf bytein,w"},       {"decf@f", "bytein", "\tdecf bytein,f"},
    {"decf@w", "bytein", "\tdecf bytein,w"},       {"andwf@f", "bytein", "\tandwf bytein,f"},
    {"andwf@w", "bytein", "\tandwf bytein,w"},     {"comf@f", "bytein", "\tcomf bytein,f"},
    {"comf@w", "bytein", "\tcomf bytein,w"},       {"xorwf@f", "bytein", "\txorwf bytein,f"},
    {"xorwf@w", "bytein", "\txorwf bytein,w"},     {"iorwf@f", "bytein", "\tiorwf bytein,f"},
    {"iorwf@w", "bytein", "\tiorwf bytein,w"},     {"swapf@f", "bytein", "\tswapf bytein,f"},
    {"swapf@w", "bytein", "\tswapf bytein,w"},     {"rrf@f", "bytein", "\trrf bytein,f"},
    {"rrf@w", "bytein", "\trrf bytein,w"},         {"rlf@f", "bytein", "\trlf bytein,f"},
    {"rlf@w", "bytein", "\trlf bytein,w"},         {"set@bit", "varin,bitin", "\tbsf  varin,bitin"},
    {"clr@bit", "varin,bitin", "\tbcf varin,bitin"}, {"btf@sc", "varin,bitin", "\tbtfsc varin,bitin"},
    {"btf@ss", "varin,bitin", "\tbtfss varin,bitin"}, {"incfsz@w", "bytein", "\tincfsz bytein,w"},
    {"incfsz@f", "bytein", "\tincfsz bytein,f"},   {"decfsz@w", "bytein", "\tdecfsz bytein,w"},
    {"decfsz@f", "bytein", "\tdecfsz bytein,f"},   {"bc@f", "varin,bitin", "\tbcf varin,bitin"},
    {"bs@f", "varin,bitin", "\tbsf varin,bitin"},  {"jump", nullptr, nullptr},
}};

// One record: header, bank selection, instruction and endm joined by CRs.
std::string RegisterMacroRecord(const RegisterMacro& m) {
  const std::string name = m.name;
  if (name == "mov@lf") return "mov@lf\tmacro numin,byteout\r\tmovlw numin\r\tmov@wf byteout\r\tendm";
  if (name == "jump") return "jump\tmacro dest\r\tgoto dest\r\tendm";
  const std::string params = m.params;
  const std::string selected = params == "bytein" ? "bytein" : "varin";
  // The four skip macros have a blank after their name instead of a tab.
  const bool blank = name == "incfsz@w" || name == "incfsz@f" || name == "decfsz@w" || name == "decfsz@f";
  return name + (blank ? " " : "\t") + "macro " + params + "\r\ts@b " + selected + "\r" +
         m.instruction + "\r\tendm";
}

void AddComputedJumpMacro(LibraryBuild& b) {
  if (!LibraryRequestFlags.s_o) return;
  for (const char* line : {"s@o\tmacro zsize", "\tlocal dest", "\tif($ >> 8) != (($ + zsize) >> 8)",
                           "\tgoto dest", "\torg (($ + 255) & 65280)", "dest", "\tendif",
                           "\taddwf PCL,F", "\tendm"}) {
    b.Add(line);
  }
}

// The PCLATH bits for `dest`: none for one page, bit 3 for two pages, bits
// 3 and 4 for three or four.
void AddPageBits(LibraryBuild& b) {
  if (b.page_bits < 4) return;
  b.Add("\tif ((dest & 2048) == 0)");
  b.Add("\tbcf " + Num(b.pclath) + ",3");
  b.Add("\telse");
  b.Add("\tbsf " + Num(b.pclath) + ",3");
  b.Add("\tendif");
  if (b.page_bits < 8) return;
  b.Add("\tif ((dest & 4096) == 0)");
  b.Add("\tbcf " + Num(b.pclath) + ",4");
  b.Add("\telse");
  b.Add("\tbsf " + Num(b.pclath) + ",4");
  b.Add("\tendif");
}

// A destination known to lie behind: page 0 needs only a clear of PCLATH.
void AddShortPageBits(LibraryBuild& b) {
  if (b.page_bits < 4) return;
  b.Add("\tif ((dest & 6144) == 0)");
  b.Add("\tclrf " + Num(b.pclath));
  b.Add("\telse");
  AddPageBits(b);
  b.Add("\tendif");
}

// f@c and f@g. A destination below 1 (not yet known in the assembler's first
// pass) or ahead gets the full page bits, so both passes give one length.
void AddFarMacro(LibraryBuild& b, bool jump) {
  b.Add(jump ? "f@g\tmacro dest" : "f@c\tmacro dest");
  if (jump && WATCHDOG) {
    b.Add("\tif($ == dest)");
    b.Add("\tclrwdt");
    b.Add("\tendif");
  }
  b.Add("\tR@B");
  b.Add("\tif (dest < 1)");
  AddPageBits(b);
  b.Add("\telse");
  b.Add("\tif (dest > $)");
  AddPageBits(b);
  b.Add("\telse");
  AddShortPageBits(b);
  b.Add("\tendif");
  b.Add("\tendif");
  b.Add(jump ? "\tgoto dest" : "\tcall dest");
  b.Add("\tendm");
}

void AddSgotoMacro(LibraryBuild& b) {
  if (!LibraryRequestFlags.sgoto) return;
  b.Add("sgoto\tmacro dest");
  b.Add("\tif(dest == $)");
  if (WATCHDOG) {
    b.Add("\tclrwdt");
    b.Add("\tgoto dest - 1");
  } else {
    b.Add("\tgoto dest");
  }
  b.Add("\telse");
  b.Add("\tgoto dest");
  b.Add("\tendif");
  b.Add("\tendm");
}

void AddBitJumpMacro(LibraryBuild& b) {
  b.Add("t@g\tmacro cst,v@r,bitin,dest");
  if (WATCHDOG) {
    b.Add("\tif(dest == $)");
    b.Add("\tclrwdt");
    b.Add("\tendif");
  }
  AddPageBits(b);
  for (const char* line :
       {"\tif ((v@r & 65408) != 0)", "\ts@b v@r", "\tclrdc", "\tif (cst == 0)", "\tbtfss v@r,bitin ",
        "\telse", "\tbtfsc v@r,bitin", "\tendif", "\tsetdc", "\tR@B", "\tskpndc", "\telse", "\tR@B",
        "\tif (cst == 0)", "\tbtfss v@r,bitin", "\telse", "\tbtfsc v@r,bitin", "\tendif", "\tendif",
        "\tgoto dest", "\tendm"}) {
    b.Add(line);
  }
}

}  // namespace

void AddMacros14(LibraryBuild& b) {
  AddSelectBankMacro(b);
  AddResetBankMacro(b);
  AddContextMacros(b);
  for (const RegisterMacro& m : kRegisterMacros14) b.Add(RegisterMacroRecord(m));
  AddComputedJumpMacro(b);
  AddConversionMacros(b);
  AddFarMacro(b, false);
  AddSgotoMacro(b);
  AddFarMacro(b, true);
  AddBitJumpMacro(b);
  AddBitBranchMacros(b);
  AddReturnMacros(b);
}
