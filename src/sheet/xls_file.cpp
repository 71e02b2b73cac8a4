// The .xls file around the Workbook stream: libgsf's OLE2 compound-file writer, into memory,
// and the atomic replacement of the file on disk.

#include <fcntl.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "sheet/gsf_support.h"
#include "sheet/xls_workbook.h"

namespace vantrel {
namespace {

using sheet::GObjectRef;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

[[noreturn]] void FailFile(const std::string& path, const std::string& what, int err) {
  throw SpreadSheetError("Cannot write the workbook file " + path + ": " + what + ": " +
                         std::strerror(err));
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string WrapInCompoundFile(std::string_view workbookStream) {
  sheet::EnsureGsf();

  GObjectRef<GsfOutput> sink(gsf_output_memory_new());
  GObjectRef<GsfOutfile> ole(gsf_outfile_msole_new(sink.p));
  if (!sink.p || !ole.p) throw SpreadSheetError("Cannot create the compound file in memory");
  {
    GObjectRef<GsfOutput> child(gsf_outfile_new_child(ole.p, "Workbook", FALSE));
    if (!child.p ||
        !gsf_output_write(child.p, workbookStream.size(),
                          reinterpret_cast<const guint8*>(workbookStream.data())) ||
        !gsf_output_close(child.p)) {
      throw SpreadSheetError("Cannot write the Workbook stream into the compound file");
    }
  }
  if (!gsf_output_close(GSF_OUTPUT(ole.p))) {
    throw SpreadSheetError("Cannot finish the compound file");
  }
  const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.p));
  const gsf_off_t size = gsf_output_size(sink.p);
  if (!bytes || size <= 0) throw SpreadSheetError("The compound file came out empty");
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
}

void ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  const std::string folder = FolderOf(path);
  // Keep the permissions of the file being replaced; a new file gets the usual 0666 & ~umask.
  struct stat old {};
  const bool hadFile = ::stat(path.c_str(), &old) == 0;
  if (hadFile && !S_ISREG(old.st_mode)) FailFile(path, "not a regular file", EISDIR);

  std::string temp;
  int fd = -1;
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    temp = path + suffix;
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) FailFile(path, "cannot create a file in " + folder, errno);
  }
  if (fd < 0) FailFile(path, "cannot create a temporary file in " + folder, EEXIST);

  auto abandon = [&](const std::string& what) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    FailFile(path, what, err);
  };
  if (hadFile && ::fchmod(fd, old.st_mode & 07777) != 0) abandon("cannot set permissions");
  if (!WriteAll(fd, bytes)) abandon("writing failed");
  // Data and size on disk before the rename makes them the workbook (mtime may lag).
  if (::fdatasync(fd) != 0) abandon("flushing to disk failed");
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) abandon("closing failed");
  if (::rename(temp.c_str(), path.c_str()) != 0) abandon("cannot replace the old file");

  // Make the rename itself durable.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void WriteWorkbook(const std::string& path, std::span<const SheetSource> sheets) {
  ReplaceFileAtomically(path, WrapInCompoundFile(BuildWorkbookStream(sheets)));
}

}  // namespace vantrel
