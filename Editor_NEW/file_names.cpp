/*
 * Turns file names from bytes into QString and back, holding a byte outside well-formed UTF-8 as
 * one code unit from U+DC80 to U+DCFF. A single UTF-8 check decides which bytes need that escape.
 * Code that asks the system about a file turns the name back into bytes first, while the form for
 * display replaces the escapes.
 */
#include "file_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include <cstdlib>

namespace {

constexpr char16_t kFirstEscape = 0xDC80;  // the byte 0x80
constexpr char16_t kLastEscape = 0xDCFF;   // the byte 0xFF

bool IsEscape(char16_t c) { return c >= kFirstEscape && c <= kLastEscape; }

}  // namespace

// i must lie within s. The lead byte gives the length and the first bits, and each further byte
// adds six: E2 82 AC goes 0x2, 0x82, 0x20AC. *codePoint is left alone when the result is 0.
size_t Utf8Sequence(std::string_view s, size_t i, char32_t* codePoint) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  char32_t cp = 0, least = 0;
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // The bit patterns alone let overlong forms through: E0 80 80 gives 0, below the 0x800 that
  // three bytes must reach.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *codePoint = cp;
  return length;
}

QString FileNameFromBytes(const QByteArray& bytes) {
  QString name;
  name.reserve(bytes.size());
  const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
  for (size_t i = 0; i < view.size();) {
    char32_t cp = 0;
    const size_t n = Utf8Sequence(view, i, &cp);
    if (n == 0) {
      // The byte 0xE9 becomes 0xDC80 + 0x69 = 0xDCE9. Just this byte is passed over, so a good
      // sequence right after it is still found.
      name += QChar(static_cast<char16_t>(kFirstEscape + (static_cast<unsigned char>(view[i]) - 0x80)));
      ++i;
    } else {
      name += QString::fromUtf8(view.data() + i, static_cast<qsizetype>(n));
      i += n;
    }
  }
  return name;
}

QByteArray FileNameBytes(const QString& name) {
  QByteArray bytes;
  bytes.reserve(name.size());
  qsizetype run = 0;  // where the characters not yet written begin
  // The extra pass at i == size writes the characters after the last escape.
  for (qsizetype i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !IsEscape(name[i].unicode())) continue;
    bytes += QStringView(name).mid(run, i - run).toUtf8();
    if (i < name.size()) bytes += static_cast<char>(name[i].unicode() - kFirstEscape + 0x80);
    run = i + 1;
  }
  return bytes;
}

QString ShownFileName(const QString& name) {
  QString shown = name;
  for (QChar& c : shown) {
    if (IsEscape(c.unicode())) c = QChar::ReplacementCharacter;
  }
  return shown;
}

bool IsPlainFile(const QString& name, qint64* size) {
  struct stat info {};
  if (::stat(FileNameBytes(name).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (size) *size = static_cast<qint64>(info.st_size);
  return true;
}

QString CommandLineFileName(const char* argument) {
  QByteArray path(argument);
  if (!path.isEmpty() && !path.startsWith('/')) {
    // The folder is joined on as bytes, before decoding. getcwd allocates the buffer here, so it
    // is freed.
    if (char* folder = ::getcwd(nullptr, 0)) {
      path = QByteArray(folder) + '/' + path;
      std::free(folder);
    }
  }
  return QFileInfo(FileNameFromBytes(path)).absoluteFilePath();
}
