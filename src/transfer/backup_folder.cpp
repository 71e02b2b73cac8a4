#include "transfer/backup_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/printf_text.h"

namespace vantrel {

namespace {

using Kind = TransferFailure::Kind;
namespace fs = std::filesystem;

constexpr size_t kCopyPiece = 64 * 1024;

std::string TimeStamp(const std::tm& t) {
  return PrintfText("%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                    t.tm_hour, t.tm_min, t.tm_sec);
}

}  // namespace

std::string BackupsFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  return folder == "." ? std::string(kBackupsFolder) : folder + "/" + kBackupsFolder;
}

namespace {

// The folder exists (made when missing) and is a folder.
TransferFailure MakeFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0777) == 0) return {};
  const int made = errno;
  struct stat st {};
  if (made == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  return TransferFailure::Of(Kind::kFile, "cannot make the folder " + folder + ": " +
                                              std::strerror(made == EEXIST ? ENOTDIR : made));
}

// folder/stem + extension, or with "-2", "-3", ... before the extension when that is taken.
std::optional<std::string> FreeName(const std::string& folder, const std::string& stem,
                                    const std::string& extension) {
  for (int n = 1; n < 1000; ++n) {
    std::string name = folder;
    name += '/';
    name += stem;
    if (n > 1) name += "-" + std::to_string(n);
    name += extension;
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT) return name;
  }
  return std::nullopt;
}

