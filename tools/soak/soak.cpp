// soak: plays the real game in process for minutes of game time per seed with random actions,
// each one a JSON request through app::AutomationSession as a black-box client sends it: taps on
// the buttons that show, held pedals, keys, fingers on the screen, rides, getting in and out,
// missions, advert events, setting writes, traffic and controller operations by name, and a few
// malformed requests. After every action the answer must be one a client can act on (ok, or a
// refusal with its reason where one is expected), the session must answer `state`, and the
// traffic records must pass traffic::ValidateTraffic. A hang or a crash names the seed, the
// action and the request.
//
//   soak [--seed N] [--seeds K] [--minutes M] [--actions A] [--trace FILE] [--hang-seconds S]
//        [--check-frames F] [--verbose]
//
// The first failure of a seed ends that seed; the exit status is 1 when any seed failed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/automation/session.h"
#include "app/runner/runtime.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/traffic_validation.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct Options {
  std::uint32_t seed = 1;
  int seeds = 1;
  double minutes = 2;       // of game time (frames run x frame time) per seed
  long long actions = 0;    // per seed; 0: no limit but the minutes
  std::string trace;        // every request, one line each, as sent
  bool verbose = false;
  double hangSeconds = 120;  // wall time one action may take before it counts as a hang
  int checkFrames = 0;       // >0: the traffic is checked at least every this many frames
};

// ------------------------------------------------------------------ crash and hang reports

// What runs now, kept where a signal handler can print it without allocating.
char g_current[4096] = "soak: no action yet\n";
std::atomic<long long> g_actionStartMs{0};
std::atomic<bool> g_finished{false};

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetCurrent(const std::string& text) {
  std::snprintf(g_current, sizeof g_current, "%s\n", text.c_str());
  g_actionStartMs = NowMs();
}

struct sigaction g_previous[32];

void OnFatalSignal(int sig, siginfo_t* info, void*) {
  const char head[] = "soak: fatal signal during ";
  [[maybe_unused]] auto a = write(STDERR_FILENO, head, sizeof head - 1);
  [[maybe_unused]] auto b = write(STDERR_FILENO, g_current, std::strlen(g_current));
  // The handler that was there (the sanitizers' report, or the default core dump) takes over:
  // a fault happens again on return, in its own place; a signal that was sent is sent again.
  sigaction(sig, &g_previous[sig], nullptr);
  if (info->si_code <= 0) raise(sig);
}

void InstallCrashReport() {
  for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) {
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, &g_previous[sig]);
  }
}

void WatchForHangs(double limitSeconds) {
  while (!g_finished) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const long long started = g_actionStartMs;
    if (started && NowMs() - started > limitSeconds * 1000) {
      std::fprintf(stderr, "soak: no answer after %.0f s, hangs in %s", limitSeconds, g_current);
      std::abort();
    }
  }
}

// ------------------------------------------------------------------ one seed

enum class Expect { Ok, Refusal, Either };

constexpr const char* kKeys[] = {
    "Escape", "Return", "Space", "Tab", "Backspace", "LeftShift", "LeftCtrl", "LeftAlt", "Up",
    "Down", "Left", "Right", "W", "A", "S", "D", "R", "F", "C", "M", "P", "1", "2", "F1", "F3",
    "F11", "Back", "Enter"};
constexpr const char* kAdEvents[] = {
    "banner_loaded", "banner_failed", "banner_opened", "banner_closed", "banner_left",
    "interstitial_loaded", "interstitial_failed", "interstitial_opened", "interstitial_closed",
    "interstitial_left", "rewarded_loaded", "rewarded_failed", "rewarded_opened",
    "rewarded_started", "rewarded", "rewarded_closed", "rewarded_left"};
constexpr const char* kAdModes[] = {"simulated", "instant", "never", "manual"};
// The keys the game stores, and one it does not know.
constexpr const char* kSettingKeys[] = {"Doller", "Mileage", "AudioVolume", "Game Won",
                                        "VideosWatched", "PlayerUnlock", "AdForCar", "AdForFuel",
                                        "SoakUnknownKey"};
