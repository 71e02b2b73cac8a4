#pragma once
// Text helpers the journal's sources share.

#include <string>
#include <string_view>

namespace vantrel::journal_detail {

// A printf format of one double, whole however long it prints.
std::string FormatValue(const char* format, double value);
// A text cut to the characters a list cell holds.
std::string CutCell(std::string_view text);
// Control characters would end or split a line of a text file: they become spaces.
std::string WithoutControls(std::string_view text);
std::string ErrnoText(int error);

}  // namespace vantrel::journal_detail
