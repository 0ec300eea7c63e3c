/*
 * Starts an outside programmer on a HEX file and runs the two dialogs that ask for its path.
 * ProgramDevice reads the settings to choose a programmer, shows the matching dialog if no path is
 * stored, builds the argument vector and hands it to tools::RunProgram. Both dialogs work alike:
 * showing one fills its boxes from the settings, Browse changes the held path, and OK stores the
 * boxes. The values held between showings live in one static record that both dialogs share, and a
 * replaceable chooser can stand in for the file dialog.
 */
#include "Editor_NEW/programmers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cctype>
#include <filesystem>

#include "Editor_NEW/dialog_fields.h"
#include "Editor_NEW/file_names.h"
#include "Editor_NEW/prompter.h"
#include "Editor_NEW/settings_file.h"
#include "Editor_NEW/tools.h"
#include "platform/process.h"

namespace twv::programmers {

namespace {

// Section names in the settings file: the reads and the writes both go through these, so a path
// stored by a dialog is found by ProgramDevice.
const char* const kExtProg = "EXT_PROG";
const char* const kQuill = "QUILL";

// What each dialog last held; empty when the editor starts.
struct HeldValues {
  QString name, path, command;  // the user-defined programmer
  QString quill_path;
};
// One record for the whole run, made on first use. The dialogs are built anew for each showing, so
// what they held must live outside them.
HeldValues& Held() {
  static HeldValues held;
  return held;
}

FileChooser& Chooser() {
  static FileChooser chooser;
  return chooser;
}

// A chooser set through SetFileChooser answers in place of the dialog, so nothing is shown.
// Otherwise a cancelled dialog and an empty selection both give an empty text, which the callers
// take as "keep the path".
QString ChooseFile(QWidget* parent, const QString& title, const QString& folder,
                   const QString& filter) {
  if (Chooser()) return Chooser()(parent, title, folder, filter);
  std::unique_ptr<QFileDialog> dialog = ProgramFileDialog(parent, title, folder, filter);
  ShowColumnsWhole(*dialog);
  return dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()
             ? dialog->selectedFiles().first()
             : QString();
}

// The folder the path boxes suggest a programmer in.
const char* const kSuggestedFolder = "/usr/local/bin";

// Where the file dialog starts: where the path held points (the folder it
// names, or the folder of the program, or the nearest folder above that
// exists); with no path yet, the folder the boxes suggest, else the home
// folder.
QString StartFolder(const QString& held_path) {
  if (held_path.isEmpty()) {
    const QString suggested = QString::fromLatin1(kSuggestedFolder);
    return QFileInfo(suggested).isDir() ? suggested : QDir::homePath();
  }
  QFileInfo info(QDir::cleanPath(held_path));
  // A folder is returned as it stands, while a program gives the folder it lies in:
  // /usr/local/bin/quill starts the dialog in /usr/local/bin.
  if (info.isDir()) return info.absoluteFilePath();
  QDir folder = info.absoluteDir();
  while (!folder.exists() && !folder.isRoot()) {
    if (!folder.cdUp()) break;
  }
  return folder.exists() ? folder.absolutePath() : QDir::homePath();
}

// Only the text is put in upper case, so word must already be written in capitals. The length is
// checked at each character, so a text that ends inside the word is no match: "%FU" does not match
// "%FULL".
bool MatchesAt(const std::string& text, size_t pos, const char* word) {
  for (size_t k = 0; word[k] != '\0'; ++k) {
    if (pos + k >= text.size()) return false;
    // The cast matters: toupper is undefined for negative values, which the bytes of a non-ASCII
    // file name can be where char is signed.
    if (std::toupper(static_cast<unsigned char>(text[pos + k])) != word[k]) return false;
  }
  return true;
}

// The path boxes ask for a program: the kit starts the file named there.
// A folder typed into one is refused with a word on what belongs there.
void AskForProgram(QLineEdit* box) {
  box->setPlaceholderText(QStringLiteral("the programmer program itself, for example %1/quill")
                              .arg(QString::fromLatin1(kSuggestedFolder)));
}

// True means the path was refused and the user told, so the caller must stop. An empty path and
// one that names nothing on disk both pass; only an existing folder is held back.
bool RefuseFolder(QWidget* parent, const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isDir()) return false;
  tools::ShowErrorBox(parent, QStringLiteral("\"%1\" is a folder: give the path of the programmer program in it.")
                                  .arg(path));
  return true;
}

void ReportWriteFailure(QWidget* parent, const SettingsFile& settings) {
  tools::ShowErrorBox(parent, QStringLiteral("Cannot write to ") + settings.Path());
}

class RunnableFilesOnly : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Permissions can only be asked of a file system model; with another source every row is kept.
    if (!files) return true;
    const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
    // Folders must stay in the list even where they do not count as executable, or the user could
    // not walk down to a program.
    return info.isDir() || info.isExecutable();
  }
};

