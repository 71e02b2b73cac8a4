/*
 * Gives each kind of history row one fixed text form and hashes it into a link of its chain. The
 * content functions write a row's fields through CanonicalFields under a tag of their own;
 * LinkHash then hashes the link's place followed by that content. Tags, field names and field
 * order are all input to this, so changing one changes the hashes computed for rows already
 * stored.
 */
#include "history/history_chain.h"

#include "history/result_content.h"

namespace vantrel::history {

// LinkHash puts this name into the hash as the link's kind, so a table name changed here changes
// every link's hash of that kind.
std::string_view ChainKindTable(ChainKind kind) {
  switch (kind) {
    case ChainKind::kResult:
      return "results";
    case ChainKind::kWithdrawal:
      return "withdrawals";
    case ChainKind::kAmendment:
      return "amendments";
    case ChainKind::kCorrection:
      return "correction_log";
  }
  return "results";
}

std::string_view ChainKindName(ChainKind kind) {
  switch (kind) {
    case ChainKind::kResult:
      return "result";
    case ChainKind::kWithdrawal:
      return "withdrawal";
    case ChainKind::kAmendment:
      return "amendment";
    case ChainKind::kCorrection:
      return "correction-log entry";
  }
  return "result";
}

// The whole canonical result goes in as one text field, apart from the two row references, which
// may be absent.
std::string ResultRowContent(const HistoryEntry& e, std::optional<long long> replaces,
                             std::optional<long long> rootId) {
  CanonicalFields c("vantrel-result-row 1", 1600);
  c.Text("result", CanonicalResult(e));
  c.Integer("replaces", replaces);
  c.Integer("root_id", rootId);
  return c.Take();
}

std::string WithdrawalContent(const Withdrawal& w) {
  CanonicalFields c("vantrel-withdrawal 1");
  c.Integer("result_id", w.resultId);
  c.Flag("withdrawn", w.withdrawn);
  c.Text("at_time", w.when);
  c.Text("by_name", w.who);
  c.Text("reason", w.why);
  c.Text("recorded_at", w.recordedAt);
  return c.Take();
}

std::string AmendmentContent(const Amendment& a) {
  CanonicalFields c("vantrel-amendment 1");
  c.Integer("result_id", a.resultId);
  c.Text("field", AmendableFieldName(a.field));
  c.Text("old_value", a.from);
  c.Text("new_value", a.to);
  c.Text("at_time", a.when);
  c.Text("by_name", a.who);
  c.Text("reason", a.why);
  c.Text("recorded_at", a.recordedAt);
  return c.Take();
}

std::string CorrectionContent(const CorrectionRecord& r) {
  CanonicalFields c("vantrel-correction 1");
  c.Text("log_time", r.time);
  c.Text("instrument_id", r.instrumentId);
  c.Text("serial", r.serial);
  c.Integer("mode_code", r.modeCode);
  c.Text("mode_name", r.modeName);
  c.Text("action", r.action);
  c.Real("before_first", r.beforeFirst);
  c.Real("before_second", r.beforeSecond);
  c.Real("after_first", r.afterFirst);
  c.Real("after_second", r.afterSecond);
  c.Text("operator_name", r.operatorName);
  return c.Take();
}

std::string LinkHash(ChainKind kind, std::string_view chain, long long seq, std::string_view prev,
                     std::string_view content) {
  CanonicalFields c("vantrel-link 1", 256);
  c.Text("kind", ChainKindTable(kind));
  c.Text("chain", chain);
  c.Integer("seq", seq);
  c.Text("prev", prev);
  // The content's field ("content <length>:<bytes>\n") hashed where it is, not copied.
  std::string head = c.Take();
  // The length counts bytes and stands before them, so a line break inside the content can't pass
  // for the field's end: "ab\nc" is hashed as "content 4:ab\nc\n".
  head += "content ";
  head += std::to_string(content.size());
  head += ':';
  return Sha256Hex({head, content, "\n"});
}

}  // namespace vantrel::history
