#include "ui/c_dlg2.h"

#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "base/messages.h"
#include "device/instrument.h"
#include "device/time_source.h"
#include "quality/correction_log.h"
#include "quality/verdict.h"
#include "tables/catalogue.h"
#include "ui/core_texts.h"
#include "ui/history_page.h"
#include "ui/live_chart.h"
#include "ui/measurement_results_model.h"
#include "ui/notifier.h"
#include "ui/page_host.h"
#include "ui/results_view_widths.h"
#include "ui/user_settings.h"
#include "ui/verdict_view.h"
#include "ui/widget_helpers.h"

namespace vantrel {

namespace {

constexpr QSize kModeImageSize(16, 16);
constexpr int kModeTreeMinimumWidth = 180;
constexpr int kResultRowsAlwaysShown = 5;
constexpr auto kPollLockWait = std::chrono::milliseconds(100);
// How long a recorded row stays selected.
constexpr auto kRecordedRowShown = std::chrono::milliseconds(2500);
// How long a save waits for the history to say whether its sample id holds another product.
constexpr auto kSampleCheckWait = std::chrono::seconds(5);
// Background of the results list and of its texts.
constexpr QColor kListColour(255, 255, 224);

// The tree's image list: image 2k is the normal picture of pair k, 2k + 1 its selected one.
// A node shows its normal image, and its selected image while it is selected.
QIcon ModeNodeIcon(int image, int selectedImage) {
  auto file = [](int index) {
    return index % 2 ? QStringLiteral(":/icons/mode_%1_selected.svg").arg(index / 2)
                     : QStringLiteral(":/icons/mode_%1.svg").arg(index / 2);
  };
  QIcon icon;
  icon.addFile(file(image), kModeImageSize, QIcon::Normal);
  icon.addFile(file(selectedImage), kModeImageSize, QIcon::Selected);
  return icon;
}

struct StepButtonRole {
  CorrectionStep step;
  const char* icon;
  const char* toolTip;
};

// Indexed by CorrectionStep.
constexpr std::array<StepButtonRole, CDlg2::kStepCount> kStepButtons = {{
    {CorrectionStep::kFirstDown, ":/icons/step_down.svg",
     QT_TRANSLATE_NOOP("vantrel::CDlg2", "First value -0.1")},
    {CorrectionStep::kFirstUp, ":/icons/step_up.svg",
     QT_TRANSLATE_NOOP("vantrel::CDlg2", "First value +0.1")},
    {CorrectionStep::kSecondDown, ":/icons/step_down.svg",
     QT_TRANSLATE_NOOP("vantrel::CDlg2", "Second value -0.1")},
    {CorrectionStep::kSecondUp, ":/icons/step_up.svg",
     QT_TRANSLATE_NOOP("vantrel::CDlg2", "Second value +0.1")},
    {CorrectionStep::kBothDown, ":/icons/step_both_down.svg",
     QT_TRANSLATE_NOOP("vantrel::CDlg2", "Both values -x/500")},
    {CorrectionStep::kBothUp, ":/icons/step_both_up.svg",
     QT_TRANSLATE_NOOP("vantrel::CDlg2", "Both values +x/500")},
}};

// Who withdraws a result when the operator field names nobody: the login name.
std::string LoginName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name && *found->pw_name)
    return found->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "";
}

std::string PcTimeNow() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[16] = {};
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

QLabel* ValueLabel(const QFont& font, QWidget* parent) {
  auto* value = new QLabel(parent);
  value->setFont(font);
  value->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  value->setAlignment(Qt::AlignCenter);
  value->setMinimumWidth(120);
  value->setMinimumHeight(QFontMetrics(font).height() + 4);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return value;
}

QComboBox* EntryDropDown(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  // New entries go to the list through the journal, which also writes them to their file.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->lineEdit()->setMaxLength(static_cast<int>(EntryCombo::kTypedLimit));
  combo->setMinimumWidth(150);
  return combo;
}

// The combo's items follow the entries; what the operator typed or picked stays.
void ShowEntriesIn(QComboBox* combo, const EntryCombo& entry) {
  bool same = combo->count() == static_cast<int>(entry.entries.size());
  for (int i = 0; same && i < combo->count(); ++i)
    same = combo->itemText(i) == Q(entry.entries[static_cast<size_t>(i)]);
  if (same) return;
  const QString text = combo->currentText();
  const int index = combo->currentIndex();
  QSignalBlocker block(combo);
  combo->clear();
  for (const std::string& e : entry.entries) combo->addItem(Q(e));
  combo->setCurrentIndex(index < combo->count() ? index : -1);
  combo->setEditText(text);
}

// Who the instrument is, asked once per connection; the caller holds the device lock (device
// thread).
void KnowIdentity(Instrument& instrument, history::InstrumentIdentity& identity,
                  std::string& port) {
  if (port == instrument.PortPath() && !identity.identification.empty()) return;
  identity = history::AskInstrumentIdentity(instrument);
  port = instrument.PortPath();
}

// Keeps the entry a logged "Set" or "Reset" hands over, for the history page to write on its
// own worker once the job is done: the device thread never waits on a database.
class HeldCorrectionLog : public quality::CorrectionLog {
 public:
  Failure Append(const quality::CorrectionLogEntry& entry) override {
    this->entry = entry;
    return {};
  }
  std::optional<quality::CorrectionLogEntry> entry;
};

void TakeEntryFrom(const QComboBox* combo, EntryCombo& entry) {
  const QString text = combo->currentText();
  entry.Type(text.toStdString());
  // A picked entry counts as picked only while its text is still in the edit.
  const int index = combo->currentIndex();
  if (index >= 0 && index < static_cast<int>(entry.entries.size()) &&
      combo->itemText(index) == text)
    entry.selection = static_cast<size_t>(index);
}

}  // namespace

CDlg2::CDlg2(LocalClock& clock, MessageSink& messages, QWidget* parent, std::string folder)
    : QWidget(parent), messages_(messages) {
  journal_.folder = std::move(folder);
  InitPage(clock);
}

CDlg2::~CDlg2() = default;

