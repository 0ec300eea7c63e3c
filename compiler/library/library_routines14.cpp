// The run-time routine section of the 14-bit library file: every routine the
// program asked for, once each, in one fixed order. A routine that calls,
// jumps to or falls into another sets that one's request flag; the callee
// always comes later in the order, so one pass over the table writes all.
#include <map>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text.h"

namespace {

using F = LibraryRequestFlagSet;
using Flag = uint8_t F::*;

enum Marks : unsigned { kNoMark = 0, kBpf = 1, kBpfh = 2, kUsart = 4 };

struct RoutineRow {
  const char* name;  // the request flag's routine label
  Flag flag;
  unsigned marks;
  std::vector<Flag> requests;
};

// The fixed order of the file.
const std::vector<RoutineRow>& Catalogue() {
  static const std::vector<RoutineRow> rows = {
      {"sin", &F::sin, kNoMark, {}},
      {"fr@out", &F::fr_out, kNoMark, {&F::i_nt, &F::sin}},
      {"dtmf@o", &F::dtmf_o, kNoMark, {&F::fr_out, &F::dl_ms}},
      {"put@array", &F::put_array, kNoMark, {&F::i_nt, &F::find_address}},
      {"get@array", &F::get_array, kNoMark, {&F::i_nt, &F::find_address}},
      {"find@address", &F::find_address, kNoMark, {&F::i_nt}},
      {"inkey", &F::inkey, kNoMark, {&F::i_nt}},
      {"t@eb", &F::t_eb, kNoMark, {&F::t_ew}},
      {"t@ew", &F::t_ew, kNoMark, {&F::t_e}},
      {"t@e", &F::t_e, kNoMark, {&F::t_st}},
      {"t@geb", &F::t_geb, kNoMark, {&F::t_gew}},
      {"t@gew", &F::t_gew, kNoMark, {&F::t_ge}},
      {"t@ge", &F::t_ge, kNoMark, {&F::t_st}},
      {"t@gtb", &F::t_gtb, kNoMark, {&F::t_gtw}},
      {"t@gtw", &F::t_gtw, kNoMark, {&F::t_gt}},
      {"t@gt", &F::t_gt, kNoMark, {&F::t_st}},
      {"t@leb", &F::t_leb, kNoMark, {&F::t_lew}},
      {"t@lew", &F::t_lew, kNoMark, {&F::t_le}},
      {"t@le", &F::t_le, kNoMark, {&F::t_st}},
      {"t@ltb", &F::t_ltb, kNoMark, {&F::t_ltw}},
      {"t@ltw", &F::t_ltw, kNoMark, {&F::t_lt}},
      {"t@lt", &F::t_lt, kNoMark, {&F::t_st}},
      {"t@st", &F::t_st, kNoMark, {&F::i_nt}},
      {"c@ntn", &F::c_ntn, kNoMark, {&F::c_nt, &F::c_pin}},
      {"c@nt", &F::c_nt, kNoMark, {&F::i_nt, &F::m_py}},
      {"Glcd@cls", &F::Glcd_cls, kNoMark, {&F::i_nt, &F::LCD_SETUP, &F::LCD_STROBE}},
      {"lcd_cls", &F::lcd_cls, kBpf | kBpfh, {&F::ch_snd, &F::dl_us}},
      {"glcd_cur", &F::glcd_cur, kBpf,
       {&F::i_nt, &F::LCD_SETUP, &F::LCD_CHECK_PAGE, &F::LCD_STROBE, &F::mul_8x8}},
      {"lcd_cur", &F::lcd_cur, kBpf | kBpfh, {&F::ch_snd}},  // m@py: see WriteRow
      {"lcd_crs", &F::lcd_crs, kBpf | kBpfh, {&F::ch_snd}},
      {"out_bin2", &F::out_bin2, kBpfh, {&F::ch_snd, &F::send_it}},
      {"out_hex", &F::out_hex, kBpf | kBpfh, {&F::ch_snd}},
      {"o@dec2b", &F::o_dec2b, kBpfh, {&F::d_vd, &F::ch_snd, &F::send_it}},
      {"send@it", &F::send_it, kNoMark, {}},
      {"sb@strout", &F::sb_strout, kBpfh, {&F::i_nt, &F::ch_snd}},
      {"mb@strout", &F::mb_strout, kBpfh, {&F::get_array, &F::i_nt, &F::ch_snd}},
      {"somb@st", &F::somb_st, kBpfh, {&F::get_array, &F::i_nt, &F::ch_snd}},
      {"rep", &F::rep, kBpfh, {&F::i_nt, &F::ch_snd}},
      {"print", &F::print, kBpf | kBpfh, {&F::ch_snd, &F::i_nt, &F::dl_us}},
      {"mul@8x8", &F::mul_8x8, kNoMark, {}},
      {"but@n", &F::but_n, kNoMark, {&F::i_nt, &F::dl_ms}},
      {"hbusinb", &F::hbusinb, kBpf, {&F::hbusin2}},
      {"hbusin2", &F::hbusin2, kBpf, {&F::hbusout2, &F::i_nt}},
      {"hbusoutb", &F::hbusoutb, kNoMark, {&F::hbusout2}},
      {"hbusout2", &F::hbusout2, kBpf, {&F::hbus_strt, &F::hbus_restrt, &F::i_nt}},
      {"hbus@strt", &F::hbus_strt, kNoMark, {}},
      {"hbus@restrt", &F::hbus_restrt, kNoMark, {}},
      {"businb", &F::businb, kNoMark, {&F::busin2}},
      {"busin2", &F::busin2, kBpf, {&F::i_nt, &F::busout2}},
      {"busoutb", &F::busoutb, kNoMark, {&F::busout2}},
      {"busout2", &F::busout2, kBpf, {&F::i_nt}},
      {"srin@f", &F::srin_f, kNoMark, {&F::b_hi, &F::b_lo, &F::serin}},
      {"srin@ft", &F::srin_ft, kNoMark, {&F::b_hi, &F::b_lo, &F::srin_t}},
      {"srin@t", &F::srin_t, kNoMark, {&F::i_nt, &F::srin_s}},
      {"serin", &F::serin, kNoMark, {&F::srin_s}},
      {"srin@s", &F::srin_s, kNoMark, {&F::srin_sd}},
      {"sro@t", &F::sro_t, kBpfh, {&F::i_nt, &F::sro_gf, &F::sro_x}},
      {"sro@f", &F::sro_f, kBpfh, {&F::sro_gf, &F::sro_x}},
      {"serout", &F::serout, kBpfh, {&F::sro_x}},
      {"sro@x", &F::sro_x, kNoMark, {&F::i_nt, &F::dl_ms, &F::srin_sd}},
      {"sro@gf", &F::sro_gf, kNoMark, {}},
      {"srin@sd", &F::srin_sd, kNoMark, {&F::dl_us, &F::r_sh}},
      {"rsout", &F::rsout, kBpfh, {&F::i_nt, &F::sr_dly, &F::dl_us, &F::ch_snd}},
      {"rsin2", &F::rsin2, kNoMark, {&F::i_nt, &F::rsin_st}},
      {"rsin", &F::rsin, kNoMark, {&F::i_nt, &F::rsin_st}},
      {"rsin@st", &F::rsin_st, kNoMark, {&F::sr_dly}},
      {"sr@dly", &F::sr_dly, kNoMark, {&F::dl_us}},
      {"hrsin2", &F::hrsin2, kNoMark, {&F::i_nt, &F::h_rsin}},
      {"hrsin", &F::hrsin, kNoMark, {&F::h_rsin}},
      {"h@rsin", &F::h_rsin, kUsart, {&F::i_nt}},
      {"hrsout", &F::hrsout, kUsart, {&F::i_nt}},
      {"hs@par", &F::hs_par, kNoMark, {}},
      {"ch@snd", &F::ch_snd, kNoMark, {}},
      {"h@pwm", &F::h_pwm, kNoMark, {&F::d_vd, &F::i_nt, &F::m_py}},
      {"ow@out", &F::ow_out, kNoMark, {&F::i_nt, &F::dl_us}},
      {"ow@in", &F::ow_in, kNoMark, {&F::i_nt, &F::dl_us}},
      {"ow@rst1", &F::ow_rst1, kNoMark, {&F::i_nt, &F::ow_rst}},
      {"ow@rst2", &F::ow_rst2, kNoMark, {&F::i_nt, &F::ow_rst}},
      {"ow@rst", &F::ow_rst, kNoMark, {&F::i_nt, &F::dl_us}},
      {"pwm@n", &F::pwm_n, kNoMark, {&F::pwm, &F::c_pin}},
      {"pwm", &F::pwm, kNoMark, {&F::i_nt, &F::n_gt}},
      {"p@outn", &F::p_outn, kNoMark, {&F::p_out, &F::c_pin}},
      {"p@out", &F::p_out, kNoMark, {&F::i_nt, &F::n_gt}},
      {"p@inn", &F::p_inn, kNoMark, {&F::p_in, &F::c_pin}},
      {"p@in", &F::p_in, kNoMark, {&F::i_nt, &F::fl_st}},
      {"potn", &F::potn, kNoMark, {&F::pot, &F::c_pin}},
      {"pot", &F::pot, kNoMark, {&F::i_nt, &F::b_hi, &F::dl_us}},
      {"rc@inn", &F::rc_inn, kNoMark, {&F::rc_in, &F::c_pin}},
      {"rc@in", &F::rc_in, kNoMark, {&F::fl_st}},
      {"fl@st", &F::fl_st, kNoMark, {}},
      {"ee_rd", &F::ee_rd, kNoMark, {&F::i_nt}},
      {"ee_wr", &F::ee_wr, kNoMark, {&F::i_nt}},
      {"c@strout", &F::c_strout, kBpfh, {&F::c_read, &F::i_nt, &F::ch_snd}},
      {"c@read", &F::c_read, kNoMark, {&F::i_nt}},
      {"c@write", &F::c_write, kNoMark, {&F::i_nt}},
      {"rd@ad", &F::rd_ad, kNoMark, {&F::i_nt, &F::dl_us}},
      {"noise", &F::noise, kNoMark, {&F::i_nt, &F::dl_us, &F::rndm}},
      {"cl@rh", &F::cl_rh, kNoMark, {&F::i_nt}},
      {"rndm", &F::rndm, kNoMark, {&F::i_nt}},
      {"sh@in8", &F::sh_in8, kNoMark, {&F::i_nt, &F::r_bs, &F::b_sht}},
      {"sh@ot8", &F::sh_ot8, kNoMark, {&F::i_nt, &F::b_hi, &F::b_lo, &F::r_bs, &F::b_sht}},
      {"b@sht", &F::b_sht, kNoMark, {&F::dl_us}},
      {"sn@ze", &F::sn_ze, kNoMark, {&F::i_nt}},
      {"dl@s", &F::dl_s, kNoMark, {&F::i_nt, &F::m_py}},
      {"dl@ms", &F::dl_ms, kNoMark, {&F::i_nt, &F::dl_us}},
      {"dl@us", &F::dl_us, kNoMark, {}},
      {"l@kl", &F::l_kl, kNoMark, {&F::c_bt, &F::i_nt}},
      {"p@gen", &F::p_gen, kNoMark, {&F::c_pin}},
      {"p@gen2", &F::p_gen2, kNoMark, {&F::c_pin}},
      {"t@gl", &F::t_gl, kNoMark, {&F::c_pin, &F::out_t}},
      {"c@pin", &F::c_pin, kNoMark, {&F::c_bt}},
      {"c@bt", &F::c_bt, kNoMark, {}},
      {"dig", &F::dig, kNoMark, {&F::d_vd}},
      {"dv@32", &F::dv_32, kNoMark, {&F::dv_32w}},
      {"dv@32w", &F::dv_32w, kNoMark, {&F::d_vd}},
      {"d@vd", &F::d_vd, kNoMark, {&F::i_nt}},
      {"m@py", &F::m_py, kNoMark, {&F::i_nt}},
      {"MULTIPLY8", &F::MULTIPLY8, kNoMark, {&F::i_nt}},
      {"r@bs", &F::r_bs, kNoMark, {&F::i_nt}},
      {"ab@s", &F::ab_s, kNoMark, {&F::abs_w}},
      {"abs@w", &F::abs_w, kNoMark, {&F::i_nt, &F::n_gt}},
      {"dc@d", &F::dc_d, kNoMark, {&F::c_bt, &F::i_nt}},
      {"nc@d", &F::nc_d, kNoMark, {&F::ncd_w}},
      {"ncd@w", &F::ncd_w, kNoMark, {&F::i_nt}},
      {"max@b", &F::max_b, kNoMark, {&F::max_w}},
      {"max@w", &F::max_w, kNoMark, {&F::ma_x}},
      {"ma@x", &F::ma_x, kNoMark, {&F::t_lt, &F::max_min}},
      {"min@b", &F::min_b, kNoMark, {&F::min_w}},
      {"min@w", &F::min_w, kNoMark, {&F::mi_n}},
      {"mi@n", &F::mi_n, kNoMark, {&F::t_gt, &F::max_min}},
      {"max@min", &F::max_min, kNoMark, {}},
      {"sq@r", &F::sq_r, kNoMark, {&F::sqr_w}},
      {"sqr@w", &F::sqr_w, kNoMark, {&F::i_nt}},
      {"l@sh", &F::l_sh, kNoMark, {&F::i_nt}},
      {"r@sh", &F::r_sh, kNoMark, {&F::i_nt}},
      {"n@gt", &F::n_gt, kNoMark, {&F::i_pp0}},
      {"i@pp0", &F::i_pp0, kNoMark, {}},
      {"high@n", &F::high_n, kNoMark, {&F::c_pin, &F::b_hi}},
      {"b@hi", &F::b_hi, kNoMark, {&F::o_bi, &F::out_t}},
      {"low@n", &F::low_n, kNoMark, {&F::c_pin, &F::b_lo}},
      {"b@lo", &F::b_lo, kNoMark, {&F::o_bi}},
      {"input", &F::input, kNoMark, {&F::c_pin, &F::i_bi}},
      {"i@bi", &F::i_bi, kNoMark, {&F::i_nt}},
      {"output", &F::output, kNoMark, {&F::c_pin, &F::out_t}},
      {"out@t", &F::out_t, kNoMark, {&F::o_bi}},
      {"o@bi", &F::o_bi, kNoMark, {&F::i_nt}},
      {"i@nt", &F::i_nt, kNoMark, {}},
  };
  return rows;
}

// Routine bodies as line templates: {NAME} is the address of a work variable
// or register, {WDT} the watchdog line. Relative jumps count instruction
// words; the two-word branches bc, bnc, bz and bnz count from their second.
const RoutineBodies& Bodies14() {
  static const RoutineBodies bodies = {
      // Comparisons: b entries widen byte operands, relation entries load the
      // relation code (1 >, 2 =, 4 <, or their unions) for the common test.
      {"t@eb", {"t@eb clrf {PP0H}"}},
      {"t@ew", {"t@ew clrf {PP1H}"}},
      {"t@e", {"t@e movwf {PP1}", "\tmovlw 2", "\tgoto t@st"}},
      {"t@geb", {"t@geb clrf {PP0H}"}},
      {"t@gew", {"t@gew clrf {PP1H}"}},
      {"t@ge", {"t@ge movwf {PP1}", "\tmovlw 3", "\tgoto t@st"}},
      {"t@gtb", {"t@gtb clrf {PP0H}"}},
      {"t@gtw", {"t@gtw clrf {PP1H}"}},
      {"t@gt", {"t@gt movwf {PP1}", "\tmovlw 1", "\tgoto t@st"}},
      {"t@leb", {"t@leb clrf {PP0H}"}},
      {"t@lew", {"t@lew clrf {PP1H}"}},
      {"t@le", {"t@le movwf {PP1}", "\tmovlw 6", "\tgoto t@st"}},
      {"t@ltb", {"t@ltb clrf {PP0H}"}},
      {"t@ltw", {"t@ltw clrf {PP1H}"}},
      {"t@lt", {"t@lt movwf {PP1}", "\tmovlw 4", "\tgoto t@st"}},
      {"t@st",
       {"t@st movwf {GPR}", "\tmovfw {PP1H}", "\tsubwf {PP0H},w", "\tbnz $ + 3", "\tmovfw {PP1}",
        "\tSubwf {PP0},w", "\tmovlw 4", "\tskpnc", "\tmovlw 1", "\tskpnz", "\tmovlw 2", "\tandwf {GPR},w",
        "\tskpz", "\tmovlw 1", "\tgoto i@nt"}},
      // 32-by-16 divide: swap the words so the high word is the starting
      // remainder, then enter the divide behind its two clears.
      {"dv@32", {"dv@32\tclrf {PP1H}"}},
      {"dv@32w",
       {"dv@32w\tmovwf {PP1}", "dv@32p\tmovfw {PP0}", "\tmovwf {PP3}", "\tmovfw {PP2}", "\tmovwf {PP0}",
        "\tmovfw {PP3}", "\tmovwf {PP2}", "\tmovfw {PP0H}", "\tmovwf {PP3}", "\tmovfw {PP2H}", "\tmovwf {PP0H}",
        "\tmovfw {PP3}", "\tmovwf {PP2H}", "\tgoto $ + 3"}},
      {"d@vd",
       {"d@vd\tclrf {PP2H}", "\tclrf {PP2}", "d@vd2\tmovlw 16", "\tmovwf {PP3}", "\trlf {PP0H},w",
        "\trlf {PP2},f", "\trlf {PP2H},f", "\tmovfw {PP1}", "\tsubwf {PP2},f", "\tmovfw {PP1H}", "\tskpc",
        "\tincfsz {PP1H},w", "\tsubwf {PP2H},f", "\tbc $ + 8", "\tmovfw {PP1}", "\taddwf {PP2},f",
        "\tmovfw {PP1H}", "\tskpnc", "\tincfsz {PP1H},w", "\taddwf {PP2H},f", "\tclrc", "\trlf {PP0},f",
        "\trlf {PP0H},f", "\tdecfsz {PP3},f", "\tgoto $ - 21", "\tmovfw {PP0}", "\tgoto i@nt"}},
      {"m@py",
       {"m@py\tmovlw 16", "\tmovwf {PP6H}", "\tclrf {PP0H}", "\tclrf {PP0}", "\trrf {PP3H},f", "\trrf {PP3},f",
        "\tbnc $ + 7", "\tmovfw {PP1}", "\taddwf {PP0},f", "\tmovfw {PP1H}", "\tskpnc", "\tincfsz {PP1H},w",
        "\taddwf {PP0H},f", "\trrf {PP0H},f", "\trrf {PP0},f", "\trrf {PP2H},f", "\trrf {PP2},f",
        "\tdecfsz {PP6H},f", "\tgoto $ - 15", "\tmovfw {PP2}", "\tgoto i@nt"}},
      // The 8 x 8 multiply names its variables as text after its first line.
      {"MULTIPLY8",
       {"m@py\t movfw {PP3}", "\tclrf PP2", "\tclrf PP6H", "\tbsf PP6H,3", "\trrf PP1,f", "\tSkpnc",
        "\taddwf PP2,f", "\trrf PP2,f", "\trrf PP1,f", "\tdecfsz PP6H,f", "\tgoto $ - 5", "\tMovfw PP1",
        "\tgoto i@nt"}},
      {"max@b", {"max@b\tclrf {PP0H}"}},
      {"max@w", {"max@w\tclrf {PP1H}"}},
      {"ma@x", {"ma@x\tcall t@lt"}},
      {"min@b", {"min@b\tclrf {PP0H}"}},
      {"min@w", {"min@w\tclrf {PP1H}"}},
      {"mi@n", {"mi@n\tcall t@gt"}},
      {"max@min",
       {"max@min skpnz", "\tgoto $ + 5", "\tmovfw {PP1H}", "\tmovwf {PP0H}", "\tmovfw {PP1}", "\tmovwf {PP0}",
        "\tmovfw {PP0}", "\treturn"}},
      // Variable shifts: the one-place shift stands before the entry, which
      // counts W down through the carry.
      {"l@sh", {"\tclrc", "\trlf {PP0},f", "\trlf {PP0H},f", "l@sh\taddlw 255", "\tbc $ - 5", "\tmovfw {PP0}",
                "\tgoto i@nt"}},
      {"r@sh", {"\tclrc", "\trrf {PP0H},f", "\trrf {PP0},f", "r@sh\taddlw 255", "\tbc $ - 5", "\tmovfw {PP0}",
                "\tgoto i@nt"}},
      {"n@gt", {"n@gt\tcomf {PP0},f", "\tcomf {PP0H},f"}},
      {"i@pp0", {"i@pp0\tincf {PP0},f", "\tskpnz", "\tincf {PP0H},f", "\treturn"}},
      // Common exit: bank 0 (IRP, RP0, RP1 cleared) and the watchdog.
      {"i@nt", {"i@nt\tbcf {STATUS},7", "\tbcf {STATUS},5", "\tbcf {STATUS},6", "{WDT}", "\treturn"}},
  };
  return bodies;
}

bool IsRequested(const RoutineRow& row) {
  const uint8_t value = LibraryRequestFlags.*(row.flag);
  if (row.flag == &F::m_py) return value == 1;
  if (row.flag == &F::print) return value != 0 && LCD_TYPE == 0;
  return value != 0;
}

void WriteRow(LibraryBuild& b, const RoutineRow& row, const RoutineBodies& bodies) {
  F& flags = LibraryRequestFlags;
  const auto body = bodies.find(row.name);
  if (body != bodies.end()) {
    for (const char* line : body->second) b.AddFilled(line);
  }
  // MAX falls into the shared tail unless the MIN entries stand between.
  if (row.flag == &F::ma_x && (flags.min_b || flags.min_w || flags.mi_n)) b.Add("\tgoto max@min");
  for (Flag request : row.requests) flags.*request = 1;
  if (row.flag == &F::lcd_cur && LCD_LINES < 3) flags.m_py = 1;
  if (row.marks & kBpf) b.bpf_in_use = true;
  if (row.marks & kBpfh) b.bpfh_in_use = true;
  if (row.marks & kUsart) b.usart_startup = true;
}

// Requests of routines that come before their caller in the order.
void ApplyHeadPresets(LibraryBuild& b) {
  F& flags = LibraryRequestFlags;
  if (flags.dtmf_o) flags.fr_out = flags.sin = 1;
  if (flags.fr_out) flags.sin = 1;
  if (flags.sb_strout || flags.mb_strout) flags.get_array = 1;
  if (flags.c_strout) flags.ch_snd = 1;
  if (flags.cos) {
    flags.sin = 1;
    b.Add("cos\taddlw 64");  // falls into sin, the first block
  }
}

void ApplyPresetBefore(const RoutineRow& row) {
  F& flags = LibraryRequestFlags;
  if (row.flag == &F::t_gtb && (flags.min_b || flags.min_w || flags.mi_n)) flags.t_gt = 1;
  if (row.flag == &F::t_ltb && (flags.max_b || flags.max_w || flags.ma_x)) flags.t_lt = 1;
  if (row.flag == &F::c_bt && flags.dc_d) flags.c_bt = 1;
}

}  // namespace

void AddRoutineSection(LibraryBuild& b, const RoutineBodies& bodies) {
  ApplyHeadPresets(b);
  for (const RoutineRow& row : Catalogue()) {
    // The character dispatcher jumps to rsout@ in every file.
    if (row.flag == &F::rsout) b.Add("rsout@");
    ApplyPresetBefore(row);
    if (IsRequested(row)) WriteRow(b, row, bodies);
  }
}

void AddRoutines14(LibraryBuild& b) { AddRoutineSection(b, Bodies14()); }
