// AICarHandler leaving its lane and coming back: collisions and weapon hits, the departure the
// manager's action asks for, and the rejoin at the end of a drive back.
//
// Without a navigation mesh the way back is a straight drive at the lane position, steered and
// throttled by AIInputCalculation, that rejoins once close to it.
#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "traffic/ai_car_handler.h"
#include "traffic/navigation_mesh.h"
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
// A car driving back rejoins its lane within this of its lane position: the placement then
// moves it the rest of the way, a short jump rather than a circling chase of the exact point.
constexpr float kRejoinDistance = 4;
// Nearing its lane position it lifts the throttle, down to this share at the rejoin, so that it
// turns in rather than circling the point at speed.
constexpr float kApproachDistance = 20;
constexpr float kApproachThrottle = 0.3f;
// How much of the closing speed two cars part with after a blow (0: they stay together).
constexpr float kImpactRestitution = 0.3f;
constexpr float kRadToDeg = 57.29578f;
// Obstacle response: the straight-ahead ray slows the car from 15 m and counts as close
// within 10 m; a near obstacle strengthens the turn under way by up to a quarter of full lock.
constexpr float kSlowDownRange = 15;
constexpr float kCloseAhead = 10;
constexpr float kTurnBoostRange = 30;
constexpr float kSideRayOffset = 1.1f;
// The reverse manoeuvre: blocked this long, it backs up for kReverseSeconds after the obstacle
// clears; then it needs kReverseRest more seconds of blockage before backing up again.
constexpr float kBlockedSeconds = 2;
constexpr float kReverseSeconds = 5;
constexpr float kReverseRest = 8;
constexpr float kStuckThrottle = 0.1f;
constexpr float kStuckSpeed = 5;  // mph
constexpr float kReverseThrottle = -0.2f;
// Backing up is a crawl: past this speed backwards (mph) the throttle lets go, so a car backing
// away from a wall does not run blind into what stands behind it.
constexpr float kReverseSpeedLimit = 8;
// A target this far round from straight ahead (degrees) and this near lies behind the car: it
// backs up to it, its rear aimed at it, instead of turning round in the street. It drives
// forward again once the target is less than kAheadAgain round from ahead.
constexpr float kBehindAngle = 135;
constexpr float kAheadAgain = 90;
constexpr float kBackUpReach = 30;
// Stopping before it backs takes a moment; held this long below kStuckSpeed, it is stuck.
constexpr float kBackingStuckSeconds = 3;
// The give-up watch: coming this much nearer the lane position counts as progress; a car whose
// up axis points less than this far upwards lies on its side or roof.
constexpr float kProgressStep = 1;
constexpr float kTippedUp = 0.3f;
constexpr float kRightingLift = 0.5f;  // metres: the wheels come down clear of the ground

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
      if (TrafficLaneManager* sparks = GetScene().Get<TrafficLaneManager>())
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
  if (SelfVehicleData && SelfVehicleData->IsOnRoad) {
    const engine::Vec3 laneVelocity =
        SelfVehicleData->Speed * TrafficLaneManager::kFullSpeed * GetTransform().Forward();
    DetachVehicleFromRails();
    if (collision && !SelfVehicleData->IsOnRoad) ShareImpact(*collision, laneVelocity);
  }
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
      // A further knock while driving back does not restart the watch: it bounds the whole
      // time off the lane, however often the car is hit on the way.
      if (!SelfVehicleData || SelfVehicleData->IsOnRoad) {
        ClearDriveBackWatch();
        // It rolls where the knock sends it until its first route, not on the throttle and
        // steering an earlier drive back ended with.
        ForgetDrivingInputs();
      }
      SetWheelCollidersActive(true);
      if (SelfVehicleData) SelfVehicleData->IsOnRoad = false;
      if (body) {
        body->SetKinematic(false);
        body->SetUseGravity(true);
        // A free car is drawn between the physics steps, as the player's is.
        body->SetInterpolation(engine::Interpolation::Interpolate);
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

void AICarHandler::ShareImpact(const engine::Collision& collision, engine::Vec3 laneVelocity) {
  engine::Rigidbody* self = SelfBody.Get();
  engine::Rigidbody* other = collision.rigidbody;
  if (!self || self->IsKinematic() || !other || other->IsKinematic()) return;
  const engine::Vec3 rel = collision.relativeVelocity;  // the other's minus this one's, before
  const float closing = glm::length(rel);
  if (!(closing > 0)) return;
  const engine::Vec3 d = rel / closing;  // the way the blow pushes this car
  // A body held in place (a pinned wreck, a street prop not yet knocked loose) gives nothing:
  // the car bounces off it as off a wall.
  if (engine::HasFreeze(other->Constraints(), engine::Freeze::Position)) {
    self->SetVelocity(laneVelocity + d * ((1 + kImpactRestitution) * closing));
    return;
  }
  const float m = self->Mass(), M = other->Mass();
  const float share = (1 + kImpactRestitution) * closing / (m + M);
  self->SetVelocity(laneVelocity + d * (share * M));
  // Along the blow the other keeps its speed before the hit less its share; the step may have
  // stopped it against the car that was still kinematic, so that part is written back whole.
  const float along = glm::dot(laneVelocity + rel, d) - share * m;
  const engine::Vec3 now = other->Velocity();
  other->SetVelocity(now + d * (along - glm::dot(now, d)));
}

void AICarHandler::GenerateRejoinPath() {
  if (IsDestroyed || !SelfVehicleData || SelfVehicleData->IsOnRoad) return;
  MovePlaceNearCar();
  if (Mesh()) {
    StartRoutine(GeneratePath(SelfVehicleData->LastTargetPosition));
    return;
  }
  PathData.GeneratedPath = {SelfVehicleData->LastTargetPosition};
  PathData.CurPathId = 0;
  PathData.HasReachedDestination = false;
  PathData.HasPathGenerated = true;
}

void AICarHandler::DriveStraightBack() {
  engine::Rigidbody* body = SelfBody.Get();
  if (!body || !SelfVehicleData) return;
  float distance = 0;
  AIInputCalculation(body->GetTransform().Position(), SelfVehicleData->LastTargetPosition,
                     distance);
  if (!Inputs.WantToReverse)
    Inputs.InputAcceleration = std::min(
        Inputs.InputAcceleration, std::clamp(distance / kApproachDistance, kApproachThrottle, 1.0f));
  if (distance <= kRejoinDistance) PathData.HasReachedDestination = true;
}

void AICarHandler::UpdateDestination() {
  ++PathData.CurPathId;
  PathData.Path.reset();
}

void AICarHandler::AIInputCalculation(engine::Vec3 SourcePos, engine::Vec3 TargetPos,
                                      float& Distance) {
  const float a = std::atan2(SourcePos.z - TargetPos.z, SourcePos.x - TargetPos.x) * kRadToDeg;
  const float steer = -FixDegrees(a + GetTransform().LocalEulerAngles().y - 90);
  Distance = glm::distance(SourcePos, TargetPos);

  // The sensor's rays sit at -1, -0.5, 0 and 0.5 across its fan; -1 is a ray that hit nothing.
  Inputs.RaycastSpeedAdjustment = 1;
  float sum = 0;
  bool closeAhead = false;
  for (std::size_t i = 0; i < RaycastHitDistance.size(); ++i) {
    const float h = RaycastHitDistance[i];
    if (h < 0) continue;
    const float w = 2 * float(i) * AngleInc / VisionAngle - 1;
    if (w == 0) {
      float adjust = std::clamp(h / kSlowDownRange - 0.5f, -1.0f, 1.0f);
      if (adjust <= 0) {
        adjust += 0.25f;
        if (adjust >= 0) adjust = 0;
      }
      Inputs.RaycastSpeedAdjustment = adjust;
      closeAhead = h <= kCloseAhead;
      const float c = Inputs.InputHorizontal > 0 ? 0.25f : -0.25f;
      sum += (c - w) * (1 - h / kTurnBoostRange);
    } else if (w > 0) {
      sum += std::clamp(w - kSideRayOffset, -1.0f, 0.0f);
    } else {
      sum += std::clamp(w + kSideRayOffset, 0.0f, 1.0f);
    }
  }

  const float dt = GetTime().deltaTime;
  float& T = Inputs.WantToReverseTimer;
  const bool stuck = Inputs.InputAcceleration >= kStuckThrottle && std::abs(Inputs.Speed) < kStuckSpeed;
  // Backing up to a target behind, what stands ahead is what it leaves.
  const bool backing = !Inputs.WantToReverse && BacksUpTo(steer);
  if (backing) {
    T = engine::MoveTowards(T, 0, dt);
  } else if (Inputs.RaycastSpeedAdjustment < 0 || closeAhead || stuck) {
    T += dt;
    if (T >= kBlockedSeconds) {
      Inputs.WantToReverse = true;
      T = kReverseSeconds;
    }
  } else if (Inputs.WantToReverse) {
    T -= dt;
    if (T < 0) {
      Inputs.WantToReverse = false;
      T = -kReverseRest;
    }
  } else {
    T = engine::MoveTowards(T, 0, dt);
  }

  Inputs.RaycastHorizontalAdjustment = std::clamp(sum, -1.0f, 1.0f);
  Inputs.InputHorizontal = std::clamp(
      steer / Config.MaxSteer + (Inputs.WantToReverse ? 0.0f : Inputs.RaycastHorizontalAdjustment),
      -1.0f, 1.0f);
  if (Inputs.WantToReverse) {
    Inputs.InputAcceleration = Inputs.Speed > -kReverseSpeedLimit ? kReverseThrottle : 0.0f;
    Inputs.InputHorizontal = -Inputs.InputHorizontal;
    return;
  }
  if (backing) {
    // Backing, the rear leads: steering right swings it right. FixDegrees(steer) is the angle
    // from straight behind to the target.
    Inputs.InputHorizontal = std::clamp(-FixDegrees(steer) / Config.MaxSteer, -1.0f, 1.0f);
    Inputs.InputAcceleration = Inputs.Speed > -kReverseSpeedLimit ? kReverseThrottle : 0.0f;
    return;
  }
  Inputs.RaycastSpeedAdjustment = std::clamp(Inputs.RaycastSpeedAdjustment, 0.1f, 1.0f);
  const float upper = Inputs.Speed > Config.MaxSpeed ? 0.0f : 1.0f;
  Inputs.InputAcceleration =
      std::clamp(1 - std::abs(Inputs.InputHorizontal * (Inputs.Speed / Config.MaxSpeed) * 2),
                 -1.0f, upper) *
      Inputs.RaycastSpeedAdjustment;
}

bool AICarHandler::BacksUpTo(float steer) {
  const float dt = GetTime().deltaTime;
  BackUpRest = std::max(0.0f, BackUpRest - dt);
  if (!SelfVehicleData) return false;
  const float reach = glm::distance(GetTransform().Position(), SelfVehicleData->LastTargetPosition);
  if (BackingUp) {
    if (std::abs(steer) < kAheadAgain || reach > kBackUpReach) BackingUp = false;
  } else if (BackUpRest <= 0 && std::abs(steer) > kBehindAngle && reach <= kBackUpReach) {
    BackingUp = true;
    BackingStuckTime = 0;
  }
  if (!BackingUp) return false;
  // Something behind holds it (the sensor looks ahead only): it turns round forwards instead,
  // and backs up again only after a rest.
  BackingStuckTime = std::abs(Inputs.Speed) < kStuckSpeed ? BackingStuckTime + dt : 0.0f;
  if (BackingStuckTime >= kBackingStuckSeconds) {
    BackingUp = false;
    BackUpRest = kReverseRest;
    return false;
  }
  return true;
}

void AICarHandler::ClearDriveBackWatch() {
  TimeOffLane = 0;
  TimeGivenUp = 0;
  TimeToLaneLook = 0;
  BackingUp = false;
  BackingStuckTime = 0;
  BackUpRest = 0;
  NearestRejoinDistance = -1;
  TimeWithoutProgress = 0;
  TimeTipped = 0;
  DriveBackGivenUp = false;
}

void AICarHandler::WatchDriveBack() {
  const engine::Rigidbody* body = SelfBody.Get();
  if (!body || !SelfVehicleData) return;
  const float dt = GetTime().deltaTime;
  const float distance =
      glm::distance(body->GetTransform().Position(), SelfVehicleData->LastTargetPosition);
  // Until the first route the car only rolls where the knock sent it: the time counts, and the
  // nearest distance is taken from the first pass with a route.
  if (!PathData.HasPathGenerated) {
    TimeWithoutProgress += dt;
  } else if (NearestRejoinDistance < 0 || distance <= NearestRejoinDistance - kProgressStep) {
    NearestRejoinDistance = distance;
    TimeWithoutProgress = 0;
  } else {
    TimeWithoutProgress += dt;
  }
  TimeTipped = body->GetTransform().Up().y < kTippedUp ? TimeTipped + dt : 0.0f;
  if (TimeTipped >= kTippedSeconds) PutBackOnWheels();
  if (TimeWithoutProgress >= kNoProgressSeconds && !DriveBackGivenUp) {
    DriveBackGivenUp = true;
    TimeGivenUp = 0;
    SetHazardsActive(true);
  }
}

void AICarHandler::PutBackOnWheels() {
  engine::Rigidbody* body = SelfBody.Get();
  if (!body) return;
  engine::Transform& t = GetTransform();
  engine::Vec3 way = t.Forward();
  way.y = 0;
  if (!(glm::length(way) > kTippedUp)) way = glm::cross(t.Right(), engine::Vec3Up());
  const float heading = std::atan2(way.x, way.z) * kRadToDeg;
  t.SetPosition(t.Position() + kRightingLift * engine::Vec3Up());
  t.SetEulerAngles({0, heading, 0});
  body->SetVelocity(engine::Vec3Zero());
  body->SetAngularVelocity(engine::Vec3Zero());
  TimeTipped = 0;
}

void AICarHandler::UpdateAIInputs() {
  HoldingStill = false;
  WatchDriveBack();
  TimeOffLane += GetTime().deltaTime;
  if (PathData.HasReachedDestination) {
    RejoinLane();
    return;
  }
  // Once the wait after the knock is over, a car standing in its own lane facing its way takes
  // its place there.
  if (TimeOffLane >= kRejoinDelay && RejoinWhereItStands()) {
    RejoinLane();
    return;
  }
  if (DriveBackGivenUp) {
    // It stands with its hazards on, where the manager puts it back once nobody sees it; after
    // a while it tries again.
    HoldStill();
    TimeGivenUp += GetTime().deltaTime;
    if (TimeGivenUp >= kRetryAfterGivingUpSeconds) {
      DriveBackGivenUp = false;
      TimeGivenUp = 0;
      NearestRejoinDistance = -1;
      TimeWithoutProgress = 0;
      SetHazardsActive(false);
    }
    return;
  }
  // Until its first route the inputs keep their last values; with no throttle (as every knock
  // leaves it) it brakes where the knock sent it rather than rolling on into the next junction.
  if (!PathData.HasPathGenerated) {
    HoldingStill = Inputs.InputAcceleration == 0;
    return;
  }
  if (Mesh() && !PathData.GeneratedPath.empty()) {
    FollowRoute();
    // Close to its lane position the drive is over, wherever the route has got to.
    const engine::Rigidbody* body = SelfBody.Get();
    if (body && SelfVehicleData &&
        glm::distance(body->GetTransform().Position(), SelfVehicleData->LastTargetPosition) <=
            kRejoinDistance)
      PathData.HasReachedDestination = true;
    return;
  }
  DriveStraightBack();
}

void AICarHandler::ForgetDrivingInputs() {
  Inputs.InputAcceleration = 0;
  Inputs.InputHorizontal = 0;
  Inputs.WantToReverse = false;
  Inputs.WantToReverseTimer = 0;
  Inputs.WantedRPM = 0;
}

void AICarHandler::HoldStill() {
  Inputs.InputAcceleration = 0;
  Inputs.InputHorizontal = 0;
  HoldingStill = true;
}

void AICarHandler::RejoinLane() {
  // From here the manager moves the vehicle again.
  if (engine::Rigidbody* body = SelfBody.Get()) {
    body->SetUseGravity(true);
    body->SetKinematic(true);
  }
  if (SelfVehicleData) SelfVehicleData->IsOnRoad = true;
  SetHazardsActive(false);
  SetWheelCollidersActive(false);
  PathData.HasPathGenerated = false;
  // The drive is over; the next departure starts a fresh one.
  PathData.HasReachedDestination = false;
  TimeSinceLastImpact = kImpactSpacing;  // the next collision counts at once
  ClearDriveBackWatch();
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
