// The chip around the instructions: memory maps of the models, faults and
// run control, the watchdog and SLEEP, the HEX image's EEPROM and
// configuration data, and the peripherals.
#include <gtest/gtest.h>

#include "tests/sim/memory_map.h"
#include "tests/sim/peripherals.h"
#include "tests/sim/snippet.h"

using simtest::Row;

namespace {

// The name has to be one the kit knows, because the pointer is dereferenced unchecked. A Chip
// built from the result keeps the reference, so the model must outlive it.
const devices::DeviceModel& Model(const char* name) { return *devices::FindDeviceModel(name); }

// An assembly error is reported with EXPECT and the snippet is returned all the same, since ASSERT
// cannot be used in a function that returns a value. Callers therefore assert s.chip before they
// use it.
simtest::Snippet Assembled(const std::string& device, const std::string& code) {
  simtest::Snippet s = simtest::Assemble(device, code);
  EXPECT_EQ(s.error, "") << code;
  return s;
}

}  // namespace

// An address resolves to the one address that stores its byte, so two addresses with the same
// result are mirrors, and one that resolves to itself has its own storage.
TEST(MemoryMap, AddressesResolveAsTheModelsSay) {
  struct Case {
    const char* device;
    int address;
    int canonical;
  };
  // On 1QB02, 0x8C is the bank 1 view of RAM byte 0x0C (0x8C - 0x80), while 0x81 stays 0x81
  // because bank 1 has a register of its own there. On 1QP16, 0x2A and 0x6F fall back to 0x0A and
  // 0x0F, but 0x3F and 0x7F keep their bank. Pairs such as 0xCF and 0xD0 sit on either side of the
  // end of a range, where an error of one would show.
  const Case cases[] = {
      {"1QB02", 0x8C, 0x0C},  {"1QB02", 0xCF, 0x4F},  {"1QB02", 0xD0, sim::kUnmapped},
      {"1QB02", 0x07, sim::kUnmapped}, {"1QB02", 0x83, 0x03}, {"1QB02", 0x81, 0x81},
      {"1QB02", 0x18B, 0x0B}, {"1QB02", 0x181, sim::kUnmapped},
      {"1QC03", 0x1F0, 0x70}, {"1QC03", 0xF5, 0x75},  {"1QC03", 0x181, 0x81}, {"1QC03", 0x106, 0x06},
      {"1QC03", 0x120, 0x120}, {"1QC03", 0x100, 0x00}, {"1QC03", 0x170, 0x70},
      {"1QG07", 0x120, 0x20}, {"1QG07", 0x1A0, 0xA0},
      {"1QN15", 0x1F5, 0x75}, {"1QN15", 0x150, sim::kUnmapped},
      {"RQN13", 0xA0, 0x20},  {"RQN13", 0x90, 0x90},
      {"1QP16", 0x2A, 0x0A},  {"1QP16", 0x6F, 0x0F},  {"1QP16", 0x3F, 0x3F},  {"1QP16", 0x7F, 0x7F},
      {"1QA01", 0x1F, 0x1F},  {"1QA01", 0x20, sim::kUnmapped},
      {"1QD04", 0x5FF, 0x5FF}, {"1QD04", 0x600, sim::kUnmapped}, {"1QD04", 0xF80, 0xF80},
      {"1QD04", 0xFEE, 0xFEE}, {"1QD04", 0xF85, sim::kUnmapped},
      {"1QE05_USB", 0x7FF, 0x7FF}, {"1QE05_USB", 0xF66, 0xF66},
  };
  for (const Case& c : cases) {
    const sim::MemoryMap map = sim::BuildMemoryMap(Model(c.device));
    EXPECT_EQ(map.Resolve(c.address), c.canonical) << c.device << " address 0x" << std::hex << c.address;
  }
}

TEST(Chip, UnmappedWritesAreCountedAndReadAsZero) {
  // W holds 9 when the read starts, so the 0 expected at the end can only come from the read
  // itself and not from a W left alone.
  simtest::Snippet s = Assembled("1QB02", "start\n\tmovlw 9\n\tmovwf 7\n\tmovf 7,w\nstop\n\tnop");
  ASSERT_TRUE(s.chip);
  ASSERT_TRUE(s.chip->Run(100, {s.Label("stop")}).Reached());
  EXPECT_EQ(s.chip->W(), 0);
  ASSERT_EQ(s.chip->UnmappedWrites().size(), 1u);
  EXPECT_EQ(s.chip->UnmappedWrites()[0].address, 7);
  // Program addresses count words here: movlw is at 0 and the offending movwf at 1.
  EXPECT_EQ(s.chip->UnmappedWrites()[0].pc, 1u);
}

