// Object-file runs (/o+): sections, externals and globals, relocations, the
// list file's marks and the .O file itself.
#include <gtest/gtest.h>

#include <tuple>

#include "asm_test_support.h"

namespace {

using asmtest::ReadFile;

// Assembles short sources in object mode and checks the relocatable object file, both as raw bytes
// and through a small reader. The fixture runs the assembler, keeps the listing and passes the
// written bytes to the reader, which turns headers, relocations, line entries and symbols into
// plain structures. One test builds the whole expected file with a byte builder; the others look
// at single sections, relocations or reports. Relocations refer to symbols by their index in the
// symbol table, so the reader keeps that numbering intact.
const std::vector<std::string> kObjectOptions = {"/o+", "/e+", "/l+", "/w0", "/q"};

// Little-endian fields of the .O file.
uint32_t U16(const std::string& f, size_t at) {
  // The casts to an unsigned byte come first because char may be signed: without them 0xF1 would
  // widen to a negative number and spoil the high half. The bytes F1 3F give 0x3FF1.
  return static_cast<uint8_t>(f[at]) | static_cast<uint8_t>(f[at + 1]) << 8;
}
uint32_t U32(const std::string& f, size_t at) { return U16(f, at) | U16(f, at + 2) << 16; }

// What a test reads back of an object file.
struct ObjectImage {
  struct Section {
    std::string name;
    uint32_t address = 0, size = 0, flags = 0;
    std::string data;
    std::vector<std::tuple<uint32_t, uint32_t, int, int>> relocations;  // address, symbol, offset, type
    std::vector<std::tuple<uint32_t, int, uint32_t>> lines;  // .file symbol, line, address
  };
  struct Symbol {
    std::string name;
    uint32_t value = 0;
    int section = 0;
    int storageClass = 0;
    uint32_t aux0 = 0, aux1 = 0;  // the first fields of its auxiliary entry
  };
  std::vector<Section> sections;
  std::vector<Symbol> symbols;  // by index; auxiliary entries are blank
  // A name field is eight bytes. When its first four are zero, the next four are an offset into
  // the string table, counted from the table's own size field. Otherwise the name stands in the
  // field itself, and c_str() cuts it at the zero padding.
  std::string NameAt(const std::string& f, size_t at, size_t strings) const {
    if (U32(f, at) == 0) return std::string(f.c_str() + strings + U32(f, at + 4));
    return std::string(f.substr(at, 8).c_str());
  }
  // Gives the index as relocations and line entries store it, or -1 when the name is absent. When
  // a name occurs more than once, as .file does with an include file, the first one is returned.
  int SymbolIndex(const std::string& name) const {
    for (size_t i = 0; i < symbols.size(); ++i)
      if (symbols[i].name == name) return static_cast<int>(i);
    return -1;
  }
};

// Walks the file by its fixed record sizes: 36 bytes of file and optional header, 40 per section
// header, 12 per relocation, 16 per line entry and 18 per symbol. The string table has no pointer
// of its own; it starts right after the last symbol.
ObjectImage ReadObject(const std::string& f) {
  ObjectImage image;
  const uint32_t count = U16(f, 2), symbolsAt = U32(f, 8), symbolCount = U32(f, 12);
  const size_t strings = symbolsAt + 18 * symbolCount;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t h = 36 + 40 * i;
    ObjectImage::Section s;
    s.name = image.NameAt(f, h, strings);
    s.address = U32(f, h + 8);
    s.size = U32(f, h + 16);
    s.flags = U32(f, h + 36);
    // A zero data pointer means the section stores no bytes, as with uninitialised data, where the
    // size only reserves space.
    if (U32(f, h + 20)) s.data = f.substr(U32(f, h + 20), s.size);
    for (uint32_t r = 0; r < U16(f, h + 32); ++r) {
      const size_t e = U32(f, h + 24) + 12 * r;
      // The offset is a signed 16-bit field: ext - 2 is stored as FFFE and must read back as -2,
      // not 65534.
      s.relocations.emplace_back(U32(f, e), U32(f, e + 4), static_cast<int16_t>(U16(f, e + 8)), U16(f, e + 10));
    }
    for (uint32_t l = 0; l < U16(f, h + 34); ++l) {
      const size_t e = U32(f, h + 28) + 16 * l;
      s.lines.emplace_back(U32(f, e), U16(f, e + 4), U32(f, e + 6));
    }
    image.sections.push_back(s);
  }
  for (uint32_t i = 0; i < symbolCount; ++i) {
    const size_t e = symbolsAt + 18 * i;
    ObjectImage::Symbol s;
    s.name = image.NameAt(f, e, strings);
    s.value = U32(f, e + 8);
    // Section numbers are signed too; -2 marks the debug entries such as .file and .eof.
    s.section = static_cast<int16_t>(U16(f, e + 12));
    s.storageClass = static_cast<uint8_t>(f[e + 16]);
    if (f[e + 17]) s.aux0 = U32(f, e + 18), s.aux1 = U32(f, e + 22);
    image.symbols.push_back(s);
    // Auxiliary entries take up symbol numbers, so each one gets a blank placeholder. The inner
    // loop also advances i, otherwise the outer loop would read an auxiliary entry as a symbol.
    for (int aux = static_cast<uint8_t>(f[e + 17]); aux > 0; --aux, ++i) image.symbols.emplace_back();
  }
  return image;
}

