// vantrel: the desktop program. Everything is created and wired here.

#include <QCommandLineParser>
#include <QDir>
#include <QLocale>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "device/time_source.h"
#include "link/port_list.h"
#include "sim/simulated_instrument.h"
#include "ui/notifier.h"
#include "ui/remembered_state.h"
#include "ui/translations.h"
#include "ui/user_settings.h"
#include "ui/vantrel_app.h"
#include "ui/vantrel_dlg.h"

int main(int argc, char** argv) {
  vantrel::CVantrelApp app(argc, argv);
  // The language is settled before the first text is made.
  vantrel::UserSettings userSettings;
  vantrel::InstallTranslations(
      app, vantrel::ResolveLanguage(userSettings.language(), QLocale::system().uiLanguages()));

  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral("Desktop companion of the express analyser."));
  options.addHelpOption();
  options.addVersionOption();
  const QCommandLineOption demo(
      QStringLiteral("demo"),
      QStringLiteral("Start a simulated instrument in the program and use it."));
  options.addOption(demo);
  const QCommandLineOption port(
      QStringList{QStringLiteral("p"), QStringLiteral("port")},
      QStringLiteral(
          "Use this serial device (e.g. /dev/rfcomm0) instead of searching the USB ports."),
      QStringLiteral("DEVICE"));
  options.addOption(port);
  const QCommandLineOption dataFolder(
      QStringLiteral("data-folder"),
      QStringLiteral("Keep the day's files, the lists and the table backup in DIR for this run."),
      QStringLiteral("DIR"));
  options.addOption(dataFolder);
  options.process(app);

  vantrel::SystemClock clock;
  vantrel::SleepPauser pauser;
  vantrel::QtNotifier notifier;
  // Demo mode: the simulated instrument serves a pseudo-terminal and discovery finds it there
  // as it finds a real one on a USB port. It outlives the window, which closes its port.
  std::unique_ptr<vantrel::sim::SimulatedInstrument> simulated;
  std::unique_ptr<vantrel::PortLister> ports;
  if (options.isSet(demo)) {
    try {
      simulated = std::make_unique<vantrel::sim::SimulatedInstrument>();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "vantrel: cannot start the simulated instrument: %s\n", e.what());
      return 1;
    }
    ports = std::make_unique<vantrel::FixedPortLister>(
        std::vector<std::string>{simulated->SlavePath()});
  } else {
    ports = vantrel::SystemPortLister();
  }

  // The day's files go into the data folder, never where the program happens to start.
  vantrel::WindowOptions windowOptions;
  windowOptions.settings = &userSettings;
  if (options.isSet(dataFolder))
    windowOptions.dataFolder = QDir(options.value(dataFolder)).absolutePath().toStdString();
  const std::string folder =
      windowOptions.dataFolder.value_or(userSettings.dataFolder().toStdString());
  if (!folder.empty() && !QDir().mkpath(QString::fromStdString(folder)))
    std::fprintf(stderr, "vantrel: cannot create the data folder %s\n", folder.c_str());
  if (options.isSet(port) && !options.isSet(demo))
    windowOptions.port = options.value(port).toStdString();
  vantrel::CVantrelDlg window(pauser, clock, notifier, *ports, windowOptions);
  notifier.SetParentWidget(&window);
  notifier.SetStartFolder(window.DataFolder().empty() ? QDir::currentPath().toStdString()
                                                      : window.DataFolder());
  vantrel::RememberWindowState(window, userSettings);
  if (!userSettings.problem().isEmpty())
    QTimer::singleShot(0, &window, [&notifier, &userSettings] {
      notifier.ShowMessage("Vantrel", userSettings.problem().toStdString());
    });
  return app.Run(window);
}
