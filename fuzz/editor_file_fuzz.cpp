// The editor's file load and save: any file's bytes, loaded into the editor
// control and saved again, come back byte for byte (NUL bytes, single-byte
// and UTF-8 text alike), and so does the .BAK copy of the old file.
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Editor_NEW/file_object.h"
#include "fuzz/fuzz_workspace.h"
#include "platform/text_file.h"

namespace {

QsciScintilla* g_control = nullptr;

}  // namespace

// The font library and Qt's font cache keep the fonts they look up (for a
// character no font had yet) for the life of the process: caches, not leaks
// of the code under test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libQt6Gui.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(*argc, *argv);
  g_control = new QsciScintilla;  // as the editor sets its control up
  g_control->setUtf8(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path file = fuzz::Workspace(false) / "prog.bas";
  const QString path = QString::fromStdString(file.string());
  if (!platform::WriteWholeFile(file, bytes)) return 0;

  TFileObject doc;
  if (!LoadDocument(doc, *g_control, path, nullptr)) std::abort();
  RestoreState(doc, *g_control, nullptr);  // shown, as the editor shows a loaded file
  if (!MakeBackupCopy(path)) std::abort();
  if (SaveDocument(doc, *g_control, path) != SaveResult::kSaved) std::abort();
  if (platform::ReadWholeFile(file) != bytes) std::abort();
  if (platform::ReadWholeFile(QString(BackupPathFor(path)).toStdString()) != bytes) std::abort();

  // The text as the control holds it is whole: decoding and encoding again
  // give the same bytes.
  DecodedText decoded = DecodeFileBytes(bytes);
  if (ControlBytes(*g_control) != decoded.utf8) std::abort();
  if (EncodeFileBytes(decoded.utf8, &decoded.encoding) != bytes) std::abort();
  return 0;
}
