/*
 * Builds the settings page and keeps its captions, port list and column layout in step with what
 * the window and the session tell it. The constructor makes the groups, puts them into two columns
 * inside one scrolling area and connects the controls; signals carry the port choice and the wish
 * to reload the catalogue out of the page. After construction the page still needs
 * AttachSettingsPage for its host and SetSettings for the store of organisation and address. The
 * two columns are members because AddStartupChoices inserts into the left one and resizeEvent
 * measures both.
 */
#include "ui/c_dlg1.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "device/instrument.h"
#include "session/session.h"
#include "ui/core_texts.h"
#include "ui/device_operations.h"
#include "ui/notifier.h"
#include "ui/page_host.h"
#include "ui/startup_choices.h"
#include "ui/transfer_texts.h"
#include "ui/user_settings.h"
#include "ui/widget_helpers.h"

namespace vantrel {

namespace {
// The caption from AttachSettingsPage on; the one below it stands until then.
constexpr char kPortCaption[] = "COM-port";
constexpr char kPortCaptionBeforeAttach[] = "COM-порт";

// Makes a button at least 110 pixels wide: a size hint of 84 gives 110, one of 260 gives 260. The
// hint is taken once, here, so a longer caption set later does not raise the minimum.
QPushButton* ShadedButton(const QString& caption, const char* icon, QWidget* parent) {
  QPushButton* b = PictureButton(caption, icon, parent);
  // Never narrower than its text.
  b->setMinimumWidth(std::max(110, b->sizeHint().width()));
  return b;
}

}  // namespace

CDlg1::CDlg1(Session& session, QWidget* parent) : QWidget(parent), session_(session) {
  QFont pageFont;
  pageFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif")});
  pageFont.setPixelSize(14);
  pageFont.setWeight(QFont::Normal);
  // Set before the children are made: they inherit it, and sizes measured during the building,
  // such as the address field's height, go by it.
  setFont(pageFont);

  constexpr const char* kActionIcon = ":/icons/button_action.svg";
  constexpr const char* kBrowseIcon = ":/icons/button_browse.svg";

  // Port in use.
  auto* portGroup = new QGroupBox(tr("Comport parameters"), this);
  portCaption_ = new QLabel(Q(kPortCaptionBeforeAttach), portGroup);
  portCaption_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Automatic: the USB listing; or one device path (a Bluetooth serial port, a built-in
  // UART), typed or picked.
  portChoice_ = new QComboBox(portGroup);
  portChoice_->setObjectName(QStringLiteral("portChoice"));
  portChoice_->setEditable(true);
  portChoice_->setInsertPolicy(QComboBox::NoInsert);
  portChoice_->addItem(tr("Automatic"));
  portChoice_->setToolTip(
      tr("Automatic finds the instrument among the USB serial ports; or "
         "type or pick the device path of its port."));
  // One row each where it can be, so that the page fits a 1366x768 screen without scrolling.
  auto* portRow = new QHBoxLayout(portGroup);
  portRow->addWidget(portCaption_);
  portRow->addSpacing(12);
  portRow->addWidget(new QLabel(tr("Port:"), portGroup));
  portRow->addWidget(portChoice_, 1);
  // Turns the field's text into the choice: the word "Automatic" becomes the empty string, other
  // text goes out trimmed. A cleared field therefore means automatic too. The comparison needs the
  // same tr() text that the constructor and ShowPortChoice give the first item.
  auto choose = [this] {
    const QString text = portChoice_->currentText().trimmed();
    emit portChosen(text == tr("Automatic") ? QString() : text);
  };
  // Two ways to choose: activated for an item picked from the list, editingFinished for a path
  // typed and ended with Enter or by leaving the field.
  connect(portChoice_, &QComboBox::activated, this, choose);
  connect(portChoice_->lineEdit(), &QLineEdit::editingFinished, this, choose);

  // Information strings of the application and the boot loader.
  auto* firmwareGroup = new QGroupBox(tr("Firmware parameters"), this);
  auto* firmwareGrid = new QGridLayout(firmwareGroup);
  for (int i = 0; i < kInfoStringCount; ++i) {
    firmwareGrid->addWidget(new QLabel(ShownText(kInfoCaptions[i]), firmwareGroup), i, 0);
    infoLines_[i] = new QLabel(firmwareGroup);
    infoLines_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label starts empty, so this holds room for the text to come; it also counts in the
    // minimum width that resizeEvent compares.
    infoLines_[i]->setMinimumWidth(220);
    firmwareGrid->addWidget(infoLines_[i], i, 1);
  }
  programInfoButton_ = ShadedButton(tr("Prg.Info"), kActionIcon, firmwareGroup);
  bootInfoButton_ = ShadedButton(tr("Boot Info"), kActionIcon, firmwareGroup);
  auto* infoButtons = new QHBoxLayout;
  infoButtons->addWidget(programInfoButton_);
  infoButtons->addWidget(bootInfoButton_);
  infoButtons->addStretch();
  // The strings take rows 0 to kInfoStringCount - 1, so the buttons' row moves down by itself when
  // the count grows.
  firmwareGrid->addLayout(infoButtons, kInfoStringCount, 0, 1, 2);
  firmwareGrid->setColumnStretch(1, 1);
  firmwareGrid->setVerticalSpacing(2);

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
  microcodeGrid->addWidget(firmwareState_, 1, 0);
  microcodeGrid->addWidget(firmwareProgress_, 1, 1);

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
  tablesState_->setObjectName(QStringLiteral("tablesState"));
  tablesState_->setWordWrap(true);
  tablesState_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  undoButton_ = ShadedButton(tr("Restore the backup made before the last download"), kActionIcon,
                             tablesGroup);
  undoButton_->setObjectName(QStringLiteral("undoDownload"));
  undoButton_->setEnabled(false);
  tablesProgress_ = new QProgressBar(tablesGroup);
  tablesProgress_->setRange(0, 100);
  tablesProgress_->setValue(0);
  tablesProgress_->setTextVisible(false);
  backupWhere_ = new QLabel(tablesGroup);
  backupWhere_->setObjectName(QStringLiteral("backupWhere"));
  backupWhere_->setWordWrap(true);
  backupWhere_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  tablesGrid->addWidget(new QLabel(tr("Tbl *.hex"), tablesGroup), 0, 0);
  tablesGrid->addWidget(tableFileEdit_, 0, 1);
  tablesGrid->addWidget(tablesBrowseButton_, 0, 2);
  tablesGrid->addWidget(new QLabel(tr("Upload table from device"), tablesGroup), 1, 0, 1, 2);
  tablesGrid->addWidget(uploadButton_, 1, 2);
  tablesGrid->addWidget(new QLabel(tr("Download table into device"), tablesGroup), 2, 0, 1, 2);
  tablesGrid->addWidget(downloadButton_, 2, 2);
  // The state beside its progress, under the buttons.
  tablesGrid->addWidget(tablesState_, 3, 0, 1, 2);
  // Kept at the top of its cell, since the state beside it can wrap to several lines and make the
  // row higher.
  tablesGrid->addWidget(tablesProgress_, 3, 2, Qt::AlignTop);
  tablesGrid->addWidget(backupWhere_, 4, 0, 1, 3);
  tablesGrid->addWidget(undoButton_, 5, 0, 1, 3);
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

  // What the protocols of analysis name, and the product catalogue the verdicts judge by.
  auto* protocolGroup = new QGroupBox(tr("Protocols and products"), this);
  auto* protocolGrid = new QGridLayout(protocolGroup);
  organisationEdit_ = new QLineEdit(protocolGroup);
  organisationEdit_->setObjectName(QStringLiteral("organisation"));
  addressEdit_ = new QPlainTextEdit(protocolGroup);
  addressEdit_->setObjectName(QStringLiteral("address"));
  // Tab goes on to the next control and is not typed into the address.
  addressEdit_->setTabChangesFocus(true);
  // Two lines of text and 12 pixels more: a line spacing of 17 gives 46.
  addressEdit_->setFixedHeight(addressEdit_->fontMetrics().lineSpacing() * 2 + 12);
  editCatalogueButton_ = ShadedButton(tr("Edit products..."), kActionIcon, protocolGroup);
  editCatalogueButton_->setToolTip(tr("Open the product catalogue in the desktop's editor"));
  reloadCatalogueButton_ = ShadedButton(tr("Reload"), kActionIcon, protocolGroup);
  reloadCatalogueButton_->setToolTip(tr("Read the product catalogue again after editing it"));
  catalogueState_ = new QLabel(protocolGroup);
  catalogueState_->setObjectName(QStringLiteral("catalogueState"));
  catalogueState_->setWordWrap(true);
  catalogueState_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  protocolGrid->addWidget(new QLabel(tr("Organisation"), protocolGroup), 0, 0);
  protocolGrid->addWidget(organisationEdit_, 0, 1, 1, 2);
  protocolGrid->addWidget(new QLabel(tr("Address"), protocolGroup), 1, 0, Qt::AlignTop);
  protocolGrid->addWidget(addressEdit_, 1, 1, 1, 2);
  protocolGrid->addWidget(new QLabel(tr("Products"), protocolGroup), 2, 0);
  protocolGrid->addWidget(editCatalogueButton_, 2, 1);
  protocolGrid->addWidget(reloadCatalogueButton_, 2, 2);
  protocolGrid->addWidget(catalogueState_, 3, 0, 1, 3);
  protocolGrid->setColumnStretch(1, 1);
  // Where the day's files, the lists and the table backup go.
  auto* filesGroup = new QGroupBox(tr("Data folder"), this);
  dataFolderLink_ = new QLabel(filesGroup);
  dataFolderLink_->setObjectName(QStringLiteral("dataFolderLink"));
  // Rich text is read as HTML, so whoever sets this label must escape the path, as
  // AttachSettingsPage does. A click opens the folder with no handler here.
  dataFolderLink_->setTextFormat(Qt::RichText);
  dataFolderLink_->setOpenExternalLinks(true);
  dataFolderLink_->setWordWrap(true);
  filesColumn_ = new QVBoxLayout(filesGroup);
  filesColumn_->addWidget(dataFolderLink_);

  auto* left = leftColumn_ = new QVBoxLayout;
  left->addWidget(portGroup);
  left->addWidget(firmwareGroup);
  left->addWidget(timeGroup);
  left->addWidget(filesGroup);
  // Must remain the column's last item: AddStartupChoices inserts just before it.
  left->addStretch();
  auto* right = rightColumn_ = new QVBoxLayout;
  right->addWidget(microcodeGroup);
  right->addWidget(tablesGroup);
  right->addWidget(protocolGroup);
  right->addStretch();
  // The page scrolls as a whole on a small screen, as the measurement page does.
  auto* content = new QWidget;
  columns_ = new QBoxLayout(QBoxLayout::LeftToRight, content);
  columns_->addLayout(left, 1);
  columns_->addLayout(right, 1);
  ScrollingPage(this, content);

  // The page follows the session itself: its device controls rest while an operator's job
  // runs, and the caption names the port the instrument was found on.
  QPointer<CDlg1> self(this);
  // The callbacks hold a QPointer and no bare this: once the page is destroyed it reads null, and
  // a call that comes later does nothing.
  Session::Events events;
  events.operatorBusyChanged = [self](bool busy) {
    if (self) self->SetDeviceControlsEnabled(!busy);
  };
  events.portTaken = [self](const std::string& path) {
    if (self) self->ShowPortCaption(path);
  };
  session_.Subscribe(std::move(events));

  connect(programInfoButton_, &QPushButton::clicked, this, &CDlg1::ShowProgramInfo);
  connect(bootInfoButton_, &QPushButton::clicked, this, &CDlg1::ShowBootInfo);
  connect(uploadButton_, &QPushButton::clicked, this, &CDlg1::UploadTables);
  connect(downloadButton_, &QPushButton::clicked, this, &CDlg1::DownloadTables);
  connect(tablesBrowseButton_, &QPushButton::clicked, this, &CDlg1::ChooseTableFile);
  connect(sinchroButton_, &QPushButton::clicked, this, &CDlg1::SetDeviceClock);
  connect(getTimeButton_, &QPushButton::clicked, this, &CDlg1::ShowDeviceClock);
  connect(undoButton_, &QPushButton::clicked, this, &CDlg1::UndoLastDownload);
  connect(editCatalogueButton_, &QPushButton::clicked, this, &CDlg1::EditCatalogue);
  connect(reloadCatalogueButton_, &QPushButton::clicked, this, &CDlg1::catalogueReloadRequested);
  // Stored when the editing ends; the address below has no such signal and is stored at each
  // change. While settings_ is null neither is stored.
  connect(organisationEdit_, &QLineEdit::editingFinished, this, [this] {
    if (settings_) settings_->setOrganisation(organisationEdit_->text().trimmed());
  });
  connect(addressEdit_, &QPlainTextEdit::textChanged, this, [this] {
    if (settings_) settings_->setAddress(addressEdit_->toPlainText().trimmed());
  });
}

// The order matters: setPlainText emits textChanged at once, and with the earlier settings_ still
// in place its handler would write the new text into the earlier store. A null argument empties
// both fields, and later edits are not kept.
void CDlg1::SetSettings(UserSettings* settings) {
  settings_ = nullptr;  // filling the fields is no edit
  organisationEdit_->setText(settings ? settings->organisation() : QString());
  addressEdit_->setPlainText(settings ? settings->address() : QString());
  settings_ = settings;
}

// Keeps the path for EditCatalogue. A state that is not broken sets an empty style sheet, which
// takes back the red of an earlier one.
void CDlg1::ShowCatalogueState(const QString& path, const QString& text, bool broken) {
  cataloguePath_ = path;
  catalogueState_->setText(path + QStringLiteral(": ") + text);
  catalogueState_->setToolTip(catalogueState_->text());
  catalogueState_->setStyleSheet(broken ? QStringLiteral("QLabel { color: #c62828; }") : QString());
}

// Does nothing until ShowCatalogueState has given a path. openUrl hands the file to the desktop
// and does not wait for the editor, so the page cannot tell when the editing ends; Reload is there
// for that. If the hand-over fails, the message replaces the catalogue's state until the next
// ShowCatalogueState.
void CDlg1::EditCatalogue() {
  if (cataloguePath_.isEmpty()) return;
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(cataloguePath_)))
    catalogueState_->setText(
        tr("No editor opened %1: open it with a text editor, then press Reload.")
            .arg(cataloguePath_));
}

