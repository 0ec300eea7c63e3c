#pragma once
// A job that runs on a thread of its own while the program's window comes
// up beside it: a build need not wait for the window library to load. Whoever
// shows its end learns of it through a callback, never by polling.
#include <pthread.h>

#include <functional>
#include <mutex>

namespace platform {

class BackgroundJob {
 public:
  BackgroundJob() = default;
  ~BackgroundJob();
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Starts the work; when no thread can be had, it runs at once on the
  // caller's.
  void Start(std::function<void()> work);
  // `done` runs once when the work has ended: on the job's thread, or at
  // once on the caller's when it already has.
  void WhenDone(std::function<void()> done);
  bool Done() const;
  // Waits for the end of the work.
  void Join();

 private:
  static void* Run(void* self);

  std::function<void()> work_;
  mutable std::mutex mutex_;
  std::function<void()> on_done_;
  bool done_ = false;
  bool started_ = false;
  bool joined_ = false;
  pthread_t thread_{};
};

}  // namespace platform
