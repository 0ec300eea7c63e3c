/*
 * Owns the outputs of an assembly and joins the encoders to them. The three accessors reach
 * function-local statics, built at first use. CurrentEncodeContext copies the run state of the
 * moment, so it has to be taken anew when that state changes, and its callbacks lead back to
 * Report and EmitCodeWord. Report lines arrive through ListReportHook, which ResetOutputs
 * installs; between BeginLineReports and FlushLineReports they are held back, outside that span
 * they go straight to the list file.
 */
#include "assembler/assembly_outputs.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assembler/expression.h"
#include "assembler/macros.h"
#include "assembler/messages.h"
#include "assembler/run_state.h"
#include "assembler/source_reader.h"

namespace assembler {

bool StoringConfigWords = false;

namespace {

// Asked for by nearly every line: the making is kept out of the asking.
[[gnu::noinline]] std::unique_ptr<ListFile> NewListFile() { return std::make_unique<ListFile>(); }

// Hands out the pointer itself so that ResetOutputs can put a new ListFile in its place; a
// reference taken from TheListFile before that reset dangles afterwards.
std::unique_ptr<ListFile>& ListFileSlot() {
  static std::unique_ptr<ListFile> list = NewListFile();
  return list;
}
ListFile& ListFileInstance() { return *ListFileSlot(); }
CodeImage& CodeImageInstance() {
  static CodeImage image;
  return image;
}
MemoryMaps& MemoryMapsInstance() {
  static MemoryMaps maps;
  return maps;
}

bool deferring_reports = false;
// The first deferred_count are the reports of the line under way; the
// strings stay for the next lines, so that a line that reports (a program
// past its device's end reports on every line) reuses their room.
std::vector<std::string> deferred_reports;
std::size_t deferred_count = 0;

void ListReportHook(const std::string& line) {
  if (!deferring_reports) {
    ListFileInstance().ListReportLine(line);
    return;
  }
  // Grows only when the kept strings are all in use: with two strings left from an earlier line,
  // the first two reports overwrite them and the third adds one.
  if (deferred_count == deferred_reports.size()) deferred_reports.emplace_back();
  deferred_reports[deferred_count++].assign(line);
}

}  // namespace

ListFile& TheListFile() { return ListFileInstance(); }
CodeImage& TheCodeImage() { return CodeImageInstance(); }
MemoryMaps& TheMemoryMaps() { return MemoryMapsInstance(); }

// The classes have a hundred each: a Warning with code 220 reaches ReportAsmWarning as 20, an
// Error with code 118 reaches ReportAsmError as 18.
void Report(const AsmReport& report) {
  switch (report.cls) {
    case ReportClass::Error: ReportAsmError(report.code - 100, report.argument); break;
    case ReportClass::Warning: ReportAsmWarning(report.code - 200, report.argument); break;
    case ReportClass::Message: ReportAsmMessage(report.code - 300, report.argument); break;
  }
}

void ReportAll(const std::vector<AsmReport>& reports) {
  for (const AsmReport& r : reports) Report(r);
}

EncodeContext CurrentEncodeContext() {
  EncodeContext ctx;
  ctx.coreKind = CoreKind;
  ctx.locationCounter = static_cast<uint32_t>(LocationCounter);
  ctx.objectMode = Options.ObjectMode;
  ctx.registerLimit = RegisterLimit;
  ctx.maxRom = MaxRom;
  ctx.accessBoundary = AccessBoundary;
  ctx.bankCount = BankCount;
  ctx.radix = CurrentRadix;
  ctx.maps = &TheMemoryMaps();
  ctx.evaluate = [](const std::string& text, int relocationType, bool allowRelocation, bool sectionName) {
    // Set before the evaluation, and RelocatableOperand read after it, because both travel through
    // globals rather than through parameters.
    RelocationType = relocationType;
    OperandValue v;
    v.value = sectionName ? EvaluateSectionName(text) : EvaluateExpression(text, allowRelocation);
    v.relocatable = RelocatableOperand;
    return v;
  };
  ctx.onReport = [](const AsmReport& r) { Report(r); };
  ctx.onWord = [](const EncodedWord& w) {
    RelocationType = w.relocationType;
    EmitCodeWord(static_cast<int32_t>(w.value));
  };
  ctx.collect = false;  // words and reports go out through the sinks
  return ctx;
}

void ListCurrentSourceLine(const std::string& listingText) {
  if (InPass1) return;
  // Lines from inside a macro are left out unless expansion is wanted; the calling line itself is
  // still listed.
  if (MacroDepth > 0 && !MacroCallLine && !Options.MacroExpansion) return;
  bool in_macro = (MacroDepth > 0 && !MacroCallLine) || ExitmDone;
  TheListFile().ListSourceLine(LineObjectText, CurrentLineNumber, listingText, in_macro);
}

void BeginLineReports() {
  deferring_reports = true;
  deferred_count = 0;
}

namespace {

[[gnu::noinline]] void ListDeferredReports() {
  const std::size_t count = std::exchange(deferred_count, 0);
  for (std::size_t i = 0; i < count; ++i) ListFileInstance().ListReportLine(deferred_reports[i]);
}

}  // namespace

void FlushLineReports() {
  // Deferral ends before the held lines go out, so a report raised from here on is listed at once.
  deferring_reports = false;
  if (deferred_count != 0) ListDeferredReports();  // most lines report nothing
}

void ResetOutputs() {
  deferring_reports = false;
  deferred_reports.clear();
  deferred_count = 0;
  ListFileSlot() = NewListFile();
  TheCodeImage().Reset();
  TheMemoryMaps() = MemoryMaps{};
  StoringConfigWords = false;
  SetReportListHook(&ListReportHook);
}

}  // namespace assembler
