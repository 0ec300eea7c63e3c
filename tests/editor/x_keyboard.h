#pragma once
// Keys for another program's window under the X server: what a user types
// into the window in front (the test process cannot reach the other
// program's widgets).

// Sends one press and release of the key (an X key name such as "Return" or
// "Escape") to the top-level window; false when the display or the key is
// not to be had.
bool SendKeyToWindow(unsigned long window, const char* key_name);
