#pragma once
// Pixel widths of the results list's columns on the measurement page.

namespace vantrel {

inline constexpr int kListColumnWidth = 75;         // pixels, centred
inline constexpr int kResizedListColumnWidth = 68;  // after the page is resized

}  // namespace vantrel
