#pragma once
// The user manual (English and Russian HTML in the program's resources) in a window of its
// own, opened by F1 and by the help page's "Help" when no compiled help file opens.

#include <QDialog>
#include <QUrl>

class QTextBrowser;

namespace vantrel {

class CDlg_Help_;

class HelpWindow : public QDialog {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // The manual in the language of the installed translation.
  static QUrl ManualUrl();
  // Shows the manual at its start, or at the given section ("#tables").
  void ShowManual(const QString& section = QString());

  QTextBrowser* browser() const { return browser_; }

 private:
  QTextBrowser* browser_ = nullptr;
};

// F1 on the window and the help page's manual request open one HelpWindow, made when first
// asked for and kept (with its place in the manual) for the window's life.
void AttachManual(QWidget* window, CDlg_Help_* helpPage);

}  // namespace vantrel
