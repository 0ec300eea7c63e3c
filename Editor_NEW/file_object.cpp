/*
 * Moves documents between disk, one shared editor control and a store kept for each document.
 * Loading decodes the bytes to UTF-8 for the control, and saving encodes them back in the
 * document's own encoding. StoreState and RestoreState swap the control's document with the one in
 * doc.store, so the two calls must alternate for a document. Loading and creating a document both
 * end in StoreState, so its text shows after a RestoreState. The rest deals with line ends,
 * backups and whether two paths lead to one file.
 */
#include "file_object.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include <Qsci/qsciscintilla.h>

#include <QFile>
#include <QFileInfo>

#include "backup_copy.h"
#include "file_names.h"
#include "highlighters.h"
#include "platform/file_saving.h"
#include "platform/text_file.h"

TFileObject::TFileObject() = default;

QString TooLargeToEditText(const QString& path, qint64 size) {
  return QStringLiteral("File \"%1\" is too large to edit (%2 bytes): the editor opens files of at most 64 MB "
                        "(%3 bytes).")
      .arg(path)
      .arg(size)
      .arg(kLargestDocumentBytes);
}

// A file that cannot be examined gives a default stamp. The change time is in nanoseconds (5 s and
// 7 ns give 5000000007); unlike the modification time, programs cannot simply set it back. Inode
// and device tell a file put in the place of another under the same name.
FileStamp StampOf(const QString& path) {
  struct stat info {};
  if (::stat(FileNameBytes(path).constData(), &info) != 0) return {};
  return {static_cast<qint64>(info.st_size), qint64{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec,
          static_cast<quint64>(info.st_ino), static_cast<quint64>(info.st_dev)};
}

// The first malformed sequence ends the check, and the whole file is then taken as single-byte
// text. Pure ASCII fits both encodings and is marked kLatin1; EncodeFileBytes can still move it to
// UTF-8 later.
DecodedText DecodeFileBytes(const std::string& bytes) {
  DecodedText decoded;
  bool utf8 = true, beyondAscii = false;
  for (size_t i = 0; i < bytes.size() && utf8;) {
    char32_t cp = 0;
    const size_t n = Utf8Sequence(bytes, i, &cp);
    utf8 = n > 0;
    beyondAscii = beyondAscii || n > 1;
    i += n;
  }
  if (utf8) {
    decoded.utf8 = bytes;
    decoded.encoding = beyondAscii ? TextEncoding::kUtf8 : TextEncoding::kLatin1;
    return decoded;
  }
  // Every byte of a single-byte file is one character of the same number.
  decoded.utf8.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      decoded.utf8 += c;
    } else {
      // 0xE9 becomes C3 A9: the top two bits go into the first byte, the low six into the second.
      decoded.utf8 += static_cast<char>(0xC0 | (b >> 6));
      decoded.utf8 += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  decoded.encoding = TextEncoding::kLatin1;
  return decoded;
}

// *encoding is read and may be changed. For a kLatin1 document, "é" is written as the byte E9;
// "a€" does not fit but has no other letter beyond ASCII, so the file turns to UTF-8; "é€" gives
// nullopt, as turning it would change the bytes already used for "é".
std::optional<std::string> EncodeFileBytes(const std::string& utf8, TextEncoding* encoding) {
  if (*encoding == TextEncoding::kUtf8) return utf8;
  std::string latin1;
  latin1.reserve(utf8.size());
  bool fits = true, lettersBeyondAscii = false;
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const size_t n = Utf8Sequence(utf8, i, &cp);
    fits = fits && n > 0 && cp <= 0xFF;
    lettersBeyondAscii = lettersBeyondAscii || (n > 0 && cp >= 0x80 && cp <= 0xFF);
    // A code point above 0xFF is cut short here, but fits is then false and latin1 is dropped.
    latin1 += static_cast<char>(cp);
    i += n > 0 ? n : 1;
  }
  if (fits) return latin1;
  if (lettersBeyondAscii) return std::nullopt;
  // Plain ASCII reads the same in UTF-8: the file becomes UTF-8 without a
  // byte of it changing.
  *encoding = TextEncoding::kUtf8;
  return utf8;
}

