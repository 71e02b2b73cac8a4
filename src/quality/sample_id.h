#pragma once
// The sample id the measurement page suggests: the day and a running number, "20261218-003".

#include <ctime>
#include <string>
#include <vector>

namespace vantrel::quality {

// The next id of the day after those already given (any other ids are ignored): "YYYYMMDD-NNN",
// NNN one above the highest of the day (at least three digits), 001 for the day's first.
std::string SuggestSampleId(const std::tm& day, const std::vector<std::string>& existing);

}  // namespace vantrel::quality
