// The measurement page's results: the place and product entries, "Add and Save", "Delete Item"
// and the results read from the instrument.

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
#include <cstdlib>
#include <vector>

#include "base/login_name.h"
#include "base/messages.h"
#include "device/instrument.h"
#include "session/session.h"
#include "ui/c_dlg2.h"
#include "ui/c_dlg2_parts.h"
#include "ui/core_texts.h"
#include "ui/device_operations.h"
#include "ui/history_page.h"
#include "ui/measurement_results_model.h"
#include "ui/notifier.h"
#include "ui/page_host.h"
#include "ui/user_settings.h"
#include "ui/widget_helpers.h"

namespace vantrel {

namespace {

// How long a recorded row stays selected.
constexpr auto kRecordedRowShown = std::chrono::milliseconds(2500);
// How long a save waits for the history to say whether its sample id holds another product.
constexpr auto kSampleCheckWait = std::chrono::seconds(5);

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

namespace measurement_page {

void KnowIdentity(Instrument& instrument, history::InstrumentIdentity& identity,
                  std::string& port) {
  if (port == instrument.PortPath() && !identity.identification.empty()) return;
  identity = history::AskInstrumentIdentity(instrument);
  port = instrument.PortPath();
}

}  // namespace measurement_page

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
  if (!found_ || !host_ || readOnly_) return;
  TakeEntries();
  // Only a result of the selected mode from the connected instrument is recorded, and the
  // same one a second time only when the operator says so.
  // A lost instrument's result counts as one of no connection.
  const RecordRefusal refusal = WhyNotRecordable(state_, lost_ ? -1 : Connection());
  if (refusal == RecordRefusal::kAlreadyRecorded) {
    if (!host_->notifier().Confirm(tr("Attention!").toStdString(),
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
      if (!host_->notifier().Confirm(tr("Attention!").toStdString(), question.toStdString())) {
        host_->ShowStatus(tr("Not recorded: the sample %1 is of another product").arg(sample));
        return;
      }
      sampleEdit_->setText(clash.newId);
    }
    SaveResult(clicked);
  };
  RunDeviceJob(session_, std::move(job));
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
    Instrument& instrument = session_.instrument();
    save->outcome =
        ::vantrel::AddAndSave(instrument, save->page, save->journal, instrument.messages());
    if (!save->outcome.inList || !save->toHistory) return;
    // What the history keeps besides the row is asked here, on the device thread.
    DeviceLockHold hold(instrument, instrument.messages());
    if (!hold) return;
    measurement_page::KnowIdentity(instrument, save->identity, save->identityPort);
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
      host_->ShowStatus(recorded);
      ShowRecordedRow(row);
      if (history_) {
        QPointer<CDlg2> self(this);
        history_->RecordSaved(save->page, cells, save->outcome.instrumentClock, save->identity,
                              save->correction, save->sample,
                              [self, recorded](const QString& history) {
                                if (self && self->host_)
                                  self->host_->ShowStatus(recorded + "; " + history);
                              });
      }
      if (settings_) settings_->setOperatorName(Q(save->sample.operatorName));
      emit resultRecorded(row);
    }
  };
  RunDeviceJob(session_, std::move(job));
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
  RunDeviceJob(session_, std::move(job));
}

void CDlg2::DeleteResult() {
  if (readOnly_ || !journal_.list.selection()) return;
  if (!host_) {
    ::vantrel::DeleteResult(journal_, messages_);
    ShowResults();
    return;
  }
  const size_t index = *journal_.list.selection();
  const ResultRow cells = journal_.list[index].cells;
  const QString time = Q(cells[kTimeColumn]).trimmed();
  // The history keeps the result, withdrawn, with the reason the operator may give.
  const std::optional<std::string> reason = host_->notifier().ConfirmWithReason(
      tr("Delete Item").toStdString(),
      tr("Delete the result of %1 (%2, %3) from the day's files? The history keeps it as "
         "withdrawn.")
          .arg(time, Q(cells[kModeColumn]).trimmed(), Q(cells[kProductColumn]).trimmed())
          .toStdString());
  if (!reason) return;
  const std::string who = WhoActs();
  DeletedRow row{index, cells, journal_.workbookName, time, std::nullopt};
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
    *deleted = ::vantrel::DeleteResult(*del, messages_).listChanged;
  };
  job.done = [this, del, deleted, row, who, why = *reason] {
    journalShared_ = false;
    journal_.list = std::move(del->list);
    ShowResults();
    if (!*deleted) return;
    const QString text = tr("Deleted the result of %1").arg(row.time);
    QPointer<CDlg2> self(this);
    if (!history_) {
      host_->ShowStatusWithUndo(text, [self, row] {
        if (self) self->UndoDelete(row);
      });
      return;
    }
    host_->ShowStatus(text);
    history_->WithdrawDeleted(
        row.cells, who, why, [self, text, row](const QString& history, std::optional<int64_t> id) {
          if (!self || !self->host_) return;
          DeletedRow withdrawn = row;
          withdrawn.id = id;
          self->host_->ShowStatusWithUndo(text + "; " + history, [self, withdrawn] {
            if (self) self->UndoDelete(withdrawn);
          });
        });
  };
  RunDeviceJob(session_, std::move(job));
}

