/*
 * Feeds key and mouse input to X windows by two routes: SendKeyToWindow addresses its events to
 * one window, while TypeKeys and ClickAt have the server act as if the devices had moved. Each
 * call opens its own display connection and closes it before returning, so the calls share no
 * state here.
 */
#include "x_keyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

bool SendKeyToWindow(unsigned long window, const char* key_name) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const KeySym key = XStringToKeysym(key_name);
  XKeyEvent event{};
  event.display = display;
  event.window = window;
  event.root = DefaultRootWindow(display);
  event.subwindow = 0;
  event.time = CurrentTime;
  event.same_screen = True;
  // 0 stands for both an unknown name and a key the current keyboard map lacks; either way the
  // loop below sends nothing.
  event.keycode = key != NoSymbol ? XKeysymToKeycode(display, key) : 0;
  bool sent = event.keycode != 0;
  for (int type : {KeyPress, KeyRelease}) {
    event.type = type;
    sent = sent && XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                              reinterpret_cast<XEvent*>(&event)) != 0;
  }
  XFlush(display);
  XCloseDisplay(display);
  return sent;
}

bool TypeKeys(const char* combination) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  std::vector<KeyCode> codes;
  std::stringstream parts(combination);
  std::string name;
  bool known = true;
  while (std::getline(parts, name, '+')) {
    if (name == "alt") name = "Alt_L";
    else if (name == "ctrl") name = "Control_L";
    else if (name == "shift") name = "Shift_L";
    const KeySym key = XStringToKeysym(name.c_str());
    const KeyCode code = key != NoSymbol ? XKeysymToKeycode(display, key) : 0;
    known = known && code != 0;
    codes.push_back(code);
  }
  // One unresolved name means no key is pressed at all.
  if (known) {
    for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
    // Released in reverse: "ctrl+End" goes Control_L down, End down, End up, Control_L up, so the
    // modifier is held throughout.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return known;
}

bool ClickAt(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  // The button events carry no position, so the pointer must move first; -1 means the screen it is
  // on.
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  // Waits until the server has processed the requests.
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}
