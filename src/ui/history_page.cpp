#include "ui/history_page.h"

#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScatterSeries>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

#include "base/atomic_file.h"
#include "device/instrument.h"
#include "history/history_format.h"
#include "history/history_import.h"
#include "history/history_store.h"
#include "history/recording.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"
#include "ui/core_texts.h"

namespace vantrel {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Table columns: the time, the list's texts, then the history's own.
enum Column { kTime, kPlace, kProduct, kMode, kFirstValue };
constexpr int kValueColumns = history::kValueCount;
const char* const kOwnColumns[] = {QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Instrument"),
                                   QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Sample"),
                                   QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Operator"),
                                   QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Note"),
                                   QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Correction"),
                                   QT_TRANSLATE_NOOP("vantrel::HistoryPage", "Origin")};
constexpr int kColumnCount = kFirstValue + kValueColumns + 6;

QStandardItem* Item(const QString& text) {
  auto* item = new QStandardItem(text);
  item->setEditable(false);
  return item;
}

QStandardItem* ValueItem(const history::CellValue& v) {
  auto* item = new QStandardItem;
  item->setEditable(false);
  // Numbers sort as numbers.
  if (v.number)
    item->setData(*v.number, Qt::DisplayRole);
  else
    item->setText(Q(v.text));
  return item;
}

QDateTime TimeOf(const std::string& iso) {
  return QDateTime::fromString(Q(iso), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

HistoryPage::HistoryPage(QWidget* parent) : HistoryPage(history::ResolveTarget(""), parent) {}

HistoryPage::HistoryPage(history::DatabaseTarget target, QWidget* parent)
    : QWidget(parent),
      target_(std::move(target)),
      recorder_(std::make_unique<history::DatabaseRecorder>(target_)) {
  worker_.setMaxThreadCount(1);  // one job at a time, in order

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
  auto* search = new QPushButton(tr("Search"), this);
  auto* exportCsv = new QPushButton(tr("Export CSV..."), this);
  auto* importFolder = new QPushButton(tr("Import folder..."), this);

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
  filters->addWidget(text_, 1, 5, 1, 3);
  filters->addWidget(search, 0, 8);
  filters->addWidget(exportCsv, 1, 8);
  filters->addWidget(importFolder, 1, 9);

  model_ = new QStandardItemModel(0, kColumnCount, this);
  QStringList headers{tr("Time"), tr("Where"), tr("Product"), tr("Mode")};
  for (int c = history::kFirstValueCell; c < history::kCellCount; ++c)
    headers << ShownText(history::kCellNames[static_cast<size_t>(c)]);
  for (const char* own : kOwnColumns) headers << tr(own);
  model_->setHorizontalHeaderLabels(headers);
  sorted_ = new QSortFilterProxyModel(this);
  sorted_->setSourceModel(model_);
  table_ = new QTableView(this);
  table_->setModel(sorted_);
  table_->setSortingEnabled(true);
  table_->sortByColumn(kTime, Qt::AscendingOrder);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setDefaultSectionSize(72);
  table_->setColumnWidth(kTime, 150);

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

  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(table_);
  split->addWidget(chartBox);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);

  count_ = new QLabel(this);
  status_ = new QLabel(this);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(count_);
  bottom->addStretch();
  bottom->addWidget(status_);

  auto* page = new QVBoxLayout(this);
  page->addLayout(filters);
  page->addWidget(split, 1);
  page->addLayout(bottom);
  SetStatus(tr("History: %1").arg(Q(target_.Display())));

  connect(search, &QPushButton::clicked, this, &HistoryPage::Search);
  for (QLineEdit* e : {place_, product_, serial_, text_})
    connect(e, &QLineEdit::returnPressed, this, &HistoryPage::Search);
  connect(exportCsv, &QPushButton::clicked, this, &HistoryPage::ExportClicked);
  connect(importFolder, &QPushButton::clicked, this, &HistoryPage::ImportClicked);
  connect(chartValue_, &QComboBox::currentIndexChanged, this, &HistoryPage::ShowChart);
  connect(sorted_, &QSortFilterProxyModel::layoutChanged, this, [] {});
  Search();
}

HistoryPage::~HistoryPage() { worker_.waitForDone(15000); }

bool HistoryPage::WaitIdle(int msecs) {
  const bool done = worker_.waitForDone(msecs);
  QCoreApplication::processEvents();
  return done;
}

QString HistoryPage::lastStatus() const { return status_->text(); }
void HistoryPage::SetStatus(const QString& text) { status_->setText(text); }

history::HistoryFilter HistoryPage::Filter() const {
  history::HistoryFilter f;
  f.from = from_->date().toString(Qt::ISODate).toStdString();
  f.to = to_->date().toString(Qt::ISODate).toStdString();
  f.place = place_->text().trimmed().toStdString();
  f.product = product_->text().trimmed().toStdString();
  f.serial = serial_->text().trimmed().toStdString();
  f.text = text_->text().trimmed().toStdString();
  const int mode = mode_->currentData().toInt();
  if (mode >= 0) f.mode = mode;
  return f;
}

void HistoryPage::Search() {
  const history::HistoryFilter filter = Filter();
  const history::DatabaseTarget target = target_;
  QPointer<HistoryPage> self(this);
  worker_.start([self, filter, target] {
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
}

void HistoryPage::ShowEntries(std::vector<history::HistoryEntry> entries) {
  shown_ = std::move(entries);
  model_->setRowCount(0);
  for (size_t i = 0; i < shown_.size(); ++i) {
    const history::HistoryEntry& e = shown_[i];
    QList<QStandardItem*> row;
    auto* time = new QStandardItem;
    time->setEditable(false);
    time->setData(TimeOf(e.ResultTime()), Qt::DisplayRole);
    time->setData(static_cast<qulonglong>(i), Qt::UserRole);
    row << time << Item(Q(e.place)) << Item(Q(e.product)) << Item(Q(e.modeName));
    for (const history::CellValue& v : e.values) row << ValueItem(v);
    row << Item(Q(e.serial)) << Item(Q(e.sampleId)) << Item(Q(e.operatorName)) << Item(Q(e.note))
        << Item(e.correction ? (*e.correction ? tr("yes") : tr("no")) : QString())
        << Item(Q(std::string(history::OriginName(e.origin))));
    model_->appendRow(row);
  }
  count_->setText(tr("%n result(s)", nullptr, static_cast<int>(shown_.size())));

  // The chart offers the values these results hold.
  const QString before = chartValue_->currentText();
  {
    QSignalBlocker block(chartValue_);
    chartValue_->clear();
    for (int c = history::kFirstValueCell; c < history::kCellCount; ++c) {
      const bool any = std::any_of(shown_.begin(), shown_.end(),
                                   [c](const auto& e) { return e.Value(c).number.has_value(); });
      if (any) chartValue_->addItem(ShownText(history::kCellNames[static_cast<size_t>(c)]), c);
    }
    const int again = chartValue_->findText(before);
    if (again >= 0) chartValue_->setCurrentIndex(again);
  }
  ShowChart();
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

bool HistoryPage::ExportCsv(const QString& path, QString* why) {
  AtomicFileWriter out;
  bool ok = out.Open(path.toStdString()) && out.Write(history::CsvHeader());
  for (int r = 0; ok && r < sorted_->rowCount(); ++r) {
    const size_t i = sorted_->index(r, kTime).data(Qt::UserRole).toULongLong();
    ok = out.Write(history::CsvLine(shown_[i]));
  }
  ok = ok && out.Commit();
  if (!ok && why) *why = Q(out.error());
  return ok;
}

void HistoryPage::ExportClicked() {
  const QString path = QFileDialog::getSaveFileName(
      this, tr("Export CSV"), QStringLiteral("history.csv"), tr("CSV files (*.csv)"));
  if (path.isEmpty()) return;
  QString why;
  if (!ExportCsv(path, &why))
    QMessageBox::warning(this, tr("Error"), why);
  else
    SetStatus(tr("%1 results written to %2").arg(sorted_->rowCount()).arg(path));
}

void HistoryPage::ImportClicked() {
  const QString folder = QFileDialog::getExistingDirectory(this, tr("Import daily files"));
  if (folder.isEmpty()) return;
  const history::DatabaseTarget target = target_;
  QPointer<HistoryPage> self(this);
  SetStatus(tr("Importing %1 ...").arg(folder));
  worker_.start([self, folder, target] {
    QString text;
    try {
      history::HistoryStore store(target);
      const auto report = history::ImportFiles(store, history::DailyFilesIn(folder.toStdString()));
      text = tr("%1 files: %2 new, %3 already present, %4 unreadable")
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
    QMetaObject::invokeMethod(
        self,
        [self, text] {
          if (!self) return;
          self->SetStatus(text.section(QLatin1Char('\n'), 0, 0));
          QMessageBox::information(self, tr("Import"), text);
          self->Search();
        },
        Qt::QueuedConnection);
  });
}

void HistoryPage::Record(history::HistoryEntry entry, bool refresh) {
  QPointer<HistoryPage> self(this);
  history::DatabaseRecorder* recorder = recorder_.get();
  worker_.start([self, recorder, entry = std::move(entry), refresh] {
    const history::RecordStatus status = recorder->RecordResult(entry);
    QString text;
    if (status.kind == history::RecordStatus::kQueued)
      text = tr("History not reached; the result waits: %1").arg(Q(status.error));
    else if (status.kind == history::RecordStatus::kLost)
      text =
          tr("History not reached; the result is only in the daily files: %1").arg(Q(status.error));
    if (!self) return;
    QMetaObject::invokeMethod(
        self,
        [self, text, refresh] {
          if (!self) return;
          if (!text.isEmpty()) self->SetStatus(text);
          if (refresh) self->Search();
        },
        Qt::QueuedConnection);
  });
}

void HistoryPage::RecordSaved(Instrument& instrument, const MeasurementPageState& page,
                              const history::Cells& cells) {
  history::HistoryEntry e = history::EntryFromCells(cells, history::Origin::kLive);
  history::TakeMeasured(e, page.selectedMode, page.current.par1, page.current.par2,
                        page.current.temp1);
  e.pcTime = history::LocalTimeNow();
  {
    DeviceLockHold hold(instrument, instrument.messages());
    if (hold) {
      if (identityPort_ != instrument.PortPath() || identity_.identification.empty()) {
        identity_ = history::AskInstrumentIdentity(instrument);
        identityPort_ = instrument.PortPath();
      }
      e.correction = history::AskCorrectionInForce(instrument, page.selectedMode);
    }
  }
  history::TakeIdentity(e, identity_);
  Record(std::move(e), true);
}

void HistoryPage::RecordStored(Instrument& instrument, const std::vector<history::Cells>& rows) {
  {
    DeviceLockHold hold(instrument, instrument.messages());
    if (hold && (identityPort_ != instrument.PortPath() || identity_.identification.empty())) {
      identity_ = history::AskInstrumentIdentity(instrument);
      identityPort_ = instrument.PortPath();
    }
  }
  const std::string now = history::LocalTimeNow();
  for (size_t i = 0; i < rows.size(); ++i) {
    history::HistoryEntry e = history::EntryFromCells(rows[i], history::Origin::kStored);
    e.pcTime = now;
    history::TakeIdentity(e, identity_);
    Record(std::move(e), i + 1 == rows.size());
  }
}

}  // namespace vantrel
