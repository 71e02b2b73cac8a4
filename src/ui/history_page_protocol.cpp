/*
 * Turns the results selected in the history table into statistics and a protocol of analysis,
 * written to a file or printed. Each step reads the selection afresh through SelectedEntries, and
 * an error from ui::SampleOfSelection stops statistics, export and print alike. Export and print
 * share ProtocolHeaderOfSelection, which also demands the product catalogue. After an export the
 * protocol's record goes to the history in a job, whose outcome comes back to the page as a queued
 * call.
 */
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include "history/history_store.h"
#include "quality/sample_stats.h"
#include "quality/wording.h"
#include "report/history_protocol.h"
#include "report/protocol_pdf.h"
#include "ui/history_page.h"
#include "ui/history_table_items.h"
#include "ui/kept_protocols_view.h"
#include "ui/protocol_export.h"
#include "ui/translations.h"
#include "ui/user_settings.h"
#include "ui/widget_helpers.h"

namespace vantrel {
using namespace history_table;  // NOLINT(google-build-using-namespace)
namespace {

// Fixed-point text with a decimal point whatever the locale: Figure(3.14159) gives "3.14", and
// with three decimals "3.142".
QString Figure(double v, int decimals = 2) { return QString::number(v, 'f', decimals); }

}  // namespace

// A row's time item carries the row's index into shown_ under Qt::UserRole, so the pick stays
// right however the view has sorted its rows. Withdrawn results are dropped even when selected, so
// they reach neither the statistics nor a protocol.
std::vector<history::HistoryEntry> HistoryPage::SelectedEntries() const {
  std::vector<size_t> picked;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows(kTime))
    picked.push_back(index.data(Qt::UserRole).toULongLong());
  std::vector<history::HistoryEntry> out;
  for (size_t i : picked)
    if (i < shown_.size() && !IsWithdrawn(shown_[i])) out.push_back(shown_[i]);
  // Oldest first, so back() is the latest result; ShowSampleStats takes the product from it.
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return a.ResultTime() < b.ResultTime(); });
  return out;
}

void HistoryPage::ShowSampleStats() {
  // Cleared before the check, so an unusable selection leaves an empty table with its error as the
  // caption, not the figures of the selection before.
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
  // Without a catalogue product stays null, and the figures are computed without a product
  // specification.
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
    // Blank rather than "within" when there is no repeatability limit to compare with.
    put(6, !q.repeatability          ? QString()
           : q.repeatabilityExceeded ? tr("EXCEEDED: the repeats disagree")
                                     : tr("within"));
  }
}

// Fills header only when it returns true; on false, why gets the reason unless it is null. True
// also means that catalogue_ is set, which both callers rely on when they dereference it straight
// afterwards.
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
  // The record is kept only once the export has succeeded. The true returned below speaks for the
  // file alone, as the history job reports later through the status text.
  if (!ui::ExportProtocol(selected, *catalogue_, header, path, why, &record)) return false;
  KeepProtocol(std::move(record));
  return true;
}

// The job holds its own copies of the target and the record and only a QPointer to the page, which
// may be gone before the job ends. A failure to store changes the status text and leaves the
// written file as it is.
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

bool HistoryPage::PrintProtocolOfSelection(QPagedPaintDevice& printer, QString* why) {
  const std::vector<history::HistoryEntry> selected = SelectedEntries();
  report::ProtocolHeader header;
  if (!ProtocolHeaderOfSelection(selected, header, why)) return false;
  if (!report::PaintProtocol(report::ProtocolOfResults(selected, *catalogue_, header), printer)
           .failed())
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
  // The preview asks for its pages through this signal, possibly more than once, and the selection
  // is painted anew each time. Capturing why by reference holds because exec() returns before why
  // goes out of scope.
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
  // An empty path means the file dialog was cancelled, which is no error.
  if (path.isEmpty()) return;
  QString why;
  if (!ExportProtocolOfSelection(path, &why))
    QMessageBox::warning(this, tr("Error"), why);
  else
    SetStatus(tr("Protocol written to %1").arg(path));
}

}  // namespace vantrel
