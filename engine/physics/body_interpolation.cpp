// Drawn poses between physics steps. Steps come at 50 Hz while frames come at the display's
// rate, so a body that only moved at steps would stand still on some frames and jump on others.
// A body that interpolates shows, from the end of a frame's steps until the next frame's, the
// pose a fraction of a step on from the start of the last step towards its end (drawn up to
// one step behind); one that extrapolates shows its last pose carried on by its velocity.
// Before the next frame's steps its transform goes back to the simulated pose, so FixedUpdate,
// the wheels and the contacts always work on the exact one.
//
// The world writes the drawn pose and remembers it as the transform's pose (lastPosition), so
// the step does not take it for a teleport; a transform set to anything else by game code is a
// teleport as ever, and the drawing then starts again from there.
#include <LinearMath/btTransformUtil.h>

#include <algorithm>

#include "engine/physics/rigidbody.h"
#include "engine/physics/world_core.h"
#include "engine/scene/game_object.h"

namespace engine::physics_detail {

namespace {

bool Drawn(const Rigidbody& body) { return body.GetInterpolation() != Interpolation::None; }

bool InWorld(const BodyState& state) { return state.rb && state.rb->isInWorld(); }

// Writes a pose to the body's transform and remembers what it reads back.
void Place(BodyState& state, Vec3 position, Quat rotation) {
  Transform& t = state.body->GetTransform();
  if (t.Position() != position) t.SetPosition(position);
  if (t.Rotation() != rotation) t.SetRotation(rotation);
  state.lastPosition = t.Position();
  state.lastRotation = t.Rotation();
}

}  // namespace

void WorldCore::SimulatedPose(const BodyState& state, Vec3* position, Quat* rotation) const {
  const btTransform& pose = state.rb->getWorldTransform();
  *rotation = glm::normalize(ToQuat(pose.getRotation()));
  *position = ToVec3(pose.getOrigin()) - *rotation * state.com;
}

void WorldCore::MarkStepStarts() {
  for (auto& state : bodies) {
    if (!InWorld(*state) || !Drawn(*state->body)) continue;
    SimulatedPose(*state, &state->stepStartPosition, &state->stepStartRotation);
    state->posed = true;
  }
}

void WorldCore::ShowSimulatedPose(BodyState& state) {
  state.showsDrawn = false;
  // Set by game code since it was drawn: left for the next step to take as a teleport.
  if (TransformMoved(state)) return;
  Vec3 position;
  Quat rotation;
  SimulatedPose(state, &position, &rotation);
  Place(state, position, rotation);
}

void WorldCore::ShowSimulatedPoses() {
  drawFraction = 1;
  for (auto& state : bodies)
    if (state->showsDrawn && state->rb) ShowSimulatedPose(*state);
}

void WorldCore::ShowDrawnPoses(float fraction) {
  drawFraction = std::clamp(fraction, 0.0f, 1.0f);
  for (auto& state : bodies) {
    if (!InWorld(*state)) continue;
    const Rigidbody& body = *state->body;
    if (!Drawn(body)) {
      if (state->showsDrawn) ShowSimulatedPose(*state);  // interpolation was turned off
      continue;
    }
    if (!state->posed || TransformMoved(*state)) continue;  // a teleport waiting for the step
    Vec3 position;
    Quat rotation;
    if (body.GetInterpolation() == Interpolation::Interpolate) {
      SimulatedPose(*state, &position, &rotation);
      position = state->stepStartPosition + (position - state->stepStartPosition) * drawFraction;
      // (A body at rest keeps its rotation bit for bit: nothing below it to redraw.)
      if (rotation != state->stepStartRotation)
        rotation = Slerp(state->stepStartRotation, rotation, drawFraction);
    } else {
      const btRigidBody& rb = *state->rb;
      btTransform ahead;
      btTransformUtil::integrateTransform(rb.getWorldTransform(), rb.getLinearVelocity(),
                                          rb.getAngularVelocity(), drawFraction * lastDt, ahead);
      rotation = glm::normalize(ToQuat(ahead.getRotation()));
      position = ToVec3(ahead.getOrigin()) - rotation * state->com;
    }
    Place(*state, position, rotation);
    state->showsDrawn = true;
  }
}

}  // namespace engine::physics_detail
