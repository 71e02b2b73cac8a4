// The restore-file parser on any bytes: it must say yes or no (naming a line), never crash,
// and a plan it accepts must hold only rows that can be written, as many as its directory
// calls for.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "transfer/backup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  vantrel::BackupPlan plan;
  vantrel::TransferFailure failure;
  if (!vantrel::ReadBackupPlan(in, plan, &failure)) return 0;
  for (const auto* part : {&plan.directory, &plan.rows}) {
    for (const vantrel::BackupRow& row : *part) {
      if (vantrel::CheckRowText(row.text) != vantrel::RowTextProblem::kNone) std::abort();
    }
  }
  if (plan.rows.size() != static_cast<size_t>(plan.total - plan.directoryRows)) std::abort();
  return 0;
}
