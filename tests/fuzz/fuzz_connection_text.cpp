// The history's connection texts (--db, VANTREL_DB, the window's setting) on any input: which
// database they name and the forms that are shown or logged, without a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "history/database_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vantrel::history::DatabaseTarget target = vantrel::history::ParseTarget(text);
  const std::string shown = target.Display();
  const std::string hidden = vantrel::history::HidePassword(text);
  if (shown.empty() || (hidden.empty() && !text.empty())) std::abort();
  if (target.ok() && target.backend == vantrel::history::Backend::kSqlite &&
      target.location.empty())
    std::abort();
  if (!target.ok() && !target.location.empty()) std::abort();  // nothing to open by mistake
  static_cast<void>(target.Identity());
  return 0;
}