std::string CDlg2::WhoActs() const {
  std::string who = operatorEdit_->text().trimmed().toStdString();
  return who.empty() ? LoginName() : who;
}

void CDlg2::UndoDelete(const DeletedRow& row) {
  if (!host_ || readOnly_) return;
  QPointer<CDlg2> self(this);
  // The history's part, after the files' (its answer completes the note).
  auto takeBack = [self, row](const QString& files) {
    if (!self || !self->host_) return;
    if (!row.id || !self->history_) {
      self->host_->ShowStatus(files);
      return;
    }
    self->history_->TakeBack(*row.id, self->WhoActs(), "Undo of \"Delete Item\"",
                             [self, files](const QString& history, bool) {
                               if (self && self->host_)
                                 self->host_->ShowStatus(files + "; " + history);
                             });
  };
  if (journal_.workbookName != row.day) {
    // The page has gone on to another day's files: the row is not put into them.
    takeBack(tr("Undo: the result of %1 is not put back into the day's files (they are another "
                "day's now)")
                 .arg(row.time));
    return;
  }
  auto restored = std::make_shared<ResultsJournal>();
  auto back = std::make_shared<RowChange>();
  DeviceJob job;
  job.title = tr("Putting the result back...");
  job.prepare = [this] { journalShared_ = true; };
  job.work = [this, restored, back, row](const std::atomic<bool>&) {
    *restored = journal_;
    *back = RestoreResult(*restored, row.index, row.cells, messages_);
  };
  job.done = [this, restored, back, row, takeBack] {
    journalShared_ = false;
    journal_.list = std::move(restored->list);
    ShowResults();
    // Back in the files only when both were rewritten (what was not has been shown).
    takeBack(back->listChanged && !back->failure.failed()
                 ? tr("Undone: the result of %1 is back in the day's files").arg(row.time)
                 : tr("Undo: the result of %1 is not put back into the day's files").arg(row.time));
  };
  RunDeviceJob(session_, std::move(job));
}

void CDlg2::ReadStoredResults() {
  if (!found_ || !host_ || readOnly_) return;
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
    Instrument& instrument = session_.instrument();
    DeviceLockHold hold(instrument, instrument.messages());
    if (!hold) return;
    read->started = true;
    PageHost* host = host_;
    QObject* page = this;
    read->rows =
        ReadStoredRows(instrument, read->manufacturerName, &read->gaps, [&](int done, int total) {
          const int percent = done * 100 / total;
          QMetaObject::invokeMethod(
              page,
              [host, percent] {
                if (host) host->ShowOperationProgress(percent);
              },
              Qt::QueuedConnection);
          return !cancelled;
        });
    read->cancelled = cancelled;
    if (!read->cancelled && !read->rows.empty())
      measurement_page::KnowIdentity(instrument, read->identity, read->identityPort);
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
          host_->ShowStatus(
              tr("The results read are in the list only: the workbook was not written, and the "
                 "history does not record them"));
          return;
        }
        std::vector<history::Cells> rows;
        for (const ResultRow& row : read->rows) rows.push_back(row);
        history_->RecordStored(rows, read->identity);
      };
      RunDeviceJob(session_, std::move(write));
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
  RunDeviceJob(session_, std::move(job));
}

}  // namespace vantrel
