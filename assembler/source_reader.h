#pragma once
// The source line reader and statement dispatch: lines from macro bodies,
// WHILE replays, include files and the main source; the code-word emitter.
#include <cstdint>
#include <string>

#include "assembler/text_substitution.h"
#include "platform/text_file.h"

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

// Reading. The next line's listing text (the line as the list file shows
// it) and its statement (what is assembled: no comment, parameters and
// #define names replaced).
struct LogicalLine {
  const std::string* listing = nullptr;
  const std::string* statement = nullptr;
};
// The texts are the reader's own, or those of the macro body the line was
// replayed from; they hold until the next line is read this way.
const LogicalLine& NextLogicalLine();
// The same, copied.
void ReadLogicalLine(std::string& listingText, std::string& statementText);
void ProcessLine(const std::string& listingText, const std::string& statementText);
void OpenInclude(const std::string& name);
size_t CommentStart(const std::string& line);  // 0-based; line.size() when none
// Tabs become blanks up to the next tab stop (the line stays within 200
// characters).
void ExpandTabs(std::string& line);
// What the reader needs of a line stored in a macro or WHILE body.
LineWords DescribeStoredLine(const std::string& line);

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
// A run reads each source file once; the next run reads them anew.
void ForgetSourceTexts();

extern int IncludeDepth;
extern int IncludeFileCounter;
// Why the main source could not be read (kNone: it was).
extern platform::ReadProblem SourceReadProblem;

// Folder of the assembler program (searched for include files).
extern std::string ProgramFolder;

}  // namespace assembler
