#include <cstdlib>
#include <filesystem>

#include "history/history_store_sql.h"

namespace vantrel::history {
using namespace detail;  // NOLINT(google-build-using-namespace)

namespace detail {

std::vector<std::string> SchemaStep(int version, Backend backend) {
  const bool pg = backend == Backend::kPostgresql;
  const std::string real = pg ? "DOUBLE PRECISION" : "REAL";
  const std::string id = pg ? "id BIGSERIAL PRIMARY KEY" : "id INTEGER PRIMARY KEY AUTOINCREMENT";
  if (version == 1) {
    std::string t = "CREATE TABLE results (" + id +
                    ", fingerprint TEXT NOT NULL, instrument_key TEXT NOT NULL DEFAULT '', "
                    "instrument_id TEXT NOT NULL DEFAULT '', serial TEXT NOT NULL DEFAULT '', "
                    "program_version TEXT NOT NULL DEFAULT '', "
                    "instrument_time TEXT NOT NULL DEFAULT '', pc_time TEXT NOT NULL DEFAULT '', "
                    "shown_time TEXT NOT NULL DEFAULT 'instrument', "
                    "result_time TEXT NOT NULL DEFAULT '', result_day TEXT NOT NULL DEFAULT '', "
                    "mode_code INTEGER, mode_name TEXT NOT NULL DEFAULT '', "
                    "product_mode TEXT NOT NULL DEFAULT '', place TEXT NOT NULL DEFAULT '', "
                    "product TEXT NOT NULL DEFAULT '', sample_id TEXT NOT NULL DEFAULT '', "
                    "operator_name TEXT NOT NULL DEFAULT '', note TEXT NOT NULL DEFAULT '', "
                    "temperature " +
                    real + ", correction INTEGER, par1 " + real + ", par2 " + real + ", temp1 " +
                    real +
                    ", origin TEXT NOT NULL DEFAULT 'live', import_file TEXT NOT NULL DEFAULT '', "
                    "import_row INTEGER, from_journal INTEGER NOT NULL DEFAULT 0, "
                    "journal_linked INTEGER NOT NULL DEFAULT 0, "
                    "journal_fp TEXT NOT NULL DEFAULT '', "
                    "recorded_at TEXT NOT NULL DEFAULT ''";
    for (const char* stem : kValueStems) {
      t += std::string(", v_") + stem + " " + real;
      t += std::string(", s_") + stem + " TEXT NOT NULL DEFAULT ''";
    }
    t += ")";
    return {
        t,
        "CREATE UNIQUE INDEX results_same ON results (fingerprint, instrument_key)",
        "CREATE INDEX results_time ON results (result_time)",
        "CREATE INDEX results_product_time ON results (product, result_time)",
        "CREATE INDEX results_day ON results (result_day, product_mode)",
        "CREATE INDEX results_journal ON results (journal_fp) WHERE journal_fp <> ''",
    };
  }
  if (version == 2) {
    return {
        "CREATE TABLE correction_log (" + id +
            ", log_time TEXT NOT NULL, instrument_id TEXT NOT NULL DEFAULT '', "
            "serial TEXT NOT NULL DEFAULT '', mode_code INTEGER NOT NULL, "
            "mode_name TEXT NOT NULL DEFAULT '', action TEXT NOT NULL, before_first " +
            real + ", before_second " + real + ", after_first " + real +
            " NOT NULL, after_second " + real +
            " NOT NULL, operator_name TEXT NOT NULL DEFAULT '')",
        "CREATE INDEX correction_log_time ON correction_log (log_time)",
    };
  }
  if (version == 3) {
    // Every result an event: equal values no longer make one row. The PC's day groups the
    // rows of one day's files; a deleted result keeps its row, marked.
    return {
        "DROP INDEX results_same",
        "CREATE INDEX results_fingerprint ON results (fingerprint)",
        "ALTER TABLE results ADD COLUMN event_id TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE results ADD COLUMN pc_day TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE results ADD COLUMN memory_record INTEGER NOT NULL DEFAULT 0",
        "ALTER TABLE results ADD COLUMN deleted_at TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE results ADD COLUMN deleted_by TEXT NOT NULL DEFAULT ''",
        std::string("UPDATE results SET pc_day = CASE WHEN pc_time <> '' THEN ") +
            "substr(pc_time, 1, 10) ELSE result_day END",
        "CREATE UNIQUE INDEX results_event ON results (event_id) WHERE event_id <> ''",
        "CREATE INDEX results_pc_day ON results (pc_day, product_mode)",
    };
  }
  if (version == 4) {
    // The station's offset from UTC, the UTC time the results are ordered by, and the
    // product's name folded for matching; an index for every filter the listings offer.
    return {
        "ALTER TABLE results ADD COLUMN utc_offset INTEGER",
        "ALTER TABLE results ADD COLUMN result_utc TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE results ADD COLUMN product_key TEXT NOT NULL DEFAULT ''",
        "CREATE INDEX results_utc ON results (result_utc, id)",
        "CREATE INDEX results_product_key_time ON results (product_key, result_time)",
        "CREATE INDEX results_place_time ON results (place, result_time)",
        "CREATE INDEX results_mode_time ON results (mode_code, result_time)",
        "CREATE INDEX results_serial_time ON results (serial, result_time)",
    };
  }
  if (version == 6) {
    // A page of a product's or a place's results in the UTC order is read straight from its
    // index, in that order; the station's time at its end serves the day filter and the counts
    // without the rows.
    return {
        "CREATE INDEX results_product_utc ON results (product_key, result_utc, id, result_time)",
        "CREATE INDEX results_place_utc ON results (place, result_utc, id, result_time)",
    };
  }
  if (version == 5) {
    // Withdrawals and amendments: events beside the results, inserted and never changed. A
    // result marked deleted by the earlier schema keeps its mark as a withdrawal (the mark's
    // columns stay, no longer written).
    const std::string event = id + ", result_id BIGINT NOT NULL REFERENCES results (id), ";
    const std::string stamp =
        "at_time TEXT NOT NULL, by_name TEXT NOT NULL DEFAULT '', "
        "reason TEXT NOT NULL DEFAULT '', recorded_at TEXT NOT NULL DEFAULT ''";
    return {
        "CREATE TABLE withdrawals (" + event + "withdrawn INTEGER NOT NULL, " + stamp + ")",
        "CREATE INDEX withdrawals_result ON withdrawals (result_id, id)",
        "CREATE TABLE amendments (" + event +
            "field TEXT NOT NULL, old_value TEXT NOT NULL, new_value TEXT NOT NULL, " + stamp + ")",
        "CREATE INDEX amendments_result ON amendments (result_id, id)",
        "CREATE INDEX amendments_field ON amendments (field, result_id)",
        std::string("INSERT INTO withdrawals (result_id, withdrawn, at_time, by_name, reason, "
                    "recorded_at) SELECT id, 1, deleted_at, deleted_by, '', deleted_at FROM "
                    "results WHERE deleted_at <> '' ORDER BY id"),
    };
  }
  if (version == 8) {
    // Rows are only ever added: a result completed by a fuller record is a new row that
    // replaces the one before it. An event's rows share its id; each new one is recognised
    // by the event id under the writing lock.
    return {
        "ALTER TABLE results ADD COLUMN replaces BIGINT",
        "ALTER TABLE results ADD COLUMN root_id BIGINT",
        "CREATE INDEX results_replaces ON results (replaces) WHERE replaces IS NOT NULL",
        "CREATE INDEX results_root ON results (root_id) WHERE root_id IS NOT NULL",
        "DROP INDEX results_event",
        "CREATE INDEX results_event ON results (event_id) WHERE event_id <> ''",
    };
  }
  if (version == 9) {
    // Every row a link of its instrument's chain (history_chain.h); the rows there already
    // become links in the same transaction.
    std::vector<std::string> step;
    for (const char* table : {"results", "withdrawals", "amendments", "correction_log"}) {
      const std::string t = table;
      for (const char* column :
           {"chain_key TEXT", "chain_seq BIGINT", "chain_prev TEXT", "chain_hash TEXT"})
        step.push_back("ALTER TABLE " + t + " ADD COLUMN " + column);
      std::string index = "CREATE INDEX ";
      index += t;
      index += "_chain ON ";
      index += t;
      index += " (chain_key, chain_seq)";
      step.push_back(std::move(index));
    }
    return step;
  }
  if (version == 7) {
    // Every protocol of analysis made, with what makes it again.
    return {
        "CREATE TABLE protocols (" + id +
            ", number TEXT NOT NULL, sample_id TEXT NOT NULL DEFAULT '', "
            "language TEXT NOT NULL DEFAULT '', file_name TEXT NOT NULL DEFAULT '', "
            "made_at TEXT NOT NULL, made_by TEXT NOT NULL DEFAULT '', "
            "results TEXT NOT NULL DEFAULT '', results_digest TEXT NOT NULL DEFAULT '', "
            "pdf_sha256 TEXT NOT NULL, pdf_size BIGINT NOT NULL, inputs TEXT NOT NULL, "
            "recorded_at TEXT NOT NULL)",
        "CREATE INDEX protocols_number ON protocols (number, id)",
    };
  }
  return {};
}

}  // namespace detail

namespace {

// The name of this machine's time zone ("Europe/Moscow"): TZ, else the zone file
// /etc/localtime links to; "" when neither names one.
std::string LocalZoneName() {
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    std::string_view name(tz);
    if (name.front() == ':') name.remove_prefix(1);
    if (!name.empty() && name.front() != '/') return std::string(name);
  }
  std::error_code ec;
  const std::string link = std::filesystem::read_symlink("/etc/localtime", ec).string();
  const size_t at = link.find("zoneinfo/");
  if (ec || at == std::string::npos) return {};
  return link.substr(at + 9);
}

constexpr char kVersionTable[] =
    "schema_version (version INTEGER NOT NULL, applied_at TEXT NOT NULL)";

// On a shared server, inside the migration's transaction: a role that does not own the tables
// (the station role, which may only read and add) is refused before anything is done when
// they need making or bringing forward, with the role that may; else the version table is
// made when it is missing.
void PrepareServerSchema(soci::session& sql, const DatabaseTarget& target) {
  int exists = 0, mayCreate = 0, ownsTables = 0;
  std::string owner, user;
  sql << "SELECT (to_regclass('schema_version') IS NOT NULL)::int, "
         "COALESCE(has_schema_privilege(current_schema(), 'CREATE'), false)::int, "
         "COALESCE((SELECT pg_has_role(relowner, 'USAGE') FROM pg_class "
         "WHERE oid = to_regclass('schema_version')), true)::int, "
         "COALESCE((SELECT pg_get_userbyid(relowner) FROM pg_class "
         "WHERE oid = to_regclass('schema_version')), (SELECT pg_get_userbyid(nspowner) "
         "FROM pg_namespace WHERE nspname = current_schema()), ''), current_user",
      soci::into(exists), soci::into(mayCreate), soci::into(ownsTables), soci::into(owner),
      soci::into(user);
  int version = 0;
  soci::indicator ind = soci::i_null;
  if (exists) sql << "SELECT MAX(version) FROM schema_version", soci::into(version, ind);
  if (ind != soci::i_ok) version = 0;
  if (version >= kSchemaVersion) return;
  if (!mayCreate || !ownsTables) {
    throw HistoryError(
        "history database " + target.Display() +
        (version == 0 ? std::string(" has no history tables yet")
                      : " is of schema version " + std::to_string(version)) +
        ", and this program needs version " + std::to_string(kSchemaVersion) +
        ": only the role that owns the history, \"" + owner + "\", may make or bring forward " +
        "its tables, and this program connects as \"" + user +
        "\", which may only read and add. Start the program once as \"" + owner +
        "\" (vantrel-cli --db \"postgresql://" + owner + "@HOST/DATABASE\" history --last 1), " +
        "then again as \"" + user + "\"; nothing was changed");
  }
  if (!exists) sql << std::string("CREATE TABLE ") + kVersionTable;
}

}  // namespace

