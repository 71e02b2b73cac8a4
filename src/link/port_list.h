#pragma once
// Candidate ports for discovery: the USB serial devices present, in natural order of their
// kernel names, at most 32.

#include <string>
#include <vector>

namespace vantrel {

inline constexpr size_t kMaxCandidates = 32;

class PortLister {
 public:
  virtual ~PortLister() = default;
  virtual std::vector<std::string> ListVirtualPorts() = 0;
};

// libudev: tty devices whose ID_BUS is usb (ttyUSB*, ttyACM*).
class UdevPortLister : public PortLister {
 public:
  std::vector<std::string> ListVirtualPorts() override;
};

// A fixed list (tests, demo mode, --port).
class FixedPortLister : public PortLister {
 public:
  explicit FixedPortLister(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  std::vector<std::string> ListVirtualPorts() override;
  void SetPaths(std::vector<std::string> paths) { paths_ = std::move(paths); }

 private:
  std::vector<std::string> paths_;
};

// "ttyUSB2" < "ttyUSB10": digit runs compare by value.
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace vantrel
