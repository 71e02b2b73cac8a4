#pragma once
// The one way the desktop program asks or tells the operator something: message boxes,
// OK/Cancel questions and the file-open dialog. Tests stand in for the operator with their
// own Notifier.

#include <optional>
#include <string>

#include "base/messages.h"

class QMessageBox;
class QWidget;

namespace vantrel {

// The longest reason a question takes, in characters.
inline constexpr int kReasonMaxChars = 200;

class Notifier : public MessageSink {
 public:
  // OK/Cancel question with Cancel the default answer; true for OK.
  virtual bool Confirm(const std::string& title, const std::string& text) = 0;
  // OK/Cancel question with a details view under it; Cancel is the default answer. Without
  // a details view of its own, the plain question.
  virtual bool ConfirmWithDetails(const std::string& title, const std::string& text,
                                  const std::string& details) {
    (void)details;
    return Confirm(title, text);
  }
  // OK/Cancel question with a line for an optional reason under it; Cancel is the default
  // answer. The reason typed (maybe empty) for OK, nothing for Cancel. Without a reason line
  // of its own, the plain question with an empty reason.
  virtual std::optional<std::string> ConfirmWithReason(const std::string& title,
                                                       const std::string& text) {
    if (!Confirm(title, text)) return std::nullopt;
    return std::string();
  }
  // File-open dialog; filter as QFileDialog takes it ("Tbl (*.hex);;All files (*)").
  // The chosen path, or nothing when the operator cancels.
  virtual std::optional<std::string> ChooseOpenFile(const std::string& title,
                                                    const std::string& filter) = 0;
  // Folder dialog starting in start; the chosen folder, or nothing when the operator cancels
  // (and where no dialog can be shown).
  virtual std::optional<std::string> ChooseFolder(const std::string& /*title*/,
                                                  const std::string& /*start*/) {
    return std::nullopt;
  }
};

// The box of Confirm: the question, OK and Cancel with Cancel the default (Enter and Escape
// both answer Cancel). Texts are translated as they are shown.
QMessageBox* QuestionBox(QWidget* parent, const std::string& title, const std::string& text);
// The box of ConfirmWithDetails: the question, OK and Cancel with Cancel the default, the
// details behind "Show Details...". Texts are translated as they are shown.
QMessageBox* DetailsQuestionBox(QWidget* parent, const std::string& title, const std::string& text,
                                const std::string& details);

// Message boxes and the file dialog of Qt, modal to the given window.
class QtNotifier : public Notifier {
 public:
  explicit QtNotifier(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParentWidget(QWidget* parent) { parent_ = parent; }
  // Where the file-open dialog starts (the data folder); empty: the working directory.
  void SetStartFolder(const std::string& folder) { startFolder_ = folder; }

  void ShowMessage(const std::string& title, const std::string& text) override;
  bool Confirm(const std::string& title, const std::string& text) override;
  bool ConfirmWithDetails(const std::string& title, const std::string& text,
                          const std::string& details) override;
  std::optional<std::string> ConfirmWithReason(const std::string& title,
                                               const std::string& text) override;
  std::optional<std::string> ChooseOpenFile(const std::string& title,
                                            const std::string& filter) override;
  std::optional<std::string> ChooseFolder(const std::string& title,
                                          const std::string& start) override;

 private:
  QWidget* parent_;
  std::string startFolder_;
};

}  // namespace vantrel
