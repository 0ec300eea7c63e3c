#pragma once
// The assembler's symbol table: labels, EQU/SET values, macros, #define
// names, local names and the processor symbol, in one ordered table for the
// whole run, with the references the cross-reference file lists.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace assembler {

enum SymbolKind : int {
  kAddressLabel = 46,
  kConstant = 47,
  kDefineWithParams = 62,
  kMacroName = 63,
  kDefinePlain = 64,
  kLocalName = 137,
  kUndefined = 138,
  kVariable = 139,
  kExternal = 140,
  kGlobal = 141,
  kSection = 142,
};

// mode 0: the #define rule; mode 1: also not LOW, an instruction, special
// mnemonic or directive.
bool IsValidSymbolName(const std::string& name, int mode);

// Defines or redefines a symbol. In an object-file run, pass 1 also gives
// every address label and external its object-file symbol.
void DefineSymbol(const std::string& name, int kind, int32_t value);
void DefineAddressLabel(const std::string& name);
// The stored form of the name (macro-local prefixes applied) or "" if absent.
bool FindSymbol(std::string& name);
int32_t GetSymbolValue(const std::string& name);
int GetSymbolKind(const std::string& name);
// What an operand needs of a symbol: GetSymbolValue's value (with its report
// and reference), the kind (kUndefined when absent), and in an object-file
// run the section number and object-file symbol index (-1 when none).
struct SymbolInfo {
  int32_t value = 0;
  int kind = kUndefined;
  int section = -1;
  int objectIndex = -1;
};
SymbolInfo GetSymbolInfo(const std::string& name);
// Where a name was found, for an operand that looks the same name up again
// and again: trusted while no symbol has been added or removed and no
// macro-local name can stand in the way.
struct SymbolLookupCache {
  uint64_t generation = 0;  // 0: nothing kept
  const void* node = nullptr;
  std::string_view found;
};
SymbolInfo GetSymbolInfo(const std::string& name, SymbolLookupCache& cache);
bool IsSymbolDefined(const std::string& name);
void RemoveSymbol(const std::string& name);
void AddReference(std::string_view name, char mark);
std::string RenameLocalsInArgument(const std::string& text);
void PurgeTransientSymbols();
// Removes every symbol that a LOCAL declaration made (and nothing else).
void PurgeMacroLocalSymbols();
void ClearSymbolTable();

// Walks the table in name order (byte-wise comparison).
void ForEachSymbol(const std::function<void(const std::string& name, int kind, int32_t value)>& visit);

void ListSymbolTable();
void SetCrossReferenceFileName(const std::string& name);
void WriteCrossReferenceFile();

extern bool SymbolTableListingOn;

}  // namespace assembler
