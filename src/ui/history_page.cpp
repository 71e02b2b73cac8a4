#include "ui/history_page.h"

#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>
#include <cstdio>

#include "base/atomic_file.h"
#include "base/csv.h"
#include "base/printf_text.h"
#include "device/text_codec.h"
#include "history/history_format.h"
#include "history/history_import.h"
#include "history/history_store.h"
#include "history/recording.h"
#include "journal/result_rows.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"
#include "quality/history_correction_log.h"
#include "quality/sample_id.h"
#include "quality/sample_stats.h"
#include "quality/wording.h"
#include "report/history_protocol.h"
#include "report/protocol_pdf.h"
#include "ui/core_texts.h"
#include "ui/correction_log_model.h"
#include "ui/kept_protocols_view.h"
#include "ui/protocol_export.h"
#include "ui/translations.h"
#include "ui/user_settings.h"
#include "ui/verdict_view.h"

namespace vantrel {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Table columns: the time, the list's texts with the verdict beside the mode, the values,
// then the history's own.
enum Column { kTime, kPlace, kProduct, kMode, kVerdictColumn, kFirstValue };
constexpr int kValueColumns = history::kValueCount;
const char* const kOwnColumns[] = {QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Instrument"),
                                   QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Sample"),
                                   QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Operator"),
                                   QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Note"),
                                   QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Correction"),
                                   QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Origin")};
constexpr int kColumnCount = kFirstValue + kValueColumns + 6;

// The verdict filter's choices after "any verdict".
struct VerdictChoice {
  quality::Outcome outcome;
  const char* text;
};
constexpr VerdictChoice kVerdictChoices[] = {
    {quality::Outcome::kPass, QT_TRANSLATE_NOOP("vantrel::HistoryPage", "pass")},
    {quality::Outcome::kBorderline, QT_TRANSLATE_NOOP("vantrel::HistoryPage", "borderline")},
    {quality::Outcome::kFail, QT_TRANSLATE_NOOP("vantrel::HistoryPage", "fail")},
    {quality::Outcome::kNotJudged, QT_TRANSLATE_NOOP("vantrel::HistoryPage", "not judged")}};

QString Figure(double v, int decimals = 2) { return QString::number(v, 'f', decimals); }

QStandardItem* Item(const QString& text) {
  auto* item = new QStandardItem(text);
  item->setEditable(false);
  return item;
}

// The number of a value shown as text in the precision of its column: what it sorts by.
constexpr int kNumberRole = Qt::UserRole + 1;

// format: the printf format of the value's column in the result's mode ("87.0", as the
// measurement page writes it), or null.
QStandardItem* ValueItem(const history::CellValue& v, const char* format) {
  auto* item = new QStandardItem;
  item->setEditable(false);
  if (v.number && format) {
    item->setText(Q(PrintfText(format, *v.number)).trimmed());
    item->setData(*v.number, kNumberRole);
  } else if (v.number) {
    item->setData(*v.number, Qt::DisplayRole);
  } else {
    item->setText(ShownValue(v.text));
  }
  return item;
}

// Numbers sort as numbers, also where they are shown in their column's precision.
class ResultSorting : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
    const QVariant a = NumberOf(left), b = NumberOf(right);
    if (a.isValid() && b.isValid()) return a.toDouble() < b.toDouble();
    return QSortFilterProxyModel::lessThan(left, right);
  }

 private:
  static QVariant NumberOf(const QModelIndex& index) {
    if (QVariant n = index.data(kNumberRole); n.isValid()) return n;
    const QVariant shown = index.data(Qt::DisplayRole);
    return shown.typeId() == QMetaType::Double ? shown : QVariant();
  }
};

// Numbers are shown with the decimal point in every language, as the instrument and the
// measuring page show them; dates follow the window's language.
class PointNumbers : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QString displayText(const QVariant& value, const QLocale& locale) const override {
    const bool number = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
    return QStyledItemDelegate::displayText(value, number ? QLocale::c() : locale);
  }
};

bool IsWithdrawn(const history::HistoryEntry& e) { return e.withdrawn(); }

// What a withdrawn row's tooltip says: when, by whom.
QString WithdrawnNote(const history::HistoryEntry& e) {
  QString note =
      QCoreApplication::translate("vantrel::HistoryPage", "Withdrawn %1").arg(Q(e.withdrawnAt));
  if (!e.withdrawnBy.empty())
    note += QCoreApplication::translate("vantrel::HistoryPage", " by %1").arg(Q(e.withdrawnBy));
  return note;
}

