/*
 * Sets or resets an instrument's correction row and records the change. Both public entry points
 * share one helper, which under a single device lock reads the old differences, writes the new
 * ones and hands an entry to the log. A page that is not attached, a lock not obtained or a failed
 * write ends it before anything is logged.
 */
#include "quality/correction_log.h"

#include <cstdio>

#include "base/printf_text.h"
#include "device/instrument.h"
#include "measure/correction.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"
#include "tables/catalogue.h"

namespace vantrel::quality {
namespace {

// A tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 gives "2024-01".
std::string TimeText(const std::tm& t) {
  return PrintfText("%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                    t.tm_hour, t.tm_min, t.tm_sec);
}

LoggedCorrection Logged(Instrument& instrument, MeasurementPageState& page,
                        const std::string& instrumentId, const std::string& operatorName,
                        CorrectionLog& log, CorrectionAction action) {
  LoggedCorrection out;
  DeviceLockHold hold(instrument, instrument.messages());
  if (!page.attached) out.written = NotAttachedFailure();
  // Tested second, so the lock failure replaces the not-attached one when both apply.
  if (!hold) out.written = DeviceLockFailure();
  if (out.written.failed()) return out;
  CorrectionLogEntry entry;
  entry.mode = BaseMode(page.selectedMode);
  entry.action = action;
  // Has to come before the write, which replaces the row; a failed read leaves this empty and does
  // not stop the correction.
  entry.before = ReadCorrectionDeltas(instrument, entry.mode);
  out.written = action == CorrectionAction::kSet ? SetCorrection(instrument, page)
                                                 : ResetCorrection(instrument, page);
  if (out.written.failed()) return out;
  // Taken from the page's fields after the call, not read back from the instrument.
  entry.after = {page.deltaFirst, page.deltaSecond};
  entry.time = TimeText(instrument.clock().Now());
  entry.instrument = instrumentId;
  entry.operatorName = operatorName;
  // A failure here does not undo the write: written stays clear while kept holds the reason.
  out.kept = log.Append(entry);
  out.logged = !out.kept.failed();
  return out;
}

}  // namespace

const char* CorrectionActionName(CorrectionAction a) {
  return a == CorrectionAction::kSet ? "Set" : "Reset";
}

std::optional<CorrectionDeltas> ReadCorrectionDeltas(Instrument& instrument, int mode) {
  const Reply reply = instrument.RowOf(kCorrectionTable, BaseMode(mode));
  if (!reply.ok()) return std::nullopt;  // unanswered, or refused: no row text
  return DecodeCorrectionRow(reply.text);
}

LoggedCorrection SetCorrectionLogged(Instrument& instrument, MeasurementPageState& page,
                                     const std::string& instrumentId,
                                     const std::string& operatorName, CorrectionLog& log) {
  return Logged(instrument, page, instrumentId, operatorName, log, CorrectionAction::kSet);
}

LoggedCorrection ResetCorrectionLogged(Instrument& instrument, MeasurementPageState& page,
                                       const std::string& instrumentId,
                                       const std::string& operatorName, CorrectionLog& log) {
  return Logged(instrument, page, instrumentId, operatorName, log, CorrectionAction::kReset);
}

}  // namespace vantrel::quality