// The host is stored before the other steps, since the data folder is asked of it. With a null
// host or an empty folder the link goes to the working directory.
int CDlg1::AttachSettingsPage(PageHost* mainWindow) {
  mainWindow_ = mainWindow;
  ShowUndoState();
  portCaption_->setText(ShownText(kPortCaption));
  getTimeButton_->setText(tr("Get Time"));
  sinchroButton_->setText(tr("Sinchro"));
  const std::string folder = mainWindow_ ? mainWindow_->DataFolder() : std::string();
  const QDir dir(folder.empty() ? QDir::currentPath() : Q(folder));
  // The path is written twice: as a file URL in the target and HTML-escaped in the visible text,
  // so that a folder named "R&D" is shown as it is and not read as markup.
  dataFolderLink_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                               .arg(QUrl::fromLocalFile(dir.absolutePath()).toString(),
                                    dir.absolutePath().toHtmlEscaped()));
  return 1;
}

void CDlg1::ShowPortCaption(const std::string& path) {
  portCaption_->setText(ShownText(kPortCaption) +
                        (path.empty() ? QStringLiteral(" --- ") : " -> " + Q(path)));
}

void CDlg1::ShowPortChoice(const std::vector<std::string>& listed, const std::string& chosen) {
  // Refilling the list changes the current index; the blocker keeps those changes from listeners
  // of the combo box.
  QSignalBlocker block(portChoice_);
  portChoice_->clear();
  portChoice_->addItem(tr("Automatic"));
  for (const std::string& p : listed) portChoice_->addItem(Q(p));
  if (chosen.empty()) {
    portChoice_->setCurrentIndex(0);
  } else {
    // The chosen port may be absent from the listing: findText then gives -1 and the path stands
    // only in the edit field. With /dev/ttyUSB0 listed and /dev/ttyS1 chosen, the list has two
    // items and the field shows /dev/ttyS1.
    const int at = portChoice_->findText(Q(chosen));
    if (at >= 0) portChoice_->setCurrentIndex(at);
    portChoice_->setEditText(Q(chosen));
  }
}

