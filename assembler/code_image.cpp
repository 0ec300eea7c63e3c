// The program image and the symbolic-debug (.COD) file.
#include "code_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "list_file.h"
#include "platform/text_file.h"

namespace assembler {

namespace {

constexpr std::size_t kBlock = 512;
using Block = std::array<std::uint8_t, kBlock>;

std::string Hex4(std::uint32_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFFu);
  return buf;
}

void Put16(Block& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// A length byte and at most `capacity` characters.
void PutShortString(Block& b, std::size_t at, const std::string& s, std::size_t capacity) {
  const std::size_t n = std::min(s.size(), capacity);
  b[at] = static_cast<std::uint8_t>(n);
  std::memcpy(&b[at + 1], s.data(), n);
}

// Both symbol tables of the .COD file use this one filter, so they carry the same set of symbols.
bool IsListedAsSymbol(int kind) { return kind != 62 && kind != 63 && kind != 64; }

}  // namespace

// The final cut also covers a long name without a separator and a file name that is itself too
// long: both keep their first 63 characters.
std::string CodSourceName(const std::string& name) {
  std::string source = name;
  if (source.size() > 63) {
    const std::size_t slash = source.find_last_of("\\/");
    if (slash != std::string::npos) source = source.substr(slash + 1);
  }
  return source.substr(0, 63);
}

// For the word 0x1234 the 16-bit EEPROM kind gives 12 34 and the other two-byte cores 34 12; the
// 8-bit EEPROM kind gives 34 and leaves bytes[1] untouched.
int CodeWordBytes(int coreKind, std::uint32_t word, std::uint8_t bytes[2]) {
  const auto low = static_cast<std::uint8_t>(word & 0xFF);
  const auto high = static_cast<std::uint8_t>((word >> 8) & 0xFF);
  if (coreKind == kCoreEeprom8) {
    bytes[0] = low;
    return 1;
  }
  bytes[0] = coreKind == kCoreEeprom16 ? high : low;
  bytes[1] = coreKind == kCoreEeprom16 ? low : high;
  return 2;
}

CodeImage::CodeImage() { Reset(); }

// Page 0 exists from the start and its directory takes block 0, so block numbers are handed out
// from 1. WriteCodFile relies on this when it puts the table pointers into blocks[0], and
// StoreCodeByte when it reads block number 0 as "none yet".
void CodeImage::Reset() {
  pages_.clear();
  auto first = std::make_unique<Page>();
  first->number = 0;
  first->directoryBlock = 0;
  first->bytes.assign(0x10000, 0);
  pages_.push_back(std::move(first));
  openPage_ = 0;
  nextFreeBlock_ = 1;
  debugMessages_.clear();
}

CodeImage::Page* CodeImage::FindPage(std::uint16_t number) {
  for (auto& p : pages_)
    if (p->number == number) return p.get();
  return nullptr;
}
const CodeImage::Page* CodeImage::FindPage(std::uint16_t number) const {
  for (const auto& p : pages_)
    if (p->number == number) return p.get();
  return nullptr;
}

StoreOutcome CodeImage::StoreCodeWord(std::uint32_t lc, std::uint32_t word, const StoreContext& ctx) {
  StoreOutcome out;
  StoreCodeWord(lc, word, ctx, out);
  return out;
}

// Runs the address checks in both passes but stores bytes only in pass 2 and outside object mode.
// The outcome is emptied first, with the capacity of its report list kept, so a caller must use up
// the reports before it passes the same object again.
void CodeImage::StoreCodeWord(std::uint32_t lc, std::uint32_t word, const StoreContext& ctx, StoreOutcome& out) {
  out.reports.clear();
  out.bytesStored = false;
  const auto report = [&out](AsmReport r) { out.reports.push_back(std::move(r)); };
  const int unit = AddressUnitFor(ctx.coreKind);
  const bool eeprom8 = ctx.coreKind == kCoreEeprom8;

  // Program-address checks of the locations at or below the limit.
  if (!ctx.objectMode && ctx.maps) {
    // Addresses above maxRom are left to the range check further down, so one address does not
    // draw both reports.
    auto check = [&](std::int64_t address) {
      if (address <= ctx.maxRom)
        if (auto r = ctx.maps->CheckProgramAddress(static_cast<std::int32_t>(address)))
          report(*r);
    };
    // With unit 1 the location counter is halved to a word address and one check covers the word.
    // Otherwise the counter is the address itself, and a two-byte word needs a check for each of
    // its bytes.
    if (unit == 1) {
      check(lc / 2);
    } else {
      check(lc);
      if (!eeprom8) check(lc + 1);
    }
  }
  // Above the device's program memory (EEPROM data window and configuration excepted).
  const std::int64_t address = unit == 1 ? lc / 2 : lc;
  // This is only a warning: the word is still stored. An eepromLastOffset of 0 means there is no
  // data window; with base 0x2100 and last offset 0xFF the addresses 0x2100 to 0x21FF are exempt.
  if (address > ctx.maxRom && !ctx.configOrId) {
    const bool inEeprom = ctx.eepromLastOffset > 0 && address >= ctx.eepromBase &&
                          address <= static_cast<std::int64_t>(ctx.eepromBase) + ctx.eepromLastOffset;
    if (!inEeprom) report({ReportClass::Warning, 220, ""});
  }
  // Addresses the HEX format cannot carry.
  const int f = ctx.hexFormat;
  const bool wide = f == kInhx32 || f == kInhx8sLow || f == kInhx8sHigh || f == kInhx16 || f == kAsciiDump;
  const bool widest = f == kInhx32 || f == kAsciiDump;
  // At 0x10000 kInhx8m is refused while kInhx16 still passes; from 0x20000 on only kInhx32 and
  // kAsciiDump pass. A refused word stores nothing and leaves the location counter where it was.
  if (!ctx.objectMode && ((lc >= 0x10000 && !wide) || (lc >= 0x20000 && !widest))) {
    report({ReportClass::Error, 133, ""});
    out.locationCounter = lc;
    return;
  }
  // Unlike the check above, this one does not drop the word: it goes to location 0 and the counter
  // runs on from there.
  if (lc >= 0x20000 && ctx.coreKind != kCoreEnhanced && !ctx.configOrId) {
    report({ReportClass::Error, 117, ""});
    lc = 0;
  }
  std::uint8_t bytes[2];
  const int width = CodeWordBytes(ctx.coreKind, word, bytes);
  for (int i = 0; i < width; ++i) {
    // The counter advances whether or not a byte is stored, so that both passes arrive at the same
    // addresses.
    if (ctx.pass2 && !ctx.objectMode) {
      StoreCodeByte(lc, bytes[i], out.reports);
      out.bytesStored = true;
    }
    ++lc;
  }
  out.locationCounter = lc;
}

// Splits the address into a 64K page, a 512-byte block and an offset: 0x12345 is page 1, offset
// 0x2345, block 0x11. One page is open at a time, and the maps and blocks take their numbers as
// the bytes arrive, so the order of the calls shapes the layout of the .COD file.
bool CodeImage::StoreCodeByte(std::uint32_t a, std::uint8_t value, std::vector<AsmReport>& reports) {
  const auto pageNumber = static_cast<std::uint16_t>(a >> 16);
  Page* open = pages_[static_cast<std::size_t>(openPage_)].get();
  if (pageNumber != open->number) {
    // The map of the page being left is written before the new page claims its directory block, so
    // the map's blocks get the lower numbers.
    WritePageMap(*open, reports);
    Page* page = FindPage(pageNumber);
    if (!page) {
      // When the page table is full the byte is dropped and the previous page stays open.
      if (static_cast<int>(pages_.size()) >= kMaxPages) {
        reports.push_back({ReportClass::Error, 102, ""});
        return true;
      }
      auto fresh = std::make_unique<Page>();
      fresh->number = pageNumber;
      fresh->directoryBlock = nextFreeBlock_++;
      fresh->bytes.assign(0x10000, 0);
      pages_.push_back(std::move(fresh));
      page = pages_.back().get();
    }
    for (std::size_t i = 0; i < pages_.size(); ++i)
      if (pages_[i].get() == page) openPage_ = static_cast<int>(i);
    open = page;
  }
  const std::uint32_t offset = a & 0xFFFF;
  const std::uint32_t block = (offset >> 9) & 0x7F;
  // A code block gets its number when its first byte arrives; untouched blocks keep 0 and take no
  // room in the file.
  if (open->codeBlocks[block] == 0) open->codeBlocks[block] = nextFreeBlock_++;
  const bool was = open->usage.Mark(offset);
  // The report names the word address, so byte 0x0246 is shown as 0123. The new value replaces the
  // old one all the same.
  if (was) reports.push_back({ReportClass::Error, 118, Hex4(a / 2)});
  open->bytes[offset] = value;
  return !was;
}

// The first write fixes how many blocks the map has, since the numbers after them go to other
// uses. A page that is opened again can refresh its map within that room; runs that no longer fit
// are cut off with error 119.
void CodeImage::WritePageMap(Page& page, std::vector<AsmReport>& reports) {
  auto runs = page.usage.Runs();
  const std::size_t entries = runs.size() + 1;  // and the terminating entry
  // Rounds up to whole blocks of 128 four-byte entries: 127 runs and the terminator fill one
  // block, 128 runs need a second.
  const std::size_t needed = (entries + 127) / 128;
  if (!page.mapWritten) {
    for (std::size_t i = 0; i < needed; ++i) page.mapBlocks.push_back(nextFreeBlock_++);
    page.mapWritten = true;
  } else if (needed > page.mapBlocks.size()) {
    reports.push_back({ReportClass::Error, 119, ""});
    runs.resize(page.mapBlocks.size() * 128);
  }
  page.storedMap = std::move(runs);
}

// Stores the map of the page still open. It has to come before WriteCodFile, which writes
// storedMap and not the live usage, so bytes stored since the last map write would be absent from
// the map.
void CodeImage::FinishCodeImage(std::vector<AsmReport>& reports) {
  WritePageMap(*pages_[static_cast<std::size_t>(openPage_)], reports);
}

bool CodeImage::IsUsed(std::uint32_t a) const {
  const Page* p = FindPage(static_cast<std::uint16_t>(a >> 16));
  return p && p->usage.IsUsed(a & 0xFFFF);
}

std::uint8_t CodeImage::ByteAt(std::uint32_t a) const {
  const Page* p = FindPage(static_cast<std::uint16_t>(a >> 16));
  return p ? p->bytes[a & 0xFFFF] : 0;
}

std::vector<std::uint16_t> CodeImage::PageOrder() const {
  std::vector<std::uint16_t> order;
  for (const auto& p : pages_) order.push_back(p->number);
  return order;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> CodeImage::Runs(std::uint16_t page) const {
  const Page* p = FindPage(page);
  return p ? p->usage.Runs() : std::vector<std::pair<std::uint16_t, std::uint16_t>>{};
}

const ProgramUsageMap* CodeImage::PageUsage(std::uint16_t page) const {
  const Page* p = FindPage(page);
  return p ? &p->usage : nullptr;
}

// Looks at the usage marks and not at the number of pages, because page 0 is there even when
// nothing has been stored.
bool CodeImage::Empty() const {
  for (const auto& p : pages_)
    if (p->usage.AnyUsed(0, 0x10000)) return false;
  return true;
}

// Cutting the text at 255 keeps its length within the single length byte and lets the whole
// record, at most 261 bytes, fit into one block.
void CodeImage::AddDebugMessage(std::uint32_t wordAddress, char command, const std::string& text) {
  debugMessages_.push_back({wordAddress, command, text.substr(0, 255)});
}

// ---------------------------------------------------------------- the .COD file

namespace {

std::string MonthName(int month) {
  static const char* const kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Brings a month outside 0 to 11 back into range, negative ones included: -1 becomes 11, "Dec".
  return kNames[(month % 12 + 12) % 12];
}

// Appends blocks at the end of the file and notes the first and last.
struct BlockWriter {
  std::vector<Block>& blocks;
  std::uint16_t first = 0, last = 0;
  bool any = false;
  // A block's number is its index in the vector, which is also its position in the file in units
  // of 512 bytes.
  void Append(const Block& b) {
    blocks.push_back(b);
    last = static_cast<std::uint16_t>(blocks.size() - 1);
    if (!any) first = last;
    any = true;
  }
};

}  // namespace

// Builds the whole file in memory. The blocks numbered while storing come first, filled from the
// pages, and the tables are appended behind them. Block 0 is page 0's directory and receives the
// first and last block number of each table, so the pages must be laid down before the tables: the
// copy of the directory would overwrite those pointers.
bool CodeImage::WriteCodFile(const std::filesystem::path& path, const CodFileInfo& info) const {
  // Room for the tables appended below (a large program lists a million
  // lines), so that the blocks are not moved as they come.
  const std::size_t symbols = info.symbols.size();
  std::vector<Block> blocks;
  // An estimate from the entry sizes: 32 short symbols per block, at most 39 bytes for a long
  // symbol, 8 file names and 85 list lines per block.
  blocks.reserve(nextFreeBlock_ + symbols / 32 + symbols * 39 / kBlock + info.sourceFiles.size() / 8 +
                 info.listLines.size() / 85 + debugMessages_.size() / 8 + 8);
  // The zero fill matters: room that no table entry covers, the terminating map entry included, is
  // never written again.
  blocks.resize(nextFreeBlock_, Block{});

  // Fields every directory carries.
  Block common{};
  PutShortString(common, 256, CodSourceName(info.sourceName), 63);
  const std::time_t when = AssemblyTime();
  std::tm tm{};
  localtime_r(&when, &tm);
  char date[16];
  std::snprintf(date, sizeof date, "%02d%s%02d", tm.tm_mday, MonthName(tm.tm_mon).c_str(), tm.tm_year % 100);
  PutShortString(common, 320, date, 7);
  // Hours and minutes as one decimal number: 14:05 is stored as 1405.
  Put16(common, 328, static_cast<std::uint32_t>(tm.tm_hour * 100 + tm.tm_min));
  PutShortString(common, 330, AssemblerVersionText(), 19);
  PutShortString(common, 350, "VORNE", 5);
  common[438] = 4;
  PutShortString(common, 453, info.processorName, 8);

  for (std::size_t i = 0; i < pages_.size(); ++i) {
    const Page& page = *pages_[i];
    Block dir = common;
    // The 128 block numbers take bytes 0 to 255, right in front of the source name at 256.
    for (int b = 0; b < 128; ++b) Put16(dir, static_cast<std::size_t>(b) * 2, page.codeBlocks[static_cast<std::size_t>(b)]);
    Put16(dir, 439, page.number);
    // Links the directories in opening order; 0 ends the chain.
    Put16(dir, 441, i + 1 < pages_.size() ? pages_[i + 1]->directoryBlock : 0);
    if (!page.mapBlocks.empty()) {
      Put16(dir, 443, page.mapBlocks.front());
      Put16(dir, 445, page.mapBlocks.back());
    }
    blocks[page.directoryBlock] = dir;
    for (int b = 0; b < 128; ++b) {
      const std::uint16_t n = page.codeBlocks[static_cast<std::size_t>(b)];
      if (n) std::memcpy(blocks[n].data(), &page.bytes[static_cast<std::size_t>(b) * kBlock], kBlock);
    }
    for (std::size_t e = 0; e < page.storedMap.size(); ++e) {
      const std::size_t blockIndex = e / 128;
      if (blockIndex >= page.mapBlocks.size()) break;
      Block& m = blocks[page.mapBlocks[blockIndex]];
      Put16(m, (e % 128) * 4, page.storedMap[e].first);
      Put16(m, (e % 128) * 4 + 2, page.storedMap[e].second);
    }
  }

  // Short symbol table: 32 entries of 16 bytes per block.
  {
    BlockWriter w{blocks};
    Block b{};
    int n = 0;
    for (const auto& s : info.symbols) {
      if (!IsListedAsSymbol(s.kind)) continue;
      std::uint8_t* e = &b[static_cast<std::size_t>(n) * 16];
      // The short table keeps 12 characters of the name and the low 16 bits of the value; the long
      // table below keeps 32 characters and all 32 bits.
      const std::size_t len = std::min<std::size_t>(s.name.size(), 12);
      e[0] = static_cast<std::uint8_t>(len);
      std::memcpy(e + 1, s.name.data(), len);
      e[13] = static_cast<std::uint8_t>(s.kind);
      e[14] = static_cast<std::uint8_t>(s.value & 0xFF);
      e[15] = static_cast<std::uint8_t>((s.value >> 8) & 0xFF);
      if (++n == 32) { w.Append(b); b = Block{}; n = 0; }
    }
    if (n) w.Append(b);
    if (w.any) { Put16(blocks[0], 426, w.first); Put16(blocks[0], 428, w.last); }
  }
  // Long symbol table: packed entries, none crossing a block.
  {
    BlockWriter w{blocks};
    Block b{};
    std::size_t at = 0;
    bool pending = false;
    for (const auto& s : info.symbols) {
      if (!IsListedAsSymbol(s.kind)) continue;
      const std::size_t len = std::min<std::size_t>(s.name.size(), 32);
      // An entry is the name plus 7 bytes: length, kind, a zero and four for the value. One that
      // would pass the end of the block starts the next block, and the rest of the old one stays
      // zero.
      if (at + len + 7 > kBlock) { w.Append(b); b = Block{}; at = 0; }
      b[at] = static_cast<std::uint8_t>(len);
      std::memcpy(&b[at + 1], s.name.data(), len);
      b[at + 1 + len] = static_cast<std::uint8_t>(s.kind);
      b[at + 2 + len] = 0;
      const auto v = static_cast<std::uint32_t>(s.value);
      // Most significant byte first, unlike the short table: 0x12345678 is written as 12 34 56 78.
      for (int k = 0; k < 4; ++k) b[at + 3 + len + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
      at += len + 7;
      pending = true;
    }
    if (pending) w.Append(b);
    if (w.any) { Put16(blocks[0], 462, w.first); Put16(blocks[0], 464, w.last); }
  }
  // Debug messages: word address (most significant byte first), command, text.
  if (!debugMessages_.empty()) {
    BlockWriter w{blocks};
    Block b{};
    std::size_t at = 0;
    for (const auto& m : debugMessages_) {
      const std::size_t size = 6 + m.text.size();
      if (at + size > kBlock) { w.Append(b); b = Block{}; at = 0; }
      for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(m.wordAddress >> (24 - 8 * k));
      b[at + 4] = static_cast<std::uint8_t>(m.command);
      b[at + 5] = static_cast<std::uint8_t>(m.text.size());
      std::memcpy(&b[at + 6], m.text.data(), m.text.size());
      at += size;
    }
    // Needs no test for a pending block: the list is not empty, and the loop flushes before it
    // adds, so the last message is still in b.
    w.Append(b);
    Put16(blocks[0], 466, w.first);
    Put16(blocks[0], 468, w.last);
  }
  // File name table: 8 slots of 64 bytes per block.
  if (!info.sourceFiles.empty()) {
    BlockWriter w{blocks};
    Block b{};
    for (std::size_t n = 0; n < info.sourceFiles.size(); ++n) {
      PutShortString(b, (n & 7) * 64, info.sourceFiles[n], 63);
      // Flushes after the eighth slot or the last name, whichever comes first, so nine files take
      // two blocks.
      if ((n & 7) == 7 || n + 1 == info.sourceFiles.size()) { w.Append(b); b = Block{}; }
    }
    Put16(blocks[0], 430, w.first);
    Put16(blocks[0], 432, w.last);
  }
  // List-line table: 85 entries of 6 bytes per block.
  if (!info.listLines.empty()) {
    BlockWriter w{blocks};
    Block b{};
    int n = 0;
    for (const auto& e : info.listLines) {
      std::uint8_t* p = &b[static_cast<std::size_t>(n) * 6];
      p[0] = e.fileNumber;
      p[1] = e.flags;
      p[2] = static_cast<std::uint8_t>(e.lineNumber & 0xFF);
      p[3] = static_cast<std::uint8_t>(e.lineNumber >> 8);
      p[4] = static_cast<std::uint8_t>(e.address & 0xFF);
      p[5] = static_cast<std::uint8_t>(e.address >> 8);
      if (++n == 85) { w.Append(b); b = Block{}; n = 0; }
    }
    // Writes the partly filled last block; with exactly 85 lines n is back at 0 and no empty block
    // follows.
    if (n) w.Append(b);
    Put16(blocks[0], 434, w.first);
    Put16(blocks[0], 436, w.last);
  }

  static_assert(sizeof(Block) == kBlock, "the blocks lie end to end");
  return platform::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(blocks.data()), blocks.size() * kBlock));
}

}  // namespace assembler
