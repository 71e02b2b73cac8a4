#pragma once
// Messages meant for the operator (message boxes in the desktop program).
// The core reports through this interface; the default writes to stderr.

#include <string>

namespace vantrel {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
};

class StderrMessageSink : public MessageSink {
 public:
  void ShowMessage(const std::string& title, const std::string& text) override;
};

// The process-wide default used when no sink is given.
MessageSink& DefaultMessageSink();

}  // namespace vantrel
