// The single-instance guard: a later start hands its file to the editor that
// runs; an editor that is busy or stopped keeps its guard (later starts wait
// for it and never take its place); and nothing passes between the editor
// and a program of another user, whichever side listens.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "editor_test_support.h"
#include "file_names.h"
#include "main_form.h"
#include "open_files_tab.h"
#include "other_user.h"
#include "platform/user_folders.h"
#include "single_instance.h"

namespace {

using Start = TOneInstance::Start;

// Later starts of the editor, all at once, each in a thread of its own (as
// separate programs would be); their outcomes once all have ended, while
// this thread's events run.
std::vector<Start> StartAll(const QString& folder, const QStringList& files, int patienceMs) {
  std::vector<Start> outcomes(static_cast<size_t>(files.size()), Start::kUnguarded);
  std::atomic<int> running{static_cast<int>(files.size())};
  std::vector<std::thread> starts;
  for (qsizetype i = 0; i < files.size(); ++i) {
    starts.emplace_back([&, i] {
      outcomes[static_cast<size_t>(i)] = TOneInstance(folder).StartEditor(files[i], patienceMs);
      --running;
    });
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return running == 0; }, patienceMs + 30000));
  for (std::thread& t : starts) t.join();
  return outcomes;
}

// Later starts of the editor one after another, in a thread of their own,
// each looking for the guard as the program does; how many ended each way,
// once all have ended, while this thread's events run.
std::map<Start, int> StartInTurn(const QStringList& files, int patienceMs) {
  std::map<Start, int> outcomes;
  std::atomic<bool> done{false};
  std::thread starts([&] {
    for (const QString& file : files) ++outcomes[TOneInstance(TOneInstance::GuardFolder()).StartEditor(file, patienceMs)];
    done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, static_cast<int>(files.size()) * patienceMs + 10000));
  starts.join();
  return outcomes;
}

// The places the program looks in for its guard, set for a test's life.
struct Place {
  const char* name;
  std::optional<QByteArray> value, was;
};
struct Places {
  std::vector<Place> places;
  explicit Places(std::vector<Place> p) : places(std::move(p)) {
    for (Place& place : places) {
      if (qEnvironmentVariableIsSet(place.name)) place.was = qgetenv(place.name);
      if (place.value) qputenv(place.name, *place.value);
      else qunsetenv(place.name);
    }
  }
  ~Places() {
    for (const Place& place : places) {
      if (place.was) qputenv(place.name, *place.was);
      else qunsetenv(place.name);
    }
  }
};

std::map<Start, int> Count(const std::vector<Start>& outcomes) {
  std::map<Start, int> count;
  for (Start s : outcomes) ++count[s];
  return count;
}

TEST(SingleInstance, ALaterStartHandsItsFileToTheFirstAndTheGuardPassesOnWhenItEnds) {
  QTemporaryDir folder;
  QStringList handed;
  auto first = std::make_unique<TOneInstance>(folder.path());
  ASSERT_EQ(first->StartEditor(QString(), 1000), Start::kFirst);
  ASSERT_TRUE(first->Listen([&](const QString& f) { handed.append(f); }));
  const QStringList files = {QStringLiteral("/work/prog.bas"), QString(), QStringLiteral("/work/a b.bas ")};
  for (const QString& file : files) EXPECT_EQ(StartAll(folder.path(), {file}, 5000), std::vector<Start>{Start::kHandedOver});
  EXPECT_TRUE(QTest::qWaitFor([&] { return handed.size() == files.size(); }, 5000));
  EXPECT_EQ(handed, files);
  // The first editor ends, and then one crashes, leaving its socket behind:
  // each time the next start becomes the first at once.
  first.reset();
  EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("/TARNWICKVANEINSTANCE")));
  for (const bool crashed : {false, true}) {
    SCOPED_TRACE(crashed ? "after an editor that crashed" : "after an editor that ended");
    TOneInstance next(folder.path());
    if (crashed) {
      const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, QFile::encodeName(next.SocketPath()).constData(), sizeof address.sun_path - 1);
      ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      ::close(stale);
    }
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(next.StartEditor(QStringLiteral("/work/x.bas"), 5000), Start::kFirst);
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_TRUE(next.Listen([](const QString&) {}));
    EXPECT_EQ(StartAll(folder.path(), {QString()}, 5000), std::vector<Start>{Start::kHandedOver});
  }
  // Without a folder there is no guard.
  EXPECT_EQ(TOneInstance(QString()).StartEditor(QString(), 100), Start::kUnguarded);
}

