/*
 * Sends a message to the installed handler or, without one, to standard error, and judges from the
 * environment whether windows can be shown.
 */
#include "platform/message_box.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

namespace platform {
namespace {
MessageHandler& Handler() {
  static MessageHandler handler;
  return handler;
}
}  // namespace

void SetMessageHandler(MessageHandler handler) { Handler() = std::move(handler); }

void ShowMessage(const std::string& title, const std::string& text) {
  if (Handler()) {
    Handler()(title, text);
    return;
  }
  PrintMessage(title, text);
}

void PrintMessage(const std::string& title, const std::string& text) {
  std::cerr << (title.empty() ? std::string() : title + ": ") << text << std::endl;
}

bool HasDisplay() {
  // Being set is enough, even to an empty value; an empty DISPLAY or WAYLAND_DISPLAY counts as
  // unset.
  if (std::getenv("TWV_HEADLESS")) return false;
  if (const char* qpa = std::getenv("QT_QPA_PLATFORM")) {
    std::string_view p(qpa);
    // Prefix tests, so a platform name followed by options matches too.
    if (p.rfind("offscreen", 0) == 0 || p.rfind("minimal", 0) == 0) return false;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display && *display) || (wayland && *wayland);
}

}  // namespace platform