// canvas_handler operations without arguments that a button, a key or a scheduled call reaches.
constexpr const char* kControllerOps[] = {
    "Home", "GoToGarage", "Pause_Resume", "Quit", "Sound", "LoadingOff", "InsTextOff",
    "show_admob", "close_Rate_us_popup", "Rate_us_popup", "Locking", "AdPanelClose",
    "WatchVideoAdForFreeCar", "RespawnTraffic", "DeSpawnAllTrafic", "EnterExitPlayer",
    "ResetCar", "Reset_Bike", "ChangeCamera", "DroppedIntoWater", "StartTimer", "LaterOff",
    "OnClickFuelFill", "WatchVideoAdForFreeFuel", "RandomMission", "CloseMAssignPanel", "GO",
    "Abort", "Mission_Failed_Fn", "Continue", "SetFreeRideMode", "ShowMiniMap", "HideMiniMap",
    "ShootBullet", "ShotMissile", "reset_all_inputs_Of_Bike"};

template <class T, std::size_t N>
const T& Pick(engine::Random& random, const T (&items)[N]) {
  return items[std::size_t(random.Range(0, int(N)))];
}

class SoakRun {
 public:
  SoakRun(std::uint32_t seed, const Options& options, std::ofstream* trace)
      : seed_(seed), options_(options), trace_(trace), random_(seed) {
    dataDir_ = fs::temp_directory_path() /
               ("citydrive-soak-" + std::to_string(seed) + "-" + std::to_string(getpid()));
    fs::remove_all(dataDir_);
    fs::create_directories(dataDir_);
    Open();
  }
  ~SoakRun() {
    session_.reset();
    runtime_.reset();
    std::error_code ignored;
    fs::remove_all(dataDir_, ignored);
  }

  // False at the first failure, which has been printed.
  bool Run() {
    const long long frameLimit =
        static_cast<long long>(options_.minutes * 60 / runtime_->FrameTime());
    // A tap before the first frame would be undone by it.
    Send({{"cmd", "step"}, {"frames", 1}}, Expect::Ok);
    while (ok_ && framesRun_ + frameBase_ < frameLimit &&
           (options_.actions <= 0 || action_ < options_.actions)) {
      ++action_;
      Act();
      if (ok_) CheckAfterAction();
    }
    std::printf(
        "soak: seed %u: %s after %lld actions (%lld in a ride), %.1f s of game time, %d restarts, "
        "up to %d traffic vehicles, %lld seen off their lanes\n",
        seed_, ok_ ? "passed" : "FAILED", action_, inRide_,
        double(framesRun_ + frameBase_) * runtime_->FrameTime(), restarts_, mostTraffic_,
        offLane_);
    return ok_;
  }

 private:
  void Open() {
    app::RuntimeOptions options;
    options.seed = seed_;
    options.ads.seed = seed_;
    options.dataDir = dataDir_;
    runtime_ = std::make_unique<app::Runtime>(options);
    session_ = std::make_unique<app::AutomationSession>(*runtime_);
  }

  // The quit dialog's yes or a client's quit ends the game: it is started again on the same
  // data folder, as a player would, and the soak goes on from the settings it kept.
  void Restart() {
    frameBase_ += framesRun_;
    framesRun_ = 0;
    lastTime_ = 0;
    fingers_.clear();
    session_.reset();
    runtime_.reset();
    Open();
    ++restarts_;
    Send({{"cmd", "step"}, {"frames", 1}}, Expect::Ok);
  }

  void Fail(const std::string& request, const std::string& answer, const std::string& problem) {
    if (!ok_) return;
    ok_ = false;
    std::fprintf(stderr, "soak: seed %u action %lld: %s\n  request: %s\n  answer: %s\n", seed_,
                 action_, problem.c_str(), request.c_str(), answer.c_str());
  }

