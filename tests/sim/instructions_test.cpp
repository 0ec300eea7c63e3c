// Every core's instructions on a few values each: results, flags, banking,
// paging, skips and cycle counts. The rows are assembled by the real
// assembler, so the decode tables are held against its encoders too.
// Devices: 1QP16 (12-bit, four banks and pages), 1QC03 (14-bit, four banks
// and pages), 1QD04 (16-bit).
#include <gtest/gtest.h>

#include "tests/sim/snippet.h"

using simtest::Row;

namespace {

// Runs the rows of one core on one device. A row gives a title, the source to assemble, the
// registers and flags set beforehand, those compared afterwards, and the cycles the snippet takes.
// Numeric names such as 0x10 are data addresses.
void RunRows(const std::string& device, const std::vector<Row>& rows) {
  // EXPECT_TRUE rather than ASSERT_TRUE, so a failing row does not hide the results of the rows
  // behind it.
  for (const Row& row : rows) EXPECT_TRUE(simtest::RunRow(device, row));
}

}  // namespace

// Addition sets C and DC on a carry out of bit 7 and bit 3: 0x0F + 0xF1 = 0x100 stores 0x00 and
// sets both, plus Z. Subtraction takes W from the file and uses C as "no borrow": 5 - 3 gives 2
// with C = 1, 3 - 5 gives 0xFE with C = 0. The rotates pass through C, so 0x81 with C = 0 turns
// left into 0x02 with C = 1.
TEST(Instructions12, ArithmeticLogicAndFlags) {
  // Several rows start a flag at the opposite of the expected value, so that an operation which
  // forgot to write it would fail: addwf to W begins with C = 1 and must end with 0. Others preset
  // a flag that has to survive, such as C across decf. In the literal chain W goes 0xF0, 0x30,
  // 0x31, 0x0C.
  RunRows("1QP16", {
      {"addwf: carry, digit carry, zero", "addwf 0x10,f", {{"W", 0x0F}, {"0x10", 0xF1}},
       {{"0x10", 0x00}, {"W", 0x0F}, {"C", 1}, {"DC", 1}, {"Z", 1}}, 1},
      {"addwf to W", "addwf 0x10,w", {{"W", 0x22}, {"0x10", 0x11}, {"C", 1}},
       {{"W", 0x33}, {"0x10", 0x11}, {"C", 0}, {"DC", 0}, {"Z", 0}}, 1},
      {"subwf: no borrow", "subwf 0x10,w", {{"W", 3}, {"0x10", 5}}, {{"W", 2}, {"C", 1}, {"DC", 1}, {"Z", 0}}, 1},
      {"subwf: borrow", "subwf 0x10,f", {{"W", 5}, {"0x10", 3}}, {{"0x10", 0xFE}, {"C", 0}, {"DC", 0}}, 1},
      {"decf: wraps, carry untouched", "decf 0x10,f", {{"0x10", 0}, {"C", 1}, {"Z", 1}},
       {{"0x10", 0xFF}, {"Z", 0}, {"C", 1}}, 1},
      {"incf to W", "incf 0x10,w", {{"0x10", 0xFF}}, {{"W", 0}, {"0x10", 0xFF}, {"Z", 1}, {"C", 0}}, 1},
      {"rlf through carry", "rlf 0x10,f", {{"0x10", 0x81}, {"C", 0}, {"Z", 1}}, {{"0x10", 0x02}, {"C", 1}, {"Z", 1}}, 1},
      {"rrf through carry", "rrf 0x10,f", {{"0x10", 0x01}, {"C", 1}}, {{"0x10", 0x80}, {"C", 1}}, 1},
      {"andlw, iorlw, xorlw", "andlw 0x3C\niorlw 0x01\nxorlw 0x3D", {{"W", 0xF0}}, {{"W", 0x0C}, {"Z", 0}}, 3},
      {"comf, swapf", "comf 0x10,f\nswapf 0x10,f", {{"0x10", 0x0F}}, {{"0x10", 0x0F}, {"Z", 0}}, 2},
      {"clrf, clrw, movwf", "movwf 0x11\nclrf 0x10\nclrw", {{"W", 7}, {"0x10", 9}},
       {{"0x11", 7}, {"0x10", 0}, {"W", 0}, {"Z", 1}}, 3},
      {"movf sets Z only", "movf 0x10,f", {{"0x10", 0}, {"C", 1}}, {{"Z", 1}, {"C", 1}}, 1},
      {"FSR bits above the banks read as 1", "clrf 4\nmovf 4,w", {}, {{"W", 0x80}}, 2},
  });
}

