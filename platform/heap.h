#pragma once
// The shape of the process heap.

namespace platform {

// Reserves the main heap in one region that the kernel may back with 2 MB
// pages, before the program allocates in earnest. Call first thing in main,
// before any thread starts. Changes nothing the program computes.
void BackHeapWithLargePages();

// Gives the heap's free room back to the system, for another program to use.
void ReturnFreeHeapMemory();

}  // namespace platform
