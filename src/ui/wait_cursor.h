#pragma once
// The application's wait cursor for a page: shown and restored in pairs, and never left
// showing when the page goes away.

namespace vantrel {

class PageWaitCursor {
 public:
  PageWaitCursor() = default;
  ~PageWaitCursor();
  PageWaitCursor(const PageWaitCursor&) = delete;
  PageWaitCursor& operator=(const PageWaitCursor&) = delete;

  // on shows the wait cursor; off restores what was before one earlier on.
  void Set(bool on);

 private:
  int shown_ = 0;
};

}  // namespace vantrel
