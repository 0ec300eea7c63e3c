/*
 * Turns the compiler's report into a CompileReport and derives the editor's texts from it.
 * ReadCompileReportFile reads the lines and hands them to ParseCompileReport; the panel texts and
 * StaleHexReason then go by the resulting kind. MessagePathAsOnDisk stands apart and works on a
 * single message line.
 */
#include "compile_report.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <filesystem>

#include "file_names.h"
#include "platform/file_lookup.h"

#include "platform/text_file.h"

CompileReport ParseCompileReport(const QStringList& lines) {
  CompileReport r;
  const QString line0 = lines.isEmpty() ? QString() : lines[0];
  r.messages = lines.mid(1);
  if (line0 == QLatin1String("ERROR")) {
    r.kind = CompileReport::Kind::kCompileErrors;
  } else if (line0 == QLatin1String("ASSEMBLER ERRORS")) {
    r.kind = CompileReport::Kind::kAssemblerErrors;
  } else if (line0.startsWith('1') || line0.startsWith('R')) {
    // "1QB02,42,7," gives device 1QB02, code 42 and RAM 7; value() returns an empty string for a
    // field that is not there.
    r.kind = CompileReport::Kind::kSuccess;
    const QStringList fields = line0.split(',');
    r.device = fields.value(0);
    r.codeUsed = fields.value(1);
    r.ramUsed = fields.value(2);
  } else {
    r.kind = CompileReport::Kind::kOther;
    r.messages = lines;
  }
  return r;
}

CompileReport ReadCompileReportFile(const QString& path) {
  // A missing or unreadable report keeps the default kMissing, which IsFailure does not count as a
  // failed build.
  if (path.isEmpty() || !IsPlainFile(path)) return CompileReport{};
  auto lines = platform::ReadTextLines(FileNameBytes(path).toStdString());
  if (!lines) return CompileReport{};
  QStringList list;
  for (const std::string& l : *lines) list.append(QString::fromLatin1(l));
  return ParseCompileReport(list);
}

QString StaleHexReason(const QString& hexPath, const QString& reportPath) {
  namespace fs = std::filesystem;
  std::error_code hex_error, report_error;
  const auto hex_time = fs::last_write_time(FileNameBytes(hexPath).toStdString(), hex_error);
  const auto report_time = fs::last_write_time(FileNameBytes(reportPath).toStdString(), report_error);
  // Equal times go on to the report check, as the HEX file is then not newer. A time that cannot
  // be read yields no reason, so the load is not refused.
  if (hex_error || report_error || hex_time > report_time) return QString();
  if (!ReadCompileReportFile(reportPath).IsFailure()) return QString();
  return QStringLiteral("The HEX file \"%1\" is older than the last build of its source, which failed "
                        "(see the report \"%2\").\r\nCompile the program without errors first.")
      .arg(ShownFileName(hexPath), ShownFileName(reportPath));
}

QString DevicePanelText(const CompileReport& r) {
  return r.kind == CompileReport::Kind::kSuccess ? QStringLiteral("DEVICE ") + r.device : QString();
}
QString CodePanelText(const CompileReport& r) {
  return r.kind == CompileReport::Kind::kSuccess ? QStringLiteral("CODE ") + r.codeUsed : QString();
}
QString RamPanelText(const CompileReport& r) {
  return r.kind == CompileReport::Kind::kSuccess ? QStringLiteral("RAM ") + r.ramUsed : QString();
}

QString MessagePathAsOnDisk(const QString& line, const QString& folder) {
  // The path is matched lazily up to the first blank, number and " : ", so it may itself contain
  // blanks. "Error[113]   PATH 4 : text" splits into "Error[113]   ", "PATH" and " 4 : text".
  static const QRegularExpression kMessage(
      QStringLiteral("^((?:Error|Warning|Message)\\[\\d+\\]\\s+)(.+?)( \\d+ : .*)$"));
  const QRegularExpressionMatch m = kMessage.match(line);
  if (!m.hasMatch()) return line;
  const QString path = m.captured(2);
  const std::filesystem::path base = folder.toStdString();
  auto found = platform::FindFileNoCase(base, path.toStdString());
  if (!found) return line;
  std::filesystem::path shown = *found;
  // A path that came in relative is shown relative to folder again, not as the longer path found.
  if (!std::filesystem::path(path.toStdString()).is_absolute()) shown = found->lexically_relative(base);
  return m.captured(1) + QString::fromStdString(shown.string()) + m.captured(3);
}
