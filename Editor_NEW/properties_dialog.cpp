/*
 * Moves the editor's options between a QSettings store and an EditorOptions value, and shows a
 * two-page dialog that edits them along with the colour, bold and italic of each token class. The
 * dialog's constructor copies its arguments into widgets and into two parallel lists, choices_ and
 * shownColours_. Picking a class runs ShowChoice, which fills the controls from those lists;
 * toggling a box runs TakeChoice, which writes the controls back, and showing_ keeps the first
 * from setting off the second. The dialog saves nothing itself: Options() and Choices() hand the
 * results to the caller.
 */
#include "properties_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIcon>
#include <QPixmap>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dialog_fields.h"

EditorOptions ReadEditorOptions(const QSettings& settings) {
  EditorOptions o;
  // A missing key gives the struct's default. A stored 40 becomes 16, and text that is no number
  // converts to 0 and so becomes 1.
  o.tabWidth = std::clamp(settings.value(QStringLiteral("Options/TabWidth"), o.tabWidth).toInt(), 1, 16);
  o.indentWidth = std::clamp(settings.value(QStringLiteral("Options/IndentWidth"), o.indentWidth).toInt(), 1, 16);
  o.autoIndent = settings.value(QStringLiteral("Options/AutoIndent"), o.autoIndent).toBool();
  o.wordWrap = settings.value(QStringLiteral("Options/WordWrap"), o.wordWrap).toBool();
  o.lineNumbers = settings.value(QStringLiteral("Options/LineNumbers"), o.lineNumbers).toBool();
  return o;
}

// Values are written as given, without the 1 to 16 limit, which is applied on reading. The keys
// must stay the same as in ReadEditorOptions.
void WriteEditorOptions(QSettings& settings, const EditorOptions& o) {
  settings.setValue(QStringLiteral("Options/TabWidth"), o.tabWidth);
  settings.setValue(QStringLiteral("Options/IndentWidth"), o.indentWidth);
  settings.setValue(QStringLiteral("Options/AutoIndent"), o.autoIndent);
  settings.setValue(QStringLiteral("Options/WordWrap"), o.wordWrap);
  settings.setValue(QStringLiteral("Options/LineNumbers"), o.lineNumbers);
}

namespace {

// The range matches the one ReadEditorOptions clamps to; setValue pulls a value outside it to the
// nearest end.
QSpinBox* Spin(QWidget* parent, int value) {
  auto* box = new QSpinBox(parent);
  box->setRange(1, 16);
  box->setValue(value);
  return box;
}

}  // namespace

