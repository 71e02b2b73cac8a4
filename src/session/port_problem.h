#pragma once
// Why a candidate port cannot be the instrument's, in the words a Linux user acts on:
// permission (the group dialout), busy, missing, not a serial device. Plain POSIX; the
// discovery worker asks before it opens a candidate as a port.

#include <string>

namespace vantrel {

// Empty when the device opens as a terminal.
std::string PortOpenProblem(const std::string& path);
// What is shown for a candidate that opened but did not identify itself.
inline constexpr char kNoAnswerProblem[] = "no answer";

}  // namespace vantrel
