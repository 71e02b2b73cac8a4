// backup, restore: the settings page's "Upload" and "Download" from the command line.
#include <poll.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/cli_runtime.h"
#include "transfer/table_transfer.h"

namespace vantrel::cli {
namespace {

constexpr int kBarWidth = 30;
constexpr int kAnswerWaitMs = 5 * 60 * 1000;  // an unattended prompt ends as a "no"

// Progress on stderr when it is a terminal; nothing otherwise. The confirmation was asked
// before the instrument was reached, so Confirm only hands on that answer.
class CliTransferView : public TransferView {
 public:
  explicit CliTransferView(bool confirmed = false)
      : bar_(isatty(STDERR_FILENO) == 1), confirmed_(confirmed) {}
  ~CliTransferView() override { Erase(); }

  void ShowTableProgress(int done, int total) override {
    if (!bar_) return;
    if (done <= 0) {
      Erase();
      return;
    }
    const int percent = TableProgressPercent(done, total);
    const int filled = percent * kBarWidth / 100;
    std::fprintf(
        stderr, "\r[%s%s] %3d%%  %d/%d rows", std::string(static_cast<size_t>(filled), '#').c_str(),
        std::string(static_cast<size_t>(kBarWidth - filled), '-').c_str(), percent, done, total);
    std::fflush(stderr);
    drawn_ = true;
  }
  void SetStateText(const std::string&) override {}
  void SetWaitCursor(bool) override {}
  bool Confirm(const std::string&, const std::string&) override { return confirmed_; }

 private:
  void Erase() {
    if (!drawn_) return;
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
  if (poll(&in, 1, kAnswerWaitMs) != 1) {
    std::fputc('\n', stderr);
    return false;
  }
  char line[64] = {};
  if (!std::fgets(line, sizeof line, stdin)) return false;
  std::string answer;
  for (const char* c = line; *c && *c != '\n' && *c != '\r'; ++c)
    answer.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
  return answer == "y" || answer == "yes";
}

[[noreturn]] void Failed(const TransferFailure& failure) {
  throw CliFailure(kExitFailed, failure.text);
}

void Backup(CliRuntime& rt, const std::string& file) {
  rt.Connect();
  CliTransferView view;
  TransferFailure failure;
  if (!UploadTables(rt.instrument(), view, file, &failure)) Failed(failure);
}

void Restore(CliRuntime& rt, const std::string& file, bool yes) {
  // A damaged file would write nothing anyway: say so before asking or connecting.
  BackupPlan plan;
  TransferFailure failure;
  if (!LoadBackupPlan(file, plan, &failure)) Failed(failure);
  if (!yes) {
    if (isatty(STDIN_FILENO) != 1 || isatty(STDERR_FILENO) != 1)
      throw CliFailure(
          kExitUsage,
          "restore writes into the instrument: confirm with --yes when not on a terminal");
    if (!AskOnTerminal(kConfirmTitle, RestoreQuestion(file)))
      throw CliFailure(kExitFailed, "not confirmed; nothing was written");
  }
  rt.Connect();
  CliTransferView view(true);
  if (!DownloadTables(rt.instrument(), view, file, &failure)) Failed(failure);
}

}  // namespace

void RegisterTransferCommands(CLI::App& app, CliRuntime& rt) {
  auto* backup = app.add_subcommand(
      "backup", "\"Upload\": all tables (0-27) into FILE, replaced only when complete");
  auto backupFile = std::make_shared<std::string>(kBackupFileName);
  backup->add_option("FILE", *backupFile,
                     "table backup file (default \"backup_tbl.hex\" in the working directory)");
  backup->callback([&rt, backupFile] { Backup(rt, *backupFile); });

  auto* restore = app.add_subcommand("restore",
                                     "\"Download\": FILE into the instrument; the whole file is "
                                     "checked before the first row is written");
  auto restoreFile = std::make_shared<std::string>();
  auto yes = std::make_shared<bool>(false);
  restore->add_option("FILE", *restoreFile, "table backup file")->required();
  restore->add_flag("--yes", *yes, "write without asking (needed when not on a terminal)");
  restore->callback([&rt, restoreFile, yes] { Restore(rt, *restoreFile, *yes); });
}

}  // namespace vantrel::cli
