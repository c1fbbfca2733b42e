// The traffic templates: every vehicle copies into a complete traffic car (VehicleRefData finds
// its parts, everything on the traffic layer, the handler bound to its wheels, body and lights),
// the effect templates make their particles, and a copy knocked off its lane drives and burns.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/traffic_vehicles.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/scene.h"
#include "traffic/ai_car_handler.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/traffic_records.h"
#include "traffic/vehicle_ref_data.h"

namespace content {
namespace {

using engine::GameObject;
using engine::Vec3;

// `world` is declared before `scene`, so it is constructed first and destroyed last; the scene
// holds its address.
class TrafficVehiclesTest : public ::testing::Test {
 protected:
  TrafficVehiclesTest() : scene(engine::Services{.physics = &world}) {
    engine::log::SetStderrEnabled(false);
    engine::AttachPhysics(scene, world);
    scene.BeginLoad();
    GameObject& m = scene.CreateObject("TrafficLaneManager");
    manager = &m.AddComponent<traffic::TrafficLaneManager>();
    shelf = &AddTrafficVehicles(*manager, m);
    scene.EndLoad();
  }
  ~TrafficVehiclesTest() override { engine::log::SetStderrEnabled(true); }

  // A copy as the spawn makes one: VehicleRefData's parts go into a record and Setup.
  traffic::AICarHandler& Spawn(const engine::Template& t, Vec3 at) {
    // There is one `record` for the whole fixture, and each call overwrites it and hands its
    // address to the new handler. Only the latest car can be driven, so a test has to put the
    // previous one away before spawning again.
    GameObject& copy = scene.Instantiate(t, at, engine::QuatIdentity());
    auto* refs = copy.GetComponent<traffic::VehicleRefData>();
    record.VehicleObj = &copy;
    record.VehicleBody = refs->Body;
    record.Wheels = refs->Wheels;
    record.HornAudio = refs->HornAudio;
    record.CarHandler = refs->CarHandlerScript;
    // Mass is scaled to the average player mass, with 6000 leaving it unchanged: a body of 1500
    // becomes 3000 at an average of 12000. It is done before Setup(), so the handler receives the
    // body at its final mass.
    refs->Body->SetMass(refs->Body->Mass() * manager->AveragePlayerMass / 6000);
    refs->CarHandlerScript->Setup(refs->Body, &record, refs->HazardLightsOff, refs->HazardLightsOn);
    return *refs->CarHandlerScript;
  }
  void Steps(int n) {
    // A frame exactly one fixed step long, so `n` counts physics steps as well as frames.
    for (int i = 0; i < n; ++i) scene.RunFrame(engine::Time::kFixedStep);
  }

