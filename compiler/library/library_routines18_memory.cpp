// Routine bodies of the 16-bit core's file that reach the data EEPROM, the
// program memory (through the table pointer) and the A/D converter.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text.h"

namespace {

// Waits until the device clears a bit that ends an operation.
void AddWaitWhileSet(LibraryBuild& b, const std::string& label, const std::string& bit_test) {
  if (WATCHDOG) {
    b.Add(label + "\tclrwdt");
    b.AddFilled(bit_test);
  } else {
    b.AddFilled(label + bit_test);
  }
  b.Add("\tbra " + label);
}

bool HasRegister(const char* name) {
  bool found = false;
  LookupTableAddress(name, found);
  return found;
}

// The address in W; ee_rd@w takes it from EEADR (and EEADRH, on a device
// that has one) as the word form of EREAD loads it.
void EepromRead(LibraryBuild& b) {
  if (HasRegister("EEADRH")) {
    b.AddAll({"ee_rd\tmovwf {EEADR}", "\tclrf {EEADRH}", "ee_rd@w"});
  } else {
    b.AddAll({"ee_rd", "ee_rd@w\tmovwf {EEADR}"});
  }
  b.AddAll({"\tbcf {EECON1},EEPGD", "\tbcf {EECON1},CFGS", "\tbsf {EECON1},RD", "\tmovf {EEDATA},w",
            "\tgoto i@nt"});
}

// The byte in W to the address in EEADR; the two EECON2 writes are the
// device's unlock sequence.
void EepromWrite(LibraryBuild& b) {
  b.AddAll({"ee_wr", "ee_wr@w\tmovwf {EEDATA}", "\tbcf {EECON1},EEPGD", "\tbcf {EECON1},CFGS",
            "\tbsf {EECON1},WREN"});
  AddUnlockedWrite(b);
  AddWaitWhileSet(b, "ee_wr1", "\tbtfsc {EECON1},WR");
  b.AddAll({"\tbcf {EECON1},WREN", "\tgoto i@nt"});
}

// W into program memory at the table pointer through the holding register,
// then the pointer moves on a byte.
void CodeWrite(LibraryBuild& b) {
  b.AddAll({"c@write\tmovwf {TABLAT}", "\tclrf {TBLPTRU}", "\ttblwt*", "\tbsf {EECON1},EEPGD",
            "\tbcf {EECON1},CFGS", "\tbsf {EECON1},WREN"});
  AddUnlockedWrite(b, {"\tnop"});
  b.AddAll({"\tbcf {EECON1},WREN", "\tincf {TBLPTRL},f", "\tbtfsc {STATUS},2", "\tincf {TBLPTRH},f",
            "\tgoto i@nt"});
}

// The channel into ADCON0's channel bits (2 to 5 on this core's models)
// with the converter's enable bit; the result is right-justified, so a
// result of 8 bits or fewer is the top of the converter's ten.
void ReadAdc(LibraryBuild& b) {
  b.values["STIME_H"] = Num((ADIN_STIME >> 8) & 255);
  b.values["STIME_L"] = Num(ADIN_STIME & 255);
  b.Add("ADIN_STIME=" + Num(ADIN_STIME));
  b.Add("ADIN_TAD=" + Num(ADIN_TAD));
  b.Add("ADIN_RES=" + Num(ADIN_RES));
  // The sampling time, whatever its size, through the word entry.
  b.AddAll({"rd@ad\tmovwf {PP3}", "\trlncf {PP3},f", "\trlncf {PP3},w", "\tandlw 60", "\tiorlw 1",
            "\tmovwf {ADCON0}", "\tmovlw {STIME_H}", "\tmovwf {PP0H}", "\tmovlw {STIME_L}", "\tcall dlus@w",
            "\tbsf {ADCON0},1"});
  AddWaitWhileSet(b, "rd@ad1", "\tbtfsc {ADCON0},1");
  if (ADIN_RES > 8) {
    b.AddAll({"\tmovff {ADRESH},{PP7H}", "\tmovf {ADRESL},w"});
  } else {
    b.AddAll({"\tmovff {ADRESH},{PP7H}", "\tmovff {ADRESL},{PP7}", "\trrcf {PP7H},f", "\trrcf {PP7},f",
              "\trrcf {PP7H},f", "\trrcf {PP7},f", "\tclrf {PP7H}", "\tmovf {PP7},w"});
  }
  b.AddAll({"\tmovwf {PP7}", "\tgoto i@nt"});
}

}  // namespace

void AddMemoryBodies18(RoutineBodies& bodies, SpecialBodies& specials) {
  const RoutineBodies own = {
      // The byte of program memory at the table pointer, whose low and
      // high bytes the caller loaded; tables lie below 64 Kbytes, so the
      // upper byte is cleared rather than trusted. Z is set for a 0.
      {"c@read", {"c@read", "\tclrf {TBLPTRU}", "\ttblrd*", "\tmovf {TABLAT},w", "\tgoto i@nt"}},
  };
  bodies.insert(own.begin(), own.end());
  specials["ee_rd"] = EepromRead;
  specials["ee_wr"] = EepromWrite;
  specials["c@write"] = CodeWrite;
  specials["rd@ad"] = ReadAdc;
}

// Program memory erase (CERASE) has no place in the fixed order of the
// routines; it stands before them and leaves through the common exit. The
// block of 64 bytes at TBLPTR is erased; C@erase takes the low byte in W.
void AddCodeErase18(LibraryBuild& b) {
  if (!LibraryRequestFlags.CERASE) return;
  b.routine = "c@erase";
  b.AddAll({"c@erase\tmovwf {TBLPTRL}", "c@erase2\tclrf {TBLPTRU}", "\tbsf {EECON1},EEPGD",
            "\tbcf {EECON1},CFGS", "\tbsf {EECON1},WREN", "\tbsf {EECON1},FREE"});
  AddUnlockedWrite(b, {"\tnop"});
  b.AddAll({"\tbcf {EECON1},WREN", "\tgoto i@nt"});
  b.routine.clear();
  LibraryRequestFlags.i_nt = 1;
}
