#pragma once
// A key pressed with Alt is a command or nothing: when no menu, button or
// short cut takes it, it must not type its letter into the text being edited
// (the source, the assembler listing or a dialog's field).

class QObject;
class QEvent;

// Installs the guard on the application, once for its whole run.
void InstallAltKeyGuard();

// Whether the guard keeps this event from its receiver: a key press with Alt
// that would type text into an editable text field.
bool AltKeyWouldType(const QObject* receiver, const QEvent* event);
