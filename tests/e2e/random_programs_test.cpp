// Random programs against the reference model: a fixed-seed set on every
// core (one test per device, so that ctest runs them side by side), and the
// faults earlier hunts found, each as the small program the hunt shrank it
// to. The long hunt is the random_hunt program beside this binary (README).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/random_interrupts.h"
#include "tests/e2e/random_labels.h"
#include "tests/e2e/random_output.h"
#include "tests/e2e/random_program.h"
#include "tests/e2e/random_written.h"
#include "tests/e2e/random_values.h"

// The sanitizer build looks for memory faults, not wrong values: a few
// programs per device are enough there.
#if defined(__SANITIZE_ADDRESS__)
#define TWV_RANDOM_LIGHT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TWV_RANDOM_LIGHT 1
#endif
#endif

namespace {

#ifdef TWV_RANDOM_LIGHT
constexpr int kPrograms = 12;
#else
constexpr int kPrograms = 150;
#endif

// TWV_RANDOM_PROGRAMS overrides the number of programs per device.
int ProgramCount() {
  const char* text = std::getenv("TWV_RANDOM_PROGRAMS");
  return text && std::atoi(text) > 0 ? std::atoi(text) : kPrograms;
}

class RandomProgramTest : public ProgramTest, public ::testing::WithParamInterface<std::string> {};

std::string Source(const hunt::Program& p) {
  std::string text;
  for (const std::string& line : hunt::Render(p)) text += "    " + line + "\n";
  return text;
}

}  // namespace

// Every program computes what the model says, and over the set the
// variables land in every RAM bank of the device.
TEST_P(RandomProgramTest, AgreeWithTheModel) {
  const std::string device = GetParam();
  const hunt::Features features = hunt::SuiteFeatures();
  const int count = ProgramCount();
  int skipped = 0, failures = 0;
  std::set<int> banks;
  for (int i = 0; i < count && failures < 3; ++i) {
    const uint64_t seed = 1000 + static_cast<uint64_t>(i);
    const hunt::Program p = hunt::Generate(device, seed, features);
    ASSERT_TRUE(hunt::Valid(p, features)) << "seed " << seed << " made an invalid program:\n" << Source(p);
    const hunt::Verdict v = hunt::Check(*this, p);
    if (v.kind == hunt::Verdict::Kind::Skipped) {
      ++skipped;
      continue;
    }
    banks.insert(v.banks.begin(), v.banks.end());
    if (v.kind == hunt::Verdict::Kind::Disagree) {
      ++failures;
      const hunt::Program small = hunt::Shrink(*this, p, features, 150);
      const hunt::Verdict again = hunt::Check(*this, small);
      ADD_FAILURE() << device << " seed " << seed << " disagrees with the model (" << v.what
                    << "); shrunk:\n" << Source(small) << again.details;
    }
  }
  // 1QA01 has 25 bytes of RAM, 14 of them the compiler's own; 1QB02 and
  // RQN13 have 68 and 64, where a handler's copies of the work variables it
  // shares (15 to 20 bytes beside its output or library routines) outgrow
  // one program in seven. A short run (the sanitizer build's dozen) is
  // allowed a quarter: two large programs in twelve are chance, not a trend.
  const bool small_ram = device == "1QB02" || device == "RQN13";
  const int allowed = device == "1QA01" ? count / 2 : count >= 50 ? (small_ram ? count / 5 : count / 10) : count / 4;
  EXPECT_LE(skipped, allowed) << "programs too large for " << device;
  if (count >= 50) {
    const devices::DeviceModel* model = devices::FindDeviceModel(device);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(banks.size(), model->ram_banks.size()) << "the variables reached only some banks of " << device;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, RandomProgramTest, ::testing::ValuesIn(hunt::HuntDevices()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return "D" + info.param; });

namespace {

struct FormRow {
  std::string name;
  std::vector<std::string> devices;
  std::vector<std::string> texts;  // pieces of lines of the form, one of which it has (none: not checked)
  std::string needs = {};          // the form it builds on
};

// Each form comes only with its own switch (and the form it builds on), a
// program that has it is valid with the switch and refused without it (so
// that shrinking keeps to the forms asked for), and its source has the
// statements of the form.
void CheckFormsComeOnlyWithTheirSwitch(const std::vector<FormRow>& rows,
                                       std::set<std::string> (*forms_of)(const hunt::Program&)) {
  std::string none = "suite";  // the suite without any of them
  for (const FormRow& row : rows) none += "," + row.name + "=0";
  const hunt::Features without = hunt::ParseFeatures(none, hunt::SuiteFeatures(), nullptr);
  for (const FormRow& row : rows) {
    std::string error;
    // Without the row's own switch, and with it.
    const hunt::Features alone = row.needs.empty() ? without : hunt::ParseFeatures(row.needs + "=1", without, &error);
    const hunt::Features with = hunt::ParseFeatures(row.name + "=1", alone, &error);
    ASSERT_TRUE(error.empty()) << error;
    std::set<std::string> expected = {row.name};
    if (!row.needs.empty()) expected.insert(row.needs);
    for (const std::string& device : row.devices) {
      int found = 0;
      // 120 seeds, or more where the form is rare among them: the order in
      // which a compiler evaluates a call's arguments changes the programs
      // a seed makes, and with it how often a form comes.
      for (uint64_t seed = 1; seed <= 480 && (seed <= 120 || found <= 5); ++seed) {
        const hunt::Program p = hunt::Generate(device, seed, with);
        const std::set<std::string> forms = forms_of(p);
        EXPECT_TRUE(forms_of(hunt::Generate(device, seed, without)).empty()) << device << " seed " << seed;
        if (!forms.count(row.name)) {
          EXPECT_TRUE(std::includes(expected.begin(), expected.end(), forms.begin(), forms.end()))
              << device << " seed " << seed;
          continue;
        }
        ++found;
        EXPECT_EQ(forms, expected) << device << " seed " << seed;
        EXPECT_TRUE(hunt::Valid(p, with)) << row.name << " on " << device << " seed " << seed << ":\n" << Source(p);
        EXPECT_FALSE(hunt::Valid(p, alone)) << row.name << " on " << device << " seed " << seed;
        if (row.texts.empty()) continue;
        const std::string source = Source(p);
        EXPECT_TRUE(std::any_of(row.texts.begin(), row.texts.end(),
                                [&source](const std::string& t) { return source.find(t) != std::string::npos; }))
            << row.name << " seed " << seed << ":\n" << source;
      }
      EXPECT_GT(found, 5) << row.name << " on " << device;
    }
  }
}

}  // namespace

// The handlers' further forms.
TEST(RandomHandlerForms, EachComesOnlyWithItsSwitch) {
  CheckFormsComeOnlyWithTheirSwitch(
      {
          {"handler_asm_calls", {"1QB02", "1QC03", "1QD04"}, {"    call XI", "@ call XI", "    goto XI"}},
          {"handler_macros", {"1QB02", "1QC03", "1QD04"}, {" MACRO"}},
          {"handler_output", {"1QB02", "RQN13", "1QD04"}, {"  PRINT ", "  RSOUT ", "  HRSOUT ", "  SEROUT "}},
          {"handler_read", {"1QB02", "1QN15", "1QD04"}, {"    RESTORE"}},
          {"handler_print_only", {"1QB02", "1QD04"}, {"  PRINT AT HCNT", "  PRINT AT LCNT"}},
          {"polled_interrupts", {"1QB02", "1QD04"}, {"ON INTERRUPT GOTO"}},
          {"handler_intcon", {"1QC03", "1QD04"}, {"  INTCON = $", "  INTCON.7 = "}},
          {"handler_retfie", {"1QB02", "1QC03"}, {"  RETFIE"}},
          {"polled_data_tables", {"1QB02", "1QC03", "1QD04"}, {"XDL", "' the table goes on", "; more entries", "    \n"},
           "polled_interrupts"},
          {"polled_priorities", {"1QD04"}, {"  INTCON3.0 = 0"}, "polled_interrupts"},
          {"handler_retfie_fast", {"1QD04"}, {"  @ retfie 1", "    retfie 1"}},
          {"handler_last_bank", {"1QC03", "1QN15", "1QD04"}, {"  HLB = HLB + 1", "  LLB = LLB + 1"}},
      },
      hunt::HandlerFormsOf);
}

// A handler that ends with retfie 1 stands beside macros of every body, each
// calling a subroutine of the handler's, some of which it uses and some of
// which are only defined: its build must keep nothing all the same.
TEST(RandomHandlerForms, FastReturnHandlersStandBesideMacrosOfEveryBody) {
  const hunt::Features features = hunt::SuiteFeatures();
  int fast = 0, used = 0, unused = 0;
  for (uint64_t seed = 1; seed <= 1000; ++seed) {
    const hunt::Program p = hunt::Generate("1QD04", seed, features);
    if (p.handlers.size() != 1 || p.handlers[0].fast_return == 0) continue;
    ++fast;
    const std::string source = Source(p);
    for (const std::string body : {" MACRO\n      @ call XIHS", " MACRO\n      ASM\n        call XIHS",
                                   " MACRO\n      GOSUB XIHS"})
      EXPECT_NE(source.find(body), std::string::npos) << "seed " << seed << ":\n" << source;
    for (const hunt::HandlerCall& c : p.handlers[0].calls) ++(c.used ? used : unused);
  }
  EXPECT_GT(fast, 10);
  EXPECT_GT(used, 10);
  EXPECT_GT(unused, 10);
}

// The RAM's forms come only with their switches: variables declared SYSTEM
// (the handlers' among them), and the padding that fills the RAM to its
// last byte where the program is checked; a program that has one is valid
// with its switch and refused without it.
TEST(RandomRamForms, EachComesOnlyWithItsSwitch) {
  const hunt::Features without =
      hunt::ParseFeatures("suite,system_variables=0,fill_ram=0", hunt::SuiteFeatures(), nullptr);
  const hunt::Features systems = hunt::ParseFeatures("system_variables=1", without, nullptr);
  const hunt::Features fills = hunt::ParseFeatures("fill_ram=1", without, nullptr);
  for (const std::string device : {"1QP16", "1QB02", "1QC03", "1QD04"}) {
    int declared = 0, filled = 0, handlers = 0;
    for (uint64_t seed = 1; seed <= 80; ++seed) {
      const hunt::Program plain = hunt::Generate(device, seed, without);
      EXPECT_EQ(Source(plain).find(" SYSTEM"), std::string::npos) << device << " seed " << seed;
      EXPECT_FALSE(plain.fill_ram) << device << " seed " << seed;

      const hunt::Program p = hunt::Generate(device, seed, systems);
      const std::string source = Source(p);
      if (source.find(" SYSTEM") != std::string::npos) {
        ++declared;
        handlers += std::any_of(p.vars.begin(), p.vars.end(),
                                [](const hunt::Var& v) { return v.system && v.name[0] == 'H'; });
        EXPECT_TRUE(hunt::Valid(p, systems)) << device << " seed " << seed << ":\n" << source;
        EXPECT_FALSE(hunt::Valid(p, without)) << device << " seed " << seed;
      }
      const hunt::Program q = hunt::Generate(device, seed, fills);
      if (q.fill_ram) {
        ++filled;
        EXPECT_TRUE(hunt::Valid(q, fills)) << device << " seed " << seed;
        EXPECT_FALSE(hunt::Valid(q, without)) << device << " seed " << seed;
      }
    }
    EXPECT_GT(declared, 10) << device;
    EXPECT_GT(filled, 10) << device;
    if (device != "1QP16") {
      EXPECT_GT(handlers, 0) << device;
    }
  }
}

// The written form statement_word_colons comes only with its switch: a
// statement word alone on its line before ':' (REPEAT:, END:, NEXT: ...),
// ELSE: before the next statement, or a block's head before " :", which no
// other written form makes.
TEST(RandomWrittenForms, StatementWordColonsComeOnlyWithTheirSwitch) {
  const std::regex colon(R"(^[ \t]*(REPEAT|ELSE|ENDIF|WEND|NEXT|END|RETURN|RESTORE):[ \t]*([';].*)?$|^[ \t]*ELSE:|)"
                         R"(^[ \t]*(WHILE|IF)[ \t].*[ \t]:[ \t]*([';].*)?$)",
                         std::regex::icase);
  const hunt::Features without = hunt::ParseFeatures("suite,statement_word_colons=0", hunt::SuiteFeatures(), nullptr);
  const hunt::Features with = hunt::ParseFeatures("statement_word_colons=1", without, nullptr);
  auto has_form = [&colon](const hunt::Program& p) {
    bool ends_with_its_code = false;
    const std::vector<std::string> lines = hunt::RenderWritten(p, ends_with_its_code);
    return std::any_of(lines.begin(), lines.end(),
                       [&colon](const std::string& line) { return std::regex_search(line, colon); });
  };
  for (const std::string device : {"1QA01", "1QB02", "1QD04"}) {
    int found = 0;
    for (uint64_t seed = 1; seed <= 120; ++seed) {
      EXPECT_FALSE(has_form(hunt::Generate(device, seed, without))) << device << " seed " << seed;
      found += has_form(hunt::Generate(device, seed, with));
    }
    EXPECT_GT(found, 5) << device;
  }
}

// With `fill_ram` the padding is declared at random places among the other
// declarations (before the arrays, between them, after them) and after
// everything, and each byte keeps its place when more are added: a program
// with one byte more is the same program with that byte added.
TEST(RandomRamForms, PaddingComesAmongTheDeclarations) {
  const hunt::Features fills = hunt::ParseFeatures("suite,fill_ram=1", hunt::SuiteFeatures(), nullptr);
  auto padded = [](hunt::Program p, int bytes) {
    for (int k = 0; k < bytes; ++k) {
      hunt::Var v;
      v.name = "XQ" + std::to_string(k);
      v.role = hunt::Role::Pad;
      p.vars.push_back(v);
    }
    return hunt::Render(p);
  };
  // Each padding line with the line of the program's own that stands
  // before it ("" for the DEVICE line).
  auto places = [](const std::vector<std::string>& lines) {
    std::map<std::string, std::string> after;
    std::string own = "";
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (lines[i].rfind("DIM XQ", 0) == 0) {
        after[lines[i]] = own;
      } else {
        own = lines[i];
      }
    }
    return after;
  };
  int before_arrays = 0, after_everything = 0;
  for (const std::string device : {"1QP16", "1QB02", "1QC03", "1QD04"}) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
      const hunt::Program q = hunt::Generate(device, seed, fills);
      if (!q.fill_ram) continue;
      const std::vector<std::string> few = padded(q, 4), many = padded(q, 40);
      const std::map<std::string, std::string> few_places = places(few), many_places = places(many);
      ASSERT_EQ(few_places.size(), 4u) << device << " seed " << seed;
      for (const auto& [line, own] : few_places) {
        const std::string& own_in_many = many_places.at(line);
        // More bytes may stand between, never another line of the program.
        EXPECT_EQ(own_in_many, own) << device << " seed " << seed << ": " << line;
      }
      const auto first_array = std::find_if(many.begin(), many.end(), [](const std::string& line) {
        return line.rfind("DIM ", 0) == 0 && line.find('[') != std::string::npos;
      });
      before_arrays += static_cast<int>(std::count_if(many.begin(), first_array, [](const std::string& line) {
        return line.rfind("DIM XQ", 0) == 0;
      }));
      after_everything += many.back().rfind("DIM XQ", 0) == 0 ? 1 : 0;
    }
  }
  EXPECT_GT(before_arrays, 10);
  EXPECT_GT(after_everything, 3);
}

