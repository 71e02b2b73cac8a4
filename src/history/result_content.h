#pragma once
// The content of one recorded result as one canonical byte string, and its SHA-256: the one
// definition that everything proving a result unchanged shares (a protocol's seal, the
// history's chains).

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "history/history_entry.h"

namespace vantrel::history {

// "vantrel-result 1\n", then every field of what the result says, in a fixed order, each as
// "<name> <length>:<bytes>\n" (length in bytes; "-" instead of "<length>:<bytes>" for an
// absent value; numbers printed "%.17g", so a double reads back to the same text). Covered:
// the event id, the instrument (identification, serial, program version), the times with the
// station's offset and which one was shown, the mode, place, product, sample, operator, note,
// every value cell, the temperature, the correction in force, the journal's main values, where
// it came from (origin, file, row, journal line, memory record) and when it was recorded. Not
// covered: the row id and the bookkeeping kept beside the result (the mark of a deletion).
std::string CanonicalResult(const HistoryEntry& entry);

// The encoding every kind of history row is written in: a header line ("vantrel-result 1"),
// then one field a line as described above.
class CanonicalFields {
 public:
  // room: the bytes to make room for at once (the encoding of a result is about a kilobyte).
  explicit CanonicalFields(std::string_view header, size_t room = 0) {
    out_.reserve(std::max(room, header.size() + 1));
    out_ = header;
    out_ += '\n';
  }
  void Text(std::string_view name, std::string_view value);
  void Absent(std::string_view name);
  void Real(std::string_view name, const std::optional<double>& value);
  void Integer(std::string_view name, const std::optional<long long>& value);
  void Flag(std::string_view name, bool value) { Text(name, value ? "1" : "0"); }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// SHA-256 of bytes, as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);
// SHA-256 of the parts one after the other (as of their concatenation).
std::string Sha256Hex(std::initializer_list<std::string_view> parts);

// SHA-256 of CanonicalResult(entry), 64 lower-case hex digits.
std::string ResultDigest(const HistoryEntry& entry);

// The name a result is known by outside the history: its event id, or "row-<id>" for a row
// without one of the program's own (a row read from a file).
std::string ResultKey(const HistoryEntry& entry);
// Whether text is such a name: 32 lower-case hex digits, or "row-" and 1 to 18 digits (not
// starting with 0).
bool IsResultKey(std::string_view text);
// Whether text is 64 lower-case hex digits.
bool IsSha256Hex(std::string_view text);

}  // namespace vantrel::history
