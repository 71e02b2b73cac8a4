#pragma once
// Reply routing as data: which part of an intact reply frame reaches the caller, and in which
// form, by the reply's code; and which frames answer a given request at all. Pure functions
// over frame text, so they are tested from strings and fuzzed without a port.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vantrel {

inline constexpr size_t kReplySize = 256;  // what a caller receives of the reply buffer
using ReplyBuffer = std::array<uint8_t, kReplySize>;

// What one exchange brought: whether a frame answered the request, its code and the reply
// buffer as routed.
struct LinkReply {
  bool answered = false;
  int code = -1;
  ReplyBuffer buffer{};
};

enum class RouteTake : uint8_t {
  kText,   // characters of the frame copied as they stand
  kBytes,  // hex pairs decoded, one byte each, up to the checksum, then a NUL
};

inline constexpr int kAnyCode = -1;
inline constexpr int kAnyLength = 0;
inline constexpr int kNoNul = -1;
inline constexpr int kNulAtRowEnd = -2;  // a NUL where the checksum characters begin (c - 11)

struct RouteRow {
  int code;        // reply code, or kAnyCode
  int frameChars;  // only frames of exactly this many characters, or kAnyLength
  RouteTake take;
  int from;   // first frame character taken
  int count;  // characters copied (kText)
  int nulAt;  // index of a NUL written after the copy, kNoNul or kNulAtRowEnd
};

// First matching row wins; the last row takes every other code.
inline constexpr RouteRow kReplyRoutes[] = {
    // 0x14: the data as text, the checksum characters and the NUL after them.
    {0x14, kAnyLength, RouteTake::kText, 5, 256, kNoNul},
    // 0x05 (mode): the data bytes decoded, the first one at R[0].
    {0x05, kAnyLength, RouteTake::kBytes, 5, 0, kNoNul},
    // 0x03 (row read): the row's text after the echoed table and row, cut at the checksum.
    {0x03, kAnyLength, RouteTake::kText, 9, 128, kNulAtRowEnd},
    // 0x04 (measurement): the record as text; the reader stops at the 106 characters it needs.
    {0x04, kAnyLength, RouteTake::kText, 5, 256, kNoNul},
    // 0x10 (clock): the seven BCD bytes as 14 characters.
    {0x10, kAnyLength, RouteTake::kText, 5, 14, 14},
    // 0x07: one data byte as text.
    {0x07, kAnyLength, RouteTake::kText, 5, 2, 2},
    // 0x01: the text from the fourth data byte on.
    {0x01, kAnyLength, RouteTake::kText, 11, 256, kNoNul},
    // Any code in a frame of LL = 0x84 (269 characters): routed like 0x01.
    {kAnyCode, 269, RouteTake::kText, 11, 256, kNoNul},
    // Every other code (refusals, information strings): decoded from the second data byte on.
    {kAnyCode, kAnyLength, RouteTake::kBytes, 7, 0, kNoNul},
};

constexpr const RouteRow& RouteFor(int code, size_t frameChars) {
  for (const RouteRow& row : kReplyRoutes) {
    const bool codeFits = row.code == kAnyCode || row.code == code;
    const bool lengthFits =
        row.frameChars == kAnyLength || static_cast<size_t>(row.frameChars) == frameChars;
    if (codeFits && lengthFits) return row;
  }
  return kReplyRoutes[std::size(kReplyRoutes) - 1];
}

// Fills out from an intact frame by its route. Characters a text row would take from beyond
// the frame read as NUL. False (out untouched) for a frame that routes nothing: no colon at
// the start or no code (LL = 0).
bool RouteReply(std::string_view frame, std::span<uint8_t, kReplySize> out);

// Which frames answer a request: its code, or that code with bit 7 set (a refusal), and,
// where the instrument echoes the request's parameters, the same parameters.
struct EchoRule {
  int code;       // request code
  int minLength;  // request LL range the rule applies to
  int maxLength;
  int bytes;      // parameters echoed at the start of the reply's data
  bool required;  // an answer without them is no answer (a refusal may come without data);
                  // an answer carrying fewer bytes than the echo does not carry it
};

inline constexpr EchoRule kEchoRules[] = {
    // Information string: the index comes back before the text.
    {0x00, 2, 2, 1, true},
    // Row read: table and row come back before the row.
    {0x03, 3, 3, 2, true},
    // Row write: table and row when the answer carries them; any other answer counts as written.
    {0x03, 4, 0xFF, 2, false},
};

// Requests whose answer is a record of fixed size: an answer (not a refusal) of another size
// is no answer, whatever its code says; decoding it would show garbage.
struct RecordRule {
  int code;       // request code
  int minLength;  // request LL range the rule applies to
  int maxLength;
  int dataBytes;  // the record's size: the answer's LL is one more
};

inline constexpr RecordRule kRecordRules[] = {
    // Measurement poll: the 53-byte result record.
    {0x04, 1, 1, 53},
    // Clock read: seven BCD bytes.
    {0x10, 1, 1, 7},
};

struct AnswerRule {
  int code = -1;  // the request's code; -1 for a request without one (nothing answers it)
  int echoBytes = 0;
  bool echoRequired = false;
  std::array<int, 2> echo{};
  int recordBytes = 0;  // the answer's data size when it is fixed, else 0
};

// The rule for a request text (colon, LL, CC, data; checksum or not).
AnswerRule AnswerRuleFor(std::string_view request);
// Whether an intact frame answers the request the rule was made for.
bool Answers(const AnswerRule& rule, std::string_view frame);

}  // namespace vantrel
