#pragma once
// A push button drawn as a link. A click opens its target, when it has one, through the
// desktop's handler, and then reports clicked() like any button.

#include <QPushButton>
#include <QUrl>

namespace vantrel {

class LinkButton : public QPushButton {
  Q_OBJECT
 public:
  explicit LinkButton(const QString& text, QWidget* parent = nullptr);
  void SetLinkFont(const QString& face, int pixelHeight, int weight, bool italic);
  void SetTarget(const QUrl& target) { target_ = target; }
  const QUrl& Target() const { return target_; }

 private:
  QUrl target_;
};

}  // namespace vantrel
