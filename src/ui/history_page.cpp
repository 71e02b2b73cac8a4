/*
 * Builds the History tab and fills it from the results database. The filter widgets are read into
 * a HistoryFilter on the page's thread, jobs of the history session query the store with that
 * copy, and queued calls bring the rows back to the widgets. Results pass through a source model
 * and a sorting proxy to the table, whose selection drives the details and the sample statistics.
 * The page either owns its HistorySession or borrows the window's, and the rest of the code uses
 * history_ for both.
 */
#include "ui/history_page.h"

#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "history/history_store.h"
#include "measure/modes.h"
#include "report/history_protocol.h"
#include "ui/core_texts.h"
#include "ui/correction_log_model.h"
#include "ui/history_table_items.h"
#include "ui/kept_protocols_view.h"
#include "ui/verdict_view.h"
#include "ui/widget_helpers.h"

namespace vantrel {
using namespace history_table;  // NOLINT(google-build-using-namespace)
namespace {

constexpr int kValueColumns = history::kValueCount;
// QT_TRANSLATE_NOOP only marks these texts for translation; the constructor translates them with
// tr() when it builds the headers.
const char* const kOwnColumns[] = {QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Instrument"),
                                   QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Sample"),
                                   QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Operator"),
                                   QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Note"),
                                   QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Correction"),
                                   QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Origin")};
// The 6 is the number of entries in kOwnColumns; change both together, or the headers and the
// model's width no longer agree.
constexpr int kColumnCount = kFirstValue + kValueColumns + 6;

// The verdict filter's choices after "any verdict".
struct VerdictChoice {
  quality::Outcome outcome;
  const char* text;
};
// Each outcome is stored as the item's data in the combo box, so the order here sets only the
// order of the choices.
constexpr VerdictChoice kVerdictChoices[] = {
    {quality::Outcome::kPass, QT_TRANSLATE_NOOP("vantrel::HistoryPage", "pass")},
    {quality::Outcome::kBorderline, QT_TRANSLATE_NOOP("vantrel::HistoryPage", "borderline")},
    {quality::Outcome::kFail, QT_TRANSLATE_NOOP("vantrel::HistoryPage", "fail")},
    {quality::Outcome::kNotJudged, QT_TRANSLATE_NOOP("vantrel::HistoryPage", "not judged")}};

}  // namespace

HistoryPage::HistoryPage(QWidget* parent) : HistoryPage(history::ResolveTarget(""), parent) {}

// Borrows the caller's session, which must outlive the page.
HistoryPage::HistoryPage(HistorySession& history, QWidget* parent)
    : HistoryPage(nullptr, &history, parent) {}

// Makes a session for this target that the page owns.
HistoryPage::HistoryPage(history::DatabaseTarget target, QWidget* parent)
    : HistoryPage(std::make_unique<HistorySession>(std::move(target)), nullptr, parent) {}

// The other constructors end here with exactly one of own and history set. Members are initialised
// in the order of their declaration, so ownHistory_ must stay declared before history_, and
// history_ before target_.
HistoryPage::HistoryPage(std::unique_ptr<HistorySession> own, HistorySession* history,
                         QWidget* parent)
    : QWidget(parent),
      ownHistory_(std::move(own)),
      history_(history ? history : ownHistory_.get()),
      target_(history_->target()) {
  // The search starts with the last 30 days: opened on 31 March, the page begins at 1 March.
  from_ = new QDateEdit(QDate::currentDate().addDays(-30), this);
  to_ = new QDateEdit(QDate::currentDate(), this);
  for (QDateEdit* d : {from_, to_}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  }
  place_ = new QLineEdit(this);
  product_ = new QLineEdit(this);
  serial_ = new QLineEdit(this);
  text_ = new QLineEdit(this);
  place_->setPlaceholderText(tr("any place"));
  product_->setPlaceholderText(tr("any product"));
  serial_->setPlaceholderText(tr("any instrument"));
  text_->setPlaceholderText(tr("text in place, product, sample, operator, note"));
  mode_ = new QComboBox(this);
  // The -1 stands for no mode filter; Filter() passes on codes from 0 up, so 0 remains a usable
  // mode code.
  mode_->addItem(tr("any mode"), -1);
  // A code that occurs more than once in the table is offered once, under its first name.
  for (const ModeEntry& m : kModeTable)
    if (mode_->findData(m.code) < 0) mode_->addItem(QString::fromUtf8(m.name), m.code);
  verdict_ = new QComboBox(this);
  verdict_->setObjectName(QStringLiteral("verdictFilter"));
  verdict_->addItem(tr("any verdict"), -1);
  // Filter() does not include this choice, so the query to the store is the same whichever verdict
  // is selected.
  for (const VerdictChoice& c : kVerdictChoices)
    verdict_->addItem(tr(c.text), static_cast<int>(c.outcome));
  showWithdrawn_ = new QCheckBox(tr("Show withdrawn"), this);
  showWithdrawn_->setObjectName(QStringLiteral("showWithdrawn"));
  showWithdrawn_->setToolTip(
      tr("Also the results taken back with \"Delete Item\", struck through; they never count in "
         "statistics or protocols"));
  auto* search = new QPushButton(tr("Search"), this);
  auto* exportCsv = new QPushButton(tr("Export CSV..."), this);
  auto* importFolder = new QPushButton(tr("Import folder..."), this);
  import_ = importFolder;

  auto* filters = new QGridLayout;
  filters->addWidget(new QLabel(tr("From"), this), 0, 0);
  filters->addWidget(from_, 0, 1);
  filters->addWidget(new QLabel(tr("To"), this), 0, 2);
  filters->addWidget(to_, 0, 3);
  filters->addWidget(new QLabel(tr("Place"), this), 0, 4);
  filters->addWidget(place_, 0, 5);
  filters->addWidget(new QLabel(tr("Product"), this), 0, 6);
  filters->addWidget(product_, 0, 7);
  filters->addWidget(new QLabel(tr("Mode"), this), 1, 0);
  filters->addWidget(mode_, 1, 1);
  filters->addWidget(new QLabel(tr("Instrument"), this), 1, 2);
  filters->addWidget(serial_, 1, 3);
  filters->addWidget(new QLabel(tr("Text"), this), 1, 4);
  filters->addWidget(text_, 1, 5);
  filters->addWidget(new QLabel(tr("Verdict"), this), 1, 6);
  filters->addWidget(verdict_, 1, 7);
  filters->addWidget(search, 0, 8);
  filters->addWidget(showWithdrawn_, 0, 9);
  filters->addWidget(exportCsv, 1, 8);
  filters->addWidget(importFolder, 1, 9);

  model_ = new QStandardItemModel(0, kColumnCount, this);
  QStringList headers{tr("Time"), tr("Where"), tr("Product"), tr("Mode"), tr("Verdict")};
  // The headers must follow the model's column order: the five fixed ones, the values, then
  // kOwnColumns. The value names are the core's English texts, so they go through ShownText
  // instead of tr().
  for (int c = history::kFirstValueCell; c < kResultColumnCount; ++c)
    headers << ShownText(kResultColumns[static_cast<size_t>(c)]);
  for (const char* own : kOwnColumns) headers << tr(own);
  model_->setHorizontalHeaderLabels(headers);
  // The table shows the proxy, not model_. Rows taken from the view or its selection are proxy
  // rows and need mapToSource before they are used on model_, because sorting changes their
  // positions.
  sorted_ = new ResultSorting(this);
  sorted_->setSourceModel(model_);
  table_ = new QTableView(this);
  table_->setItemDelegate(new PointNumbers(table_));
  table_->setModel(sorted_);
  table_->setSortingEnabled(true);
  // Sets the starting order, oldest first; a click on a header changes it.
  table_->sortByColumn(kTime, Qt::AscendingOrder);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setDefaultSectionSize(72);
  table_->setColumnWidth(kTime, 150);
  table_->setColumnWidth(kVerdictColumn, 110);

  chartValue_ = new QComboBox(this);
  chart_ = new QChartView(this);
  chart_->setRenderHint(QPainter::Antialiasing);
  chart_->setMinimumHeight(200);
  auto* chartBox = new QWidget(this);
  auto* chartLayout = new QVBoxLayout(chartBox);
  chartLayout->setContentsMargins(0, 0, 0, 0);
  auto* chartTop = new QHBoxLayout;
  chartTop->addWidget(new QLabel(tr("Chart of"), chartBox));
  chartTop->addWidget(chartValue_, 1);
  chartLayout->addLayout(chartTop);
  chartLayout->addWidget(chart_, 1);

  // Under the table: the chart, the statistics of the selected sample, the correction log.
  stats_ = new QTableWidget(0, 7, this);
  stats_->setObjectName(QStringLiteral("sampleStats"));
  stats_->setHorizontalHeaderLabels({tr("Quantity"), tr("n"), tr("Mean"), tr("SD"), tr("Range"),
                                     tr("Repeatability limit"), tr("Repeatability")});
  stats_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  stats_->verticalHeader()->setVisible(false);
  stats_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  stats_->horizontalHeader()->setStretchLastSection(true);
  statsCaption_ = new QLabel(tr("Select results of one sample to see its statistics."), this);
  statsCaption_->setWordWrap(true);
  protocol_ = new QPushButton(tr("Protocol..."), this);
  protocol_->setToolTip(tr("The protocol of analysis (PDF) of the selected results of one sample"));
  print_ = new QPushButton(tr("Print..."), this);
  print_->setToolTip(tr("Print the protocol of analysis of the selected results, with a preview"));
  auto* statsBox = new QWidget(this);
  auto* statsLayout = new QVBoxLayout(statsBox);
  statsLayout->setContentsMargins(0, 0, 0, 0);
  auto* statsTop = new QHBoxLayout;
  statsTop->addWidget(statsCaption_, 1);
  statsTop->addWidget(protocol_);
  statsTop->addWidget(print_);
  statsLayout->addLayout(statsTop);
  statsLayout->addWidget(stats_, 1);
  correctionsModel_ = new ui::CorrectionLogModel(this);
  correctionsView_ = new QTableView(this);
  correctionsView_->setObjectName(QStringLiteral("corrections"));
  correctionsView_->setModel(correctionsModel_);
  correctionsView_->verticalHeader()->setVisible(false);
  correctionsView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lower_ = new QTabWidget(this);
  lower_->addTab(chartBox, tr("Chart"));
  lower_->addTab(statsBox, tr("Sample statistics"));
  lower_->addTab(correctionsView_, tr("Corrections"));
  // Shares the page's target and job queue, so its work is also covered by WaitIdle.
  kept_ = new ui::KeptProtocolsView(target_, history_->jobs(), this);
  lower_->addTab(kept_, tr("Protocols"));
  connect(kept_, &ui::KeptProtocolsView::status, this, &HistoryPage::SetStatus);

  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(table_);
  split->addWidget(lower_);
  // Extra height is shared 3 to 2: of 500 additional pixels the results get 300 and the tabs below
  // 200.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);

  amend_ = new QPushButton(tr("Amend..."), this);
  amend_->setObjectName(QStringLiteral("amend"));
  amend_->setToolTip(
      tr("Amend the place, product, sample, operator or note of the selected result, with a "
         "reason; the history keeps what it was recorded with"));
  withdraw_ = new QPushButton(tr("Withdraw..."), this);
  withdraw_->setObjectName(QStringLiteral("withdraw"));
  withdraw_->setToolTip(
      tr("Withdraw the selected result: it stays in the history, struck "
         "through, and no longer counts"));
  takeBack_ = new QPushButton(tr("Take back"), this);
  takeBack_->setObjectName(QStringLiteral("takeBack"));
  takeBack_->setToolTip(tr("Take the withdrawal of the selected result back"));
  details_ = new QLabel(this);
  details_->setObjectName(QStringLiteral("resultDetails"));
  details_->setWordWrap(true);
  details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  details_->hide();
  count_ = new QLabel(this);
  status_ = new QLabel(this);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  state_ = new QLabel(this);
  state_->setObjectName(QStringLiteral("historyState"));
  state_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  sendNow_ = new QPushButton(tr("Send now"), this);
  sendNow_->setObjectName(QStringLiteral("sendNow"));
  sendNow_->setToolTip(tr("Record the results waiting for this database in it"));
  // Stays hidden until ShowState is given a state with waiting results.
  sendNow_->hide();
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(count_);
  bottom->addStretch();
  bottom->addWidget(status_);
  bottom->addWidget(state_);
  bottom->addWidget(sendNow_);

  auto* page = new QVBoxLayout(this);
  page->addLayout(filters);
  page->addWidget(split, 1);
  // The selected result's changes and what the history keeps of them, under the table.
  auto* changes = new QHBoxLayout;
  changes->addWidget(amend_);
  changes->addWidget(withdraw_);
  changes->addWidget(takeBack_);
  changes->addWidget(details_, 1);
  changes->addStretch();  // the buttons keep their size while the details line is hidden
  page->addLayout(changes);
  page->addLayout(bottom);
  // The state line beside it names the database; the status line starts empty.
  ShowState(history_->recorder().State());
  connect(sendNow_, &QPushButton::clicked, this, &HistoryPage::SendNow);
  {
    // Results an earlier run left waiting for this database are said at once.
    QPointer<HistoryPage> self(this);
    // The job works with the recorder, which belongs to the session, and leaves the labels to the
    // queued call, since widgets may be changed only on the page's thread.
    history::DatabaseRecorder* recorder = &history_->recorder();
    history_->jobs().Start([self, recorder] {
      const history::HistoryState state = recorder->RefreshState();
      QMetaObject::invokeMethod(
          self,
          [self, state] {
            if (self) self->ShowState(state);
          },
          Qt::QueuedConnection);
    });
  }

  connect(search, &QPushButton::clicked, this, &HistoryPage::Search);
  for (QLineEdit* e : {place_, product_, serial_, text_})
    connect(e, &QLineEdit::returnPressed, this, &HistoryPage::Search);
  connect(exportCsv, &QPushButton::clicked, this, &HistoryPage::ExportClicked);
  connect(importFolder, &QPushButton::clicked, this, &HistoryPage::ImportClicked);
  // The combo boxes are connected after the fixed choices were added: the first item added to an
  // empty box changes its current index and would start a search while the page is half built.
  connect(chartValue_, &QComboBox::currentIndexChanged, this, &HistoryPage::ShowChart);
  connect(verdict_, &QComboBox::currentIndexChanged, this, &HistoryPage::Search);
  connect(showWithdrawn_, &QCheckBox::toggled, this, &HistoryPage::Search);
  connect(protocol_, &QPushButton::clicked, this, &HistoryPage::ProtocolClicked);
  connect(print_, &QPushButton::clicked, this, &HistoryPage::PrintClicked);
  connect(amend_, &QPushButton::clicked, this, &HistoryPage::AmendClicked);
  connect(withdraw_, &QPushButton::clicked, this, &HistoryPage::WithdrawClicked);
  connect(takeBack_, &QPushButton::clicked, this, [this] { TakeBackSelected(); });
  // A view gets a new selection model with setModel, so these connections must come after it and
  // would have to be repeated if the table were given another model.
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &HistoryPage::ShowSelectedResult);
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &HistoryPage::ShowSampleStats);
  connect(sorted_, &QSortFilterProxyModel::layoutChanged, this, [] {});
  // Comes last because it reads the filter widgets and its answer fills the models built above. No
  // catalogue has been handed over by then; SetCatalogue searches again when it arrives.
  Search();
  kept_->Reload();
}

