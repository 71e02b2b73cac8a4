#include "history/database_target.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "base/text.h"
#include "base/xdg_folders.h"

namespace vantrel::history {
namespace {

// The options libpq reads from a connection text (keywords or URI), or why it cannot.
struct Parsed {
  std::map<std::string, std::string> options;  // only those the text sets
  std::string error;
};

Parsed ParseConnection(const std::string& text) {
  Parsed out;
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(text.c_str(), &error);
  if (!options) {
    out.error = error ? Trim(error, " \n") : "not a connection string";
    if (out.error.empty()) out.error = "not a connection string";
    out.error = HidePassword(out.error);
    PQfreemem(error);
    return out;
  }
  for (const PQconninfoOption* o = options; o->keyword; ++o)
    if (o->val && *o->val) out.options[o->keyword] = o->val;
  PQconninfoFree(options);
  return out;
}

// The scheme of a text that looks like a URI ("name://..."), else empty.
std::string_view SchemeOf(std::string_view text) {
  const size_t end = text.find("://");
  if (end == std::string_view::npos || end == 0) return {};
  const std::string_view scheme = text.substr(0, end);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
  for (char c : scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  return scheme;
}

DatabaseTarget Refused(std::string why) {
  DatabaseTarget target;
  target.failure = Failure::Of(Failure::Kind::kBadInput, std::move(why));
  return target;
}

DatabaseTarget Server(std::string location) {
  const Parsed parsed = ParseConnection(location);
  if (!parsed.error.empty())
    return Refused("not a PostgreSQL connection text (" + parsed.error + ")");
  DatabaseTarget target;
  target.backend = Backend::kPostgresql;
  target.location = std::move(location);
  return target;
}

}  // namespace

std::string DatabaseTarget::Display() const {
  if (!ok()) return "(no database: " + failure.text + ")";
  return Identity();
}

std::string DatabaseTarget::Identity() const {
  if (!ok()) return {};
  if (backend == Backend::kSqlite) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(location, ec);
    return ec ? location : absolute.lexically_normal().string();
  }
  const Parsed parsed = ParseConnection(location);
  auto option = [&parsed](const char* key) {
    const auto it = parsed.options.find(key);
    return it == parsed.options.end() ? std::string() : it->second;
  };
  std::string id = "postgresql://";
  if (const std::string user = option("user"); !user.empty()) id += user + "@";
  std::string host = option("host");
  if (host.empty()) host = option("hostaddr");
  id += host;
  if (const std::string port = option("port"); !port.empty()) id += ":" + port;
  id += "/" + option("dbname");
  return id;
}

DatabaseTarget ParseTarget(std::string_view text) {
  DatabaseTarget target;
  if (text.empty()) {
    target.location = DefaultDatabasePath();
  } else if (text.starts_with("sqlite:")) {
    target.location = std::string(text.substr(7));
    if (target.location.empty()) target.location = DefaultDatabasePath();
  } else if (const std::string_view scheme = SchemeOf(text); !scheme.empty()) {
    // libpq takes exactly these two URI schemes; any other (a misspelling, other letter
    // case) names no database of ours.
    if (scheme != "postgresql" && scheme != "postgres")
      return Refused("unknown database scheme \"" + std::string(scheme) + "://\" in \"" +
                     HidePassword(text) +
                     "\": a PostgreSQL server is postgresql://..., an SQLite file a path");
    return Server(std::string(text));
  } else if (text.starts_with("postgresql:")) {
    return Server(std::string(text.substr(11)));
  } else {
    target.location = std::string(text);
  }
  return target;
}

std::string DefaultDatabasePath() { return XdgDataHome() + "/vantrel/history.sqlite"; }

DatabaseTarget ResolveTarget(std::string_view option) {
  if (!option.empty()) return ParseTarget(option);
  const char* env = std::getenv("VANTREL_DB");
  return ParseTarget(env ? std::string_view(env) : std::string_view());
}

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A URI's user info, scheme://user:password@host: each password replaced.
std::string HideUriPasswords(std::string_view s) {
  auto stopsUser = [](char c) {
    return c == ':' || c == '/' || c == '@' || c == '?' || c == '"' || c == '\'' || IsBlank(c);
  };
  std::string out;
  size_t copied = 0;
  for (size_t at = s.find("://"); at != std::string_view::npos; at = s.find("://", at + 3)) {
    if (at == 0 || !std::isalnum(static_cast<unsigned char>(s[at - 1]))) continue;
    size_t colon = at + 3;
    while (colon < s.size() && !stopsUser(s[colon])) ++colon;
    if (colon >= s.size() || s[colon] != ':') continue;
    size_t end = colon + 1;
    while (end < s.size() && s[end] != '@' && !stopsUser(s[end])) ++end;
    if (end >= s.size() || s[end] != '@') continue;
    out.append(s.substr(copied, colon + 1 - copied)).append("***");
    copied = end;
  }
  return out.append(s.substr(copied));
}

// Keyword form and a URI's parameters, password=...: each value (quoted with its escapes, or
// up to a blank or '&') replaced.
std::string HideKeywordPasswords(std::string_view s) {
  static constexpr std::string_view kKey = "password";
  std::string out;
  size_t copied = 0;
  for (size_t i = 0; i + kKey.size() <= s.size(); ++i) {
    bool key = true;
    for (size_t k = 0; k < kKey.size() && key; ++k)
      key = std::tolower(static_cast<unsigned char>(s[i + k])) == kKey[k];
    if (!key) continue;
    size_t at = i + kKey.size();
    while (at < s.size() && IsBlank(s[at])) ++at;
    if (at >= s.size() || s[at] != '=') continue;
    ++at;
    while (at < s.size() && IsBlank(s[at])) ++at;
    size_t end = at;
    if (end < s.size() && s[end] == '\'') {
      for (++end; end < s.size() && s[end] != '\''; ++end)
        if (s[end] == '\\') ++end;
      end = std::min(end + 1, s.size());
    } else {
      while (end < s.size() && !IsBlank(s[end]) && s[end] != '&') ++end;
    }
    out.append(s.substr(copied, at - copied)).append("***");
    copied = end;
    i = end > 0 ? end - 1 : 0;
  }
  return out.append(s.substr(copied));
}

}  // namespace

std::string HidePassword(std::string_view connection) {
  std::string hidden = HideKeywordPasswords(HideUriPasswords(connection));
  // A connection text: the password libpq reads from it is shown nowhere, however the text
  // spells it.
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(std::string(connection).c_str(), &error);
  PQfreemem(error);
  if (!options) return hidden;
  std::string password;
  for (const PQconninfoOption* o = options; o->keyword; ++o)
    if (std::string_view(o->keyword) == "password" && o->val) password = o->val;
  PQconninfoFree(options);
  if (password.empty()) return hidden;
  for (size_t at = hidden.find(password); at != std::string::npos;
       at = hidden.find(password, at + 3))
    hidden.replace(at, password.size(), "***");
  return hidden;
}

}  // namespace vantrel::history
