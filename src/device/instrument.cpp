/*
 * Turns the program's commands into hex text requests, sends them over the current port and keeps
 * what the answers say about the link. Command operations go through Exchange, which records
 * whether the port answered; Identify uses IdentifyOn directly and records that itself. Replacing
 * or dropping the port takes the device lock, whereas commands leave locking to their caller, who
 * can thus hold it over a whole sequence.
 */
#include "device/instrument.h"

#include <cstdio>
#include <cstring>

#include "base/trace.h"
#include "device/text_codec.h"
#include "link/frame.h"

namespace vantrel {

using namespace std::chrono_literals;

namespace {
// Appends each byte as two hex digits: ":0205" with {5} becomes ":020505".
std::string RequestWith(std::string_view prefix, std::initializer_list<uint8_t> bytes) {
  std::string r(prefix);
  AppendHex(r, std::span<const uint8_t>(bytes.begin(), bytes.size()));
  return r;
}
}  // namespace

int DeviceTypeOf(std::string_view t) {
  auto at = [&](size_t pos, std::string_view word) {
    // The size test keeps substr from throwing on an answer shorter than pos.
    return t.size() >= pos && t.substr(pos).starts_with(word);
  };
  // The looser forms accept an answer whose first characters are damaged: with "ivelgon" at
  // position 3, the three before it may be anything.
  if (at(0, "H:Rivelgon") || at(1, ":Rivelgon") || at(3, "ivelgon") || at(0, "H:ZUR"))
    return kTypeInstrument;
  if (at(0, "H:lumbex")) return kTypeSibling;
  return kTypeUnknown;
}

// The port is returned even when it did not open, so callers must ask IsOpen.
std::unique_ptr<ComPort> OpenComPort(const std::string& path, MessageSink& messages) {
  auto port = std::make_unique<ComPort>(path);
  for (const PortNotice& notice : port->Notices()) messages.ShowMessage(notice.title, notice.text);
  return port;
}

Identification IdentifyOn(ComPort& port, Pauser& pauser) {
  const Reply reply = Reply::Of(port.Transact(":020001"));
  pauser.Pause(500ms);
  const std::string& text = reply.text;
  Trace("Was received from dev. ->%s", text.c_str());
  if (!reply.answered) return {false, kTypeUnknown, {}};
  return {true, DeviceTypeOf(text), text};
}

bool ShowsBootLoader5(std::string_view id) { return id.starts_with("S:obo"); }
bool ShowsBootLoader7(std::string_view id) { return id.starts_with("S:oboot"); }
bool ShowsBootLoaderWhole(std::string_view id) { return id == "S:oboot"; }

Instrument::Instrument(Pauser& pauser, LocalClock& clock, MessageSink& messages)
    : pauser_(pauser), clock_(clock), messages_(messages) {}

Instrument::~Instrument() {
  // Waits for an operation on another thread that holds the lock, so the port is not destroyed
  // under it.
  std::lock_guard lock(deviceLock_);
  port_.reset();
}

bool Instrument::OpenPort(const std::string& path) {
  std::lock_guard lock(deviceLock_);
  port_.reset();  // the old reader ends and its device closes before the new one opens
  port_ = OpenComPort(path, messages_);
  unanswered_ = false;
  return port_->IsOpen();
}

void Instrument::AdoptPort(std::unique_ptr<ComPort> port) {
  std::lock_guard lock(deviceLock_);
  port_ = std::move(port);
  unanswered_ = false;
}

void Instrument::DropPort() {
  std::lock_guard lock(deviceLock_);
  port_.reset();
}

bool Instrument::HasOpenPort() const { return port_ && port_->IsOpen(); }

std::string Instrument::PortPath() const { return port_ ? port_->Path() : std::string(); }

Failure Instrument::PortOpenFailure() const { return port_ ? port_->OpenFailure() : Failure{}; }

Reply Instrument::Exchange(std::string_view request) {
  Reply reply;
  if (port_) reply = Reply::Of(port_->Transact(request));
  // With no port nothing was sent, so the flag keeps its earlier value although the reply is
  // unanswered.
  if (port_) unanswered_ = !reply.answered;
  return reply;
}

Reply Instrument::InfoString(int index) {
  return Exchange(RequestWith(":0200", {static_cast<uint8_t>(index)}));
}

Reply Instrument::Measure() {
  Reply reply = Exchange(":0104");
  // Silence alone clears the flag; a refusal proves the instrument is still there.
  if (!reply.answered) connected_ = false;
  return reply;
}

Reply Instrument::SelectMode(int mode) {
  return Exchange(RequestWith(":0205", {static_cast<uint8_t>(mode)}));
}

Reply Instrument::RowOf(int table, int row) {
  return Exchange(RequestWith(":0303", {static_cast<uint8_t>(table), static_cast<uint8_t>(row)}));
}

// The length digits start as "00" and are filled in last. They count code, table, row and the
// row's bytes: 24 hex characters give 3 + 12 = 15, so "0F". One length byte limits a row to 252
// bytes, or 504 characters.
Reply Instrument::StoreRow(int table, int row, std::string_view rowText) {
  std::string request = ":00";
  AppendHexByte(request, 0x03);
  AppendHexByte(request, static_cast<uint8_t>(table));
  AppendHexByte(request, static_cast<uint8_t>(row));
  request += rowText;
  const size_t ll = 3 + rowText.size() / 2;
  request[1] = NibbleToHex(static_cast<uint8_t>((ll >> 4) & 0x0F));
  request[2] = NibbleToHex(static_cast<uint8_t>(ll & 0x0F));
  return Exchange(request);
}

Reply Instrument::StoreRowValues(int table, int row, uint32_t a, uint32_t b, uint32_t c) {
  // The length is fixed here: 3 bytes plus three 4-byte values make 15, 0x0F.
  std::string request = ":0F03";
  AppendHexByte(request, static_cast<uint8_t>(table));
  AppendHexByte(request, static_cast<uint8_t>(row));
  for (uint32_t v : {a, b, c}) AppendHexLe32(request, v);
  return Exchange(request);
}

Reply Instrument::ProgramId() { return Exchange(":020000"); }

Reply Instrument::Switch() { return Exchange(":0102"); }

Reply Instrument::ClockOf() { return Exchange(":0110"); }

Identification Instrument::Identify() {
  if (!port_) {
    // Keeps the same pause as an identification over a port.
    pauser_.Pause(500ms);
    return {};
  }
  Identification id = IdentifyOn(*port_, pauser_);
  unanswered_ = !id.answered;
  // The type is stored for whatever answered, including kTypeUnknown, so callers still have to
  // compare it.
  if (id.answered) deviceType_ = id.type;
  return id;
}

DeviceLockHold::DeviceLockHold(Instrument& instrument, MessageSink& messages)
    : instrument_(instrument), held_(instrument.deviceLock().try_lock_for(kDeviceLockWait)) {
  if (!held_) messages.ShowMessage(kNoAnswerTitle, kNoAnswerText);
}

Failure DeviceLockFailure() {
  Failure failure;
  failure.kind = Failure::Kind::kLock;
  failure.text = kNoAnswerText;
  return failure;
}

DeviceLockHold::~DeviceLockHold() {
  // Gives back one level only; an outer hold on the same thread keeps the lock.
  if (held_) instrument_.deviceLock().unlock();
}

}  // namespace vantrel
