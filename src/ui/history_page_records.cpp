/*
 * Writes to the history on behalf of the page: new results, withdrawals, amendments and
 * corrections, and looks up sample numbers. The work runs in jobs started on history_->jobs(),
 * which capture copies of what they need instead of reading the page's members. Most jobs end by
 * posting a queued call that checks a QPointer to the page, shows the outcome and reloads the
 * list. CheckSampleKind differs: it answers through a future and never touches the page from its
 * job. New results go through the recorder, which can queue them, while changes to stored results
 * open a HistoryStore directly.
 */
#include <QPointer>
#include <QPushButton>
#include <ctime>
#include <memory>

#include "history/history_format.h"
#include "history/history_store.h"
#include "history/recording.h"
#include "measure/measurement_page_state.h"
#include "quality/history_correction_log.h"
#include "quality/sample_id.h"
#include "report/history_protocol.h"
#include "ui/history_page.h"
#include "ui/widget_helpers.h"

namespace vantrel {

void HistoryPage::SendNow() {
  QPointer<HistoryPage> self(this);
  history::DatabaseRecorder* recorder = &history_->recorder();
  // Disabled before the job starts, so a second click cannot start another flush meanwhile.
  sendNow_->setEnabled(false);
  history_->jobs().Start([self, recorder] {
    size_t sent = 0;
    const Failure failure = recorder->FlushQueue(&sent);
    // Refreshed after the flush, so the waiting count is what the flush left behind: with 3 sent
    // and 2 left the text reads "3 results sent; 2 still waiting".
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

// Hands one result to the recorder and reports back on the page. An empty text means the history
// has the result; kQueued and kLost each give a text with the reason. The callback told may be
// empty, and is not called if the page is gone by then.
void HistoryPage::Record(history::HistoryEntry entry, bool refresh,
                         std::function<void(const QString&)> told) {
  QPointer<HistoryPage> self(this);
  history::DatabaseRecorder* recorder = &history_->recorder();
  history_->jobs().Start(
      [self, recorder, entry = std::move(entry), refresh, told = std::move(told)] {
        const history::RecordStatus status = recorder->RecordResult(entry);
        const history::HistoryState state = recorder->State();
        QString text;
        if (status.kind == history::RecordStatus::kQueued)
          text = tr("History not reached; the result waits: %1").arg(Q(status.failure.text));
        else if (status.kind == history::RecordStatus::kLost)
          text = tr("History not reached; the result is only in the daily files: %1")
                     .arg(Q(status.failure.text));
        if (!self) return;
        QMetaObject::invokeMethod(
            self,
            [self, text, refresh, told, state] {
              if (!self) return;
              self->ShowState(state);
              if (!text.isEmpty()) self->SetStatus(text);
              if (told) told(text.isEmpty() ? tr("the history has it") : text);
              // Comes last and only on request, so that a batch need not reload the list for each
              // of its results.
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
  // The PC time is stamped first because TakeTimeAsPcTime, used when the instrument has no clock
  // of its own, then works on the stamped entry.
  history::StampPcTimeNow(e);
  if (!instrumentClock) history::TakeTimeAsPcTime(e);
  e.correction = correction;
  e.sampleId = sample.sampleId;
  e.operatorName = sample.operatorName;
  e.note = sample.note;
  history::TakeIdentity(e, identity);
  Record(std::move(e), true, std::move(told));
}

// All rows share one PC time, taken before the loop, so a batch read together carries the same
// stamp. Only the last row asks for a reload: with 3 rows that is i = 2, as 2 + 1 == 3. No rows
// means no job and no reload.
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

// The common frame of withdrawing, taking back and amending. The change runs inside the job on a
// freshly opened store and returns the text to show; an exception from it or from opening the
// store puts its message into the %1 of failed instead. The callback told gets the text and
// whether the change went through, and the list is reloaded in both cases.
void HistoryPage::ChangeResult(std::function<QString(history::HistoryStore&)> change,
                               const QString& failed, Told told) {
  const history::DatabaseTarget target = target_;
  QPointer<HistoryPage> self(this);
  history_->jobs().Start(
      [self, target, change = std::move(change), failed, told = std::move(told)] {
        QString text;
        bool done = false;
        try {
          history::HistoryStore store(target);
          text = change(store);
          // Reached only if neither the store nor the change has thrown.
          done = true;
        } catch (const std::exception& e) {
          text = failed.arg(Q(e.what()));
        }
        QMetaObject::invokeMethod(
            self,
            [self, text, done, told] {
              if (!self) return;
              if (told) told(text, done);
              self->Search();
            },
            Qt::QueuedConnection);
      });
}

void HistoryPage::WithdrawDeleted(
    const history::Cells& cells, const std::string& who, const std::string& why,
    std::function<void(const QString&, std::optional<int64_t>)> told) {
  const history::HistoryEntry like = history::EntryFromCells(cells, history::Origin::kLive);
  // Shared by the two callbacks: the job writes the id, and the page's callback reads it
  // afterwards. It stays empty both when no result matched and when the change failed, so only the
  // text tells these apart.
  auto id = std::make_shared<std::optional<int64_t>>();
  ChangeResult(
      [like, who, why, id](history::HistoryStore& store) {
        *id = store.WithdrawLike(like, "", who, why);
        return *id ? tr("withdrawn in the history")
                   : tr("the history holds no such result (it may still be waiting): nothing "
                        "withdrawn there");
      },
      tr("not withdrawn in the history: %1"),
      [id, told = std::move(told)](const QString& text, bool) {
        if (told) told(text, *id);
      });
}

void HistoryPage::Withdraw(int64_t id, const std::string& who, const std::string& why, Told told) {
  ChangeResult(
      [id, who, why](history::HistoryStore& store) {
        store.Withdraw(id, "", who, why);
        return tr("withdrawn in the history");
      },
      tr("not withdrawn in the history: %1"), std::move(told));
}

void HistoryPage::TakeBack(int64_t id, const std::string& who, const std::string& why, Told told) {
  ChangeResult(
      [id, who, why](history::HistoryStore& store) {
        store.TakeBackWithdrawal(id, "", who, why);
        return tr("the withdrawal is taken back in the history");
      },
      tr("the withdrawal is not taken back in the history: %1"), std::move(told));
}

void HistoryPage::Amend(int64_t id, std::vector<history::HistoryStore::FieldChange> changes,
                        const std::string& who, const std::string& why, Told told) {
  ChangeResult(
      [id, changes = std::move(changes), who, why](history::HistoryStore& store) {
        // The message counts what the store returns as made, not the changes asked for.
        const auto made = store.Amend(id, changes, "", who, why);
        return tr("%n field(s) amended in the history", nullptr, static_cast<int>(made.size()));
      },
      tr("not amended in the history: %1"), std::move(told));
}

// Logging can fail in two ways, by a Failure returned from Append or by an exception, and both end
// in the same message. The corrections are reloaded either way.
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

// Collects the sample numbers of today's results and lets quality::SuggestSampleId choose from
// them. The callback must be callable, as it is not tested, and it is skipped if the page has
// gone.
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
      // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1. The first ten
      // characters are the date alone, and the same date at both ends limits the query to today.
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

// Asks whether the sample already holds results of another kind than the one about to be measured.
// A default SampleClash means nothing to warn of, and is also the answer when the history cannot
// be read. The job fulfils the promise itself, so the answer does not depend on the page's event
// loop.
std::shared_future<HistoryPage::SampleClash> HistoryPage::CheckSampleKind(
    const std::string& sampleId, const std::string& product, int mode) {
  // A std::promise cannot be copied; the shared pointer keeps the job copyable and the promise
  // alive until it is answered.
  auto answer = std::make_shared<std::promise<SampleClash>>();
  std::shared_future<SampleClash> future = answer->get_future().share();
  // Without a number or a catalogue there is nothing to compare, so the future is ready at once.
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
        // The number in dispute need not be from today, so it is added to the taken ones before a
        // new number is suggested.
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

}  // namespace vantrel
