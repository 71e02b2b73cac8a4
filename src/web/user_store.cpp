/*
 * Keeps the web users in an SQL table reached through one SOCI session. The constructor works out
 * the target, opens it and brings the schema up to date in a transaction, so a constructed store
 * is ready for use. Database work runs inside Guarded, which gives callers a single error type.
 * Put and Remove look and write within one transaction, and their answer comes from the count
 * taken before the write. The session has no lock here, so callers must take turns.
 */
#include "web/user_store.h"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "history/history_store.h"

namespace vantrel::web {
namespace {

std::string NowText() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// SQLite follows links and opens anything: only a regular file (or none yet) is taken.
void CheckPlainFile(const std::string& path) {
  // lstat looks at the link itself; stat would follow it and report the file behind it.
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    // A missing file is fine, since SQLite creates it on opening.
    if (errno == ENOENT) return;
    throw UserStoreError("web users " + path + ": " + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode))
    throw UserStoreError("web users " + path + ": not a regular file (a link or a folder)");
}

}  // namespace

// A PostgreSQL target, or one that is not ok, passes through unchanged. Otherwise
// "data/history.sqlite" becomes "data/history-web-users.sqlite", and "history.db", without the
// known ending, becomes "history.db-web-users.sqlite".
history::DatabaseTarget UsersTargetOf(const history::DatabaseTarget& historyTarget) {
  if (historyTarget.backend == history::Backend::kPostgresql || !historyTarget.ok())
    return historyTarget;
  std::string path = historyTarget.location;
  constexpr std::string_view kExt = ".sqlite";
  if (path.size() > kExt.size() && path.compare(path.size() - kExt.size(), kExt.size(), kExt) == 0)
    path.resize(path.size() - kExt.size());
  history::DatabaseTarget users;
  users.location = path + "-web-users.sqlite";
  return users;
}

bool IsValidUserName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  // Plain ASCII ranges, so the locale has no say and letters outside ASCII are refused. The length
  // limit counts bytes.
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_' || c == '@';
    if (!ok) return false;
  }
  return true;
}

// A UserStoreError passes through as it is, so its text does not get the prefix twice; other
// standard exceptions are wrapped. Because the return type is deduced, the definition has to stand
// above its callers.
template <class Body>
auto UserStore::Guarded(Body body) {
  try {
    return body();
  } catch (const UserStoreError&) {
    throw;
  } catch (const std::exception& e) {
    throw UserStoreError("web users in " + target_.Display() + ": " +
                         history::HidePassword(e.what()));
  }
}

UserStore::UserStore(const history::DatabaseTarget& historyTarget)
    : target_(UsersTargetOf(historyTarget)) {
  Guarded([&] {
    sql_ = std::make_unique<soci::session>();
    if (target_.backend == history::Backend::kSqlite) {
      const std::filesystem::path path(target_.location);
      // With an error code the call does not throw. The code is not read: a folder that could not
      // be made shows up when the open below fails.
      std::error_code ec;
      if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
      // Has to come before the open, which would follow a link.
      CheckPlainFile(target_.location);
      // Quotes keep a path with spaces as one value of the connection string, and a quote or
      // backslash inside it is escaped: a"b becomes a\"b.
      std::string quoted = "\"";
      for (char c : target_.location) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
      }
      sql_->open(soci::sqlite3, "db=" + quoted + "\" timeout=10");
      *sql_ << "PRAGMA busy_timeout = 10000";
      // The file holds password hashes: only its owner reads it.
      ::chmod(target_.location.c_str(), 0600);
    } else {
      sql_->open(soci::postgresql, history::SociPostgresConnection(target_.location));
      *sql_ << "SET client_min_messages TO WARNING";
    }
    // Tables and version row are committed together; an exception before the commit rolls them
    // back.
    soci::transaction tr(*sql_);
    *sql_ << "CREATE TABLE IF NOT EXISTS web_schema_version (version INTEGER NOT NULL, "
             "applied_at TEXT NOT NULL)";
    int version = 0;
    // MAX over an empty table gives one row holding NULL. The indicator catches that, and the
    // version then counts as 0.
    soci::indicator ind = soci::i_null;
    *sql_ << "SELECT MAX(version) FROM web_schema_version", soci::into(version, ind);
    if (ind != soci::i_ok) version = 0;
    if (version > kUserSchemaVersion)
      throw UserStoreError("web users in " + target_.Display() + " are of schema version " +
                           std::to_string(version) + ", newer than this program knows (" +
                           std::to_string(kUserSchemaVersion) + ")");
    // A fresh database has version 0 and takes this step; one at version 1 skips it. A later step
    // would need its own check and its own version row.
    if (version < 1) {
      *sql_ << "CREATE TABLE IF NOT EXISTS web_users (name TEXT PRIMARY KEY, "
               "password_hash TEXT NOT NULL, created_at TEXT NOT NULL)";
      const std::string now = NowText();
      *sql_ << "INSERT INTO web_schema_version (version, applied_at) VALUES (1, :t)",
          soci::use(now);
    }
    tr.commit();
  });
}

