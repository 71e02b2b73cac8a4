#include "link/port_list.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vantrel {
namespace {

// A fixed list that counts how often it is looked up.
class CountingLister : public FixedPortLister {
 public:
  using FixedPortLister::FixedPortLister;
  std::vector<std::string> ListVirtualPorts() override {
    ++scans;
    return FixedPortLister::ListVirtualPorts();
  }
  int scans = 0;
};

// Events from an eventfd: Signal() makes one wait.
class EventFdEvents : public DeviceEvents {
 public:
  EventFdEvents() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~EventFdEvents() override { ::close(fd_); }
  EventFdEvents(const EventFdEvents&) = delete;
  EventFdEvents& operator=(const EventFdEvents&) = delete;
  int Descriptor() const override { return fd_; }
  bool Drain() override {
    uint64_t n = 0;
    return ::read(fd_, &n, sizeof n) == static_cast<ssize_t>(sizeof n) && n > 0;
  }
  void Signal() const {
    const uint64_t one = 1;
    ASSERT_EQ(::write(fd_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  }

 private:
  int fd_;
};

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

// The list is looked up at the start and after each event, never at a listing: a window
// searching every 250 ms costs no device enumeration while nothing is plugged in or out.
TEST(WatchedPortLister, LooksUpAtTheStartAndOnEachChangeOnly) {
  auto scanner = std::make_unique<CountingLister>(std::vector<std::string>{"/dev/ttyUSB0"});
  auto events = std::make_unique<EventFdEvents>();
  CountingLister& lister = *scanner;
  EventFdEvents& source = *events;
  WatchedPortLister watched(std::move(scanner), std::move(events));
  EXPECT_EQ(lister.scans, 1);
  EXPECT_EQ(watched.ChangeDescriptor(), source.Descriptor());
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(watched.ListVirtualPorts(), (std::vector<std::string>{"/dev/ttyUSB0"}));
  EXPECT_EQ(lister.scans, 1);

  EXPECT_FALSE(watched.TakeChanges()) << "no event: nothing to look up";
  EXPECT_EQ(lister.scans, 1);

  lister.SetPaths({"/dev/ttyACM0", "/dev/ttyUSB0"});  // a device came
  source.Signal();
  source.Signal();
  ASSERT_TRUE(Readable(watched.ChangeDescriptor()));
  EXPECT_TRUE(watched.TakeChanges());
  EXPECT_FALSE(Readable(watched.ChangeDescriptor())) << "every waiting event is taken";
  EXPECT_EQ(lister.scans, 2);
  EXPECT_EQ(watched.ListVirtualPorts(), (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB0"}));

  source.Signal();  // an event of another tty: the list stays
  EXPECT_FALSE(watched.TakeChanges());
  EXPECT_EQ(lister.scans, 3);

  lister.SetPaths({});  // both went
  source.Signal();
  EXPECT_TRUE(watched.TakeChanges());
  EXPECT_EQ(watched.ListVirtualPorts(), std::vector<std::string>{});
}

// The system's watch, where this machine has one: its descriptor can be polled and taking
// its events never blocks.
TEST(WatchedPortLister, TheSystemWatchNeverBlocks) {
  const std::unique_ptr<PortLister> lister = SystemPortLister();
  ASSERT_NE(lister, nullptr);
  if (lister->ChangeDescriptor() < 0) GTEST_SKIP() << "no udev monitor here";
  static_cast<void>(lister->TakeChanges());
  static_cast<void>(lister->TakeChanges());
  EXPECT_LE(lister->ListVirtualPorts().size(), kMaxCandidates);
}

}  // namespace
}  // namespace vantrel
