#pragma once
// What the chain's verify walk shares (history_store_verify.cpp, history_store_stretches.cpp
// only): a row as the walk sees it, the walk along one chain, and the stretches walked on
// threads of their own.

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "history/history_store_sql.h"

namespace vantrel::history::detail {

// One row as the walk sees it.
struct Seen {
  ChainKind kind = ChainKind::kResult;
  long long row = 0;
  bool linked = false;  // it has a link at all
  bool intact = false;  // its link's hash is that of its content and place
  std::string chain;
  long long seq = 0;
  std::string prev, hash;
};

// The state of the walk along one chain.
class ChainWalk {
 public:
  explicit ChainWalk(std::vector<ChainProblem>& problems) : problems_(problems) {}
  // The walk after `first` as Step(first) leaves it whatever came before, when no row before
  // it is numbered after it (the first row of a stretch).
  ChainWalk(std::vector<ChainProblem>& problems, const Seen& first)
      : problems_(problems), next_(first.seq + 1), last_(first.hash) {}
  void Step(const Seen& s) {
    if (!s.intact) Report(ChainProblem::kChanged, s);
    if (s.seq < next_) {
      // Its number is taken by a row before it.
      Report(ChainProblem::kOutOfOrder, s);
      return;
    }
    if (s.seq > next_) {
      Report(ChainProblem::kRemoved, s, s.seq - next_);
    } else if (s.intact && s.prev != last_) {
      Report(ChainProblem::kOutOfOrder, s);
    }
    next_ = s.seq + 1;
    last_ = s.hash;
  }
  // Goes on where another walk of the same chain stopped.
  void ResumeFrom(const ChainWalk& other) {
    next_ = other.next_;
    last_ = other.last_;
  }

 private:
  void Report(ChainProblem::What what, const Seen& s, long long missing = 0) {
    problems_.push_back({what, s.kind, s.row, s.chain, s.seq, missing});
  }
  std::vector<ChainProblem>& problems_;
  long long next_ = 1;
  std::string last_;
};

// A stretch of one chain: its results numbered from..to and its other rows marks[begin, end),
// walked apart from the rest. No row before a stretch is numbered in it, so only its first row
// needs to know what came before: the caller steps that one and goes on from the stretch's end.
struct Stretch {
  std::string chain;
  long long from = 0, to = 0;
  const std::vector<Seen>* marks = nullptr;
  size_t marksBegin = 0, marksEnd = 0;

  size_t results = 0;
  std::optional<Seen> first;
  std::vector<ChainProblem> problems;  // of the rows after the first
  std::optional<ChainWalk> walk;       // refers to problems: a stretch stays where it is made
  std::vector<Seen> unlinked;
  bool done = false;
  std::exception_ptr failed;
};

// Walks a stretch on a connection of its own (a reading transaction of the same snapshot on
// PostgreSQL; on SQLite rows are only added after the ends the stretches were cut from).
void WalkStretch(soci::session& session, Backend backend, Stretch& st);

// Threads that walk the stretches, each on its own connection, in the order they come; the
// caller takes each back in that order. A thread that cannot connect (a server that takes no
// more connections) leaves its share to the others, and when none is left the caller walks
// what remains on its own connection.
class StretchPool {
 public:
  StretchPool(const DatabaseTarget& target, std::string snapshot,
              const std::vector<std::unique_ptr<Stretch>>& stretches, size_t threads);
  StretchPool(const StretchPool&) = delete;
  StretchPool& operator=(const StretchPool&) = delete;
  ~StretchPool();
  // Until stretch k is walked (each walk reads a bounded part of the history), by a thread or,
  // when no thread is left, on `own`; its fault.
  void Await(size_t k, soci::session& own);

 private:
  void Work();
  const DatabaseTarget& target_;
  const std::string snapshot_;
  const std::vector<std::unique_ptr<Stretch>>& stretches_;
  std::mutex mutex_;
  std::condition_variable done_;
  size_t next_ = 0;
  size_t live_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

size_t WalkingThreads();

}  // namespace vantrel::history::detail