TEST(Chip, FaultsStopTheRun) {
  struct Case {
    const char* name;
    const char* device;
    const char* code;
    sim::Fault fault;
    int depth;  // the stack when it stopped
  };
  // The calls jump to themselves, so each round pushes one more return address until the stack is
  // full. The push that faults adds nothing, which is why the third call on a two-level stack
  // leaves a depth of 2. In the jump row, 0x08 in register 0x0A supplies bit 11 of the target, so
  // goto 0 goes to 0x800. The lone nop runs, and the word after it was never set.
  const Case cases[] = {
      {"third call on the 12-bit core", "1QP16", "start\n\tcall start", sim::Fault::kStackOverflow, 2},
      {"ninth call on the 14-bit core", "1QB02", "start\n\tcall start", sim::Fault::kStackOverflow, 8},
      {"32nd call on the 16-bit core", "1QD04", "start\n\trcall start", sim::Fault::kStackOverflow, 31},
      {"return with nothing called, 12-bit", "1QA01", "\tretlw 0", sim::Fault::kStackUnderflow, 0},
      {"return with nothing called, 14-bit", "1QB02", "\treturn", sim::Fault::kStackUnderflow, 0},
      {"pop with nothing pushed, 16-bit", "1QD04", "\tpop", sim::Fault::kStackUnderflow, 0},
      {"jump beyond program memory", "1QB02", "\tmovlw 0x08\n\tmovwf 0x0A\n\tgoto 0", sim::Fault::kPcOutOfRange, 0},
      {"running off the program's end", "1QC03", "\tnop", sim::Fault::kBlankWord, 0},
      {"halt", "1QB02", "\thalt", sim::Fault::kHalt, 0},
  };
  for (const Case& c : cases) {
    simtest::Snippet s = Assembled(c.device, c.code);
    ASSERT_TRUE(s.chip) << c.name;
    // A 12-bit core comes out of reset at the top of program memory, while these snippets begin at
    // 0.
    s.chip->SetPc(0);
    // With no stop address, the run can end only in a fault or with its budget spent, so the check
    // of the reason tells a missing fault from a wrong one.
    const sim::RunResult r = s.chip->Run(10000);
    EXPECT_EQ(r.reason, sim::StopReason::kFault) << c.name << ": " << r.Describe();
    EXPECT_EQ(r.fault, c.fault) << c.name << ": " << r.Describe();
    EXPECT_EQ(s.chip->StackDepth(), c.depth) << c.name;
  }
}

TEST(Chip, InvalidWordsFault) {
  struct Case {
    const char* device;
    uint16_t word;
  };
  // The words are put straight into program memory, so neither the assembler nor a HEX image takes
  // part in the test.
  for (const Case& c : {Case{"1QA01", 0x008}, Case{"1QB02", 0x3B00}, Case{"1QD04", 0x00E0}, Case{"1QD04", 0xEE30}}) {
    sim::Chip chip(Model(c.device));
    chip.SetProgramWord(0, c.word);
    chip.SetPc(0);
    // One step is enough, and pc must still be 0 afterwards: a fault reports the faulting
    // instruction, not the one after it.
    const sim::RunResult r = chip.Step();
    EXPECT_EQ(r.fault, sim::Fault::kInvalidOpcode) << c.device << " word 0x" << std::hex << c.word;
    EXPECT_EQ(r.pc, 0u);
  }
}

TEST(Chip, RunStopsAtAnAddressOrWhenTheBudgetIsSpent) {
  simtest::Snippet s = Assembled("1QB02", "start\n\tnop\nloop\n\tgoto loop");
  ASSERT_TRUE(s.chip);
  sim::Chip& chip = *s.chip;
  const sim::RunResult budget = chip.Run(101);
  EXPECT_EQ(budget.reason, sim::StopReason::kCycleBudget);
  EXPECT_EQ(budget.cycles, 101u);  // the nop, then 50 two-cycle jumps
  // Cycle counts run from power-on and not from the start of a Run call. The reset puts the count
  // back to 0, so the next run reports 1 for the nop, and the run after it reports 3, the same 1
  // plus one two-cycle goto.
  chip.PowerOnReset();
  const sim::RunResult reached = chip.Run(100, {s.Label("loop")});
  EXPECT_TRUE(reached.Reached());
  EXPECT_EQ(reached.cycles, 1u);
  // A run that starts on its stop address goes round once.
  EXPECT_EQ(chip.Run(100, {s.Label("loop")}).cycles, 3u);
}

TEST(Chip, TwelveBitCoreStartsAtTheTopOfProgramMemory) {
  // The first instruction sits in the last word, 0x1FF, and the counter then wraps to 0. W carries
  // 0x33 across the wrap, so the byte at 0x10 proves that both parts ran, and in that order.
  simtest::Snippet s = Assembled("1QA01", "\torg 0x1FF\n\tmovlw 0x33\n\torg 0\n\tmovwf 0x10\nstop\n\tnop");
  ASSERT_TRUE(s.chip);
  EXPECT_EQ(s.chip->Pc(), 0x1FFu);
  ASSERT_TRUE(s.chip->Run(10, {s.Label("stop")}).Reached());
  EXPECT_EQ(s.chip->Peek(0x10), 0x33);
}

