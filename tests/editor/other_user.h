#pragma once
// Another user on the same machine, for the tests of what the editor lets
// another user reach: work run in a child process as `nobody` (or a user
// who does not exist). Only root can become another user; the tests that
// need one skip elsewhere. The child does nothing but system calls.
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

struct OtherUser {
  uid_t uid;
  gid_t gid;
};

inline OtherUser Nobody() {
  if (const passwd* p = ::getpwnam("nobody")) return {p->pw_uid, p->pw_gid};
  return {65534, 65534};
}

// A child process working as another user while the test goes on. work()
// gets the write end of a pipe whose bytes Result() returns once the child
// has ended; Stop() ends it (SIGTERM).
class OtherUserProcess {
 public:
  OtherUserProcess(OtherUser user, const std::function<void(int out)>& work) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) ::_exit(127);
      work(fds[1]);
      ::_exit(0);
    }
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~OtherUserProcess() {
    Stop();
    if (out_ >= 0) ::close(out_);
  }
  // Waits until the child has written n bytes (or ended, or timeoutMs have
  // passed without a byte); what it wrote.
  std::string Read(size_t n, int timeoutMs = 10000) {
    std::string got;
    pollfd p{out_, POLLIN, 0};
    while (got.size() < n && ::poll(&p, 1, timeoutMs) > 0) {
      char c;
      if (::read(out_, &c, 1) != 1) break;
      got += c;
    }
    return got;
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// For a child: listens on a socket at path (as a foreign program at the
// guard's place would), writes "L" to out once it listens, then for each
// connection writes what it was sent, byte for byte, until it is ended.
inline void ListenAndReport(const std::string& path, int out) {
  const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ::unlink(path.c_str());
  if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 50) != 0) return;
  ::chmod(path.c_str(), 0777);
  if (::write(out, "L", 1) != 1) return;
  for (;;) {
    const int client = ::accept(server, nullptr, nullptr);
    if (client < 0) continue;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(client, buffer, sizeof buffer)) > 0) {
      if (::write(out, buffer, static_cast<size_t>(n)) != n) break;
    }
    ::close(client);
  }
}
