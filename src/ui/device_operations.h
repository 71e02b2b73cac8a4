#pragma once
// The window's device operations: the session's DeviceJobRunner with the window's thread as
// its owner (its steps come back through this object's queued calls, which end with it) and
// the jobs' titles in the window's words.

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

#include "session/device_job_runner.h"

namespace vantrel {

struct DeviceJob {
  // What the status line says while it runs; empty for the timer's poll, which shows nothing
  // and leaves the controls alone.
  QString title;
  bool cancellable = false;
  // Closing the window waits for it (a restore half-written leaves the instrument's tables
  // mixed).
  bool waitOnClose = false;
  std::function<void()> prepare;
  std::function<void(const std::atomic<bool>& cancelled)> work;
  std::function<void()> done;
};

class DeviceOperationRunner : public QObject {
  Q_OBJECT
 public:
  explicit DeviceOperationRunner(QObject* parent = nullptr);
  ~DeviceOperationRunner() override;

  void Enqueue(DeviceJob job);
  // A job runs (its work or its done step) or waits.
  bool Busy() const { return runner_.Busy(); }
  // An operator's job (one with a title) runs or waits.
  bool OperatorBusy() const { return runner_.OperatorBusy(); }
  const RunnerJob* Current() const { return runner_.Current(); }
  // Asks the running job to stop after its current exchange (when it can be cancelled).
  void Cancel() { runner_.Cancel(); }
  // Lets the running job end, drops the waiting ones and ends the thread. No done step runs
  // afterwards. Idempotent.
  void Shutdown() { runner_.Shutdown(); }

 signals:
  // An operator's job started or the last one ended.
  void OperatorBusyChanged(bool busy);
  void Started(const QString& title, bool cancellable);

 private:
  DeviceJobRunner runner_;
};

}  // namespace vantrel