// The forms of constants: relations with constants wider than a word, word
// operators of constants and functions of constant expressions, and CDATA
// items that are constant expressions; negative constants as LOOKUPL and
// LOOKDOWNL entries and search values, and beside functions.
TEST(RandomConstantForms, EachComesOnlyWithItsSwitch) {
  CheckFormsComeOnlyWithTheirSwitch(
      {
          {"wide_constant_relations", {"1QP16", "1QB02", "1QD04"}, {}},
          {"constant_word_operators", {"1QB02", "1QC03", "1QD04"}, {" MIN ", " MAX ", " REV ", " DIG "}},
          {"cdata_constant_expressions", {"1QC03", "1QD04"}, {": CDATA "}},
          {"signed_constant_relations",
           {"1QP16", "1QB02", "1QD04"},
           {"XK", "= -", "> -", "< -", "= ~", "> ~", "< ~", "IF -", "IF ~", "AND -", "AND ~", "OR -", "OR ~"}},
          {"named_constant_items", {"1QB02", "1QC03", "1QD04"}, {"SYMBOL XK", " CON (", "DIM XK"}},
          {"eeprom_writes", {"1QB02", "1QN15", "1QD04"}, {"EDATA ", "EWRITE "}},
          {"code_writes", {"1QC03", "1QD04"}, {"CWRITE "}},
          {"named_constant_output", {"1QA01", "1QC03", "1QD04"}, {"SYMBOL XK", " CON (", "DIM XK"}},
          {"wide_dig", {"1QP16", "1QB02", "1QD04"}, {"DIG "}},
          {"signed_table_entries", {"1QP16", "1QB02", "1QD04"}, {", -", ", ~", "[-", "[~", "XK", "L -", "L ~"}},
          {"function_constant_relations",
           {"1QP16", "1QB02", "1QD04"},
           {"= -", "> -", "< -", "= ~", "> ~", "< ~", "IF -", "IF ~", "AND -", "AND ~", "OR -", "OR ~", "XK"}},
      },
      hunt::ConstantFormsOf);
}

// A lone MIN, MAX, REV or DIG use as the value of a statement, and the
// statements that take values (EWRITE, CWRITE, STR, the delays, SOUND),
// come only with their switch; so do the timed delays of a negative count,
// and function words and elements among the items of EWRITE and CWRITE,
// which come with those statements; and the statements of the value forms
// (a signed FOR start, POKE and PEEK, BUTTON and CURSOR, SHIFTOUT, SHIFTIN
// and OWOUT, SERVO and PULSOUT), and OREAD among the functions.
TEST(RandomValueForms, EachComesOnlyWithItsSwitch) {
  CheckFormsComeOnlyWithTheirSwitch(
      {
          {"word_operator_values",
           {"1QP16", "1QB02", "1QC03", "1QD04"},
           {"EWRITE ", "CWRITE ", "STR ", "PAUSE", "DELAY", "SOUND ", "BRANCH", "FOR ", "RESTORE ", "READ "}},
          {"signed_delay_counts", {"1QP16", "1QB02", "1QC03", "1QD04"}, {"PAUSEUS ", "DELAYUS "}},
          {"memory_write_functions", {"1QB02", "1QC03", "1QD04"}, {"EWRITE ", "CWRITE "}, "word_operator_values"},
          {"signed_for_starts", {"1QP16", "1QB02", "1QD04"}, {"FOR "}},
          {"signed_name_operands", {"1QP16", "1QC03", "1QD04"}, {"POKE ", "PEEK ", "BUTTON ", "CURSOR "}},
          {"shift_values", {"1QP16", "1QB02", "1QD04"}, {"SHIFTOUT ", "SHIFTIN ", "OWOUT "}},
          {"timed_pulses", {"1QP16", "1QC03", "1QD04"}, {"SERVO ", "PULSOUT "}},
          {"pin_functions", {"1QP16", "1QC03", "1QD04"}, {"OREAD PORTA.3, 0"}},
      },
      hunt::ValueFormsOf);
}

