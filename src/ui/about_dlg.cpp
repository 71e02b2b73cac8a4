/*
 * Builds the About box in its constructor from one version string. ReleaseVersion cuts that string
 * to the release and BuildLine gives it whole, so the two lines cannot disagree; OK closes the box
 * through accept().
 */
#include "ui/about_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/build_info.h"

namespace vantrel {

QString ReleaseVersion() {
  // Takes the parts from 0 to 1 between the dots: "1.2.0" gives "1.2", and a version without a dot
  // comes back whole.
  return QString::fromLatin1(build::kVersion).section(QLatin1Char('.'), 0, 1);
}

QString BuildLine() {
  // The version alone: a compile date would make every build of one source differ.
  return CAboutDlg::tr("Build %1").arg(QString::fromLatin1(build::kVersion));
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("About Vantrel"));
  auto* icon = new QLabel(this);
  icon->setPixmap(QIcon(QStringLiteral(":/icons/app.svg")).pixmap(QSize(48, 48)));
  versionLine_ = new QLabel(tr("Vantrel Version %1").arg(ReleaseVersion()), this);
  buildLine_ = new QLabel(BuildLine(), this);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* texts = new QVBoxLayout;
  texts->addWidget(versionLine_);
  texts->addWidget(buildLine_);
  auto* row = new QHBoxLayout;
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
  // The box keeps to its size hint: a longer translation widens it, and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace vantrel
