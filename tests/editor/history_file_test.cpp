/*
 * Drives TEdPersistent, which keeps lists as bracketed sections of a text file, over files in a
 * temporary kit. Prepared lines are written before the object is made, so that they are there
 * whenever it loads them. What a write call leaves is then read back through the same object, and
 * in places from the disk as well.
 */
#include <gtest/gtest.h>

#include "editor_test_support.h"
#include "history_file.h"

TEST(HistoryFile, MissingFileIsCreatedEmpty) {
  TestKit kit(false);
  TEdPersistent h(kit.paths.historyPath);
  EXPECT_TRUE(QFileInfo::exists(kit.paths.historyPath));
  EXPECT_TRUE(h.ReadRecentFiles().isEmpty());
  h.WriteRecentFiles({});
  // An empty list still leaves its header and the empty line that ends a section.
  EXPECT_EQ(TestKit::Read(kit.paths.historyPath), QStringLiteral("[MRU]\r\n\r\n"));
}

TEST(HistoryFile, SectionsAreReplacedMovedToTheEndAndOtherLinesKept) {
  struct Case {
    const char* name;
    QStringList file;
    QString header;
    QStringList items;
    QStringList expected;
  };
  // In the first case the old section goes with its empty line, and the new one is put after
  // [Other]; a.bas appears once because the items replace the old ones.
  const Case cases[] = {
      {"lower-case header found and rewritten at the end",
       {"[mru]", "a.bas", "", "[Other]", "x=1", ""},
       "[MRU]",
       {"b.bas", "a.bas"},
       {"[Other]", "x=1", "", "[MRU]", "b.bas", "a.bas", ""}},
      {"find history after MRU",
       {"[MRU]", "p.bas", "", "[FindHistory]", "old", ""},
       "[FindHistory]",
       {"new", "old"},
       {"[MRU]", "p.bas", "", "[FindHistory]", "new", "old", ""}},
      {"empty items skipped, blank items kept",
       {},
       "[ReplaceHistory]",
       {"", "  ", "x"},
       {"[ReplaceHistory]", "  ", "x", ""}},
      {"hand-written file without a last empty line",
       {"[Mine]", "keep"},
       "[MRU]",
       {"z.bas"},
       {"[Mine]", "keep", "", "[MRU]", "z.bas", ""}},
  };
  for (const Case& c : cases) {
    TestKit kit(false);
    kit.Write(QStringLiteral("TWLANG.DAT"), c.file);
    TEdPersistent h(kit.paths.historyPath);
    h.WriteSection(c.header, c.items);
    EXPECT_EQ(h.Lines(), c.expected) << c.name;
    // A second object sees only what reached the disk; the first would show its lines even if the
    // write had failed.
    TEdPersistent reread(kit.paths.historyPath);
    EXPECT_EQ(reread.Lines(), c.expected) << c.name << " (as written to the file)";
  }
}

TEST(HistoryFile, AtMostTwentyItemsAreReadAndWritten) {
  TestKit kit(false);
  QStringList file{"[FindHistory]"};
  QStringList items;
  for (int i = 0; i < 25; ++i) items.append(QStringLiteral("item%1").arg(i));
  // The file itself holds 25 items, so reading has to cut the list too: item0 to item19 remain.
  kit.Write(QStringLiteral("TWLANG.DAT"), file + items + QStringList{""});
  TEdPersistent h(kit.paths.historyPath);
  EXPECT_EQ(h.ReadFindHistory(), items.mid(0, 20));
  h.WriteFindHistory(items);
  EXPECT_EQ(h.Lines().size(), 22);  // header, 20 items, empty line
}

TEST(HistoryFile, UnwritableFileKeepsTheHistoryInMemory) {
  TestKit kit(false);
  TEdPersistent h(kit.File(QStringLiteral("no/such/folder/TWLANG.DAT")));
  EXPECT_FALSE(h.WriteRecentFiles({"a.bas"}));
  EXPECT_EQ(h.ReadRecentFiles(), QStringList{"a.bas"});
}
