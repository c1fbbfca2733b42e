// AICarHandler: set-up and reset, the two passes the lane manager calls, the hazard lights and
// the damage stages. The physical car is in ai_car_physics.cpp, leaving and rejoining the lane
// in ai_car_driver.cpp.
#include "traffic/ai_car_handler.h"

#include "engine/audio/audio.h"
#include "engine/core/random.h"
#include "engine/graphics/color.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/traffic_records.h"

namespace traffic {

// Keeps one vehicle's condition and splits its work between a movement pass and a physics pass.
// Setup binds the body, record and lights and saves what a reset needs. Health is the shared
// state: DamageVehicle or the burn in TrafficAIUpdate lowers it, and UpdateVehicleStatus turns the
// new value into smoke, fire and finally the blast, which sets IsDestroyed. From then on
// TrafficAIUpdate only holds the brakes and waits for the wreck to settle, until ResetVehicle
// restores it. Off the lane in the rejoin mode, the movement pass also works out inputs and the
// physics pass updates the wheels.
ENGINE_REGISTER(AICarHandler, c) {
  using H = AICarHandler;
  c.Op("ResetVehicle", &H::ResetVehicle);
  c.Op("SetWheelCollidersActive", &H::SetWheelCollidersActive);
  c.Op("DamageVehicle", &H::DamageVehicle);
  c.Op("UpdateVehicleStatus", &H::UpdateVehicleStatus);
  c.Op("SetHazardsActive", &H::SetHazardsActive);
  c.Op("OnWeaponAttack", &H::OnWeaponAttack);
  c.Op("DetachVehicleFromRails", &H::DetachVehicleFromRails);
  c.Op("RestorePlayerVelocity", &H::RestorePlayerVelocity);
  c.Op("RestoreAIVelocity", &H::RestoreAIVelocity);
  c.Op("DebugBringOffRoad", &H::DebugBringOffRoad);
}

namespace {

// Damage stages by health.
constexpr float kSmokeHealth = 0.75f;
constexpr float kFireHealth = 0.0f;
// Burning from 0 down to -0.5 at 1 / 20 per second leaves about ten seconds between the first
// flames and the blast.
constexpr float kExplosionHealth = -0.5f;
constexpr float kBurnSeconds = 20;  // a burning vehicle loses 1 / 20 health per second
// At health 0.75 this gives 0.25 * 2 = 0.5 particles per second, at health 0 it gives 2.
constexpr float kSmokeRate = 2;     // particles per second per health lost
constexpr float kFireRate = 5;
constexpr float kExplosionThrow = 15;  // largest velocity and spin given by the blast
// A wreck moving slower than this (m/s, and rad/s of spin) for kWreckRestSeconds is at rest.
constexpr float kWreckRestSpeed = 0.5f;
constexpr float kWreckRestSeconds = 1;

const engine::Vec3 kSmokePosition{0.0f, 0.0f, 2.75f};
const engine::Vec3 kSmokeEuler{0.0f, 180.0f, 0.0f};
const engine::Vec3 kFirePosition{0.0f, 1.5f, 2.75f};
const engine::Vec3 kFireEuler{-90.0f, 180.0f, 0.0f};

}  // namespace

const TrafficLaneManager* AICarHandler::Manager() const { return GetScene().Get<TrafficLaneManager>(); }

// ------------------------------------------------------------------------------ set-up, reset

void AICarHandler::Setup(engine::Ref<engine::Rigidbody> NewBody, VehicleTrafficData* NewVehicleData,
                         engine::ObjectRef NewHazardsOffTransform,
                         engine::ObjectRef NewHazardsOnTransform) {
  SelfBody = NewBody;
  SelfVehicleData = NewVehicleData;
  HazardsActiveTransform = NewHazardsOnTransform;
  HazardsDisabledTrasform = NewHazardsOffTransform;
  // Where the unlit light sits is where either light shows.
  if (NewHazardsOffTransform)
    HazardsActivePos = NewHazardsOffTransform->GetTransform().LocalPosition();
  TimeSinceLastImpact = 0;

  // Entry i belongs to wheel i, so a missing wheel still gets a zero entry to keep the two lists
  // in step.
  Config.FrontWheelsInitalRotations.clear();
  for (const auto& wheel : Config.FrontWheels)
    Config.FrontWheelsInitalRotations.push_back(
        wheel ? wheel->GetTransform().LocalEulerAngles() : engine::Vec3Zero());
  Config.RearWheelsInitialRotations.clear();
  for (const auto& wheel : Config.RearWheels)
    Config.RearWheelsInitialRotations.push_back(
        wheel ? wheel->GetTransform().LocalEulerAngles() : engine::Vec3Zero());

  // The configured value is an offset added to the body's present centre, so running this twice on
  // one body would shift it twice.
  if (engine::Rigidbody* body = SelfBody.Get())
    body->SetCenterOfMass(body->CenterOfMass() + Config.CenterOfMass);

  // A renderer has one material slot here.
  if (engine::MeshRenderer* renderer = VehicleBodyRenderer.Get())
    VehicleBodyMaterials = {renderer->material};

  // Comes last because a vehicle set up with low health may explode right here, and the burnt look
  // is applied only when the body's own material has already been saved.
  UpdateVehicleStatus();
}

void AICarHandler::ResetVehicle() {
  // The material goes back while IsDestroyed still tells that it was swapped; clearing the flag
  // first would leave the body looking burnt.
  engine::MeshRenderer* renderer = VehicleBodyRenderer.Get();
  if (IsDestroyed && renderer && !VehicleBodyMaterials.empty())
    renderer->material = VehicleBodyMaterials.front();
  VehicleHealth = 1;
  IsDestroyed = false;
  SetHazardsActive(false);
  // ConstraintsBeforePin holds this wreck's constraints only while it is pinned; at other times it
  // may be stale and must not be written to the body.
  if (WreckPinned)
    if (engine::Rigidbody* body = SelfBody.Get()) body->SetConstraints(ConstraintsBeforePin);
  WreckPinned = false;
  TimeWreckAtRest = 0;
  ClearDriveBackWatch();

  engine::Scene& scene = GetScene();
  if (SmokeParticles) scene.Destroy(SmokeParticles->Object());
  // An empty reference is what makes UpdateVehicleStatus create the effect again the next time
  // health falls far enough.
  SmokeParticles.Reset();
  if (FireParticles) scene.Destroy(FireParticles->Object());
  FireParticles.Reset();
  if (Explosion) scene.Destroy(*Explosion);
  Explosion.Reset();
}

void AICarHandler::SetWheelCollidersActive(bool WantActive) {
  // The cached flag stands for all wheels together, so a wheel switched directly elsewhere is not
  // corrected by a call that asks for the state already cached.
  if (WantActive == CacheIsWheelColliderActive) return;
  CacheIsWheelColliderActive = WantActive;
  for (const auto& wheel : Config.FrontWheels)
    if (wheel) wheel->SetEnabled(WantActive);
  for (const auto& wheel : Config.RearWheels)
    if (wheel) wheel->SetEnabled(WantActive);
}

// ---------------------------------------------------------------------------- the two passes

void AICarHandler::TrafficAIUpdate() {
  // The inputs are written anew on each pass, so nothing set in between can drive a wreck. The
  // early return also stops the impact timer, the blinking and the burn.
  if (IsDestroyed) {
    Inputs.InputAcceleration = 0;
    Inputs.InputBrake = 1;
    Inputs.InputHorizontal = 0;
    Inputs.InputVertical = 0;
    Inputs.InputNitro = 0;
    Inputs.IsHandbrakeActive = true;
    Inputs.WantedRPM = 0;
    Inputs.Speed = 0;
    Inputs.SpeedPercent = 0;
    SettleWreck();
    return;
  }
  const float dt = GetTime().deltaTime;
  TimeSinceLastImpact += dt;
  UpdateHazards();
  // Once health reaches 0 the fire feeds itself: a pass of 0.1 s takes 0.005 more, with no further
  // hits needed. The status call follows each loss so that the effects grow with it and the blast
  // comes on time.
  if (VehicleHealth <= kFireHealth) {
    VehicleHealth -= dt / kBurnSeconds;
    UpdateVehicleStatus();
  }
  const TrafficLaneManager* manager = Manager();
  if (manager && manager->TrafficActionWhenHit == ActionWhenHit::SmartAIDynamicallyRejoin &&
      SelfVehicleData && !SelfVehicleData->IsOnRoad) {
    UpdateAIInputs();
    UpdateVehicle();
    UpdateRaycasts();
  }
}

void AICarHandler::TrafficAIFixedUpdate() {
  const TrafficLaneManager* manager = Manager();
  // With the other actions an off-lane vehicle rolls on whatever its wheels last held.
  if (!manager || manager->TrafficActionWhenHit != ActionWhenHit::SmartAIDynamicallyRejoin) return;
  // Read before the wheels are updated, so both values are the motion the body brought into this
  // step.
  if (engine::Rigidbody* body = SelfBody.Get()) {
    LastVelocity = body->Velocity();
    LastAngularVelocity = body->AngularVelocity();
  }
  UpdateFrontWheels();
  UpdateRearWheels();
}

// For example, 30 becomes 210 and folds to -150, while 0 becomes 180 and folds to -180, because
// the upper end is excluded.
float AICarHandler::FixDegrees(float Input) {
  // Folding and then turning half a circle is the engine's fold of the angle plus 180, done in
  // one step instead of by repeated additions (which never end for an infinite angle).
  return engine::FixDegrees(Input + 180.0f);
}

// ------------------------------------------------------------------------------ hazard lights

void AICarHandler::ShowHazardLight(bool lit) {
  if (HazardsActiveTransform)
    HazardsActiveTransform->GetTransform().SetLocalPosition(lit ? HazardsActivePos
                                                                : HazardsDisabledPos);
  if (HazardsDisabledTrasform)
    HazardsDisabledTrasform->GetTransform().SetLocalPosition(lit ? HazardsDisabledPos
                                                                 : HazardsActivePos);
}

// Shows the light at once instead of waiting for the next blink; UpdateHazards then takes over the
// timing.
void AICarHandler::SetHazardsActive(bool WantActive) {
  IsHazardsActive = WantActive;
  ShowHazardLight(WantActive);
}

void AICarHandler::UpdateHazards() {
  if (IsHazardsActive) {
    if (TimeSinceHazardsChanged >= 1) {
      TimeSinceHazardsChanged = 0;
      HazardsCurrentlyActive = !HazardsCurrentlyActive;
      ShowHazardLight(HazardsCurrentlyActive);
    } else {
      TimeSinceHazardsChanged += GetTime().deltaTime;
    }
  } else if (HazardsCurrentlyActive) {
    // Runs once after the hazards are switched off in a lit phase, so the next activation does not
    // inherit that phase.
    HazardsCurrentlyActive = false;
    ShowHazardLight(false);
  }
}

// ----------------------------------------------------------------------------- damage stages

std::string_view AICarHandler::DamageStage() const {
  // The worst stage is tested first, since a burning vehicle also meets the smoke limit. A wreck
  // is known by its flag, not its health: below -0.5 without an explosion it still counts as
  // burning.
  if (IsDestroyed) return "wreck";
  if (VehicleHealth <= kFireHealth) return "burning";
  if (VehicleHealth <= kSmokeHealth) return "smoking";
  return "intact";
}

void AICarHandler::DamageVehicle(float DamageAmount) {
  VehicleHealth -= DamageAmount;
  UpdateVehicleStatus();
}

engine::GameObject& AICarHandler::CreateEffect(const engine::Template& templ,
                                               engine::Vec3 localPosition, engine::Vec3 localEuler) {
  // Parented to the vehicle, so the effect moves with it and the pose set below is relative to the
  // vehicle.
  engine::GameObject& effect = GetScene().Instantiate(templ, &Object());
  engine::Transform& t = effect.GetTransform();
  t.SetLocalPosition(localPosition);
  t.SetLocalEulerAngles(localEuler);
  t.SetLocalScale(engine::Vec3One());
  return effect;
}

// The stages add up rather than replace each other: one hit of 1.6 on an intact vehicle leaves
// -0.6 and starts smoke, fire and blast in this single call. Safe to repeat at each health change,
// as existing effects are only adjusted, and a wreck is left alone so that it cannot explode
// twice.
void AICarHandler::UpdateVehicleStatus() {
  if (IsDestroyed) return;
  const TrafficLaneManager* manager = Manager();
  if (!manager) return;
  const float health = VehicleHealth;

  if (manager->SmokeParticlesTemplate && health <= kSmokeHealth) {
    if (!SmokeParticles) {
      engine::GameObject& smoke =
          CreateEffect(*manager->SmokeParticlesTemplate, kSmokePosition, kSmokeEuler);
      SmokeParticles = smoke.GetComponentInChildren<engine::ParticleSystem>(true);
    }
    if (engine::ParticleSystem* smoke = SmokeParticles.Get()) {
      smoke->settings.rateOverTime = (1 - health) * kSmokeRate;
      const engine::Color grey = engine::Rgb(0.5f, 0.5f, 0.5f, 1.0f);
      // At health 0.75 the smoke is a quarter of the way from white to grey; from 0 downwards the
      // clamp holds it at full grey.
      smoke->settings.startColor = glm::mix(engine::White(), grey, engine::Clamp01(1 - health));
    }
  }

  if (manager->FireParticlesTemplate && health <= kFireHealth) {
    if (!FireParticles) {
      engine::GameObject& fire =
          CreateEffect(*manager->FireParticlesTemplate, kFirePosition, kFireEuler);
      FireParticles = fire.GetComponentInChildren<engine::ParticleSystem>(true);
    }
    if (engine::AudioSource* burning = BurningAudioSource.Get()) {
      // This runs on every burning pass, so the sound is started only when silent; otherwise it
      // would restart each time.
      if (!burning->IsPlaying()) burning->Play();
      burning->volume = 1 - health;
    }
    if (engine::ParticleSystem* fire = FireParticles.Get())
      fire->settings.rateOverTime = (1 - health) * kFireRate;
  }

  if (manager->ExplosionParticlesTemplate && health <= kExplosionHealth) {
    if (!Explosion)
      Explosion = &CreateEffect(*manager->ExplosionParticlesTemplate, engine::Vec3Zero(),
                                engine::Vec3Zero());
    OnVehicleDestroyed();
  }
}

void AICarHandler::OnVehicleDestroyed() {
  // Set before anything else, so that a status update from here on returns at once.
  IsDestroyed = true;
  // A wreck is out of its lane for good: it lies where it burnt, on its braked wheels, until
  // the far reset puts it back intact.
  if (SelfVehicleData) SelfVehicleData->IsOnRoad = false;
  // The colliders may be off at this moment, and without them the wreck would have no wheels to
  // stand on or brake with.
  SetWheelCollidersActive(true);
  if (engine::Rigidbody* body = SelfBody.Get()) {
    body->SetUseGravity(true);
    body->SetInterpolation(engine::Interpolation::Interpolate);
  }
  Explode();
  engine::MeshRenderer* renderer = VehicleBodyRenderer.Get();
  const TrafficLaneManager* manager = Manager();
  // Swapped only when an own material is saved, because ResetVehicle could not undo it otherwise.
  if (renderer && !VehicleBodyMaterials.empty() && manager)
    renderer->material = manager->BurntMaterial;
}

void AICarHandler::SettleWreck() {
  engine::Rigidbody* body = SelfBody.Get();
  if (WreckPinned || !body || body->IsKinematic()) return;
  const bool still = glm::length(body->Velocity()) < kWreckRestSpeed &&
                     glm::length(body->AngularVelocity()) < kWreckRestSpeed;
  // The time must be unbroken: a wreck still for 0.8 s and then nudged starts again from 0.
  TimeWreckAtRest = still ? TimeWreckAtRest + GetTime().deltaTime : 0.0f;
  if (TimeWreckAtRest < kWreckRestSeconds) return;
  // Saved before everything is frozen, so that ResetVehicle can hand back the vehicle's own
  // constraints.
  ConstraintsBeforePin = body->Constraints();
  body->SetVelocity(engine::Vec3Zero());
  body->SetAngularVelocity(engine::Vec3Zero());
  body->SetConstraints(engine::Freeze::All);
  WreckPinned = true;
}

void AICarHandler::Explode() {
  engine::Rigidbody* body = SelfBody.Get();
  if (!body) return;
  engine::Random& random = GetServices().RandomOrFallback();
  // A vehicle blown up in its lane is still kinematic, so it is released first for the physics to
  // carry it by the velocities below. They replace its former motion, in random directions, at up
  // to 15 m/s and 15 rad/s.
  body->SetKinematic(false);
  body->SetVelocity(random.InsideUnitSphere() * kExplosionThrow);
  body->SetAngularVelocity(random.InsideUnitSphere() * kExplosionThrow);
  body->WakeUp();
}

}  // namespace traffic
