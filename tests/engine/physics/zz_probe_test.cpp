/*
 * Runs physics scenes through fixed scripts and prints what it measures; nothing is asserted, so
 * the output has to be read by a person. One test takes a car through settling, driving, steering,
 * braking and full throttle, the next drops a cube until its first contact, and the last casts
 * spheres from overlapping starts. Within the car test each phase begins from the state the
 * previous one left, so moving a phase changes the numbers after it.
 */
#include <cstdio>
#include "engine/physics/wheel_collider.h"
#include "engine/scene/game_object.h"
#include "physics_scene.h"
namespace engine::testing {
namespace {
using Probe = PhysicsScene;
TEST_F(Probe, Car) {
  Ground("Road", 2000);
  GameObject* car = &scene.CreateObject("Car");
  car->GetTransform().SetPosition(Vec3(0, 1.0f, 0));
  Rigidbody* body = &Body(*car, 1200);
  car->AddComponent<BoxCollider>().SetSize(Vec3(1.8f, 0.6f, 4.2f));
  const Vec3 mounts[4] = {{-0.8f, -0.3f, 1.4f}, {0.8f, -0.3f, 1.4f}, {-0.8f, -0.3f, -1.4f}, {0.8f, -0.3f, -1.4f}};
  WheelCollider* w[4];
  for (int i = 0; i < 4; ++i) { GameObject& o = scene.CreateObject("W", car); o.GetTransform().SetLocalPosition(mounts[i]); w[i] = &o.AddComponent<WheelCollider>(); w[i]->radius = 0.35f; }
  // The two rpm figures are wheel 0 (front left) and wheel 2 (rear left), which sets an undriven
  // wheel against a driven one in the drive phase.
  auto P = [&](const char* tag) { Vec3 p = car->GetTransform().Position(); Vec3 e = car->GetTransform().EulerAngles();
    printf("%s pos %.3f %.3f %.3f eul %.2f %.2f %.2f v %.3f rpm %.1f %.1f sleep %d slipF %.3f slipS %.3f\n", tag, p.x,p.y,p.z,e.x,e.y,e.z, glm::length(body->Velocity()), w[0]->Rpm(), w[2]->Rpm(), body->IsSleeping(), 0.f, 0.f); };
  for (int s = 0; s < 3; ++s) { Seconds(1); P("settle"); }
  for (int i = 2; i < 4; ++i) w[i]->motorTorque = 400;
  for (int s = 0; s < 4; ++s) { Seconds(1); P("drive"); }
  for (int i = 0; i < 2; ++i) w[i]->steerAngle = 25;
  for (int s = 0; s < 4; ++s) { Seconds(1); WheelHit h; w[0]->GetGroundHit(&h); P("steer"); printf("  front slipS %.3f force %.0f  rear slipF %.3f\n", h.sidewaysSlip, h.force, (w[2]->GetGroundHit(&h), h.forwardSlip)); }
  for (int i = 0; i < 4; ++i) { w[i]->motorTorque = 0; w[i]->steerAngle = 0; w[i]->brakeTorque = 2000; }
  for (int s = 0; s < 3; ++s) { Seconds(0.5); P("brake"); }
  // Prints after every step, because a quick rocking after the stop would be lost in half-second
  // samples.
  for (int s = 0; s < 12; ++s) { Steps(1); Vec3 v = body->Velocity(), a = body->AngularVelocity(); printf("v %.4f %.4f %.4f  w %.4f %.4f %.4f\n", v.x,v.y,v.z,a.x,a.y,a.z); }
  Seconds(3); P("later");
  // The brakes come off first; left at 2000 they would work against the 1500 of motor torque.
  for (int i = 0; i < 4; ++i) { w[i]->brakeTorque = 0; w[i]->motorTorque = 1500; }
  for (int s = 0; s < 5; ++s) { Seconds(1); P("floor it"); }
}
TEST_F(Probe, Drop) {
  Ground();
  GameObject& cube = Box("Cube", Vec3(0, 1.5f, 0), Vec3One());
  Body(cube, 2);
  std::vector<std::string> j;
  auto& log = cube.AddComponent<ContactJournal>(&j, "Cube");
  // Stops at the first step with a collision, so the printed impulse and speed belong to the
  // landing.
  for (int i = 0; i < 60; ++i) { Steps(1); if (log.collisions) { printf("step %d imp %.3f rel %.3f\n", i, log.last.impulse.y, log.last.relativeVelocity.y); break; } }
}
}
}
namespace engine::testing { namespace {
TEST_F(Probe, SphereInside) {
  Ground();
  Box("Crate", Vec3(5, 1, 0), Vec3(2, 2, 2));
  RaycastHit hit;
  bool f = world.SphereCast(Vec3(5, 1, 0), 0.25f, Vec3Down(), 50, &hit);
  printf("inside crate: %d %s %.3f\n", f, f ? hit.object->Name().c_str() : "-", hit.distance);
  // A 0.25 m sphere centred 0.1 m up reaches 0.15 m below y = 0.
  f = world.SphereCast(Vec3(0, 0.1f, 0), 0.25f, Vec3Down(), 50, &hit);
  printf("overlapping ground: %d %s %.3f\n", f, f ? hit.object->Name().c_str() : "-", hit.distance);
  f = world.SphereCast(Vec3(0, 0.1f, 0), 0.25f, Vec3Right(), 50, &hit);
  printf("overlapping ground sideways: %d %s %.3f\n", f, f ? hit.object->Name().c_str() : "-", hit.distance);
}
}}
