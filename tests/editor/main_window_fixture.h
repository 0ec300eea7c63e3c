#pragma once
// A main window over a test kit, started as the program starts it, with its
// questions answered by a script.
#include <Qsci/qsciscintilla.h>

#include "open_files_tab.h"

#include <unistd.h>

#include <QDir>
#include <QFile>

#include <memory>

#include "editor_test_support.h"
#include "main_form.h"
#include "tests/platform/killed_save.h"

class MainWindowTest : public ::testing::Test {
 protected:
  void Start(const QString& commandLineFile = QString()) {
    form = std::make_unique<TEditorMainForm>(kit.paths, &prompter);
    form->SetCommandLineFile(commandLineFile);
    form->FormShow();
    form->FormActivate();
  }
  void TearDown() override {
    if (form) {
      // Leave without questions: nothing is saved.
      prompter.answers.assign(20, Prompter::Answer::kNo);
      form->FormClose();
    }
  }
  // The file prog.bas of two names (other.bas the second) holding lines, in
  // the kit's folder `name`; where besideBlocked, its backup copy cannot go
  // beside it (a folder has its name).
  QString FileOfTwoNames(const QString& name, const QStringList& lines, bool besideBlocked) {
    const QString folder = kit.File(name);
    EXPECT_TRUE(QDir().mkdir(folder));
    const QString file = kit.Write(name + QStringLiteral("/prog.bas"), lines);
    EXPECT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(folder + "/other.bas").constData()), 0);
    if (besideBlocked) QDir(folder).mkdir(QStringLiteral("prog.BAK"));
    return file;
  }
  // The editor, started on the file, saves the text "NEW" in place of the
  // file's, and the save is killed at the step; then the editor ends. What
  // the file holds after; empty when the save was not stopped.
  QString KillASaveOf(const QString& file, platform::RewriteStep step) {
    Start(file);
    form->Editor()->selectAll();
    form->Editor()->replaceSelectedText(QStringLiteral("NEW\r\n"));
    if (!SaveKilledAt(step, [&] { form->SaveButtonClick(); })) return QString();
    const QString left = TestKit::Read(file);
    prompter.answers.assign(4, Prompter::Answer::kNo);
    form->FormClose();
    form.reset();
    prompter.messages.clear();
    return left;
  }
  QString TabText(int i) const { return form->Tabs()->tabText(i); }
  QString Text() const { return form->Editor()->text(); }
  void Type(const QString& text) { form->Editor()->insert(text); }

  TestKit kit;
  ScriptedPrompter prompter;
  std::unique_ptr<TEditorMainForm> form;
};
