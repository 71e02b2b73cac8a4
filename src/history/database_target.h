#pragma once
// Which database the history lives in: an SQLite file (the default, in the user's data folder)
// or a PostgreSQL server given by a connection string (--db, the settings, VANTREL_DB).
//
//   postgresql://user:secret@host:5432/history   a PostgreSQL URI, as libpq takes it
//   postgresql:host=db dbname=history user=lab   libpq keywords after "postgresql:"
//   sqlite:/path/history.sqlite or a plain path  an SQLite file
//
// Connection texts are parsed by libpq itself (PQconninfoParse). A text that looks like a URI
// of another scheme (a misspelt "postgersql://", "POSTGRESQL://") names no database: it is an
// error that names the scheme, never a file.

#include <string>
#include <string_view>

#include "base/failure.h"

namespace vantrel::history {

enum class Backend { kSqlite, kPostgresql };

struct DatabaseTarget {
  Backend backend = Backend::kSqlite;
  std::string location;  // the file path, or the libpq connection string
  // kBadInput: why the text names no database (then location is empty and nothing may be
  // opened).
  Failure failure;
  bool ok() const { return !failure.failed(); }
  // What may be shown or logged: the path, or the server's identity (never a password).
  std::string Display() const;
  // Which database this is, without any password: the file's absolute path, or
  // "postgresql://user@host:port/dbname" of what the connection text gives (the parts it
  // leaves to libpq's defaults left out). Results waiting for it are queued under this name.
  std::string Identity() const;
};

// The target a --db text or VANTREL_DB names. An empty text is the default file.
DatabaseTarget ParseTarget(std::string_view text);
// $XDG_DATA_HOME/vantrel/history.sqlite, or ~/.local/share/vantrel/history.sqlite.
std::string DefaultDatabasePath();
// The option when given, else VANTREL_DB when set and not empty, else the default file.
DatabaseTarget ResolveTarget(std::string_view option);
// Any password in a text (a connection string, a driver's message quoting one) replaced by
// "***" (URI user info and password=).
std::string HidePassword(std::string_view connection);

}  // namespace vantrel::history