void CDlg2::InitPage(LocalClock& clock) {
  // Font A for captions, group boxes, drop-downs and buttons; font B for the values.
  QFont fontA;
  fontA.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif")});
  fontA.setPixelSize(14);
  fontA.setWeight(QFont::Normal);
  setFont(fontA);
  QFont fontB;
  fontB.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Serif")});
  fontB.setPixelSize(16);
  fontB.setBold(true);

  // Mode tree.
  auto* modeCaption = new QLabel(tr("Mode"), this);
  modeTree_ = new QTreeWidget(this);
  modeTree_->setObjectName(QStringLiteral("modeTree"));
  modeTree_->setHeaderHidden(true);
  modeTree_->setColumnCount(1);
  modeTree_->setIconSize(kModeImageSize);
  modeTree_->setSelectionMode(QAbstractItemView::SingleSelection);
  modeTree_->setMinimumWidth(kModeTreeMinimumWidth);
  // As tall as all its nodes and as wide as the widest; where the screen is lower, the tree
  // scrolls in its column beside the values, which stay in view.
  modeTree_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  modeTree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  modeScroll_ = FittingScrollArea(modeTree_, this);
  modeScroll_->setObjectName(QStringLiteral("modeTreeScroll"));
  modeScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  modeScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  modeScroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FitModeColumn();
  auto* treeColumn = new QVBoxLayout;
  treeColumn->addWidget(modeCaption);
  treeColumn->addWidget(modeScroll_, 1);
  liveChart_ = new LiveChart(this);
  treeColumn->addWidget(liveChart_);

  // Live temperature and the five value fields.
  auto* dataGroup = new QGroupBox(tr("Measuring data"), this);
  auto* dataColumn = new QVBoxLayout(dataGroup);
  auto* dataGrid = new QGridLayout;
  dataColumn->addLayout(dataGrid);
  dataGrid->addWidget(new QLabel(tr("T°C"), dataGroup), 0, 0);
  temperatureValue_ = ValueLabel(fontB, dataGroup);
  dataGrid->addWidget(temperatureValue_, 0, 1);
  for (int f = 0; f < kValueFieldCount; ++f) {
    valueCaptions_[static_cast<size_t>(f)] = new QLabel(dataGroup);
    valueTexts_[static_cast<size_t>(f)] = ValueLabel(fontB, dataGroup);
    dataGrid->addWidget(valueCaptions_[static_cast<size_t>(f)], f + 1, 0);
    dataGrid->addWidget(valueTexts_[static_cast<size_t>(f)], f + 1, 1);
  }
  // When the result shown came (its own time is the row's when it is recorded).
  resultTime_ = new QLabel(dataGroup);
  resultTime_->setObjectName(QStringLiteral("resultTime"));
  resultTime_->hide();
  dataColumn->addWidget(resultTime_);
  staleNote_ = new QLabel(dataGroup);
  staleNote_->setObjectName(QStringLiteral("staleNote"));
  staleNote_->setWordWrap(true);
  staleNote_->hide();
  dataColumn->addWidget(staleNote_);
  // The verdict of the live result for the product typed, beside the values.
  verdict_ = new ui::VerdictLabel(dataGroup);
  verdict_->setObjectName(QStringLiteral("verdict"));
  verdict_->setWordWrap(true);
  dataColumn->addWidget(verdict_);
  dataGrid->setColumnStretch(1, 1);
  dataColumn->addStretch();

  // Correction.
  auto* controlGroup = new QGroupBox(tr("Control"), this);
  correctionButton_ =
      PictureButton(tr("CORRECTION"), ":/icons/button_correction.svg", controlGroup);
  correctionButton_->setCheckable(true);
  auto* inputGroup = new QGroupBox(tr("Input parameters"), controlGroup);
  auto* inputColumn = new QVBoxLayout(inputGroup);
  auto* inputGrid = new QGridLayout;
  inputColumn->addLayout(inputGrid);
  correctionFirstCaption_ = new QLabel(inputGroup);
  correctionSecondCaption_ = new QLabel(inputGroup);
  correctionFirstCaption_->setAlignment(Qt::AlignCenter);
  correctionSecondCaption_->setAlignment(Qt::AlignCenter);
  correctionFirstEdit_ = new QLineEdit(inputGroup);
  correctionSecondEdit_ = new QLineEdit(inputGroup);
  for (QLineEdit* e : {correctionFirstEdit_, correctionSecondEdit_}) {
    e->setAlignment(Qt::AlignCenter);
    e->setMinimumWidth(70);
  }
  for (const StepButtonRole& role : kStepButtons) {
    QPushButton* b = PictureButton(QString(), role.icon, inputGroup);
    b->setToolTip(tr(role.toolTip));
    Shade(b);
    stepButtons_[static_cast<size_t>(role.step)] = b;
  }
  setButton_ = PictureButton(tr("Set"), ":/icons/button_set.svg", inputGroup);
  resetButton_ = PictureButton(tr("Reset"), ":/icons/button_reset.svg", inputGroup);
  inputGrid->addWidget(correctionFirstCaption_, 0, 1);
  inputGrid->addWidget(stepButton(CorrectionStep::kFirstDown), 1, 0);
  inputGrid->addWidget(correctionFirstEdit_, 1, 1);
  inputGrid->addWidget(stepButton(CorrectionStep::kFirstUp), 1, 2);
  inputGrid->addWidget(correctionSecondCaption_, 2, 1);
  inputGrid->addWidget(stepButton(CorrectionStep::kSecondDown), 3, 0);
  inputGrid->addWidget(correctionSecondEdit_, 3, 1);
  inputGrid->addWidget(stepButton(CorrectionStep::kSecondUp), 3, 2);
  inputGrid->addWidget(stepButton(CorrectionStep::kBothDown), 4, 0);
  inputGrid->addWidget(new QLabel(QStringLiteral("x/500"), inputGroup), 4, 1, Qt::AlignCenter);
  inputGrid->addWidget(stepButton(CorrectionStep::kBothUp), 4, 2);
  auto* setReset = new QHBoxLayout;
  setReset->addWidget(setButton_);
  setReset->addWidget(resetButton_);
  inputGrid->addLayout(setReset, 5, 0, 1, 3);
  correctionState_ = new QLabel(inputGroup);
  correctionState_->setWordWrap(true);
  inputColumn->addWidget(correctionState_);
  inputGrid->setColumnStretch(1, 1);
  auto* controlColumn = new QVBoxLayout(controlGroup);
  controlColumn->addWidget(correctionButton_);
  controlColumn->addWidget(inputGroup);
  controlColumn->addStretch();

  // Recording.
  auto* saveGroup = new QGroupBox(tr("Save Measuring data"), this);
  // The fields in a grid, the wrapping texts and the buttons under it across the box (a
  // wrapping text across grid columns would be given too little height on a narrow page).
  auto* saveColumn = new QVBoxLayout(saveGroup);
  auto* saveGrid = new QGridLayout;
  saveColumn->addLayout(saveGrid);
  placeCombo_ = EntryDropDown(saveGroup);
  productCombo_ = EntryDropDown(saveGroup);
  workbookCaption_ = new QLabel(saveGroup);
  workbookCaption_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  filesLink_ = new QLabel(saveGroup);
  filesLink_->setObjectName(QStringLiteral("filesLink"));
  filesLink_->setTextFormat(Qt::RichText);
  filesLink_->setOpenExternalLinks(true);
  filesLink_->setWordWrap(true);
  historyState_ = new QLabel(saveGroup);
  historyState_->setObjectName(QStringLiteral("historyState"));
  historyState_->setWordWrap(true);
  historyState_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  addButton_ = PictureButton(tr("Add and Save"), ":/icons/button_add_save.svg", saveGroup);
  deleteButton_ = PictureButton(tr("Delete Item"), ":/icons/offline.svg", saveGroup);
  fromDeviceButton_ =
      PictureButton(tr("Items from dev."), ":/icons/button_from_device.svg", saveGroup);
  Shade(addButton_);
  Shade(deleteButton_);
  // Optional; they go with each result into the history, never into the day's files.
  sampleEdit_ = new QLineEdit(saveGroup);
  sampleEdit_->setObjectName(QStringLiteral("sample"));
  sampleEdit_->setMinimumWidth(
      sampleEdit_->fontMetrics().horizontalAdvance(QStringLiteral("20261218-000")) + 10);
  sampleEdit_->setToolTip(
      tr("Results with one sample id form a sample in the history: its "
         "statistics and protocol of analysis"));
  newSampleButton_ = new QPushButton(tr("New"), saveGroup);
  newSampleButton_->setToolTip(tr("Suggest the day's next sample id"));
  newSampleButton_->setAutoDefault(false);
  newSampleButton_->setMaximumWidth(
      newSampleButton_->fontMetrics().horizontalAdvance(newSampleButton_->text()) + 18);
  operatorEdit_ = new QLineEdit(saveGroup);
  operatorEdit_->setObjectName(QStringLiteral("operator"));
  operatorEdit_->setMinimumWidth(0);
  noteEdit_ = new QLineEdit(saveGroup);
  noteEdit_->setObjectName(QStringLiteral("note"));
  auto* sampleRow = new QHBoxLayout;
  sampleRow->addWidget(sampleEdit_, 1);
  sampleRow->addWidget(newSampleButton_);
  saveGrid->addWidget(new QLabel(tr("Where"), saveGroup), 0, 0);
  saveGrid->addWidget(placeCombo_, 0, 1);
  saveGrid->addWidget(new QLabel(tr("Product"), saveGroup), 1, 0);
  saveGrid->addWidget(productCombo_, 1, 1);
  saveGrid->addWidget(new QLabel(tr("Sample"), saveGroup), 2, 0);
  saveGrid->addLayout(sampleRow, 2, 1);
  saveGrid->addWidget(new QLabel(tr("Operator"), saveGroup), 3, 0);
  saveGrid->addWidget(operatorEdit_, 3, 1);
  saveGrid->addWidget(new QLabel(tr("Note"), saveGroup), 4, 0);
  saveGrid->addWidget(noteEdit_, 4, 1);
  saveGrid->setColumnStretch(1, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{workbookCaption_, filesLink_, historyState_,
                                                    addButton_, deleteButton_, fromDeviceButton_})
    saveColumn->addWidget(w);
  saveColumn->addStretch();

  // Results list.
  resultsModel_ = new MeasurementResultsModel(journal_.list, this);
  resultsView_ = new QTableView(this);
  resultsView_->setObjectName(QStringLiteral("resultsList"));
  resultsView_->setModel(resultsModel_);
  resultsView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  resultsView_->setSelectionMode(QAbstractItemView::SingleSelection);
  resultsView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  resultsView_->setShowGrid(true);
  resultsView_->setWordWrap(false);
  // The list keeps the desktop's font (font A is for the captions and controls), in rows
  // no taller than its text.
  resultsView_->setFont(QApplication::font(resultsView_));
  resultsView_->verticalHeader()->setVisible(false);
  resultsView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  resultsView_->verticalHeader()->setDefaultSectionSize(resultsView_->fontMetrics().height() + 6);
  resultsView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  resultsView_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Five rows at least, and whatever height the page has left beyond the boxes above it.
  resultsView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  resultsView_->setMinimumHeight(resultsView_->horizontalHeader()->sizeHint().height() +
                                 kResultRowsAlwaysShown *
                                     resultsView_->verticalHeader()->defaultSectionSize() +
                                 resultsView_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                 2 * resultsView_->frameWidth());
  QPalette listPalette = resultsView_->palette();
  listPalette.setColor(QPalette::Base, kListColour);
  listPalette.setColor(QPalette::AlternateBase, kListColour);
  resultsView_->setPalette(listPalette);
  for (int c = 0; c < kResultColumnCount; ++c) resultsView_->setColumnWidth(c, kListColumnWidth);
  connect(resultsView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // While a job's work reads the journal on the device thread it is left alone; the list
    // shows the journal's selection again when that job has ended.
    if (journalShared_) return;
    const QModelIndexList rows = resultsView_->selectionModel()->selectedRows();
    journal_.list.Select(rows.isEmpty()
                             ? std::nullopt
                             : std::optional<size_t>(static_cast<size_t>(rows.first().row())));
  });

  // The tree takes the left side at the height of all its nodes; the groups and the results
  // list share the right. The page scrolls as a whole on a small screen.
  auto* top = new QHBoxLayout;
  top->addWidget(dataGroup, 1);
  top->addWidget(controlGroup);
  top->addWidget(saveGroup);
  auto* right = new QVBoxLayout;
  right->addLayout(top);
  right->addWidget(resultsView_, 1);
  auto* content = new QWidget;
  auto* page = new QHBoxLayout(content);
  page->addLayout(treeColumn);
  page->addLayout(right, 1);
  ScrollingPage(this, content);

  // Page start: mode 0's captions, the list files, the day's names and its workbook.
  correctionFirstEdit_->setText(Q(state_.correctionFirstText));
  correctionSecondEdit_->setText(Q(state_.correctionSecondText));
  ShowLabels();
  LoadListFiles(journal_);
  ShowEntries();
  StartJournal(journal_, clock.Now());
  workbookCaption_->setText(Q(journal_.workbookName));
  {
    const QDir folder(journal_.folder.empty() ? QDir::currentPath() : Q(journal_.folder));
    const QString path = folder.absoluteFilePath(Q(journal_.workbookName));
    filesLink_->setText(
        tr("Files: <a href=\"%1\">%2</a>")
            .arg(QUrl::fromLocalFile(folder.absolutePath()).toString(), path.toHtmlEscaped()));
    filesLink_->setToolTip(tr("Open the folder of the day's workbook and journal"));
  }
  // The day's results come into the list in a job of the host's (SetHost), off the window's
  // thread.
  ShowResults();
  ShowCorrection();

  connect(modeTree_, &QTreeWidget::itemExpanded, this, [this] { FitModeColumn(); });
  connect(modeTree_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { SelectMode(current); });
  connect(correctionButton_, &QPushButton::clicked, this, &CDlg2::ToggleCorrection);
  for (const StepButtonRole& role : kStepButtons)
    connect(stepButton(role.step), &QPushButton::clicked, this,
            [this, step = role.step] { StepCorrection(step); });
  connect(setButton_, &QPushButton::clicked, this, &CDlg2::SetCorrection);
  connect(resetButton_, &QPushButton::clicked, this, &CDlg2::ResetCorrection);
  connect(addButton_, &QPushButton::clicked, this, &CDlg2::AddAndSave);
  connect(deleteButton_, &QPushButton::clicked, this, &CDlg2::DeleteResult);
  connect(fromDeviceButton_, &QPushButton::clicked, this, &CDlg2::ReadStoredResults);
  connect(productCombo_, &QComboBox::currentTextChanged, this, [this] { ShowVerdict(); });
  connect(newSampleButton_, &QPushButton::clicked, this, &CDlg2::SuggestNextSample);
  // What the operator types is kept by nothing until a result is recorded with it.
  for (QLineEdit* typed :
       {sampleEdit_, noteEdit_, placeCombo_->lineEdit(), productCombo_->lineEdit()})
    connect(typed, &QLineEdit::textEdited, this, [this] { typedUnrecorded_ = true; });
  connect(operatorEdit_, &QLineEdit::editingFinished, this, [this] {
    if (settings_) settings_->setOperatorName(operatorEdit_->text().trimmed());
  });
}

