// The backup-file parser on any bytes: it must say yes or no (naming a line), never crash,
// and a plan it accepts must hold only rows a row read can return, as many as its directory
// calls for, and give back the file it would write.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "transfer/backup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  vantrel::BackupPlan plan;
  if (vantrel::ReadBackupPlan(in, plan).failed()) return 0;
  for (const auto* part : {&plan.directory, &plan.rows}) {
    for (const vantrel::BackupRow& row : *part) {
      const vantrel::RowTextProblem problem = vantrel::CheckRowText(row.text);
      if (problem == vantrel::RowTextProblem::kNotHex || row.text.size() > 128) std::abort();
    }
  }
  if (plan.rows.size() != static_cast<size_t>(plan.total - plan.directoryRows)) std::abort();
  std::istringstream again(vantrel::FormatBackupFile(plan));
  vantrel::BackupPlan replan;
  if (vantrel::ReadBackupPlan(again, replan).failed()) std::abort();
  if (vantrel::FormatBackupFile(replan) != vantrel::FormatBackupFile(plan)) std::abort();
  return 0;
}
