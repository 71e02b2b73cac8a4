// vantrel: the desktop program. Everything is created and wired here.

#include <QCommandLineParser>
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
  vantrel::UserSettings settings;
  vantrel::InstallTranslations(
      app, vantrel::ResolveLanguage(settings.language(), QLocale::system().uiLanguages()));

  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral("Desktop companion of the express analyser."));
  options.addHelpOption();
  const QCommandLineOption demo(
      QStringLiteral("demo"),
      QStringLiteral("Start a simulated instrument in the program and use it."));
  options.addOption(demo);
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
    ports = std::make_unique<vantrel::UdevPortLister>();
  }

  vantrel::CVantrelDlg window(pauser, clock, notifier, *ports);
  notifier.SetParentWidget(&window);
  vantrel::RememberWindowState(window, settings);
  if (!settings.problem().isEmpty())
    QTimer::singleShot(0, &window, [&notifier, &settings] {
      notifier.ShowMessage("Vantrel", settings.problem().toStdString());
    });
  return app.Run(window);
}
