// HEX file writers: one record per run of used bytes within a row of the image.
#include "hex_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "list_file.h"
#include "platform/text_file.h"
#include "toolbox.h"

namespace assembler {

namespace {

// A record line and its running 8-bit sum.
struct Record {
  // Characters put here directly, such as the start mark and the record type, are not summed; a
  // nonzero one among them has to be added to sum by hand.
  std::string text;
  unsigned sum = 0;
  // Callers pass wider values too, such as a whole address for its low byte. The sum takes only
  // the low eight bits, and the text relies on Hex2 doing the same.
  void Byte(unsigned b) {
    text += Hex2(b);
    sum += b & 0xFF;
  }
  // Makes all bytes of an Intel record, checksum included, add up to 0 modulo 256. The outer mask
  // turns 0x100 into 00 when the sum is already a multiple of 256.
  std::string TwosComplement() { return text + Hex2((0x100 - (sum & 0xFF)) & 0xFF); }
  std::string OnesComplement() { return text + Hex2(~sum & 0xFF); }
};

// Bytes of image per row. INHX8S takes 32 because each of its two files gets half of them, 16 per
// record.
int RowLength(int format) {
  return (format == kInhx8sLow || format == kInhx8sHigh || format == kAsciiDump) ? 32 : 16;
}

// Gives the upper 16 address bits for the data records that follow. The length is preset as text,
// so its 2 goes into the sum by hand; the zero address adds nothing. Page 1 sums to 2 + 4 + 0 + 1
// = 7 and gives ":020000040001F9".
std::string ExtendedAddressRecord(unsigned page) {
  Record r{":02"};
  r.sum = 2;
  r.text += "0000";
  r.Byte(4);
  r.Byte(page >> 8);
  r.Byte(page);
  return r.TwosComplement();
}

// One data record for the bytes [first, last] of a page (byte addresses in the page).
std::string DataRecord(const CodeImage& image, int format, unsigned page, unsigned first, unsigned last) {
  const std::uint32_t base = page << 16;
  auto byteAt = [&](unsigned offset) { return image.ByteAt(base + offset); };
  const unsigned n = last - first + 1;
  // A page of 0x10000 bytes is 0x8000 words, so byte 0x10 of page 1 is word 0x8008. The mask keeps
  // the 16 bits that the record's address field holds.
  const unsigned wordAddress = (first / 2 + page * 0x8000u) & 0xFFFF;
  Record r;
  switch (format) {
    case kInhx32:
    case kInhx8m:
      r.text = ":";
      r.Byte(n);
      r.Byte(first >> 8);
      r.Byte(first);
      r.text += "00";
      for (unsigned o = first; o <= last; ++o) r.Byte(byteAt(o));
      return r.TwosComplement();
    case kInhx8sLow:
    case kInhx8sHigh:
      r.text = ":";
      // Length and address count words here. The length agrees with the bytes written when first
      // is even and last is odd; the even bytes go to the low file, the odd ones to the high file.
      r.Byte(n / 2);
      r.Byte(wordAddress >> 8);
      r.Byte(wordAddress);
      r.text += "00";
      if (format == kInhx8sLow) {
        for (unsigned o = first; o < last; o += 2) r.Byte(byteAt(o));
      } else {
        for (unsigned o = first + 1; o <= last; o += 2) r.Byte(byteAt(o));
      }
      return r.TwosComplement();
    case kInhx16: {
      r.text = ":";
      r.Byte(n / 2);
      r.Byte(wordAddress >> 8);
      r.Byte(wordAddress);
      r.text += "00";
      unsigned o = first;
      // Each word is written high byte first, the reverse of its order in the image: for bytes 0
      // to 3 the record holds 1, 0, 3, 2.
      do {
        r.Byte(byteAt(o + 1));
        r.Byte(byteAt(o));
        o += 2;
      } while (o < last);
      return r.TwosComplement();
    }
    case kS1:
      r.text = "S1";
      // The S1 count covers the two address bytes and the checksum besides the data, so 16 data
      // bytes give 13 hex.
      r.Byte(n + 3);
      r.Byte(first >> 8);
      r.Byte(first);
      for (unsigned o = first; o <= last; ++o) r.Byte(byteAt(o));
      return r.OnesComplement();
    default: return {};
  }
}

// Prints the whole row of 32 bytes, including those outside any run, so the columns line up. The
// text column drops bit 7 and shows control codes as blanks: 0xC1 appears as "A", 0x0A as a blank.
std::string DumpLine(const CodeImage& image, unsigned page, unsigned row) {
  std::string hex, chars;
  for (unsigned i = 0; i < 32; ++i) {
    const unsigned b = image.ByteAt((page << 16) + row + i);
    hex += Hex2(b) + (i == 15 ? "  " : " ");
    const char c = static_cast<char>(b & 0x7F);
    chars += (c >= 32) ? c : ' ';
  }
  return Hex4(page) + " " + Hex4(row) + "  " + hex + "  " + chars;
}

std::vector<std::string> DumpHeader(const HexWriteOptions& options, int pageNumber) {
  const std::time_t when = AssemblyTime();
  std::tm tm{};
  localtime_r(&when, &tm);
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char date[32];
  std::snprintf(date, sizeof date, "%02d-%s-%02d", tm.tm_mday, kMonths[tm.tm_mon % 12], tm.tm_year % 100);
  // A 12-hour clock: noon and the hours after it are p.m., midnight reads 12.
  const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  char time[32];
  std::snprintf(time, sizeof time, "%d:%02d %s", hour12, tm.tm_min, tm.tm_hour < 12 ? "a.m." : "p.m.");
  std::string source = "Source File : " + CodSourceName(options.sourceName);
  // The caption takes 14 characters, which leaves 63 for the name.
  if (source.size() > 77) source.resize(77);
  std::string version = (options.versionText.empty() ? AssemblerVersionText() : options.versionText).substr(0, 19);
  return {"",
          source,
          std::string("Date        : ") + date,
          std::string("Time        : ") + time,
          "Version     : " + version,
          "Notice      : ",
          "Page Number : " + std::to_string(pageNumber),
          ""};
}

// A dot counts only after the last slash of either kind, so "dir.v1/prog" has no extension.
bool NameHasNoExtension(const std::string& name) {
  const std::size_t slash = name.find_last_of("\\/");
  const std::size_t dot = name.find_last_of('.');
  const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return !hasDot;
}

}  // namespace

// The match is exact and in upper case. kInhx8sHigh has no keyword, since WriteHexFile picks it
// itself for the second file.
std::optional<int> HexFormatFromKeyword(const std::string& keyword) {
  if (keyword == "INHX32") return kInhx32;
  if (keyword == "INHX8M" || keyword == "INTEL") return kInhx8m;
  if (keyword == "INHX8S") return kInhx8sLow;
  if (keyword == "INHX16") return kInhx16;
  if (keyword == "S1") return kS1;
  if (keyword == "ASCII") return kAsciiDump;
  return std::nullopt;
}

std::string HexExtension(int format) {
  switch (format) {
    case kInhx8sLow: return ".HXL";
    case kInhx8sHigh: return ".HXH";
    case kAsciiDump: return ".ASC";
    default: return ".HEX";
  }
}

std::vector<std::string> HexRecords(const CodeImage& image, int format, const HexWriteOptions& options) {
  std::vector<std::string> lines;
  const unsigned rowLength = static_cast<unsigned>(RowLength(format));
  int dumpPage = 1;
  int linesOnDumpPage = 0;
  // Starts a new page with a form feed and a fresh header once the count passes 55. Counting
  // begins at 7 after a header, so 49 lines fit on each page.
  auto addDumpLine = [&](const std::string& line) {
    if (linesOnDumpPage > 55) {
      lines.emplace_back(1, '\f');
      ++dumpPage;
      for (const auto& h : DumpHeader(options, dumpPage)) lines.push_back(h);
      linesOnDumpPage = 7;
    }
    lines.push_back(line);
    ++linesOnDumpPage;
  };

  if (format == kS1) {
    const std::string name = CodSourceName(options.sourceName);
    Record r{"S0"};
    r.Byte(static_cast<unsigned>(name.size()) + 3);
    r.Byte(0);
    r.Byte(0);
    for (unsigned char c : name) r.Byte(c);
    lines.push_back(r.OnesComplement());
  } else if (format == kAsciiDump) {
    for (const auto& h : DumpHeader(options, dumpPage)) lines.push_back(h);
    linesOnDumpPage = 7;
  }

  for (std::uint16_t page : image.PageOrder()) {
    if (format == kInhx32) lines.push_back(ExtendedAddressRecord(page));
    const auto runs = image.Runs(page);
    std::size_t runIndex = 0;
    // The rows go upward and runIndex never moves back, so the runs must come in ascending order.
    // The loop ends as soon as no run is left.
    for (unsigned row = 0; row < 0x10000 && runIndex < runs.size(); row += rowLength) {
      const unsigned rowEnd = row + rowLength - 1;
      while (runIndex < runs.size() && runs[runIndex].second < row) ++runIndex;
      if (runIndex >= runs.size() || runs[runIndex].first > rowEnd) continue;
      if (format == kAsciiDump) {
        addDumpLine(DumpLine(image, page, row));
        continue;
      }
      // One record per run within the row.
      for (std::size_t k = runIndex; k < runs.size() && runs[k].first <= rowEnd; ++k) {
        // A run is cut at the row's edges: with 16-byte rows, 0x08 to 0x25 becomes 08-0F, 10-1F
        // and 20-25. runIndex stays put here because the run may reach into the next row.
        const unsigned first = std::max<unsigned>(row, runs[k].first);
        const unsigned last = std::min<unsigned>(rowEnd, runs[k].second);
        lines.push_back(DataRecord(image, format, page, first, last));
      }
    }
  }

  // The end records are constant, checksums included: 03 + 00 + 00 inverted is FC, and FF brings
  // the 01 of the Intel record to 0.
  if (format == kS1) lines.push_back("S9030000FC");
  else if (format == kAsciiDump) addDumpLine("");
  else lines.push_back(":00000001FF");
  return lines;
}

std::vector<std::string> HexFileNames(const std::string& baseName, int format) {
  std::string name = baseName;
  if (name.empty()) return {};
  if (NameHasNoExtension(name)) name += HexExtension(format);
  std::vector<std::string> names = {name};
  if (format == kInhx8sLow && name.size() >= 3) {
    std::string tail = name.substr(name.size() - 3);
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (tail == "HXL") {
      // The case-blind test lets "prog.hxl" through too; only the last letter changes, giving
      // "prog.hxH".
      name.back() = 'H';
      names.push_back(name);
    }
  }
  return names;
}

bool WriteHexFile(const CodeImage& image, int format, const std::filesystem::path& baseName,
                  const HexWriteOptions& options) {
  // Refuses an unknown format before any file is touched; HexRecords would still return lines for
  // it.
  if (format != kInhx32 && format != kInhx8m && format != kInhx8sLow && format != kInhx8sHigh &&
      format != kInhx16 && format != kS1 && format != kAsciiDump)
    return false;
  const std::vector<std::string> names = HexFileNames(baseName.string(), format);
  if (names.empty()) return false;
  // The second file of INHX8S holds the high bytes.
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Stops at the first failure, so when the second file fails the first has already been
    // written.
    if (!platform::WriteTextLines(names[i], HexRecords(image, i == 0 ? format : kInhx8sHigh, options))) return false;
  }
  return true;
}

}  // namespace assembler
