// From process start to the instrument found: the desktop program started in demo mode (its
// simulated instrument on a pseudo-terminal, found by discovery as a real one is), offscreen,
// with its traces on. Phases as counters (ms from the start): the window made ("Timer start"),
// the instrument found ("VCom=... defined"), the indicator online. The program is then ended.
// BM_SearchingCpu: the program started without an instrument (the system's own port listing),
// its CPU time over 5 s of searching once the window is up, as a share of one core.
// VANTREL_PROGRAM names another build of the program to measure (e.g. an older one).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string Program() {
  if (const char* p = std::getenv("VANTREL_PROGRAM")) return p;
  return VANTREL_PROGRAM_PATH;
}

struct Run {
  std::optional<double> built, found, online;  // ms from the start
  std::optional<double> cpuShare;              // BM_SearchingCpu: of one core
};

// utime + stime of the process, in seconds.
std::optional<double> CpuSeconds(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return std::nullopt;
  char text[4096];
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = '\0';
  const char* after = std::strrchr(text, ')');  // the command may hold spaces
  if (!after) return std::nullopt;
  unsigned long utime = 0, stime = 0;
  // Fields after the command: state (3) ... utime (14), stime (15).
  if (std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                  &stime) != 2)
    return std::nullopt;
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

Run StartOnce(const std::string& program, bool searchOnly = false) {
  std::string folder = (std::filesystem::temp_directory_path() / "vantrel-start-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return {};
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",
                                  "VANTREL_TRACE=1",
                                  "HOME=" + folder,
                                  "XDG_CONFIG_HOME=" + folder + "/config",
                                  "XDG_DATA_HOME=" + folder + "/data",
                                  "XDG_RUNTIME_DIR=" + folder};
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    if (!v.starts_with("QT_QPA_PLATFORM=") && !v.starts_with("HOME=") && !v.starts_with("XDG_") &&
        !v.starts_with("VANTREL_"))
      env.emplace_back(v);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = program, arg1 = "--demo", arg2 = "--data-folder", arg3 = folder + "/files";
  char* demoArgv[] = {arg0.data(), arg1.data(), arg2.data(), arg3.data(), nullptr};
  char* searchArgv[] = {arg0.data(), arg2.data(), arg3.data(), nullptr};
  char** argv = searchOnly ? searchArgv : demoArgv;

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  pid_t pid = -1;
  const auto start = Clock::now();
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  Run run;
  if (rc == 0) {
    std::string seen;
    auto ms = [&] {
      return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const auto deadline = start + std::chrono::seconds(30);
    char buffer[4096];
    while (!run.online && !run.cpuShare && Clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      seen.append(buffer, static_cast<size_t>(n));
      if (!run.built && seen.find("Tesk Timer start") != std::string::npos) run.built = ms();
      if (!run.found && seen.find("defined") != std::string::npos) run.found = ms();
      // Older builds do not say when the indicator turns online: the find stands for it.
      if (run.found && seen.find("indicator online") != std::string::npos) run.online = ms();
      if (run.found && !run.online && ms() > *run.found + 2000) run.online = run.found;
      if (searchOnly && run.built) {
        // Searching from here on, once the window has settled (its first paint, fonts): its
        // CPU time over the next 5 s.
        const auto settled = Clock::now() + std::chrono::milliseconds(1500);
        while (Clock::now() < settled) {
          pollfd q{fds[0], POLLIN, 0};
          if (::poll(&q, 1, 100) > 0 && ::read(fds[0], buffer, sizeof buffer) <= 0) break;
        }
        const auto from = Clock::now();
        const std::optional<double> before = CpuSeconds(pid);
        while (Clock::now() < from + std::chrono::seconds(5)) {
          pollfd q{fds[0], POLLIN, 0};
          if (::poll(&q, 1, 100) > 0 && ::read(fds[0], buffer, sizeof buffer) <= 0) break;
        }
        const std::optional<double> after = CpuSeconds(pid);
        const double wall = std::chrono::duration<double>(Clock::now() - from).count();
        if (before && after) run.cpuShare = (*after - *before) / wall;
        break;
      }
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(fds[0]);
  std::filesystem::remove_all(folder);
  return run;
}

void BM_StartToConnected(benchmark::State& state) {
  const std::string program = Program();
  double built = 0, online = 0;
  for (auto _ : state) {
    const Run run = StartOnce(program);
    if (!run.found) {
      state.SkipWithError("the instrument was not found within 30 s");
      break;
    }
    state.SetIterationTime(*run.found / 1000.0);
    built += run.built.value_or(0);
    online += run.online.value_or(*run.found);
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["window_ms"] = built / n;
  state.counters["online_ms"] = online / n;
}

void BM_SearchingCpu(benchmark::State& state) {
  const std::string program = Program();
  double share = 0;
  for (auto _ : state) {
    const Run run = StartOnce(program, true);
    if (!run.cpuShare) {
      state.SkipWithError("the program's CPU time could not be read");
      break;
    }
    share += *run.cpuShare;
    state.SetIterationTime(5.0);
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["cpu_percent"] = 100 * share / n;
}

BENCHMARK(BM_SearchingCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToConnected)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
