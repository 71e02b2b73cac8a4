/*
 * Puts correction log entries into the results history: an entry is converted to a history record
 * and appended to the store, and a store error comes back as a failure value.
 */
#include "quality/history_correction_log.h"

#include "measure/modes.h"

namespace vantrel::quality {

history::CorrectionRecord RecordOfEntry(const CorrectionLogEntry& e) {
  history::CorrectionRecord r;
  r.time = e.time;
  r.instrumentId = e.instrument;
  r.serial = history::SerialOf(e.instrument);
  r.modeCode = e.mode;
  if (const auto name = ModeNameOf(e.mode)) r.modeName = std::string(*name);
  r.action = CorrectionActionName(e.action);
  // With no earlier reading, neither before field is assigned, which keeps an unread row distinct
  // from measured differences.
  if (e.before) {
    r.beforeFirst = static_cast<double>(e.before->first);
    r.beforeSecond = static_cast<double>(e.before->second);
  }
  r.afterFirst = static_cast<double>(e.after.first);
  r.afterSecond = static_cast<double>(e.after.second);
  r.operatorName = e.operatorName;
  return r;
}

Failure HistoryCorrectionLog::Append(const CorrectionLogEntry& entry) {
  history::CorrectionRecord record = RecordOfEntry(entry);
  // Only HistoryError turns into a kDatabase failure; other exceptions pass on to the caller.
  try {
    store_.AppendCorrection(record);
    return {};
  } catch (const history::HistoryError& e) {
    return Failure::Of(Failure::Kind::kDatabase, e.what());
  }
}

}  // namespace vantrel::quality
