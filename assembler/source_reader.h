#pragma once
// The source line reader and statement dispatch: lines from macro bodies,
// WHILE replays, include files and the main source; the code-word emitter.
#include <cstdint>
#include <string>

namespace assembler {

enum BlockKind : int { kIncludeBlock = 0, kMacroBlock = 1, kWhileBlock = 2, kIfBlock = 3 };

void PushBlock(int kind);
void PopBlock();
int TopBlockKind();  // -1 for an empty stack
int InnermostBlockKind();
// Removes the innermost entry other than an IF when it is of this kind.
void DropInnermostBlock(int kind);
void PopBlocksTo(int kind);
bool IsAssembling();

// Reading.
bool ReadPhysicalLine(std::string& line);
void ReadLogicalLine(std::string& listingText, std::string& statementText);
void ProcessLine(const std::string& listingText, const std::string& statementText);
void OpenInclude(const std::string& name);
size_t CommentStart(const std::string& line);  // 0-based; line.size() when none
std::string ExpandTabs(const std::string& line);

// Assignment statements (X = 1, X += 2 ...).
void AssignSymbol(const std::string& name, const std::string& op, const std::string& operandText);

// One program word into the code image (or the object file's current code
// section) and the line's object text.
void EmitCodeWord(int32_t value);
// One byte of an object-file section laid down a byte per location.
void EmitDataByte(int32_t value);

// The per-pass reset of the reader; opening the main source for the pass.
void ResetReaderForPass();
bool RewindMainSource();
void CloseAllSources();

extern int IncludeDepth;
extern int IncludeFileCounter;
extern bool SourceReadFailed;  // the main source could not be read

// Folder of the assembler program (searched for include files).
extern std::string ProgramFolder;

}  // namespace assembler
