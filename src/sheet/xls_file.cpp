// The .xls file around the Workbook stream: libgsf's OLE2 compound-file writer, into memory,
// and the atomic replacement of the file on disk.

#include <fcntl.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/atomic_file.h"
#include "sheet/gsf_support.h"
#include "sheet/xls_workbook.h"

namespace vantrel {
namespace {

using sheet::GObjectRef;

[[noreturn]] void FailFile(const std::string& path, const std::string& what, int err) {
  throw SpreadSheetError("Cannot write the workbook file " + path + ": " + what + ": " +
                         std::strerror(err));
}

// A libgsf output into a std::string of the caller's: the compound file is made where it is
// wanted, in memory whose pages a writer of the same workbook has touched before.
struct StringOutput {
  GsfOutput output;
  std::string* bytes;
};
struct StringOutputClass {
  GsfOutputClass output_class;
};

gboolean StringOutputWrite(GsfOutput* output, size_t n, const guint8* data) {
  std::string& bytes = *reinterpret_cast<StringOutput*>(output)->bytes;
  const auto at = static_cast<size_t>(output->cur_offset);
  const char* from = reinterpret_cast<const char*>(data);
  try {
    if (at == bytes.size()) {
      bytes.append(from, n);
    } else {
      if (at + n > bytes.size()) bytes.resize(at + n);
      std::memcpy(bytes.data() + at, from, n);
    }
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

// The position is the output's own (cur_offset); a write after a seek past the end fills the
// gap with zeros.
gboolean StringOutputSeek(GsfOutput*, gsf_off_t, GSeekType) { return TRUE; }
gboolean StringOutputClose(GsfOutput*) { return TRUE; }

void StringOutputClassInit(gpointer klass, gpointer) {
  GsfOutputClass* output = GSF_OUTPUT_CLASS(klass);
  output->Write = StringOutputWrite;
  output->Seek = StringOutputSeek;
  output->Close = StringOutputClose;
}

GType StringOutputType() {
  static const GType type = [] {
    const GTypeInfo info = {sizeof(StringOutputClass),
                            nullptr,
                            nullptr,
                            StringOutputClassInit,
                            nullptr,
                            nullptr,
                            sizeof(StringOutput),
                            0,
                            nullptr,
                            nullptr};
    return g_type_register_static(GSF_OUTPUT_TYPE, "VantrelStringOutput", &info, GTypeFlags{});
  }();
  return type;
}

}  // namespace

void WriteCompoundFile(std::span<const std::string_view> stream, std::string& file) {
  sheet::EnsureGsf();
  file.clear();
  // The stream, its allocation table (4 bytes a sector of 512), header and directory: the
  // file is made without moving.
  size_t size = 0;
  for (const std::string_view piece : stream) size += piece.size();
  file.reserve(size + size / 64 + 2048);
  GObjectRef<GsfOutput> sink(GSF_OUTPUT(g_object_new(StringOutputType(), nullptr)));
  if (!sink.p) throw SpreadSheetError("Cannot create the compound file in memory");
  reinterpret_cast<StringOutput*>(sink.p)->bytes = &file;
  GObjectRef<GsfOutfile> ole(gsf_outfile_msole_new(sink.p));
  if (!ole.p) throw SpreadSheetError("Cannot create the compound file in memory");
  {
    GObjectRef<GsfOutput> child(gsf_outfile_new_child(ole.p, "Workbook", FALSE));
    bool written = child.p != nullptr;
    for (const std::string_view piece : stream) {
      written = written && gsf_output_write(child.p, piece.size(),
                                            reinterpret_cast<const guint8*>(piece.data()));
    }
    if (!written || !gsf_output_close(child.p)) {
      throw SpreadSheetError("Cannot write the Workbook stream into the compound file");
    }
  }
  if (!gsf_output_close(GSF_OUTPUT(ole.p))) {
    throw SpreadSheetError("Cannot finish the compound file");
  }
  if (file.empty()) throw SpreadSheetError("The compound file came out empty");
}

std::string WrapInCompoundFile(std::string_view workbookStream) {
  std::string file;
  WriteCompoundFile({&workbookStream, 1}, file);
  return file;
}

void ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  struct stat old {};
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
  std::string file;
  if (Failure f = WorkbookComposer().BuildFile(sheets, file); f.failed()) {
    throw SpreadSheetError(f.text);
  }
  ReplaceFileAtomically(path, file);
}

}  // namespace vantrel
