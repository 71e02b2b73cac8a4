#pragma once
// Replaces a file only when its new content is complete: the content goes to a temporary
// file beside it, which is flushed to disk and renamed over the old one. Until Commit()
// succeeds the old file stays as it was; a writer dropped without Commit() removes its
// temporary file.

#include <string>
#include <string_view>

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

  const std::string& error() const { return error_; }
  const std::string& temporaryPath() const { return tempPath_; }

 private:
  bool Flush();
  bool Failed(const std::string& what);

  std::string path_;
  std::string tempPath_;
  std::string pending_;
  std::string error_;
  int fd_ = -1;
  bool failed_ = false;
};

}  // namespace vantrel
