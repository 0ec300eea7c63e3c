// The downloader window over a fake line: settings read at activation and
// written by the menus and at close, the port choice ending a search, and a
// close during a transfer waiting for the transfer to end.
#include <gtest/gtest.h>

#include <QLabel>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Editor_NEW/download_form.h"
#include "Editor_NEW/settings_file.h"

namespace twv::download {
namespace {

// A bootloader that answers every message at once (searches only when told).
class AnsweringLink : public SerialLink {
 public:
  AnsweringLink(bool answer_search, std::function<void(int)> on_search)
      : answer_search_(answer_search), on_search_(std::move(on_search)) {}
  // Queues the reply at the moment a message is written, chosen by its first byte alone, so the
  // next ReadByte calls find it waiting. A message with another first byte is accepted but gets no
  // reply. The message must not be empty, since bytes[0] is read unchecked.
  bool Write(const std::vector<uint8_t>& bytes, int) override {
    uint8_t first = bytes[0];
    if (first == kSearchCommand) {
      // The callback runs inside Write, before a reply is queued, with a count that starts at 1
      // for each link. A test can therefore act on the form in the middle of a search.
      if (on_search_) on_search_(++searches_);
      if (answer_search_) rx_.push_back(kSearchReply);
    } else if (first == kDataCommand) {
      rx_.insert(rx_.end(), {kDataReply1, kDataReply2});
    } else if (first == kEndCommand) {
      rx_.push_back(kEndReply);
    }
    return true;
  }
  // An empty queue gives nullopt at once instead of waiting, so an unanswered search attempt costs
  // no time.
  std::optional<uint8_t> ReadByte(int) override {
    if (rx_.empty()) return std::nullopt;
    uint8_t b = rx_.front();
    rx_.pop_front();
    return b;
  }
  bool Purge() override {
    rx_.clear();
    return true;
  }
  void SetDtr(bool) override {}
  void SetRts(bool) override {}
  // The clock stands still, so no timeout measured with it can run out; an unanswered search has
  // to be ended by the test.
  int64_t NowMs() override { return 0; }
  void Delay(int) override {}

