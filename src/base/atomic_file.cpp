#include "base/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/printf_text.h"

namespace vantrel {

namespace {

constexpr size_t kFlushAt = 64 * 1024;
constexpr int kNameTries = 100;

}  // namespace

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {  // nothing taken: no progress is to be had by trying again
      errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string TemporaryNameFor(const std::string& path, long pid, unsigned serial) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + PrintfText("%s%ld-%u%s", kTemporaryMark, pid, serial, kTemporaryEnd);
}

std::optional<long> TemporaryFileOwner(std::string_view name) {
  if (name.size() < 2 || name[0] != '.' || !name.ends_with(kTemporaryEnd)) return std::nullopt;
  name.remove_suffix(std::string_view(kTemporaryEnd).size());
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark < 2) return std::nullopt;
  std::string_view digits = name.substr(mark + std::string_view(kTemporaryMark).size());
  const size_t dash = digits.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > 18) return std::nullopt;
  long pid = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i == dash) continue;
    if (digits[i] < '0' || digits[i] > '9') return std::nullopt;
    if (i < dash) pid = pid * 10 + (digits[i] - '0');
  }
  if (dash + 1 == digits.size() || pid <= 0) return std::nullopt;
  return pid;
}

size_t RemoveStaleTemporaryFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  size_t removed = 0;
  const int dfd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::optional<long> owner = TemporaryFileOwner(entry->d_name);
    if (!owner || *owner == static_cast<long>(::getpid())) continue;
    // Only a process that is gone: a live one (or one we may not signal) may still write it.
    if (::kill(static_cast<pid_t>(*owner), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (::unlinkat(dfd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

namespace {

// fd when it is open on a regular file; else -1, the descriptor closed, the cause in *error.
int RegularOnly(int fd, int* error) {
  struct stat st {};
  int failure = 0;
  if (fd < 0 || ::fstat(fd, &st) != 0)
    failure = errno;  // a link: ELOOP
  else if (!S_ISREG(st.st_mode))
    failure = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (failure == 0) return fd;
  if (fd >= 0) ::close(fd);
  if (error) *error = failure;
  errno = failure;
  return -1;
}

}  // namespace

int OpenForAppend(const std::string& path, int* error, mode_t mode) {
  return RegularOnly(
      ::open(path.c_str(),
             O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode),
      error);
}

int OpenForReading(const std::string& path, int* error) {
  return RegularOnly(
      ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC), error);
}

bool AppendWhole(int fd, std::string_view data, int* error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    if (error) *error = errno;
    return false;
  }
  if (WriteAll(fd, data) && ::fsync(fd) == 0) return true;
  const int failure = errno;
  // A piece of a line would stay as a bogus entry: back to the length before.
  if (::ftruncate(fd, st.st_size) == 0) ::fsync(fd);
  if (error) *error = failure;
  errno = failure;
  return false;
}

std::string FileRead::Describe(const std::string& path) const {
  switch (outcome) {
    case Outcome::kRead:
      return path;
    case Outcome::kMissing:
      return path + ": no such file";
    case Outcome::kFolder:
      return path + " is a folder, not a file";
    case Outcome::kLink:
      return path + " is a symbolic link and is not followed";
    case Outcome::kNotRegular:
      return path + " is not a regular file";
    case Outcome::kTooLarge:
      return limit >= (size_t{1} << 20) ? PrintfText("%s is larger than %zu MiB and is not read",
                                                     path.c_str(), limit >> 20)
                                        : PrintfText("%s is larger than %zu KiB and is not read",
                                                     path.c_str(), limit >> 10);
    case Outcome::kError:
      break;
  }
  return path + ": " + std::strerror(error);
}

FileRead ReadRegularFile(const std::string& path, size_t maxBytes, bool followLinks) {
  FileRead read;
  read.limit = maxBytes;
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
  const int fd = ::open(path.c_str(), flags);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    read.error = errno;
    if (fd >= 0) ::close(fd);
    struct stat link {};
    if (read.error == ENOENT)
      read.outcome = FileRead::Outcome::kMissing;
    else if (read.error == ELOOP && !followLinks && ::lstat(path.c_str(), &link) == 0 &&
             S_ISLNK(link.st_mode))
      read.outcome = FileRead::Outcome::kLink;
    return read;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    read.outcome =
        S_ISDIR(st.st_mode) ? FileRead::Outcome::kFolder : FileRead::Outcome::kNotRegular;
    return read;
  }
  if (static_cast<uintmax_t>(st.st_size) > maxBytes) {
    ::close(fd);
    read.outcome = FileRead::Outcome::kTooLarge;
    return read;
  }
  // The size said is only a start: a file growing while it is read is cut at the bound. What it
  // says is read straight into place; anything beyond in pieces.
  const size_t said = static_cast<size_t>(st.st_size);
  read.content.resize(said);
  size_t got = 0;
  while (got < said) {
    const ssize_t n = ::read(fd, read.content.data() + got, said - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      read.error = errno;
      ::close(fd);
      read.content.clear();
      return read;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  read.content.resize(got);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      read.error = errno;
      ::close(fd);
      read.content.clear();
      return read;
    }
    if (n == 0) break;
    if (read.content.size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      read.content.clear();
      read.outcome = FileRead::Outcome::kTooLarge;
      return read;
    }
    read.content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  read.outcome = FileRead::Outcome::kRead;
  return read;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Failed(Step step, const std::string& what) {
  errorNumber_ = errno;
  error_ = what + ": " + std::strerror(errorNumber_);
  failedStep_ = step;
  failed_ = true;
  return false;
}

bool AtomicFileWriter::Open(const std::string& path) {
  Discard();
  path_ = path;
  failed_ = false;
  failedStep_ = Step::kNone;
  errorNumber_ = 0;
  error_.clear();
  // O_EXCL on a name of our own rather than mkstemp: a new file gets the usual 0666 & ~umask.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    tempPath_ = TemporaryNameFor(path, ::getpid(), counter++);
    fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST) break;
  }
  if (fd_ < 0) {
    tempPath_.clear();
    return Failed(Step::kCreate, "cannot create " + path);
  }
  // The permissions, never a setuid, setgid or sticky bit: whoever planted the old file does
  // not get them on our content.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      ::fchmod(fd_, old.st_mode & 0777) != 0)
    return Failed(Step::kCreate, "cannot set the permissions of " + path);
  return true;
}

bool AtomicFileWriter::Flush() {
  if (failed_ || fd_ < 0) return false;
  if (!WriteAll(fd_, pending_)) return Failed(Step::kWrite, "cannot write " + path_);
  pending_.clear();
  return true;
}

bool AtomicFileWriter::Write(std::string_view text) {
  if (failed_ || fd_ < 0) return false;
  if (pending_.empty() && text.size() >= kFlushAt) {
    // A large piece goes straight to the file rather than through the buffer.
    if (!WriteAll(fd_, text)) return Failed(Step::kWrite, "cannot write " + path_);
    return true;
  }
  pending_ += text;
  return pending_.size() < kFlushAt || Flush();
}

bool AtomicFileWriter::Commit() {
  if (!Flush()) return false;
  // Data and size on disk before the rename makes them the file.
  if (::fdatasync(fd_) != 0) return Failed(Step::kWrite, "cannot write " + path_);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Failed(Step::kWrite, "cannot write " + path_);
  if (::rename(tempPath_.c_str(), path_.c_str()) != 0)
    return Failed(Step::kReplace, "cannot replace " + path_);
  tempPath_.clear();
  // The rename itself lasts once the folder is on disk; a folder that cannot be synced
  // (some file systems refuse) leaves the new file in place all the same.
  const int dir = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void AtomicFileWriter::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
  pending_.clear();
}

Failure ReplaceFileContents(const std::string& path, std::string_view content) {
  AtomicFileWriter writer;
  if (writer.Open(path) && writer.Write(content) && writer.Commit()) return {};
  return Failure::Of(Failure::Kind::kFile, writer.error());
}

}  // namespace vantrel