// A withdrawn row is struck through (and greyed), so it reads as withdrawn without colour.
void ShowAsWithdrawn(const QList<QStandardItem*>& row, const QString& note) {
  for (QStandardItem* item : row) {
    QFont font = item->font();
    font.setStrikeOut(true);
    item->setFont(font);
    item->setData(QColor(Qt::gray), Qt::ForegroundRole);
    item->setToolTip(note);
  }
}

QDateTime TimeOf(const std::string& iso) {
  return QDateTime::fromString(Q(iso), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

HistoryPage::HistoryPage(QWidget* parent) : HistoryPage(history::ResolveTarget(""), parent) {}

HistoryPage::HistoryPage(HistorySession& history, QWidget* parent)
    : HistoryPage(nullptr, &history, parent) {}

HistoryPage::HistoryPage(history::DatabaseTarget target, QWidget* parent)
    : HistoryPage(std::make_unique<HistorySession>(std::move(target)), nullptr, parent) {}

HistoryPage::HistoryPage(std::unique_ptr<HistorySession> own, HistorySession* history,
                         QWidget* parent)
    : QWidget(parent),
      ownHistory_(std::move(own)),
      history_(history ? history : ownHistory_.get()),
      target_(history_->target()) {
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
  mode_->addItem(tr("any mode"), -1);
  for (const ModeEntry& m : kModeTable)
    if (mode_->findData(m.code) < 0) mode_->addItem(QString::fromUtf8(m.name), m.code);
  verdict_ = new QComboBox(this);
  verdict_->setObjectName(QStringLiteral("verdictFilter"));
  verdict_->addItem(tr("any verdict"), -1);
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
  for (int c = history::kFirstValueCell; c < kResultColumnCount; ++c)
    headers << ShownText(kResultColumns[static_cast<size_t>(c)]);
  for (const char* own : kOwnColumns) headers << tr(own);
  model_->setHorizontalHeaderLabels(headers);
  sorted_ = new ResultSorting(this);
  sorted_->setSourceModel(model_);
  table_ = new QTableView(this);
  table_->setItemDelegate(new PointNumbers(table_));
  table_->setModel(sorted_);
  table_->setSortingEnabled(true);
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
  kept_ = new ui::KeptProtocolsView(target_, history_->jobs(), this);
  lower_->addTab(kept_, tr("Protocols"));
  connect(kept_, &ui::KeptProtocolsView::status, this, &HistoryPage::SetStatus);

  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(table_);
  split->addWidget(lower_);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);

  count_ = new QLabel(this);
  status_ = new QLabel(this);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  state_ = new QLabel(this);
  state_->setObjectName(QStringLiteral("historyState"));
  state_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  sendNow_ = new QPushButton(tr("Send now"), this);
  sendNow_->setObjectName(QStringLiteral("sendNow"));
  sendNow_->setToolTip(tr("Record the results waiting for this database in it"));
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
  page->addLayout(bottom);
  SetStatus(tr("History: %1").arg(Q(target_.Display())));
  ShowState(history_->recorder().State());
  connect(sendNow_, &QPushButton::clicked, this, &HistoryPage::SendNow);
  {
    // Results an earlier run left waiting for this database are said at once.
    QPointer<HistoryPage> self(this);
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
  connect(chartValue_, &QComboBox::currentIndexChanged, this, &HistoryPage::ShowChart);
  connect(verdict_, &QComboBox::currentIndexChanged, this, &HistoryPage::Search);
  connect(showWithdrawn_, &QCheckBox::toggled, this, &HistoryPage::Search);
  connect(protocol_, &QPushButton::clicked, this, &HistoryPage::ProtocolClicked);
  connect(print_, &QPushButton::clicked, this, &HistoryPage::PrintClicked);
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &HistoryPage::ShowSampleStats);
  connect(sorted_, &QSortFilterProxyModel::layoutChanged, this, [] {});
  Search();
  kept_->Reload();
}

HistoryPage::~HistoryPage() {
  // The page's own history runs what is queued (results being recorded) as it ends; the
  // window's is its session's.
  StopImport();
}

void HistoryPage::StopImport() {
  if (importStop_) importStop_->store(2);
}

bool HistoryPage::WaitIdle(int msecs) {
  const bool done = history_->jobs().WaitIdle(std::chrono::milliseconds(msecs));
  QCoreApplication::processEvents();
  return done;
}

QString HistoryPage::lastStatus() const { return status_->text(); }
void HistoryPage::SetStatus(const QString& text) { status_->setText(text); }

void HistoryPage::ShowState(const history::HistoryState& state) {
  const QString database = Q(state.database);
  // The reason is a driver's text: its first line, without control characters.
  QString reason = Q(state.reason).section(QLatin1Char('\n'), 0, 0);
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
      text = tr("%1 results waiting for %2").arg(state.waiting).arg(database);
      if (!reason.isEmpty()) text += QStringLiteral(": ") + reason;
      break;
    case history::HistoryState::kFailing:
      text = tr("History: not recorded in %1: %2").arg(database, reason);
      break;
  }
  state_->setText(text);
  sendNow_->setVisible(state.waiting > 0);
  sendNow_->setEnabled(true);
  if (text != stateText_) {
    stateText_ = text;
    emit stateChanged(text);
  }
}

