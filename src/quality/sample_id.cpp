/*
 * Builds the day's prefix, finds the highest number among the existing ids that start with it, and
 * appends the next one.
 */
#include "quality/sample_id.h"

#include "base/printf_text.h"

namespace vantrel::quality {

std::string SuggestSampleId(const std::tm& day, const std::vector<std::string>& existing) {
  const std::string stem =
      PrintfText("%04d%02d%02d-", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
  long highest = 0;
  for (const std::string& id : existing) {
    if (id.size() <= stem.size() || id.compare(0, stem.size(), stem) != 0) continue;
    long n = 0;
    bool digits = true;
    for (size_t i = stem.size(); i < id.size() && digits; ++i) {
      // An id with any other character after the prefix is ignored, as is one whose number passes
      // nine digits.
      digits = id[i] >= '0' && id[i] <= '9' && n < 100000000;
      n = n * 10 + (id[i] - '0');
    }
    if (digits && n > highest) highest = n;
  }
  return stem + PrintfText("%03ld", highest + 1);
}

}  // namespace vantrel::quality
