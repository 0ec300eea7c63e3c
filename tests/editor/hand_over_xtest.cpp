// Files handed over by later starts of the editor (a file manager starts one
// at every double click) while the editor's questions are up, with the real
// message boxes under a window manager: the editor stays up, every answer
// acts on the document it asked about, and no file gets two tabs. And the
// editor program among programs of another user: it hands nothing to them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "editor_test_support.h"
#include "main_form.h"
#include "other_user.h"
#include "single_instance.h"
#include "x_test_support.h"

namespace {

constexpr int kPatience = 20000;  // ms

using Button = QMessageBox::StandardButton;

// Answers the message boxes as they come up, each with the button that
// `choose` picks for it (NoButton: leave it up for now); the texts of the
// boxes answered are kept in order.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::function<Button(const QMessageBox&)> choose) : choose_(std::move(choose)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(10);
  }
  QStringList answered;

 private:
  void Tick() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    const Button b = choose_(*box);
    if (b == QMessageBox::NoButton || !box->button(b)) return;
    answered.append(box->text());
    box->button(b)->click();
  }
  std::function<Button(const QMessageBox&)> choose_;
  QTimer timer_;
};

class HandOverUnderWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TEditorMainForm>(kit.paths);  // the real message boxes
    form->FormShow();
    form->FormActivate();
    form->show();
    guardFolder = guardDir.path();
    guard = std::make_unique<TOneInstance>(guardFolder);
    ASSERT_EQ(guard->StartEditor(QString(), kPatience), TOneInstance::Start::kFirst);
    TEditorMainForm* window = form.get();
    ASSERT_TRUE(guard->Listen([window](const QString& file) { window->HandOver(file); }));
  }
  void TearDown() override {
    WaitForTheStarts();
    BoxAnswerer no([](const QMessageBox& box) {
      return box.button(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    });
    form->FormClose();
    form->close();
  }

  // Later starts of the editor, all at once, each handing over one file (in
  // threads of their own, as separate programs would).
  void StartEditorsOn(const QStringList& files) {
    for (const QString& file : files) {
      ++starting;
      starts.emplace_back([this, file] {
        TOneInstance later(guardFolder);
        if (later.StartEditor(file, kPatience) == TOneInstance::Start::kHandedOver) ++handedOver;
        --starting;
      });
    }
  }
  // Until every later start has ended (the editor's events run meanwhile).
  void WaitForTheStarts() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return starting == 0; }, kPatience));
    for (std::thread& t : starts) t.join();
    starts.clear();
  }
  // Until the editor has been idle (no box up) for a while.
  void WaitUntilSettled() {
    int quiet = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          quiet = QApplication::activeModalWidget() || starting > 0 ? 0 : quiet + 1;
          return quiet > 30;
        },
        kPatience));
  }

  void OpenOnly(const QStringList& names) {
    form->CloseAll1Click();
    for (const QString& name : names) ASSERT_TRUE(form->OpenFile(kit.File(name)));
  }
  QStringList Tabs() const {
    QStringList tabs;
    for (int i = 0; i < form->TabCount(); ++i) tabs.append(form->Tabs()->tabText(i));
    return tabs;
  }
  QString TextOf(const QString& name) {
    const int i = static_cast<int>(Tabs().indexOf(name));
    if (i < 0) return QString();
    form->Tabs()->setCurrentIndex(i);
    return form->Editor()->text();
  }
  // No file is open in two tabs, and each tab shows its own file.
  void ExpectOneTabPerFile() {
    QStringList tabs = Tabs();
    const qsizetype all = tabs.size();
    tabs.removeDuplicates();
    EXPECT_EQ(tabs.size(), all) << Tabs().join(' ').toStdString();
  }

  TestKit kit;
  std::unique_ptr<TEditorMainForm> form;
  QTemporaryDir guardDir;
  QString guardFolder;
  std::unique_ptr<TOneInstance> guard;
  std::vector<std::thread> starts;
  std::atomic<int> starting{0};
  std::atomic<int> handedOver{0};
};

