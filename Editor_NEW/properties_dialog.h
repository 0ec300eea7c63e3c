#pragma once
// The properties dialog of the editing control ("Properties..."): an options
// page (tab width, indentation, wrapping, the line-number gutter) and a
// highlighting page (each token class's colour, bold and italic). What it
// sets is kept in the editor's settings.
#include <QDialog>
#include <QList>

#include "highlighters.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QSettings;
class QSpinBox;
class QTabWidget;

struct EditorOptions {
  int tabWidth = 4;
  int indentWidth = 1;
  bool autoIndent = true;
  bool wordWrap = false;
  bool lineNumbers = true;
  bool operator==(const EditorOptions&) const = default;
};

// The options as kept in the settings (group "Options"); defaults where none.
EditorOptions ReadEditorOptions(const QSettings& settings);
void WriteEditorOptions(QSettings& settings, const EditorOptions& options);

class TPropertiesDialog : public QDialog {
 public:
  // lexer: the highlighter whose token classes the second page lists.
  TPropertiesDialog(QWidget* owner, const EditorOptions& options, const TSyntaxLexer& lexer);

  EditorOptions Options() const;
  QList<StyleChoice> Choices() const { return choices_; }

  // The fields, for tests.
  QTabWidget* Pages() const { return pages_; }
  QSpinBox* TabWidthBox() const { return tabWidth_; }
  QSpinBox* IndentBox() const { return indent_; }
  QCheckBox* AutoIndentBox() const { return autoIndent_; }
  QCheckBox* WrapBox() const { return wrap_; }
  QCheckBox* GutterBox() const { return gutter_; }
  QListWidget* ClassList() const { return classes_; }
  QCheckBox* BoldBox() const { return bold_; }
  QCheckBox* ItalicBox() const { return italic_; }
  QCheckBox* ThemeColourBox() const { return themeColour_; }
  // Sets the chosen class's colour as the colour button would.
  void SetColour(const QColor& colour);

 private:
  void ShowChoice(int style);
  void TakeChoice();

  QTabWidget* pages_;
  QSpinBox* tabWidth_;
  QSpinBox* indent_;
  QCheckBox* autoIndent_;
  QCheckBox* wrap_;
  QCheckBox* gutter_;
  QListWidget* classes_;
  QPushButton* colour_;
  QCheckBox* themeColour_;
  QCheckBox* bold_;
  QCheckBox* italic_;
  QList<StyleChoice> choices_;
  QList<QColor> shownColours_;  // what each class shows now (theme or chosen)
  bool showing_ = false;
};