void CDlg2::SetHistory(HistoryPage* history) {
  history_ = history;
  if (history_) {
    historyState_->setText(history_->stateText());
    connect(history_, &HistoryPage::stateChanged, historyState_, &QLabel::setText);
  }
  if (history_ && sampleEdit_->text().isEmpty()) SuggestNextSample();
}

void CDlg2::SetSettings(UserSettings* settings) {
  settings_ = settings;
  if (settings_) operatorEdit_->setText(settings_->operatorName());
}

void CDlg2::SetCatalogue(std::optional<quality::ProductCatalogue> catalogue, const QString& error) {
  catalogue_ = std::move(catalogue);
  catalogueError_ = error;
  ShowVerdict();
}

void CDlg2::SuggestNextSample() {
  if (!history_) return;
  QPointer<QLineEdit> edit(sampleEdit_);
  history_->SuggestSampleId([edit](const QString& id) {
    if (edit) edit->setText(id);
  });
}

void CDlg2::ShowVerdict() {
  // Only a live result of the selected mode is judged, and only for a product typed.
  const QString product = productCombo_->currentText().trimmed();
  if (product.isEmpty() || !ValuesAreLive() || !ResultIsOfMode(state_, state_.selectedMode)) {
    verdict_->Clear();
    return;
  }
  if (!catalogue_) {
    quality::Verdict none;
    none.reason = tr("the product catalogue cannot be read: %1").arg(catalogueError_).toStdString();
    verdict_->ShowVerdict(none);
    return;
  }
  verdict_->ShowVerdict(quality::JudgeResult(*catalogue_, product.toStdString(),
                                             state_.selectedMode, state_.current));
}

