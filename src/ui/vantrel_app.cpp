#include "ui/vantrel_app.h"

#include <clocale>

#include "base/version.h"
#include "ui/resources.h"
#include "ui/vantrel_dlg.h"

namespace vantrel {

CVantrelApp::CVantrelApp(int& argc, char** argv) : QApplication(argc, argv) {
  // QApplication takes the desktop's locale; the program's number formats ("%.1f") and the
  // files it writes need the decimal point whatever the desktop uses.
  std::setlocale(LC_NUMERIC, "C");
  setApplicationName(QStringLiteral("vantrel"));
  setApplicationDisplayName(QStringLiteral("Vantrel"));
  setApplicationVersion(QString::fromLatin1(kVersion));
  // The window belongs to its launcher: the desktop entry's name (and its StartupWMClass).
  setDesktopFileName(QStringLiteral("org.vantrel.Vantrel"));
  InitUiResources();
  setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
}

int CVantrelApp::Run(CVantrelDlg& mainWindow) {
  mainWindow.exec();
  return 0;
}

}  // namespace vantrel
