/*
 * Answers the instrument's requests from the state held in one InstrumentModel. Handle takes the
 * code and the data bytes out of a frame and passes them to the method for that code, which checks
 * them, reads or changes the state and builds the reply; a request that cannot be served gets a
 * refusal frame. NewResult puts a result where the next poll finds it and also stores it in the
 * tables. The clock is kept as an offset from the host's, so nothing has to tick.
 */
#include "sim/instrument_model.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "base/printf_text.h"
#include "link/frame.h"

namespace vantrel::sim {

namespace {

// The longest information string one reply can carry within what the receiver holds.
constexpr size_t kMaxInfoBytes = 240;

// Modes of the results the instrument holds when it comes from the factory floor.
constexpr uint8_t kHistoryModes[] = {0x00, 0x01, 0x08, 0x09, 0x26, 0x0C, 0x0E, 0x11, 0x0F, 0x13,
                                     0x46, 0x05, 0x0A, 0x12, 0x0D, 0x10, 0x07, 0x02, 0x2C, 0x03};

// Two hex characters make a byte. The data start at character 5, after the colon, length and code,
// and the loop stops before the two checksum characters: a 9-character frame gives one byte, a
// 7-character one none.
std::vector<uint8_t> DataBytes(std::string_view frame) {
  std::vector<uint8_t> data;
  for (size_t j = 5; j + 2 < frame.size(); j += 2)
    data.push_back(static_cast<uint8_t>(HexPairValue(frame, j) & 0xFF));
  return data;
}

}  // namespace

// The length byte counts the code and the data, so three data bytes give 04. Being one byte, it
// limits the data to 254 bytes, which callers must keep to.
std::string BuildFrame(uint8_t code, const std::vector<uint8_t>& data) {
  std::string text = ":";
  AppendHexByte(text, static_cast<uint8_t>(data.size() + 1));
  AppendHexByte(text, code);
  AppendHex(text, data);
  return AppendChecksum(text);
}

InstrumentModel::InstrumentModel(const SimOptions& options)
    : bootLoader_(options.bootLoader),
      mode_(options.mode),
      capacity_(options.storedCapacity),
      clockOffset_(options.clockOffset),
      refusedWrites_(options.refusedWrites),
      refusedReads_(options.refusedReads),
      rng_(options.seed) {
  for (int i = 0; i < kInfoStringCount; ++i) {
    SetInfoString(SimState::kApplication, i, options.applicationInfo[static_cast<size_t>(i)]);
    SetInfoString(SimState::kBootLoader, i, options.bootInfo[static_cast<size_t>(i)]);
  }
  // Results measured before today, a few hours apart, oldest first.
  const int64_t now = ToCivilSeconds(Now());
  capacity_ = std::clamp(capacity_, 1, kMaxRows);
  const int count = std::clamp(options.storedResults, 0, capacity_);
  for (int i = 0; i < count; ++i) {
    // Each step is 5 h 17 min, or 19,020 s: with three results the first lies 57,060 s before now
    // and the last 19,020 s.
    const CivilTime when = FromCivilSeconds(now - (count - i) * (5 * 3600 + 17 * 60));
    Result r = MakeResult(kHistoryModes[i % std::size(kHistoryModes)], when, rng_);
    r.num = nextNum_++;
    tables_.AppendStoredResult(EncodeStoredRow(r), static_cast<size_t>(capacity_));
  }
}

const std::string& InstrumentModel::InfoString(SimState state, int index) const {
  static const std::string none;
  if (index < 0 || index >= kInfoStringCount) return none;
  return info_[static_cast<int>(state)][static_cast<size_t>(index)];
}

// An index out of range is ignored. The cut at 240 bytes keeps the reply's length in one byte:
// text, index and code make 242 at most.
void InstrumentModel::SetInfoString(SimState state, int index, std::string bytes) {
  if (index < 0 || index >= kInfoStringCount) return;
  if (bytes.size() > kMaxInfoBytes) bytes.resize(kMaxInfoBytes);
  info_[static_cast<int>(state)][static_cast<size_t>(index)] = std::move(bytes);
}

CivilTime InstrumentModel::Now() const {
  return FromCivilSeconds(ToCivilSeconds(HostLocalTime()) + clockOffset_.count());
}

Result InstrumentModel::NewResult(const ResultValues& given) {
  Result r = MakeResult(given, mode_, Now(), rng_);
  r.num = nextNum_++;
  tables_.AppendStoredResult(EncodeStoredRow(r), static_cast<size_t>(capacity_));
  // Only the newest result can be polled: a second one made before the poll takes its place here.
  last_ = r;
  pending_ = true;
  return r;
}

std::string InstrumentModel::UnaskedFrame() const { return BuildFrame(kCodeStatus, {0x01}); }

InstrumentModel::Answer InstrumentModel::Handle(std::string_view frame) {
  Answer answer;
  if (frame.size() < 7) return answer;
  const auto code = static_cast<uint8_t>(HexPairValue(frame, 3) & 0xFF);
  const std::vector<uint8_t> data = DataBytes(frame);
  if (bootLoader_ && code != kCodeInfo && code != kCodeSwitch) {
    answer.reply = Refuse(code);
    return answer;
  }
  switch (code) {
    case kCodeInfo:
      answer.reply = Info(data);
      break;
    case kCodeSwitch:
      // The answer still comes from the program that was asked; then the other one starts.
      answer.reply = BuildFrame(kCodeSwitch, {});
      bootLoader_ = !bootLoader_;
      answer.switched = true;
      break;
    case kCodeRow:
      answer.reply = Row(data);
      break;
    case kCodePoll:
      answer.reply = data.empty() ? Poll() : Refuse(code);
      break;
    case kCodeMode:
      answer.reply = Mode(data);
      break;
    case kCodeClock:
      answer.reply = Clock(data);
      break;
    default:
      answer.reply = Refuse(code);
      break;
  }
  return answer;
}

std::string InstrumentModel::Info(const std::vector<uint8_t>& data) const {
  if (data.size() != 1 || data[0] >= kInfoStringCount) return Refuse(kCodeInfo);
  const std::string& text =
      InfoString(bootLoader_ ? SimState::kBootLoader : SimState::kApplication, data[0]);
  std::vector<uint8_t> reply(1 + text.size());
  reply[0] = data[0];
  std::copy(text.begin(), text.end(), reply.begin() + 1);
  return BuildFrame(kCodeInfo, reply);
}

std::string InstrumentModel::Row(const std::vector<uint8_t>& data) {
  if (data.size() < 2) return Refuse(kCodeRow);
  const int table = data[0];
  const int row = data[1];
  if (data.size() == 2) {
    const auto text = tables_.Row(table, row);
    if (!text || RefusesRead(table, row)) return Refuse(kCodeRow);
    std::string reply = ":";
    // Code, table and row count 3, and the row's text is already hex, two characters a byte: 20
    // characters give 13.
    AppendHexByte(reply, static_cast<uint8_t>(3 + text->size() / 2));
    AppendHexByte(reply, kCodeRow);
    AppendHexByte(reply, data[0]);
    AppendHexByte(reply, data[1]);
    reply += *text;
    return AppendChecksum(reply);
  }
  const std::vector<uint8_t> bytes(data.begin() + 2, data.end());
  // The refusal is checked first, so a refused row is never written.
  if (RefusesWrite(table, row) || !tables_.Write(table, row, bytes)) return Refuse(kCodeRow);
  return BuildFrame(kCodeRow, {data[0], data[1]});
}

std::string InstrumentModel::Poll() {
  if (!pending_ || !last_) return Refuse(kCodePoll);
  // A result is handed out once; further polls are refused until NewResult brings another. last_
  // stays for LastResult.
  pending_ = false;
  return BuildFrame(kCodePoll, EncodePollRecord(*last_));
}

std::string InstrumentModel::Mode(const std::vector<uint8_t>& data) {
  // Base modes run from 0 to 19; the upper bits pick a variant.
  if (data.size() != 1 || (data[0] & 0x1F) > 19) return Refuse(kCodeMode);
  // The whole byte is kept, variant bits included: 0x26 passes as base mode 6, while 0x14 is 20
  // and was refused above.
  mode_ = data[0];
  return BuildFrame(kCodeMode, {mode_});
}

std::string InstrumentModel::ClockReply() const {
  const CivilTime t = Now();
  const std::string digits = PrintfText("%04d%02d%02d%02d%02d%02d", t.year % 10000, t.month, t.day,
                                        t.hour, t.minute, t.second);
  // The decimal digits are read as hex, so each byte holds two of them: the year 2024 goes out as
  // 0x20 0x24.
  return BuildFrame(kCodeClock, *FromHex(digits));
}

std::string InstrumentModel::Clock(const std::vector<uint8_t>& data) {
  if (data.empty()) return ClockReply();
  if (data.size() != 7) return Refuse(kCodeClock);
  int digit[14];
  for (size_t i = 0; i < 7; ++i) {
    digit[2 * i] = data[i] >> 4;
    digit[2 * i + 1] = data[i] & 0x0F;
    if (digit[2 * i] > 9 || digit[2 * i + 1] > 9) return Refuse(kCodeClock);
  }
  const auto number = [&digit](int from, int count) {
    int v = 0;
    for (int i = from; i < from + count; ++i) v = v * 10 + digit[i];
    return v;
  };
  const CivilTime set{number(0, 4), number(4, 2),  number(6, 2),
                      number(8, 2), number(10, 2), number(12, 2)};
  if (!IsValidCivilTime(set)) return Refuse(kCodeClock);
  // Only the difference from the host is stored, so the clock runs on from the time set: 12:05:00
  // set at host time 12:00:00 gives 300 s.
  clockOffset_ = std::chrono::seconds(ToCivilSeconds(set) - ToCivilSeconds(HostLocalTime()));
  return ClockReply();
}

}  // namespace vantrel::sim
