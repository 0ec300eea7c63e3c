#pragma once
// The history file TWLANG.DAT: sections of lines ("[FindHistory]",
// "[ReplaceHistory]", "[MRU]"), each ended by an empty line. The whole file
// is held in memory; every section write rewrites the file. Lines outside
// the sections written are carried along unchanged. It also carries the text
// and options of the last search (memory only).
#include <QString>
#include <QStringList>

inline constexpr int kHistoryMaxItems = 20;

class TEdPersistent {
 public:
  // Loads the file, or creates it empty when it does not exist. A file that
  // cannot be created leaves the history working in memory only.
  explicit TEdPersistent(const QString& historyPath);

  const QString& HistoryPath() const { return historyPath_; }
  const QStringList& Lines() const { return lines_; }

  QStringList ReadSection(const QString& header) const;
  // Returns false when the file could not be written (the list in memory is
  // updated all the same).
  bool WriteSection(const QString& header, const QStringList& items);
  bool FlushHistory();

  QStringList ReadFindHistory() const { return ReadSection(QStringLiteral("[FindHistory]")); }
  QStringList ReadReplaceHistory() const { return ReadSection(QStringLiteral("[ReplaceHistory]")); }
  QStringList ReadRecentFiles() const { return ReadSection(QStringLiteral("[MRU]")); }
  bool WriteFindHistory(const QStringList& items) { return WriteSection(QStringLiteral("[FindHistory]"), items); }
  bool WriteReplaceHistory(const QStringList& items) { return WriteSection(QStringLiteral("[ReplaceHistory]"), items); }
  bool WriteRecentFiles(const QStringList& items) { return WriteSection(QStringLiteral("[MRU]"), items); }

  const QString& FindText() const { return findText_; }
  quint32 FindOptions() const { return findOptions_; }
  void SetFindText(const QString& text) { findText_ = text; }
  void SetFindOptions(quint32 options) { findOptions_ = options; }

 private:
  int FindHeader(const QString& header) const;

  QString historyPath_;
  QStringList lines_;
  QString findText_;
  quint32 findOptions_ = 0;
};
