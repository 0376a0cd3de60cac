/*
 * Checks the console line layout and that a CaptureSink collects messages with their placeholders
 * filled in.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace sd {
namespace {

TEST(Log, ConsoleFormat) {
  // Seconds are shown to three decimals, padded to eight characters. 12345.500 needs nine and
  // widens the field instead of being cut.
  EXPECT_EQ(ConsoleSink::Format(LogLevel::Info, 3.0171, "Breakfast Activity Start"),
            "[   3.017] Breakfast Activity Start");
  EXPECT_EQ(ConsoleSink::Format(LogLevel::Error, 3.017, "There is No Focus For Dialogue"),
            "[   3.017] error: There is No Focus For Dialogue");
  EXPECT_EQ(ConsoleSink::Format(LogLevel::Warning, 12345.5, "x"), "[12345.500] warning: x");
}

TEST(Log, CaptureKeepsTextsVerbatim) {
  CaptureSink cap;
  Log::Info("Skipped Level # {}", 3);
  Log::Error("Analytic Error");
  EXPECT_TRUE(cap.Contains("Skipped Level # 3"));
  EXPECT_EQ(cap.Errors(), std::vector<std::string>{"Analytic Error"});
}

}  // namespace
}  // namespace sd
