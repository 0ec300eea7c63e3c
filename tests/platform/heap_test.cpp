#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The address sanitizer keeps a heap of its own, which the call leaves alone.
#if defined(__SANITIZE_ADDRESS__)
#define TWV_OWN_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TWV_OWN_SANITIZER_HEAP 1
#endif
#endif

namespace {

struct Mapping {
  std::uintptr_t start = 0, end = 0;
  bool large_pages = false;  // "hg" among its VmFlags
};

std::vector<Mapping> Mappings() {
  std::vector<Mapping> out;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  while (std::getline(smaps, line)) {
    unsigned long start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2 && line.find("VmFlags") != 0) {
      out.push_back({start, end, false});
    } else if (line.rfind("VmFlags:", 0) == 0 && !out.empty()) {
      out.back().large_pages = (line + " ").find(" hg ") != std::string::npos;
    }
  }
  return out;
}

// The heap a build allocates from is one region offered for large pages,
// and the blocks of a build come from it. Exits with 0 when they do, else
// with 1 after saying why.
[[noreturn]] void ExpectBlocksFromALargePageRegion() {
  platform::BackHeapWithLargePages();
  std::vector<std::unique_ptr<char[]>> blocks;
  for (int i = 0; i < 20000; ++i) blocks.emplace_back(new char[1000]);
  std::unique_ptr<char[]> large(new char[4 << 20]);  // a source text of a large program

  const std::vector<Mapping> maps = Mappings();
  const auto region_of = [&maps](const void* block) -> const Mapping* {
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    for (const Mapping& m : maps)
      if (m.start <= at && at < m.end) return &m;
    return nullptr;
  };
  // The heap's first pages, from before the call, are not in the region;
  // the blocks that follow are.
  const Mapping* region = region_of(blocks.back().get());
  const char* fault = nullptr;
  if (region == nullptr) fault = "the last block lies in no mapping";
  else if (!region->large_pages) fault = "the region of the blocks is not offered for large pages";
  else if (region->end - region->start < (std::uintptr_t(32) << 20)) fault = "the region is smaller than 32 MB";
  else if (region_of(blocks[blocks.size() / 2].get()) != region) fault = "the blocks lie in more than one region";
  else if (region_of(large.get()) != region) fault = "a large block lies outside the region";
  if (fault) std::fprintf(stderr, "%s\n", fault);
  std::fflush(stderr);
  std::_Exit(fault ? 1 : 0);
}

}  // namespace

// The heap is shaped first thing in a program, before it allocates in
// earnest; the tests that ran before in this process have used its heap,
// so the check runs in a fresh one (the program itself, run again for this
// test alone).
TEST(Heap, BlocksComeFromARegionOfferedForLargePages) {
#ifdef TWV_OWN_SANITIZER_HEAP
  GTEST_SKIP() << "the address sanitizer keeps a heap of its own";
#endif
  if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage")) GTEST_SKIP() << "no large pages here";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExpectBlocksFromALargePageRegion(), ::testing::ExitedWithCode(0), "");
}
