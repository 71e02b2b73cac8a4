// mode, poll.
#include <CLI/CLI.hpp>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/printf_text.h"
#include "cli/cli_runtime.h"
#include "device/text_codec.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"
#include "measure/readout.h"

namespace vantrel::cli {
namespace {

using namespace std::chrono_literals;

// A mode name of the mode table, or any mode code 0x00-0xFF as a number (decimal or 0x hex):
// the instrument decides which codes it takes.
int ParseMode(const std::string& text) {
  if (const std::optional<int> code = ModeCodeOf(text)) return *code;
  const bool digits = !text.empty() && std::isdigit(static_cast<unsigned char>(text[0]));
  errno = 0;
  char* end = nullptr;
  const long value = digits ? std::strtol(text.c_str(), &end, 0) : -1;
  if (digits && errno == 0 && end && *end == '\0' && value >= 0 && value <= 0xFF)
    return static_cast<int>(value);
  throw CliFailure(kExitUsage,
                   "unknown mode \"" + text + "\" (a name of the mode table or a code 0x00-0xFF)");
}

void SendMode(CliRuntime& rt, int mode) {
  DeviceLockHold hold(rt.instrument(), rt.messages());
  if (!hold) throw CliFailure(kExitFailed, "the instrument is busy");
  const Reply reply = rt.instrument().SelectMode(mode);
  if (!reply.ok())
    throw CliFailure(kExitFailed,
                     PrintfText("mode 0x%02X not set: %s", mode, ReplyOutcomeText(reply).c_str()));
}

void Mode(CliRuntime& rt, const std::string& text) {
  const int mode = ParseMode(text);
  rt.Connect();
  SendMode(rt, mode);
}

struct PollOptions {
  std::optional<std::string> mode;
  int count = 1;
  double timeout = 10;
};

// The visible value pairs in field order, then the temperature, then an empty line.
void PrintResult(const MeasurementPageState& page) {
  std::string out;
  for (int field : {kNoteField, kFirstField, kSecondField, kThirdField, kFourthField}) {
    const ValuePair& pair = page.labels.pairs[static_cast<size_t>(field)];
    if (pair.visible)
      out +=
          pair.caption + ": " + DisplayText(page.displayTexts[static_cast<size_t>(field)]) + "\n";
  }
  out += "T\u00B0C: " + page.temperatureText + "\n";
  out += PolledVerdictLine(page) + "\n";
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
}

// The note for a result measured in another mode than the selected one.
std::string OtherModeNote(int measured, int selected, bool saving) {
  const auto name = [](int mode) {
    const std::optional<std::string_view> known = ModeNameOf(mode);
    return PrintfText("0x%02X", mode) + (known ? " (" + std::string(*known) + ")" : "");
  };
  return "note: this result was measured in mode " + name(measured) + ", not in mode " +
         name(selected) + (saving ? "; it is neither recorded nor counted" : "");
}

void Poll(CliRuntime& rt, const PollOptions& o) {
  const int mode = o.mode ? ParseMode(*o.mode) : 0;
  // The catalogue first: a fault in it is said before the poll and costs no result.
  ReadCatalogueForPoll();
  rt.Connect();
  if (o.mode) SendMode(rt, mode);

  Instrument& instrument = rt.instrument();
  MeasurementPageState page;
  page.attached = true;
  page.selectedMode = mode;
  ApplyModeLabels(mode, mode, page.labels);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(o.timeout);
  int received = 0;
  bool answered = true;
  for (;;) {
    bool fresh = false;
    {
      // As the desktop program's timer does: the poll runs inside one hold of the lock.
      std::lock_guard lock(instrument.deviceLock());
      answered = !PollMeasurement(instrument, page, &fresh).failed();
    }
    if (fresh) {
      PrintResult(page);
      // As the window's "Add and Save": only a result of the selected mode is recorded (a
      // result of another mode would go into the workbook under the wrong columns).
      const bool ofMode = page.current.mode == page.selectedMode;
      if (!ofMode) PrintError(OtherModeNote(page.current.mode, page.selectedMode, PollSaves()));
      if (ofMode || !PollSaves()) {
        RecordPolledResult(rt, page);
        if (++received == o.count) return;
      }
    }
    if (std::chrono::steady_clock::now() + 250ms > deadline) break;
    instrument.pauser().Pause(250ms);
  }
  std::string why = std::to_string(received) + " of " + std::to_string(o.count) +
                    " results within " + PrintfText("%g", o.timeout) + " s";
  if (!answered) why += "; the instrument did not answer";
  throw CliFailure(kExitFailed, why);
}

}  // namespace

void RegisterMeasureCommands(CLI::App& app, CliRuntime& rt) {
  auto* mode = app.add_subcommand("mode", "switch the instrument to a measuring mode");
  auto modeText = std::make_shared<std::string>();
  mode->add_option("MODE", *modeText,
                   "a mode name (\"Cetane\") or any mode code 0x00-0xFF (8, 0x26, 26); exit 1 "
                   "when the instrument refuses it")
      ->required();
  mode->callback([&rt, modeText] { Mode(rt, *modeText); });

  auto* poll = app.add_subcommand(
      "poll",
      "poll every 250 ms and print each new result: its visible values as \"<caption>: <text>\", "
      "then \"T\u00B0C: <temperature>\" and an empty line; exit 1 when too few came in time");
  auto options = std::make_shared<PollOptions>();
  poll->add_option_function<std::string>(
          "--mode", [options](const std::string& m) { options->mode = m; },
          "switch to this mode first and format by it (otherwise mode 0, \"Octane\")")
      ->type_name("CODE|NAME");
  poll->add_option("--count", options->count, "results to wait for (default 1)")
      ->check(CLI::Range(1, 1000000))
      ->type_name("N");
  poll->add_option("--timeout", options->timeout, "seconds to wait in all (default 10)")
      ->check(CLI::Range(0.1, 86400.0))
      ->type_name("S");
  poll->callback([&rt, options] { Poll(rt, *options); });
}

}  // namespace vantrel::cli
