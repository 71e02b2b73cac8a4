/*
 * Keeps the log of corrections: adds a record together with its link in the instrument's chain,
 * and lists records by time and serial. Both ways out of the table go through CorrectionOf, which
 * reads the cells by position.
 */
#include "history/history_chain.h"
#include "history/history_store_sql.h"

namespace vantrel::history {
using namespace detail;  // NOLINT(google-build-using-namespace)

namespace detail {

// The positions follow kCorrectionColumns, so a column put in its middle shifts all the numbers
// after it.
CorrectionRecord CorrectionOf(const soci::row& r) {
  CorrectionRecord c;
  c.id = IntAt(r, 0).value_or(0);
  c.time = TextAt(r, 1);
  c.instrumentId = TextAt(r, 2);
  c.serial = TextAt(r, 3);
  c.modeCode = static_cast<int>(IntAt(r, 4).value_or(0));
  c.modeName = TextAt(r, 5);
  c.action = TextAt(r, 6);
  // The values before may be missing and stay so, while missing values after become 0.
  c.beforeFirst = RealAt(r, 7);
  c.beforeSecond = RealAt(r, 8);
  c.afterFirst = RealAt(r, 9).value_or(0);
  c.afterSecond = RealAt(r, 10).value_or(0);
  c.operatorName = TextAt(r, 11);
  return c;
}

}  // namespace detail

void HistoryStore::AppendCorrection(CorrectionRecord& c) {
  InTransaction([&] {
    Sql q;
    q << "INSERT INTO correction_log (log_time, instrument_id, serial, mode_code, mode_name, "
         "action, before_first, before_second, after_first, after_second, operator_name, "
      << kLinkColumns << ") VALUES (";
    q.Text(c.time) << ", ";
    q.Text(c.instrumentId) << ", ";
    q.Text(c.serial) << ", ";
    q.Int(c.modeCode) << ", ";
    q.Text(c.modeName) << ", ";
    q.Text(c.action) << ", ";
    q.Real(c.beforeFirst) << ", ";
    q.Real(c.beforeSecond) << ", ";
    q.Real(c.afterFirst) << ", ";
    q.Real(c.afterSecond) << ", ";
    q.Text(c.operatorName) << ", ";
    // The link is taken inside the transaction that inserts the row, so the chain's number and the
    // row belong to one unit of work. The chain is the serial's, and the hash covers the record's
    // content.
    AddLink(q, NextLink(ChainKind::kCorrection, c.serial, CorrectionContent(c)));
    q << ") RETURNING id";
    // The database gives the id, which is put back into the caller's record.
    statements_->ForEachRow(q, [&](const soci::row& r) { c.id = IntAt(r, 0).value_or(0); });
  });
}

std::vector<CorrectionRecord> HistoryStore::Corrections(const HistoryFilter& filter) {
  std::vector<CorrectionRecord> out;
  Guarded([&] {
    Sql q;
    q << "SELECT " << kCorrectionColumns << " FROM correction_log WHERE 1 = 1";
    if (!filter.from.empty()) {
      q << " AND log_time >= ";
      q.Text(filter.from);
    }
    if (!filter.to.empty()) {
      q << " AND log_time < ";
      q.Text(filter.to + "~");  // every time of the last day sorts below "YYYY-MM-DD~"
    }
    if (!filter.serial.empty()) {
      q << " AND serial = ";
      q.Text(filter.serial);
    }
    // The id settles the order of records with equal times.
    q << " ORDER BY log_time, id";
    statements_->ForEachRow(q, [&](const soci::row& r) { out.push_back(CorrectionOf(r)); });
  });
  return out;
}

}  // namespace vantrel::history