  json Send(json request, Expect expect) {
    // A game that quit answers nothing more; the check after the action starts it again.
    if (!ok_ || session_->Finished()) return json::object();
    request["id"] = ++lastId_;
    const std::string line = request.dump();
    SetCurrent("seed " + std::to_string(seed_) + " action " + std::to_string(action_) + ": " +
               line);
    if (trace_) *trace_ << line << '\n' << std::flush;
    if (options_.verbose) std::printf("> %s\n", line.c_str());
    const std::string answerLine = session_->HandleLine(line);
    if (options_.verbose) std::printf("< %s\n", answerLine.c_str());
    json answer = json::parse(answerLine, nullptr, false);
    if (!answer.is_object() || !answer.contains("ok") || !answer["ok"].is_boolean()) {
      Fail(line, answerLine, "the answer is not an object with a boolean 'ok'");
      return json::object();
    }
    if (answer.value("id", json()) != request["id"]) Fail(line, answerLine, "the id is not echoed");
    const bool accepted = answer["ok"].get<bool>();
    if (!accepted && (!answer.contains("error") || !answer["error"].is_string() ||
                      answer["error"].get<std::string>().empty()))
      Fail(line, answerLine, "a refusal without its reason");
    if (expect == Expect::Ok && !accepted) Fail(line, answerLine, "refused, expected to be done");
    if (expect == Expect::Refusal && accepted) Fail(line, answerLine, "done, expected a refusal");
    return answer;
  }

  json Call(const std::string& component, const std::string& op, json args, Expect expect) {
    return Send({{"cmd", "call"}, {"component", component}, {"op", op}, {"args", std::move(args)}},
                expect);
  }

  // With --check-frames, a long step goes as several, the traffic checked after each.
  void Step(int frames) {
    const int chunk = options_.checkFrames > 0 ? options_.checkFrames : frames;
    for (int done = 0; done < frames && ok_; done += chunk) {
      Send({{"cmd", "step"}, {"frames", std::min(chunk, frames - done)}}, Expect::Ok);
      if (options_.checkFrames > 0) CheckTraffic();
    }
  }

  // After every action: the game answers, its clock has not gone back, the traffic holds.
  void CheckAfterAction() {
    if (session_->Finished()) {
      Restart();
      return;
    }
    const json state = Send({{"cmd", "state"}}, Expect::Ok);
    if (!ok_) return;
    const double time = state.value("time", -1.0);
    framesRun_ = state.value("frame", framesRun_);
    if (!(time >= lastTime_) || !state["showing"].is_array())
      Fail("state", state.dump(), "the clock went back or nothing tells what shows");
    lastTime_ = time;
    for (const json& path : state["showing"])
      if (path == "Canvas/GamePlay") ++inRide_;
    CheckTraffic();
  }

  void CheckTraffic() {
    if (auto* traffic = runtime_->GetScene().Get<traffic::TrafficLaneManager>()) {
      mostTraffic_ = std::max(mostTraffic_, traffic->TotalAIVehicles);
      for (const traffic::VehicleTrafficData& car : traffic->GetCarData())
        offLane_ += !car.IsOnRoad;
      const std::vector<std::string> problems = traffic::ValidateTraffic(*traffic);
      std::string all;
      for (const std::string& problem : problems) all += "\n  " + problem;
      if (!problems.empty()) Fail("(traffic records)", "", "the traffic records broke:" + all);
    }
  }

  // The buttons a finger could reach now: showing, interactable and enabled.
  struct Reachable {
    std::vector<std::string> taps, holds, hidden;
  };
  Reachable Buttons() {
    Reachable out;
    runtime_->GetScene().Walk([&](engine::GameObject& o) {
      auto* button = o.GetComponent<engine::ui::Button>();
      if (!button || o.Destroying()) return;
      if (!o.Showing()) {
        out.hidden.push_back(o.UniquePath());
      } else if (button->Usable() && button->Enabled()) {
        (button->onPress.empty() ? out.taps : out.holds).push_back(o.UniquePath());
      }
    });
    return out;
  }

  std::string PickFrom(const std::vector<std::string>& paths) {
    return paths[std::size_t(random_.Range(0, int(paths.size())))];
  }

  void Act() {
    const int roll = random_.Range(0, 100);
    if (roll < 22) return TapButton();
    if (roll < 28) return HoldButton();
    if (roll < 34) return Drive();
    if (roll < 43) return PressKey();
    if (roll < 48) return MoveFinger();
    if (roll < 51) return Walk();
    if (roll < 63) return Step(random_.Range(1, 240));
    if (roll < 67) return StartRide();
    if (roll < 71) return GetInOrOut();
    if (roll < 75) return OfferMission();
    if (roll < 80) return AdvertEvent();
    if (roll < 84) return WriteSetting();
    if (roll < 87) return PlaceVehicle();
    if (roll < 91) return Look();
    if (roll < 94) return TrafficOperation();
    if (roll < 97) return ControllerOperation();
    if (roll < 99) return Malformed();
    // The client ends the session: the settings are flushed, and the game starts again.
    Send({{"cmd", "quit"}}, Expect::Ok);
  }

