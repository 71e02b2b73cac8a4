#include "history/database_target.h"

#include <cstdlib>
#include <regex>

namespace vantrel::history {

std::string DatabaseTarget::Display() const {
  if (backend == Backend::kSqlite) return location;
  return "postgresql " + HidePassword(location);
}

DatabaseTarget ParseTarget(std::string_view text) {
  DatabaseTarget target;
  if (text.empty()) {
    target.location = DefaultDatabasePath();
  } else if (text.starts_with("postgresql://") || text.starts_with("postgres://")) {
    target.backend = Backend::kPostgresql;
    target.location = std::string(text);
  } else if (text.starts_with("postgresql:")) {
    target.backend = Backend::kPostgresql;
    target.location = std::string(text.substr(11));
  } else if (text.starts_with("sqlite:")) {
    target.location = std::string(text.substr(7));
    if (target.location.empty()) target.location = DefaultDatabasePath();
  } else {
    target.location = std::string(text);
  }
  return target;
}

std::string DefaultDatabasePath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/.local/share";
  }
  return base + "/vantrel/history.sqlite";
}

DatabaseTarget ResolveTarget(std::string_view option) {
  if (!option.empty()) return ParseTarget(option);
  const char* env = std::getenv("VANTREL_DB");
  return ParseTarget(env ? std::string_view(env) : std::string_view());
}

std::string HidePassword(std::string_view connection) {
  std::string s(connection);
  // URI user info: scheme://user:password@host
  static const std::regex kUri(R"(([a-z]+://[^:/@?\s"']*):[^@/?\s"']*@)");
  s = std::regex_replace(s, kUri, "$1:***@");
  // Keyword form and URI parameters: password=... (quoted or not)
  static const std::regex kKeyword(R"((password\s*=\s*)('([^'\\]|\\.)*'|[^\s&]*))",
                                   std::regex::icase);
  return std::regex_replace(s, kKeyword, "$1***");
}

}  // namespace vantrel::history