HistoryPage::~HistoryPage() {
  // The page's own history runs what is queued (results being recorded) as it ends; the
  // window's is its session's.
  StopImport();
}

// Blocks for at most msecs until the job queue is idle, then runs the waiting events. That second
// step matters because finished jobs deliver their rows through queued calls, which would
// otherwise not be shown yet. The return value tells only whether the queue became idle in time; a
// job started by one of those events may still be running.
bool HistoryPage::WaitIdle(int msecs) {
  const bool done = history_->jobs().WaitIdle(std::chrono::milliseconds(msecs));
  QCoreApplication::processEvents();
  return done;
}

QString HistoryPage::lastStatus() const { return status_->text(); }

void HistoryPage::SetStatus(const QString& text) { status_->setText(text); }

// Puts the recorder's state into words, offers "Send now" while results wait, and emits
// stateChanged only when the text differs from the last one, so repeated reports of one state are
// not announced again.
void HistoryPage::ShowState(const history::HistoryState& state) {
  const QString database = Q(state.database);
  // The reason is a driver's text: its first line, without control characters.
  QString reason = Q(state.reason).section(QLatin1Char('\n'), 0, 0);
  // Comes after the cut at the line break, since removing the breaks first would join the lines.
  // For "no route\r\nretry later" the cut leaves "no route\r", and this step drops the "\r".
  reason.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
  QString text;
  switch (state.kind) {
    case history::HistoryState::kUnknown:
      text = tr("History: %1").arg(database);
      break;
    case history::HistoryState::kRecorded:
      text = tr("History: recorded in %1").arg(database);
      break;
    case history::HistoryState::kWaiting:
      // The count goes in first and the database name last, so a "%" in the name is not taken for
      // a place to fill: 3 and "lab" give "3 results waiting for lab".
      text = tr("%1 results waiting for %2").arg(state.waiting).arg(database);
      if (!reason.isEmpty()) text += QStringLiteral(": ") + reason;
      break;
    case history::HistoryState::kFailing:
      // Both parts go in with one arg() call, so a "%2" inside the database name is not replaced
      // by the reason.
      text = tr("History: not recorded in %1: %2").arg(database, reason);
      break;
  }
  state_->setText(text);
  // Depends on the count and not on the kind, so the button is also offered when recording fails
  // while results wait.
  sendNow_->setVisible(state.waiting > 0);
  sendNow_->setEnabled(true);
  if (text != stateText_) {
    stateText_ = text;
    emit stateChanged(text);
  }
}

