// Section, relocation and bank/page directives.
#include "assembler/section_directives.h"

#include "assembler/assembly_outputs.h"
#include "assembler/encoders.h"
#include "assembler/expression.h"
#include "assembler/messages.h"
#include "assembler/object_file.h"
#include "assembler/run_state.h"
#include "assembler/source_reader.h"
#include "assembler/symbol_table.h"
#include "assembler/toolbox.h"

namespace assembler {

// Carries out the directives that open object-file sections, declare external and global symbols,
// select banks and pages and store debug messages. The section directives pass through
// SectionDirective to StartSection, which closes the current section, moves LocationCounter and
// opens the next one. A bank or page selection evaluates its operand first, then either hands the
// value to an encoder or emits placeholder words for the linker. Relocations are placed from the
// current section, LocationCounter and the packing state below, so these must be right when a
// relocation is recorded.
bool PackingBytes = false;
// Counts in the same unit as LocationCounter, which it replaces in RelocationFieldAddress while
// PackingBytes is set.
int32_t PackedBytePosition = 0;
// Needed beside RelocatableOperand, which stands for the second byte of a packed pair: the listing
// marks each half of the word on its own.
bool FirstByteRelocatable = false;

namespace {

struct SectionKind {
  const char* defaultName;
  uint32_t flags;
  bool packed;
};

constexpr SectionKind kAccessOvr{".access_ovr", kSectionOverlay | kSectionAccess, false};
constexpr SectionKind kCode{".code", kSectionCode, false};
// Shares its default name with kCode, so without a label both kinds ask for the same section name
// and differ only in packing.
constexpr SectionKind kCodePack{".code", kSectionCode, true};
constexpr SectionKind kIdata{".idata", kSectionInitialized, false};
constexpr SectionKind kIdataAcs{".idata_acs", kSectionInitialized | kSectionAccess, false};
constexpr SectionKind kUdata{".udata", kSectionUninitialized, false};
constexpr SectionKind kUdataAcs{".udata_acs", kSectionUninitialized | kSectionAccess, false};
constexpr SectionKind kUdataOvr{".udata_ovr", kSectionUninitialized | kSectionOverlay, false};
constexpr SectionKind kUdataShr{".udata_shr", kSectionUninitialized | kSectionShared, false};

// The label names the section; without one the default name is used.
void SectionDirective(const SectionKind& kind, const std::string& label, const std::string& operand) {
  bool packed = kind.packed;
  // Without an object file these core checks are skipped, since StartSection refuses the directive
  // with error 49 anyway.
  if (Options.ObjectMode) {
    if (packed && CoreKind != kCoreEnhanced) {
      ReportAsmError(60);
      // Only the packing is dropped: the section is still opened, so the lines after it have a
      // code section to go to.
      packed = false;
    }
    if ((kind.flags & kSectionInitialized) && CoreKind == kCore12) {
      ReportAsmError(23, "IDATA");
      // Returns before StartSection, so the earlier section stays open and LocationCounter keeps
      // its value.
      return;
    }
  }
  StartSection(label.empty() ? kind.defaultName : label, operand, kind.flags, packed);
}

// Both callers have already closed the earlier section and moved LocationCounter, and an error
// reported here undoes neither.
void OpenNamedSection(const std::string& name, uint32_t address, uint32_t flags, bool packed) {
  switch (TheObjectFile().OpenSection(name, address, flags, packed)) {
    case ObjectFile::OpenResult::NotContiguous:
    case ObjectFile::OpenResult::Unknown:
      ReportAsmError(54, "section " + name);
      break;
    case ObjectFile::OpenResult::OtherOverlayAddress:
      ReportAsmError(55);
      break;
    default:
      break;
  }
}

// The location counter at a start address in the core's address unit.
int32_t LocationOf(int32_t address) {
  // Unless AddressUnit is 2, an address counts words and the counter counts half words: address
  // 0x10 gives 0x20. The doubling is unsigned because signed overflow would be undefined.
  return AddressUnit == 2 ? address : static_cast<int32_t>(static_cast<uint32_t>(address) * 2u);
}

// EXTERN and GLOBAL: names only, no values.
void DefineObjectSymbolList(const std::string& operand, int kind) {
  const std::string text = Trim(operand);
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    const std::string item = NextArgument(text, pos);
    const size_t eq = item.find('=');
    // Without '=' the search gives npos, and substr then takes the whole item.
    const std::string name = Trim(item.substr(0, eq));
    if (eq != std::string::npos) {
      ReportAsmError(27, "external \"" + name + "\"");
      // Drops this item only; the names after it are still defined.
      continue;
    }
    DefineSymbol(name, kind, 0);
    if (first) LineObjectText = "  " + Hex4(0);
    first = false;
  }
  if (text.size() > 1 && text.back() == ',') ReportAsmError(28);
}

// Replaces LineObjectText, while EmitCodeWord appends to it and advances LocationCounter, so this
// must run before the line's first word is emitted.
void ShowLineAddress() { LineObjectText = ListAddressText(AddressUnit, static_cast<uint32_t>(LocationCounter)); }

// The operand of a bank or page selection; in an object-file run an address
// label leaves its value to the linker.
OperandValue SelectionOperand(const std::string& operand, int relocationType) {
  // Set before the evaluation because RecordObjectRelocation uses whatever type is in force when
  // it is called.
  RelocationType = relocationType;
  OperandValue v;
  v.value = EvaluateExpression(operand, Options.ObjectMode);
  v.relocatable = Options.ObjectMode && RelocatableOperand;
  return v;
}

// Words for the linker to fill, each 0 unless given.
void EmitPlaceholders(int count, int32_t word = 0) {
  for (int i = 0; i < count; ++i) EmitCodeWord(word);
}

// MaxRom is the last word address, hence the + 1: on kCore14 a MaxRom of 0x1FFF gives 8192 / 2048
// = 4 pages. A result of 0 or 1 makes PageselDirective emit nothing.
int PageCount() {
  switch (CoreKind) {
    case kCore12: return (MaxRom + 1) / 512;
    case kCore14: return (MaxRom + 1) / 2048;
    case kCore16a: case kCore16b: return (MaxRom + 1) / 8192;
    case kCoreEnhanced: return 1;
    default: return 0;
  }
}

}  // namespace

