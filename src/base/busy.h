#pragma once
// The operator's sign that a long operation runs (the window's busy cursor), and the one scope
// that shows it: on when the scope starts, off when it ends, however the operation ends.

namespace vantrel {

class BusyIndicator {
 public:
  virtual ~BusyIndicator() = default;
  virtual void SetWaitCursor(bool on) = 0;
};

class BusyScope {
 public:
  BusyScope() = default;  // shows nothing until Begin
  explicit BusyScope(BusyIndicator* indicator) { Begin(indicator); }
  explicit BusyScope(BusyIndicator& indicator) { Begin(&indicator); }
  ~BusyScope() { End(); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

  // Shows indicator (null: nothing) until End or the end of the scope.
  void Begin(BusyIndicator* indicator) {
    End();
    indicator_ = indicator;
    if (indicator_) indicator_->SetWaitCursor(true);
  }
  void End() {
    if (indicator_) indicator_->SetWaitCursor(false);
    indicator_ = nullptr;
  }

 private:
  BusyIndicator* indicator_ = nullptr;
};

}  // namespace vantrel
