#pragma once
// The place and product drop-downs and the two small list files they are filled from.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"

namespace vantrel {

// ---- Place and product drop-downs ----

// A drop-down with an edit: its entries, the selected entry if any, and the typed text.
struct EntryCombo {
  static constexpr size_t kTypedLimit = 15;  // characters the edit takes
  std::vector<std::string> entries;
  std::optional<size_t> selection;
  std::string typed;

  // What the operator typed, cut to the edit's limit; typing clears the selection.
  void Type(std::string_view text);
  // The selected entry's text, else the typed text.
  std::string Text() const;
  // Whether an entry begins with text, letter case aside (Latin and Cyrillic letters).
  bool HasEntryBeginningWith(std::string_view text) const;
};

// Entries of a list file, one a line, line ends removed; a last line without a line feed
// counts. Lines are UTF-8, or CP1251 where they are not valid UTF-8. A missing file: none.
// At most kMaxListEntries entries from the first kMaxListFileBytes bytes are read (a list file
// is a few hundred short lines; anything far beyond is not one); failure then says so (kFile,
// a sentence for the operator), as it does for a file that exists but is not read (not a plain
// file, unreadable).
inline constexpr size_t kMaxListFileBytes = 1024 * 1024;
inline constexpr size_t kMaxListEntries = 10000;
struct ListFile {
  std::vector<std::string> entries;
  Failure failure;  // the file was read only in part, or not at all
};
ListFile ReadListFile(const std::string& path);
// Appends text and a line feed (after one closing a last line that lacks it), flushed, as one
// piece: a failed write leaves the file as it was (kFile, the system's words for why). Only a
// plain file, never through a link.
Failure AppendListLine(const std::string& path, std::string_view text);

}  // namespace vantrel