// The editor started twice more on an open file changed on disk: the first
// start asks whether to reload it. No: the second start asks again, and Yes
// reads it. Yes: the file is read, and the second start finds it open and
// unchanged, so it only comes to the front, without a question.
TEST_F(HandOverUnderWindowManager, TwoStartsOnAnOpenFileAnsweredInEitherOrder) {
  struct Order {
    Button first, second;
    qsizetype questions;
  };
  const Order orders[] = {{QMessageBox::Yes, QMessageBox::No, 1}, {QMessageBox::No, QMessageBox::Yes, 2}};
  for (const auto& [first, second, questions] : orders) {
    SCOPED_TRACE(first == QMessageBox::Yes ? "Yes, then No" : "No, then Yes");
    kit.Write(QStringLiteral("a.bas"), {"A"});
    kit.Write(QStringLiteral("b.bas"), {"B"});
    OpenOnly({"a.bas", "b.bas"});
    kit.Write(QStringLiteral("b.bas"), {"B2"});  // a reload reads this
    std::deque<Button> script = {first, second};
    BoxAnswerer answerer([&](const QMessageBox&) {
      if (script.empty()) return QMessageBox::Cancel;
      const Button b = script.front();
      script.pop_front();
      return b;
    });
    handedOver = 0;
    StartEditorsOn({kit.File(QStringLiteral("b.bas")), kit.File(QStringLiteral("b.bas"))});
    WaitForTheStarts();
    WaitUntilSettled();
    EXPECT_EQ(handedOver, 2);
    ASSERT_EQ(answerer.answered.size(), questions) << answerer.answered.join('|').toStdString();
    for (const QString& text : answerer.answered) EXPECT_TRUE(text.contains(QStringLiteral("is already open")));
    EXPECT_EQ(Tabs().size(), 2);
    ExpectOneTabPerFile();
    EXPECT_EQ(TextOf(QStringLiteral("b.bas")), QStringLiteral("B2\r\n"));
    EXPECT_EQ(TextOf(QStringLiteral("a.bas")), QStringLiteral("A\r\n"));
  }
}

// A reload question left up while another file arrives: Yes reloads the file
// it asked about, and the other file stays open.
TEST_F(HandOverUnderWindowManager, AReloadAnsweredAfterAnotherFileArrived) {
  kit.Write(QStringLiteral("a.bas"), {"A"});
  kit.Write(QStringLiteral("b.bas"), {"B"});
  kit.Write(QStringLiteral("c.bas"), {"C"});
  OpenOnly({"a.bas", "b.bas"});
  form->Tabs()->setCurrentIndex(0);
  kit.Write(QStringLiteral("a.bas"), {"A2"});
  // The question about a.bas stays up until c.bas has been handed over too.
  bool cStarted = false;
  QElapsedTimer since;
  BoxAnswerer answerer([&](const QMessageBox& box) {
    if (!box.text().contains(QStringLiteral("a.bas"))) return QMessageBox::Cancel;
    if (!cStarted) {
      cStarted = true;
      StartEditorsOn({kit.File(QStringLiteral("c.bas"))});
      since.start();
    }
    return starting > 0 || since.elapsed() < 300 ? QMessageBox::NoButton : QMessageBox::Yes;
  });
  StartEditorsOn({kit.File(QStringLiteral("a.bas"))});
  WaitForTheStarts();
  WaitUntilSettled();
  EXPECT_TRUE(cStarted);
  ASSERT_EQ(answerer.answered.size(), 1);
  EXPECT_EQ(Tabs().size(), 3) << Tabs().join(' ').toStdString();
  ExpectOneTabPerFile();
  EXPECT_EQ(TextOf(QStringLiteral("a.bas")), QStringLiteral("A2\r\n"));
  EXPECT_EQ(TextOf(QStringLiteral("c.bas")), QStringLiteral("C\r\n"));
  EXPECT_EQ(TextOf(QStringLiteral("b.bas")), QStringLiteral("B\r\n"));
}

