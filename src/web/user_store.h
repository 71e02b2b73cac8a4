#pragma once
// The users of the web view: name and Argon2id password hash, in a table of their own. For a
// PostgreSQL history the table lives in the same database (every web server of the company
// shares it); for an SQLite history in an SQLite file beside it ("history-web-users.sqlite"
// beside "history.sqlite"). The results tables are never touched. The table carries its own
// schema version (web_schema_version).
//
// One store is one connection: use it from one thread at a time.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "history/database_target.h"

namespace soci {
class session;
}

namespace vantrel::web {

inline constexpr int kUserSchemaVersion = 1;

class UserStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WebUser {
  std::string name;
  std::string passwordHash;
  std::string createdAt;
};

// Where the users of a history live: the history's own PostgreSQL database, or the SQLite
// file beside an SQLite history.
history::DatabaseTarget UsersTargetOf(const history::DatabaseTarget& historyTarget);

// A user name: 1 to 64 characters of letters, digits, ".", "-", "_" and "@".
bool IsValidUserName(const std::string& name);

class UserStore {
 public:
  // Opens (creating for SQLite) and migrates. Throws UserStoreError with the database named
  // (its password hidden).
  explicit UserStore(const history::DatabaseTarget& historyTarget);
  ~UserStore();
  UserStore(const UserStore&) = delete;
  UserStore& operator=(const UserStore&) = delete;

  // Adds a user, or gives an existing one a new password hash. True when the user is new.
  bool Put(const std::string& name, const std::string& passwordHash);
  // False when there was no such user.
  bool Remove(const std::string& name);
  std::optional<WebUser> Find(const std::string& name);
  std::vector<WebUser> List();
  const history::DatabaseTarget& target() const { return target_; }

 private:
  template <class Body>
  auto Guarded(Body body);
  history::DatabaseTarget target_;
  std::unique_ptr<soci::session> sql_;
};

}  // namespace vantrel::web