// Labels after ':' (GOTO and GOSUB targets), and CDATA and DATA tables
// joined by ':'.
TEST(RandomLabelForms, EachComesOnlyWithItsSwitch) {
  CheckFormsComeOnlyWithTheirSwitch(
      {
          {"labels_after_colon",
           {"1QP16", "1QC03", "1QD04"},
           {" : SB", " : XJ", " : XR", " : XT", " : DATA ", ": XLD"}},
      },
      hunt::LabelFormsOf);
}

// ---------------------------------------------------------------------------
// Faults the hunt found, each as the program it shrank to, on the devices
// where it showed, with the values the model gives. A row with a gap is a
// fault still open: it runs, and the test is skipped with the list.

namespace {

struct FoundRow {
  std::string name;
  std::vector<std::string> devices;
  std::vector<std::string> body;  // after the DEVICE line
  std::vector<std::pair<std::string, long>> expected;
  std::string gap;
};

const std::vector<FoundRow> kFound = {
    // The compiler's work variables fill bank 0 (24 bytes), and the GOSUB
    // return stack pointer S@STP, which go@sub and end@sub address without
    // a bank, was placed at bank 1's first byte.
    {"GOSUB once the work variables fill bank 0",
     {"1QP16"},
     {"DIM XB0 AS BYTE", "DIM XA0[6] AS BYTE", "DIM XF1 AS BIT", "XB0 = 0", "XA0[3] = 0", "XF1 = 0",
      "IF 1 = 1 // (XF1 */ 1) OR XA0[3] >= 1 ** XB0 THEN", "ENDIF", "GOSUB SB0", "XB0 = 7", "END", "SB0:",
      "  RETURN"},
     {{"XB0", 7}, {"XF1", 0}},
     ""},
    // An array that runs over a bank gap, assigned a byte joined with a bit.
    {"byte | bit into an array element past a bank gap",
     {"1QP16"},
     {"DIM XF0 AS BIT", "DIM XI0 AS BYTE", "DIM XB0 AS BYTE", "DIM XP0[34]", "DIM XA0[6] AS BYTE", "XI0 = 5",
      "XF0 = 1", "XA0[XI0] = XI0 | XF0", "END"},
     {{"XA0#5", 5}},
     ""},
    // The quotient of 1 by an element holding 0 (65535, cut to 255 for the
    // element) was stored as 0 when the variables were spread this way; the
    // REPEAT then ended a pass early.
    {"1 / an array element of 0, into an element by a variable index",
     {"1QN15"},
     {"DIM XB2 AS BYTE",
"DIM XC1 AS BYTE",
"DIM XP3[18] AS BYTE",
"DIM XP0[103] AS BYTE",
"DIM XP2[12] AS BYTE",
"DIM XF0 AS BIT",
"DIM XD0 AS WORD",
"DIM XB0 AS BYTE",
"DIM XW1 AS WORD",
"DIM XW0 AS WORD",
"DIM XD1 AS WORD",
"DIM XB1 AS BYTE",
"DIM XI0 AS BYTE",
"DIM XA0[7] AS BYTE",
"XB2 = 0",
"XC1 = 0",
"XF0 = 0",
"XD0 = 0",
"XB0 = 0",
"XW1 = 0",
"XW0 = 0",
"XD1 = 0",
"XB1 = 0",
"XI0 = 0",
"XA0[0] = 0",
"XA0[1] = 0",
"XA0[2] = 0",
"XA0[3] = 0",
"XA0[4] = 0",
"XA0[5] = 0",
"XA0[6] = 0",
"IF XA0[6] // 1 > 1 // XB1 THEN",
"ENDIF",
"XW1 = 1 ** (1 << (1 + (1 + XB2)) & 1)",
"IF XA0[XI0] < 1 THEN",
"  XA0[XI0] = 1 / XA0[0]",
"ENDIF",
"XC1 = 0",
"REPEAT",
"  XC1 = XC1 + 1",
"UNTIL XC1 >= 2 OR 1 > XA0[0]",
"END",
"SB0:",
"  RETURN"
},
     {{"XA0#0", 255}, {"XC1", 2}},
     ""},
    // The MIN and MAX routines take a byte-array element as second operand
    // in W; the 16-bit core's copy into PP1 does not pass through W.
    {"a constant or a bit MIN or MAX a byte-array element", {"1QA01", "1QP16", "1QB02", "1QN15", "1QC03", "RQN13", "1QD04"},
     {"DIM XB0 AS BYTE", "DIM XB1 AS BYTE", "DIM XW0 AS WORD", "DIM XW1 AS WORD", "DIM XF0 AS BIT", "DIM XI0 AS BYTE",
      "DIM XA0[6] AS BYTE", "XA0[0] = 200", "XA0[4] = 0", "XF0 = 1", "XI0 = 4", "XB0 = 1 MAX XA0[0]",
      "XW0 = 300 MIN XA0[0]", "XB1 = XF0 MAX XA0[0]", "XW1 = XF0 MIN XA0[XI0]", "END"},
     {{"XB0", 200}, {"XW0", 200}, {"XB1", 200}, {"XW1", 0}},
     ""},
    // A work variable that only pass 4 declared (the far array's element
    // routine, once the layout had moved the array past its bank) had no
    // byte of its own and shared one with an expression temporary.
    {"a work variable declared only in the last pass",
     {"1QN15"},
     {"DIM XC1 AS BYTE", "DIM XF0 AS BIT", "DIM XI0 AS BYTE", "DIM XD0 AS WORD", "DIM XB1 AS BYTE",
      "DIM XP0[140] AS BYTE", "DIM XW0 AS WORD", "DIM XA0[6] AS BYTE", "DIM XB2 AS BYTE", "XI0 = 0", "XD0 = 0",
      "XA0[0] = 0", "XA0[5] = 0", "XB2 = 1 + 1 & XA0[0]", "IF 1 = 1 OR 1 - XI0 <= 1 THEN", "ENDIF",
      "XA0[5] = 1 // (XA0[XI0] * -XI0 | -XD0 / 1)", "END"},
     {{"XA0#5", 1}, {"XB2", 1}},
     ""},
    // */ into PP0 (the operand MIN and MAX take there) wrote the low byte
    // before reading the high byte from the same place.
    {"MAX with a */ product as second operand",
     {"1QA01", "1QP16", "1QB02", "1QN15", "1QC03", "RQN13", "1QD04"},
     {"DIM XW0 AS WORD", "DIM XW1 AS WORD", "DIM XB0 AS BYTE", "DIM XC0 AS BYTE", "DIM XF0 AS BIT",
      "DIM XA0[2] AS BYTE", "XB0 = 0", "XC0 = 4", "XF0 = 1", "XA0[0] = 200", "XW0 = XB0 MAX 205 */ XC0",
      "XW1 = XF0 MAX XA0[0] */ 52", "END"},
     {{"XW0", 3}, {"XW1", 40}},
     ""},
    // With the GOSUB stack pointer placed first in bank 0, a work variable
    // of the divide routine went past the bank and was read as another.
    {"GOSUB's stack bytes beside the divide routine's work variables",
     {"1QP16"},
     {"DIM XA1[5] AS BYTE", "DIM XC1 AS BYTE", "DIM XW0 AS WORD", "DIM XP3[3] AS BYTE", "DIM XA0[6] AS BYTE",
      "DIM XF0 AS BIT", "DIM XI0 AS BYTE", "DIM XC0 AS BYTE", "XA0[0] = 0", "XF0 = 0", "XI0 = 0", "XC0 = 0",
      "XA0[XI0] = 1 MAX 1", "GOSUB SB1", "IF 1 <= 1 OR 1 < 1 THEN", "ENDIF", "XF0 = (1 MAX 1) + (XA0[XI0] | 1)",
      "XI0 = XC0 // 5", "END", "SB0:", "  RETURN", "SB1:", "  RETURN"},
     {{"XA0#0", 1}, {"XF0", 0}, {"XI0", 0}},
     ""},
    // Bank 0 (24 bytes) full of temporaries: the multiply routine's operand
    // PP3 went to bank 1, where the routine, addressing it without a bank,
    // does not look.
    {"the library's work variables when temporaries fill bank 0",
     {"1QP16"},
     {"DIM XB0 AS BYTE", "DIM XB1 AS BYTE", "DIM XC0 AS BYTE", "XB0 = 0", "XB1 = 0", "XC0 = 0",
      "IF 1 <= 1 OR (1 MAX 1) | 1 = 1 >> XB1 AND 1 >= 1 THEN", "ENDIF", "XB0 = 1 + 1 * (1 >> XC0)", "END"},
     {{"XB0", 2}},
     ""},
    // A word whose bytes lie in two banks (the low byte at the end of bank
    // 0, the high byte at the start of bank 1; temporaries too, now that
    // they may lie past bank 0) took -byte with Incfsz on the low byte and a
    // plain Decf on the high byte in the low byte's bank: the high byte
    // stayed 0. Each program below shrank to one such negation.
    {"-byte | -byte as a ** operand",
     {"1QP16"},
     {"DIM XA0[3] AS BYTE", "DIM XA1[8] AS BYTE", "DIM XW0 AS WORD", "DIM XC1 AS BYTE", "DIM XI0 AS BYTE", "XA0[0] = 0", "XA0[1] = 0", "XA0[2] = 0", "XA1[0] = 0", "XA1[1] = 0", "XA1[2] = 94", "XA1[3] = 0", "XA1[4] = 0", "XA1[5] = 0", "XA1[6] = 0", "XA1[7] = 0", "XW0 = 0", "XC1 = 0", "XI0 = 2", "IF 1 >= 1 OR 1 >= 1 AND 1 < 1 | (1 - XA0[0]) THEN", "ELSE", "  XW0 = 1 MIN 1", "ENDIF", "XA1[4] = XA1[XI0] ** (-XC1 | -XI0)", "END", "SB0:", "  RETURN", "SB1:", "  RETURN"},
     {{"XA1#4", 93}},
     ""},
    {"~byte / 1 & -byte into a word",
     {"1QP16"},
     {"DIM XA0[2] AS BYTE", "DIM XW0 AS WORD", "DIM XD0 AS WORD", "DIM XI0 AS BYTE", "DIM XC1 AS BYTE", "XA0[0] = 0", "XA0[1] = 0", "XW0 = 0", "XD0 = 0", "XI0 = 0", "XC1 = 0", "IF 1 <> 1 OR 1 <> 0 THEN", "  XC1 = 0", "  WHILE XC1 < 3", "    XA0[1] = 1 */ XD0", "    XC1 = XC1 + 1", "  WEND", "ENDIF", "XW0 = (1 MIN 1) + ~XI0 / 1 & -XC1", "END"},
     {{"XW0", 65534}},
     ""},
    {"// by -byte into an element, in a GOSUB",
     {"1QP16"},
     {"DIM XC0 AS BYTE", "DIM XA0[3] AS BYTE", "DIM XB0 AS BYTE", "DIM XI0 AS BYTE", "XC0 = 0", "XA0[0] = 0", "XA0[1] = 0", "XA0[2] = 0", "XB0 = 0", "XI0 = 0", "XB0 = 1 + 1 ** (1 */ XC0)", "GOSUB SB1", "END", "SB0:", "  RETURN", "SB1:", "  XB0 = 152", "  XA0[XI0] = (XB0 MAX 0) // -XB0", "  RETURN"},
     {{"XA0#0", 152}},
     ""},
    {"byte MIN -byte into an element",
     {"1QP16"},
     {"DIM XI0 AS BYTE", "DIM XC0 AS BYTE", "DIM XP2[2] AS BYTE", "DIM XB0 AS BYTE", "DIM XC1 AS BYTE", "DIM XB1 AS BYTE", "DIM XA0[6] AS BYTE", "DIM XW0 AS WORD", "DIM XA1[5] AS BYTE", "XI0 = 0", "XC0 = 0", "XB0 = 208", "XC1 = 0", "XB1 = 56", "XA0[0] = 0", "XA0[1] = 0", "XA0[2] = 0", "XA0[3] = 0", "XA0[4] = 0", "XA0[5] = 0", "XW0 = 0", "XA1[0] = 0", "XA1[1] = 0", "XA1[2] = 0", "XA1[3] = 0", "XA1[4] = 0", "XC1 = 0", "WHILE XC1 < 3 AND 1 >= 1", "  XW0 = (1 << (1 >> XB0)) | 1", "  XC1 = XC1 + 1", "WEND", "XA1[XI0] = (XB1 MIN -XB0) + XC1 * XA1[0]", "END", "SB0:", "  XA0[XI0] = 1", "  RETURN"},
     {{"XA1#0", 56}},
     ""},
    {"word = -byte after a ** chain",
     {"1QP16"},
     {"DIM XD0 AS WORD", "DIM XC0 AS BYTE", "DIM XW0 AS WORD", "DIM XA0[2] AS BYTE", "DIM XB0 AS BYTE", "DIM XI0 AS BYTE", "XD0 = 0", "XC0 = 0", "XW0 = 0", "XA0[0] = 0", "XA0[1] = 0", "XB0 = 0", "XI0 = 1", "XW0 = XA0[XI0] ^ 1 ** -XB0 ** 1", "XW0 = -XI0", "END"},
     {{"XW0", 65535}},
     ""},
    {"word = -byte after a FOR loop",
     {"1QP16"},
     {"DIM XW1 AS WORD", "DIM XB1 AS BYTE", "DIM XA1[5] AS BYTE", "DIM XC0 AS BYTE", "DIM XD1 AS WORD", "XW1 = 0", "XB1 = 0", "XA1[0] = 0", "XA1[1] = 0", "XA1[2] = 0", "XA1[3] = 0", "XA1[4] = 0", "XC0 = 0", "XD1 = 0", "FOR XC0 = 1 TO 0 STEP 2", "  IF 1 > 1 AND 1 > 1 THEN", "  ELSE", "    XW1 = 1 ^ (1 + XD1) + 1", "    XB1 = 1 MAX 1", "  ENDIF", "NEXT", "IF 1 & XA1[0] <= XW1 * 1 THEN", "  XW1 = -XC0", "ENDIF", "END"},
     {{"XW1", 65535}},
     ""},
    {"word = -byte in a GOSUB",
     {"1QP16"},
     {"DIM XF2 AS BIT", "DIM XP0[1] AS BYTE", "DIM XW0 AS WORD", "DIM XP2[10] AS BYTE", "DIM XP1[9] AS BYTE", "DIM XC1 AS BYTE", "DIM XA0[3] AS BYTE", "DIM XB0 AS BYTE", "DIM XC0 AS BYTE", "DIM XP4[1] AS BYTE", "DIM XW1 AS WORD", "DIM XD1 AS WORD", "DIM XI0 AS BYTE", "XF2 = 0", "XW0 = 0", "XC1 = 0", "XA0[0] = 0", "XA0[1] = 0", "XA0[2] = 0", "XB0 = 0", "XC0 = 0", "XW1 = 0", "XD1 = 0", "XI0 = 2", "GOSUB SB0", "XF2 = (1 | XW0) */ (1 / XD1)", "XB0 = (1 MAX 1) ^ 0", "END", "SB0:", "  XW1 = -XI0", "  RETURN"},
     {{"XW1", 65534}},
     ""},
    {"a condition with -byte after |",
     {"1QP16"},
     {"DIM XP0[10] AS BYTE", "DIM XF0 AS BIT", "DIM XD1 AS WORD", "DIM XA0[3] AS BYTE", "DIM XC0 AS BYTE", "DIM XD0 AS WORD", "DIM XB0 AS BYTE", "DIM XA1[5] AS BYTE", "DIM XI0 AS BYTE", "XF0 = 0", "XD1 = 0", "XA0[0] = 0", "XA0[1] = 0", "XA0[2] = 0", "XC0 = 0", "XD0 = 0", "XB0 = 160", "XA1[0] = 0", "XA1[1] = 0", "XA1[2] = 0", "XA1[3] = 0", "XA1[4] = 0", "XI0 = 0", "XF0 = 1 / (1 << XD1) + 1", "IF XB0 - 1 < XA0[XI0] | -XB0 THEN", "  XA0[1] = 1", "ENDIF", "XA1[XI0] = XD1 * XA1[2]", "XB0 = 1 MIN 1", "END"},
     {{"XA0#1", 1}},
     ""},
    // A word expression into a bit on the 16-bit core: the result's low
    // byte lies in the access bank, so testing it selected no bank, and the
    // bit past the access bank was set in whatever bank the word's high
    // byte had left selected.
    {"0 - word into a bit, the word in bank 1",
     {"1QD04"},
     {"DIM XP3[165] AS BYTE", "DIM XF2 AS BIT", "DIM XP5[137] AS BYTE", "DIM XF0 AS BIT", "DIM XW2 AS WORD", "XF2 = 0", "XF0 = 0", "XW2 = 1", "XF0 = 0 - XW2 + 0", "END", "SB0:", "  RETURN"},
     {{"XF0", 1}, {"XF2", 0}},
     ""},
    {"word & 1 | 0 into a bit, the word in bank 1",
     {"1QD04"},
     {"DIM XB0 AS BYTE", "DIM XC1 AS BYTE", "DIM XP10[23] AS BYTE", "DIM XP6[83] AS BYTE", "DIM XF1 AS BIT", "DIM XP0[256] AS BYTE", "DIM XC0 AS BYTE", "DIM XF2 AS BIT", "DIM XW0 AS WORD", "XB0 = 0", "XC1 = 0", "XF1 = 0", "XC0 = 0", "XF2 = 0", "XW0 = 0", "XF2 = 1", "XF2 = XW0 & 1 | 0", "END", "SB0:", "  XF1 = (1 MIN 1) + (-XC0 - (1 MAX 1) // 1)", "  RETURN"},
     {{"XF2", 0}, {"XF1", 0}},
     ""},
    // A word across banks 1 and 2 assigned bit - byte in an ELSE.
    {"bit - byte into a word across banks 1 and 2, then an element",
     {"1QC03"},
     {"DIM XC0 AS BYTE", "DIM XP2[123] AS BYTE", "DIM XD1 AS WORD", "DIM XP1[22] AS BYTE", "DIM XW0 AS WORD", "DIM XI0 AS BYTE", "DIM XF0 AS BIT", "DIM XA0[5] AS BYTE", "XC0 = 0", "XD1 = 0", "XW0 = 0", "XI0 = 0", "XF0 = 0", "XA0[0] = 0", "XA0[1] = 0", "XA0[2] = 0", "XA0[3] = 0", "XA0[4] = 0", "XC0 = 0", "REPEAT", "  XC0 = XC0 + 1", "UNTIL XC0 >= 3", "IF 1 > 1 OR 1 > 1 AND 1 ^ XF0 <= (1 MAX 1) */ ~XC0 THEN", "ELSE", "  XW0 = XF0 - XC0", "ENDIF", "XW0 = 1", "XA0[XI0] = 1 + (1 + (1 << 1 - XI0))", "END"},
     {{"XW0", 1}, {"XC0", 3}, {"XA0#0", 4}},
     ""},
    // The generators' same-variable test looked up a W destination's name
    // ("NONE") as a variable: a shift, or a bit joined with a word by ^,
    // compiled into W for a function or a named operator failed the build.
    {"a shift or bit ^ word into W for DCD and REV",
     {"1QA01", "1QP16", "1QB02", "1QN15", "1QC03", "RQN13", "1QD04"},
     {"DIM XW1 AS WORD", "DIM XF0 AS BIT", "DIM XB0 AS BYTE", "DIM XB1 AS BYTE", "DIM XB2 AS BYTE", "XW1 = 3",
      "XF0 = 1", "XB0 = DCD XW1 << 1", "XB1 = DCD XF0 ^ XW1", "XB2 = 6 REV XW1 << 1", "END"},
     {{"XB0", 64}, {"XB1", 4}, {"XB2", 24}},
     ""},
    // A byte moved into a wider variable cleared the upper bytes first, so a
    // byte of the variable itself was read after it had become 0.
    {"a word assigned its own high byte",
     {"1QA01", "1QP16", "1QB02", "1QN15", "1QC03", "RQN13", "1QD04"},
     {"DIM XW0 AS WORD", "DIM XW1 AS WORD", "SYMBOL XV1 = XW0.BYTE1", "XW0 = 64251", "XW1 = 4660", "XW0 = XV1",
      "XW1 = XW1.HIGHBYTE", "END"},
     {{"XW0", 250}, {"XW1", 18}},
     ""},
    {"a LONG assigned its own upper byte or word",
     {"1QB02", "1QN15", "1QC03", "RQN13", "1QD04"},
     {"DIM XL0 AS LONG", "DIM XL1 AS LONG", "DIM XL2 AS LONG", "DIM XV1 AS XL1.BYTE1", "XL0 = 1193046",
      "XL1 = 1193046", "XL2 = 1193046", "XL0 = XL0.HIGHBYTE", "XL1 = XV1", "XL2 = XL2.HIGHWORD", "END"},
     {{"XL0", 18}, {"XL1", 52}, {"XL2", 4660}},
     ""},
    // DIG value, digit: the value waits in PP0 while the digit number is
    // computed, and the multiply and shift routines work in PP0.
    {"DIG with an expression as the digit number",
     {"1QA01", "1QP16", "1QB02", "1QN15", "1QC03", "RQN13", "1QD04"},
     {"DIM XA0[3] AS BYTE", "DIM XW0 AS WORD", "DIM XW1 AS WORD", "DIM XB0 AS BYTE", "XA0[2] = 7", "XW1 = 3",
      "XW0 = DIG 1, XA0[2] ** 1", "XB0 = DIG 1234, XW1 << 0", "END"},
     {{"XW0", 1}, {"XB0", 1}},
     ""},
    // An element assigned elem DIG n or elem REV n: the element was read as
    // a plain operand and the operator word after it ignored.
    {"an element assigned an element's DIG or REV",
     {"1QA01", "1QP16", "1QB02", "1QN15", "1QC03", "RQN13", "1QD04"},
     {"DIM XA0[4] AS BYTE", "DIM XA1[4] AS BYTE", "DIM XI0 AS BYTE", "XA1[0] = 128", "XA1[2] = 6", "XI0 = 2",
      "XA0[1] = XA1[0] DIG 1", "XA0[XI0] = XA1[XI0] REV 3", "XA0[3] = XA1[2] DIG 0", "END"},
     {{"XA0#1", 2}, {"XA0#2", 3}, {"XA0#3", 6}},
     ""},
    // MIDBYTE of an alias named the alias's own "H" entry, whose address is
    // the one it had when declared: the DATA table's pointer, placed before
    // the variables, moved them.
    {"the MIDBYTE of a LONG's alias after DATA",
     {"1QB02", "1QN15", "1QC03", "RQN13", "1QD04"},
     {"DIM XL0 AS LONG", "DIM XV0 AS XL0", "DIM XB0 AS BYTE", "XL0 = 0", "DATA 1, 2", "XV0.MIDBYTE = 1",
      "XB0 = XV0.MIDBYTE + 1", "END"},
     {{"XL0", 256}, {"XB0", 2}},
     ""},
    // A constant (or word) times a bit into a word tests the bit once for
    // each byte: with the bit in the word's own low byte the second test
    // read the byte the first had already written.
    {"a word assigned a constant times a bit of itself",
     {"1QA01", "1QP16", "1QB02", "1QN15", "1QC03", "RQN13", "1QD04"},
     {"DIM XW0 AS WORD", "DIM XW1 AS WORD", "XW0 = 43", "XW1 = 770", "XW0 = 32768 * XW0.1", "XW1 = XW1.1 * 300",
      "END"},
     {{"XW0", 32768}, {"XW1", 300}},
     ""},
    // SIN's signed byte widened into a temporary whose high byte lay in
    // another bank: the bank selection for the high byte stood between the
    // skip on the sign and the decrement it should skip.
    {"a relation with SIN when the temporary's bytes lie in two banks",
     {"1QP16"},
     {"DIM XF0 AS BIT", "DIM XC0 AS BYTE", "DIM XI0 AS BYTE", "DIM XA0[4] AS BYTE", "DIM XW0 AS WORD", "XF0 = 0",
      "XC0 = 0", "XI0 = 0", "XA0[0] = 0", "XA0[1] = 0", "XA0[2] = 0", "XA0[3] = 0", "XW0 = 0", "BRANCH 1, [XJ0K0]",
      "GOTO XR0", "XJ0K0:", "  XW0 = XA0[XI0] * -XF0", "  GOTO XR0", "XR0:", "XC0 = 0", "REPEAT",
      "  XA0[2] = 1 / (1 + (1 | XA0[1]))", "  XC0 = XC0 + 1", "UNTIL XC0 >= 3 OR 564 > SIN 1", "END", "SB0:",
      "  RETURN", "SB1:", "  RETURN"},
     {{"XC0", 1}, {"XA0#2", 0}},
     ""},
    // A word part of a LONG assigned a value of the word part one byte
    // beside it (or of the whole LONG): the copy, the complement, the
    // negation and the operators wrote a byte they had still to read.
    {"a LONG's word part assigned a value of the word part beside it",
     {"1QB02", "1QN15", "1QC03", "RQN13", "1QD04"},
     {"DIM XL0 AS LONG", "DIM XL1 AS LONG", "DIM XL2 AS LONG", "DIM XL3 AS LONG", "DIM XL4 AS LONG",
      "DIM XL5 AS LONG", "DIM XL6 AS LONG", "DIM XL7 AS LONG", "DIM XL8 AS LONG", "XL0 = 0", "XL0.WORD1 = ~XL0",
      "XL1 = $123456", "XL1.WORD1 = -XL1", "XL2 = $123456", "XL2.WORD0 = XL2.WORD1", "XL3 = $123456",
      "XL3.WORD0 = ~XL3.WORD1", "XL4 = $123456", "XL4.WORD0 = -XL4.WORD1", "XL5 = $123456",
      "XL5.WORD1 = XL5.WORD0 + 1", "XL6 = $123456", "XL6.WORD1 = XL6.WORD0 * 2", "XL7 = $123456",
      "XL7.WORD0 = XL7.WORD1 - 1", "XL8 = $123456", "XL8.WORD1 = XL8.WORD0 & $FF0F", "END"},
     {{"XL0", 0xFFFF00},
      {"XL1", 0xCBAA56},
      {"XL2", 0x121234},
      {"XL3", 0x12EDCB},
      {"XL4", 0x12EDCC},
      {"XL5", 0x345756},
      {"XL6", 0x68AC56},
      {"XL7", 0x121233},
      {"XL8", 0x340656}},
     ""},
    // An element whose index is computed: after MIN the index's ABS
    // routine overwrote the first operand waiting in PP0; before REV a
    // table in the index hid the word from the assignment.
    {"an element with a computed index after MIN and before REV",
     {"1QA01", "1QP16", "1QB02", "1QN15", "1QC03", "RQN13", "1QD04"},
     {"DIM XW0 AS WORD", "DIM XB0 AS BYTE", "DIM XA0[4] AS BYTE", "XA0[1] = 11", "XA0[3] = 13",
      "XW0 = 5 MIN XA0[ABS 1]", "XB0 = XA0[LOOKUP 1, [0, 3]] REV 3", "END"},
     {{"XW0", 5}, {"XB0", 5}},
     ""},
    // READ into an element whose index calls MIN: the byte read waited in
    // PP0, where MIN puts its first operand.
    {"READ into an element whose index calls MIN",
     {"1QB02", "1QN15", "1QC03", "RQN13", "1QD04"},
     {"DIM XA0[4] AS BYTE", "XA0[1] = 0", "DATA 7, 8", "READ XA0[1 MIN 1]", "END"},
     {{"XA0#1", 7}},
     ""},
    // Two tables going on over the next line, which starts with quoted
    // text holding ':': the first pass, which reads no statement, took
    // each such line for a label and refused the second as a duplicate.
    {"lists going on over lines that start with a quoted ':'",
     {"1QB02", "1QN15", "1QC03", "RQN13", "1QD04"},
     {"DIM XW0 AS WORD", "DIM XF0 AS BIT", "XW0 = LOOKUPL 4, [71, 5_", "    \":oD\", 9]",
      "LOOKUPL 1, [71, 5_", "\":\", 9], XF0", "END"},
     {{"XW0", 'D'}, {"XF0", 1}},
     ""},
    // A program whose comment names interrupt lines runs with them firing.
    // The low-priority handler follows the high-priority one, whose last
    // statement left the bank macros believing bank 1 selected, where the
    // entry had selected bank 0: its first store went into bank 0.
    {"a handler after another that ends in another bank",
     {"1QD04"},
     {"' interrupt line INT0IF high gap 300 seed 1", "' interrupt line INT1IF low gap 300 seed 2",
      "DIM XP0[200] AS BYTE", "DIM XP1[100] AS BYTE", "DIM HB0 AS BYTE", "DIM LB0 AS BYTE", "DIM XW0 AS WORD", "DIM XC0 AS BYTE",
      "HB0 = 0", "LB0 = 0", "XW0 = 0", "ON_INTERRUPT GOTO XIH", "ON_LOW_INTERRUPT GOTO XIL", "RCON.7 = 1",
      "INTCON3 = $08", "INTCON = $D0", "FOR XC0 = 1 TO 200", "XW0 = XW0 + 3", "NEXT", "INTCON = 0", "END", "XIH:",
      "  HB0 = 7", "  INTCON.1 = 0", "  RETFIE", "XIL:", "  LB0 = 9", "  INTCON3.0 = 0", "  RETFIE"},
     {{"XW0", 600}, {"HB0", 7}, {"LB0", 9}},
     ""},
    // A BRANCHL's table in a handler far from the main program's: the
    // handler's computed jump loaded PCLATH and PCLATU, which the main
    // program's, broken into between their load and its write of PCL, then
    // used.
    {"BRANCHL in the main program and in a handler far from it",
     {"1QD04"},
     {"' interrupt line INT0IF high gap 60 seed 3", "DIM XC0 AS BYTE", "DIM XW0 AS WORD", "DIM XI0 AS BYTE",
      "DIM HI0 AS BYTE", "DIM HB0 AS BYTE", "XW0 = 0", "HB0 = 0", "HI0 = 1", "ON_INTERRUPT GOTO XIH", "INTCON = $90",
      "FOR XC0 = 1 TO 200", "  XI0 = XC0 & 1", "  BRANCHL XI0, [XJ0K0, XJ0K1]", "XJ0K0:", "  XW0 = XW0 + 1",
      "  GOTO XR0", "XJ0K1:", "  XW0 = XW0 + 2", "XR0:", "NEXT", "INTCON = 0", "END", "ORG 4096", "XIH:",
      "  BRANCHL HI0, [XJ1K0, XJ1K1]", "XJ1K0:", "  GOTO XR1", "XJ1K1:", "  HB0 = 7", "XR1:", "  INTCON.1 = 0",
      "  RETFIE"},
     {{"XW0", 300}, {"HB0", 7}},
     ""},
    // A handler whose saves moved the layout so that each round of the
    // build declared another late work variable: after four rounds the
    // build gave up with "The compiler's work variables could not be
    // placed". The rounds now go on until the layout settles.
    {"a handler whose saves take several rounds of the build to settle",
     {"1QN15"},
     {"DIM XF1 AS BIT",
      "DIM XW0 AS WORD",
      "DIM XB2 AS BYTE",
      "DIM XW1 AS WORD",
      "DIM XD1 AS WORD",
      "DIM XD0 AS WORD",
      "DIM HCNT AS WORD",
      "DIM XP0[28] AS BYTE",
      "DIM XA0[6] AS BYTE",
      "DIM HA0[4] AS BYTE",
      "DIM XB0 AS BYTE",
      "DIM XC0 AS BYTE",
      "DIM XI0 AS BYTE",
      "DIM HC0 AS BYTE",
      "DIM XP2[25] AS BYTE",
      "DIM XA1[7] AS BYTE",
      "DIM XZ0 AS WORD",
      "DIM HI0 AS BYTE",
      "XF1 = 0",
      "XW0 = 0",
      "XB2 = 0",
      "XW1 = 0",
      "XD1 = 0",
      "XD0 = 0",
      "HCNT = 0",
      "XA0[0] = 0",
      "XA0[1] = 0",
      "XA0[2] = 0",
      "XA0[3] = 0",
      "XA0[4] = 0",
      "XA0[5] = 0",
      "HA0[0] = 0",
      "HA0[1] = 0",
      "HA0[2] = 0",
      "HA0[3] = 0",
      "XB0 = 0",
      "XC0 = 0",
      "XI0 = 0",
      "HC0 = 0",
      "XA1[0] = 0",
      "XA1[1] = 0",
      "XA1[2] = 0",
      "XA1[3] = 0",
      "XA1[4] = 0",
      "XA1[5] = 0",
      "XA1[6] = 0",
      "XZ0 = 0",
      "HI0 = 0",
      "DATA 174, \"q\", 74, 12383, 2, \"}8\", 56",
      "DATA 28121, 54342, 53916, 218",
      "DECLARE AUTO_CONTEXT_SAVE = 0",
      "ON_INTERRUPT GOTO XIH",
      "INTCON = $90",
      "BRANCHL 1, [XJ0K0]",
      "GOTO XR0",
      "XJ0K0:",
      "  GOTO XR0",
      "XJ0K1:",
      "  XA1[XI0] = 1",
      "  GOTO XR0",
      "XJ0K2:",
      "  GOTO XR0",
      "XJ0K3:",
      "  GOTO XR0",
      "XR0:",
      "BRANCHL 0, [XJ1K0]",
      "GOTO XR1",
      "XJ1K0:",
      "  XA0[XI0] = XA1[XI0] * (1 DIG 1) */ (DCD 1 | ~XZ0)",
      "  GOTO XR1",
      "XJ1K1:",
      "  GOTO XR1",
      "XJ1K2:",
      "  GOTO XR1",
      "XR1:",
      "IF 1 <> 1 OR 1 <= 1 AND 1 = XA0[XI0] << (1 MIN 1) THEN",
      "ENDIF",
      "END",
      "XIH:",
      "  CONTEXT SAVE",
      "  HI0 = 0",
      "  HA0[0] = 0",
      "  HA0[1] = 0",
      "  HA0[2] = 0",
      "  HA0[3] = 0",
      "  HA0[HI0] = 1 >> (1 << ((SIN 0) >> 1))",
      "  HCNT = HCNT + 1",
      "  INTCON.1 = 0",
      "  CONTEXT RESTORE"},
     {{"XA0", 0}, {"XA1", 0}, {"HA0", 0}, {"HI0", 0}},
     ""},
    // A DATA list last: its read pointer took the number of the
    // temporary the main program's statement before it works in, and the
    // handler, which keeps the temporaries it shares but lets the pointer
    // last, left that temporary changed.
    {"a DATA list last beside a handler that uses a temporary",
     {"1QN15"},
     {"DIM HCNT AS WORD", "DIM HF0 AS BIT", "DIM XA0[5] AS BYTE", "DIM HD0 AS WORD", "HCNT = 0", "HF0 = 0",
      "XA0[1] = 0", "HD0 = 0", "' interrupt line INTF high gap 250 seed 965226", "ON_INTERRUPT GOTO XIH", "INTCON = $90",
      "XA0[1 DIG 0] = 1 - 0", "END", "XIH:", "  HD0 = 0", "  HF0 = 0", "  HF0 = 1 << -HD0", "  HCNT = HCNT + 1",
      "  INTCON.1 = 0", "  CONTEXT RESTORE", "DATA 184, 224, 239"},
     {{"XA0#1", 1}},
     ""},
    // A polled interrupt taken just before a label's first instruction,
    // which selects bank 0 after a store to bank 1: the vector's return
    // goes back to where the program was broken into, no jump to the
    // label, so the bank it finds there is right (the simulator once took
    // it for a jump that arrived in the wrong bank).
    {"a polled interrupt returning to a label that selects its bank",
     {"1QN15"},
     {"DIM HCNT AS WORD", "DIM XI AS BYTE", "DIM XP1[80] AS BYTE", "DIM XP2[20] AS BYTE", "DIM XC0 AS BYTE",
      "HCNT = 0", "' interrupt line INTF high gap 30 seed 414467", "ON INTERRUPT GOTO XIH", "INTCON = $90",
      "FOR XI = 1 TO 200", "  XC0 = 0", "  REPEAT", "    XC0 = XC0 + 1", "  UNTIL XC0 >= 2", "NEXT", "INTCON.4 = 0",
      "INTCON.1 = 0", "END", "DISABLE", "XIH:", "  HCNT = HCNT + 1", "  INTCON.1 = 0", "  RESUME", "ENABLE"},
     {{"XC0", 2}, {"XI", 201}},
     ""},
    // A written form: a list going on after a quoted text that holds a
    // comma and a blank, the '_' right after the closing quote, a comment
    // after it. The line reader took the text's last word for a name that
    // ends in '_', and the list did not go on.
    {"a DATA list going on after a quoted text that holds a comma",
     {"1QB02", "1QN15", "1QC03", "RQN13", "1QD04"},
     {"DIM XB0 AS BYTE", "DIM XW0 AS WORD", "DATA 195, \", B\"_' x = 1 : y = 2", " 63446",
      "READ XB0 : READ XB0 : READ XB0 : READ XB0", "READ XW0", "END"},
     {{"XB0", 'B'}, {"XW0", 63446}},
     ""},
    // A word from the last byte every bank of 1QP16 shares ($0F) into bank
    // 0's own ($10): INC took the high byte to be in the bank the low byte
    // found selected, which the store into XC1 ($30) had left at bank 1, and
    // carried into XC1. Also through an alias.
    {"INC of a word across the shared bytes after a store into bank 1",
     {"1QP16"},
     {"DIM XW1 AS WORD AT 15", "DIM XC1 AS BYTE AT 48", "XV2 VAR XW1", "XW1 = 255", "XC1 = 0", "INC XV2", "XC1 = 0",
      "INC XW1", "END"},
     {{"XW1", 257}, {"XC1", 0}},
     ""},
    // The element XA0[6] is one past the array's end (in bank 2): the read
    // through FSR left bank 3 selected where the bank macros counted on
    // bank 2, so the next selection of bank 0 reached bank 1, and the
    // temporaries' stores cleared XA1[1] ($38). A read past an array now
    // changes nothing.
    {"a read past an array's end before stores into bank 0",
     {"1QP16"},
     {"DIM XD0 AS WORD", "DIM XP1[1] AS BYTE", "DIM XW1 AS WORD", "DIM XF0 AS BIT", "DIM XA1[8] AS BYTE",
      "DIM XB0 AS BYTE", "DIM XP0[5] AS BYTE", "DIM XC0 AS BYTE", "DIM XI0 AS BYTE", "DIM XC1 AS BYTE",
      "DIM XD1 AS WORD", "DIM XA0[6] AS BYTE", "DIM XZ2 AS WORD", "XD0 = 0", "XW1 = 0", "XF0 = 0", "XA1[0] = 0",
      "XA1[1] = 127", "XA1[2] = 0", "XA1[3] = 0", "XA1[4] = 0", "XA1[5] = 0", "XA1[6] = 0", "XA1[7] = 0", "XB0 = 0",
      "XC0 = 0", "XI0 = 3", "XC1 = 0", "XD1 = 0", "XA0[0] = 0", "XA0[1] = 0", "XA0[2] = 0", "XA0[3] = 0",
      "XA0[4] = 0", "XA0[5] = 0", "XZ2 = 0", "XC0 = 0", "REPEAT", "  XC0 = XC0 + 1",
      "UNTIL XC0 >= 1 OR XA0[3 + XI0] > 1 - 1", "XZ2 = (ABS 1) * XA0[XI0] ** ((NCD 1 << XA1[XI0]) - 1)", "END"},
     {{"XA1#1", 127}, {"XA1#0", 0}, {"XC0", 1}, {"XI0", 3}, {"XZ2", 0}, {"XB0", 0}, {"XW1", 0}, {"XD0", 0},
      {"XD1", 0}, {"XC1", 0}, {"XF0", 0}},
     ""},
    // Relations whose operand is a constant wider than a word compared the
    // value cut to a word: the signed 32-bit value is below every variable
    // (or above it), also as a single signed number and inside a chain.
    {"a negative constant expression wider than a word against a constant",
     {"1QP16"},
     {"DIM XB1 AS BYTE", "XB1 = 0", "IF 0 >= -8388608 - 1 THEN", "  XB1 = 1", "ENDIF", "END"},
     {{"XB1", 1}},
     ""},
    {"a signed constant wider than a word against a byte",
     {"1QP16"},
     {"DIM XF0 AS BIT", "DIM XC0 AS BYTE", "XV2 VAR XF0", "XF0 = 1", "XC0 = 0", "IF -8388608 < XC0 THEN",
      "  XV2 = 0", "ENDIF", "END"},
     {{"XF0", 0}},
     ""},
    {"an element against a negative constant wider than a word",
     {"1QA01"},
     {"DIM XB0 AS BYTE", "DIM XA0[2] AS BYTE", "XB0 = 0", "XA0[0] = 0", "XA0[1] = 0", "IF XA0[0] <= -12633378 THEN",
      "  XB0 = 1", "ENDIF", "END"},
     {{"XB0", 0}},
     ""},
    {"a shifted constant wider than a word in an UNTIL chain",
     {"1QD04"},
     {"DIM XC1 AS BYTE", "XC1 = 0", "REPEAT", "  XC1 = XC1 + 1", "UNTIL XC1 >= 4 OR 5567035 << 21 < 1", "END"},
     {{"XC1", 4}},
     ""},
    // MAX before a DIG whose value and digit are constant expressions: the
    // DIG was compiled a second time at the end of the line, "Integer
    // Expected".
    {"MAX of a constant and a DIG of constant expressions",
     {"1QC03"},
     {"DIM XF0 AS BIT", "XF0 = 0", "XF0 = 1 MAX DIG 1 * 1, 1 & 1", "END"},
     {{"XF0", 1}},
     ""},
    // A single complemented number in CDATA on the 16-bit core was one byte:
    // ~972 is the word 64563, two bytes, high byte first.
    {"CDATA of a complemented number on the 16-bit core",
     {"1QD04"},
     {"DIM XB0 AS BYTE", "XB0 = 0", "XB0 = CREAD XT0 + 1", "END", "XT0: CDATA ~972, \"Q:\", 580230, \"T&Ap\", 20703, \"3\""},
     {{"XB0", 51}},
     ""},
};

// TWV_HUNT_RUN reads a program the hunt wrote (or a user's) as the compiler
// reads its source: with CR LF, LF or CR line ends alike, a list continued
// with '_' runs as it does on one line (the CR of CR LF lines stayed on
// them, and the continuation did not join its next line).
class RandomHuntFileTest : public ProgramTest {};

TEST_F(RandomHuntFileTest, ReadAsTheCompilerReadsItsSource) {
  const std::vector<std::string> lines = {"' seed 5 on 1QB02",     "DEVICE 1QB02", "DIM XB0 AS BYTE",
                                          "DIM XB1 AS BYTE",       "LOOKUP 2, [10, 20, _", "30, 40], XB0",
                                          "XB1 = XB0 + 1",         "END",          "' values"};
  for (const char* end : {"\r\n", "\n", "\r"}) {
    const std::filesystem::path file = dir_ / "HUNT.BAS";
    {
      std::ofstream out(file, std::ios::binary);
      for (const std::string& line : lines) out << line << end;
    }
    const std::optional<hunt::HuntFile> read = hunt::ReadHuntFile(file);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->lines, lines);
    EXPECT_EQ(read->source, std::vector<std::string>(lines.begin() + 1, lines.end() - 1));
    EXPECT_TRUE(Run(read->source).Holds({{"XB0", 30}, {"XB1", 31}})) << Visible(end);
  }
}

