// history verify (the chains of history rows) and history roles (the SQL of a shared history's
// two roles).
#include <cstdio>
#include <string>
#include <utility>

#include "cli/cli_runtime.h"
#include "cli/cmd_history_parts.h"
#include "device/text_codec.h"
#include "history/history_chain.h"
#include "history/history_roles.h"
#include "history/history_store.h"

namespace vantrel::cli::history_cmd {

// Walks every instrument's chain: each row changed, removed or added out of order is named
// (exit 1); else "OK" with what was walked.
void Verify() {
  HistoryOptions& o = Options();
  const history::DatabaseTarget target = history::ResolveTarget(o.db);
  if (!target.ok()) throw CliFailure(kExitUsage, target.failure.text);
  history::ChainReport report;
  try {
    history::HistoryStore store(target);
    // Broken links come back as problems in the report and are printed below; a HistoryError means
    // that the walk itself failed. The store is closed at the end of this block, before anything
    // is printed.
    report = store.VerifyChains();
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  // Only 1 takes the singular: "1 row", but "0 rows" and "2 rows".
  auto counted = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  for (const history::ChainProblem& p : report.problems) {
    std::string line =
        std::string(history::ChainKindName(p.kind)) + " row " + std::to_string(p.row);
    // A row in no chain has no instrument or link number to show, so this part is left out for it.
    if (p.what != history::ChainProblem::kUnlinked)
      line += " (" +
              (p.chain.empty() ? std::string("no instrument named")
                               : "instrument \"" + DisplayText(p.chain) + "\"") +
              ", link " + std::to_string(p.seq) + ")";
    // Each kind completes the line begun above. A removal with missing at 2, found at link 5 of
    // instrument "A", ends in (instrument "A", link 5): 2 rows of its chain removed before it.
    switch (p.what) {
      case history::ChainProblem::kChanged:
        line += ": changed since it was recorded";
        break;
      case history::ChainProblem::kRemoved:
        line += ": " + counted(static_cast<size_t>(p.missing), "row", "rows") +
                " of its chain removed before it";
        break;
      case history::ChainProblem::kOutOfOrder:
        line += ": inserted out of order (it does not follow the link before it)";
        break;
      case history::ChainProblem::kUnlinked:
        line += ": in no chain (added outside the program)";
        break;
    }
    std::printf("%s\n", line.c_str());
  }
  // The same totals end both outcomes: after "OK:" on stdout, or in brackets in the failure text.
  const std::string walked =
      counted(report.chains, "chain", "chains") + ", " +
      counted(report.results, "result row", "result rows") + ", " +
      counted(report.withdrawals, "withdrawal", "withdrawals") + ", " +
      counted(report.amendments, "amendment", "amendments") + ", " +
      counted(report.corrections, "correction-log entry", "correction-log entries");
  if (report.problems.empty()) std::printf("OK: %s\n", walked.c_str());
  // Flushed before the throw, so the problem lines are out before the failure is reported.
  std::fflush(stdout);
  if (!report.problems.empty())
    throw CliFailure(kExitFailed, counted(report.problems.size(), "problem", "problems") +
                                      " in the history's chains (" + walked + ")");
}

// The SQL of the owner and the station role, on standard output (to be piped into psql).
void PrintRoles() {
  HistoryOptions& o = Options();
  // Pairs each option with its value, so that the error can say which of the two names was
  // refused.
  const std::pair<const char*, const std::string*> names[] = {{"--owner", &o.roles.owner},
                                                              {"--station", &o.roles.station}};
  // Both names are checked before any SQL is built. The first bad one ends the command with
  // nothing on stdout, so a psql at the end of the pipe gets no statements.
  for (const auto& [option, name] : names)
    if (const Failure bad = history::CheckRoleName(*name); bad.failed())
      throw CliFailure(kExitUsage,
                       std::string(option) + " " + DisplayText(*name) + ": " + bad.text);
  const history::RolesScript script = history::RolesSql(o.roles);
  if (script.failure.failed()) throw CliFailure(kExitUsage, script.failure.text);
  // fputs may only fill the buffer, so the flush is checked as well: a script cut short must not
  // end as a success.
  if (std::fputs(script.sql.c_str(), stdout) == EOF || std::fflush(stdout) != 0)
    throw CliFailure(kExitFailed, "the SQL could not be written whole to the output");
}

}  // namespace vantrel::cli::history_cmd