UserStore::~UserStore() = default;

// Checks the name before touching the database. The hash is stored as given, so callers must hash
// the password first. An update leaves created_at alone.
bool UserStore::Put(const std::string& name, const std::string& passwordHash) {
  if (!IsValidUserName(name)) throw UserStoreError("not a user name: " + name);
  return Guarded([&] {
    soci::transaction tr(*sql_);
    int n = 0;
    *sql_ << "SELECT COUNT(*) FROM web_users WHERE name = :n", soci::use(name), soci::into(n);
    if (n > 0) {
      *sql_ << "UPDATE web_users SET password_hash = :h WHERE name = :n", soci::use(passwordHash),
          soci::use(name);
    } else {
      const std::string now = NowText();
      *sql_ << "INSERT INTO web_users (name, password_hash, created_at) VALUES (:n, :h, :t)",
          soci::use(name), soci::use(passwordHash), soci::use(now);
    }
    tr.commit();
    return n == 0;
  });
}

// The name is not checked for form: one that cannot exist simply finds no row and gives false.
bool UserStore::Remove(const std::string& name) {
  return Guarded([&] {
    soci::transaction tr(*sql_);
    int n = 0;
    *sql_ << "SELECT COUNT(*) FROM web_users WHERE name = :n", soci::use(name), soci::into(n);
    if (n > 0) *sql_ << "DELETE FROM web_users WHERE name = :n", soci::use(name);
    tr.commit();
    return n > 0;
  });
}

std::optional<WebUser> UserStore::Find(const std::string& name) {
  // The return type is spelled out because the two returns, nullopt and a WebUser, would not
  // deduce to the same type.
  return Guarded([&]() -> std::optional<WebUser> {
    WebUser u;
    soci::indicator ind = soci::i_null;
    *sql_ << "SELECT name, password_hash, created_at FROM web_users WHERE name = :n",
        soci::use(name), soci::into(u.name, ind), soci::into(u.passwordHash),
        soci::into(u.createdAt);
    // No row means no user; name is the primary key, so there is at most one.
    if (!sql_->got_data() || ind != soci::i_ok) return std::nullopt;
    return u;
  });
}

// Leaves passwordHash empty in each entry; Find is the way to get a hash.
std::vector<WebUser> UserStore::List() {
  return Guarded([&] {
    std::vector<WebUser> out;
    // Rows are fetched while the loop runs, so the loop has to stay inside Guarded for its errors
    // to be wrapped.
    soci::rowset<soci::row> rows =
        (sql_->prepare << "SELECT name, created_at FROM web_users ORDER BY name");
    for (const soci::row& r : rows)
      out.push_back({r.get<std::string>(0), {}, r.get<std::string>(1)});
    return out;
  });
}

}  // namespace vantrel::web
