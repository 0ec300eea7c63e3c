// The 16-bit core's library include file: the radix, the BSR bank macros,
// the 14-bit shorthands the instruction layer writes, far jumps and the
// routines with labels in place of word-counted jumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text.h"
#include "compiler/library/library_writer.h"
#include "tests/compiler/compile_fixture.h"
#include "tests/compiler/library_records.h"

namespace {

using namespace library_records;

class Library18 : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCompilation();
    PassNumber = 4;
    DeviceInfo.DeviceName = "1QD04";
    DeviceInfo.DeviceFound = 1;
    DeviceInfo.Core = 18;
    DeviceInfo.RomSize = 32768;
    DeviceInfo.AccessBankEnd = 127;
    DeviceInfo.BankStart[0] = 0;
    DeviceInfo.BankEnd[0] = 255;
    Add("STATUS", 4056, VariableClass::Register);
    Add("WREG", 4072, VariableClass::Register);
    uint32_t address = 0;
    for (const char* name : {"PP0", "PP0H", "PP1", "PP1H", "PP2", "PP2H", "PP3", "PP3H", "PP6H", "GPR"}) {
      Add(name, address++, VariableClass::System);
    }
  }
  static void Add(const std::string& name, uint32_t address, uint8_t variable_class) {
    VariableEntry& e = AppendVariableEntry();
    e.SourceName = name;
    e.Address = address;
    e.Class = variable_class;
  }
  Lines Build() {
    Lines records;
    std::string error;
    EXPECT_TRUE(BuildLibraryText18(records, error)) << error;
    return records;
  }
};

TEST_F(Library18, HeadSetsDecimalRadixAndIncludesTheDevice) {
  const Lines records = Build();
  ASSERT_GE(records.size(), 7u);
  EXPECT_EQ(records[5], "\tLIST  P = 1QD04 , f = INHX32 , w = 2, x = on, r = DEC");
  EXPECT_EQ(records[6], "\t#include \"P1QD04.ltw\"");
  EXPECT_TRUE(Contains(records, "p@b = 0"));
}

TEST_F(Library18, BankMacrosUseTheBankSelectRegister) {
  const Lines records = Build();
  EXPECT_EQ(Join(Section(records, "s@b\tmacro v@r", "\tendm")),
            Join({"s@b\tmacro v@r", "b@k = 0", "\tif((v@r) > 127)", "\tif((v@r) < 3968)", "b@k = 1", "\tendif",
                  "\tendif", "\tif(b@k != 0)", "\tif(p@b != ((v@r) >> 8))", "\tmovlb ((v@r) >> 8)",
                  "p@b = ((v@r) >> 8)", "\tendif", "\tendif", "\tendm"}));
  EXPECT_EQ(Join(Section(records, "r@b\tmacro", "\tendm")),
            Join({"r@b\tmacro", "\tif(p@b != 0)", "\tmovlb 0", "\tendif", "p@b = 0", "\tendm"}));
  // Every banked form the instruction layer writes on this core is defined.
  for (const char* name : {"mov@fw", "mov@wf", "mov@ff", "clr@f", "set@f", "bt@g", "mul@wf", "tstf@sz",
                           "infsnz@w", "subwfb@w", "cpf@seq", "cpf@sgt", "cpf@slt", "btf@sc", "bs@f", "mov@lf"}) {
    const bool defined = std::any_of(records.begin(), records.end(), [&](const std::string& r) {
      return r.rfind(std::string(name) + "\tmacro ", 0) == 0;
    });
    EXPECT_TRUE(defined) << name;
  }
  EXPECT_TRUE(Contains(records, "rlf@f\tmacro bytein\r\ts@b bytein\r\trlcf bytein,f\r\tendm"));
}

TEST_F(Library18, ShorthandsAndFarJumps) {
  const Lines records = Build();
  EXPECT_TRUE(Contains(records, "skpnz\tmacro\r\tbtfsc 4056,2\r\tendm"));
  EXPECT_TRUE(Contains(records, "clrc\tmacro\r\tbcf 4056,0\r\tendm"));
  EXPECT_TRUE(Contains(records, "clrw\tmacro\r\tclrf 4072\r\tendm"));
  EXPECT_TRUE(Contains(records, "movfw\tmacro bytein\r\tmovf bytein,w\r\tendm"));
  EXPECT_EQ(Join(Section(records, "f@c\tmacro dest", "\tendm")),
            Join({"f@c\tmacro dest", "\tR@B", "\tcall dest", "\tendm"}));
  EXPECT_EQ(Join(Section(records, "f@goto\tmacro dest", "\tendm")),
            Join({"f@goto\tmacro dest", "\tR@B", "\tgoto dest", "\tendm"}));
  EXPECT_TRUE(Contains(records, "t@g\tmacro cst,v@r,bitin,dest"));
  EXPECT_TRUE(Contains(records, "num_word macro numin,wordout"));
  EXPECT_TRUE(Contains(records, "return_bit macro varin,bitin"));
}