// A taken skip costs one extra cycle, the same as running the one-word movlw behind it, so both
// outcomes take 2 cycles and W tells them apart. For banking, FSR = 0x20 turns file address 0x10
// into 0x30, while with FSR = 0x60 address 0x0A still means 0x0A, because offsets below 0x10
// belong to bank 0.
TEST(Instructions12, SkipsBanksPagesAndCalls) {
  // In the call row sub lies at 0x210, since a call on this core can only reach addresses with bit
  // 8 clear. PA0 is still set after the return, so bcf 3,5 has to come before goto stop or the
  // jump would stay in the upper page. The cycles are bsf 1, call 2, retlw 2, bcf 1, goto 2,
  // together 8. In the addwf PCL row the counter already points at the next word, so W = 1 passes
  // over movlw 7.
  RunRows("1QP16", {
      {"decfsz skips on zero", "decfsz 0x10,f\nmovlw 1", {{"0x10", 1}, {"W", 0}}, {{"0x10", 0}, {"W", 0}}, 2},
      {"incfsz does not skip", "incfsz 0x10,f\nmovlw 1", {{"0x10", 1}}, {{"0x10", 2}, {"W", 1}}, 2},
      {"btfss skips on a set bit", "btfss 0x10,3\nmovlw 1", {{"0x10", 8}, {"W", 0}}, {{"W", 0}}, 2},
      {"btfsc runs on a set bit", "btfsc 0x10,3\nmovlw 1", {{"0x10", 8}}, {{"W", 1}}, 2},
      {"bsf, bcf", "bsf 0x10,7\nbcf 0x10,0", {{"0x10", 0x01}}, {{"0x10", 0x80}}, 2},
      {"FSR bits 5-6 select the bank", "movlw 0x20\nmovwf 4\nmovlw 0x66\nmovwf 0x10", {},
       {{"0x30", 0x66}, {"0x10", 0}}, 4},
      {"low 16 addresses of every bank are bank 0's", "movlw 0x60\nmovwf 4\nmovlw 0x5A\nmovwf 0x0A", {},
       {{"0x0A", 0x5A}}, 4},
      {"indirect through FSR", "movlw 0x3F\nmovwf 4\nmovlw 0x11\nmovwf 0\nmovf 0,w", {}, {{"0x3F", 0x11}, {"W", 0x11}}, 5},
      {"goto takes PA0 for bit 9", "bsf 3,5\ngoto stop\norg 0x205\nstop", {}, {}, 3},
      {"call reaches the page PA selects and returns", "bsf 3,5\ncall sub\nbcf 3,5\ngoto stop\nstop\nnop\norg 0x210\nsub:\nretlw 9",
       {}, {{"W", 9}, {"depth", 0}}, 8},
      {"PCL write clears bit 8", "org 0x100\nstart\nmovlw 5\nmovwf 2\norg 5\nstop", {}, {}, 3},
      {"addwf PCL jumps over words", "movlw 1\naddwf 2,f\nmovlw 7\nmovlw 8", {{"W", 0}}, {{"W", 8}}, 4},
      {"TRIS loads the port direction", "movlw 0xF0\ntris 6", {}, {{"TRISB", 0xF0}}, 2},
      {"OPTION loads OPTION", "movlw 0x07\noption", {}, {{"OPTION", 0x07}}, 2},
  });
}

