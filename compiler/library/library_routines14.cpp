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
      // Text on the graphic LCD, entered as print; its font source: see
      // RequestCallees.
      {"gl@txt", &F::glcd_text, kBpf | kBpfh,
       {&F::i_nt, &F::LCD_GETPOS, &F::LCD_PUTBYTE, &F::LCD_STROBE, &F::LCD_SETUP}},
      {"mul@8x8", &F::mul_8x8, kNoMark, {}},
      // The graphic LCD statements and the driver they share with the
      // graphic clear and cursor.
      {"plot@", &F::LCD_PLOT, kNoMark, {&F::LCD_GETBYTE, &F::LCD_GETPOS, &F::LCD_PUTBYTE}},
      {"pixel@", &F::LCD_PIXEL_REQ, kNoMark, {&F::i_nt, &F::LCD_GETBYTE}},
      {"gl@yx", &F::LCD_GETBYTE, kNoMark, {&F::LCD_GETPOS, &F::LCD_STROBE, &F::c_bt}},
      {"rd@byte", &F::LCD_READBYTE, kNoMark, {&F::i_nt, &F::LCD_GETPOS, &F::LCD_STROBE}},
      {"lcd@wr", &F::LCD_PUTBYTE, kNoMark, {&F::i_nt, &F::LCD_STROBE}},
      {"gl@pos", &F::LCD_GETPOS, kNoMark, {&F::LCD_SETUP, &F::LCD_CHECK_PAGE, &F::LCD_STROBE}},
      {"setup@lcd", &F::LCD_SETUP, kNoMark, {}},
      {"check@page", &F::LCD_CHECK_PAGE, kNoMark, {}},
      {"tg@l", &F::LCD_STROBE, kNoMark, {}},
      {"but@n", &F::but_n, kNoMark, {&F::i_nt, &F::dl_ms}},
      {"hbusinb", &F::hbusinb, kBpf, {&F::hbusin2}},
      {"hbusin2", &F::hbusin2, kBpf, {&F::hbusout2, &F::i_nt}},
      {"hbusoutb", &F::hbusoutb, kNoMark, {&F::hbusout2}},
      {"hbusout2", &F::hbusout2, kBpf, {&F::hbus_strt, &F::hbus_restrt, &F::i_nt}},
      {"hbus@strt", &F::hbus_strt, kNoMark, {&F::i_nt}},
      {"hbus@restrt", &F::hbus_restrt, kNoMark, {&F::i_nt}},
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
      {"noise", &F::noise, kNoMark, {&F::i_nt, &F::rndm}},
      {"cl@rh", &F::cl_rh, kNoMark, {&F::i_nt}},
      {"rndm", &F::rndm, kNoMark, {&F::i_nt}},
      {"sh@in8", &F::sh_in8, kNoMark, {&F::i_nt, &F::r_bs, &F::b_sht}},
      {"sh@ot8", &F::sh_ot8, kNoMark, {&F::i_nt, &F::b_hi, &F::b_lo, &F::r_bs, &F::b_sht}},
      {"b@sht", &F::b_sht, kNoMark, {}},  // dl@us: see RequestCallees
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

// Bodies whose text is the same on the 14- and 16-bit cores. Comparisons:
// b entries widen byte operands, relation entries load the relation code
// (1 >, 2 =, 4 <, or their unions) for the common test t@st.
RoutineBodies SharedBodies() {
  return {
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
      {"max@b", {"max@b\tclrf {PP0H}"}},
      {"max@w", {"max@w\tclrf {PP1H}"}},
      {"ma@x", {"ma@x\tcall t@lt"}},
      {"min@b", {"min@b\tclrf {PP0H}"}},
      {"min@w", {"min@w\tclrf {PP1H}"}},
      {"mi@n", {"mi@n\tcall t@gt"}},
      {"n@gt", {"n@gt\tcomf {PP0},f", "\tcomf {PP0H},f"}},
  };
}

