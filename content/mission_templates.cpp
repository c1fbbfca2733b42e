// The ten missions of the city, "Mission 0" ... "Mission 9", with their offer texts. Each is a
// template the controller copies when the player accepts it; the copy finds its place in the
// city from the plan the world was built from, so every seed gets its own fights and routes.
//
//   0-3  clear armed men on foot, each in a different park (kinds 0-3)
//   4    shoot the birds over the park nearest the start (kind 10)
//   5    ram a car until it stops (kind 5)
//   6    escort a car to its drop point (kind 6)
//   7    clear the gunmen blocking a car's road, then escort it (kind 7)
//   8, 9 chase a fleeing car and destroy it with missiles (kinds 8 and 9)
//
// Countdowns are what a player needs to get there from where the offer was taken, at a brisk
// city pace, plus the job itself and a margin: a player who goes straight there wins with
// three stars (more than 20 s left), one who dawdles runs out of time.
#include "content/mission_templates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "content/city/city_plan.h"
#include "content/mission_car.h"
#include "content/mission_routes.h"
#include "content/soldiers.h"
#include "content/template_shelf.h"
#include "content/world.h"
#include "engine/core/log.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"
#include "missions/layers.h"
#include "missions/mission_handler.h"
#include "packages/waypoint_circuit.h"