// Builds the expected bytes of a file field by field.
struct Bytes {
  std::string out;
  // Each writer returns the builder, so a record can be written as one chain in field order. Wider
  // values go out low byte first: u16(0x3005) appends 05 30.
  Bytes& u8(uint32_t v) { out += static_cast<char>(v & 0xFF); return *this; }
  Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  Bytes& name(const std::string& n) {  // at most 7 characters, zero padded
    out += n + std::string(8 - n.size(), '\0');
    return *this;
  }
  Bytes& zeros(size_t n) { out += std::string(n, '\0'); return *this; }
  // The two zeros after the name include the section's address, so this helper only fits sections
  // that start at 0.
  Bytes& section(const std::string& n, uint32_t size, uint32_t data, uint32_t relocs, uint32_t lines,
                 uint32_t nrelocs, uint32_t nlines, uint32_t flags) {
    return name(n).u32(0).u32(0).u32(size).u32(data).u32(relocs).u32(lines).u16(nrelocs).u16(nlines).u32(flags);
  }
  Bytes& symbol(const std::string& n, uint32_t value, int section, int storageClass, int aux) {
    return name(n).u32(value).u16(static_cast<uint16_t>(section)).u16(0).u8(storageClass).u8(aux);
  }
};

class ObjectFileTest : public asmtest::AssemblerFixture {
 protected:
  // Leaves the result unchecked, for tests that expect the run to fail.
  asmtest::AsmRun AssembleObject(const std::string& source) { return Assemble(source, kObjectOptions); }
  std::string ObjectBytes() const { return ReadFile(folder_ / "TEST.O"); }
  // Assembles a source that must succeed and reads its object file back;
  // list_ keeps the list file.
  ObjectImage ObjectOf(const std::string& source) {
    asmtest::AsmRun run = AssembleObject(source);
    // EXPECT is used because ASSERT needs a function that returns void; the messages show why a
    // source did not assemble.
    EXPECT_EQ(run.result, 0) << ::testing::PrintToString(run.errors);
    list_ = run.list;
    return ReadObject(ObjectBytes());
  }
  // Looks for fragments of the listing kept by the latest ObjectOf call, so that call has to come
  // first.
  void ExpectListed(std::initializer_list<const char*> lines) const {
    for (const char* line : lines) EXPECT_NE(list_.find(line), std::string::npos) << line;
  }
  std::string list_;
};

