/*
 * Writes operator messages to stderr through one shared sink, which is created on first use.
 */
#include "base/messages.h"

#include <cstdio>

namespace vantrel {

void StderrMessageSink::ShowMessage(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

MessageSink& DefaultMessageSink() {
  static StderrMessageSink sink;
  return sink;
}

}  // namespace vantrel
