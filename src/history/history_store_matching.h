#pragma once
// What the parts that record a reading share (history_store_recording.cpp,
// history_store_batch.cpp, history_store_lookups.cpp, history_store_reading.cpp only): the rows
// waiting for a journal's reading, the rows a line or an edited row may be, and the keys they go
// by.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "history/history_store_sql.h"

namespace vantrel::history {
namespace detail {

inline std::string CandidateKey(const HistoryEntry& e) {
  return PcDayOf(e) + '\x1f' + ProductModeOf(e) + '\x1f' + e.place + '\x1f' + e.product;
}

// The instrument's time and mode of a result, as its workbook row shows them.
inline std::string TimeAndModeOf(const std::string& time, const std::optional<long long>& modeCode,
                                 const std::string& modeName) {
  return time + '\x1f' + (modeCode ? std::to_string(*modeCode) : TrimmedSpaces(modeName));
}

}  // namespace detail

// The new rows of a workbook's reading waiting for its journal's, in the order they go in, and
// the lines that stood for them.
struct HistoryStore::WaitingRows {
  struct Row {
    HistoryEntry* entry;
    std::string fingerprint;
  };
  std::vector<Row> rows;
  std::vector<std::pair<HistoryEntry*, size_t>> lines;  // a line and the row it stands for
};

// The rows of one day's files that a journal line may be: the same PC day, product mode,
// place and product; split into journal-only rows (which a workbook row completes) and the
// rest. Loaded once a reading; rows matched or added during it are not offered again.
struct HistoryStore::JournalCandidates {
  struct Row {
    long long id;
    std::optional<double> par2, temp1;
    bool knowsPcTime = false;
    long long waiting = -1;  // a row waiting to go in (WaitingRows::rows), not one of the database
  };
  using Rows = std::multimap<double, Row>;  // by par1 (NaN-free: rows without par1 are left out)
  Rows journalOnly;
  Rows others;
};

struct HistoryStore::Twin {
  long long id;
  bool knowsPcTime;
  long long waiting;
};

// The results a hand-edited workbook row may stand for: those of the reading's times and modes
// that are not withdrawn and that no equal row of the reading stands for (the first N equal
// results, by id, are the N equal rows'). Read once, before the reading adds any.
struct HistoryStore::EditedCandidates {
  struct Result {
    long long id = 0;
    std::string instrumentKey, place, product;
    std::optional<double> par1, par2, temp1;
    bool taken = false;
  };
  std::map<std::string, std::vector<Result>> byTimeAndMode;

  // The closest free result of e's instrument, time and mode, taken; none when there is none.
  std::optional<long long> Take(const HistoryEntry& e) {
    auto it = byTimeAndMode.find(detail::TimeAndModeOf(
        e.ResultTime(), e.modeCode ? std::optional<long long>(*e.modeCode) : std::nullopt,
        e.modeName));
    if (it == byTimeAndMode.end()) return std::nullopt;
    Result* best = nullptr;
    int bestSame = -1;
    for (Result& r : it->second) {
      if (r.taken || (!r.instrumentKey.empty() && !e.serial.empty() && r.instrumentKey != e.serial))
        continue;
      const int same = (r.place == e.place) + (r.product == e.product) + (r.par1 == e.par1) +
                       (r.par2 == e.par2) + (r.temp1 == e.temp1);
      if (same > bestSame) {
        best = &r;
        bestSame = same;
      }
    }
    if (!best) return std::nullopt;
    best->taken = true;
    return best->id;
  }
};

struct HistoryStore::Present {
  long long row = 0, result = 0;
  std::string instrumentKey;
};

}  // namespace vantrel::history