// CustomizeWindowHint drops the default title bar hints, so only the title asked for here remains,
// without a requested close button.
Qt::WindowFlags DialogFlags() {
  return Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
}

// The row has no parent yet; the caller's addLayout takes it over. The buttons belong to the
// dialog, which is also the context of the connections, so the callbacks end with it.
QHBoxLayout* ButtonRow(QDialog* dialog, const std::function<void()>& browse,
                       const std::function<void()>& ok) {
  auto* row = new QHBoxLayout;
  auto* browse_button = new QPushButton(QStringLiteral("Browse..."), dialog);
  auto* ok_button = new QPushButton(QStringLiteral("OK"), dialog);
  auto* cancel_button = new QPushButton(QStringLiteral("Cancel"), dialog);
  // Enter in one of the text boxes then presses OK.
  ok_button->setDefault(true);
  QObject::connect(browse_button, &QPushButton::clicked, dialog, browse);
  QObject::connect(ok_button, &QPushButton::clicked, dialog, ok);
  QObject::connect(cancel_button, &QPushButton::clicked, dialog, &QDialog::reject);
  row->addWidget(browse_button);
  row->addStretch();
  row->addWidget(ok_button);
  row->addWidget(cancel_button);
  return row;
}

}  // namespace

// Each programmer's arguments pass through here, so an empty device becomes 1QB02 in the same way
// for both.
std::string DeviceForCommandLine(const std::string& device) {
  return device.empty() ? kDefaultDevice : device;
}

std::string ReplacePlaceholders(const std::string& arg, const std::string& hex_path,
                                const std::string& device) {
  const std::string file_name = std::filesystem::path(hex_path).filename().string();
  const std::string jex = DeviceForCommandLine(device);
  std::string out;
  // The index moves past the whole placeholder in arg, and the replacement goes only to out, so a
  // file name containing "%JEX" stays as it is. For example, "%full:%jex" with /w/a.hex and no
  // device gives "/w/a.hex:1QB02". A percent sign that starts no placeholder is copied like other
  // characters.
  for (size_t i = 0; i < arg.size();) {
    if (MatchesAt(arg, i, "%FILENAME")) {
      out += file_name;
      // Each step is the length of the word just matched, here the 9 characters of "%FILENAME"; a
      // renamed placeholder needs its step changed too.
      i += 9;
    } else if (MatchesAt(arg, i, "%FULL")) {
      out += hex_path;
      i += 5;
    } else if (MatchesAt(arg, i, "%JEX")) {
      out += jex;
      i += 4;
    } else {
      out += arg[i++];
    }
  }
  return out;
}

std::vector<std::string> QuillArguments(const std::string& hex_path, const std::string& device) {
  // Switch and device form a single argument: with no device it is "-dJEX1QB02".
  return {hex_path, "-dJEX" + DeviceForCommandLine(device)};
}

// The pattern is split before the replacement, so a path with spaces stays one argument: the words
// -p and %FULL with "/my files/a.hex" give three arguments, the path, -p and the path again.
std::vector<std::string> UserProgrammerArguments(const std::string& hex_path,
                                                 const std::string& pattern,
                                                 const std::string& device) {
  std::vector<std::string> args = {hex_path};
  for (const std::string& word : platform::SplitCommandLine(pattern))
    args.push_back(ReplacePlaceholders(word, hex_path, device));
  return args;
}