  void TapButton() {
    const Reachable buttons = Buttons();
    if (!buttons.hidden.empty() && random_.Chance(0.1f))
      return void(Send({{"cmd", "tap"}, {"path", PickFrom(buttons.hidden)}}, Expect::Refusal));
    if (buttons.taps.empty()) return Step(1);
    Send({{"cmd", "tap"}, {"path", PickFrom(buttons.taps)}}, Expect::Ok);
    Step(random_.Range(1, 30));
  }

  // Pedals and fire buttons: pressed for a while, then let go.
  void HoldButton() {
    const Reachable buttons = Buttons();
    if (buttons.holds.empty()) return TapButton();
    const std::string path = PickFrom(buttons.holds);
    Send({{"cmd", "press"}, {"path", path}}, Expect::Ok);
    Step(random_.Range(10, 200));
    // What was held may have gone meanwhile (out of fuel, out of the car).
    Send({{"cmd", "release"}, {"path", path}}, Expect::Either);
  }

  // Two held at once, as two thumbs drive: gas or brake with a steering button, or the fire.
  void Drive() {
    const Reachable buttons = Buttons();
    if (buttons.holds.size() < 2) return HoldButton();
    const std::string first = PickFrom(buttons.holds);
    std::string second = PickFrom(buttons.holds);
    if (second == first) second = buttons.holds[0] == first ? buttons.holds[1] : buttons.holds[0];
    Send({{"cmd", "press"}, {"path", first}}, Expect::Ok);
    Send({{"cmd", "press"}, {"path", second}}, Expect::Ok);
    Step(random_.Range(30, 400));
    Send({{"cmd", "release"}, {"path", second}}, Expect::Either);
    Send({{"cmd", "release"}, {"path", first}}, Expect::Either);
  }

  // The on-foot walk stick pushed some way, with a finger of its own.
  void Walk() {
    constexpr int kStickFinger = 7;
    const json down = Send({{"cmd", "pointer"}, {"action", "down"}, {"finger", kStickFinger},
                            {"path", "Canvas/GamePlay/FpsControlls/Joystick"}},
                           Expect::Either);
    if (!down.value("ok", false)) return Step(1);
    Send({{"cmd", "pointer"}, {"action", "move"}, {"finger", kStickFinger},
          {"dx", random_.Range(-90.0f, 90.0f)}, {"dy", random_.Range(-90.0f, 90.0f)}},
         Expect::Ok);
    Step(random_.Range(30, 300));
    Send({{"cmd", "pointer"}, {"action", "up"}, {"finger", kStickFinger}}, Expect::Ok);
  }

  void PressKey() {
    if (random_.Chance(0.05f))
      return void(Send({{"cmd", "key"}, {"key", "NoSuchKey"}}, Expect::Refusal));
    Send({{"cmd", "key"}, {"key", Pick(random_, kKeys)}}, Expect::Ok);
    Step(random_.Range(2, 20));
  }

  void MoveFinger() {
    const int finger = random_.Range(0, 3);
    const bool down = fingers_.count(finger) > 0;
    json request{{"cmd", "pointer"}, {"finger", finger}};
    const float x = random_.Range(0.0f, 1280.0f), y = random_.Range(0.0f, 720.0f);
    if (random_.Chance(0.1f)) {
      // The wrong half: a second down, or a move or up of a finger that is not down.
      request["action"] = down ? "down" : (random_.Chance(0.5f) ? "move" : "up");
      request["x"] = x;
      request["y"] = y;
      return void(Send(request, Expect::Refusal));
    }
    if (!down) {
      request["action"] = "down";
      request["x"] = x;
      request["y"] = y;
      fingers_.insert(finger);
    } else if (random_.Chance(0.7f)) {
      request["action"] = "move";
      request["dx"] = random_.Range(-150.0f, 150.0f);
      request["dy"] = random_.Range(-150.0f, 150.0f);
    } else {
      request["action"] = "up";
      fingers_.erase(finger);
    }
    Send(request, Expect::Ok);
    Step(random_.Range(1, 60));
  }

