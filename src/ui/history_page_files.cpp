/*
 * Writes the shown results to a CSV file and brings a folder's daily files into the history. The
 * export runs at once on the window's thread, from the sorted table and shown_. The import is one
 * job on the history thread with a HistoryStore of its own, and it reaches the widgets only
 * through calls queued to the page. Both sides share the stop value behind importStop_: the page
 * writes it and the job reads it. The job's last queued call clears importStop_, which makes the
 * next import possible, and then searches again.
 */
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <cstdio>

#include "base/atomic_file.h"
#include "base/csv.h"
#include "device/text_codec.h"
#include "history/history_format.h"
#include "history/history_import.h"
#include "history/history_store.h"
#include "report/history_protocol.h"
#include "ui/history_page.h"
#include "ui/history_table_items.h"
#include "ui/protocol_export.h"
#include "ui/widget_helpers.h"

namespace vantrel {
using namespace history_table;  // NOLINT(google-build-using-namespace)

// The verdict's words are English in the file, as the command line's history listing writes
// them, whatever the window's language.
bool HistoryPage::ExportCsv(const QString& path, QString* why) {
  AtomicFileWriter out;
  // Each step runs only while ok holds, so a failed open or write skips the remaining rows and
  // Commit, and the writer's error is what why receives.
  bool ok = out.Open(path.toStdString()) && out.Write(CsvWithCell(history::CsvHeader(), "Verdict"));
  for (int r = 0; ok && r < sorted_->rowCount(); ++r) {
    // r counts in the table's sort order; the user role leads back to the entry in shown_, which
    // sorting the table does not reorder.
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
  // The same button starts and stops an import. Stopping only leaves a request: importStop_ stays
  // set and the button stays disabled until the job's last call resets both, so no second import
  // can start in between.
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
  // The job runs on another thread and may outlive the page, so it gets copies of the target and
  // the folder and shares ownership of the stop value, rather than reading the page's members.
  const history::DatabaseTarget target = target_;
  QPointer<HistoryPage> self(this);
  auto stop = std::make_shared<std::atomic<int>>(0);
  importStop_ = stop;
  import_->setText(tr("Stop import"));
  SetStatus(tr("Importing %1 ...").arg(folder));
  history_->jobs().Start([self, folder, target, stop] {
    history::ImportControl control;
    // Any value but 0 ends the import; which one it was matters only after the import, when the
    // job chooses where its report goes.
    control.stop = [stop] { return stop->load() != 0; };
    control.fileStarted = [self](size_t index, size_t count, const std::string& path) {
      const QString text = tr("Importing %1 (%2 of %3 files)...")
                               .arg(QFileInfo(Q(path)).fileName())
                               .arg(index + 1)
                               .arg(count);
      // This callback runs on the worker, and widgets may be touched only on their own thread, so
      // the text is queued to the page. The index counts from 0: index 0 of 3 files reads "1 of 3
      // files".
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
      // A stop inside a file names that file and how far it got; a stop between files has no file
      // to name. Either text ends with a line break, so the totals follow on a line of their own.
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
      // The count above is complete, but at most ten are listed: of 12 unreadable entries, ten get
      // a line. A row of 0 means there is no row to name, so only the file is given.
      for (size_t i = 0; i < report.unreadable.size() && i < 10; ++i) {
        const auto& p = report.unreadable[i];
        text += QStringLiteral("\n") + Q(p.file) + (p.row ? tr(" row %1").arg(p.row) : QString()) +
                QStringLiteral(": ") + Q(p.reason);
      }
      // Rows changed by hand after saving: not added, their cells named.
      if (!report.edited.empty())
        text += QStringLiteral("\n") +
                tr("%1 workbook rows differ from the history's results (changed after saving) "
                   "and were not added:")
                    .arg(report.edited.size());
      for (size_t i = 0; i < report.edited.size() && i < 10; ++i) {
        const history::EditedRow& row = report.edited[i];
        QStringList cells;
        for (const history::CellDifference& d : row.cells)
          cells << tr("%1 \"%2\" (history \"%3\")")
                       .arg(Q(d.column), Q(DisplayText(d.workbook)), Q(DisplayText(d.history)));
        text += QStringLiteral("\n") + tr("%1 row %2, result %3: %4")
                                           .arg(QFileInfo(Q(row.file)).fileName())
                                           .arg(row.row)
                                           .arg(row.resultId)
                                           .arg(cells.join(QStringLiteral(", ")));
      }
    } catch (const std::exception& e) {
      // The error replaces the text instead of joining it, and the job goes on to the reporting
      // below, so a failed import also frees the button.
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
          // The import's state is reset before the message box, which holds this call until it is
          // closed; the search for the new results follows after that. The status line has room
          // for one line, so it takes the first and the box shows the whole text.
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

void HistoryPage::StopImport() {
  // This overwrites an operator's earlier 1, so an import already stopping when the window closes
  // also reports on the standard error. Without a running import nothing happens.
  if (importStop_) importStop_->store(2);
}

}  // namespace vantrel
