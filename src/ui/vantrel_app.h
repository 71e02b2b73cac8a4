#pragma once
// CVantrelApp: the application object. It shows the main window modally and the program
// ends when that window closes.

#include <QApplication>

namespace vantrel {

class CVantrelDlg;

class CVantrelApp : public QApplication {
  Q_OBJECT
 public:
  CVantrelApp(int& argc, char** argv);
  int Run(CVantrelDlg& mainWindow);
};

}  // namespace vantrel
