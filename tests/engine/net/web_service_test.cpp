// The web service as the game uses it: a GET answered on the main thread, by Poll, for http and
// file:// URLs, with error statuses, timeouts and refusals reported as failures.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "engine/net/curl_web_service.h"
#include "engine/net/fake_web_service.h"
#include "engine/net/web_image.h"
#include "tests/engine/net/loopback_server.h"

namespace engine::net {
namespace {

using namespace std::chrono_literals;

// Polls like the frame loop would until every request is done (or a generous bound passes).
bool PumpUntilDone(WebService& web, const std::vector<std::shared_ptr<const WebRequest>>& requests) {
  // The bound is wider than the timeouts the tests here pass, 5 seconds at most, so a request that
  // runs into its own timeout is still reported as done before the pump gives up.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    web.Poll();
    bool all = true;
    // An empty list leaves this true, so it counts as done after a single Poll.
    for (const auto& r : requests) all = all && r->Done();
    if (all) return true;
    std::this_thread::sleep_for(2ms);
  }
  // Running out of time is returned, not reported, so that each caller can choose between EXPECT
  // and ASSERT and name its URL.
  return false;
}

// The members are destroyed in reverse order: the web service goes before the server, so transfers
// still running at the end of a test have a live server behind them. The folder's files are
// removed before either, in the destructor's body.
class WebServiceTest : public ::testing::Test {
 protected:
  WebServiceTest() {
    // The random number keeps test processes that run side by side from sharing a folder and
    // deleting each other's files.
    folder = std::filesystem::temp_directory_path() / ("citydrive-web-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
  }
  ~WebServiceTest() override { std::filesystem::remove_all(folder); }

  // Returns the request even when the wait ran out. The failure is an EXPECT because ASSERT works
  // only in functions that return void, so the caller's own checks still run afterwards.
  std::shared_ptr<const WebRequest> GetAndWait(const std::string& url, double timeout = 5) {
    auto request = web.Get(url, timeout);
    EXPECT_TRUE(PumpUntilDone(web, {{request}})) << url;
    return request;
  }

  testing_net::LoopbackServer server;
  CurlWebService web;
  std::filesystem::path folder;
};

TEST_F(WebServiceTest, AnHttpGetBringsTheBodyAndStatus) {
  server.Serve("/feed.json", R"({"slots":[]})");
  auto request = GetAndWait(server.Base() + "/feed.json");
  EXPECT_TRUE(request->Response().ok) << request->Response().error;
  EXPECT_EQ(request->Response().status, 200);
  EXPECT_EQ(request->Response().body, R"({"slots":[]})");
  EXPECT_EQ(web.Pending(), 0);
}

// Nothing is served at this path, so the loopback server gives its 404 with the text "not here".
// The body must survive next to the error: ok is what tells failure, not an empty body.
TEST_F(WebServiceTest, AnErrorStatusIsAFailureThatStillCarriesThePage) {
  auto request = GetAndWait(server.Base() + "/nothing-here.png");
  EXPECT_FALSE(request->Response().ok);
  EXPECT_EQ(request->Response().status, 404);
  EXPECT_EQ(request->Response().error, "HTTP status 404");
  EXPECT_EQ(request->Response().body, "not here");
}

TEST_F(WebServiceTest, FileUrlsReadFilesAndAMissingFileFails) {
  const auto file = folder / "a banner.png";  // a space, escaped by FileUrl
  // The length of 10 is given because the literal holds a zero byte, at which a plain string would
  // end after 4 characters. The stream is a temporary, so the file is flushed and closed before
  // the request reads it.
  std::ofstream(file, std::ios::binary) << std::string("\x89PNG\0bytes", 10);
  auto found = GetAndWait(FileUrl(file.string()));
  EXPECT_TRUE(found->Response().ok) << found->Response().error;
  // A file has no HTTP status, so 0 goes together with ok here; code that tests for 200 would
  // reject each file URL.
  EXPECT_EQ(found->Response().status, 0);
  EXPECT_EQ(found->Response().body, std::string("\x89PNG\0bytes", 10));

  auto missing = GetAndWait(FileUrl((folder / "gone.png").string()));
  EXPECT_FALSE(missing->Response().ok);
  EXPECT_FALSE(missing->Response().error.empty());
}

TEST_F(WebServiceTest, ARequestSlowerThanItsTimeoutFails) {
  server.Serve("/slow", "late");
  // The delay is far above the 0.2 second timeout, and the 1400 ms limit below lies under the
  // delay. Passing therefore proves that the wait ended before the server could answer.
  server.Delay("/slow", 1500ms);
  const auto start = std::chrono::steady_clock::now();
  auto request = GetAndWait(server.Base() + "/slow", 0.2);
  EXPECT_FALSE(request->Response().ok);
  EXPECT_FALSE(request->Response().error.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1400ms) << "the timeout, not the server, ended it";
}

TEST_F(WebServiceTest, ManyRequestsRunAtOnceAndEachGetsItsOwnAnswer) {
  // Each path has its own body, so an answer handed to the wrong request shows up. One after
  // another, 24 delays of 100 ms would take 2.4 seconds; the delay also holds the handlers open
  // long enough to overlap.
  constexpr int kCount = 24;
  std::vector<std::shared_ptr<const WebRequest>> requests;
  for (int i = 0; i < kCount; ++i) {
    server.Serve("/item" + std::to_string(i), "body " + std::to_string(i));
    server.Delay("/item" + std::to_string(i), 100ms);
  }
  for (int i = 0; i < kCount; ++i) requests.push_back(web.Get(server.Base() + "/item" + std::to_string(i)));
  // No Poll has run yet, so all 24 still count as pending, even if some transfers have already
  // ended.
  EXPECT_EQ(web.Pending(), kCount);
  ASSERT_TRUE(PumpUntilDone(web, requests));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_TRUE(requests[std::size_t(i)]->Response().ok);
    EXPECT_EQ(requests[std::size_t(i)]->Response().body, "body " + std::to_string(i));
  }
  // Only an overlap of two is asked for, since the number of handlers running together also
  // depends on the server's threads.
  EXPECT_GT(server.MostAtOnce(), 1) << "the transfers ran side by side, not one after another";
}

TEST_F(WebServiceTest, AnswersArriveOnlyThroughPollOnTheCallingThread) {
  server.Serve("/x", "x");
  auto request = web.Get(server.Base() + "/x");
  // Give the worker ample time to finish the transfer: nothing may show before Poll.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (server.Hits("/x") == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
  // The server counts a hit when it starts to answer, before the body is sent, so the transfer
  // gets a little longer to end. Without this pause, Done could be false merely because the answer
  // was still on its way.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(request->Done());
  web.Poll();
  EXPECT_TRUE(request->Done());
  EXPECT_EQ(request->Response().body, "x");
}

TEST_F(WebServiceTest, ADroppedRequestIsFinishedUnseen) {
  server.Serve("/x", "x");
  // The returned pointer is thrown away at once, so the caller holds nothing of this request while
  // it runs.
  web.Get(server.Base() + "/x");
  auto kept = web.Get(server.Base() + "/x");
  ASSERT_TRUE(PumpUntilDone(web, {{kept}}));
  // The kept request may finish first, so its end says nothing about the dropped one. Polling goes
  // on until the service itself counts no request as pending.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (web.Pending() > 0 && std::chrono::steady_clock::now() < deadline) {
    web.Poll();
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(web.Pending(), 0);
}

TEST_F(WebServiceTest, ABodyPastItsCapFailsWithNoBodyAndOneAtTheCapArrives) {
  const std::string body(3000, 'x');
  server.Serve("/big", body);
  const auto file = folder / "big.bin";
  std::ofstream(file, std::ios::binary) << body;
  // The same two caps are tried over HTTP and on a file. With 3000 bytes, a cap of 2999 fails and
  // a cap of 3000 passes, so the cap is the largest size allowed.
  for (const std::string& url : {server.Base() + "/big", FileUrl(file.string())}) {
    SCOPED_TRACE(url);
    auto over = web.Get(url, 5, 2999);
    auto at = web.Get(url, 5, 3000);
    ASSERT_TRUE(PumpUntilDone(web, {over, at}));
    EXPECT_FALSE(over->Response().ok);
    EXPECT_EQ(over->Response().error, "the body is larger than 2999 bytes");
    EXPECT_TRUE(over->Response().body.empty());
    EXPECT_TRUE(at->Response().ok) << at->Response().error;
    EXPECT_EQ(at->Response().body.size(), 3000u);
  }
}

// The error text is the same as in the test of the real service above, so code tested against the
// fake sees the same failure. One Poll completes both requests, with no waiting.
TEST(FakeWebServiceCaps, AServedBodyPastTheRequestsCapFailsAsTheRealServiceWould) {
  FakeWebService fake;
  fake.ServeBody("http://promo.test/feed", std::string(100, 'x'));
  auto over = fake.Get("http://promo.test/feed", 5, 99);
  auto at = fake.Get("http://promo.test/feed", 5, 100);
  fake.Poll();
  ASSERT_TRUE(over->Done() && at->Done());
  EXPECT_FALSE(over->Response().ok);
  EXPECT_EQ(over->Response().error, "the body is larger than 99 bytes");
  EXPECT_TRUE(over->Response().body.empty());
  EXPECT_TRUE(at->Response().ok);
}

TEST(WebServiceRefusals, OnlyHttpHttpsAndFileAreFetchedAndALocalRunStaysOnThisMachine) {
  CurlWebService local(CurlWebService::Config{.localOnly = true});
  struct Case {
    std::string url;
    bool refused;
  };
  const Case cases[] = {
      {"ftp://127.0.0.1/feed.json", true},
      {"gopher://127.0.0.1/", true},
      {"feed.json", true},
      {"http://promo.example.com/ad/1.json", true},
      {"https://10.0.0.1/ad/1.json", true},
      {"http://127.0.0.1.example.com/", true},
      {"http://user@example.com/", true},
  };
  for (const Case& c : cases) {
    // A refusal is delivered like an answer, through Poll, so callers need no second path for it.
    auto request = local.Get(c.url);
    ASSERT_TRUE(PumpUntilDone(local, {{request}})) << c.url;
    EXPECT_FALSE(request->Response().ok) << c.url;
    EXPECT_NE(request->Response().error.find("only"), std::string::npos) << c.url << ": " << request->Response().error;
  }
}

TEST(WebUrls, LocalUrlsAndFileUrls) {
  struct Case {
    const char* url;
    bool local;
  };
  const Case cases[] = {
      {"file:///tmp/x.png", true},        {"http://127.0.0.1:8080/a", true},
      {"http://127.3.4.5/a", true},       {"HTTP://LOCALHOST/a", true},
      {"http://[::1]:99/a", true},        {"https://example.com/a", false},
      {"http://127.0.0.256/a", false},    {"http://128.0.0.1/a", false},
      {"http://127.0.0.1@evil.com/", false}, {"market://details?id=x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLocalUrl(c.url), c.local) << c.url;
  // The slashes stay as they are, while the space becomes %20 and the # becomes %23; a bare #
  // would begin a fragment and cut the path short.
  EXPECT_EQ(FileUrl("/data/promo cache/a#b.png"), "file:///data/promo%20cache/a%23b.png");
}

TEST(WebImage, PngBytesBecomeARgbaTextureAndOtherBytesNone) {
  std::ifstream in(std::filesystem::path(CITYDRIVE_SOURCE_DIR) / "tests/ads/fixtures/night_racer.png", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto texture = DecodeTexture(bytes, "night_racer");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width, 320);
  EXPECT_EQ(texture->height, 160);
  EXPECT_EQ(texture->rgba.size(), 320u * 160u * 4u);
  EXPECT_EQ(texture->rgba[3], 255) << "opaque";
  EXPECT_FALSE(DecodeTexture("<html>not found</html>", "page"));
  // Forty bytes hold the 8 of the signature and the 25 of the header chunk but no full pixel data,
  // so this fails later than the HTML page does.
  EXPECT_FALSE(DecodeTexture(bytes.substr(0, 40), "cut short"));
  EXPECT_FALSE(DecodeTexture("", "empty"));
}

}  // namespace
}  // namespace engine::net