const char kSmallProgram[] =
    "\tLIST P=1QJ09\r\n"
    "\tEXTERN ext_fn, ext_var\r\n"
    "\tGLOBAL start\r\n"
    "vars\tUDATA\r\n"
    "count\tRES 1\r\n"
    "\tIDATA\r\n"
    "table\tDB 1, 2\r\n"
    "\tCODE\r\n"
    "start\tmovlw 5\r\n"
    "\tmovwf count\r\n"
    "\tcall ext_fn\r\n"
    "\tgoto start\r\n"
    "\tEND\r\n";

TEST_F(ObjectFileTest, SmallProgramGivesTheObjectFileByteForByte) {
  asmtest::AsmRun run = AssembleObject(kSmallProgram);
  ASSERT_EQ(run.result, 0) << ::testing::PrintToString(run.errors);
  // An object run writes neither the HEX file nor the .COD file, since the addresses are not final
  // yet.
  EXPECT_FALSE(run.hexWritten);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "TEST.COD"));

  const std::string source = (folder_ / "TEST.ASM").string();
  Bytes b;
  // File header and optional header.
  b.u16(0x1234).u16(3).u32(1700000000).u32(266).u32(14).u16(16).u16(0);
  b.u16(0x5678).u16(1).u32(0x2B09).u32(14).u32(8);
  // Section headers: data at 156, relocations at 166, line numbers at 202.
  b.section("vars", 1, 0, 0, 0, 0, 0, 0x80);
  // The offsets follow from the sizes before them: 36 + 3 * 40 = 156 for the first data byte, 2
  // bytes on is 158, 8 more is 166, three relocations of 12 reach 202, and four line entries of 16
  // end at 266, where the file header says the symbols begin.
  b.section(".idata", 2, 156, 0, 0, 0, 0, 0x40);
  b.section(".code", 8, 158, 166, 202, 3, 4, 0x20);
  // Raw data: DB 1, 2 one byte per location; then the four code words.
  b.u8(1).u8(2).u16(0x3005).u16(0x0080).u16(0x2000).u16(0x2800);
  // Relocations: movwf count, call ext_fn, goto start.
  b.u32(2).u32(6).u16(0).u16(10);
  // The first field is a byte offset in the section, so the third word is at 4. The second is a
  // symbol index that counts auxiliary entries: .file takes 0 and 1, which makes ext_fn 2, count 6
  // and start 12.
  b.u32(4).u32(2).u16(0).u16(1);
  b.u32(6).u32(12).u16(0).u16(2);
  // Line numbers: the main source's .file entry, the line, the word address.
  for (uint32_t i = 0; i < 4; ++i) b.u32(0).u16(9 + i).u32(i).u16(0).u32(0);
  // Symbols.
  b.symbol(".file", 0, -2, 103, 1).u32(4).u32(0).zeros(10);
  b.symbol("ext_fn", 0, 0, 2, 0);
  b.symbol("ext_var", 0, 0, 2, 0);
  b.symbol("vars", 0, 1, 109, 1).u32(1).u16(0).u16(0).zeros(10);
  b.symbol("count", 0, 1, 3, 0);
  b.symbol(".idata", 0, 2, 109, 1).u32(2).u16(0).u16(0).zeros(10);
  b.symbol("table", 0, 2, 3, 0);
  // The auxiliary entry repeats the section's size and its numbers of relocations and line
  // entries: 8 bytes, 3 and 4.
  b.symbol(".code", 0, 3, 109, 1).u32(8).u16(3).u16(4).zeros(10);
  b.symbol("start", 0, 3, 2, 0);  // GLOBAL made it global
  b.symbol(".eof", 0, -2, 107, 0);
  // String table: its size, then the source's name.
  b.u32(static_cast<uint32_t>(4 + source.size() + 1));
  // The terminating zero is part of the table, and the size counts itself, the text and that zero.
  // The name therefore starts at offset 4, the value in the auxiliary entry of .file.
  b.out += source + '\0';
  EXPECT_EQ(ObjectBytes(), b.out);
}

