#pragma once
// The single-instance guard: a later start of the editor hands its file to
// the editor already running (which comes to the front and opens it) and
// ends.
//
// The guard lives in a folder only the user reaches (the user's runtime
// folder): a lock file that the running editor holds locked for its whole
// life, and the socket it listens on. The folder is held open from the
// start, and both are made and reached through it, so that a folder renamed
// in its place meanwhile never splits them. A request carries the file's
// name whole, whatever bytes it holds. The lock, not an answer, tells whether
// an editor lives, so a busy or stopped editor keeps its guard: a later
// start waits for its answer instead of taking its place. Each side checks
// the other's user id before it sends anything.
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>

#include <functional>

class TOneInstance : public QObject {
 public:
  // folder: where the guard lives (GuardFolder(), or a test's own folder);
  // empty, or not a folder of the user's: there is no guard.
  explicit TOneInstance(const QString& folder);
  ~TOneInstance() override;
  TOneInstance(const TOneInstance&) = delete;
  TOneInstance& operator=(const TOneInstance&) = delete;

  // The user's runtime folder (see platform::UserRuntimeFolder); empty when
  // the user has none.
  static QString GuardFolder();

  enum class Start {
    kFirst,       // no editor runs: this one holds the guard's lock (Listen next)
    kHandedOver,  // the running editor took the file (may be empty): this start ends
    kNoAnswer,    // an editor runs but took nothing within the patience
    kUnguarded,   // no guard can be had: this start runs on its own
  };
  // Becomes the first editor, or hands the file to the one that runs,
  // trying again until patienceMs have passed (the running editor may be
  // starting, busy or stopped, or may end meanwhile).
  Start StartEditor(const QString& file, int patienceMs);

  // After kFirst: listens for later starts; each one's file is passed to
  // onRequest (empty: just come to the front). A request is answered and its
  // connection closed first: onRequest runs later, from the event loop, so
  // that a question it asks (and the events that run meanwhile) never runs
  // inside the connection's own handler; a request whose start has stopped
  // waiting is dropped. False when it cannot listen (the lock is let go, so
  // that later starts run on their own rather than wait for nobody).
  bool Listen(std::function<void(const QString&)> onRequest);

  // Lets go of the guard (an editor that ends before its window opens).
  void Release();

  // Where the socket and the lock are, by the folder's name.
  QString SocketPath() const;
  QString LockPath() const;

 private:
  enum class Try { kHandedOver, kAgain };
  Try HandOver(const QByteArray& request, qint64 deadline);
  void TakeRequest(QLocalSocket* socket);

  // The socket in the folder held (by the folder's name where the system
  // gives the held folder none).
  QString HeldSocketPath() const;

  QString folder_;
  int folderFd_ = -1;   // the folder, held
  QString heldFolder_;  // a name of the folder held
  int lock_ = -1;  // the lock file, locked while this editor is the first
  QLocalServer server_;
  std::function<void(const QString&)> onRequest_;
};
