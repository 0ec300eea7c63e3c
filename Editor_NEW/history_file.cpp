/*
 * Answers reads from a list of lines loaded at construction, and saves that whole list after each
 * section write. An empty line is what ends a section, so reading stops at the first one and
 * writing adds one after the items. Headers are matched without regard to case.
 */
#include "history_file.h"

#include <QFileInfo>

#include "platform/file_saving.h"
#include "platform/text_file.h"

TEdPersistent::TEdPersistent(const QString& historyPath) : historyPath_(historyPath) {
  if (QFileInfo(historyPath_).isFile()) {
    if (auto lines = platform::ReadTextLines(historyPath_.toStdString())) {
      for (const std::string& line : *lines) lines_.append(QString::fromLatin1(line));
    }
  } else {
    FlushHistory();
  }
}

int TEdPersistent::FindHeader(const QString& header) const {
  for (int i = 0; i < lines_.size(); ++i) {
    if (lines_[i].compare(header, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

QStringList TEdPersistent::ReadSection(const QString& header) const {
  QStringList section;
  int at = FindHeader(header);
  if (at < 0) return section;
  for (int i = at + 1; i < lines_.size() && section.size() < kHistoryMaxItems; ++i) {
    if (lines_[i].isEmpty()) break;
    section.append(lines_[i]);
  }
  return section;
}

bool TEdPersistent::WriteSection(const QString& header, const QStringList& items) {
  int at = FindHeader(header);
  // The old section goes together with the empty lines after it, and the new one is added at the
  // end, so a rewritten section moves behind the others.
  if (at >= 0) {
    while (at < lines_.size() && !lines_[at].isEmpty()) lines_.removeAt(at);
    while (at < lines_.size() && lines_[at].isEmpty()) lines_.removeAt(at);
  }
  // A section appended after a last line that is not empty (a hand-written
  // file) is separated from it, so it does not join the section before.
  if (!lines_.isEmpty() && !lines_.last().isEmpty()) lines_.append(QString());
  lines_.append(header);
  for (int i = 0; i < items.size() && i < kHistoryMaxItems; ++i) {
    // An empty item would end the section early when it is read back.
    if (!items[i].isEmpty()) lines_.append(items[i]);
  }
  lines_.append(QString());
  return FlushHistory();
}

bool TEdPersistent::FlushHistory() {
  while (!lines_.isEmpty() && lines_.first().isEmpty()) lines_.removeFirst();
  std::vector<std::string> out;
  out.reserve(lines_.size());
  // Latin-1 here matches the constructor's reading, so bytes carried along come back unchanged.
  for (const QString& line : lines_) out.push_back(line.toLatin1().toStdString());
  return platform::SaveUserFile(historyPath_.toStdString(), platform::JoinLinesCrLf(out)) == 0;
}