// These rows use file address 0x20, not the 0x10 of the 12-bit rows. sublw takes W from the
// literal: 0x10 - 1 = 0x0F has no borrow overall, so C = 1, but the low digit borrows, so DC = 0.
// Equal operands give 0 with C, DC and Z all set. incf from 0xFF wraps to 0 and sets Z without
// touching C or DC, unlike the same row on the 16-bit core.
TEST(Instructions14, ArithmeticLogicAndFlags) {
  // The clrf 3 row clears STATUS itself: C goes to 0, Z still ends as 1 because the flag result is
  // applied over the written byte, and TO and PD stay 1 because a program cannot write them.
  RunRows("1QC03", {
      {"addwf: carry, digit carry, zero", "addwf 0x20,f", {{"W", 0x0F}, {"0x20", 0xF1}},
       {{"0x20", 0x00}, {"C", 1}, {"DC", 1}, {"Z", 1}}, 1},
      {"addwf to W", "addwf 0x20,w", {{"W", 0x22}, {"0x20", 0x11}, {"C", 1}, {"Z", 1}},
       {{"W", 0x33}, {"0x20", 0x11}, {"C", 0}, {"DC", 0}, {"Z", 0}}, 1},
      {"subwf: borrow", "subwf 0x20,f", {{"W", 5}, {"0x20", 3}}, {{"0x20", 0xFE}, {"C", 0}, {"DC", 0}, {"Z", 0}}, 1},
      {"subwf: equal", "subwf 0x20,w", {{"W", 3}, {"0x20", 3}}, {{"W", 0}, {"C", 1}, {"DC", 1}, {"Z", 1}}, 1},
      {"sublw: borrow from the low digit", "sublw 0x10", {{"W", 1}}, {{"W", 0x0F}, {"C", 1}, {"DC", 0}, {"Z", 0}}, 1},
      {"addlw wraps", "addlw 0x01", {{"W", 0xFF}}, {{"W", 0}, {"C", 1}, {"DC", 1}, {"Z", 1}}, 1},
      {"andlw leaves carry", "andlw 0x0F", {{"W", 0xF0}, {"C", 1}}, {{"W", 0}, {"Z", 1}, {"C", 1}}, 1},
      {"iorwf, xorlw", "iorwf 0x20,w\nxorlw 0xFF", {{"W", 0x0F}, {"0x20", 0xF0}}, {{"W", 0}, {"Z", 1}}, 2},
      {"comf", "comf 0x20,f", {{"0x20", 0xFF}}, {{"0x20", 0}, {"Z", 1}}, 1},
      {"incf sets only Z", "incf 0x20,f", {{"0x20", 0xFF}, {"C", 0}}, {{"0x20", 0}, {"Z", 1}, {"C", 0}, {"DC", 0}}, 1},
      {"decf to W", "decf 0x20,w", {{"0x20", 1}}, {{"W", 0}, {"0x20", 1}, {"Z", 1}}, 1},
      {"rlf keeps Z", "rlf 0x20,f", {{"0x20", 0x81}, {"C", 0}, {"Z", 1}}, {{"0x20", 0x02}, {"C", 1}, {"Z", 1}}, 1},
      {"rrf", "rrf 0x20,f", {{"0x20", 0x01}, {"C", 1}}, {{"0x20", 0x80}, {"C", 1}}, 1},
      {"swapf", "swapf 0x20,f", {{"0x20", 0x12}}, {{"0x20", 0x21}}, 1},
      {"movf to itself tests", "movf 0x20,f", {{"0x20", 0}}, {{"0x20", 0}, {"Z", 1}}, 1},
      {"movwf leaves flags", "movwf 0x20", {{"W", 0x55}, {"Z", 1}}, {{"0x20", 0x55}, {"Z", 1}}, 1},
      {"clrf, clrw", "clrf 0x20\nclrw", {{"W", 5}, {"0x20", 5}}, {{"0x20", 0}, {"W", 0}, {"Z", 1}}, 2},
      {"flags win over a write to STATUS", "clrf 3", {{"C", 1}}, {{"C", 0}, {"Z", 1}, {"TO", 1}, {"PD", 1}}, 1},
  });
}

