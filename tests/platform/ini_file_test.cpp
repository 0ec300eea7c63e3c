/*
 * Exercises INI reading and editing on real files, each test in a folder of its own. Lookups are
 * checked for case, trimming and defaults. Edits to an existing file are checked by reading it
 * back while the IniFile is still alive, so a change must have reached the disk when its call
 * returns.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include "platform/text_file.h"
#include "test_dir.h"

TEST(IniFile, ReadsWithoutRegardToCaseAndFallsBackToDefaults) {
  TestDir dir;
  auto path = dir / "t.ini";
  platform::WriteTextLines(path, {"; comment", "[General]", "Name = Value ", "Count=12", "Bad=12x",
                                  "Hex=0x1F", "Neg=-3", "", "[Other]", "Count=99"});
  platform::IniFile ini(path);
  EXPECT_EQ(ini.ReadString("GENERAL", "name", "d"), "Value");
  EXPECT_EQ(ini.ReadString("general", "missing", "d"), "d");
  EXPECT_EQ(ini.ReadString("nosection", "name", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("General", "COUNT", 0), 12);
  // A value must be a number to its last character: 12x gives the default 7, not 12.
  EXPECT_EQ(ini.ReadInteger("General", "Bad", 7), 7);
  EXPECT_EQ(ini.ReadInteger("General", "Name", 7), 7);
  EXPECT_EQ(ini.ReadInteger("General", "Hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("General", "Neg", 0), -3);
  EXPECT_EQ(ini.ReadInteger("Other", "Count", 0), 99);
  EXPECT_TRUE(ini.SectionExists("other"));
  EXPECT_EQ(ini.ReadSectionKeys("general"),
            (std::vector<std::string>{"Name", "Count", "Bad", "Hex", "Neg"}));
}

TEST(IniFile, WritingOneKeyKeepsTheRest) {
  TestDir dir;
  auto path = dir / "t.ini";
  platform::WriteTextLines(path, {"; keep me", "[A]", "x=1", "", "[B]", "y=2"});
  platform::IniFile ini(path);
  ASSERT_TRUE(ini.WriteInteger("a", "X", 5));
  ASSERT_TRUE(ini.WriteString("A", "z", "new"));
  ASSERT_TRUE(ini.WriteString("C", "w", "3"));
  // An edited key keeps its place but takes the caller's spelling (x=1 becomes X=5), and z goes in
  // before the blank line that closes [A].
  EXPECT_EQ(*platform::ReadTextLines(path),
            (std::vector<std::string>{"; keep me", "[A]", "X=5", "z=new", "", "[B]", "y=2", "",
                                      "[C]", "w=3"}));
  ASSERT_TRUE(ini.DeleteKey("A", "z"));
  ASSERT_TRUE(ini.EraseSection("B"));
  // Erasing [B] also takes one of the two blank lines around it.
  EXPECT_EQ(*platform::ReadTextLines(path),
            (std::vector<std::string>{"; keep me", "[A]", "X=5", "", "[C]", "w=3"}));
}

TEST(IniFile, MissingFileReadsDefaultsAndIsCreatedOnWrite) {
  TestDir dir;
  platform::IniFile ini(dir / "new.ini");
  EXPECT_EQ(ini.ReadInteger("S", "k", 4), 4);
  EXPECT_TRUE(ini.WriteBool("S", "k", true));
  EXPECT_TRUE(ini.ReadBool("s", "K", false));
}