  // From wherever the game stands: the main menu, the garage, a vehicle (some are locked).
  void StartRide() {
    Call("canvas_handler", "Home", json::array(), Expect::Ok);
    Step(1);
    Send({{"cmd", "tap"}, {"path", "Canvas/MainMenuPanel/GoToGarage"}}, Expect::Either);
    Step(1);
    // Most vehicles stay locked until the cash unlocks them; the first never is.
    const int vehicle = random_.Chance(0.5f) ? 0 : random_.Range(0, 12);
    const std::string play =
        "Canvas/VehicleSelectionPanel/Vehicles/Play " + std::to_string(vehicle);
    Send({{"cmd", "tap"}, {"path", play}}, Expect::Either);
    Step(random_.Range(60, 240));
  }

  void GetInOrOut() {
    if (random_.Chance(0.5f))
      Send({{"cmd", "tap"}, {"path", "Canvas/GamePlay/EnterExitPlayer"}}, Expect::Either);
    else
      Send({{"cmd", "key"}, {"key", "R"}}, Expect::Ok);
    Step(random_.Range(2, 90));
  }

  // One of the ten missions, or a number there is none for; mostly taken at once.
  void OfferMission() {
    Call("canvas_handler", "Mission_Assign_panel", json::array({random_.Range(-1, 11)}),
         Expect::Ok);
    if (random_.Chance(0.7f))
      Send({{"cmd", "tap"}, {"path", "Canvas/mission_Assign_panel/Card/GO"}}, Expect::Either);
    Step(random_.Range(30, 600));
  }

  void AdvertEvent() {
    json request{{"cmd", "ads"}};
    if (random_.Chance(0.2f)) request["mode"] = Pick(random_, kAdModes);
    if (random_.Chance(0.9f)) {
      request["event"] = Pick(random_, kAdEvents);
      if (random_.Chance(0.3f)) request["message"] = "No fill";
    }
    Send(request, Expect::Ok);
    Step(random_.Range(1, 60));
  }

  void WriteSetting() {
    json request{{"cmd", "set_setting"}, {"key", Pick(random_, kSettingKeys)}};
    Expect expect = Expect::Ok;
    switch (random_.Range(0, 4)) {
      case 0: request["type"] = "int"; request["value"] = random_.Range(-5, 100000); break;
      case 1: request["type"] = "float"; request["value"] = random_.Range(-2.0f, 2.0f); break;
      case 2: request["type"] = "string"; request["value"] = "soak"; break;
      default:  // a value that does not fit its type
        request["type"] = "int";
        request["value"] = 1.5;
        expect = Expect::Refusal;
    }
    Send(request, expect);
    Step(random_.Range(1, 30));
  }

  // The player's vehicle somewhere in or around the city, at times far out or upside down.
  void PlaceVehicle() {
    const json found = Send({{"cmd", "find"}, {"tag", "Player"}}, Expect::Ok);
    if (!ok_ || !found["paths"].is_array() || found["paths"].empty()) return Step(1);
    const float spread = random_.Chance(0.1f) ? 20000.0f : 1200.0f;
    engine::Vec3 at{random_.Range(-spread, spread), random_.Range(270.0f, 320.0f),
                    random_.Range(-spread, spread)};
    // Or just behind a traffic vehicle that is drawn near the player, to run into it.
    if (const engine::GameObject* car = NearTrafficVehicle(); car && random_.Chance(0.6f))
      at = car->GetTransform().Position() + engine::Vec3(0, 1, 0) -
           car->GetTransform().Forward() * 8.0f;
    json request{{"cmd", "place"},
                 {"path", found["paths"][0]},
                 {"position", {at.x, at.y, at.z}}};
    if (random_.Chance(0.5f))
      request["rotation"] = {random_.Range(0.0f, 360.0f), random_.Range(0.0f, 360.0f), 0};
    Send(request, Expect::Ok);
    Step(random_.Range(1, 120));
  }

