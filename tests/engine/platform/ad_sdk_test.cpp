/*
 * Checks an event type and a banner size type. The event tests subscribe lambdas, call Raise and
 * read what the handlers left in local variables, including handlers that change or destroy the
 * event while it is running. The size tests compare kind, width, height and name with tables of
 * expected values, then resolve sizes against a screen.
 */
#include "engine/platform/ad_sdk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine::ads {
namespace {

TEST(AdEvent, HandlersRunInSubscriptionOrderWithTheArguments) {
  AdEvent<const std::string&> event;
  std::vector<std::string> heard;
  event.Subscribe([&](const std::string& message) { heard.push_back("first " + message); });
  event.Subscribe(nullptr);
  event.Subscribe([&](const std::string& message) { heard.push_back("second " + message); });
  EXPECT_EQ(event.SubscriberCount(), 2u) << "an empty handler is not kept";
  event.Raise("No fill");
  EXPECT_EQ(heard, (std::vector<std::string>{"first No fill", "second No fill"}));
}

TEST(AdEvent, AHandlerMayDestroyTheOwnerOrSubscribeMoreDuringRaise) {
  struct Owner {
    AdEvent<> closed;
  };
  auto owner = std::make_unique<Owner>();
  int ran = 0;
  int late = 0;
  // Adds a further handler on each run. The first Raise leaves late at 0 because the new handler
  // waits. The second runs the one added before and adds another, so late ends at 1 and ran at 2.
  owner->closed.Subscribe([&] {
    ++ran;
    owner->closed.Subscribe([&] { ++late; });
  });
  owner->closed.Raise();
  EXPECT_EQ(late, 0) << "a handler added during Raise waits for the next one";
  owner->closed.Raise();
  EXPECT_EQ(late, 1);

  auto doomed = std::make_unique<Owner>();
  // Frees the event while its own Raise is still on the stack. The handler after it must still
  // run, taking ran from 2 to 3, so Raise cannot depend on the event's members once a handler has
  // been called.
  doomed->closed.Subscribe([&] { doomed.reset(); });
  doomed->closed.Subscribe([&] { ++ran; });
  doomed->closed.Raise();
  EXPECT_EQ(doomed, nullptr);
  EXPECT_EQ(ran, 3);
}

TEST(AdSize, StandardSizesAndTheirNames) {
  struct Case {
    AdSize size;
    AdSize::Kind kind;
    int width;
    int height;
    const char* name;
  };
  const Case cases[] = {
      {AdSize::Banner(), AdSize::Kind::Banner, 320, 50, "Banner"},
      {AdSize::MediumRectangle(), AdSize::Kind::MediumRectangle, 300, 250, "MediumRectangle"},
      {AdSize::IABBanner(), AdSize::Kind::IABBanner, 468, 60, "IABBanner"},
      {AdSize::Leaderboard(), AdSize::Kind::Leaderboard, 728, 90, "Leaderboard"},
      {AdSize::SmartBanner(), AdSize::Kind::SmartBanner, 0, 0, "SmartBanner"},
      {AdSize::Custom(320, 100), AdSize::Kind::Custom, 320, 100, "Custom 320x100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.size.kind, c.kind);
    EXPECT_EQ(c.size.width, c.width);
    EXPECT_EQ(c.size.height, c.height);
    EXPECT_EQ(ToString(c.size), c.name);
  }
  // Both sizes are 0 by 0, so equality has to compare the kind as well.
  EXPECT_NE(AdSize::Custom(0, 0), AdSize::SmartBanner()) << "a custom size is never a smart banner";
}

TEST(AdSize, ASmartBannerSpansTheScreenWithAHeightByScreenHeight) {
  struct Case {
    int screenHeight;
    int bannerHeight;
  };
  // The pairs sit on both sides of each step: 400 still gives 32 and 401 gives 50, 720 still gives
  // 50 and 721 gives 90.
  for (const Case& c : {Case{320, 32}, Case{400, 32}, Case{401, 50}, Case{720, 50}, Case{721, 90}}) {
    EXPECT_EQ(AdSize::SmartBanner().ResolvedFor(1024, c.screenHeight), (AdSize{AdSize::Kind::SmartBanner, 1024, c.bannerHeight}))
        << "screen height " << c.screenHeight;
  }
  // A fixed size ignores the screen and comes back unchanged.
  EXPECT_EQ(AdSize::Leaderboard().ResolvedFor(1024, 768), AdSize::Leaderboard());
}

}  // namespace
}  // namespace engine::ads
