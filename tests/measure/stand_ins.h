#pragma once
// Stand-ins for the instrument's clock, pauses and operator messages.

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "device/instrument.h"

namespace vantrel::test {

class FixedClock : public LocalClock {
 public:
  std::tm Now() override { return {}; }
};

class NoPauser : public Pauser {
 public:
  void Pause(std::chrono::milliseconds) override {}
};

class RecordedMessages : public MessageSink {
 public:
  void ShowMessage(const std::string& title, const std::string& text) override {
    shown.push_back(title + ": " + text);
  }
  std::vector<std::string> shown;
};

// An Instrument with stand-ins and no port until one is opened.
struct TestInstrument {
  FixedClock clock;
  NoPauser pauser;
  RecordedMessages messages;
  Instrument instrument{pauser, clock, messages};
};

}  // namespace vantrel::test