// Reads up to count bytes; false on a read error.
bool ReadFully(int fd, char* data, size_t count, size_t& got) {
  got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, data + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Keeps the earlier backup beside path under name (a second name of the same file, or the
// file itself moved there), when backups/ could not take a copy. No data is written, so it
// works on a full disk. True when done.
bool KeepBeside(const std::string& path, const std::string& name, bool& moved) {
  moved = false;
  if (::link(path.c_str(), name.c_str()) == 0) return true;
  if (::rename(path.c_str(), name.c_str()) != 0) return false;
  moved = true;
  return true;
}

}  // namespace

// Puts content in place of the backup file at path, the earlier file first kept in backups/.
// When backups/ cannot take it the operator still gets today's tables: the earlier file is
// kept beside path, and the warning says why it is not in backups/. Only when it can be kept
// nowhere is path left as it is (and the upload fails), as is a path that is no regular file.
TransferFailure ReplaceBackup(const std::string& path, const std::string& content,
                              AtomicFileWriter& file, TransferOutcome& out) {
  struct stat st {};
  const bool earlier = ::lstat(path.c_str(), &st) == 0;
  if (earlier && !S_ISREG(st.st_mode))
    return TransferFailure::Of(Kind::kFile, path + " is not a regular file; it is left as it is");
  const TransferFailure notKept = KeepEarlierBackup(path, content, &out.earlierKept);
  const bool kept = !notKept.failed();
  if (!file.Write(content)) return TransferFailure::Of(Kind::kFile, file.error());
  std::string beside;
  bool moved = false;
  if (!kept) {
    // The same name as in backups/, in path's own folder.
    std::tm when{};
    const time_t mtime = st.st_mtim.tv_sec;
    localtime_r(&mtime, &when);
    const std::string name = fs::path(path).filename().string();
    const std::string extension = fs::path(name).extension().string();
    const std::string stem = name.substr(0, name.size() - extension.size()) + "-" + TimeStamp(when);
    const auto target = FreeName(FolderOf(path), stem, extension);
    if (!target || !KeepBeside(path, *target, moved)) {
      const std::string why = target ? std::strerror(errno) : "no free name";
      return TransferFailure::Of(Kind::kFile, notKept.text + "; nor beside it: " + why + "; " +
                                                  path + " is left as it is");
    }
    beside = target->starts_with("./") ? target->substr(2) : *target;
  }
  if (!file.Commit()) {
    if (moved)
      static_cast<void>(::rename(beside.c_str(), path.c_str()));
    else if (!beside.empty())
      static_cast<void>(::unlink(beside.c_str()));
    return TransferFailure::Of(Kind::kFile, file.error());
  }
  if (!kept) {
    std::string note = notKept.text + "; it is kept as " + beside;
    out.earlierKept = beside;
    out.warning = out.warning.empty() ? note : note + "; " + out.warning;
  }
  return {};
}

namespace {
TransferFailure CopyEarlierBackup(const std::string& path, const std::string& newContent,
                                  std::string* kept);
}  // namespace

TransferFailure KeepEarlierBackup(const std::string& path, const std::string& newContent,
                                  std::string* kept) {
  TransferFailure failure = CopyEarlierBackup(path, newContent, kept);
  if (failure.failed()) failure.text = "cannot keep the earlier backup: " + failure.text;
  return failure;
}

namespace {
TransferFailure CopyEarlierBackup(const std::string& path, const std::string& newContent,
                                  std::string* kept) {
  if (kept) kept->clear();
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return {};
    return TransferFailure::Of(
        Kind::kFile, "cannot read the earlier backup " + path + ": " + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
    return TransferFailure::Of(Kind::kFile, path + " is not a regular file");

  auto readFailed = [&] {
    return TransferFailure::Of(
        Kind::kFile, "cannot read the earlier backup " + path + ": " + std::strerror(errno));
  };
  if (static_cast<unsigned long long>(st.st_size) == newContent.size()) {
    std::string old(newContent.size() + 1, '\0');
    size_t got = 0;
    if (!ReadFully(fd.get(), old.data(), old.size(), got)) return readFailed();
    old.resize(got);
    if (old == newContent) return {};  // the same tables: nothing to keep
    if (::lseek(fd.get(), 0, SEEK_SET) != 0) return readFailed();
  }

  // Named by the time of the earlier backup: when its tables were read.
  std::tm when{};
  const time_t mtime = st.st_mtim.tv_sec;
  localtime_r(&mtime, &when);
  const std::string folder = BackupsFolderOf(path);
  if (TransferFailure made = MakeFolder(folder); made.failed()) return made;
  const std::string name = fs::path(path).filename().string();
  const std::string extension = fs::path(name).extension().string();
  const std::string stem = name.substr(0, name.size() - extension.size()) + "-" + TimeStamp(when);
  const auto target = FreeName(folder, stem, extension);
  if (!target)
    return TransferFailure::Of(Kind::kFile, "no free name in " + folder + " for " + stem);

  AtomicFileWriter copy;
  if (!copy.Open(*target)) return TransferFailure::Of(Kind::kFile, copy.error());
  std::string piece(kCopyPiece, '\0');
  for (;;) {
    size_t got = 0;
    if (!ReadFully(fd.get(), piece.data(), piece.size(), got)) return readFailed();
    if (got == 0) break;
    if (!copy.Write(std::string_view(piece.data(), got)))
      return TransferFailure::Of(Kind::kFile, copy.error());
  }
  if (!copy.Commit()) return TransferFailure::Of(Kind::kFile, copy.error());
  if (kept) *kept = *target;
  return {};
}
}  // namespace

TransferFailure SaveSafetyBackup(const BackupPlan& plan, const std::string& folder,
                                 const std::tm& now, std::string& saved) {
  saved.clear();
  if (TransferFailure made = MakeFolder(folder); made.failed()) return made;
  auto target = FreeName(folder, kSafetyBackupPrefix + TimeStamp(now), ".hex");
  if (!target) return TransferFailure::Of(Kind::kSafety, "no free name in " + folder);
  if (const Failure written = ReplaceFileContents(*target, FormatBackupFile(plan));
      written.failed())
    return TransferFailure::Of(Kind::kSafety, written.text);
  saved = *target;
  return {};
}

std::optional<std::string> LastSafetyBackup(const std::string& folder) {
  // "before-restore-YYYYMMDD-HHMMSS.hex" or "...-HHMMSS-N.hex"; the newest is the greatest
  // time, then the greatest N.
  std::optional<std::string> best;
  std::string bestStamp;
  int bestN = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const std::string prefix = kSafetyBackupPrefix;
    if (!name.starts_with(prefix) || !name.ends_with(".hex")) continue;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (middle.size() < 15 || middle[8] != '-') continue;
    const std::string stamp = middle.substr(0, 15);
    if (stamp.find_first_not_of("0123456789-") != std::string::npos) continue;
    int n = 1;
    if (middle.size() > 15) {
      const std::string rest = middle.substr(15);
      if (rest.size() < 2 || rest.size() > 4 || rest[0] != '-' ||
          rest.find_first_not_of("0123456789", 1) != std::string::npos)
        continue;
      n = std::stoi(rest.substr(1));
    }
    std::error_code e;
    if (!entry.is_regular_file(e)) continue;
    if (!best || stamp > bestStamp || (stamp == bestStamp && n > bestN)) {
      best = entry.path().string();
      bestStamp = stamp;
      bestN = n;
    }
  }
  return best;
}

}  // namespace vantrel
