#include "assembler/symbol_table.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assembler/directives.h"
#include "assembler/encoders.h"
#include "assembler/line_lexer.h"
#include "assembler/assembly_outputs.h"
#include "assembler/macros.h"
#include "assembler/messages.h"
#include "assembler/object_file.h"
#include "assembler/run_state.h"
#include "assembler/text_substitution.h"
#include "assembler/toolbox.h"
#include "platform/output_file.h"

namespace assembler {

bool SymbolTableListingOn = true;

namespace {

struct Reference {
  int file = 0;
  char mark = '.';
  uint32_t line = 0;
};

struct SymbolNode {
  int kind = 0;
  int32_t value = 0;
  std::vector<Reference> references;
  int section = -1;       // object file: section number, 0 outside any
  int objectIndex = -1;   // object file: symbol table index
  bool madeByLocal = false;  // a LOCAL declaration made it
};

constexpr size_t kNameLength = 32;

// std::string compares its bytes as unsigned values, a prefix first: the
// order every listing of the table uses. Every operand looks names up, so a
// hash index finds them.
using SymbolMap = std::map<std::string, SymbolNode>;
using SymbolEntry = SymbolMap::value_type;
SymbolMap symbols;

// The index of the table's entries by name: open addressing with linear
// probing, each slot an entry's name hash and the entry, at most half full.
// A large program has tens of thousands of names, far more than the
// processor's caches hold: a look-up reads one slot (rarely two) and the
// entry it finds, where a node-based index reads a bucket, a node and the
// entry.
class SymbolIndex {
 public:
  SymbolEntry* Find(std::string_view name) const {
    return slots_.empty() ? nullptr : slots_[SlotOf(name)].entry;
  }
  // The entry's name is not in the index yet.
  void Insert(SymbolEntry* entry) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Place({HashOf(entry->first), entry});
    ++count_;
  }
  void Erase(std::string_view name) {
    if (slots_.empty()) return;
    std::size_t hole = SlotOf(name);
    if (slots_[hole].entry == nullptr) return;
    --count_;
    // The entries after the hole that probed past it move back into it, so
    // that no look-up stops at an empty slot short of its entry.
    for (std::size_t next = (hole + 1) & mask_; slots_[next].entry != nullptr; next = (next + 1) & mask_) {
      const std::size_t home = slots_[next].hash & mask_;
      const bool reaches_hole = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
      if (reaches_hole) {
        slots_[hole] = slots_[next];
        hole = next;
      }
    }
    slots_[hole] = Slot{};
  }
  void Clear() {
    slots_.clear();
    count_ = 0;
    mask_ = 0;
  }

 private:
  struct Slot {
    std::size_t hash = 0;
    SymbolEntry* entry = nullptr;  // none: a free slot
  };
  static std::size_t HashOf(std::string_view name) { return std::hash<std::string_view>()(name); }
  // The slot that holds the name, or the free slot where its probe ends.
  std::size_t SlotOf(std::string_view name) const {
    const std::size_t hash = HashOf(name);
    std::size_t i = hash & mask_;
    while (slots_[i].entry != nullptr && !(slots_[i].hash == hash && slots_[i].entry->first == name))
      i = (i + 1) & mask_;
    return i;
  }
  void Place(Slot slot) {
    std::size_t i = slot.hash & mask_;
    while (slots_[i].entry != nullptr) i = (i + 1) & mask_;
    slots_[i] = slot;
  }
  void Grow() {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(64, slots_.size() * 2)));
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old)
      if (slot.entry != nullptr) Place(slot);
  }

  std::vector<Slot> slots_;  // a power of two of them, or none
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};
SymbolIndex symbol_index;
std::string xref_file_name;

bool IsOperatorWordName(std::string_view upper) {
  static constexpr std::string_view kWords[] = {"UPPER",         "HIGH",          "SCNSZ_LOW",
                                                "SCNSZ_HIGH",    "SCNSZ_UPPER",   "SCNEND_LOW",
                                                "SCNEND_HIGH",   "SCNEND_UPPER",  "SCNSTART_LOW",
                                                "SCNSTART_HIGH", "SCNSTART_UPPER", "PAGE",
                                                "BANK"};
  for (std::string_view w : kWords)
    if (upper == w) return true;
  return false;
}

