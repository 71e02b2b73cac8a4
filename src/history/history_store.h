#pragma once
// The results history database: an SQLite file by default, or a PostgreSQL server that many
// stations share. The schema carries its version and is brought forward on opening. Every
// outside value reaches SQL as a bound parameter.
//
// A store is one connection; use it from one thread at a time. Several processes may write
// into one database at once: each result is recorded in its own transaction. A result is an
// event: two results with equal values are two rows; only the same event seen again (the same
// live result sent twice, a file or the instrument's memory read again) is recognised.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "history/database_target.h"
#include "history/history_entry.h"

namespace soci {
class session;
}

namespace vantrel::history {

// 2: the correction log; 3: results as events; 4: the station's UTC offset, the UTC order
// and the folded product; 5: withdrawals and amendments beside the results; 6: the indexes
// that give a product's or a place's results in the UTC order; 7: the protocols made; 8: a
// result completed (by its workbook row, its journal line, its live record) is a new row that
// replaces the one it completes; 9: every row a link of its instrument's chain
inline constexpr int kSchemaVersion = 9;

// The PostgreSQL notification channel every newly recorded result is announced on.
inline constexpr char kResultsChannel[] = "vantrel_results";

// A database that cannot be opened, read or written; the text says which and why (never with
// a password in it).
class HistoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class RecordOutcome {
  kNew,        // a new row
  kDuplicate,  // the same result was there already
};

// One "Set" or "Reset" of an instrument's correction row.
struct CorrectionRecord {
  int64_t id = 0;    // given by the store
  std::string time;  // PC local time, "YYYY-MM-DD HH:MM:SS"
  std::string instrumentId;
  std::string serial;
  int modeCode = 0;  // the row written: the base mode
  std::string modeName;
  std::string action;                               // "Set" or "Reset"
  std::optional<double> beforeFirst, beforeSecond;  // none when the row was not readable
  double afterFirst = 0, afterSecond = 0;
  std::string operatorName;
};

// One protocol of analysis as it was made: enough to make the same file again.
struct KeptProtocol {
  int64_t id = 0;  // given by the store
  std::string number;
  std::string sampleId;
  std::string language;              // "en", "ru"
  std::string fileName;              // where it was written ("" when it was not written to a file)
  std::string madeAt;                // UTC, "YYYY-MM-DDTHH:MM:SSZ"
  std::string madeBy;                // the operator, else the login name
  std::vector<std::string> results;  // the names of its results (ResultKey), in order
  std::string resultsDigest;
  std::string pdfSha256;  // of the file made
  int64_t pdfSize = 0;
  std::string inputs;      // what makes it again (the protocol's texts, as JSON)
  std::string recordedAt;  // given by the store
};

// The kinds of rows the instruments' chains link (see history_chain.h).
enum class ChainKind { kResult, kWithdrawal, kAmendment, kCorrection };

// One break of a chain that VerifyChains found.
struct ChainProblem {
  enum What {
    kChanged,     // the row's content or its link is not what was written
    kRemoved,     // links missing before this row (`missing` of them)
    kOutOfOrder,  // the row does not follow the link before it, or its number is taken
    kUnlinked,    // a row in no chain: added outside the program
  };
  What what = kChanged;
  ChainKind kind = ChainKind::kResult;
  int64_t row = 0;    // the row's id in its table
  std::string chain;  // the instrument's serial ("" for rows that name none)
  int64_t seq = 0;    // the row's number in its chain
  int64_t missing = 0;
};

// What VerifyChains walked and found.
struct ChainReport {
  size_t chains = 0;
  size_t results = 0, withdrawals = 0, amendments = 0, corrections = 0;  // rows (of results: rows
                                                                         // kept, with replaced)
  std::vector<ChainProblem> problems;
};

// The order and the slice of QueryPage. The filter's limit is not used there.
enum class ResultOrder { kTime, kPlace, kProduct, kMode, kInstrument, kSample };
struct ResultPage {
  ResultOrder order = ResultOrder::kTime;
  bool descending = true;
  size_t offset = 0;
  size_t count = 50;
};

// What Groups gathers results by, and one group.
enum class GroupBy { kPlaceAndProduct, kInstrument };
struct ResultGroup {
  size_t count = 0;
  size_t since = 0;
  HistoryEntry latest;  // its place, product and serial name the group
};

class HistoryStore {
  // New rows of a workbook's reading that wait for its journal's reading (see ReadingBatch).
  struct WaitingRows;

