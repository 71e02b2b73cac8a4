#pragma once
// One process at a time changes a working folder's journal files (the day's workbook and text
// journal, the place and product lists).
//
// JournalLock: an exclusive lock held for one read-modify-write of those files. It is a flock()
// on the folder itself, so it needs no file of its own and every program that takes it (the
// window, vantrel-cli, a second copy of either) excludes the others; it goes with the process
// when the process ends, however it ends.
//
// WindowFolderLock: held by a window for as long as it shows a folder, so that a second window
// on the same folder can tell and open read-only or refuse. A flock() on the hidden file
// ".vantrel-window.lock" in the folder, created when missing and never removed (removing a lock
// file races with the next one who opens it).
//
// Both are per open file: two holders in one process exclude each other as two processes do.

#include <chrono>
#include <string>

#include "base/failure.h"

namespace vantrel {

inline constexpr char kWindowLockFile[] = ".vantrel-window.lock";
// How long a journal operation waits for another program's read-modify-write to end.
inline constexpr std::chrono::milliseconds kJournalLockWait{3000};
// And as long again as another program may take to write the day's workbook: per MiB of it
// (a 62,000-row day is 21 MiB and takes about 2 s to save; this allows five times that), up to
// the limit.
inline constexpr std::chrono::milliseconds kJournalLockWaitPerMiB{500};
inline constexpr std::chrono::milliseconds kJournalLockWaitLimit{60000};

class JournalLock {
 public:
  JournalLock() = default;
  ~JournalLock();
  JournalLock(const JournalLock&) = delete;
  JournalLock& operator=(const JournalLock&) = delete;

  // Takes the lock of folder (empty: the working directory), waiting at most `wait`. When it
  // is not had: kBusy ("the journal files in <folder> are in use by another program") or kFile
  // (the folder cannot be opened or locked).
  Failure Acquire(const std::string& folder, std::chrono::milliseconds wait);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

class WindowFolderLock {
 public:
  WindowFolderLock() = default;
  ~WindowFolderLock();
  WindowFolderLock(const WindowFolderLock&) = delete;
  WindowFolderLock& operator=(const WindowFolderLock&) = delete;

  // Takes the folder for this window without waiting. When it is not had: kBusy ("the folder
  // <...> is open in another window": another window or any other holder has it) or kFile (the
  // lock file cannot be made or locked).
  Failure TryAcquire(const std::string& folder);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace vantrel
