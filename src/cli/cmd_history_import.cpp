// history import: daily workbooks and text journals into the history.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_runtime.h"
#include "cli/cmd_history_parts.h"
#include "device/text_codec.h"
#include "history/history_import.h"
#include "history/history_store.h"

namespace vantrel::cli::history_cmd {

// Brings result files into the history named by --db, and fails the command when a row or file was
// unreadable or contradicts what is recorded. Folders are first expanded into their daily files,
// then one ImportFiles call over a single open store yields the report that everything after it
// reads. Unreadable and differing rows go to stderr and the counts to stdout. The failure is
// raised last, so the good rows are in the history and counted even when others were left out.
void Import() {
  HistoryOptions& o = Options();
  std::vector<std::string> files;
  for (const std::string& f : o.files) {
    // With the error_code overload a path that cannot be examined counts as no folder instead of
    // throwing, so it is still handed to the import under the name the user typed.
    std::error_code ec;
    if (std::filesystem::is_directory(f, ec)) {
      const auto inFolder = history::DailyFilesIn(f);
      files.insert(files.end(), inFolder.begin(), inFolder.end());
    } else {
      files.push_back(f);
    }
  }
  history::ImportReport report;
  try {
    const history::DatabaseTarget target = history::ResolveTarget(o.db);
    if (!target.ok()) throw CliFailure(kExitUsage, target.failure.text);
    history::HistoryStore store(target);
    report = history::ImportFiles(store, files);
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  // A zero row number is left out: such an entry reads "FILE: reason", one for row 7 "FILE row 7:
  // reason".
  for (const auto& p : report.unreadable)
    PrintError(DisplayText(p.file) + (p.row ? " row " + std::to_string(p.row) : std::string()) +
               ": " + DisplayText(p.reason));
  for (const history::EditedRow& edited : report.edited) {
    std::string cells;
    for (const history::CellDifference& d : edited.cells)
      cells += (cells.empty() ? "" : ", ") + d.column + " \"" + DisplayText(d.workbook) +
               "\" (history \"" + DisplayText(d.history) + "\")";
    PrintError(DisplayText(edited.file) + " row " + std::to_string(edited.row) +
               ": not added, it differs from the history's result " +
               std::to_string(edited.resultId) + " of its instrument, time and mode: " + cells);
  }
  std::printf("%zu files: %zu new, %zu already present, %zu unreadable", report.files, report.added,
              report.present, report.unreadable.size());
  if (!report.edited.empty()) std::printf(", %zu differing from the history", report.edited.size());
  std::printf("\n");
  std::fflush(stdout);
  std::string failure;
  // Both kinds can occur in one run. With 2 unreadable entries and 1 differing row the text is "2
  // rows or files could not be read; 1 workbook row differs ...".
  if (!report.unreadable.empty())
    failure = std::to_string(report.unreadable.size()) + " rows or files could not be read";
  if (!report.edited.empty())
    failure += (failure.empty() ? "" : "; ") + std::to_string(report.edited.size()) +
               (report.edited.size() == 1 ? " workbook row differs" : " workbook rows differ") +
               " from the history's results, changed after saving: not added (a place or product "
               "that the workbook has right is amended with vantrel-cli history amend ID)";
  if (!failure.empty()) throw CliFailure(kExitFailed, failure + "; the rest is imported");
}

// Walks every instrument's chain: each row changed, removed or added out of order is named

}  // namespace vantrel::cli::history_cmd
