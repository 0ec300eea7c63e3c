#include "compiler/core/ram_packing.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <numeric>
#include <utility>

#include "compiler/core/compiler_state.h"
#include "compiler/core/variable_table.h"

namespace {

using Addresses = std::vector<uint32_t>;

// The RAM bytes no variable holds yet, by address.
class FreeBytes {
 public:
  explicit FreeBytes(const std::set<uint32_t>& taken) {
    const int banks = std::min<int>(DeviceInfo.RamBanks, static_cast<int>(DeviceInfo.BankStart.size()));
    for (int k = 0; k < banks; ++k) {
      const auto b = static_cast<std::size_t>(k);
      for (int a = DeviceInfo.BankStart[b]; a >= 0 && a <= DeviceInfo.BankEnd[b]; ++a) {
        const auto address = static_cast<uint32_t>(a);
        if (taken.count(address) != 0) continue;
        if (free_.size() <= address) free_.resize(address + 1, 0);
        free_[address] = 1;
      }
    }
  }
  bool Free(uint32_t address) const { return address < free_.size() && free_[address] != 0; }
  void Take(uint32_t address) { free_[address] = 0; }
  Addresses All() const {
    Addresses all;
    for (uint32_t a = 0; a < free_.size(); ++a) {
      if (free_[a] != 0) all.push_back(a);
    }
    return all;
  }

 private:
  std::vector<char> free_;
};

// How the bytes of one variable follow each other.
enum class Link {
  Array,    // over a gap between banks, where the array routines go on
  InBank,   // side by side within one bank
  OverGap,  // over a gap between banks, where a WORD's next byte goes on
};

bool EndsABank(uint32_t address) {
  if (DeviceInfo.Core == 18 && address == static_cast<uint32_t>(DeviceInfo.AccessBankEnd)) return true;
  const int banks = std::min<int>(DeviceInfo.RamBanks, static_cast<int>(DeviceInfo.BankEnd.size()));
  for (int k = 0; k < banks; ++k) {
    if (address == static_cast<uint32_t>(DeviceInfo.BankEnd[static_cast<std::size_t>(k)])) return true;
  }
  return false;
}

// The free byte that follows `address` in a variable whose bytes are linked
// so, or nullopt. Inside a bank the bytes lie side by side, never around
// the interrupt's W byte there: the generated code counts them so.
std::optional<uint32_t> NextByte(uint32_t address, Link link, const FreeBytes& free) {
  uint32_t next = address + 1;
  if (link == Link::InBank) {
    if (EndsABank(address)) return std::nullopt;
  } else {
    next = OutOfBankGap(address + 1, link == Link::Array);
    if (InGeneralPurposeRam(address + 1) && next != address + 1) return std::nullopt;
  }
  if (!free.Free(next)) return std::nullopt;
  return next;
}

// The free bytes as the runs that a variable whose bytes are linked so can
// lie in, each from its first byte on, in the order of their first bytes.
std::vector<Addresses> Runs(const FreeBytes& free, Link link) {
  const Addresses bytes = free.All();
  std::set<uint32_t> followers;
  for (const uint32_t a : bytes) {
    if (const std::optional<uint32_t> next = NextByte(a, link, free)) followers.insert(*next);
  }
  std::vector<Addresses> runs;
  for (const uint32_t a : bytes) {
    if (followers.count(a) != 0) continue;
    Addresses run;
    for (std::optional<uint32_t> b = a; b; b = NextByte(*b, link, free)) run.push_back(*b);
    runs.push_back(std::move(run));
  }
  return runs;
}

// Places the WORDs and LONGs (the variables `which`) into the runs of the
// free bytes: the LONGs of each run first, then its WORDs, each from the
// run's first byte on. How many LONGs each run takes is worked out so that
// as many WORDs as can fit beside them do. False where they do not all fit.
bool PlaceSideBySide(const std::vector<Addresses>& runs, const std::vector<std::size_t>& which,
                     const std::vector<PackedVariable>& variables, std::vector<Addresses>& placed) {
  std::vector<std::size_t> longs, words;
  for (const std::size_t v : which) (variables[v].size >= 3 ? longs : words).push_back(v);
  const std::size_t n = runs.size();
  const std::size_t l_count = longs.size();
  // most[i][l]: the most WORDs the first i runs hold beside l LONGs (-1: they
  // cannot hold l); longs_in[i][l]: how many of those LONGs run i - 1 takes.
  std::vector<std::vector<long>> most(n + 1, std::vector<long>(l_count + 1, -1));
  std::vector<std::vector<std::size_t>> longs_in(n + 1, std::vector<std::size_t>(l_count + 1, 0));
  most[0][0] = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t length = runs[i].size();
    for (std::size_t l = 0; l <= l_count; ++l) {
      if (most[i][l] < 0) continue;
      for (std::size_t a = 0; a * 3 <= length && l + a <= l_count; ++a) {
        const long words_here = static_cast<long>((length - a * 3) / 2);
        if (most[i][l] + words_here > most[i + 1][l + a]) {
          most[i + 1][l + a] = most[i][l] + words_here;
          longs_in[i + 1][l + a] = a;
        }
      }
    }
  }
  if (most[n][l_count] < static_cast<long>(words.size())) return false;
  std::vector<std::size_t> longs_of_run(n, 0);
  for (std::size_t i = n, l = l_count; i > 0; --i) {
    longs_of_run[i - 1] = longs_in[i][l];
    l -= longs_in[i][l];
  }
  std::size_t next_long = 0, next_word = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t at = 0;
    auto take = [&](std::size_t v, std::size_t size) {
      placed[v].assign(runs[i].begin() + static_cast<long>(at), runs[i].begin() + static_cast<long>(at + size));
      at += size;
    };
    for (std::size_t a = 0; a < longs_of_run[i]; ++a) take(longs[next_long++], 3);
    while (next_word < words.size() && at + 2 <= runs[i].size()) take(words[next_word++], 2);
  }
  return true;
}