  engine::PhysicsWorld world;
  engine::Scene scene;
  traffic::TrafficLaneManager* manager = nullptr;
  TrafficTemplates* shelf = nullptr;
  traffic::VehicleTrafficData record;
};

// Checks the object itself and then all its descendants, so a single part left on another layer is
// reported with its path.
void ExpectOnTrafficLayer(const GameObject& o) {
  EXPECT_EQ(o.Layer(), kTrafficLayer) << o.Path();
  for (const auto& child : o.Children()) ExpectOnTrafficLayer(*child);
}

TEST_F(TrafficVehiclesTest, TheManagerGetsEveryEffectAndTheBurntMaterial) {
  EXPECT_GE(shelf->vehicles.size(), 6u);
  // Compares addresses: the manager has to hold the shelf's own templates, not equal copies.
  EXPECT_EQ(manager->HitParticle, shelf->sparks.get());
  EXPECT_EQ(manager->SmokeParticlesTemplate, shelf->smoke.get());
  EXPECT_EQ(manager->FireParticlesTemplate, shelf->fire.get());
  EXPECT_EQ(manager->ExplosionParticlesTemplate, shelf->explosion.get());
  ASSERT_TRUE(manager->BurntMaterial);
  EXPECT_LT(manager->BurntMaterial->color.r, 0.3f) << "a burnt body is dark";
  EXPECT_EQ(engine::LayerNames::LayerToName(kTrafficLayer), "AIcar");
}

TEST_F(TrafficVehiclesTest, EveryEffectTemplateMakesAParticleSystem) {
  for (const engine::Template* t : {shelf->sparks.get(), shelf->smoke.get(), shelf->fire.get(),
                                    shelf->explosion.get()}) {
    GameObject& copy = scene.Instantiate(*t);
    // The particle system has to sit on the copy's root, because GetComponent is asked of that
    // object alone.
    EXPECT_TRUE(copy.GetComponent<engine::ParticleSystem>()) << t->name;
  }
}

TEST_F(TrafficVehiclesTest, EveryVehicleIsACompleteTrafficCar) {
  // A set drops repeats, so two vehicles with one name would leave it smaller than the shelf.
  std::set<std::string> names;
  for (const auto& t : shelf->vehicles) {
    SCOPED_TRACE(t->name);
    names.insert(t->name);
    GameObject& car = scene.Instantiate(*t);
    ExpectOnTrafficLayer(car);
    auto* refs = car.GetComponent<traffic::VehicleRefData>();
    ASSERT_TRUE(refs);
    ASSERT_TRUE(refs->CarHandlerScript);
    ASSERT_TRUE(refs->Body);
    ASSERT_TRUE(refs->HornAudio);
    EXPECT_TRUE(refs->HornAudio->clip);
    ASSERT_TRUE(refs->ColliderObj);
    EXPECT_TRUE(refs->ColliderObj->GetComponent<engine::BoxCollider>()) << "child 0 is the body's collider";
    EXPECT_TRUE(refs->Body->IsKinematic()) << "the manager moves it in its lane";

    ASSERT_TRUE(refs->HazardLightsOff && refs->HazardLightsOn);
    EXPECT_TRUE(refs->HazardLightsOff->GetComponent<engine::MeshRenderer>());
    EXPECT_TRUE(refs->HazardLightsOn->GetComponent<engine::MeshRenderer>());
    // The lit lamps are hidden by being placed far below the ground, so their renderer has to
    // exist from the start.
    EXPECT_LT(refs->HazardLightsOn->GetTransform().LocalPosition().y, -1000) << "starts hidden";

    const traffic::AICarHandler& h = *refs->CarHandlerScript;
    // These sizes are asserted because the wheel loop below indexes all four lists.
    ASSERT_EQ(h.Config.FrontWheels.size(), 2u);
    ASSERT_EQ(h.Config.RearWheels.size(), 2u);
    ASSERT_EQ(h.Config.WheelTransforms.size(), 4u);
    ASSERT_EQ(refs->Wheels.size(), 4u);
    EXPECT_GT(h.Config.ForwardStiffness, 0) << "the tyres grip";
    EXPECT_GT(h.Config.SidewaysStiffness, 0);
    // Each drawn wheel sits where its collider holds it at rest, front ones first, left first.
    for (std::size_t i = 0; i < 4; ++i) {
      // Turns the index over four drawn wheels into one for two axle lists: 0 and 1 are front left
      // and right, 2 and 3 are rear 0 and 1.
      const auto& collider = i < 2 ? h.Config.FrontWheels[i] : h.Config.RearWheels[i - 2];
      ASSERT_TRUE(collider);
      ASSERT_TRUE(h.Config.WheelTransforms[i]);
      EXPECT_EQ(h.Config.WheelTransforms[i], refs->Wheels[i]);
      const Vec3 mount = collider->GetTransform().LocalPosition();
      const Vec3 wheel = h.Config.WheelTransforms[i]->GetTransform().LocalPosition();
      EXPECT_FLOAT_EQ(mount.x, wheel.x);
      EXPECT_FLOAT_EQ(mount.z, wheel.z);
      // With the hub one radius above the car's origin, the bottom of the tyre is at height 0.
      EXPECT_NEAR(wheel.y, collider->radius, 1e-5f) << "the tyre touches the ground";
      // Forward is +z and right is +x in the car's own space, which makes even indices the left
      // wheels.
      EXPECT_EQ(wheel.z > 0, i < 2);
      EXPECT_EQ(wheel.x < 0, i % 2 == 0);
    }
    ASSERT_TRUE(h.VehicleBodyRenderer);
    EXPECT_TRUE(h.VehicleBodyRenderer->mesh);
    EXPECT_TRUE(h.VehicleBodyRenderer->material);
    ASSERT_TRUE(h.BurningAudioSource);
    EXPECT_TRUE(h.BurningAudioSource->loop);
    // Fire and horn need separate sources, as the fire sound loops and would otherwise share the
    // horn's settings.
    EXPECT_NE(h.BurningAudioSource.Get(), refs->HornAudio.Get());
  }
  EXPECT_EQ(names.size(), shelf->vehicles.size()) << "names tell the kinds apart";
}

TEST_F(TrafficVehiclesTest, EachKindHasItsOwnLook) {
  std::set<const engine::Mesh*> bodies;
  for (const auto& t : shelf->vehicles) {
    GameObject& car = scene.Instantiate(*t);
    // Meshes are compared by address, so two kinds sharing one body would leave the set smaller
    // than the shelf.
    bodies.insert(car.GetComponent<traffic::AICarHandler>()->VehicleBodyRenderer->mesh.get());
  }
  EXPECT_EQ(bodies.size(), shelf->vehicles.size());
  // Copies of one kind share their body mesh, so they are drawn together.
  GameObject& again = scene.Instantiate(*shelf->vehicles[0]);
  EXPECT_EQ(bodies.count(again.GetComponent<traffic::AICarHandler>()->VehicleBodyRenderer->mesh.get()),
            1u);
}

TEST_F(TrafficVehiclesTest, EveryKindKnockedOffItsLaneDrivesOnAFloorAndBurnsDark) {
  // Has to be set before the hit below, which is when a car leaves its lane.
  manager->TrafficActionWhenHit = traffic::ActionWhenHit::SmartAIDynamicallyRejoin;
  GameObject& floor = scene.CreateObject("Floor");
  // The box is 1 high and centred at -0.5, so its top is at height 0, where the cars are spawned.
  floor.GetTransform().SetPosition(Vec3(0, -0.5f, 0));
  floor.AddComponent<engine::BoxCollider>().SetSize({4000, 1, 4000});
  float x = 0;
  for (const auto& t : shelf->vehicles) {
    SCOPED_TRACE(t->name);
    traffic::AICarHandler& h = Spawn(*t, Vec3(x, 0, 0));
    // Cars stand 20 m apart along x and drive along z, so each has its own strip of floor.
    x += 20;
    // The wheels begin switched off and nothing below switches them on directly, so pulling away
    // also shows that the handler does so after the hit.
    h.SetWheelCollidersActive(false);
    h.OnWeaponAttack(0);
    ASSERT_FALSE(record.IsOnRoad);
    h.StopAllRoutines();  // the throttle is set by hand here: no drive back takes it over
    h.Inputs.InputAcceleration = 1;
    // The handler's two update methods are called by hand after each step, in the place of a
    // caller that would run them for every car.
    for (int i = 0; i < 150; ++i) {
      Steps(1);
      h.TrafficAIFixedUpdate();  // after the step here; the order within a frame is no matter
      h.TrafficAIUpdate();
    }
    const engine::Transform& tr = h.GetTransform();
    EXPECT_GT(tr.Position().z, 5) << "pulled away";
    // Up to 10 degrees of tilt is allowed, enough for the car to lean but not to lie on its side.
    EXPECT_LT(engine::Angle(tr.Up(), Vec3(0, 1, 0)), 10) << "on its wheels";
    // This much damage in one go has to destroy the car and swap its body to the burnt material.
    h.DamageVehicle(1.6f);
    EXPECT_TRUE(h.IsDestroyed);
    EXPECT_EQ(h.VehicleBodyRenderer->material, manager->BurntMaterial);
    // A reset has to give the body another material again, or a reused car would start out burnt.
    h.ResetVehicle();
    EXPECT_NE(h.VehicleBodyRenderer->material, manager->BurntMaterial);
    // Puts this car away before the next Spawn() fills the record its handler still points to.
    record.VehicleObj->SetActive(false);
  }
}

}  // namespace
}  // namespace content
