#pragma once
// Logged-in sessions (kept in memory: a restart of the server logs everybody out) and the
// growing wait after failed logins. Both are safe to use from several threads and take their
// time from an injected clock, so tests move time instead of waiting.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::web {

using WebClock = std::chrono::steady_clock;
using NowFunction = std::function<WebClock::time_point()>;

struct Session {
  std::string user;
  std::string csrf;  // the token every POST of this session must carry
  WebClock::time_point created;
  WebClock::time_point lastSeen;
};

struct SessionLimits {
  std::chrono::seconds idle{30 * 60};        // unused this long: gone
  std::chrono::seconds lifetime{12 * 3600};  // this long after the login: gone in any case
  size_t maxSessions = 10000;                // the oldest go first past this
};

class SessionTable {
 public:
  explicit SessionTable(NowFunction now, SessionLimits limits = {});

  // A new session for the user: its token (the cookie value).
  std::string Create(const std::string& user);
  // The session of a token, its last use moved to now; none when unknown or expired.
  std::optional<Session> Find(std::string_view token);
  void Remove(std::string_view token);
  // Every session of a user (removed from the users, or a password changed).
  void RemoveUser(std::string_view user);
  size_t size();

 private:
  void Expire(WebClock::time_point now);  // mu_ held
  NowFunction now_;
  SessionLimits limits_;
  std::mutex mu_;  // guards sessions_
  std::map<std::string, Session, std::less<>> sessions_;
};

// After kFreeFailures failed logins of one name (or from one address) the next attempt for it
// waits 1 s, then 2, 4, ... up to kMaxWait; a success clears the name's count and the
// address's. Entries unused for a day are dropped; at most kMaxEntries are kept.
class LoginThrottle {
 public:
  static constexpr int kFreeFailures = 3;
  static constexpr std::chrono::seconds kMaxWait{15 * 60};
  static constexpr size_t kMaxEntries = 100000;

  explicit LoginThrottle(NowFunction now);
  // How long an attempt for this name from this address must still wait; zero when it may go.
  std::chrono::seconds Wait(std::string_view name, std::string_view address);
  void Failed(const std::string& name, const std::string& address);
  void Succeeded(std::string_view name, std::string_view address);

 private:
  struct Entry {
    int failures = 0;
    WebClock::time_point last;
  };
  std::chrono::seconds WaitOf(const Entry& e, WebClock::time_point now) const;
  void Note(std::map<std::string, Entry, std::less<>>& map, const std::string& key,
            WebClock::time_point now);
  NowFunction now_;
  std::mutex mu_;  // guards names_ and addresses_
  std::map<std::string, Entry, std::less<>> names_;
  std::map<std::string, Entry, std::less<>> addresses_;
};

}  // namespace vantrel::web
