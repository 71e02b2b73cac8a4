// One Transact round trip over a pseudo-terminal against a peer that answers at once:
// the host's own cost per transaction, without the line time of a real port.
#include <benchmark/benchmark.h>

#include "link/com_port.h"
#include "link/frame.h"
#include "pty_peer.h"

namespace {

void BM_TransactRoundTrip(benchmark::State& state) {
  std::string reply = ":3804";  // 113 characters on the wire
  for (int i = 0; i < 0x37; ++i) vantrel::AppendHexByte(reply, static_cast<uint8_t>(i));
  const std::string frame = vantrel::AppendChecksum(reply);
  vantrel::test::PtyPeer peer(
      [&frame](const std::string&, vantrel::test::PtyPeer& p) { p.Send(frame); });
  vantrel::ComPort port(peer.SlavePath());
  for (auto _ : state) {
    if (!port.Transact(":0104").answered) state.SkipWithError("no reply");
  }
}
BENCHMARK(BM_TransactRoundTrip)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
