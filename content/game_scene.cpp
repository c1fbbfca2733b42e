// The game's one scene. Objects are named after the controller fields they fill (the object of
// MainMenuPanel is "MainMenuPanel") and buttons after the operation they call, so tests and the
// automation channel find them by name. Child order matters where the controller addresses
// children by index: HealthBar child 3, InstructionTextObj child 0, MiniMap children 0 and 1,
// fuelEndPanel child 1.
#include "content/game_scene.h"

#include <array>
#include <limits>
#include <string>

#include "ads/admob_manager.h"
#include "ads/ias_handler.h"
#include "ads/ias_manager.h"
#include "content/animals.h"
#include "content/city/city_plan.h"
#include "content/shortcut_key.h"
#include "content/controls_menu.h"
#include "content/hud_cues.h"
#include "content/loading_progress.h"
#include "content/mission_templates.h"
#include "content/on_foot_controls.h"
#include "content/radio_subtitles.h"
#include "content/scene_contracts.h"
#include "content/sounds.h"
#include "content/ui_builder.h"
#include "content/vehicle_pictures.h"
#include "content/world.h"
#include "content/vehicle_templates.h"
#include "engine/audio/audio.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"
#include "missions/layers.h"
#include "missions/mission_map_marker.h"
#include "packages/car_controller.h"
#include "packages/minimap.h"
#include "packages/vehicle_camera.h"

namespace content {

using engine::ObjectRef;
using engine::Ref;
using engine::ui::PanelKind;
using game::canvas_handler;
namespace pal = palette;

namespace {

// The vehicle's index is its identity throughout: its name, its sprite, its garage card, its lock
// and the argument of Play all use it. The garage grid is laid out for two rows of six, so a
// larger count needs a new layout as well.
constexpr int kVehicles = 12;
constexpr std::array<const char*, kVehicles> kVehicleNames = {
    "Hatchback", "City Taxi", "Pickup", "Street Bike", "Muscle", "Patrol",
    "Delivery Van", "Dirt Bike", "Coupe", "Off-Roader", "Racer", "Chopper"};

// The car's touch pedals: the car is spawned after the HUD is built, so each press finds the
// player car's controller then.
class CarPedals : public engine::Component {
  ENGINE_COMPONENT(CarPedals)
 public:
  // Set by BuildHud. The pedals keep the controller and not a car, because the car does not exist
  // yet when they are built.
  Ref<canvas_handler> handler;

  // This and the three operations below pass the amount straight to the car's controller and do
  // nothing while there is no player car. The touch buttons send 1 on press and 0 on release.
  void Throttle(float amount) {
    if (auto* car = Car()) car->SetThrottle(amount);
  }
  void Brake(float amount) {
    if (auto* car = Car()) car->SetBrake(amount);
  }
  // Negative steers left and positive right: the "<" button sends -1, the ">" button 1, and
  // letting go sends 0.
  void Steer(float amount) {
    if (auto* car = Car()) car->SetSteer(amount);
  }
  void Handbrake(bool held) {
    if (auto* car = Car()) car->SetHandbrake(held);
  }

