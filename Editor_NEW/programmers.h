#pragma once
// The outside device programmers: the QUILL programmer or one the user
// describes by a name, a program path and a command line pattern. The
// command line becomes an argument vector before the HEX file's name and the
// device are put in, so no file name can add a command or an argument.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class QLineEdit;
class SettingsFile;

namespace twv::programmers {

// The device named to a programmer when the last build named none.
inline constexpr const char* kDefaultDevice = "1QB02";

std::string DeviceForCommandLine(const std::string& device);

// Replaces "%FILENAME" (the HEX file's name without its folder), "%FULL" (the
// HEX file's path) and "%JEX" (the device) in one argument, without regard to
// case, wherever they occur. Replaced text is not searched again.
std::string ReplacePlaceholders(const std::string& arg, const std::string& hex_path,
                                const std::string& device);

// The QUILL programmer's arguments: the HEX file, then "-dJEX" and the device.
std::vector<std::string> QuillArguments(const std::string& hex_path, const std::string& device);

// The user programmer's arguments: the HEX file, then the pattern's words with
// their placeholders replaced.
std::vector<std::string> UserProgrammerArguments(const std::string& hex_path,
                                                 const std::string& pattern,
                                                 const std::string& device);

// True when [PROGRAMMER] TYPE chooses the user-defined programmer ("OTHER").
bool UserProgrammerChosen(const SettingsFile& settings);

// The Program command. Asks for a missing programmer path with its dialog,
// then starts the programmer without waiting.
void ProgramDevice(QWidget* parent, const QString& settings_path, const QString& hex_path,
                   const QString& device);

// Chooses a program file for the Browse buttons; returns the chosen path, or
// an empty text when the user cancelled. Replaceable for tests.
using FileChooser = std::function<QString(QWidget* parent, const QString& title,
                                          const QString& folder, const QString& filter)>;
void SetFileChooser(FileChooser chooser);

// The name filter of the Browse buttons: a program may have any name.
inline constexpr const char* kProgramsFilter = "Programs (*)";

// The file dialog of the Browse buttons: it offers the files that may be run
// and the folders to find them in.
std::unique_ptr<QFileDialog> ProgramFileDialog(QWidget* parent, const QString& title,
                                               const QString& folder, const QString& filter);

// "Programmer Program Path": the user-defined programmer's name, path and
// command line pattern. The values it last held stay for the next showing.
class ProgrammerPathDialog : public QDialog {
 public:
  ProgrammerPathDialog(QWidget* parent, const QString& settings_path);

  void Activate();  // reads the settings into the boxes
  void Browse();
  void Ok();        // stores the boxes and closes with the OK result

  QLineEdit* nameBox() const { return name_; }
  QLineEdit* pathBox() const { return path_; }
  QLineEdit* commandBox() const { return command_; }

  // The values held between showings (empty when the editor starts).
  static void ResetHeldValues();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString settings_path_;
  QLineEdit* name_;
  QLineEdit* path_;
  QLineEdit* command_;
};

// "Find QUILL Program Path": the QUILL programmer's path.
class QuillPathDialog : public QDialog {
 public:
  QuillPathDialog(QWidget* parent, const QString& settings_path);

  void Activate();
  void Browse();
  void Ok();

  QLineEdit* pathBox() const { return path_; }
  static void ResetHeldValues();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString settings_path_;
  QLineEdit* path_;
};

bool ShowProgrammerPathDialog(QWidget* parent, const QString& settings_path);
bool ShowQuillPathDialog(QWidget* parent, const QString& settings_path);

}  // namespace twv::programmers
