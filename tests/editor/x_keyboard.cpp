#include "x_keyboard.h"

#include <X11/Xlib.h>

#include <initializer_list>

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
