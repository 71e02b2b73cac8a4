/*
 * Hands the window's device jobs to the session's runner and turns the session's events into Qt
 * signals. A DeviceJob is copied field by field into a RunnerJob and queued; the signals later
 * report its start and the change of the busy state.
 */
#include "ui/device_operations.h"

#include <QMetaObject>
#include <QPointer>

namespace vantrel {

DeviceJobRunner::Post PostThrough(QObject* owner) {
  return [owner](std::function<void()> step) {
    // Queued on the owner's thread; dropped when the owner is gone by then.
    QMetaObject::invokeMethod(owner, std::move(step), Qt::QueuedConnection);
  };
}

DeviceOperationRunner::DeviceOperationRunner(Session& session, QObject* parent)
    : QObject(parent), session_(session), runner_(session.runner()) {
  Session::Events events;
  events.operatorBusyChanged = [this](bool busy) { emit OperatorBusyChanged(busy); };
  events.jobStarted = [this](const RunnerJob& job) {
    emit Started(QString::fromStdString(job.title), job.cancellable);
  };
  session.Subscribe(std::move(events));
}

void RunDeviceJob(Session& session, DeviceJob job) {
  RunnerJob run;
  // An empty title must stay empty here, because it marks the timer's poll.
  run.title = job.title.toStdString();
  run.cancellable = job.cancellable;
  run.waitOnClose = job.waitOnClose;
  run.prepare = std::move(job.prepare);
  run.work = std::move(job.work);
  run.done = std::move(job.done);
  session.runner().Enqueue(std::move(run));
}

void DeviceOperationRunner::Enqueue(DeviceJob job) { RunDeviceJob(session_, std::move(job)); }

}  // namespace vantrel