// The arrays go into the runs the free bytes make for them: each run takes
// its arrays one after the other from its first byte on, so what it leaves
// is one run at its end. Every way of sharing the arrays out is tried, the
// largest array first, until the rest of the variables fit beside them.
class ArraySearch {
 public:
  // `rest` is called with the run of each array: true when the rest fits.
  ArraySearch(std::vector<std::size_t> runs_room, std::vector<int> sizes,
              std::function<bool(const std::vector<std::size_t>&)> rest)
      : room_(std::move(runs_room)), sizes_(std::move(sizes)), run_of_(sizes_.size()), rest_(std::move(rest)) {}

  bool Run() { return Search(0) == Outcome::Fits; }

 private:
  enum class Outcome { Fits, ArraysDoNotFit, RestDoesNotFit };
  // Bounds on the ways tried, far beyond any real program's (the rest
  // rarely fails to fit where the arrays do): a program that needs more is
  // refused as it would be without this search.
  static constexpr long kMaxSteps = 200000;
  static constexpr long kMaxWholeWays = 1000;

  Outcome Search(std::size_t k) {
    if (++steps_ > kMaxSteps) return Outcome::RestDoesNotFit;
    if (k == sizes_.size()) {
      if (++whole_ways_ > kMaxWholeWays) steps_ = kMaxSteps;
      return rest_(run_of_) ? Outcome::Fits : Outcome::RestDoesNotFit;
    }
    // The runs' room decides all that follows: a room tried already ends as
    // it did, and one that the arrays alone cannot finish ends so however
    // its runs are ordered.
    std::vector<std::size_t> key = room_;
    std::sort(key.begin(), key.end());
    key.push_back(k);
    if (no_way_.count(key) != 0) return Outcome::ArraysDoNotFit;
    std::vector<std::size_t> here = room_;
    here.push_back(k);
    if (!tried_.insert(std::move(here)).second) return Outcome::RestDoesNotFit;
    const auto size = static_cast<std::size_t>(sizes_[k]);
    bool rest_failed = false;
    for (std::size_t r = 0; r < room_.size(); ++r) {
      if (room_[r] < size) continue;
      room_[r] -= size;
      run_of_[k] = r;
      const Outcome outcome = Search(k + 1);
      room_[r] += size;
      if (outcome == Outcome::Fits) return outcome;
      if (outcome == Outcome::RestDoesNotFit) rest_failed = true;
      if (steps_ > kMaxSteps) break;
    }
    if (rest_failed) return Outcome::RestDoesNotFit;
    no_way_.insert(std::move(key));
    return Outcome::ArraysDoNotFit;
  }

