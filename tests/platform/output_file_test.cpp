/*
 * Checks that an output file replaces its target only at a successful commit. One test commits a
 * long text, then discards a second attempt; the other has the system refuse the data partway and
 * reads the outcome from a child's exit code. Both list the folder afterwards, so a leftover
 * temporary fails them.
 */
#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/text_file.h"
#include "test_dir.h"

TEST(OutputFile, AppearsWholeAtCommitAndReplacesALinkWithoutFollowingIt) {
  TestDir dir;
  const auto victim = dir / "victim.txt";
  ASSERT_TRUE(platform::WriteWholeFile(victim, "precious"));
  const auto out = dir / "prog.lst";
  std::filesystem::create_symlink(victim, out);
  std::string expected;
  platform::OutputFile file;
  ASSERT_TRUE(file.Open(out));
  // Pieces of every size, some larger than the file's own blocks.
  for (int i = 0; i < 60; ++i) {
    // Lengths wrap at 70000: piece 0 is empty, piece 25 has 68525 bytes and piece 26 drops to
    // 1266.
    const std::string piece(static_cast<std::size_t>(i * 2741 % 70000), static_cast<char>('a' + i % 26));
    file.Write(piece);
    expected += piece;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(out)) << "the file was in place before it was whole";
  ASSERT_TRUE(file.Commit());
  EXPECT_FALSE(std::filesystem::is_symlink(out));
  EXPECT_EQ(*platform::ReadWholeFile(out), expected);
  EXPECT_EQ(*platform::ReadWholeFile(victim), "precious");
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"prog.lst", "victim.txt"}));

  // Discarded: the old file stays and nothing else is left.
  platform::OutputFile dropped;
  ASSERT_TRUE(dropped.Open(out));
  dropped.Write("never seen");
  dropped.Discard();
  EXPECT_EQ(*platform::ReadWholeFile(out), expected);
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"prog.lst", "victim.txt"}));
}

TEST(OutputFile, AWriteCutShortFailsTheCommitAndSaysWhy) {
  TestDir dir;
  const auto out = dir / "prog.lst";
  ASSERT_TRUE(platform::WriteWholeFile(out, "old"));
  // The file-size limit is set in a child, so that this process keeps its own.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The loop below writes 100000 bytes against this limit of 30720.
    rlimit limit{30 * 1024, 30 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    platform::OutputFile file;
    if (!file.Open(out)) _exit(2);
    for (int i = 0; i < 1000; ++i) file.Write(std::string(100, 'x'));
    const bool committed = file.Commit();
    // _exit runs no destructors: the child's copy of dir must not remove the folder the parent
    // still checks, and a temporary that Commit left would stay visible there.
    _exit(committed ? 3 : file.ErrorText() == std::strerror(EFBIG) ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Passing the limit raises SIGXFSZ, which by default ends the process, so a normal exit is
  // itself part of the check.
  ASSERT_TRUE(WIFEXITED(status)) << "the writer was ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the cut-short file was put in place; 4: the reason was not the size limit";
  EXPECT_EQ(*platform::ReadWholeFile(out), "old");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"prog.lst"});
}