void AccessOvrDirective(const std::string& l, const std::string& o) { SectionDirective(kAccessOvr, l, o); }
void CodeDirective(const std::string& l, const std::string& o) { SectionDirective(kCode, l, o); }
void CodePackDirective(const std::string& l, const std::string& o) { SectionDirective(kCodePack, l, o); }
void IdataDirective(const std::string& l, const std::string& o) { SectionDirective(kIdata, l, o); }
void IdataAcsDirective(const std::string& l, const std::string& o) { SectionDirective(kIdataAcs, l, o); }
void UdataDirective(const std::string& l, const std::string& o) { SectionDirective(kUdata, l, o); }
void UdataAcsDirective(const std::string& l, const std::string& o) { SectionDirective(kUdataAcs, l, o); }
void UdataOvrDirective(const std::string& l, const std::string& o) { SectionDirective(kUdataOvr, l, o); }
void UdataShrDirective(const std::string& l, const std::string& o) { SectionDirective(kUdataShr, l, o); }

void StartSection(const std::string& name, const std::string& operand, uint32_t flags, bool packed) {
  if (!Options.ObjectMode) {
    ReportAsmError(49);
    return;
  }
  // Must come before LocationCounter changes, because closing takes the section's end from it.
  CloseCurrentSection();
  int32_t address = 0;
  if (!Trim(operand).empty()) {
    address = EvaluateExpression(operand);
    // Only a given address makes the section absolute; an empty operand leaves the flag off and
    // the counter starts at 0.
    flags |= kSectionAbsolute;
  }
  LocationCounter = LocationOf(address);
  OpenNamedSection(name, static_cast<uint32_t>(address), flags, packed);
}

