#include "device/instrument.h"

#include <cstdio>
#include <cstring>

#include "device/text_codec.h"
#include "link/frame.h"
#include "link/trace.h"

namespace vantrel {

using namespace std::chrono_literals;

namespace {
std::string RequestWith(std::string_view prefix, std::initializer_list<uint8_t> bytes) {
  std::string r(prefix);
  for (uint8_t b : bytes) AppendHexByte(r, b);
  return r;
}
std::string TextOf(const uint8_t* r) {
  return std::string(reinterpret_cast<const char*>(r),
                     strnlen(reinterpret_cast<const char*>(r), kReplySize));
}
}  // namespace

int DeviceTypeOf(std::string_view t) {
  auto at = [&](size_t pos, std::string_view word) {
    return t.size() >= pos && t.substr(pos).starts_with(word);
  };
  if (at(0, "H:Rivelgon") || at(1, ":Rivelgon") || at(3, "ivelgon") || at(0, "H:ZUR"))
    return kTypeInstrument;
  if (at(0, "H:lumbex")) return kTypeSibling;
  return kTypeUnknown;
}

Identification IdentifyOn(ComPort& port, Pauser& pauser) {
  uint8_t buffer[512] = {};
  const int answered = port.Transact(":020001", buffer);
  pauser.Pause(500ms);
  const std::string text = TextOf(buffer);
  Trace("Was received from dev. ->%s", text.c_str());
  if (!answered) return {false, kTypeUnknown};
  return {true, DeviceTypeOf(text)};
}

bool ShowsBootLoader5(std::string_view id) { return id.starts_with("S:obo"); }
bool ShowsBootLoader7(std::string_view id) { return id.starts_with("S:oboot"); }
bool ShowsBootLoaderWhole(std::string_view id) { return id == "S:oboot"; }

Instrument::Instrument(Pauser& pauser, LocalClock& clock, MessageSink& messages)
    : pauser_(pauser), clock_(clock), messages_(messages) {}

Instrument::~Instrument() {
  std::lock_guard lock(deviceLock_);
  port_.reset();
}

bool Instrument::OpenPort(const std::string& path) {
  std::lock_guard lock(deviceLock_);
  port_.reset();  // the old reader ends and its device closes before the new one opens
  port_ = std::make_unique<ComPort>(path, &messages_);
  return port_->IsOpen();
}

void Instrument::AdoptPort(std::unique_ptr<ComPort> port) {
  std::lock_guard lock(deviceLock_);
  port_ = std::move(port);
}

void Instrument::DropPort() {
  std::lock_guard lock(deviceLock_);
  port_.reset();
}

bool Instrument::HasOpenPort() const { return port_ && port_->IsOpen(); }

std::string Instrument::PortPath() const { return port_ ? port_->Path() : std::string(); }

int Instrument::Transact(std::string_view request, uint8_t* out) {
  if (!port_) return 0;
  const std::string text(request);
  return port_->Transact(text.c_str(), out);
}

int Instrument::LastReplyCode() { return port_ ? port_->LastReplyCode() : -1; }

Identification Instrument::Identify() {
  if (!port_) {
    pauser_.Pause(500ms);
    return {};
  }
  const Identification id = IdentifyOn(*port_, pauser_);
  if (id.answered) deviceType_ = id.type;
  return id;
}

int Instrument::IdentifyDevice() {
  Identify();
  return deviceType_;
}

int Instrument::ReadInfoString(int index, std::string* text) {
  uint8_t buffer[512] = {};
  const int r = Transact(RequestWith(":0200", {static_cast<uint8_t>(index)}), buffer);
  if (r && text) *text = Cp1251ToUtf8(TextOf(buffer));
  return r;
}

int Instrument::ReadMeasurement(uint8_t* out) {
  const int r = Transact(":0104", out);
  if (!r) connected_ = false;
  return r;
}

int Instrument::SetMode(int mode) {
  uint8_t buffer[512] = {};
  return Transact(RequestWith(":0205", {static_cast<uint8_t>(mode)}), buffer);
}

int Instrument::ReadTableRow(int table, int row, char* out) {
  uint8_t buffer[512] = {};
  if (!Transact(RequestWith(":0303", {static_cast<uint8_t>(table), static_cast<uint8_t>(row)}),
                buffer))
    return kNoReply;
  std::memcpy(out, buffer, kReplySize);
  out[kReplySize - 1] = '\0';
  return static_cast<unsigned char>(out[0]) == 255 ? 0 : static_cast<unsigned char>(out[0]);
}

int Instrument::WriteTableRowText(int table, int row, std::string_view rowText) {
  std::string request = ":00";
  AppendHexByte(request, 0x03);
  AppendHexByte(request, static_cast<uint8_t>(table));
  AppendHexByte(request, static_cast<uint8_t>(row));
  request += rowText;
  const size_t ll = 3 + rowText.size() / 2;
  request[1] = NibbleToHex(static_cast<uint8_t>((ll >> 4) & 0x0F));
  request[2] = NibbleToHex(static_cast<uint8_t>(ll & 0x0F));
  uint8_t buffer[512] = {};
  return Transact(request, buffer) ? 1 : 0;
}

int Instrument::WriteTableRowValues(int table, int row, uint32_t a, uint32_t b, uint32_t c) {
  std::string request = ":0F03";
  AppendHexByte(request, static_cast<uint8_t>(table));
  AppendHexByte(request, static_cast<uint8_t>(row));
  for (uint32_t v : {a, b, c})
    for (int k = 0; k < 4; ++k) AppendHexByte(request, static_cast<uint8_t>(v >> (8 * k)));
  uint8_t buffer[512] = {};
  if (!Transact(request, buffer)) return kNoReply;
  return buffer[0];
}

std::optional<std::string> Instrument::AskProgramId() {
  uint8_t buffer[512] = {};
  if (!Transact(":020000", buffer)) return std::nullopt;
  return TextOf(buffer);
}

int Instrument::SwitchProgram() {
  uint8_t buffer[512] = {};
  return Transact(":0102", buffer);
}

DeviceLockHold::DeviceLockHold(Instrument& instrument, MessageSink& messages)
    : instrument_(instrument), held_(instrument.deviceLock().try_lock_for(kDeviceLockWait)) {
  if (!held_) messages.ShowMessage(kNoAnswerTitle, kNoAnswerText);
}

DeviceLockHold::~DeviceLockHold() {
  if (held_) instrument_.deviceLock().unlock();
}

}  // namespace vantrel
