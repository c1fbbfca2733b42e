// Test helper: writes every event an advert raises into a list of short lines ("loaded",
// "failed: No fill", "rewarded coins 1"), so a test compares what happened in one assertion.
#pragma once

#include <string>
#include <vector>

#include "engine/platform/ad_sdk.h"

namespace engine::ads::testing {

using EventList = std::vector<std::string>;

template <class Ad>
void Record(Ad& ad, EventList& events) {
  ad.OnAdLoaded.Subscribe([&events] { events.push_back("loaded"); });
  ad.OnAdFailedToLoad.Subscribe([&events](const std::string& message) { events.push_back("failed: " + message); });
  ad.OnAdOpening.Subscribe([&events] { events.push_back("opened"); });
  ad.OnAdClosed.Subscribe([&events] { events.push_back("closed"); });
  ad.OnAdLeavingApplication.Subscribe([&events] { events.push_back("left"); });
  if constexpr (requires { ad.OnAdStarted; }) {
    ad.OnAdStarted.Subscribe([&events] { events.push_back("started"); });
    ad.OnAdRewarded.Subscribe([&events](const Reward& reward) {
      events.push_back("rewarded " + reward.type + " " + std::to_string(static_cast<int>(reward.amount)));
    });
  }
}

}  // namespace engine::ads::testing
