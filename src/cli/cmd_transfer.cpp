// backup, restore: the settings page's "Upload" and "Download" from the command line; diff
// compares two backup files.
#include <poll.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "cli/cli_runtime.h"
#include "transfer/table_transfer.h"

namespace vantrel::cli {
namespace {

// Counts only the cells between the brackets. The # and - runs in ShowTableProgress add up to
// this, so the bar keeps its width as it fills.
constexpr int kBarWidth = 30;
// In milliseconds, as poll() takes it: 300000, five minutes.
constexpr int kAnswerWaitMs = 5 * 60 * 1000;  // an unattended prompt ends as a "no"

// Progress on stderr when it is a terminal; nothing otherwise. The confirmation was asked
// before the instrument was reached, so Confirm only hands on that answer.
class CliTransferView : public TransferView {
 public:
  // The terminal check is made once, on stderr, so the bar still shows when stdout is redirected.
  // Without an argument, as in Backup, Confirm answers no.
  explicit CliTransferView(bool confirmed = false)
      : bar_(isatty(STDERR_FILENO) == 1), confirmed_(confirmed) {}
  // Takes a bar off the terminal on a normal return and also when a CliFailure unwinds the
  // command.
  ~CliTransferView() override { Erase(); }

  // A done of zero or less takes the bar down instead of drawing an empty one.
  void ShowTableProgress(int done, int total) override {
    if (!bar_) return;
    if (done <= 0) {
      Erase();
      return;
    }
    const int percent = TableProgressPercent(done, total);
    // Integer division rounds down: 50 percent gives 15 cells and 99 percent gives 29, so the bar
    // is full only at 100. The percentage must stay within 0 to 100, because a negative cell count
    // cast to size_t below would become a huge string length.
    const int filled = percent * kBarWidth / 100;
    std::fprintf(
        stderr, "\r[%s%s] %3d%%  %d/%d rows", std::string(static_cast<size_t>(filled), '#').c_str(),
        std::string(static_cast<size_t>(kBarWidth - filled), '-').c_str(), percent, done, total);
    std::fflush(stderr);
    drawn_ = true;
  }
  void SetStateText(const std::string&) override {}
  void SetWaitCursor(bool) override {}
  // Restore passes true once it is past its own question, --yes or --dry-run.
  bool Confirm(const std::string&, const std::string&) override { return confirmed_; }

