#pragma once
// File names as the editor holds them. A Linux file name is bytes, which
// need not be valid in the locale's encoding (UTF-8): a name written in
// Latin-1 holds bytes UTF-8 has no character for. The editor holds such a
// byte as the character U+DC80 + (byte - 0x80), which no valid name holds
// (a lone surrogate), so that every name comes back to the same bytes when
// the file is opened or saved. A valid name is held as its characters, as
// QFile::decodeName holds it.
#include <QByteArray>
#include <QString>

#include <string_view>

// The length of the well-formed UTF-8 sequence at i (no overlong forms, no
// surrogates, nothing above U+10FFFF) and its code point; 0 when there is
// none.
size_t Utf8Sequence(std::string_view s, size_t i, char32_t* codePoint);

QString FileNameFromBytes(const QByteArray& bytes);
QByteArray FileNameBytes(const QString& name);

// The name as the user is shown it: a byte the locale has no character for
// shows as U+FFFD.
QString ShownFileName(const QString& name);

// Whether a plain file (a link followed) is there; *size its size.
bool IsPlainFile(const QString& name, qint64* size = nullptr);

// The file a command line names, as an absolute path: its bytes kept as
// they are (the application's own arguments hold them in the locale's
// encoding, which need not have a character for each).
QString CommandLineFileName(const char* argument);
