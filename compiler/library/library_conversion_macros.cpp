// The type-conversion macros (<source>_<destination>) and the return macros
// of the BASIC dialect's macros. They reach their operands only through the
// register macros, so one text serves every core whose file defines those.
#include <array>
#include <utility>
#include <string>
#include <vector>

#include "compiler/library/library_text.h"

namespace {

// One assembler macro as text: the header line carries its name and parameters, the body its lines
// in order, without the closing endm, which AddConversionMacros appends. Body lines need their
// leading tab, since text in the first column is read as a label.
struct MacroText {
  const char* header;
  std::vector<const char*> body;  // lines before "\tendm"
};

// Bit copies across banks carry the value in the carry (byte and word
// sources) or in DC (bit sources) while the bank changes.
const std::vector<MacroText>& ConversionMacros() {
  // The mask 65408 (FF80h) drops the low seven address bits, so equal results mean one bank: 20h
  // and 7Fh both give 0, A0h gives 128. Only across banks is the bit parked in a flag. Conditional
  // writes use plain bsf and bcf after the bank is chosen, because a skip passes over a single
  // instruction and a macro there could expand to several. Neither instruction changes Z, C or DC,
  // so the second skip still sees the first one's flag. A long is three bytes, low byte first:
  // num_long with 65536 puts 1 in longout+2 and clears the other two.
  static const std::vector<MacroText> macros = {
      {"wreg_byte macro byteout", {"\tmov@wf byteout"}},
      {"wreg_bit macro varout,bitout",
       {"\ts@b varout", "\tandlw 1", "\tskpnz", "\tbcf varout,bitout", "\tskpz", "\tbsf varout,bitout"}},
      {"wreg_word macro wordout", {"\tmov@wf wordout", "\tclr@f wordout+1"}},
      {"wreg_long macro longout", {"\tclr@f longout+2", "\tclr@f longout+1", "\tmov@wf longout"}},
      {"byte_wreg macro bytein", {"\tmov@fw bytein"}},
      {"num_wreg macro numin", {"\tmovlw low numin"}},
      {"num_byte macro numin,byteout",
       {"\tif(low numin==0)", "\tclr@f byteout", "\telse", "\tmovlw low numin", "\tmov@wf byteout",
        "\tendif"}},
      {"num_bit macro numin,varout,bitout",
       {"\tif((numin&1)==1)", "\tbs@f varout,bitout", "\telse", "\tbc@f varout,bitout", "\tendif"}},
      {"num_word macro numin,wordout",
       {"\tif(low numin==0)", "\tclr@f wordout", "\telse", "\tmovlw low numin", "\tmov@wf wordout",
        "\tendif", "\tif(high numin==0)", "\tclr@f wordout+1", "\telse", "\tmovlw high numin",
        "\tmov@wf wordout+1", "\tendif"}},
      {"num_long macro numin,longout",
       {"\tif(((numin >> 16) & 255) == 0)", "\tclr@f longout+2", "\telse", "\tmovlw ((numin >> 16) & 255)",
        "\tmov@wf longout+2", "\tendif", "\tif(((numin >> 8) & 255) == 0)", "\tclr@f longout+1", "\telse",
        "\tmovlw ((numin >> 8) & 255)", "\tmov@wf longout+1", "\tendif", "\tif((numin & 255) == 0)",
        "\tclr@f longout", "\telse", "\tmovlw (numin & 255)", "\tmov@wf longout", "\tendif"}},
      {"bit_wreg macro varin,bitin", {"\tclrw", "\tbtf@sc varin,bitin", "\tmovlw 1"}},
      {"bit_byte macro varin,bitin,byteout",
       {"\tclrw", "\tbtf@sc varin,bitin", "\tmovlw 1", "\tmov@wf byteout"}},
      {"bit_bit macro varin,bitin,varout,bitout",
       {"\tif((varin&65408)==(varout&65408))", "\ts@b varout", "\tbtf@sc varin,bitin", "\tbsf varout,bitout",
        "\tbtf@ss varin,bitin", "\tbcf varout,bitout", "\telse", "\tclrdc", "\tbtf@sc varin,bitin", "\tsetdc",
        "\ts@b varout", "\tskpndc", "\tbsf varout,bitout", "\tskpdc", "\tbcf varout,bitout", "\tendif"}},
      {"bit_word macro varin,bitin,wordout",
       {"\tclrw", "\tbtf@sc varin,bitin", "\tmovlw 1", "\tmov@wf wordout", "\tclr@f wordout+1"}},
      {"bit_long macro varin,bitin,longout", {"\tbit_wreg varin,bitin", "\twreg_long longout"}},
      {"word_wreg macro wordin", {"\tmov@fw wordin"}},
      {"word_byte macro wordin,byteout", {"\tmov@fw wordin", "\tmov@wf byteout"}},
      {"word_bit macro wordin,varout,bitout",
       {"\tif((wordin&65408)==(varout&65408))", "\tbtf@sc wordin,0", "\tbsf varout,bitout", "\tbtf@ss wordin,0",
        "\tbcf varout,bitout", "\telse", "\trrf@w wordin", "\ts@b varout", "\tskpnc", "\tbsf varout,bitout",
        "\tskpc", "\tbcf varout,bitout", "\tendif"}},
      {"word_word macro wordin,wordout",
       {"\tmov@fw wordin+1", "\tmov@wf wordout+1", "\tmov@fw wordin", "\tmov@wf wordout"}},
      {"word_long macro wordin,longout",
       {"\tclr@f longout+2", "\tmov@fw wordin+1", "\tmov@wf longout+1", "\tmov@fw wordin", "\tmov@wf longout"}},
      {"byte_byte macro bytein,byteout", {"\tmov@fw bytein", "\tmov@wf byteout"}},
      {"byte_word macro bytein,wordout", {"\tclr@f wordout+1", "\tmov@fw bytein", "\tmov@wf wordout"}},
      {"byte_long macro bytein,longout",
       {"\tclr@f longout+2", "\tclr@f longout+1", "\tmov@fw bytein", "\tmov@wf longout"}},
      {"byte_bit macro bytein,varout,bitout",
       {"\tif((bytein&65408)==(varout&65408))", "\tbtf@sc bytein,0", "\tbsf varout,bitout", "\tbtf@ss bytein,0",
        "\tbcf varout,bitout", "\telse", "\trrf@w bytein", "\ts@b varout", "\tskpnc", "\tbsf varout,bitout",
        "\tskpc", "\tbcf varout,bitout", "\tendif"}},
      {"long_wreg macro longin", {"\tbyte_wreg longin"}},
      {"long_byte macro longin,byteout", {"\tbyte_byte longin,byteout"}},
      {"long_word macro longin,wordout", {"\tbyte_byte longin+1,wordout+1", "\tbyte_byte longin,wordout"}},
      {"long_long macro longin,longout",
       {"\tbyte_byte longin+2,longout+2", "\tbyte_byte longin+1,longout+1", "\tbyte_byte longin,longout"}},
      {"long_bit macro longin,varout,bitout", {"\tbyte_bit longin,varout,bitout"}},
  };
  return macros;
}

// A macro that hands a function's result to the caller's variable. The header fixes the source's
// type; each test pairs a value of return_type with the conversion that suits that destination.
// The conversion lines name the header's parameters, so the two must agree.
struct ReturnMacro {
  const char* header;
  // (return_type, conversion line) in the order written
  std::vector<std::pair<int, const char*>> tests;
};

// The return_type values are 0 for a byte, 1 for a word, 2 for a bit and 5 for a long, as the
// conversions beside them show. They differ within a macro, so at most one test holds and the
// order of the tests does not affect the result. Only the bit conversions also need return_bitnum.
const std::vector<ReturnMacro>& ReturnMacros() {
  static const std::vector<ReturnMacro> macros = {
      {"return_wreg macro",
       {{0, "\twreg_byte return_var"}, {1, "\twreg_word return_var"}, {5, "\twreg_long return_var"},
        {2, "\twreg_bit return_var,return_bitnum"}}},
      {"return_byte macro bytein",
       {{0, "\tbyte_byte bytein,return_var"}, {1, "\tbyte_word bytein,return_var"},
        {5, "\tbyte_long bytein,return_var"}, {2, "\tbyte_bit bytein,return_var,return_bitnum"}}},
      {"return_word macro wordin",
       {{0, "\tword_byte wordin,return_var"}, {1, "\tword_word wordin,return_var"},
        {5, "\tword_long wordin,return_var"}, {2, "\tword_bit wordin,return_var,return_bitnum"}}},
      {"return_long macro longin",
       {{0, "\tlong_byte longin,return_var"}, {1, "\tlong_word longin,return_var"},
        {2, "\tlong_bit longin,return_var,return_bitnum"}, {5, "\tlong_long longin,return_var"}}},
      {"return_bit macro varin,bitin",
       {{0, "\tbit_byte varin,bitin,return_var"}, {1, "\tbit_word varin,bitin,return_var"},
        {5, "\tbit_long varin,bitin,return_var"}, {2, "\tbit_bit varin,bitin,return_var,return_bitnum"}}},
  };
  return macros;
}

}  // namespace

