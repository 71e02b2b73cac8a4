#pragma once
// The protocols the history keeps, under the History tab: number, sample, language, when and by
// whom each was made and its file, newest first; "Make again..." writes the chosen one again,
// the same file byte for byte. The history is read and the file written on the page's worker.

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "history/database_target.h"
#include "history/history_store.h"
#include "session/job_queue.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace vantrel::ui {

class KeptProtocolsView : public QWidget {
  Q_OBJECT
 public:
  // jobs: the history's, so that the database is used one job at a time.
  KeptProtocolsView(history::DatabaseTarget target, JobQueue& jobs, QWidget* parent = nullptr);

  // Reads the list again (on the job thread); the table follows.
  void Reload();
  // Makes the kept protocol of that row again into path (on the job thread); done hears what came
  // of it in words, on this thread.
  void MakeAgain(int row, const QString& path, std::function<void(bool, const QString&)> done);
  // Where "Make again..." suggests its file.
  void SetDataFolder(const QString& folder) { dataFolder_ = folder; }

  QTableWidget* table() const { return table_; }
  QPushButton* againButton() const { return again_; }
  const std::vector<history::KeptProtocol>& kept() const { return kept_; }

 signals:
  void reloaded();
  // A status text for the page.
  void status(const QString& text);

 private:
  void Show(std::vector<history::KeptProtocol> kept, const QString& error);
  void AgainClicked();

  history::DatabaseTarget target_;
  JobQueue& jobs_;
  QString dataFolder_;
  std::vector<history::KeptProtocol> kept_;
  QTableWidget* table_;
  QLabel* caption_;
  QPushButton* again_;
};

}  // namespace vantrel::ui
