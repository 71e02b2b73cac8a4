/*
 * Finds the first colon at or after a start position and judges the frame there by its own length
 * field, so each call reports at most one frame.
 */
#include "link/frame_scan.h"

#include "link/frame.h"

namespace vantrel {

ScanResult ScanFrame(std::string_view text, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] != ':') continue;
    if (i + 2 >= text.size()) return {ScanStep::kNeedMore, i, 0};  // length not here yet
    const size_t c = static_cast<size_t>(FrameCharCount(text.substr(i)));
    if (c > text.size() - i) return {ScanStep::kNeedMore, i, 0};  // frame not complete yet
    if (!VerifyFrame(text.substr(i, c), static_cast<int>(c))) return {ScanStep::kInvalid, i, c};
    return {ScanStep::kFrame, i, c};
  }
  // No colon is left, so nothing before the end can start a frame.
  return {ScanStep::kNeedMore, text.size(), 0};
}

}  // namespace vantrel
