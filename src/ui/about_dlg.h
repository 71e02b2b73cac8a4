#pragma once
// CAboutDlg: the About box, built anew for every showing.

#include <QDialog>

class QLabel;

namespace vantrel {

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  QLabel* versionLine() const { return versionLine_; }
  QLabel* buildLine() const { return buildLine_; }

 private:
  QLabel* versionLine_ = nullptr;
  QLabel* buildLine_ = nullptr;
};

// "1.2": the release the title bar and the About box name (the package's version without its
// patch number).
QString ReleaseVersion();
// "Build 1.2.0, Dec 18 2025": the build's version and date.
QString BuildLine();

}  // namespace vantrel