class RandomFoundTest : public ProgramTest {};

}  // namespace

TEST_F(RandomFoundTest, ShrunkProgramsComputeWhatTheModelSays) {
  KnownGaps gaps;
  for (const FoundRow& row : kFound) {
    for (const std::string& device : row.devices) {
      std::vector<std::string> source = {"DEVICE " + device};
      source.insert(source.end(), row.body.begin(), row.body.end());
      RunOptions options;
      hunt::AddInterruptLines(source, options);
      const ProgramRun run = Run(source, options);
      ::testing::AssertionResult outcome = run.Holds(row.expected);
      if (outcome) outcome = run.WroteOnlyMappedRam();
      TWV_CHECK_ROW(gaps, row.name + " on " + device, row.gap, outcome);
    }
  }
  TWV_SKIP_IF_GAPS(gaps);
}

// ---------------------------------------------------------------------------
// Faults the hunt found in the output statements: each shrunk program with
// the text it must send on its output.

namespace {

struct FoundOutputRow {
  std::string name;
  std::vector<std::string> devices;
  std::vector<std::string> body;  // after the DEVICE line
  hunt::OutputChannel channel;
  std::string text;
};

const std::vector<FoundOutputRow> kFoundOutput = {
    // SEROUT read its plain values with the statements' own argument reader,
    // which knew no named operator: "Comma missing".
    {"SEROUT plain values that are a named operator's result",
     {"1QB02", "1QN15", "1QC03", "1QD04"},
     {"SEROUT PORTB.2, 84, [66 MIN 70, \"4\", 65 MAX 1]", "END"},
     hunt::kSerout,
     "B4A"},
    // REP stepped over its character's expression up to the first quote, so
    // a table holding quoted text ended it early: "Invalid REP instruction".
    {"REP of a character computed from a table with quoted text",
     {"1QB02", "1QN15", "1QC03", "RQN13", "1QD04"},
     {"RSOUT DEC2 1, REP (LOOKUPL 1, [255, 255, 128, \"dd:\"]) ^ 1\\3, \"C\"", "END"},
     hunt::kRsout,
     "01\xFE\xFE\xFE" "C"},
    // The 14-bit routine that reads an element of an array across banks
    // takes the array's address in GEN3H, the high byte of SEROUT's pace:
    // every character then waited XA0's address times 256 milliseconds.
    {"SEROUT of an element of an array across banks",
     {"1QC03"},
     {"DIM XB0 AS BYTE", "DIM XP2[3] AS BYTE", "DIM XP1[51] AS BYTE", "DIM XA1[2] AS BYTE", "DIM XD1 AS WORD",
      "DIM XA0[5] AS BYTE", "DIM XW0 AS WORD", "DIM XI0 AS BYTE", "XA0[0] = 42", "XI0 = 0",
      "SEROUT PORTB.2, 84, [BIN12 1, DEC XA0[XI0]]", "SEROUT PORTB.2, 84, 1, [XA0[XI0] + 23, HEX2 XA0[0]]", "END"},
     hunt::kSerout,
     "00000000000142A2A"},
    // STR of such an array through SEROUT put the pace's high byte back
    // after each character sent, but not when a zero byte ended the string:
    // the items after it then waited for ever.
    {"SEROUT STR of an array across banks that a zero byte ends",
     {"1QC03"},
     {"DIM XP4[4] AS BYTE", "DIM XP2[15] AS BYTE", "DIM XC1 AS BYTE", "DIM XP3[14] AS BYTE", "DIM XW1 AS WORD",
      "DIM XD1 AS WORD", "DIM XW0 AS WORD", "DIM XD0 AS WORD", "DIM XP5[4] AS BYTE", "DIM XC0 AS BYTE",
      "DIM XP6[20] AS BYTE", "DIM XA0[6] AS BYTE", "DIM XI0 AS BYTE", "XA0[0] = 66", "XA0[1] = 0",
      "SEROUT PORTB.2, 84, [IBIN 1, STR XA0\\3, \"xC1C\"]",
      "END"},
     hunt::kSerout,
     "%1BxC1C"},
    // STR of an array that runs from RAM bank 2 into bank 3 went through the
    // run-time element routine, which counts addresses in one byte from bank
    // 0: it sent bytes of banks 0 and 1. The string routine now steps over
    // the gap itself, as the inline element code does.
    {"SEROUT STR of an array from bank 2 into bank 3",
     {"1QC03"},
     {"DIM XD0 AS WORD", "DIM XP0[220] AS BYTE", "DIM XI0 AS BYTE", "DIM XD1 AS WORD", "DIM XB1 AS BYTE",
      "DIM XC0 AS BYTE", "DIM XB2 AS BYTE", "DIM XW0 AS WORD", "DIM XQ[3] AS BYTE", "DIM XA0[4] AS BYTE",
      "DIM XF0 AS BIT", "DIM XZ1[5] AS BYTE", "XA0[0] = \"A\"", "XA0[1] = \"B\"", "XA0[2] = \"C\"",
      "XA0[3] = \"D\"", "SEROUT PORTB.2, 84, [STR XA0, HEX1 1]", "IF 1 < 1 AND COS 1 >= 1 */ 1 THEN",
      "  XZ1[2] = 1 << 1 & (1 | XF0 */ 0)", "ENDIF", "END"},
     hunt::kSerout,
     "ABCD1"},
    {"RSOUT STR of an array from bank 2 into bank 3",
     {"1QC03"},
     {"DIM XD0 AS WORD", "DIM XP0[220] AS BYTE", "DIM XI0 AS BYTE", "DIM XD1 AS WORD", "DIM XB1 AS BYTE",
      "DIM XC0 AS BYTE", "DIM XB2 AS BYTE", "DIM XW0 AS WORD", "DIM XQ[12] AS BYTE", "DIM XA0[4] AS BYTE",
      "DIM XF0 AS BIT", "DIM XZ1[5] AS BYTE", "XA0[0] = \"A\"", "XA0[1] = \"B\"", "XA0[2] = \"C\"",
      "XA0[3] = \"D\"", "RSOUT STR XA0, HEX1 1", "IF 1 < 1 AND COS 1 >= 1 */ 1 THEN",
      "  XZ1[2] = 1 << 1 & (1 | XF0 */ 0)", "ENDIF", "END"},
     hunt::kRsout,
     "ABCD1"},
};

}  // namespace