void CDlg1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The two columns side by side where the page is wide enough for both, else one above the
  // other: the page then scrolls down, never across, and no button's text is cut.
  const QMargins margins = columns_->contentsMargins();
  // The least that both columns need, with the gap and the outer margins: minimum widths of 400
  // and 500, a gap of 6 and margins of 9 and 9 give 924.
  const int sideBySide = leftColumn_->minimumSize().width() + rightColumn_->minimumSize().width() +
                         columns_->spacing() + margins.left() + margins.right();
  // The scroll bar's width is taken off whether or not one is shown, so its coming and going
  // cannot flip the layout back and forth. With 924 needed and a bar of 16, the columns stand side
  // by side from a width of 940 up.
  const auto direction = width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) >= sideBySide
                             ? QBoxLayout::LeftToRight
                             : QBoxLayout::TopToBottom;
  if (columns_->direction() != direction) columns_->setDirection(direction);
}

// A second call would insert into the page again. The constructor leaves four groups and a stretch
// in the left column, so count() - 1 is 4 and the database's group lands fifth, above the stretch.
void CDlg1::AddStartupChoices(DataFolderChoice* folderChoice, QWidget* databaseChoice) {
  // The link and "Change..." in one row, what the next start uses under them.
  filesColumn_->removeWidget(dataFolderLink_);
  // Out of filesColumn_ by now, the link can go into the choice's own row; the choice then takes
  // its place in the group.
  folderChoice->PutFirst(dataFolderLink_);
  filesColumn_->addWidget(folderChoice);
  // Before the column's closing stretch.
  leftColumn_->insertWidget(leftColumn_->count() - 1, databaseChoice);
}

}  // namespace vantrel