void HistoryPage::SendNow() {
  QPointer<HistoryPage> self(this);
  history::DatabaseRecorder* recorder = &history_->recorder();
  sendNow_->setEnabled(false);
  history_->jobs().Start([self, recorder] {
    size_t sent = 0;
    const Failure failure = recorder->FlushQueue(&sent);
    const history::HistoryState state = recorder->RefreshState();
    const QString text = failure.failed()
                             ? tr("%1 results sent; %2 still waiting").arg(sent).arg(state.waiting)
                             : tr("%1 results sent to %2").arg(sent).arg(Q(state.database));
    QMetaObject::invokeMethod(
        self,
        [self, state, text] {
          if (!self) return;
          self->SetStatus(text);
          self->ShowState(state);
          self->Search();
        },
        Qt::QueuedConnection);
  });
}

history::HistoryFilter HistoryPage::Filter() const {
  history::HistoryFilter f;
  f.from = from_->date().toString(Qt::ISODate).toStdString();
  f.to = to_->date().toString(Qt::ISODate).toStdString();
  f.place = place_->text().trimmed().toStdString();
  f.product = product_->text().trimmed().toStdString();
  if (catalogue_ && !f.product.empty()) f.productAliases = catalogue_->NamesOf(f.product);
  f.serial = serial_->text().trimmed().toStdString();
  f.text = text_->text().trimmed().toStdString();
  const int mode = mode_->currentData().toInt();
  if (mode >= 0) f.mode = mode;
  if (showWithdrawn_->isChecked()) f.withdrawn = history::HistoryFilter::Withdrawn::kAlso;
  return f;
}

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
    QMetaObject::invokeMethod(
        self,
        [self, rows = std::move(rows), error]() mutable {
          if (!self) return;
          if (!error.isEmpty()) self->SetStatus(error);
          self->ShowEntries(std::move(rows));
        },
        Qt::QueuedConnection);
  });
  LoadCorrections();
}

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

void HistoryPage::SetCatalogue(std::optional<quality::ProductCatalogue> catalogue,
                               const QString& error) {
  catalogue_ = std::move(catalogue);
  catalogueError_ = error;
  Search();
}

QString HistoryPage::VerdictOf(const history::HistoryEntry& entry) const {
  if (!catalogue_) return tr("not judged: the product catalogue cannot be read");
  // The word as beside the live values; what failed or was not judged after it.
  const quality::Verdict verdict = report::JudgeEntry(entry, *catalogue_);
  QString word = ui::LookOf(verdict.outcome).word;
  if (verdict.outcome == quality::Outcome::kPass) return word;
  return word + QStringLiteral(": ") + ShownText(ui::VerdictDetail(verdict).toStdString());
}

std::vector<history::HistoryEntry> HistoryPage::SelectedEntries() const {
  std::vector<size_t> picked;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows(kTime))
    picked.push_back(index.data(Qt::UserRole).toULongLong());
  std::vector<history::HistoryEntry> out;
  for (size_t i : picked)
    if (i < shown_.size() && !IsWithdrawn(shown_[i])) out.push_back(shown_[i]);
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return a.ResultTime() < b.ResultTime(); });
  return out;
}

