// Instruction lines assembled end to end: (processor, instruction) -> words.
#include <gtest/gtest.h>

#include "asm_test_support.h"

namespace {

// One instruction and the code it must give. The test builds a three-line source around it,
// assembles that on its own and compares the program words from word 0 upward.
struct InstructionCase {
  const char* processor;
  const char* text;
  // Program words in address order. A line that expands to several instructions lists them all,
  // since the word after the last one must be unused.
  std::vector<uint32_t> words;
};

// Some rows show more than plain encoding. movlw -1 keeps the low eight bits, 0xFF. In bc $ + 8
// the goto is the second word, so $ is 1 there and the target is 9. lgoto 0x805 sets bit 3 and
// clears bit 4 of register 0x0A, then jumps with the low 11 bits, 0x005. On the 12-bit core lgoto
// 0x605 sets bits 5 and 6 of register 3 and keeps nine bits. The enhanced goto 0x100 holds the
// word address 0x80.
const InstructionCase kCases[] = {
    // 14-bit core (1QG07: 4K words, two pages).
    {"1QG07", "addlw 5", {0x3E05}},
    {"1QG07", "addwf 0x21,f", {0x07A1}},
    {"1QG07", "addwf 0x21,w", {0x0721}},
    {"1QG07", "andlw 0x0F", {0x390F}},
    {"1QG07", "andwf 0x21,1", {0x05A1}},
    {"1QG07", "bcf 0x21,3", {0x11A1}},
    {"1QG07", "bsf 0x21,7", {0x17A1}},
    {"1QG07", "btfsc 3,2", {0x1903}},
    {"1QG07", "btfss 3,0", {0x1C03}},
    {"1QG07", "call 0x123", {0x2123}},
    {"1QG07", "clrf 0x21", {0x01A1}},
    {"1QG07", "clrw", {0x0103}},
    {"1QG07", "clrwdt", {0x0064}},
    {"1QG07", "comf 0x21,0", {0x0921}},
    {"1QG07", "decf 0x21,1", {0x03A1}},
    {"1QG07", "decfsz 0x21,1", {0x0BA1}},
    {"1QG07", "goto 0x7FF", {0x2FFF}},
    {"1QG07", "incf 0x21,0", {0x0A21}},
    {"1QG07", "incfsz 0x21,1", {0x0FA1}},
    {"1QG07", "iorlw 0x80", {0x3880}},
    {"1QG07", "iorwf 0x21,0", {0x0421}},
    {"1QG07", "movf 0x21,0", {0x0821}},
    {"1QG07", "movlw 0xFF", {0x30FF}},
    {"1QG07", "movlw -1", {0x30FF}},
    {"1QG07", "movwf 0x21", {0x00A1}},
    {"1QG07", "nop", {0x0000}},
    {"1QG07", "option", {0x0062}},
    {"1QG07", "retfie", {0x0009}},
    {"1QG07", "retlw 'A'", {0x3441}},
    // A comma inside a character operand belongs to the operand.
    {"1QG07", "movlw ','", {0x302C}},
    {"1QG07", "xorlw \",\"", {0x3A2C}},
    {"1QG07", "return", {0x0008}},
    {"1QG07", "rlf 0x21,1", {0x0DA1}},
    {"1QG07", "rrf 0x21,0", {0x0C21}},
    {"1QG07", "sleep", {0x0063}},
    {"1QG07", "sublw 1", {0x3C01}},
    {"1QG07", "subwf 0x21,1", {0x02A1}},
    {"1QG07", "swapf 0x21,1", {0x0EA1}},
    {"1QG07", "tris 6", {0x0066}},
    {"1QG07", "xorlw 0xAA", {0x3AAA}},
    {"1QG07", "xorwf 0x21,0", {0x0621}},
    {"1QG07", "clrc", {0x1003}},
    {"1QG07", "setc", {0x1403}},
    {"1QG07", "skpz", {0x1D03}},
    {"1QG07", "skpnz", {0x1903}},
    {"1QG07", "movfw 0x21", {0x0821}},
    {"1QG07", "tstf 0x21", {0x08A1}},
    {"1QG07", "negf 0x21,1", {0x09A1, 0x0AA1}},
    {"1QG07", "bz 5", {0x1903, 0x2805}},
    {"1QG07", "bc $ + 8", {0x1803, 0x2809}},
    {"1QG07", "addcf 0x21,1", {0x1803, 0x0AA1}},
    {"1QG07", "lgoto 0x805", {0x158A, 0x120A, 0x2805}},
    {"1QG07", "lcall 0x5", {0x118A, 0x120A, 0x2005}},
    {"1QG07", "halt", {0x0061}},
    {"1QG07", "setlat 2", {0x000E}},
    // 12-bit core (1QP16: 2K words).
    {"1QP16", "addwf 0x11,1", {0x1F1}},
    {"1QP16", "andlw 0x0F", {0xE0F}},
    {"1QP16", "andwf 0x11,0", {0x151}},
    {"1QP16", "bcf 0x11,3", {0x471}},
    {"1QP16", "bsf 0x11,7", {0x5F1}},
    {"1QP16", "btfsc 3,2", {0x643}},
    {"1QP16", "btfss 3,0", {0x703}},
    {"1QP16", "call 0x23", {0x923}},
    {"1QP16", "clrf 0x11", {0x071}},
    {"1QP16", "clrw", {0x040}},
    {"1QP16", "clrwdt", {0x004}},
    {"1QP16", "comf 0x11,1", {0x271}},
    {"1QP16", "decf 0x11,0", {0x0D1}},
    {"1QP16", "decfsz 0x11,1", {0x2F1}},
    {"1QP16", "goto 0x1FF", {0xBFF}},
    {"1QP16", "incf 0x11,1", {0x2B1}},
    {"1QP16", "incfsz 0x11,0", {0x3D1}},
    {"1QP16", "iorlw 0x80", {0xD80}},
    {"1QP16", "iorwf 0x11,1", {0x131}},
    {"1QP16", "movf 0x11,0", {0x211}},
    {"1QP16", "movlw 0xFF", {0xCFF}},
    {"1QP16", "movwf 0x11", {0x031}},
    {"1QP16", "nop", {0x000}},
    {"1QP16", "option", {0x002}},
    {"1QP16", "retlw 3", {0x803}},
    {"1QP16", "rlf 0x11,1", {0x371}},
    {"1QP16", "rrf 0x11,0", {0x311}},
    {"1QP16", "sleep", {0x003}},
    {"1QP16", "subwf 0x11,1", {0x0B1}},
    {"1QP16", "swapf 0x11,1", {0x3B1}},
    {"1QP16", "tris 6", {0x006}},
    {"1QP16", "xorlw 0xAA", {0xFAA}},
    {"1QP16", "xorwf 0x11,0", {0x191}},
    {"1QP16", "return", {0x800}},
    {"1QP16", "skpc", {0x703}},
    {"1QP16", "lgoto 0x605", {0x5A3, 0x5C3, 0xA05}},
    // Enhanced 16-bit core (1QD04, byte-addressed).
    {"1QD04", "movlw 5", {0x0E05}},
    {"1QD04", "nop", {0x0000}},
    {"1QD04", "addwf 0x20,w", {0x2420}},
    {"1QD04", "bsf 0xF81,3", {0x8681}},
    {"1QD04", "goto 0x100", {0xEF80, 0xF000}},
    {"1QD04", "return", {0x0012}},
    {"1QD04", "movff 0x20,0x21", {0xC020, 0xF021}},
    {"1QD04", "tblrd*+", {0x0009}},
};

class InstructionTest : public asmtest::AssemblerFixture {};

// The cases share one test, and the checks are EXPECTs, so a wrong encoding doesn't hide the
// results of the cases after it.
TEST_F(InstructionTest, EncodesEveryCaseInItsCore) {
  for (const InstructionCase& c : kCases) {
    // The LIST line must come first, because an instruction before the processor is chosen is an
    // error, as the next test shows.
    std::string source = std::string("\tLIST P=") + c.processor + "\r\n\t" + c.text + "\r\n\tEND\r\n";
    asmtest::AsmRun run = Assemble(source, {"/aINHX32", "/e+", "/l-", "/x-", "/w2", "/c-", "/q"});
    // Without this trace a failure would give the word number but not the instruction it belongs
    // to.
    SCOPED_TRACE(std::string(c.processor) + ": " + c.text);
    EXPECT_EQ(run.result, 0);
    // Word() is indexed by program word on the byte-addressed core too: the enhanced goto 0x100 is
    // checked at indexes 0 and 1, not 0 and 2.
    for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(run.Word(static_cast<uint32_t>(i)), c.words[i]) << "word " << i;
    // For bz 5 the words 0 and 1 are compared and word 2 must be unused, which catches an
    // expansion that is too long.
    EXPECT_FALSE(run.Used(static_cast<uint32_t>(c.words.size()))) << "more words than expected";
  }
}

TEST_F(InstructionTest, InstructionBeforeAnyProcessorReportsEachLine) {
  asmtest::AsmRun run = Assemble("\tnop\r\n\tnop\r\n\tEND\r\n");
  std::filesystem::path src = folder_ / "TEST.ASM";
  std::vector<std::string> expected = {
      asmtest::ErrLine(src, "Error[131]   ", 1, "Processor type is undefined"),
      asmtest::ErrLine(src, "Error[131]   ", 2, "Processor type is undefined"),
      asmtest::ErrLine(src, "Error[131]   ", 4, "Processor type is undefined")};
  EXPECT_EQ(run.errors, expected);
  EXPECT_FALSE(run.hexWritten);
  EXPECT_EQ(run.failure, 1);
}

}  // namespace