TEST_F(RandomFoundTest, ShrunkOutputProgramsSendWhatTheModelSays) {
  for (const FoundOutputRow& row : kFoundOutput) {
    for (const std::string& device : row.devices) {
      std::vector<std::string> source = {"DEVICE " + device};
      for (std::string line : row.body) {
        // The GPIO models name their pins so.
        const size_t at = line.find("PORTB.");
        if (device == "RQN13" && at != std::string::npos) line.replace(at, 5, "GPIO");
        source.push_back(line);
      }
      const ProgramRun run = Run(source);
      ASSERT_TRUE(run.Holds({})) << row.name << " on " << device;
      hunt::Program p;
      p.device = device;
      p.output_channel = row.channel;
      EXPECT_EQ(Visible(hunt::SentOutputText(p, run)), Visible(row.text)) << row.name << " on " << device;
    }
  }
}

// The low-priority handler's exit put the output flags back with the bits
// that last (the LCD started) kept as it found them, in four instructions
// that the high-priority handler could break into: a first PRINT there
// started the LCD, and the exit then cleared the mark, so every later PRINT
// started the LCD again (hunt, 1QD04). The interrupt lines' seeds make the
// high-priority line come inside that exit.
TEST_F(RandomFoundTest, AHighPriorityPrintInsideTheLowExitKeepsTheLcdStarted) {
  const std::vector<std::string> source = {
      "DEVICE 1QD04", "DIM XW1 AS WORD", "DIM LCNT AS WORD SYSTEM", "DIM LW0 AS WORD", "DIM HCNT AS WORD",
      "DIM XK0 AS 0 - 14839", "SYMBOL XK1 = 0 - 136667", "XK2 CON (16568173)", "XK3 CON (0 - 9)",
      "DIM XK4 AS 41569", "XW1 = 0", "LCNT = 0", "LW0 = 0", "HCNT = 0",
      "' interrupt line INT0IF high gap 240 seed 225426", "' interrupt line INT1IF low gap 1000 seed 203133",
      "ON_INTERRUPT GOTO XIH", "ON_LOW_INTERRUPT GOTO XIL", "RCON.7 = 1", "INTCON3 = $08", "INTCON = $D0", "REPEAT",
      "UNTIL HCNT >= 3", "END : SB0: RETURN", "SB1:", "  XW1 = (1 DIG 0) | (1 ^ 1)", "  RETURN", "XIH:",
      "  PRINT AT HCNT / 16 // 2 + 1, HCNT // 16 + 1, HCNT / 32 // 26 + 65", "  HCNT = HCNT + 1", "  INTCON.1 = 0",
      "  RETFIE", "XIL:", "  INTCON.7 = 0", "  LW0 = 0", "  HRSOUT BIN2 1, @1", "  HRSOUT BIN7 1 + 1 | LW0",
      "  LCNT = LCNT + 1", "  INTCON3.0 = 0", "  INTCON.7 = 1", "  RETFIE"};
  RunOptions options;
  hunt::AddInterruptLines(source, options);
  const ProgramRun run = Run(source, options);
  ASSERT_TRUE(run.Holds({{"HCNT", 3}})) << run.Report();
  EXPECT_FALSE(hunt::LcdStartedAgain(run));
}

