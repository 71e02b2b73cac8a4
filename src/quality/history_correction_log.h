#pragma once
// The correction log kept in the results history database.

#include "history/history_store.h"
#include "quality/correction_log.h"

namespace vantrel::quality {

// The entry as the history keeps it: the serial number taken from the identification, the
// mode's name from the mode table.
history::CorrectionRecord RecordOfEntry(const CorrectionLogEntry& entry);

class HistoryCorrectionLog : public CorrectionLog {
 public:
  explicit HistoryCorrectionLog(history::HistoryStore& store) : store_(store) {}
  Failure Append(const CorrectionLogEntry& entry) override;

 private:
  history::HistoryStore& store_;
};

}  // namespace vantrel::quality
