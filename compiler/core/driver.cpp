#include "compiler/core/driver.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compiler/core/assembler_run.h"
#include "compiler/core/call_nesting.h"
#include "compiler/core/code_placement.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/device_description.h"
#include "compiler/core/variable_table.h"
#include "compiler/core/dispatcher.h"
#include "compiler/core/errors.h"
#include "compiler/core/ram_allocation.h"
#include "compiler/core/request_origins.h"
#include "compiler/core/settings.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/library/interrupt_enables.h"
#include "compiler/library/interrupt_saves.h"
#include "compiler/library/library_writer.h"
#include "platform/file_lookup.h"
#include "platform/heap.h"
#include "platform/text_file.h"

namespace fs = std::filesystem;

namespace {

CompilerFront g_silent_front;
CompilerFront* g_front = &g_silent_front;

// Whether the description file of the device compiled for was found in pass
// 2; without it no assembler source may be written.
bool g_device_file_found = true;

// The source is itself the report file: the refusal is told, never written.
bool g_report_is_source = false;

// Blocks compile their bodies through the line loop recursively, one level
// of the call stack per open block. No real program nests anywhere near this
// deep; beyond it the compilation stops with an error instead of running out
// of stack (the bound leaves room even in a sanitizer build).
constexpr int kMaxBlockNesting = 1000;
int g_block_nesting = 0;

constexpr const char* kBlockEndWords[] = {"ELSE", "ENDIF", "WEND", "NEXT", "UNTIL"};

bool IsBlockEnd(const std::string& word) {
  return std::any_of(std::begin(kBlockEndWords), std::end(kBlockEndWords),
                     [&](const char* w) { return word == w; });
}

const char* BlockOpener(const std::string& word) {
  if (word == "WEND") return "WHILE";
  if (word == "NEXT") return "FOR";
  if (word == "UNTIL") return "REPEAT";
  return "IF";
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string DefaultDeviceFor(int core) {
  if (core == 12) return "1QA01";
  if (core == 18) return "1QD04";
  return "1QB02";
}

// The 12-bit core has no addressable TRIS registers: its TRIS names are RAM
// shadows entered after the registers, so the register reader's lookups of
// them are not errors of any source line.
void ReadRegisters() {
  const bool quiet = DeviceInfo.Core == 12;
  if (quiet) ErrorOnLine = 1;
  ReadHardwareRegisters();
  if (quiet) ErrorOnLine = 0;
}

// The line loop of a pass. A block-end word with no open block stops the
// outermost loop: it is reported and the lines after it are compiled.
void CompileLinesToTheEnd() {
  for (;;) {
    CompileLines();
    const bool stopped_on_block_end = PassNumber >= 2 && IsBlockEnd(StatementWord) &&
                                      WorkLineIndex < WorkLineCount &&
                                      WorkLineIndex < WorkLineLimit;
    if (!stopped_on_block_end) return;
    ErrorOnLine = 0;
    ReportError(1, StatementWord + " found without a matching " + BlockOpener(StatementWord));
    StatementWord.clear();
    ++WorkLineIndex;
    if (WorkLineIndex >= WorkLineCount || WorkLineIndex >= WorkLineLimit) return;
  }
}

void CompilePass() {
  CompileLinesToTheEnd();
  // A DATA table the source ends in is closed at its end: the jump over it
  // needs its end label.
  if (PassNumber >= 2 && DataStatementSeen == 1 && DataEndEmitted == 0) {
    DataEndEmitted = 1;
    CloseDataTable();
  }
}

// The 12-bit core's GOSUB stack in RAM is given a level for each level of
// GOSUB the program reaches, where the RAM has room for them: after a round
// of passes 3 and 4 the depth is read from the text, and a deeper stack
// means another round. A layout that then fails (the bytes do not fit, or
// not in one bank) is tried one level shallower, down to the depth known to
// build; a program that still nests deeper is refused at its GOSUB.
class GosubStackSizing {
 public:
  // After a round: true when another round is to run with a new depth.
  bool AnotherRound(bool clean) {
    if (DeviceInfo.Core != 12) return false;
    if (!clean) {
      if (GosubStackDepth <= built_) return false;
      --GosubStackDepth;
      settled_ = GosubStackDepth == built_;
      return true;
    }
    built_ = GosubStackDepth;
    if (LibraryRequestFlags.go_sub == 0) return false;
    nesting_ = DeepestGosubNesting(asmlist);
    if (settled_ || nesting_.depth <= GosubStackDepth) return false;
    const uint32_t used = SystemBytesUsed + UserBytesUsed;
    const auto ram = static_cast<uint32_t>(std::max(DeviceInfo.AvailableRam, 0));
    const int room = used < ram ? static_cast<int>(ram - used) : 0;
    const int depth = std::min(nesting_.depth, GosubStackDepth + room);
    if (depth <= GosubStackDepth) {
      settled_ = true;
      return false;
    }
    GosubStackDepth = depth;
    return true;
  }

  // After the last round: the GOSUB that goes deeper than the stack holds.
  void ReportTooDeep() const {
    if (DeviceInfo.Core != 12 || nesting_.depth <= GosubStackDepth || ErrorCount > 0) return;
    const auto level = static_cast<std::size_t>(GosubStackDepth);
    if (level >= nesting_.sites.size()) return;
    // The GOSUB of the first level the stack has no room for.
    ErrorMemo.push_back(ErrorLineAtCodeLine(
        nesting_.sites[level], "This GOSUB goes " + std::to_string(level + 1) +
                                   " levels deep, and the program's GOSUBs nest " + std::to_string(nesting_.depth) +
                                   " deep (" + nesting_.chain + "); the RAM of the " + DeviceInfo.DeviceName +
                                   " has room for " + std::to_string(GosubStackDepth) + " levels of GOSUB"));
    ++ErrorCount;
  }

 private:
  int built_ = kGosubStackLevels;  // the deepest stack a round built with
  bool settled_ = false;
  GosubNesting nesting_;
};

void StartPass(int pass) {
  PassNumber = pass;
  ResetPassState();
  // Pass 4 keeps the table of pass 3, whose XTAL the declarations changed.
  SetCrystalConstant();
}

// A refusal's lines of the report (after its first `from` lines) and its
// error count, kept to be told where nothing tried after it builds, and
// where in the source (the work buffer) the layout it tried ran out of RAM.
// Of the layouts a program no layout holds is refused with, the one whose
// RAM runs out last in the source is told: it held the program furthest,
// so a byte declared after everything in a program the RAM holds to its
// last byte is refused at its own line, whichever layout that program has.
struct KeptRefusal {
  std::vector<std::string> lines;
  int errors = 0;
  int work_line = -1;

  void Keep(std::size_t from, int line) {
    lines.assign(ErrorMemo.begin() + static_cast<long>(from), ErrorMemo.end());
    errors = ErrorCount;
    work_line = line;
  }
  // Keeps the report's refusal where its RAM ran out later than the one kept.
  void KeepIfLater(std::size_t from, int line) {
    if (errors == 0 || line > work_line) Keep(from, line);
  }
  void Tell(std::size_t from) const {
    ErrorMemo.resize(from);
    ErrorMemo.insert(ErrorMemo.end(), lines.begin(), lines.end());
    ErrorCount = errors;
  }
};

// What a run of rounds of passes 3 and 4 ends with.
struct RoundsOutcome {
  // Refused for its RAM alone, whatever layout the rounds tried; where in
  // the source the RAM of the refusal told ran out.
  bool refused_for_ram = false;
  int refusal_line = -1;
  // What its last round declared from the start of pass 3.
  std::vector<LateSystemVariable> carried;
  // The names of the table of its last pass 3, in the order they were
  // declared; the names its last pass 4 looked up.
  std::vector<std::string> declared;
  std::set<std::string> looked_up;
  // The program's arrays where its last round laid them, in the order
  // declared: the bytes of each one's first and last element.
  struct ArraySpan {
    std::string name;
    uint32_t first = 0, last = 0;
  };
  std::vector<ArraySpan> arrays;
};

// The variables of the program that no statement of the last round's code
// uses (their places change no code), which the layout may leave out: its
// own variables and arrays, not placed with AT nor declared SYSTEM. With
// `one_of_a_run`, of several of one size declared one after the other with
// nothing between only the first: leaving out any of them lays the others
// out alike.
std::vector<std::string> VariablesNoStatementUses(const RoundsOutcome& round, bool one_of_a_run) {
  std::vector<std::string> unused;
  const std::vector<std::string>& declared = round.declared;
  int last_size = 0;         // of the variable just before, unused; 0 where it is not
  std::size_t last_end = 0;  // the place in `declared` after its last entry
  for (std::size_t k = 0; k < declared.size();) {
    const std::string& name = declared[k];
    const VariableEntry* head = PlainNameEntry(name);
    std::size_t next = k + 1;
    const bool plain = head != nullptr && name.rfind("B@VR", 0) != 0 &&
                       (head->Class == VariableClass::User || head->Class == VariableClass::Unlisted);
    const bool array = head != nullptr && head->Class == VariableClass::Array;
    if (!plain && !array) {
      last_size = 0;
      k = next;
      continue;
    }
    // Its entries follow it: a WORD's or LONG's high bytes, an array's elements.
    std::vector<std::string> entries = {name};
    auto part_of_it = [&](const std::string& entry) {
      return array ? entry.rfind(name + "#", 0) == 0 : entries.size() < 3 && entry == entries.back() + "H";
    };
    while (next < declared.size() && part_of_it(declared[next])) entries.push_back(declared[next++]);
    const bool used = std::any_of(entries.begin(), entries.end(),
                                  [&](const std::string& e) { return round.looked_up.count(e) != 0; });
    const int size = array ? -static_cast<int>(entries.size()) : static_cast<int>(entries.size());
    if (!used && !(one_of_a_run && last_size == size && last_end == k)) unused.push_back(name);
    last_size = used ? 0 : size;
    last_end = next;
    k = next;
  }
  return unused;
}

// The same as a set.
std::set<std::string> UnusedVariableSet(const RoundsOutcome& round) {
  const std::vector<std::string> unused = VariablesNoStatementUses(round, false);
  return {unused.begin(), unused.end()};
}

// The bytes of RAM a successful build leaves free.
uint32_t RamLeft() {
  const uint32_t used = SystemBytesUsed + UserBytesUsed;
  const auto ram = static_cast<uint32_t>(std::max(DeviceInfo.AvailableRam, 0));
  return used < ram ? ram - used : 0;
}

// Passes 3 and 4 in rounds, from a round that declares `carried` from the
// start of pass 3 on, until the work variables the code needs and the
// layout of the variables agree. The table, the text and the report are
// those of the last round (the report's lines after `report_lines`).
RoundsOutcome RunRounds(std::vector<LateSystemVariable> carried, std::size_t report_lines) {
  // Work variables that pass 4 declared late are declared from the start of
  // pass 3 in a new round, until none is new (each round's layout may give
  // arrays another reach, so a few rounds at most).
  RoundsOutcome outcome;
  KeptRefusal refusal;  // the refusal for the RAM before a planned round
  ClearHandlerSaves();
  GosubStackSizing gosub_stack;
  bool copies_known = false;  // a round has worked out the handler's copies
  int ram_full_rounds = 0;     // rounds run again for a RAM full at pass 3
  std::set<std::string> dropped_saves;  // save bytes a settled round went without
  for (int late_rounds = 0;;) {
    outcome.carried = carried;
    StartPass(3);
    ClearRequestOrigins();
    ClearVariableTable();
    ErrorCount = 0;
    ReadRegisters();
    ReserveSaveVariables();
    AllocateVariables();
    DeclareSystemVariables(carried);
    CompilePass();
    if (ErrorCount == 0 && Cancelled == 0) DeclareLibraryWorkVariables();
    // A program that does not fit before the handler's copies are known
    // goes round once more with them, so that its refusal says what they
    // take: the RAM full is then its only fault, and pass 4 still gives the
    // text they are read from.
    const bool ram_full_alone = ErrorCount == 1 && RamFullReported == 1;
    const bool only_ram_full = ram_full_alone && !copies_known;
    const int ram_full_line = RamFullWorkLine;
    outcome.declared.clear();
    for (int i = 0; i < VariableCount; ++i) {
      outcome.declared.push_back(VariableTable[static_cast<std::size_t>(i)].SourceName);
    }

    StartPass(4);
    LateSystemVariables.clear();
    EmitLine(";*********************************************");
    EmitLine(";*            Code Produced by the           *");
    EmitLine(";* TARNWICK VANE Compiler. Version 1.23 *");
    EmitLine(";*********************************************");
    EmitLine("\r\n\t#include \"" + LibraryIncludeName() + "\" \r\n");
    AllocateVariables();
    WriteVariableDefinitions();
    outcome.looked_up.clear();
    NamesLookedUp = &outcome.looked_up;
    CompilePass();
    NamesLookedUp = nullptr;
    // Refused for the RAM alone: by the count of pass 3, or where the layout
    // found no room for some of the variables.
    const bool refused_for_ram = ErrorCount == 1 && (ram_full_alone || LayoutRefusedForRam());
    const int refusal_line = ram_full_alone ? ram_full_line : LayoutRefusalWorkLine();
    // A round that compiles with a plan goes on with the layout it ended in.
    if (LayoutPlanned()) PlanLayoutFromTable(UnusedVariableSet(outcome));
    EndByteRun();
    EndOrgSegment();
    EmitLine("\tEND\r\n");
    if (Cancelled != 0) break;
    // An interrupt handler keeps what its code can change in bytes of its
    // own, which the next round declares from the start.
    const std::vector<std::string> saves =
        ErrorCount == 0 || only_ram_full ? WorkOutHandlerSaves(asmlist) : std::vector<std::string>{};
    copies_known = copies_known || ErrorCount == 0 || only_ram_full;
    // The next round declares from the start the handler's copies (and the
    // work variables pass 4 declared late, where asked); the warnings of the
    // abandoned pass 4 come again in it.
    const auto carry_into_next_round = [&](bool late_too) {
      if (late_too) carried.insert(carried.end(), LateSystemVariables.begin(), LateSystemVariables.end());
      for (const std::string& name : saves) carried.push_back({name, OperandType::Byte});
      ErrorMemo.resize(report_lines);
    };
    if (only_ram_full && !saves.empty()) {
      carry_into_next_round(false);
      continue;
    }
    // Pass 3 compiles a statement with what it knows then, and may declare
    // work variables that its code in pass 4 no longer needs; declared from
    // the start, the ones pass 4 declared late give pass 3 that code. A
    // program refused for the RAM alone goes round with them before it is
    // refused: the bytes pass 3 took for nothing may be what it lacked. (Its
    // refusal stands where that round does not build either and runs out of
    // RAM sooner.)
    if (ram_full_alone && !LateSystemVariables.empty() && ram_full_rounds < 2) {
      refusal.KeepIfLater(report_lines, refusal_line);
      ++ram_full_rounds;
      carry_into_next_round(true);
      continue;
    }
    // A settled round keeps in save bytes only what its handlers' code can
    // change: a save byte an earlier round asked for (its text named the
    // byte that lay at an address its code used then) goes, once; should
    // the round without it ask for it again, it stays.
    if (ErrorCount == 0 && LateSystemVariables.empty() && saves.empty()) {
      std::vector<std::string> declared;
      for (const LateSystemVariable& v : carried) declared.push_back(v.name);
      std::vector<std::string> unwanted = UnwantedSaveBytes(declared);
      std::erase_if(unwanted, [&](const std::string& name) { return !dropped_saves.insert(name).second; });
      if (!unwanted.empty()) {
        std::erase_if(carried, [&](const LateSystemVariable& v) {
          return std::find(unwanted.begin(), unwanted.end(), v.name) != unwanted.end();
        });
        ErrorMemo.resize(report_lines);
        continue;
      }
    }
    if ((LateSystemVariables.empty() && saves.empty()) || ErrorCount > 0) {
      if (!gosub_stack.AnotherRound(ErrorCount == 0 && LateSystemVariables.empty() && saves.empty())) {
        // A program refused for its RAM alone goes round once more compiling
        // with the layout its pass 4 gave, without the work variables the
        // code of other layouts declared late and the handler's copies of
        // them: its code then declares what that layout needs, and the
        // rounds after it the copies of those.
        if (refused_for_ram && !LayoutPlanned()) {
          refusal.KeepIfLater(report_lines, refusal_line);
          KeepLayoutCandidates();
          PlanLayoutFromTable(UnusedVariableSet(outcome));
          carried.clear();
          ErrorMemo.resize(report_lines);
          continue;
        }
        // Nor does that plan: the layouts of the first refusal are tried
        // in turn, each from scratch.
        if (refused_for_ram && PlanNextLayoutCandidate()) {
          refusal.KeepIfLater(report_lines, refusal_line);
          carried.clear();
          ram_full_rounds = 0;
          ErrorMemo.resize(report_lines);
          continue;
        }
        // One that builds and fills the RAM to its last byte: the layouts
        // left may leave a byte free; where none does, it is built again.
        const bool full = ErrorCount == 0 && LayoutPlanned() && RamLeft() == 0;
        if ((full && LayoutCandidatesLeft()) || (ErrorCount > 0 && PlanKeptFullLayout())) {
          if (full) {
            KeepFullLayout();
            PlanNextLayoutCandidate();
          }
          carried.clear();
          ram_full_rounds = 0;
          ErrorMemo.resize(report_lines);
          continue;
        }
        outcome.refused_for_ram = refused_for_ram;
        outcome.refusal_line = refused_for_ram ? refusal_line : -1;
        gosub_stack.ReportTooDeep();
        break;
      }
      ErrorMemo.resize(report_lines);
      continue;
    }
    if (++late_rounds > 8) {
      ++ErrorCount;
      ErrorMemo.push_back(ErrorLineText(ErrorKind::Plain, "The compiler's work variables could not be placed"));
      break;
    }
    carry_into_next_round(true);
  }
  std::map<std::string, uint32_t> elements;
  for (int i = 0; i < VariableCount; ++i) {
    const VariableEntry& e = VariableTable[static_cast<std::size_t>(i)];
    if (e.Class == VariableClass::ArrayElement && !e.LeftOut) elements.emplace(e.SourceName, e.Address);
  }
  for (const std::string& name : outcome.declared) {
    const VariableEntry* head = PlainNameEntry(name);
    if (head == nullptr || head->Class != VariableClass::Array || head->LeftOut || head->Attribute < 1) continue;
    const auto first = elements.find(name + "#0");
    const auto last = elements.find(name + "#" + std::to_string(head->Attribute - 1));
    if (first != elements.end() && last != elements.end()) outcome.arrays.push_back({name, first->second, last->second});
  }
  // A last round that does not build leaves, of the refusals for the RAM
  // its rounds had, the one whose RAM ran out last in the source (a kept
  // one where it failed otherwise).
  if (refusal.errors > 0 && ErrorCount > 0 && Cancelled == 0 &&
      !(outcome.refused_for_ram && outcome.refusal_line > refusal.work_line)) {
    refusal.Tell(report_lines);
    outcome.refused_for_ram = true;
    outcome.refusal_line = refusal.work_line;
  }
  return outcome;
}


// The bytes a variable of the program takes.
uint32_t BytesOf(const std::string& name) {
  const VariableEntry* e = PlainNameEntry(name);
  if (e == nullptr) return 1;
  if (e->Type == OperandType::ByteArray) return static_cast<uint32_t>(std::max(e->Attribute, 1));
  return e->Type == OperandType::Long ? 3 : e->Type == OperandType::Word ? 2 : 1;
}

// The program laid out in the order of its declarations with `bytes` left
// free right before one of its arrays, tried before each array in turn: the
// arrays from it on move to other bytes, where their code may need fewer
// work bytes (an array moved off the end of a bank is reached straight, one
// moved onto it through the routine that finds its element's bank). Each
// is built with that many bytes of padding declared there, as the program
// with them would be, and then without them where the padding was, so that
// the code is that layout's. The first that builds with those bytes free
// is kept: its outcome then.
std::optional<RoundsOutcome> BuildWithRoomBeforeAnArray(const RoundsOutcome& first, uint32_t bytes,
                                                        int gosub_levels, std::size_t report_lines) {
  // The 16-bit core reaches every element alike, wherever its array lies.
  if (DeviceInfo.Core == 18) return std::nullopt;
  const auto moved = [bytes](uint32_t address) {
    for (uint32_t k = 0; k < bytes; ++k) address = OutOfBankGap(address + 1, true);
    return address;
  };
  // Only where the bytes move an array onto a bank's end or off it does
  // its code change: the room goes before such an array.
  std::vector<std::string> arrays;
  for (const RoundsOutcome::ArraySpan& a : first.arrays) {
    const bool parted = RamBankOf(a.first) != RamBankOf(a.last);
    if (!LeftOutOfLayout(a.name) && parted != (RamBankOf(moved(a.first)) != RamBankOf(moved(a.last)))) {
      arrays.push_back(a.name);
    }
  }
  for (const std::string& name : arrays) {
    ForgetLayoutPlan();
    LeaveRoomBefore(name, bytes);
    GosubStackDepth = gosub_levels;
    ErrorMemo.resize(report_lines);
    RunRounds({}, report_lines);
    LeaveRoomBefore("", 0);
    if (Cancelled != 0) return std::nullopt;
    if (ErrorCount > 0) continue;
    PlanLayoutFromTable();
    GosubStackDepth = gosub_levels;
    ErrorMemo.resize(report_lines);
    RoundsOutcome outcome = RunRounds({}, report_lines);
    if (Cancelled != 0) return std::nullopt;
    if (ErrorCount == 0 && RamLeft() >= bytes) return outcome;
  }
  return std::nullopt;
}

// A variable left out of every layout tried (see RefuseAtTheLastVariable).
std::set<std::string> g_left_out_throughout;

// The program built without the variables `names` (which no statement
// uses), laid out as the program without them; where its RAM then has
// room for their `bytes`, they go into bytes the others leave, and the
// rounds settle the layout with them. True when the program then builds;
// a refusal of the program for its RAM is offered to `refusals`.
bool BuildWithLeftOutLast(const std::set<std::string>& names, uint32_t bytes, int gosub_levels,
                          std::size_t report_lines, KeptRefusal* refusals) {
  ErrorMemo.resize(report_lines);
  std::set<std::string> left_out = g_left_out_throughout;
  left_out.insert(names.begin(), names.end());
  LeaveOutOfLayout(left_out);
  ForgetLayoutPlan();
  GosubStackDepth = gosub_levels;
  RoundsOutcome without = RunRounds({}, report_lines);
  // Where their bytes find no room in that layout, they may find it before
  // one of the arrays.
  if (Cancelled == 0 && ErrorCount == 0 && RamLeft() < bytes) {
    if (std::optional<RoundsOutcome> room = BuildWithRoomBeforeAnArray(without, bytes, gosub_levels, report_lines)) {
      without = std::move(*room);
    }
  }
  LeaveOutOfLayout(g_left_out_throughout);
  if (Cancelled != 0 || ErrorCount > 0 || RamLeft() < bytes) return false;
  ForgetLayoutPlan();
  PlanLayoutFromTable();
  ErrorMemo.resize(report_lines);
  const RoundsOutcome with = RunRounds(without.carried, report_lines);
  if (Cancelled != 0) return false;
  if (ErrorCount > 0 && with.refused_for_ram && refusals != nullptr)
    refusals->KeepIfLater(report_lines, with.refusal_line);
  return ErrorCount == 0;
}

// The variables `names` and the bytes they take.
uint32_t BytesOf(const std::vector<std::string>& names) {
  uint32_t bytes = 0;
  for (const std::string& name : names) bytes += BytesOf(name);
  return bytes;
}

// A program whose layout has no room for it, or fills the RAM to its last
// byte, is built in other layouts, whose code may need fewer work bytes:
// - without each variable that no statement uses in turn, as the program
//   without it would be built, that variable then taking bytes the others
//   leave (so a variable declared and not used is refused only where the
//   program without it had no room for it, wherever it is declared);
// - its variables laid out in the other order (the arrays first, the
//   largest first), those no statement uses after the others of their kind;
// - without every variable no statement uses, those then taking the bytes
//   the others leave (the code of the variables it uses is then that of the
//   program without the others, however many they are and wherever they are
//   declared).
// The first that builds, and with `leaving_free` leaves a byte of RAM free,
// is kept: true then. Its refusals for the RAM are offered to `refusals`.
bool BuildInAnotherLayout(const RoundsOutcome& first, int gosub_levels, std::size_t report_lines, bool leaving_free,
                          KeptRefusal* refusals) {
  const std::vector<std::string> every = VariablesNoStatementUses(first, false);
  const uint32_t every_bytes = BytesOf(every);
  const uint32_t spare = leaving_free ? 1 : 0;
  const auto kept = [&] { return ErrorCount == 0 && Cancelled == 0 && RamLeft() >= spare; };
  for (const std::string& name : VariablesNoStatementUses(first, true)) {
    if (BuildWithLeftOutLast({name}, BytesOf(name) + spare, gosub_levels, report_lines, refusals) && kept())
      return true;
    if (Cancelled != 0) return false;
  }
  ForgetLayoutPlan();
  PlanPackedLayout({every.begin(), every.end()});
  GosubStackDepth = gosub_levels;
  ErrorMemo.resize(report_lines);
  const RoundsOutcome packed = RunRounds({}, report_lines);
  if (Cancelled != 0) return false;
  if (kept()) return true;
  if (ErrorCount > 0 && packed.refused_for_ram && refusals != nullptr)
    refusals->KeepIfLater(report_lines, packed.refusal_line);
  if (every.size() > 1 &&
      BuildWithLeftOutLast({every.begin(), every.end()}, every_bytes + spare, gosub_levels, report_lines, refusals) &&
      kept()) {
    return true;
  }
  if (Cancelled != 0) return false;
  // Last, the order of the declarations with a byte left free before an
  // array: a byte declared there would have been laid out so.
  return BuildWithRoomBeforeAnArray(first, 1, gosub_levels, report_lines).has_value() && kept();
}

// A program refused for its RAM whose last declaration is a variable that
// no statement uses: the program without it is built in every layout tried
// for a program (those whose code needs fewer work bytes among them), and
// that variable then goes into the bytes the kept one leaves. Where they
// are too few, the refusal comes at its own line (a byte declared after
// everything in a program the RAM holds to its last byte is refused there,
// whichever layout that program has); where they hold it, the program
// builds so: true then.
bool RefuseAtTheLastVariable(const RoundsOutcome& first, int gosub_levels, std::size_t report_lines,
                             KeptRefusal& refusal) {
  RoundsOutcome all = first;
  all.looked_up.clear();
  const std::vector<std::string> variables = VariablesNoStatementUses(all, false);
  const std::vector<std::string> unused = VariablesNoStatementUses(first, false);
  if (variables.empty() || unused.empty() || unused.back() != variables.back()) return false;
  const std::string last = variables.back();
  const uint32_t bytes = BytesOf(last);
  g_left_out_throughout = {last};
  LeaveOutOfLayout(g_left_out_throughout);
  ForgetLayoutPlan();
  GosubStackDepth = gosub_levels;
  ErrorMemo.resize(report_lines);
  const RoundsOutcome without = RunRounds({}, report_lines);
  bool built = Cancelled == 0 && ErrorCount == 0;
  if (Cancelled == 0 && ErrorCount > 0 && without.refused_for_ram && !ProgramBytesExceedRam()) {
    GosubStackDepth = gosub_levels;
    built = BuildInAnotherLayout(without, gosub_levels, report_lines, false, nullptr);
  }
  std::optional<std::map<std::string, uint32_t>> kept;
  if (built) kept = TableLayout();
  if (built && RamLeft() < bytes) {
    GosubStackDepth = gosub_levels;
    if (BuildInAnotherLayout(without, gosub_levels, report_lines, true, nullptr) && RamLeft() >= bytes) {
      kept = TableLayout();
    }
  }
  g_left_out_throughout.clear();
  LeaveOutOfLayout({});
  if (!kept || Cancelled != 0) return false;
  ForgetLayoutPlan();
  PlanLayout(*kept);
  GosubStackDepth = gosub_levels;
  ErrorMemo.resize(report_lines);
  const RoundsOutcome with = RunRounds({}, report_lines);
  if (Cancelled != 0) return false;
  if (ErrorCount == 0) return true;
  if (with.refused_for_ram) refusal.KeepIfLater(report_lines, with.refusal_line);
  return false;
}

void RunPasses() {
  StartPass(1);
  ErrorCount = 0;
  DeviceInfo.DeviceName = DefaultDeviceFor(DeviceInfo.Core);
  DeviceInfo.EepromOrigin = 8448;
  ReadDeviceFile();
  DeviceInfo.PortCount = 1;
  ClearVariableTable();
  ReadRegisters();
  CompilePass();

  StartPass(2);
  ErrorCount = 0;
  ReadDeviceFile();
  g_device_file_found = DeviceInfo.DeviceFound == 1;
  ClearVariableTable();
  ReadRegisters();
  ReserveWorkRegisters();
  AllocateVariables();
  CompilePass();

  ForgetLayoutPlan();
  LeaveOutOfLayout({});
  const std::size_t report_lines = ErrorMemo.size();
  const int gosub_levels = GosubStackDepth;
  const RoundsOutcome outcome = RunRounds({}, report_lines);
  // Where the program's own variables alone take more than the RAM, no
  // layout holds them: the rounds without each unused variable are spared.
  if (outcome.refused_for_ram && Cancelled == 0 && !ProgramBytesExceedRam()) {
    KeptRefusal refusal;
    refusal.Keep(report_lines, outcome.refusal_line);
    const int refused_gosub_levels = GosubStackDepth;
    GosubStackDepth = gosub_levels;
    if (!BuildInAnotherLayout(outcome, gosub_levels, report_lines, false, &refusal) && Cancelled == 0 &&
        !RefuseAtTheLastVariable(outcome, gosub_levels, report_lines, refusal) && Cancelled == 0) {
      refusal.Tell(report_lines);
      GosubStackDepth = refused_gosub_levels;
    }
  } else if (ErrorCount == 0 && Cancelled == 0 && RamLeft() == 0 &&
             !BuildInAnotherLayout(outcome, gosub_levels, report_lines, true, nullptr) && Cancelled == 0) {
    // Filled to its last byte in every layout: the program keeps its own.
    ForgetLayoutPlan();
    LeaveOutOfLayout({});
    GosubStackDepth = gosub_levels;
    ErrorMemo.resize(report_lines);
    RunRounds({}, report_lines);
  }
  if (ErrorCount == 0 && Cancelled == 0) {
    ChooseHandlerExits(asmlist);
    WarnOfFastReturnsLeavingSaves(asmlist);
    WarnOfReturnsOutsideHandlers(asmlist);
    WarnOfEnableClearedUnderPoll(asmlist);
  }
}

void ReportDuplicateLabels() {
  if (DuplicateLabelCount <= 0) return;
  ++ErrorCount;
  const int count = std::min(DuplicateLabelCount, kDuplicateLabelSlots);
  for (int i = 0; i < count; ++i) {
    ErrorMemo.push_back("Error at Line [" + std::to_string(DuplicateLabelLines[i]) +
                        "]\tIn file [" + DuplicateLabelFiles[i] +
                        "]\t*** Duplicate Label Name Found! ***");
  }
}

// A program its device cannot hold is reported as such, not by the
// assembler's errors that follow from it (jumps out of range, a vector
// overwritten), nor as a success where the assembler let it pass. Its HEX
// file, if any, is no working program and is removed. True when reported.
bool ReportWhatDoesNotFit() {
  const std::size_t lines_before = ErrorMemo.size();
  for (std::string& line : CodePlacementErrors(ListFilePath())) ErrorMemo.push_back(std::move(line));
  if (DeviceInfo.Core == 12 && LibraryOutgrewItsPlace) {
    ErrorMemo.push_back(ErrorLineText(ErrorKind::Plain, kLibraryOutgrewMessage));
    for (const std::string& line : RequestingStatementLines()) ErrorMemo.push_back(line);
  }
  // (A description file that gives no size sets no bound.)
  if (DeviceInfo.RomSize > 0) {
    const uint32_t rom = static_cast<uint32_t>(DeviceInfo.RomSize);
    const char* unit = DeviceInfo.Core == 18 ? " bytes" : " words";
    const auto needs = [&](uint32_t needed) {
      return "The program needs " + std::to_string(needed) + unit + " of program memory, the device " +
             DeviceInfo.DeviceName + " has " + std::to_string(rom);
    };
    // Words an ORG's code wrote over, told above, are no size it needs.
    const uint32_t needed = ProgramSizeNeeded() - OverwritesByOrg();
    if (needed > rom) {
      ErrorMemo.push_back(ErrorLineText(ErrorKind::Plain, needs(needed)));
    } else if (CodeExtent > rom && ErrorMemo.size() == lines_before) {
      // Code past the end that no table or ORG reported above: it lies
      // beyond locations left free for alignment, which no count holds.
      ErrorMemo.push_back(ErrorLineText(
          ErrorKind::Plain, needs(CodeExtent) + " (its code reaches address " + std::to_string(CodeExtent - 1) +
                                ", counting the locations left free to keep tables and pages aligned)"));
    }
  }
  if (ErrorMemo.size() == lines_before) return false;
  ++ErrorCount;
  std::error_code ec;
  fs::remove(CompilerFiles.HexPath, ec);
  return true;
}

void FailAssembly() {
  AssemblerFailed = 1;
  ErrorMemo.push_back("ASSEMBLER ERROR/s! HEX file NOT created");
  ++ErrorCount;
}

// Nesting deeper than the return stack holds returns to the wrong place
// without a sound: say so, with the chain of calls that gets there.
void WarnOfCallNesting(const std::vector<std::string>& program) {
  const std::optional<std::vector<std::string>> library =
      platform::ReadTextLines(CompilerFiles.LibraryIncludePath);
  if (!library) return;
  std::vector<std::string> handlers;
  if (InterruptsUsed) handlers = {InterruptLabel, HighInterruptLabel, LowInterruptLabel};
  CallNestingLimits limits = CallNestingLimitsOf(DeviceInfo.Core);
  if (limits.software > 0) limits.software = GosubStackDepth;
  for (const std::string& text : CallNestingWarnings(program, *library, handlers, limits)) {
    ReportWarning(0, text);
  }
}

void BuildOutput() {
  Front().ShowDevice(DeviceInfo.DeviceName);
  if (const std::string problem = AssemblerPathProblem(); !problem.empty()) {
    ErrorMemo.push_back(problem);
    ++ErrorCount;
    return;
  }
  if (!platform::WriteTextLines(CompilerFiles.AsmPath, asmlist)) {
    ErrorMemo.push_back("\tUnable to Create " + CompilerFiles.AsmPath);
    ++ErrorCount;
    return;
  }
  std::vector<std::string> program = std::move(asmlist);
  asmlist.clear();
  LibraryFileFailed = 0;
  NoteInterruptEnables(program);
  if (DeviceInfo.Core == 12) WriteLibraryFile12();
  if (DeviceInfo.Core == 14) WriteLibraryFile14();
  if (DeviceInfo.Core == 18) WriteLibraryFile18();
  // The writer has reported why; assembling a missing or stale library file
  // would only add misleading assembler errors.
  if (LibraryFileFailed) return;
  WarnOfCallNesting(program);
  // The assembler fills memory of its own. The program's text goes now,
  // while it is still in the processor's caches (after the assembly they
  // hold the assembler's data, and freeing a large program's lines one by one
  // would miss them all), and the room the compiler no longer needs goes back
  // to the system for the assembler.
  std::vector<std::string>().swap(program);
  platform::ReturnFreeHeapMemory();
  AssemblerRan = static_cast<uint8_t>(RunAssembler());
  // An assembler that crashed or was stopped may have left files half
  // written.
  RemoveAbandonedTemporaries();
  // Cancelled while it ran: whatever it wrote before it was ended, a
  // cancelled build leaves no program to load.
  if (Cancelled == 1) {
    std::error_code ec;
    fs::remove(CompilerFiles.HexPath, ec);
    return;
  }
  // An assembly with errors ends with a failure exit code; its list file
  // still tells whether the program fits.
  const int assembler_errors = ReadAssemblerErrors();
  ReadCodeSize();
  if (ReportWhatDoesNotFit()) return;
  if (AssemblerRan != 1 || assembler_errors == 2 || !AssemblerOutputsWritten()) return FailAssembly();
}

void WriteSummary() {
  const uint32_t used = SystemBytesUsed + UserBytesUsed;
  std::string device = DeviceInfo.DeviceName;
  if (device == "1QF06_USB" || device == "1QE05_USB") device = device.substr(0, 5);
  ErrorMemo.insert(ErrorMemo.begin(),
                   device + "," + std::to_string(CodeSize) + "," + std::to_string(used) + ",");
  Front().ShowOutcome("COMPILE SUCCESSFUL", CompilerFront::Colour::Blue);
  ErrorMemo.push_back("\tTARNWICK VANE COMPILED OK.  " + std::to_string(CodeSize) +
                      (DeviceInfo.Core == 18 ? " Bytes used" : " Words used"));
  Front().ShowCodeSize(std::to_string(CodeSize));
  ErrorMemo.push_back("\t" + std::to_string(used) + " Variables used in the " +
                      (DefaultDevice == 1 ? "DEFAULT " : "") + DeviceInfo.DeviceName +
                      " from a possible " + std::to_string(DeviceInfo.AvailableRam));
  Front().ShowVariables(std::to_string(used));

  static const char* const kBootloaderDevices[] = {"1QG07", "1QH08", "1QJ09", "1QK10",
                                                   "1QL11", "1QM12", "1QC03"};
  const bool bootloader_device =
      std::any_of(std::begin(kBootloaderDevices), std::end(kBootloaderDevices),
                  [](const char* d) { return DeviceInfo.DeviceName == d; });
  if (bootloader_device && BOOTLOADER != 0 &&
      static_cast<uint32_t>(DeviceInfo.RomSize - 256) < CodeSize) {
    ErrorMemo.push_back("\tWarning! Code will overwrite bootloader routine at top of program area.");
    WarningSeen = 1;
  }
  if (WarningSeen == 1) {
    Front().SetGaugeColour(CompilerFront::Colour::Yellow);
    Front().ShowOutcome("THERE ARE WARNINGS", CompilerFront::Colour::Blue);
    ErrorMemo.push_back("\tThere are Warnings!");
  }
}

// Writes ErrorMemo as the report file; keeps the lines for the report window.
// A report that cannot be written makes the compilation fail: the editor
// would otherwise find no report, or an old one. When it fails, the last
// line kept says so.
bool SaveReport() {
  CompileReportLines = ErrorMemo;
  if (g_report_is_source) return false;
  if (platform::WriteTextLines(CompilerFiles.ReportFilePath, ErrorMemo)) return true;
  CompileReportLines.push_back("\tUnable to write the report file " + CompilerFiles.ReportFilePath);
  return false;
}

void ReportBlockNestingTooDeep() {
  ReportError(ErrorKind::Message, "Blocks (IF, WHILE, REPEAT, FOR) nested more than " +
                                      std::to_string(kMaxBlockNesting) + " levels deep");
  // The open blocks end here without their closing words; the rest of the
  // pass is not compiled.
  WorkLineIndex = WorkLineCount;
}

}  // namespace

void SetCompilerFront(CompilerFront* front) { g_front = front != nullptr ? front : &g_silent_front; }
CompilerFront& Front() { return *g_front; }

void SetupCompilerFiles(const std::vector<std::string>& args, const std::string& program_folder) {
  CompilerFiles = CompilerFilesRecord{};
  CompilerFiles.SourcePath = args.empty() ? std::string() : args[0];
  CompilerFiles.CompilerFolder = WithSlash(program_folder);
  const auto inc = platform::FindFileNoCase(program_folder, "INC");
  CompilerFiles.IncFolder = WithSlash(inc ? inc->string() : CompilerFiles.CompilerFolder + "INC");
  const auto defaults = platform::FindFileNoCase(CompilerFiles.IncFolder, "DEFAULTS");
  CompilerFiles.DefaultsFolder =
      WithSlash(defaults ? defaults->string() : CompilerFiles.IncFolder + "DEFAULTS");
  if (!CompilerFiles.SourcePath.empty()) {
    const fs::path source(CompilerFiles.SourcePath);
    CompilerFiles.ReportFilePath = platform::WithExtension(source, ".TWE").string();
    CompilerFiles.AsmPath = platform::WithExtension(source, ".ASM").string();
    CompilerFiles.HexPath = platform::WithExtension(source, ".HEX").string();
    CompilerFiles.LibraryIncludePath = platform::WithExtension(source, ".TWV").string();
  }
  for (std::size_t i = 1; i < args.size() && i <= 2; ++i) {
    if (args[i] == "-q") CompilerFiles.QuietSwitch = 1;
    if (args[i] == "-m") CompilerFiles.EditorSwitch = 1;
  }
}

void CancelCompilation() {
  WorkLineIndex = WorkLineLimit;
  Cancelled = 1;
  asmlist.clear();
  AssemblerRan = 0;
}

void CompileStatements() {
  ErrorOnLine = 0;
  for (;;) {
    NoStatement = 0;
    ReadStatementHead(ScanPosition);
    if (NoStatement == 0) {
      // A block's statement compiles the block's lines too; their requests
      // are noted at their own lines first.
      const RequestNote note = BeginRequestNote();
      NoteStatementPlace();
      DispatchStatement();
      EndRequestNote(note);
      // The block takes its closing word up, and the rest of the line with
      // it; pass 1 compiles no block and reads the line on.
      if (PassNumber >= 2 && IsBlockEnd(StatementWord)) return;
      RefuseTextAfterStatement();
    }
    if (ScanPosition >= LineLength || FinishStatement() != ':') return;
    ++ScanPosition;
    while (ScanPosition < LineLength && (LineChar(ScanPosition) == ' ' || LineChar(ScanPosition) == '\t')) {
      ++ScanPosition;
    }
    if (ScanPosition >= LineLength) return;
  }
}

void CompileLines() {
  // The pass itself is the first level; each open block adds one.
  if (g_block_nesting > kMaxBlockNesting) return ReportBlockNestingTooDeep();
  struct NestingLevel {
    NestingLevel() { ++g_block_nesting; }
    ~NestingLevel() { --g_block_nesting; }
  } level;
  Front().SetGaugeMaximum(WorkLineCount);
  do {
    if (ReadStatementLine() == 1) {
      LineEchoPending = 1;
      ScanPosition = 0;
      CompileStatements();
      if (PassNumber >= 2 && IsBlockEnd(StatementWord)) return;
    }
    ++WorkLineIndex;
    if (PassNumber >= 3) {
      Front().SetGaugeProgress(WorkLineIndex);
      Front().ProcessEvents();
    }
  } while (WorkLineIndex < WorkLineCount && WorkLineIndex < WorkLineLimit);
}

int CompileProgram() {
  CompileFailed = 0;
  AssemblerFailed = 0;
  Cancelled = 0;
  CodeSize = 0;
  CodeBeyondDevice = 0;
  CodeExtent = 0;
  OverwrittenLocations = 0;
  LibraryOutgrewItsPlace = false;
  GosubStackDepth = kGosubStackLevels;
  ClearRequestOrigins();
  ErrorCount = 0;
  ErrorMemo.clear();
  CompileReportLines.clear();
  AssemblerFailureReason.clear();
  Front().ShowOutcome("", CompilerFront::Colour::Blue);
  Front().ShowProgramName(fs::path(CompilerFiles.SourcePath).filename().string());
  Front().ProcessEvents();
  asmlist.clear();

  LabelTable.assign(kLabelTableSize, std::string());
  DuplicateLabelLines.fill(0);
  DuplicateLabelFiles.fill(std::string());
  StatementWordLabels.clear();
  DuplicateLabelCount = 0;
  MacroTable.assign(kMacroTableSize, std::string());
  MacroReturnTypes.fill(255);
  InterruptsUsed = 0;
  ProgramEnablesInterrupts = 0;
  DataInProgram = 0;
  DataReadInProgram = 0;
  g_device_file_found = true;

  // A source that is one of its own build's files would be written over;
  // one that cannot be read is no build at all. Either leaves every file
  // as it is.
  std::string stop;
  const std::string taken = OutputThatIsTheSource();
  g_report_is_source = !taken.empty() && taken == CompilerFiles.ReportFilePath;
  if (!taken.empty()) {
    stop = "\tSource file " + CompilerFiles.SourcePath +
           " Cannot be compiled: its build writes a file of that name! Give it another extension.";
  }
  if (stop.empty() && ReadMainSource() == 0) stop = LoadErrorMessage;
  // Files of an earlier build must not pass for this build's (the editor
  // loads whatever HEX file it finds), whatever stops this one.
  if (stop.empty()) stop = RemoveEarlierBuildOutputs();
  if (stop.empty() && ExpandIncludes() == 0) stop = LoadErrorMessage;
  if (!stop.empty()) {
    ++ErrorCount;
    WorkLineLimit = 10;
    Front().SetGaugeMaximum(10);
    CompileFailed = 1;
    ErrorMemo.push_back(stop);
  } else {
    DefaultDevice = 1;
    WorkLineCount = static_cast<int>(workfile.size());
    DeviceInfo.DeviceFound = 0;
    LibraryRequestFlags.dv_32 = 0;
    LibraryRequestFlags.dv_32w = 0;
    RunPasses();
    ReportDuplicateLabels();
    if (!g_device_file_found && Cancelled == 0) {
      ++ErrorCount;
      ErrorMemo.push_back("\tUnrecognised JEX type. No description file for the device " +
                          DeviceInfo.DeviceName + "!");
    }
    if (ErrorCount == 0 && DeviceInfo.DeviceFound == 1 && Cancelled == 0) BuildOutput();
    if (ErrorCount == 0 && Cancelled == 0) WriteSummary();
  }

  if (Cancelled == 1) {
    ErrorMemo.clear();
    ErrorMemo.push_back("ERROR");
    ErrorMemo.push_back("\tCompilation Cancelled!");
    SaveReport();
    return 0;
  }
  if (ErrorCount > 0) {
    CompileFailed = 1;
    if (AssemblerFailed == 1) {
      Front().ShowOutcome("ASSEMBLER ERRORS", CompilerFront::Colour::Red);
      // The form readers know: the report stays right should it not be
      // rewritten with the assembler's lines (a full disk).
      ErrorMemo.insert(ErrorMemo.begin(), "ASSEMBLER ERRORS");
    } else {
      Front().ShowOutcome("THERE ARE ERRORS", CompilerFront::Colour::Red);
      ErrorMemo.insert(ErrorMemo.begin(), "ERROR");
    }
    Front().SetGaugeColour(CompilerFront::Colour::Red);
    Front().SetGaugeProgress(WorkLineLimit);
    SaveReport();
    ErrorMemo.clear();
    return 0;
  }
  const bool saved = SaveReport();
  ErrorMemo.clear();
  if (saved) return 1;
  // Without its report the build has failed (the editor would find no report,
  // or an old one): nothing of the success is shown.
  CompileFailed = 1;
  CompileReportLines = {"ERROR", CompileReportLines.back()};
  Front().ShowCodeSize("");
  Front().ShowVariables("");
  Front().ShowOutcome("THERE ARE ERRORS", CompilerFront::Colour::Red);
  Front().SetGaugeColour(CompilerFront::Colour::Red);
  return 0;
}
