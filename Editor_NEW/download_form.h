#pragma once
// The serial downloader window: shows the transfer that the bootloader
// protocol runs, passes on Cancel, Esc and the menu choices, and keeps the
// port, the line modes and the two options in the settings file.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "Editor_NEW/bootloader_protocol.h"
#include "platform/event_pacer.h"

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class SettingsFile;

namespace twv::download {

class TDownloadForm : public QDialog, public DownloadView {
 public:
  TDownloadForm(QWidget* parent, const QString& settings_path, LinkOpener opener);
  ~TDownloadForm() override;

  // The HEX file the next showing sends (the current document's).
  void SetHexFileName(const QString& hex_path) { hex_file_name_ = hex_path; }

  // What a showing of the window does: reads the settings, then writes.
  void Activate();
  void WriteButtonClick();

  // DownloadView
  void ShowInfo(const std::string& text) override;
  void ShowProgress(int percent, GaugeColour colour) override;
  void ProcessEvents() override;

  Downloader& downloader() { return downloader_; }
  QString InfoText() const;
  GaugeColour Colour() const { return colour_; }
  bool CloseOnCompletion() const;
  bool ProgramEeprom() const;
  void ChoosePort(const QString& name);
  void ChooseLineMode(ModemLine line, int mode);
  // Without a display: every information line also goes to standard error.
  void SetEchoInfo(bool echo) { echo_info_ = echo; }
  // The port line of the window: the port's name and the device it opens.
  QString PortText() const;

  // The Port menu; its "Other..." asks for any device path through this.
  QMenu* PortMenu() const { return port_menu_; }
  std::function<QString(const QString& current)> askPortName;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void BuildMenus();
  void RebuildPortMenu();
  void SyncChecks();
  void StartWrite(bool clear_info);
  void CancelClick();
  void CloseClick();
  void ToggleOption(QAction* action, const char* key);
  void WriteSetting(const std::function<bool(SettingsFile&)>& write);
  void SaveAllSettings();

  QString settings_path_;
  std::unique_ptr<SettingsFile> settings_;  // from activation to close
  Downloader downloader_;
  QString hex_file_name_;
  QString hex_name_;
  bool hex_found_ = false;
  bool close_pending_ = false;
  bool echo_info_ = false;
  GaugeColour colour_ = GaugeColour::kLime;
  int percent_ = 0;
  platform::EventPacer pacer_;

  QLineEdit* info_ = nullptr;
  QLabel* port_label_ = nullptr;  // the serial device in use
  QProgressBar* gauge_ = nullptr;
  QPushButton* write_button_ = nullptr;
  QMenu* port_menu_ = nullptr;
  QActionGroup* port_group_ = nullptr;
  QAction* dtr_actions_[4] = {};
  QAction* rts_actions_[4] = {};
  QAction* eeprom_action_ = nullptr;
  QAction* close_action_ = nullptr;
};

// Shows the downloader modally for the HEX file, with links through the
// system's serial ports. Without a display it runs one transfer and prints
// what the window would show.
void RunDownloader(QWidget* parent, const QString& settings_path, const QString& hex_path);

}  // namespace twv::download