// The row with bsf 0x0A,3 before a goto checks that page setup and jump are not skipped as a pair:
// the bsf is passed over, PCLATH stays 0 and the goto still runs, for 2 + 2 cycles. STATUS reads
// 0x19 in the bank 1 row from TO (0x10), PD (0x08) and C (0x01). An indirect address takes its low
// eight bits from FSR and the ninth from IRP, so 0x10 with IRP set is 0x110.
TEST(Instructions14, SkipsBanksPagesAndCalls) {
  // A goto carries 11 address bits and takes the top two from PCLATH bits 3-4: PCLATH = 0x08 adds
  // 0x800 to 0x123 and lands on 0x923. A write to PCL carries only 8 bits, so PCLATH must supply
  // five, and 0x09 with 0x23 reaches the same place. Moving either org means changing the PCLATH
  // literal too.
  RunRows("1QC03", {
      {"incfsz skips on zero", "incfsz 0x20,f\nmovlw 1", {{"0x20", 0xFF}, {"W", 0}}, {{"0x20", 0}, {"W", 0}}, 2},
      {"incfsz does not skip", "incfsz 0x20,f\nmovlw 1", {{"0x20", 1}}, {{"0x20", 2}, {"W", 1}}, 2},
      {"decfsz to W skips", "decfsz 0x20,w\nmovlw 7", {{"0x20", 1}, {"W", 5}}, {{"W", 0}, {"0x20", 1}}, 2},
      {"btfsc runs on a set bit", "btfsc 0x20,3\nmovlw 1", {{"0x20", 8}}, {{"W", 1}}, 2},
      {"btfss skips on a set bit", "btfss 0x20,3\nmovlw 1", {{"0x20", 8}, {"W", 0}}, {{"W", 0}}, 2},
      {"a skip passes over one word only", "btfsc 0x20,0\nbsf 0x0A,3\ngoto stop\nmovlw 1",
       {{"0x20", 0}, {"W", 0}}, {{"PCLATH", 0}, {"W", 0}}, 4},
      {"RP0 selects bank 1", "bsf 3,5\nmovwf 0x20", {{"W", 0x77}}, {{"0xA0", 0x77}, {"0x20", 0}}, 2},
      {"RP1 selects bank 2", "bsf 3,6\nmovwf 0x10", {{"W", 0x12}}, {{"0x110", 0x12}}, 2},
      {"0x70-0x7F shared by all banks", "bsf 3,5\nbsf 3,6\nmovwf 0x70", {{"W", 0x34}}, {{"0x70", 0x34}, {"0xF0", 0x34}}, 3},
      {"STATUS answers in bank 1", "bsf 3,5\nbsf 3,0\nbcf 3,5", {{"C", 0}}, {{"C", 1}, {"STATUS", 0x19}}, 3},
      {"indirect: IRP picks the upper half", "movlw 0x10\nmovwf 4\nbsf 3,7\nmovlw 0x99\nmovwf 0", {},
       {{"0x110", 0x99}, {"0x10", 0}}, 5},
      {"indirect reaches bank 1 without RP0", "movlw 0xA0\nmovwf 4\nmovlw 0x42\nmovwf 0", {}, {{"0xA0", 0x42}}, 4},
      {"INDF through FSR 0 reads 0", "clrf 4\nmovf 0,w", {{"W", 5}}, {{"W", 0}, {"Z", 1}}, 2},
      {"goto takes PCLATH bits 3-4", "movlw 0x08\nmovwf 0x0A\ngoto stop\norg 0x923\nstop", {}, {}, 4},
      {"PCL write takes PCLATH bits 0-4", "movlw 0x09\nmovwf 0x0A\nmovlw 0x23\nmovwf 2\norg 0x923\nstop", {}, {}, 5},
      {"addwf PCL jumps over words", "movlw 2\naddwf 2,f\nmovlw 1\nmovlw 2\nmovlw 3", {}, {{"W", 3}}, 4},
      {"call and return", "call sub\ngoto stop\nsub:\nmovlw 5\nreturn\nstop", {}, {{"W", 5}, {"depth", 0}}, 7},
      {"retlw", "call tab\ngoto stop\ntab:\nretlw 0x42\nstop", {}, {{"W", 0x42}, {"depth", 0}}, 6},
      {"retfie sets GIE", "call sub\ngoto stop\nsub:\nretfie\nstop", {}, {{"INTCON", 0x80}}, 6},
      {"OPTION instruction loads OPTION_REG", "movlw 0x07\noption", {}, {{"OPTION_REG", 0x07}}, 2},
  });
}

