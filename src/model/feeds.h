// SPDX-License-Identifier: MIT
// The feed of each layer, shared by the reader (which layers have one) and
// the G-code writer (what F word a layer gets).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace dxfcut {

inline constexpr std::array<std::int32_t, 8> FeedTable = {100, 10, 15, 25, 33, 50, 70, 100};
inline constexpr int kFeedLayers = static_cast<int>(FeedTable.size());

// Layers without a table entry are cut at the slowest feed of the table.
inline constexpr std::int32_t kSlowestFeed = *std::min_element(FeedTable.begin(), FeedTable.end());

inline bool HasFeed(std::uint32_t layer) { return layer < static_cast<std::uint32_t>(kFeedLayers); }

inline std::int32_t LayerFeed(std::uint32_t layer) { return HasFeed(layer) ? FeedTable[layer] : kSlowestFeed; }

}  // namespace dxfcut