bool CDlg2::HoldsUnrecordedText() const {
  if (!typedUnrecorded_) return false;
  for (const QLineEdit* typed :
       {sampleEdit_, noteEdit_, placeCombo_->lineEdit(), productCombo_->lineEdit()})
    if (!typed->text().trimmed().isEmpty()) return true;
  return false;
}

std::vector<QWidget*> CDlg2::CorrectionControls() const {
  std::vector<QWidget*> controls(stepButtons_.begin(), stepButtons_.end());
  controls.insert(controls.end(),
                  {setButton_, resetButton_, correctionFirstEdit_, correctionSecondEdit_});
  return controls;
}

// ---- Hooks of the main window ----

int CDlg2::Connection() const { return mainWindow_ ? mainWindow_->ConnectionNumber() : 0; }

void CDlg2::Tell(const char* text) { messages_.ShowMessage(kWarningTitle, tr(text).toStdString()); }

void CDlg2::DeviceConnected(PageHost& host) {
  mainWindow_ = &host;
  lost_ = false;
  unanswered_ = false;
  // Another instrument may be on the same port now.
  identityPort_.clear();
  state_.attached = true;
  // The instrument measures in the mode the page shows.
  auto page = std::make_shared<MeasurementPageState>();
  DeviceJob job;
  job.prepare = [this, page] { *page = state_; };
  job.work = [this, page](const std::atomic<bool>&) {
    AttachInstrument(mainWindow_->instrument(), *page);
  };
  mainWindow_->RunDeviceOperation(std::move(job));
  ShowValues();
  ShowCorrection();
}

void CDlg2::DeviceLost() {
  lost_ = true;
  ShowValues();
  ShowVerdict();
  ShowCorrection();
}

void CDlg2::ShowUnanswered(bool unanswered) {
  if (unanswered == unanswered_) return;
  unanswered_ = unanswered;
  ShowValues();
}

int CDlg2::AfterConnect() {
  if (!mainWindow_) return 0;
  struct Read {
    MeasurementPageState page;
    ModeEnableFlags flags;
    int result = 0;
  };
  auto read = std::make_shared<Read>();
  DeviceJob job;
  job.title = tr("Reading the instrument's modes...");
  job.prepare = [this, read] {
    read->page = state_;
    read->flags = flags_;
  };
  job.work = [this, read](const std::atomic<bool>&) {
    read->result = ::vantrel::AfterConnect(mainWindow_->instrument(), read->page, read->flags);
  };
  job.done = [this, read] {
    flags_ = read->flags;
    if (!read->result) return;
    state_.tree = read->page.tree;
    ShowModeTree();
  };
  mainWindow_->RunDeviceOperation(std::move(job));
  return 1;
}

void CDlg2::StartPoll() {
  if (!mainWindow_) return;
  struct Poll {
    MeasurementPageState page;
    bool fresh = false;
  };
  auto poll = std::make_shared<Poll>();
  DeviceJob job;
  job.prepare = [this, poll] { poll->page = state_; };
  job.work = [this, poll](const std::atomic<bool>&) {
    // A lock held elsewhere skips this poll; the next tick tries again.
    DeviceLock& lock = mainWindow_->instrument().deviceLock();
    if (!lock.try_lock_for(kPollLockWait)) return;
    DecodeMeasurement(mainWindow_->instrument(), poll->page, &poll->fresh);
    lock.unlock();
  };
  job.done = [this, poll] {
    if (!poll->fresh) return;
    state_.current = poll->page.current;
    state_.manufacturerName = poll->page.manufacturerName;
    NoteNewResult(state_, Connection(), PcTimeNow());
    lost_ = false;
    unanswered_ = false;
    // The temperature is the sample's whatever the mode; the values only in their own mode.
    if (ResultIsOfMode(state_, state_.selectedMode))
      ShowMeasurement(state_, state_.current.temp1);
    else
      state_.temperatureText = FormatTemperature(state_.current.temp1);
    ShowValues();
    ShowVerdict();
    if (!ResultIsOfMode(state_, state_.selectedMode)) return;
    // The chart follows what the two main fields show.
    auto shown = [this](int f) {
      const auto v = history::ValueOfCell(state_.displayTexts[static_cast<size_t>(f)]).number;
      return v ? *v : std::nan("");
    };
    const QLabel* second = valueCaptions_[kSecondField];
    liveChart_->AddResult(state_.selectedMode, valueCaptions_[kFirstField]->text(),
                          shown(kFirstField), second->isHidden() ? QString() : second->text(),
                          shown(kSecondField), state_.current.temp1);
  };
  mainWindow_->RunDeviceOperation(std::move(job));
}

