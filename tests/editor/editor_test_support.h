#pragma once
// Shared helpers of the editor tests: a kit folder in a temporary directory
// and a prompter that answers the editor's questions from a script.
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <ostream>
#include <functional>
#include <utility>
#include <string>

#include "kit_paths.h"
#include "prompter.h"

// Texts in test failures as text, not as lists of character codes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// A kit laid out in a temporary folder: the program folder with INC/TWV.INI
// (copied from the shipped one) and, when asked, the stand-in compiler.
class TestKit {
 public:
  explicit TestKit(bool withCompiler = true) {
    QDir(dir.path()).mkpath(QStringLiteral("INC"));
    QFile::copy(QStringLiteral(SHIPPED_INI_PATH), dir.path() + QStringLiteral("/INC/TWV.INI"));
    QFile::setPermissions(dir.path() + QStringLiteral("/INC/TWV.INI"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (withCompiler) QFile::copy(QStringLiteral(FAKE_COMPILER_PATH), dir.path() + QStringLiteral("/TW_Vane"));
    paths = ResolveKitPaths(dir.path(), dir.path() + QStringLiteral("/userconfig"));
    SetCurrentKitPaths(paths);
  }

  QString File(const QString& name) const { return dir.path() + '/' + name; }

  // Writes a text file (lines joined by CR LF) and returns its path.
  QString Write(const QString& name, const QStringList& lines) const {
    QFile f(File(name));
    f.open(QIODevice::WriteOnly);
    f.write(lines.join(QStringLiteral("\r\n")).toLatin1());
    if (!lines.isEmpty()) f.write("\r\n");
    return File(name);
  }

  static QString Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
  }

  QTemporaryDir dir;
  KitPaths paths;
};

// Answers questions in order from a script; every question and message is
// recorded. An unexpected question is answered Cancel.
class ScriptedPrompter : public Prompter {
 public:
  std::deque<Answer> answers;
  std::deque<QString> fileNames;  // answers of the open and save dialogs
  QStringList asked;              // questions, in order
  QStringList messages;           // errors, warnings, information

  // Runs once while the next question is up, before it is answered (as
  // other events may run while a question waits).
  std::function<void()> whileAsking;

  Answer Next(const QString& text) {
    asked.append(text);
    if (whileAsking) std::exchange(whileAsking, nullptr)();
    if (answers.empty()) return Answer::kCancel;
    Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  Answer AskYesNoCancel(const QString&, const QString& text) override { return Next(text); }
  Answer AskYesNo(const QString&, const QString& text) override { return Next(text); }
  Answer AskOkCancel(const QString&, const QString& text) override { return Next(text); }
  void ShowError(const QString&, const QString& text) override { messages.append(text); }
  void ShowWarning(const QString&, const QString& text) override { messages.append(text); }
  void ShowInfo(const QString& text) override { messages.append(text); }
  QString TakeFileName() {
    if (fileNames.empty()) return QString();
    QString f = fileNames.front();
    fileNames.pop_front();
    return f;
  }
  QString GetOpenFileName(const QString&, const QString&) override { return TakeFileName(); }
  QString GetSaveFileName(const QString&, const QString&, const QString&) override { return TakeFileName(); }
};
