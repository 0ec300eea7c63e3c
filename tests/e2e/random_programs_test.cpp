// Random programs against the reference model: a fixed-seed set on every
// core (one test per device, so that ctest runs them side by side), and the
// faults earlier hunts found, each as the small program the hunt shrank it
// to. The long hunt is the random_hunt program beside this binary (README).
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/random_program.h"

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
  hunt::Features features = hunt::SuiteFeatures();
  // The return stack pointer of GOSUB can land outside bank 0 there (a
  // found fault, open: see RandomFoundTest).
  if (device == "1QP16") features.gosub = false;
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
  // 1QA01 has 25 bytes of RAM, 14 of them the compiler's own.
  EXPECT_LE(skipped, count / (device == "1QA01" ? 2 : 10)) << "programs too large for " << device;
  if (count >= 50) {
    const devices::DeviceModel* model = devices::FindDeviceModel(device);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(banks.size(), model->ram_banks.size()) << "the variables reached only some banks of " << device;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, RandomProgramTest, ::testing::ValuesIn(hunt::HuntDevices()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return "D" + info.param; });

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
    // The compiler's work variables fill bank 0 (24 bytes), so the GOSUB
    // return stack pointer S@STP is placed at bank 1's first byte; go@sub
    // and end@sub address it without a bank and use the bank-0 byte under it.
    {"GOSUB once the work variables fill bank 0",
     {"1QP16"},
     {"DIM XB0 AS BYTE", "DIM XA0[6] AS BYTE", "DIM XF1 AS BIT", "XB0 = 0", "XA0[3] = 0", "XF1 = 0",
      "IF 1 = 1 // (XF1 */ 1) OR XA0[3] >= 1 ** XB0 THEN", "ENDIF", "GOSUB SB0", "XB0 = 7", "END", "SB0:",
      "  RETURN"},
     {{"XB0", 7}, {"XF1", 0}},
     "the GOSUB return stack pointer lies outside bank 0 and the run jumps to a return stub that does not exist"},
    // An array that runs over a bank gap, assigned a byte joined with a bit.
    {"byte | bit into an array element past a bank gap",
     {"1QP16"},
     {"DIM XF0 AS BIT", "DIM XI0 AS BYTE", "DIM XB0 AS BYTE", "DIM XP0[34]", "DIM XA0[6] AS BYTE", "XI0 = 5",
      "XF0 = 1", "XA0[XI0] = XI0 | XF0", "END"},
     {{"XA0#5", 5}},
     "the build fails with \"Variable ' NONE ' not defined\""},
    // As the hunt shrank it, unanalysed: the quotient of 1 by an element
    // holding 0 (65535, cut to 255 for the element) is stored as 0 when the
    // variables are spread this way; the REPEAT then ends a pass early.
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
     "the element holds 0 after XA0[XI0] = 1 / XA0[0]"},
    // The MIN and MAX routines take a byte-array element as second operand
    // in W; the 16-bit core's copy into PP1 does not pass through W.
    {"a constant or a bit MIN or MAX a byte-array element", {"1QA01", "1QP16", "1QB02", "1QN15", "1QC03", "RQN13", "1QD04"},
     {"DIM XB0 AS BYTE", "DIM XB1 AS BYTE", "DIM XW0 AS WORD", "DIM XW1 AS WORD", "DIM XF0 AS BIT", "DIM XI0 AS BYTE",
      "DIM XA0[6] AS BYTE", "XA0[0] = 200", "XA0[4] = 0", "XF0 = 1", "XI0 = 4", "XB0 = 1 MAX XA0[0]",
      "XW0 = 300 MIN XA0[0]", "XB1 = XF0 MAX XA0[0]", "XW1 = XF0 MIN XA0[XI0]", "END"},
     {{"XB0", 200}, {"XW0", 200}, {"XB1", 200}, {"XW1", 0}},
     ""},
};

class RandomFoundTest : public ProgramTest {};

}  // namespace

TEST_F(RandomFoundTest, ShrunkProgramsComputeWhatTheModelSays) {
  KnownGaps gaps;
  for (const FoundRow& row : kFound) {
    for (const std::string& device : row.devices) {
      std::vector<std::string> source = {"DEVICE " + device};
      source.insert(source.end(), row.body.begin(), row.body.end());
      const ProgramRun run = Run(source);
      TWV_CHECK_ROW(gaps, row.name + " on " + device, row.gap, run.Holds(row.expected));
    }
  }
  TWV_SKIP_IF_GAPS(gaps);
}