// Routine bodies as line templates: {NAME} is the address of a work variable
// or register, {WDT} the watchdog line. Relative jumps count instruction
// words; the two-word branches bc, bnc, bz and bnz count from their second.
RoutineBodies TableBodies14() {
  return {
      // The common test of the comparisons.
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
       // A remainder shifted past 16 bits (a divisor above 32767) exceeds the
       // divisor whatever the borrow says: the block after the exit then
       // subtracts and sets the quotient bit.
       {"d@vd\tclrf {PP2H}", "\tclrf {PP2}", "d@vd2\tmovlw 16", "\tmovwf {PP3}", "\trlf {PP0H},w",
        "\trlf {PP2},f", "\trlf {PP2H},f", "\tmovfw {PP1}", "\tbtfsc {STATUS},0", "\tgoto $ + 21",
        "\tsubwf {PP2},f", "\tmovfw {PP1H}", "\tskpc", "\tincfsz {PP1H},w", "\tsubwf {PP2H},f", "\tbc $ + 8",
        "\tmovfw {PP1}", "\taddwf {PP2},f", "\tmovfw {PP1H}", "\tskpnc", "\tincfsz {PP1H},w", "\taddwf {PP2H},f",
        "\tclrc", "\trlf {PP0},f", "\trlf {PP0H},f", "\tdecfsz {PP3},f", "\tgoto $ - 23", "\tmovfw {PP0}",
        "\tgoto i@nt", "\tsubwf {PP2},f", "\tmovfw {PP1H}", "\tskpc", "\tincfsz {PP1H},w", "\tsubwf {PP2H},f",
        "\tbsf {STATUS},0", "\tgoto $ - 12"}},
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
      {"max@min",
       {"max@min skpnz", "\tgoto $ + 5", "\tmovfw {PP1H}", "\tmovwf {PP0H}", "\tmovfw {PP1}", "\tmovwf {PP0}",
        "\tmovfw {PP0}", "\treturn"}},
      // Variable shifts: the one-place shift stands before the entry, which
      // counts W down through the carry.
      {"l@sh", {"\tclrc", "\trlf {PP0},f", "\trlf {PP0H},f", "l@sh\taddlw 255", "\tbc $ - 5", "\tmovfw {PP0}",
                "\tgoto i@nt"}},
      {"r@sh", {"\tclrc", "\trrf {PP0H},f", "\trrf {PP0},f", "r@sh\taddlw 255", "\tbc $ - 5", "\tmovfw {PP0}",
                "\tgoto i@nt"}},
      {"i@pp0", {"i@pp0\tincf {PP0},f", "\tskpnz", "\tincf {PP0H},f", "\treturn"}},
      // Microsecond delay, one cycle-counted body per crystal: the offset
      // absorbs the load, call and overhead, the inner loop takes exactly its
      // step, the tail restores the cycles of the leftover low bits.
      {"dl@us/4",
       {"dl@us\tclrf {PP0H}", "dlus@w\taddlw 232", "\tmovwf {PP0}", "\tcomf {PP0H},f", "\tmovlw 252",
        "\tbnc $ + 4", "\taddwf {PP0},f", "\tbc $ - 2", "\taddwf {PP0},f", "{WDT}", "\tincfsz {PP0H},f",
        "\tgoto $ - 6", "\tbtfsc {PP0},0", "\tgoto $ + 1", "\tbtfss {PP0},1", "\tgoto $ + 3", "{WDT}",
        "\tgoto $ + 1", "\treturn"}},
      {"dl@us/8",
       {"dl@us\tclrf {PP0H}", "dlus@w\taddlw 244", "\tmovwf {PP0}", "\tcomf {PP0H},f", "\tmovlw 254",
        "\tbnc $ + 4", "\taddwf {PP0},f", "\tbc $ - 2", "\taddwf {PP0},f", "{WDT}", "\tincfsz {PP0H},f",
        "\tgoto $ - 6", "{WDT}", "\tbtfsc {PP0},0", "\tgoto $ + 1", "\tbtfsc {PP0},0", "\tgoto $ + 1",
        "\treturn"}},
      {"dl@us/10",
       {"dl@us\tclrf {PP0H}", "dlus@w\taddlw 246", "\tmovwf PP0", "\tcomf PP0H,F", "\tbnc $ + 7",
        "\tmovlw 254", "{WDT}", "\taddwf PP0,F", "\tbc $ - 3", "\taddwf PP0,F", "{WDT}", "\tincfsz PP0H,F",
        "\tgoto $ - 8", "{WDT}", "\tbtfsc PP0,0", "\tgoto $ + 1", "\tbtfsc PP0,0", "\tgoto $ + 1",
        "\treturn"}},
      {"dl@us/12",
       {"dl@us\tclrf {PP0H}", "dlus@w\taddlw 247", "\tmovwf {PP0}", "\tcomf {PP0H},f", "\tbnc $ + 7",
        "\tmovlw 254", "\tgoto $ + 1", "\taddwf {PP0},f", "\tbc $ - 3", "\taddwf {PP0},f", "{WDT}", "\tnop",
        "\tincfsz {PP0H},f", "\tgoto $ - 9", "\tgoto $ + 1", "\tbtfss {PP0},0", "\tgoto $ + 3",
        "\tgoto $ + 1", "\tgoto $ + 1", "\treturn"}},
      {"dl@us/16",
       {"dl@us\tclrf {PP0H}", "dlus@w\taddlw 251", "\tmovwf {PP0}", "\tcomf {PP0H},f", "\tmovlw 255",
        "\tbnc $ + 4", "\taddwf {PP0},f", "\tbc $ - 2", "\taddwf {PP0},f", "{WDT}", "\tincfsz {PP0H},f",
        "\tgoto $ - 6", "{WDT}", "\treturn"}},
      {"dl@us/20",
       {"dl@us\tclrf {PP0H}", "dlus@w\taddlw 252", "\tmovwf {PP0}", "\tcomf {PP0H},f", "\tbnc $ + 7",
        "\tmovlw 255", "{WDT}", "\taddwf {PP0},f", "\tbc $ - 3", "\taddwf {PP0},f", "{WDT}",
        "\tincfsz {PP0H},f", "\tgoto $ - 8", "\treturn"}},
      {"dl@us/24",
       {"dl@us\tclrf {PP0H}", "dlus@w\taddlw 252", "\tmovwf {PP0}", "\tcomf {PP0H},f", "{WDT}", "\tskpc",
        "\tgoto $ + 7", "\tmovlw 255", "\tgoto $ + 1", "\taddwf {PP0},f", "\tskpnc", "\tgoto $ - 3",
        "\taddwf {PP0},f", "{WDT}", "\tgoto $ + 1", "\tincfsz {PP0H},f", "\tgoto $ - 9", "\treturn"}},
      // Millisecond delay: a 16-bit count down, MSLOOP microseconds a pass.
      {"dl@ms",
       {"dl@ms\tclrf {PP1H}", "dly@w\tmovwf {PP1}", "\tmovlw 255", "\taddwf {PP1},f", "\tskpc",
        "\taddwf {PP1H},f", "\tbnc i@nt", "\tmovlw {MSLOOP_H}", "\tmovwf {PP0H}", "\tmovlw {MSLOOP_L}",
        "\tcall dlus@w", "\tgoto $ - 10"}},
      // SLEEP: seconds x 28444 / 65536 watchdog periods at 1:128.
      {"dl@s",
       {"dl@s \tclrf {PP3H}", "dl@sw \tmovwf {PP3}", "\tmovlw 28", "\tmovwf {PP1}", "\tmovlw 111",
        "\tmovwf {PP1H}", "\tcall m@py", "\tmovlw 15", "\tbsf {STATUS},5", "\tiorwf {OPTION_BANKED},f",
        "\tbcf {STATUS},5", "\tmovlw 255", "\tclrwdt", "\tsleep", "\taddwf {PP0},f", "\tskpc",
        "\taddwf {PP0H},f", "\tskpnc", "\tgoto $ - 6", "\tgoto i@nt"}},
      // NAP: one watchdog period with the prescaler of the period number.
      {"sn@ze",
       {"sn@ze\tbsf {STATUS},5", "\tiorlw 248", "\tandwf 1,f", "\tandlw 15", "\tiorwf 1,f", "\tclrwdt",
        "\tsleep", "\tmovlw 15", "\tiorwf 1,f", "\tgoto i@nt"}},
      // Pin numbers: 0-7 PORTB, 8-15 PORTA; the mask through a table kept
      // inside one 256-word block.
      {"c@bt",
       {"c@bt\tmovlw high c@tbl", "\tmovwf {PCLATH}", "\tmovfw {PP4}", "\tandlw 7", "\ts@o 8",
        "c@tbl\tretlw 1", "\tretlw 2", "\tretlw 4", "\tretlw 8", "\tretlw 16", "\tretlw 32", "\tretlw 64",
        "\tretlw 128"}},
      {"c@pin", {"c@pin\tmovwf {PP4}", "\tmovlw PORTB", "\tbtfsc {PP4},3", "\tmovlw PORTA", "\tmovwf {FSR}"}},
      {"p@gen", {"p@gen\tcall c@pin", "\tmovwf {GENH}", "\tmovfw {FSR}", "\tmovwf {GEN}", "\treturn"}},
      {"p@gen2", {"p@gen2\tcall c@pin", "\tmovwf {GEN2H}", "\tmovfw {FSR}", "\tmovwf {GEN2}", "\treturn"}},
      // LOOKUPL and LOOKDOWNL entry: tag 0 a constant, else the address of
      // a byte, word (tag bit 1) or bit (tag bit 7, bit number in bits 0-2)
      // variable; PP0H bit 0 selects banks 2 and 3. A word's second byte is
      // the address of its high byte, which a bank gap may part from the
      // low one; tag bits 2 and 3 select banks 2 and 3 for the two bytes.
      {"l@kl",
       {"l@kl\tiorlw 0", "\tskpnz", "\tgoto i@nt", "\tmovwf {PP4}", "\tmovfw {PP0}", "\tmovwf {FSR}",
        "\tbtfsc {PP4},7", "\tgoto l@klb", "\tbtfsc {PP4},1", "\tgoto l@klw", "\tbtfsc {PP0H},0",
        "\tbsf {STATUS},7", "\tclrf {PP0H}", "\tmovfw {INDF}", "\tmovwf {PP0}", "\tgoto i@nt",
        "l@klb\tbtfsc {PP0H},0", "\tbsf {STATUS},7", "\tclrf {PP0H}", "\tclrf {PP0}", "\tcall c@bt",
        "\tandwf {INDF},w", "\tskpz", "\tincf {PP0},f", "\tgoto i@nt", "l@klw\tbtfsc {PP4},2",
        "\tbsf {STATUS},7", "\tmovfw {INDF}", "\tmovwf {PP0}", "\tmovfw {PP0H}", "\tmovwf {FSR}",
        "\tbcf {STATUS},7", "\tbtfsc {PP4},3", "\tbsf {STATUS},7", "\tmovfw {INDF}", "\tmovwf {PP0H}",
        "\tgoto i@nt"}},
      // Pin level and direction: FSR at the port, W the mask; FSR bit 7
      // reaches the direction register.
      {"t@gl", {"t@gl\tcall c@pin", "\txorwf {INDF},f", "\tgoto out@t"}},
      {"high@n", {"high@n\tcall c@pin"}},
      {"b@hi", {"b@hi\tiorwf {INDF},f", "\tgoto out@t"}},
      {"low@n", {"low@n\tcall c@pin"}},
      {"b@lo", {"b@lo\txorlw 255", "\tandwf {INDF},f", "\tgoto o@bi"}},
      {"input", {"input\tcall c@pin"}},
      {"i@bi", {"i@bi\tbsf {FSR},7", "\tiorwf {INDF},f", "\tgoto i@nt"}},
      {"output", {"output\tcall c@pin"}},
      {"out@t", {"out@t\txorlw 255"}},
      {"o@bi", {"o@bi\tbsf {FSR},7", "\tandwf {INDF},f"}},
      // Digit filter: leading zeros and digits beyond the last GEN4H. A
      // dropped digit returns with the carry set: the callers that send with
      // a time-out read a clear carry as a failed send.
      {"send@it",
       {"send@it\tmovwf {PP0}", "\tdecf {GEN4},f", "\tskpnz", "\tbcf {BPF},3", "\tmovfw {GEN4H}", "\tbz $ + 4",
        "\tSubwf {GEN4},w", "\tskpnc", "\treturn", "\tmovfw {PP0}", "\tskpz", "\tbcf {BPF},3", "\tbtfss {BPF},3",
        "\tgoto d@snd", "\tsetc", "\treturn"}},
      {"mb@strout",
       {"mb@strout movwf {PP2}", "\tclrf {GEN4H}", "mb@stroutlp", "\tmovfw {GEN4}", "\tskpnz", "\tgoto i@nt",
        "\tmovfw {PP2}", "\tmovwf {GEN3H}", "\tmovfw {GEN4H}", "\tcall get@array", "\tskpnz", "\tgoto i@nt",
        "\tcall ch@snd", "\tincf {GEN4H},f", "\tdecf {GEN4},f", "\tgoto mb@stroutlp"}},
      // Byte arrays with a run-time index, through the linear address.
      {"put@array",
       {"put@array", "\tmovwf {PP3}", "\tmovfw {GEN4}", "\tmovwf {PP3H}", "\taddwf {GEN4H},w",
        "\tcall find@address", "\tmovfw {PP3}", "\tmovwf {INDF}", "\tgoto i@nt"}},
      {"get@array",
       {"get@array", "\tmovwf {PP3}", "\tmovfw {GEN3H}", "\tmovwf {PP3H}", "\tmovfw {PP3}", "\taddwf {GEN3H},w",
        "\tcall find@address", "\tmovfw {INDF}", "\tgoto i@nt"}},
      // Code memory through the EEPROM registers (EEPGD selects the flash).
      {"c@read",
       {"c@read", "\tbsf {STATUS},5", "\tbsf {STATUS},6", "\tbsf {EECON1},EEPGD", "\tbsf {EECON1},RD",
        "\tgoto $ + 1", "\tbcf {STATUS},5", "\tmovfw {EEDAT}", "\tgoto i@nt"}},
      // The 16-bit shift register x^16 + x^5 + x^3 + x^2 + 1.
      {"rndm",
       {"rndm \tmovfw {PP0H}", "\tiorwf {PP0},w", "\tskpnz", "\tincf {PP0},f", "\tmovlw 128", "\tbtfsc {PP0},4",
        "\txorwf {PP0H},f", "\tbtfsc {PP0},2", "\txorwf {PP0H},f", "\tbtfsc {PP0},1", "\txorwf {PP0H},f",
        "\trlf {PP0H},w", "\trlf {PP0},f", "\trlf {PP0H},f", "\tmovfw {PP0}", "\tgoto i@nt"}},
      // Functions: DIG, REV, ABS, DCD, NCD, SQR.
      {"dig",
       {"dig\taddlw 1", "\tmovwf {PP3H}", "\tmovlw 10", "d@b\tmovwf {PP1}", "\tclrf {PP1H}", "\tcall d@vd",
        "\tdecfsz {PP3H},f", "\tgoto $ - 2", "\tmovfw {PP2}", "\tgoto i@nt"}},
      // REV: W bits rotated out of PP0:PP0H into PP1:PP1H. Zeros enter at
      // the top, so a count above 16 moves the reversed word up and clears
      // the bits below it, as reversing that many bits of the word does.
      {"r@bs",
       {"r@bs\tclrf {PP1}", "\tclrf {PP1H}", "\tgoto $ + 6", "\tclrc", "\trrf {PP0H},f", "\trrf {PP0},f",
        "\trlf {PP1},f", "\trlf {PP1H},f", "\taddlw 255", "\tskpnc", "\tgoto $ - 7", "\tmovfw {PP1H}",
        "\tmovwf {PP0H}", "\tmovfw {PP1}", "\tmovwf {PP0}", "\tgoto i@nt"}},
      {"ab@s", {"ab@s\tmovwf {PP0H}"}},
      {"abs@w", {"abs@w\tmovwf {PP0}", "abs@p\tbtfsc {PP0H},7", "\tcall n@gt", "\tmovfw {PP0}", "\tgoto i@nt"}},
      {"dc@d",
       {"dc@d\tmovwf {PP4}", "\tcall c@bt", "\tclrf {PP0}", "\tclrf {PP0H}", "\tbtfss {PP4},3", "\tmovwf {PP0}",
        "\tbtfsc {PP4},3", "\tmovwf {PP0H}", "\tmovfw {PP0}", "\tgoto i@nt"}},
      {"nc@d", {"nc@d\tclrf {PP0H}"}},
      {"ncd@w",
       {"ncd@w\tmovwf {PP0}", "ncd@p\tmovlw 17", "\taddlw (256 -1)", "\trlf {PP0},f", "\trlf {PP0H},f", "\tskpc",
        "\tgoto $ - 4", "\tmovwf {PP0}", "\tgoto i@nt"}},
      {"sq@r", {"sq@r\tclrf {PP0H}"}},
      {"sqr@w",
       {"sqr@w\tmovwf {PP0}", "sqr@p\tclrf {PP1}", "\tclrf {PP1H}", "\tclrf {PP2}", "\tclrf {PP2H}",
        "{WDT_OR_NOTHING}", "\tmovlw 8", "\tmovwf {PP3}", "\tsetc", "\trlf {PP1},f", "\trlf {PP1H},f",
        "\trlf {PP0},f", "\trlf {PP0H},f", "\trlf {PP2},f", "\trlf {PP2H},f", "\trlf {PP0},f", "\trlf {PP0H},f",
        "\trlf {PP2},f", "\trlf {PP2H},f", "\tmovfw {PP1}", "\tsubwf {PP2},w", "\tmovfw {PP1H}", "\tskpc",
        "\tincfsz {PP1H},w", "\tsubwf {PP2H},w", "\tskpc", "\tgoto $ + 8", "\tmovwf {PP2H}", "\tmovfw {PP1}",
        "\tsubwf {PP2},f", "\tincf {PP1},f", "\tskpnz", "\tincf {PP1H},f", "\tgoto $ + 5", "\tmovlw 1",
        "\tsubwf {PP1},f", "\tskpc", "\tsubwf {PP1H},f", "\tdecfsz {PP3},f", "\tgoto $ - 31", "\trrf {PP1H},w",
        "\trrf {PP1},w", "\tgoto i@nt"}},
      // Common exit: bank 0 (IRP, RP0, RP1 cleared) and the watchdog.
      {"i@nt", {"i@nt\tbcf {STATUS},7", "\tbcf {STATUS},5", "\tbcf {STATUS},6", "{WDT}", "\treturn"}},
  };
}

