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
#include "journal/results_journal.h"
#include "link/messages.h"
#include "stand_ins.h"

namespace vantrel::test {

inline std::vector<std::string> Cells(const vantrel::ResultRow& row) {
  return {row.begin(), row.end()};
}
inline std::vector<std::string> Header() { return {kResultColumns.begin(), kResultColumns.end()}; }

}  // namespace vantrel::test