 public:
  // Opens (and creates, for SQLite, with its folder) the database and migrates its schema
  // forward. Throws HistoryError.
  explicit HistoryStore(const DatabaseTarget& target);
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  const DatabaseTarget& target() const { return target_; }
  // What is kept beside the results (withdrawals, amendments), read once a listing.
  struct Marks;
  int schemaVersion();

  // Records one result. A live one is a new event (its eventId given when empty) unless its
  // eventId is there already; any other is a reading of one row (see RecordMany). The entry's
  // id is set to the row it went into or matched. Throws HistoryError.
  RecordOutcome Record(HistoryEntry& entry);
  // As Record, for a live result that waited in a queue: when the workbook row or journal line
  // that stood for it was imported meanwhile, that row takes its record instead of a new one.
  RecordOutcome RecordLate(HistoryEntry& entry);
  // One reading of a source (a daily file, the instrument's stored results), in one
  // transaction, matched as a multiset: N equal rows read where the history holds M adds
  // N - M. A journal line matches any row of its PC day with its product mode, place, product
  // and main values; a workbook row completes a journal-only row of it. Counts of new rows.
  size_t RecordMany(std::vector<HistoryEntry>& entries, size_t* duplicates = nullptr);
  // The same, asking stop between two results: when it says so the reading ends there and
  // what it did so far is kept (a later reading of the same source adds the rest). handled
  // receives how many of the entries were dealt with (all of them unless it stopped).
  size_t RecordMany(std::vector<HistoryEntry>& entries, size_t* duplicates,
                    const std::function<bool()>& stop, size_t* handled);
  // A workbook row that equals no result of the history while a result of its instrument, time
  // and mode is there that no other row of the reading stands for (as a multiset, and not
  // withdrawn): the row was edited by hand after it was saved. It is held back, neither added
  // nor counted as present, and named with that result (the closest, when there are several).
  struct HeldBackRow {
    size_t entry = 0;      // its index in the entries
    int64_t resultId = 0;  // the history's result of the same instrument, time and mode
  };
  // RecordMany holding such rows back (a daily workbook's reading), into heldBack.
  size_t RecordMany(std::vector<HistoryEntry>& entries, size_t* duplicates,
                    const std::function<bool()>& stop, size_t* handled,
                    std::vector<HeldBackRow>* heldBack);

  // Readings of several sources in one writing transaction (an import of many files): a commit
  // costs a sync of the database, one a file made a year of daily files take seconds. Each
  // Record is matched as RecordMany matches one reading, against the history and the readings
  // before it in the batch. Nothing of the batch is kept until Commit; a batch ended without it
  // (a throw, a kill) is rolled back whole. While it is open it holds the database's writer
  // lock: keep it short. All throw HistoryError.
  class ReadingBatch {
   public:
    explicit ReadingBatch(HistoryStore& store);
    ~ReadingBatch();
    ReadingBatch(const ReadingBatch&) = delete;
    ReadingBatch& operator=(const ReadingBatch&) = delete;
    // heldBack: as RecordMany's, for a daily workbook's reading. journalFollows: the reading is
    // a day's workbook and the next Record is that day's text journal; the workbook's new rows
    // wait for it (its entries must stay where they are until then, their ids set then), so a
    // line that stands for one of them gives it its PC time before it goes in: the result is
    // one row, not a row and then the row that completes it. The counts are those of two
    // readings one after the other. Rows still waiting go in before any other Record and the
    // Commit.
    size_t Record(std::vector<HistoryEntry>& entries, size_t* duplicates,
                  const std::function<bool()>& stop, size_t* handled,
                  std::vector<HeldBackRow>* heldBack = nullptr, bool journalFollows = false);
    void Commit();

   private:
    HistoryStore& store_;
    bool open_ = false;
    std::unique_ptr<WaitingRows> waiting_;
  };