const RoutineBodies& Bodies14() {
  static const RoutineBodies bodies = [] {
    RoutineBodies all = TableBodies14();
    AddSharedBodies(all);
    AddSerialBodies(all);
    AddTimingBodies(all);
    AddDeviceBodies(all);
    return all;
  }();
  return bodies;
}

bool IsRequested(const RoutineRow& row) {
  const uint8_t value = LibraryRequestFlags.*(row.flag);
  if (row.flag == &F::m_py) return value == 1;
  // The program's own multiplications call m@py by the 16 x 16 convention:
  // with them the 8 x 8 body, which shares the label, is left out.
  if (row.flag == &F::MULTIPLY8) return value != 0 && LibraryRequestFlags.m_py != 1;
  if (row.flag == &F::print) return value != 0 && LCD_TYPE == 0;
  return value != 0;
}

// The body of a row: the crystal picks the cycle-counted microsecond delay.
std::string BodyKey(const RoutineRow& row) {
  if (row.flag == &F::dl_us) return std::string(row.name) + "/" + Num(XTAL);
  return row.name;
}

// Sets the flags of the routines the row calls, jumps to or falls into.
void RequestCallees(const RoutineRow& row) {
  F& flags = LibraryRequestFlags;
  for (Flag request : row.requests) flags.*request = 1;
  if (row.flag == &F::lcd_cur && LCD_LINES < 3) flags.m_py = 1;
  if (row.flag == &F::glcd_text) {
    if (flags.glcd_font_code) flags.c_read = 1;
    if (flags.glcd_font_bus) flags.busin2 = flags.busout2 = 1;
  }
  // The shift clock waits through dl@us only for a declared pulse width.
  if (row.flag == &F::b_sht && SHIFT_DELAYUS >= 1) flags.dl_us = 1;
}

