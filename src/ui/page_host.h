#pragma once
// What a page needs of the main window: the instrument, the operator, the one way to run a
// device operation off the window's thread, and the data folder. The main window is the
// host; tests may stand in for it.

#include <QString>
#include <functional>
#include <string>

#include "ui/device_operations.h"

namespace vantrel {

class Instrument;
class Notifier;

class PageHost {
 public:
  virtual ~PageHost() = default;
  virtual Instrument& instrument() = 0;
  virtual Notifier& notifier() = 0;
  // Queues a device operation (see DeviceOperationRunner). The pages' device controls are
  // disabled from now until the last operator's operation has ended.
  virtual void RunDeviceOperation(DeviceJob job) = 0;
  virtual bool DeviceOperationRunning() const = 0;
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
  // Counts the connections since the start; a result is live only on the one it came on.
  virtual int ConnectionNumber() const = 0;
};

}  // namespace vantrel
