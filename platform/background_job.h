#pragma once
// A job that runs on a thread of its own while the program's window comes
// up beside it: a build need not wait for the window library to load. Whoever
// shows its end learns of it through a callback, never by polling.
#include <pthread.h>

#include <atomic>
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

// A job that shows its progress in a window on another thread: the job
// changes its view, the window reads a copy at its own pace, and a request
// to stop reaches the job as a flag it looks at between two steps.
template <class View>
class PublishingJob : public BackgroundJob {
 public:
  View Read() const {
    std::lock_guard<std::mutex> lock(view_mutex_);
    return view_;
  }
  template <class Change>
  void Publish(Change change) {
    std::lock_guard<std::mutex> lock(view_mutex_);
    change(view_);
  }
  void RequestStop() { stop_ = true; }
  bool StopRequested() const { return stop_.load(std::memory_order_relaxed); }

 private:
  mutable std::mutex view_mutex_;
  View view_;
  std::atomic<bool> stop_{false};
};

}  // namespace platform
