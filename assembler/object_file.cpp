// The relocatable object file.
#include "assembler/object_file.h"

#include <algorithm>
#include <cstring>

namespace assembler {

namespace {

// Builds a relocatable object file in memory over two passes and turns it into one byte string at
// the end. Begin starts it with the main source's entry; pass 1 makes the sections and symbols,
// and pass 2 walks the same sections in the same order, adding bytes, relocations and line numbers
// to whichever is current. OpenSection and CloseSection bracket that work. Offsets depend on the
// final sizes, so Finish comes after both passes.
constexpr std::uint16_t kFileMagic = 0x1234;
constexpr std::uint16_t kOptionalMagic = 0x5678;
constexpr std::uint32_t kFileHeaderSize = 20;
constexpr std::uint32_t kOptionalHeaderSize = 16;
constexpr std::uint32_t kSectionHeaderSize = 40;
constexpr std::int16_t kDebugSection = -2;
constexpr int kEnhancedCore = 7;

// Program word width in bits by core kind.
std::uint32_t RomWidth(int coreKind) {
  switch (coreKind) {
    case 1: return 12;
    case 2: return 14;
    case 3: case 4: case 6: return 16;
    case 5: case 7: return 8;
    default: return 0;
  }
}

// Stores the low byte first whatever the host's byte order, and works at unaligned places: 0x1234
// becomes 34 12.
void Put16(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v & 0xFF);
  at[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void Put32(std::uint8_t* at, std::uint32_t v) {
  Put16(at, v & 0xFFFF);
  Put16(at + 2, v >> 16);
}

void Append16(std::string& out, std::uint32_t v) {
  std::uint8_t b[2];
  Put16(b, v);
  out.append(reinterpret_cast<const char*>(b), 2);
}

void Append32(std::string& out, std::uint32_t v) {
  std::uint8_t b[4];
  Put32(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
}

void AppendBytes(std::string& out, const std::vector<std::uint8_t>& bytes) {
  out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

void ObjectFile::Reset() { *this = ObjectFile{}; }

// Clears everything except the processor choice. A time stamp set earlier is cleared too, so
// SetTimeStamp has to follow this call.
void ObjectFile::Begin(const std::string& mainSourceName) {
  // A processor named on the command line is selected before the file is made.
  const ObjectFile kept = *this;
  Reset();
  SetProcessor(kept.processorCode_, kept.coreKind_, kept.nameEndsInX_);
  AddFileSymbol(mainSourceName, 0);
}

void ObjectFile::SetProcessor(std::uint16_t code, int coreKind, bool nameEndsInX) {
  processorCode_ = code;
  coreKind_ = coreKind;
  nameEndsInX_ = nameEndsInX;
}

// Sections and symbols survive from pass to pass; only the walk through them starts again, which
// is how pass 2 finds what pass 1 made.
void ObjectFile::BeginPass(bool pass1) {
  pass1_ = pass1;
  current_ = -1;
  metThisPass_ = 0;
  overlaySize_ = 0;
}

// A name of at most 7 characters lies in the entry itself; a longer one is
// 4 zero bytes and its offset in the string table.
void ObjectFile::EncodeName(const std::string& name, std::uint8_t* out) {
  // The zero fill pads short names and gives a long name its four leading zero bytes.
  std::memset(out, 0, 8);
  if (name.size() <= 7) {
    std::memcpy(out, name.data(), name.size());
    return;
  }
  Put32(out + 4, AddString(name));
}

std::uint32_t ObjectFile::AddString(const std::string& text) {
  // Offsets count from the start of the table, whose size word comes first.
  const auto offset = static_cast<std::uint32_t>(4 + strings_.size());
  strings_ += text;
  strings_ += '\0';
  return offset;
}

int ObjectFile::AddSymbolRow(const std::string& name, std::uint32_t value, std::int16_t section,
                             std::uint8_t storageClass, const Row* aux) {
  Row row{};
  EncodeName(name, row.data());
  Put32(&row[8], value);
  Put16(&row[12], static_cast<std::uint16_t>(section));
  row[16] = storageClass;
  row[17] = aux ? 1 : 0;
  // The index counts auxiliary rows too: the main source's entry is 0, its auxiliary row is 1, and
  // the next symbol gets 2. Relocations and line numbers refer to symbols by this index, so rows
  // must not be reordered.
  const int index = static_cast<int>(symbols_.size());
  symbols_.push_back(row);
  if (aux) symbols_.push_back(*aux);
  return index;
}

int ObjectFile::AddFileSymbol(const std::string& name, int includingLine) {
  Row aux{};
  // The file name goes to the string table even when short; the entry's own name is ".file".
  Put32(&aux[0], AddString(name));
  Put32(&aux[4], static_cast<std::uint32_t>(includingLine));
  return AddSymbolRow(".file", 0, kDebugSection, kClassFile, &aux);
}

void ObjectFile::AddEofSymbol() { AddSymbolRow(".eof", 0, kDebugSection, kClassEof); }

void ObjectFile::AddListSymbol(int lineNumber, bool list) {
  AddSymbolRow(list ? ".list" : ".nolist", static_cast<std::uint32_t>(lineNumber), kDebugSection, kClassList);
}

// Gives -1 when no section is current, an index that MakeGlobal ignores.
int ObjectFile::AddLabelSymbol(const std::string& name, std::int32_t value) {
  const Section* s = Current();
  if (!s) return -1;
  return AddSymbolRow(name, static_cast<std::uint32_t>(value), static_cast<std::int16_t>(s->number),
                      s->IsCode() ? kClassCodeLabel : kClassDataLabel);
}

int ObjectFile::AddExternalSymbol(const std::string& name) { return AddSymbolRow(name, 0, 0, kClassExternal); }

void ObjectFile::MakeGlobal(int index) {
  if (index >= 0 && index < static_cast<int>(symbols_.size()))
    symbols_[static_cast<std::size_t>(index)][16] = kClassExternal;
}

// Looks for the name among the sections met in this pass, then makes a section (pass 1) or steps
// to the next one (pass 2). Only Opened, Reopened and OtherOverlayAddress promise that the named
// section is current.
ObjectFile::OpenResult ObjectFile::OpenSection(const std::string& name, std::uint32_t address, std::uint32_t flags,
                                               bool packed) {
  overlaySize_ = 0;
  // A name met before in this pass is resumed only as the same overlay.
  for (int i = 0; i < metThisPass_; ++i) {
    Section& found = sections_[static_cast<std::size_t>(i)];
    if (found.name != name) continue;
    const bool overlay = (flags & kSectionOverlay) != 0;
    if (overlay) current_ = i;
    if (!overlay || flags != found.flags) return OpenResult::NotContiguous;
    // CloseSection needs the earlier size, because the reopened overlay may turn out shorter than
    // before.
    overlaySize_ = found.size;
    return found.address == address ? OpenResult::Reopened : OpenResult::OtherOverlayAddress;
  }
  if (pass1_) {
    Section s;
    s.number = static_cast<int>(sections_.size()) + 1;
    s.name = name;
    s.address = address;
    s.flags = flags;
    s.packed = packed;
    EncodeName(name, s.encodedName);
    sections_.push_back(std::move(s));
    current_ = static_cast<int>(sections_.size()) - 1;
    metThisPass_ = static_cast<int>(sections_.size());
    Row aux{};
    // The empty auxiliary row reserves the place directly after the section's symbol, where Finish
    // puts the size and counts.
    sections_.back().symbolIndex = AddSymbolRow(name, address, static_cast<std::int16_t>(sections_.back().number),
                                                kClassSection, &aux);
    return OpenResult::Opened;
  }
  // Pass 2 meets the sections of pass 1 again, in the order they were made.
  if (metThisPass_ >= static_cast<int>(sections_.size())) {
    current_ = -1;
    return OpenResult::Unknown;
  }
  // The step goes by position and does not compare names, so pass 2 must open new sections in
  // exactly the order of pass 1.
  current_ = metThisPass_++;
  return OpenResult::Opened;
}

void ObjectFile::CloseSection(std::int32_t locationCounter, int addressUnit) {
  Section* s = CurrentSection();
  if (!s) return;
  const std::int64_t lc = locationCounter;
  const std::int64_t start = s->address;
  std::int64_t size = 0;
  // With an address unit of 2 the counter and start are subtracted as they are. Otherwise the
  // counter runs at twice the start's scale: code from 0x10 with the counter at 0x28 has size 0x28
  // - 0x20 = 8, and data from 0x20 with the counter at 0x48 has size 0x24 - 0x20 = 4.
  if (s->IsCode()) size = addressUnit == 2 ? lc - start : lc - 2 * start;
  else size = (addressUnit == 2 ? lc : lc / 2) - start;
  if (size < 0) size = 0;
  auto bytes = static_cast<std::uint32_t>(size);
  // An overlay keeps its largest extent: 8 bytes followed by a reopening of 4 stays 8.
  if (s->flags & kSectionOverlay) bytes = std::max(bytes, overlaySize_);
  s->size = bytes;
}

bool ObjectFile::AddRelocation(std::uint32_t fieldAddress, int symbolIndex, std::int32_t offset, int type) {
  Section* s = CurrentSection();
  if (!s) return false;
  auto add = [s](std::uint32_t address, int index, std::int32_t off, int t) {
    std::uint8_t e[12];
    Put32(e, address);
    Put32(e + 4, static_cast<std::uint32_t>(index));
    Put16(e + 8, static_cast<std::uint16_t>(off));
    Put16(e + 10, static_cast<std::uint16_t>(t));
    s->relocations.insert(s->relocations.end(), e, e + 12);
    ++s->relocationCount;
  };
  add(fieldAddress, symbolIndex, offset, type);
  // The enhanced core's two-word instructions carry the address in both
  // words; one operand gives both relocations.
  if (coreKind_ == kEnhancedCore) {
    switch (type) {
      // A type 1 relocation at 0x10 brings a type 14 one at 0x12 with the same symbol and offset.
      case 1: case 2: add(fieldAddress + 2, symbolIndex, offset, 14); break;
      case 17: add(fieldAddress + 2, symbolIndex, offset, 18); break;
      case 31: add(fieldAddress + 2, symbolIndex, offset, 32); break;
      default: break;
    }
  }
  return true;
}

// Searches from the newest entry back and stops at the first address below the range, so it counts
// on entries having been added in ascending order. With entries at 0x10 and 0x12, asking for 0x10
// to 0x11 passes over the second and finds the first.
bool ObjectFile::HasRelocationAt(std::uint32_t firstByte, std::uint32_t lastByte) const {
  const Section* s = Current();
  if (!s) return false;
  for (std::size_t at = s->relocations.size(); at >= 12; at -= 12) {
    const std::uint8_t* e = &s->relocations[at - 12];
    const std::uint32_t address = e[0] | (e[1] << 8) | (e[2] << 16) | (static_cast<std::uint32_t>(e[3]) << 24);
    if (address >= firstByte && address <= lastByte) return true;
    if (address < firstByte) return false;
  }
  return false;
}

void ObjectFile::AddLineNumber(int fileSymbolIndex, int lineNumber, std::uint32_t address) {
  Section* s = CurrentSection();
  if (!s) return;
  // Ten bytes are filled; the last six stay zero.
  std::uint8_t e[16] = {};
  Put32(e, static_cast<std::uint32_t>(fileSymbolIndex));
  Put16(e + 4, static_cast<std::uint32_t>(lineNumber));
  Put32(e + 6, address);
  s->lineNumbers.insert(s->lineNumbers.end(), e, e + 16);
  ++s->lineNumberCount;
}

void ObjectFile::WriteSectionByte(std::uint8_t b) {
  if (Section* s = CurrentSection()) s->data.push_back(b);
}

// Call it once per file, since each call appends another ".eof" entry to the symbols.
std::string ObjectFile::Finish() {
  AddEofSymbol();
  const auto count = static_cast<std::uint32_t>(sections_.size());
  std::uint32_t at = kFileHeaderSize + kOptionalHeaderSize + kSectionHeaderSize * count;
  // Raw data, relocations and line numbers each follow in section order.
  std::vector<std::uint32_t> dataAt(count), relocationsAt(count), linesAt(count);
  // These loops must advance in the same order as the writing below. One section with 4 data bytes
  // and one relocation has its data at 20 + 16 + 40 = 76, the relocation at 80 and the symbol
  // table at 92. An empty part gets offset 0.
  for (std::uint32_t i = 0; i < count; ++i) {
    const Section& s = sections_[i];
    const bool uninitialized = (s.flags & kSectionUninitialized) != 0;
    dataAt[i] = s.data.empty() || uninitialized ? 0 : at;
    if (!uninitialized) at += static_cast<std::uint32_t>(s.data.size());
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    relocationsAt[i] = sections_[i].relocations.empty() ? 0 : at;
    at += static_cast<std::uint32_t>(sections_[i].relocations.size());
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    linesAt[i] = sections_[i].lineNumbers.empty() ? 0 : at;
    at += static_cast<std::uint32_t>(sections_[i].lineNumbers.size());
  }
  const std::uint32_t symbolTableAt = at;

  // Only now are the sizes and counts final, so the rows reserved by OpenSection are filled here,
  // before the symbols are written.
  for (const Section& s : sections_) {
    Row& aux = symbols_[static_cast<std::size_t>(s.symbolIndex) + 1];
    aux.fill(0);
    Put32(&aux[0], s.size);
    Put16(&aux[4], static_cast<std::uint32_t>(s.relocationCount));
    Put16(&aux[6], static_cast<std::uint32_t>(s.lineNumberCount));
  }

  std::string out;
  Append16(out, kFileMagic);
  Append16(out, count);
  Append32(out, timeStamp_);
  Append32(out, symbolTableAt);
  Append32(out, static_cast<std::uint32_t>(symbols_.size()));
  Append16(out, kOptionalHeaderSize);
  Append16(out, nameEndsInX_ ? 0x8000 : 0);
  Append16(out, kOptionalMagic);
  Append16(out, 1);
  Append32(out, processorCode_);
  Append32(out, RomWidth(coreKind_));
  Append32(out, 8);
  for (std::uint32_t i = 0; i < count; ++i) {
    const Section& s = sections_[i];
    out.append(reinterpret_cast<const char*>(s.encodedName), 8);
    Append32(out, s.address);
    Append32(out, s.address);
    Append32(out, s.size);
    Append32(out, dataAt[i]);
    Append32(out, relocationsAt[i]);
    Append32(out, linesAt[i]);
    Append16(out, static_cast<std::uint32_t>(s.relocationCount));
    Append16(out, static_cast<std::uint32_t>(s.lineNumberCount));
    Append32(out, s.flags);
  }
  for (const Section& s : sections_)
    if (!(s.flags & kSectionUninitialized)) AppendBytes(out, s.data);
  for (const Section& s : sections_) AppendBytes(out, s.relocations);
  for (const Section& s : sections_) AppendBytes(out, s.lineNumbers);
  for (const Row& row : symbols_) out.append(reinterpret_cast<const char*>(row.data()), row.size());
  // The size word counts itself, so an empty table has size 4.
  Append32(out, static_cast<std::uint32_t>(4 + strings_.size()));
  out += strings_;
  return out;
}

ObjectFile& TheObjectFile() {
  static ObjectFile file;
  return file;
}

}  // namespace assembler
