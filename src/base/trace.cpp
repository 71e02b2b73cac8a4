/*
 * Writes diagnostics to stderr behind a switch held in one atomic, which is read from the
 * environment on first use.
 */
#include "base/trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace vantrel {
namespace {
std::atomic<int> traceState{-1};  // -1: not decided yet
}

bool TraceEnabled() {
  int s = traceState.load(std::memory_order_relaxed);
  if (s < 0) {
    const char* env = std::getenv("VANTREL_TRACE");
    // Only the first character is looked at, so "01" means off too.
    s = (env && *env && *env != '0') ? 1 : 0;
    traceState.store(s, std::memory_order_relaxed);
  }
  return s == 1;
}

// Called before the first check, this keeps the environment from being read.
void EnableTrace(bool on) { traceState.store(on ? 1 : 0, std::memory_order_relaxed); }

void Trace(const char* format, ...) {
  if (!TraceEnabled()) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

}  // namespace vantrel
