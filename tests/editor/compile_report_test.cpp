/*
 * Runs a table of report lines through the parser and checks the kind, fields and message count,
 * then the panel texts built from a parsed report and the answer for a file that does not exist.
 */
#include <gtest/gtest.h>

#include "compile_report.h"

TEST(CompileReport, LineZeroDecidesTheKindAndTheFields) {
  using K = CompileReport::Kind;
  struct Case {
    QStringList lines;
    K kind;
    const char* device;
    const char* code;
    const char* ram;
    // The first line counts here only for kOther: "ERROR" with two lines after it gives 2, and so
    // does "ASSEMBLER ERROR" with one.
    int messages;
  };
  const Case cases[] = {
      {{"1QB02,42,7,", "\tTARNWICK VANE COMPILED OK.  42 Words used"}, K::kSuccess, "1QB02", "42", "7", 1},
      {{"RQN13,100,12"}, K::kSuccess, "RQN13", "100", "12", 0},
      {{"1QD04,2048"}, K::kSuccess, "1QD04", "2048", "", 0},
      {{"ERROR", "Error line 1", "Error line 2"}, K::kCompileErrors, "", "", "", 2},
      {{"ASSEMBLER ERRORS"}, K::kAssemblerErrors, "", "", "", 0},
      // A first line the editor does not know is shown with the rest.
      {{"ASSEMBLER ERROR", "Error[000]  no room"}, K::kOther, "", "", "", 2},
      {{"error"}, K::kOther, "", "", "", 1},
      {{}, K::kOther, "", "", "", 0},
  };
  for (const Case& c : cases) {
    const CompileReport r = ParseCompileReport(c.lines);
    const std::string input = c.lines.join('|').toStdString();
    EXPECT_EQ(r.kind, c.kind) << input;
    // QString's == treats null and empty as equal, so a field the parser never set also matches
    // "".
    EXPECT_EQ(r.device, QString::fromLatin1(c.device)) << input;
    EXPECT_EQ(r.codeUsed, QString::fromLatin1(c.code)) << input;
    EXPECT_EQ(r.ramUsed, QString::fromLatin1(c.ram)) << input;
    EXPECT_EQ(r.messages.size(), c.messages) << input;
    // Every report but a success line is a failed build.
    EXPECT_EQ(r.IsFailure(), c.kind != K::kSuccess) << input;
  }
  const CompileReport ok = ParseCompileReport({"1QB02,42,7,"});
  EXPECT_EQ(DevicePanelText(ok), QStringLiteral("DEVICE 1QB02"));
  EXPECT_EQ(CodePanelText(ok), QStringLiteral("CODE 42"));
  EXPECT_EQ(RamPanelText(ok), QStringLiteral("RAM 7"));
  // A failed build has no device, and the panel then stays blank instead of showing a bare
  // "DEVICE".
  EXPECT_TRUE(DevicePanelText(ParseCompileReport({"ERROR"})).isEmpty());
  // An absent file is told apart from an empty report, which is kOther in the table.
  EXPECT_EQ(ReadCompileReportFile(QStringLiteral("/no/such/file.TWE")).kind, K::kMissing);
}
