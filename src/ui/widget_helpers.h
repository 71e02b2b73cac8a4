#pragma once
// Small widget helpers both pages use: UTF-8 texts into QString, the shaded buttons with a
// picture, buttons that never act as a dialog's default button, and the page's scroll area.

#include <QColor>
#include <QSize>
#include <QString>
#include <string>

class QPushButton;
class QScrollArea;
class QWidget;

namespace vantrel {

inline constexpr QSize kButtonIconSize(20, 20);
// Background of "Add and Save", "Delete Item" and the step buttons.
inline constexpr QColor kShadeColour(0xCF, 0xCE, 0xCE);

inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// A button with a picture from the resources. It is never a default button: Enter in a text
// field must not press it.
QPushButton* PictureButton(const QString& caption, const char* icon, QWidget* parent);
// The shade colour as the button's background.
void Shade(QPushButton* button);
// Every push button under root stops being a default button (Enter presses none of them).
void NoDefaultButtons(QWidget* root);
// A frameless scroll area around content that asks for the content's whole size (so that the
// window opens as large as its pages want, where the screen has room) and shrinks to a small
// one, scrolling what does not fit instead of squeezing it.
QScrollArea* FittingScrollArea(QWidget* content, QWidget* parent = nullptr);
// Puts content into page through such a scroll area that fills it.
void ScrollingPage(QWidget* page, QWidget* content);

}  // namespace vantrel
