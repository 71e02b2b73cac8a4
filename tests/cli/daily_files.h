#pragma once
// The day's files the command-line tool writes in its working folder, found as it names them.

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace vantrel::test {

// The day's file name as the tool composes it, for today and tomorrow (a run may cross midnight).
inline std::vector<std::string> DailyNames(const char* extension) {
  std::vector<std::string> names;
  for (int days : {0, 1}) {
    const std::time_t t = std::time(nullptr) + days * 86400;
    std::tm local{};
    localtime_r(&t, &local);
    char name[64];
    std::snprintf(name, sizeof name, "Octane %02d-%02d-%02d.%s", local.tm_mday, local.tm_mon + 1,
                  local.tm_year % 100, extension);
    names.push_back(name);
  }
  return names;
}

// The path of the day's file with that extension in the folder; "" when there is none.
inline std::string FindDaily(const TempDir& dir, const char* extension) {
  for (const std::string& name : DailyNames(extension))
    if (std::filesystem::exists(dir.File(name))) return dir.File(name);
  return {};
}

}  // namespace vantrel::test