  std::vector<std::size_t> room_;
  std::vector<int> sizes_;
  std::vector<std::size_t> run_of_;
  std::function<bool(const std::vector<std::size_t>&)> rest_;
  std::set<std::vector<std::size_t>> no_way_;
  std::set<std::vector<std::size_t>> tried_;
  long steps_ = 0;
  long whole_ways_ = 0;
};

}  // namespace

std::optional<std::vector<Addresses>> PackVariables(const std::vector<PackedVariable>& variables,
                                                    const std::set<uint32_t>& taken) {
  const FreeBytes free(taken);
  std::size_t needed = 0;
  std::vector<std::size_t> arrays, side_by_side, singles;
  for (std::size_t v = 0; v < variables.size(); ++v) {
    needed += static_cast<std::size_t>(std::max(variables[v].size, 0));
    switch (variables[v].kind) {
      case PackedVariable::Kind::Array: arrays.push_back(v); break;
      case PackedVariable::Kind::Bytes: side_by_side.push_back(v); break;
      case PackedVariable::Kind::Byte: singles.push_back(v); break;
    }
  }
  if (needed > free.All().size()) return std::nullopt;
  // The largest first; arrays of one size in the order they were declared.
  std::stable_sort(arrays.begin(), arrays.end(),
                   [&](std::size_t a, std::size_t b) { return variables[a].size > variables[b].size; });
  std::vector<int> sizes;
  for (const std::size_t v : arrays) sizes.push_back(variables[v].size);

  std::vector<Addresses> placed(variables.size());
  // An array inside one bank is reached with code of its own; one that goes
  // on over a gap between banks takes the run-time routines and their work
  // bytes: that only where the banks do not hold the arrays whole.
  for (const Link array_link : {Link::InBank, Link::Array}) {
    const std::vector<Addresses> array_runs = Runs(free, array_link);
    std::vector<std::size_t> room;
    for (const Addresses& run : array_runs) room.push_back(run.size());
    auto rest_fits = [&](const std::vector<std::size_t>& run_of) {
      FreeBytes left = free;
      std::vector<std::size_t> used(array_runs.size(), 0);
      for (std::size_t k = 0; k < arrays.size(); ++k) {
        const Addresses& run = array_runs[run_of[k]];
        const auto size = static_cast<std::size_t>(variables[arrays[k]].size);
        const auto from = run.begin() + static_cast<long>(used[run_of[k]]);
        placed[arrays[k]].assign(from, from + static_cast<long>(size));
        used[run_of[k]] += size;
        for (const uint32_t a : placed[arrays[k]]) left.Take(a);
      }
      // A WORD parted by a gap between banks is told of in a warning: only
      // where the runs inside the banks do not hold them all.
      bool fits = false;
      for (const Link link : {Link::InBank, Link::OverGap}) {
        if (PlaceSideBySide(Runs(left, link), side_by_side, variables, placed)) {
          fits = true;
          break;
        }
      }
      if (!fits) return false;
      for (const std::size_t v : side_by_side) {
        for (const uint32_t a : placed[v]) left.Take(a);
      }
      const Addresses rest = left.All();
      if (rest.size() < singles.size()) return false;
      for (std::size_t k = 0; k < singles.size(); ++k) placed[singles[k]] = {rest[k]};
      return true;
    };
    if (ArraySearch(std::move(room), sizes, rest_fits).Run()) return placed;
  }
  return std::nullopt;
}