TEST_F(ObjectFileTest, ListFileMarksWhatTheLinkerFills) {
  ObjectOf(kSmallProgram);
  // Question marks stand for the digits a relocation will change. movlw 5 has none because its
  // operand is a constant, while call keeps its leading 2 and leaves three digits open.
  ExpectListed({"0000   01 02          00007 table   DB 1, 2", "0000   3005           00009 start   movlw 5",
                "0001   00??           00010         movwf count", "0002   2???           00011         call ext_fn",
                "0003   2???           00012         goto start"});
  EXPECT_EQ(list_.find("MEMORY USAGE MAP"), std::string::npos) << "no memory map in object mode";
}

TEST_F(ObjectFileTest, PackedBytesAreRelocatedAtTheirOwnByte) {
  // The first byte of a pair is the word's high half, at the odd address.
  const ObjectImage o = ObjectOf("\tLIST P=1QJ09\r\n\tEXTERN e\r\n\tCODE\r\n\tDB 1, LOW e, HIGH e\r\n\tEND\r\n");
  const uint32_t e = o.SymbolIndex("e");
  using R = std::tuple<uint32_t, uint32_t, int, int>;
  ASSERT_EQ(o.sections.size(), 1u);
  // The pairs are (1, LOW e) and (HIGH e, 0). LOW e is the second byte of its word and lies at 0;
  // HIGH e is the first byte of the next word and lies at 3. Type 4 takes the low byte of an
  // address, type 3 the high byte.
  EXPECT_EQ(o.sections[0].relocations, (std::vector<R>{R{0, e, 0, 4}, R{3, e, 0, 3}}));
  ExpectListed({"0000   01?? ??00      00004"});
}

TEST_F(ObjectFileTest, BankAndPageSelectionOfExternalsAreLeftToTheLinker) {
  // 1QJ09 has four banks and four pages: two placeholder words each.
  const ObjectImage o = ObjectOf(
      "\tLIST P=1QJ09\r\n\tEXTERN far_fn, far_var\r\n\tCODE\r\n"
      "\tBANKSEL far_var\r\n\tPAGESEL far_fn\r\n\tlcall far_fn\r\n\tBANKSEL 0x1A0\r\n"
      "\tmovlw LOW (far_var + 3)\r\n\tEND\r\n");
  ASSERT_EQ(o.sections.size(), 1u);
  const uint32_t var = o.SymbolIndex("far_var"), fn = o.SymbolIndex("far_fn");
  const std::string words = std::string("\0\0\0\0", 4) + std::string("\0\0\0\0", 4) +
                            std::string("\0\0\0\0\0\x20", 6) + "\x83\x16\x03\x17" + std::string("\0\x30", 2);
  // The lengths are given explicitly because the words contain zero bytes, which would end a plain
  // literal. BANKSEL 0x1A0 has a constant operand, so its two words are already complete and get
  // no relocation.
  EXPECT_EQ(o.sections[0].data, words);
  using R = std::tuple<uint32_t, uint32_t, int, int>;
  // lcall needs two relocations: the page selection at byte 8 and the call itself at byte 12. The
  // last one is at 18 because nine words come before movlw, and its + 3 is kept as the offset.
  EXPECT_EQ(o.sections[0].relocations,
            (std::vector<R>{R{0, var, 0, 6}, R{4, fn, 0, 24}, R{8, fn, 0, 24}, R{12, fn, 0, 1}, R{18, var, 3, 4}}));
  ExpectListed({"0000   ???? ????      00004", "0002   ???? ????      00005", "0004   ???? ???? 2??? 00006",
                "0007   1683 1703      00007", "0009   30??           00008"});
}

