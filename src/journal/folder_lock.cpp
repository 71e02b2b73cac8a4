/*
 * Holds a folder by an flock() on an open descriptor, for one rewrite of its files or for as long
 * as a window shows it. Both classes take the same path: let go of what is held, open, try the
 * lock, and store the descriptor in fd_ only once the lock is had, so fd_ at 0 or above means
 * held. A failed try closes what it opened and returns kBusy for another holder, kFile for other
 * errors.
 */
#include "journal/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace vantrel {

namespace {

constexpr std::chrono::milliseconds kRetryEvery{10};

std::string FolderName(const std::string& folder) { return folder.empty() ? "." : folder; }

std::string InUse(const std::string& folder) {
  return "the journal files in <" + FolderName(folder) + "> are in use by another program";
}

// flock() without waiting; EINTR taken as "try again".
int TryLock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

JournalLock::~JournalLock() { Release(); }

Failure JournalLock::Acquire(const std::string& folder, std::chrono::milliseconds wait) {
  // The old lock goes first: a second open of the same folder would be refused by this object's
  // own lock. A failed call therefore leaves nothing held.
  Release();
  const std::string path = FolderName(folder);
  // O_CLOEXEC keeps the descriptor out of programs started by exec, which would otherwise keep the
  // lock alive after Release().
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return Failure::Of(Failure::Kind::kFile,
                       "the folder <" + path + "> cannot be opened (" + std::strerror(errno) + ")");
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const int error = TryLock(fd);
    if (error == 0) {
      fd_ = fd;
      return {};
    }
    // The deadline is looked at only after a try, so a wait of 0 still tries once. Errors other
    // than EWOULDBLOCK end the loop at once.
    if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      if (error == EWOULDBLOCK) return Failure::Of(Failure::Kind::kBusy, InUse(folder));
      return Failure::Of(Failure::Kind::kFile, "the folder <" + path + "> cannot be locked (" +
                                                   std::strerror(error) + ")");
    }
    std::this_thread::sleep_for(kRetryEvery);
  }
}

void JournalLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor of the open folder ends the lock
  fd_ = -1;
}

WindowFolderLock::~WindowFolderLock() { Release(); }

Failure WindowFolderLock::TryAcquire(const std::string& folder) {
  Release();
  std::string path = FolderName(folder);
  if (path.back() != '/') path += '/';
  path += kWindowLockFile;
  // Not through a link someone planted, and only a plain file.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A file that opened but is not a plain one has set no errno, so EINVAL is reported for it.
    const int error = fd < 0 ? errno : EINVAL;
    if (fd >= 0) ::close(fd);
    return Failure::Of(Failure::Kind::kFile, "the lock file <" + path + "> cannot be opened (" +
                                                 std::strerror(error) + ")");
  }
  const int error = TryLock(fd);
  if (error != 0) {
    ::close(fd);
    if (error == EWOULDBLOCK)
      return Failure::Of(Failure::Kind::kBusy,
                         "the folder <" + FolderName(folder) + "> is open in another window");
    return Failure::Of(Failure::Kind::kFile, "the lock file <" + path + "> cannot be locked (" +
                                                 std::strerror(error) + ")");
  }
  fd_ = fd;
  return {};
}

void WindowFolderLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace vantrel