void HistoryPage::ShowSampleStats() {
  stats_->setRowCount(0);
  const std::vector<history::HistoryEntry> selected = SelectedEntries();
  const ui::SelectedSample sample = ui::SampleOfSelection(selected);
  protocol_->setEnabled(sample.error.isEmpty());
  print_->setEnabled(sample.error.isEmpty());
  if (!sample.error.isEmpty()) {
    statsCaption_->setText(sample.error);
    return;
  }
  std::vector<std::vector<quality::QuantityValue>> values;
  values.reserve(selected.size());
  for (const auto& e : selected) values.push_back(report::QuantitiesOfEntry(e));
  const quality::ProductSpec* product =
      catalogue_ ? catalogue_->Find(selected.back().product) : nullptr;
  const quality::SampleStats stats = quality::ComputeSampleStats(values, product);
  statsCaption_->setText(tr("Sample %1: %n result(s)", nullptr, static_cast<int>(selected.size()))
                             .arg(Q(sample.sampleId)));
  for (const quality::QuantityStats& q : stats.quantities) {
    const int row = stats_->rowCount();
    stats_->insertRow(row);
    auto put = [&](int column, const QString& text) {
      stats_->setItem(row, column, new QTableWidgetItem(text));
    };
    put(0, Q(std::string(quality::QuantityShortName(q.quantity, WindowLanguage()))));
    stats_->item(row, 0)->setToolTip(
        Q(std::string(quality::QuantityName(q.quantity, WindowLanguage()))));
    put(1, QString::number(q.n));
    put(2, Figure(q.mean));
    put(3, q.standardDeviation ? Figure(*q.standardDeviation, 3) : QStringLiteral("-"));
    put(4, Figure(q.range()));
    put(5, q.repeatability ? Figure(*q.repeatability) : QStringLiteral("-"));
    put(6, !q.repeatability          ? QString()
           : q.repeatabilityExceeded ? tr("EXCEEDED: the repeats disagree")
                                     : tr("within"));
  }
}

bool HistoryPage::ProtocolHeaderOfSelection(const std::vector<history::HistoryEntry>& selected,
                                            report::ProtocolHeader& header, QString* why) const {
  const ui::SelectedSample sample = ui::SampleOfSelection(selected);
  if (!sample.error.isEmpty()) {
    if (why) *why = sample.error;
    return false;
  }
  if (!catalogue_) {
    if (why) *why = tr("The product catalogue cannot be read: %1").arg(catalogueError_);
    return false;
  }
  header.language = WindowLanguage();
  if (settings_) {
    header.organisationName = settings_->organisation().toStdString();
    header.organisationAddress = settings_->address().toStdString();
  }
  return true;
}

bool HistoryPage::ExportProtocolOfSelection(const QString& path, QString* why) {
  const std::vector<history::HistoryEntry> selected = SelectedEntries();
  report::ProtocolHeader header;
  if (!ProtocolHeaderOfSelection(selected, header, why)) return false;
  history::KeptProtocol record;
  if (!ui::ExportProtocol(selected, *catalogue_, header, path, why, &record)) return false;
  KeepProtocol(std::move(record));
  return true;
}

void HistoryPage::KeepProtocol(history::KeptProtocol record) {
  const history::DatabaseTarget target = target_;
  QPointer<HistoryPage> self(this);
  history_->jobs().Start([self, target, record = std::move(record)]() mutable {
    QString text;
    try {
      history::HistoryStore store(target);
      store.KeepProtocol(record);
    } catch (const std::exception& e) {
      text = tr("The protocol is written, but the history could not keep it: %1").arg(Q(e.what()));
    }
    QMetaObject::invokeMethod(
        self,
        [self, text] {
          if (!self) return;
          if (!text.isEmpty()) self->SetStatus(text);
          self->kept_->Reload();
        },
        Qt::QueuedConnection);
  });
}

void HistoryPage::SetDataFolder(const QString& folder) {
  dataFolder_ = folder;
  kept_->SetDataFolder(folder);
}

bool HistoryPage::PrintProtocolOfSelection(QPagedPaintDevice& printer, QString* why) {
  const std::vector<history::HistoryEntry> selected = SelectedEntries();
  report::ProtocolHeader header;
  if (!ProtocolHeaderOfSelection(selected, header, why)) return false;
  if (report::PaintProtocol(report::ProtocolOfResults(selected, *catalogue_, header), printer))
    return true;
  if (why) *why = tr("The printer could not be used.");
  return false;
}

void HistoryPage::PrintClicked() {
  const ui::SelectedSample sample = ui::SampleOfSelection(SelectedEntries());
  if (!sample.error.isEmpty()) {
    QMessageBox::information(this, tr("Protocol"), sample.error);
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter);
  printer.setDocName(ui::SuggestedProtocolFile(sample.sampleId));
  QPrintPreviewDialog preview(&printer, this);
  preview.setWindowTitle(tr("Print the protocol of analysis"));
  QString why;
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          [this, &why](QPrinter* target) { PrintProtocolOfSelection(*target, &why); });
  if (preview.exec() == QDialog::Accepted && !why.isEmpty())
    QMessageBox::warning(this, tr("Error"), why);
}