 private:
  bool answer_search_;
  std::function<void(int)> on_search_;
  int searches_ = 0;
  std::deque<uint8_t> rx_;
};

class DownloadFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep the directories apart when several test processes run
    // side by side.
    dir_ = std::filesystem::temp_directory_path() /
           ("twv_form_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    ini_ = QString::fromStdString((dir_ / "TWV.INI").string());
    hex_ = QString::fromStdString((dir_ / "PROG.HEX").string());
    // A minimal Intel HEX program: one record of four data bytes, then the end-of-file record.
    std::ofstream(dir_ / "PROG.HEX") << ":04001000831603133D\r\n:00000001FF\r\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
  // text is on disk before the form reads it.
  void WriteIni(const std::string& text) { std::ofstream(dir_ / "TWV.INI") << text; }

  // The lambda reads the fixture's members when a port is opened, not when the form is built.
  // Changes to answer_search_ and on_search_ therefore reach links opened later, while a link
  // already open keeps its copies.
  LinkOpener Opener() {
    return [this](const std::string& port, std::string&) -> std::unique_ptr<SerialLink> {
      opened_ports_.push_back(port);
      return std::make_unique<AnsweringLink>(answer_search_, on_search_);
    };
  }

  std::filesystem::path dir_;
  QString ini_, hex_;
  std::vector<std::string> opened_ports_;
  bool answer_search_ = true;
  std::function<void(int)> on_search_;
};

TEST_F(DownloadFormTest, ActivationReadsTheSettingsAndWrites) {
  // RTS is written in the $ notation for hexadecimal and has to come out as 2, just as the plain
  // DTR value comes out as 1.
  WriteIni("[DOWNLOAD]\r\nPORT=COM2\r\nDTR=1\r\nRTS=$2\r\nEEPROM=0\r\nCLOSE=0\r\n");
  TDownloadForm form(nullptr, ini_, Opener());
  form.SetHexFileName(hex_);
  // Activate returns when the transfer is over, so the results can be checked without running the
  // event loop.
  form.Activate();
  EXPECT_EQ(opened_ports_, std::vector<std::string>{"COM2"});
  EXPECT_EQ(form.InfoText(), "Program Written Successfully.");
  EXPECT_EQ(form.windowTitle(), "PROG.HEX");
  EXPECT_EQ(form.downloader().settings.dtr_mode, 1);
  EXPECT_EQ(form.downloader().settings.rts_mode, 2);
  EXPECT_FALSE(form.ProgramEeprom());
  EXPECT_FALSE(form.CloseOnCompletion());
}

TEST_F(DownloadFormTest, TheWindowShowsTheSerialDeviceInUse) {
  WriteIni("[DOWNLOAD]\r\nPORT=COM1\r\nCLOSE=0\r\n");
  TDownloadForm form(nullptr, ini_, Opener());
  form.SetHexFileName(hex_);
  form.Activate();
  // A port the settings name as older installations did shows as the
  // serial device it opens.
  EXPECT_EQ(form.PortText(), "Port: /dev/ttyS0");
  // A bare device name gets /dev/ in front, while a full path, as in the next choice, is shown
  // unchanged.
  form.ChoosePort("ttyUSB0");
  EXPECT_EQ(form.PortText(), "Port: /dev/ttyUSB0");
  form.ChoosePort("/dev/serial/by-id/usb-jex");
  EXPECT_EQ(form.PortText(), "Port: /dev/serial/by-id/usb-jex");
  // findChild returns the first label it finds, so this line relies on the port label being that
  // one.
  EXPECT_EQ(form.findChild<QLabel*>()->text(), form.PortText());
}

TEST_F(DownloadFormTest, MissingHexFileSendsNothing) {
  WriteIni("[DOWNLOAD]\r\n");
  // A file that does not exist, an extension without a name, and no name at all. The last two
  // leave the window with its general title.
  for (QString name : {QString(dir_.c_str()) + "/NONE.HEX", QString(".HEX"), QString()}) {
    TDownloadForm form(nullptr, ini_, Opener());
    form.SetHexFileName(name);
    form.Activate();
    EXPECT_EQ(form.InfoText(), "Cannot Read HEX file.") << name.toStdString();
    EXPECT_FALSE(form.downloader().WriteOk());
    if (name.isEmpty() || name == ".HEX") {
      EXPECT_EQ(form.windowTitle(), "TARNWICK Downloader");
    }
  }
  // The HEX file is read before a port is opened, so none of the three attempts touched the line.
  EXPECT_TRUE(opened_ports_.empty());
}

TEST_F(DownloadFormTest, ChoosingAPortEndsTheSearch) {
  WriteIni("[DOWNLOAD]\r\nPORT=COM1\r\nCLOSE=0\r\n");
  TDownloadForm form(nullptr, ini_, Opener());
  answer_search_ = false;
  on_search_ = [&](int searches) {
    // The choice is made from inside the third search message, while Activate is still running;
    // the search has to notice it and stop.
    if (searches == 3) form.ChoosePort("ttyUSB7");
  };
  form.SetHexFileName(hex_);
  form.Activate();
  EXPECT_EQ(form.InfoText(), "Search for bootloader Cancelled.");
  EXPECT_EQ(form.Colour(), GaugeColour::kYellow);
  EXPECT_EQ(SettingsFile(ini_).ReadString("DOWNLOAD", "PORT", ""), "ttyUSB7");

  // The next write opens a new link, which takes up these values. The list of opened ports shows
  // that the chosen port is used and COM1 is not tried again.
  answer_search_ = true;
  on_search_ = nullptr;
  form.WriteButtonClick();
  EXPECT_EQ(opened_ports_, (std::vector<std::string>{"COM1", "ttyUSB7"}));
  EXPECT_EQ(form.InfoText(), "Program Written Successfully.");
}

TEST_F(DownloadFormTest, MenuChoicesAreStored) {
  WriteIni("[DOWNLOAD]\r\n");
  TDownloadForm form(nullptr, ini_, Opener());
  form.ChooseLineMode(ModemLine::kDtr, kLineLow);
  form.ChooseLineMode(ModemLine::kRts, kLineStrobeLow);
  // The form is still open and was never activated, so these values can only come from the menu
  // choices themselves.
  SettingsFile s(ini_);
  EXPECT_EQ(s.ReadInteger("DOWNLOAD", "DTR", 0), 2);
  EXPECT_EQ(s.ReadInteger("DOWNLOAD", "RTS", 0), 4);
}

TEST_F(DownloadFormTest, ShownWindowWritesAndClosesOnCompletion) {
  // RTS, EEPROM and CLOSE are left out to test their defaults, each stored as 1; the default for
  // CLOSE is what makes the window close itself. The DTR value 9 has to survive the round trip
  // unchanged.
  WriteIni("[DOWNLOAD]\r\nPORT=ttyS1\r\nDTR=9\r\n");
  TDownloadForm form(nullptr, ini_, Opener());
  form.SetHexFileName(hex_);
  form.show();
  // Runs events until a port was opened and the window is hidden. The limit of 200 passes turns a
  // window that stays open into a failed test instead of a hang.
  for (int i = 0; i < 200 && (opened_ports_.empty() || form.isVisible()); ++i)
    QCoreApplication::processEvents();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.InfoText(), "Program Written Successfully.");
  // all five keys are written at the close
  SettingsFile s(ini_);
  EXPECT_EQ(s.ReadString("DOWNLOAD", "PORT", ""), "ttyS1");
  EXPECT_EQ(s.ReadInteger("DOWNLOAD", "DTR", 0), 9);
  EXPECT_EQ(s.ReadInteger("DOWNLOAD", "RTS", 0), 1);
  EXPECT_EQ(s.ReadString("DOWNLOAD", "EEPROM", ""), "1");
  EXPECT_EQ(s.ReadString("DOWNLOAD", "CLOSE", ""), "1");
}

TEST_F(DownloadFormTest, CloseDuringTheSearchWaitsForItsEnd) {
  WriteIni("[DOWNLOAD]\r\nCLOSE=0\r\n");
  TDownloadForm form(nullptr, ini_, Opener());
  answer_search_ = false;
  bool visible_while_busy = false;
  on_search_ = [&](int searches) {
    if (searches != 2) return;
    // The close arrives while the search is on the stack, so the form has to stay visible here and
    // hide only after the transfer has unwound.
    form.close();
    visible_while_busy = form.isVisible();
  };
  form.SetHexFileName(hex_);
  form.show();
  for (int i = 0; i < 200 && (opened_ports_.empty() || form.isVisible()); ++i)
    QCoreApplication::processEvents();
  EXPECT_TRUE(visible_while_busy);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.downloader().Busy());
  EXPECT_EQ(form.InfoText(), "Search for bootloader Cancelled.");
}

}  // namespace
}  // namespace twv::download

