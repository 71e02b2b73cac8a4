#pragma once
// Session: what a window works with, knowing no toolkit. It owns the Instrument (port, device
// lock, connection flags), the device thread on which the window's device operations run one
// after another (DeviceJobRunner), and discovery on a thread of its own (DiscoveryWorker).
// The window and its pages hold a reference to it and subscribe to what it reports: the
// operator's jobs, the discovery rounds and the connections (found, then lost).
//
// Every member is called on the owner's thread (a window's). What the other threads report
// comes back to it through the post function the owner gives: a Qt owner posts through its
// own object, whose end drops what is still pending.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "device/discovery.h"
#include "device/instrument.h"
#include "device/time_source.h"
#include "session/device_job_runner.h"
#include "session/discovery_worker.h"
#include "session/history_session.h"

namespace vantrel {

class Session {
 public:
  using Post = DeviceJobRunner::Post;
  // What a subscriber hears, on the owner's thread, in the order the subscribers subscribed.
  // Each may be empty.
  struct Events {
    // An operator's job (one with a title) started waiting or running, or the last one ended.
    std::function<void(bool busy)> operatorBusyChanged;
    // An operator's job started running.
    std::function<void(const RunnerJob& job)> jobStarted;
    // A discovery round has ended, found or not (DiscoveryWorker::TakeFound, Problems).
    std::function<void()> discoveryRoundEnded;
    // A found port became the instrument's (Connect), in this order: the new connection, the
    // port's path, then what the connection needs first (reading the instrument's tables).
    std::function<void(int connection)> connected;
    std::function<void(const std::string& port)> portTaken;
    std::function<void()> afterConnect;
    // The connection has ended (TellLost).
    std::function<void()> lost;
  };

  // messages takes what the instrument's operations report (from any thread); post runs a
  // function on the owner's thread, later.
  Session(Pauser& pauser, LocalClock& clock, MessageSink& messages, Post post);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Adds a subscriber; it hears every event from now on until the session shuts down.
  void Subscribe(Events events);

  Instrument& instrument() { return instrument_; }
  DeviceJobRunner& runner() { return runner_; }
  DiscoveryWorker& discovery() { return discovery_; }
  // Takes a port that discovery found as the instrument's (the caller holds the device lock):
  // a new connection, told to the subscribers.
  void Connect(std::unique_ptr<ComPort> port);
  // Counts the connections since the start (0 before the first): a result is live only on the
  // one it came on.
  int connection() const { return connection_; }
  // The owner has seen the instrument go (its port gone or silent): the subscribers hear it.
  void TellLost();
  // The results history the window records into, from now on (once).
  void OpenHistory(history::DatabaseTarget target);
  // Null until OpenHistory. It outlives Shutdown: its queued jobs run when the session ends.
  HistorySession* history() { return history_.get(); }

  // Ends what runs: the running job's work (cancelled when it can be), the waiting jobs (not
  // run), the discovery round (after its current exchange), then the port. Nothing is
  // reported afterwards. Idempotent.
  void Shutdown();
  bool IsShutDown() const { return shutDown_; }

 private:
  void Tell(const std::function<void(const Events&)>& what) const;

  // What accepting a found port reports, told to the subscribers.
  class ConnectionListener : public DiscoveryListener {
   public:
    explicit ConnectionListener(Session& session) : session_(session) {}
    void DeviceConnected() override;
    void ShowPortCaption(const std::string& path) override;
    void AfterConnect() override;

   private:
    Session& session_;
  };

  Post post_;
  // The owner's thread only: the subscribers and whether the session has ended.
  std::vector<Events> subscribers_;
  bool shutDown_ = false;
  int connection_ = 0;
  Instrument instrument_;
  DeviceJobRunner runner_;
  DiscoveryWorker discovery_;
  std::unique_ptr<HistorySession> history_;
};

}  // namespace vantrel
