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

// The library's return from a 16-bit core handler, which RETFIE in a program
// with a handler jumps to: it puts back what the entry kept.
constexpr const char* kInterruptReturnLabel = "int@ret";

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