// The numbers N for which some symbol's name begins with "_" and N in
// decimal, with how many do: a macro-local look-up of expansion N needs no
// probe of the table when none does, which is most of the time.
std::unordered_map<int, int> local_prefixes;

template <class Visit>
void ForEachLocalPrefix(std::string_view name, Visit visit) {
  if (name.size() < 2 || name[0] != '_' || name[1] < '0' || name[1] > '9') return;
  if (name[1] == '0') {
    visit(0);  // a number is written without leading zeros
    return;
  }
  int number = 0;
  for (size_t i = 1; i < name.size() && i <= 9 && name[i] >= '0' && name[i] <= '9'; ++i) {
    number = number * 10 + (name[i] - '0');
    visit(number);
  }
}

bool MayHaveLocalPrefix(int expansion) { return !local_prefixes.empty() && local_prefixes.count(expansion) != 0; }

// Counts the additions and removals of symbols (never reset, so that what a
// look-up kept in one run is never trusted in the next).
uint64_t table_generation = 1;

// Whether a name looked up now could be found under a macro-local prefix.
bool LocalNameMayApply() {
  return (MacroDepth > 0 && MayHaveLocalPrefix(CurrentExpansionNumber())) || MayHaveLocalPrefix(0);
}

// The table's entries are never moved while they are in it, so the index
// may point at them.
SymbolNode* Lookup(std::string_view name) {
  SymbolEntry* entry = symbol_index.Find(name);
  return entry == nullptr ? nullptr : &entry->second;
}

SymbolNode& Insert(const std::string& name, SymbolNode node) {
  ++table_generation;
  auto [it, added] = symbols.insert_or_assign(name, std::move(node));
  if (added) {
    symbol_index.Insert(&*it);
    ForEachLocalPrefix(name, [](int n) { ++local_prefixes[n]; });
  }
  return it->second;
}

SymbolMap::iterator Erase(SymbolMap::iterator it) {
  ++table_generation;
  ForEachLocalPrefix(it->first, [](int n) {
    if (--local_prefixes[n] == 0) local_prefixes.erase(n);
  });
  symbol_index.Erase(it->first);
  return symbols.erase(it);
}

// A name with a macro-local prefix ("_", an expansion number), cut to 32
// characters, made in a buffer of the caller.
struct PrefixedName {
  char text[kNameLength + 24];
  size_t size = 0;
  PrefixedName(int expansion, std::string_view name) {
    text[0] = '_';
    const std::string number = std::to_string(expansion);
    size = 1 + number.copy(text + 1, number.size());
    size += name.substr(0, kNameLength).copy(text + size, kNameLength);
    if (size > kNameLength) size = kNameLength;
  }
  std::string_view View() const { return std::string_view(text, size); }
};

// The node of a name as FindSymbol finds it, and the form it was found
// under (a view of the node's own key); null when absent.
SymbolNode* FindNode(std::string_view given, std::string_view& found) {
  const std::string_view name = given.substr(0, kNameLength);
  const auto try_name = [&found](std::string_view candidate) -> SymbolNode* {
    SymbolEntry* entry = symbol_index.Find(candidate);
    if (entry == nullptr) return nullptr;
    found = entry->first;
    return &entry->second;
  };
  if (MacroDepth > 0 && MayHaveLocalPrefix(CurrentExpansionNumber())) {
    if (SymbolNode* node = try_name(PrefixedName(CurrentExpansionNumber(), name).View())) return node;
  }
  if (MayHaveLocalPrefix(0)) {
    if (SymbolNode* node = try_name(PrefixedName(0, name).View())) return node;
  }
  return try_name(name);
}

}  // namespace

bool IsValidSymbolName(const std::string& name, int mode) {
  if (name.empty()) return false;
  char buffer[kNameLength];
  const std::string_view cut = std::string_view(name).substr(0, kNameLength);
  for (size_t i = 0; i < cut.size(); ++i)
    buffer[i] = cut[i] >= 'a' && cut[i] <= 'z' ? static_cast<char>(cut[i] - 32) : cut[i];
  const std::string_view upper(buffer, cut.size());
  if (mode == 1 && upper == "LOW") return false;
  if (IsOperatorWordName(upper)) return false;
  if (!IsSymbolStart(static_cast<unsigned char>(name[0]))) return false;
  for (size_t i = 1; i < name.size(); ++i)
    if (!IsSymbolChar(static_cast<unsigned char>(name[i]))) return false;
  if (mode == 1 && IsMnemonicOrDirective(upper)) return false;
  return true;
}

