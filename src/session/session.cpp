/*
 * Joins the instrument, the device job runner, the discovery worker and the history into one
 * session and passes their events to subscribers. Each source reports through Tell, which calls
 * every subscriber's matching handler if it is set. Shutdown silences Tell first and then ends the
 * parts in order.
 */
#include "session/session.h"

#include <utility>

namespace vantrel {

Session::Session(Pauser& pauser, LocalClock& clock, MessageSink& messages, Post post)
    : post_(std::move(post)),
      instrument_(pauser, clock, messages),
      runner_(post_, {[this](bool busy) {
                        Tell([busy](const Events& e) {
                          if (e.operatorBusyChanged) e.operatorBusyChanged(busy);
                        });
                      },
                      [this](const RunnerJob& job) {
                        Tell([&job](const Events& e) {
                          if (e.jobStarted) e.jobStarted(job);
                        });
                      }}),
      // Called on the discovery thread: the round's end is told on the owner's.
      discovery_(nullptr, [this] {
        // The subscribers are told on the owner's thread, where the list can be read without a
        // lock.
        post_([this] {
          Tell([](const Events& e) {
            if (e.discoveryRoundEnded) e.discoveryRoundEnded();
          });
        });
      }) {}

Session::~Session() { Shutdown(); }

void Session::Subscribe(Events events) {
  if (!shutDown_) subscribers_.push_back(std::move(events));
}

void Session::Tell(const std::function<void(const Events&)>& what) const {
  if (shutDown_) return;
  // A subscriber may subscribe another while it is told: the list is walked by index.
  for (size_t i = 0; i < subscribers_.size(); ++i) {
    const Events events = subscribers_[i];  // a copy: the list may grow meanwhile
    what(events);
  }
}

void Session::Connect(std::unique_ptr<ComPort> port) {
  if (shutDown_) return;
  // Counted before the port is offered, so the connected event already carries the new number.
  ++connection_;
  ConnectionListener listener(*this);
  AcceptInstrumentPort(instrument_, std::move(port), listener);
}

void Session::TellLost() {
  Tell([](const Events& e) {
    if (e.lost) e.lost();
  });
}

void Session::ConnectionListener::DeviceConnected() {
  const int connection = session_.connection_;
  session_.Tell([connection](const Events& e) {
    if (e.connected) e.connected(connection);
  });
}

void Session::ConnectionListener::ShowPortCaption(const std::string& path) {
  session_.Tell([&path](const Events& e) {
    if (e.portTaken) e.portTaken(path);
  });
}

void Session::ConnectionListener::AfterConnect() {
  session_.Tell([](const Events& e) {
    if (e.afterConnect) e.afterConnect();
  });
}

void Session::OpenHistory(history::DatabaseTarget target) {
  // The first target stays for the session; later calls change nothing.
  if (!history_) history_ = std::make_unique<HistorySession>(std::move(target));
}

void Session::Shutdown() {
  if (shutDown_) return;
  // Set first, so that nothing is told to subscribers while the parts end.
  shutDown_ = true;
  runner_.Shutdown();
  discovery_.Stop();
  // Dropped last, when the runner's and the discovery's threads have ended and no device job can
  // still be using the port.
  instrument_.DropPort();
}

}  // namespace vantrel
