// The command line: what it takes, and what it refuses with status 2 before anything runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace sd::app {
namespace {

// The program name goes in before the pointers are taken, since inserting shifts the strings. The
// pointers refer into `args`, which must stay unchanged until ParseOptions returns.
std::optional<int> Parse(std::vector<std::string> args, Options& o) {
  args.insert(args.begin(), "schoolday");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return ParseOptions(int(argv.size()), argv.data(), o);
}

TEST(Options, NumbersOutsideTheirRangeOrNotFiniteAreABadCommandLine) {
  // 1e300 is finite, so a finiteness check alone would let it through. NaN compares false with
  // every number, so a test for "too small or too large" alone would miss it.
  const std::vector<std::vector<std::string>> refused = {
      {"--dt", "nan"},     {"--dt", "inf"},        {"--dt", "-nan"},     {"--dt", "0"},
      {"--dt", "2"},       {"--dpi", "nan"},       {"--dpi", "0"},       {"--seconds", "nan"},
      {"--seconds", "-1"}, {"--seconds", "1e300"}, {"--frames", "0"},    {"--frames", "1.5"},
      {"--fps", "0"},      {"--screen", "1x1"},    {"--screen", "wide"},
  };
  for (const auto& args : refused) {
    Options o;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Parse(args, o), 2) << args[0] << " " << args[1];
    EXPECT_NE(testing::internal::GetCapturedStderr(), "") << args[0] << " says why";
  }
}

TEST(Options, GoodNumbersAreTaken) {
  Options o;
  // An empty optional means the run may go on; a value is the exit status.
  EXPECT_EQ(Parse({"--dt", "0.02", "--dpi", "160", "--seconds", "2.5", "--screen", "800x600"}, o),
            std::nullopt);
  EXPECT_DOUBLE_EQ(o.dt, 0.02);
  EXPECT_FLOAT_EQ(o.dpi, 160);
  EXPECT_EQ(o.seconds, 2.5);
  EXPECT_EQ(o.screenWidth, 800);
}

}  // namespace
}  // namespace sd::app
