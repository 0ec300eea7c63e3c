#pragma once
// The bracketed item lists of BRANCH, BRANCHL and the lookup statements:
// items separated by commas up to the closing ']', where an item that ends
// in '_' carries the list on to the start of the next source line.
#include <functional>

// Reads the items from the scan position just after the '['; `read_item`
// reads one item, reports its own errors (false), and sets `continued`
// when the item ended in '_' (which it removes). Leaves the position after
// the ']'. False after an error.
bool ScanBracketedList(const std::function<bool(bool& continued)>& read_item);
