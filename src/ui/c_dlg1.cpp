#include "ui/c_dlg1.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/core_texts.h"
#include "ui/vantrel_dlg.h"

namespace vantrel {

namespace {
constexpr char kPortCaption[] = "COM-port";
constexpr char kPortCaptionBeforeAttach[] = "COM-порт";
constexpr char kTableFileFilter[] =
    QT_TRANSLATE_NOOP("vantrel::CDlg1", "Tbl (*.hex);;All files (*)");
constexpr QSize kButtonIconSize(20, 20);

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

QPushButton* ShadedButton(const QString& caption, const char* icon, QWidget* parent) {
  auto* b = new QPushButton(QIcon(QString::fromLatin1(icon)), caption, parent);
  b->setIconSize(kButtonIconSize);
  b->setMinimumWidth(110);
  return b;
}
}  // namespace

CDlg1::CDlg1(QWidget* parent) : QWidget(parent) {
  QFont pageFont;
  pageFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif")});
  pageFont.setPixelSize(14);
  pageFont.setWeight(QFont::Normal);
  setFont(pageFont);

  constexpr const char* kActionIcon = ":/icons/button_action.svg";
  constexpr const char* kBrowseIcon = ":/icons/button_browse.svg";

  // Port in use.
  auto* portGroup = new QGroupBox(tr("Comport parameters"), this);
  portCaption_ = new QLabel(Q(kPortCaptionBeforeAttach), portGroup);
  portCaption_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  (new QVBoxLayout(portGroup))->addWidget(portCaption_);

  // Information strings of the application and the boot loader.
  auto* firmwareGroup = new QGroupBox(tr("Firmware parameters"), this);
  auto* firmwareGrid = new QGridLayout(firmwareGroup);
  for (int i = 0; i < kInfoStringCount; ++i) {
    firmwareGrid->addWidget(new QLabel(ShownText(kInfoCaptions[i]), firmwareGroup), i, 0);
    infoLines_[i] = new QLabel(firmwareGroup);
    infoLines_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    infoLines_[i]->setMinimumWidth(220);
    firmwareGrid->addWidget(infoLines_[i], i, 1);
  }
  programInfoButton_ = ShadedButton(tr("Prg.Info"), kActionIcon, firmwareGroup);
  bootInfoButton_ = ShadedButton(tr("Boot Info"), kActionIcon, firmwareGroup);
  auto* infoButtons = new QHBoxLayout;
  infoButtons->addWidget(programInfoButton_);
  infoButtons->addWidget(bootInfoButton_);
  infoButtons->addStretch();
  firmwareGrid->addLayout(infoButtons, kInfoStringCount, 0, 1, 2);
  firmwareGrid->setColumnStretch(1, 1);

  // Firmware update: shown, never enabled.
  auto* microcodeGroup = new QGroupBox(tr("Update microcode"), this);
  auto* microcodeGrid = new QGridLayout(microcodeGroup);
  firmwareBrowseButton_ = ShadedButton(tr("&Browse"), kBrowseIcon, microcodeGroup);
  firmwareUpdateButton_ = ShadedButton(tr("&Update"), kActionIcon, microcodeGroup);
  firmwareBrowseButton_->setEnabled(false);
  firmwareUpdateButton_->setEnabled(false);
  firmwareState_ = new QLabel(tr("State"), microcodeGroup);
  firmwareProgress_ = new QProgressBar(microcodeGroup);
  firmwareProgress_->setRange(0, 100);
  firmwareProgress_->setValue(0);
  firmwareProgress_->setTextVisible(false);
  microcodeGrid->addWidget(firmwareBrowseButton_, 0, 0);
  microcodeGrid->addWidget(firmwareUpdateButton_, 0, 1);
  microcodeGrid->addWidget(firmwareState_, 1, 0, 1, 2);
  microcodeGrid->addWidget(firmwareProgress_, 2, 0, 1, 2);

  // Backup and restore of all tables.
  auto* tablesGroup = new QGroupBox(tr("Update tables"), this);
  auto* tablesGrid = new QGridLayout(tablesGroup);
  tableFileEdit_ = new QLineEdit(tablesGroup);
  tableFileEdit_->setReadOnly(true);
  tablesBrowseButton_ = ShadedButton(tr("B&rowse"), kBrowseIcon, tablesGroup);
  uploadButton_ = ShadedButton(tr("Upload"), kActionIcon, tablesGroup);
  downloadButton_ = ShadedButton(tr("Download"), kActionIcon, tablesGroup);
  downloadButton_->setEnabled(false);
  tablesState_ = new QLabel(tr("State"), tablesGroup);
  tablesProgress_ = new QProgressBar(tablesGroup);
  tablesProgress_->setRange(0, 100);
  tablesProgress_->setValue(0);
  tablesProgress_->setTextVisible(false);
  tablesGrid->addWidget(new QLabel(tr("Tbl *.hex"), tablesGroup), 0, 0);
  tablesGrid->addWidget(tableFileEdit_, 0, 1);
  tablesGrid->addWidget(tablesBrowseButton_, 0, 2);
  tablesGrid->addWidget(new QLabel(tr("Upload table from device"), tablesGroup), 1, 0, 1, 2);
  tablesGrid->addWidget(uploadButton_, 1, 2);
  tablesGrid->addWidget(new QLabel(tr("Download table into device"), tablesGroup), 2, 0, 1, 2);
  tablesGrid->addWidget(downloadButton_, 2, 2);
  tablesGrid->addWidget(tablesState_, 3, 0, 1, 3);
  tablesGrid->addWidget(tablesProgress_, 4, 0, 1, 3);
  tablesGrid->setColumnStretch(1, 1);

  // The instrument's clock.
  auto* timeGroup = new QGroupBox(tr("Time"), this);
  auto* timeRow = new QHBoxLayout(timeGroup);
  clockDisplay_ = new QLabel(timeGroup);
  clockDisplay_->setMinimumWidth(160);
  getTimeButton_ = ShadedButton(tr("Get Time"), kActionIcon, timeGroup);
  sinchroButton_ = ShadedButton(tr("Sinchro"), kActionIcon, timeGroup);
  timeRow->addWidget(clockDisplay_, 1);
  timeRow->addWidget(getTimeButton_);
  timeRow->addWidget(sinchroButton_);

  auto* left = new QVBoxLayout;
  left->addWidget(portGroup);
  left->addWidget(firmwareGroup);
  left->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(microcodeGroup);
  right->addWidget(tablesGroup);
  right->addWidget(timeGroup);
  right->addStretch();
  auto* page = new QHBoxLayout(this);
  page->addLayout(left, 1);
  page->addLayout(right, 1);

  connect(programInfoButton_, &QPushButton::clicked, this, &CDlg1::ShowProgramInfo);
  connect(bootInfoButton_, &QPushButton::clicked, this, &CDlg1::ShowBootInfo);
  connect(uploadButton_, &QPushButton::clicked, this, &CDlg1::UploadTables);
  connect(downloadButton_, &QPushButton::clicked, this, &CDlg1::DownloadTables);
  connect(tablesBrowseButton_, &QPushButton::clicked, this, &CDlg1::ChooseTableFile);
  connect(sinchroButton_, &QPushButton::clicked, this, &CDlg1::SetDeviceClock);
  connect(getTimeButton_, &QPushButton::clicked, this, &CDlg1::ShowDeviceClock);
}

int CDlg1::AttachSettingsPage(CVantrelDlg* mainWindow) {
  mainWindow_ = mainWindow;
  portCaption_->setText(ShownText(kPortCaption));
  getTimeButton_->setText(tr("Get Time"));
  sinchroButton_->setText(tr("Sinchro"));
  return 1;
}

void CDlg1::ShowPortCaption(const std::string& path) {
  portCaption_->setText(ShownText(kPortCaption) +
                        (path.empty() ? QStringLiteral(" --- ") : " -> " + Q(path)));
}

void CDlg1::ShowInfoString(int index, const std::string& text) {
  if (index < 0 || index >= kInfoStringCount) return;
  infoLines_[index]->setText(Q(text));
}

void CDlg1::ShowClock(const std::string& text) { clockDisplay_->setText(Q(text)); }

void CDlg1::SetWaitCursor(bool on) { waitCursor_.Set(on); }

void CDlg1::ShowTableProgress(int done, int total) {
  tablesProgress_->setValue(TableProgressPercent(done, total));
}

void CDlg1::SetStateText(const std::string& text) { tablesState_->setText(ShownText(text)); }

bool CDlg1::Confirm(const std::string& title, const std::string& text) {
  if (!mainWindow_) return false;
  return mainWindow_->notifier().Confirm(title, text);
}

void CDlg1::ShowProgramInfo() {
  if (!mainWindow_) return;
  CVantrelDlg::PageOperation operation(*mainWindow_);
  ::vantrel::ShowProgramInfo(mainWindow_->instrument(), *this);
}

void CDlg1::ShowBootInfo() {
  if (!mainWindow_) return;
  CVantrelDlg::PageOperation operation(*mainWindow_);
  ::vantrel::ShowBootInfo(mainWindow_->instrument(), *this);
}

void CDlg1::ShowDeviceClock() {
  if (!mainWindow_) return;
  CVantrelDlg::PageOperation operation(*mainWindow_);
  ::vantrel::ShowDeviceClock(mainWindow_->instrument(), *this);
}

void CDlg1::SetDeviceClock() {
  if (!mainWindow_) return;
  CVantrelDlg::PageOperation operation(*mainWindow_);
  ::vantrel::SetDeviceClock(mainWindow_->instrument());
}

void CDlg1::UploadTables() {
  if (!mainWindow_) return;
  CVantrelDlg::PageOperation operation(*mainWindow_);
  ::vantrel::UploadTables(mainWindow_->instrument(), *this);
}

void CDlg1::DownloadTables() {
  if (!mainWindow_ || tableFilePath_.empty()) return;
  CVantrelDlg::PageOperation operation(*mainWindow_);
  ::vantrel::DownloadTables(mainWindow_->instrument(), *this, tableFilePath_);
}

void CDlg1::ChooseTableFile() {
  if (!mainWindow_) return;
  const auto path = mainWindow_->notifier().ChooseOpenFile(tr("Open").toStdString(),
                                                           tr(kTableFileFilter).toStdString());
  if (!path) return;
  tableFilePath_ = *path;
  tableFileEdit_->setText(Q(tableFilePath_));
  downloadButton_->setEnabled(true);
  uploadButton_->setEnabled(true);
}

}  // namespace vantrel