TEST(Chip, HexImageCarriesEepromDataAndConfiguration) {
  // 0x3FFB is the erased word 0x3FFF with bit 2 cleared, which turns the watchdog off. EEPROM data
  // lies at word address 0x2100 in the image and ends up at EEPROM address 0; the fourth byte,
  // which the image does not set, reads as erased.
  simtest::Snippet mid = Assembled("1QB02", "\t__config 0x3FFB\n\torg 0\n\tnop\n\torg 0x2100\n\tde 1,2,3");
  ASSERT_TRUE(mid.chip);
  EXPECT_EQ(mid.chip->Config(0x2007), 0x3FFB);
  EXPECT_FALSE(mid.chip->WatchdogEnabled());
  EXPECT_EQ(mid.chip->eeprom().Data(0), 1);
  EXPECT_EQ(mid.chip->eeprom().Data(2), 3);
  EXPECT_EQ(mid.chip->eeprom().Data(3), 0xFF);

  // The 16-bit core keeps its EEPROM data at byte address 0xF00000, with both bytes in one program
  // word, so this also checks that they come out in the right order.
  simtest::Snippet wide = Assembled("1QD04", "\torg 0\n\tnop\n\torg 0xF00000\n\tde 7,8");
  ASSERT_TRUE(wide.chip);
  EXPECT_EQ(wide.chip->eeprom().Data(0), 7);
  EXPECT_EQ(wide.chip->eeprom().Data(1), 8);
  EXPECT_TRUE(wide.chip->WatchdogEnabled());  // an erased configuration turns it on
}

// A loop that never clears the watchdog is reset by it; one that does is not.
// OPTION hands the prescaler to TMR0, so the period is the base period.
TEST(Watchdog, ResetsALoopThatDoesNotClearIt) {
  struct Case {
    const char* name;
    const char* device;
    const char* code;
    bool resets;
  };
  // The 14-bit rows switch to bank 1 to clear OPTION_REG at 0x81 and then return to bank 0. The
  // 12-bit rows place a nop at 0x1FF because the core starts there, both at power-on and after a
  // watchdog reset, and a word that was never set would fault. The loops with clrwdt take three
  // cycles a round, far below the period of 50.
  const Case cases[] = {
      {"14-bit without clrwdt", "1QB02", "\tbsf 3,5\n\tclrf 0x81\n\tbcf 3,5\nloop\n\tgoto loop", true},
      {"14-bit with clrwdt", "1QB02", "\tbsf 3,5\n\tclrf 0x81\n\tbcf 3,5\nloop\n\tclrwdt\n\tgoto loop", false},
      {"14-bit, watchdog off", "1QB02", "\t__config 0x3FFB\n\tbsf 3,5\n\tclrf 0x81\n\tbcf 3,5\nloop\n\tgoto loop", false},
      {"12-bit without clrwdt", "1QA01", "\tmovlw 0\n\toption\nloop\n\tgoto loop\n\torg 0x1FF\n\tnop", true},
      {"12-bit with clrwdt", "1QA01", "\tmovlw 0\n\toption\nloop\n\tclrwdt\n\tgoto loop\n\torg 0x1FF\n\tnop", false},
      {"16-bit without clrwdt", "1QD04", "loop\n\tbra loop", true},
      {"16-bit with clrwdt", "1QD04", "loop\n\tclrwdt\n\tbra loop", false},
  };
  for (const Case& c : cases) {
    simtest::Snippet s = Assembled(c.device, std::string("\torg 0\n") + c.code);
    ASSERT_TRUE(s.chip) << c.name;
    s.chip->SetWatchdogBasePeriod(50);
    // The result of the run is not checked: these loops have no end, so the budget is what stops
    // them.
    s.chip->Run(20000);
    EXPECT_EQ(s.chip->WatchdogResets() > 0, c.resets) << c.name << ": " << s.chip->WatchdogResets() << " resets";
    // The time-out mark outlives the reset that set it. The rows that expect a reset contain no
    // clrwdt or sleep, either of which would put the mark back.
    EXPECT_EQ(s.chip->TimedOut(), c.resets) << c.name;
  }
}

