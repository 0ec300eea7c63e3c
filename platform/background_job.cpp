#include "platform/background_job.h"

#include <utility>

namespace platform {
namespace {

// The compiler and the assembler recurse into nested blocks, macros and
// include files as deep as the main thread lets them; the job gets as much
// stack (address space only, until it is used).
constexpr size_t kJobStack = 64u << 20;

}  // namespace

BackgroundJob::~BackgroundJob() { Join(); }

void BackgroundJob::Start(std::function<void()> work) {
  work_ = std::move(work);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kJobStack);
  started_ = pthread_create(&thread_, &attributes, &BackgroundJob::Run, this) == 0;
  pthread_attr_destroy(&attributes);
  if (!started_) Run(this);
}

void* BackgroundJob::Run(void* self) {
  auto& job = *static_cast<BackgroundJob*>(self);
  job.work_();
  std::function<void()> done;
  {
    std::lock_guard<std::mutex> lock(job.mutex_);
    job.done_ = true;
    done = std::move(job.on_done_);
  }
  if (done) done();
  return nullptr;
}

void BackgroundJob::WhenDone(std::function<void()> done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!done_) {
      on_done_ = std::move(done);
      return;
    }
  }
  done();
}

bool BackgroundJob::Done() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return done_;
}

void BackgroundJob::Join() {
  if (!started_ || joined_) return;
  pthread_join(thread_, nullptr);
  joined_ = true;
}

}  // namespace platform