// Reads the widgets and must therefore run on the page's thread; the jobs get the finished copy.
// Dates go out as yyyy-MM-dd, texts without surrounding spaces, and an unused text filter stays an
// empty string.
history::HistoryFilter HistoryPage::Filter() const {
  history::HistoryFilter f;
  f.from = from_->date().toString(Qt::ISODate).toStdString();
  f.to = to_->date().toString(Qt::ISODate).toStdString();
  f.place = place_->text().trimmed().toStdString();
  f.product = product_->text().trimmed().toStdString();
  // With a catalogue, the search also gets the names it lists for the product; without one, only
  // the typed name is used.
  if (catalogue_ && !f.product.empty()) f.productAliases = catalogue_->NamesOf(f.product);
  f.serial = serial_->text().trimmed().toStdString();
  f.text = text_->text().trimmed().toStdString();
  const int mode = mode_->currentData().toInt();
  // For "any mode" the field keeps its default and is not set to -1.
  if (mode >= 0) f.mode = mode;
  if (showWithdrawn_->isChecked()) f.withdrawn = history::HistoryFilter::Withdrawn::kAlso;
  return f;
}

// Starts a query and returns at once; the table changes when the queued answer arrives. The filter
// and target are copied first, so later edits in the widgets do not affect a running query. The
// job opens a store of its own and turns an exception into text for the status line.
void HistoryPage::Search() {
  const history::HistoryFilter filter = Filter();
  const history::DatabaseTarget target = target_;
  QPointer<HistoryPage> self(this);
  history_->jobs().Start([self, filter, target] {
    std::vector<history::HistoryEntry> rows;
    QString error;
    try {
      history::HistoryStore store(target);
      rows = store.Query(filter);
    } catch (const std::exception& e) {
      error = QString::fromStdString(e.what());
    }
    if (!self) return;
    // The lambda is mutable so that the rows can be moved on to ShowEntries instead of copied.
    QMetaObject::invokeMethod(
        self,
        [self, rows = std::move(rows), error]() mutable {
          if (!self) return;
          // After an error the rows are empty and are still shown, so the results of the previous
          // search do not stay beside the message.
          if (!error.isEmpty()) self->SetStatus(error);
          self->ShowEntries(std::move(rows));
        },
        Qt::QueuedConnection);
  });
  // Nothing changes the widgets between the two calls, so the corrections are read with the same
  // filter as the results.
  LoadCorrections();
}

