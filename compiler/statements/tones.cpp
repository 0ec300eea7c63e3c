// FREQOUT, DTMFOUT and SOUND: tones on a port pin. The generators load the
// pin and the values into the work registers; the library routines make the
// waveform.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"
#include "compiler/statements/serial_operands.h"

using std::string;

namespace {

void Declare(std::initializer_list<const char*> names) {
  for (const char* name : names) DeclareSystemVariable(name);
}

// The work registers of the tone routines: FREQOUT and DTMFOUT share all
// but the pause of DTMFOUT.
void DeclareToneWork(bool dtmf) {
  if (DeviceInfo.Core == 18) Declare({"GENL", "GEN2L"});
  Declare({"GEN", "GENH", "GEN2", "GEN2H"});
  if (dtmf) Declare({"GEN4", "GEN4H"});
  Declare({"PP0", "PP0H", "PP1", "PP1H", "PP2", "PP2H", "PP4", "PP4H", "PP5", "PP5H", "PP6", "PP6H", "PP7", "PP7H"});
}

// A list item's separator; true while another item follows.
bool NextItem(bool& failed) {
  const serial::ListStep step = serial::NextListItem();
  failed = step == serial::ListStep::Failed;
  return step == serial::ListStep::Next;
}

}  // namespace

void CompileFreqout() {
  EchoSourceLine();
  DeclareToneWork(false);
  LibraryRequestFlags.fr_out = 1;
  if (!serial::LoadPin(serial::PinSlot::First) || !serial::Expect(',', ErrorKind::CommaMissing)) return;
  // The pin, the duration and the first frequency wait while the values
  // after them are worked out.
  Held held = Held{}.Add(serial::PinBytes(serial::PinSlot::First));
  if (!serial::LoadWordValue("GEN2", "FREQOUT", held) || !serial::Expect(',', ErrorKind::CommaMissing)) return;
  held.Add({"GEN2", "GEN2H"});
  if (!serial::LoadWordValue("PP2", "FREQOUT", held)) return;
  if (SkipSpaces() != ',') {
    LibraryRequestFlags.fr_out1 = 1;
    EmitCallLabel("fr@out1");
    return;
  }
  ++ScanPosition;
  // An element whose index is worked out has always been read here as an
  // expression.
  if (!serial::LoadWordValue("PP7", "FREQOUT", held.Add({"PP2", "PP2H"}), serial::ComputedElement::Expression)) return;
  EmitCallLabel("fr@outc");
}

void CompileDtmfout() {
  DeclareToneWork(true);
  LibraryRequestFlags.dtmf_o = 1;
  LibraryRequestFlags.s_o = 1;
  EchoSourceLine();
  if (!serial::LoadPin(serial::PinSlot::First) || !serial::Expect(',', ErrorKind::CommaMissing)) return;
  // The pin and the times wait while the values after them are worked out,
  // from one tone to the next.
  Held held = Held{}.Add(serial::PinBytes(serial::PinSlot::First));
  if (SkipSpaces() == '[') {
    ++ScanPosition;
    StoreConstToWord("200", "GEN2");
    StoreConstToWord("50", "GEN4");
  } else {
    // The on time, also when it begins with a parenthesis or a sign.
    if (!serial::LoadWordValue("GEN2", "DTMFOUT", held) || !serial::Expect(',', ErrorKind::CommaMissing)) return;
    if (SkipSpaces() == '[') {
      ++ScanPosition;
      StoreConstToWord("50", "GEN4");
    } else if (!serial::LoadWordValue("GEN4", "DTMFOUT", Held{held}.Add({"GEN2", "GEN2H"})) ||
               !serial::Expect(',', ErrorKind::CommaMissing) || !serial::Expect('[', ErrorKind::OpenBracketMissing)) {
      return;
    }
  }
  held.Add({"GEN2", "GEN2H"}).Add({"GEN4", "GEN4H"});
  bool failed = false;
  do {
    if (!serial::LoadByteValueToW("DTMFOUT", held)) return;
    EmitCallLabel("dtmf@o");
  } while (NextItem(failed));
}

void CompileSound() {
  EchoSourceLine();
  if (DeviceInfo.Core == 18) Declare({"GENL"});
  Declare({"GEN", "GENH", "PP0", "PP0H", "PP1", "PP1H", "PP2", "PP2H"});
  // The pass filler saves the random seed while it waits, from 8 MHz up.
  if (XTAL >= 8) Declare({"PP3", "PP3H"});
  LibraryRequestFlags.noise = 1;
  LibraryRequestFlags.rndm = 1;
  if (!serial::LoadPin(serial::PinSlot::First) || !serial::Expect(',', ErrorKind::CommaMissing) ||
      !serial::Expect('[', ErrorKind::OpenBracketMissing)) {
    return;
  }
  // The pin waits from one note to the next, and the note while the
  // duration is worked out.
  const Held pin = Held{}.Add(serial::PinBytes(serial::PinSlot::First));
  bool failed = false;
  do {
    if (!serial::LoadByteValue("PP1", "SOUND", pin) || !serial::Expect(',', ErrorKind::CommaMissing)) return;
    // An element whose index is worked out has always been read here as an
    // expression.
    if (!serial::LoadByteValueToW("SOUND", Held{pin}.Add({"PP1"}), serial::ComputedElement::Expression)) return;
    EmitCallLabel("Noise");
  } while (NextItem(failed));
}
