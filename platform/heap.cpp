#include "platform/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

// A large build keeps tens of megabytes of small blocks (symbols, stored
// macro lines, list and code records) that it reaches in no particular
// order. On 4 KB pages that costs a page fault for each new page and a
// translation miss for most look-ups: about a tenth of a 100,000-line
// assembly. The heap is therefore grown once, by kReserve, and that region
// is offered for 2 MB pages; blocks up to kLargestHeapBlock are kept in it
// rather than mapped apart, and freed room stays in it for the next blocks.
// A small run touches a page or two of it; the pages it never touches cost
// nothing. Where the kernel offers no large pages the advice is ignored.
void BackHeapWithLargePages() {
  constexpr std::size_t kReserve = std::size_t(64) << 20;
  constexpr int kLargestHeapBlock = 32 << 20;  // the most malloc accepts
  constexpr int kKeptFreeRoom = 256 << 20;
  constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeRoom);
  mallopt(M_TOP_PAD, static_cast<int>(kReserve));
  void* const start = ::sbrk(0);
  if (start == reinterpret_cast<void*>(-1)) return;
  const auto before = reinterpret_cast<std::uintptr_t>(start);
  // One block the current top cannot hold makes malloc grow the heap by it
  // and the pad; freed, it joins the free top. (Through a volatile pointer:
  // a block that is freed unused may otherwise never be asked for.)
  void* volatile block = std::malloc(std::size_t(1) << 20);
  std::free(block);
  const auto after = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  const std::uintptr_t first = (before + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = after & ~(kLargePage - 1);
  if (end <= first) return;
  ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void ReturnFreeHeapMemory() { malloc_trim(0); }

}  // namespace platform
