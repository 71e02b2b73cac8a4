#pragma once
// History connections for the worker threads: each request borrows one, and gives it back when
// done; a connection that failed is dropped, and the next request opens a fresh one. The web
// view only reads through them.

#include <memory>
#include <mutex>
#include <vector>

#include "history/history_store.h"

namespace vantrel::web {

class StorePool {
 public:
  explicit StorePool(history::DatabaseTarget target) : target_(std::move(target)) {}

  class Lease {
   public:
    Lease(StorePool& pool, std::unique_ptr<history::HistoryStore> store)
        : pool_(&pool), store_(std::move(store)) {}
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    ~Lease() {
      if (store_ && !broken_) pool_->Return(std::move(store_));
    }
    history::HistoryStore& operator*() { return *store_; }
    history::HistoryStore* operator->() { return store_.get(); }
    void Broken() { broken_ = true; }

   private:
    StorePool* pool_;
    std::unique_ptr<history::HistoryStore> store_;
    bool broken_ = false;
  };

  // A free connection, or a new one. Throws history::HistoryError when none can be opened.
  Lease Acquire() {
    {
      std::lock_guard lock(mu_);
      if (!free_.empty()) {
        auto s = std::move(free_.back());
        free_.pop_back();
        return Lease(*this, std::move(s));
      }
    }
    return Lease(*this, std::make_unique<history::HistoryStore>(target_));
  }
  const history::DatabaseTarget& target() const { return target_; }

 private:
  void Return(std::unique_ptr<history::HistoryStore> store) {
    std::lock_guard lock(mu_);
    if (free_.size() < 16) free_.push_back(std::move(store));
  }
  history::DatabaseTarget target_;
  std::mutex mu_;  // guards free_
  std::vector<std::unique_ptr<history::HistoryStore>> free_;
};

}  // namespace vantrel::web
