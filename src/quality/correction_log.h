#pragma once
// The correction log: every "Set" and "Reset" of an instrument's correction row, with the
// differences in force before and written after, and whether a correction is in force for a
// mode. Where the entries are kept is the log's business (the results history); this side
// only reads the instrument and hands entries over.

#include <cstdint>
#include <optional>
#include <string>

#include "base/failure.h"
#include "measure/correction.h"

namespace vantrel {
class Instrument;
struct MeasurementPageState;
}  // namespace vantrel

namespace vantrel::quality {

using vantrel::CorrectionDeltas;

enum class CorrectionAction { kSet, kReset };
const char* CorrectionActionName(CorrectionAction a);  // "Set", "Reset"

struct CorrectionLogEntry {
  std::string time;        // PC local time, "YYYY-MM-DD HH:MM:SS"
  std::string instrument;  // identification (serial number) of the instrument
  int mode = 0;            // the row written: the base mode
  CorrectionAction action = CorrectionAction::kSet;
  std::optional<CorrectionDeltas> before;  // none when the row could not be read first
  CorrectionDeltas after;
  std::string operatorName;
};

class CorrectionLog {
 public:
  virtual ~CorrectionLog() = default;
  // Keeps the entry, or says why it could not (kDatabase, kFile).
  virtual Failure Append(const CorrectionLogEntry& entry) = 0;
};

// The differences the instrument's correction row for the mode holds, or nothing when the
// row could not be read. Takes no lock: call it inside a hold of the device lock.
std::optional<CorrectionDeltas> ReadCorrectionDeltas(Instrument& instrument, int mode);

struct LoggedCorrection {
  Failure written;      // what SetCorrection / ResetCorrection returned: none when answered
  bool logged = false;  // the entry was kept
  Failure kept;         // why it was not: what the log's Append returned
};

// "Set" / "Reset" as the page's buttons do, inside one hold of the device lock: the row in
// force is read first, then written; once the instrument answered the write, the entry goes
// to the log. A write without an answer is not logged (nothing is known to have changed).
LoggedCorrection SetCorrectionLogged(Instrument& instrument, MeasurementPageState& page,
                                     const std::string& instrumentId,
                                     const std::string& operatorName, CorrectionLog& log);
LoggedCorrection ResetCorrectionLogged(Instrument& instrument, MeasurementPageState& page,
                                       const std::string& instrumentId,
                                       const std::string& operatorName, CorrectionLog& log);

}  // namespace vantrel::quality
