#include "platform/text_file.h"

#include <gtest/gtest.h>

#include "test_dir.h"

using platform::SplitLines;

TEST(TextFile, SplitsEveryLineEndKind) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"x\n\r", {"x", ""}},  // LF then a lone CR: two line ends
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitLines(c.text), c.lines) << "text: " << testing::PrintToString(c.text);
  }
}

TEST(TextFile, WritesCrLfAndReadsBack) {
  TestDir dir;
  auto file = dir / "out.txt";
  ASSERT_TRUE(platform::WriteTextLines(file, {"one", "", "three"}));
  EXPECT_EQ(*platform::ReadWholeFile(file), "one\r\n\r\nthree\r\n");
  EXPECT_EQ(*platform::ReadTextLines(file), (std::vector<std::string>{"one", "", "three"}));
}

TEST(TextFile, MissingFileAndFailedWriteAreReported) {
  TestDir dir;
  EXPECT_FALSE(platform::ReadTextLines(dir / "nope.txt"));
  EXPECT_FALSE(platform::ReadTextLines(dir.path()));  // a folder is no text file
  EXPECT_FALSE(platform::WriteTextLines(dir / "no/such/folder/x.txt", {"a"}));
}

TEST(TextFile, FailedWriteKeepsTheOldFile) {
  TestDir dir;
  auto file = dir / "keep.txt";
  ASSERT_TRUE(platform::WriteTextLines(file, {"old"}));
  // A folder in the temp file's place makes the write fail before the rename.
  std::filesystem::create_directory(file.string() + ".tmp" + std::to_string(::getpid()));
  EXPECT_FALSE(platform::WriteTextLines(file, {"new"}));
  EXPECT_EQ(*platform::ReadWholeFile(file), "old\r\n");
}
