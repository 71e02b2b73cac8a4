#pragma once
// Stand-ins for the journal tests: a fixed PC clock, pauses that do not wait, an operator who
// reads messages (and may act on them), and a page that has its instrument.

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "device/time_source.h"
#include "link/messages.h"
#include "measure/results_journal.h"

namespace vantrel::test {

class FixedClock : public LocalClock {
 public:
  std::tm now{};
  std::tm Now() override { return now; }
};

class NoPauser : public Pauser {
 public:
  void Pause(std::chrono::milliseconds) override {}
};

class RecordingSink : public MessageSink {
 public:
  std::vector<std::string> shown;  // "title|text"
  std::function<void(const std::string& text)> onMessage;
  void ShowMessage(const std::string& title, const std::string& text) override {
    shown.push_back(title + "|" + text);
    if (onMessage) onMessage(text);
  }
};

inline std::tm At(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_hour = hour, t.tm_min = minute;
  return t;
}

inline std::vector<std::string> Cells(const vantrel::ResultRow& row) { return {row.begin(), row.end()}; }
inline std::vector<std::string> Header() { return {kResultColumns.begin(), kResultColumns.end()}; }

}  // namespace vantrel::test
