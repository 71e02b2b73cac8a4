#include "ui/c_dlg2.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "device/time_source.h"
#include "link/messages.h"
#include "ui/core_texts.h"
#include "ui/history_page.h"
#include "ui/live_chart.h"
#include "ui/measurement_results_model.h"
#include "ui/results_view_widths.h"
#include "ui/vantrel_dlg.h"

namespace vantrel {

namespace {

constexpr QSize kButtonIconSize(20, 20);
constexpr QSize kModeImageSize(16, 16);
// Background of "Add and Save", "Delete Item" and the step buttons.
constexpr QColor kShadeColour(0xCF, 0xCE, 0xCE);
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

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

void Shade(QPushButton* button) {
  QPalette p = button->palette();
  p.setColor(QPalette::Button, kShadeColour);
  button->setPalette(p);
}

QPushButton* PictureButton(const QString& caption, const char* icon, QWidget* parent) {
  auto* b = new QPushButton(QIcon(Q(icon)), caption, parent);
  b->setIconSize(kButtonIconSize);
  return b;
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

CDlg2::CDlg2(LocalClock& clock, MessageSink& messages, QWidget* parent)
    : QWidget(parent), messages_(messages) {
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
  modeTree_->setMinimumWidth(180);
  auto* treeColumn = new QVBoxLayout;
  treeColumn->addWidget(modeCaption);
  treeColumn->addWidget(modeTree_);
  liveChart_ = new LiveChart(this);
  treeColumn->addWidget(liveChart_, 1);

  // Live temperature and the five value fields.
  auto* dataGroup = new QGroupBox(tr("Measuring data"), this);
  auto* dataGrid = new QGridLayout(dataGroup);
  dataGrid->addWidget(new QLabel(tr("T°C"), dataGroup), 0, 0);
  temperatureValue_ = ValueLabel(fontB, dataGroup);
  dataGrid->addWidget(temperatureValue_, 0, 1);
  for (int f = 0; f < kValueFieldCount; ++f) {
    valueCaptions_[static_cast<size_t>(f)] = new QLabel(dataGroup);
    valueTexts_[static_cast<size_t>(f)] = ValueLabel(fontB, dataGroup);
    dataGrid->addWidget(valueCaptions_[static_cast<size_t>(f)], f + 1, 0);
    dataGrid->addWidget(valueTexts_[static_cast<size_t>(f)], f + 1, 1);
  }
  dataGrid->setColumnStretch(1, 1);
  dataGrid->setRowStretch(kValueFieldCount + 1, 1);

  // Correction.
  auto* controlGroup = new QGroupBox(tr("Control"), this);
  correctionButton_ =
      PictureButton(tr("CORRECTION"), ":/icons/button_correction.svg", controlGroup);
  correctionButton_->setCheckable(true);
  auto* inputGroup = new QGroupBox(tr("Input parameters"), controlGroup);
  auto* inputGrid = new QGridLayout(inputGroup);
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
    auto* b = new QPushButton(QIcon(Q(role.icon)), QString(), inputGroup);
    b->setIconSize(kButtonIconSize);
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
  inputGrid->setColumnStretch(1, 1);
  auto* controlColumn = new QVBoxLayout(controlGroup);
  controlColumn->addWidget(correctionButton_);
  controlColumn->addWidget(inputGroup);
  controlColumn->addStretch();

  // Recording.
  auto* saveGroup = new QGroupBox(tr("Save Measuring data"), this);
  auto* saveGrid = new QGridLayout(saveGroup);
  placeCombo_ = EntryDropDown(saveGroup);
  productCombo_ = EntryDropDown(saveGroup);
  workbookCaption_ = new QLabel(saveGroup);
  workbookCaption_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  addButton_ = PictureButton(tr("Add and Save"), ":/icons/button_add_save.svg", saveGroup);
  deleteButton_ = PictureButton(tr("Delete Item"), ":/icons/offline.svg", saveGroup);
  fromDeviceButton_ =
      PictureButton(tr("Items from dev."), ":/icons/button_from_device.svg", saveGroup);
  Shade(addButton_);
  Shade(deleteButton_);
  saveGrid->addWidget(new QLabel(tr("Where"), saveGroup), 0, 0);
  saveGrid->addWidget(placeCombo_, 0, 1);
  saveGrid->addWidget(new QLabel(tr("Product"), saveGroup), 1, 0);
  saveGrid->addWidget(productCombo_, 1, 1);
  saveGrid->addWidget(workbookCaption_, 2, 0, 1, 2);
  saveGrid->addWidget(addButton_, 3, 0, 1, 2);
  saveGrid->addWidget(deleteButton_, 4, 0, 1, 2);
  saveGrid->addWidget(fromDeviceButton_, 5, 0, 1, 2);
  saveGrid->setColumnStretch(1, 1);
  saveGrid->setRowStretch(6, 1);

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
  QPalette listPalette = resultsView_->palette();
  listPalette.setColor(QPalette::Base, kListColour);
  listPalette.setColor(QPalette::AlternateBase, kListColour);
  resultsView_->setPalette(listPalette);
  for (int c = 0; c < kResultColumnCount; ++c) resultsView_->setColumnWidth(c, kListColumnWidth);
  connect(resultsView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    const QModelIndexList rows = resultsView_->selectionModel()->selectedRows();
    journal_.list.Select(rows.isEmpty()
                             ? std::nullopt
                             : std::optional<size_t>(static_cast<size_t>(rows.first().row())));
  });

  auto* top = new QHBoxLayout;
  top->addLayout(treeColumn);
  top->addWidget(dataGroup, 1);
  top->addWidget(controlGroup);
  top->addWidget(saveGroup);
  auto* page = new QVBoxLayout(this);
  page->addLayout(top);
  page->addWidget(resultsView_, 1);

  // Page start: mode 0's captions, the list files, the day's names and its workbook.
  correctionFirstEdit_->setText(Q(state_.correctionFirstText));
  correctionSecondEdit_->setText(Q(state_.correctionSecondText));
  ShowLabels();
  LoadListFiles(journal_);
  ShowEntries();
  StartJournal(journal_, clock.Now());
  workbookCaption_->setText(Q(journal_.workbookName));
  LoadResultsList(journal_, messages_);
  ShowResults();
  ShowCorrection();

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
}

std::vector<QWidget*> CDlg2::CorrectionControls() const {
  std::vector<QWidget*> controls(stepButtons_.begin(), stepButtons_.end());
  controls.insert(controls.end(),
                  {setButton_, resetButton_, correctionFirstEdit_, correctionSecondEdit_});
  return controls;
}

// ---- Hooks of the main window ----

void CDlg2::DeviceConnected(CVantrelDlg& mainWindow) {
  mainWindow_ = &mainWindow;
  AttachInstrument(mainWindow.instrument(), state_);
}

int CDlg2::AfterConnect() {
  if (!mainWindow_) return 0;
  CVantrelDlg::PageOperation operation(*mainWindow_);
  const int r = ::vantrel::AfterConnect(mainWindow_->instrument(), state_, flags_);
  if (r) ShowModeTree();
  return r;
}

void CDlg2::PollMeasurement() {
  if (!mainWindow_) return;
  bool fresh = false;
  ::vantrel::PollMeasurement(mainWindow_->instrument(), state_, &fresh);
  if (fresh) {
    ShowValues();
    // The chart follows what the two main fields show.
    auto shown = [this](int f) {
      const auto v = history::ValueOfCell(state_.displayTexts[static_cast<size_t>(f)]).number;
      return v ? *v : std::nan("");
    };
    const QLabel* second = valueCaptions_[kSecondField];
    liveChart_->AddResult(state_.selectedMode, valueCaptions_[kFirstField]->text(),
                          shown(kFirstField), second->isHidden() ? QString() : second->text(),
                          shown(kSecondField), state_.current.temp1);
  }
}

void CDlg2::SetWaitCursor(bool on) { waitCursor_.Set(on); }

// ---- Modes ----

void CDlg2::ShowModeTree() {
  {
    // The first node is selected below, once, whatever the tree held before.
    QSignalBlocker block(modeTree_);
    modeTree_->clear();
    for (const ModeTreeNode& node : state_.tree.roots) {
      auto* top = new QTreeWidgetItem(modeTree_, QStringList(Q(node.text)));
      top->setIcon(0, ModeNodeIcon(node.image, node.selectedImage));
      for (const ModeTreeNode& child : node.children) {
        auto* item = new QTreeWidgetItem(top, QStringList(Q(child.text)));
        item->setIcon(0, ModeNodeIcon(child.image, child.selectedImage));
      }
      top->setExpanded(node.expanded);
    }
    // As tall as its nodes need, no taller; it scrolls when the page has less room.
    const int itemHeight = modeTree_->topLevelItemCount() > 0 ? modeTree_->sizeHintForRow(0)
                                                              : modeTree_->fontMetrics().height();
    modeTree_->setMaximumHeight(state_.tree.Height(itemHeight) + 2 * modeTree_->frameWidth());
    modeTree_->setCurrentItem(modeTree_->topLevelItem(0));
  }
  if (QTreeWidgetItem* first = modeTree_->topLevelItem(0)) SelectMode(first);
}

void CDlg2::SelectMode(QTreeWidgetItem* item) {
  if (!item || !mainWindow_) return;
  CVantrelDlg::PageOperation operation(*mainWindow_);
  ::vantrel::SelectMode(mainWindow_->instrument(), state_, item->text(0).toStdString());
  ShowLabels();
  ShowCorrection();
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

void CDlg2::ShowValues() {
  temperatureValue_->setText(Q(state_.temperatureText));
  for (int f = 0; f < kValueFieldCount; ++f)
    valueTexts_[static_cast<size_t>(f)]->setText(Q(state_.displayTexts[static_cast<size_t>(f)]));
}

// ---- Correction ----

void CDlg2::ShowCorrection() {
  correctionButton_->setEnabled(state_.correctionAllowed);
  correctionButton_->setChecked(state_.correctionOn);
  for (QWidget* w : CorrectionControls()) w->setEnabled(state_.correctionControlsEnabled);
  correctionFirstEdit_->setText(Q(state_.correctionFirstText));
  correctionSecondEdit_->setText(Q(state_.correctionSecondText));
}

void CDlg2::TakeCorrectionEdits() {
  state_.correctionFirstText = correctionFirstEdit_->text().toStdString();
  state_.correctionSecondText = correctionSecondEdit_->text().toStdString();
}

void CDlg2::ToggleCorrection(bool checked) {
  TakeCorrectionEdits();
  if (mainWindow_) {
    CVantrelDlg::PageOperation operation(*mainWindow_);
    ::vantrel::ToggleCorrection(mainWindow_->instrument(), state_, checked);
  }
  // The button shows whether correction mode is on, also when it could not change.
  ShowCorrection();
}

void CDlg2::StepCorrection(CorrectionStep step) {
  TakeCorrectionEdits();
  ::vantrel::StepCorrection(state_, step);
  ShowCorrection();
}

void CDlg2::SetCorrection() {
  if (!mainWindow_) return;
  TakeCorrectionEdits();
  CVantrelDlg::PageOperation operation(*mainWindow_);
  ::vantrel::SetCorrection(mainWindow_->instrument(), state_);
  ShowCorrection();
}

void CDlg2::ResetCorrection() {
  if (!mainWindow_) return;
  TakeCorrectionEdits();
  CVantrelDlg::PageOperation operation(*mainWindow_);
  ::vantrel::ResetCorrection(mainWindow_->instrument(), state_);
  ShowCorrection();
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
  if (!mainWindow_) return;
  TakeEntries();
  CVantrelDlg::PageOperation operation(*mainWindow_);
  const SaveOutcome saved = ::vantrel::AddAndSave(mainWindow_->instrument(), state_, journal_);
  if (history_ && saved.inList)
    history_->RecordSaved(mainWindow_->instrument(), state_, journal_.list.rows().back().cells);
  ShowEntries();
  ShowResults();
}

void CDlg2::DeleteResult() {
  ::vantrel::DeleteResult(journal_, messages_);
  ShowResults();
}

void CDlg2::ReadStoredResults() {
  if (!mainWindow_) return;
  CVantrelDlg::PageOperation operation(*mainWindow_);
  const size_t before = journal_.list.size();
  ::vantrel::ReadStoredResults(mainWindow_->instrument(), state_, journal_, this);
  if (history_ && journal_.list.size() > before) {
    std::vector<history::Cells> rows;
    for (size_t i = before; i < journal_.list.size(); ++i) rows.push_back(journal_.list[i].cells);
    history_->RecordStored(mainWindow_->instrument(), rows);
  }
  ShowResults();
}

// ---- Layout ----

void CDlg2::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ResizePage();
}

void CDlg2::ResizePage() {
  // The layout sizes the page and the list; the columns take their narrower width.
  for (int c = 0; c < kResultColumnCount; ++c)
    resultsView_->setColumnWidth(c, kResizedListColumnWidth);
}

}  // namespace vantrel