// The comparison is exact, so "other" does not count. A missing entry reads as Quill.
bool UserProgrammerChosen(const SettingsFile& settings) {
  return settings.ReadString("PROGRAMMER", "TYPE", QStringLiteral("Quill")) ==
         QLatin1String("OTHER");
}

// The path is read again after the dialog because OK stores it in the settings file; the dialog's
// own result is not used.
void ProgramDevice(QWidget* parent, const QString& settings_path, const QString& hex_path,
                   const QString& device) {
  // The HEX file is not checked here: the programmer reports a missing file.
  const std::string hex = FileNameBytes(hex_path).toStdString();
  const std::string jex = device.toStdString();
  SettingsFile settings(settings_path);
  if (UserProgrammerChosen(settings)) {
    if (settings.ReadString(kExtProg, "EXT_PATH", QString()).isEmpty())
      ShowProgrammerPathDialog(parent, settings_path);
    QString program = settings.ReadString(kExtProg, "EXT_PATH", QString());
    QString pattern = settings.ReadString(kExtProg, "CMD_LINE", QString());
    tools::RunProgram(parent, program.toStdString(),
                      UserProgrammerArguments(hex, pattern.toStdString(), jex));
  } else {
    if (settings.ReadString(kQuill, "PATHNAME", QString()).isEmpty())
      ShowQuillPathDialog(parent, settings_path);
    QString program = settings.ReadString(kQuill, "PATHNAME", QString());
    tools::RunProgram(parent, program.toStdString(), QuillArguments(hex, jex));
  }
}

// Setting an empty chooser brings the real file dialog back.
void SetFileChooser(FileChooser chooser) { Chooser() = std::move(chooser); }

std::unique_ptr<QFileDialog> ProgramFileDialog(QWidget* parent, const QString& title,
                                               const QString& folder, const QString& filter) {
  auto dialog = std::make_unique<QFileDialog>(parent, title, folder, filter);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  // Programs on this system are files that may be run, whatever their name;
  // the desktop's own dialog would show every file. The dialog's own
  // permission filter would hide folders and programs alike, so the files
  // are sorted out by a filter of their own: every folder, and the files
  // that may be run.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  // The non-native option must be set before this, as a native dialog takes no proxy model. The
  // dialog gives the proxy its file system model as source and, being its parent, deletes it.
  dialog->setProxyModel(new RunnableFilesOnly(dialog.get()));
  return dialog;
}