void OpenAbsoluteCodeSection(const std::string& name, int32_t address) {
  CloseCurrentSection();
  LocationCounter = LocationOf(address);
  OpenNamedSection(name, static_cast<uint32_t>(address), kSectionCode | kSectionAbsolute, false);
}

void CloseCurrentSection() { TheObjectFile().CloseSection(LocationCounter, AddressUnit); }

bool InObjectCodeSection() {
  const ObjectFile::Section* s = TheObjectFile().Current();
  return Options.ObjectMode && s && s->IsCode();
}

bool InObjectInitializedDataSection() {
  const ObjectFile::Section* s = TheObjectFile().Current();
  return Options.ObjectMode && s && (s->flags & kSectionInitialized);
}

bool InObjectPackedCodeSection() {
  const ObjectFile::Section* s = TheObjectFile().Current();
  return Options.ObjectMode && s && s->IsCode() && s->packed;
}

namespace {

// The byte offset within the current section of the field being assembled.
uint32_t RelocationFieldAddress(const ObjectFile::Section& s) {
  const int64_t start = s.address;
  if (s.IsCode()) {
    int64_t position = LocationCounter;
    if (PackingBytes) {
      // The byte's place within its little-endian word: the first byte of a
      // pair is the high half except on the enhanced core.
      position = PackedBytePosition;
      // With a section start of 0x10 and a byte position of 0x20, the flip gives 0x21, and taking
      // off 2 * 0x10 leaves offset 1, the high half of the first word.
      if (AddressUnit == 1) position ^= 1;
    }
    return static_cast<uint32_t>(position - (AddressUnit == 2 ? start : 2 * start));
  }
  // EmitDataByte moves the counter by two for each byte when AddressUnit is 1, so halving gives
  // bytes: start 0x20 and counter 0x44 give 0x22 - 0x20 = 2, the third byte.
  const int64_t location = AddressUnit == 2 ? LocationCounter : LocationCounter / 2;
  return static_cast<uint32_t>(location - start);
}

}  // namespace

bool RecordObjectRelocation(int symbolIndex, int32_t offset) {
  const ObjectFile::Section* s = TheObjectFile().Current();
  if (!s || symbolIndex < 0) return false;
  // Nothing is stored in pass 1, so true here promises only that there is a section and a symbol;
  // pass 2 returns AddRelocation's own answer.
  if (InPass1) return true;
  return TheObjectFile().AddRelocation(RelocationFieldAddress(*s), symbolIndex, offset, RelocationType);
}

bool RelocationAtCurrentWord() {
  const ObjectFile::Section* s = TheObjectFile().Current();
  if (InPass1 || !s || !s->IsCode()) return false;
  // Looks at both bytes of the word at LocationCounter, so it has to be asked before EmitCodeWord
  // moves the counter on.
  const uint32_t first = RelocationFieldAddress(*s);
  return TheObjectFile().HasRelocationAt(first, first + 1);
}

void ExternDirective(const std::string&, const std::string& operand) {
  if (!Options.ObjectMode) {
    ReportAsmError(49);
    return;
  }
  DefineObjectSymbolList(operand, kExternal);
}

void GlobalDirective(const std::string&, const std::string& operand) {
  if (!Options.ObjectMode) {
    ReportAsmError(49);
    return;
  }
  DefineObjectSymbolList(operand, kGlobal);
}

void BankselDirective(const std::string&, const std::string& operand) {
  // With a single bank there is nothing to select: a message is given, no word is emitted and the
  // operand is not evaluated.
  if (BankCount <= 1) {
    ReportAsmMessage(12);
    return;
  }
  ShowLineAddress();
  const OperandValue v = SelectionOperand(operand, 6);
  if (!v.relocatable) {
    EmitBankSelect(CurrentEncodeContext(), v.value, BankCount);
    return;
  }
  if (CoreKind == kCoreEnhanced) {
    // Type 6 marks only the last digit on this core, so the word is listed as 010?.
    EmitPlaceholders(1, 0x0100);
    return;
  }
  // The count fixes how far LocationCounter moves: kCore14 takes one word with 2 banks and two
  // words with 4.
  EmitPlaceholders(CoreKind == kCore12 || (CoreKind == kCore14 && BankCount > 2) ? 2 : 1);
}

