// vantrel: the desktop program. Everything is created and wired here.

#include <QCommandLineParser>
#include <cstdio>
#include <memory>

#include "device/time_source.h"
#include "link/port_list.h"
#include "ui/notifier.h"
#include "ui/vantrel_app.h"
#include "ui/vantrel_dlg.h"

int main(int argc, char** argv) {
  vantrel::CVantrelApp app(argc, argv);

  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral("Desktop companion of the express analyser."));
  options.addHelpOption();
  const QCommandLineOption demo(QStringLiteral("demo"),
                                QStringLiteral("Start a simulated instrument in the program and use it."));
  options.addOption(demo);
  options.process(app);

  vantrel::SystemClock clock;
  vantrel::SleepPauser pauser;
  vantrel::QtNotifier notifier;
  std::unique_ptr<vantrel::PortLister> ports;
  if (options.isSet(demo)) {
    // TODO(sim): start the simulated instrument and list its port.
    std::fprintf(stderr, "vantrel: demo mode is not available in this build\n");
    return 2;
  } else {
    ports = std::make_unique<vantrel::UdevPortLister>();
  }

  vantrel::CVantrelDlg window(pauser, clock, notifier, *ports);
  notifier.SetParentWidget(&window);
  return app.Run(window);
}
