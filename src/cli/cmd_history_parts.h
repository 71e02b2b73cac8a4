#pragma once
// Inside vantrel-cli's "history" commands: the options of one run, shared by the files that
// carry out the subcommands (cmd_history.cpp registers them).

#include <CLI/CLI.hpp>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "history/history_entry.h"
#include "history/history_recorder.h"
#include "history/history_roles.h"
#include "history/recording.h"

namespace vantrel::cli::history_cmd {

struct HistoryOptions {
  std::string db;  // --db
  // What poll --save and results --save add to each result.
  std::string sample;
  std::string operatorName;
  std::string note;
  // history
  history::HistoryFilter filter;
  std::string mode;
  std::string format = "csv";
  std::string output;          // --output: the workbook's file (xlsx)
  std::string backupFile;      // history backup FILE
  bool corrections = false;    // the correction log instead
  std::string verdict;         // only results with this verdict
  bool withdrawnOnly = false;  // --withdrawn
  bool alsoWithdrawn = false;  // --deleted
  // history import
  std::vector<std::string> files;
  // history amend / withdraw
  std::string resultKey;
  std::array<std::string, history::kAmendableFields.size()> amended;
  std::array<CLI::Option*, history::kAmendableFields.size()> amendedGiven{};
  std::string reason;
  std::string by;
  std::string at;
  bool takeBack = false;
  // history roles
  history::HistoryRoles roles;
  // The instrument's identity, asked once a run.
  bool identityAsked = false;
  history::InstrumentIdentity identity;
  std::unique_ptr<history::DatabaseRecorder> recorder;
};

// The options of this run of the tool.
HistoryOptions& Options();

// The subcommands; each ends with CliFailure when it cannot do all it was asked.
void PrintHistory();  // history (CSV, JSON lines or a workbook)
void SendNow();       // history send
void Backup();        // history backup FILE
void Amend();         // history amend ID
void Withdraw();      // history withdraw ID [--take-back]
void Import();        // history import FILE...
void Verify();        // history verify
void PrintRoles();    // history roles

}  // namespace vantrel::cli::history_cmd