TEST(Watchdog, WakesFromSleep) {
  // 14- and 16-bit cores go on after SLEEP; the 12-bit core wakes through a
  // reset at the top of program memory.
  struct Case {
    const char* device;
    const char* code;
    uint32_t wakes_at;  // 0: the "stop" label
  };
  // The 12-bit row also needs a word at 0x1FF, as it wakes through the reset vector.
  const Case cases[] = {
      {"1QB02", "\tbsf 3,5\n\tclrf 0x81\n\tbcf 3,5\n\tsleep\nstop\n\tnop", 0},
      {"1QD04", "\tsleep\nstop\n\tnop", 0},
      {"1QA01", "\tmovlw 0\n\toption\n\tsleep\n\torg 0x1FF\n\tnop", 0x1FF},
  };
  for (const Case& c : cases) {
    simtest::Snippet s = Assembled(c.device, std::string("\torg 0\n") + c.code);
    ASSERT_TRUE(s.chip) << c.device;
    // Starting at 0 matters for the 12-bit row. Its stop address is also its reset vector, so from
    // here the chip can get there only by waking up.
    s.chip->SetPc(0);
    s.chip->SetWatchdogBasePeriod(1000);
    // Zero can stand for "use the label" because no row wakes at address 0.
    const uint32_t wake = c.wakes_at ? c.wakes_at : s.Label("stop");
    const sim::RunResult r = s.chip->Run(100000, {wake});
    EXPECT_TRUE(r.Reached()) << c.device << ": " << r.Describe();
    // The instructions themselves take only a few cycles, so a count of 1000 or more shows that
    // the chip really slept through a watchdog period.
    EXPECT_GE(r.cycles, 1000u) << c.device;
    EXPECT_TRUE(s.chip->TimedOut()) << c.device;
    EXPECT_TRUE(s.chip->PoweredDown()) << c.device;
    // A wake-up is not counted as a watchdog reset, even on the 12-bit core, where it restarts the
    // program.
    EXPECT_EQ(s.chip->WatchdogResets(), 0) << c.device;
  }
  simtest::Snippet off = Assembled("1QB02", "\t__config 0x3FFB\n\torg 0\n\tsleep");
  ASSERT_TRUE(off.chip);
  // With the watchdog off, sleep is reported as a fault at once instead of using up the budget.
  EXPECT_EQ(off.chip->Run(1000).fault, sim::Fault::kSleepForever);
}

