#pragma once
// Keys for another program's window under the X server: what a user types
// into the window in front (the test process cannot reach the other
// program's widgets).

// Sends one press and release of the key (an X key name such as "Return" or
// "Escape") to the top-level window; false when the display or the key is
// not to be had.
bool SendKeyToWindow(unsigned long window, const char* key_name);

// Types a key combination as a user does on the keyboard, through the X
// server to the window that has the focus: "alt+q", "ctrl+End", "x" (X key
// names joined by '+'; alt, ctrl and shift stand for the left-hand keys).
// False when the display or a key is not to be had.
bool TypeKeys(const char* combination);

// Presses and releases the left mouse button at a point of the screen.
bool ClickAt(int x, int y);