TEST_F(ObjectFileTest, BankSelectionPlaceholdersFollowTheCore) {
  struct Row {
    const char* processor;
    // A std::string rather than a C string, since the placeholders are mostly zero bytes and their
    // number is what the rows compare.
    std::string words;
  } rows[] = {
      {"1QP16", std::string("\0\0\0\0", 4)},  // 12-bit: FSR bits 5 and 6
      {"1QJ09", std::string("\0\0\0\0", 4)},  // 14-bit, four banks
      {"1QB02", std::string("\0\0", 2)},      // 14-bit, two banks
      {"1QD04", std::string("\0\x01", 2)},    // enhanced: MOVLB 0
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.processor);
    const ObjectImage o =
        ObjectOf(std::string("\tLIST P=") + row.processor + "\r\n\tEXTERN v\r\n\tCODE\r\n\tBANKSEL v\r\n\tEND\r\n");
    ASSERT_EQ(o.sections.size(), 1u);
    EXPECT_EQ(o.sections[0].data, row.words);
    ASSERT_EQ(o.sections[0].relocations.size(), 1u);
    // The relocation type is the same for each core in the table; only the width and content of
    // the placeholder differ.
    EXPECT_EQ(std::get<3>(o.sections[0].relocations[0]), 6);
  }
}

TEST_F(ObjectFileTest, EnhancedCoreCallCarriesTwoRelocations) {
  const ObjectImage o = ObjectOf("\tLIST P=1QD04\r\n\tEXTERN f\r\n\tCODE\r\n\tnop\r\n\tcall f\r\n\tEND\r\n");
  const uint32_t f = o.SymbolIndex("f");
  using R = std::tuple<uint32_t, uint32_t, int, int>;
  ASSERT_EQ(o.sections.size(), 1u);
  // This call is two words long, and each word holds part of the target. After the nop they lie at
  // bytes 2 and 4, with type 1 for the first and 14 for the second.
  EXPECT_EQ(o.sections[0].relocations, (std::vector<R>{R{2, f, 0, 1}, R{4, f, 0, 14}}));
}

TEST_F(ObjectFileTest, SectionsOrgAndOverlays) {
  const ObjectImage o = ObjectOf(
      "\tLIST P=1QJ09\r\n"
      "ov\tUDATA_OVR 0x40\r\n\tRES 2\r\n"
      "ov\tUDATA_OVR 0x40\r\n\tRES 5\r\n"
      "mycode\tCODE 0x100\r\nhere\tgoto here\r\n"
      "\tORG 0x200\r\n\tnop\r\n"
      "\tIDATA\r\nmsg\tDW \"AB\"\r\n"
      "\tEND\r\n");
  // The two ov parts have the same name and address and become one section. ORG inside code opens
  // a further section with a generated name, which makes four together with mycode and the
  // initialised data.
  ASSERT_EQ(o.sections.size(), 4u);
  EXPECT_EQ(o.sections[0].name, "ov");
  EXPECT_EQ(o.sections[0].size, 5u) << "the larger of the two";
  EXPECT_EQ(o.sections[0].flags, 0x4080u | 0x1000u);
  EXPECT_EQ(o.sections[1].name, "mycode");
  EXPECT_EQ(o.sections[1].address, 0x100u);
  EXPECT_EQ(o.sections[1].data, std::string("\0\x28", 2)) << "goto with the linker's field";
  EXPECT_EQ(o.symbols[static_cast<size_t>(o.SymbolIndex("here"))].value, 0x100u) << "$ at the section's start";
  EXPECT_EQ(o.sections[2].name, ".org_0");
  EXPECT_EQ(o.sections[2].address, 0x200u);
  EXPECT_EQ(o.sections[3].data, std::string("A\0B\0\0\0", 6)) << "a byte per location in initialised data";
}

TEST_F(ObjectFileTest, ConfigWordHasASectionOfItsOwnAndTheNextSectionKeepsItsCode) {
  const ObjectImage o =
      ObjectOf("\tLIST P=1QJ09\r\n\tCODE\r\n\tnop\r\n\t__CONFIG 0x3FF1\r\nmore\tCODE\r\n\tclrw\r\n\tEND\r\n");
  ASSERT_EQ(o.sections.size(), 3u);
  EXPECT_EQ(o.sections[0].data, std::string("\0\0", 2));
  EXPECT_EQ(o.sections[1].name, ".config");
  EXPECT_EQ(o.sections[1].address, 0x2007u);
  EXPECT_EQ(o.sections[1].flags, 0x1020u);
  // The word 0x3FF1 is stored low byte first. It has a section to itself at 0x2007, between the
  // code sections in the file.
  EXPECT_EQ(o.sections[1].data, "\xF1\x3F");
  EXPECT_EQ(o.sections[2].name, "more");
  // clrw must be the only content of the new section, neither added to the configuration word nor
  // lost after it.
  EXPECT_EQ(o.sections[2].data, "\x03\x01");
}

