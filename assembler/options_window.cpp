// The options window and the windowed program around it.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include "assembler/assembler_windows.h"
#include "assembler/driver.h"
#include "assembler/run_state.h"
#include "assembler/toolbox.h"
#include "assembler/window_library.h"
#include "platform/message_box.h"
#include "platform/readable_colour.h"
#include "platform/window_library.h"

namespace assembler {

namespace {

// A group of radio buttons whose ids are their places in the list.
QButtonGroup* RadioGroup(QWidget* owner, QGroupBox* box, std::initializer_list<const char*> captions) {
  auto* group = new QButtonGroup(owner);
  auto* layout = new QVBoxLayout(box);
  int id = 0;
  for (const char* caption : captions) {
    auto* button = new QRadioButton(caption, box);
    // The explicit ids matter: left to itself, Qt hands out negative ones, and the settings store
    // these ids as numbers from 0.
    group->addButton(button, id++);
    layout->addWidget(button);
  }
  // One button is checked from the start, so checkedId gives a real place in the list rather than
  // -1.
  group->button(0)->setChecked(true);
  return group;
}

// An id without a button, such as 7 in a group of four, selects the first button instead of
// leaving the group as it was.
void Check(QButtonGroup* group, int id) {
  QAbstractButton* button = group->button(id);
  (button ? button : group->button(0))->setChecked(true);
}

// The status tip doubles as the store for the bottom panel: eventFilter reads it back when the
// mouse enters the control.
void Hint(QWidget* control, const char* text) {
  control->setToolTip(text);
  control->setStatusTip(text);
}

}  // namespace

TFormMain::TFormMain(std::filesystem::path settingsPath, QWidget* parent)
    : TFormMain(std::move(settingsPath), Controls::kOptions, parent) {}

TFormMain::TFormMain(std::filesystem::path settingsPath, Controls controls, QWidget* parent)
    : QWidget(parent), settingsPath_(std::move(settingsPath)), progress_(nullptr) {
  // A window that only follows a run gets no option controls, so nothing on that path may read
  // them; ReadSettings, Choices and WriteSettings need them.
  if (controls == Controls::kOptions) CreateOptionsControls();
  // Closing the progress window ends the program by the same route as the Exit button.
  progress_.onClose = [this] { CloseAssembler(); };
  progress_.onHelp = [this] {
    HelpWindow().SelectPage(TFormHelpDlg::kFaqPage);
    HelpWindow().exec();
  };
}

// Lays out the controls and sets their first values, then attaches hints and handlers. The widgets
// belong to this window through their Qt parents and are deleted with it.
void TFormMain::CreateOptionsControls() {
  auto* grid = new QGridLayout(this);

  auto* sourceRow = new QHBoxLayout;
  sourceRow->addWidget(new QLabel("Source File Name:", this));
  SourceFile = new QLineEdit(this);
  Browse = new QPushButton("&Browse...", this);
  sourceRow->addWidget(SourceFile, 1);
  sourceRow->addWidget(Browse);
  grid->addLayout(sourceRow, 0, 0, 1, 3);

  auto* radixBox = new QGroupBox("Radix:", this);
  DefaultRadix = RadioGroup(this, radixBox, {"Default", "Hexadecimal", "Decimal", "Octal"});
  auto* warningBox = new QGroupBox("Warning Level:", this);
  WarningLevel =
      RadioGroup(this, warningBox, {"Default", "All Messages", "Warnings and Errors", "Errors Only"});
  hexGroup_ = new QGroupBox("Hex Output", this);
  HexOutput = RadioGroup(this, hexGroup_, {"Default", "INHX8M", "INHX8S", "INHX32"});
  grid->addWidget(radixBox, 1, 0);
  grid->addWidget(warningBox, 1, 1);
  grid->addWidget(hexGroup_, 1, 2);

  auto* filesBox = new QGroupBox("Generated Files:", this);
  auto* filesLayout = new QVBoxLayout(filesBox);
  ErrorFile = new QCheckBox("Error File", filesBox);
  ListFile = new QCheckBox("List File", filesBox);
  CrossReferenceFile = new QCheckBox("Cross Reference File", filesBox);
  ObjectFile = new QCheckBox("Object File", filesBox);
  for (QCheckBox* box : {ErrorFile, ListFile, CrossReferenceFile, ObjectFile}) filesLayout->addWidget(box);
  auto* macroBox = new QGroupBox("Macro Expansion:", this);
  MacroExpansion = RadioGroup(this, macroBox, {"Default", "On", "Off"});
  auto* others = new QGridLayout;
  CaseSensitive = new QCheckBox("Case Sensitive", this);
  others->addWidget(CaseSensitive, 0, 0, 1, 2);
  others->addWidget(new QLabel("Processor:", this), 1, 0);
  Processor = new QComboBox(this);
  Processor->setEditable(true);
  Processor->setMaxVisibleItems(9);
  // Text typed by the user is not added to the list; ProcessorExit matches it against the entries
  // instead.
  Processor->setInsertPolicy(QComboBox::NoInsert);
  others->addWidget(Processor, 1, 1);
  others->addWidget(new QLabel("Tab Size:", this), 2, 0);
  TabSize = new QSpinBox(this);
  // The spin box pulls values into this range, so a stored tab size of 0 shows as 1.
  TabSize->setRange(1, 20);
  TabSize->setValue(8);
  others->addWidget(TabSize, 2, 1);
  grid->addWidget(filesBox, 2, 0);
  grid->addWidget(macroBox, 2, 1);
  grid->addLayout(others, 2, 2);

  auto* extraRow = new QHBoxLayout;
  extraRow->addWidget(new QLabel("Extra Options:", this));
  ExtraOptions = new QLineEdit(this);
  extraRow->addWidget(ExtraOptions, 1);
  grid->addLayout(extraRow, 3, 0, 1, 3);

  auto* buttons = new QHBoxLayout;
  SaveSettings = new QCheckBox("Save Settings on Exit", this);
  Exit = new QPushButton("&Exit", this);
  Assemble = new QPushButton("&Assemble", this);
  Help = new QPushButton("&Help", this);
  buttons->addWidget(SaveSettings);
  buttons->addStretch();
  for (QPushButton* b : {Exit, Assemble, Help}) buttons->addWidget(b);
  grid->addLayout(buttons, 4, 0, 1, 3);

  HelpMessage = new QLabel(this);
  HelpMessage->setFrameShape(QFrame::Panel);
  HelpMessage->setFrameShadow(QFrame::Sunken);
  grid->addWidget(HelpMessage, 5, 0, 1, 3);

  ErrorFile->setChecked(true);
  ListFile->setChecked(true);
  CaseSensitive->setChecked(true);
  // This choice is not among the settings read or written, so the box is ticked again at each
  // start.
  SaveSettings->setChecked(true);
  Assemble->setDefault(true);

  const std::pair<QWidget*, const char*> hints[] = {
      {SourceFile, "Enter your source file name."},
      {Browse, "Look for a source file name."},
      {radixBox, "Override source file radix."},
      {warningBox, "Override source file warning level."},
      {hexGroup_, "Override source file hex format."},
      {ErrorFile, "Generate error file."},
      {ListFile, "Generate list file."},
      {CrossReferenceFile, "Generate cross reference file."},
      {ObjectFile, "Generate object file (for TETHRA)."},
      {CaseSensitive, "Enable/disable case sensitivity on symbols."},
      {macroBox, "Override source file macro expansion."},
      {Processor, "Override source file processor."},
      {TabSize, "Set list file tab size."},
      {ExtraOptions, "Additional assembly options."},
      {SaveSettings, "Save current settings to GANTY.INI after Assemble or Exit."},
      {Exit, "Exit VORNE without assembling."},
      {Assemble, "Assemble source file and exit."},
      {Help, "Display help window."},
  };
  for (const auto& [control, text] : hints) {
    Hint(control, text);
    // The filter lets this window see the mouse enter a control without subclassing it.
    control->installEventFilter(this);
  }

  connect(Assemble, &QPushButton::clicked, this, [this] { AssembleClick(); });
  connect(Browse, &QPushButton::clicked, this, [this] { BrowseClick(); });
  connect(Exit, &QPushButton::clicked, this, [this] { ExitClick(); });
  connect(Help, &QPushButton::clicked, this, [this] { HelpClick(); });
  connect(ObjectFile, &QCheckBox::toggled, this, [this] { ObjectFileClick(); });
  // Fires on Enter or when the field loses focus, so a half-typed name is not judged at each key.
  connect(Processor->lineEdit(), &QLineEdit::editingFinished, this, [this] { ProcessorExit(); });

  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// The processor list has to be filled before ReadSettings, which looks up the stored processor in
// it.
void TFormMain::StartWithoutArguments() {
  startedWithArguments_ = false;
  setWindowTitle(QString::fromStdString("VORNE v" + VersionNumberText()));
  Processor->clear();
  for (const std::string& name : ProcessorChoices()) Processor->addItem(QString::fromStdString(name));
  ReadSettings();
  show();
  Assemble->setFocus();
}

void TFormMain::StartWithArguments(const std::vector<std::string>& tokens) {
  startedWithArguments_ = true;
  RunAssembly(tokens);
}

// Puts the stored settings into the controls and places the window.
void TFormMain::ReadSettings() {
  const AssemblerSettings s = ReadAssemblerSettings(settingsPath_);
  SourceFile->setText(QString::fromStdString(s.sourceFile));
  Check(DefaultRadix, s.radix);
  Check(WarningLevel, s.warningLevel);
  Check(HexOutput, s.hexOutput);
  ErrorFile->setChecked(s.errorFile);
  ListFile->setChecked(s.listFile);
  CrossReferenceFile->setChecked(s.xrefFile);
  ObjectFile->setChecked(s.objectFile);
  CaseSensitive->setChecked(s.caseSensitive);
  Check(MacroExpansion, s.macroExpansion);
  Processor->setCurrentText(QString::fromStdString(s.processor));
  // On an editable box setCurrentText changes only the text, so a listed name is selected as well;
  // ProcessorExit can then tell that nothing was typed. A name not in the list stays as plain
  // text.
  const int entry = Processor->findText(QString::fromStdString(s.processor));
  if (entry >= 0) Processor->setCurrentIndex(entry);
  TabSize->setValue(s.tabSize);
  ExtraOptions->setText(QString::fromStdString(s.extraOptions));
  // The toggled signal comes only when the state changes, so the hex group's colour is set here
  // for the case where the stored value equals the present one.
  ObjectFileClick();
  // A top of -1 means that no position applies, and left is then ignored. On a free area of 1920
  // by 1040, a window of 600 by 400 goes to (959 - 299, 519 - 199) = (660, 320).
  if (s.top == -1) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  } else {
    move(s.left, s.top);
  }
}

// The single reading of the controls, from which the settings file, the command line text and the
// tokens of a run are all made, so that they agree.
AssemblerSettings TFormMain::Choices() const {
  AssemblerSettings s;
  s.sourceFile = SourceFile->text().toStdString();
  s.radix = DefaultRadix->checkedId();
  s.warningLevel = WarningLevel->checkedId();
  s.hexOutput = HexOutput->checkedId();
  s.errorFile = ErrorFile->isChecked();
  s.listFile = ListFile->isChecked();
  s.xrefFile = CrossReferenceFile->isChecked();
  s.objectFile = ObjectFile->isChecked();
  s.caseSensitive = CaseSensitive->isChecked();
  s.macroExpansion = MacroExpansion->checkedId();
  s.processor = Processor->currentText().toStdString();
  s.tabSize = TabSize->value();
  s.extraOptions = ExtraOptions->text().toStdString();
  s.top = y();
  s.left = x();
  return s;
}

void TFormMain::WriteSettings() { WriteAssemblerSettings(settingsPath_, Choices()); }

// The namespace qualifier is needed: inside the class the plain name finds this member, which
// takes no argument.
std::string TFormMain::BuildCommandLine() const { return assembler::BuildCommandLine(Choices()); }

void TFormMain::AssembleClick() {
  // Without a source name the window stays open for another try and no run is started.
  if (SourceFile->text().isEmpty()) {
    ShowError("Must select file a name.");
    return;
  }
  RunAssembly(CommandLineTokens(Choices()));
}

void TFormMain::BrowseClick() {
  const QString name = QFileDialog::getOpenFileName(this, QString(), "*.asm",
                                                    "Assembly Source (*.asm);;All Files (*.*)");
  // A cancelled dialog gives an empty name, and the field then keeps what it had.
  if (!name.isEmpty()) SourceFile->setText(name);
}

void TFormMain::ExitClick() { CloseAssembler(); }

void TFormMain::HelpClick() { HelpWindow().exec(); }

// Made when first asked for: most runs never show it, and its pages cost
// more to lay out than the rest of the windows.
TFormHelpDlg& TFormMain::HelpWindow() {
  if (!help_) help_ = std::make_unique<TFormHelpDlg>(this);
  return *help_;
}

void TFormMain::ObjectFileClick() {
  // An object-file run writes no HEX file, so its format does not apply.
  hexGreyed_ = ObjectFile->isChecked();
  // Only the colour changes. The group stays enabled, and Choices still passes on its selection.
  hexGroup_->setStyleSheet(hexGreyed_ ? "QGroupBox, QRadioButton { color: gray; }" : QString());
}

// Turns typed text into an entry of the list. Text that matches none is reported and replaced by
// the first entry, and a match ends up in the list's own spelling.
void TFormMain::ProcessorExit() {
  const QString typed = Processor->currentText();
  // An entry of the list is selected: nothing was typed.
  if (Processor->currentIndex() >= 0 && Processor->itemText(Processor->currentIndex()) == typed) return;
  int entry = ProcessorChoiceIndex(typed.toStdString(), ProcessorChoices());
  if (entry < 0) {
    ShowError("Illegal processor.  Select a processor from the list.");
    entry = 0;
  }
  Processor->setCurrentIndex(entry);
  Processor->setCurrentText(Processor->itemText(entry));
}

void TFormMain::StartWithRun(BackgroundAssembly& run) {
  // This also keeps CloseAssembler from reading the SaveSettings box, which a progress-only window
  // does not have.
  startedWithArguments_ = true;
  // The run belongs to the caller and must outlive its use here, since RunEnded and CloseAssembler
  // go through this pointer.
  run_ = &run;
  progress_.ClearFields();
  progress_.Follow(run);
  progress_.show();
  // The end of the run reaches the window as an event of its own thread.
  run.WhenDone([this] { QMetaObject::invokeMethod(this, [this] { RunEnded(); }, Qt::QueuedConnection); });
}

// Assembles on the window's own thread and returns only after the result is shown. StartWithRun is
// the counterpart for a run that has its own thread.
void TFormMain::RunAssembly(const std::vector<std::string>& tokens) {
  hide();
  progress_.ClearFields();
  progress_.show();
  ResetAssembler();
  // The progress window is registered just for the length of the assembly and taken out again
  // before the result is shown.
  SetProgressFront(&progress_);
  result_ = AssembleCommandLine(tokens);
  SetProgressFront(nullptr);
  ShowResult();
}

// Runs on the window's thread, queued there by the callback from StartWithRun. It takes over the
// result and either shows it or, if the user has already closed the windows, ends the program.
void TFormMain::RunEnded() {
  result_ = run_->Result();
  progress_.ShowEnd(run_->View());
  if (closed_) {
    // Closed while the run went on: the program ends with the run.
    ran_ = true;
    // CloseAssembler left without an exit code while the run was going on, so it is worked out
    // here by the same rule.
    exitCode_ = FailureFlag != 0 || result_ != 0 ? 1 : 0;
    QCoreApplication::exit(exitCode_);
    return;
  }
  ShowResult();
}

// Marks the run as over before anything else, because CloseAssembler uses that mark to choose
// between cancelling and exiting. A user abort takes precedence over the result; otherwise a
// negative result is an assembler error, a positive one such as 3 means errors found, and 0 is
// success.
void TFormMain::ShowResult() {
  ran_ = true;
  progress_.ShowProgress(100);
  if (!Options.Quiet) progress_.ShowFinished();
  const bool failed = progress_.UserAbort() || result_ != 0;
  const std::string text = progress_.UserAbort() ? "User Abort."
                           : result_ < 0         ? "Assembler Error."
                           : result_ > 0         ? "Errors Found."
                                                 : "Assembly Successful.";
  progress_.SetOperation(text);
  // The outcome in red or green, in the shade that reads on the window's
  // ground (lime is bright on a dark theme, but not on a light one).
  const QColor ground = progress_.palette().color(QPalette::Active, QPalette::Window);
  progress_.CurrentOperation->setStyleSheet("color: " +
                                            platform::ReadableOn(QColor(failed ? "red" : "lime"), ground).name());
  progress_.SetResultColour(failed ? "red" : "lime");
  if (Options.Quiet) {
    // Half a second for the result to be seen once it is on the screen, then
    // the program ends.
    progress_.AfterShown([this] {
      // The sleep holds up the window's thread, so no clicks are handled during this half second.
      QThread::msleep(500);
      CloseAssembler();
    });
  }
}

void TFormMain::CloseAssembler() {
  // The Exit button, either window's closing and a quiet run's end all lead here; the flag makes
  // the settings and the exit code be dealt with once.
  if (closed_) return;
  closed_ = true;
  // The order of the test matters: SaveSettings may be looked at only when the program was started
  // without arguments, as the box need not exist otherwise.
  if (!startedWithArguments_ && SaveSettings->isChecked()) WriteSettings();
  progress_.hide();
  hide();
  if (run_ != nullptr && !ran_) {
    // The run stops at its next line; its end ends the program.
    run_->RequestCancel();
    return;
  }
  // Leaving without having assembled gives 0, whatever the failure flag holds.
  exitCode_ = ran_ && (FailureFlag != 0 || result_ != 0) ? 1 : 0;
  QCoreApplication::exit(exitCode_);
}

void TFormMain::closeEvent(QCloseEvent* event) {
  event->accept();
  CloseAssembler();
}

// The panel along the bottom shows the hint of the control under the mouse.
bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter)
    if (auto* control = qobject_cast<QWidget*>(watched)) HelpMessage->setText(control->statusTip());
  // The event is passed on, so the control still reacts to the mouse as usual.
  return QWidget::eventFilter(watched, event);
}

