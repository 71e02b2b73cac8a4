// vantrel-xls-reader WORKBOOK: reads the workbook with FreeXL and writes the answer (xls_parse.h)
// to its standard output; exit status 0 when the answer is complete. The program starts it for
// every workbook it reads, so that FreeXL's faults on damaged files (crashes, over-reads, huge
// allocations) end this process only.

#include <sys/resource.h>

#include <cstdio>
#include <new>

#include "sheet/xls_parse.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTREL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VANTREL_SANITIZED 1
#endif
#endif

// Sanitizer builds: FreeXL's own leaks on damaged files (tests/sheet/freexl/README.md) would
// turn a readable file into a failed run, and a huge request must fail as it does under the
// address-space limit, which sanitizers cannot run under.
// NOLINTNEXTLINE(readability-identifier-naming): the sanitizer runtime's hook
extern "C" const char* __lsan_default_suppressions() { return "leak:libfreexl.so\n"; }
// NOLINTNEXTLINE(readability-identifier-naming): the sanitizer runtime's hook
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

namespace {

// Enough for FreeXL and the cells of the largest sheet a daily workbook holds many times over;
// a damaged header asking for ~3 GB fails here as "not enough memory".
constexpr rlim_t kAddressSpace = rlim_t{2} << 30;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vantrel-xls-reader WORKBOOK\n");
    return 2;
  }
#ifndef VANTREL_SANITIZED
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 &&
      (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > kAddressSpace)) {
    limit.rlim_cur = kAddressSpace;
    ::setrlimit(RLIMIT_AS, &limit);
  }
#endif
  static char buffer[1 << 20];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  bool written = false;
  try {
    const vantrel::WorkbookContent content = vantrel::sheet::ParseWorkbook(argv[1]);
    written = vantrel::sheet::WriteAnswer(stdout, content);
  } catch (const vantrel::sheet::UnreadableWorkbook& e) {
    written = vantrel::sheet::WriteFailureAnswer(stdout, e.cause);
  } catch (const std::bad_alloc&) {
    written = vantrel::sheet::WriteFailureAnswer(stdout, "there is not enough memory to read it");
  }
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}