// The A/D rows split the 10-bit result 0x2A5 over two registers: right-justified it gives 0x02 and
// 0xA5, left-justified it is shifted up six bits to 0xA940. In the output pin row, B7 is an input
// held high from outside and the latch holds 0x05, so the port reads 0x80 + 0x05 = 0x85.
TEST(Peripherals, RegistersThroughTheirHooks) {
  struct DeviceRow {
    const char* device;
    Row row;
  };
  // Register 9 is the EEPROM address in bank 0 and the unlock register in bank 1, so this piece
  // works only after ee_write, which leaves bank 1 selected.
  const char* ee_unlock = "\tmovlw 0x55\n\tmovwf 9\n\tmovlw 0xAA\n\tmovwf 9\n";
  // Address and data are written in bank 0. The bank is switched before bit 2 of register 8, the
  // write enable, is set.
  const std::string ee_write = std::string("\tmovlw 5\n\tmovwf 9\n\tmovlw 0xAB\n\tmovwf 8\n\tbsf 3,5\n\tbsf 8,2\n");
  // The first instruction starts the write and must come directly after the unlock; the row with a
  // nop in between shows that the write is then ignored. The loop waits for the bit to clear, and
  // the last instruction goes back to bank 0.
  const std::string ee_wait = "\tbsf 8,1\nwait:\n\tbtfsc 8,1\n\tgoto wait\n\tbcf 3,5";
  // The first row gives TMR0 a 1:2 prescaler. Two of the ten nops are lost after the write to the
  // timer, and the other eight cycles make 4 counts. In the overflow row TMR0 counts each cycle:
  // six of eight nops count, so 0xFC wraps round to 2. TMR1 starts at 0xFFFE with a 1:2 prescaler,
  // so four nops bring it to 0. In EECON1, 0x14 is the write enable still set plus the flag for a
  // finished write.
  const DeviceRow rows[] = {
      {"1QB02", {"TMR0 counts through the prescaler, not while written",
                 "bsf 3,5\nclrf 0x81\nbcf 3,5\nclrf 1\nnop\nnop\nnop\nnop\nnop\nnop\nnop\nnop\nnop\nnop\nmovf 1,w",
                 {}, {{"W", 4}}, -1}},
      {"1QB02", {"TMR0 overflow sets T0IF", "bsf 3,5\nmovlw 0x08\nmovwf 0x81\nbcf 3,5\nmovlw 0xFC\nmovwf 1\nnop\nnop\nnop\nnop\nnop\nnop\nnop\nnop",
                 {}, {{"TMR0", 2}, {"INTCON", 0x04}}, -1}},
      {"1QB02", {"EEPROM write after the unlock", ee_write + ee_unlock + ee_wait, {},
                 {{"eeprom:5", 0xAB}, {"EECON1", 0x14}}, -1}},
      {"1QB02", {"EEPROM write without the unlock does nothing", ee_write + ee_wait, {}, {{"eeprom:5", 0xFF}}, -1}},
      {"1QB02", {"EEPROM write with an instruction inside the unlock does nothing",
                 ee_write + "\tmovlw 0x55\n\tmovwf 9\n\tnop\n\tmovlw 0xAA\n\tmovwf 9\n" + ee_wait, {},
                 {{"eeprom:5", 0xFF}}, -1}},
      {"1QB02", {"EEPROM write with an instruction before WR does nothing",
                 ee_write + ee_unlock + "\tnop\n" + ee_wait, {}, {{"eeprom:5", 0xFF}}, -1}},
      {"1QC03", {"TMR1 counts through its prescaler and sets TMR1IF on overflow",
                 "movlw 0xFF\nmovwf 0x0F\nmovlw 0xFE\nmovwf 0x0E\nmovlw 0x11\nmovwf 0x10\nnop\nnop\nnop\nnop",
                 {}, {{"TMR1H", 0}, {"TMR1L", 0}, {"PIR1", 0x11}}, -1}},  // TXIF: the transmitter is ready
      {"1QB02", {"EEPROM read", "movlw 5\nmovwf 9\nbsf 3,5\nbsf 8,0\nbcf 3,5\nmovf 8,w", {{"eeprom:5", 0x3C}},
                 {{"W", 0x3C}, {"EECON1", 0}}, -1}},
      {"1QC03", {"A/D conversion, right-justified",
                 "bsf 3,5\nmovlw 0x80\nmovwf 0x1F\nbcf 3,5\nmovlw 0x0D\nmovwf 0x1F\nwait:\nbtfsc 0x1F,2\ngoto wait\nmovf 0x1E,w",
                 {{"adc:1", 0x2A5}}, {{"W", 0x02}, {"ADRESL", 0xA5}, {"PIR1", 0x40 | 0x10}}, -1}},
      {"1QC03", {"A/D conversion, left-justified", "movlw 0x0D\nmovwf 0x1F\nwait:\nbtfsc 0x1F,2\ngoto wait",
                 {{"adc:1", 0x2A5}}, {{"ADRESH", 0xA9}, {"ADRESL", 0x40}}, -1}},
      {"1QB02", {"output pins show the latch, inputs the outside",
                 "bsf 3,5\nmovlw 0x80\nmovwf 6\nbcf 3,5\nmovlw 0x05\nmovwf 6\nmovf 6,w", {{"pin:B7", 1}},
                 {{"W", 0x85}, {"pin:B0", 1}, {"pin:B1", 0}, {"TRISB", 0x80}}, -1}},
      {"1QA01", {"TRIS instruction makes a pin an output", "movlw 0xFE\ntris 6\nbsf 6,0", {}, {{"pin:G0", 1}, {"TRISB", 0xFE}}, -1}},
      {"1QD04", {"LAT writes the latch, PORT reads the pins", "clrf 0xF93\nmovlw 0x0F\nmovwf 0xF8A\nmovf 0xF81,w", {},
                 {{"W", 0x0F}, {"LATB", 0x0F}}, -1}},
  };
  for (const DeviceRow& r : rows) EXPECT_TRUE(simtest::RunRow(r.device, r.row));
}

TEST(Peripherals, PinChangesAreRecordedWithTheirCycle) {
  simtest::Snippet s = Assembled(
      "1QB02", "start\n\tbsf 3,5\n\tmovlw 0xFE\n\tmovwf 6\n\tbcf 3,5\n\tbsf 6,0\n\tbcf 6,0\n\tmovf 6,w\n\tmovwf 0x20"
               "\n\tnop\n\tnop\n\tnop\n\tmovf 6,w\nstop\n\tnop");
  ASSERT_TRUE(s.chip);
  sim::Ports& ports = s.chip->ports();
  // An input that goes high at cycle 10, as a test drives a serial line.
  ports.SetInputSource([](char port, int bit, uint64_t cycle) -> std::optional<bool> {
    // Only B1 is driven. It is low for the read at cycle 6 and high for the one at cycle 11, so
    // the input must be sampled when the port is read.
    if (port == 'B' && bit == 1) return cycle >= 10;
    return std::nullopt;
  });
  ASSERT_TRUE(s.chip->Run(100, {s.Label("stop")}).Reached());
  const std::vector<sim::PinChange> b0 = ports.Changes('B', 0);
  // A change carries the cycle at which its instruction began: the write to the direction register
  // is the third single-cycle instruction, hence cycle 2. Turning into an output counts as a
  // change even though the level is low.
  ASSERT_EQ(b0.size(), 3u);
  EXPECT_EQ(b0[0].cycle, 2u);  // becomes an output, low
  EXPECT_TRUE(b0[0].output);
  EXPECT_FALSE(b0[0].level);
  EXPECT_EQ(b0[1].cycle, 4u);
  EXPECT_TRUE(b0[1].level);
  EXPECT_EQ(b0[2].cycle, 5u);
  EXPECT_FALSE(b0[2].level);
  // B1 went high during the run, but it is an input, and a level that comes from outside is not
  // recorded as a change.
  EXPECT_TRUE(ports.Changes('B', 1).empty());
  // The first read was saved at 0x20 because the second one overwrites W.
  EXPECT_EQ(s.chip->Peek(0x20) & 2, 0);  // read at cycle 6
  EXPECT_EQ(s.chip->W() & 2, 2);         // read at cycle 11
}