// A handler runs once for each event of its line, however often the core
// vectors for it: a polled handler's vector returns with the flag still set,
// and the unlock sequence of CERASE and CWRITE clears GIE and sets it again,
// which makes the core vector a second time for the same event (hunt,
// 1QD04). The hunt's count of a handler's passes is the count of the events
// it served, with the handler polled or not.
TEST_F(RandomFoundTest, AHandlerPassCountsOncePerLineEvent) {
  struct Row {
    std::string device, flag;
    bool polled;
    std::vector<std::string> body;
  };
  const std::vector<std::string> writes = {"CERASE 1600", "CWRITE 1600, [XB0, 1, 2]", "EWRITE XB0, [XB0]"};
  const std::vector<Row> rows = {
      {"1QD04", "INT0IF", true, writes},
      {"1QD04", "INT0IF", false, writes},
      {"1QC03", "INTF", true, {"EWRITE XB0, [XB0]"}},
  };
  for (const Row& row : rows) {
    for (const char* seed : {"11", "12"}) {
      const std::vector<std::string> source =
          Concat({{"DEVICE " + row.device, "DIM HCNT AS WORD", "DIM XB0 AS BYTE", "HCNT = 0",
                   "' interrupt line " + row.flag + " high gap 60 seed " + seed,
                   row.polled ? "ON INTERRUPT GOTO XIH" : "ON_INTERRUPT GOTO XIH", "INTCON = $90",
                   "FOR XB0 = 0 TO 9"},
                  row.body,
                  {"NEXT", "INTCON.4 = 0", "INTCON.1 = 0", "END", "DISABLE", "XIH:", "  HCNT = HCNT + 1",
                   "  INTCON.1 = 0", row.polled ? "  RESUME" : "  RETFIE", "ENABLE"}});
      RunOptions options;
      hunt::AddInterruptLines(source, options);
      const ProgramRun run = Run(source, options);
      const std::optional<long> passes = run.Value("HCNT");
      ASSERT_TRUE(run.Finished() && passes && *passes > 0) << run.Report();
      EXPECT_EQ(hunt::ServedLineEvents(run, false, false), *passes)
          << run.chip->Interrupts().size() << " interrupts\n" << run.Report();
    }
  }
}