 private:
  // Looked up afresh on each call, so a change of PlayerCar takes effect with the next press. The
  // result is null when the handler, the car or its controller component is missing, which is why
  // the callers test it.
  packages::CarController* Car() const {
    return handler && handler->PlayerCar
               ? handler->PlayerCar->GetComponent<packages::CarController>()
               : nullptr;
  }
};

// The buttons reach these methods by the strings given here. BuildHud passes the same strings to
// HoldButton, so a rename has to be made in both places.
ENGINE_REGISTER(CarPedals, c) {
  c.Op("Throttle", &CarPedals::Throttle);
  c.Op("Brake", &CarPedals::Brake);
  c.Op("Steer", &CarPedals::Steer);
  c.Op("Handbrake", &CarPedals::Handbrake);
}

// R and O wrap a freshly built component or object in the reference type that the controller's
// fields hold. T is deduced from the argument, so the result of ui.Label or ui.Fill can go
// straight into its field.
template <class T>
Ref<T> R(T& t) {
  return Ref<T>(&t);
}
ObjectRef O(GameObject& o) { return ObjectRef(&o); }
// A button only a touch screen needs: keys, the mouse and pads do what it does.
engine::ui::Button& TouchOnly(engine::ui::Button& button) {
  // Marks the button's own object and hands the same button back, so the call can be wrapped
  // around ui.Button or ui.HoldButton in one expression.
  button.Object().AddComponent<engine::ui::TouchOnly>();
  return button;
}

void BuildMainMenu(UiBuilder& ui, GameObject& root, canvas_handler& h) {
  GameObject& menu = ui.Panel(root, "MainMenuPanel", PanelKind::Screen, pal::kBackdrop, true);
  // The pointer is used without a test: this relies on ui.Panel having put an Image on the panel
  // it returns.
  menu.GetComponent<engine::ui::Image>()->sprite = "skyline";
  h.MainMenuPanel = O(menu);
  ui.Label(menu, "Title", "CITY DRIVE", 88, At({0.5f, 1}, {0, -140}, {1000, 120}), pal::kAccent)
      .bold = true;
  ui.Label(menu, "Subtitle", "Open-world city driving", 28, At({0.5f, 1}, {0, -225}, {900, 40}),
           pal::kDim);
  // Left empty here; the controller reaches the label through its field. The same goes for the
  // other labels built with an empty text and stored in h.
  h.TotalCash = R(ui.Label(menu, "TotalCash", "", 30, At({1, 1}, {-190, -50}, {320, 50}),
                           pal::kAccent, engine::ui::TextAlign::Right));
  ui.Button(menu, "GoToGarage", Centered({0, 10}, {360, 90}), "PLAY", pal::kGo, h, "GoToGarage");
  ui.Button(menu, "RateUs", Centered({-190, -110}, {220, 64}), "RATE US", pal::kNeutral, h,
            "RateUs");
  ui.Button(menu, "MoreGames", Centered({40, -110}, {220, 64}), "MORE GAMES", pal::kNeutral, h,
            "MoreGames");
  ui.Button(menu, "Quit", Centered({250, -110}, {180, 64}), "QUIT", pal::kStop, h, "Quit");
}

// Builds the twelve vehicle cards and, above them, the panel that offers a locked vehicle for
// watched videos. One loop fills the grid, Locks and PlayerPngs together, so index i means the
// same vehicle in all three.
void BuildGarage(UiBuilder& ui, GameObject& root, canvas_handler& h) {
  GameObject& garage =
      ui.Panel(root, "VehicleSelectionPanel", PanelKind::Screen, pal::kBackdrop);
  h.VehicleSelectionPanel = O(garage);
  ui.Label(garage, "Title", "GARAGE", 52, At({0.5f, 1}, {0, -92}, {600, 64}), pal::kAccent).bold =
      true;
  ui.Button(garage, "Home", At({0, 1}, {90, -60}, {140, 60}), "BACK", pal::kNeutral, h, "Home");
  GameObject& grid = ui.Node(garage, "Vehicles", Centered({0, -30}, {1140, 520}));
  for (int i = 0; i < kVehicles; ++i) {
    // Six columns 190 apart, centred on the grid: i = 0 gives -475, i = 5 gives 475, and i = 6
    // starts again at -475 in the lower row. Cards 170 wide leave gaps of 20 between columns; rows
    // 260 apart with cards 230 high leave 30.
    const float x = -475.0f + float(i % 6) * 190.0f;
    const float y = i < 6 ? 130.0f : -130.0f;
    // The index travels with the button as the argument of Play, so the twelve cards share one
    // operation.
    auto& play = ui.Button(grid, "Play " + std::to_string(i), Centered({x, y}, {170, 230}), "",
                           pal::kCard, h, "Play", {engine::Value(double(i))});
    GameObject& card = play.Object();
    ui.Box(card, "Picture", Centered({0, 25}, {150, 110}), pal::kNeutral,
           VehicleSpriteName(i));
    ui.Label(card, "Name", kVehicleNames[i], 22, Centered({0, -60}, {160, 34}));
    // Stretched over the whole card and added after the picture and the name, so it is drawn over
    // both and shades them while it is active.
    GameObject& lock = ui.Box(card, "Lock " + std::to_string(i), Stretch(), pal::kShade, "lock")
                           .Object();
    ui.Label(lock, "Label", "LOCKED", 22, Centered({0, -92}, {160, 30}), pal::kAccent);
    // Both lists are filled in loop order. Skipping a vehicle or sorting one list would shift the
    // indices against the argument of Play.
    h.Locks.push_back(O(lock));
    h.PlayerPngs.push_back(VehicleSpriteName(i));
  }

  // The lock panel sits on top of the garage.
  GameObject& lockPanel = ui.Panel(garage, "AdPanel", PanelKind::Overlay, pal::kShade);
  h.AdPanel = O(lockPanel);
  GameObject& card = ui.Box(lockPanel, "Card", Centered({0, 0}, {620, 440}), pal::kCard).Object();
  h.PlayerImg = R(ui.Box(card, "PlayerImg", Centered({0, 100}, {260, 150}), pal::kNeutral));
  h.VideosToWatch = R(ui.Label(card, "VideosToWatch", "", 26, Centered({0, -10}, {580, 40})));
  // The dark bar has the same rectangle as the fill and must be added before it, because later
  // children are drawn on top. The fill starts at 0, so at first only this bar shows.
  ui.Box(card, "VideosBack", Centered({0, -60}, {420, 26}), pal::kNeutral);
  h.VideosFillImg = R(ui.Fill(card, "VideosFillImg", Centered({0, -60}, {420, 26}), pal::kAccent, 0));
  h.VideosWatched = R(ui.Label(card, "VideosWatched", "", 24, Centered({0, -100}, {420, 34}),
                               pal::kDim));
  ui.Button(card, "WatchVideoAdForFreeCar", Centered({-110, -170}, {240, 64}), "WATCH VIDEO",
            pal::kGo, h, "WatchVideoAdForFreeCar");
  ui.Button(card, "AdPanelClose", Centered({140, -170}, {180, 64}), "CLOSE", pal::kStop, h,
            "AdPanelClose");
}

void BuildLoading(UiBuilder& ui, GameObject& root, canvas_handler& h) {
  // The shared backdrop colour with its alpha forced to 1, so that nothing behind the loading
  // screen shows through.
  const Color opaqueBackdrop{pal::kBackdrop.r, pal::kBackdrop.g, pal::kBackdrop.b, 1};
  GameObject& loading = ui.Panel(root, "LoadingPanel", PanelKind::Screen, opaqueBackdrop);
  loading.GetComponent<engine::ui::Image>()->sprite = "skyline";
  h.LoadingPanel = O(loading);
  ui.Label(loading, "Label", "LOADING...", 44, Centered({0, 40}, {600, 60}), pal::kAccent).bold =
      true;
  ui.Box(loading, "ProgressBack", Centered({0, -30}, {520, 18}), pal::kNeutral);
  auto& progress = ui.Fill(loading, "Progress", Centered({0, -30}, {520, 18}), pal::kAccent, 0);
  // The component sits on the panel and is handed the bar it works on; the canvas controller gets
  // no reference to this bar.
  loading.AddComponent<LoadingProgress>().bar = Ref<engine::ui::FillImage>(&progress);
}

// Builds what is on the screen during play: the stats, the health bar, the minimap, the mission
// readouts and one group of controls each for walking, car and motorbike. The health bar, mission
// layer, mission readouts, missile buttons and both vehicle groups start inactive, while the
// on-foot group is left active. Several parts are addressed by child index, so there the order of
// the calls is part of the contract.
void BuildHud(UiBuilder& ui, GameObject& root, canvas_handler& h) {
  GameObject& hud = ui.Panel(root, "GamePlay", PanelKind::Screen, {0, 0, 0, 0});
  h.GamePlay = O(hud);

  // Stats: cash, speed, fuel, mileage (top left).
  GameObject& stats = ui.Node(hud, "Stats", At({0, 1}, {190, -110}, {360, 200}));
  // Offsets run from the anchor to the centre of the element. Here the anchor is the top left
  // corner, so a centre at x = 190 and a width of 360 put the left edge 10 from the side of the
  // screen.
  h.Stats = O(stats);
  ui.Box(stats, "Back", Stretch(), {0, 0, 0, 0.35f});
  h.TotalCashInGame = R(ui.Label(stats, "TotalCashInGame", "", 26, At({0, 1}, {90, -22}, {170, 34}),
                                 pal::kAccent, engine::ui::TextAlign::Left));
  h.speed_text = R(ui.Label(stats, "speed_text", "00", 40, At({0, 1}, {70, -70}, {120, 50})));
  ui.Label(stats, "SpeedUnit", "km/h", 18, At({0, 1}, {150, -78}, {60, 24}), pal::kDim);
  h.SpeedFillImg = R(ui.Fill(stats, "SpeedFillImg", At({0, 1}, {180, -110}, {340, 12}), pal::kGo, 0));
  ui.Label(stats, "FuelLabel", "FUEL", 18, At({0, 1}, {40, -140}, {70, 24}), pal::kDim);
  h.fill_Image = R(ui.Fill(stats, "fill_Image", At({0, 1}, {205, -140}, {250, 16}), pal::kAccent));
  h.extraFuelFillImg =
      R(ui.Fill(stats, "extraFuelFillImg", At({0, 1}, {205, -160}, {250, 8}), pal::kGo, 0));
  // The cue is given both gauges, the main one and the extra one, as well as the mark below. All
  // three references are set here, while the scene is still loading.
  auto& lowFuel = stats.AddComponent<LowFuelCue>();
  lowFuel.fuel = h.fill_Image;
  lowFuel.extraFuel = h.extraFuelFillImg;
  // In the empty end of the gauge, where a low tank leaves room.
  auto& lowMark =
      ui.Label(stats, "LowFuel", "LOW", 18, At({0, 1}, {295, -140}, {60, 22}), pal::kStop);
  lowMark.bold = true;
  lowFuel.mark = O(lowMark.Object());
  // Switched off only after the cue has its reference, so the cue can still reach the hidden mark.
  lowFuel.mark->SetActive(false);
  h.NitroFillImg = R(ui.Fill(stats, "NitroFillImg", At({0, 1}, {180, -178}, {340, 8}),
                             {0.3f, 0.7f, 1, 1}, 0));
  h.distanceCalculatorText = R(ui.Label(stats, "distanceCalculatorText", "0.00", 20,
                                        At({1, 1}, {-60, -22}, {110, 30}), pal::kText,
                                        engine::ui::TextAlign::Right));

  // Health bar: child 3 is the fill.
  // The mission HUD stands left of the middle, clear of the vehicle buttons at the top right.
  GameObject& health = ui.Node(hud, "HealthBar", At({0.5f, 1}, {-90, -40}, {360, 28}));
  // The order of the four calls below is fixed: Back is child 0, Frame 1, Icon 2 and HealthFillImg
  // 3. A new decoration has to go after the fill, or index 3 would point at something else.
  h.HealthBar = O(health);
  ui.Box(health, "Back", Stretch(), {0, 0, 0, 0.5f});
  ui.Box(health, "Frame", Stretch(), {1, 1, 1, 0.15f});
  ui.Box(health, "Icon", At({0, 0.5f}, {-20, 0}, {28, 28}), pal::kStop, "heart");
  ui.Fill(health, "HealthFillImg", Stretch(), pal::kStop);
  health.SetActive(false);

  // Minimap: child 0 the map view, child 1 its drawing canvas.
  GameObject& map = ui.Node(hud, "MiniMap", At({1, 1}, {-130, -130}, {220, 220}));
  h.MiniMap = O(map);
  GameObject& mapView = ui.Node(map, "MiniMapView", Stretch());
  // The roads and areas are asked of the scene, so the city has to be there already:
  // AssembleGameScene calls BuildWorld before BuildHud.
  mapView.AddComponent<packages::MiniMapView>().SetRoads(CityRoads(root.GetScene()),
                                                         CityMapAreas(root.GetScene()));
  // Keeps the map picture from catching pointer presses.
  mapView.AddComponent<engine::ui::RawImage>().raycastTarget = false;
  // The mission layer over the map: child 0 the objective's marker, then a frame that tells a
  // mission map from the ride's.
  GameObject& missionLayer = ui.Node(map, "MiniMapCanvas", Stretch());
  // Has to stay the first call on this layer, since the marker is expected at child 0; the strips
  // and the label may follow in whatever order.
  ui.Box(missionLayer, "Objective", Centered({0, 0}, {22, 22}), pal::kStop, "target");
  // Four strips, 4 thick and 220 long, one along each side of the 220 x 220 map. Each is moved
  // inward by 2, half its thickness, so that it lies wholly inside the edge: the top strip's
  // centre is 2 below the top and it covers 0 to 4.
  for (const Layout& edge : {At({0.5f, 1}, {0, -2}, {220, 4}), At({0.5f, 0}, {0, 2}, {220, 4}),
                             At({0, 0.5f}, {2, 0}, {4, 220}), At({1, 0.5f}, {-2, 0}, {4, 220})})
    ui.Box(missionLayer, "Frame", edge, pal::kStop);
  ui.Label(missionLayer, "Label", "MISSION", 16, At({0.5f, 0}, {0, -14}, {200, 22}), pal::kStop);
  // The marker needs the map view, so the view has to be built before this layer.
  missionLayer.AddComponent<missions::MissionMapMarker>().map =
      Ref<packages::MiniMapView>(mapView.GetComponent<packages::MiniMapView>());
  missionLayer.SetActive(false);

  // The mission HUD, addressed by child index: 0 the countdown, 1 the distance, 2 a divider,
  // 3 a spare slot, 4 and 5 the kill counter (back and label, shown together).
  GameObject& timer = ui.Box(hud, "Timer_Distance_text_obj",
                             At({0.5f, 1}, {-90, -90}, {420, 56}), pal::kShade).Object();
  h.Timer_Distance_text_obj = O(timer);
  ui.Label(timer, "CountDownText", "", 30, At({0, 0.5f}, {105, 0}, {200, 50}), pal::kText);
  h.DistanceInMissionText = R(
      ui.Label(timer, "DistanceInMissionText", "", 26, At({1, 0.5f}, {-105, 0}, {200, 50}),
               pal::kAccent));
  ui.Box(timer, "Divider", At({0.5f, 0.5f}, {0, 0}, {2, 40}), pal::kText);
  // Draws nothing; it holds index 3, so that the kill counter stays at 4 and 5.
  ui.Node(timer, "Spare", Stretch());
  // The counter's two parts are switched off on their own as well as with the whole readout, so
  // showing the readout for a mission does not bring up the kill counter with it.
  ui.Box(timer, "EnemyCounterBack", At({0.5f, 0}, {0, -26}, {200, 40}), pal::kShade)
      .Object()
      .SetActive(false);
  ui.Label(timer, "EnemyCounterText", "", 24, At({0.5f, 0}, {0, -26}, {190, 36}), pal::kText)
      .Object()
      .SetActive(false);
  timer.SetActive(false);

  // The RESUME button of the pause screen calls this same operation.
  ui.Button(hud, "Pause_Resume", At({1, 1}, {-290, -50}, {70, 70}), "II", pal::kNeutral, h,
            "Pause_Resume");
  auto& freeRide = ui.Button(hud, "SetFreeRideMode", At({1, 1}, {-290, -130}, {70, 56}), "FREE",
                             pal::kNeutral, h, "SetFreeRideMode");
  // A child of the button, so it moves and hides with it. It starts switched off.
  GameObject& tick = ui.Box(freeRide.Object(), "FreeModeTick", At({1, 1}, {-8, -8}, {20, 20}),
                            pal::kGo, "tick").Object();
  tick.SetActive(false);
  h.FreeModeTick = O(tick);

  auto& enterExit =
      TouchOnly(ui.Button(hud, "EnterExitPlayer", At({1, 0}, {-90, 330}, {110, 110}), "",
                          pal::kNeutral, h, "EnterExitPlayer"));
  // One button serves for getting in and out, with three icons stacked at its centre. The car icon
  // is the one left on here; the controller has a reference to each so that it can swap them.
  h.CarIcon = O(ui.Box(enterExit.Object(), "CarIcon", Centered({0, 0}, {70, 50}), pal::kText, "car")
                    .Object());
  h.Bikeicon = O(ui.Box(enterExit.Object(), "Bikeicon", Centered({0, 0}, {70, 50}), pal::kText,
                        "bike").Object());
  h.PlayerIcon = O(ui.Box(enterExit.Object(), "PlayerIcon", Centered({0, 0}, {40, 70}), pal::kText,
                          "walker").Object());
  h.Bikeicon->SetActive(false);
  h.PlayerIcon->SetActive(false);
  GameObject& video = ui.Button(hud, "WatchVideoAdForFreeFuel", At({0, 1}, {60, -250}, {90, 60}),
                                "x2 FUEL", pal::kGo, h, "WatchVideoAdForFreeFuel").Object();
  h.VideoIconFor2xFuel = O(video);

  // On-foot controls.
  GameObject& fps = ui.Node(hud, "FpsControlls", Stretch());
  // Unlike the car and motorbike groups below, this group is not switched off at the end.
  h.FpsControlls = O(fps);
  BuildOnFootTouchControls(ui, fps);
  TouchOnly(ui.Button(fps, "ShootBullet", At({1, 0}, {-110, 130}, {130, 130}), "FIRE", pal::kStop,
                      h, "ShootBullet"));

  // Car controls: the pedals and steering of the car package come with it; the shared buttons
  // are here.
  GameObject& car = ui.Node(hud, "CarControlls", Stretch());
  h.CarControlls = O(car);
  ui.Button(car, "ResetCar", At({1, 1}, {-380, -50}, {70, 70}), "R", pal::kNeutral, h, "ResetCar");
  ui.Button(car, "ChangeCamera", At({1, 1}, {-460, -50}, {70, 70}), "CAM", pal::kNeutral, h,
            "ChangeCamera");
  // The car and the motorbike each have a missile button of their own, because a button disappears
  // together with its control group. Both call ShotMissile and both start hidden.
  GameObject& carMissile = ui.Button(car, "ShotMissile", At({1, 0}, {-380, 110}, {100, 100}),
                                     "MISSILE", pal::kStop, h, "ShotMissile").Object();
  auto& carMissileKey = carMissile.AddComponent<ShortcutKey>();  // the fire key launches them too
  // The shortcut is told which button it stands for, and the key is set explicitly. The shortcuts
  // on the mission panels set no key and keep the component's default.
  carMissileKey.button = R(*carMissile.GetComponent<engine::ui::Button>());
  carMissileKey.key = engine::Key::F;
  carMissile.SetActive(false);
  h.missileShotBtnCar = O(carMissile);
  // The car's pedals go through this component to the car's own controller, while the motorbike
  // buttons below call the canvas controller directly.
  auto& pedals = car.AddComponent<CarPedals>();
  pedals.handler = Ref<canvas_handler>(&h);
  // A hold button names two calls, one for the press and one for the release. Pressing sends
  // Throttle 1 and letting go sends Throttle 0; without the second call the car would keep its
  // last amount.
  TouchOnly(ui.HoldButton(car, "CarThrottle", At({1, 0}, {-110, 120}, {120, 150}), "GAS", pal::kGo,
                         pedals, "Throttle", {1.0}, "Throttle", {0.0}));
  TouchOnly(ui.HoldButton(car, "CarBrake", At({1, 0}, {-250, 100}, {110, 110}), "BRAKE",
                         pal::kStop, pedals, "Brake", {1.0}, "Brake", {0.0}));
  // Both steering buttons use the one operation Steer and differ in the sign they send, so their
  // object names cannot simply repeat the operation's name.
  TouchOnly(ui.HoldButton(car, "CarSteerLeft", At({0, 0}, {100, 110}, {120, 120}), "<",
                         pal::kNeutral, pedals, "Steer", {-1.0}, "Steer", {0.0}));
  TouchOnly(ui.HoldButton(car, "CarSteerRight", At({0, 0}, {240, 110}, {120, 120}), ">",
                         pal::kNeutral, pedals, "Steer", {1.0}, "Steer", {0.0}));
  // On or off instead of an amount, so the arguments are booleans to match the parameter of
  // Handbrake.
  TouchOnly(ui.HoldButton(car, "CarHandbrake", At({1, 0}, {-250, 230}, {100, 90}), "HAND",
                         pal::kNeutral, pedals, "Handbrake", {true}, "Handbrake", {false}));
  car.SetActive(false);

  // Motorbike controls: hold buttons with their amounts while pressed.
  GameObject& bike = ui.Node(hud, "BikeControls", Stretch());
  h.BikeControls = O(bike);
  // The first string is the object's name and the later ones are operations of the controller.
  // Operations are found by their text, so the spelling has to match the controller's letter for
  // letter.
  TouchOnly(ui.HoldButton(bike, "Accelration", At({1, 0}, {-110, 120}, {120, 150}), "GAS",
                         pal::kGo, h, "Accelration", {1.0}, "Accelration", {0.0}));
  TouchOnly(ui.HoldButton(bike, "Brake", At({1, 0}, {-250, 100}, {110, 110}), "BRAKE", pal::kStop,
                         h, "Brake", {1.0}, "Brake", {0.0}));
  TouchOnly(ui.HoldButton(bike, "Steering Left", At({0, 0}, {100, 110}, {120, 120}), "<",
                         pal::kNeutral, h, "Steering", {-1.0}, "Steering", {0.0}));
  TouchOnly(ui.HoldButton(bike, "Steering Right", At({0, 0}, {240, 110}, {120, 120}), ">",
                         pal::kNeutral, h, "Steering", {1.0}, "Steering", {0.0}));
  // Like the handbrake below it, this sends true while held and false on release.
  TouchOnly(ui.HoldButton(bike, "Nitro", At({1, 0}, {-380, 250}, {100, 100}), "BOOST",
                         {0.3f, 0.7f, 1, 1}, h, "Nitro", {true}, "Nitro", {false}));
  TouchOnly(ui.HoldButton(bike, "HandBrake", At({1, 0}, {-250, 230}, {100, 80}), "HAND",
                         pal::kNeutral, h, "HandBrake", {true}, "HandBrake", {false}));
  GameObject& bikeMissile = ui.Button(bike, "ShotMissile", At({1, 0}, {-380, 120}, {100, 100}),
                                      "MISSILE", pal::kStop, h, "ShotMissile").Object();
  auto& bikeMissileKey = bikeMissile.AddComponent<ShortcutKey>();  // the fire key launches them too
  bikeMissileKey.button = R(*bikeMissile.GetComponent<engine::ui::Button>());
  bikeMissileKey.key = engine::Key::F;
  bikeMissile.SetActive(false);
  h.missileShotBtnBike = O(bikeMissile);
  // Switched off last, once the children are built and the controller has its references, as with
  // the car group above.
  bike.SetActive(false);
}

void BuildPause(UiBuilder& ui, GameObject& root, canvas_handler& h) {
  GameObject& pause = ui.Panel(root, "Pause_Panel", PanelKind::Screen, pal::kBackdrop);
  h.Pause_Panel = O(pause);
  ui.Label(pause, "Title", "PAUSED", 60, Centered({0, 250}, {600, 80}), pal::kAccent).bold = true;
  ui.Button(pause, "Pause_Resume", Centered({0, 150}, {320, 76}), "RESUME", pal::kGo, h,
            "Pause_Resume");
  ui.Button(pause, "Home", Centered({0, 60}, {320, 64}), "MAIN MENU", pal::kNeutral, h, "Home");
  ui.Label(pause, "SensitivityLabel", "SENSITIVITY", 22, Centered({0, -5}, {400, 30}), pal::kDim);
  // Runs from 0.1 to 1 and starts at 0.5. The lower end is above zero, so the slider cannot be
  // dragged to a sensitivity of nothing.
  h.SensitivitySlider =
      R(ui.Slider(pause, "SensitivitySlider", Centered({0, -40}, {420, 24}), 0.1f, 1.0f, 0.5f));
  // The controls label of each ride; a desktop writes its keys there (ControlsMenu).
  for (const bool vehicle : {true, false}) {
    // The first pass builds the vehicle line and the second the on-foot line. Both have the same
    // place on the screen, so they are meant to be shown one at a time. AssembleGameScene later
    // looks up the child by the name "Label", which therefore has to stay.
    GameObject& options =
        ui.Node(pause, vehicle ? "CarControlsOptionPause" : "FpsControlOptionsPause",
                Centered({0, -160}, {1180, 44}));
    auto& label = ui.Label(options, "Label", vehicle ? "Vehicle controls" : "On-foot controls", 22,
                           Stretch(), pal::kDim);
    // The text starts from size 22 and may shrink to 14, so that a long list of keys still fits
    // the line.
    label.bestFit = true;
    label.minFontSize = 14;
    (vehicle ? h.CarControlsOptionPause : h.FpsControlOptionsPause) = O(options);
  }
  // Set to the right of the middle to leave room for the CONTROLS button, which AssembleGameScene
  // adds at x = -140. With both 260 wide, a gap of 20 remains between them.
  ui.Button(pause, "Quit", Centered({140, -265}, {260, 56}), "QUIT", pal::kStop, h, "Quit");
}

void BuildMissionPanels(UiBuilder& ui, GameObject& root, canvas_handler& h) {
  // An overlay with a clear background: only the card at the bottom is painted, so the ride stays
  // visible behind the offer. The two result panels below are full screens.
  GameObject& offer = ui.Panel(root, "mission_Assign_panel", PanelKind::Overlay, {0, 0, 0, 0});
  h.mission_Assign_panel = O(offer);
  GameObject& card = ui.Box(offer, "Card", At({0.5f, 0}, {0, 150}, {640, 220}), pal::kCard).Object();
  ui.Label(card, "Title", "NEW MISSION", 30, Centered({0, 70}, {600, 40}), pal::kAccent);
  auto& description = ui.Label(card, "Mission_des_text", "", 200, Centered({0, 12}, {600, 76}));
  description.bestFit = true;  // the controller sets the largest size per offer
  description.minFontSize = 16;
  h.Mission_des_text = R(description);
  auto& go = ui.Button(card, "GO", Centered({-110, -65}, {200, 60}), "GO", pal::kGo, h, "GO");
  // The shortcut sits on the panel and not on the button, and stands for GO. The Continue buttons
  // of the two result panels are wired the same way.
  offer.AddComponent<ShortcutKey>().button = R(go);
  ui.Button(card, "Abort", Centered({110, -65}, {200, 60}), "NO THANKS", pal::kStop, h, "Abort");

  GameObject& complete = ui.Panel(root, "M_complete_Panel", PanelKind::Screen, pal::kBackdrop);
  h.M_complete_Panel = O(complete);
  ui.Label(complete, "Title", "MISSION COMPLETE", 56, Centered({0, 200}, {900, 80}), pal::kGo)
      .bold = true;
  // Row s holds s stars, and stars[s - 1] is that row, so the list runs from one star to three.
  // The rows share one position, which is why each starts hidden. Within a row the stars are 100
  // apart and centred: for s = 2 they stand at -50 and 50, for s = 3 at -100, 0 and 100.
  for (int s = 1; s <= 3; ++s) {
    GameObject& row = ui.Node(complete, "Stars " + std::to_string(s), Centered({0, 70}, {400, 90}));
    for (int k = 0; k < s; ++k)
      ui.Box(row, "Star", Centered({float(k) * 100 - float(s - 1) * 50, 0}, {80, 80}), pal::kAccent,
             "star");
    row.SetActive(false);
    h.stars.push_back(O(row));
  }
  h.cash_on_MC = R(ui.Label(complete, "cash_on_MC", "", 32, Centered({0, -30}, {600, 50}),
                            pal::kAccent));
  complete.AddComponent<ShortcutKey>().button = R(ui.Button(
      complete, "Continue", Centered({0, -150}, {300, 76}), "CONTINUE", pal::kGo, h, "Continue"));

  GameObject& failed = ui.Panel(root, "M_failed_Panel", PanelKind::Screen, pal::kBackdrop);
  h.M_failed_Panel = O(failed);
  ui.Label(failed, "Title", "MISSION FAILED", 56, Centered({0, 150}, {900, 80}), pal::kStop).bold =
      true;
  failed.AddComponent<ShortcutKey>().button = R(ui.Button(
      failed, "Continue", Centered({0, -100}, {300, 76}), "CONTINUE", pal::kGo, h, "Continue"));
}

void BuildFuelEnd(UiBuilder& ui, GameObject& root, canvas_handler& h) {
  GameObject& fuel = ui.Panel(root, "fuelEndPanel", PanelKind::Screen, pal::kBackdrop);
  h.fuelEndPanel = O(fuel);
  // Child 0: the gauge that refills; child 1: the continue control. The middle of the screen is
  // kept free for the medium-rectangle banner this screen shows (300 x 250).
  h.fill_img_on_panel =
      R(ui.Fill(fuel, "fill_img_on_panel", Centered({0, 160}, {480, 30}), pal::kAccent, 0));
  // Has to be the second call on this panel to be child 1, which is why the title and label are
  // only added after it. The gauge ends at 145 above the centre and this button begins 162 below
  // it, so a banner 250 high, reaching 125 each way, fits between them.
  ui.Button(fuel, "OnClickFuelFill", Centered({0, -200}, {300, 76}), "CONTINUE", pal::kGo, h,
            "OnClickFuelFill");
  ui.Label(fuel, "Title", "OUT OF FUEL", 56, Centered({0, 285}, {900, 70}), pal::kStop).bold = true;
  ui.Label(fuel, "Label", "Refuelling...", 26, Centered({0, 205}, {600, 40}), pal::kDim);
}

void BuildOverlays(UiBuilder& ui, GameObject& root, canvas_handler& h) {
  GameObject& unlock = ui.Panel(root, "PlayerGotunlock_Panel", PanelKind::Overlay, pal::kShade);
  h.PlayerGotunlock_Panel = O(unlock);
  ui.Label(unlock, "Title", "NEW VEHICLE UNLOCKED!", 44, Centered({0, 180}, {900, 70}),
           pal::kAccent);
  // Starts at 1, so vehicle 0 has no unlock picture and the list is one step behind the vehicle
  // index: PlayerUnlockSprites[0] is vehicle 1, the City Taxi, and vehicle k is found at k - 1.
  for (int k = 1; k < kVehicles; ++k) {
    GameObject& picture = ui.Box(unlock, "Unlocked " + std::to_string(k), Centered({0, 0}, {360, 220}),
                                 pal::kNeutral, VehicleSpriteName(k)).Object();
    ui.Label(picture, "Name", kVehicleNames[k], 30, Centered({0, -140}, {360, 40}));
    // The pictures lie on top of one another at the centre, so each starts hidden until its
    // vehicle is the one to show.
    picture.SetActive(false);
    h.PlayerUnlockSprites.push_back(O(picture));
  }

  GameObject& black = ui.Panel(root, "blackScreen", PanelKind::Overlay, pal::kBlack);
  h.blackScreen = O(black);

  GameObject& instruction = ui.Node(root, "InstructionTextObj", At({0.5f, 1}, {0, -215}, {900, 70}));
  // A plain node with the Panel component added by hand, because this overlay needs a place and
  // size of its own, and the ui.Panel calls here take no layout.
  instruction.AddComponent<engine::ui::Panel>().kind = PanelKind::Overlay;
  ui.Label(instruction, "Text", "", 30, Stretch(), pal::kText);  // child 0
  // Drawn after the text (child 0 stays the text), so an accent rule under it, not a band over it.
  ui.Box(instruction, "Back", At({0.5f, 0}, {0, 4}, {260, 4}), pal::kAccent);
  instruction.SetActive(false);
  h.InstructionTextObj = O(instruction);

  GameObject& rate = ui.Panel(root, "Rate_us_popup_panel", PanelKind::Overlay, pal::kShade);
  h.Rate_us_popup_panel = O(rate);
  GameObject& rateCard = ui.Box(rate, "Card", Centered({0, 0}, {620, 340}), pal::kCard).Object();
  ui.Label(rateCard, "Title", "ENJOYING CITY DRIVE?", 34, Centered({0, 100}, {580, 50}),
           pal::kAccent);
  ui.Label(rateCard, "Label", "Rate us on the store!", 26, Centered({0, 30}, {580, 40}));
  // Calls the same operation as RATE US in the main menu; LATER has its own, which closes the
  // popup.
  ui.Button(rateCard, "RateUs", Centered({-120, -90}, {220, 64}), "RATE NOW", pal::kGo, h,
            "RateUs");
  ui.Button(rateCard, "close_Rate_us_popup", Centered({120, -90}, {220, 64}), "LATER",
            pal::kNeutral, h, "close_Rate_us_popup");

  GameObject& quit = ui.Panel(root, "Quit_Panel", PanelKind::Overlay, pal::kShade);
  h.Quit_Panel = O(quit);
  GameObject& quitCard = ui.Box(quit, "Card", Centered({0, 0}, {560, 300}), pal::kCard).Object();
  ui.Label(quitCard, "Label", "Quit the game?", 36, Centered({0, 70}, {520, 60}));
  ui.Button(quitCard, "Quit_Yes", Centered({-110, -70}, {180, 64}), "YES", pal::kStop, h,
            "Quit_Yes");
  // NO calls Quit, the same operation as the QUIT buttons of the main menu and the pause screen.
  // YES alone calls Quit_Yes, so the two must not be swapped.
  ui.Button(quitCard, "Quit", Centered({110, -70}, {180, 64}), "NO", pal::kGo, h, "Quit");

  GameObject& advert = ui.Panel(root, "loading_advert_panel", PanelKind::Overlay, pal::kBackdrop);
  h.loading_advert_panel = O(advert);
  // Low on the screen: the loading screen's own text and bar stay readable under it.
  ui.Label(advert, "Label", "Loading advert...", 36, At({0.5f, 0}, {0, 80}, {700, 60}), pal::kDim);
}

// Each clip is asked for by the name of the field it fills. The names are plain strings, so the
// compiler will not notice a misspelt one.
void LoadSounds(canvas_handler& h) {
  h.btn_click = MakeClip("btn_click");
  h.beep = MakeClip("beep");
  h.MC_sound = MakeClip("MC_sound");
  h.MF_sound = MakeClip("MF_sound");
  h.Shutter = MakeClip("Shutter");
  h.HeavyFire = MakeClip("HeavyFire");
  h.NeedTransport = MakeClip("NeedTransport");
  h.transportIsInway = MakeClip("transportIsInway");
  h.persuitOfsuspect = MakeClip("persuitOfsuspect");
  h.PistolShot = MakeClip("PistolShot");
}

// Copies the advertising settings of the config into the manager's fields. It returns the manager
// because rewardTarget can be set only later, when AssembleGameScene has made the canvas
// controller.
ads::AdmobManager& BuildAdManager(engine::Scene& scene, const GameConfig& config) {
  auto& ads = scene.CreateObject("AdmobManager").AddComponent<ads::AdmobManager>();
  ads.ANDROID_AppId = config.adAppId;
  ads.ANDROID_BannerId = config.adBannerId;
  ads.ANDROID_InterstitialId = config.adInterstitialId;
  ads.ANDROID_RewardedId_ForFuel = config.adRewardedIdForFuel;
  ads.ANDROID_RewardedId_ForCar = config.adRewardedIdForCar;
  ads.bannerAdsize = static_cast<ads::BannerAdSizes>(config.adBannerSize);
  ads.bannerAdPosition = static_cast<engine::ads::AdPosition>(config.adBannerPosition);
  ads.loadBannerInStart = config.adLoadBannerInStart;
  ads.testAds = config.adTestMode;
  // Filled by position: app, banner, interstitial, rewarded. All four are strings, so two of them
  // in the wrong order would still compile.
  ads.testIds = {config.testAppId, config.testBannerId, config.testInterstitialId,
                 config.testRewardedId};
  return ads;
}

void BuildPromoManager(engine::Scene& scene, const GameConfig& config) {
  auto& promo = scene.CreateObject("IAS_Manager").AddComponent<ads::IAS_Manager>();
  promo.IAS_AdURL = config.promoFeedUrl;
  promo.IAS_AdURL_Backscreen = config.promoBackscreenFeedUrl;
  promo.BundleID = config.promoBundleId;
  promo.includedScreenIDs = config.promoIncludedScreens;
  // Maps a screen number to its flag: screen 3 sets rotated[2], which is isAd3. Numbers outside 1
  // to 5 are skipped, a repeated number just sets the same flag again, and a screen that is not
  // listed keeps the manager's own default.
  bool* rotated[] = {&promo.isAd1, &promo.isAd2, &promo.isAd3, &promo.isAd4, &promo.isAd5};
  for (int screen : config.promoRotatedScreens)
    if (screen >= 1 && screen <= 5) *rotated[screen - 1] = true;
}

// A cross-promotion banner: a picture that is also its button, transparent until its set is
// ready.
void PromoBanner(UiBuilder& ui, GameObject& parent, std::string name, const Layout& layout,
                 int bannerID, bool backscreen) {
  // Puts three components on one object: the picture, the handler that knows which banner this is,
  // and a button whose click goes to the handler's FncBtnPress.
  GameObject& banner = ui.Node(parent, std::move(name), layout);
  banner.AddComponent<engine::ui::RawImage>();
  auto& view = banner.AddComponent<ads::IAS_Handler>();
  // The number alone does not identify a banner, because the main and the backscreen set both
  // count from 1; the flag on the next line tells them apart.
  view.bannerID = bannerID;
  view.backscreen_ad = backscreen;
  banner.AddComponent<engine::ui::Button>().BindClick(view, "FncBtnPress");
}

// Main banners 1 and 2 in the main menu's lower corners and 3 beside the fuel-empty screen's
// medium rectangle; the three backscreen banners under the quit question.
void BuildPromoBanners(UiBuilder& ui, canvas_handler& h) {
  // Reads the main menu, fuel and quit panels from the controller, so it has to run after the
  // functions that build them. Coming later also adds banner 3 behind the fuel panel's existing
  // children, which leaves its children 0 and 1 in place.
  const Vec2 size{320, 160};
  PromoBanner(ui, *h.MainMenuPanel, "PromoBanner 1", At({0, 0}, {190, 110}, size), 1, false);
  PromoBanner(ui, *h.MainMenuPanel, "PromoBanner 2", At({1, 0}, {-190, 110}, size), 2, false);
  PromoBanner(ui, *h.fuelEndPanel, "PromoBanner 3", Centered({-440, 0}, size), 3, false);
  // The three stand side by side, 400 apart: i = 1 gives -400, i = 2 gives 0 and i = 3 gives 400.
  // At a width of 300 that leaves gaps of 100.
  for (int i = 1; i <= 3; ++i)
    PromoBanner(ui, *h.Quit_Panel, "BackscreenBanner " + std::to_string(i),
                Centered({float(i - 2) * 400, -250}, {300, 150}), i, true);
}

// Where released birds fly to: above the park nearest the spawn point, or above the spawn point
// in a city without parks, above the trees and within the pistol's reach of the park.
engine::Vec3 BirdsGoal(const city::CityPlan& city) {
  constexpr float kHeight = 28;
  // The search is done on the ground plane: the second component of these vectors holds the
  // world's z, so height plays no part in which park is nearest.
  const engine::Vec2 spawn(city.spawn.position.x, city.spawn.position.z);
  engine::Vec2 goal = spawn;
  // Starting from the largest float lets the first park win its comparison. The strict test below
  // keeps the earlier of two parks at equal distance. Without a park the loop changes nothing, and
  // goal stays at the spawn point.
  float nearest = std::numeric_limits<float>::max();
  for (const city::Block& block : city.blocks) {
    if (!block.park) continue;
    const float distance = glm::distance(block.area.Centre(), spawn);
    if (distance < nearest) {
      nearest = distance;
      goal = block.area.Centre();
    }
  }
  // Turns the ground point back into a world position: goal.y goes into z, and the height is
  // measured from the ground level of the city.
  return engine::Vec3(goal.x, city::kGroundY + kHeight, goal.y);
}

}  // namespace

// Puts the whole scene together between BeginLoad and EndLoad: the world first, then the managers,
// then the canvas with its controller, and finally the panels and templates that fill the
// controller's fields. The later steps use what the earlier ones left in h, so most of these calls
// cannot be moved freely.
void AssembleGameScene(engine::Scene& scene, const GameConfig& config) {
  scene.BeginLoad();
  missions::NameMissionLayers();

  GameObject& mainCamera = scene.CreateObject("Main Camera");
  mainCamera.AddComponent<packages::VehicleCamera>();
  GameObject& world = scene.CreateObject("World");
  // The three marker objects are made before the city exists. The spawn point and the birds' goal
  // get their positions below, once BuildWorld has returned the plan.
  GameObject& spawn = scene.CreateObject("SpawnPoint", &world);
  GameObject& birds = scene.CreateObject("PositionForBird", &world);
  GameObject& traffic = scene.CreateObject("TransformForTraffic", &world);
  const city::CityPlan& city = BuildWorld(world, mainCamera, config.citySeed, config.cityBlocks);
  spawn.GetTransform().SetPosition(city.spawn.position);
  // The heading is a turn about the vertical axis only, so whatever takes its rotation from this
  // point stands level.
  spawn.GetTransform().SetEulerAngles(engine::Vec3(0, city.spawn.heading, 0));
  birds.GetTransform().SetPosition(BirdsGoal(city));
  ads::AdmobManager& ads = BuildAdManager(scene, config);
  BuildPromoManager(scene, config);

  GameObject& canvasRoot = scene.CreateObject("Canvas");
  canvasRoot.AddComponent<engine::ui::Canvas>();
  auto& rect = canvasRoot.AddComponent<engine::ui::UiRect>();
  // Anchors at opposite corners with no extra size make the canvas root cover the whole screen,
  // and the panels are laid out within it.
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 1};
  rect.size = {0, 0};
  canvasRoot.AddComponent<engine::AudioSource>();
  auto& h = canvasRoot.AddComponent<canvas_handler>();
  // Filled by position: first the game's page, then the developer's.
  h.storeLinks = {config.storeGamePage, config.storeDeveloperPage};
  h.position_to_creat = O(spawn);
  h.PositionForBird = O(birds);
  h.TransformForTraffic = O(traffic);
  // The manager was made before the controller, so the link from adverts to rewards is closed
  // here.
  ads.rewardTarget = &h;
  LoadSounds(h);