std::string ControlBytes(QsciScintilla& control) {
  const long length = control.SendScintilla(QsciScintilla::SCI_GETLENGTH);
  if (length <= 0) return {};
  const auto* text = reinterpret_cast<const char*>(control.SendScintilla(QsciScintilla::SCI_GETCHARACTERPOINTER));
  // The pointer leads into Scintilla's own buffer and holds until the control is next used, so the
  // text is copied at once, by length, which keeps NUL bytes.
  return text ? std::string(text, static_cast<size_t>(length)) : std::string();
}

void SetControlBytes(QsciScintilla& control, const std::string& utf8) {
  // Text with a NUL byte must go in with its length: a plain text setter
  // stops at the first NUL.
  control.SendScintilla(QsciScintilla::SCI_CLEARALL);
  if (!utf8.empty())
    control.SendScintilla(QsciScintilla::SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.data());
  // Without this, Undo could bring back the text that was there before.
  control.SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
  control.setModified(false);
}

// Everything is read from the control before the swap, since afterwards it shows the spare
// document. topLine counts from 1.
void StoreState(TFileObject& doc, QsciScintilla& control) {
  doc.selAnchor = static_cast<int>(control.SendScintilla(QsciScintilla::SCI_GETANCHOR));
  doc.selCaret = static_cast<int>(control.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
  doc.topLine = control.firstVisibleLine() + 1;
  doc.modifiedWhenStored = control.isModified();
  doc.wordWrap = control.wrapMode() != QsciScintilla::WrapNone;
  doc.clientWidth = control.viewport()->width();
  QsciDocument shown = control.document();
  control.setDocument(doc.store);  // the spare store
  doc.store = shown;
}

void RestoreState(TFileObject& doc, QsciScintilla& control, const TParserRepository* parsers) {
  control.setUpdatesEnabled(false);
  TSyntaxLexer* lexer = parsers ? parsers->FindParser(doc.language) : nullptr;
  // With a repository but no parser for the language, the null lexer takes off the one left by the
  // previous document; without a repository the lexer stays as it is.
  if (lexer || parsers) control.setLexer(lexer);
  QsciDocument spare = control.document();
  control.setDocument(doc.store);
  doc.store = spare;
  control.setEolMode(doc.eolMode);
  // The positions belong to the stored text, so the swap comes first. Setting the selection
  // scrolls to the caret, so the top line is set after it.
  control.SendScintilla(QsciScintilla::SCI_SETSEL, static_cast<unsigned long>(doc.selAnchor), static_cast<long>(doc.selCaret));
  control.setFirstVisibleLine(doc.topLine > 0 ? doc.topLine - 1 : 0);
  if (doc.wordWrap) {
    // Wrap afresh: the font or the width may have changed since.
    control.setWrapMode(QsciScintilla::WrapNone);
    control.setWrapMode(QsciScintilla::WrapWord);
  } else {
    control.setWrapMode(QsciScintilla::WrapNone);
  }
  control.setUpdatesEnabled(true);
  control.update();
}

// Clears whatever document the control shows, so one that is to be kept must have been put away by
// StoreState. A failed read returns false, yet doc still takes the path, with empty text and
// Windows line ends.
bool LoadDocument(TFileObject& doc, QsciScintilla& control, const QString& path,
                  const TParserRepository* parsers) {
  control.setUpdatesEnabled(false);
  control.clear();
  control.setWrapMode(QsciScintilla::WrapNone);
  // Taken before the read: a change while it reads counts as a change.
  doc.diskStamp = StampOf(path);
  platform::ReadProblem problem = platform::ReadProblem::kNone;
  auto bytes = platform::ReadRegularFileUpTo(FileNameBytes(path).toStdString(),
                                             static_cast<size_t>(kLargestDocumentBytes), problem);
  bool ok = bytes.has_value();
  // Loading is not an edit: the text comes without undo history and unmodified.
  const DecodedText decoded = ok ? DecodeFileBytes(*bytes) : DecodedText{};
  SetControlBytes(control, decoded.utf8);
  doc.encoding = decoded.encoding;
  control.setCursorPosition(0, 0);
  if (TSyntaxLexer* lexer = parsers ? parsers->FindParser(QStringLiteral("TARNWICK")) : nullptr) {
    doc.language = QString::fromLatin1(lexer->language());
    control.setLexer(lexer);
  }
  doc.fileName = path;
  doc.wordWrap = false;
  doc.eolMode = ok ? LineEndsOf(*bytes) : QsciScintilla::EolWindows;
  control.setEolMode(doc.eolMode);
  control.setUpdatesEnabled(true);
  StoreState(doc, control);
  return ok;
}

// Like LoadDocument, this clears the document the control shows. The name, encoding and line-end
// mode in doc are left as the caller set them.
void NewDocument(TFileObject& doc, QsciScintilla& control) {
  control.clear();
  control.SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
  control.setModified(false);
  StoreState(doc, control);
}

SaveResult SaveDocument(TFileObject& doc, QsciScintilla& control, const QString& path, int* error,
                        platform::OldTextCopy* copy) {
  // Works on a copy, so a save that fails leaves doc's encoding, name and stamp as they were and
  // the text still marked as modified. *error is not set when the text cannot be encoded.
  TextEncoding encoding = doc.encoding;
  const std::optional<std::string> bytes = EncodeFileBytes(ControlBytes(control), &encoding);
  if (!bytes) return SaveResult::kNotEncodable;
  const int failure = platform::SaveUserFile(FileNameBytes(path).toStdString(), *bytes, -1, copy);
  if (error) *error = failure;
  if (failure != 0) return SaveResult::kNotWritten;
  doc.encoding = encoding;
  doc.fileName = path;
  // Taken after the write, so that the editor's own save does not look like a change from outside.
  doc.diskStamp = StampOf(path);
  control.setModified(false);
  return SaveResult::kSaved;
}

bool IsModified(const TFileObject&, const QsciScintilla& control) { return control.isModified(); }

// For a document put away in its store: the flag dates from the last StoreState, while IsModified
// asks the control about the text it shows.
bool IsStoreModified(const TFileObject& doc) { return doc.modifiedWhenStored; }

// The first line end decides for the whole text: "a\r\nb\n" counts as Windows, "a\rb" as Mac. Text
// without one counts as Windows.
QsciScintilla::EolMode LineEndsOf(const std::string& text) {
  const size_t at = text.find_first_of("\r\n");
  if (at == std::string::npos) return QsciScintilla::EolWindows;
  if (text[at] == '\n') return QsciScintilla::EolUnix;
  return at + 1 < text.size() && text[at + 1] == '\n' ? QsciScintilla::EolWindows : QsciScintilla::EolMac;
}

QString BackupPathFor(const QString& path) {
  return FileNameFromBytes(QByteArray::fromStdString(BackupPathOf(FileNameBytes(path).toStdString())));
}

// *error is set in either case, with 0 for success; *where is set on success alone.
bool MakeBackupCopy(const QString& path, QString* where, int* error) {
  std::string made;
  const int failure = MakeBackupCopyOf(FileNameBytes(path).toStdString(), &made);
  if (error) *error = failure;
  if (failure != 0) return false;
  if (where) *where = FileNameFromBytes(QByteArray::fromStdString(made));
  return true;
}

void SetAsideUnfinishedSaves(const QString& path, QStringList* aside, QStringList* gone) {
  // The std::string argument picks the other overload, so this is no recursion. Both lists must be
  // given, as neither is checked for null.
  for (const platform::UnfinishedRewrite& found : SetAsideUnfinishedSaves(FileNameBytes(path).toStdString()))
    (found.copyGone ? gone : aside)->append(FileNameFromBytes(QByteArray::fromStdString(found.copy)));
}

// Equal names match even when no such file exists; different names need a real path, so two
// spellings of a missing file do not match. Hard links to one file have different paths and count
// as different.
bool SameFile(const QString& a, const QString& b) {
  if (a == b) return true;
  // Read through links, as bytes: a name need not be valid in the locale.
  const auto canonical = [](const QString& path) {
    char* real = ::realpath(FileNameBytes(path).constData(), nullptr);
    const QByteArray bytes = real ? QByteArray(real) : QByteArray();
    std::free(real);
    return bytes;
  };
  const QByteArray ca = canonical(a);
  return !ca.isEmpty() && ca == canonical(b);
}