  // A traffic vehicle in one of the detailed calculation modes, or null.
  const engine::GameObject* NearTrafficVehicle() {
    auto* traffic = runtime_->GetScene().Get<traffic::TrafficLaneManager>();
    if (!traffic || !traffic->ActiveMapData()) return nullptr;
    std::vector<const engine::GameObject*> near;
    for (const traffic::TrafficRoadData& road : traffic->ActiveMapData()->RoadData)
      for (const traffic::TrafficLaneData& lane : road.Lanes)
        for (const traffic::AIVehicleLaneData& slot : lane.ActiveAIVehicles)
          if (slot.CalculationMode <= 1 && std::size_t(slot.VehicleID) < traffic->GetCarData().size())
            if (const engine::GameObject* car = traffic->GetCarData()[std::size_t(slot.VehicleID)].VehicleObj.Get())
              near.push_back(car);
    return near.empty() ? nullptr : near[std::size_t(random_.Range(0, int(near.size())))];
  }

  // What a client reads between actions.
  void Look() {
    switch (random_.Range(0, 5)) {
      case 0: {
        const Reachable buttons = Buttons();
        if (!buttons.taps.empty()) Send({{"cmd", "get"}, {"path", PickFrom(buttons.taps)}}, Expect::Ok);
        break;
      }
      case 1: Send({{"cmd", "log"}}, Expect::Ok); break;
      case 2: Send({{"cmd", "sounds"}}, Expect::Ok); break;
      case 3: Send({{"cmd", "urls"}}, Expect::Ok); break;
      default: Send({{"cmd", "setting"}, {"key", Pick(random_, kSettingKeys)}}, Expect::Ok);
    }
  }

  // The lane manager's operations by name, with ids in and out of range.
  void TrafficOperation() {
    const int road = random_.Range(-2, 400);
    switch (random_.Range(0, 7)) {
      case 0: Call("TrafficLaneManager", "CloseRoad", json::array({road}), Expect::Ok); break;
      case 1: Call("TrafficLaneManager", "CloseIntersection", json::array({random_.Range(-1, 60)}), Expect::Ok); break;
      case 2: Call("TrafficLaneManager", "ResetAllClosedRoads", json::array(), Expect::Ok); break;
      case 3:
        Call("TrafficLaneManager", "SpawnRandomTrafficVehicle", json::array({road, random_.Range(-1, 4)}),
             Expect::Ok);
        break;
      case 4: Call("TrafficLaneManager", "FillTraffic", json::array({random_.Range(0, 130)}), Expect::Ok); break;
      case 5: Call("TrafficLaneManager", "DespawnAllTraffic", json::array(), Expect::Ok); break;
      default: Call("TrafficLaneManager", "SetActiveMap", json::array({0}), Expect::Ok);
    }
    Step(random_.Range(1, 60));
  }

  // The controller's operations by name, without arguments or with numbers in and out of the
  // ranges their buttons and scheduled calls use.
  void ControllerOperation() {
    const float amount = random_.Range(-2.0f, 2.0f);
    const bool flag = random_.Chance(0.5f);
    const int number = random_.Range(-2, 14);
    switch (random_.Range(0, 14)) {
      case 0: Call("canvas_handler", "Play", json::array({number}), Expect::Ok); break;
      case 1: Call("canvas_handler", "Mission_Completed_Fn", json::array({number}), Expect::Ok); break;
      case 2: Call("canvas_handler", "Stars_on_Complete_Mission", json::array({number}), Expect::Ok); break;
      case 3: Call("canvas_handler", "HealthDamageFnc", json::array({amount, flag}), Expect::Ok); break;
      case 4: Call("canvas_handler", "RadioSoundForAssignMission", json::array({number}), Expect::Ok); break;
      case 5: Call("canvas_handler", "RadioRespondOfPlayer", json::array({number}), Expect::Ok); break;
      case 6: Call("canvas_handler", "Accelration", json::array({amount}), Expect::Ok); break;
      case 7: Call("canvas_handler", "Brake", json::array({amount}), Expect::Ok); break;
      case 8: Call("canvas_handler", "Steering", json::array({amount}), Expect::Ok); break;
      case 9: Call("canvas_handler", "Nitro", json::array({flag}), Expect::Ok); break;
      case 10: Call("canvas_handler", "HandBrake", json::array({flag}), Expect::Ok); break;
      case 11: Call("canvas_handler", "ResetHealthBar", json::array({flag}), Expect::Ok); break;
      case 12: Call("canvas_handler", "SetInstructionText", json::array({"soak"}), Expect::Ok); break;
      default: Call("canvas_handler", Pick(random_, kControllerOps), json::array(), Expect::Ok);
    }
    Step(random_.Range(1, 60));
  }

