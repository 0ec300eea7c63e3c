#include "file_object.h"

#include <Qsci/qsciscintilla.h>

#include <QFileInfo>

#include "highlighters.h"
#include "platform/text_file.h"

TFileObject::TFileObject() = default;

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
  if (lexer || parsers) control.setLexer(lexer);
  QsciDocument spare = control.document();
  control.setDocument(doc.store);
  doc.store = spare;
  control.setEolMode(doc.eolMode);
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

bool LoadDocument(TFileObject& doc, QsciScintilla& control, const QString& path,
                  const TParserRepository* parsers) {
  control.setUpdatesEnabled(false);
  control.clear();
  control.setWrapMode(QsciScintilla::WrapNone);
  auto bytes = platform::ReadWholeFile(path.toStdString());
  bool ok = bytes.has_value();
  // Loading is not an edit: the text comes without undo history and unmodified.
  control.setText(ok ? QString::fromLatin1(bytes->data(), static_cast<int>(bytes->size())) : QString());
  control.SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
  control.setModified(false);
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

void NewDocument(TFileObject& doc, QsciScintilla& control) {
  control.clear();
  control.SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
  control.setModified(false);
  StoreState(doc, control);
}

bool SaveDocument(TFileObject& doc, QsciScintilla& control, const QString& path) {
  const QByteArray text = control.text().toLatin1();
  if (!platform::WriteWholeFile(path.toStdString(), std::string(text.constData(), text.size())))
    return false;
  doc.fileName = path;
  control.setModified(false);
  return true;
}

bool IsModified(const TFileObject&, const QsciScintilla& control) { return control.isModified(); }

bool IsStoreModified(const TFileObject& doc) { return doc.modifiedWhenStored; }

QsciScintilla::EolMode LineEndsOf(const std::string& text) {
  const size_t at = text.find_first_of("\r\n");
  if (at == std::string::npos) return QsciScintilla::EolWindows;
  if (text[at] == '\n') return QsciScintilla::EolUnix;
  return at + 1 < text.size() && text[at + 1] == '\n' ? QsciScintilla::EolWindows : QsciScintilla::EolMac;
}

QString BackupPathFor(const QString& path) {
  QFileInfo info(path);
  const QString name = info.fileName();
  const int dot = name.lastIndexOf('.');
  const QString base = dot > 0 ? name.left(dot) : name;
  return info.path() + '/' + base + QStringLiteral(".BAK");
}

bool MakeBackupCopy(const QString& path) {
  if (!QFileInfo(path).isFile()) return true;
  auto bytes = platform::ReadWholeFile(path.toStdString());
  if (!bytes) return false;
  return platform::WriteWholeFile(BackupPathFor(path).toStdString(), *bytes);
}

bool SameFile(const QString& a, const QString& b) {
  if (a == b) return true;
  const QString ca = QFileInfo(a).canonicalFilePath();
  return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}
