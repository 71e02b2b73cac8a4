#pragma once
// A PostgreSQL server of the test's own: initdb and pg_ctl into a fresh temporary folder, a
// Unix socket in that folder and no TCP port. Run as root, the server runs as "nobody" (the
// server refuses root). Stopped and removed by the destructor.
//
// Where the server cannot be started the constructor throws: a history test never passes
// without its server.

#include <string>
#include <vector>

namespace vantrel::test {

class PgServer {
 public:
  PgServer();
  ~PgServer();
  PgServer(const PgServer&) = delete;
  PgServer& operator=(const PgServer&) = delete;

  // Stops the server (its data kept) and starts it again, for tests of a server that goes
  // away. Both wait until done (60 s at most) and throw when pg_ctl fails.
  void Stop();
  void Start();

  // A libpq connection string for a database of this server (created on first use).
  std::string Connection(const std::string& database = "history");
  const std::string& folder() const { return folder_; }

 private:
  std::string Run(const std::string& what, const std::vector<std::string>& argv);
  std::string folder_;
  std::string bin_;
  bool started_ = false;
};

// Where initdb and pg_ctl are: $VANTREL_PG_BIN, else the newest /usr/lib/postgresql/N/bin.
std::string PostgresBinFolder();

}  // namespace vantrel::test
