/*
 * Creates a throwaway PostgreSQL cluster in a folder under /tmp and drives it with the server's
 * own command-line tools. The constructor finds the binaries, hands the folder to the account that
 * will run the server, runs initdb and starts the server; Connection() then adds databases on
 * demand. The tools go through Run, which starts them in a child under that account and turns a
 * non-zero status into an exception carrying the logs. Data, socket, logs and database markers all
 * lie in that one folder, so the destructor has a single tree to remove.
 */
#include "pg_server.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "test_files.h"

namespace vantrel::test {
namespace {

// Several servers can share the number, since each has its socket in its own folder.
constexpr int kPort = 5432;  // names the socket file only: no TCP listener

struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
};

// Who runs the server: the test's own user, or "nobody" when that is root.
Account ServerAccount() {
  Account a{::getuid(), ::getgid()};
  if (a.uid != 0) return a;
  const passwd* pw = ::getpwnam("nobody");
  if (!pw) throw std::runtime_error("no user \"nobody\" to run the test's PostgreSQL server");
  return {pw->pw_uid, pw->pw_gid};
}

// Runs argv as the server's account, output into logPath; the exit status.
int RunAs(const Account& account, const std::vector<std::string>& argv,
          const std::string& logPath) {
  // Everything the child needs is made before the fork: it only calls async-signal-safe
  // functions.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::getuid() == 0) {
      // The user id goes last: once it is given up, the process may no longer change its groups.
      // Status 126 means this step failed, 127 that the program could not be executed.
      if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0)
        ::_exit(126);
    }
    // Opened after the change of user, so a new log belongs to the server's account. Output is
    // appended, so one log gathers the runs of several tools.
    const int out = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    const int in = ::open("/dev/null", O_RDONLY);
    if (in >= 0) ::dup2(in, 0);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A tool ended by a signal counts as -1, which Run treats as a failure like any other non-zero
  // status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string PostgresBinFolder() {
  // Taken as it is, without looking for pg_ctl in it.
  if (const char* env = std::getenv("VANTREL_PG_BIN"); env && *env) return env;
  std::string best;
  int bestVersion = 0;
  std::error_code ec;
  // With ec a missing folder gives an empty range, so the clearer error below is thrown instead of
  // a filesystem one.
  for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    // Compared as numbers, so 15 beats 9, which a comparison of text would get wrong. A name that
    // does not start with a digit gives 0 and is passed over.
    const int v = std::atoi(e.path().filename().c_str());
    if (v > bestVersion && std::filesystem::exists(e.path() / "bin" / "pg_ctl", ec)) {
      bestVersion = v;
      best = (e.path() / "bin").string();
    }
  }
  if (best.empty())
    throw std::runtime_error(
        "no PostgreSQL server binaries under /usr/lib/postgresql (install \"postgresql\")");
  return best;
}

PgServer::PgServer() {
  bin_ = PostgresBinFolder();
  // Short, since the socket path must fit in 107 bytes.
  char tmpl[] = "/tmp/vpgXXXXXX";
  if (!::mkdtemp(tmpl)) throw std::runtime_error("cannot make a folder for the test server");
  folder_ = tmpl;
  const Account account = ServerAccount();
  // A failure matters only for root; any other user runs the server itself and already owns the
  // folder.
  if (::chown(folder_.c_str(), account.uid, account.gid) != 0 && ::getuid() == 0)
    throw std::runtime_error("cannot hand " + folder_ + " to the server's user");
  const std::string data = folder_ + "/data";
  Run("initdb", {bin_ + "/initdb", "-D", data, "-U", "vantrel", "--auth=trust", "-E", "UTF8",
                 "--no-locale", "--no-sync"});
  Start();
}

// The empty listen_addresses turns TCP off and -k puts the socket in the folder. fsync is off
// because the data need not survive a crash of the machine.
void PgServer::Start() {
  // -w waits until the server answers (60 s at most).
  Run("pg_ctl start", {bin_ + "/pg_ctl", "-D", folder_ + "/data", "-l", folder_ + "/server.log",
                       "-w", "-t", "60", "-o",
                       "-k " + folder_ + " -c listen_addresses= -p " + std::to_string(kPort) +
                           " -c fsync=off -c max_connections=30",
                       "start"});
  // Set only once pg_ctl has succeeded, so the destructor does not try to stop a server that
  // failed to start.
  started_ = true;
}

void PgServer::Stop() {
  Run("pg_ctl stop",
      {bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "fast", "-w", "-t", "60", "stop"});
  started_ = false;
}

PgServer::~PgServer() {
  if (started_) {
    // An exception leaving a destructor would end the test program.
    try {
      Run("pg_ctl stop",
          {bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "fast", "-w", "-t", "60", "stop"});
    } catch (const std::exception&) {
      // Removing the folder below still frees the socket.
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

// Returns the whole of tool.log, which also holds the output of earlier tools.
std::string PgServer::Run(const std::string& what, const std::vector<std::string>& argv) {
  const std::string log = folder_ + "/tool.log";
  const int status = RunAs(ServerAccount(), argv, log);
  if (status != 0)
    throw std::runtime_error(what + " failed (status " + std::to_string(status) +
                             "): " + ReadBytes(log) + ReadBytes(folder_ + "/server.log"));
  return ReadBytes(log);
}

std::string PgServer::Connection(const std::string& database) {
  const std::string base =
      "host=" + folder_ + " port=" + std::to_string(kPort) + " user=vantrel dbname=";
  // The marker file records that the database exists. It is written after createdb succeeds, so a
  // failed creation is tried again at the next call. The name becomes part of a file name and must
  // not contain a slash.
  const std::string marker = folder_ + "/db-" + database;
  std::error_code ec;
  if (!std::filesystem::exists(marker, ec)) {
    Run("createdb", {bin_ + "/createdb", "-h", folder_, "-p", std::to_string(kPort), "-U",
                     "vantrel", database});
    WriteBytes(marker, "\n");
  }
  return base + database;
}

}  // namespace vantrel::test
