// A small scene for the automation channel's tests: a menu screen with one of every widget the
// channel reads, a hidden dialog, and a Probe component whose operations let a test make things
// happen (sounds, links, log lines, quitting) and read back what the channel did.
//
//   Game (tag GameController)      Probe
//   Canvas                         Canvas
//     Menu                         Panel (screen)
//       Title                      Text "City" (size 30)
//       Play                       Button -> Probe.Click, Image sprite "play"
//       Pedal                      Button: press -> Probe.PedalDown, release -> Probe.PedalUp
//       Fuel                       FillImage 0.25
//       Volume                     Slider 0.5
//       Locked                     Button, not interactable
//     Dialog (inactive)            Panel (overlay), Vault
//       Ok                         Button
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/ad_sdk.h"
#include "engine/scene/component.h"

namespace engine {
class Scene;
}

namespace app::testing {

class Probe : public engine::Component {
  ENGINE_COMPONENT(Probe)
  void Awake() override;
  void Update() override;

  void Click() { ++clicks; }
  int Clicks() { return clicks; }
  void PedalDown() { pedal = true; }
  void PedalUp() { pedal = false; }
  bool Pedal() { return pedal; }
  int Escapes() { return escapes; }
  double Add(double a, double b) { return a + b; }
  std::string Greet(std::string name) { return "hello " + name; }
  void Say(std::string text);
  void Beep(double volumeScale);
  // n one-shots, each with its own volume scale, so no two entries look alike.
  void BeepMany(int n);
  void Freeze();
  void SetVolume(double volume);
  bool Open(std::string url);
  void Quit();
  bool AdvertLoaded();

  int clicks = 0;
  int escapes = 0;
  bool pedal = false;
  std::unique_ptr<engine::ads::InterstitialAd> advert;
};

// Only on the inactive dialog: reached by "call" without a path only if inactive objects count.
class Vault : public engine::Component {
  ENGINE_COMPONENT(Vault)
  std::string Secret() { return "found"; }
};

void AssembleTestScene(engine::Scene& scene);

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace app::testing