// A file's name is bytes: one that holds a line end, or a byte the locale
// has no character for (a Latin-1 name on a UTF-8 system), comes whole from
// the command line of a first start and from a later start's hand-over, and
// the file opens and saves under it.
TEST(SingleInstance, NamesOfAnyBytesAreHandedOverWholeAndOpened) {
  TestKit kit;
  ScriptedPrompter prompter;
  TEditorMainForm form(kit.paths, &prompter);
  form.FormShow();
  form.FormActivate();
  QTemporaryDir folder;
  TOneInstance first(folder.path());
  ASSERT_EQ(first.StartEditor(QString(), 1000), Start::kFirst);
  QStringList handed;
  ASSERT_TRUE(first.Listen([&](const QString& f) { handed.append(f); }));
  const QByteArray text = "DEVICE 1QB02\r\n";
  for (const QByteArray& name : {QByteArray("ask\ned.bas"), QByteArray("caf\xe9.bas")}) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray path = QFile::encodeName(kit.dir.path()) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.constData(), static_cast<size_t>(text.size())), text.size());
    ::close(fd);
    // Started in the file's folder with its name.
    const QString here = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(kit.dir.path()));
    const QString started = CommandLineFileName(name.constData());
    QDir::setCurrent(here);
    EXPECT_EQ(FileNameBytes(started), path);
    EXPECT_EQ(StartAll(folder.path(), {started}, 5000), std::vector<Start>{Start::kHandedOver});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handed.isEmpty(); }, 5000));
    EXPECT_EQ(FileNameBytes(handed.last()), path);
    form.HandOver(handed.takeLast());
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join('|').toStdString();
    EXPECT_EQ(form.Editor()->text(), QString::fromLatin1(text));
    EXPECT_EQ(form.Tabs()->tabText(form.Tabs()->currentIndex()), ShownFileName(QFileInfo(started).fileName()));
    form.Editor()->insert(QStringLiteral("' x\r\n"));
    ASSERT_TRUE(form.SaveButtonClick());
    const int in = ::open(path.constData(), O_RDONLY);
    char bytes[64] = {};
    EXPECT_EQ(QByteArray(bytes, static_cast<int>(::read(in, bytes, sizeof bytes))), "' x\r\n" + text);
    ::close(in);
  }
  form.FormClose();
  // Names the test folder's own removal cannot spell.
  for (const char* name : {"ask\ned.bas", "ask\ned.BAK", "caf\xe9.bas", "caf\xe9.BAK"})
    ::unlink((QFile::encodeName(kit.dir.path()) + '/' + name).constData());
}

// An editor too busy to answer (its events do not run): the start waits,
// then gives up and says so; the editor, once free, does not open the file
// of a start that has told its user it was not opened, and answers the next.
TEST(SingleInstance, ABusyEditorKeepsItsGuardAndDropsRequestsNoLongerWaitedFor) {
  QTemporaryDir folder;
  TOneInstance first(folder.path());
  ASSERT_EQ(first.StartEditor(QString(), 1000), Start::kFirst);
  QStringList handed;
  ASSERT_TRUE(first.Listen([&](const QString& f) { handed.append(f); }));
  Start outcome = Start::kUnguarded;
  std::thread later([&] { outcome = TOneInstance(folder.path()).StartEditor(QStringLiteral("/work/late.bas"), 1200); });
  later.join();  // this thread, the editor's, is busy meanwhile
  EXPECT_EQ(outcome, Start::kNoAnswer);
  QTest::qWait(300);
  EXPECT_TRUE(handed.isEmpty()) << handed.join(' ').toStdString();
  EXPECT_EQ(StartAll(folder.path(), {QStringLiteral("/work/next.bas")}, 5000), std::vector<Start>{Start::kHandedOver});
  EXPECT_TRUE(QTest::qWaitFor([&] { return !handed.isEmpty(); }, 5000));
  EXPECT_EQ(handed, QStringList{QStringLiteral("/work/next.bas")});
}