void BankiselDirective(const std::string&, const std::string& operand) {
  if (CoreKind == kCore12 || CoreKind == kCoreEnhanced || (CoreKind == kCore14 && BankCount < 3)) {
    ReportAsmMessage(12);
    return;
  }
  ShowLineAddress();
  const OperandValue v = SelectionOperand(operand, 9);
  if (v.relocatable) EmitPlaceholders(1);
  else EmitIndirectBankSelect(CurrentEncodeContext(), v.value);
}

void PageselDirective(const std::string&, const std::string& operand) {
  const int pages = PageCount();
  const bool core16 = CoreKind == kCore16a || CoreKind == kCore16b;
  // Given before the page test, so a 16-bit core with a single page gets both messages.
  if (core16) ReportAsmMessage(16);
  if (pages <= 1) {
    ReportAsmMessage(12);
    return;
  }
  ShowLineAddress();
  const OperandValue v = SelectionOperand(operand, core16 ? 23 : 24);
  // Two words on the 16-bit cores or with more than two pages, else one: kCore14 with 2 pages
  // takes one word, with 4 pages two.
  if (v.relocatable) EmitPlaceholders(core16 || pages > 2 ? 2 : 1);
  else EmitPageSelect(CurrentEncodeContext(), v.value, pages, false);
}

void PageselwDirective(const std::string&, const std::string& operand) {
  // Stays 2 on every core but kCore12, so only there can the page count end the directive early.
  int pages = 2;
  if (CoreKind == kCore12) {
    pages = (MaxRom + 1) / 512;
    if (pages < 2) {
      ReportAsmMessage(12);
      return;
    }
    ReportAsmMessage(17);
  }
  ShowLineAddress();
  const OperandValue v = SelectionOperand(operand, CoreKind == kCore12 ? 24 : 23);
  // On kCore12 a MaxRom of 0x3FF gives 2 pages and one word, 0x7FF gives 4 pages and two words;
  // other cores take two.
  if (v.relocatable) EmitPlaceholders(CoreKind == kCore12 && pages <= 2 ? 1 : 2);
  else EmitPageSelect(CurrentEncodeContext(), v.value, pages, true);
}

void BcdirectDirective(const std::string&, const std::string& operand) {
  size_t pos = 0;
  std::string type = NextToken(operand, pos, ",");
  // Tells a token that ended at a comma from one that ended with the operand; without the comma
  // the text counts as missing.
  bool comma = pos > 0 && pos <= operand.size() && operand[pos - 1] == ',';
  if (type.size() > 1) {
    ReportAsmError(29, "single character rather than " + type);
    return;
  }
  if (type.empty()) {
    ReportAsmError(29, "single character");
    return;
  }
  std::string text = comma && pos < operand.size() ? Trim(operand.substr(pos)) : std::string();
  if (text.empty()) {
    ReportAsmError(29, "string");
    return;
  }
  // Stored in pass 2 only, so that each message is entered once, at the word address
  // LocationCounter / 2.
  if (!InPass1)
    TheCodeImage().AddDebugMessage(static_cast<uint32_t>(LocationCounter / 2), type[0], StripOuterQuotes(text));
}

// Packing state left over from an earlier pass would make RelocationFieldAddress use a stale byte
// position. InPass1 must already be set for the new pass, as BeginPass is given it.
void ResetSectionsForPass() {
  PackingBytes = false;
  PackedBytePosition = 0;
  FirstByteRelocatable = false;
  TheObjectFile().BeginPass(InPass1);
}

}  // namespace assembler
