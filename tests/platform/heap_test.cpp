#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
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

}  // namespace

// The heap a build allocates from is one region offered for large pages,
// and the blocks of a build come from it.
TEST(Heap, BlocksComeFromARegionOfferedForLargePages) {
#ifdef TWV_OWN_SANITIZER_HEAP
  GTEST_SKIP() << "the address sanitizer keeps a heap of its own";
#endif
  if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage")) GTEST_SKIP() << "no large pages here";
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
  ASSERT_NE(region, nullptr);
  EXPECT_TRUE(region->large_pages);
  EXPECT_GE(region->end - region->start, std::uintptr_t(32) << 20);
  EXPECT_EQ(region_of(blocks[blocks.size() / 2].get()), region);
  EXPECT_EQ(region_of(large.get()), region);
}