  // Draw order is child order: screens first, overlays on top.
  UiBuilder ui(scene);
  BuildMainMenu(ui, canvasRoot, h);
  BuildGarage(ui, canvasRoot, h);
  BuildLoading(ui, canvasRoot, h);
  BuildHud(ui, canvasRoot, h);
  BuildPause(ui, canvasRoot, h);
  BuildMissionPanels(ui, canvasRoot, h);
  BuildFuelEnd(ui, canvasRoot, h);
  BuildOverlays(ui, canvasRoot, h);
  // Needs the panels held in h, so it comes after the main menu, the fuel panel and the overlays.
  BuildPromoBanners(ui, h);
  AddVehicleTemplates(h);
  AddAnimalTemplates(h, world);
  // Takes the city plan as well as the world, so it cannot run before BuildWorld.
  AddMissionTemplates(h, world, city);
  // The controls screen goes over everything; the main menu and the pause screen open it.
  ControlsMenu& controls = BuildControlsScreen(ui, canvasRoot);
  // Added from here and not in BuildMainMenu, because the button's target, the controls screen, is
  // built only now so that it lies on top. The same holds for the pause screen's button.
  ui.Button(*h.MainMenuPanel, "OpenControls", Centered({0, -200}, {260, 56}), "CONTROLS",
            pal::kNeutral, controls, "OpenControls");
  ui.Button(*h.Pause_Panel, "OpenControls", Centered({-140, -265}, {260, 56}), "CONTROLS",
            pal::kNeutral, controls, "OpenControls");
  // Finds the labels by the child name that BuildPause gave them. The result is used without a
  // test, so renaming the child there would break this line and the one for the vehicle keys.
  controls.onFootKeys = Ref<engine::ui::Text>(
      h.FpsControlOptionsPause->FindChild("Label")->GetComponent<engine::ui::Text>());
  controls.vehicleKeys = Ref<engine::ui::Text>(
      h.CarControlsOptionPause->FindChild("Label")->GetComponent<engine::ui::Text>());
  BuildRadioSubtitles(ui, canvasRoot, *h.Pause_Panel, h);

  ReportSceneContracts(scene);  // before anything wakes and addresses the children
  // Closes the load opened at the top. References and child order have to be complete by now,
  // because objects wake from here on.
  scene.EndLoad();
}

}  // namespace content