bool FindSymbol(std::string& name) {
  std::string_view found;
  if (!FindNode(name, found)) {
    name = Cut(name, kNameLength);
    return false;
  }
  name.assign(found);
  return true;
}

void AddReference(std::string_view name, char mark) {
  if (InPass1 || xref_file_name.empty()) return;
  SymbolNode* node = Lookup(name);
  if (!node) return;
  for (const Reference& r : node->references)
    if (r.file == CurrentFileNumber && r.line == CurrentLineNumber) return;
  node->references.push_back({CurrentFileNumber, mark, CurrentLineNumber});
}

namespace {

// Object file, pass 1: an address label or an external gets its entry in
// the object file's symbol table, once.
int ObjectSymbolFor(const std::string& name, int kind, int32_t value, const SymbolNode* existing) {
  if (!Options.ObjectMode || !InPass1 || (kind != kAddressLabel && kind != kExternal)) return -1;
  if (existing && existing->objectIndex >= 0) return -1;
  return kind == kExternal ? TheObjectFile().AddExternalSymbol(name) : TheObjectFile().AddLabelSymbol(name, value);
}

}  // namespace

void DefineSymbol(const std::string& given, int kind, int32_t value) {
  bool define_kind = kind == kDefineWithParams || kind == kDefinePlain;
  if (!IsValidSymbolName(given, define_kind ? 0 : 1)) {
    ReportAsmError(21, given);
    return;
  }
  std::string_view found;
  SymbolNode* node = FindNode(given, found);
  const std::string name = node ? std::string(found) : Cut(given, kNameLength);
  const int object_index = ObjectSymbolFor(name, kind, value, node);
  if (Options.ObjectMode && !InPass1 && kind == kAddressLabel && !TheObjectFile().Current()) ReportAsmError(50);
  if (node) {
    int k = node->kind;
    // GLOBAL only marks a label: it redefines nothing.
    if (kind == kGlobal) {
      if (k != kAddressLabel) ReportAsmError(56, name);
      else TheObjectFile().MakeGlobal(node->objectIndex);
    } else if ((k == kExternal && kind != kExternal) || (k == kConstant && node->value != value)) {
      ReportAsmError(15, "\"" + name + "\" or redefining symbol that cannot be redefined");
      return;
    } else if (k == kAddressLabel) {
      if (node->value != value && kind != kLocalName) ReportAsmError(16, name);
    } else {
      node->kind = kind;
      node->value = value;
      if (kind == kLocalName) node->madeByLocal = true;
      if (object_index >= 0) {
        node->objectIndex = object_index;
        node->section = TheObjectFile().CurrentNumber();
      }
    }
  } else {
    if (kind == kGlobal) {
      ReportAsmError(13, name);
      return;
    }
    SymbolNode created{kind, value, {}};
    created.madeByLocal = kind == kLocalName;
    if (Options.ObjectMode) {
      created.section = kind == kExternal ? 0 : TheObjectFile().CurrentNumber();
      created.objectIndex = object_index;
    }
    Insert(name, std::move(created));
  }
  AddReference(name, '*');
}

void DefineAddressLabel(const std::string& name) {
  DefineSymbol(name, kAddressLabel, AddressUnit == 1 ? LocationCounter / 2 : LocationCounter);
}

SymbolInfo GetSymbolInfo(const std::string& given) {
  SymbolInfo info;
  std::string_view found;
  const SymbolNode* node = FindNode(given, found);
  if (!node) {
    ReportAsmError(13, Cut(given, 32));
    return info;
  }
  AddReference(found, '.');
  info.value = node->value;
  info.kind = node->kind;
  info.section = node->section;
  info.objectIndex = node->objectIndex;
  return info;
}

