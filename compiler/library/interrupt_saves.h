#pragma once
// What an interrupt handler keeps for the code it interrupts besides what
// its entry always keeps (W, STATUS, PCLATH and FSR on the 14-bit core; W,
// STATUS and BSR on the 16-bit core). The compiler's work variables and
// temporaries are shared: a handler whose statements call a multiply, a
// shift or a comparison uses the bytes the interrupted statement may be in
// the middle of. So every work byte the handler's code can reach (its own
// lines, the subroutines and library routines it calls) is copied into a
// save byte of its own on the way in and back on the way out; on the 16-bit
// core also the pointer, product, table and PCLATH registers it can change,
// and on both cores the EEPROM address and data registers.
#include <string>
#include <vector>

struct InterruptSaves {
  // The 14-bit core's handler, or the 16-bit core's high-priority one.
  std::vector<std::string> high;
  // The 16-bit core's low-priority handler.
  std::vector<std::string> low;
};
extern InterruptSaves HandlerSaves;

// The library's returns from a 16-bit core handler, which RETFIE in a
// program with a handler jumps to: each puts back what its entry kept. The
// compiler sends each RETFIE to the exit of the handler that reaches it; one
// that both handlers (or neither) reach goes through int@ret, which tells
// them apart by GIEH (clear only in the high-priority one) at run time.
constexpr const char* kInterruptReturnLabel = "int@ret";
constexpr const char* kHighInterruptReturnLabel = "int@hret";
constexpr const char* kLowInterruptReturnLabel = "int@lret";

// Bytes of the compiler's that hold what lasts from one statement to the
// next (the DATA read pointer, the graphic LCD's position): they belong to
// the program, as its variables do, so what a handler does to them lasts.
bool IsLastingState(const std::string& name);
// The flag byte mixes both: the LCD has been started (bit 1) lasts, its
// other bits are a statement's scratch. The exit puts back the scratch bits
// and leaves the lasting ones as the handler left them.
constexpr const char* kFlagByte = "BPF";
constexpr int kLastingFlagBits = 0x02;
// The bits that choose the output of the output statement in progress: a
// handler's statements start with none chosen, and the interrupted
// statement gets its own back at the exit.
constexpr const char* kOutputChoiceByte = "BPFH";

// The save byte of a work variable or register for the handler of that
// priority. The 16-bit core's low-priority handler keeps W, STATUS and BSR
// in the save bytes of WREG, STATUS and BSR.
std::string SaveByteName(const std::string& name, bool low);

// After pass 4: works out what each handler saves from the program's text
// and the library routines it requests (HandlerSaves), and returns the save
// bytes the variable table does not hold yet; the driver then declares them
// from the start of pass 3 and compiles again.
std::vector<std::string> WorkOutHandlerSaves(const std::vector<std::string>& program);
void ClearHandlerSaves();
// The save bytes among `declared` that no handler keeps anything in, by the
// last WorkOutHandlerSaves: an earlier round's text may have named other
// bytes at the addresses its code used.
std::vector<std::string> UnwantedSaveBytes(const std::vector<std::string>& declared);

// On the 16-bit core with both handlers: sends each RETFIE of the finished
// program text ("\tGoto int@ret") that only one handler's code reaches to
// that handler's exit.
void ChooseHandlerExits(std::vector<std::string>& program);

// What the program's own retfie on the 16-bit core leaves out, at its line.
constexpr const char* kRetfieLeavesWhatTheEntryKept =
    "retfie returns from the interrupt without giving back what its entry kept (the compiler's work variables the "
    "handler can change, and W, STATUS and BSR but where retfie 1 ends a high-priority handler): end the handler "
    "with the statement RETFIE";

// After the build: a lone high-priority handler of the 16-bit core whose
// entry keeps work variables (HandlerSaves of the build kept) is warned of
// at each `retfie 1` of the program's own, which leaves them as the handler
// left them.
void WarnOfFastReturnsLeavingSaves(const std::vector<std::string>& program);

// A RETFIE or CONTEXT RESTORE that gives back what a handler's entry kept,
// where no handler's code reaches it (in the main program), returns from an
// interrupt that never came: warned of at its statement.
void WarnOfReturnsOutsideHandlers(const std::vector<std::string>& program);
