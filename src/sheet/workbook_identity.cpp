/*
 * Tells whether a path still names the same unchanged file, by pairing file-system facts with a
 * sampled hash. Both ways of making an identity go through CheckOf, one reading from a descriptor
 * and the other from bytes in memory, so equal content gives equal checks. The ranges and their
 * order must therefore stay common to both.
 */
#include "sheet/workbook_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "base/atomic_file.h"

namespace vantrel::sheet {
namespace {

constexpr uint64_t kEdge = 4096;
constexpr uint64_t kPiece = 256;
constexpr uint64_t kPieces = 32;

// FNV-1a, 64 bits: enough to tell two versions of a file apart, cheap on ~12 KiB.
void Mix(uint64_t& hash, std::string_view bytes) {
  // Works byte by byte, so splitting a range over several calls gives the same hash as one call.
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ULL;
  }
}

// The sampled ranges of a file of `size` bytes, in order; `read(offset, length)` gives them.
template <typename Read>
bool CheckOf(uint64_t size, uint64_t& hash, Read read) {
  hash = 0xCBF29CE484222325ULL;
  Mix(hash, std::string_view(reinterpret_cast<const char*>(&size), sizeof size));
  // Up to 16384 bytes (2 * 4096 + 32 * 256) the whole file is hashed; above that the edges and
  // pieces cannot overlap.
  if (size <= 2 * kEdge + kPieces * kPiece) return read(0, size, hash);
  if (!read(0, kEdge, hash)) return false;
  const uint64_t between = size - 2 * kEdge;
  for (uint64_t k = 0; k < kPieces; ++k) {
    // For a size of 20480, between is 12288 and the pieces start 384 bytes apart: 4096, 4480, up
    // to 16000.
    const uint64_t at = kEdge + between * k / kPieces;
    if (!read(at, std::min(kPiece, size - kEdge - at), hash)) return false;
  }
  return read(size - kEdge, kEdge, hash);
}

int64_t ModifiedNs(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

uint64_t ContentCheck(std::string_view bytes) {
  uint64_t hash = 0;
  CheckOf(bytes.size(), hash, [bytes](uint64_t at, uint64_t length, uint64_t& h) {
    Mix(h, bytes.substr(at, length));
    return true;
  });
  return hash;
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  const int fd = OpenForReading(path);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<FileIdentity> identity;
  // Asking the descriptor, not the path, ties these facts to the very file read below, even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &st) == 0) {
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = static_cast<uint64_t>(st.st_size);
    id.modifiedNs = ModifiedNs(st);
    std::array<char, kEdge> buffer{};
    const bool read =
        CheckOf(id.size, id.contentCheck, [&](uint64_t at, uint64_t length, uint64_t& h) {
          while (length > 0) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(length, buffer.size()));
            const ssize_t n = ::pread(fd, buffer.data(), want, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;  // cut short under us: no identity
            Mix(h, std::string_view(buffer.data(), static_cast<size_t>(n)));
            // A read may give less than asked, so the offset and the rest move on by what came.
            at += static_cast<uint64_t>(n);
            length -= static_cast<uint64_t>(n);
          }
          return true;
        });
    if (read) identity = id;
  }
  ::close(fd);
  return identity;
}

std::optional<FileIdentity> IdentifyWrittenFile(const std::string& path, std::string_view bytes) {
  struct stat st {};
  // A size other than that of the bytes means the path no longer holds what was written, so no
  // identity is given.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) != bytes.size())
    return std::nullopt;
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = bytes.size();
  id.modifiedNs = ModifiedNs(st);
  id.contentCheck = ContentCheck(bytes);
  return id;
}

}  // namespace vantrel::sheet