// Bursts of starts on open, new, changed and missing files, while questions
// (reload, save changes, cannot find) are up and answered at random.
TEST_F(HandOverUnderWindowManager, BurstsOfStartsWhileQuestionsAreUp) {
  const QStringList names = {"a.bas", "b.bas", "c.bas", "d.bas"};
  for (const QString& name : names) kit.Write(name, {name.left(1).toUpper()});
  OpenOnly({"a.bas", "b.bas"});
  form->Editor()->insert(QStringLiteral("' changed\r\n"));  // b.bas: reloading it asks to save
  std::mt19937 random(11);
  bool settle = false;
  BoxAnswerer answerer([&](const QMessageBox& box) {
    if (settle) return box.button(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    std::vector<Button> offered;
    for (Button b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
      if (box.button(b)) offered.push_back(b);
    // Now and then a box stays up a while, so that more starts pile up.
    if (std::uniform_int_distribution<int>(0, 3)(random) == 0) return QMessageBox::NoButton;
    return offered[std::uniform_int_distribution<size_t>(0, offered.size() - 1)(random)];
  });
  int sent = 0;
  for (int burst = 0; burst < 4; ++burst) {
    QStringList files;
    for (int i = 0; i < 15; ++i) {
      const int pick = std::uniform_int_distribution<int>(0, 5)(random);
      files.append(pick < 4 ? kit.File(names[pick]) : pick == 4 ? kit.File(QStringLiteral("gone.bas")) : QString());
    }
    sent += static_cast<int>(files.size());
    StartEditorsOn(files);
    QTest::qWait(std::uniform_int_distribution<int>(0, 200)(random));
  }
  WaitForTheStarts();
  WaitUntilSettled();
  EXPECT_EQ(handedOver, sent);
  EXPECT_GE(answerer.answered.size(), 10);
  ExpectOneTabPerFile();
  EXPECT_LE(Tabs().size(), 4);
  // Still at work: the editor opens a file on request.
  settle = true;
  EXPECT_TRUE(form->CloseAll1Click());
  StartEditorsOn({kit.File(QStringLiteral("d.bas"))});
  WaitForTheStarts();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Tabs() == QStringList{"d.bas"}; }, kPatience));
}

// The editor program started while programs of another user listen where a
// guard anyone could predict would be (in the shared temporary folder, under
// the names the editor would take there): the editor sends them nothing and
// opens its own window, and a later start hands its file to it.
TEST(EditorProgramAndOtherUsers, ForeignListenersAtPredictablePlacesGetNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  QTemporaryDir kitDir, tmp, home;
  std::filesystem::copy(KIT_DIR, kitDir.path().toStdString(), std::filesystem::copy_options::recursive);
  ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 01777), 0);
  const std::string shared = QFile::encodeName(tmp.path()).toStdString();
  const std::string me = std::to_string(::geteuid());
  // A folder of the name the editor would make there, with a lock held in
  // it as a living editor would; and the socket name an editor would take
  // in the temporary folder itself.
  OtherUserProcess inFolder(Nobody(), [&](int out) {
    const std::string folder = shared + "/TARNWICK_VANE-" + me;
    ::mkdir(folder.c_str(), 0777);
    ::chmod(folder.c_str(), 0777);
    const int lock = ::open((folder + "/TARNWICKVANEINSTANCE.lock").c_str(), O_RDWR | O_CREAT, 0666);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return;
    ListenAndReport(folder + "/TARNWICKVANEINSTANCE", out);
  });
  OtherUserProcess inTmp(Nobody(), [&](int out) { ListenAndReport(shared + "/TARNWICKVANEINSTANCE-" + me, out); });
  ASSERT_EQ(inFolder.Read(1), "L");
  ASSERT_EQ(inTmp.Read(1), "L");

  const QString prog = kitDir.path() + QStringLiteral("/prog.bas"), other = kitDir.path() + QStringLiteral("/other.bas");
  for (const QString& file : {prog, other}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("END\r\n");
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TMPDIR"), tmp.path());
  env.insert(QStringLiteral("HOME"), home.path());
  for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "TWV_HEADLESS"}) env.remove(QString::fromLatin1(name));
  const auto start = [&](QProcess& editor, const QString& file) {
    editor.setProcessEnvironment(env);
    editor.start(kitDir.path() + QStringLiteral("/TWV_Editor"), {file});
    return editor.waitForStarted(kPatience);
  };
  QProcess first, later;
  ASSERT_TRUE(start(first, prog));
  EXPECT_TRUE(QTest::qWaitFor([&] { return WindowTitled(prog) != 0; }, kPatience)) << "the editor opened no window";
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_EQ(inFolder.Read(1, 300), "") << "the editor sent its request to another user";
  EXPECT_EQ(inTmp.Read(1, 0), "") << "the editor sent its request to another user";
  // The editor's own guard works.
  ASSERT_TRUE(start(later, other));
  EXPECT_TRUE(later.waitForFinished(kPatience));
  EXPECT_EQ(later.exitCode(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return WindowTitled(other) != 0; }, kPatience)) << "the file was not handed over";
  first.kill();
  first.waitForFinished(kPatience);
}

}  // namespace
