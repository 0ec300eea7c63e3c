#pragma once
// The bracketed item lists of BRANCH, BRANCHL and the lookup statements:
// items separated by commas up to the closing ']' (a list continued over
// source lines reaches here joined into one statement line).
#include <functional>

// Reads the items from the scan position just after the '['; `read_item`
// reads one item and reports its own errors (false). Leaves the position
// after the ']'. False after an error.
bool ScanBracketedList(const std::function<bool()>& read_item);