// The editor program itself, running in a test kit with its guard in a
// runtime folder of the test's own.
class RunningEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFile::copy(QStringLiteral(EDITOR_PROGRAM_PATH), kit.File(QStringLiteral("TWV_Editor"))));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("HOME"), kit.dir.path());
    editor.setProcessEnvironment(env);
    editor.start(kit.File(QStringLiteral("TWV_Editor")), {});
    ASSERT_TRUE(editor.waitForStarted(10000));
    folder = runtime.path() + QStringLiteral("/TARNWICK_VANE");
    // Listening (its socket is there): a start is answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(folder + QStringLiteral("/TARNWICKVANEINSTANCE")); }, 20000));
    ASSERT_EQ(StartAll(folder, {QString()}, 10000), std::vector<Start>{Start::kHandedOver});
  }
  void TearDown() override {
    ::kill(static_cast<pid_t>(editor.processId()), SIGCONT);
    editor.kill();
    editor.waitForFinished(10000);
  }
  // The editor's state as the system has it ('T' stopped, 'Z' ended but
  // not yet waited for), '?' when there is no such process.
  char EditorState() const {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(editor.processId()));
    if (!stat.open(QIODevice::ReadOnly)) return '?';
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line[close + 2] : '?';
  }
  // Waits until the system has the editor stopped: a stop takes effect
  // only when the editor next runs (or leaves a wait it cannot be
  // interrupted in), which a busy machine may put off for any time. False
  // where the editor ended instead.
  bool WaitUntilStopped() {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<pid_t>(editor.processId()), &info, WSTOPPED | WEXITED | WNOWAIT) != 0) {
      if (errno != EINTR) return false;
    }
    return info.si_code == CLD_STOPPED;
  }
  // Whether a living process holds the guard's lock.
  bool LockHeld() const {
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/TARNWICKVANEINSTANCE.lock")).constData(), O_RDWR);
    const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0) ::close(fd);
    return held;
  }

  TestKit kit;
  QTemporaryDir runtime;
  QString folder;
  QProcess editor;
};

// Starts against an editor that is stopped (or too busy to answer) never
// take its place: none opens an editor of its own, its socket and lock stay,
// and once it goes on it answers again. The editor program started meanwhile
// waits for it, then says that it gives up, and ends.
TEST_F(RunningEditor, StartsAgainstAStoppedEditorNeverTakeItsGuard) {
  ASSERT_EQ(editor.state(), QProcess::Running) << "the editor ended: " << editor.readAllStandardError().toStdString();
  ASSERT_EQ(::kill(static_cast<pid_t>(editor.processId()), SIGSTOP), 0);
  // Until the stop takes effect the editor may still answer (and one that
  // had ended answers nothing either).
  ASSERT_TRUE(WaitUntilStopped()) << "the editor's state: " << EditorState();
  QProcess later;
  QProcessEnvironment env = editor.processEnvironment();
  env.insert(QStringLiteral("TWV_HEADLESS"), QStringLiteral("1"));  // its message on standard error
  later.setProcessEnvironment(env);
  later.start(kit.File(QStringLiteral("TWV_Editor")), {kit.File(QStringLiteral("late.bas"))});
  QStringList files;
  for (int i = 0; i < 70; ++i) files.append(kit.File(QStringLiteral("p%1.bas").arg(i)));
  const std::map<Start, int> outcomes = Count(StartAll(folder, files, 1500));
  EXPECT_EQ(outcomes, (std::map<Start, int>{{Start::kNoAnswer, 70}}));
  ASSERT_TRUE(later.waitForFinished(40000));
  EXPECT_EQ(later.exitCode(), 1);
  EXPECT_TRUE(QString::fromLocal8Bit(later.readAllStandardError())
                  .contains(QStringLiteral("does not answer.\r\"%1\" was not opened.").arg(kit.File(QStringLiteral("late.bas")))));
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/TARNWICKVANEINSTANCE")));
  EXPECT_TRUE(LockHeld());
  ASSERT_EQ(::kill(static_cast<pid_t>(editor.processId()), SIGCONT), 0);
  EXPECT_EQ(StartAll(folder, {QString()}, 10000), std::vector<Start>{Start::kHandedOver});
}

TEST_F(RunningEditor, ThreeHundredStartsAtOnceAreAllAnswered) {
  QStringList files;
  for (int i = 0; i < 300; ++i) files.append(QString());
  EXPECT_EQ(Count(StartAll(folder, files, 30000)), (std::map<Start, int>{{Start::kHandedOver, 300}}));
  EXPECT_EQ(editor.state(), QProcess::Running);
}