TEST(Peripherals, UartCapturesTransmittedBytes) {
  // The program sets no baud rate, does not enable the transmitter and does not wait between the
  // bytes. Each byte is captured when it is written to register 0x19, the second at cycle 3, which
  // is when the fourth instruction starts.
  simtest::Snippet s = Assembled("1QC03", "start\n\tmovlw 0x41\n\tmovwf 0x19\n\tmovlw 0x42\n\tmovwf 0x19\nstop\n\tnop");
  ASSERT_TRUE(s.chip);
  ASSERT_TRUE(s.chip->Run(100, {s.Label("stop")}).Reached());
  EXPECT_EQ(s.chip->uart().Text(), "AB");
  ASSERT_EQ(s.chip->uart().Bytes().size(), 2u);
  EXPECT_EQ(s.chip->uart().Bytes()[1].cycle, 3u);
}

TEST(Interrupts, Timer0OverflowCallsTheVector) {
  // The main loop waits for the handler's count; the handler changes W and
  // the bank, which RETFIE (14-bit: the handler's own restore, here none is
  // needed; 16-bit: the fast form) must not hand back changed.
  struct Case {
    const char* device;
    const char* code;
    int counter;  // the handler's count
    std::vector<std::pair<const char*, int>> after;
  };
  // The timer starts at 0xF0 and overflows after 16 counts. The handlers clear the overflow flag
  // before they return, or the vector would be taken again at once. The 14-bit handler leaves W
  // and the bank alone. The 16-bit one sets W to 0x55 and the bank to 0, and the fast return must
  // bring back 0xA0 and 2. Its operands ending in ",0" use the access bank and so do not depend on
  // BSR.
  const Case cases[] = {
      {"1QB02",
       "\torg 0\n\tgoto start\n\torg 4\n\tincf 0x0C,f\n\tbcf 0x0B,2\n\tretfie\n"
       "start\n\tclrf 0x0C\n\tbsf 3,5\n\tmovlw 0x08\n\tmovwf 0x81\n\tbcf 3,5\n\tmovlw 0xF0\n\tmovwf 1\n"
       "\tmovlw 0xA0\n\tmovwf 0x0B\nwait\n\tmovf 0x0C,w\n\tbtfsc 3,2\n\tgoto wait\n\tbcf 0x0B,7\nstop\n\tnop",
       0x0C, {{"INTCON", 0x20}}},
      {"1QD04",
       "\torg 0\n\tgoto start\n\torg 8\n\tincf 0x20,f,0\n\tmovlb 0\n\tmovlw 0x55\n\tbcf 0xFF2,2,0\n\tretfie 1\n"
       "start\n\tclrf 0x20,0\n\tmovlw 0xC8\n\tmovwf 0xFD5,0\n\tmovlw 0xF0\n\tmovwf 0xFD6,0\n\tmovlb 2\n"
       "\tmovlw 0xA0\n\tmovwf 0xFF2,0\nwait\n\ttstfsz 0x20,0\n\tbra done\n\tbra wait\ndone\n"
       "\tbcf 0xFF2,7,0\nstop\n\tnop",
       0x20, {{"BSR", 2}, {"W", 0xA0}}},
  };
  for (const Case& c : cases) {
    simtest::Snippet s = Assembled(c.device, c.code);
    ASSERT_TRUE(s.chip) << c.device;
    s.chip->SetWatchdogEnabled(false);
    const sim::RunResult r = s.chip->Run(1000, {s.Label("stop")});
    ASSERT_TRUE(r.Reached()) << c.device << ": " << r.Describe();
    EXPECT_EQ(s.chip->Peek(c.counter), 1) << c.device;
    EXPECT_EQ(s.chip->StackDepth(), 0) << c.device;
    for (const auto& [what, value] : c.after) {
      // W is looked up on the chip because it is not a data memory register on the 14-bit core.
      const int got = std::string(what) == "W" ? s.chip->W() : s.chip->Peek(s.chip->RegisterAddress(what));
      EXPECT_EQ(got, value) << c.device << " " << what;
    }
  }
}