// OV reports a signed result that does not fit: 0x7F + 1 = 0x80 sets OV and N but not C, and 0x80
// - 1 = 0x7F sets OV with C = 1. The borrow forms subtract one more when C = 0, so subwfb on 1 and
// 1 gives 0xFF. subfwb swaps the operands and takes the file from W: 5 - 2 = 3.
TEST(Instructions16, ArithmeticLogicAndFlags) {
  // negf of 0x80 gives 0x80 again, as +128 does not fit in a signed byte, hence OV. daw corrects a
  // packed decimal sum: 0x15 + 0x27 = 0x3C, whose low digit is above 9, so 6 is added to make
  // 0x42. The products fill both halves: 0xFF * 0xFF = 0xFE01 puts 0xFE in PRODH and 0x01 in
  // PRODL.
  RunRows("1QD04", {
      {"addwf: overflow into the sign", "addwf 0x20,f", {{"W", 0x01}, {"0x20", 0x7F}},
       {{"0x20", 0x80}, {"C", 0}, {"DC", 1}, {"Z", 0}, {"OV", 1}, {"N", 1}}, 1},
      {"addwfc: carry in, carry out", "addwfc 0x20,w", {{"W", 0xFF}, {"0x20", 0x00}, {"C", 1}},
       {{"W", 0x00}, {"C", 1}, {"DC", 1}, {"Z", 1}, {"OV", 0}, {"N", 0}}, 1},
      {"subwf: signed overflow", "subwf 0x20,f", {{"W", 1}, {"0x20", 0x80}},
       {{"0x20", 0x7F}, {"C", 1}, {"DC", 0}, {"OV", 1}, {"N", 0}}, 1},
      {"subwfb: borrow in", "subwfb 0x20,w", {{"W", 1}, {"0x20", 1}, {"C", 0}},
       {{"W", 0xFF}, {"C", 0}, {"N", 1}, {"Z", 0}}, 1},
      {"subfwb", "subfwb 0x20,f", {{"W", 5}, {"0x20", 2}, {"C", 1}}, {{"0x20", 3}, {"C", 1}, {"N", 0}}, 1},
      {"sublw", "sublw 0x05", {{"W", 6}}, {{"W", 0xFF}, {"C", 0}, {"N", 1}}, 1},
      {"negf of -128", "negf 0x20", {{"0x20", 0x80}}, {{"0x20", 0x80}, {"C", 0}, {"OV", 1}, {"N", 1}, {"Z", 0}}, 1},
      {"negf of 0", "negf 0x20", {{"0x20", 0}}, {{"0x20", 0}, {"C", 1}, {"Z", 1}}, 1},
      {"incf sets every flag", "incf 0x20,f", {{"0x20", 0xFF}}, {{"0x20", 0}, {"C", 1}, {"DC", 1}, {"Z", 1}, {"N", 0}}, 1},
      {"decf: borrow", "decf 0x20,f", {{"0x20", 0}, {"C", 1}}, {{"0x20", 0xFF}, {"C", 0}, {"N", 1}}, 1},
      {"rlcf", "rlcf 0x20,f", {{"0x20", 0x80}, {"C", 0}}, {{"0x20", 0}, {"C", 1}, {"Z", 1}}, 1},
      {"rrcf", "rrcf 0x20,w", {{"0x20", 0x02}, {"C", 1}}, {{"W", 0x81}, {"C", 0}, {"N", 1}}, 1},
      {"rlncf, rrncf leave carry", "rlncf 0x20,f\nrrncf 0x21,f", {{"0x20", 0x81}, {"0x21", 0x01}, {"C", 1}},
       {{"0x20", 0x03}, {"0x21", 0x80}, {"C", 1}, {"N", 1}}, 2},
      {"swapf, comf", "swapf 0x20,f\ncomf 0x20,w", {{"0x20", 0x0F}}, {{"0x20", 0xF0}, {"W", 0x0F}, {"N", 0}}, 2},
      {"movf sets N", "movf 0x20,w", {{"0x20", 0x80}}, {{"W", 0x80}, {"N", 1}, {"Z", 0}}, 1},
      {"andwf, iorwf, xorwf", "andwf 0x20,w\niorwf 0x21,w\nxorwf 0x22,f", {{"W", 0xFF}, {"0x20", 0x0F}, {"0x21", 0x80}, {"0x22", 0x8F}},
       {{"W", 0x8F}, {"0x22", 0}, {"Z", 1}, {"N", 0}}, 3},
      {"clrf, setf", "clrf 0x20\nsetf 0x21", {{"0x20", 5}}, {{"0x20", 0}, {"0x21", 0xFF}, {"Z", 1}}, 2},
      {"movlw, addlw, andlw, iorlw, xorlw", "movlw 0x70\naddlw 0x10\nandlw 0xF0\niorlw 0x01\nxorlw 0x81", {},
       {{"W", 0x00}, {"Z", 1}, {"N", 0}}, 5},
      {"mullw", "mullw 0x10", {{"W", 0x20}}, {{"PRODH", 0x02}, {"PRODL", 0x00}, {"W", 0x20}}, 1},
      {"mulwf", "mulwf 0x20", {{"W", 0xFF}, {"0x20", 0xFF}}, {{"PRODH", 0xFE}, {"PRODL", 0x01}}, 1},
      {"daw", "movlw 0x15\naddlw 0x27\ndaw", {}, {{"W", 0x42}, {"C", 0}}, 3},
      {"btg", "btg 0x20,0\nbtg 0x20,7", {{"0x20", 0x01}}, {{"0x20", 0x80}}, 2},
  });
}

