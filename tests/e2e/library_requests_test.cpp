// Run-time routines asked for by #ENABLE alone: every work variable they use
// is declared (none is left at RAM address 0), and a routine for hardware the
// device lacks is refused by the compiler with a message that says so, at the
// line that asked for it.
#include "tests/e2e/kit_run.h"

namespace {

struct RequestCase {
  std::string device;
  std::string word;                 // after #ENABLE
  std::vector<std::string> work;    // work variables the build must declare
  std::string error;                // empty: the build succeeds
};

class LibraryRequestTest : public KitTest {};

TEST_F(LibraryRequestTest, EnabledRoutinesDeclareTheirWorkOrNameTheMissingHardware) {
  const std::vector<RequestCase> cases = {
      {"1QB02", "DIVIDE", {"PP0", "PP0H", "PP1", "PP1H", "PP2", "PP2H", "PP3"}, ""},
      {"1QA01", "DIVIDE", {"PP0", "PP1", "PP2", "PP3"}, ""},
      {"1QB02", "BUTTON", {"GEN", "GENH", "PP0", "PP1"}, ""},
      {"1QA01", "BUTTON", {"GEN", "GENH", "PP0", "PP1"}, ""},
      {"1QC03", "HBSTART", {}, ""},
      {"RQN13", "TOGGLE", {}, ""},
      {"1QB02", "HRSOUT", {},
       "The library routine hrsout needs a hardware serial port, which the device 1QB02 does not have"},
      {"1QN15", "HBUSIN", {},
       "The library routine hbusin2 needs a hardware I2C port, which the device 1QN15 does not have"},
      {"1QB02", "ADIN", {}, "The library routine rd@ad needs an A/D converter, which the device 1QB02 does not have"},
      {"1QA01", "HPWM", {},
       "The library routine h@pwm needs two capture/compare/PWM units on PORTC, which the device 1QA01 does not have"},
      // Routines whose statements declare work variables of their own.
      {"1QB02", "MULTIPLY8", {"PP1", "PP2", "PP3", "PP6H"}, ""},
      {"1QC03", "CSTR", {"CSTR@CT", "GEN4", "GEN4H"}, ""},
      {"1QC03", "GLCD_CURSOR", {"GLCD_XPOS", "PP6", "PP6H"}, ""},
      // Routines that another routine asks for, named at the #ENABLE.
      {"1QN15", "GLCD_CURSOR", {}, "The library routine setup@lcd needs PORTE, which the device 1QN15 does not have"},
      {"1QD04", "LCD_PLOT", {}, "The library routine plot@ is not available for the device 1QD04"},
  };
  for (const RequestCase& c : cases) {
    const KitRun run = Build({"DEVICE " + c.device, "#ENABLE " + c.word, "END"});
    const std::string row = "#ENABLE " + c.word + " on " + c.device;
    if (!c.error.empty()) {
      EXPECT_FALSE(run.ReportSaysSuccess()) << row;
      EXPECT_FALSE(run.Exists(".ASM")) << row;
      EXPECT_TRUE(HasBlock(run.Lines(".TWE"),
                           {"ERROR", "Error at Line [2]\tIn file [PROG.BAS]\t\t*** " + c.error + "! ***"}))
          << row;
      continue;
    }
    ASSERT_TRUE(run.ReportSaysSuccess()) << row << "\n" << run.Dump();
    const auto ram = run.RamAddresses();
    for (const std::string& name : c.work) {
      EXPECT_TRUE(ram.count(name)) << row << ": " << name << " not declared";
      if (ram.count(name)) {
        EXPECT_NE(ram.at(name), 0) << row << ": " << name;
      }
    }
  }
}

// A crystal for which the library has no microsecond delay: every timed
// routine would call a routine that is not there. The statement whose
// routine needs it is named, with the crystals the core has one for.
TEST_F(LibraryRequestTest, CrystalWithoutDelayRoutineIsRefused) {
  for (const auto& [device, crystals] : {std::pair{"1QA01", "4, 8, 10, 12, 16 and 20"},
                                         std::pair{"1QB02", "4, 8, 10, 12, 16, 20 and 24"}}) {
    const KitRun run = Build({std::string("DEVICE ") + device, "DECLARE XTAL 3", "DELAYMS 10", "END"});
    EXPECT_TRUE(FailsWith(run, "ERROR",
                          {"Error at Line [3]\tIn file [PROG.BAS]\t\t*** The library has no microsecond delay for "
                           "XTAL 3 on this core; it has one for XTAL " +
                           std::string(crystals) + "! ***"}))
        << device;
  }
}

}  // namespace