  // Withdrawals and amendments are events of their own, inserted beside the result (its row
  // is never changed): `when` is PC local time (now when empty), `who` the operator (else the
  // login name), `why` the reason. Each runs in one writing transaction, so two programs
  // withdrawing or amending one result at once are both kept, one after the other. All throw
  // HistoryError: no such result, a withdrawal of a withdrawn result, a taking back of one that
  // is not withdrawn, an amendment without its reason or that changes nothing.
  Withdrawal Withdraw(int64_t resultId, const std::string& when, const std::string& who,
                      const std::string& why);
  // Takes the withdrawal back (the Undo of "Delete Item"): a new event; the withdrawal stays.
  Withdrawal TakeBackWithdrawal(int64_t resultId, const std::string& when, const std::string& who,
                                const std::string& why);
  // Changes the given fields to their new values (a field whose value is that already is left
  // out); one Amendment a field, each with the value it replaces.
  struct FieldChange {
    AmendableField field;
    std::string to;
  };
  std::vector<Amendment> Amend(int64_t resultId, const std::vector<FieldChange>& changes,
                               const std::string& when, const std::string& who,
                               const std::string& why);
  // Withdraws the newest not withdrawn row of this result (by time, mode, place, product and
  // values, as recorded): "Delete Item" on a row of the results list. The result's id, or
  // nothing when the history holds no such row.
  std::optional<int64_t> WithdrawLike(const HistoryEntry& like, const std::string& when,
                                      const std::string& who, const std::string& why);
  // WithdrawLike without a reason: 1 when a row was withdrawn, 0 when the history holds none.
  size_t MarkDeleted(const HistoryEntry& like, const std::string& when, const std::string& by);
  // The withdrawals (and their takings back) and the amendments of one result, or of all
  // results when resultId is 0, oldest first.
  std::vector<Withdrawal> Withdrawals(int64_t resultId = 0);
  std::vector<Amendment> Amendments(int64_t resultId = 0);
  // One result as the listings show it (amended, withdrawn or not), by its id; nothing when the
  // history holds none.
  std::optional<HistoryEntry> Find(int64_t resultId);
  // The id of the result a name names: its row id ("17"), its event id, or "row-<id>".
  std::optional<int64_t> IdOfKey(const std::string& key);

  // The matching results, oldest first by their UTC time (with a limit: the newest `limit`,
  // oldest first).
  std::vector<HistoryEntry> Query(const HistoryFilter& filter);
  // The same results one at a time, as the database hands them over (a listing of any size in
  // little memory): visit gets each in turn, in one entry reused from row to row, and returns false
  // to stop. Throws HistoryError.
  void ForEach(const HistoryFilter& filter, const std::function<bool(const HistoryEntry&)>& visit);
  // The statement a listing runs, and the database's plan for it (EXPLAIN QUERY PLAN on
  // SQLite, EXPLAIN on PostgreSQL), one line a step.
  std::string ListingText(const HistoryFilter& filter);
  std::vector<std::string> ListingPlan(const HistoryFilter& filter);
  size_t Count(const HistoryFilter& filter);
  // The correction log: appends one entry (its id set), and the entries in a date range
  // (from/to/serial of the filter; the rest is ignored), oldest first. Throw HistoryError.
  void AppendCorrection(CorrectionRecord& record);
  std::vector<CorrectionRecord> Corrections(const HistoryFilter& filter);

  // One page of the matching results in the given order (ties by time, then by id), for
  // views that page through any number of results.
  std::vector<HistoryEntry> QueryPage(const HistoryFilter& filter, const ResultPage& page);

  // The matching results grouped by place and product (or by instrument): how many, how many
  // at or after `since` ("YYYY-MM-DD HH:MM:SS"), and the newest of each group, in the order
  // of the group's names. One pass of the database, for overviews of large histories.
  std::vector<ResultGroup> Groups(const HistoryFilter& filter, GroupBy by,
                                  const std::string& since);

  // Keeps a protocol made (its id and recordedAt set). Throws HistoryError.
  void KeepProtocol(KeptProtocol& protocol);
  // The protocols kept, newest first: all, or those of one number; at most `limit` (0: all).
  // Throws HistoryError.
  std::vector<KeptProtocol> KeptProtocols(const std::string& number = {}, size_t limit = 0);
  std::optional<KeptProtocol> KeptProtocolOf(int64_t id);

  // The result a name outside the history stands for (ResultKey: an event id, or "row-<id>"),
  // as the listings show it (amended, withdrawn or not); nothing when there is none. Throws
  // HistoryError.
  std::optional<HistoryEntry> ResultOfKey(const std::string& key);

  // Distinct places, products and serials, for the window's filter fields.
  std::vector<std::string> Distinct(const std::string& column);

