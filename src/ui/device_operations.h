#pragma once
// The window's device operations: the session's DeviceJobRunner seen from the window's
// thread, with the jobs' titles in the window's words and what the runner reports as signals.

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

#include "session/device_job_runner.h"
#include "session/session.h"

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

// Queues a device job on the session's device thread (see DeviceJobRunner): what the pages'
// controls do with the instrument.
void RunDeviceJob(Session& session, DeviceJob job);

// How steps of the other threads reach an object's thread: its queued calls, which are
// dropped when it is gone by then.
DeviceJobRunner::Post PostThrough(QObject* owner);

class DeviceOperationRunner : public QObject {
  Q_OBJECT
 public:
  // Subscribes to the session, which outlives what it tells this object.
  explicit DeviceOperationRunner(Session& session, QObject* parent = nullptr);
  ~DeviceOperationRunner() override = default;

  void Enqueue(DeviceJob job);
  // A job runs (its work or its done step) or waits.
  bool Busy() const { return runner_.Busy(); }
  // An operator's job (one with a title) runs or waits.
  bool OperatorBusy() const { return runner_.OperatorBusy(); }
  const RunnerJob* Current() const { return runner_.Current(); }
  // Asks the running job to stop after its current exchange (when it can be cancelled).
  void Cancel() { runner_.Cancel(); }

 signals:
  // An operator's job started or the last one ended.
  void OperatorBusyChanged(bool busy);
  void Started(const QString& title, bool cancellable);

 private:
  Session& session_;
  DeviceJobRunner& runner_;
};

}  // namespace vantrel
