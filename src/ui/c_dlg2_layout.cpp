// The measurement page's widgets and their layout.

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

#include "device/time_source.h"
#include "ui/c_dlg2.h"
#include "ui/c_dlg2_parts.h"
#include "ui/live_chart.h"
#include "ui/measurement_results_model.h"
#include "ui/results_view_widths.h"
#include "ui/user_settings.h"
#include "ui/verdict_view.h"
#include "ui/widget_helpers.h"

namespace vantrel {

namespace {

constexpr int kModeTreeMinimumWidth = 180;
constexpr int kResultRowsAlwaysShown = 5;
// How many the list asks for when the window opens: as many as the screen leaves room for.
constexpr int kResultRowsAskedFor = 12;
// Background of the results list and of its texts.
constexpr QColor kListColour(255, 255, 224);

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

}  // namespace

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
  modeTree_->setIconSize(measurement_page::kModeImageSize);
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
  static_cast<void>(LoadListFiles(journal_));  // the page starts with what was read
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

QSize CDlg2::sizeHint() const {
  // The page asks for the rows it wants beyond those it always shows (the list itself gives
  // the layout only its least height): the window opens that tall where the screen has room.
  const int more = (kResultRowsAskedFor - kResultRowsAlwaysShown) *
                   resultsView_->verticalHeader()->defaultSectionSize();
  return QWidget::sizeHint() + QSize(0, more);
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