TEST_F(ObjectFileTest, IncludeFilesAndListingSwitchesAreNoted) {
  // The temporary stream is closed at the end of the statement, so the include file is complete
  // before the assembler opens it.
  std::ofstream(folder_ / "PART.INC", std::ios::binary) << "\tclrw\r\n";
  const ObjectImage o =
      ObjectOf("\tLIST P=1QJ09\r\n\tCODE\r\n\tNOLIST\r\n\tLIST\r\n\tINCLUDE \"PART.INC\"\r\n\tnop\r\n\tEND\r\n");
  std::vector<std::pair<std::string, uint32_t>> debug;  // name and value of the debug entries
  for (const auto& sym : o.symbols)
    if (sym.section == -2) debug.emplace_back(sym.name, sym.value);
  using P = std::pair<std::string, uint32_t>;
  // .nolist and .list carry the source line of their directive, 3 and 4. The include file has its
  // own .file and .eof, nested inside those of the main source.
  EXPECT_EQ(debug, (std::vector<P>{P{".file", 0}, P{".nolist", 3}, P{".list", 4}, P{".file", 0}, P{".eof", 0},
                                   P{".eof", 0}}));
  // .nolist and .list have no auxiliary entries, so the .file of the include is exactly two
  // entries further on.
  const int include = o.SymbolIndex(".nolist") + 2;
  EXPECT_EQ(o.symbols[static_cast<size_t>(include)].aux1, 5u) << "the line that included it";
  using L = std::tuple<uint32_t, int, uint32_t>;
  EXPECT_EQ(o.sections[0].lines, (std::vector<L>{L{include, 1, 0}, L{0, 6, 1}}));
}

TEST_F(ObjectFileTest, LongSymbolNamesGoToTheStringTable) {
  const ObjectImage o = ObjectOf("\tLIST P=1QJ09\r\n\tCODE\r\nseven_7\tnop\r\neight_88\tnop\r\n\tEND\r\n");
  const std::string f = ObjectBytes();
  const size_t symbolsAt = U32(f, 8);
  const size_t seven = symbolsAt + 18 * static_cast<size_t>(o.SymbolIndex("seven_7"));
  const size_t eight = symbolsAt + 18 * static_cast<size_t>(o.SymbolIndex("eight_88"));
  // Seven characters and a zero fill the field exactly; one more character moves the name to the
  // string table, marked by four zero bytes.
  EXPECT_EQ(f.substr(seven, 8), std::string("seven_7\0", 8));
  EXPECT_EQ(U32(f, eight), 0u);
  EXPECT_NE(f.find(std::string("eight_88\0", 9), symbolsAt), std::string::npos);
}