SymbolInfo GetSymbolInfo(const std::string& given, SymbolLookupCache& cache) {
  const bool local_may_apply = LocalNameMayApply();
  const SymbolNode* node = nullptr;
  std::string_view found;
  if (cache.generation == table_generation && !local_may_apply) {
    node = static_cast<const SymbolNode*>(cache.node);
    found = cache.found;
  } else {
    node = FindNode(given, found);
    if (!node) {
      cache.generation = 0;
      ReportAsmError(13, Cut(given, 32));
      return SymbolInfo{};
    }
    if (local_may_apply) cache.generation = 0;
    else cache = {table_generation, node, found};
  }
  AddReference(found, '.');
  SymbolInfo info;
  info.value = node->value;
  info.kind = node->kind;
  info.section = node->section;
  info.objectIndex = node->objectIndex;
  return info;
}

int32_t GetSymbolValue(const std::string& given) { return GetSymbolInfo(given).value; }

int GetSymbolKind(const std::string& given) {
  std::string_view found;
  const SymbolNode* node = FindNode(given, found);
  return node ? node->kind : kUndefined;
}

bool IsSymbolDefined(const std::string& given) {
  std::string name = Cut(given, 32);
  AddReference(name, '.');
  return Lookup(name) != nullptr;
}

void RemoveSymbol(const std::string& given) {
  std::string_view found;
  if (FindNode(given, found)) Erase(symbols.find(std::string(found)));
}

std::string RenameLocalsInArgument(const std::string& text) {
  // With no local name of the caller and no references to record, every
  // word stays as it is.
  const bool recording_references = !InPass1 && !xref_file_name.empty();
  if (!recording_references && !MayHaveLocalPrefix(CallerExpansionNumber())) {
    if (text.size() <= 200) return text;
    ReportAsmError(48);
    return text.substr(0, 200);
  }
  std::string out;
  std::string prefix = "_" + std::to_string(CallerExpansionNumber());
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"' || c == '\'') {
      size_t end = QuoteEnd(text, i);
      size_t stop = end < text.size() ? end + 1 : text.size();
      out += text.substr(i, stop - i);
      i = stop;
      continue;
    }
    if (IsSymbolStart(static_cast<unsigned char>(c))) {
      size_t start = i;
      while (i < text.size() && IsSymbolChar(static_cast<unsigned char>(text[i]))) ++i;
      std::string word = text.substr(start, i - start);
      std::string local = Cut(prefix + word, 32);
      if (Lookup(local)) {
        AddReference(local, '.');
        out += local;
      } else {
        if (Lookup(word)) AddReference(word, '.');
        out += word;
      }
      continue;
    }
    out += c;
    ++i;
  }
  if (out.size() > 200) {
    ReportAsmError(48);
    out.resize(200);
  }
  return out;
}

void PurgeTransientSymbols() {
  for (auto it = symbols.begin(); it != symbols.end();) {
    int k = it->second.kind;
    if (k != kAddressLabel && k != kConstant && k != kExternal) it = Erase(it);
    else ++it;
  }
}

void PurgeMacroLocalSymbols() {
  // Only the names LOCAL made: a user's own symbol that merely looks like
  // one (_1st) stays.
  for (auto it = symbols.begin(); it != symbols.end();) {
    if (it->second.madeByLocal) it = Erase(it);
    else ++it;
  }
}

void ClearSymbolTable() {
  ++table_generation;
  symbol_index.Clear();
  local_prefixes.clear();
  symbols.clear();
  xref_file_name.clear();
  SymbolTableListingOn = true;
}

void ForEachSymbol(const std::function<void(const std::string&, int, int32_t)>& visit) {
  for (const auto& [name, node] : symbols) visit(name, node.kind, node.value);
}

void ListSymbolTable() {
  if (!SymbolTableListingOn) return;
  std::vector<ListedSymbol> listed;
  for (const auto& [name, node] : symbols) {
    ListedSymbol s;
    s.name = name;
    s.kind = node.kind;
    s.value = node.value;
    if (node.kind == kDefineWithParams || node.kind == kDefinePlain) s.text = DefineTextOf(name);
    listed.push_back(s);
  }
  TheListFile().WriteSymbolTable(listed);
}

void SetCrossReferenceFileName(const std::string& name) { xref_file_name = name; }

