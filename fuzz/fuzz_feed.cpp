// The cross-promotion feed as it arrives: any bytes, parsed as JSON and read for its entries.
#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "ads/ias_manager.h"
#include "engine/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (engine::log::SetStderrEnabled(false), true);
  (void)quiet;
  const auto root = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) return 0;
  for (const ads::IAS_FeedEntry& entry : ads::ReadFeedEntries(root, "fuzz")) (void)ads::SplitImageAddress(entry.imgurl);
  return 0;
}