TEST_F(Library18, RoutinesAndVectors) {
  HighInterruptLabel = "HIGH_ISR";
  LibraryRequestFlags.d_vd = 1;
  LibraryRequestFlags.t_eb = 1;
  WATCHDOG = 0;
  const Lines records = Build();
  EXPECT_EQ(Join(Section(records, "\tOrg 0", "t@eb clrf 1")),
            Join({"\tOrg 0", "\tgoto Start@", "\tOrg 8", "\tmovlb 0", "\tgoto HIGH_ISR", "int@ret", "\tretfie 1",
                  "t@eb clrf 1"}));
  EXPECT_EQ(Join(Section(records, "t@st movwf 9", "\tgoto i@nt")),
            Join({"t@st movwf 9", "\tmovf 3,w", "\tsubwf 1,w", "\tbnz t@st1", "\tmovf 2,w", "\tsubwf 0,w",
                  "t@st1\tmovlw 4", "\tbtfsc 4056,0", "\tmovlw 1", "\tbtfsc 4056,2", "\tmovlw 2", "\tandwf 9,w",
                  "\tbtfss 4056,2", "\tmovlw 1", "\tgoto i@nt"}));
  EXPECT_TRUE(Contains(records, "\tbra d@vd3"));
  EXPECT_EQ(Join(Section(records, "i@nt\tmovlb 0", "Start@")),
            Join({"i@nt\tmovlb 0", "\tnop", "\treturn", "Start@"}));
  EXPECT_EQ(records.back(), "Start@");
}

// DATA and READ on this core end in the table read routine, which the
// library file must hold for the kit's assembler to resolve the jump.
TEST_F(Library18, TableReadRoutine) {
  LibraryRequestFlags.c_read = 1;
  Add("TBLPTRU", 4088, VariableClass::Register);
  Add("TABLAT", 4085, VariableClass::Register);
  const Lines records = Build();
  EXPECT_EQ(Join(Section(records, "c@read", "\tgoto i@nt")),
            Join({"c@read", "\tclrf 4088", "\ttblrd*", "\tmovf 4085,w", "\tgoto i@nt"}));
}

// Requested routines in the order of the 14-bit file, each once, with the
// routines they call; a pin number's routines share the conversion.
TEST_F(Library18, RoutinesFollowTheCatalogueOrder) {
  Add("PP4", 10, VariableClass::System);
  Add("PP4H", 11, VariableClass::System);
  for (const char* name : {"FSR0L", "FSR0H", "INDF0", "PORTA", "PORTB"}) {
    Add(name, 4000 + static_cast<uint32_t>(VariableCount), VariableClass::Register);
  }
  LibraryRequestFlags.high_n = 1;
  LibraryRequestFlags.c_pin = 1;
  LibraryRequestFlags.t_gl = 1;
  LibraryRequestFlags.ab_s = 1;
  const Lines records = Build();
  std::vector<std::string> labels;
  for (const std::string& r : records) {
    const std::string label = r.substr(0, r.find_first_of("\t "));
    if (!label.empty() && label.find('@') != std::string::npos && label.find('=') == std::string::npos &&
        r.find("macro") == std::string::npos && label != "p@b" && label != "b@k") {
      labels.push_back(label);
    }
  }
  EXPECT_EQ(Join(labels), Join({"rsout@", "t@gl", "c@pin", "c@bt", "ab@s", "abs@w", "abs@p", "n@gt", "i@pp0", "high@n",
                                "b@hi", "out@t", "o@bi", "o@lat", "o@b1", "i@nt", "Start@"}));
}

// A requested routine the writer has no body for is noted, first in the
// file's order, and named in the build's failure; the statement is then
// refused instead of leaving an undefined symbol to the assembler.
TEST_F(Library18, UnwrittenRoutineIsNamed) {
  LibraryRequestFlags.rsout = 1;
  LibraryBuild b;
  AddRoutineSection(b, {}, {});
  ASSERT_FALSE(b.missing_routines.empty());
  EXPECT_EQ(b.missing_routines.front(), "rsout");
  EXPECT_EQ(MissingRoutineMessage(b), "The library routine rsout is not available for the device 1QD04");
}

