#pragma once
// Sections, EXTERN and GLOBAL (object files only), the bank and page
// selection directives (BANKSEL, BANKISEL, PAGESEL, PAGESELW) and BCDIRECT;
// and what the rest of the assembler asks of the current object-file section.
#include <cstdint>
#include <string>

namespace assembler {

// The section directives.
void AccessOvrDirective(const std::string& label, const std::string& operand);
void CodeDirective(const std::string& label, const std::string& operand);
void CodePackDirective(const std::string& label, const std::string& operand);
void IdataDirective(const std::string& label, const std::string& operand);
void IdataAcsDirective(const std::string& label, const std::string& operand);
void UdataDirective(const std::string& label, const std::string& operand);
void UdataAcsDirective(const std::string& label, const std::string& operand);
void UdataOvrDirective(const std::string& label, const std::string& operand);
void UdataShrDirective(const std::string& label, const std::string& operand);
void ExternDirective(const std::string& label, const std::string& operand);
void GlobalDirective(const std::string& label, const std::string& operand);
void BankselDirective(const std::string& label, const std::string& operand);
void BankiselDirective(const std::string& label, const std::string& operand);
void PageselDirective(const std::string& label, const std::string& operand);
void PageselwDirective(const std::string& label, const std::string& operand);
void BcdirectDirective(const std::string& label, const std::string& operand);

// The body every section directive shares: without an object file
// Error[149]; else the current section is closed and the named one opened,
// at the operand's address when one is given.
void StartSection(const std::string& name, const std::string& operand, std::uint32_t flags, bool packed);
// ORG, __CONFIG and __IDLOCS of an object-file run: an absolute code section
// at an address in the core's address unit.
void OpenAbsoluteCodeSection(const std::string& name, std::int32_t address);
// Records the current section's size.
void CloseCurrentSection();

// The current section of an object-file run (all false without one).
bool InObjectCodeSection();
bool InObjectInitializedDataSection();
bool InObjectPackedCodeSection();

// Bytes of a DB-like list packed two to a word in an object-file code
// section: the relocation of a byte then lies at its own byte address.
extern bool PackingBytes;
extern std::int32_t PackedBytePosition;
extern bool FirstByteRelocatable;

// Records a relocation of the field being assembled against an object-file
// symbol, with the RelocationType in force. Pass 1 only checks that it could
// be recorded. False when it cannot be (no current section, no symbol).
bool RecordObjectRelocation(int symbolIndex, std::int32_t offset);
// Whether a relocation lies at the code word about to be emitted (pass 2).
bool RelocationAtCurrentWord();

void ResetSectionsForPass();

}  // namespace assembler
