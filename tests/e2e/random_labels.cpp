// Labels after ':' in a random program's lines (random_labels.h).
#include "tests/e2e/random_labels.h"

#include <cctype>
#include <random>
#include <regex>

namespace hunt {

namespace {

// Lines joined stay well inside the 250 characters a line is read to, with
// room for the written forms' blanks and comments.
constexpr std::size_t kLongestJoin = 180;

std::string Trimmed(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string::npos ? "" : line.substr(first);
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// A label of the program's own jumps alone on its line: a subroutine's
// (SBn), a BRANCH target (XJnKm) or the place after a BRANCH (XRn).
bool IsJumpLabel(const std::string& t) {
  static const std::regex label("(SB|XJ|XR)[0-9K]+:");
  return std::regex_match(t, label);
}

// An assignment to one of the program's own variables (their names begin
// with X; a handler's with H, and INTCON is the handler's too), a part or an
// element of one.
bool IsOwnAssignment(const std::string& t) {
  static const std::regex assignment("X[A-Z0-9]*(\\.[A-Z0-9]+)?(\\[[^\\]]*\\])? = .*");
  return std::regex_match(t, assignment);
}

bool IsJump(const std::string& t) { return StartsWith(t, "GOTO ") || StartsWith(t, "GOSUB "); }

// A statement a label may follow on its line, after ':'.
bool TakesALabelAfter(const std::string& t) {
  if (t.empty() || t.back() == '_') return false;
  return t == "END" || t == "RETURN" || IsJump(t) || IsOwnAssignment(t);
}

// A statement that may follow the label on that line.
bool FollowsALabel(const std::string& t) {
  if (t.empty() || t.back() == '_') return false;
  return t == "RETURN" || IsJump(t) || IsOwnAssignment(t);
}

bool IsCdataLine(const std::string& t) {
  static const std::regex cdata("XT[0-9]+: CDATA .*");
  return std::regex_match(t, cdata);
}

class Joiner {
 public:
  Joiner(const Program& p, uint64_t seed) : p_(p), rng_(seed) {}

  std::vector<std::string> Join(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    bool assembler = false;  // inside an ASM block
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string t = Trimmed(lines[i]);
      if (t == "ASM" || t == "ASM-") assembler = true;
      if (t == "ENDASM" || t == "ENDASM-") assembler = false;
      if (!assembler && !out.empty() && IsJumpLabel(t) && TakesALabelAfter(Trimmed(out.back())) && Chance(50) &&
          Fits(out.back(), t)) {
        out.back() += " : " + t;
        if (i + 1 < lines.size() && FollowsALabel(Trimmed(lines[i + 1])) && Chance(50) &&
            Fits(out.back(), Trimmed(lines[i + 1]))) {
          out.back() += " " + Trimmed(lines[++i]);
        }
        continue;
      }
      if (!out.empty() && IsCdataLine(t) && IsCdataLine(Trimmed(out.back())) && Chance(60) && Fits(out.back(), t)) {
        out.back() += " : " + t;
        continue;
      }
      // The plain table's statements (a polled program's table has a layout
      // of its own).
      if (p_.data_layout == 0 && !out.empty() && StartsWith(t, "DATA ") && StartsWith(out.back(), "DATA ") &&
          Chance(60)) {
        const std::string label = Chance(40) ? "XLD" + std::to_string(data_labels_++) + ": " : "";
        if (Fits(out.back(), label + t)) {
          out.back() += " : " + label + t;
          continue;
        }
      }
      out.push_back(lines[i]);
    }
    return out;
  }

 private:
  bool Chance(int percent) { return static_cast<int>(rng_() % 100) < percent; }
  static bool Fits(const std::string& line, const std::string& more) { return line.size() + more.size() + 3 <= kLongestJoin; }

  const Program& p_;
  std::mt19937_64 rng_;
  int data_labels_ = 0;
};

}  // namespace

void ChooseLabelJoins(Program& p, uint64_t seed, const Features& f) {
  // Two programs in three, the seed apart from the written forms'.
  p.label_joins = f.labels_after_colon && seed % 3 != 0 ? seed * 0x9E3779B97F4A7C15u + 5 : 0;
}

void JoinLabelLines(const Program& p, std::vector<std::string>& lines) {
  if (p.label_joins == 0) return;
  lines = Joiner(p, p.label_joins).Join(lines);
}

std::set<std::string> LabelFormsOf(const Program& p) {
  if (p.label_joins == 0) return {};
  Program plain = p;
  plain.label_joins = 0;
  if (Render(plain) == Render(p)) return {};
  return {"labels_after_colon"};
}

}  // namespace hunt
