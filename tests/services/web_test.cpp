/*
 * Runs WebRequests against small local servers, one that answers and one that accepts no progress.
 * Get returns a request object at once; it is finished either immediately, when it cannot start,
 * or inside a later Poll. The tests therefore poll in a loop like frames do and then read status,
 * body and error. Real time is used throughout, so the timeouts are short and the time checks
 * leave some slack.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/services/services.h"
#include "tests/support/local_servers.h"

namespace sd {
namespace {

using Clock = std::chrono::steady_clock;

// Short limits keep the stalled cases quick: such a request ends after 0.3 seconds in total, well
// inside the three seconds PollUntilDone waits.
WebSettings Quick() {
  WebSettings s;
  s.connectTimeoutSeconds = 1;
  s.timeoutSeconds = 0.3;
  s.maxInFlight = 4;
  return s;
}

// Polls like frames do until the request is done or `limit` passes; returns the longest Poll.
Clock::duration PollUntilDone(WebRequests& web, const WebRequest& request,
                              std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
  // Times each Poll alone, without the sleep, so the result is the longest a frame was held up.
  // The caller still has to check IsDone, since the loop also ends at the limit.
  Clock::duration longest{};
  auto end = Clock::now() + limit;
  while (!request.IsDone() && Clock::now() < end) {
    auto start = Clock::now();
    web.Poll(0);
    longest = std::max(longest, Clock::now() - start);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return longest;
}

using test::LocalServer;
using test::StalledServer;

TEST(WebTest, GetReachesTheServerWithTheQueryAsSent) {
  LocalServer server;
  WebRequests web(Quick());
  // Holds a plus sign and the escapes %23 and %2B. Decoding or encoding them again on the way
  // would change the text, and the comparison with what the server saw would fail.
  const std::string target = "/collect?v=1&an=School+Day&cd=Skipped+Level+%23+3&cid=a%2Bb&z=185";
  auto ok = web.Get(server.Url(target));
  auto missing = web.Get(server.Url("/missing"));
  EXPECT_FALSE(ok->IsDone()) << "finishes only inside Poll";
  // Each Poll serves all requests, so the second may already be done when its own loop starts.
  PollUntilDone(web, *ok);
  PollUntilDone(web, *missing);

  ASSERT_TRUE(ok->IsDone());
  EXPECT_EQ(ok->Error(), "");
  EXPECT_EQ(ok->Status(), 200);
  EXPECT_EQ(ok->Body(), "ok");
  ASSERT_TRUE(missing->IsDone());
  // Error stays empty when the server answered at all. A 404 shows only in Status, so callers must
  // look at both.
  EXPECT_EQ(missing->Status(), 404);
  EXPECT_EQ(missing->Error(), "") << "an error reply is still a reply";
  auto targets = server.Targets();
  EXPECT_NE(std::find(targets.begin(), targets.end(), target), targets.end());
  EXPECT_EQ(web.InFlight(), 0);
}

TEST(WebTest, AStalledServerNeverHoldsUpAFrame) {
  StalledServer stalled;
  WebRequests web(Quick());
  auto request = web.Get(stalled.Url("/collect"));
  auto start = Clock::now();
  auto longest = PollUntilDone(web, *request);
  auto elapsed = Clock::now() - start;

  ASSERT_TRUE(request->IsDone());
  EXPECT_NE(request->Error(), "");
  // No reply came, so there is no status to report.
  EXPECT_EQ(request->Status(), 0);
  // Below the 300 ms timeout to allow for timer differences, yet high enough to catch a request
  // that gave up at once.
  EXPECT_GE(elapsed, std::chrono::milliseconds(250)) << "the total timeout was not kept";
  // A Poll that waited on the socket would take the whole 300 ms timeout.
  EXPECT_LT(longest, std::chrono::milliseconds(25));
}

TEST(WebTest, RequestsBeyondTheBoundFailAtOnce) {
  StalledServer stalled;
  auto settings = Quick();
  settings.maxInFlight = 2;
  WebRequests web(settings);
  auto a = web.Get(stalled.Url("/collect"));
  auto b = web.Get(stalled.Url("/collect"));
  auto c = web.Get(stalled.Url("/collect"));
  EXPECT_FALSE(a->IsDone());
  EXPECT_FALSE(b->IsDone());
  // Finished before any Poll: the third request is over the bound of two, so it is refused inside
  // Get and does not count as in flight.
  ASSERT_TRUE(c->IsDone());
  EXPECT_NE(c->Error().find("too many requests"), std::string::npos) << c->Error();
  EXPECT_EQ(web.InFlight(), 2);

  // Both end through their 0.3 second timeout, which must free their places as a normal reply
  // would.
  PollUntilDone(web, *a);
  PollUntilDone(web, *b);
  EXPECT_EQ(web.InFlight(), 0);
  auto d = web.Get(stalled.Url("/collect"));
  EXPECT_FALSE(d->IsDone()) << "room again once the others finished";
}

TEST(WebTest, AddressesThatCannotStartFailAtOnce) {
  // The error text must name the rule that was broken. Plain http is refused for example.com,
  // although the local server's http address is accepted in the first test.
  struct Case {
    const char* url;
    const char* error;
  } cases[] = {
      {"ftp://example.com/file", "only http and https"},
      {"http://example.com/collect", "plain http"},
      {"https://example.com/a b", "space"},
      {"https://example.com/\r\nX-Injected: 1", "control character"},
      {"https:///collect", "no host"},
  };
  WebRequests web(Quick());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto request = web.Get(c.url);
    // No Poll has run, so the refusal must come from Get itself.
    ASSERT_TRUE(request->IsDone());
    EXPECT_NE(request->Error().find(c.error), std::string::npos) << request->Error();
  }
  EXPECT_EQ(web.InFlight(), 0);
}

TEST(WebTest, AnAddressWithoutSchemeUsesHttps) {
  LocalServer server;  // plain http: the https request cannot succeed
  WebRequests web(Quick());
  auto request = web.Get(server.Url("/collect").substr(std::string("http://").size()));
  // The scheme is added to the stored address, so Url returns the full form and not the text
  // passed in.
  EXPECT_EQ(request->Url().rfind("https://", 0), 0u) << request->Url();
  PollUntilDone(web, *request);
  ASSERT_TRUE(request->IsDone());
  EXPECT_NE(request->Error(), "");
}

}  // namespace
}  // namespace sd