void CDlg2::SetDeviceControlsEnabled(bool enabled) {
  deviceControlsEnabled_ = enabled;
  addButton_->setEnabled(enabled && !readOnly_);
  deleteButton_->setEnabled(enabled && !readOnly_);
  fromDeviceButton_->setEnabled(enabled && !readOnly_);
  ShowCorrection();
}

void CDlg2::SetReadOnly(const QString& why) {
  readOnly_ = true;
  // The journal itself refuses to write, whatever reaches it.
  journal_.readOnly = why.toStdString();
  for (QPushButton* b : {addButton_, deleteButton_, fromDeviceButton_}) {
    b->setEnabled(false);
    b->setToolTip(why);
  }
}

// ---- Modes ----

namespace {

// A node shows the window's name of the mode; the instrument's name stays its key.
QTreeWidgetItem* ModeItem(const ModeTreeNode& node) {
  const QString key = QString::fromStdString(node.text);
  auto* item = new QTreeWidgetItem(QStringList(ShownModeName(node.text)));
  item->setData(0, Qt::UserRole, key);
  if (item->text(0) != key) item->setToolTip(0, item->text(0) + QStringLiteral(" \u2014 ") + key);
  item->setIcon(0, ModeNodeIcon(node.image, node.selectedImage));
  return item;
}

}  // namespace

