// The owner and station roles of a shared history, made with the SQL `history roles` prints,
// against a PostgreSQL server of the test's own.
#include "history/history_roles.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "run_process.h"

namespace vantrel::history {
namespace {

test::ProcessResult Cli(const std::vector<std::string>& args) {
  std::vector<std::string> argv{VANTREL_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::RunProcess(argv, "", 90);
}

TEST(HistoryRoles, OnlyCheckedNamesGoIntoTheSql) {
  const struct {
    std::string name;
    bool ok;
  } cases[] = {
      {"vantrel_station", true},
      {"_lab2", true},
      {std::string(63, 'a'), true},
      {"", false},
      {std::string(64, 'a'), false},
      {"Station", false},
      {"st-1", false},
      {"1st", false},
      {"x\"; DROP TABLE results; --", false},
      {"x' OR '1", false},
      {"станция", false},
      {"pg_station", false},
      {"public", false},
      {"none", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoleNameProblem(c.name).empty(), c.ok) << c.name;
    HistoryRoles roles;
    roles.station = c.name;
    if (c.ok)
      EXPECT_NE(RolesSql(roles).find("TO \"" + c.name + "\";"), std::string::npos) << c.name;
    else
      EXPECT_THROW(RolesSql(roles), std::invalid_argument) << c.name;
  }
  EXPECT_THROW(RolesSql({"lab", "lab"}), std::invalid_argument);

  const test::ProcessResult bad = Cli({"history", "roles", "--owner", "lab\";"});
  EXPECT_EQ(bad.status, 2) << bad.err;
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("--owner"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace vantrel::history
