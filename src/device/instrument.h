#pragma once
// Instrument: the program's side of one attached instrument. It owns the current port
// object, the device lock, the connection flags and the identified device type, and offers
// the command operations every page uses. The desktop program's main window owns one.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/messages.h"
#include "device/device_lock.h"
#include "device/reply.h"
#include "device/time_source.h"
#include "link/com_port.h"

namespace vantrel {

inline constexpr int kTypeInstrument = 2;  // the instrument this program serves
inline constexpr int kTypeSibling = 1;     // answers "H:lumbex"
inline constexpr int kTypeUnknown = -1;
inline constexpr int kNoReply = 255;  // byte-valued queries without an answer
inline constexpr auto kDeviceLockWait = std::chrono::milliseconds(2000);
inline constexpr char kNoAnswerText[] = "No answer from device";
inline constexpr char kNoAnswerTitle[] = "Warning";

// Identification word -> device type; no answer is not handled here.
int DeviceTypeOf(std::string_view answer);

// Identifies whatever answers on port: ":020001", a 500 ms pause whatever the outcome, the trace,
// then the type. answered tells whether the request got a reply; text is its answer (raw
// CP1251 bytes, "H:Rivelgon FX-20 SN 04173").
struct Identification {
  bool answered = false;
  int type = kTypeUnknown;
  std::string text;
};
Identification IdentifyOn(ComPort& port, Pauser& pauser);

// Opens the port at path and shows what opening noticed (PortNotice) through messages.
std::unique_ptr<ComPort> OpenComPort(const std::string& path, MessageSink& messages);

class Instrument {
 public:
  Instrument(Pauser& pauser, LocalClock& clock, MessageSink& messages);
  ~Instrument();
  Instrument(const Instrument&) = delete;
  Instrument& operator=(const Instrument&) = delete;

  // Port object. OpenPort replaces the current one (ending its reader) and tells whether the
  // new one is open; it stays the current one even when not. AdoptPort takes a port opened
  // elsewhere (discovery on a worker thread). Both swap under the device lock.
  bool OpenPort(const std::string& path);
  void AdoptPort(std::unique_ptr<ComPort> port);
  void DropPort();
  bool HasOpenPort() const;
  std::string PortPath() const;
  // Why the current port is not open (none when it is, or when there is none).
  Failure PortOpenFailure() const;

  // One exchange through the current port: the reply that answers request, unanswered at
  // once when there is no port.
  Reply Exchange(std::string_view request);
  // Whether the last request sent on the current port went unanswered (a new port starts
  // answered). Safe to read on any thread while the device thread exchanges.
  bool LastRequestUnanswered() const { return unanswered_.load(std::memory_order_relaxed); }

  // Command operations returning their reply. None takes the device lock itself.
  Reply InfoString(int index);      // ":0200" NN; text: the string's raw CP1251 bytes
  Reply Measure();                  // ":0104"; 0x84 (refused) = no new result; unanswered clears
                                    // the connected flag
  Reply SelectMode(int mode);       // ":0205" MM
  Reply RowOf(int table, int row);  // ":0303" TT RR; text: the row's hex text
  Reply StoreRow(int table, int row, std::string_view rowText);  // ":" LL "03" TT RR row
  Reply StoreRowValues(int table, int row, uint32_t a, uint32_t b, uint32_t c);  // ":0F03"...
  Reply ProgramId();  // ":020000"; text: the program id (raw CP1251 bytes)
  Reply Switch();     // ":0102"
  Reply ClockOf();    // ":0110"; text: the 14 clock digits

  // The device type, telling whether it was answered; an unanswered identification keeps the
  // stored type.
  Identification Identify();

  int deviceType() const { return deviceType_; }
  void setDeviceType(int type) { deviceType_ = type; }
  bool connected() const { return connected_; }
  void setConnected(bool on) { connected_ = on; }
  bool pollingSuspended() const { return pollingSuspended_; }
  void setPollingSuspended(bool on) { pollingSuspended_ = on; }

  // The device lock: recursive, taken with a 2000 ms limit by page operations.
  DeviceLock& deviceLock() { return deviceLock_; }

  Pauser& pauser() { return pauser_; }
  LocalClock& clock() { return clock_; }
  MessageSink& messages() { return messages_; }

 private:
  Pauser& pauser_;
  LocalClock& clock_;
  MessageSink& messages_;
  DeviceLock deviceLock_;
  std::unique_ptr<ComPort> port_;
  // Set by every exchange on the thread that sends (under the device lock), read by any.
  std::atomic<bool> unanswered_{false};
  int deviceType_ = kTypeUnknown;
  bool connected_ = false;
  bool pollingSuspended_ = false;
};

// Holds the device lock for a page operation. When it cannot be had within 2000 ms it shows
// "No answer from device" titled "Warning" and holds nothing.
class DeviceLockHold {
 public:
  DeviceLockHold(Instrument& instrument, MessageSink& messages);
  ~DeviceLockHold();
  DeviceLockHold(const DeviceLockHold&) = delete;
  DeviceLockHold& operator=(const DeviceLockHold&) = delete;
  explicit operator bool() const { return held_; }

 private:
  Instrument& instrument_;
  bool held_;
};

// What an operation returns when the device lock was not had: kLock, with the text
// DeviceLockHold showed.
Failure DeviceLockFailure();

// Boot-loader tests on a program id.
bool ShowsBootLoader5(std::string_view id);      // first five characters "S:obo"
bool ShowsBootLoader7(std::string_view id);      // first seven characters "S:oboot"
bool ShowsBootLoaderWhole(std::string_view id);  // exactly "S:oboot"

}  // namespace vantrel
