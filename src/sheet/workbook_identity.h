#pragma once
// Inside the spreadsheet store: which file a path names now. The store remembers the sheets it
// last read or wrote with the identity of that file, and takes them up again instead of reading
// the file only while the file at the path still has that identity.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::sheet {

// Device, inode, size and modification time (ns) of the file, and a check of its content: a
// hash of its first and last 4 KiB and of 32 pieces of 256 bytes spread evenly between them.
// A file replaced (a new inode), rewritten in place (a new time, most often a new size) or
// touched in the sampled bytes has another identity.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  uint64_t contentCheck = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at path (links not followed); none when there is no such
// file or it cannot be read.
std::optional<FileIdentity> IdentifyFile(const std::string& path);

// The identity of the file at path that holds `bytes`: its device, inode and time from the
// file system, its size and check from the bytes. None when the file is not (or no longer)
// that size.
std::optional<FileIdentity> IdentifyWrittenFile(const std::string& path, std::string_view bytes);

// The content check of a file of `bytes`.
uint64_t ContentCheck(std::string_view bytes);

}  // namespace vantrel::sheet
