#pragma once
// Reading the compile report file (.TWE) that the compiler leaves beside the
// source: line 0 says how the build went, the lines after it are the
// messages.
#include <QString>
#include <QStringList>

struct CompileReport {
  enum class Kind {
    kMissing,          // no report file
    kSuccess,          // line 0: device, code size, RAM, each followed by ','
    kCompileErrors,    // line 0: "ERROR"
    kAssemblerErrors,  // line 0: "ASSEMBLER ERRORS"
    kOther,            // anything else on line 0 (a report cut short, by a full disk say)
  };
  Kind kind = Kind::kMissing;
  QString device;
  QString codeUsed;
  QString ramUsed;
  // The lines to show: lines 1 to the end; every line of a report whose
  // first line says nothing the editor knows.
  QStringList messages;

  // Every report but a success line tells of a failed build.
  bool IsFailure() const { return kind != Kind::kSuccess && kind != Kind::kMissing; }
};

CompileReport ParseCompileReport(const QStringList& lines);
CompileReport ReadCompileReportFile(const QString& path);

// Why the HEX file must not be loaded into a device: the report says the
// last build of its source failed, and the HEX file is no newer than that
// report (one written since, by assembling again, is the newer program).
// Empty when the HEX file may be loaded.
QString StaleHexReason(const QString& hexPath, const QString& reportPath);

// The status panel texts of a report ("DEVICE 1QB02", "CODE 42", "RAM 7"),
// empty unless the build succeeded.
QString DevicePanelText(const CompileReport& r);
QString CodePanelText(const CompileReport& r);
QString RamPanelText(const CompileReport& r);

// An assembler message line ("Error[113]   PATH 4 : text", "Warning[", and
// "Message[" lines) with its file path as the file is named on disk: the
// assembler reports names in upper case, which name no file on a system
// whose names keep their case. A relative path is taken from folder. Other
// lines, and paths that match no file, are returned as they are.
QString MessagePathAsOnDisk(const QString& line, const QString& folder);
