#pragma once
// Runs a program as a child process (no shell) and collects its exit status and output.

#include <string>
#include <vector>

namespace vantrel::test {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// argv[0] is the program path. stdin is /dev/null. The child runs in workingDir when given.
// A child still running after timeoutSeconds is killed (status -1).
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& workingDir = "",
                         int timeoutSeconds = 60);

}  // namespace vantrel::test