namespace twv::download {
namespace {

TEST_F(DownloadFormTest, AnySerialDevicePathCanBeChosen) {
  WriteIni("[DOWNLOAD]\r\nPORT=COM1\r\nCLOSE=0\r\n");
  TDownloadForm form(nullptr, ini_, Opener());
  // Stands in for the question to the user, so that no dialog blocks the test.
  form.askPortName = [](const QString&) { return QStringLiteral("/dev/pts/42"); };
  QMenu* ports = form.PortMenu();
  // Emitting the signal by hand fills the menu without popping it up; the entries have to be there
  // before they are searched.
  ports->aboutToShow();
  QAction* other = nullptr;
  for (QAction* a : ports->actions())
    if (a->text() == "Other...") other = a;
  ASSERT_NE(other, nullptr);
  other->trigger();
  EXPECT_EQ(SettingsFile(ini_).ReadString("DOWNLOAD", "PORT", ""), "/dev/pts/42");
  // The port in use is listed and checked although the system does not list it.
  ports->aboutToShow();
  QStringList checked;
  for (QAction* a : ports->actions())
    if (a->isChecked()) checked << a->text();
  // Comparing the whole list also shows that the former port, COM1, is no longer checked.
  EXPECT_EQ(checked, QStringList{"/dev/pts/42"});
}

}  // namespace
}  // namespace twv::download
