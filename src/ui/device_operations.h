#pragma once
// Runs the window's device operations on one thread of their own, one after another, so the
// window's thread never waits on the instrument. A job has three steps: prepare on the
// window's thread (take copies of what the work needs), work on the device thread (the
// exchanges, under the device lock the core operations take), done on the window's thread
// (show the outcome). The next job is prepared only after the previous one's done step, so a
// job always starts from what the window shows.

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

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
  // A job runs or waits.
  bool Busy() const { return running_ || !queue_.empty(); }
  // An operator's job (one with a title) runs or waits.
  bool OperatorBusy() const;
  const DeviceJob* Current() const { return running_ ? &current_ : nullptr; }
  // Asks the running job to stop after its current exchange (when it can be cancelled).
  void Cancel();
  // Lets the running job end, drops the waiting ones and ends the thread. No done step runs
  // afterwards. Idempotent.
  void Shutdown();

 signals:
  // An operator's job started or the last one ended.
  void OperatorBusyChanged(bool busy);
  void Started(const QString& title, bool cancellable);

 private:
  void StartNext();
  void Finished();
  void Loop();

  std::deque<DeviceJob> queue_;
  DeviceJob current_;
  bool running_ = false;
  bool shutDown_ = false;
  bool operatorBusy_ = false;
  std::atomic<bool> cancelled_{false};

  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void(const std::atomic<bool>&)> work_;  // handed to the thread
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace vantrel
