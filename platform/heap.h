#pragma once
// The shape of the process heap.

namespace platform {

// Reserves the main heap in one region that the kernel may back with 2 MB
// pages, before the program allocates in earnest. Call first thing in main,
// before any thread starts. Changes nothing the program computes.
void BackHeapWithLargePages();

}  // namespace platform
