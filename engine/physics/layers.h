// The 32 numbered layers of scene objects (GameObject::Layer) with their names, and masks of
// layers. Physics uses them for the collision matrix and query masks, drawing for culling.
// Header-only, so any engine layer can include it without linking the physics library.
//
// Names are process-wide: set them at start-up, on the main thread, before masks are built from
// them. Layers 0, 1, 2, 4 and 5 come named "Default", "TransparentFX", "Ignore Raycast", "Water"
// and "UI"; the game names the rest.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/log.h"

namespace engine {

constexpr int kLayerCount = 32;
constexpr int kDefaultLayer = 0;
constexpr int kIgnoreRaycastLayer = 2;

class LayerNames {
 public:
  // The lowest layer with that name; -1 for an unknown or empty name.
  static int NameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    const auto& names = Table();
    for (int i = 0; i < kLayerCount; ++i)
      if (names[i] == name) return i;
    return -1;
  }
  // Empty for an unnamed layer and for a number outside 0..31.
  static std::string_view LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return Table()[layer];
  }
  // An empty name leaves the layer unnamed. A number outside 0..31 is logged and ignored.
  static void SetLayerName(int layer, std::string_view name) {
    if (layer < 0 || layer >= kLayerCount) {
      log::Error("physics: no layer " + std::to_string(layer) + " to name");
      return;
    }
    Table()[layer] = std::string(name);
  }

 private:
  static std::array<std::string, kLayerCount>& Table() {
    static std::array<std::string, kLayerCount> names = {"Default", "TransparentFX",
                                                         "Ignore Raycast", "", "Water", "UI"};
    return names;
  }
};

// A set of layers, bit n for layer n.
struct LayerMask {
  std::uint32_t value = 0;

  constexpr LayerMask() = default;
  constexpr explicit LayerMask(std::uint32_t bits) : value(bits) {}

  static constexpr LayerMask None() { return LayerMask(0u); }
  static constexpr LayerMask All() { return LayerMask(0xffffffffu); }
  // Every layer but "Ignore Raycast": what queries look at unless told otherwise.
  static constexpr LayerMask DefaultRaycastLayers() {
    return LayerMask(~(1u << kIgnoreRaycastLayer));
  }
  static constexpr LayerMask Of(int layer) {
    return layer >= 0 && layer < kLayerCount ? LayerMask(1u << layer) : LayerMask();
  }
  // The layers with these names. An unknown name adds nothing and is logged: a misspelt layer
  // would otherwise silently make a query miss everything on it.
  static LayerMask GetMask(std::initializer_list<std::string_view> names) {
    LayerMask mask;
    for (std::string_view name : names) {
      const int layer = LayerNames::NameToLayer(name);
      if (layer < 0) {
        log::Error("physics: no layer named '" + std::string(name) + "'");
        continue;
      }
      mask.value |= 1u << layer;
    }
    return mask;
  }

  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < kLayerCount && (value >> layer & 1u) != 0;
  }
  constexpr LayerMask operator|(LayerMask other) const { return LayerMask(value | other.value); }
  constexpr LayerMask operator&(LayerMask other) const { return LayerMask(value & other.value); }
  constexpr LayerMask operator~() const { return LayerMask(~value); }
  constexpr bool operator==(const LayerMask&) const = default;
};

}  // namespace engine
