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

// What a column of the results list holds, in words, for its tool tip; empty when its name
// says it all.
QString ColumnToolTip(int column);

}  // namespace vantrel