// A program of another user that listens at the guard's place (it holds the
// lock too, as a living editor would) is sent nothing: not the path of the
// file, not a byte.
TEST(SingleInstanceAndOtherUsers, AForeignListenerAtTheGuardsPlaceGetsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  QTemporaryDir shared;
  ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0777), 0);
  TOneInstance mine(shared.path());
  const std::string lock = QFile::encodeName(mine.LockPath()).toStdString();
  const std::string socket = QFile::encodeName(mine.SocketPath()).toStdString();
  OtherUserProcess squatter(Nobody(), [&](int out) {
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return;
    ListenAndReport(socket, out);
  });
  ASSERT_EQ(squatter.Read(1), "L");
  EXPECT_EQ(mine.StartEditor(QStringLiteral("/home/me/secret plans.bas"), 1000), Start::kNoAnswer);
  EXPECT_EQ(squatter.Read(1, 300), "") << "the editor sent its request to another user";
}

// Another user who may rename the entries of the folder above the guard's
// swaps the guard's folder for another folder of the user's between the
// first editor's start and its listening, and back: the lock and the socket
// stay together, in the folder the editor took, where later starts find
// both.
TEST(SingleInstanceAndOtherUsers, AFolderSwappedByAnotherUserKeepsTheGuardWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  QTemporaryDir parent;
  ASSERT_EQ(::chmod(QFile::encodeName(parent.path()).constData(), 0777), 0);
  const QByteArray guard = QFile::encodeName(parent.path() + QStringLiteral("/TARNWICK_VANE"));
  const QByteArray other = QFile::encodeName(parent.path() + QStringLiteral("/other"));
  ASSERT_EQ(::mkdir(guard.constData(), 0700), 0);
  ASSERT_EQ(::mkdir(other.constData(), 0700), 0);
  const auto swap = [&] {
    OtherUserProcess swapper(Nobody(), [&](int out) {
      const bool swapped =
          ::renameat2(AT_FDCWD, guard.constData(), AT_FDCWD, other.constData(), RENAME_EXCHANGE) == 0;
      if (::write(out, swapped ? "S" : "F", 1) != 1) return;
    });
    return swapper.Read(1);
  };
  TOneInstance first(QFile::decodeName(guard));
  ASSERT_EQ(first.StartEditor(QString(), 1000), Start::kFirst);
  ASSERT_EQ(swap(), "S");
  QStringList handed;
  ASSERT_TRUE(first.Listen([&](const QString& f) { handed.append(f); }));
  ASSERT_EQ(swap(), "S");
  EXPECT_TRUE(QFileInfo::exists(first.SocketPath()));
  EXPECT_EQ(StartAll(QFile::decodeName(guard), {QStringLiteral("/work/x.bas")}, 3000),
            std::vector<Start>{Start::kHandedOver});
  EXPECT_TRUE(QTest::qWaitFor([&] { return handed == QStringList{QStringLiteral("/work/x.bas")}; }, 5000));
}

// Another user owns the folder above the user's temporary folder and may
// write in it (not sticky): that user swaps the user's folder with another
// of the user's every half millisecond while 200 editors start, each
// looking for the guard's place as the program does. The way there is not
// the user's alone, so the guard is never had there: every start finds the
// one editor and hands it its file; none opens a second editor, none runs
// unguarded.
TEST(SingleInstanceAndOtherUsers, AFolderAboveThatAnotherUserMayRenameNeverSplitsTheGuard) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  QTemporaryDir base;
  ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
  const OtherUser other = Nobody();
  const QByteArray shared = QFile::encodeName(base.path() + QStringLiteral("/shared"));
  const QByteArray mine = shared + "/mine", spare = shared + "/spare";
  ASSERT_EQ(::mkdir(shared.constData(), 0777), 0);
  ASSERT_EQ(::chmod(shared.constData(), 0777), 0);
  ASSERT_EQ(::chown(shared.constData(), other.uid, other.gid), 0);
  ASSERT_EQ(::mkdir(mine.constData(), 0700), 0);
  ASSERT_EQ(::mkdir(spare.constData(), 0700), 0);
  const QString cache = base.path() + QStringLiteral("/cache");
  ASSERT_TRUE(QDir().mkdir(cache));
  const Places places({{"XDG_RUNTIME_DIR", std::nullopt, {}}, {"TMPDIR", mine, {}}, {"XDG_CACHE_HOME", QFile::encodeName(cache), {}}});
  OtherUserProcess swapper(other, [&](int out) {
    if (::write(out, "S", 1) != 1) return;
    for (;;) {
      ::renameat2(AT_FDCWD, mine.constData(), AT_FDCWD, spare.constData(), RENAME_EXCHANGE);
      ::usleep(500);
    }
  });
  ASSERT_EQ(swapper.Read(1), "S");
  TOneInstance first(TOneInstance::GuardFolder());
  ASSERT_EQ(first.StartEditor(QString(), 1000), Start::kFirst);
  QStringList handed;
  ASSERT_TRUE(first.Listen([&](const QString& f) { handed.append(f); }));
  QStringList files;
  for (int i = 0; i < 200; ++i) files.append(QStringLiteral("/work/p%1.bas").arg(i));
  const std::map<Start, int> outcomes = StartInTurn(files, 10000);
  swapper.Stop();
  EXPECT_EQ(outcomes, (std::map<Start, int>{{Start::kHandedOver, 200}}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return handed.size() == files.size(); }, 5000));
  EXPECT_EQ(handed, files);
}

