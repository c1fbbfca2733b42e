#include "traffic/traffic_lane_manager.h"

#include "engine/audio/audio.h"
#include "engine/graphics/material.h"
#include "engine/platform/app_services.h"
#include "engine/scene/scene.h"

namespace traffic {

engine::Ref<TrafficLaneManager> TrafficLaneManager::Instance;

ENGINE_REGISTER(TrafficLaneManager, c) {}

void TrafficLaneManager::Awake() {
  if (!Instance) Instance = this;
  const engine::AppServices* app = GetServices().app;
  CachedGraphicsTier = app ? app->GraphicsTier() : 0;
}

void TrafficLaneManager::OnDestroy() {
  if (Instance.Get() == this) Instance.Reset();
}

}  // namespace traffic