// The 16-bit core with priorities: a low-priority source goes through the
// vector at 0x18 with GIEL cleared, and a high-priority one breaks into its
// handler through 0x08; each RETFIE gives back the enable its entry took.
TEST(Interrupts, PrioritiesOnTheSixteenBitCore) {
  // The start code sets both flag and enable for the low source, with both global enables on, so
  // the low handler is entered before "back". It raises the high source itself, which breaks in
  // before "inside". The global enables are added with iorwf because a plain move would wipe the
  // high source's own enable bit, set just before.
  simtest::Snippet s = Assembled(
      "1QD04",
      "\torg 0\n\tgoto start\n"
      "\torg 8\n\tincf 0x21,f,0\n\tbcf 0xFF2,1,0\n\tretfie 0\n"     // high: count, clear INT0IF
      "\torg 0x18\n\tincf 0x20,f,0\n\tbsf 0xFF2,1,0\ninside\n\tnop\n"  // low: raise INT0 inside
      "\tmovff 0x21,0x22\n\tbcf 0xFF0,0,0\n\tretfie 0\n"
      "start\n\tbsf 0xFD0,7,0\n\tbcf 0xFF0,6,0\n\tbsf 0xFF0,3,0\n\tbsf 0xFF2,4,0\n"
      "\tmovlw 0xC0\n\tiorwf 0xFF2,f,0\n\tbsf 0xFF0,0,0\nback\n\tnop\nstop\n\tnop");
  ASSERT_TRUE(s.chip);
  s.chip->SetWatchdogEnabled(false);
  const sim::RunResult r = s.chip->Run(1000, {s.Label("stop")});
  ASSERT_TRUE(r.Reached()) << r.Describe();
  const std::vector<sim::Chip::TakenInterrupt>& taken = s.chip->Interrupts();
  // Interrupts are listed in the order they were taken, so the low one comes first although the
  // high one finishes first.
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_TRUE(taken[0].low);
  EXPECT_EQ(taken[0].from, s.Label("back"));
  EXPECT_FALSE(taken[1].low);
  EXPECT_EQ(taken[1].from, s.Label("inside"));  // the high handler ran inside the low one
  EXPECT_EQ(s.chip->Peek(0x20), 1);
  // The low handler copies the high handler's count right after "inside". A copy of 1 proves that
  // the high handler had already finished by then, not that it ran later.
  EXPECT_EQ(s.chip->Peek(0x22), 1);
  EXPECT_EQ(s.chip->Peek(0xFF2) & 0xC0, 0xC0);  // GIEH and GIEL set again
  EXPECT_EQ(s.chip->StackDepth(), 0);
}

