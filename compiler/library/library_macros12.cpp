// The macros of the 12-bit library file. The generated code never selects a
// RAM bank, a code page or a TRIS register itself: it calls these macros.
// The bank in force at assembly time is tracked in P@B (FSR bits 5 and 6),
// the page bits are STATUS bits 5 and 6, and the write-only TRIS and OPTION
// registers are reloaded from their RAM shadows after every store.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text12.h"

namespace {

// The shadows that exist, in the order A, B, C.
struct Shadow {
  const char* tris;
  const char* port;
};

const std::array<Shadow, 3>& AllShadows() {
  static const std::array<Shadow, 3> kAll = {{{"TRISA", "PORTA"}, {"TRISB", "PORTB"}, {"TRISC", "PORTC"}}};
  return kAll;
}

bool ShadowExists(const Shadow& s) {
  const std::string_view name = s.tris;
  if (name == "TRISA") return HasPortA12();
  if (name == "TRISC") return HasPortC12();
  return true;
}

// Fills {TRIS} and {PORT} with the shadow's and port's registers.
void AddForShadow(LibraryBuild& b, const Shadow& s, std::initializer_list<std::string_view> lines) {
  b.values["TRIS"] = Num(b.Address(s.tris));
  b.values["PORT"] = Num(b.Address(s.port));
  for (std::string_view line : lines) b.AddFilled(line);
}

// The bit writes of one S@B arm: for each other bank, the bits that move
// FSR from that bank to this one.
void AddBankArm(LibraryBuild& b, int arm) {
  static const char* const kMoves[4][4] = {
      {nullptr, "\tbcf {FSR},5", "\tbcf {FSR},6", "\tbcf {FSR},5\r\tbcf {FSR},6"},
      {"\tbsf {FSR},5", nullptr, "\tbsf {FSR},5\r\tbcf {FSR},6", "\tbcf {FSR},6"},
      {"\tbsf {FSR},6", "\tbcf {FSR},5\r\tbsf {FSR},6", nullptr, "\tbcf {FSR},5"},
      {"\tbsf {FSR},5\r\tbsf {FSR},6", "\tbsf {FSR},6", "\tbsf {FSR},5", nullptr},
  };
  b.Add("\tif ((v@r & 96) == " + Num(arm * 32) + ")");
  for (int from = 0; from < 4; ++from) {
    if (from == arm) continue;
    b.Add("\tif (P@B == " + Num(from) + ")");
    std::string_view moves = kMoves[arm][from];
    while (!moves.empty()) {
      const std::size_t cr = moves.find('\r');
      b.AddFilled(moves.substr(0, cr));
      moves = cr == std::string_view::npos ? std::string_view() : moves.substr(cr + 1);
    }
    b.Add("\tendif");
  }
  b.Add("P@B = " + Num(arm));
  b.Add("\tendif");
}

void AddBankMacros(LibraryBuild& b) {
  b.Add("S@B macro v@r");
  for (int arm = 0; arm < 4; ++arm) {
    if (arm > 0 && DeviceInfo.ActualBanks < arm) break;
    AddBankArm(b, arm);
  }
  b.Add("\tendm");
  b.AddAll({"R@B macro", "\tif ((P@B & 1) != 0)", "\tbcf {FSR},5", "\tendif", "\tif ((P@B & 2) != 0)",
            "\tbcf {FSR},6", "\tendif", "P@B = 0", "\tendm"});
}

// One record per macro, its lines joined by a lone CR.
std::string RegisterMacro(const std::string& name, const std::string& params, const std::string& instruction) {
  const std::string selected = params == "bytein" ? "bytein" : "varin";
  const bool blank = name.starts_with("incfsz") || name.starts_with("decfsz");
  return name + (blank ? " " : "\t") + "macro " + params + "\r\ts@b " + selected + "\r\t" + instruction +
         "\r\tendm";
}

void AddRegisterMacros(LibraryBuild& b) {
  b.Add(RegisterMacro("mov@fw", "bytein", "movf bytein,w"));
  b.Add(RegisterMacro("mov@ff", "bytein", "movf bytein,f"));
  b.Add(RegisterMacro("mov@wf", "bytein", "movwf bytein"));
  b.Add("mov@lf\tmacro numin,byteout\r\tmovlw numin\r\tmov@wf byteout\r\tendm");
  b.Add(RegisterMacro("clr@f", "bytein", "clrf bytein"));
  for (const char* op : {"addwf", "subwf", "incf", "decf", "andwf", "comf", "xorwf", "iorwf", "swapf", "rrf", "rlf"}) {
    for (const char* d : {"f", "w"}) {
      b.Add(RegisterMacro(std::string(op) + "@" + d, "bytein", std::string(op) + " bytein," + d));
    }
  }
  b.Add(RegisterMacro("set@bit", "varin,bitin", "bsf  varin,bitin"));
  b.Add(RegisterMacro("clr@bit", "varin,bitin", "bcf varin,bitin"));
  b.Add(RegisterMacro("btf@sc", "varin,bitin", "btfsc varin,bitin"));
  b.Add(RegisterMacro("btf@ss", "varin,bitin", "btfss varin,bitin"));
  for (const char* op : {"incfsz", "decfsz"}) {
    for (const char* d : {"w", "f"}) {
      b.Add(RegisterMacro(std::string(op) + "@" + d, "bytein", std::string(op) + " bytein," + d));
    }
  }
  b.Add(RegisterMacro("bc@f", "varin,bitin", "bcf varin,bitin"));
  b.Add(RegisterMacro("bs@f", "varin,bitin", "bsf varin,bitin"));
  b.Add("jump\tmacro dest\r\tgoto dest\r\tendm");
}

// The reload groups after a store into a possible shadow: R1 with the value
// still in W, R2 reading it back, R3 reading it back through its bank.
enum class Reload { kNone, kR1, kR2, kR3 };

void AddReload(LibraryBuild& b, Reload group) {
  if (group == Reload::kNone) return;
  const char* out = group == Reload::kR1 ? "byteout" : "varout";
  const std::string read = group == Reload::kR2 ? "\tmovfw varout" : "\tmov@fw varout";
  for (const Shadow& s : AllShadows()) {
    if (!ShadowExists(s)) continue;
    b.Add(std::string("\tif (") + out + " == " + Num(b.Address(s.tris)) + ")");
    if (group != Reload::kR1) b.Add(read);
    b.Add("\ttris " + Num(b.Address(s.port)));
    b.Add("\tendif");
  }
  b.Add(std::string("\tif (") + out + " == " + Num(b.Address("OPTION_REG")) + ")");
  if (group != Reload::kR1) b.Add(read);
  b.Add("\toption");
  b.Add("\tendif");
}

struct ConversionMacro {
  std::initializer_list<std::string_view> lines;
  Reload reload;
};

void AddConversionMacros12(LibraryBuild& b) {
  const ConversionMacro kMacros[] = {
      {{"wreg_byte macro byteout", "\tmov@wf byteout"}, Reload::kR1},
      {{"wreg_bit macro varout,bitout", "\ts@b varout", "\tandlw 1", "\tbtfsc {STATUS},2", "\tbcf varout,bitout",
        "\tbtfss {STATUS},2", "\tbsf varout,bitout"},
       Reload::kR2},
      {{"wreg_word macro wordout", "\tmov@wf wordout", "\tclr@f wordout+1"}, Reload::kNone},
      {{"byte_wreg macro bytein", "\tmov@fw bytein"}, Reload::kNone},
      {{"byte_byte macro bytein,byteout", "\tmov@fw bytein", "\tmov@wf byteout"}, Reload::kR1},
      {{"byte_bit macro bytein,varout,bitout", "\tif ((bytein & 65504) == (varout & 65504))",
        "\tbtf@sc bytein,0", "\tbsf varout,bitout", "\tbtf@ss bytein,0", "\tbcf varout,bitout", "\telse",
        "\trrf@w bytein", "\ts@b varout", "\tbtfsc {STATUS},0", "\tbsf varout,bitout", "\tbtfss {STATUS},0",
        "\tbcf varout,bitout", "\tendif"},
       Reload::kR3},
      {{"byte_word macro bytein,wordout", "\tmov@fw bytein", "\tmov@wf wordout", "\tclr@f wordout+1"},
       Reload::kNone},
      {{"num_wreg macro numin", "\tmovlw low numin"}, Reload::kNone},
      {{"num_byte macro numin,byteout", "\tif ((low numin) == 0)", "\tclr@f byteout",
        "\tif ((byteout == TRISA) | (byteout == TRISB) | (byteout == TRISC) | (byteout == {OPTION_REG}))",
        "\tclrw", "\tendif", "\telse", "\tmovlw low numin", "\tmov@wf byteout", "\tendif"},
       Reload::kR1},
      {{"num_bit macro numin,varout,bitout", "\tif ((numin & 1) == 1)", "\tbs@f varout,bitout", "\telse",
        "\tbc@f varout,bitout", "\tendif"},
       Reload::kR3},
      {{"num_word macro numin,wordout", "\tif ((low numin) == 0)", "\tclr@f wordout", "\telse",
        "\tmovlw low numin", "\tmov@wf wordout", "\tendif", "\tif ((numin >> 8) == 0)", "\tclr@f wordout+1",
        "\telse", "\tmovlw (numin >> 8)", "\tmov@wf wordout+1", "\tendif"},
       Reload::kNone},
      {{"bit_wreg macro varin,bitin", "\tmovlw 0", "\tbtf@sc varin,bitin", "\tmovlw 1"}, Reload::kNone},
      {{"bit_byte macro varin,bitin,byteout", "\tbit_wreg varin,bitin", "\twreg_byte byteout"}, Reload::kNone},
      {{"bit_bit macro varin,bitin,varout,bitout", "\tif ((varin & 65504) == (varout & 65504))", "\ts@b varout",
        "\tbtfsc varin,bitin", "\tbsf varout,bitout", "\tbtfss varin,bitin", "\tbcf varout,bitout", "\telse",
        "\ts@b varin", "\tbcf status,dc", "\tbtfsc varin,bitin", "\tbsf status,dc", "\ts@b varout",
        "\tbtfsc {STATUS},1", "\tbsf varout,bitout", "\tbtfss {STATUS},1", "\tbcf varout,bitout", "\tendif"},
       Reload::kR3},
      {{"bit_word macro varin,bitin,wordout", "\tbit_wreg varin,bitin", "\twreg_word wordout"}, Reload::kNone},
      {{"word_wreg macro wordin", "\tbyte_wreg wordin"}, Reload::kNone},
      {{"word_byte macro wordin,byteout", "\tbyte_byte wordin,byteout"}, Reload::kNone},
      {{"word_bit macro wordin,varout,bitout", "\tbyte_bit wordin,varout,bitout"}, Reload::kNone},
      {{"word_word macro wordin,wordout", "\tbyte_byte wordin,wordout", "\tbyte_byte wordin+1,wordout+1"},
       Reload::kNone},
  };
  for (const ConversionMacro& m : kMacros) {
    for (std::string_view line : m.lines) b.AddFilled(line);
    AddReload(b, m.reload);
    b.Add("\tendm");
  }
}

void AddTrisMacros(LibraryBuild& b) {
  b.Add("tris_wreg_byte macro byteout");
  for (const Shadow& s : AllShadows()) {
    if (!ShadowExists(s)) continue;
    const bool port_c = std::string_view(s.tris) == "TRISC";
    AddForShadow(b, s, {"\tif (byteout == {PORT})", port_c ? "\tS@B  {TRIS}" : "\tS@B {TRIS}", "\tmovwf {TRIS}",
                        "\ttris {PORT}", "\tendif"});
  }
  b.Add("\tendm");
  b.Add("tris_wreg_bit macro varout,bitout");
  for (const Shadow& s : AllShadows()) {
    if (!ShadowExists(s)) continue;
    AddForShadow(b, s, {"\tif (varout == {PORT})", "\tS@B {TRIS}", "\tandlw 1", "\tbtfsc {STATUS},2",
                        "\tbcf {TRIS},bitout", "\tbtfss {STATUS},2", "\tbsf {TRIS},bitout", "\tmovfw {TRIS}",
                        "\ttris {PORT}", "\tendif"});
  }
  b.Add("\tendm");
  b.Add("tris_byte_wreg macro bytein");
  for (const Shadow& s : AllShadows()) {
    if (!ShadowExists(s)) continue;
    AddForShadow(b, s, {"\tif (bytein == {PORT})", "\tS@B {TRIS}", "\tmovfw {TRIS}", "\tendif"});
  }
  b.Add("\tendm");
  b.Add("tris_num_byte macro numin,byteout");
  for (const Shadow& s : AllShadows()) {
    if (!ShadowExists(s)) continue;
    AddForShadow(b, s, {"\tif (byteout == {PORT})", "\tS@B {TRIS}", "\tif (low numin == 0)", "\tclrf {TRIS}",
                        "\tclrw", "\telse", "\tmovlw low numin", "\tmovwf {TRIS}", "\tendif", "\ttris {PORT}",
                        "\tendif"});
  }
  b.Add("\tendm");
  b.Add("tris_num_bit macro numin,varout,bitout");
  for (const Shadow& s : AllShadows()) {
    if (!ShadowExists(s)) continue;
    AddForShadow(b, s, {"\tif (varout == {PORT})", "\tS@B {TRIS}", "\tif ((numin & 1) == 1)",
                        "\tbsf {TRIS},bitout", "\telse", "\tbcf {TRIS},bitout", "\tendif", "\tmovfw {TRIS}",
                        "\ttris {PORT}", "\tendif"});
  }
  b.Add("\tendm");
  b.values.erase("TRIS");
  b.values.erase("PORT");
}

// The page bits for `dest`: bit 5 on devices above 1023 words, bit 6 above
// 2047.
void AddPageBit(LibraryBuild& b, int bit) {
  const char* test = bit == 5 ? "\tif ((dest & 200h) == 0)" : "\tif ((dest & 400h) == 0)";
  b.Add(test);
  b.Add("\tbcf " + Num(b.Address("STATUS")) + "," + Num(bit));
  b.Add("\telse");
  b.Add("\tbsf " + Num(b.Address("STATUS")) + "," + Num(bit));
  b.Add("\tendif");
}

void AddPageBits(LibraryBuild& b) {
  if (DeviceInfo.RomSize > 1023) AddPageBit(b, 5);
  if (DeviceInfo.RomSize > 2047) AddPageBit(b, 6);
}

// The three branches of F@C and F@G: a destination not yet known in the
// first pass (below 1) or ahead gets the full page bits, so both passes
// give one length; one behind in page 0 needs only a clear of STATUS.
void AddFarBranches(LibraryBuild& b) {
  b.Add("\tif (dest < 1)");
  AddPageBits(b);
  b.Add("\telse");
  b.Add("\tif (dest > $)");
  AddPageBits(b);
  b.Add("\telse");
  if (DeviceInfo.RomSize > 1023) {
    b.Add("\tif ((dest & 600h) == 0)");
    b.AddFilled("\tclrf {STATUS}");
    b.Add("\telse");
    AddPageBits(b);
    b.Add("\tendif");
  }
  b.Add("\tendif");
  b.Add("\tendif");
}

void AddJumpMacros(LibraryBuild& b) {
  if (LibraryRequestFlags.s_o) {
    // Adding to PCL clears bit 8 of the program counter on this core: the
    // table must lie in the first half of its page, else it moves to the
    // next page (whose bits the caller has set for the table).
    b.AddAll({"s@o\tmacro zsz", "\tlocal dest", "\tif ((($ + 1) & 256) != 0) || (($ >> 8) != (($ + zsz) >> 8))",
              "\tgoto dest", "\torg (($ + 511) & 65024)", "dest", "\tendif", "\taddwf {PCL},f", "\tendm"});
  }
  b.AddAll({"T@G macro cst,varin,bitin,dest", "\tif ($ == dest)", "\tclrwdt", "\tendif"});
  AddPageBits(b);
  // Outside bank 0 the test result travels in the digit carry across the
  // return to bank 0.
  b.AddAll({"\tif ((varin & 0FFE0h) != 0)", "\tS@B  varin", "\tbcf {STATUS},1", "\tif (cst == 0)",
            "\tbtfss varin,bitin", "\telse", "\tbtfsc varin,bitin", "\tendif", "\tbsf {STATUS},1", "\tR@B",
            "\tbtfsc {STATUS},1", "\telse", "\tR@B", "\tif (cst == 0)", "\tbtfss varin,bitin", "\telse",
            "\tbtfsc varin,bitin", "\tendif", "\tendif", "\tgoto dest", "\tendm"});
  AddBitBranchMacros(b);
  b.Add("F@C macro dest");
  b.Add("\tR@B");
  AddFarBranches(b);
  b.Add("\tcall dest");
  b.Add("\tendm");
  if (LibraryRequestFlags.sgoto) {
    b.Add("sgoto\tmacro dest");
    b.Add("\tif(dest == $)");
    if (WATCHDOG) b.Add("\tclrwdt");
    b.Add("\tgoto dest");
    b.AddAll({"\telse", "\tgoto dest", "\tendif", "\tendm"});
  }
  b.AddAll({"F@G macro dest", "\tif ($ == dest)", "\tclrwdt", "\tendif", "\tR@B"});
  AddFarBranches(b);
  b.Add("\tgoto dest");
  b.Add("\tendm ");
}

// Each GOSUB call site gets a numbered return stub at the top of program
// memory; end@sub counts down the stubs to the one of its call site.
void AddGosubMacro(LibraryBuild& b) {
  const std::string m = Num(DeviceInfo.RomSize);
  b.AddAll({"gosub \tmacro dest", "\tlocal Ret@lab", "P@L = $", "G@C = G@C + 1"});
  b.Add("\tOrg (" + m + " - (G@C * (3 + (" + m + " >> 10))) - 1)");
  b.AddFilled("\tdecfsz {PP4},f");
  b.Add("\tgoto $ - 4 - (" + m + " >> 10)");
  if (DeviceInfo.RomSize > 1023) {
    b.AddAll({"\tif (((Ret@lab) & 200h) == 0)", "\tbcf {STATUS},5", "\telse", "\tbsf {STATUS},5", "\tendif"});
    if (DeviceInfo.RomSize > 2047) {
      b.AddAll({"\tif (((Ret@lab) & 400h) == 0)", "\tbcf {STATUS},6", "\telse", "\tbsf {STATUS},6", "\tendif"});
    }
  }
  b.AddAll({"\tgoto Ret@lab", "\torg P@L", "\tmovlw G@C", "\tF@C go@sub", "\tF@G dest", "Ret@lab", "endm"});
}

void AddReturnMacros12(LibraryBuild& b) {
  struct ReturnMacro {
    const char* head;
    const char* by_type[3];
  };
  static const ReturnMacro kMacros[] = {
      {"return_wreg macro",
       {"\twreg_byte return_var", "\twreg_word return_var", "\twreg_bit return_var,return_bitnum"}},
      {"return_byte macro bytein",
       {"\tbyte_byte bytein,return_var", "\tbyte_word bytein,return_var",
        "\tbyte_bit bytein,return_var,return_bitnum"}},
      {"return_word macro wordin",
       {"\tword_byte wordin,return_var", "\tword_word wordin,return_var",
        "\tword_bit wordin,return_var,return_bitnum"}},
      {"return_bit macro varin,bitin",
       {"\tbit_byte varin,bitin,return_var", "\tbit_word varin,bitin,return_var",
        "\tbit_bit varin,bitin,return_var,return_bitnum"}},
  };
  for (const ReturnMacro& m : kMacros) {
    b.Add(m.head);
    b.Add("\tifdef return_var");
    for (int type = 0; type < 3; ++type) {
      b.Add("\tif(return_type==" + Num(type) + ")");
      b.Add(m.by_type[type]);
      b.Add("\tendif");
    }
    b.Add("\tendif");
    b.Add("\tendm");
  }
}

}  // namespace

bool HasPortA12() { return DeviceInfo.PortCount == 2 || DeviceInfo.PortCount == 3; }
bool HasPortC12() { return DeviceInfo.PortCount == 3; }

void AddMacros12(LibraryBuild& b) {
  AddBankMacros(b);
  AddRegisterMacros(b);
  AddConversionMacros12(b);
  AddTrisMacros(b);
  AddJumpMacros(b);
  AddGosubMacro(b);
  AddReturnMacros12(b);
}
