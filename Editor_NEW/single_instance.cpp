#include "single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "file_names.h"
#include "platform/user_folders.h"

namespace {

const QString kGuardName = QStringLiteral("TARNWICKVANEINSTANCE");
constexpr qint64 kLongestRequest = 64 * 1024;  // a path
constexpr qsizetype kLongestHead = 8;            // its length in digits and a line end

qint64 Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int Remaining(qint64 deadline) { return static_cast<int>(std::clamp<qint64>(deadline - Now(), 0, 1 << 30)); }

// Whether the process at the other end of the socket is the user's own.
bool PeerIsTheUser(int socket) {
  uid_t peer = 0;
  return platform::PeerUserId(socket, &peer) && peer == ::geteuid();
}

// Waits until the socket is ready for `events` or the deadline has passed
// (a last look is taken then).
bool WaitFor(int socket, short events, qint64 deadline) {
  pollfd p{socket, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, Remaining(deadline));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

}  // namespace

TOneInstance::TOneInstance(const QString& folder) : folder_(folder) {
  if (folder.isEmpty()) return;
  // The folder is held from here on: the lock and the socket are made in
  // the folder checked, whatever is put in its place under its name since.
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()) {
    folderFd_ = fd;
    // The socket is reached through the folder held, where the system
    // gives a name to it.
    const QString held = QStringLiteral("/proc/self/fd/%1").arg(fd);
    struct stat seen {};
    heldFolder_ = ::stat(QFile::encodeName(held).constData(), &seen) == 0 && seen.st_ino == info.st_ino &&
                          seen.st_dev == info.st_dev
                      ? held
                      : folder;
  } else if (fd >= 0) {
    ::close(fd);
  }
}

TOneInstance::~TOneInstance() {
  Release();
  if (folderFd_ >= 0) ::close(folderFd_);
}

QString TOneInstance::GuardFolder() { return QFile::decodeName(QByteArray::fromStdString(platform::UserRuntimeFolder())); }

QString TOneInstance::SocketPath() const { return folder_ + '/' + kGuardName; }

QString TOneInstance::HeldSocketPath() const { return heldFolder_ + '/' + kGuardName; }

QString TOneInstance::LockPath() const { return folder_ + '/' + kGuardName + QStringLiteral(".lock"); }

TOneInstance::Start TOneInstance::StartEditor(const QString& file, int patienceMs) {
  if (folderFd_ < 0) return Start::kUnguarded;
  const int lock = ::openat(folderFd_, QFile::encodeName(kGuardName + QStringLiteral(".lock")).constData(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock < 0) return Start::kUnguarded;
  // The name's length, then its bytes, whatever they are (a line end, a
  // byte the locale has no character for).
  const QByteArray name = FileNameBytes(file);
  const QByteArray request = QByteArray::number(name.size()) + '\n' + name;
  const qint64 deadline = Now() + patienceMs;
  for (;;) {
    // Whoever holds the lock lives: its guard is never taken over.
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
      lock_ = lock;
      return Start::kFirst;
    }
    if (HandOver(request, deadline) == Try::kHandedOver) {
      ::close(lock);
      return Start::kHandedOver;
    }
    if (Remaining(deadline) == 0) {
      ::close(lock);
      return Start::kNoAnswer;
    }
    // Not listening yet (starting), or too many starts at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(20, Remaining(deadline))));
  }
}

TOneInstance::Try TOneInstance::HandOver(const QByteArray& request, qint64 deadline) {
  const QByteArray path = QFile::encodeName(HeldSocketPath());
  sockaddr_un address{};
  if (static_cast<size_t>(path.size()) >= sizeof address.sun_path) return Try::kAgain;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (socket < 0) return Try::kAgain;
  std::string answer;
  // Nothing is sent to a process of another user, whatever it listens on.
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && PeerIsTheUser(socket)) {
    qint64 sent = 0;
    while (sent < request.size()) {
      const ssize_t n =
          ::send(socket, request.constData() + sent, static_cast<size_t>(request.size() - sent), MSG_NOSIGNAL);
      if (n > 0) sent += n;
      else if (n < 0 && errno == EINTR) continue;
      else if (n < 0 && errno == EAGAIN && WaitFor(socket, POLLOUT, deadline)) continue;
      else break;
    }
    // One request a connection: it is not sent again while the editor that
    // has it may still take it.
    while (sent == request.size() && answer.find('\n') == std::string::npos && WaitFor(socket, POLLIN, deadline)) {
      char buffer[16];
      const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
      if (n > 0) answer.append(buffer, static_cast<size_t>(n));
      else if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      else break;  // closed without an answer: refused, or its editor ended
    }
  }
  ::close(socket);
  return answer.rfind("OK\n", 0) == 0 ? Try::kHandedOver : Try::kAgain;
}

bool TOneInstance::Listen(std::function<void(const QString&)> onRequest) {
  if (lock_ < 0) return false;
  // A socket left by an editor that ended without cleaning up: the lock is
  // this editor's, so no living editor listens there.
  QLocalServer::removeServer(HeldSocketPath());
  if (!server_.listen(HeldSocketPath())) {
    Release();
    return false;
  }
  onRequest_ = std::move(onRequest);
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      if (!PeerIsTheUser(static_cast<int>(socket->socketDescriptor()))) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { TakeRequest(socket); });
    }
  });
  return true;
}

void TOneInstance::Release() {
  server_.close();  // the socket goes before the lock another editor may take
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
}

void TOneInstance::TakeRequest(QLocalSocket* socket) {
  // A request: the length of a path in decimal digits, a line end, and the
  // path's bytes. Anything else is no request.
  const QByteArray head = socket->peek(kLongestHead);
  const qsizetype end = head.indexOf('\n');
  if (end < 0) {
    if (head.size() >= kLongestHead) socket->abort();
    return;
  }
  bool number = end > 0;
  for (qsizetype i = 0; i < end; ++i) number = number && head[i] >= '0' && head[i] <= '9';
  const qint64 length = number ? head.left(end).toLongLong() : -1;
  if (length < 0 || length > kLongestRequest) {
    socket->abort();
    return;
  }
  if (socket->bytesAvailable() < end + 1 + length) return;
  socket->skip(end + 1);
  const QString file = FileNameFromBytes(socket->read(length));
  disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
  // The answer goes out at once; a start that has stopped waiting for it
  // (and told its user so) is gone, and its file is not opened.
  const bool waiting =
      ::send(static_cast<int>(socket->socketDescriptor()), "OK\n", 3, MSG_NOSIGNAL | MSG_DONTWAIT) == 3;
  socket->abort();
  socket->deleteLater();
  if (waiting) QMetaObject::invokeMethod(this, [this, file] { onRequest_(file); }, Qt::QueuedConnection);
}
