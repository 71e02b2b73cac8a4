/*
 * Builds the SQL script that sets up an owner role and a station role for a shared history, given
 * their two names. The names are checked first and only then put into a fixed template, because
 * the template sets them between quotes without escaping. A refused name yields a failure and an
 * empty script, so a caller has to look at the failure before using the text. Nothing here
 * connects to a database; the result is text for the caller to pass on.
 */
#include "history/history_roles.h"

#include <array>

namespace vantrel::history {
namespace {

// Role names PostgreSQL keeps for itself, and the words a role specification reads as its own.
constexpr std::array<std::string_view, 6> kReservedNames = {
    "public", "none", "current_user", "session_user", "current_role", "user"};

// Plain ASCII ranges, so the answer does not depend on the locale and a byte of a UTF-8 sequence
// is neither a letter nor a digit.
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Replaces every "{owner}" and "{station}" of text; the names are checked role names, which
// stand as they are both in a double-quoted identifier and in a single-quoted literal.
std::string WithNames(std::string_view text, const HistoryRoles& roles) {
  // One pass from left to right: inserted names go straight to the output and are not searched
  // again. With owner "lab", `"{owner}" LOGIN` becomes `"lab" LOGIN`.
  std::string out;
  out.reserve(text.size() + 256);
  while (!text.empty()) {
    const size_t at = text.find('{');
    out += text.substr(0, at);
    // Without a further brace the line above has already copied the whole rest; going on would
    // remove a prefix of npos characters.
    if (at == std::string_view::npos) break;
    text.remove_prefix(at);
    if (text.starts_with("{owner}")) {
      out += roles.owner;
      text.remove_prefix(7);
    } else if (text.starts_with("{station}")) {
      out += roles.station;
      text.remove_prefix(9);
    } else {
      // Any other brace is copied as it is and stepped over; left in place, it would be found
      // again forever.
      out += '{';
      text.remove_prefix(1);
    }
  }
  return out;
}

// Placeholders in the SQL comments are filled in too, so the printed instructions show the real
// role names. The dollar-quoted blocks rely on names without "$", which CheckRoleName ensures.
constexpr std::string_view kScript = R"sql(-- The roles of a shared results history.
-- Run as a superuser, connected to the history's own database, for example:
--   vantrel-cli history roles | psql -v ON_ERROR_STOP=1 --dbname=history
-- All of it runs in one transaction: when a statement fails, nothing is changed.
--
-- "{owner}" owns the schema and every table of the history: it alone creates and alters
-- them. Run the program once under it after each upgrade, so that it brings the tables
-- forward (vantrel-cli --db postgresql://{owner}@HOST/history history --last 1).
-- "{station}" is what the stations' programs connect as (VANTREL_DB or --db): it may
-- read the history and add results, withdrawals, amendments, correction-log entries and
-- protocols, but never change, remove or empty a row: UPDATE, DELETE and TRUNCATE are refused.
-- The default privileges below give it the tables a later version of the owner's migration
-- adds; running this script again (after an upgrade, or with the roles there already) only
-- brings what is missing up to date.
-- Give both roles their passwords afterwards (psql: \password {station}) or let the
-- server's pg_hba.conf admit them another way.

BEGIN;

DO $roles$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '{owner}') THEN
    CREATE ROLE "{owner}" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '{station}') THEN
    CREATE ROLE "{station}" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT;
  END IF;
  EXECUTE format('GRANT CONNECT ON DATABASE %I TO "{owner}", "{station}"', current_database());
END
$roles$;

-- The owner role owns the schema, and the tables a role before it made pass to it (their
-- sequences and indexes go with them).
ALTER SCHEMA public OWNER TO "{owner}";
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
DO $owner$
DECLARE
  t record;
BEGIN
  FOR t IN SELECT c.oid::regclass AS name FROM pg_class c
             JOIN pg_namespace n ON n.oid = c.relnamespace
            WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p')
              AND pg_get_userbyid(c.relowner) <> '{owner}'
  LOOP
    EXECUTE format('ALTER TABLE %s OWNER TO "{owner}"', t.name);
  END LOOP;
END
$owner$;

-- The station role reads and adds; it changes and removes nothing.
GRANT USAGE ON SCHEMA public TO "{station}";
GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO "{station}";
GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO "{station}";
REVOKE UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER ON ALL TABLES IN SCHEMA public
  FROM PUBLIC, "{station}";
ALTER DEFAULT PRIVILEGES FOR ROLE "{owner}" IN SCHEMA public
  GRANT SELECT, INSERT ON TABLES TO "{station}";
ALTER DEFAULT PRIVILEGES FOR ROLE "{owner}" IN SCHEMA public
  GRANT USAGE ON SEQUENCES TO "{station}";

COMMIT;
)sql";

}  // namespace

Failure CheckRoleName(std::string_view name) {
  auto bad = [](std::string why) { return Failure::Of(Failure::Kind::kBadInput, std::move(why)); };
  if (name.empty()) return bad("a role name is empty");
  // PostgreSQL's usual identifier limit is 63 bytes; the checks below admit only ASCII, so bytes
  // and characters count the same.
  if (name.size() > 63) return bad("a role name has at most 63 characters");
  // Reads the first character, so it has to follow the check for an empty name.
  if (!IsLower(name[0]) && name[0] != '_')
    return bad("a role name begins with a letter a-z or \"_\"");
  for (char c : name)
    if (!IsLower(c) && !IsDigit(c) && c != '_')
      return bad("a role name holds only the letters a-z, the digits 0-9 and \"_\"");
  if (name.starts_with("pg_")) return bad("names beginning with \"pg_\" are PostgreSQL's own");
  // An exact comparison is enough: only lower case gets this far, and "PUBLIC" was already refused
  // at its first letter.
  for (std::string_view reserved : kReservedNames)
    if (name == reserved) return bad("\"" + std::string(name) + "\" is a name PostgreSQL keeps");
  return {};
}

RolesScript RolesSql(const HistoryRoles& roles) {
  // The owner is checked first, so when both names are bad the failure is about the owner's.
  for (const std::string* name : {&roles.owner, &roles.station})
    if (Failure bad = CheckRoleName(*name); bad.failed()) return {{}, std::move(bad)};
  // With one name for both, the stations would connect as the owner of the tables, and the split
  // between the roles would be gone.
  if (roles.owner == roles.station)
    return {
        {},
        Failure::Of(Failure::Kind::kBadInput, "the owner and the station role must be two roles")};
  return {WithNames(kScript, roles), {}};
}

}  // namespace vantrel::history