TPropertiesDialog::TPropertiesDialog(QWidget* owner, const EditorOptions& options, const TSyntaxLexer& lexer)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Editor Properties"));
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  layout->addWidget(pages_);

  auto* optionsPage = new QWidget(pages_);
  auto* form = new QFormLayout(optionsPage);
  tabWidth_ = Spin(optionsPage, options.tabWidth);
  indent_ = Spin(optionsPage, options.indentWidth);
  autoIndent_ = new QCheckBox(QStringLiteral("&Auto indent"), optionsPage);
  wrap_ = new QCheckBox(QStringLiteral("&Word wrap"), optionsPage);
  gutter_ = new QCheckBox(QStringLiteral("&Line numbers in the gutter"), optionsPage);
  autoIndent_->setChecked(options.autoIndent);
  wrap_->setChecked(options.wordWrap);
  gutter_->setChecked(options.lineNumbers);
  form->addRow(LabelFor(tabWidth_, QStringLiteral("&Tab width")), tabWidth_);
  form->addRow(LabelFor(indent_, QStringLiteral("&Indentation step")), indent_);
  form->addRow(autoIndent_);
  form->addRow(wrap_);
  form->addRow(gutter_);
  pages_->addTab(optionsPage, QStringLiteral("&Options"));

  auto* lightPage = new QWidget(pages_);
  auto* grid = new QGridLayout(lightPage);
  classes_ = new QListWidget(lightPage);
  // Each pass adds one entry to the list widget and to both lists, so a row number also indexes
  // choices_ and shownColours_. Sorting the widget or skipping a style in just one of them would
  // pair classes with the wrong styles.
  for (int style = TSyntaxLexer::kDefault; style <= TSyntaxLexer::kLabel; ++style) {
    classes_->addItem(lexer.description(style));
    choices_.append(lexer.Choice(style));
    shownColours_.append(lexer.color(style));
  }
  colour_ = new QPushButton(QStringLiteral("&Colour..."), lightPage);
  themeColour_ = new QCheckBox(QStringLiteral("&Theme's colour"), lightPage);
  bold_ = new QCheckBox(QStringLiteral("&Bold"), lightPage);
  italic_ = new QCheckBox(QStringLiteral("&Italic"), lightPage);
  grid->addWidget(LabelFor(classes_, QStringLiteral("Token c&lass")), 0, 0);
  grid->addWidget(classes_, 1, 0, 5, 1);
  grid->addWidget(colour_, 1, 1);
  grid->addWidget(themeColour_, 2, 1);
  grid->addWidget(bold_, 3, 1);
  grid->addWidget(italic_, 4, 1);
  pages_->addTab(lightPage, QStringLiteral("&Highlighting"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  connect(classes_, &QListWidget::currentRowChanged, this, [this](int row) { ShowChoice(row); });
  for (QCheckBox* box : {themeColour_, bold_, italic_}) connect(box, &QCheckBox::toggled, this, [this] { TakeChoice(); });
  connect(colour_, &QPushButton::clicked, this, [this] {
    const int row = classes_->currentRow();
    const QColor chosen = QColorDialog::getColor(shownColours_.value(row), this, classes_->currentItem()->text());
    // A cancelled colour dialog returns an invalid colour, which must not get through: in choices_
    // that means "use the theme's colour".
    if (chosen.isValid()) SetColour(chosen);
  });
  // Going from no row to row 0 fires currentRowChanged, and ShowChoice then fills the controls, so
  // this has to follow both the loop above and the connect.
  classes_->setCurrentRow(0);
  ChainTabOrder({tabWidth_, indent_, autoIndent_, wrap_, gutter_, classes_, colour_, themeColour_, bold_, italic_});
  FitTitle(this);
}

// Reads the widgets as they stand, whether the dialog was accepted or cancelled; the caller has to
// check the result first.
EditorOptions TPropertiesDialog::Options() const {
  EditorOptions o;
  o.tabWidth = tabWidth_->value();
  o.indentWidth = indent_->value();
  o.autoIndent = autoIndent_->isChecked();
  o.wordWrap = wrap_->isChecked();
  o.lineNumbers = gutter_->isChecked();
  return o;
}

void TPropertiesDialog::SetColour(const QColor& colour) {
  const int row = classes_->currentRow();
  if (row < 0) return;
  choices_[row].colour = colour;
  shownColours_[row] = colour;
  ShowChoice(row);
}

void TPropertiesDialog::ShowChoice(int style) {
  if (style < 0 || style >= choices_.size()) return;
  // setChecked emits toggled at once, while the other boxes still hold the previous class's state.
  // Without the flag, going from a bold class to a plain one could let the theme box's toggle run
  // TakeChoice and store the old bold in the new row.
  showing_ = true;
  const StyleChoice& c = choices_[style];
  themeColour_->setChecked(!c.colour.isValid());
  bold_->setChecked(c.bold);
  italic_->setChecked(c.italic);
  QPixmap swatch(16, 16);
  swatch.fill(shownColours_[style]);
  colour_->setIcon(QIcon(swatch));
  showing_ = false;
}

void TPropertiesDialog::TakeChoice() {
  const int row = classes_->currentRow();
  if (showing_ || row < 0) return;
  StyleChoice& c = choices_[row];
  // An invalid colour stands for the theme's. shownColours_ is left alone here, so unticking the
  // box again has a colour to take up: after choosing red, ticking and unticking gives red back.
  if (themeColour_->isChecked()) c.colour = QColor();
  else if (!c.colour.isValid()) c.colour = shownColours_[row];
  c.bold = bold_->isChecked();
  c.italic = italic_->isChecked();
}