// ---------------------------------------------------------------------------
// The model itself.

// The program works out every relation of a condition, whatever the others
// give: an element past its array read after an OR that already holds (in an
// IF or the loop's own test of UNTIL) reaches memory outside the array, as
// it does anywhere, and makes the program no test.
TEST(RandomModel, AnElementPastItsArrayAnywhereInAConditionMakesNoTest) {
  using hunt::Expr;
  auto expr = [](Expr::Type type, long value, int var) {
    Expr e;
    e.type = type;
    e.value = value;
    e.var = var;
    return e;
  };
  auto variable = [](const std::string& name, hunt::VarKind kind, int size, long init) {
    hunt::Var v;
    v.name = name;
    v.kind = kind;
    v.size = size;
    v.init.assign(static_cast<std::size_t>(size), init);
    return v;
  };
  for (const long index : {2L, 3L}) {
    hunt::Program p;
    p.device = "1QC03";
    p.vars = {variable("XA0", hunt::VarKind::Array, 6, 0), variable("XI0", hunt::VarKind::Byte, 1, index),
              variable("XC0", hunt::VarKind::Byte, 1, 0)};
    // XA0[3 + XI0] > 0: one past the end when XI0 is 3.
    Expr sum = expr(Expr::Type::Binary, 0, -1);
    sum.kids = {expr(Expr::Type::Const, 3, -1), expr(Expr::Type::Ref, 0, 1)};
    hunt::Relation past;
    past.left = expr(Expr::Type::Elem, 0, 0);
    past.left.kids = {sum};
    past.right = expr(Expr::Type::Const, 0, -1);
    past.rel = hunt::Rel::Gt;
    hunt::Relation holds;  // 0 = 0
    holds.left = holds.right = expr(Expr::Type::Const, 0, -1);
    // REPEAT ... UNTIL XC0 >= 1 OR XA0[3 + XI0] > 0
    hunt::Stmt repeat;
    repeat.type = hunt::Stmt::Type::Repeat;
    repeat.counter = 2;
    repeat.limit = 1;
    repeat.has_cond = true;
    repeat.cond.any = {{past}};
    // IF 0 = 0 OR XA0[3 + XI0] > 0 THEN ... ENDIF
    hunt::Stmt when;
    when.type = hunt::Stmt::Type::If;
    when.cond.any = {{holds}, {past}};
    for (const hunt::Stmt& s : {repeat, when}) {
      p.main = {s};
      EXPECT_EQ(hunt::Model(p).has_value(), index == 2) << "XI0 = " << index << "\n" << Source(p);
    }
  }
}
