#pragma once
// The two PostgreSQL roles of a shared history: an owner role that owns the schema and its
// tables and brings them forward (it alone creates and alters them), and a station role that
// the stations' programs connect as: it may read and add rows, never change or remove one
// (withdrawals and amendments are rows added beside a result).

#include <string>
#include <string_view>

#include "base/failure.h"

namespace vantrel::history {

inline constexpr char kDefaultOwnerRole[] = "vantrel_owner";
inline constexpr char kDefaultStationRole[] = "vantrel_station";

struct HistoryRoles {
  std::string owner = kDefaultOwnerRole;
  std::string station = kDefaultStationRole;
};

// Whether name can be a role name here (kBadInput saying why not): 1 to 63 characters of a-z,
// 0-9 and "_", not beginning with a digit nor with "pg_", and none of the names PostgreSQL
// keeps for itself ("public", "none", ...). Only such names go into the SQL, so none can carry
// SQL of its own.
Failure CheckRoleName(std::string_view name);

// The SQL script that makes the roles (or, run again, leaves those there and brings their
// privileges up to date): to be run by a superuser connected to the history's database. Its
// default privileges also cover the tables and sequences the owner role makes later. No script
// and kBadInput naming the problem when a name is not a role name or both are the same.
struct RolesScript {
  std::string sql;
  Failure failure;
};
RolesScript RolesSql(const HistoryRoles& roles);

}  // namespace vantrel::history
