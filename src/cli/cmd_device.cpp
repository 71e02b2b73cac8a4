// ports, identify, info, clock, tables.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/csv.h"
#include "cli/cli_runtime.h"
#include "device/info_operations.h"
#include "device/text_codec.h"
#include "tables/catalogue.h"

namespace vantrel::cli {
namespace {

// Keeps what the info operations report instead of showing it, so Info and Clock decide what to
// print once the operation has returned. A line that never came stays nullopt, which keeps it
// apart from one answered with an empty text.
class CollectingInfoView : public InfoView {
 public:
  std::optional<std::string> lines[kInfoStringCount];
  std::string missing[kInfoStringCount];  // why a line was not got
  std::string clock;
  void ShowInfoString(int index, const std::string& text) override {
    if (index >= 0 && index < kInfoStringCount) lines[index] = text;
  }
  void InfoStringMissing(int index, const Reply& reply) override {
    if (index >= 0 && index < kInfoStringCount) missing[index] = ReplyOutcomeText(reply);
  }
  void ShowClock(const std::string& text) override { clock = text; }
  void SetWaitCursor(bool) override {}
};

// "what: a, b; other: c" from groups that are not empty.
std::string Joined(const std::vector<std::pair<std::string, std::vector<std::string>>>& groups) {
  std::string out;
  for (const auto& [what, items] : groups) {
    // An empty group leaves neither its words nor a separator: {"no answer for", {A, B}} and
    // {"refused:", {}} give "no answer for A, B".
    if (items.empty()) continue;
    if (!out.empty()) out += "; ";
    out += what + " ";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  }
  return out;
}

void Ports(CliRuntime& rt) {
  for (const std::string& path : rt.Candidates()) std::printf("%s\n", path.c_str());
}

void Identify(CliRuntime& rt) {
  const std::vector<std::string> candidates = rt.Candidates();
  int type = kTypeUnknown;
  // A port named with --port is asked directly, because Connect throws for a device of another
  // type and the type to print would be lost.
  if (!rt.portOption.empty() && !rt.demo) {
    if (!rt.instrument().OpenPort(rt.portOption))
      throw CliFailure(kExitNoInstrument, rt.CannotOpen());
    type = rt.instrument().Identify().type;
  } else {
    try {
      rt.Connect();
      type = rt.instrument().deviceType();
    } catch (const CliFailure&) {
      // Finding nothing still has to print a type line, so the failure is held back here and the
      // exit status comes from the check after the print.
      type = kTypeUnknown;
    }
  }
  std::printf("type %d\n", type);
  if (type != kTypeInstrument) throw CliFailure(kExitNoInstrument, "no instrument found");
}

void Info(CliRuntime& rt, bool boot) {
  rt.Connect();
  CollectingInfoView view;
  if (boot)
    ShowBootInfo(rt.instrument(), view);
  else
    ShowProgramInfo(rt.instrument(), view);
  // The two causes are told apart by the wording ReplyOutcomeText left in missing; an index that
  // was never reported has an empty text there and counts as unanswered.
  std::vector<std::string> unanswered, refused;
  for (int i = 0; i < kInfoStringCount; ++i) {
    if (view.lines[i]) {
      std::printf("%s: %s\n", kInfoCaptions[i], DisplayText(*view.lines[i]).c_str());
      continue;
    }
    (view.missing[i].starts_with("refused") ? refused : unanswered).push_back(kInfoCaptions[i]);
  }
  // The lines that did arrive are flushed first, so they come before the error line when stdout
  // and stderr go to the same place.
  std::fflush(stdout);
  if (!unanswered.empty() || !refused.empty())
    throw CliFailure(kExitFailed, Joined({{"no answer for", unanswered}, {"refused:", refused}}));
}

void Clock(CliRuntime& rt, bool set) {
  rt.Connect();
  // Setting the clock prints nothing on success; the exit status is the answer.
  if (set) {
    const Failure failure = SetClock(rt.instrument());
    if (failure.failed()) throw CliFailure(kExitFailed, "clock not set: " + failure.text);
    return;
  }
  CollectingInfoView view;
  const Failure failure = ReadClock(rt.instrument(), view);
  if (failure.failed()) throw CliFailure(kExitFailed, "clock not read: " + failure.text);
  std::printf("%s\n", view.clock.c_str());
}

void Tables(CliRuntime& rt) {
  rt.Connect();
  std::string out;
  std::vector<std::string> unanswered, refused;
  {
    // One hold covers the whole loop, so the lock is not given up between rows. The lines are
    // gathered in out and printed after this block, which keeps a slow reader of stdout from
    // prolonging the hold.
    DeviceLockHold hold(rt.instrument(), rt.messages());
    if (!hold) throw CliFailure(kExitFailed, "the instrument is busy");
    for (int t = 0; t < kBackupTableCount; ++t) {
      // A refusal is no directory entry: printing it would show made-up counts.
      const Reply row = rt.instrument().RowOf(kDirectoryTable, t);
      if (!row.ok()) {
        (row.answered ? refused : unanswered).push_back(std::to_string(t));
        continue;
      }
      // The catalogue is indexed by the same t as the directory row, so its order must match the
      // instrument's table numbers.
      const DirectoryEntry e = DecodeDirectoryRow(row.text);
      out += CsvLine({std::to_string(t), std::string(kTableCatalogue[static_cast<size_t>(t)].name),
                      std::to_string(e.rows), std::to_string(e.values)});
    }
  }
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  if (!unanswered.empty() || !refused.empty())
    throw CliFailure(kExitFailed, Joined({{"no answer at directory rows", unanswered},
                                          {"refused directory rows", refused}}));
}

}  // namespace

void RegisterDeviceCommands(CLI::App& app, CliRuntime& rt) {
  app.add_subcommand("ports", "the devices discovery would try, one path a line, in order")
      ->callback([&rt] { Ports(rt); });
  app.add_subcommand("identify",
                     "\"type N\" (N = 2, 1 or -1) for the port; exit 0 when N is 2, else 3")
      ->callback([&rt] { Identify(rt); });
  auto* info = app.add_subcommand("info", "the six information strings of the running program");
  // The option keeps a reference to this bool and the callback runs during parsing, after this
  // function has returned; the shared_ptr captured by the callback keeps the bool alive until
  // then. A plain local would dangle.
  auto boot = std::make_shared<bool>(false);
  info->add_flag("--boot", *boot, "the boot loader's strings instead (\"Boot Info\")");
  info->callback([&rt, boot] { Info(rt, *boot); });
  auto* clock = app.add_subcommand("clock", "the instrument clock, e.g. \"2014 10 28 14:05\"");
  auto set = std::make_shared<bool>(false);
  clock->add_flag("--set", *set, "set the instrument clock from the PC's local time");
  clock->callback([&rt, set] { Clock(rt, *set); });
  app.add_subcommand("tables",
                     "the table directory as lines \"table,name,rows,values\" for tables 0-27")
      ->callback([&rt] { Tables(rt); });
}

}  // namespace vantrel::cli
