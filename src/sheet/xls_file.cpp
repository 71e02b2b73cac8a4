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

#include "base/atomic_file.h"
#include "sheet/gsf_support.h"
#include "sheet/xls_workbook.h"

namespace vantrel {
namespace {

using sheet::GObjectRef;

// Takes the error number as an argument, so later calls that change errno cannot alter the
// message. It never returns, which is why the switch in ReplaceFileAtomically needs no breaks.
[[noreturn]] void FailFile(const std::string& path, const std::string& what, int err) {
  throw SpreadSheetError("Cannot write the workbook file " + path + ": " + what + ": " +
                         std::strerror(err));
}

}  // namespace

CompoundFile::CompoundFile(std::string_view workbookStream) {
  sheet::EnsureGsf();

  GObjectRef<GsfOutput> sink(gsf_output_memory_new());
  GObjectRef<GsfOutfile> ole(gsf_outfile_msole_new(sink.p));
  if (!sink.p || !ole.p) throw SpreadSheetError("Cannot create the compound file in memory");
  {
    // The block drops the child's reference before the container is closed below. ParseWorkbook's
    // scan looks the stream up by this same name.
    GObjectRef<GsfOutput> child(gsf_outfile_new_child(ole.p, "Workbook", FALSE));
    if (!child.p ||
        !gsf_output_write(child.p, workbookStream.size(),
                          reinterpret_cast<const guint8*>(workbookStream.data())) ||
        !gsf_output_close(child.p)) {
      throw SpreadSheetError("Cannot write the Workbook stream into the compound file");
    }
  }
  // Closing the container writes out its directory and allocation tables, so the sink's bytes are
  // complete only after this.
  if (!gsf_output_close(GSF_OUTPUT(ole.p))) {
    throw SpreadSheetError("Cannot finish the compound file");
  }
  const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.p));
  const gsf_off_t size = gsf_output_size(sink.p);
  if (!bytes || size <= 0) throw SpreadSheetError("The compound file came out empty");
  // A view into the sink's own buffer, not a copy: it is valid only while sink_ holds its
  // reference.
  bytes_ = std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  // Every throw comes before this handover, so on failure the local reference still frees the
  // sink, as the destructor does not run for a half-built object.
  sink_ = sink.p;
  sink.p = nullptr;  // kept until the destructor
}

CompoundFile::~CompoundFile() {
  if (sink_) g_object_unref(sink_);
}

std::string WrapInCompoundFile(std::string_view workbookStream) {
  // The bytes are copied out before the temporary CompoundFile, and its buffer with it, is
  // destroyed.
  return std::string(CompoundFile(workbookStream).bytes());
}

void ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  struct stat old {};
  // A failing stat, as for a path with no file yet, passes on to the writer. stat follows symbolic
  // links, so the target's type is what counts.
  if (::stat(path.c_str(), &old) == 0 && !S_ISREG(old.st_mode))
    FailFile(path, "not a regular file", EISDIR);
  AtomicFileWriter writer;
  if (writer.Open(path) && writer.Write(bytes) && writer.Commit()) return;
  switch (writer.failedStep()) {
    case AtomicFileWriter::Step::kCreate:
      FailFile(path, "cannot create a file in " + FolderOf(path), writer.errorNumber());
    case AtomicFileWriter::Step::kReplace:
      FailFile(path, "cannot replace the old file", writer.errorNumber());
    default:
      FailFile(path, "writing failed", writer.errorNumber());
  }
}

void WriteWorkbook(const std::string& path, std::span<const SheetSource> sheets) {
  std::string stream;
  // A build failure throws before the disk is touched, leaving an existing file as it was.
  if (Failure f = BuildWorkbookStream(sheets, stream); f.failed()) throw SpreadSheetError(f.text);
  // The temporary lives until the end of the full statement, so the view outlasts the write.
  ReplaceFileAtomically(path, CompoundFile(stream).bytes());
}

}  // namespace vantrel