// The temporary folder and the cache folder lie in folders anyone may
// change (not sticky), where the guard cannot be had; the system's
// temporary folder can hold it. The first editor takes it there, and every
// later start, looking for it as the program does, hands its file over:
// none runs unguarded beside it.
TEST(SingleInstance, WhereTheTemporaryAndCacheFoldersAreUnsafeTheSystemsTemporaryFolderHoldsTheGuard) {
  QTemporaryDir base;
  const QByteArray root = QFile::encodeName(base.path());
  const QByteArray shared = root + "/shared", system = root + "/system";
  ASSERT_EQ(::chmod(root.constData(), 0755), 0);
  ASSERT_EQ(::mkdir(shared.constData(), 0777), 0);
  ASSERT_EQ(::chmod(shared.constData(), 0777), 0);
  ASSERT_EQ(::mkdir(shared + "/tmp", 0700), 0);
  ASSERT_EQ(::mkdir(shared + "/cache", 0700), 0);
  ASSERT_EQ(::mkdir(system.constData(), 01777), 0);
  ASSERT_EQ(::chmod(system.constData(), 01777), 0);
  const Places places({{"XDG_RUNTIME_DIR", std::nullopt, {}},
                       {"TMPDIR", shared + "/tmp", {}},
                       {"XDG_CACHE_HOME", shared + "/cache", {}}});
  const char* const was = platform::g_systemTemporaryFolder;
  platform::g_systemTemporaryFolder = system.constData();
  const QString guardFolder = TOneInstance::GuardFolder();
  EXPECT_EQ(guardFolder, QFile::decodeName(system) + QStringLiteral("/TARNWICK_VANE-%1").arg(::geteuid()));
  TOneInstance first(guardFolder);
  ASSERT_EQ(first.StartEditor(QString(), 1000), Start::kFirst);
  QStringList handed;
  ASSERT_TRUE(first.Listen([&](const QString& f) { handed.append(f); }));
  QStringList files;
  for (int i = 0; i < 20; ++i) files.append(QStringLiteral("/work/p%1.bas").arg(i));
  const std::map<Start, int> outcomes = StartInTurn(files, 10000);
  platform::g_systemTemporaryFolder = was;
  EXPECT_EQ(outcomes, (std::map<Start, int>{{Start::kHandedOver, 20}}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return handed.size() == files.size(); }, 5000));
  EXPECT_EQ(handed, files);
}

// A start by another user who reaches the editor's socket gets no answer,
// and its file is not opened.
TEST(SingleInstanceAndOtherUsers, AForeignStartIsNotAnswered) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  QTemporaryDir shared;
  ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0777), 0);
  TOneInstance first(shared.path());
  ASSERT_EQ(first.StartEditor(QString(), 1000), Start::kFirst);
  QStringList handed;
  ASSERT_TRUE(first.Listen([&](const QString& f) { handed.append(f); }));
  const std::string socket = QFile::encodeName(first.SocketPath()).toStdString();
  ASSERT_EQ(::chmod(socket.c_str(), 0777), 0);
  OtherUserProcess intruder(Nobody(), [&](int out) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    const char request[] = "/etc/passwd\n";
    if (::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) < 0) {
      // refused at once
    }
    char c;
    while (::read(fd, &c, 1) == 1) {
      if (::write(out, &c, 1) != 1) return;
    }
    if (::write(out, "E", 1) != 1) return;
  });
  std::string answer;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        answer += intruder.Read(1, 0);
        return answer.find('E') != std::string::npos;
      },
      10000));
  EXPECT_EQ(answer, "E") << "the editor answered another user";
  QTest::qWait(100);
  EXPECT_TRUE(handed.isEmpty());
}

}  // namespace