// Writes each macro as header, body and endm. Some bodies call other conversion macros, as
// bit_long calls bit_wreg and then wreg_long; names in a body are looked up when the macro is
// expanded, so the table's order is free as long as the whole set precedes its first use.
void AddConversionMacros(LibraryBuild& b) {
  for (const MacroText& m : ConversionMacros()) {
    b.Add(m.header);
    for (const char* line : m.body) b.Add(line);
    b.Add("\tendm");
  }
}

// Turns the tests into conditional assembly, so the choice costs no instructions at run time. With
// return_type 5, return_word leaves just word_long wordin,return_var, which copies two bytes and
// clears the third. The conversion macros must be defined before one of these is expanded.
void AddReturnMacros(LibraryBuild& b) {
  for (const ReturnMacro& m : ReturnMacros()) {
    b.Add(m.header);
    // Without a return_var the macro expands to nothing, so a result that nobody takes is dropped
    // instead of stopping the assembler at an undefined symbol.
    b.Add("\tifdef return_var");
    for (const auto& [type, line] : m.tests) {
      // Each test is a closed if block of its own, not an else chain; a return_type that matches
      // none of them produces no code.
      b.Add("\tif(return_type==" + Num(type) + ")");
      b.Add(line);
      b.Add("\tendif");
    }
    b.Add("\tendif");
    b.Add("\tendm");
  }
}

// BRSET and BRCLR: jump when the bit is set (clear), through the bit-test
// jump macro, which every core's file defines before these.
void AddBitBranchMacros(LibraryBuild& b) {
  // The first argument of t@g is the bit state that causes the jump, 1 for Brset and 0 for Brclr;
  // the other three pass through unchanged.
  b.AddAll({"Brset\tmacro varin,bitin,dest", "\tt@g 1,varin,bitin,dest", "\tendm", "Brclr\tmacro varin,bitin,dest",
            "\tt@g 0,varin,bitin,dest", "\tendm"});
}
