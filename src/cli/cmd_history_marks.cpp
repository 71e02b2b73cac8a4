// history amend and history withdraw: the marks kept beside a recorded result.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/login_name.h"
#include "cli/cli_runtime.h"
#include "cli/cmd_history_parts.h"
#include "device/text_codec.h"
#include "history/history_store.h"

namespace vantrel::cli::history_cmd {
namespace {

// The store of --db, and the result a name given on the command line names.
struct NamedResult {
  // Null until OpenNamedResult has opened it. It travels with the id so that the mark is made
  // through the same store that resolved the key.
  std::unique_ptr<history::HistoryStore> store;
  int64_t id = 0;
};
NamedResult OpenNamedResult() {
  HistoryOptions& o = Options();
  const history::DatabaseTarget target = history::ResolveTarget(o.db);
  if (!target.ok()) throw CliFailure(kExitUsage, target.failure.text);
  NamedResult r;
  try {
    r.store = std::make_unique<history::HistoryStore>(target);
    // An empty optional means that the key names no result, which is a failed run and not a usage
    // error.
    const std::optional<int64_t> id = r.store->IdOfKey(o.resultKey);
    if (!id)
      throw CliFailure(kExitFailed, "the history holds no result " + DisplayText(o.resultKey) +
                                        " (give its Id or Event as the listing shows them)");
    r.id = *id;
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  return r;
}

// Who: --by, else the login name.
std::string ActingName() {
  HistoryOptions& o = Options();
  return o.by.empty() ? LoginName() : o.by;
}
}  // namespace

// Collects the changed fields and checks the options before the store is opened, so an incomplete
// command touches no database.
void Amend() {
  HistoryOptions& o = Options();
  std::vector<history::HistoryStore::FieldChange> changes;
  // kAmendableFields, amended and amendedGiven share one index. The option's count decides, not
  // its text: --note "" is a change to an empty note, while a field not given on the line is left
  // alone. A null option pointer counts as not given.
  for (size_t k = 0; k < history::kAmendableFields.size(); ++k)
    if (o.amendedGiven[k] && o.amendedGiven[k]->count())
      changes.push_back({history::kAmendableFields[k], o.amended[k]});
  if (changes.empty())
    throw CliFailure(kExitUsage,
                     "history amend: give what changes (--place, --product, --sample, --operator "
                     "or --note); measured values are never amended");
  if (o.reason.empty()) throw CliFailure(kExitUsage, "history amend: --reason is required");
  NamedResult r = OpenNamedResult();
  std::vector<history::Amendment> made;
  try {
    made = r.store->Amend(r.id, changes, o.at, ActingName(), o.reason);
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  // Prints what the store returned as made, not what was asked for.
  for (const history::Amendment& a : made)
    std::printf("result %lld amended: %s \"%s\" -> \"%s\"\n", static_cast<long long>(r.id),
                std::string(history::AmendableFieldName(a.field)).c_str(),
                DisplayText(a.from).c_str(), DisplayText(a.to).c_str());
  std::fflush(stdout);
}

// Withdraws the result or, with --take-back, restores it. The printed line follows the Withdrawal
// that the store returns: its state picks the wording, and " by NAME" is left off when it carries
// no name.
void Withdraw() {
  HistoryOptions& o = Options();
  NamedResult r = OpenNamedResult();
  history::Withdrawal w;
  try {
    w = o.takeBack ? r.store->TakeBackWithdrawal(r.id, o.at, ActingName(), o.reason)
                   : r.store->Withdraw(r.id, o.at, ActingName(), o.reason);
  } catch (const history::HistoryError& e) {
    throw CliFailure(kExitFailed, e.what());
  }
  std::printf("result %lld %s at %s%s\n", static_cast<long long>(r.id),
              w.withdrawn ? "withdrawn" : "restored (its withdrawal taken back)", w.when.c_str(),
              w.who.empty() ? "" : (" by " + DisplayText(w.who)).c_str());
  std::fflush(stdout);
}

}  // namespace vantrel::cli::history_cmd
