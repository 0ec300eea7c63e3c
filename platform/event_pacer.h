#pragma once
// A window that runs a long job on its own thread lets its events run now
// and then so that it repaints and sees its Cancel button. Once a line is far
// too often (a window system round trip each time, and a repaint of the
// gauge); a screen's pace is enough for the eye and for the button.
#include <chrono>

namespace platform {

class EventPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kScreenPace{50};

  // True at the first call and then at most once each kScreenPace.
  bool Due() {
    const Clock::time_point now = Clock::now();
    if (now < next_) return false;
    next_ = now + kScreenPace;
    return true;
  }

 private:
  Clock::time_point next_{};
};

}  // namespace platform
