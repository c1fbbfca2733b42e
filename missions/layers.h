// The layers and tags of the mission actors. The player's shot tries the layers one at a time
// in a fixed order (enemies, animals, traffic, then plain surfaces), so every actor a shot can
// hit must sit on its own layer.
#pragma once

#include <string_view>

#include "engine/physics/layers.h"

namespace missions {

constexpr int kEnemyLayer = 11;  // soldiers
constexpr int kBirdLayer = 12;   // birds and dolphins
constexpr std::string_view kEnemyLayerName = "EnemyLayer";
constexpr std::string_view kBirdLayerName = "Bird";

// Soldiers and the chase car of the destroy missions (missiles damage what carries it).
constexpr std::string_view kEnemyTag = "Enemy";
// The end of a mission AI car's route, and the places where it stops.
constexpr std::string_view kFinishTag = "Finish";
constexpr std::string_view kBrakeZoneTag = "BrakeZone";

// Names the two layers; call at start-up, before masks are built from the names.
inline void NameMissionLayers() {
  engine::LayerNames::SetLayerName(kEnemyLayer, kEnemyLayerName);
  engine::LayerNames::SetLayerName(kBirdLayer, kBirdLayerName);
}

}  // namespace missions
