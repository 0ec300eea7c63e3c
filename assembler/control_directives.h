#pragma once
// Directives that steer the assembly: conditional blocks, user messages,
// listing control, warning level, radix, processor, configuration and ID
// words, memory limits, INCLUDE and END.
#include <cstdint>
#include <string>

namespace assembler {

void IfDirective(const std::string& label, const std::string& operand);
void IfdefDirective(const std::string& label, const std::string& operand);
void IfndefDirective(const std::string& label, const std::string& operand);
void ElseDirective(const std::string& label, const std::string& operand);
void EndifDirective(const std::string& label, const std::string& operand);
void ErrorDirective(const std::string& label, const std::string& operand);
void MessgDirective(const std::string& label, const std::string& operand);
void ListDirective(const std::string& label, const std::string& operand);
void NolistDirective(const std::string& label, const std::string& operand);
void PageDirective(const std::string& label, const std::string& operand);
void SpaceDirective(const std::string& label, const std::string& operand);
void TitleDirective(const std::string& label, const std::string& operand);
void SubtitleDirective(const std::string& label, const std::string& operand);
void ErrorlevelDirective(const std::string& label, const std::string& operand);
void RadixDirective(const std::string& label, const std::string& operand);
void ProcessorDirective(const std::string& label, const std::string& operand);
void ConfigDirective(const std::string& label, const std::string& operand);
void IdlocsDirective(const std::string& label, const std::string& operand);
void MaxramDirective(const std::string& label, const std::string& operand);
void BadramDirective(const std::string& label, const std::string& operand);
void MaxromDirective(const std::string& label, const std::string& operand);
void BadromDirective(const std::string& label, const std::string& operand);
void IncludeDirective(const std::string& label, const std::string& operand);
void EndDirective(const std::string& label, const std::string& operand);

extern bool MemoryMapListingOn;

void ResetControlDirectivesForPass();
// The end of a pass that met no END: its missing END must be reported even
// when a conditional block was left open.
void CloseOpenIfLevels();
// Drops the innermost IF level (its block-stack entry is removed by the caller).
void PopIfLevel();
void ResetControlDirectivesForRun();

}  // namespace assembler
