/*
 * Checks that ShotInterval reads a leading number, so "12s" gives 12 seconds, and falls back to 30
 * for zero, negative, non-numeric, empty or unset text.
 */
#include "screenshot_series.h"

#include <gtest/gtest.h>

namespace sarn {
namespace {

TEST(ShotInterval, IsThirtySecondsUnlessTheTextBeginsWithAPositiveNumber) {
  const std::pair<std::optional<std::string>, int> kCases[] = {
      {std::nullopt, 30}, {"5", 5}, {"0", 30},   {"-5", 30},
      {"abc", 30},        {"", 30}, {"12s", 12}, {"1", 1}};
  for (const auto& [text, seconds] : kCases) {
    EXPECT_EQ(ShotInterval(text), std::chrono::seconds(seconds)) << text.value_or("unset");
  }
}

}  // namespace
}  // namespace sarn
