/*
 * Logs through a real spdlog logger and checks that the sink strips line ends from the end of a
 * message but not from its middle, and that it drops the oldest entries when full.
 */
#include "sdk_app/log_capture_sink.h"

#include <gtest/gtest.h>
#include <spdlog/logger.h>

namespace quor {
namespace {

TEST(LogCaptureSink, KeepsTheLatestLinesWithoutTheirLineEnds) {
  const auto sink = std::make_shared<LogCaptureSink>();
  sink->set_pattern("%v");
  spdlog::logger logger("cpu", sink);
  logger.error("a\r\nb\r\n");
  logger.info("\r\n");
  std::vector entries = sink->Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(std::tie(entries[0].level, entries[0].logger, entries[0].line),
            std::tuple(4u, "cpu", "a\r\nb"));
  EXPECT_EQ(entries[1].line, "");

  // With the two entries above this makes 2049, one more than is kept. The first goes, the empty
  // line moves to index 0 and "3" to index 1, while total() still counts the dropped one.
  for (int line = 3; line <= 2049; ++line) logger.info(std::to_string(line));
  entries = sink->Entries();
  ASSERT_EQ(entries.size(), 2048u);
  EXPECT_EQ(entries[1].line, "3");
  EXPECT_EQ(entries.back().line, "2049");
  EXPECT_EQ(sink->total(), 2049u);
}

}  // namespace
}  // namespace quor