 private:
  void Erase() {
    if (!drawn_) return;
    // Back to the first column, then the terminal's erase to the end of the line. The drawn_ check
    // keeps these control characters out of a redirected stderr.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
  }
  bool bar_;
  bool confirmed_;
  bool drawn_ = false;
};

// The question of the message box, answered on the terminal: y or yes is OK.
bool AskOnTerminal(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s\n%s\nWrite the tables? [y/N] ", title.c_str(), text.c_str());
  std::fflush(stderr);
  pollfd in{STDIN_FILENO, POLLIN, 0};
  // Anything but 1 counts as a no: 0 is the timeout, -1 an error. The newline ends the prompt's
  // line, since nobody pressed Enter.
  if (poll(&in, 1, kAnswerWaitMs) != 1) {
    std::fputc('\n', stderr);
    return false;
  }
  char line[64] = {};
  // End of input without any text is a no as well.
  if (!std::fgets(line, sizeof line, stdin)) return false;
  std::string answer;
  // Stops at the line end, so "YES" and Enter gives "yes", while Enter alone gives an empty answer
  // and so a no. The unsigned char cast is needed because tolower is undefined for negative values
  // other than EOF.
  for (const char* c = line; *c && *c != '\n' && *c != '\r'; ++c)
    answer.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
  return answer == "y" || answer == "yes";
}

void Warn(const TransferOutcome& outcome) {
  if (!outcome.warning.empty()) PrintError("warning: " + outcome.warning);
}

// The differences go to stdout, apart from the prompt and the bar on stderr, so they can be piped.
void PrintDifferences(const TableDifferences& changes) {
  for (const std::string& line : DifferenceLines(changes)) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void Backup(CliRuntime& rt, const std::string& file) {
  rt.Connect();
  CliTransferView view;
  TransferOutcome outcome;
  if (const Failure failure = UploadTables(rt.instrument(), view, file, &outcome); failure.failed())
    throw CliFailure(failure);
  Warn(outcome);
}

// The defaults are the careful choice: ask, really write, and save the tables first.
struct RestoreFlags {
  std::string file;
  bool yes = false;
  bool dryRun = false;
  bool noSafetyBackup = false;
};

void Restore(CliRuntime& rt, const RestoreFlags& flags) {
  // A damaged file would write nothing anyway: say so before asking or connecting.
  BackupPlan plan;
  // The plan serves only as a check here; DownloadTables is given the file's path, not this plan.
  if (const Failure failure = LoadBackupPlan(flags.file, plan); failure.failed())
    throw CliFailure(failure);
  RestoreOptions options;
  // The question is settled below, before connecting, so the transfer must not ask again.
  options.ask = RestoreOptions::Ask::kNever;
  options.safetyBackup = !flags.noSafetyBackup;
  options.dryRun = flags.dryRun;
  if (!flags.yes && !flags.dryRun) {
    // Both ends must be a terminal: stderr to show the question, stdin to answer it. A piped "y"
    // is therefore refused with the usage exit code, and --yes is the way for scripts.
    if (isatty(STDIN_FILENO) != 1 || isatty(STDERR_FILENO) != 1)
      throw CliFailure(
          kExitUsage,
          "restore writes into the instrument: confirm with --yes when not on a terminal");
    if (!AskOnTerminal(kConfirmTitle, RestoreQuestion(flags.file)))
      throw CliFailure(kExitFailed, "not confirmed; nothing was written");
  }
  rt.Connect();
  CliTransferView view(true);
  TransferOutcome outcome;
  if (const Failure failure = DownloadTables(rt.instrument(), view, flags.file, options, &outcome);
      failure.failed()) {
    // What the safety backup lacks is worth knowing even when the writing failed.
    Warn(outcome);
    throw CliFailure(failure);
  }
  if (flags.dryRun) PrintDifferences(outcome.changes);
  Warn(outcome);
}

void Diff(const std::string& a, const std::string& b) {
  BackupPlan before, after;
  Failure failure = LoadBackupPlan(a, before);
  // The second file is loaded only when the first one was good, so the first failure is the one
  // reported.
  if (!failure.failed()) failure = LoadBackupPlan(b, after);
  if (failure.failed()) throw CliFailure(failure);
  PrintDifferences(CompareTables(before, after));
}

}  // namespace

void RegisterTransferCommands(CLI::App& app, CliRuntime& rt) {
  auto* backup = app.add_subcommand(
      "backup",
      "\"Upload\": all tables (0-27) into FILE, replaced only when complete; the previous FILE "
      "is kept in backups/ beside it when it differs");
  // CLI11 writes the parsed value through a reference, and the callback runs after this function
  // has returned. The shared pointer captured by the callback keeps that string alive; a local
  // variable would dangle. The restore and diff options below rely on the same arrangement. rt is
  // captured by reference and must outlive the parse.
  auto backupFile = std::make_shared<std::string>(kBackupFileName);
  backup->add_option("FILE", *backupFile,
                     "table backup file (default \"backup_tbl.hex\" in the working directory)");
  backup->callback([&rt, backupFile] { Backup(rt, *backupFile); });

  auto* restore = app.add_subcommand(
      "restore",
      "\"Download\": FILE into the instrument; the whole file is checked before the first row is "
      "written, and the instrument's tables are first saved into backups/before-restore-"
      "YYYYMMDD-HHMMSS.hex (nothing is written when that fails)");
  auto flags = std::make_shared<RestoreFlags>();
  restore->add_option("FILE", flags->file, "table backup file")->required();
  restore->add_flag("--yes", flags->yes, "write without asking (needed when not on a terminal)");
  restore->add_flag("--dry-run", flags->dryRun,
                    "write nothing: print what FILE would change, one line per row (table, row, "
                    "old -> new) and per changed row count");
  restore->add_flag("--no-safety-backup", flags->noSafetyBackup,
                    "do not save the instrument's tables before writing");
  restore->callback([&rt, flags] { Restore(rt, *flags); });

  auto* diff = app.add_subcommand(
      "diff",
      "compare two table backup files: one line per differing row (table, row, A -> B) "
      "and per changed row count; nothing when they hold the same tables");
  auto files = std::make_shared<std::pair<std::string, std::string>>();
  diff->add_option("FILE_A", files->first, "table backup file")->required();
  diff->add_option("FILE_B", files->second, "table backup file")->required();
  diff->callback([files] { Diff(files->first, files->second); });
}

}  // namespace vantrel::cli
