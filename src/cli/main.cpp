// vantrel-cli: service work and scripts on the same core operations as the desktop program.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "base/version.h"
#include "cli/cli_runtime.h"

namespace {

// One place lists every command group.
constexpr vantrel::cli::Registrar kCommandGroups[] = {
    vantrel::cli::RegisterDeviceCommands,  vantrel::cli::RegisterMeasureCommands,
    vantrel::cli::RegisterResultsCommands, vantrel::cli::RegisterTransferCommands,
    vantrel::cli::RegisterHistoryCommands, vantrel::cli::RegisterReportCommands,
};

}  // namespace

// Returns the process exit status. CLI11 parses the line and runs command callbacks inside
// app.parse, so usage errors and failures of a command end up in the same chain of handlers.
int main(int argc, char** argv) {
  using namespace vantrel::cli;
  // Declared before app because the options keep references to its fields, so it must outlive the
  // parser.
  CliRuntime runtime;
  CLI::App app{"vantrel-cli: the express analyser from the command line", "vantrel-cli"};
  app.option_defaults()->always_capture_default(false);
  app.set_version_flag("--version", std::string("vantrel-cli ") + vantrel::kVersion,
                       "print the version and exit");
  app.add_option("--port", runtime.portOption,
                 "use this serial device instead of discovery; it must still identify as the "
                 "instrument (type 2)")
      ->type_name("DEVICE");
  app.add_flag("--demo", runtime.demo, "run the simulated instrument in-process and use it");
  app.add_flag("--trace", runtime.trace, "write diagnostic traces to stderr");
  // Exactly one command group per run; none at all is a ParseError and ends with kExitUsage.
  app.require_subcommand(1);
  app.footer(
      "exit status: 0 done; 1 the instrument did not answer or the operation failed; 2 usage "
      "error; "
      "3 no instrument found");
  for (Registrar add : kCommandGroups) add(app, runtime);

  try {
    // CLI11 reports help and version requests as exceptions derived from ParseError, so their
    // handlers must stay ahead of the ParseError one, or "--help" would end as a usage error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    std::cout << app.help("", CLI::AppFormatMode::All);
    return kExitOk;
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << "\n";
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    PrintError(e.what());
    return kExitUsage;
  } catch (const CliFailure& e) {
    PrintError(e.what());
    // The thrower chose the status, which is passed on unchanged.
    return e.status;
  } catch (const std::exception& e) {
    PrintError(e.what());
    return kExitFailed;
  }
  return kExitOk;
}
