// AICarHandler leaving its lane and coming back: collisions and weapon hits, the departure the
// manager's action asks for, and the rejoin at the end of a drive back.
//
// Planning the route back (GenerateRejoinPath) and following it (route points, mesh corners and
// the inputs towards them) belong with the navigation mesh; until it is there a vehicle off its
// lane waits for its far reset with the inputs it has.
#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "engine/scene/routine.h"
#include "traffic/ai_car_handler.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/traffic_records.h"

namespace traffic {

namespace {

constexpr float kImpactSpacing = 0.1f;   // seconds; closer collisions are ignored
constexpr float kSparkSpeed = 10;    // m/s of relative speed
constexpr float kBigHitSpeed = 30;
constexpr float kPlayerHitDamage = 0.8f;
constexpr float kWeaponDamageScale = 5;
constexpr double kRejoinDelay = 2;       // seconds before planning the way back

}  // namespace

void AICarHandler::OnCollisionEnter(const engine::Collision& collision) {
  HandleCollision(&collision);
}

void AICarHandler::DebugBringOffRoad() { HandleCollision(nullptr); }

void AICarHandler::HandleCollision(const engine::Collision* collision) {
  if (IsDestroyed || TimeSinceLastImpact < kImpactSpacing) return;
  TimeSinceLastImpact = 0;
  const TrafficLaneManager* manager = Manager();

  bool playerHit = false;
  if (collision && manager) {
    const float s = glm::length(collision->relativeVelocity);
    const bool hasContact = !collision->contacts.empty();
    // A hit of some speed throws sparks from the manager's pool at the first contact point.
    if (s >= kSparkSpeed && hasContact)
      if (TrafficLaneManager* sparks = TrafficLaneManager::Instance.Get())
        sparks->ActivateSparkAt(collision->contacts.front().point);
    const bool big = s >= kBigHitSpeed;
    const engine::ClipRef& clip = big ? manager->BigHitSound : manager->SmallHitSound;
    const float scale = big ? std::clamp(s / 40, 0.3f, 2.0f) : std::clamp(s / 15, 0.3f, 1.0f);
    if (engine::AudioSource* source = manager->HitSource.Get()) {
      if (clip) source->PlayOneShot(clip, scale);
      source->pitch = GetServices().RandomOrFallback().Range(0.9f, 1.1f);
      if (hasContact) source->GetTransform().SetPosition(collision->contacts.front().point);
    }
    if (collision->gameObject && manager->PlayerLayer.Contains(collision->gameObject->Layer())) {
      VehicleHealth -= kPlayerHitDamage;
      UpdateVehicleStatus();
      playerHit = true;
    }
  }
  if (SelfVehicleData && SelfVehicleData->IsOnRoad) DetachVehicleFromRails();
  if (playerHit) RestorePlayerVelocity();
}

void AICarHandler::OnWeaponAttack(float Damage) {
  if (IsDestroyed) return;
  VehicleHealth -= kWeaponDamageScale * Damage;
  UpdateVehicleStatus();
  // Also for a vehicle already off its lane: each hit starts a further rejoin delay.
  DetachVehicleFromRails();
}

void AICarHandler::DetachVehicleFromRails() {
  if (IsDestroyed) return;
  const TrafficLaneManager* manager = Manager();
  if (!manager) return;
  engine::Rigidbody* body = SelfBody.Get();
  switch (manager->TrafficActionWhenHit) {
    case ActionWhenHit::NothingIgnoreCollisions:
      return;
    case ActionWhenHit::StopBecomePhysical:
      SetWheelCollidersActive(true);
      if (SelfVehicleData) SelfVehicleData->IsOnRoad = false;
      SetHazardsActive(true);
      if (body) {
        body->SetKinematic(false);
        body->SetUseGravity(true);
        body->SetInterpolation(engine::Interpolation::None);
      }
      return;
    case ActionWhenHit::SmartAIDynamicallyRejoin:
      SetWheelCollidersActive(true);
      if (SelfVehicleData) SelfVehicleData->IsOnRoad = false;
      if (body) {
        body->SetKinematic(false);
        body->SetUseGravity(true);
      }
      StartRoutine(InitialRejoinPathDelay());
      return;
  }
  engine::log::Error(
      "This TrafficLaneManager action when hit does is not setup on how to handle a collision!");
}

engine::Routine AICarHandler::InitialRejoinPathDelay() {
  co_await engine::WaitSeconds{kRejoinDelay};
  GenerateRejoinPath();
}

void AICarHandler::GenerateRejoinPath() {
  // The route towards SelfVehicleData->LastTargetPosition is planned on the navigation mesh;
  // with no mesh there is no route, and the vehicle stays as it is until its far reset.
}

void AICarHandler::UpdateAIInputs() {
  if (!PathData.HasPathGenerated) return;  // the inputs keep their last values
  if (PathData.HasReachedDestination) {
    // Back onto the lane: from here the manager moves the vehicle again.
    if (engine::Rigidbody* body = SelfBody.Get()) {
      body->SetUseGravity(true);
      body->SetKinematic(true);
    }
    if (SelfVehicleData) SelfVehicleData->IsOnRoad = true;
    SetHazardsActive(false);
    SetWheelCollidersActive(false);
    PathData.HasPathGenerated = false;
    TimeSinceLastImpact = kImpactSpacing;  // the next collision counts at once
    return;
  }
  // Following the route's mesh path comes with the route planning.
}

void AICarHandler::RestorePlayerVelocity() {
  engine::log::Info("Developer notice! Call RestorePlayerVelocity in your vehicle script here!");
}

void AICarHandler::RestoreAIVelocity() {
  engine::Rigidbody* body = SelfBody.Get();
  if (!body) return;
  body->SetVelocity(LastVelocity);
  body->SetAngularVelocity(LastAngularVelocity);
}

}  // namespace traffic
