// The session under a window, with a stand-in for the window's thread: discovery finds the
// simulated instrument on a thread of its own and tells the subscribers on the owner's thread,
// the device thread exchanges with the port taken over, and a shutdown while a job and a round
// run ends both without telling anyone afterwards.

#include "session/session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "device/discovery.h"
#include "owner_loop.h"
#include "session/job_queue.h"
#include "sim/simulated_instrument.h"
#include "stand_ins.h"

namespace vantrel {
namespace {

struct SessionUnderTest {
  sim::SimulatedInstrument device;
  test::RecordingPauser pauser;
  test::FixedClock clock;
  test::RecordingSink messages;
  OwnerLoop owner;
  std::unique_ptr<Session> session;
  std::thread::id ownerThread = std::this_thread::get_id();
  int rounds = 0;
  std::vector<bool> busy;
  std::vector<std::string> started;
  bool toldOffThread = false;

  explicit SessionUnderTest(const sim::SimOptions& options = {})
      : device(options),
        session(std::make_unique<Session>(pauser, clock, messages, owner.Poster())) {
    Session::Events events;
    events.discoveryRoundEnded = [this] {
      toldOffThread = toldOffThread || std::this_thread::get_id() != ownerThread;
      ++rounds;
    };
    events.operatorBusyChanged = [this](bool b) {
      toldOffThread = toldOffThread || std::this_thread::get_id() != ownerThread;
      busy.push_back(b);
    };
    events.jobStarted = [this](const RunnerJob& job) { started.push_back(job.title); };
    session->Subscribe(std::move(events));
  }

  // A discovery round over the simulated instrument, and its port taken over.
  bool Connect() {
    if (!session->discovery().StartRound({device.SlavePath()})) return false;
    if (!owner.RunUntil([&] { return rounds == 1; })) return false;
    std::string identification;
    std::unique_ptr<ComPort> port = session->discovery().TakeFound(&identification);
    if (!port || identification.rfind("H:", 0) != 0) return false;
    session->instrument().AdoptPort(std::move(port));
    return true;
  }
};

TEST(Session, FindsTheInstrumentAndRunsItsJobsOnTheDeviceThread) {
  SessionUnderTest s;
  ASSERT_TRUE(s.Connect());
  std::atomic<bool> answered{false};
  std::thread::id workThread, doneThread;
  bool done = false;
  RunnerJob job;
  job.title = "Reading";
  job.work = [&](const std::atomic<bool>&) {
    workThread = std::this_thread::get_id();
    std::lock_guard lock(s.session->instrument().deviceLock());
    answered = s.session->instrument().ProgramId().answered;
  };
  job.done = [&] {
    doneThread = std::this_thread::get_id();
    done = true;
  };
  s.session->runner().Enqueue(std::move(job));
  ASSERT_TRUE(s.owner.RunUntil([&] { return done && !s.busy.empty() && !s.busy.back(); }));
  EXPECT_TRUE(answered);
  EXPECT_NE(workThread, s.ownerThread);
  EXPECT_EQ(doneThread, s.ownerThread);
  EXPECT_EQ(s.busy, (std::vector<bool>{true, false}));
  EXPECT_EQ(s.started, (std::vector<std::string>{"Reading"}));
  EXPECT_FALSE(s.toldOffThread);
  EXPECT_FALSE(s.session->instrument().LastRequestUnanswered());
}

// A silent instrument: a job waits on its answer and a round on its candidate when the session
// shuts down; both end, no done step runs and nobody is told anything afterwards.
TEST(Session, AShutdownEndsTheJobAndTheRoundAndTellsNothingAfter) {
  SessionUnderTest s;
  ASSERT_TRUE(s.Connect());
  s.device.SetSilent(true);
  std::atomic<bool> working{false};
  bool done = false;
  RunnerJob job;
  job.title = "Waiting";
  job.work = [&](const std::atomic<bool>& cancelled) {
    working = true;
    for (int n = 0; n < 50 && !cancelled; ++n) (void)s.session->instrument().ProgramId();
  };
  job.done = [&] { done = true; };
  s.session->runner().Enqueue(std::move(job));
  ASSERT_TRUE(s.session->discovery().StartRound({s.device.SlavePath()}));
  ASSERT_TRUE(s.owner.RunUntil([&] { return working.load(); }));
  const size_t told = s.busy.size();
  const int rounds = s.rounds;
  s.session->Shutdown();
  EXPECT_TRUE(s.session->IsShutDown());
  EXPECT_FALSE(s.session->discovery().Busy());
  EXPECT_FALSE(s.session->instrument().HasOpenPort());
  s.owner.RunPending();
  EXPECT_FALSE(done);
  EXPECT_EQ(s.busy.size(), told);
  EXPECT_EQ(s.rounds, rounds);
  s.session.reset();
}

// The history's thread: jobs in the order given, one at a time on one thread; a bounded wait
// for its idleness; its end runs what is still queued.
TEST(JobQueue, RunsInOrderOnOneThreadAndFinishesWhatIsQueued) {
  std::mutex mutex;
  std::vector<int> order;
  std::set<std::thread::id> threads;
  std::promise<void> release;
  {
    JobQueue jobs;
    jobs.Start([held = release.get_future().share()] { held.wait(); });
    for (int n = 0; n < 20; ++n)
      jobs.Start([&, n] {
        std::lock_guard lock(mutex);
        order.push_back(n);
        threads.insert(std::this_thread::get_id());
      });
    EXPECT_FALSE(jobs.WaitIdle(20ms)) << "a job holds it";
    release.set_value();
    EXPECT_TRUE(jobs.WaitIdle(20s));
    for (int n = 20; n < 40; ++n)
      jobs.Start([&, n] {
        std::lock_guard lock(mutex);
        order.push_back(n);
      });
  }
  std::vector<int> expected(40);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

}  // namespace
}  // namespace vantrel
