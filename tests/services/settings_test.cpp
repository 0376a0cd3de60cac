/*
 * Checks LoadSettings against the settings file shipped with the game. The good path loads that
 * file and looks at the values a build depends on, including those taken from the environment. The
 * bad paths edit a copy of its text in a temporary folder, load the copy and compare the error's
 * file, line and message. Because the edits search for exact text, a change to the shipped file
 * can call for a change to the table here.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "platform/services/services.h"
#include "tests/services/test_dir.h"

namespace sd {
namespace {

using sd::testing::TestDir;

// SD_SOURCE_CONTENT_DIR is a string literal supplied by the build, joined to the file name at
// compile time.
const char* kShipped = SD_SOURCE_CONTENT_DIR "/settings.yaml";

// The file as plain text, so that a case can change one spot and leave all other settings valid.
std::string Shipped() {
  std::ifstream in(kShipped);
  return {std::istreambuf_iterator<char>(in), {}};
}

// 1-based line of the first line containing `fragment`.
int LineOf(const std::string& text, const std::string& fragment) {
  // Only the first match counts, so the fragment must not occur on an earlier line. Returns -1
  // when no line has it.
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.find(fragment) != std::string::npos) return n;
  }
  return -1;
}

TEST(SettingsTest, TheShippedFileLoadsWithDemoUnitsAndTheBuildIdentity) {
  TestDir dir;
  // A password set on the developer's machine would otherwise reach KeyPass and fail the check for
  // an empty one.
  unsetenv("SD_KEYSTORE_PASSWORD");
  // The second argument is the folder that the relative keystore paths are put under, as the
  // KeyPath and AKeyPath checks show.
  auto loaded = LoadSettings(kShipped, dir.Path());
  ASSERT_TRUE(loaded.Ok()) << loaded.errors[0];
  const auto& ids = loaded.settings.ids;
  for (const auto* unit : {&ids.AdmobAOId, &ids.AdmobBannerId, &ids.AdmobInterstitialId,
                           &ids.AdmobNativeBannerId, &ids.AdmobRVId, &ids.AdmobRVInt}) {
    EXPECT_TRUE(ads::IsAdUnitId(*unit)) << *unit;
    // rfind with position 0 can match only at the start, so a result of 0 means the id begins with
    // the demo publisher's prefix.
    EXPECT_EQ(unit->rfind("ca-app-pub-3940256099942544/", 0), 0u) << "demo units only: " << *unit;
  }
  EXPECT_EQ(ids.Version, "1.0.7");
  EXPECT_EQ(ids.Bundle, 7);
  EXPECT_EQ(ids.ABundle, 2);
  EXPECT_EQ(ids.KeyPass, "");
  EXPECT_EQ(ids.KeyPath, dir.Path().string() + "/1Keystore/schoolday.keystore");
  EXPECT_EQ(ids.AKeyPath, dir.Path().string() + "/1Keystore/++++++.keystore");
  EXPECT_EQ(loaded.settings.links.analyticsEndpoint, "") << "nothing is sent unless configured";
  EXPECT_EQ(ids.ChartboostSig, "") << "a credential comes from the environment only";
  EXPECT_FALSE(loaded.settings.adverts.rewardedInPlaceOfInterstitial);
  EXPECT_FALSE(loaded.settings.adverts.promotions.empty());
}

TEST(SettingsTest, TheSigningPasswordComesFromTheEnvironment) {
  // The password looks like a number but must come back as the same text.
  setenv("SD_KEYSTORE_PASSWORD", "314159", 1);
  auto loaded = LoadSettings(kShipped);
  // Removed before the first ASSERT, which leaves the test on failure and would pass the variable
  // on to later tests.
  unsetenv("SD_KEYSTORE_PASSWORD");
  ASSERT_TRUE(loaded.Ok()) << loaded.errors[0];
  EXPECT_EQ(loaded.settings.ids.KeyPass, "314159");
}

TEST(SettingsTest, BadContentIsReportedWithFileAndLine) {
  // A hundred open brackets exceed the nesting limit of 64, so the depth error must come before
  // the parser complains about the missing closing ones.
  const std::string deep = "maxInFlight: " + std::string(100, '[');
  // One edit of the shipped text: `from` is replaced by `to`, and the single error must contain
  // `message` and name the line where `at` first occurs. A setting that was removed has no line of
  // its own, so the case without AdmobRVId expects the line of AdmobAOId. The value 99999999999 is
  // a whole number but does not fit a 32-bit int, so it is refused like a word.
  struct Case {
    const char* from;
    const char* to;
    const char* at;  // text on the reported line
    const char* message;
  } cases[] = {
      {"Bundle: 7", "Bundle: seven", "Bundle: seven", "settings.AddIds.Bundle must be an integer"},
      {"ABundle: 2", "ABundle: 99999999999",
       "ABundle:", "settings.AddIds.ABundle must be an integer"},
      {"  AppName:", "  AppNmae: x\n  AppName:", "AppNmae:",
       "unknown setting settings.AddIds.AppNmae"},
      {"KeyPass: !env SD_KEYSTORE_PASSWORD", "KeyPass: \"123456\"",
       "KeyPass:", "settings.AddIds.KeyPass must name an environment variable"},
      {"failRate: 0.1}", "failRate: 1.5}",
       "banner:", "settings.adNetwork.banner.failRate must be a number from 0 to 1"},
      {"ChartboostSig: !env SD_CHARTBOOST_SIG", "ChartboostSig: \"abc\"",
       "ChartboostSig:", "settings.AddIds.ChartboostSig must name an environment variable"},
      {"rewardedInPlaceOfInterstitial: false", "rewardedInPlaceOfInterstitial: 2",
       "rewardedInPlaceOfInterstitial:", "must be true or false"},
      {"maxInFlight: 8", "maxInFlight: 0",
       "maxInFlight:", "settings.web.maxInFlight must be an integer from 1 to 1024"},
      {"allowHttp: false", "allowHttp: maybe",
       "allowHttp:", "settings.web.allowHttp must be true or false"},
      {"links:\n  # Scheme and host of the analytics collection endpoint. Empty: each hit is "
       "written as a line\n"
       "  # of analytics-hits.jsonl in the data dir and nothing is sent. Otherwise https only "
       "(plain\n"
       "  # http is taken for the loopback address alone).\n  analyticsEndpoint: \"\"\n"
       "  playStoreUrl: https://play.google.com/store/apps/details\n"
       "  amazonStoreUrl: https://www.amazon.com/gp/mas/dl/android\n  privacyPolicyUrl: \"\"\n",
       "links: none\n", "links:", "settings.links must be a mapping"},
      {"  AdmobRVId: ca-app-pub-3940256099942544/5224354917\n", "",
       "AdmobAOId:", "missing setting settings.AddIds.AdmobRVId"},
      // The text's own problems, where they are written.
      {"allowHttp: false", "allowHttp: false\n---\nweb: {}", "---",
       "a file holds one YAML document"},
      {"maxInFlight: 8", deep.c_str(), "maxInFlight:", "nesting deeper than 64"},
      {"AppName: School Day", "AppName: !upper School Day", "AppName:", "unknown tag '!upper'"},
      // A syntax error, found where the parser notices it: on the next line.
      {"  AppName: School Day", "  AppName: [School Day", "  Package:", ""},
  };
  TestDir dir;
  auto file = dir.Path() / "settings.yaml";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    std::string text = Shipped();
    auto pos = text.find(c.from);
    // Stops when the shipped file no longer has this text. Without the check, replace would throw
    // on npos.
    ASSERT_NE(pos, std::string::npos);
    text.replace(pos, std::string(c.from).size(), c.to);
    // The temporary stream empties the file left by the previous case and closes it at the end of
    // the statement, so LoadSettings reads the complete new text.
    std::ofstream(file) << text;
    auto loaded = LoadSettings(file);
    // Exactly one error, so a single mistake must not set off others. The message is built only
    // when the count is wrong, that is none or at least two, so errors[1] exists whenever it is
    // read.
    ASSERT_EQ(loaded.errors.size(), 1u) << (loaded.errors.empty() ? "" : loaded.errors[1]);
    // Counted in the edited text, because some edits add or remove lines.
    int line = LineOf(text, c.at);
    // Every error starts with "path:line: ", and rfind at 0 checks that it stands at the very
    // beginning.
    EXPECT_EQ(loaded.errors[0].rfind(file.string() + ":" + std::to_string(line) + ": ", 0), 0u)
        << loaded.errors[0] << " (expected line " << line << ")";
    EXPECT_NE(loaded.errors[0].find(c.message), std::string::npos) << loaded.errors[0];
  }
}

TEST(SettingsTest, EveryProblemIsReportedAtOnce) {
  TestDir dir;
  auto file = dir.Path() / "settings.yaml";
  // Several kinds of mistake in one small file. Loading must go on after the first, so the list
  // grows past twenty.
  std::ofstream(file) << "AddIds: {Bundle: x}\nextra: 1\n";
  auto loaded = LoadSettings(file);
  EXPECT_GT(loaded.errors.size(), 20u) << "each missing id, the bad Bundle and the unknown key";
  EXPECT_FALSE(LoadSettings(dir.Path() / "absent.yaml").Ok());
  // Opening a folder can succeed where reading it fails, so it needs its own error. The line
  // number is 0 because no line was read.
  const auto folder = LoadSettings(dir.Path());
  EXPECT_EQ(folder.errors,
            std::vector<std::string>{dir.Path().string() + ":0: cannot read the file"})
      << "a folder is not an empty settings file";
}

}  // namespace
}  // namespace sd