void HistoryPage::ProtocolClicked() {
  const std::vector<history::HistoryEntry> selected = SelectedEntries();
  const ui::SelectedSample sample = ui::SampleOfSelection(selected);
  if (!sample.error.isEmpty()) {
    QMessageBox::information(this, tr("Protocol"), sample.error);
    return;
  }
  const QString path = QFileDialog::getSaveFileName(
      this, tr("Protocol of analysis"),
      ui::InFolder(dataFolder_, ui::SuggestedProtocolFile(sample.sampleId)), tr("PDF (*.pdf)"));
  if (path.isEmpty()) return;
  QString why;
  if (!ExportProtocolOfSelection(path, &why))
    QMessageBox::warning(this, tr("Error"), why);
  else
    SetStatus(tr("Protocol written to %1").arg(path));
}

std::shared_future<HistoryPage::SampleClash> HistoryPage::CheckSampleKind(
    const std::string& sampleId, const std::string& product, int mode) {
  auto answer = std::make_shared<std::promise<SampleClash>>();
  std::shared_future<SampleClash> future = answer->get_future().share();
  if (sampleId.empty() || !catalogue_) {
    answer->set_value({});
    return future;
  }
  history::HistoryEntry probe;
  probe.sampleId = sampleId;
  probe.product = product;
  probe.modeCode = mode;
  history_->jobs().Start([target = target_, probe, catalogue = *catalogue_, answer] {
    SampleClash clash;
    try {
      history::HistoryStore store(target);
      const std::vector<history::HistoryEntry> sample =
          report::ResultsOfSample(store, probe.sampleId);
      const std::time_t t = std::time(nullptr);
      std::tm today{};
      localtime_r(&t, &today);
      history::HistoryFilter f;
      f.from = f.to =
          history::IsoTime(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, 0, 0, 0)
              .substr(0, 10);
      std::vector<std::string> ids;
      for (const auto& e : store.Query(f))
        if (!e.sampleId.empty()) ids.push_back(e.sampleId);
      if (!report::SampleKindWarning(sample, probe, catalogue, ids).empty()) {
        ids.push_back(probe.sampleId);
        QStringList others;
        for (const std::string& kind : report::KindsOfResults(sample, catalogue)) others << Q(kind);
        clash.others = others.join(QStringLiteral(", "));
        clash.mine = Q(report::KindsOfResults({probe}, catalogue).front());
        clash.newId = Q(quality::SuggestSampleId(today, ids));
      }
    } catch (const std::exception&) {
      // Without the history nothing can be said of the sample; the result is recorded as asked.
    }
    answer->set_value(clash);
  });
  return future;
}

void HistoryPage::WithdrawDeleted(const history::Cells& cells, const std::string& who,
                                  const std::string& why,
                                  std::function<void(const QString&)> told) {
  const history::DatabaseTarget target = target_;
  QPointer<HistoryPage> self(this);
  const history::HistoryEntry like = history::EntryFromCells(cells, history::Origin::kLive);
  history_->jobs().Start([self, target, like, who, why, told = std::move(told)] {
    QString text;
    try {
      history::HistoryStore store(target);
      static_cast<void>(why);
      text = store.MarkDeleted(like, "", who) > 0
                 ? tr("withdrawn in the history")
                 : tr("the history holds no such result (it may still be waiting): nothing "
                      "withdrawn there");
    } catch (const std::exception& e) {
      text = tr("not withdrawn in the history: %1").arg(Q(e.what()));
    }
    QMetaObject::invokeMethod(
        self,
        [self, text, told] {
          if (!self) return;
          if (told) told(text);
          self->Search();
        },
        Qt::QueuedConnection);
  });
}

void HistoryPage::RecordCorrection(const quality::CorrectionLogEntry& entry) {
  const history::DatabaseTarget target = target_;
  QPointer<HistoryPage> self(this);
  history_->jobs().Start([self, target, entry] {
    QString text;
    try {
      history::HistoryStore store(target);
      quality::HistoryCorrectionLog log(store);
      if (const Failure kept = log.Append(entry); kept.failed())
        text = tr("The correction was written but not logged: %1").arg(Q(kept.text));
    } catch (const std::exception& e) {
      text = tr("The correction was written but not logged: %1").arg(Q(e.what()));
    }
    QMetaObject::invokeMethod(
        self,
        [self, text] {
          if (!self) return;
          if (!text.isEmpty()) self->SetStatus(text);
          self->LoadCorrections();
        },
        Qt::QueuedConnection);
  });
}