QString CDlg2::ModeKey(const QTreeWidgetItem* item) {
  return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void CDlg2::ShowModeTree() {
  QTreeWidgetItem* chosen = nullptr;
  {
    // The node is selected below, once, whatever the tree held before.
    QSignalBlocker block(modeTree_);
    modeTree_->clear();
    for (const ModeTreeNode& node : state_.tree.roots) {
      auto* top = ModeItem(node);
      modeTree_->addTopLevelItem(top);
      for (const ModeTreeNode& child : node.children) top->addChild(ModeItem(child));
      top->setExpanded(node.expanded);
    }
    // As tall as all its nodes.
    const int itemHeight = modeTree_->topLevelItemCount() > 0 ? modeTree_->sizeHintForRow(0)
                                                              : modeTree_->fontMetrics().height();
    const int height = state_.tree.Height(itemHeight) + 2 * modeTree_->frameWidth();
    modeTree_->setMinimumHeight(height);
    modeTree_->setMaximumHeight(height);
    FitModeColumn();
    // After a reconnection the operator's mode stays when the instrument still offers it;
    // the first node only at the first connection or when that mode is gone.
    if (!chosenNode_.isEmpty())
      for (QTreeWidgetItemIterator it(modeTree_); *it && !chosen; ++it)
        if (ModeKey(*it) == chosenNode_) chosen = *it;
    if (!chosen) chosen = modeTree_->topLevelItem(0);
    modeTree_->setCurrentItem(chosen);
  }
  if (chosen) SelectMode(chosen);
}

void CDlg2::SelectMode(QTreeWidgetItem* item) {
  if (!item || !mainWindow_) return;
  const QString text = ModeKey(item);
  auto page = std::make_shared<MeasurementPageState>();
  DeviceJob job;
  job.title = tr("Setting the mode...");
  job.prepare = [this, page] { *page = state_; };
  job.work = [this, page, name = text.toStdString()](const std::atomic<bool>&) {
    ::vantrel::SelectMode(mainWindow_->instrument(), *page, name);
  };
  job.done = [this, page, text] {
    const bool changed = page->selectedMode != state_.selectedMode;
    static_cast<ModeSelection&>(state_) = *page;
    static_cast<CorrectionState&>(state_) = *page;
    chosenNode_ = text;
    // The values of another mode do not stand under this mode's captions.
    if (changed) ClearValues(state_);
    if (ResultIsOfMode(state_, state_.selectedMode) && ValuesAreLive())
      ShowMeasurement(state_, state_.current.temp1);
    ShowLabels();
    ShowCorrection();
    ShowValues();
    ShowVerdict();
  };
  mainWindow_->RunDeviceOperation(std::move(job));
}

void CDlg2::ShowLabels() {
  for (int f = 0; f < kValueFieldCount; ++f) {
    const ValuePair& pair = state_.labels.pairs[static_cast<size_t>(f)];
    valueCaptions_[static_cast<size_t>(f)]->setText(ShownText(pair.caption));
    valueCaptions_[static_cast<size_t>(f)]->setVisible(pair.visible);
    valueTexts_[static_cast<size_t>(f)]->setVisible(pair.visible);
  }
  correctionFirstCaption_->setText(ShownText(state_.labels.correctionFirst));
  correctionSecondCaption_->setText(ShownText(state_.labels.correctionSecond));
}

bool CDlg2::ValuesAreLive() const {
  return state_.hasResult && !lost_ && state_.resultConnection == Connection();
}

void CDlg2::ShowValues() {
  temperatureValue_->setText(Q(state_.temperatureText));
  for (int f = 0; f < kValueFieldCount; ++f)
    valueTexts_[static_cast<size_t>(f)]->setText(
        ShownValue(state_.displayTexts[static_cast<size_t>(f)]));
  // Values of a connection that has ended, or of an instrument that has stopped answering,
  // are grey, with the time they came.
  const bool ended = state_.hasResult && !ValuesAreLive();
  const bool silent = state_.hasResult && !ended && unanswered_;
  const bool stale = ended || silent;
  for (QLabel* value : valueTexts_) value->setEnabled(!stale);
  temperatureValue_->setEnabled(!stale);
  staleNote_->setVisible(stale);
  resultTime_->setVisible(state_.hasResult && !stale);
  if (!stale) resultTime_->setText(tr("Result of %1").arg(Q(state_.resultTime)));
  if (ended)
    staleNote_->setText(tr("Result of %1; the instrument that sent it is not connected now.")
                            .arg(Q(state_.resultTime)));
  else if (silent)
    staleNote_->setText(
        tr("Result of %1; the instrument does not answer now.").arg(Q(state_.resultTime)));
}

// ---- Correction ----

bool CDlg2::InstrumentConnected() const { return mainWindow_ && !lost_; }

void CDlg2::ShowCorrection() {
  // Correction mode is entered only with an instrument connected; left whenever it is on.
  correctionButton_->setEnabled(state_.correctionAllowed && deviceControlsEnabled_ &&
                                (InstrumentConnected() || state_.correctionOn));
  correctionButton_->setChecked(state_.correctionOn);
  for (QWidget* w : CorrectionControls())
    w->setEnabled(state_.correctionControlsEnabled && deviceControlsEnabled_);
  correctionFirstEdit_->setText(Q(state_.correctionFirstText));
  correctionSecondEdit_->setText(Q(state_.correctionSecondText));
}

void CDlg2::TakeCorrectionEdits() {
  state_.correctionFirstText = correctionFirstEdit_->text().toStdString();
  state_.correctionSecondText = correctionSecondEdit_->text().toStdString();
}

void CDlg2::ToggleCorrection(bool checked) {
  TakeCorrectionEdits();
  if (!mainWindow_ || (checked && !InstrumentConnected())) {
    // The button shows whether correction mode is on, also when it could not change.
    correctionState_->setText(tr("Correction mode needs a connected instrument."));
    ShowCorrection();
    return;
  }
  auto page = std::make_shared<MeasurementPageState>();
  DeviceJob job;
  job.title = checked ? tr("Reading the correction...") : tr("Leaving correction...");
  job.prepare = [this, page] { *page = state_; };
  job.work = [this, page, checked](const std::atomic<bool>&) {
    ::vantrel::ToggleCorrection(mainWindow_->instrument(), *page, checked);
  };
  job.done = [this, page, checked] {
    static_cast<CorrectionState&>(state_) = *page;
    if (checked && !state_.correctionOn)
      correctionState_->setText(
          tr("Correction mode not entered: the instrument did not send the correction of the "
             "selected mode."));
    else
      correctionState_->clear();
    ShowCorrection();
  };
  mainWindow_->RunDeviceOperation(std::move(job));
  ShowCorrection();
}

void CDlg2::StepCorrection(CorrectionStep step) {
  TakeCorrectionEdits();
  if (const auto problem = CorrectionInputProblem(state_)) {
    correctionState_->setText(ShownText(*problem));
    messages_.ShowMessage(kWarningTitle, *problem);
    return;
  }
  ::vantrel::StepCorrection(state_, step);
  ShowCorrection();
}

void CDlg2::SetCorrection() {
  if (!mainWindow_) return;
  TakeCorrectionEdits();
  if (const auto problem = CorrectionInputProblem(state_)) {
    correctionState_->setText(ShownText(*problem));
    messages_.ShowMessage(kWarningTitle, *problem);
    return;
  }
  // The differences are taken against the last result: one of this mode from the connected
  // instrument, or none at all.
  if (!ValuesAreLive() || !ResultIsOfMode(state_, state_.selectedMode)) {
    const char* why = QT_TR_NOOP(
        "Nothing written: the correction needs a result of the selected mode from the "
        "connected instrument.");
    correctionState_->setText(tr(why));
    Tell(why);
    return;
  }
  auto change = std::make_shared<LoggedChange>();
  DeviceJob job;
  job.title = tr("Writing the correction...");
  job.prepare = [this, change] { PrepareLoggedChange(*change); };
  job.work = [this, change](const std::atomic<bool>&) {
    RunLoggedChange(*change, quality::CorrectionAction::kSet);
  };
  job.done = [this, change] {
    const int row = BaseMode(change->page.selectedMode);
    FinishLoggedChange(
        *change, change->written
                     ? tr("Correction written: row %1 of table %2.").arg(row).arg(kCorrectionTable)
                     : tr("Correction NOT written: the instrument did not "
                          "answer."));
  };
  mainWindow_->RunDeviceOperation(std::move(job));
}

void CDlg2::ResetCorrection() {
  if (!mainWindow_) return;
  TakeCorrectionEdits();
  auto change = std::make_shared<LoggedChange>();
  DeviceJob job;
  job.title = tr("Resetting the correction...");
  job.prepare = [this, change] { PrepareLoggedChange(*change); };
  job.work = [this, change](const std::atomic<bool>&) {
    RunLoggedChange(*change, quality::CorrectionAction::kReset);
  };
  job.done = [this, change] {
    const int row = BaseMode(change->page.selectedMode);
    FinishLoggedChange(
        *change,
        change->written
            ? tr("Correction reset: row %1 of table %2 holds zeros.").arg(row).arg(kCorrectionTable)
            : tr("Correction NOT reset: the instrument did not answer."));
  };
  mainWindow_->RunDeviceOperation(std::move(job));
}

void CDlg2::PrepareLoggedChange(LoggedChange& change) const {
  change.page = state_;
  change.identity = identity_;
  change.identityPort = identityPort_;
  change.operatorName = operatorEdit_->text().trimmed().toStdString();
}

void CDlg2::RunLoggedChange(LoggedChange& change, quality::CorrectionAction action) {
  Instrument& instrument = mainWindow_->instrument();
  {
    // Who the instrument is goes into the log; asked before the change, in its own hold.
    DeviceLockHold hold(instrument, instrument.messages());
    if (!hold) return;
    KnowIdentity(instrument, change.identity, change.identityPort);
  }
  const std::string id =
      change.identity.serial.empty() ? change.identity.identification : change.identity.serial;
  HeldCorrectionLog log;
  const quality::LoggedCorrection done =
      action == quality::CorrectionAction::kSet
          ? quality::SetCorrectionLogged(instrument, change.page, id, change.operatorName, log)
          : quality::ResetCorrectionLogged(instrument, change.page, id, change.operatorName, log);
  change.written = done.result != 0;
  change.entry = log.entry;
}

void CDlg2::FinishLoggedChange(LoggedChange& change, const QString& text) {
  static_cast<CorrectionState&>(state_) = change.page;
  identity_ = change.identity;
  identityPort_ = change.identityPort;
  correctionState_->setText(text);
  ShowCorrection();
  if (history_ && change.entry) history_->RecordCorrection(*change.entry);
}

// ---- Results ----

void CDlg2::ShowEntries() {
  ShowEntriesIn(placeCombo_, journal_.place);
  ShowEntriesIn(productCombo_, journal_.product);
}

void CDlg2::TakeEntries() {
  TakeEntryFrom(placeCombo_, journal_.place);
  TakeEntryFrom(productCombo_, journal_.product);
}

void CDlg2::ShowResults() {
  const std::optional<size_t> selected = journal_.list.selection();
  // The model shows the list as it is now; shownRows_ is what the view showed before.
  const int before = shownRows_;
  resultsModel_->Reload();
  shownRows_ = resultsModel_->rowCount();
  if (selected) {
    resultsView_->selectRow(static_cast<int>(*selected));
  } else {
    resultsView_->clearSelection();
  }
  journal_.list.Select(selected);
  // New rows are at the end: bring the last into view.
  if (shownRows_ > before) resultsView_->scrollToBottom();
}

void CDlg2::AddAndSave() {
  if (!mainWindow_ || readOnly_) return;
  TakeEntries();
  // Only a result of the selected mode from the connected instrument is recorded, and the
  // same one a second time only when the operator says so.
  // A lost instrument's result counts as one of no connection.
  const RecordRefusal refusal = WhyNotRecordable(state_, lost_ ? -1 : Connection());
  if (refusal == RecordRefusal::kAlreadyRecorded) {
    if (!mainWindow_->notifier().Confirm(tr("Attention!").toStdString(),
                                         ShownText(RecordRefusalText(refusal)).toStdString()))
      return;
  } else if (refusal != RecordRefusal::kNone) {
    Tell(RecordRefusalText(refusal));
    return;
  }
  // One sample is one product: a result of another product or mode family under a sample id
  // that has results already is offered a new id first (the history is asked off this thread).
  const std::string sampleId = sampleEdit_->text().trimmed().toStdString();
  if (!history_ || sampleId.empty()) {
    SaveResult(state_);
    return;
  }
  // A job, so the controls wait for it as for the save; its work only waits (bounded) for the
  // history's answer, the database is asked on the history's own thread.
  struct Check {
    std::shared_future<HistoryPage::SampleClash> asked;
    HistoryPage::SampleClash clash;
  };
  auto check = std::make_shared<Check>();
  DeviceJob job;
  job.title = tr("Recording the result...");
  job.prepare = [this, check, sampleId] {
    check->asked = history_->CheckSampleKind(sampleId, EntryTextToRecord(journal_.product),
                                             state_.selectedMode);
  };
  job.work = [check](const std::atomic<bool>&) {
    // A history busy with an import, or a server that does not answer, does not hold up the
    // save: the result is then recorded as asked.
    if (check->asked.wait_for(kSampleCheckWait) == std::future_status::ready)
      check->clash = check->asked.get();
  };
  job.done = [this, check, clicked = state_, sample = Q(sampleId)] {
    const HistoryPage::SampleClash& clash = check->clash;
    if (clash.clash()) {
      const QString question =
          tr("The sample %1 already has results of %2; this result is of %3. One sample is one "
             "product.\n\nRecord this result under the new sample id %4? Cancel records "
             "nothing.")
              .arg(sample, clash.others, clash.mine, clash.newId);
      if (!mainWindow_->notifier().Confirm(tr("Attention!").toStdString(),
                                           question.toStdString())) {
        mainWindow_->ShowStatus(
            tr("Not recorded: the sample %1 is of another product").arg(sample));
        return;
      }
      sampleEdit_->setText(clash.newId);
    }
    SaveResult(clicked);
  };
  mainWindow_->RunDeviceOperation(std::move(job));
}

void CDlg2::SaveResult(const MeasurementPageState& clicked) {
  struct Save {
    MeasurementPageState page;
    ResultsJournal journal;
    SaveOutcome outcome;
    bool toHistory = false;
    history::InstrumentIdentity identity;
    std::string identityPort;
    std::optional<bool> correction;
    HistoryPage::SampleFields sample;
  };
  auto save = std::make_shared<Save>();
  DeviceJob job;
  job.title = tr("Recording the result...");
  job.prepare = [this, save, clicked] {
    save->page = clicked;
    save->journal = journal_;
    save->toHistory = history_ != nullptr;
    save->identity = identity_;
    save->identityPort = identityPort_;
    save->sample = {sampleEdit_->text().trimmed().toStdString(),
                    operatorEdit_->text().trimmed().toStdString(),
                    noteEdit_->text().trimmed().toStdString()};
  };
  job.work = [this, save](const std::atomic<bool>&) {
    Instrument& instrument = mainWindow_->instrument();
    save->outcome = ::vantrel::AddAndSave(instrument, save->page, save->journal);
    if (!save->outcome.inList || !save->toHistory) return;
    // What the history keeps besides the row is asked here, on the device thread.
    DeviceLockHold hold(instrument, instrument.messages());
    if (!hold) return;
    KnowIdentity(instrument, save->identity, save->identityPort);
    save->correction = history::AskCorrectionInForce(instrument, save->page.selectedMode);
  };
  job.done = [this, save] {
    journal_ = std::move(save->journal);
    identity_ = save->identity;
    identityPort_ = save->identityPort;
    ShowEntries();
    ShowResults();
    if (save->outcome.inList) {
      state_.resultRecorded = true;
      typedUnrecorded_ = false;
      const int row = static_cast<int>(journal_.list.size()) - 1;
      const ResultRow& cells = journal_.list.rows().back().cells;
      const QString recorded =
          save->outcome.inWorkbook
              ? tr("Recorded at %1 in %2").arg(Q(cells[kTimeColumn]), Q(journal_.workbookName))
              : tr("Recorded at %1 in the list only; %2 was not written")
                    .arg(Q(cells[kTimeColumn]), Q(journal_.workbookName));
      mainWindow_->ShowStatus(recorded);
      ShowRecordedRow(row);
      if (history_) {
        QPointer<CDlg2> self(this);
        history_->RecordSaved(save->page, cells, save->outcome.instrumentClock, save->identity,
                              save->correction, save->sample,
                              [self, recorded](const QString& history) {
                                if (self && self->mainWindow_)
                                  self->mainWindow_->ShowStatus(recorded + "; " + history);
                              });
      }
      if (settings_) settings_->setOperatorName(Q(save->sample.operatorName));
      emit resultRecorded(row);
    }
  };
  mainWindow_->RunDeviceOperation(std::move(job));
}

void CDlg2::ShowRecordedRow(int row) {
  // The new row is brought into view and selected for a moment, so the operator sees it land.
  resultsView_->selectRow(row);
  resultsView_->scrollTo(resultsModel_->index(row, 0));
  QPointer<CDlg2> self(this);
  QTimer::singleShot(kRecordedRowShown, this, [self, row] {
    if (!self) return;
    const QModelIndexList rows = self->resultsView_->selectionModel()->selectedRows();
    // Unless the operator has picked a row meanwhile.
    if (rows.size() == 1 && rows.first().row() == row) self->resultsView_->clearSelection();
  });
}

void CDlg2::SetHost(PageHost& host) {
  host_ = &host;
  // A large day takes a while to read: the list fills when it has been.
  auto loaded = std::make_shared<ResultsJournal>();
  DeviceJob job;
  job.title = tr("Reading the day's results...");
  job.prepare = [this, loaded] { *loaded = journal_; };
  job.work = [this, loaded](const std::atomic<bool>&) {
    static_cast<void>(LoadResultsList(*loaded, messages_));
  };
  job.done = [this, loaded] {
    // Nothing else reaches the list before: every other job waits for this one.
    journal_.list = std::move(loaded->list);
    ShowResults();
  };
  host_->RunDeviceOperation(std::move(job));
}

void CDlg2::DeleteResult() {
  if (readOnly_ || !journal_.list.selection()) return;
  if (!host_) {
    ::vantrel::DeleteResult(journal_, messages_);
    ShowResults();
    return;
  }
  const ResultRow cells = journal_.list[*journal_.list.selection()].cells;
  const QString time = Q(cells[kTimeColumn]).trimmed();
  // The history keeps the result, withdrawn.
  const bool asked = host_->notifier().Confirm(
      tr("Delete Item").toStdString(),
      tr("Delete the result of %1 (%2, %3) from the day's files? The history keeps it as "
         "withdrawn.")
          .arg(time, Q(cells[kModeColumn]).trimmed(), Q(cells[kProductColumn]).trimmed())
          .toStdString());
  if (!asked) return;
  const std::optional<std::string> reason = std::string();
  std::string who = operatorEdit_->text().trimmed().toStdString();
  if (who.empty()) who = LoginName();
  // The files are rewritten on the host's thread (under the folder's lock, which may have to
  // be waited for); the list follows when they have been.
  auto del = std::make_shared<ResultsJournal>();
  auto deleted = std::make_shared<bool>(false);
  DeviceJob job;
  job.title = tr("Deleting the result...");
  job.prepare = [this] { journalShared_ = true; };
  job.work = [this, del, deleted](const std::atomic<bool>&) {
    // A day of results is large: it is copied here, while the window's thread only reads the
    // journal (journalShared_).
    *del = journal_;
    *deleted = ::vantrel::DeleteResult(*del, messages_);
  };
  job.done = [this, del, deleted, cells, time, who, why = *reason] {
    journalShared_ = false;
    journal_.list = std::move(del->list);
    ShowResults();
    if (!*deleted) return;
    const QString text = tr("Deleted the result of %1").arg(time);
    host_->ShowStatus(text);
    if (!history_) return;
    QPointer<CDlg2> self(this);
    history_->WithdrawDeleted(cells, who, why, [self, text](const QString& history) {
      if (self && self->host_) self->host_->ShowStatus(text + "; " + history);
    });
  };
  host_->RunDeviceOperation(std::move(job));
}

void CDlg2::ReadStoredResults() {
  if (!mainWindow_ || readOnly_) return;
  struct Read {
    std::string manufacturerName;
    std::vector<ResultRow> rows;
    StoredReadGaps gaps;
    bool started = false;
    bool cancelled = false;
    history::InstrumentIdentity identity;
    std::string identityPort;
  };
  auto read = std::make_shared<Read>();
  DeviceJob job;
  job.title = tr("Reading the results kept in the instrument...");
  job.cancellable = true;
  job.prepare = [this, read] {
    read->manufacturerName = state_.manufacturerName;
    read->identity = identity_;
    read->identityPort = identityPort_;
  };
  job.work = [this, read](const std::atomic<bool>& cancelled) {
    Instrument& instrument = mainWindow_->instrument();
    DeviceLockHold hold(instrument, instrument.messages());
    if (!hold) return;
    read->started = true;
    PageHost* host = mainWindow_;
    QObject* page = this;
    read->rows =
        ReadStoredRows(instrument, read->manufacturerName, &read->gaps, [&](int done, int total) {
          const int percent = done * 100 / total;
          QMetaObject::invokeMethod(
              page, [host, percent] { host->ShowOperationProgress(percent); },
              Qt::QueuedConnection);
          return !cancelled;
        });
    read->cancelled = cancelled;
    if (!read->cancelled && !read->rows.empty())
      KnowIdentity(instrument, read->identity, read->identityPort);
  };
  job.done = [this, read] {
    if (!read->started) return;
    if (read->cancelled) {
      // A cancelled reading adds nothing: the list and the workbook stay as they were.
      Tell(QT_TR_NOOP("Items from dev. cancelled: nothing was added."));
      return;
    }
    state_.manufacturerName = read->manufacturerName;
    identity_ = read->identity;
    identityPort_ = read->identityPort;
    for (const ResultRow& row : read->rows) journal_.list.Add(row, false);
    // The workbook is rewritten in a job of its own, off the window's thread. One that is not
    // rewritten has been told; the rows stay in the list. The history records only what the
    // workbook kept: the rows go into it once the workbook holds them.
    if (!read->rows.empty()) {
      auto rewrite = std::make_shared<ResultsJournal>();
      auto written = std::make_shared<bool>(false);
      DeviceJob write;
      write.title = tr("Writing the workbook...");
      write.prepare = [this] { journalShared_ = true; };
      write.work = [this, rewrite, written](const std::atomic<bool>&) {
        *rewrite = journal_;  // as for a delete
        *written = !RewriteWorkbook(*rewrite, messages_).failed();
      };
      // The list knows now which of its rows the workbook holds.
      write.done = [this, rewrite, written, read] {
        journalShared_ = false;
        journal_.list = std::move(rewrite->list);
        ShowResults();
        if (!history_) return;
        if (!*written) {
          mainWindow_->ShowStatus(
              tr("The results read are in the list only: the workbook was not written, and the "
                 "history does not record them"));
          return;
        }
        std::vector<history::Cells> rows;
        for (const ResultRow& row : read->rows) rows.push_back(row);
        history_->RecordStored(rows, read->identity);
      };
      mainWindow_->RunDeviceOperation(std::move(write));
    }
    ShowResults();
    // Rows the instrument did not answer are not in the list: the operator hears of it.
    if (!read->gaps.unansweredRows.empty())
      messages_.ShowMessage(kWarningTitle,
                            tr("Items from dev.: %1 of the instrument's rows did not answer and "
                               "are not in the list.")
                                .arg(read->gaps.unansweredRows.size())
                                .toStdString());
  };
  mainWindow_->RunDeviceOperation(std::move(job));
}

// ---- Layout ----

void CDlg2::FitModeColumn() {
  // Every node's whole text, and the column's scroll bar beside it rather than over it.
  const QAbstractItemView* view = modeTree_;  // where the widest node's width is public
  const int nodes = modeTree_->topLevelItemCount() > 0 ? view->sizeHintForColumn(0) : 0;
  const int width = std::max(kModeTreeMinimumWidth, nodes + 2 * modeTree_->frameWidth() + 4);
  modeTree_->setMinimumWidth(width);
  modeTree_->setMaximumWidth(width);
  modeScroll_->setFixedWidth(width + 2 * modeScroll_->frameWidth() +
                             modeScroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

void CDlg2::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ResizePage();
}

void CDlg2::ResizePage() {
  // The layout sizes the page and the list; the columns take their narrower width once, and
  // keep what the operator gives them afterwards.
  if (columnsSized_) return;
  columnsSized_ = true;
  for (int c = 0; c < kResultColumnCount; ++c)
    resultsView_->setColumnWidth(c, kResizedListColumnWidth);
}

}  // namespace vantrel
