#pragma once
// With TWV_KEEP_SOURCES set to a folder, every BASIC source a test builds is
// also written there, named by a hash of its text, so that the sources of the
// whole suite can be built again with another kit and their verdicts compared
// (scripts/verdicts.sh).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/text_file.h"

inline void KeepSourceForVerdicts(const std::vector<std::string>& lines) {
  const char* folder = std::getenv("TWV_KEEP_SOURCES");
  if (folder == nullptr || *folder == '\0') return;
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  char name[32];
  std::snprintf(name, sizeof name, "%016zx.bas", std::hash<std::string>{}(text));
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  platform::WriteTextLines(std::filesystem::path(folder) / name, lines);
}