// The boxes start empty here; showEvent fills them through Activate.
ProgrammerPathDialog::ProgrammerPathDialog(QWidget* parent, const QString& settings_path)
    : QDialog(parent, DialogFlags()), settings_path_(settings_path) {
  setWindowTitle(QStringLiteral("Programmer Program Path"));
  name_ = new QLineEdit(this);
  path_ = new QLineEdit(this);
  command_ = new QLineEdit(this);
  AskForProgram(path_);
  auto* grid = new QGridLayout;
  grid->addWidget(LabelFor(name_, QStringLiteral("Programmer's Name")), 0, 0);
  grid->addWidget(name_, 0, 1);
  grid->addWidget(LabelFor(path_, QStringLiteral("Programmer's Program Path")), 1, 0);
  grid->addWidget(path_, 1, 1);
  grid->addWidget(LabelFor(command_, QStringLiteral("Optional Command Line Parameters")), 2, 0);
  grid->addWidget(command_, 2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(ButtonRow(this, [this] { Browse(); }, [this] { Ok(); }));
  setMinimumWidth(480);
  FitTitle(this);
}

// The boxes are filled before the base class handles the event.
void ProgrammerPathDialog::showEvent(QShowEvent* event) {
  Activate();
  QDialog::showEvent(event);
}

// A stored value wins over the held one, which serves only as the default for an entry the
// settings lack.
void ProgrammerPathDialog::Activate() {
  SettingsFile settings(settings_path_);
  HeldValues& held = Held();
  held.name = settings.ReadString(kExtProg, "NAME", held.name);
  held.path = settings.ReadString(kExtProg, "EXT_PATH", held.path);
  held.command = settings.ReadString(kExtProg, "CMD_LINE", held.command);
  name_->setText(held.name);
  path_->setText(held.path);
  command_->setText(held.command);
}

void ProgrammerPathDialog::Browse() {
  HeldValues& held = Held();
  QString chosen = ChooseFile(this, QStringLiteral("Find Programmer Program"),
                              StartFolder(held.path), QString::fromLatin1(kProgramsFilter));
  // Cancelling gives an empty text and leaves the held path alone. The choice is only held for
  // now; OK writes it to the settings.
  if (!chosen.isEmpty()) held.path = chosen;
  path_->setText(held.path);
}

// The boxes are held before the checks, so a refused folder or a failed write leaves both the
// dialog open and the typed values kept. The writes stop at the first that fails.
void ProgrammerPathDialog::Ok() {
  HeldValues& held = Held();
  held.name = name_->text();
  held.path = path_->text();
  held.command = command_->text();
  if (RefuseFolder(this, held.path)) return;
  if (held.name.isEmpty()) held.name = QStringLiteral("Undefined");
  SettingsFile settings(settings_path_);
  if (!settings.WriteString(kExtProg, "NAME", held.name) ||
      !settings.WriteString(kExtProg, "EXT_PATH", held.path) ||
      !settings.WriteString(kExtProg, "CMD_LINE", held.command)) {
    ReportWriteFailure(this, settings);
    return;
  }
  accept();
}

// Clears only this dialog's part of the shared record; the QUILL path has its own reset.
void ProgrammerPathDialog::ResetHeldValues() {
  HeldValues& held = Held();
  held.name.clear();
  held.path.clear();
  held.command.clear();
}

QuillPathDialog::QuillPathDialog(QWidget* parent, const QString& settings_path)
    : QDialog(parent, DialogFlags()), settings_path_(settings_path) {
  setWindowTitle(QStringLiteral("Find QUILL Program Path"));
  path_ = new QLineEdit(this);
  AskForProgram(path_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LabelFor(path_, QStringLiteral("QUILL Program Path")));
  layout->addWidget(path_);
  layout->addLayout(ButtonRow(this, [this] { Browse(); }, [this] { Ok(); }));
  setMinimumWidth(420);
  FitTitle(this);
}

void QuillPathDialog::showEvent(QShowEvent* event) {
  Activate();
  QDialog::showEvent(event);
}

// As in the other dialog, the held path is the default when no PATHNAME is stored.
void QuillPathDialog::Activate() {
  HeldValues& held = Held();
  held.quill_path = SettingsFile(settings_path_).ReadString(kQuill, "PATHNAME", held.quill_path);
  path_->setText(held.quill_path);
}

void QuillPathDialog::Browse() {
  HeldValues& held = Held();
  // The QUILL programmer is a program of this system like any other: its
  // file may have any name.
  QString chosen = ChooseFile(this, QStringLiteral("Find QUILL Program"), StartFolder(held.quill_path),
                              QString::fromLatin1(kProgramsFilter));
  if (!chosen.isEmpty()) held.quill_path = chosen;
  path_->setText(held.quill_path);
}

// An empty path is not refused: it is stored, and the next Program command for QUILL asks again.
void QuillPathDialog::Ok() {
  HeldValues& held = Held();
  held.quill_path = path_->text();
  if (RefuseFolder(this, held.quill_path)) return;
  SettingsFile settings(settings_path_);
  if (!settings.WriteString(kQuill, "PATHNAME", held.quill_path)) {
    ReportWriteFailure(this, settings);
    return;
  }
  accept();
}

void QuillPathDialog::ResetHeldValues() { Held().quill_path.clear(); }

// True means the values were written, since Ok accepts only after its writes succeed.
bool ShowProgrammerPathDialog(QWidget* parent, const QString& settings_path) {
  ProgrammerPathDialog dialog(parent, settings_path);
  return dialog.exec() == QDialog::Accepted;
}

bool ShowQuillPathDialog(QWidget* parent, const QString& settings_path) {
  QuillPathDialog dialog(parent, settings_path);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace twv::programmers
