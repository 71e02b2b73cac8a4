/*
 * Keeps the entries offered in a drop-down and the text files behind them, one entry a line.
 * ReadListFile loads a file within fixed limits of bytes and entries, EntryCombo holds the
 * selection or the typed text, and AppendListLine adds a new entry at the end of the file.
 * AppendListLine does not touch the combo: its caller adds the entry there once the write has
 * succeeded.
 */
#include "journal/entry_lists.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/atomic_file.h"
#include "base/utf8.h"
#include "device/text_codec.h"
#include "journal/row_text.h"

namespace vantrel {

namespace {

using namespace journal_detail;

// ---- Letter case of Latin and Cyrillic text ----

std::u32string Folded(std::string_view s) {
  std::u32string out;
  // Next moves i past the character it reads, so the loop has no step of its own. Comparing whole
  // code points keeps a match from ending inside a letter.
  for (size_t i = 0; i < s.size();) out.push_back(utf8::FoldCase(utf8::Next(s, i)));
  return out;
}

}  // namespace

// ---- Drop-downs and list files ----

void EntryCombo::Type(std::string_view text) {
  typed = utf8::Prefix(text, kTypedLimit);
  // Without this, Text would go on returning the selected entry instead of what was typed.
  selection.reset();
}

std::string EntryCombo::Text() const {
  if (selection && *selection < entries.size()) return entries[*selection];
  return typed;
}

// The match ignores letter case and runs one way: "mot" finds "Motor", but "Motors" does not.
// Empty text matches as soon as there is one entry.
bool EntryCombo::HasEntryBeginningWith(std::string_view text) const {
  const std::u32string wanted = Folded(text);
  for (const std::string& entry : entries)
    if (Folded(entry).starts_with(wanted)) return true;
  return false;
}

ListFile ReadListFile(const std::string& path) {
  ListFile read;
  std::vector<std::string>& entries = read.entries;
  // Not a FIFO or a device that would block or never end; a link is read through (reading
  // harms nothing) but what it names must be a plain file too.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A file that does not exist yet is an empty list, not a failure.
    if (errno != ENOENT)
      read.failure = Failure::Of(Failure::Kind::kFile,
                                 "<" + path + "> cannot be read (" + ErrnoText(errno) + ").");
    return read;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    read.failure =
        Failure::Of(Failure::Kind::kFile, "<" + path + "> is not a plain file and is not read.");
    return read;
  }
  std::string content;
  bool cut = false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // The content never grows past the limit, so this cannot wrap below zero. A file of exactly
    // the limit leaves room 0, and the next read finds its end without setting cut.
    const size_t room = kMaxListFileBytes - content.size();
    content.append(buffer, std::min(static_cast<size_t>(n), room));
    if (static_cast<size_t>(n) > room) {
      cut = true;
      break;
    }
  }
  ::close(fd);
  if (cut) {
    // The last line may be a piece of one: it goes.
    const size_t end = content.rfind('\n');
    // "a\nb\nc" keeps "a\nb\n"; without any line feed nothing is kept.
    content.resize(end == std::string::npos ? 0 : end + 1);
  }
  // A UTF-8 byte order mark would otherwise become part of the first entry.
  if (content.starts_with("\xEF\xBB\xBF")) content.erase(0, 3);
  size_t start = 0;
  while (start < content.size()) {
    // Tested only while text remains, so a file with exactly the permitted number of entries is
    // not reported as cut.
    if (entries.size() == kMaxListEntries) {
      cut = true;
      break;
    }
    size_t end = content.find('\n', start);
    const size_t next = end == std::string::npos ? content.size() : end + 1;
    // A last line without a line feed still counts, while a closing line feed adds no empty entry
    // after it.
    if (end == std::string::npos) end = content.size();
    std::string_view line(content.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Decided line by line, so one file may mix UTF-8 and CP1251 lines.
    entries.push_back(utf8::IsValid(line) ? std::string(line) : Cp1251ToUtf8(line));
    start = next;
  }
  // The entries read so far are returned along with the failure.
  if (cut)
    read.failure =
        Failure::Of(Failure::Kind::kFile,
                    "Only the first " + std::to_string(entries.size()) + " entries of <" + path +
                        "> are used: a list file is read up to " + std::to_string(kMaxListEntries) +
                        " entries and " + std::to_string(kMaxListFileBytes / 1024) + " KiB.");
  return read;
}

Failure AppendListLine(const std::string& path, std::string_view text) {
  int error = 0;
  const int fd = OpenForAppend(path, &error);
  if (fd < 0) return Failure::Of(Failure::Kind::kFile, ErrnoText(error));
  std::string line;
  struct stat st {};
  // Preset to a line feed so that an empty file, or one whose last byte cannot be read, gets no
  // extra blank line.
  char last = '\n';
  if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 &&
      last != '\n')
    line = "\n";  // the last line lacks its line feed: the new entry must not join it
  line.append(text).append("\n");
  bool ok = AppendWhole(fd, line, &error);
  // The descriptor is closed in either case; a close error counts only if the write succeeded, so
  // the first error is the one reported.
  if (::close(fd) != 0 && ok) ok = false, error = errno;
  if (!ok) return Failure::Of(Failure::Kind::kFile, ErrnoText(error));
  return {};
}

}  // namespace vantrel