void HistoryPage::SuggestSampleId(std::function<void(const QString&)> then) {
  const history::DatabaseTarget target = target_;
  QPointer<HistoryPage> self(this);
  history_->jobs().Start([self, target, then = std::move(then)] {
    const std::time_t t = std::time(nullptr);
    std::tm today{};
    localtime_r(&t, &today);
    std::vector<std::string> ids;
    try {
      history::HistoryStore store(target);
      history::HistoryFilter f;
      f.from = f.to =
          history::IsoTime(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, 0, 0, 0)
              .substr(0, 10);
      for (const auto& e : store.Query(f))
        if (!e.sampleId.empty()) ids.push_back(e.sampleId);
    } catch (const std::exception&) {
      // Without the history the day's first number is as good a suggestion as any.
    }
    const QString id = Q(quality::SuggestSampleId(today, ids));
    QMetaObject::invokeMethod(
        self,
        [self, then, id] {
          if (self) then(id);
        },
        Qt::QueuedConnection);
  });
}

void HistoryPage::ShowEntries(std::vector<history::HistoryEntry> entries) {
  // The verdict is judged here, by the catalogue as it is now.
  const int wanted = verdict_->currentData().toInt();
  if (wanted >= 0) {
    std::erase_if(entries, [&](const history::HistoryEntry& e) {
      const quality::Outcome o =
          catalogue_ ? report::JudgeEntry(e, *catalogue_).outcome : quality::Outcome::kNotJudged;
      return static_cast<int>(o) != wanted;
    });
  }
  shown_ = std::move(entries);
  model_->setRowCount(0);
  for (size_t i = 0; i < shown_.size(); ++i) {
    const history::HistoryEntry& e = shown_[i];
    QList<QStandardItem*> row;
    auto* time = new QStandardItem;
    time->setEditable(false);
    time->setData(TimeOf(e.ResultTime()), Qt::DisplayRole);
    time->setData(static_cast<qulonglong>(i), Qt::UserRole);
    // The verdict's word says it; its colour, as beside the live values, only helps.
    QStandardItem* verdict = Item(VerdictOf(e));
    verdict->setToolTip(verdict->text());
    if (catalogue_) {
      const ui::VerdictLook look = ui::LookOf(report::JudgeEntry(e, *catalogue_).outcome);
      verdict->setData(look.ground, Qt::BackgroundRole);
      verdict->setData(look.ink, Qt::ForegroundRole);
    }
    row << time << Item(Q(e.place)) << Item(Q(e.product)) << Item(Q(e.modeName)) << verdict;
    for (size_t c = 0; c < e.values.size(); ++c)
      row << ValueItem(
          e.values[c],
          e.modeCode ? ColumnFormat(*e.modeCode, history::kFirstValueCell + static_cast<int>(c))
                     : nullptr);
    row << Item(Q(e.serial)) << Item(Q(e.sampleId)) << Item(Q(e.operatorName)) << Item(Q(e.note))
        << Item(e.correction ? (*e.correction ? tr("yes") : tr("no")) : QString())
        << Item(Q(std::string(history::OriginName(e.origin))));
    if (IsWithdrawn(e)) ShowAsWithdrawn(row, WithdrawnNote(e));
    model_->appendRow(row);
  }
  count_->setText(tr("%n result(s)", nullptr, static_cast<int>(shown_.size())));

  // The chart offers the values these results hold.
  const QString before = chartValue_->currentText();
  {
    QSignalBlocker block(chartValue_);
    chartValue_->clear();
    for (int c = history::kFirstValueCell; c < kResultColumnCount; ++c) {
      const bool any = std::any_of(shown_.begin(), shown_.end(),
                                   [c](const auto& e) { return e.Value(c).number.has_value(); });
      if (any) chartValue_->addItem(ShownText(kResultColumns[static_cast<size_t>(c)]), c);
    }
    const int again = chartValue_->findText(before);
    if (again >= 0) chartValue_->setCurrentIndex(again);
  }
  ShowChart();
  ShowSampleStats();
  emit searched();
}