  // Walks every instrument's chain over all the rows the history keeps and names each row
  // changed, removed or added out of order. Reads only. Throws HistoryError.
  ChainReport VerifyChains();
  // How the walk is shared out: chains are cut into stretches of about this many links, walked
  // on up to `threads` threads (0: as many as there are cores, at most 8).
  struct VerifyOptions {
    size_t stretchRows = 8192;
    size_t threads = 0;
  };
  ChainReport VerifyChains(const VerifyOptions& options);

  // What a row keeps of its chain: the chain (its instrument's serial), its number in it, the
  // hash of the link before it ("" for the first) and its own.
  struct Link {
    std::string chain;
    long long seq = 0;
    std::string prev, hash;
  };

 private:
  void Migrate();
  Marks ReadMarks();
  std::optional<HistoryEntry> FindRaw(int64_t resultId);
  Withdrawal AddWithdrawal(int64_t resultId, bool withdrawn, const std::string& when,
                           const std::string& who, const std::string& why);
  // Schema step 4 on the rows already there: their UTC order and folded product.
  void FillSortAndMatchColumns();
  struct JournalCandidates;
  using CandidateCache = std::map<std::string, JournalCandidates>;
  RecordOutcome RecordOne(HistoryEntry& entry, bool late);
  size_t RecordReading(std::vector<HistoryEntry>& entries, size_t* present,
                       const std::function<bool()>& stop = {}, size_t* handled = nullptr,
                       std::vector<HeldBackRow>* heldBack = nullptr,
                       WaitingRows* waiting = nullptr);
  void InsertWaiting(WaitingRows& waiting);
  // The results already there of the fingerprints of a reading's rows, rows in force only.
  struct Present;
  std::map<std::string, std::vector<Present>> PresentOf(
      const std::map<std::string, std::vector<size_t>>& rows);
  struct EditedCandidates;
  EditedCandidates LoadEditedCandidates(const std::vector<HistoryEntry>& entries,
                                        const std::map<std::string, std::vector<size_t>>& rows);
  JournalCandidates& CandidatesOf(const HistoryEntry& e, CandidateCache& cache);
  std::optional<long long> TakeTwin(JournalCandidates& c, const HistoryEntry& e, bool anyRow);
  struct Twin;
  std::optional<Twin> TakeTwinRow(JournalCandidates& c, const HistoryEntry& e, bool anyRow);
  std::optional<long long> IdOfEvent(const std::string& eventId);
  // The same, and the end of the chain a new row of it would follow (kept for NextLink).
  std::optional<long long> IdOfEventAndChainEnd(const std::string& eventId,
                                                const std::string& chain);
  // A result's row in force: the result's id (that of its first row) and the row's.
  struct RowInForce {
    long long result = 0;
    long long row = 0;
  };
  // The row in force of a result, by the result's id or that of any row of it.
  std::optional<RowInForce> RowOf(long long id);
  // Adds the entry as a row: a new result, or (replacing) the row in force of a result.
  void Insert(HistoryEntry& entry, const std::string* fingerprint = nullptr,
              const RowInForce* replacing = nullptr);
  void Complete(long long id, HistoryEntry& entry);
  // The PC time a journal line tells, for a result whose row did not know it.
  void GivePcTime(long long id, const std::string& pcTime);
  // The next link of a chain for a row of this content, inside the writing transaction (which
  // holds the chain: SQLite's write lock, on PostgreSQL a lock of that chain).
  Link NextLink(ChainKind kind, const std::string& chain, const std::string& content);
  // Schema step 9 on the rows already there: each becomes a link of its chain.
  void FillChains();
  // VerifyChains inside its reading transaction.
  void WalkChains(ChainReport& report, const VerifyOptions& options);
  void Begin();
  void Commit();
  void Rollback();
  // Runs body; a fault of the driver comes out as a HistoryError naming the database (its
  // password hidden), a HistoryError as it is.
  template <class Body>
  auto Guarded(Body body);
  // Runs body in one writing transaction, rolled back when it throws; guarded as above.
  template <class Body>
  auto InTransaction(Body body);

  class Statements;
  struct ChainHeads;

  DatabaseTarget target_;
  std::unique_ptr<soci::session> sql_;
  std::unique_ptr<Statements> statements_;  // before the session goes
  std::unique_ptr<ChainHeads> heads_;       // the chains' ends seen in this transaction
};

// A PostgreSQL connection text (URI or libpq keywords) as SOCI's backend takes it. Throws
// HistoryError when it is not one.
std::string SociPostgresConnection(const std::string& connection);

}  // namespace vantrel::history
