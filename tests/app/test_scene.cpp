/*
 * Registers the operations of Probe and Vault by name, carries out the Probe calls that reach
 * engine services, and builds the object tree the tests drive. The button bindings repeat names
 * registered here, so a click through the UI and a call by name end in the same method and change
 * the same counters. Services are fetched at the moment of each call; ads alone may be absent,
 * while input, audio and app must be present when a method needs them. TempDir stands apart from
 * the scene and ties a folder's life to an object.
 */
#include "test_scene.h"

#include <cstdlib>
#include <system_error>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/app_services.h"
#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"

namespace app::testing {

ENGINE_REGISTER(Probe, c) {
  c.Op("Click", &Probe::Click);
  c.Op("Clicks", &Probe::Clicks);
  c.Op("PedalDown", &Probe::PedalDown);
  c.Op("PedalUp", &Probe::PedalUp);
  c.Op("Pedal", &Probe::Pedal);
  c.Op("Escapes", &Probe::Escapes);
  c.Op("Add", &Probe::Add);
  c.Op("Greet", &Probe::Greet);
  c.Op("Say", &Probe::Say);
  c.Op("Beep", &Probe::Beep);
  c.Op("BeepMany", &Probe::BeepMany);
  c.Op("Freeze", &Probe::Freeze);
  c.Op("SetVolume", &Probe::SetVolume);
  c.Op("Open", &Probe::Open);
  c.Op("Quit", &Probe::Quit);
  c.Op("AdvertLoaded", &Probe::AdvertLoaded);
}

ENGINE_REGISTER(Vault, c) { c.Op("Secret", &Vault::Secret); }

// Without an ads service advert stays null, and AdvertLoaded then answers false.
void Probe::Awake() {
  if (auto* ads = GetServices().ads) {
    ads->Initialize("probe-app");
    advert = ads->CreateInterstitial("probe-interstitial");
  }
}

// The key is polled, so a test sees the count change only after a frame has run.
void Probe::Update() {
  if (GetServices().input->GetKeyDown(engine::Key::Escape)) ++escapes;
}

void Probe::Say(std::string text) { engine::log::Info("probe: " + text); }

void Probe::Beep(double volumeScale) {
  engine::AudioClip clip{"beep", 22050, {}};
  GetServices().audio->PlayOneShot(clip, 1, float(volumeScale), 1, {}, GetTime().time);
}

// Scales run from 1/n up to 1, e.g. n = 4 gives 0.25, 0.5, 0.75, 1. With n of zero or less the
// loop is skipped, so the division never meets a zero.
void Probe::BeepMany(int n) {
  for (int i = 0; i < n; ++i) Beep(double(i + 1) / n);
}

void Probe::Freeze() { GetScene().SetTimeScale(0); }
void Probe::SetVolume(double volume) { GetServices().audio->SetVolume(float(volume)); }
bool Probe::Open(std::string url) { return GetServices().app->OpenURL(url); }
void Probe::Quit() { GetServices().app->Quit(); }
bool Probe::AdvertLoaded() { return advert && advert->IsLoaded(); }

void AssembleTestScene(engine::Scene& scene) {
  namespace ui = engine::ui;
  scene.BeginLoad();
  engine::GameObject& game = scene.CreateObject("Game");
  game.SetTag("GameController");
  Probe& probe = game.AddComponent<Probe>();

  engine::GameObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<ui::Canvas>();

  engine::GameObject& menu = scene.CreateObject("Menu", &canvas);
  menu.AddComponent<ui::Panel>();
  menu.AddComponent<ui::Image>().color = {0.1f, 0.2f, 0.3f, 0.9f};

  auto& title = scene.CreateObject("Title", &menu).AddComponent<ui::Text>();
  title.SetText("City");
  title.fontSize = 30;

  engine::GameObject& play = scene.CreateObject("Play", &menu);
  play.AddComponent<ui::Image>().sprite = "play";
  play.AddComponent<ui::Button>().BindClick(probe, "Click");

  auto& pedal = scene.CreateObject("Pedal", &menu).AddComponent<ui::Button>();
  pedal.onPress.push_back(ui::OpBinding::To(probe, "PedalDown"));
  pedal.onRelease.push_back(ui::OpBinding::To(probe, "PedalUp"));

  scene.CreateObject("Fuel", &menu).AddComponent<ui::FillImage>().SetFill(0.25f);
  scene.CreateObject("Volume", &menu).AddComponent<ui::Slider>().SetValue(0.5f);
  scene.CreateObject("Locked", &menu).AddComponent<ui::Button>().interactable = false;

  engine::GameObject& dialog = scene.CreateObject("Dialog", &canvas);
  dialog.AddComponent<ui::Panel>().kind = ui::PanelKind::Overlay;
  dialog.AddComponent<Vault>();
  scene.CreateObject("Ok", &dialog).AddComponent<ui::Button>();
  // Switched off before EndLoad, so the dialog is already inactive when loading ends. Ok is not
  // switched off itself; it is hidden through its parent.
  dialog.SetActive(false);
  scene.EndLoad();
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "citydrive-app-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so it needs a writable buffer. Its result points into
  // pattern and has to be copied to path_ before pattern dies.
  char* made = mkdtemp(pattern.data());
  if (made) path_ = made;
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal instead of throwing, which a destructor must
  // not do. path_ is empty when no folder was made.
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace app::testing