// A randomly firing line: the program goes on between the interrupts, and
// over a few hundred of them they come before every instruction of its loop.
TEST(Interrupts, RandomLineReachesEveryInstruction) {
  struct Case {
    const char* device;
    const char* flag;
    bool low;
    const char* code;
  };
  // The handlers keep a 16-bit count and add to the high byte only when the low byte wraps to 0.
  // They save nothing, so the main loops depend only on what the handlers leave alone: the carry
  // on the 14-bit core, where incf changes just the zero flag, and skip instructions that read no
  // flags on the 16-bit core.
  const Case cases[] = {
      {"1QB02", "INTF", false,
       "\torg 0\n\tgoto start\n\torg 4\n\tincf 0x0C,f\n\tbtfsc 3,2\n\tincf 0x0D,f\n\tbcf 0x0B,1\n\tretfie\n"
       "start\n\tclrf 0x0C\n\tclrf 0x0D\n\tclrf 0x0E\n\tmovlw 0x90\n\tmovwf 0x0B\n"
       "loop\n\tincf 0x0E,f\n\tnop\n\tmovlw 0x30\n\tsubwf 0x0E,w\n\tbtfss 3,0\n\tgoto loop\n\tclrf 0x0E\n"
       "\tdecfsz 0x0F,f\n\tgoto loop\n\tbcf 0x0B,7\nstop\n\tnop"},
      {"1QD04", "INT1IF", true,
       "\torg 0\n\tgoto start\n\torg 0x18\n\tinfsnz 0x20,f,0\n\tincf 0x21,f,0\n\tbcf 0xFF0,0,0\n\tretfie 0\n"
       "start\n\tclrf 0x20,0\n\tclrf 0x21,0\n\tclrf 0x22,0\n\tbsf 0xFD0,7,0\n\tbcf 0xFF0,6,0\n\tbsf 0xFF0,3,0\n"
       "\tmovlw 0xC0\n\tmovwf 0xFF2,0\n"
       "loop\n\tincf 0x22,f,0\n\tmovf 0x22,w,0\n\tmovwf 0x23,0\n\tmovlw 0x30\n\tcpfseq 0x22,0\n\tbra loop\n\tclrf 0x22,0\n"
       "\tdecfsz 0x24,f,0\n\tbra loop\n\tbcf 0xFF2,7,0\nstop\n\tnop"},
  };
  for (const Case& c : cases) {
    simtest::Snippet s = Assembled(c.device, c.code);
    ASSERT_TRUE(s.chip) << c.device;
    // The program never clears the watchdog, so it is switched off and the long run does not
    // depend on its period.
    s.chip->SetWatchdogEnabled(false);
    s.chip->Attach(std::make_unique<sim::InterruptSource>(*s.chip, c.flag, c.low, 40, 7));
    const sim::RunResult r = s.chip->Run(2'000'000, {s.Label("stop")});
    ASSERT_TRUE(r.Reached()) << c.device << ": " << r.Describe();
    const std::vector<sim::Chip::TakenInterrupt>& taken = s.chip->Interrupts();
    const uint32_t count_address = c.low ? 0x20 : 0x0C;
    // The low byte comes first: 0x05 and 0x04 make 5 + 256 * 4 = 1029. Equality with the chip's
    // own list means that no interrupt was lost and none was handled twice.
    const long counted = s.chip->Peek(static_cast<int>(count_address)) + 256L * s.chip->Peek(static_cast<int>(count_address) + 1);
    EXPECT_EQ(counted, static_cast<long>(taken.size())) << c.device;
    // More than 1000 interrupts also means that the handler's carry into the high byte was
    // exercised.
    EXPECT_GT(taken.size(), 1000u) << c.device;
    std::set<uint32_t> from;
    for (const sim::Chip::TakenInterrupt& t : taken) {
      EXPECT_EQ(t.low, c.low) << c.device;
      from.insert(t.from);
    }
    // Every instruction of the loops (one word each; the 16-bit core counts
    // bytes), up to the one that turns interrupts off.
    const uint32_t step = c.low ? 2 : 1;
    // The loop stops short of the last instruction before "stop", which runs only once and may
    // well see no interrupt, whereas those in the loop come round many times.
    for (uint32_t a = s.Label("loop"); a < s.Label("stop") - step; a += step)
      EXPECT_TRUE(from.count(a)) << c.device << ": no interrupt before 0x" << std::hex << a;
  }
}

// A line that leaves the program its share: a handler of 768 cycles under
// gaps of at most 40 would give the program a cycle in twenty; with its
// share the program gets at least the handler's cycles between two passes.
TEST(Interrupts, RandomLineLeavesTheProgramItsShare) {
  // The handler's counter starts at 0 and wraps, giving 256 rounds of three cycles, or 768, and is
  // 0 again for the next entry. The main program needs about 65536 * 3 = 197,000 cycles of its
  // own. A twentieth of the 2,000,000 budget is 100,000, too few to finish.
  const char* code =
      "\torg 0\n\tgoto start\n\torg 4\ndelay\n\tdecfsz 0x10,f\n\tgoto delay\n\tbcf 0x0B,1\n\tretfie\n"
      "start\n\tclrf 0x0E\n\tclrf 0x0F\n\tclrf 0x10\n\tmovlw 0x90\n\tmovwf 0x0B\n"
      "loop\n\tdecfsz 0x0E,f\n\tgoto loop\n\tdecfsz 0x0F,f\n\tgoto loop\n\tbcf 0x0B,7\nstop\n\tnop";
  for (const bool share : {false, true}) {
    simtest::Snippet s = Assembled("1QB02", code);
    ASSERT_TRUE(s.chip);
    s.chip->SetWatchdogEnabled(false);
    s.chip->Attach(std::make_unique<sim::InterruptSource>(*s.chip, "INTF", false, 40, 7, share));
    const sim::RunResult r = s.chip->Run(2'000'000, {s.Label("stop")});
    if (!share) {
      // Without the share, the expected result is a run that ends on its budget, so the checks
      // below do not apply.
      EXPECT_FALSE(r.Reached()) << "the handler took nearly every cycle";
      continue;
    }
    ASSERT_TRUE(r.Reached()) << r.Describe();
    const uint64_t passes = s.chip->Interrupts().size();
    // This keeps the next check meaningful, as a run with hardly any interrupts would pass it
    // without effort.
    EXPECT_GT(passes, 100u);
    // The handler may use at most half of the run, plus two passes of slack for the ends. A run of
    // 400,000 cycles allows 200,000 + 1536, which is 262 passes.
    EXPECT_LE(passes * 768, r.cycles / 2 + 2 * 768) << passes << " passes in " << r.cycles << " cycles";
  }
}
