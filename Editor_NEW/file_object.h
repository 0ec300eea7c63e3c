#pragma once
// One open document of the editor. The editor has one editor control; each
// document owns a text store (text, undo history, bookmarks, marks) and the
// view state it had when it left the control. Switching tabs exchanges the
// stores between the control and the documents instead of copying text.
#include <Qsci/qscidocument.h>
#include <Qsci/qsciscintilla.h>

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "platform/file_saving.h"

class TParserRepository;

inline const QString kUntitledName = QStringLiteral("No_name.bas");

// The largest file the editor opens (64 MB): far beyond any source the
// compiler takes, and small enough that the control holds it with ease.
constexpr qint64 kLargestDocumentBytes = qint64{64} * 1024 * 1024;
// The refusal of a larger file, with its size and the limit.
QString TooLargeToEditText(const QString& path, qint64 size);

// What identifies a file's contents on disk without reading them: its size,
// its change time, and the file itself. Equal stamps: the file has not been
// written since.
struct FileStamp {
  qint64 size = -1;
  qint64 changedNs = 0;
  quint64 inode = 0;
  quint64 device = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const QString& path);  // size -1: no such file

// How a document's characters are stored in its file. The kit's files are
// single-byte (Latin-1) text; a file that is valid UTF-8 with characters
// beyond ASCII is kept as UTF-8. A file keeps its encoding: one of plain
// ASCII may become UTF-8 (no byte of it changes), one with Latin-1 letters
// only when the user agrees.
enum class TextEncoding { kLatin1, kUtf8 };

// A file's bytes as the editor control holds them (UTF-8) and the encoding
// to save them in again: every byte comes through, NUL bytes included.
struct DecodedText {
  std::string utf8;
  TextEncoding encoding = TextEncoding::kLatin1;
};
DecodedText DecodeFileBytes(const std::string& bytes);
// The bytes to save for the control's text in the document's encoding. A
// Latin-1 text with a character Latin-1 has no byte for is saved as UTF-8
// (and encoding becomes kUtf8) when it holds no letters beyond ASCII, whose
// bytes would change; otherwise nullopt: it cannot be saved as it is. A file
// loaded and saved unchanged is saved byte for byte as it was.
std::optional<std::string> EncodeFileBytes(const std::string& utf8, TextEncoding* encoding);

// The control's whole text as bytes, NUL bytes and all; and the control's
// text replaced by bytes (no undo step, not modified).
std::string ControlBytes(QsciScintilla& control);
void SetControlBytes(QsciScintilla& control, const std::string& utf8);

class TFileObject {
 public:
  TFileObject();

  QsciDocument store;           // the document's text while it is not shown
  int selAnchor = 0;
  int selCaret = 0;
  int topLine = 0;              // first visible line, counted from 1 (0: none yet)
  QString language;             // the highlighter's language name
  QString fileName = kUntitledName;
  bool modifiedWhenStored = false;  // the modified state when it left the control
  QString fontName = QStringLiteral("Courier New");
  int fontSize = 10;
  bool wordWrap = false;
  bool showAll = false;         // carries Show all marks
  int clientWidth = 0;
  // The line ends the file was loaded with; a new line typed into it gets
  // the same (a new document: CR LF, as the kit's files have).
  QsciScintilla::EolMode eolMode = QsciScintilla::EolWindows;
  TextEncoding encoding = TextEncoding::kLatin1;
  FileStamp diskStamp;  // the file as it was when loaded or last saved

  bool IsUntitled() const { return fileName == kUntitledName; }
};

// Takes the control's state into the document and gives the control the
// document's (spare) store.
void StoreState(TFileObject& doc, QsciScintilla& control);
// Gives the document's state and store to the control.
void RestoreState(TFileObject& doc, QsciScintilla& control, const TParserRepository* parsers);
// Loads a file into the control as a new document; false when it cannot be
// read or is larger than kLargestDocumentBytes (the control is left empty).
bool LoadDocument(TFileObject& doc, QsciScintilla& control, const QString& path,
                  const TParserRepository* parsers);
void NewDocument(TFileObject& doc, QsciScintilla& control);
// Writes the control's text to the path in the document's encoding, as
// platform::SaveUserFile saves a file; on success the document takes the
// path as its name and the save point moves. kNotEncodable: the encoding
// cannot hold the text (nothing is written); kNotWritten: the file cannot be
// written (the system's reason in *error when given).
// copy: as for platform::SaveUserFile (the backup copy made, and where the
// old text is kept after a save that failed part-way).
enum class SaveResult { kSaved, kNotEncodable, kNotWritten };
SaveResult SaveDocument(TFileObject& doc, QsciScintilla& control, const QString& path, int* error = nullptr,
                        platform::OldTextCopy* copy = nullptr);

// The modified test for the shown document and for one that is not shown.
bool IsModified(const TFileObject& doc, const QsciScintilla& control);
bool IsStoreModified(const TFileObject& doc);

// The line ends of a text: those of its first line end (none: CR LF).
QsciScintilla::EolMode LineEndsOf(const std::string& text);

// Makes the backup copy of a file: its current contents to the same path
// with the extension ".BAK" (a name without extension gains ".BAK"), or in
// the user's folder for such copies where the file's folder cannot hold it
// (see MakeBackupCopyOf); *where names it. False when it cannot be made
// (nothing to copy is not a failure); *error then says why it cannot be
// made beside the file.
bool MakeBackupCopy(const QString& path, QString* where = nullptr, int* error = nullptr);
// The saves of the file which did not finish and may have cut it short (see
// SetAsideUnfinishedSaves of backup_copy.h): where the whole old text each
// left is now, set aside where no save writes over it, in *aside; where it
// was, for each whose copy is gone, in *gone.
void SetAsideUnfinishedSaves(const QString& path, QStringList* aside, QStringList* gone);
QString BackupPathFor(const QString& path);

// Whether two paths name the same file (a path in another form, "a/../b",
// a link, names the same file as its plain form).
bool SameFile(const QString& a, const QString& b);
