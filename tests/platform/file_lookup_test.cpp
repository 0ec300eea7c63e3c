#include "platform/file_lookup.h"

#include <gtest/gtest.h>

#include "platform/text_file.h"
#include "test_dir.h"

TEST(FileLookup, FindsNamesWhateverTheirCase) {
  TestDir dir;
  std::filesystem::create_directories(dir / "Inc/Defaults");
  platform::WriteTextLines(dir / "Inc/P1qb02.inf", {"14"});
  platform::WriteTextLines(dir / "Inc/Defaults/my.ini", {""});
  platform::WriteTextLines(dir / "exact.BAS", {""});

  auto inf = platform::FindFileNoCase(dir.path(), "INC/P1QB02.INF");
  ASSERT_TRUE(inf);
  EXPECT_EQ(inf->filename(), "P1qb02.inf");
  EXPECT_TRUE(platform::FindFileNoCase(dir.path(), "inc\\defaults\\MY.INI"));
  EXPECT_TRUE(platform::FindFileNoCase(dir.path(), "exact.BAS"));
  EXPECT_FALSE(platform::FindFileNoCase(dir.path(), "INC/P1QC03.INF"));
  EXPECT_FALSE(platform::FindFileNoCase(dir.path(), "INC"));  // folders are not files
  EXPECT_FALSE(platform::FindFileNoCase(dir.path(), ""));
  EXPECT_TRUE(platform::FindFileNoCase("/nonexistent", (dir / "exact.bas").string()));
}

TEST(FileLookup, DerivedNamesKeepTheWholeBaseName) {
  EXPECT_EQ(platform::WithExtension("/a b/my long.prog.bas", ".ASM"), "/a b/my long.prog.ASM");
  EXPECT_EQ(platform::WithExtension("prog", ".TWE"), "prog.TWE");
  EXPECT_FALSE(platform::ProgramDir().empty());
}

// Many look-ups list each folder once (a chain of thousands of INCLUDE files
// in one folder would otherwise list it once for each): a name that appears
// afterwards is found by its exact name only, until a new finder lists the
// folder again. Of names that differ only in case the smallest is taken.
TEST(FileLookup, AFinderListsEachFolderOnce) {
  TestDir dir;
  platform::WriteTextLines(dir / "b.inc", {""});
  platform::WriteTextLines(dir / "One.inc", {""});
  platform::WriteTextLines(dir / "ONE.inc", {""});
  std::filesystem::create_directory(dir / "sub.inc");
  platform::NoCaseFinder finder;
  ASSERT_TRUE(finder.Find(dir.path(), "B.INC"));
  EXPECT_EQ(finder.Find(dir.path(), "one.INC")->filename(), "ONE.inc");
  EXPECT_FALSE(finder.Find(dir.path(), "SUB.INC"));  // a folder is no file,
  EXPECT_EQ(finder.FindPath(dir.path(), "SUB.INC")->filename(), "sub.inc");  // but is there
  platform::WriteTextLines(dir / "late.inc", {""});
  EXPECT_FALSE(finder.Find(dir.path(), "LATE.INC"));
  EXPECT_TRUE(finder.Find(dir.path(), "late.inc"));
  EXPECT_TRUE(platform::NoCaseFinder().Find(dir.path(), "LATE.INC"));
}