// Skipping a two-word instruction costs 3 cycles instead of 2, so the skipped and the executed
// movff both total 3 and address 0x22 shows which happened. In the goto row the skip takes 3 and
// bra 2, making 5. With BSR = 2, operands 0x10 and 0x90 land at 0x210 and 0x290.
TEST(Instructions16, SkipsBanksBranchesAndTables) {
  // The pointer rows cross a page on purpose: POSTINC1 from 0x1FF writes there and at 0x200 and
  // ends at 0x201, so the low byte must carry into FSR1H. PLUSW0 reads W = 0xFE as -2, giving
  // 0x105 - 2 = 0x103 with FSR0 unchanged. tblrd*+ reads the low byte 0x12 of 0x3412 and then
  // advances, while tblrd+* advances first and gets 0x34.
  RunRows("1QD04", {
      {"cpfseq skips on equal", "cpfseq 0x20\nmovlw 1", {{"W", 7}, {"0x20", 7}}, {{"W", 7}}, 2},
      {"cpfsgt runs when not greater", "cpfsgt 0x20\nmovlw 1", {{"W", 7}, {"0x20", 7}}, {{"W", 1}}, 2},
      {"cpfslt skips when less", "cpfslt 0x20\nmovlw 1", {{"W", 7}, {"0x20", 6}}, {{"W", 7}}, 2},
      {"tstfsz skips on zero", "tstfsz 0x20\nmovlw 1", {{"W", 0}, {"0x20", 0}}, {{"W", 0}}, 2},
      {"dcfsnz skips on non-zero", "dcfsnz 0x20,f\nmovlw 1", {{"W", 0}, {"0x20", 2}}, {{"0x20", 1}, {"W", 0}}, 2},
      {"infsnz runs on zero", "infsnz 0x20,f\nmovlw 1", {{"0x20", 0xFF}}, {{"0x20", 0}, {"W", 1}}, 2},
      {"a skip passes over both words of movff", "btfsc 0x20,0\nmovff 0x21,0x22", {{"0x20", 0}, {"0x21", 9}},
       {{"0x22", 0}}, 3},
      {"movff runs when not skipped", "btfsc 0x20,0\nmovff 0x21,0x22", {{"0x20", 1}, {"0x21", 9}}, {{"0x22", 9}}, 3},
      {"a skip passes over both words of goto", "tstfsz 0x20\ngoto away\nbra stop\naway:\nmovlw 1\nstop",
       {{"0x20", 0}, {"W", 0}}, {{"W", 0}}, 5},
      {"movff between any addresses", "movff 0x20,0x321", {{"0x20", 0x5A}}, {{"0x321", 0x5A}}, 2},
      {"BSR selects the bank", "movlb 2\nmovwf 0x10,1\nmovwf 0x90", {{"W", 0x3C}},
       {{"0x210", 0x3C}, {"0x290", 0x3C}, {"BSR", 2}, {"0x10", 0}}, 3},
      {"the access bank reaches the registers", "movlw 3\nmovwf 0xFE0", {}, {{"BSR", 3}}, 2},
      {"lfsr and INDF0", "lfsr 0,0x123\nmovlw 0x44\nmovwf 0xFEF", {}, {{"0x123", 0x44}, {"FSR0H", 1}, {"FSR0L", 0x23}}, 4},
      {"POSTINC1", "lfsr 1,0x1FF\nmovwf 0xFE6\nmovwf 0xFE6", {{"W", 0x66}},
       {{"0x1FF", 0x66}, {"0x200", 0x66}, {"FSR1H", 2}, {"FSR1L", 0x01}}, 4},
      {"POSTDEC2 and PREINC2", "lfsr 2,0x100\nmovwf 0xFDD\nmovwf 0xFDC", {{"W", 0x11}},
       {{"0x100", 0x11}, {"0xFF", 0}, {"FSR2L", 0x00}, {"FSR2H", 1}}, 4},
      {"PLUSW0 adds W as signed", "lfsr 0,0x105\nmovlw 0xFE\nmovff 0xFEB,0x20", {{"0x103", 0x77}},
       {{"0x20", 0x77}, {"FSR0L", 0x05}}, 5},
      {"bz taken", "bz stop\nmovlw 1", {{"Z", 1}, {"W", 0}}, {{"W", 0}}, 2},
      {"bnc not taken", "bnc stop\nmovlw 1", {{"C", 1}}, {{"W", 1}}, 2},
      {"bov, bn", "bov over\nmovlw 1\nover:\nbn stop\nmovlw 2", {{"OV", 1}, {"N", 0}, {"W", 0}}, {{"W", 2}}, 4},
      {"rcall, bra and return", "rcall sub\nbra stop\nsub:\nreturn\nstop", {}, {{"depth", 0}}, 6},
      {"call with fast return keeps W", "call sub,1\nbra stop\nsub:\nmovlw 9\nreturn 1\nstop", {{"W", 3}},
       {{"W", 3}, {"depth", 0}}, 7},
      {"retlw", "call tab\nbra stop\ntab:\nretlw 0x42\nstop", {}, {{"W", 0x42}}, 6},
      {"tblrd*+", "tblrd*+\nbra stop\norg 0x100\ndw 0x3412\nstop", {{"TBLPTRH", 1}, {"TBLPTRL", 0}},
       {{"TABLAT", 0x12}, {"TBLPTRL", 1}}, 4},
      {"tblrd+*", "tblrd+*\nbra stop\norg 0x100\ndw 0x3412\nstop", {{"TBLPTRH", 1}, {"TBLPTRL", 0}},
       {{"TABLAT", 0x34}, {"TBLPTRL", 1}}, 4},
      {"PCL write takes PCLATH", "movlw 0\nmovwf 0xFFA\nmovlw 0x40\nmovwf 0xFF9\norg 0x40\nstop", {}, {}, 5},
      {"push, pop", "push\npush\npop", {}, {{"depth", 1}}, 3},
  });
}
