/*
 * Builds predictable spreadsheet test data and has a separate Python process check a written
 * workbook against it. The row builder depends only on its index, so a test can regenerate the
 * same row at will. The check writes the expected sheets as JSON beside the workbook, starts the
 * interpreter, waits for it, and turns its exit status and report file into one string, empty for
 * agreement.
 */
#include "sheet_test_support.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>

extern char** environ;

namespace vantrel::test {

const std::vector<std::string>& ResultColumns() {
  static const std::vector<std::string> kColumns = {
      "Where", "Product", "Time",    "Mode",    "RON1",    "RON2", "MON1", "MON2",
      "Temp",  "Cet",     "T_Freez", "%/Pur",   "Eps",     "Sens", "K/Kw", "SEL",
      "T",     "ON",      "P/Tbd",   "Typ/AKI", "Alk/Pol", "Tga",  "VBr"};
  return kColumns;
}

std::vector<std::string> ResultRow(size_t n) {
  static const char* kPlaces[] = {"...", "Lab 2", "Склад №3", "Tank \"B\"", "O'Hare depot"};
  static const char* kProducts[] = {"АИ-92", "АИ-95", "Diesel, summer", "Jet A-1"};
  static const char* kModes[] = {"Oct A80/Normal", "Oct A91/Regular", "Cet+Cet", "Oil"};
  // Must stay as long as the list in ResultColumns; slots not assigned below remain empty cells.
  std::vector<std::string> row(23);
  char buf[64];
  row[0] = kPlaces[n % 5];
  // Dividing by 5 first moves the product on only after a full round of places, so n = 0 to 19
  // gives all 20 pairs; n = 7 gives place 2 with product 1.
  row[1] = kProducts[(n / 5) % 4];
  // The day stays within 1 to 28, valid in February: n = 61 gives "06.02.2024 01:01".
  std::snprintf(buf, sizeof buf, "%02zu.02.2024 %02zu:%02zu", 1 + n % 28, (n / 60) % 24, n % 60);
  row[2] = buf;
  row[3] = kModes[n % 4];
  std::snprintf(buf, sizeof buf, "%.1lf ", 80.0 + static_cast<double>(n % 200) / 10);
  row[4] = buf;
  std::snprintf(buf, sizeof buf, "%.1lf ", 70.0 + static_cast<double>(n % 170) / 10);
  row[6] = buf;
  std::snprintf(buf, sizeof buf, "%.1lf ", 15.0 + static_cast<double>(n % 90) / 10);
  row[8] = buf;
  std::snprintf(buf, sizeof buf, "%.4lf ", 2.0 + static_cast<double>(n % 977) / 10000);
  row[12] = buf;
  std::snprintf(buf, sizeof buf, "%.1f", 75.0 + static_cast<double>(n % 185) / 10);
  row[19] = buf;
  return row;
}

namespace {

void AppendJsonString(std::string& out, const std::string& s) {
  out += '"';
  // Unsigned, so UTF-8 bytes from 0x80 up are copied unchanged; as negative chars they would pass
  // the control character test below.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

}  // namespace

std::string XlrdMismatch(const std::string& xlsPath, const std::vector<ExpectedSheet>& sheets) {
  std::string json = "[";
  for (size_t s = 0; s < sheets.size(); ++s) {
    if (s) json += ",";
    json += "{\"name\":";
    AppendJsonString(json, sheets[s].name);
    json += ",\"rows\":[";
    for (size_t r = 0; r < sheets[s].rows.size(); ++r) {
      if (r) json += ",";
      json += "[";
      for (size_t c = 0; c < sheets[s].rows[r].size(); ++c) {
        if (c) json += ",";
        AppendJsonString(json, sheets[s].rows[r][c]);
      }
      json += "]";
    }
    json += "]}";
  }
  json += "]";
  const std::string expectedPath = xlsPath + ".expected.json";
  WriteBytes(expectedPath, json);
  const std::string reportPath = xlsPath + ".xlrd.txt";

  // No shell: the paths go to the interpreter as they are.
  std::vector<std::string> args = {"/usr/bin/python3", VANTREL_XLRD_CHECK, xlsPath, expectedPath,
                                   reportPath};
  // These pointers refer into args, which must not be resized or destroyed before the spawn.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    return "cannot start /usr/bin/python3";
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return "waitpid failed";
  // A child killed by a signal has no exit status and counts as a failure.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::string();
  const std::string report = ReadBytes(reportPath);
  // An empty result would mean success to the caller, hence the substitute text.
  return report.empty() ? "xlrd check failed without a report" : report;
}

}  // namespace vantrel::test
