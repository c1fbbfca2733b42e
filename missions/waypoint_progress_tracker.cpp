// WaypointProgressTracker: the route of the mission in play and the target's progress along it.
#include "missions/waypoint_progress_tracker.h"

#include <string>

#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "game/canvas_handler.h"

namespace missions {

ENGINE_REGISTER(WaypointProgressTracker, c) {
  using W = WaypointProgressTracker;
  c.Op("Reset", &W::Reset);
  c.Op("ProgressDistance", &W::ProgressDistance);
  c.Op("ProgressNum", &W::ProgressNum);
}

// ------------------------------------------------------------------ lifecycle

void WaypointProgressTracker::Start() {
  // The route and the target are both settled before Reset, because in point-to-point style Reset
  // places the target on the first waypoint of whatever route circuit holds by then.
  TakeMissionRoute();
  if (!target) {
    engine::GameObject& made = GetScene().CreateObject(Object().Name() + " Waypoint Target");
    target = &made;
    // Remembered apart from target so that OnDestroy removes an object made here and leaves a
    // configured target alone.
    ownTarget_ = &made;
  }
  // A target below the car would ride along with it: it goes beside the car, so that it stays
  // where the tracker puts it (and where it is, should the route give nothing).
  if (target->IsDescendantOf(Object())) target->SetParent(Object().Parent(), true);
  Reset();
}

void WaypointProgressTracker::TakeMissionRoute() {
  const game::canvas_handler* h = GetScene().Get<game::canvas_handler>();
  if (!h) return;
  const int mission = h->mission_no;
  // Mission 7 reads entry 2; missions 4 and 10 return here without an error and keep the
  // configured route.
  if (mission < kFirstRouteMission || mission > kLastRouteMission) return;
  const std::size_t entry = std::size_t(mission - kFirstRouteMission);
  engine::GameObject* route = entry < h->WaypointCircuit.size() ? h->WaypointCircuit[entry].Get()
                                                                 : nullptr;
  // A list that is too short, an empty entry and an object without a WaypointCircuit all end as
  // null here, so one error covers the three cases and circuit is left untouched.
  auto* found = route ? route->GetComponent<packages::WaypointCircuit>() : nullptr;
  if (!found) {
    engine::log::Error("WaypointProgressTracker '" + Object().Path() + "': no route for mission " +
                       std::to_string(mission) + " (entry " + std::to_string(entry) +
                       "); the configured route stays");
    return;
  }
  circuit = found;
}

void WaypointProgressTracker::OnDestroy() {
  if (ownTarget_) GetScene().Destroy(*ownTarget_);
}

// ------------------------------------------------------------------ progress

void WaypointProgressTracker::Reset() {
  progressDistance = 0;
  progressNum = 0;
  speed = 0;
  // From where the car stands now: the first frame's speed is not measured from the origin.
  lastPosition = GetTransform().Position();
  // The smooth style needs no placing here, as its next Update computes the target's pose from
  // progressDistance 0.
  if (progressStyle == ProgressStyle::PointToPoint && target && RouteUsable()) {
    const engine::GameObject& first = *circuit->Waypoints()[0];
    target->GetTransform().SetPosition(first.GetTransform().Position());
    target->GetTransform().SetRotation(first.GetTransform().Rotation());
  }
}

// The route is checked again on each call, so one assigned later is taken up; only the log message
// is limited to once per tracker.
bool WaypointProgressTracker::RouteUsable() {
  if (circuit && circuit->WaypointCount() >= 2) return true;
  if (!warnedRoute_) {
    warnedRoute_ = true;
    engine::log::Error("WaypointProgressTracker '" + Object().Path() + "': " +
                       (circuit ? "route '" + circuit->Object().Name() +
                                      "' has fewer than two waypoints"
                                : std::string("no route")) +
                       "; the target stays where it is");
  }
  return false;
}

void WaypointProgressTracker::Update() {
  if (!target || !RouteUsable()) return;
  const engine::Vec3 position = GetTransform().Position();
  engine::Transform& aim = target->GetTransform();
  const float dt = GetTime().deltaTime;

  if (progressStyle == ProgressStyle::SmoothAlongRoute) {
    // The frame time is also the blend weight: at 0.02 s, a car measured at 10 m/s lifts a speed
    // of 0 to 0.2. A zero frame time would divide by zero, so speed then keeps its value.
    if (dt > 0) speed = engine::Lerp(speed, glm::distance(lastPosition, position) / dt, dt);
    // At a speed of 20 and the default settings, the target lies 5 + 2 = 7 m past the progress
    // point and its heading is read 10 + 4 = 14 m past it.
    targetPoint = circuit->GetRoutePoint(progressDistance + lookAheadForTargetOffset +
                                         lookAheadForTargetFactor * speed);
    speedPoint = circuit->GetRoutePoint(progressDistance + lookAheadForSpeedOffset +
                                        lookAheadForSpeedFactor * speed);
    aim.SetPosition(targetPoint.position);
    aim.SetRotation(engine::LookRotation(speedPoint.direction));
    Advance(0.5f);
  } else {
    // The distance is taken to the target, which stands on the current waypoint. The index wraps,
    // so after 3 of 4 waypoints comes 0. At an empty entry the target stays put, and a car still
    // within the threshold moves the index on in the next frame.
    if (glm::distance(aim.Position(), position) < pointToPointThreshold)
      progressNum = (progressNum + 1) % circuit->WaypointCount();
    const engine::GameObject* waypoint = circuit->Waypoints()[std::size_t(progressNum)].Get();
    if (waypoint) {
      aim.SetPosition(waypoint->GetTransform().Position());
      aim.SetRotation(waypoint->GetTransform().Rotation());
    }
    // This keeps progressDistance current for its readers; the choice of waypoint in this style
    // rests on progressNum alone.
    Advance(1.0f);
  }
  lastPosition = position;
}

// The progress point moves on once the car is past it: by `share` of the way to the car.
void WaypointProgressTracker::Advance(float share) {
  const engine::Vec3 position = GetTransform().Position();
  progressPoint = circuit->GetRoutePoint(progressDistance);
  // The vector runs from the car to the progress point, so a negative dot product with the route
  // direction means that the point lies behind the car. The straight length counts sideways offset
  // too: 3 m behind and 4 m aside gives 5 m, of which a share of 0.5 adds 2.5. Progress is not
  // taken back when the car reverses.
  const engine::Vec3 delta = progressPoint.position - position;
  if (glm::dot(delta, progressPoint.direction) < 0) progressDistance += glm::length(delta) * share;
}

}  // namespace missions
