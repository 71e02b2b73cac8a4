#pragma once
// What every vantrel-cli command shares: the global options, the instrument, the way to the
// port (discovery or --port), the simulated instrument in demo mode, and the exit statuses.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/messages.h"
#include "device/instrument.h"
#include "device/time_source.h"

namespace CLI {
class App;
}

namespace vantrel {
struct MeasurementPageState;
}

namespace vantrel::sim {
class SimulatedInstrument;
}

namespace vantrel::cli {

enum ExitStatus { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitNoInstrument = 3 };

// Thrown by a command to end the run with one error line and a status.
class CliFailure : public std::runtime_error {
 public:
  CliFailure(int status, const std::string& message)
      : std::runtime_error(message), status(status) {}
  // A core operation's failure: its text, exit status 1.
  explicit CliFailure(const Failure& failure) : CliFailure(kExitFailed, failure.text) {}
  int status;
};

// Operator messages become error lines.
class CliMessageSink : public MessageSink {
 public:
  void ShowMessage(const std::string& title, const std::string& text) override;
};

class CliRuntime {
 public:
  CliRuntime();
  ~CliRuntime();

  std::string portOption;  // --port
  bool demo = false;       // --demo
  bool trace = false;      // --trace

  // The candidate ports discovery would try, in order.
  std::vector<std::string> Candidates();
  // Identifies the port once (--port or discovery); throws CliFailure(3) when there is no
  // instrument. After it, instrument() talks to the instrument.
  void Connect();
  // "cannot open PATH: why" for --port after a failed open.
  std::string CannotOpen();
  Instrument& instrument() { return instrument_; }
  CliMessageSink& messages() { return messages_; }
  sim::SimulatedInstrument* simulator() { return simulator_.get(); }

 private:
  void StartDemo();

  CliMessageSink messages_;
  SleepPauser pauser_;
  SystemClock clock_;
  Instrument instrument_;
  std::unique_ptr<sim::SimulatedInstrument> simulator_;
};

// Each group of commands registers its subcommands on the app.
using Registrar = void (*)(CLI::App& app, CliRuntime& runtime);
void RegisterDeviceCommands(CLI::App& app, CliRuntime& runtime);
void RegisterMeasureCommands(CLI::App& app, CliRuntime& runtime);
void RegisterResultsCommands(CLI::App& app, CliRuntime& runtime);  // after the measure commands

// poll calls it for every new result: with poll --save, the result is recorded as "Add and
// Save" does (CliFailure when it was not wholly recorded); otherwise nothing happens.
void RecordPolledResult(CliRuntime& runtime, const MeasurementPageState& page);
// Whether poll records its results (--save).
bool PollSaves();
// The product poll --product named, or null without the option.
const std::string* PolledProduct();
// With --product, reads and checks the catalogue before the poll starts: its faults are said
// once, before any result, and each result is then "not judged" with the reason.
void ReadCatalogueForPoll();
// poll's "Verdict: ..." line for the result, or "" without --product.
std::string PolledVerdictLine(const MeasurementPageState& page);
void RegisterReportCommands(CLI::App& app, CliRuntime& runtime);
void RegisterTransferCommands(CLI::App& app, CliRuntime& runtime);
void RegisterHistoryCommands(CLI::App& app, CliRuntime& runtime);  // after poll and results

// Prints "vantrel-cli: <message>" on stderr.
void PrintError(const std::string& message);

}  // namespace vantrel::cli
