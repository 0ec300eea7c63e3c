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