// The microsecond delay's shape follows the crystal; an unsupported crystal
// has none.
TEST_F(Library18, MicrosecondDelayByCrystal) {
  LibraryRequestFlags.dl_us = 1;
  XTAL = 16;
  WATCHDOG = 0;
  EXPECT_EQ(Join(Section(Build(), "dl@us\taddlw 252", "\tbra dl@u2")),
            Join({"dl@us\taddlw 252", "\tmovwf 0", "\tclrf 1", "\tbnc dl@ush", "dl@u2\tmovlw 255", "dl@u3", "\tnop",
                  "\taddwf 0,f", "\tbc dl@u3", "\tdecf 1,f", "\tbnc dl@u4", "\taddwf 0,f", "\taddwf 0,f", "\tnop",
                  "\tnop", "\tnop", "\tbra dl@u3", "dl@u4", "dl@ur\treturn", "dl@ush", "\tbra $ + 2", "\treturn",
                  "dlus@w\taddlw 250", "\tmovwf 0", "\tmovlw 0", "\tsubwfb 1,f", "\tbnc dl@ush", "\tbra $ + 2",
                  "\tnop", "\tbra dl@u2"}));
  XTAL = 3;
  const Lines records = Build();
  const auto delay = [](const std::string& r) { return r.rfind("dl@us", 0) == 0; };
  EXPECT_FALSE(std::any_of(records.begin(), records.end(), delay));
  EXPECT_EQ(LastLibraryBuildMissing().missing_routines, std::vector<std::string>{"dl@us"});
}

// EREAD's word form takes the address from EEADR:EEADRH where the device has
// the high byte; otherwise both entries take it in W.
TEST_F(Library18, EepromReadByAddressRegisters) {
  Add("EEADR", 4009, VariableClass::Register);
  Add("EEDATA", 4008, VariableClass::Register);
  Add("EECON1", 4006, VariableClass::Register);
  LibraryRequestFlags.ee_rd = 1;
  const Lines without = Build();
  EXPECT_EQ(Join(Section(without, "ee_rd", "\tgoto i@nt")),
            Join({"ee_rd", "ee_rd@w\tmovwf 4009", "\tbcf 4006,EEPGD", "\tbcf 4006,CFGS", "\tbsf 4006,RD",
                  "\tmovf 4008,w", "\tgoto i@nt"}));
  Add("EEADRH", 4020, VariableClass::Register);
  const Lines with = Build();
  EXPECT_EQ(Join(Section(with, "ee_rd\tmovwf 4009", "ee_rd@w")),
            Join({"ee_rd\tmovwf 4009", "\tclrf 4020", "ee_rd@w"}));
}

class DataRead18 : public CompileFixture {};

TEST_F(DataRead18, DataAndReadAssembleWithTheKitAssembler) {
  UseRealAssembler();
  const int ok = Compile({"DEVICE 1QD04", "DIM AA AS BYTE", "DIM WW AS WORD", "DATA 1, 2, 1000",
                          "READ AA", "READ WW", "RESTORE", "READ AA", "END"});
  const auto report = Read("PROG.TWE");
  std::string joined;
  for (const std::string& line : report) joined += line + "\n";
  EXPECT_EQ(ok, 1) << joined;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "PROG.HEX")) << joined;
}

// Through the compiler: a statement whose routine the 16-bit core lacks is a
// compile error naming the routine; one whose routine it has compiles.
class Refusal18 : public CompileFixture {};

TEST_F(Refusal18, StatementOfAnUnwrittenRoutine) {
  EXPECT_EQ(Compile({"DEVICE 1QD04", "DECLARE XTAL 3", "DIM A AS BYTE", "PAUSEUS A", "END"}), 0);
  const auto report = Read("PROG.TWE");
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report[0], "ERROR");
  EXPECT_EQ(report[1], "Error at Line [4]\tIn file [PROG.BAS]\t\t*** The library has no microsecond delay for XTAL 3 "
                       "on this core; it has one for XTAL 4, 8, 10, 12, 16, 20 and 24! ***");
  EXPECT_EQ(Compile({"DEVICE 1QD04", "DIM A AS BYTE", "A = ABS A", "PAUSEUS A", "END"}), 1);
}

}  // namespace
