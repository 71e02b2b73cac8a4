#pragma once
// A PDF read back as text with pdftotext, in reading order with every run of blanks and line
// ends as one space, so a phrase wrapped in its table cell is found whole.

#include <string>

#include "run_process.h"

namespace vantrel::test {

// The flowed text; empty (with pdftotext's complaint on status) when it could not be read.
inline std::string FlowedPdfText(const std::string& pdf, int* status = nullptr) {
  const ProcessResult r = RunProcess({"/usr/bin/pdftotext", pdf, "-"});
  if (status) *status = r.status;
  std::string out;
  for (char c : r.out) {
    const bool blank = c == ' ' || c == '\n' || c == '\f';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

}  // namespace vantrel::test
