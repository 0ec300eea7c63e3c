/*
 * Checks how settings are read from and written to an INI file, and how the place of that file is
 * chosen. SettingsFile turns a key's text into a number, flag, string or rectangle, with a default
 * where it cannot, and its writes keep the rest of the file. ResolveKitPaths picks the kit's own
 * file if it can be written and otherwise a copy in the user's config folder; SettingsFile then
 * works on the path it returned. The last test drives the main window to see that failed writes
 * are reported.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "editor_test_support.h"
#include "main_window_fixture.h"
#include "settings_file.h"

// No row holds 99 as its text, so a result of 99 means the text was refused. All of it must be a
// number once the blanks around it are dropped: 12abc is not read as 12. A leading $ or 0x marks
// hexadecimal, so 0X1f gives 1*16 + 15 = 31.
TEST(SettingsFile, IntegersReadInEveryWrittenForm) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {{"16", 16}, {"$10", 16}, {"0x10", 16}, {"0X1f", 31}, {"-3", -3},
                        {" 7 ", 7}, {"abc", 99}, {"", 99},     {"12abc", 99}, {"$", 99}};
  TestKit kit(false);
  SettingsFile ini(kit.paths.settingsPath);
  for (const Case& c : cases) {
    ASSERT_TRUE(ini.WriteString("DOWNLOAD", "DTR", QString::fromLatin1(c.text)));
    EXPECT_EQ(ini.ReadInteger("DOWNLOAD", "DTR", 99), c.expected) << "value \"" << c.text << "\"";
  }
}

TEST(SettingsFile, MissingKeysGiveDefaultsAndWritesKeepOtherKeys) {
  TestKit kit(false);
  // The section is written in small letters and addressed in capitals below, so names must match
  // without regard to case; otherwise the width of 300 would not be found.
  kit.Write(QStringLiteral("INC/TWV.INI"), {"[report_form]", "REPORT_WIDTH=300", "; a comment"});
  SettingsFile ini(kit.paths.settingsPath);
  EXPECT_EQ(ini.ReadBounds("CODE", QStringLiteral("HEX")), QRect(0, 0, 0, 0));
  EXPECT_EQ(ini.ReadString("PROGRAMMER", "TYPE", QStringLiteral("Quill")), QStringLiteral("Quill"));
  EXPECT_TRUE(ini.ReadBool("DOWNLOAD", "EEPROM", true));
  ASSERT_TRUE(ini.WriteInteger("REPORT_FORM", "TOP", 222));
  ASSERT_TRUE(ini.WriteBool("DOWNLOAD", "CLOSE", false));
  EXPECT_EQ(ini.ReadInteger("REPORT_FORM", "TOP", 0), 222);
  EXPECT_EQ(ini.ReadInteger("REPORT_FORM", "REPORT_WIDTH", 0), 300);  // the compiler's key stays
  EXPECT_FALSE(ini.ReadBool("DOWNLOAD", "CLOSE", true));
  EXPECT_TRUE(TestKit::Read(kit.paths.settingsPath).contains("; a comment"));
}

// The shipped settings file holds every section and key the editor and the
// compiler read.
TEST(SettingsFile, ShippedFileHoldsEveryKey) {
  const std::pair<const char*, const char*> keys[] = {
      {"WORKING_DIRECTORY", "PATHNAME"}, {"PROGRAMMER", "TYPE"},  {"EXT_PROG", "NAME"},
      {"EXT_PROG", "EXT_PATH"},          {"EXT_PROG", "CMD_LINE"}, {"QUILL", "PATHNAME"},
      {"DOWNLOAD", "PORT"},              {"DOWNLOAD", "DTR"},      {"DOWNLOAD", "RTS"},
      {"DOWNLOAD", "EEPROM"},            {"DOWNLOAD", "CLOSE"},    {"CODE", "HEX_WIDTH"},
      {"CODE", "HEX_LEFT"},              {"CODE", "HEX_TOP"},      {"CODE", "HEX_HEIGHT"},
      {"EEPROM", "DATA_WIDTH"},          {"EEPROM", "DATA_LEFT"},  {"EEPROM", "DATA_TOP"},
      {"EEPROM", "DATA_HEIGHT"},         {"EDITOR", "ASM_WIDTH"},  {"EDITOR", "ASM_LEFT"},
      {"EDITOR", "ASM_TOP"},             {"EDITOR", "ASM_HEIGHT"}, {"REPORT_FORM", "TOP"},
      {"REPORT_FORM", "REPORT_WIDTH"},   {"REPORT_FORM", "REPORT_LEFT"},
      {"REPORT_FORM", "REPORT_TOP"},     {"REPORT_FORM", "REPORT_HEIGHT"}};
  // KeyExists is asked directly, because a read through SettingsFile would hide a missing key
  // behind its default.
  platform::IniFile ini(std::string(SHIPPED_INI_PATH));
  for (const auto& [section, key] : keys) {
    EXPECT_TRUE(ini.KeyExists(section, key)) << section << " " << key;
  }
  SettingsFile settings(QStringLiteral(SHIPPED_INI_PATH));
  EXPECT_EQ(settings.ReadString("PROGRAMMER", "TYPE", QString()), QStringLiteral("QUILL"));
  EXPECT_EQ(settings.ReadString("DOWNLOAD", "PORT", QString()), QStringLiteral("COM1"));
  EXPECT_EQ(settings.ReadInteger("DOWNLOAD", "DTR", 0), 3);
  EXPECT_EQ(settings.ReadInteger("DOWNLOAD", "RTS", 0), 1);
}

TEST(KitPaths, ReadOnlyKitKeepsItsFilesInTheUserConfigFolder) {
  TestKit kit(false);
  QTemporaryDir config;
  const QString shipped = kit.File(QStringLiteral("INC/TWV.INI"));
  // Nothing inside the kit's folder can be written (a system-wide install).
  auto writable = [&](const QString& path) { return !path.startsWith(kit.dir.path()); };
  // The first call copies the shipped INI to the config folder, while incFolder still points into
  // the kit. The second call must find that copy and leave it, or the COM2 written between them
  // would be lost.
  KitPaths p = ResolveKitPaths(kit.dir.path(), config.path(), writable);
  EXPECT_EQ(p.settingsPath, config.path() + QStringLiteral("/TWV.INI"));
  EXPECT_EQ(p.historyPath, config.path() + QStringLiteral("/TWLANG.DAT"));
  EXPECT_EQ(TestKit::Read(p.settingsPath), TestKit::Read(shipped));
  EXPECT_EQ(p.incFolder, kit.dir.path() + QStringLiteral("/INC/"));
  // The user's copy is kept, not copied afresh, at the next start.
  SettingsFile(p.settingsPath).WriteString("DOWNLOAD", "PORT", QStringLiteral("COM2"));
  p = ResolveKitPaths(kit.dir.path(), config.path(), writable);
  EXPECT_EQ(SettingsFile(p.settingsPath).ReadString("DOWNLOAD", "PORT", QString()), QStringLiteral("COM2"));
}

TEST(KitPaths, WritableKitKeepsItsFilesBesideThePrograms) {
  TestKit kit(false);
  EXPECT_EQ(kit.paths.settingsPath, kit.File(QStringLiteral("INC/TWV.INI")));
  EXPECT_EQ(kit.paths.historyPath, kit.File(QStringLiteral("TWLANG.DAT")));
  EXPECT_EQ(kit.paths.CompilerPath(), kit.File(QStringLiteral("TW_Vane")));
  QFile::remove(kit.paths.settingsPath);
  // With the INI deleted there is nothing to use or to copy, so the settings path comes back
  // empty. The message therefore has to build the expected place from the kit's folder.
  const KitPaths missing = ResolveKitPaths(kit.dir.path(), kit.File(QStringLiteral("cfg")));
  EXPECT_TRUE(missing.settingsPath.isEmpty());
  // The editor then ends saying which file it looked for, and where.
  EXPECT_EQ(MissingSettingsText(missing), QStringLiteral("Could not Find TWV.INI\nIt belongs in the INC folder: ") +
                                               kit.File(QStringLiteral("INC/TWV.INI")) +
                                               QStringLiteral("\nTWV_Editor will now Close"));
}

TEST(KitPaths, WritableSettingsFileInAFolderThatIsNotUsesTheUserCopy) {
  TestKit kit(false);
  QTemporaryDir config;
  // The file could be written, but a write replaces it from beside it.
  auto writable = [&](const QString& path) { return QFileInfo(path).isFile(); };
  // INC/TWV.INI passes the check but the INC folder does not, so a writable file alone is not
  // enough to keep the settings in the kit.
  const KitPaths p = ResolveKitPaths(kit.dir.path(), config.path(), writable);
  EXPECT_EQ(p.settingsPath, config.path() + QStringLiteral("/TWV.INI"));
}

// Both commands try to write into a folder that does not exist, and each failure gives one message
// with the settings path, so the expected list holds the same text twice.
TEST_F(MainWindowTest, ASettingThatCannotBeWrittenIsReported) {
  kit.paths.settingsPath = kit.File(QStringLiteral("gone/TWV.INI"));  // no such folder
  Start();
  // Drops whatever Start itself reported, so that the messages counted are those of the two
  // clicks.
  prompter.messages.clear();
  form->ExtProgClick();
  form->QuillProgClick();
  EXPECT_EQ(prompter.messages,
            QStringList(2, QStringLiteral("Cannot write to ") + kit.paths.settingsPath));
}
