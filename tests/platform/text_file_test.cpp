#include "platform/text_file.h"
#include "platform/output_file.h"
#include "platform/text_line_reader.h"

#include <gtest/gtest.h>
#include <fcntl.h>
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
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"x\n\r", {"x", ""}},  // LF then a lone CR: two line ends
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitLines(c.text), c.lines) << "text: " << testing::PrintToString(c.text);
  }
}

// A file read a line at a time gives the lines of the whole text, wherever
// the blocks it is read in cut it (inside a CR LF, a line longer than a
// block, a CR that ends the file).
TEST(TextFile, LineReaderGivesTheLinesOfTheWholeTextAtAnyBlockSize) {
  TestDir dir;
  const std::string long_line(40, 'x');
  const std::string texts[] = {"", "a", "a\r\nb\r\n", "a\nb", "a\rb\r", "a\r\n\r\nb", "\n", "x\n\r",
                               "\r", "\r\n", "ab\r", "abc\r\ndef\rgh\n\nij",
                               "one\r\n" + long_line + "\r\n" + long_line + "\rend",
                               // Lines of one kind of end, then of the other.
                               "a\rb\rc\rd\ne\nf\r\ng\rh"};
  for (const std::string& text : texts) {
    ASSERT_TRUE(platform::WriteWholeFile(dir / "in.txt", text));
    for (std::size_t block : {1u, 2u, 3u, 4u, 5u, 7u, 64u}) {
      platform::TextLineReader reader(dir / "in.txt", block);
      std::vector<std::string> lines;
      std::string_view line;
      while (reader.Next(line)) lines.emplace_back(line);
      EXPECT_FALSE(reader.Failed());
      EXPECT_EQ(lines, SplitLines(text)) << "text: " << testing::PrintToString(text) << " block " << block;
      // Read in runs of whole lines: each run, split alone, gives its own
      // lines (no line, nor a CR LF, is cut between two runs).
      platform::TextLineReader runs(dir / "in.txt", block);
      std::vector<std::string> run_lines;
      std::string_view run;
      while (runs.NextLines(run)) {
        EXPECT_FALSE(run.empty());
        for (std::string& l : SplitLines(std::string(run))) run_lines.push_back(std::move(l));
      }
      EXPECT_FALSE(runs.Failed());
      EXPECT_EQ(run_lines, SplitLines(text)) << "text: " << testing::PrintToString(text) << " block " << block;
    }
  }
  EXPECT_TRUE(platform::TextLineReader(dir / "nope.txt").Failed());
  EXPECT_TRUE(platform::TextLineReader(dir.path()).Failed());  // a folder is no text file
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

// Only a regular file is read: a pipe, which would wait for a writer, and a
// device, which might never end, are refused at once, as is a folder.
TEST(TextFile, ReadingARegularFileRefusesAnythingElseAtOnce) {
  TestDir dir;
  ASSERT_TRUE(platform::WriteTextLines(dir / "plain.bas", {"A = 1", "END"}));
  ASSERT_EQ(::mkfifo((dir / "pipe.bas").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.bas");
  std::filesystem::create_directory(dir / "folder.bas");
  platform::ReadProblem problem = platform::ReadProblem::kNone;
  EXPECT_EQ(platform::ReadRegularTextLines(dir / "plain.bas", problem), (std::vector<std::string>{"A = 1", "END"}));
  EXPECT_EQ(problem, platform::ReadProblem::kNone);
  for (const char* name : {"pipe.bas", "zero.bas", "folder.bas"}) {
    EXPECT_FALSE(platform::ReadRegularFile(dir / name, problem)) << name;
    EXPECT_EQ(problem, platform::ReadProblem::kNotRegularFile) << name;
  }
  EXPECT_FALSE(platform::ReadRegularFile(dir / "missing.bas", problem));
  EXPECT_EQ(problem, platform::ReadProblem::kCannotOpen);
}

// A reader with a limit takes a file up to the limit whole, and refuses a
// larger one before reading it.
TEST(TextFile, AFileLargerThanTheLimitIsRefusedBeforeItIsRead) {
  TestDir dir;
  struct Case {
    std::size_t limit;
    std::uintmax_t size;
    bool read;
  };
  const Case cases[] = {{10, 10, true}, {10, 11, false}, {0, 0, true}, {0, 1, false}, {64 << 20, 1ull << 40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
    const auto path = dir / "file.bas";
    std::filesystem::remove(path);
    ASSERT_TRUE(platform::WriteWholeFile(path, ""));
    std::filesystem::resize_file(path, c.size);  // sparse: no room taken
    platform::ReadProblem problem = platform::ReadProblem::kNone;
    const auto bytes = platform::ReadRegularFileUpTo(path, c.limit, problem);
    EXPECT_EQ(bytes.has_value(), c.read);
    EXPECT_EQ(problem, c.read ? platform::ReadProblem::kNone : platform::ReadProblem::kTooLarge);
    if (bytes) {
      EXPECT_EQ(bytes->size(), c.size);
    }
  }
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

TEST(TextFile, PieceByPieceWriteReplacesOnlyWhenCommitted) {
  TestDir dir;
  auto file = dir / "report.txt";
  ASSERT_TRUE(platform::WriteTextLines(file, {"old"}));
  // More lines than one write gathers: the file is written in several.
  std::vector<std::string> lines;
  for (int i = 0; i < 20000; ++i) lines.push_back("Error[113] line " + std::to_string(i));
  {
    platform::OutputFile abandoned;
    ASSERT_TRUE(abandoned.Open(file));
    for (const std::string& line : lines) abandoned.WriteLine(line);
  }
  EXPECT_EQ(*platform::ReadWholeFile(file), "old\r\n");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"report.txt"});
  platform::OutputFile writer;
  ASSERT_TRUE(writer.Open(file));
  for (const std::string& line : lines) writer.WriteLine(line);
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(*platform::ReadTextLines(file), lines);
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"report.txt"});
}
