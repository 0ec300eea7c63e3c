#pragma once
// A main window over a test kit, started as the program starts it, with its
// questions answered by a script.
#include <Qsci/qsciscintilla.h>

#include "open_files_tab.h"

#include <memory>

#include "editor_test_support.h"
#include "main_form.h"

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
  QString TabText(int i) const { return form->Tabs()->tabText(i); }
  QString Text() const { return form->Editor()->text(); }
  void Type(const QString& text) { form->Editor()->insert(text); }

  TestKit kit;
  ScriptedPrompter prompter;
  std::unique_ptr<TEditorMainForm> form;
};
