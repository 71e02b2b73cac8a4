/*
 * Shows the HTML manual in a text browser with back, forward and contents buttons. ShowManual
 * builds the address from ManualUrl and an optional section, and the constructor calls it to load
 * the start page. AttachManual ties one such window to F1 and to the help page's request.
 */
#include "ui/help_window.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <memory>

#include "ui/c_dlg_help.h"
#include "ui/resources.h"

namespace vantrel {

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent, Qt::Window) {
  InitUiResources();
  setWindowTitle(tr("Vantrel user manual"));
  browser_ = new QTextBrowser(this);
  browser_->setOpenExternalLinks(true);

  auto* back = new QPushButton(QIcon::fromTheme(QStringLiteral("go-previous")), tr("&Back"), this);
  auto* forward =
      new QPushButton(QIcon::fromTheme(QStringLiteral("go-next")), tr("&Forward"), this);
  auto* contents =
      new QPushButton(QIcon::fromTheme(QStringLiteral("go-home")), tr("&Contents"), this);
  back->setToolTip(tr("Back to the previous place in the manual"));
  forward->setToolTip(tr("Forward again"));
  contents->setToolTip(tr("The start of the manual with its contents"));
  // Both start disabled and then follow the browser's signals about its history.
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  // The lambda drops the button's checked flag, so ShowManual runs with its default empty section.
  connect(contents, &QPushButton::clicked, this, [this] { ShowManual(); });
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(tr("Close"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

  auto* row = new QHBoxLayout;
  row->addWidget(back);
  row->addWidget(forward);
  row->addWidget(contents);
  row->addStretch();
  row->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(browser_, 1);
  layout->addLayout(row);
  resize(760, 640);
  ShowManual();
}

// The file name itself goes through tr(), so the installed translation chooses the manual; without
// one it is manual_en.html.
QUrl HelpWindow::ManualUrl() {
  //: The manual's file in the program's resources: manual_en.html or manual_ru.html.
  return QUrl(QStringLiteral("qrc:/manual/") + tr("manual_en.html"));
}

void HelpWindow::ShowManual(const QString& section) {
  QUrl url = ManualUrl();
  // QUrl adds the "#" itself, so "#tables" and "tables" both give the fragment "tables".
  if (!section.isEmpty()) url.setFragment(section.startsWith('#') ? section.mid(1) : section);
  browser_->setSource(url);
  if (section.isEmpty()) browser_->verticalScrollBar()->setValue(0);
}

void AttachManual(QWidget* window, CDlg_Help_* helpPage) {
  // The two connections each copy the lambda, and the shared pointer makes both copies see the
  // same window. The QPointer turns null if that window is destroyed, and the next request then
  // makes a new one.
  auto manual = std::make_shared<QPointer<HelpWindow>>();
  auto open = [window, manual] {
    if (!*manual) *manual = new HelpWindow(window);
    (*manual)->show();
    (*manual)->raise();
    (*manual)->activateWindow();
  };
  auto* f1 = new QShortcut(QKeySequence::HelpContents, window);
  f1->setContext(Qt::WindowShortcut);
  QObject::connect(f1, &QShortcut::activated, window, open);
  QObject::connect(helpPage, &CDlg_Help_::manualRequested, window, open);
}

}  // namespace vantrel
