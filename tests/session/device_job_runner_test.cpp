// The device thread's runner: one job at a time, also while a done step waits in a nested
// event loop; nothing after a shutdown; cancelling; the operator's busy state.

#include "session/device_job_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "owner_loop.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

RunnerJob Job(std::string title, std::vector<std::string>& log) {
  RunnerJob job;
  job.title = title;
  job.prepare = [&log, title] { log.push_back(title + " prepare"); };
  job.work = [&log, title](const std::atomic<bool>&) {
    // The log is the owner's: the work only leaves a mark the done step reports.
    (void)log;
    (void)title;
  };
  job.done = [&log, title] { log.push_back(title + " done"); };
  return job;
}

// A done step that opens a message box runs a nested event loop; a job queued meanwhile (the
// timer's next poll) waits until that done step has returned, and every done step runs once.
TEST(DeviceJobRunner, AJobQueuedDuringANestedLoopInADoneStepWaitsItsTurn) {
  OwnerLoop loop;
  std::vector<std::string> log;
  DeviceJobRunner runner(loop.Poster(), {});
  bool nestedLoopRan = false;
  RunnerJob first = Job("first", log);
  first.done = [&] {
    log.push_back("first done begins");
    runner.Enqueue(Job("poll", log));
    // Busy and still the first job while its done step runs.
    EXPECT_TRUE(runner.Busy());
    ASSERT_NE(runner.Current(), nullptr);
    EXPECT_EQ(runner.Current()->title, "first");
    loop.RunPending();
    nestedLoopRan = true;
    log.push_back("first done ends");
  };
  runner.Enqueue(std::move(first));
  runner.Enqueue(Job("second", log));
  ASSERT_TRUE(loop.RunUntil([&] { return !runner.Busy(); }));
  EXPECT_TRUE(nestedLoopRan);
  EXPECT_EQ(log, (std::vector<std::string>{"first prepare", "first done begins", "first done ends",
                                           "second prepare", "second done", "poll prepare",
                                           "poll done"}));
}

// The owner shuts the runner down from a done step (the window closed while a box was open):
// that step ends, and nothing queued after it runs.
TEST(DeviceJobRunner, AShutdownInADoneStepRunsNothingAfterIt) {
  OwnerLoop loop;
  std::vector<std::string> log;
  DeviceJobRunner runner(loop.Poster(), {});
  RunnerJob first = Job("first", log);
  first.done = [&] {
    runner.Shutdown();
    log.push_back("first done");
  };
  runner.Enqueue(std::move(first));
  runner.Enqueue(Job("second", log));
  ASSERT_TRUE(loop.RunUntil([&] { return log.size() == 2; }));
  loop.RunPending();
  runner.Enqueue(Job("third", log));
  loop.RunPending();
  EXPECT_EQ(log, (std::vector<std::string>{"first prepare", "first done"}));
}

// A cancellable job's work sees the request; the operator's busy state starts with the
// first job with a title and ends with the last one, a background job leaves it alone.
TEST(DeviceJobRunner, CancelReachesTheWorkAndTheBusyStateFollowsTheOperatorsJobs) {
  OwnerLoop loop;
  std::vector<std::string> log;
  std::vector<bool> busy;
  std::vector<std::string> started;
  DeviceJobRunner runner(loop.Poster(),
                         {[&](bool on) { busy.push_back(on); },
                          [&](const RunnerJob& job) { started.push_back(job.title); }});
  runner.Enqueue(Job("", log));
  EXPECT_TRUE(runner.Busy());
  EXPECT_FALSE(runner.OperatorBusy());
  ASSERT_TRUE(loop.RunUntil([&] { return !runner.Busy(); }));
  EXPECT_TRUE(busy.empty());

  std::atomic<bool> working{false};
  bool sawCancel = false;
  RunnerJob reading = Job("reading", log);
  reading.cancellable = true;
  reading.work = [&](const std::atomic<bool>& cancelled) {
    working = true;
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!cancelled && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    sawCancel = cancelled;
  };
  runner.Enqueue(std::move(reading));
  runner.Enqueue(Job("after", log));
  EXPECT_TRUE(runner.OperatorBusy());
  ASSERT_TRUE(loop.RunUntil([&] { return working.load(); }));
  runner.Cancel();
  ASSERT_TRUE(loop.RunUntil([&] { return !runner.Busy(); }));
  EXPECT_TRUE(sawCancel);
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  EXPECT_EQ(started, (std::vector<std::string>{"reading", "after"}));
}

}  // namespace
}  // namespace vantrel
