#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tmp%ld.%u", static_cast<long>(::getpid()), counter++);
    tempPath_ = path + suffix;
    fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST) break;
  }
  if (fd_ < 0) {
    tempPath_.clear();
    return Failed(Step::kCreate, "cannot create " + path);
  }
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && ::fchmod(fd_, old.st_mode & 07777) != 0)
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

bool ReplaceFileContents(const std::string& path, std::string_view content, std::string* error) {
  AtomicFileWriter writer;
  if (writer.Open(path) && writer.Write(content) && writer.Commit()) return true;
  if (error) *error = writer.error();
  return false;
}

}  // namespace vantrel
