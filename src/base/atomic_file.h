#pragma once
// Replaces a file only when its new content is complete: the content goes to a temporary
// file beside it, which is flushed to disk and renamed over the old one. Until Commit()
// succeeds the old file stays as it was; a writer dropped without Commit() removes its
// temporary file. The new file keeps the permissions of the one it replaces (a new one gets
// 0666 & ~umask); setuid, setgid and sticky bits are never carried over.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"

namespace vantrel {

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file beside path. False (and error()) when it cannot be made.
  bool Open(const std::string& path);
  // Appends text; false once anything has failed.
  bool Write(std::string_view text);
  // Flushes, syncs and renames over the target, then syncs the folder.
  bool Commit();
  // Removes the temporary file; the target is left alone.
  void Discard();

  // What failed: the step, its errno and a text "<what> <path>: <cause>".
  enum class Step { kNone, kCreate, kWrite, kReplace };
  Step failedStep() const { return failedStep_; }
  int errorNumber() const { return errorNumber_; }
  const std::string& error() const { return error_; }
  const std::string& temporaryPath() const { return tempPath_; }

 private:
  bool Flush();
  bool Failed(Step step, const std::string& what);

  std::string path_;
  std::string tempPath_;
  std::string pending_;
  std::string error_;
  int fd_ = -1;
  bool failed_ = false;
  Step failedStep_ = Step::kNone;
  int errorNumber_ = 0;
};

// The whole content at once; kFile with the writer's error() when it is not written.
Failure ReplaceFileContents(const std::string& path, std::string_view content);

// Writes all of data to fd, going on after short writes and interruptions; false (errno set)
// when a write fails.
bool WriteAll(int fd, std::string_view data);

// Temporary files are hidden and carry the writer's process id, so that they are recognisably
// ours and can be cleared after a crash: ".<name>.vantrel-<pid>-<serial>.tmp" beside the target.
inline constexpr char kTemporaryMark[] = ".vantrel-";
inline constexpr char kTemporaryEnd[] = ".tmp";
std::string TemporaryNameFor(const std::string& path, long pid, unsigned serial);
// The process id in a temporary file's name, if the name is one of ours.
std::optional<long> TemporaryFileOwner(std::string_view name);
// Removes the temporary files in folder (empty: the working directory) whose writer no longer
// runs. Returns how many went.
size_t RemoveStaleTemporaryFiles(const std::string& folder);

// Opens a file to append to (created with `mode` & ~umask when missing) without following a
// symbolic link, and only when it is a regular file. -1 with the cause in *error (and errno)
// otherwise; a link gives ELOOP, a folder EISDIR, any other kind of file EINVAL.
int OpenForAppend(const std::string& path, int* error = nullptr, mode_t mode = 0644);
// Opens a file to read without following a symbolic link and only when it is a regular file
// (no creation); -1 with the cause in *error (and errno) otherwise, as OpenForAppend.
int OpenForReading(const std::string& path, int* error = nullptr);
// Appends data as one piece: written whole and synced, or, when anything fails (a full disk),
// the file cut back to its length before and false with the cause in *error (and errno).
bool AppendWhole(int fd, std::string_view data, int* error = nullptr);

// A whole file read from a path, only when it is a regular file (never a FIFO or a device,
// which could block or never end) and not larger than the caller's bound.
struct FileRead {
  enum class Outcome { kRead, kMissing, kFolder, kLink, kNotRegular, kTooLarge, kError };
  Outcome outcome = Outcome::kError;
  std::string content;  // the file, when read
  int error = 0;        // errno, for kError
  size_t limit = 0;     // the bound it was read with
  bool ok() const { return outcome == Outcome::kRead; }
  // "<path> is a folder", "<path> is larger than 4 MiB", "<path>: Permission denied", ...
  std::string Describe(const std::string& path) const;
};
// Symbolic links are followed (what they name must be a regular file too) unless followLinks
// is false: then a link is kLink, untouched.
FileRead ReadRegularFile(const std::string& path, size_t maxBytes, bool followLinks = true);

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

}  // namespace vantrel