TEST_F(ObjectFileTest, ReportsOfObjectMode) {
  struct Row {
    const char* name;
    std::vector<std::string> options;
    const char* body;
    const char* expected;  // the first report of the run
  } rows[] = {
      {"section without /o", {"/e+", "/q"}, "\tCODE\r\n", "Error[149]"},
      {"extern without /o", {"/e+", "/q"}, "\tEXTERN x\r\n", "Error[149]"},
      {"extern with a value", kObjectOptions, "\tEXTERN x=1\r\n", "Error[127]"},
      {"global of a constant", kObjectOptions, "k\tEQU 1\r\n\tGLOBAL k\r\n", "Error[156]"},
      {"global of nothing", kObjectOptions, "\tGLOBAL nothing\r\n", "Error[113]"},
      {"code twice", kObjectOptions, "\tCODE\r\n\tnop\r\n\tCODE\r\n", "Error[154]"},
      {"overlay elsewhere", kObjectOptions, "o\tUDATA_OVR 0x20\r\no\tUDATA_OVR 0x30\r\n", "Error[155]"},
      {"label outside sections", kObjectOptions, "lab\r\n", "Error[150]"},
      {"code outside sections", kObjectOptions, "\tnop\r\n", "Error[152]"},
      {"code in data", kObjectOptions, "\tUDATA\r\n\tnop\r\n", "Error[152]"},
      {"label times two", kObjectOptions, "\tCODE\r\nlab\tmovlw lab * 2\r\n", "Error[151]"},
      {"label in EQU", kObjectOptions, "\tCODE\r\nlab\tnop\r\nk\tEQU lab\r\n", "Error[151]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    asmtest::AsmRun run = Assemble(std::string("\tLIST P=1QJ09\r\n") + row.body + "\tEND\r\n", row.options);
    EXPECT_EQ(run.result, 1);
    ASSERT_FALSE(run.errors.empty());
    // rfind with position 0 is a prefix test, so the wording after the number is left open.
    EXPECT_EQ(run.errors[0].rfind(row.expected, 0), 0u) << run.errors[0];
    EXPECT_FALSE(std::filesystem::exists(folder_ / "TEST.O")) << "a failed run leaves no object file";
  }
}

TEST_F(ObjectFileTest, OperandShapesTheLinkerCanComplete) {
  struct Row {
    const char* operand;
    int offset;  // of the relocation; -1000: refused with Error[151]
    int type;
  } rows[] = {
      {"ext", 0, 4},       {"ext + 3", 3, 4},  {"3 + ext", 3, 4},      {"ext - 2", -2, 4},
      {"+ext", 0, 4},      {"HIGH ext", 0, 3}, {"UPPER (ext + 1)", 1, 21}, {"LOW (ext - 1)", -1, 4},
      {"ext * 2", -1000, 0}, {"-ext", -1000, 0}, {"PAGE ext", -1000, 0}, {"2 - ext", -1000, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.operand);
    asmtest::AsmRun run = AssembleObject(std::string("\tLIST P=1QJ09\r\n\tEXTERN ext\r\n\tCODE\r\n\tmovlw ") +
                                         row.operand + "\r\n\tEND\r\n");
    // -1000 is clear of the real offsets in the table, which go down to -2, so a negative offset
    // is not mistaken for a refusal.
    if (row.offset == -1000) {
      ASSERT_FALSE(run.errors.empty());
      EXPECT_EQ(run.errors[0].rfind("Error[151]", 0), 0u) << run.errors[0];
      continue;
    }
    ASSERT_EQ(run.result, 0) << ::testing::PrintToString(run.errors);
    const ObjectImage o = ReadObject(ObjectBytes());
    using R = std::tuple<uint32_t, uint32_t, int, int>;
    // A constant may be added to or subtracted from an external, and LOW, HIGH or UPPER may take
    // one byte of the result. For UPPER (ext + 1) the 1 becomes the offset and the byte selection
    // the type.
    EXPECT_EQ(o.sections[0].relocations,
              (std::vector<R>{R{0, static_cast<uint32_t>(o.SymbolIndex("ext")), row.offset, row.type}}));
  }
}

TEST_F(ObjectFileTest, SameLabelsWithinOneSectionSubtractToAConstant) {
  const ObjectImage o =
      ObjectOf("\tLIST P=1QJ09\r\n\tCODE\r\nfirst\tnop\r\n\tnop\r\nlast\tmovlw last - first\r\n\tEND\r\n");
  // Both labels move together wherever the section is placed, so last - first is 2 at assembly
  // time and nothing is left to relocate.
  EXPECT_TRUE(o.sections[0].relocations.empty());
  // Skips the four bytes of the two nops; the word is 0x3002.
  EXPECT_EQ(o.sections[0].data.substr(4), std::string("\x02\x30", 2));
}

}  // namespace