  // Requests no client should send; each is refused and changes nothing.
  void Malformed() {
    switch (random_.Range(0, 6)) {
      case 0: Send({{"cmd", "fly"}}, Expect::Refusal); break;
      case 1: Send({{"cmd", "tap"}}, Expect::Refusal); break;
      case 2: Send({{"cmd", "step"}, {"seconds", "soon"}}, Expect::Refusal); break;
      case 3: Send({{"cmd", "get"}, {"path", 7}}, Expect::Refusal); break;
      case 4: Call("canvas_handler", "Play", json::array({1.5}), Expect::Refusal); break;
      default: Send({{"cmd", "place"}, {"path", "Canvas"}, {"position", json::array({1, 2})}}, Expect::Refusal);
    }
  }

  std::uint32_t seed_;
  const Options& options_;
  std::ofstream* trace_;
  engine::Random random_;
  fs::path dataDir_;
  std::unique_ptr<app::Runtime> runtime_;
  std::unique_ptr<app::AutomationSession> session_;
  bool ok_ = true;
  long long action_ = 0;
  long long lastId_ = 0;
  long long framesRun_ = 0;   // by the game that runs now
  long long frameBase_ = 0;   // by the games before a restart
  double lastTime_ = 0;
  int restarts_ = 0;
  long long inRide_ = 0;  // actions after which the ride's screen showed
  int mostTraffic_ = 0;
  long long offLane_ = 0;  // traffic vehicles knocked off their lanes, added up over the checks
  std::set<int> fingers_;     // down now
};

// ------------------------------------------------------------------ command line

std::optional<Options> Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    const char* value = hasValue ? argv[i + 1] : "";
    char* end = nullptr;
    if (arg == "--verbose") {
      o.verbose = true;
      continue;
    }
    if (!hasValue) return std::nullopt;
    ++i;
    if (arg == "--seed") o.seed = std::uint32_t(std::strtoul(value, &end, 10));
    else if (arg == "--seeds") o.seeds = int(std::strtol(value, &end, 10));
    else if (arg == "--minutes") o.minutes = std::strtod(value, &end);
    else if (arg == "--actions") o.actions = std::strtoll(value, &end, 10);
    else if (arg == "--hang-seconds") o.hangSeconds = std::strtod(value, &end);
    else if (arg == "--check-frames") o.checkFrames = int(std::strtol(value, &end, 10));
    else if (arg == "--trace") { o.trace = value; continue; }
    else return std::nullopt;
    if (!end || *end != '\0') return std::nullopt;
  }
  if (o.seeds < 1 || !(o.minutes > 0) || o.actions < 0 || !(o.hangSeconds > 0) ||
      o.checkFrames < 0)
    return std::nullopt;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = Parse(argc, argv);
  if (!options) {
    std::fputs("usage: soak [--seed N] [--seeds K] [--minutes M] [--actions A] [--trace FILE]\n"
               "            [--hang-seconds S] [--check-frames F] [--verbose]\n",
               stderr);
    return 2;
  }
  // A seed's line shows as it ends, also in a log file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  engine::log::SetStderrEnabled(options->verbose);
  InstallCrashReport();
  std::thread watchdog(WatchForHangs, options->hangSeconds);

  std::unique_ptr<std::ofstream> trace;
  if (!options->trace.empty()) trace = std::make_unique<std::ofstream>(options->trace);
  int failed = 0;
  for (int k = 0; k < options->seeds; ++k) {
    SoakRun run(options->seed + std::uint32_t(k), *options, trace.get());
    if (!run.Run()) ++failed;
  }
  g_finished = true;
  g_actionStartMs = 0;
  watchdog.join();
  std::printf("soak: %d passed, %d failed\n", options->seeds - failed, failed);
  return failed ? 1 : 0;
}
