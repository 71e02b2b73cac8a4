#pragma once
// How many times a port can have sent one request in a given time. A request goes out again
// after six waits of 20 ms without its answer, at most four times; so a transaction that
// took `elapsed` made at most one send per window it began. On an idle machine an answer
// within the first window means exactly one send; on a busy one the bound grows with the
// time the transaction really took, and a test that counts sends stays true either way.

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace vantrel::test {

inline constexpr std::chrono::milliseconds kSendWindow{120};
inline constexpr size_t kMostSends = 4;

inline size_t MostSends(std::chrono::steady_clock::duration elapsed) {
  const auto windows = static_cast<size_t>(elapsed / kSendWindow) + 1;
  return std::min(windows, kMostSends);
}

// Measures what `f` takes.
template <typename F>
std::chrono::steady_clock::duration Timed(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::steady_clock::now() - start;
}

}  // namespace vantrel::test
