#pragma once
// The one list file, code image and memory maps of the assembly, and the
// glue that hands the back end's reports and words to the reporting routines.
#include <cstdint>
#include <vector>

#include "assembler/code_image.h"
#include "assembler/encoders.h"
#include "assembler/list_file.h"
#include "assembler/memory_map.h"

namespace assembler {

ListFile& TheListFile();
CodeImage& TheCodeImage();
MemoryMaps& TheMemoryMaps();

// Reports of the back end through ReportAsmError/Warning/Message.
void Report(const AsmReport& report);
void ReportAll(const std::vector<AsmReport>& reports);

// The encoder context of the current line (its evaluator is
// EvaluateExpression, its sinks the reports and EmitCodeWord).
EncodeContext CurrentEncodeContext();

// True while configuration or ID words are stored (relaxed address checks).
extern bool StoringConfigWords;

// Lists the current source line (pass 2) with LineObjectText.
void ListCurrentSourceLine(const std::string& listingText);

// Report lines of a source line go to the list file after the line itself.
void BeginLineReports();
void FlushLineReports();

void ResetOutputs();

}  // namespace assembler