void WriteRow(LibraryBuild& b, const RoutineRow& row, const RoutineBodies& bodies,
              const SpecialBodies& specials) {
  F& flags = LibraryRequestFlags;
  const std::string key = BodyKey(row);
  const auto special = specials.find(key);
  const auto body = bodies.find(key);
  if (special != specials.end()) {
    special->second(b);
  } else if (body != bodies.end()) {
    for (const char* line : body->second) b.AddFilled(line);
  } else {
    b.missing_routines.push_back(row.name);
  }
  // MAX falls into the shared tail unless the MIN entries stand between.
  if (row.flag == &F::ma_x && (flags.min_b || flags.min_w || flags.mi_n)) b.Add("\tgoto max@min");
  RequestCallees(row);
  if (row.marks & kBpf) b.bpf_in_use = true;
  if (row.marks & kBpfh) b.bpfh_in_use = true;
  if (row.marks & kUsart) b.usart_startup = true;
}

// Requests of routines that come before their caller in the order.
void ApplyHeadPresets() {
  F& flags = LibraryRequestFlags;
  if (flags.dtmf_o) flags.fr_out = flags.sin = 1;
  if (flags.fr_out) flags.sin = 1;
  // The 16-bit core's string routines index the array through FSR0 themselves.
  if ((flags.sb_strout || flags.mb_strout) && DeviceInfo.Core != 18) flags.get_array = 1;
  if (flags.c_strout) flags.ch_snd = 1;
  if (flags.cos) flags.sin = 1;
}

