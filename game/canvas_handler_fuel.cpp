// canvas_handler: fuel ticks, the fuel-empty screen and its refill, the extra tank, speed and
// mileage.
#include "ads/admob_manager.h"
#include "ads/ias_manager.h"
#include "engine/core/format.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"
#include "game/canvas_handler.h"
#include "game/vehicle_enter_exit.h"
#include "packages/bike_controller.h"
#include "packages/car_controller.h"

namespace game {

namespace {

constexpr int kTicksPerTank = 120;
// 120 ticks take a gauge from 1 to just below 0: it reads empty on the 120th tick and the 121st
// finds the tank dry.
constexpr float kGaugePerTick = 0.0084f;
constexpr double kTickSeconds = 1;
constexpr float kRefillSeconds = 5;
constexpr float kSpeedGaugeFull = 120;     // in the vehicle packages' speed unit
constexpr float kMileageDivisor = 500000;  // per frame, so mileage grows with the frame rate
constexpr float kSinkingDrag = 10;
constexpr const char* kMileage = "Mileage";

void Lower(const engine::Ref<engine::ui::FillImage>& gauge, float amount) {
  if (gauge) gauge->SetFill(gauge->Fill() - amount);
}

void SetFill(const engine::Ref<engine::ui::FillImage>& gauge, float amount) {
  if (gauge) gauge->SetFill(amount);
}

}  // namespace

// ------------------------------------------------------------------ speed and mileage

void canvas_handler::MileageCounter() {
  if (PlayerisBike) {
    if (const auto* bike = PlayerBikeController()) {
      speed = bike->Speed();
      SetFill(NitroFillImg, bike->ShiftPower() / 100);
    }
  } else if (const auto* car = PlayerCarController()) {
    speed = car->Speed();
  }
  if (speed_text) speed_text->SetText(engine::FormatNumber(speed, "00"));
  SetFill(SpeedFillImg, speed / kSpeedGaugeFull);
  TotalDistanceTravelled = speed / kMileageDivisor;

  engine::SettingsStore* settings = GetServices().settings;
  if (!settings) return;
  settings->SetFloat(kMileage, settings->GetFloat(kMileage, 0) + TotalDistanceTravelled);
  if (distanceCalculatorText)
    distanceCalculatorText->SetText(engine::FormatNumber(settings->GetFloat(kMileage, 0), "0.00"));
}

// ------------------------------------------------------------------ fuel ticks

void canvas_handler::StartTimer() {
  SetFill(fill_Image, 1);
  count = kTicksPerTank;
  InvokeRepeating("Timer_Start", kTickSeconds, kTickSeconds);
}

void canvas_handler::Timer_Start() {
  // Fuel burns only while the player sits in the vehicle outside missions.
  const VehicleEnterExit* enterExit = PlayerEnterExit();
  if (mission_continue || IsShowing(M_complete_Panel) || IsShowing(M_failed_Panel) || !enterExit ||
      !enterExit->isPlayerIn)
    return;

  const engine::Ref<engine::ui::FillImage>* gauge = &fill_Image;
  if (ExtraFueling) {
    if (count <= 0) {
      // The extra tank is used up; the main one, full since the reward, takes over.
      ExtraFueling = false;
      SetFill(extraFuelFillImg, 0);
      Show(VideoIconFor2xFuel, true);
      count = kTicksPerTank;
      return;
    }
    gauge = &extraFuelFillImg;
  } else if (count <= 0) {
    SetVehicleCameraEnabled(false);
    CancelInvoke("Timer_Start");
    if (PlayerisBike) {
      SetVehicleDrag(kSinkingDrag);
      reset_all_inputs_Of_Bike();
    } else if (auto* car = PlayerCarController()) {
      car->KillEngine();
    }
    SetFill(fill_Image, 0);
    SetFill(fill_img_on_panel, 0);
    Invoke("LaterOff", 1);
    return;
  }
  --count;
  Lower(*gauge, kGaugePerTick);
}

void canvas_handler::LaterOff() {
  Show(GamePlay, false);
  if (fuelEndPanel && fuelEndPanel->ChildCount() > 1) fuelEndPanel->Child(1).SetActive(false);
  Show(fuelEndPanel, true);
  Fill_fuel_start = true;
  // The medium rectangle requested hidden at spawn comes up on this screen.
  if (auto* ads = AdManager()) ads->ShowBannerAd();
}

// ------------------------------------------------------------------ refill

void canvas_handler::FuelFillStep() {
  // Game time: the refill stands still while paused.
  if (fill_Image) fill_Image->SetFill(fill_Image->Fill() + GetTime().deltaTime / kRefillSeconds);
  if (fill_Image && fill_img_on_panel) fill_img_on_panel->SetFill(fill_Image->Fill());
  // The gauge clamps at exactly 1, so this test is reached.
  if (!fill_Image || fill_Image->Fill() == 1.0f) fillfuelComplete();
}

void canvas_handler::fillfuelComplete() {
  if (fuelEndPanel && fuelEndPanel->ChildCount() > 1) fuelEndPanel->Child(1).SetActive(true);
  const int refills = GetServices().settings ? GetServices().settings->GetInt("Game Won", 0) : 0;
  if (refills <= 5) Rate_us_popup();
  Fill_fuel_start = false;
}

void canvas_handler::OnClickFuelFill() {
  Click();
  SetVehicleCameraEnabled(true);
  Show(GamePlay, true);
  Show(fuelEndPanel, false);
  count = kTicksPerTank;
  InvokeRepeating("Timer_Start", kTickSeconds, kTickSeconds);
  if (PlayerisBike) {
    SetVehicleDrag(0);
  } else if (auto* car = PlayerCarController()) {
    car->StartEngine();
  }
  if (auto* promo = GetScene().Get<ads::IAS_Manager>()) promo->ResetMainBanners();
  if (auto* ads = AdManager()) ads->HideBannerAd();
  show_admob();
}

// ------------------------------------------------------------------ extra tank

void canvas_handler::WatchVideoAdForFreeFuel() {
  if (ExtraFueling) return;
  if (engine::SettingsStore* settings = GetServices().settings) {
    settings->SetInt("AdForFuel", 1);
    settings->SetInt("AdForCar", 0);
  }
  if (auto* ads = AdManager()) ads->ShowRewardBasedVideo();
}

void canvas_handler::RewardedFuel() {
  SetFill(extraFuelFillImg, 1);
  ExtraFueling = true;
  SetFill(fill_Image, 1);  // the main tank is refilled too
  count = kTicksPerTank;
  Show(VideoIconFor2xFuel, false);
  if (engine::SettingsStore* settings = GetServices().settings)
    settings->SetInt("VideosWatched", settings->GetInt("VideosWatched", 0) + 1);
  if (auto* ads = AdManager()) ads->RequestRewardedVideo("Fuel");
}

}  // namespace game
