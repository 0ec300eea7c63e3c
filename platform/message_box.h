#pragma once
// Message boxes for code that must also run without a display: the program
// installs a handler when it shows windows; otherwise the message becomes a
// line on standard error and nothing waits for a person.
#include <functional>
#include <string>

namespace platform {

using MessageHandler = std::function<void(const std::string& title, const std::string& text)>;

void SetMessageHandler(MessageHandler handler);  // empty handler: back to stderr
void ShowMessage(const std::string& title, const std::string& text);
// The message as a line on standard error, whatever handler is installed.
void PrintMessage(const std::string& title, const std::string& text);

// True when a window system can be reached (DISPLAY or WAYLAND_DISPLAY set and
// QT_QPA_PLATFORM not "offscreen"/"minimal"), and TWV_HEADLESS is not set.
bool HasDisplay();

}  // namespace platform
