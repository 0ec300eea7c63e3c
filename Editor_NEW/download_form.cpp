#include "Editor_NEW/download_form.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSerialPortInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "Editor_NEW/file_names.h"
#include "Editor_NEW/settings_file.h"
#include "Editor_NEW/tools.h"
#include "platform/message_box.h"

namespace twv::download {

namespace {

const char* const kSection = "DOWNLOAD";
const char* const kModeNames[4] = {"High", "Low", "Strobe High", "Strobe Low"};

QString GaugeStyle(GaugeColour colour) {
  const char* css = colour == GaugeColour::kLime     ? "#00FF00"
                    : colour == GaugeColour::kYellow ? "#FFFF00"
                                                     : "#FF0000";
  // The gauge keeps its own light groove and dark text on any desktop theme,
  // so the percentage reads on the coloured bar and on the groove alike. A
  // cancelled or failed transfer tints the groove too: one that ended before
  // a byte was written shows its colour all the same.
  const char* groove = colour == GaugeColour::kLime     ? "#F0F0F0"
                       : colour == GaugeColour::kYellow ? "#FFFFA0"
                                                        : "#FFA0A0";
  return QStringLiteral(
             "QProgressBar { background-color: %2; color: black; border: 1px solid #808080;"
             " text-align: center; } QProgressBar::chunk { background-color: %1; }")
      .arg(QLatin1String(css), QLatin1String(groove));
}

}  // namespace

TDownloadForm::TDownloadForm(QWidget* parent, const QString& settings_path, LinkOpener opener)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      settings_path_(settings_path),
      downloader_(*this, std::move(opener)) {
  setWindowTitle(QStringLiteral("TARNWICK VANE Downloader"));
  askPortName = [this](const QString& current) {
    return QInputDialog::getText(this, QStringLiteral("Serial Port"),
                                 QStringLiteral("Serial device (for example /dev/ttyUSB0):"),
                                 QLineEdit::Normal, current);
  };
  info_ = new QLineEdit(this);
  info_->setReadOnly(true);
  info_->setToolTip(QStringLiteral(
      "Information Window. Presents various warnings, errors, or confirmations."));
  gauge_ = new QProgressBar(this);
  gauge_->setRange(0, 100);
  gauge_->setValue(0);
  ShowProgress(0, GaugeColour::kLime);

  write_button_ = new QPushButton(QStringLiteral("Write"), this);
  write_button_->setDefault(true);
  auto* cancel_button = new QPushButton(QStringLiteral("Cancel"), this);
  auto* close_button = new QPushButton(QStringLiteral("&Close"), this);
  connect(write_button_, &QPushButton::clicked, this, [this] { WriteButtonClick(); });
  connect(cancel_button, &QPushButton::clicked, this, [this] { CancelClick(); });
  connect(close_button, &QPushButton::clicked, this, [this] { CloseClick(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(write_button_);
  buttons->addWidget(cancel_button);
  buttons->addWidget(close_button);
  auto* layout = new QVBoxLayout(this);
  // The window says which serial device the transfer opens, so a wrong one
  // is seen before RESET is pressed on a target that listens on another.
  port_label_ = new QLabel(this);
  layout->addWidget(info_);
  layout->addWidget(port_label_);
  layout->addWidget(gauge_);
  layout->addLayout(buttons);
  BuildMenus();
  setMinimumWidth(360);
}

TDownloadForm::~TDownloadForm() = default;

void TDownloadForm::BuildMenus() {
  auto* bar = new QMenuBar(this);
  layout()->setMenuBar(bar);
  port_menu_ = bar->addMenu(QStringLiteral("Port"));
  port_group_ = new QActionGroup(this);
  connect(port_menu_, &QMenu::aboutToShow, this, [this] { RebuildPortMenu(); });
  RebuildPortMenu();

  QMenu* config = bar->addMenu(QStringLiteral("Config"));
  for (ModemLine line : {ModemLine::kDtr, ModemLine::kRts}) {
    QMenu* sub = config->addMenu(line == ModemLine::kDtr ? QStringLiteral("DTR Control")
                                                         : QStringLiteral("RTS Control"));
    auto* group = new QActionGroup(this);
    QAction** actions = line == ModemLine::kDtr ? dtr_actions_ : rts_actions_;
    for (int mode = 1; mode <= 4; ++mode) {
      QAction* a = sub->addAction(QString::fromLatin1(kModeNames[mode - 1]));
      a->setCheckable(true);
      group->addAction(a);
      connect(a, &QAction::triggered, this, [this, line, mode] { ChooseLineMode(line, mode); });
      actions[mode - 1] = a;
    }
  }
  eeprom_action_ = config->addAction(QStringLiteral("Program Eeprom"));
  eeprom_action_->setCheckable(true);
  eeprom_action_->setChecked(true);
  connect(eeprom_action_, &QAction::triggered, this,
          [this] { ToggleOption(eeprom_action_, "EEPROM"); });
  close_action_ = config->addAction(QStringLiteral("Close on Completion"));
  close_action_->setCheckable(true);
  close_action_->setChecked(true);
  connect(close_action_, &QAction::triggered, this,
          [this] { ToggleOption(close_action_, "CLOSE"); });
}

// The ports this system has now (USB adapters come and go), the port in use
// when the system does not list it (a pseudo-terminal, a device by its
// stable /dev/serial path), and "Other..." for any device path. Each is shown
// by its device's path, also a port the settings name as older
// installations did (COM1).
void TDownloadForm::RebuildPortMenu() {
  port_menu_->clear();
  for (QAction* a : port_group_->actions()) port_group_->removeAction(a);
  const std::string current = SystemPortName(downloader_.settings.port);
  QStringList names;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    names.append(QString::fromStdString(SystemPortName(info.portName().toStdString())));
  }
  if (!downloader_.settings.port.empty() && !names.contains(QString::fromStdString(current)))
    names.append(QString::fromStdString(current));
  for (const QString& name : names) {
    QAction* a = port_menu_->addAction(name);
    a->setCheckable(true);
    a->setChecked(name.toStdString() == current);
    port_group_->addAction(a);
    connect(a, &QAction::triggered, this, [this, name] { ChoosePort(name); });
  }
  port_menu_->addSeparator();
  port_menu_->addAction(QStringLiteral("Other..."), this, [this] {
    const QString name = askPortName(QString::fromStdString(SystemPortName(downloader_.settings.port)));
    if (!name.trimmed().isEmpty()) ChoosePort(name.trimmed());
  });
}

QString TDownloadForm::PortText() const {
  return QStringLiteral("Port: ") + QString::fromStdString(SystemPortName(downloader_.settings.port));
}

void TDownloadForm::SyncChecks() {
  port_label_->setText(PortText());
  for (int mode = 1; mode <= 4; ++mode) {
    // A mode outside 1 to 4 leaves its line's items unchecked.
    dtr_actions_[mode - 1]->setChecked(downloader_.settings.dtr_mode == mode);
    rts_actions_[mode - 1]->setChecked(downloader_.settings.rts_mode == mode);
  }
  RebuildPortMenu();
}

void TDownloadForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The window appears first; the transfer then starts on its own.
  QTimer::singleShot(0, this, [this] { Activate(); });
}

void TDownloadForm::Activate() {
  setWindowTitle(QStringLiteral("TARNWICK VANE Downloader"));
  settings_ = std::make_unique<SettingsFile>(settings_path_);
  DownloadSettings& s = downloader_.settings;
  if (settings_->Exists()) {
    s.port = settings_->ReadString(kSection, "PORT", QStringLiteral("COM1")).toStdString();
    s.dtr_mode = settings_->ReadInteger(kSection, "DTR", kLineStrobeHigh);
    s.rts_mode = settings_->ReadInteger(kSection, "RTS", kLineHigh);
    close_action_->setChecked(settings_->ReadBool(kSection, "CLOSE", true));
    eeprom_action_->setChecked(settings_->ReadBool(kSection, "EEPROM", true));
  } else {
    s.port = "COM1";
    s.dtr_mode = kLineStrobeHigh;
    s.rts_mode = kLineHigh;
  }
  s.program_eeprom = eeprom_action_->isChecked();
  SyncChecks();

  // An empty name (a document never saved) sends nothing, rather than the
  // file of an earlier document.
  hex_name_ = hex_file_name_;
  QString file_name = ShownFileName(QFileInfo(hex_name_).fileName());
  bool untitled = hex_name_.isEmpty() || file_name.compare(QLatin1String(".HEX"), Qt::CaseInsensitive) == 0;
  setWindowTitle(untitled ? QStringLiteral("TARNWICK Downloader") : file_name);
  ProcessEvents();
  hex_found_ = !untitled && IsPlainFile(hex_name_);

  WriteButtonClick();
  if (downloader_.WriteOk() && close_action_->isChecked())
    QTimer::singleShot(0, this, [this] { close(); });
}

void TDownloadForm::WriteButtonClick() { StartWrite(true); }

void TDownloadForm::StartWrite(bool clear_info) {
  if (downloader_.Busy()) return;  // one transfer at a time
  if (!hex_found_) {
    ShowInfo("Cannot Read HEX file.");
    downloader_.SetWriteOk(false);
    return;
  }
  if (clear_info) info_->clear();
  downloader_.settings.program_eeprom = eeprom_action_->isChecked();
  downloader_.Program(FileNameBytes(hex_name_).toStdString());
  if (close_pending_) {
    close_pending_ = false;
    QTimer::singleShot(0, this, [this] { close(); });
  }
}

void TDownloadForm::CancelClick() {
  downloader_.RequestCancel();
  downloader_.SetWriteOk(false);
}

void TDownloadForm::CloseClick() {
  downloader_.SetWriteOk(true);
  close();
}

void TDownloadForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F11) {
    StartWrite(false);
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    CancelClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TDownloadForm::reject() {
  if (downloader_.Busy()) {
    // The transfer ends first; the window closes when it has.
    CancelClick();
    close_pending_ = true;
    return;
  }
  SaveAllSettings();
  QDialog::reject();
}

void TDownloadForm::closeEvent(QCloseEvent* event) {
  if (downloader_.Busy()) {
    CancelClick();
    close_pending_ = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);  // runs reject(), which saves the settings
}

void TDownloadForm::SaveAllSettings() {
  if (!settings_) return;
  const DownloadSettings& s = downloader_.settings;
  WriteSetting([&](SettingsFile& f) {
    return f.WriteString(kSection, "PORT", QString::fromStdString(s.port)) &&
           f.WriteInteger(kSection, "DTR", s.dtr_mode) &&
           f.WriteInteger(kSection, "RTS", s.rts_mode) &&
           f.WriteBool(kSection, "EEPROM", eeprom_action_->isChecked()) &&
           f.WriteBool(kSection, "CLOSE", close_action_->isChecked());
  });
  settings_.reset();
}

void TDownloadForm::WriteSetting(const std::function<bool(SettingsFile&)>& write) {
  if (!settings_) settings_ = std::make_unique<SettingsFile>(settings_path_);
  if (!write(*settings_))
    tools::ShowErrorBox(this, QStringLiteral("Cannot write to ") + settings_->Path());
}

void TDownloadForm::ChoosePort(const QString& name) {
  downloader_.RequestCancel();  // a running search or write ends
  downloader_.settings.port = name.toStdString();
  // The menu is not rebuilt here: its item is still delivering this choice.
  const std::string device = SystemPortName(name.toStdString());
  for (QAction* a : port_group_->actions()) a->setChecked(SystemPortName(a->text().toStdString()) == device);
  port_label_->setText(PortText());
  WriteSetting([&](SettingsFile& f) { return f.WriteString(kSection, "PORT", name); });
}

void TDownloadForm::ChooseLineMode(ModemLine line, int mode) {
  bool dtr = line == ModemLine::kDtr;
  (dtr ? downloader_.settings.dtr_mode : downloader_.settings.rts_mode) = mode;
  if (mode >= 1 && mode <= 4) (dtr ? dtr_actions_ : rts_actions_)[mode - 1]->setChecked(true);
  downloader_.DriveLineNow(line, mode);
  WriteSetting([&](SettingsFile& f) { return f.WriteInteger(kSection, dtr ? "DTR" : "RTS", mode); });
}

void TDownloadForm::ToggleOption(QAction* action, const char* key) {
  if (action == eeprom_action_) downloader_.settings.program_eeprom = action->isChecked();
  WriteSetting([&](SettingsFile& f) { return f.WriteBool(kSection, key, action->isChecked()); });
}

void TDownloadForm::ShowInfo(const std::string& text) {
  info_->setText(QString::fromStdString(text));
  // The whole message shows from its start (a line box shows the end of a
  // text longer than itself): the window widens for it, as far as the
  // screen allows.
  info_->setCursorPosition(0);
  const QMargins margins = info_->textMargins();
  const int frame = info_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, info_);
  const int needed = info_->fontMetrics().horizontalAdvance(info_->text()) + margins.left() + margins.right() +
                     2 * frame + 8;  // and the few pixels the box keeps free beside its text
  if (needed > info_->width()) {
    int wanted = width() + needed - info_->width();
    if (const QScreen* shown = screen()) wanted = std::min(wanted, shown->availableGeometry().width());
    resize(std::max(width(), wanted), height());
    // A window already placed grows to its right: it moves left as far as
    // it must to stay on the screen.
    if (const QScreen* shown = screen(); shown && isVisible()) {
      const QRect area = shown->availableGeometry();
      const QRect frame = frameGeometry();
      if (frame.right() > area.right()) move(std::max(area.left(), frame.left() - (frame.right() - area.right())), frame.top());
    }
  }
  if (echo_info_) std::fprintf(stderr, "%s\n", text.c_str());
}

// Called for every block. A style sheet set anew restyles the gauge and a
// new value repaints it at once, which would cost the line more than a
// block's time: the gauge moves when the window handles its events, and at
// once at the start, the end and a change of colour.
void TDownloadForm::ShowProgress(int percent, GaugeColour colour) {
  const bool restyle = colour != colour_ || gauge_->styleSheet().isEmpty();
  if (restyle) gauge_->setStyleSheet(GaugeStyle(colour));
  colour_ = colour;
  percent_ = percent;
  if (restyle || percent == 0 || percent == 100) gauge_->setValue(percent);
}

// Every block passes here; the window handles its events (repaint, Cancel)
// at a screen's pace, so that the next block goes out as soon as the
// bootloader has answered.
void TDownloadForm::ProcessEvents() {
  if (!pacer_.Due()) return;
  gauge_->setValue(percent_);
  QCoreApplication::processEvents();
}

QString TDownloadForm::InfoText() const { return info_->text(); }
bool TDownloadForm::CloseOnCompletion() const { return close_action_->isChecked(); }
bool TDownloadForm::ProgramEeprom() const { return eeprom_action_->isChecked(); }

void RunDownloader(QWidget* parent, const QString& settings_path, const QString& hex_path) {
  TDownloadForm form(parent, settings_path, &QtSerialLink::Open);
  form.SetHexFileName(hex_path);
  if (!platform::HasDisplay()) {
    form.SetEchoInfo(true);
    form.Activate();
    return;
  }
  form.exec();
}

}  // namespace twv::download