void ApplyPresetBefore(const RoutineRow& row) {
  F& flags = LibraryRequestFlags;
  if (row.flag == &F::t_gtb && (flags.min_b || flags.min_w || flags.mi_n)) flags.t_gt = 1;
  if (row.flag == &F::t_ltb && (flags.max_b || flags.max_w || flags.ma_x)) flags.t_lt = 1;
  if (row.flag == &F::c_bt && flags.dc_d) flags.c_bt = 1;
}

}  // namespace

void ResolveRoutineRequests() {
  ApplyHeadPresets();
  for (const RoutineRow& row : Catalogue()) {
    ApplyPresetBefore(row);
    if (IsRequested(row)) RequestCallees(row);
  }
}

void AddRoutineSection(LibraryBuild& b, const RoutineBodies& bodies, const SpecialBodies& specials) {
  ApplyHeadPresets();
  // The cosine entry falls into sin, the first block; without a sine body
  // it would fall into whatever routine came next.
  if (LibraryRequestFlags.cos && bodies.count("sin") != 0) b.Add("cos\taddlw 64");
  for (const RoutineRow& row : Catalogue()) {
    // The character dispatcher jumps to rsout@ in every file.
    if (row.flag == &F::rsout) b.Add("rsout@");
    ApplyPresetBefore(row);
    if (!IsRequested(row)) continue;
    b.routine = row.name;
    WriteRow(b, row, bodies, specials);
  }
  b.routine.clear();
}

void AddRoutines14(LibraryBuild& b) { AddRoutineSection(b, Bodies14(), SpecialBodies14()); }

void AddSharedBodies(RoutineBodies& bodies) {
  const RoutineBodies shared = SharedBodies();
  bodies.insert(shared.begin(), shared.end());
}
