#pragma once
// A fixed number of name slots, "" marking a free one, as the label and macro
// tables keep them. Every write goes through the table, which keeps an index
// from each name to the slots that hold it: finding the first slot of a name
// (a label operand, a statement word that may be a macro) costs the same for
// the first and the thousandth name.
//
// Names fill the slots from the front, so the table only stores the slots up
// to the last one ever written (every slot past it is free): emptying the
// table costs what the compilation used, not the table's size.
#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class NameSlots {
 public:
  explicit NameSlots(int size = 0) : size_(size) {}

  // Every slot holds `name` ("" empties the table).
  void assign(int size, const std::string& name) {
    size_ = size;
    names_.clear();
    slots_.clear();
    freed_.clear();
    if (name.empty()) return;
    names_.assign(static_cast<std::size_t>(size), name);
    std::vector<int>& all = slots_[name];
    for (int i = 0; i < size; ++i) all.push_back(i);
  }

  int size() const { return size_; }
  const std::string& operator[](int i) const {
    static const std::string free_slot;
    return i < static_cast<int>(names_.size()) ? names_[static_cast<std::size_t>(i)] : free_slot;
  }
  // The slots in order up to the last one written (those after it are all
  // free), to read.
  std::vector<std::string>::const_iterator begin() const { return names_.begin(); }
  std::vector<std::string>::const_iterator end() const { return names_.end(); }

  void Set(int i, const std::string& name) {
    const auto at = static_cast<std::size_t>(i);
    if (at >= names_.size()) {
      if (name.empty()) return;
      // The slots between the last written and this one stay free.
      for (int k = static_cast<int>(names_.size()); k < i; ++k) freed_.insert(k);
      names_.resize(at + 1);
    }
    std::string& slot = names_[at];
    if (slot == name) return;
    if (slot.empty()) {
      freed_.erase(i);
    } else {
      std::vector<int>& held = slots_[slot];
      held.erase(std::find(held.begin(), held.end(), i));
      if (held.empty()) slots_.erase(slot);
    }
    if (name.empty()) {
      freed_.insert(i);
    } else {
      std::vector<int>& held = slots_[name];
      held.insert(std::lower_bound(held.begin(), held.end(), i), i);
    }
    slot = name;
  }

  // A writable slot: `table[i] = name` stores through Set.
  class SlotRef {
   public:
    SlotRef(NameSlots& table, int i) : table_(table), i_(i) {}
    SlotRef& operator=(const std::string& name) {
      table_.Set(i_, name);
      return *this;
    }
    operator const std::string&() const { return std::as_const(table_)[i_]; }

   private:
    NameSlots& table_;
    int i_;
  };
  SlotRef operator[](int i) { return SlotRef(*this, i); }

  // The first slot holding `name` ("" finds the first free slot); -1 when
  // none does.
  int FirstSlotOf(const std::string& name) const {
    if (name.empty()) {
      if (!freed_.empty()) return *freed_.begin();
      const int next = static_cast<int>(names_.size());
      return next < size_ ? next : -1;
    }
    auto it = slots_.find(name);
    return it == slots_.end() ? -1 : it->second.front();
  }

 private:
  int size_ = 0;
  std::vector<std::string> names_;  // the slots up to the last one written
  std::unordered_map<std::string, std::vector<int>> slots_;  // name -> its slots, ascending
  std::set<int> freed_;  // the free slots before the end of names_
};
