#pragma once
// The device-loading entry points that the editor's menus and buttons call:
// the outside device programmers, their path dialogs, the serial bootloader
// downloader and the kit's tools. Each has a weak fallback (it says the
// function is not available), replaced by the real one when it is linked in.
//
// The first four are defined by the device-loading code; KitIncFolder and
// KitSettingsFilePath are defined by the editor shell and may be used by it.
#include <QString>

class QWidget;

// The Program command: starts the chosen programmer (QUILL or the user's
// programmer, per [PROGRAMMER] TYPE) on the HEX file, without waiting.
// deviceName is the device of the last successful build (may be empty).
void StartDeviceProgrammer(QWidget* parent, const QString& hexPath, const QString& deviceName);

// Options > "Programmer Path": the user-defined programmer dialog (modal).
// Returns true when it was closed with OK (the name, path and command line
// were written to [EXT_PROG]).
bool OpenProgrammerSetup(QWidget* parent);

// Options > "QUILL Path": the QUILL programmer path dialog (modal).
// Returns true when it was closed with OK.
bool OpenQuillPathSetup(QWidget* parent);

// The Download command: shows the serial bootloader downloader modally for
// the HEX file of the current document.
void OpenBootloaderDownloader(QWidget* parent, const QString& hexPath);

// View > "Serial Terminal" / "Calculator", Help > "Help": toolKey is
// "TERMINAL", "CALCULATOR" or "HELP".
void StartKitTool(QWidget* parent, const QString& toolKey);

// The kit's INC folder with a trailing '/' (the programs' data folder).
QString KitIncFolder();

// The settings file TWV.INI the editor uses: INC/TWV.INI beside the programs,
// or the copy in the user's configuration folder when the kit's folder is not
// writable.
QString KitSettingsFilePath();
