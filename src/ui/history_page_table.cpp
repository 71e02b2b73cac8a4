/*
 * Fills the history table, the value chooser and the chart from a list of results. ShowEntries
 * filters by verdict, stores the rest in shown_, builds one table row per entry, and then
 * refreshes chart and statistics, which both read shown_. A row's position in shown_ is kept in
 * its time item, so shown_ and the model must be replaced together. Amended and withdrawn results
 * are marked on the finished row.
 */
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QStandardItemModel>
#include <QValueAxis>
#include <cmath>

#include "history/history_format.h"
#include "measure/mode_tables.h"
#include "measure/modes.h"
#include "report/history_protocol.h"
#include "ui/amend_dialog.h"
#include "ui/core_texts.h"
#include "ui/history_page.h"
#include "ui/history_table_items.h"
#include "ui/verdict_view.h"
#include "ui/widget_helpers.h"

namespace vantrel {
namespace {

// The columns of the fields an amendment may change.
int ColumnOf(history::AmendableField field) {
  // This is the serial number's column, the first after the values; sample, operator and note
  // follow it. ShowEntries appends its items in that same order, so the two must change together.
  constexpr int own = history_table::kFirstValue + static_cast<int>(history::kValueCount);
  switch (field) {
    case history::AmendableField::kPlace:
      return history_table::kPlace;
    case history::AmendableField::kProduct:
      return history_table::kProduct;
    case history::AmendableField::kSample:
      return own + 1;
    case history::AmendableField::kOperator:
      return own + 2;
    case history::AmendableField::kNote:
      return own + 3;
  }
  return history_table::kPlace;
}

// An amended field shows its value now in italics, with what it was, when, by whom and why in
// its tooltip; the time's tooltip has every amendment of the result.
void ShowAmendments(const QList<QStandardItem*>& row, const history::HistoryEntry& e) {
  for (history::AmendableField f : history::kAmendableFields) {
    const QString lines = ui::AmendmentLines(e, f);
    if (lines.isEmpty()) continue;
    QStandardItem* item = row[ColumnOf(f)];
    QFont font = item->font();
    font.setItalic(true);
    item->setFont(font);
    item->setToolTip(item->toolTip().isEmpty() ? lines : item->toolTip() + "\n" + lines);
  }
  QStandardItem* time = row[history_table::kTime];
  const QString all = ui::AmendmentLines(e);
  time->setToolTip(time->toolTip().isEmpty() ? all : time->toolTip() + "\n" + all);
}

}  // namespace
using namespace history_table;  // NOLINT(google-build-using-namespace)

void HistoryPage::ShowEntries(std::vector<history::HistoryEntry> entries) {
  // The verdict is judged here, by the catalogue as it is now.
  const int wanted = verdict_->currentData().toInt();
  // A negative choice keeps every verdict. Without a catalogue each entry counts as kNotJudged, so
  // any other choice then empties the list.
  if (wanted >= 0) {
    std::erase_if(entries, [&](const history::HistoryEntry& e) {
      const quality::Outcome o =
          catalogue_ ? report::JudgeEntry(e, *catalogue_).outcome : quality::Outcome::kNotJudged;
      return static_cast<int>(o) != wanted;
    });
  }
  // Stored after the filter, so the indices given out below refer to the filtered list.
  shown_ = std::move(entries);
  model_->setRowCount(0);
  for (size_t i = 0; i < shown_.size(); ++i) {
    const history::HistoryEntry& e = shown_[i];
    QList<QStandardItem*> row;
    auto* time = new QStandardItem;
    time->setEditable(false);
    time->setData(TimeOf(e.ResultTime()), Qt::DisplayRole);
    // SelectedEntries reads this index back, which keeps rows and results matched after sorting.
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
    // Withdrawal goes first because it replaces the tooltips, while ShowAmendments appends to
    // them; the other way round the amendment lines would be lost.
    if (IsWithdrawn(e)) ShowAsWithdrawn(row, WithdrawnNote(e));
    if (e.amended()) ShowAmendments(row, e);
    model_->appendRow(row);
  }
  count_->setText(tr("%n result(s)", nullptr, static_cast<int>(shown_.size())));
  ShowSelectedResult();

  // The chart offers the values these results hold.
  const QString before = chartValue_->currentText();
  {
    // Clearing and refilling would otherwise signal a change of choice for each intermediate
    // state. The former choice is then sought by its text, since its position shifts when other
    // values come or go; if it is no longer offered, the first one stands.
    QSignalBlocker block(chartValue_);
    chartValue_->clear();
    for (int c = history::kFirstValueCell; c < kResultColumnCount; ++c) {
      const bool any = std::any_of(shown_.begin(), shown_.end(),
                                   [c](const auto& e) { return e.Value(c).number.has_value(); });
      // The cell number travels as the item's data, and ShowChart reads it from there.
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
      // Results without a number, with an unreadable time or with a non-finite value are left out,
      // as they would spoil the ranges.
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
    // A single moment would give an axis of no width, so it is widened by an hour (3600000 ms) on
    // each side.
    if (first == last) first -= 3600000, last += 3600000;
    x->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));
    auto* y = new QValueAxis(chart);
    if (std::isfinite(lo)) {
      // A tenth of the spread, but at least 0.5: values from 0 to 100 give -10 to 110, while 10 to
      // 12 gives 9.5 to 12.5. If no point was added, lo is still infinite and the range is left
      // alone.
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
  // setChart gives the former chart back to the caller, so it is deleted here, after the view has
  // let go of it.
  QChart* old = chart_->chart();
  chart_->setChart(chart);
  delete old;
}

}  // namespace vantrel
