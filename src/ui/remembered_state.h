#pragma once
// Binds the main window to UserSettings: at start it puts back the window's size and place,
// the last tab, place and product, and (once the instrument's mode tree is first built) the
// mode selected last; while the program runs it keeps the settings up to date, and it adds
// the language menu (the choice applies at the next start).

namespace vantrel {

class CVantrelDlg;
class UserSettings;

// The settings must outlive the window.
void RememberWindowState(CVantrelDlg& window, UserSettings& settings);

}  // namespace vantrel