void HistoryPage::ShowChart() {
  auto* chart = new QChart;
  chart->legend()->setVisible(false);
  const int cell = chartValue_->currentData().isValid() ? chartValue_->currentData().toInt() : -1;
  if (cell >= 0) {
    auto* line = new QLineSeries(chart);
    auto* dots = new QScatterSeries(chart);
    dots->setMarkerSize(6);
    double lo = INFINITY, hi = -INFINITY;
    qint64 first = 0, last = 0;
    for (const auto& e : shown_) {
      const auto& v = e.Value(cell).number;
      const QDateTime t = TimeOf(e.ResultTime());
      if (!v || !t.isValid() || !std::isfinite(*v)) continue;
      const qint64 ms = t.toMSecsSinceEpoch();
      if (line->count() == 0) first = ms;
      last = ms;
      line->append(static_cast<double>(ms), *v);
      dots->append(static_cast<double>(ms), *v);
      lo = std::min(lo, *v), hi = std::max(hi, *v);
    }
    chart->addSeries(line);
    chart->addSeries(dots);
    auto* x = new QDateTimeAxis(chart);
    x->setFormat(QStringLiteral("dd.MM.yy"));
    if (first == last) first -= 3600000, last += 3600000;
    x->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));
    auto* y = new QValueAxis(chart);
    if (std::isfinite(lo)) {
      const double pad = std::max(0.5, (hi - lo) * 0.1);
      y->setRange(lo - pad, hi + pad);
    }
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QXYSeries* s : std::initializer_list<QXYSeries*>{line, dots}) {
      s->attachAxis(x);
      s->attachAxis(y);
    }
    chart->setTitle(chartValue_->currentText());
  } else {
    chart->setTitle(tr("No values to chart"));
  }
  QChart* old = chart_->chart();
  chart_->setChart(chart);
  delete old;
}

// The verdict's words are English in the file, as the command line's history listing writes
// them, whatever the window's language.
bool HistoryPage::ExportCsv(const QString& path, QString* why) {
  AtomicFileWriter out;
  bool ok = out.Open(path.toStdString()) && out.Write(CsvWithCell(history::CsvHeader(), "Verdict"));
  for (int r = 0; ok && r < sorted_->rowCount(); ++r) {
    const size_t i = sorted_->index(r, kTime).data(Qt::UserRole).toULongLong();
    const std::string verdict = catalogue_ ? report::JudgeEntry(shown_[i], *catalogue_).Text()
                                           : "not judged: the product catalogue cannot be read";
    ok = out.Write(CsvWithCell(history::CsvLine(shown_[i]), verdict));
  }
  ok = ok && out.Commit();
  if (!ok && why) *why = Q(out.error());
  return ok;
}

QString HistoryPage::SuggestedCsvPath() const {
  return ui::InFolder(dataFolder_, ui::DatedFileName(QStringLiteral("history"),
                                                     QStringLiteral("csv"), QDate::currentDate()));
}

void HistoryPage::ExportClicked() {
  const QString path = QFileDialog::getSaveFileName(this, tr("Export CSV"), SuggestedCsvPath(),
                                                    tr("CSV files (*.csv)"));
  if (path.isEmpty()) return;
  QString why;
  if (!ExportCsv(path, &why))
    QMessageBox::warning(this, tr("Error"), why);
  else
    SetStatus(tr("%1 results written to %2").arg(sorted_->rowCount()).arg(path));
}

void HistoryPage::ImportClicked() {
  if (importStop_) {
    importStop_->store(1);
    import_->setEnabled(false);
    SetStatus(tr("Stopping the import..."));
    return;
  }
  const QString folder = QFileDialog::getExistingDirectory(this, tr("Import daily files"),
                                                           ui::InFolder(dataFolder_, {}));
  if (folder.isEmpty()) return;
  ImportFolder(folder);
}

