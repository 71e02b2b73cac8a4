#pragma once
// A core operation's failure in an assertion: success when there is none, else its text.

#include <gtest/gtest.h>

#include "base/failure.h"

namespace vantrel::test {

inline ::testing::AssertionResult Succeeded(const Failure& failure) {
  if (!failure.failed()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << failure.text;
}

}  // namespace vantrel::test