namespace content {

namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

constexpr int kMissions = 10;
// The offer texts, by mission number; 7 is the long one the offer shows smaller.
constexpr std::array<const char*, kMissions> kOffers = {
    "Armed men have taken over a park. Go in on foot and clear them out!",
    "Gunmen are holding a park across town. Take them all down!",
    "A gang is shooting up a park. Stop them before anyone gets hurt!",
    "Soldiers are camped in a park. Leave your vehicle and clear the camp.",
    "A flock is swarming over the park. Shoot the birds down!",
    "A stolen car is waiting for its crew. Ram it until it breaks down!",
    "A witness needs a safe ride. Escort the car to the drop point!",
    "Gunmen are blocking the road of a convoy car. Clear the way on foot, then escort the car "
    "to safety!",
    "A suspect is fleeing at high speed. Chase the car and destroy it with missiles!",
    "Robbers are getting away in a fast car. Catch it and blow it up!"};

// Travel allowance: straight-line metres from the player to the place, at this pace.
constexpr float kTravelPace = 11;       // metres per second, allowing for turns and traffic
constexpr int kMargin = 25;             // seconds over what a good run needs
constexpr float kGround = city::kGroundY + city::kKerbHeight;  // a park's walking surface
// The mission place's trigger, metres each way: a car pulling up behind the waiting AI car is in.
constexpr float kPlaceHalfSize = 12;
constexpr float kStartOffset = 6;       // metres from the block's kerb into the road

// The parks, nearest the start first; where a city has too few, ordinary blocks stand in.
std::vector<city::Block> PlacesForFights(const city::CityPlan& plan) {
  const Vec2 start(plan.spawn.position.x, plan.spawn.position.z);
  std::vector<city::Block> parks, others;
  for (const city::Block& block : plan.blocks) (block.park ? parks : others).push_back(block);
  auto nearer = [start](const city::Block& a, const city::Block& b) {
    return glm::distance(a.area.Centre(), start) < glm::distance(b.area.Centre(), start);
  };
  std::sort(parks.begin(), parks.end(), nearer);
  std::sort(others.begin(), others.end(), nearer);
  parks.insert(parks.end(), others.begin(), others.end());
  return parks;
}

// Seconds allowed from where the player is now to `place`, plus `job` for the task there.
int CountdownFor(const engine::Scene& scene, Vec3 place, int job) {
  float metres = 600;  // no player to measure from: a mid-town distance
  if (game::canvas_handler* h = scene.Get<game::canvas_handler>())
    if (h->Player) metres = glm::distance(h->Player->GetTransform().Position(), place);
  return static_cast<int>(std::ceil(metres / kTravelPace)) + job + kMargin;
}

missions::MissionHandler& AddHandler(GameObject& root, int kind, int countDown, int total) {
  auto& handler = root.AddComponent<missions::MissionHandler>();
  handler.ThisMissionNo = kind;
  handler.CountDown = countDown;
  handler.TotalEnemy = total;
  return handler;
}

void AddPlaceTrigger(GameObject& root) {
  auto& box = root.AddComponent<engine::BoxCollider>();
  box.SetSize(Vec3(2 * kPlaceHalfSize, 6, 2 * kPlaceHalfSize));
  box.SetCenter(Vec3(0, 3, 0));
  box.SetTrigger(true);
}

// A low wall of sandbags: the cover the gunmen hold, taken away as the fight turns.
GameObject& AddSandbags(GameObject& parent, std::string name, Vec3 localPosition, float yaw,
                        float length) {
  GameObject& wall = parent.GetScene().CreateObject(std::move(name), &parent);
  wall.GetTransform().SetLocalPosition(localPosition);
  wall.GetTransform().SetLocalEulerAngles(Vec3(0, yaw, 0));
  const Vec3 size(length, 1.0f, 0.8f);
  auto& box = wall.AddComponent<engine::BoxCollider>();
  box.SetSize(size);
  box.SetCenter(Vec3(0, size.y * 0.5f, 0));
  // One mesh and material for every wall of that length: drawn together.
  static const auto sand = engine::MakeMaterial(engine::Hex(0x9c8a60), "Sandbags");
  GameObject& model = parent.GetScene().CreateObject("Model", &wall);
  model.GetTransform().SetLocalPosition(Vec3(0, size.y * 0.5f, 0));
  model.AddComponent<engine::MeshRenderer>(
      std::make_shared<const engine::Mesh>(engine::MeshBuilder::Box(size)), sand);
  return wall;
}

// ------------------------------------------------------------------ on foot

struct FightLayout {
  Vec3 centre;   // the park's middle, at its walking height
  Vec3 start;    // where the player leaves the vehicle: the road beside the park
  float facing;  // degrees: from the park towards the start
  Vec2 half;     // the park's half size, kerb to kerb
};

FightLayout LayoutOf(const city::Block& block) {
  const Vec2 c = block.area.Centre();
  const Vec2 half = block.area.Size() * 0.5f;
  // The player comes in from the south side of the block, on the road outside its kerb.
  FightLayout f;
  f.centre = Vec3(c.x, kGround, c.y);
  f.start = Vec3(c.x, city::kGroundY, block.area.min.y - kStartOffset);
  f.facing = 180;
  f.half = half;
  return f;
}

// Soldiers spread over the park: a first line behind the sandbags near the road, the rest deeper.
void AddFight(GameObject& root, const FightLayout& f, int soldiers) {
  engine::Scene& scene = root.GetScene();
  GameObject& holder = scene.CreateObject("StartpointHolder", &root);  // child 0
  GameObject& start = scene.CreateObject("Startpoint", &holder);
  start.GetTransform().SetPosition(f.start);
  GameObject& enemies = scene.CreateObject("Enemies", &root);  // child 1
  const float inX = std::max(4.0f, f.half.x - 8), inZ = std::max(4.0f, f.half.y - 8);
  for (int k = 0; k < soldiers; ++k) {
    // Rows of three across the park, the first row nearest the road.
    const int row = k / 3, column = k % 3;
    const float x = (float(column) - 1) * inX * 0.6f + (row % 2 ? inX * 0.2f : 0);
    const float z = -inZ * 0.55f + float(row) * inZ * 0.5f;
    GameObject& soldier = AddSoldier(enemies, Vec3(x, 0, z), f.facing + (float(column) - 1) * 20);
    soldier.SetName("Soldier " + std::to_string(k));
  }
  // Children 2 and 3: the cover of the first line and of the second, lifted at the 3rd and the
  // 6th kill.
  // Each wall spans its row of soldiers.
  const float cover = std::min(inX * 1.6f + 3, inX * 2);
  AddSandbags(root, "CoverFront", Vec3(0, 0, -inZ * 0.55f - 2.5f), 0, cover);
  AddSandbags(root, "CoverBack", Vec3(0, 0, -inZ * 0.05f - 2.5f), 0, cover);
}

engine::Template FightMission(int number, const city::Block& block, int soldiers) {
  const FightLayout layout = LayoutOf(block);
  return {"Mission " + std::to_string(number), [number, layout, soldiers](GameObject& root) {
            root.GetTransform().SetPosition(layout.centre);
            AddFight(root, layout, soldiers);
            // Each soldier takes three shots; about eight seconds a soldier on foot.
            AddHandler(root, number,
                       CountdownFor(root.GetScene(), layout.start, 15 + 8 * soldiers), soldiers);
          }};
}

// ------------------------------------------------------------------ birds

engine::Template BirdMission(int number, const city::Block& park) {
  const FightLayout layout = LayoutOf(park);
  return {"Mission " + std::to_string(number), [layout](GameObject& root) {
            // The place is the middle of the park, right under the birds' goal: the flock
            // comes within the pistol's reach there as it flies in.
            root.GetTransform().SetPosition(layout.centre);
            root.GetScene().CreateObject("Place", &root);  // child 0: nothing to find there
            AddPlaceTrigger(root);
            constexpr int kBirds = 6;
            // A bird every 5 s, each in the air for 10 s: the sixth comes after 26 s.
            AddHandler(root, 10, CountdownFor(root.GetScene(), layout.centre, 45), kBirds);
          }};
}


// ------------------------------------------------------------------ the AI car missions

constexpr float kEscortPace = 14;  // metres per second an escorted car averages on its route
constexpr int kSoldiersAtBlockers = 3;

// The route of mission `number` (5-9): entry number - 5 of the controller's list.
packages::WaypointCircuit* RouteOf(const game::canvas_handler* h, int number) {
  const std::size_t entry = static_cast<std::size_t>(number - 5);
  if (!h || entry >= h->WaypointCircuit.size() || !h->WaypointCircuit[entry]) return nullptr;
  return h->WaypointCircuit[entry]->GetComponent<packages::WaypointCircuit>();
}

const MissionRouteLayout* LayoutOfRoute(const packages::WaypointCircuit& route) {
  return route.Object().GetComponent<MissionRouteLayout>();
}

// A concrete barrier across the road where the gunmen hold it.
void AddRoadBlock(GameObject& root, std::string name, const RoutePose& at) {
  GameObject& block = AddSandbags(root, std::move(name), Vec3(0), 0, 10);
  block.GetTransform().SetPosition(at.position);
  block.GetTransform().SetEulerAngles(Vec3(0, at.heading + 90, 0));
}

// The routes are those of the controller that holds the template, wherever a copy is built
// (the load check builds copies in a scene of their own).
engine::Template CarMission(int number, engine::Ref<game::canvas_handler> controller) {
  return {"Mission " + std::to_string(number), [number, controller](GameObject& root) {
            packages::WaypointCircuit* route = RouteOf(controller.Get(), number);
            if (!route || route->Length() <= 0) {
              // The handler still runs, so the offer plays out and times out like any other.
              engine::log::Error("content: Mission " + std::to_string(number) +
                                 " has no route to drive; its car stays put");
            }
            const RoutePose start =
                route ? PoseAlongRoute(*route, 0) : RoutePose{Vec3(0, city::kGroundY, 0)};
            root.GetTransform().SetPosition(start.position);
            root.GetTransform().SetRotation(start.rotation);
            const int kind = number;  // missions 5-9 are kinds 5-9
            MissionCarOptions car;
            car.enemy = kind == 8 || kind == 9;
            car.look = number % 3;
            BuildMissionCar(root, car);  // child 0
            GameObject& enemies = root.GetScene().CreateObject("Enemies", &root);  // child 1
            const float length = route ? route->Length() : 0;
            int job = 60, total = 0;
            if (kind == 7 && route) {
              // Children 2 and 3 block the road; three gunmen hold each block.
              const MissionRouteLayout* layout = LayoutOfRoute(*route);
              const std::vector<float> spots =
                  layout ? layout->blockerSpots : std::vector<float>{};
              for (std::size_t b = 0; b < 2; ++b) {
                const float at = b < spots.size() ? spots[b] : length * (0.3f + 0.3f * float(b));
                const RoutePose pose = PoseAlongRoute(*route, at);
                AddRoadBlock(root, b == 0 ? "RoadBlockA" : "RoadBlockB", pose);
                for (int k = 0; k < kSoldiersAtBlockers; ++k) {
                  const RoutePose stand = PoseAlongRoute(*route, at + 6 + 3 * float(k));
                  const Vec3 side = stand.rotation * Vec3(float(k - 1) * 3.5f, 0, 0);
                  GameObject& soldier = AddSoldier(enemies, Vec3(0), 0);
                  soldier.GetTransform().SetPosition(stand.position + side);
                  soldier.GetTransform().SetEulerAngles(Vec3(0, stand.heading + 180, 0));
                  soldier.SetName("Soldier " + std::to_string(total++));
                }
              }
              job = 60 + static_cast<int>(length * 0.9f / kEscortPace);
            } else if (kind == 6) {
              job = 20 + static_cast<int>(length * 0.85f / kEscortPace);
            } else if (kind == 8 || kind == 9) {
              job = 100;  // 21 missile hits on a car that is getting away
            }
            if (route) PlaceMissionTriggers(root, route->Object());
            AddPlaceTrigger(root);
            AddHandler(root, kind, CountdownFor(root.GetScene(), start.position, job), total);
          }};
}

}  // namespace

void AddMissionTemplates(game::canvas_handler& h, GameObject& world, const city::CityPlan& plan) {
  TemplateShelf& shelf = ShelfOn(world);
  const std::vector<city::Block> fights = PlacesForFights(plan);
  h.mission_environment.assign(kMissions, nullptr);
  h.Mission_description_string.assign(kOffers.begin(), kOffers.end());
  if (fights.size() < 5) {
    engine::log::Error("content: the city has too few blocks for the on-foot missions");
    return;
  }
  // The nearest park keeps the birds (their goal is above it); the fights take the next four.
  h.mission_environment[4] = shelf.Add(BirdMission(4, fights[0]));
  const int soldiers[4] = {6, 7, 8, 6};
  for (int m = 0; m < 4; ++m)
    h.mission_environment[m] = shelf.Add(FightMission(m, fights[std::size_t(m) + 1], soldiers[m]));
  // The car missions drive the controller's routes, entry k for mission k + 5.
  AddMissionRoutes(h, world, plan);
  for (int m = 5; m < kMissions; ++m)
    h.mission_environment[m] = shelf.Add(CarMission(m, engine::Ref<game::canvas_handler>(&h)));
}

}  // namespace content
