// ports, identify, info, clock, tables.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/cli_runtime.h"
#include "device/info_operations.h"
#include "tables/catalogue.h"

namespace vantrel::cli {
namespace {

class CollectingInfoView : public InfoView {
 public:
  std::string lines[kInfoStringCount];
  std::string clock;
  void ShowInfoString(int index, const std::string& text) override {
    if (index >= 0 && index < kInfoStringCount) lines[index] = text;
  }
  void ShowClock(const std::string& text) override { clock = text; }
  void SetWaitCursor(bool) override {}
};

void Ports(CliRuntime& rt) {
  for (const std::string& path : rt.Candidates()) std::printf("%s\n", path.c_str());
}

void Identify(CliRuntime& rt) {
  const std::vector<std::string> candidates = rt.Candidates();
  int type = kTypeUnknown;
  if (!rt.portOption.empty() && !rt.demo) {
    if (!rt.instrument().OpenPort(rt.portOption))
      throw CliFailure(kExitNoInstrument, "cannot open " + rt.portOption);
    type = rt.instrument().Identify().type;
  } else {
    try {
      rt.Connect();
      type = rt.instrument().deviceType();
    } catch (const CliFailure&) {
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
  for (int i = 0; i < kInfoStringCount; ++i)
    std::printf("%s: %s\n", kInfoCaptions[i], view.lines[i].c_str());
}

void Clock(CliRuntime& rt, bool set) {
  rt.Connect();
  if (set) {
    if (!SetDeviceClock(rt.instrument()))
      throw CliFailure(kExitFailed, "the instrument did not answer");
    return;
  }
  CollectingInfoView view;
  if (!ShowDeviceClock(rt.instrument(), view))
    throw CliFailure(kExitFailed, "the instrument did not answer");
  std::printf("%s\n", view.clock.c_str());
}

void Tables(CliRuntime& rt) {
  rt.Connect();
  std::string out;
  for (int t = 0; t < kBackupTableCount; ++t) {
    char row[kReplySize];
    if (rt.instrument().ReadTableRow(kDirectoryTable, t, row) == kNoReply)
      throw CliFailure(kExitFailed, "no answer at directory row " + std::to_string(t));
    const DirectoryEntry e = DecodeDirectoryRow(row);
    out += std::to_string(t) + "," + kTableCatalogue[static_cast<size_t>(t)].name + "," +
           std::to_string(e.rows) + "," + std::to_string(e.values) + "\n";
  }
  std::fputs(out.c_str(), stdout);
}

}  // namespace

void RegisterDeviceCommands(CLI::App& app, CliRuntime& rt) {
  app.add_subcommand("ports", "the devices discovery would try, one path a line, in order")
      ->callback([&rt] { Ports(rt); });
  app.add_subcommand("identify",
                     "\"type N\" (N = 2, 1 or -1) for the port; exit 0 when N is 2, else 3")
      ->callback([&rt] { Identify(rt); });
  auto* info = app.add_subcommand("info", "the six information strings of the running program");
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