namespace {

char TypeLetter(int kind) {
  switch (kind) {
    case kAddressLabel: return 'A';
    case kConstant: return 'C';
    case kDefineWithParams: case kMacroName: case kDefinePlain: return 'M';
    case kLocalName: return 'L';
    case kVariable: return 'V';
    case kExternal: return 'E';
    case kSection: return 'S';
    case kUndefined: return 'U';
    case kGlobal: return 'G';
    default: return 'X';
  }
}

class XrefWriter {
 public:
  XrefWriter(platform::OutputFile& f, int width, int page_length) : f_(f), width_(width), page_length_(page_length) {}

  void Header() {
    if (page_ > 0) f_.Write("\f");
    ++page_;
    Raw(TheListFile().HeaderLine(page_));
    EndRaw();
    EndRaw();
    Raw(std::string(26, ' ') + "VORNE Cross Reference File");
    EndRaw();
    EndRaw();
    Raw("LABEL" + std::string(27, ' ') + " TYPE FILE NAME    SOURCE FILE REFERENCES");
    EndRaw();
    Raw("-----" + std::string(27, ' ') + " ---- ---------    ----------------------");
    EndRaw();
    EndRaw();
    lines_ = 7;
  }

  void Raw(const std::string& text) { f_.Write(text); }
  void EndRaw() { f_.Write("\r\n"); }

  void EndLine() {
    EndRaw();
    ++lines_;
    if (page_length_ != 0 && lines_ >= page_length_) Header();
  }

  int LinesLeft() const { return page_length_ == 0 ? 1000 : page_length_ - lines_; }

 private:
  platform::OutputFile& f_;
  int width_;
  int page_length_;
  int page_ = 0;
  int lines_ = 0;

 public:
  int Width() const { return width_; }
};

}  // namespace

void WriteCrossReferenceFile() {
  if (xref_file_name.empty()) return;
  platform::OutputFile f;
  if (!f.Open(xref_file_name)) {
    ReportAsmError(5, "cross reference file \"" + xref_file_name + "\"");
    ShowError("Couldn't open cross reference file \"" + xref_file_name + "\".");
    FatalStop = true;
    return;
  }
  int width = std::max(TheListFile().ColumnWidth(), 80);
  XrefWriter w(f, width, TheListFile().PageLength());
  w.Header();
  int files = SourceFileCount() - 1;
  for (const auto& [name, node] : symbols) {
    std::string head = name;
    head += std::string(head.size() < 33 ? 33 - head.size() : 1, ' ');
    head += std::string(" ") + TypeLetter(node.kind) + "   ";
    w.Raw(head);
    bool any_file = false;
    for (int file = 0; file <= files; ++file) {
      bool first = true;
      int position = 0;
      for (const auto& r : node.references) {
        if (r.file != file) continue;
        if (first) {
          if (any_file) {
            w.EndLine();
            w.Raw(std::string(38, ' '));
          }
          std::string fname = SourceFileName(file);
          size_t slash = fname.find_last_of("/\\");
          if (slash != std::string::npos) fname = fname.substr(slash + 1);
          fname += std::string(fname.size() < 13 ? 13 - fname.size() : 1, ' ');
          w.Raw(fname);
          position = 51;
          first = false;
          any_file = true;
        }
        if (position > w.Width() - 6) {
          w.EndLine();
          w.Raw(std::string(51, ' '));
          position = 51;
        }
        std::string ref = std::to_string(r.line) + r.mark;
        if (ref.size() < 6) ref = std::string(6 - ref.size(), ' ') + ref;
        w.Raw(ref);
        position += 6;
      }
    }
    w.EndLine();
  }
  if (w.LinesLeft() < 14) w.Header();
  w.EndRaw();
  w.EndRaw();
  static const char* const kLegend[] = {"LABEL TYPES", "-----------", "A  Address ", "C  Constant",
                                        "E  External",  "M  Macro   ", "S  Segment ", "U  Unknown ",
                                        "V  Variable",  "X  Other   "};
  for (const char* line : kLegend) {
    w.Raw(line);
    w.EndRaw();
  }
  if (!f.Commit()) {
    const std::string text = "Couldn't write cross reference file \"" + xref_file_name + "\" (" + f.ErrorText() + ").";
    ReportAsmError(1, text);
    ShowError(text);
    FatalStop = true;
  }
}

}  // namespace assembler
