#pragma once
// What a page needs of the main window itself: the operator (message boxes and questions),
// the status line and the data folder. The instrument, its jobs and its connections the pages
// have from the session (src/session), which they hold and subscribe to. The main window is
// the host; tests may stand in for it.

#include <QString>
#include <functional>
#include <string>

namespace vantrel {

class Notifier;

class PageHost {
 public:
  virtual ~PageHost() = default;
  virtual Notifier& notifier() = 0;
  // Progress of the running operation in the window's status line, 0-100.
  virtual void ShowOperationProgress(int percent) = 0;
  // What the status line says of the running operation, until it ends; empty: its own title
  // again.
  virtual void ShowOperationTitle(const QString& title) = 0;
  // A short note in the window's status line (what the last action did), until the next.
  virtual void ShowStatus(const QString& text) = 0;
  // The same note with an "Undo" button beside it for kUndoSeconds; undo runs (once) when it
  // is pressed. The next note takes the button away. Without a button of its own, the note.
  static constexpr int kUndoSeconds = 10;
  virtual void ShowStatusWithUndo(const QString& text, const std::function<void()>& /*undo*/) {
    ShowStatus(text);
  }
  // Folder of the day's workbook, the journal, the list files and the table backup.
  virtual std::string DataFolder() const = 0;
};

}  // namespace vantrel