int HistoryStore::schemaVersion() {
  int version = 0;
  soci::indicator ind = soci::i_null;
  *sql_ << "SELECT MAX(version) FROM schema_version", soci::into(version, ind);
  return ind == soci::i_ok ? version : 0;
}

void HistoryStore::Migrate() {
  const bool server = target_.backend == Backend::kPostgresql;
  if (!server) *sql_ << std::string("CREATE TABLE IF NOT EXISTS ") + kVersionTable;
  Begin();
  try {
    if (server) PrepareServerSchema(*sql_, target_);
    const int from = schemaVersion();
    if (from > kSchemaVersion) {
      throw HistoryError("history database " + target_.Display() + " is of schema version " +
                         std::to_string(from) + ", newer than this program knows (" +
                         std::to_string(kSchemaVersion) + ")");
    }
    for (int v = from + 1; v <= kSchemaVersion; ++v) {
      for (const std::string& statement : SchemaStep(v, target_.backend)) *sql_ << statement;
      if (v == 4) FillSortAndMatchColumns();
      if (v == 9) FillChains();
      Sql q;
      q << "INSERT INTO schema_version (version, applied_at) VALUES (";
      q.Int(v) << ", ";
      q.Text(NowText()) << ")";
      statements_->Execute(q);
    }
    Commit();
  } catch (...) {
    Rollback();
    throw;
  }
}

