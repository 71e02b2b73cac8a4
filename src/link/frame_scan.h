#pragma once
// The receiver's frame scanner as a pure function: where in the gathered characters the next
// frame stands, without touching a port. The reader thread calls it after every burst.

#include <cstddef>
#include <string_view>

namespace vantrel {

enum class ScanStep {
  kNeedMore,  // nothing complete from `from` on: wait for the next burst (at: where it stopped)
  kInvalid,   // a complete frame at `at` fails its checksum: scan on from at + 1
  kFrame,     // an intact frame of `length` characters at `at`
};

struct ScanResult {
  ScanStep step = ScanStep::kNeedMore;
  size_t at = 0;
  size_t length = 0;
};

// Skips characters that are not a colon; at a colon it needs both length characters and then
// the whole 2 * LL + 5 characters. A length with a non-hex digit makes the frame longer than
// any accumulation, so the scan waits there until the accumulation is thrown away.
ScanResult ScanFrame(std::string_view text, size_t from);

}  // namespace vantrel
