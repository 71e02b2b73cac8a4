#pragma once
// CDlg1: the settings page, the second tab. The port in use, the information strings of the
// instrument's application and boot loader, the backup and restore of all tables and the
// instrument's clock. Each button runs a core operation through the page's host on its device
// thread; what the operation shows comes back to the window's thread.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/info_operations.h"
#include "transfer/table_transfer.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace vantrel {

class PageHost;
class UserSettings;

class CDlg1 : public QWidget, public InfoView, public TransferView {
  Q_OBJECT
 public:
  explicit CDlg1(QWidget* parent = nullptr);

  // Stores the link to the main window and sets the captions that come with it; 1.
  int AttachSettingsPage(PageHost* mainWindow);
  // "COM-port -> /dev/ttyUSB0", or "COM-port --- " for an empty path.
  void ShowPortCaption(const std::string& path);

  // The port choice: automatic (empty) or one device path, offering the listed ones.
  void ShowPortChoice(const std::vector<std::string>& listed, const std::string& chosen);
  // Places the data folder's choice under its link and the database's group in the left
  // column (the window makes them: they need its settings).
  void AddStartupChoices(QWidget* folderChoice, QWidget* databaseChoice);
  // While an operator's device operation runs, the page's device controls rest.
  void SetDeviceControlsEnabled(bool enabled);
  // Where the organisation of the protocols is kept (none: the fields are not remembered).
  void SetSettings(UserSettings* settings);
  // The product catalogue's file and what reading it gave; broken: shown as a fault.
  void ShowCatalogueState(const QString& path, const QString& text, bool broken);

  // InfoView
  void ShowInfoString(int index, const std::string& text) override;
  void ShowClock(const std::string& text) override;
  void SetWaitCursor(bool on) override;
  // TransferView
  void ShowTableProgress(int done, int total) override;
  void SetStateText(const std::string& text) override;
  bool Confirm(const std::string& title, const std::string& text) override;

  // Button handlers; each does nothing before AttachSettingsPage.
  void ShowProgramInfo();
  void ShowBootInfo();
  void ShowDeviceClock();
  void SetDeviceClock();
  void UploadTables();
  void DownloadTables();
  // "Restore the backup made before the last download": the newest safety backup, with the
  // same preview and question as "Download".
  void UndoLastDownload();
  void ChooseTableFile();
  // Opens the product catalogue in the desktop's editor.
  void EditCatalogue();

  const std::string& tableFilePath() const { return tableFilePath_; }
  // Where "Upload" writes.
  std::string BackupPath() const;
  // Where the safety backups before a download go: backups/ in the data folder.
  std::string SafetyFolder() const;
  // Enables the undo button while there is a safety backup to restore.
  void ShowUndoState();

  // The controls, for the window's tests and screenshots.
  QLabel* portCaption() const { return portCaption_; }
  QLabel* infoLine(int index) const { return infoLines_[index]; }
  QLabel* clockDisplay() const { return clockDisplay_; }
  QLabel* tablesState() const { return tablesState_; }
  QProgressBar* tablesProgress() const { return tablesProgress_; }
  QLineEdit* tableFileEdit() const { return tableFileEdit_; }
  QPushButton* programInfoButton() const { return programInfoButton_; }
  QPushButton* bootInfoButton() const { return bootInfoButton_; }
  QPushButton* firmwareBrowseButton() const { return firmwareBrowseButton_; }
  QPushButton* firmwareUpdateButton() const { return firmwareUpdateButton_; }
  QPushButton* tablesBrowseButton() const { return tablesBrowseButton_; }
  QPushButton* uploadButton() const { return uploadButton_; }
  QPushButton* downloadButton() const { return downloadButton_; }
  QPushButton* getTimeButton() const { return getTimeButton_; }
  QPushButton* sinchroButton() const { return sinchroButton_; }
  QComboBox* portChoice() const { return portChoice_; }
  QLabel* backupWhere() const { return backupWhere_; }
  QPushButton* undoButton() const { return undoButton_; }
  QLineEdit* organisationEdit() const { return organisationEdit_; }
  QPlainTextEdit* addressEdit() const { return addressEdit_; }
  QPushButton* editCatalogueButton() const { return editCatalogueButton_; }
  QPushButton* reloadCatalogueButton() const { return reloadCatalogueButton_; }
  QLabel* catalogueState() const { return catalogueState_; }
  QLabel* dataFolderLink() const { return dataFolderLink_; }

 signals:
  // The operator chose a port: empty for automatic.
  void portChosen(const QString& path);
  // The operator asks for the product catalogue to be read again.
  void catalogueReloadRequested();

 private:
  class DeviceSideView;
  // Runs work on the device thread with a view that hands what it shows to this page.
  void Run(const QString& title, bool cancellable, bool waitOnClose,
           std::function<void(DeviceSideView&)> work, std::function<void()> done = {});
  // "Download" and its undo: the restore with the preview in the question, then the state.
  void RunRestore(const QString& title, bool undo);

  std::string tableFilePath_;
  PageHost* mainWindow_ = nullptr;
  UserSettings* settings_ = nullptr;
  QString cataloguePath_;
  bool deviceControlsEnabled_ = true;
  bool downloadChosen_ = false;

  QLabel* portCaption_ = nullptr;
  QComboBox* portChoice_ = nullptr;
  QLabel* backupWhere_ = nullptr;
  QLabel* dataFolderLink_ = nullptr;
  QHBoxLayout* filesRow_ = nullptr;
  QVBoxLayout* leftColumn_ = nullptr;
  QLabel* infoLines_[kInfoStringCount] = {};
  QLabel* clockDisplay_ = nullptr;
  QLabel* firmwareState_ = nullptr;
  QLabel* tablesState_ = nullptr;
  QProgressBar* firmwareProgress_ = nullptr;
  QProgressBar* tablesProgress_ = nullptr;
  QLineEdit* tableFileEdit_ = nullptr;
  QPushButton* programInfoButton_ = nullptr;
  QPushButton* bootInfoButton_ = nullptr;
  QPushButton* firmwareBrowseButton_ = nullptr;
  QPushButton* firmwareUpdateButton_ = nullptr;
  QPushButton* tablesBrowseButton_ = nullptr;
  QPushButton* uploadButton_ = nullptr;
  QPushButton* downloadButton_ = nullptr;
  QPushButton* getTimeButton_ = nullptr;
  QPushButton* sinchroButton_ = nullptr;
  QPushButton* undoButton_ = nullptr;
  QLineEdit* organisationEdit_ = nullptr;
  QPlainTextEdit* addressEdit_ = nullptr;
  QPushButton* editCatalogueButton_ = nullptr;
  QPushButton* reloadCatalogueButton_ = nullptr;
  QLabel* catalogueState_ = nullptr;
};

}  // namespace vantrel
