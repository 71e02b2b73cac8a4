#include "ui/device_operations.h"

#include <QMetaObject>

namespace vantrel {

DeviceOperationRunner::DeviceOperationRunner(QObject* parent) : QObject(parent) {
  thread_ = std::thread([this] { Loop(); });
}

DeviceOperationRunner::~DeviceOperationRunner() { Shutdown(); }

bool DeviceOperationRunner::OperatorBusy() const {
  if (running_ && !current_.title.isEmpty()) return true;
  for (const DeviceJob& j : queue_)
    if (!j.title.isEmpty()) return true;
  return false;
}

void DeviceOperationRunner::Enqueue(DeviceJob job) {
  if (shutDown_) return;
  queue_.push_back(std::move(job));
  if (!running_) StartNext();
  const bool busy = OperatorBusy();
  if (busy != operatorBusy_) emit OperatorBusyChanged(operatorBusy_ = busy);
}

void DeviceOperationRunner::Cancel() {
  if (running_ && current_.cancellable) cancelled_ = true;
}

void DeviceOperationRunner::StartNext() {
  if (shutDown_ || queue_.empty()) return;
  current_ = std::move(queue_.front());
  queue_.pop_front();
  running_ = true;
  cancelled_ = false;
  if (current_.prepare) current_.prepare();
  if (!current_.title.isEmpty()) emit Started(current_.title, current_.cancellable);
  std::lock_guard lock(mutex_);
  work_ = current_.work ? current_.work : [](const std::atomic<bool>&) {};
  wake_.notify_all();
}

void DeviceOperationRunner::Finished() {
  if (shutDown_) return;
  running_ = false;
  DeviceJob finished = std::move(current_);
  current_ = DeviceJob();
  if (finished.done) finished.done();
  StartNext();
  const bool busy = OperatorBusy();
  if (busy != operatorBusy_) emit OperatorBusyChanged(operatorBusy_ = busy);
}

void DeviceOperationRunner::Loop() {
  for (;;) {
    std::function<void(const std::atomic<bool>&)> work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || work_; });
      if (stop_ && !work_) return;
      work = std::move(work_);
      work_ = nullptr;
    }
    work(cancelled_);
    QMetaObject::invokeMethod(
        this, [this] { Finished(); }, Qt::QueuedConnection);
  }
}

void DeviceOperationRunner::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  queue_.clear();
  cancelled_ = true;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    wake_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

}  // namespace vantrel
