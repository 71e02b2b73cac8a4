#pragma once
// Texts the core composes in English that the window shows: message titles and texts, state
// lines, the information captions, the captions of the value fields and the list's column
// names. They are translated here, at the moment they are shown; the core, the CLI and the
// files keep them as they are. A text with changing parts is matched by its pattern (%1, %2
// for the parts); a text not in the table is shown as it is.

#include <QString>
#include <string>

namespace vantrel {

QString ShownText(const std::string& text);
QString ShownText(const char* text);

// A value cell as shown: the diesel type texts ("W (winter) ") in the window's words, every
// other value (numbers, names the instrument sent) as it is.
QString ShownValue(const std::string& value);

// A mode's name as the tree shows it: the window's name for the instrument's mode name (which
// stays the key that selects and records the mode), the name itself where there is none.
QString ShownModeName(const std::string& modeName);

// What a column of the results list holds, in words, for its tool tip; empty when its name
// says it all.
QString ColumnToolTip(int column);

}  // namespace vantrel
