#pragma once
// A fixed number of name slots, "" marking a free one, as the label and macro
// tables keep them. Every write goes through the table, which keeps an index
// from each name to the slots that hold it: finding the first slot of a name
// (a label operand, a statement word that may be a macro) costs the same for
// the first and the thousandth name.
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class NameSlots {
 public:
  explicit NameSlots(int size = 0) { assign(size, std::string()); }

  // Every slot holds `name` ("" empties the table).
  void assign(int size, const std::string& name) {
    names_.assign(static_cast<std::size_t>(size), name);
    slots_.clear();
    std::set<int>& all = slots_[name];
    for (int i = 0; i < size; ++i) all.insert(all.end(), i);
  }

  int size() const { return static_cast<int>(names_.size()); }
  const std::string& operator[](int i) const { return names_[static_cast<std::size_t>(i)]; }
  // The slots in order, to read.
  std::vector<std::string>::const_iterator begin() const { return names_.begin(); }
  std::vector<std::string>::const_iterator end() const { return names_.end(); }

  void Set(int i, const std::string& name) {
    std::string& slot = names_[static_cast<std::size_t>(i)];
    if (slot == name) return;
    auto old = slots_.find(slot);
    old->second.erase(i);
    if (old->second.empty()) slots_.erase(old);
    slots_[name].insert(i);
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
    auto it = slots_.find(name);
    return it == slots_.end() ? -1 : *it->second.begin();
  }

 private:
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::set<int>> slots_;
};
