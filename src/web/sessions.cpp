/*
 * Keeps the logged-in sessions by their random token and counts failed logins by name and by
 * address. A login makes a session with Create, and each later Find checks both age limits and
 * moves the last use forward. The throttle is asked with Wait before an attempt and told the
 * outcome with Failed or Succeeded. Each class has one mutex for its maps and reads the clock
 * before taking it.
 */
#include "web/sessions.h"

#include <algorithm>

#include "web/password.h"

namespace vantrel::web {

SessionTable::SessionTable(NowFunction now, SessionLimits limits)
    : now_(std::move(now)), limits_(limits) {}

void SessionTable::Expire(WebClock::time_point now) {
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    const Session& s = it->second;
    if (now - s.lastSeen >= limits_.idle || now - s.created >= limits_.lifetime)
      it = sessions_.erase(it);
    else
      ++it;
  }
}

std::string SessionTable::Create(const std::string& user) {
  const auto now = now_();
  Session s{user, RandomToken(), now, now};
  std::string token = RandomToken();
  std::lock_guard lock(mu_);
  // Expired sessions are swept only when the table is full; until then one stays, and counts in
  // size(), unless Find meets it. If the sweep frees nothing, the session unused for longest goes.
  if (sessions_.size() >= limits_.maxSessions) {
    Expire(now);
    while (sessions_.size() >= limits_.maxSessions) {
      auto oldest = std::min_element(sessions_.begin(), sessions_.end(), [](auto& a, auto& b) {
        return a.second.lastSeen < b.second.lastSeen;
      });
      sessions_.erase(oldest);
    }
  }
  sessions_.emplace(token, std::move(s));
  return token;
}

std::optional<Session> SessionTable::Find(std::string_view token) {
  const auto now = now_();
  std::lock_guard lock(mu_);
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return std::nullopt;
  Session& s = it->second;
  // Checked here as well because no timer removes old sessions. The test must come before lastSeen
  // is moved, or an idle session would revive itself.
  if (now - s.lastSeen >= limits_.idle || now - s.created >= limits_.lifetime) {
    sessions_.erase(it);
    return std::nullopt;
  }
  s.lastSeen = now;
  // Returns a copy, so the caller can use it after the lock is released and the entry is gone.
  return s;
}

void SessionTable::Remove(std::string_view token) {
  std::lock_guard lock(mu_);
  auto it = sessions_.find(token);
  if (it != sessions_.end()) sessions_.erase(it);
}

void SessionTable::RemoveUser(std::string_view user) {
  std::lock_guard lock(mu_);
  std::erase_if(sessions_, [&](const auto& kv) { return kv.second.user == user; });
}

size_t SessionTable::size() {
  std::lock_guard lock(mu_);
  return sessions_.size();
}

LoginThrottle::LoginThrottle(NowFunction now) : now_(std::move(now)) {}

// With 3 failures the wait is 1 s, with 5 it is 4 s, with 12 it is 512 s; 13 would give 1024 s and
// is cut to 900 s. Capping the steps at 20 keeps the shift in range for large counts. Passed time
// is cut to whole seconds, so 1.5 s into a 4 s wait leaves 3 s.
std::chrono::seconds LoginThrottle::WaitOf(const Entry& e, WebClock::time_point now) const {
  if (e.failures < kFreeFailures) return std::chrono::seconds(0);
  const int steps = std::min(e.failures - kFreeFailures, 20);
  const auto wait = std::min<std::chrono::seconds>(std::chrono::seconds(1LL << steps), kMaxWait);
  const auto passed = std::chrono::duration_cast<std::chrono::seconds>(now - e.last);
  return passed >= wait ? std::chrono::seconds(0) : wait - passed;
}

// The longer of the two waits counts. Asking changes no count.
std::chrono::seconds LoginThrottle::Wait(std::string_view name, std::string_view address) {
  const auto now = now_();
  std::lock_guard lock(mu_);
  std::chrono::seconds wait(0);
  if (auto it = names_.find(name); it != names_.end())
    wait = std::max(wait, WaitOf(it->second, now));
  if (auto it = addresses_.find(address); it != addresses_.end())
    wait = std::max(wait, WaitOf(it->second, now));
  return wait;
}

void LoginThrottle::Note(std::map<std::string, Entry, std::less<>>& map, const std::string& key,
                         WebClock::time_point now) {
  // Room is made before the insertion, so the map never exceeds kMaxEntries.
  if (map.size() >= kMaxEntries) {
    std::erase_if(map,
                  [&](const auto& kv) { return now - kv.second.last > std::chrono::hours(24); });
    if (map.size() >= kMaxEntries) map.erase(map.begin());
  }
  Entry& e = map[key];
  ++e.failures;
  e.last = now;
}

void LoginThrottle::Failed(const std::string& name, const std::string& address) {
  const auto now = now_();
  std::lock_guard lock(mu_);
  Note(names_, name, now);
  Note(addresses_, address, now);
}

void LoginThrottle::Succeeded(std::string_view name, std::string_view address) {
  std::lock_guard lock(mu_);
  if (auto it = names_.find(name); it != names_.end()) names_.erase(it);
  if (auto it = addresses_.find(address); it != addresses_.end()) addresses_.erase(it);
}

}  // namespace vantrel::web