int RunAssemblerWindows(int argc, char** argv, const std::vector<std::string>& tokens,
                        const std::string& programFolder, BackgroundAssembly* run) {
  // Has to exist before any widget is made, and therefore before the window below.
  QApplication app(argc, argv);
  QApplication::setApplicationName("VORNE");
  // The program ends through CloseAssembler, which also hides its windows.
  app.setQuitOnLastWindowClosed(false);
  auto showBox = [](const std::string& title, const std::string& text) {
    // An override cursor, such as an hourglass, would otherwise stay on while the box waits for an
    // answer.
    QApplication::restoreOverrideCursor();
    QMessageBox::critical(nullptr, QString::fromStdString(title), QString::fromStdString(text));
  };
  // A run on its own thread has its boxes shown on this one, and waits.
  if (run != nullptr) {
    run->SetPresenter([&app, showBox](const std::string& title, const std::string& text) {
      // The blocking call keeps title and text alive until the box is closed, which is why
      // capturing them by reference works. It must come from the run's thread; made from the
      // window's own thread it would wait for itself forever.
      QMetaObject::invokeMethod(&app, [&] { showBox(title, text); }, Qt::BlockingQueuedConnection);
    });
  } else {
    platform::SetMessageHandler(showBox);
  }
  TFormMain window(SettingsFilePath(programFolder),
                   run != nullptr ? TFormMain::Controls::kProgressOnly : TFormMain::Controls::kOptions);
  if (run != nullptr) window.StartWithRun(*run);
  else if (tokens.empty()) window.StartWithoutArguments();
  else window.StartWithArguments(tokens);
  // A start with arguments may already have closed the window. QCoreApplication::exit has no
  // effect before the event loop starts, so entering the loop then would never end.
  const int code = window.Closed() ? window.ExitCode() : app.exec();
  // The run has ended and closed its files: the windows' teardown would
  // only keep the program (and the compiler waiting for it) a while longer.
  if (run != nullptr) platform::EndWithoutTeardown(code);
  // The handler shows Qt boxes, so it is removed before the application object goes away.
  platform::SetMessageHandler(nullptr);
  return code;
}

}  // namespace assembler

// C linkage keeps the exported name unmangled, so it can be found by its plain text. The
// parameters are still C++ types, so both sides need the same library layout.
extern "C" int TwvRunAssemblerWindows(int argc, char** argv, const std::vector<std::string>& tokens,
                                      const std::string& programFolder, assembler::BackgroundAssembly* run) {
  return assembler::RunAssemblerWindows(argc, argv, tokens, programFolder, run);
}
