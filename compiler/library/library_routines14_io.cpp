// Routine bodies of the 14-bit file whose text depends on the device or the
// settings: the array address mapping across bank gaps, the EEPROM, code
// memory and A/D routines, SOUND and CLEAR.
#include <algorithm>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/variable_table.h"
#include "compiler/library/library_text.h"

namespace {

// One step of the linear array address past the end of bank `bank`: the
// 9-bit address is compared with the bank's end + 1 and, when beyond it,
// moved on to where arrays go on in the next bank (past the gap and the
// byte an interrupt keeps there for W).
void AddBankTest(LibraryBuild& b, int bank, int skip) {
  const int end = DeviceInfo.BankEnd[static_cast<std::size_t>(bank)];
  b.Add("\tmovlw high " + Num(end));
  b.AddFilled("\tsubwf {PP6H},w");
  b.Add("\tmovlw low " + Num(end + 1));
  b.Add("\tskpnz");
  b.AddFilled("\tsubwf {PP6},w");
  b.Add("\tskpc");
  b.Add("\tgoto $ + " + Num(skip));
}

void AddBankStep(LibraryBuild& b, int bank) {
  const int64_t step =
      int64_t{ArrayContinuationAddress(bank + 1)} - DeviceInfo.BankEnd[static_cast<std::size_t>(bank)] - 1;
  b.Add("\tmovlw " + Num(step));
  b.AddFilled("\taddwf {PP6},f");
  b.Add("\tskpnc");
  b.AddFilled("\tincf {PP6H},f");
}

void FindAddress(LibraryBuild& b) {
  b.Add("find@address");
  // The linear address is always taken in; the steps need a next bank.
  b.AddAll({"\tbcf {STATUS},IRP", "\tmovwf {PP6}", "\tclrf {PP6H}", "\trlf {PP6H},f"});
  const int banks = DeviceInfo.RamBanks;
  if (banks >= 2) {
    AddBankTest(b, 0, 7);
    b.AddAll({"\tbtfsc {PP3H},7", "\tgoto $ + 5"});  // an array based in bank 1
    AddBankStep(b, 0);
  }
  if (banks > 2) {
    AddBankTest(b, 1, 6);
    b.AddFilled("\tbsf {STATUS},IRP");
    AddBankStep(b, 1);
  }
  if (banks > 3) {
    AddBankTest(b, 2, 5);
    AddBankStep(b, 2);
  }
  b.AddAll({"\tmovfw {PP6}", "\tmovwf {FSR}", "\treturn"});
}

// The bank of EEADR: 0, 128 or 256 (384 writes no bank lines).
int EeadrBank(LibraryBuild& b) { return static_cast<int>(b.Address("EEADR") & 384u); }

void EepromRead(LibraryBuild& b) {
  b.Add("ee_rd");
  switch (EeadrBank(b)) {
    case 0:
      b.AddAll({"ee_rd@w", "\tmovwf {EEADR}", "\tbsf {STATUS},5", "\tbsf {EECON1},RD", "\tbcf {STATUS},5",
                "\tmovfw {EEDAT}", "\tgoto i@nt"});
      break;
    case 128:
      b.AddAll({"ee_rd@w", "\tbsf {STATUS},5", "\tmovwf {EEADR}", "\tbsf {EECON1},RD", "\tmovfw {EEDAT}",
                "\tgoto i@nt"});
      break;
    case 256:
      b.AddAll({"ee_rd@w", "\tbsf {STATUS},6", "\tmovwf {EEADR}", "\tbsf {STATUS},5", "\tbcf {EECON1},EEPGD",
                "\tbsf {EECON1},RD", "\tbcf {STATUS},5", "\tmovfw {EEDAT}", "\tgoto i@nt"});
      break;
    default: break;
  }
}

// Waits until the device clears a bit that ends an operation.
void AddWaitWhileSet(LibraryBuild& b, const char* bit_test) {
  if (WATCHDOG) {
    b.Add("\tclrwdt");
    b.AddFilled(bit_test);
    b.Add("\tgoto $ - 2");
  } else {
    b.AddFilled(bit_test);
    b.Add("\tgoto $ - 1");
  }
}

void EepromWrite(LibraryBuild& b) {
  b.Add("ee_wr");
  b.Add("ee_wr@w");
  switch (EeadrBank(b)) {
    case 0: b.AddAll({"\tmovwf {EEDAT}", "\tbsf {STATUS},5"}); break;
    case 128: b.AddAll({"\tbsf {STATUS},5", "\tmovwf {EEDAT}"}); break;
    case 256:
      b.AddAll({"\tbsf {STATUS},6", "\tmovwf {EEDAT}", "\tbsf {STATUS},5", "\tbcf {EECON1},EEPGD"});
      break;
    default: break;
  }
  b.AddFilled("\tbsf {EECON1},WREN");
  AddUnlockedWrite(b);
  AddWaitWhileSet(b, "\tbtfsc {EECON1},WR");
  b.AddAll({"\tbcf {EECON1},WREN", "\tgoto i@nt"});
}

// The word W (low byte) and EEDATH into code memory at EEADRH:EEADR, which
// then moves on a word. The core stops while the flash is written; the two
// instructions after WR are not run.
void CodeWrite(LibraryBuild& b) {
  b.AddAll({"c@write", "\tbsf {STATUS},6", "\tmovwf {EEDAT}", "\tbsf {STATUS},5", "\tbsf {EECON1},EEPGD",
            "\tbsf {EECON1},WREN"});
  AddUnlockedWrite(b, {"\tnop", "\tnop"});
  b.AddAll({"\tbcf {EECON1},WREN", "\tbcf {STATUS},5", "\tincf {EEADR},f", "\tskpnz", "\tincf {EEADRH},f",
            "\tgoto i@nt"});
}

// Sends the string at GEN4:GEN4H from code memory up to its 0, at most 256
// characters; a timed serial output that fails ends it (carry clear).
void CodeStringOut(LibraryBuild& b) {
  const bool timed = LibraryRequestFlags.sro_t != 0;
  b.AddAll({"c@strout", "\tmovwf {GEN4}", "\tclrf CSTR@CT", "c@stroutlp", "\tmovfw {GEN4}", "\tbsf {STATUS},6",
            "\tmovwf {EEADR}", "\tbcf {STATUS},6", "\tmovfw {GEN4H}", "\tbsf {STATUS},6", "\tmovwf {EEADRH}",
            "\tcall c@read", "\tskpnz", "\tgoto i@nt"});
  if (timed) b.Add("\tsetc");
  b.Add("\tcall ch@snd");
  if (timed) b.AddAll({"\tskpc", "\tgoto i@nt"});
  b.AddAll({"\tincf {GEN4},f", "\tskpnz", "\tincf {GEN4H},f", "\tincfsz CSTR@CT,f", "\tgoto c@stroutlp",
            "\tgoto i@nt"});
}

void ReadAdc(LibraryBuild& b) {
  b.Add("ADIN_STIME=" + Num(ADIN_STIME));
  b.Add("ADIN_TAD=" + Num(ADIN_TAD));
  b.Add("ADIN_RES=" + Num(ADIN_RES));
  // Channel into ADCON0 bits 3-5 with the clock select and the enable bit.
  b.AddAll({"rd@ad", "\tmovwf {PP3}", "\trlf {PP3},f", "\trlf {PP3},f", "\trlf {PP3},w", "\tandlw 56"});
  b.Add("\tiorlw " + Num(static_cast<int64_t>(ADIN_TAD) * 64 + 1));
  b.AddFilled("\tmovwf {ADCON0}");
  if (ADIN_STIME > 255) {
    b.Add("\tmovlw " + Num(ADIN_STIME >> 8));
    b.AddFilled("\tmovwf\t{PP0H}");
    b.Add("\tmovlw " + Num(ADIN_STIME & 255));
    b.Add("\tcall dlus@w");
  } else {
    b.Add("\tmovlw\t" + Num(ADIN_STIME));
    b.Add("\tcall dl@us");
  }
  b.AddFilled("\tbsf {ADCON0},2");
  AddWaitWhileSet(b, "\tbtfsc {ADCON0},2");
  if (ADIN_RES > 8) {
    b.AddAll({"\tmovfw {ADRESH}", "\tmovwf {PP7H}", "\tbsf {STATUS},5"});
    b.Add("\tmovfw " + Num(b.Address("ADRESL") & 127u));
    b.AddFilled("\tbcf {STATUS},5");
  } else {
    b.AddAll({"\tclrf {PP7H}", "\tmovfw {ADRES}"});
  }
  b.AddAll({"\tmovwf {PP7}", "\tgoto i@nt"});
}

// One SOUND note; each pass lasts 50 us at every crystal: 49 cycles of
// work (every branch alike) and a wait of the rest, counted down in W.
void Sound(LibraryBuild& b) {
  b.AddAll({"noise \tmovwf {PP1H}", "\tmovfw {GEN}", "\tmovwf {FSR}", "\tcomf {GENH},w", "\tbsf {FSR},7",
            "\tandwf {INDF},f", "\tbcf {FSR},7", "\ttstf {PP1H}", "\tbz i@nt", "\tmovlw 240", "\tmovwf {PP2H}",
            "n@lp \tmovfw {PP1}", "\tiorlw 128", "\tmovwf {PP2}", "n@lp1 \tmovlw 240", "\tdecf {PP2H},f", "\tskpnz",
            "\tmovwf {PP2H}", "\tskpnz", "\tdecf {PP1H},f", "\tskpnz", "\treturn"});
  int wait = SoundPassCycles() - 49;
  while (wait >= 4) {
    // 4 cycles a count.
    const int count = std::min(wait / 4, 255);
    b.Add("\tmovlw " + Num(count));
    b.AddAll({"\taddlw 255", "\tskpz", "\tgoto $ - 2"});
    wait -= 4 * count;
  }
  for (; wait >= 2; wait -= 2) b.Add("\tgoto $ + 1");
  if (wait == 1) b.Add("\tnop");
  b.AddAll({"\tcall rndm", "\tclrw", "\tbtfsc {PP0},0", "\tmovfw {GENH}", "\tbtfss {PP1},7", "\tmovfw {GENH}",
            "\ttstf {PP1}", "\tskpnz", "\tclrw", "\tincfsz {PP2},f", "\tgoto $ + 3", "\txorwf {INDF},f",
            "\tgoto n@lp", "\tgoto $ + 1", "{WDT}", "\tgoto n@lp1"});
}

void Clear(LibraryBuild& b) {
  if (DeviceInfo.RamBanks > 2) b.AddFilled("cl@rh\tbsf {STATUS},IRP");
  if (WATCHDOG) b.Add("\tclrwdt");
  b.AddAll({"cl@r\tclrf {INDF}", "\tincf {FSR},F", "\taddlw 255", "\tskpz", "\tgoto $ - 4", "\tgoto i@nt"});
}

}  // namespace

const SpecialBodies& SpecialBodies14() {
  static const SpecialBodies bodies = [] {
    SpecialBodies all = {
        {"find@address", FindAddress}, {"ee_rd", EepromRead}, {"ee_wr", EepromWrite}, {"c@write", CodeWrite},
        {"c@strout", CodeStringOut},
        {"rd@ad", ReadAdc},            {"noise", Sound},      {"cl@rh", Clear},
    };
    AddTextSpecialBodies(all);
    AddSerialSpecialBodies(all);
    AddTimingSpecialBodies(all);
    AddDeviceSpecialBodies(all);
    return all;
  }();
  return bodies;
}
