#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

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

TEST(TextFile, WriteCutShortKeepsTheOldFileAndLeavesNoTemporary) {
  TestDir dir;
  auto file = dir / "keep.txt";
  ASSERT_TRUE(platform::WriteTextLines(file, {"old"}));
  // The file-size limit cuts the write short; it is set in a child so that
  // this process keeps its own limit.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(platform::WriteWholeFile(file, std::string(100000, 'x')) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the writer was ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut-short write was reported as done";
  EXPECT_EQ(*platform::ReadWholeFile(file), "old\r\n");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"keep.txt"});
  // A folder in the file's place: the write fails and cleans up after itself.
  std::filesystem::create_directory(dir / "folder.txt");
  EXPECT_FALSE(platform::WriteTextLines(dir / "folder.txt", {"a"}));
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"folder.txt", "keep.txt"}));
}

TEST(TextFile, PlantedLinksAreNeverFollowed) {
  TestDir dir;
  auto victim = dir / "victim.txt";
  ASSERT_TRUE(platform::WriteTextLines(victim, {"precious"}));
  auto file = dir / "out.txt";
  // Links under the names a writer could predict: the file's name with
  // ".tmp" and this process's number, and with ".tmp" alone.
  for (const std::string& suffix : {".tmp" + std::to_string(::getpid()), std::string(".tmp")}) {
    std::filesystem::create_symlink(victim, file.string() + suffix);
  }
  ASSERT_TRUE(platform::WriteTextLines(file, {"new"}));
  EXPECT_EQ(*platform::ReadWholeFile(victim), "precious\r\n");
  EXPECT_EQ(*platform::ReadWholeFile(file), "new\r\n");
  EXPECT_FALSE(std::filesystem::is_symlink(file));
  EXPECT_EQ(FolderEntries(dir.path()).size(), 4u);  // the two links, the victim, the file
  // The written file has the permissions of any new file, not the temporary's.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}
