/*
 * Tests the services around the game: notifications, dialogs, browser, device, application events
 * and analytics, then all of them joined in Services. State that must outlive the process is
 * checked by building a second object on the same temporary folder, which reads what the first one
 * wrote. Refusals are checked through a CaptureSink, which has to exist before the call whose log
 * lines it counts. Dialogs and Services are driven by Poll with made-up times, while the browser
 * test waits for a real child process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/core/log.h"
#include "platform/services/services.h"
#include "tests/services/test_dir.h"

namespace sd {
namespace {

using sd::testing::TestDir;

// Reads the whole file. A file that cannot be opened gives an empty string, so a comparison with
// real content fails.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// --- Notifications ---------------------------------------------------------------------------

TEST(NotificationsTest, PendingNotificationsOutliveTheProcessUntilCancelled) {
  TestDir dir;
  {
    // Each block stands for one run of the game. The object is gone at the end of the block, so
    // the next one can only know the notification from the file.
    Notifications first(dir.Path());
    // Initialize cancels pending notifications, so it has to come before Schedule here.
    first.Initialize();
    first.Schedule({.title = "School Day",
                    .text = "Class starts soon!",
                    .delaySeconds = 180 * 60,
                    .customData = "opened from \"minimised\""});
  }
  {
    Notifications second(dir.Path());
    ASSERT_EQ(second.Pending().size(), 1u);
    auto p = second.Pending()[0];  // a copy: Schedule below grows the list
    EXPECT_EQ(p.title, "School Day");
    EXPECT_EQ(p.text, "Class starts soon!");
    EXPECT_EQ(p.customData, "opened from \"minimised\"");
    auto now = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    // The stored time is absolute: now plus 10800 seconds. The five seconds of slack cover the
    // time that passes between scheduling and this check.
    EXPECT_NEAR(static_cast<double>(p.fireAtUnixSeconds - now), 180 * 60, 5);
    int again = second.Schedule({.title = "School Day", .text = "Second", .delaySeconds = 60});
    // New ids must not clash with those read back from the file, or two notifications would share
    // one.
    EXPECT_NE(again, p.id);
    second.Initialize();  // cancels what is pending
  }
  // Proves that the cancellation reached the file and not just the second object's list.
  Notifications third(dir.Path());
  EXPECT_TRUE(third.Pending().empty());
}

TEST(NotificationsTest, TextsThatLookLikeOtherYamlComeBackAsWritten) {
  TestDir dir;
  // Each text means something else in YAML when written bare: "~" is null, "- " starts a list, ":
  // " a mapping and " #" a comment. The line break and the two-byte UTF-8 letter must survive as
  // well.
  const LocalNotification written{.title = "~",
                                  .text = "- line one\nline two: #3 \xc3\xa9",
                                  .delaySeconds = 600,
                                  .customData = ""};
  // The temporary is destroyed at the end of the statement, so Schedule or the destructor must
  // have written the file by then.
  Notifications(dir.Path()).Schedule(written);
  Notifications again(dir.Path());
  ASSERT_EQ(again.Pending().size(), 1u);
  EXPECT_EQ(again.Pending()[0].title, written.title);
  EXPECT_EQ(again.Pending()[0].text, written.text);
  EXPECT_EQ(again.Pending()[0].customData, written.customData);
}

TEST(NotificationsTest, OpenedWithIsEmptyOnANormalStart) {
  TestDir dir;
  EXPECT_FALSE(Notifications(dir.Path()).OpenedWith());
  // The second constructor argument is the text the game was opened with. Without it OpenedWith
  // holds no value.
  EXPECT_EQ(Notifications(dir.Path(), "from the reminder").OpenedWith(), "from the reminder");
}

TEST(NotificationsTest, AnUnreadableFileIsReportedAndIgnored) {
  TestDir dir;
  // The list and the mapping are left open, so the YAML parser rejects the text.
  std::ofstream(dir.Path() / "notifications.yaml") << "pending: [ {id: x";
  // Created before Notifications, because the constructor reads the file and logs the error.
  CaptureSink log;
  Notifications n(dir.Path());
  EXPECT_TRUE(n.Pending().empty());
  EXPECT_EQ(log.Errors().size(), 1u);
  // A bad file must not block later use. Scheduling writes a valid file with just this entry,
  // which the next object reads back.
  n.Schedule({.title = "t", .text = "x", .delaySeconds = 10});
  EXPECT_EQ(Notifications(dir.Path()).Pending().size(), 1u) << "a fresh file replaces it";
}

// --- Dialogs ---------------------------------------------------------------------------------

TEST(DialogsTest, AnswersReachListenersAtTheNextPoll) {
  // Pairs a kind of dialog with an answer and tells whether that kind takes it. Rate-us takes
  // rated, remind and declined, a message takes ok, and yes/no takes yes and no.
  struct Case {
    DialogKind kind;
    const char* answer;
    bool accepted;
  } cases[] = {
      {DialogKind::RateUs, "rated", true},    {DialogKind::RateUs, "remind", true},
      {DialogKind::RateUs, "declined", true}, {DialogKind::RateUs, "ok", false},
      {DialogKind::Message, "ok", true},      {DialogKind::Message, "yes", false},
      {DialogKind::YesNo, "yes", true},       {DialogKind::YesNo, "no", true},
      {DialogKind::YesNo, "declined", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    CaptureSink log;
    // A new object for each case, since a refused answer leaves its dialog open and would block
    // the next one.
    Dialogs dialogs;
    std::vector<DialogResult> results;
    dialogs.Results.Add([&](const OpenDialog&, DialogResult r) { results.push_back(r); });
    switch (c.kind) {
      case DialogKind::RateUs:
        dialogs.ShowRateUs("Like this game?", "Please rate", "");
        break;
      case DialogKind::Message:
        dialogs.ShowMessage("No Internet!", "Please connect");
        break;
      case DialogKind::YesNo:
        dialogs.ShowYesNo("Quit?", "Really?");
        break;
    }
    auto answer = ParseDialogResult(c.answer);
    // Every answer in the table is a known word, also the refused ones. The refusal therefore
    // comes from Answer, which compares the word with the open dialog.
    ASSERT_TRUE(answer);
    EXPECT_EQ(dialogs.Answer(*answer), c.accepted);
    // Answer itself must not call listeners; they hear of it in the Poll below.
    EXPECT_TRUE(results.empty());
    dialogs.Poll(0);
    if (c.accepted) {
      EXPECT_EQ(results, std::vector<DialogResult>{*answer});
      EXPECT_EQ(dialogs.Current(), nullptr);
    } else {
      EXPECT_TRUE(results.empty());
      ASSERT_NE(dialogs.Current(), nullptr) << "a wrong answer leaves the dialog open";
      // The refusal is logged once, and the Poll that follows adds no further error.
      EXPECT_EQ(log.Errors().size(), 1u);
    }
  }
}

TEST(DialogsTest, DialogsWaitTheirTurnAndStayOpenUnanswered) {
  CaptureSink log;
  // A headless browser logs the address instead of starting a program, so the test can look for it
  // in the log.
  Browser browser({.headless = true});
  Dialogs dialogs(&browser);
  dialogs.ShowRateUs("Like this game?", "Please take a moment to rate it.",
                     "https://play.google.com/store/apps/details?id=com.example.schoolday");
  dialogs.ShowMessage("No Internet!", "Please connect to internet and try again.");
  // A hundred frames, up to 99/60 = 1.65 seconds. No answer was given, so the first dialog must
  // still be open and the second still waiting.
  for (int frame = 0; frame < 100; ++frame) dialogs.Poll(frame / 60.0);
  ASSERT_NE(dialogs.Current(), nullptr);
  EXPECT_EQ(dialogs.Current()->kind, DialogKind::RateUs);

  EXPECT_TRUE(dialogs.Answer(DialogResult::Rated));
  // The next dialog takes over as soon as the first is answered, without a poll in between.
  ASSERT_NE(dialogs.Current(), nullptr);
  EXPECT_EQ(dialogs.Current()->title, "No Internet!");
  // The store link is looked for only after this poll has handled the answer.
  dialogs.Poll(2);
  EXPECT_TRUE(
      log.Contains("browser: https://play.google.com/store/apps/details?id=com.example.schoolday"))
      << "rating opens the store link";
  EXPECT_TRUE(dialogs.Answer(DialogResult::Ok));
  EXPECT_FALSE(dialogs.Answer(DialogResult::Ok)) << "nothing left to answer";
}

// --- Browser ---------------------------------------------------------------------------------

TEST(BrowserTest, RefusesAnythingButPlainHttpAndHttpsAddresses) {
  // An accepted address has the scheme http or https in either case, a host, and no spaces, quotes
  // or control characters. The rest of the table breaks one of these rules each or has no scheme.
  struct Case {
    const char* address;
    bool opens;
  } cases[] = {
      {"https://play.google.com/store/apps/details?id=com.example.schoolday", true},
      {"HTTP://example.com/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>x</b>", false},
      {"https://example.com/a b", false},
      {"https://example.com/\"onload", false},
      {"https://example.com/'x'", false},
      {"https://example.com/\nrm -rf", false},
      {"https://example.com/\x1b[2J", false},
      {"http://", false},
      {"//example.com/", false},
      {"", false},
  };
  CaptureSink log;
  Browser browser({.headless = true});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // Emptied for each address so that the count of one error belongs to this address alone.
    log.Clear();
    EXPECT_EQ(browser.Open(c.address), c.opens);
    if (c.opens) {
      EXPECT_TRUE(log.Contains(std::string("browser: ") + c.address));
    } else {
      ASSERT_EQ(log.Errors().size(), 1u);
      EXPECT_EQ(log.Errors()[0].find('\n'), std::string::npos) << "no raw newline in the log";
    }
  }
}

TEST(BrowserTest, TheOpenerGetsTheAddressAsItsOnlyArgument) {
  TestDir dir;
  auto script = dir.Path() / "opener";
  auto out = dir.Path() / "argv";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << "'\n";
  // The opener is started as a program, so the script needs its execute bits.
  chmod(script.c_str(), 0755);
  Browser browser({.headless = false, .opener = script.string()});
  // Full of characters a shell would act on: &, $( ), ; and |. The address must reach the program
  // whole, which holds when it is passed as an argument and not pasted into a command line.
  const std::string address = "https://example.com/?a=1&b=$(touch%20pwned);c|d";
  ASSERT_TRUE(browser.Open(address));
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The opener runs as a separate process, so frames are polled until it has ended, for at most
  // five seconds.
  while (browser.RunningOpeners() > 0 && std::chrono::steady_clock::now() < end) {
    browser.Poll(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The leading 1 proves there was exactly one argument, and the next line that it was not
  // changed.
  EXPECT_EQ(Slurp(out), "1\n" + address + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "pwned"));
}

TEST(BrowserTest, AMissingOpenerIsAnError) {
  CaptureSink log;
  Browser browser({.headless = false, .opener = "/nonexistent/opener"});
  // A program that cannot be started is reported by Open itself, not by a later Poll.
  EXPECT_FALSE(browser.Open("https://example.com/"));
  EXPECT_EQ(log.Errors().size(), 1u);
}

// --- Device and application ------------------------------------------------------------------

TEST(DeviceTest, TheIdentifierIsMadeOnceAndKept) {
  TestDir dir;
  // Every Device here is a temporary, so an equal id can only come from the file in the folder.
  std::string id = Device(dir.Path()).UniqueIdentifier();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(Device(dir.Path()).UniqueIdentifier(), id);
  TestDir other;
  EXPECT_NE(Device(other.Path()).UniqueIdentifier(), id);

  // Damages the stored id. The next Device must make a new one of 32 characters and store it,
  // which the last check proves by reading it again.
  std::ofstream(dir.Path() / "device-id") << "not an id\n";
  CaptureSink log;
  std::string replaced = Device(dir.Path()).UniqueIdentifier();
  EXPECT_EQ(replaced.size(), 32u);
  EXPECT_NE(replaced, "not an id");
  EXPECT_EQ(Device(dir.Path()).UniqueIdentifier(), replaced);
}

TEST(DeviceTest, TheNetworkOverrideWinsOverTheSystem) {
  TestDir dir;
  Device device(dir.Path());
  auto system = device.Reachability();
  device.SetNetworkOverride(false);
  // A poll ten seconds on must not let the system's own state replace the override.
  device.Poll(10);
  EXPECT_EQ(device.Reachability(), NetworkReachability::NotReachable);
  device.SetNetworkOverride(true);
  // Compared with NotReachable only, because the kind of connection reported may depend on the
  // machine.
  EXPECT_NE(device.Reachability(), NetworkReachability::NotReachable);
  // An empty optional removes the override, and the system's answer from the start of the test is
  // back.
  device.SetNetworkOverride(std::nullopt);
  EXPECT_EQ(device.Reachability(), system);
}

TEST(ApplicationEventsTest, BackgroundAndForegroundReportFocusAndPauseInOrder) {
  ApplicationEvents app;
  std::vector<std::string> seen;
  app.Pause.Add([&](bool paused) { seen.push_back(paused ? "pause" : "resume"); });
  app.Focus.Add([&](bool focused) { seen.push_back(focused ? "focus" : "blur"); });
  app.SetPaused(true);
  // Repeating the current state sends nothing. The full order is blur then pause, resume then
  // focus, and last the blur from SetFocused alone.
  app.SetPaused(true);
  app.SetPaused(false);
  app.SetFocused(false);
  EXPECT_EQ(seen, (std::vector<std::string>{"blur", "pause", "resume", "focus", "blur"}));
}

// --- Analytics -------------------------------------------------------------------------------

TEST(AnalyticsTest, EachEventIsOneJsonLine) {
  TestDir dir;
  {
    AnalyticsLog log(dir.Path());
    // The log has no clock of its own here: both events below carry the time set last, written
    // with three decimals as 1.500.
    log.SetTime(1.5);
    log.LogEvent("Level_Selection");
    log.LogEvent("say \"hi\"\n");
    // Installed only now so that it counts just the message for the empty name, which is refused
    // and leaves no line in the file.
    CaptureSink sink;
    log.LogEvent("");
    EXPECT_EQ(sink.Texts().size(), 1u);
  }
  // A new log appends to the existing file. Its time was never set, so the line says 0.000.
  AnalyticsLog(dir.Path()).LogEvent("again");
  EXPECT_EQ(Slurp(dir.Path() / "analytics-events.jsonl"),
            "{\"time\":1.500,\"name\":\"Level_Selection\"}\n"
            "{\"time\":1.500,\"name\":\"say \\\"hi\\\"\\n\"}\n"
            "{\"time\":0.000,\"name\":\"again\"}\n");
}

// --- The aggregate ---------------------------------------------------------------------------

TEST(ServicesTest, OfflineRunFromTheShippedSettings) {
  TestDir dir;
  auto loaded = LoadSettings(SD_SOURCE_CONTENT_DIR "/settings.yaml", dir.Path());
  ASSERT_TRUE(loaded.Ok()) << loaded.errors[0];
  ServicesConfig config;
  // A folder that does not exist yet. Finding device-id in it below shows that the services made
  // it.
  config.dataDir = dir.Path() / "data";
  config.headless = true;
  // Takes the place of the machine's real network state, for the device and for the adverts, so
  // the result is the same on any machine.
  config.networkOverride = false;
  config.screenWidth = 1280;
  config.screenHeight = 720;
  Services services(loaded.settings, config);
  EXPECT_EQ(services.GetDevice().ScreenWidth(), 1280);
  EXPECT_EQ(services.GetDevice().Reachability(), NetworkReachability::NotReachable);
  EXPECT_TRUE(std::filesystem::exists(config.dataDir / "device-id"));

  std::optional<ads::AdError> error;
  auto ad = services.GetAds().CreateInterstitial(loaded.settings.ids.AdmobInterstitialId);
  ad->FailedToLoad.Add([&](const ads::AdError& e) { error = e; });
  ad->LoadAd({});
  // 121 frames cover 0 to 2 seconds, long enough for a load with the shipped advert timings to
  // end.
  for (int frame = 0; frame <= 120; ++frame) services.Poll(frame / 60.0);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, ads::AdError::NetworkError);
}

}  // namespace
}  // namespace sd
