/*
 * Lays out the help tab and wires its links. Both constructors end in InitHelpPage, which creates
 * the widgets, gives the site links their addresses and connects the help link to OpenHelpFile.
 * That method either hands the file to the desktop or emits manualRequested, so whoever owns the
 * page has to connect that signal for the manual to appear.
 */
#include "ui/c_dlg_help.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "base/trace.h"
#include "ui/build_info.h"
#include "ui/link_button.h"

namespace vantrel {

namespace {
// The height is in pixels, not points, so it does not follow the screen's font resolution. The
// second family serves where the first is not installed.
QFont PixelFont(const char* face, int pixelHeight) {
  QFont f;
  f.setFamilies({QString::fromLatin1(face), QStringLiteral("Sans Serif")});
  f.setPixelSize(pixelHeight);
  f.setWeight(QFont::Normal);
  return f;
}

// A site link shows its address and opens it; without an address it stays hidden.
void SetUpSiteLink(LinkButton* link, const QString& address) {
  link->setText(address);
  link->SetTarget(QUrl(address));
  link->setVisible(!address.isEmpty());
}
}  // namespace

CDlg_Help_::CDlg_Help_(QWidget* parent)
    : CDlg_Help_(QString::fromUtf8(build::kSite1Url), QString::fromUtf8(build::kSite2Url), parent) {
}

CDlg_Help_::CDlg_Help_(const QString& site1, const QString& site2, QWidget* parent)
    : QWidget(parent) {
  InitHelpPage(site1, site2);
}

// The widgets are children of the page, so Qt deletes them with it; the layout built on "this"
// takes over the nested ones.
void CDlg_Help_::InitHelpPage(const QString& site1, const QString& site2) {
  auto* picture = new QLabel(this);
  picture->setPixmap(QIcon(QStringLiteral(":/icons/help_picture.svg")).pixmap(QSize(240, 160)));
  auto* icon = new QLabel(this);
  icon->setPixmap(QIcon(QStringLiteral(":/icons/help_icon.svg")).pixmap(QSize(48, 48)));

  title_ = new QLabel(tr("Express-analysis laboratory of oil products quality"), this);
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  title_->setFont(PixelFont("MS Sans Serif", 18));

  helpLink_ = new LinkButton(tr("Help"), this);
  siteLink1_ = new LinkButton(QString(), this);
  siteLink2_ = new LinkButton(QString(), this);
  const QFont textFont = PixelFont("Tahoma", 16);
  for (LinkButton* link : {siteLink1_, siteLink2_, helpLink_}) {
    link->setFont(textFont);
    link->SetLinkFont(QStringLiteral("Arial"), 18, 400, false);
  }
  SetUpSiteLink(siteLink1_, site1);
  SetUpSiteLink(siteLink2_, site2);
  // The help link has no target of its own: its click opens the file of the working directory.
  connect(helpLink_, &QPushButton::clicked, this, &CDlg_Help_::OpenHelpFile);

  auto* top = new QHBoxLayout;
  top->addWidget(picture, 0, Qt::AlignTop | Qt::AlignLeft);
  top->addWidget(title_, 1);
  top->addWidget(icon, 0, Qt::AlignTop | Qt::AlignRight);
  auto* links = new QVBoxLayout;
  links->addWidget(helpLink_);
  links->addWidget(siteLink1_);
  links->addWidget(siteLink2_);
  auto* page = new QVBoxLayout(this);
  page->addLayout(top);
  page->addSpacing(24);
  page->addLayout(links);
  page->addStretch();
}

void CDlg_Help_::OpenHelpFile() {
  // The working directory is read at each call, so changing it while the program runs changes
  // which file is looked for.
  const QFileInfo file(QDir::current(), QString::fromLatin1(kHelpFileName));
  if (!file.exists()) {
    Trace("Tesk help file %s not found\n", file.absoluteFilePath().toLocal8Bit().constData());
  } else if (QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()))) {
    // True means the desktop took the request. A missing file and a refused request both fall
    // through to the signal.
    return;
  }
  // Linux desktops rarely have a viewer for compiled help: the built-in manual stands in.
  emit manualRequested();
}

}  // namespace vantrel