void HistoryStore::FillSortAndMatchColumns() {
  // The folded product of the rows already there, one product at a time (through the index
  // on the product, which then goes).
  std::vector<std::string> products;
  {
    Sql q;
    q << "SELECT DISTINCT product FROM results";
    statements_->ForEachRow(q, [&](const soci::row& r) { products.push_back(TextAt(r, 0)); });
  }
  for (const std::string& product : products) {
    Sql u;
    u << "UPDATE results SET product_key = ";
    u.Text(utf8::NameKey(product)) << " WHERE product = ";
    u.Text(product);
    statements_->Execute(u);
  }
  *sql_ << "DROP INDEX IF EXISTS results_product_time";
  // The rows already there were recorded without their zone: their times are taken as this
  // machine's local times, as the day's files are.
  if (target_.backend == Backend::kSqlite) {
    *sql_ << "UPDATE results SET result_utc = COALESCE(datetime(result_time, 'utc'), result_time) "
             "WHERE result_time <> ''";
    return;
  }
  const std::string zone = LocalZoneName();
  int known = 0;
  if (!zone.empty()) {
    Sql q;
    q << "SELECT COUNT(*) FROM pg_timezone_names WHERE name = ";
    q.Text(zone);
    statements_->ForEachRow(
        q, [&](const soci::row& r) { known = static_cast<int>(IntAt(r, 0).value_or(0)); });
  }
  Sql u;
  u << "UPDATE results SET result_utc = to_char((result_time::timestamp AT TIME ZONE ";
  if (known > 0) {
    u.Text(zone);
  } else {
    // No zone name to give the server: the offset of now.
    u << "make_interval(secs => ";
    u.Int(LocalOffsetAt(NowText()).value_or(0)) << ")";
  }
  u << ") AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS') WHERE result_time ~ "
       "'^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$'";
  statements_->Execute(u);
  *sql_ << "UPDATE results SET result_utc = result_time WHERE result_utc = ''";
}

}  // namespace vantrel::history
