#include "history/history_store.h"

#include <libpq-fe.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "history/history_store_sql.h"

namespace vantrel::history {
using namespace detail;  // NOLINT(google-build-using-namespace)

namespace {

// Any PostgreSQL writer of the history holds this transaction lock, so that recognising a
// result already there and adding it are one step for every station.
constexpr int64_t kWriterLock = 0x56616e7472656cLL;  // "Vantrel"

// SOCI reads its connection string as libpq keywords: a URI is parsed by libpq itself and
// handed over as keywords, each value quoted.
std::string KeywordConnection(const std::string& connection) {
  if (connection.find("://") == std::string::npos) return connection;
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
  if (!options) {
    const std::string why = HidePassword(error ? error : "not a connection string");
    PQfreemem(error);
    throw HistoryError("history database postgresql " + HidePassword(connection) + ": " + why);
  }
  std::string out;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    if (!o->val || !*o->val) continue;
    if (!out.empty()) out += ' ';
    out += o->keyword;
    out += "='";
    for (const char* c = o->val; *c; ++c) {
      if (*c == '\\' || *c == '\'') out += '\\';
      out += *c;
    }
    out += '\'';
  }
  PQconninfoFree(options);
  return out;
}

}  // namespace

namespace detail {

void OpenSession(soci::session& session, const DatabaseTarget& target, bool reader) {
  if (target.backend == Backend::kSqlite) {
    std::error_code ec;
    const std::filesystem::path path(target.location);
    if (!reader && path.has_parent_path())
      std::filesystem::create_directories(path.parent_path(), ec);
    if (ec)
      throw HistoryError("cannot create the folder of " + target.location + ": " + ec.message());
    // SQLite follows links and opens anything: a planted link (to /dev/zero, to another
    // user's file) or a special file is refused before it opens the path, and so are its
    // journal files beside it.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      const std::string file = target.location + suffix;
      struct stat st {};
      if (::lstat(file.c_str(), &st) != 0) {
        if (errno == ENOENT) continue;
        throw HistoryError("history database " + file + ": " + std::strerror(errno));
      }
      if (S_ISLNK(st.st_mode))
        throw HistoryError("history database " + file +
                           " is a symbolic link; the history is kept only in a regular file");
      if (!S_ISREG(st.st_mode))
        throw HistoryError("history database " + file + " is not a regular file");
    }
    // The path goes whole as the database name (quoted, so spaces in it are kept).
    std::string quoted = "\"";
    for (char c : target.location) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    session.open(soci::sqlite3, "db=" + quoted + "\" timeout=10" + (reader ? " readonly=1" : ""));
    session << "PRAGMA busy_timeout = 10000";
  } else {
    session.open(soci::postgresql, KeywordConnection(target.location));
    session << "SET client_min_messages TO WARNING";
  }
}

}  // namespace detail

HistoryStore::HistoryStore(const DatabaseTarget& target) : target_(target) {
  if (!target.ok()) throw HistoryError("history database: " + target.failure.text);
  try {
    sql_ = std::make_unique<soci::session>();
    OpenSession(*sql_, target, false);
    if (target.backend == Backend::kSqlite) {
      std::string mode;
      *sql_ << "PRAGMA journal_mode = WAL", soci::into(mode);
      *sql_ << "PRAGMA synchronous = FULL";  // a recorded result survives a power cut
      *sql_ << "PRAGMA foreign_keys = ON";
      // Room for the pages of a large import, so that they are written once, not spilled.
      *sql_ << "PRAGMA cache_size = -65536";
    }
    statements_ = std::make_unique<Statements>(*sql_);
    heads_ = std::make_unique<ChainHeads>();
    Migrate();
  } catch (const HistoryError&) {
    throw;
  } catch (const std::exception& e) {
    // The driver's message may quote the connection string: hide its password.
    throw HistoryError("history database " + target.Display() + ": " + HidePassword(e.what()));
  }
}

HistoryStore::~HistoryStore() = default;

void HistoryStore::Begin() {
  if (target_.backend == Backend::kSqlite) {
    // Take the write lock at once: two writers never both read and then both insert.
    *sql_ << "BEGIN IMMEDIATE";
    // The chains' ends known from this connection's last transactions hold while no other
    // connection has committed since (its own commits leave the data version as it is).
    long long version = 0;
    *sql_ << "PRAGMA data_version", soci::into(version);
    if (heads_->dataVersion != version) heads_->Clear();
    heads_->dataVersion = version;
  } else {
    heads_->Clear();
    // One round trip: the server runs both (a failure of the second leaves the transaction
    // open, and Rollback ends it).
    *sql_ << "BEGIN; SELECT pg_advisory_xact_lock(" << kWriterLock << ")";
  }
}
void HistoryStore::Commit() { *sql_ << "COMMIT"; }
void HistoryStore::Rollback() {
  heads_->Clear();  // what this transaction made of the chains is gone
  try {
    *sql_ << "ROLLBACK";
  } catch (const std::exception&) {
    // Nothing was open (or the connection is gone): nothing to undo.
  }
}

std::string SociPostgresConnection(const std::string& connection) {
  return KeywordConnection(connection);
}

}  // namespace vantrel::history