// Works like Search in a job of its own. On a database error it leaves the correction table with
// its earlier rows.
void HistoryPage::LoadCorrections() {
  const history::HistoryFilter filter = Filter();
  const history::DatabaseTarget target = target_;
  QPointer<HistoryPage> self(this);
  history_->jobs().Start([self, filter, target] {
    std::vector<history::CorrectionRecord> records;
    try {
      history::HistoryStore store(target);
      records = store.Corrections(filter);
    } catch (const std::exception&) {
      return;  // the search says what is wrong with the database
    }
    QMetaObject::invokeMethod(
        self,
        [self, records = std::move(records)]() mutable {
          if (self) self->correctionsModel_->SetRecords(std::move(records));
        },
        Qt::QueuedConnection);
  });
}

// An empty catalogue means it could not be read, with the reason in error. The new search is
// needed because both the product's other names in the filter and the verdicts depend on the
// catalogue.
void HistoryPage::SetCatalogue(std::optional<quality::ProductCatalogue> catalogue,
                               const QString& error) {
  catalogue_ = std::move(catalogue);
  catalogueError_ = error;
  Search();
}

// Judges the entry against the present catalogue each time, so the text follows a change of the
// catalogue and not the time of measurement. A pass is the bare word; other outcomes read as the
// word, a colon and the detail.
QString HistoryPage::VerdictOf(const history::HistoryEntry& entry) const {
  if (!catalogue_) return tr("not judged: the product catalogue cannot be read");
  // The word as beside the live values; what failed or was not judged after it.
  const quality::Verdict verdict = report::JudgeEntry(entry, *catalogue_);
  QString word = ui::LookOf(verdict.outcome).word;
  if (verdict.outcome == quality::Outcome::kPass) return word;
  // The detail is composed in English by the core, so ShownText translates it here.
  return word + QStringLiteral(": ") + ShownText(ui::VerdictDetail(verdict).toStdString());
}

void HistoryPage::SetDataFolder(const QString& folder) {
  dataFolder_ = folder;
  kept_->SetDataFolder(folder);
}

}  // namespace vantrel
