#include "ui/vantrel_app.h"

#include "ui/resources.h"
#include "ui/vantrel_dlg.h"

namespace vantrel {

CVantrelApp::CVantrelApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("vantrel"));
  setApplicationDisplayName(QStringLiteral("Vantrel"));
  InitUiResources();
  setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
}

int CVantrelApp::Run(CVantrelDlg& mainWindow) {
  mainWindow.exec();
  return 0;
}

}  // namespace vantrel