void HistoryPage::ImportFolder(const QString& folder) {
  if (importStop_) return;
  const history::DatabaseTarget target = target_;
  QPointer<HistoryPage> self(this);
  auto stop = std::make_shared<std::atomic<int>>(0);
  importStop_ = stop;
  import_->setText(tr("Stop import"));
  SetStatus(tr("Importing %1 ...").arg(folder));
  history_->jobs().Start([self, folder, target, stop] {
    history::ImportControl control;
    control.stop = [stop] { return stop->load() != 0; };
    control.fileStarted = [self](size_t index, size_t count, const std::string& path) {
      const QString text = tr("Importing %1 (%2 of %3 files)...")
                               .arg(QFileInfo(Q(path)).fileName())
                               .arg(index + 1)
                               .arg(count);
      QMetaObject::invokeMethod(
          self,
          [self, text] {
            if (self) self->SetStatus(text);
          },
          Qt::QueuedConnection);
    };
    QString text;
    try {
      history::HistoryStore store(target);
      const auto report =
          history::ImportFiles(store, history::DailyFilesIn(folder.toStdString()), control);
      if (report.stopped && !report.stoppedIn.empty())
        text = tr("Import stopped in %1 after %2 of its %3 results; %4 more files not read. "
                  "Importing the folder again adds the rest.")
                   .arg(QFileInfo(Q(report.stoppedIn)).fileName())
                   .arg(report.stoppedAfter)
                   .arg(report.stoppedOf)
                   .arg(report.filesNotRead) +
               QStringLiteral("\n");
      else if (report.stopped)
        text = tr("Import stopped before its last %1 files. Importing the folder again adds the "
                  "rest.")
                   .arg(report.filesNotRead) +
               QStringLiteral("\n");
      text += tr("%1 files: %2 new, %3 already present, %4 unreadable")
                  .arg(report.files)
                  .arg(report.added)
                  .arg(report.present)
                  .arg(report.unreadable.size());
      for (size_t i = 0; i < report.unreadable.size() && i < 10; ++i) {
        const auto& p = report.unreadable[i];
        text += QStringLiteral("\n") + Q(p.file) + (p.row ? tr(" row %1").arg(p.row) : QString()) +
                QStringLiteral(": ") + Q(p.reason);
      }
    } catch (const std::exception& e) {
      text = QString::fromStdString(e.what());
    }
    if (stop->load() == 2) {
      // The window has closed: the operator reads it where the program's messages go.
      for (const QString& line : text.split(QLatin1Char('\n')))
        std::fprintf(stderr, "vantrel: %s\n", DisplayText(line.toStdString()).c_str());
      return;
    }
    QMetaObject::invokeMethod(
        self,
        [self, text] {
          if (!self) return;
          self->importStop_.reset();
          self->import_->setText(tr("Import folder..."));
          self->import_->setEnabled(true);
          self->SetStatus(text.section(QLatin1Char('\n'), 0, 0));
          QMessageBox::information(self, tr("Import"), text);
          self->Search();
        },
        Qt::QueuedConnection);
  });
}

void HistoryPage::Record(history::HistoryEntry entry, bool refresh,
                         std::function<void(const QString&)> told) {
  QPointer<HistoryPage> self(this);
  history::DatabaseRecorder* recorder = &history_->recorder();
  history_->jobs().Start([self, recorder, entry = std::move(entry), refresh,
                          told = std::move(told)] {
    const history::RecordStatus status = recorder->RecordResult(entry);
    const history::HistoryState state = recorder->State();
    QString text;
    if (status.kind == history::RecordStatus::kQueued)
      text = tr("History not reached; the result waits: %1").arg(Q(status.error));
    else if (status.kind == history::RecordStatus::kLost)
      text =
          tr("History not reached; the result is only in the daily files: %1").arg(Q(status.error));
    if (!self) return;
    QMetaObject::invokeMethod(
        self,
        [self, text, refresh, told, state] {
          if (!self) return;
          self->ShowState(state);
          if (!text.isEmpty()) self->SetStatus(text);
          if (told) told(text.isEmpty() ? tr("the history has it") : text);
          if (refresh) self->Search();
        },
        Qt::QueuedConnection);
  });
}

void HistoryPage::RecordSaved(const MeasurementPageState& page, const history::Cells& cells,
                              bool instrumentClock, const history::InstrumentIdentity& identity,
                              std::optional<bool> correction, const SampleFields& sample,
                              std::function<void(const QString&)> told) {
  history::HistoryEntry e = history::EntryFromCells(cells, history::Origin::kLive);
  history::TakeMeasured(e, page.selectedMode, page.current.par1, page.current.par2,
                        page.current.temp1);
  history::StampPcTimeNow(e);
  if (!instrumentClock) history::TakeTimeAsPcTime(e);
  e.correction = correction;
  e.sampleId = sample.sampleId;
  e.operatorName = sample.operatorName;
  e.note = sample.note;
  history::TakeIdentity(e, identity);
  Record(std::move(e), true, std::move(told));
}

void HistoryPage::RecordStored(const std::vector<history::Cells>& rows,
                               const history::InstrumentIdentity& identity) {
  const history::PcTimeNow now = history::PcTimeNowStamp();
  for (size_t i = 0; i < rows.size(); ++i) {
    history::HistoryEntry e = history::EntryFromCells(rows[i], history::Origin::kStored);
    history::TakePcTime(e, now);
    history::TakeIdentity(e, identity);
    Record(std::move(e), i + 1 == rows.size(), {});
  }
}

}  // namespace vantrel
