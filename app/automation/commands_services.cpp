// Automation commands that reach the platform services around the scene: settings, the log,
// the advert stand-in, sounds heard, links opened, and quitting.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "app/automation/commands.h"
#include "app/runner/runtime.h"
#include "engine/desktop/offscreen_target.h"
#include "engine/platform/ad_sdk_standin.h"
#include "engine/platform/app_services.h"
#include "engine/settings/settings_store.h"

namespace app::automation {

namespace {

using engine::ads::StandInAdSdk;

// The int and float alternatives are tried first, so whatever is left must be a string. A further
// alternative in SettingValue would make std::get throw std::bad_variant_access here.
json SettingJson(const engine::SettingValue& value) {
  if (auto* i = std::get_if<int>(&value)) return *i;
  if (auto* f = std::get_if<float>(&value)) return FloatJson(*f);
  return std::get<std::string>(value);
}

// Optional for reading (any type), required for writing.
std::optional<std::string> SettingType(const Args& args, bool required) {
  auto type = required ? std::optional(args.String("type")) : args.OptString("type");
  // An absent optional type passes unchecked and stands for any type.
  if (type && *type != "int" && *type != "float" && *type != "string")
    throw RequestError("argument 'type' must be \"int\", \"float\" or \"string\", not \"" + *type + "\"");
  return type;
}

json Setting(State& state, const Args& args) {
  std::string key = args.String("key");
  auto type = SettingType(args, false);
  engine::SettingsStore& settings = state.runtime.Settings();
  auto stored = settings.Find(key);
  // A key holding another type reads as missing, the way the game's typed reads see it.
  bool exists = stored && (!type || engine::TypeName(*stored) == *type);
  // "type" comes from the store even when the asked type does not match. Asking for an int under a
  // key that holds a float gives exists false, type "float" and a null value.
  json out{{"exists", exists}, {"type", std::string(settings.TypeOf(key))}};
  out["value"] = exists ? SettingJson(*stored) : json(nullptr);
  return out;
}

// Expects a type that SettingType has already checked: anything other than "string" or "float" is
// handled as int.
engine::SettingValue SettingToStore(const std::string& type, const Args& args) {
  const json* value = args.Raw("value");
  if (!value) throw RequestError("missing argument 'value'");
  if (type == "string") {
    if (!value->is_string()) throw RequestError("argument 'value' must be a string for type string");
    return value->get<std::string>();
  }
  if (type == "float") {
    if (!value->is_number()) throw RequestError("argument 'value' must be a number for type float");
    double d = value->get<double>();
    // The test is made on the narrowed value. 1e39 is finite as a double but past the largest
    // float, about 3.4e38, so it is refused here instead of being stored as infinity.
    if (!std::isfinite(float(d))) throw RequestError("argument 'value' is out of range for type float");
    return float(d);
  }
  auto whole = args.OptInteger("value");
  // Compared while still 64 bits wide, so 2147483648 is refused instead of wrapping to a negative
  // int in the cast below.
  if (*whole < INT_MIN || *whole > INT_MAX) throw RequestError("argument 'value' is out of range for type int");
  return int(*whole);
}

// Type and value are both converted before Set is called, so a refused request leaves the stored
// setting alone. The reply shows the value as converted to the stored type, not as it was sent.
json SetSetting(State& state, const Args& args) {
  std::string key = args.String("key");
  std::string type = *SettingType(args, true);
  engine::SettingValue value = SettingToStore(type, args);
  state.runtime.Settings().Set(key, value);
  return {{"value", SettingJson(value)}};
}

json Log(State& state, const Args&) {
  json lines = json::array();
  // Any level other than Error goes out as "info".
  for (const engine::LogLine& line : state.log.Take())
    lines.push_back({{"level", line.level == engine::LogLevel::Error ? "error" : "info"}, {"text", line.text}});
  return {{"lines", std::move(lines)}};
}

struct ModeName {
  std::string_view name;
  StandInAdSdk::FillMode mode;
};
// Read in both directions: Ads turns a requested name into a mode, and NameOf turns the current
// mode back into a name. A FillMode without a row here cannot be requested and is reported as "?".
constexpr ModeName kModes[] = {
    {"simulated", StandInAdSdk::FillMode::Simulated},
    {"instant", StandInAdSdk::FillMode::Instant},
    {"never", StandInAdSdk::FillMode::Never},
    {"manual", StandInAdSdk::FillMode::Manual},
};

std::string_view NameOf(StandInAdSdk::FillMode mode) {
  for (const ModeName& m : kModes)
    if (m.mode == mode) return m.name;
  return "?";
}

json BannerJson(const engine::ads::BannerView& banner) {
  json out{{"adUnitId", banner.AdUnitId()},
           {"size", engine::ads::ToString(banner.Size())},
           {"visible", banner.Visible()},
           {"loaded", banner.Loaded()}};
  // "position" has two shapes that a client must tell apart: a string when the banner has an
  // anchor, otherwise an [x, y] array.
  const auto& placement = banner.Placement();
  if (placement.anchor)
    out["position"] = std::string(engine::ads::ToString(*placement.anchor));
  else
    out["position"] = json::array({placement.x, placement.y});
  return out;
}

// The reply to each accepted "ads" request, built after any change so that it shows the new state.
json AdsStateJson(const StandInAdSdk& ads) {
  json banners = json::array();
  for (const engine::ads::BannerView* banner : ads.Banners()) banners.push_back(BannerJson(*banner));
  return {{"mode", std::string(NameOf(ads.Mode()))},
          {"initialized", ads.Initialized()},
          {"showingInterstitial", ads.ShowingInterstitial()},
          {"interstitialSecondsLeft", ads.InterstitialSecondsLeft()},
          {"showingRewarded", ads.ShowingRewardedVideo()},
          {"rewardedSecondsLeft", ads.RewardedSecondsLeft()},
          {"banners", std::move(banners)}};
}

// With no arguments this only reads: nothing is set or raised, and the current state is returned.
json Ads(State& state, const Args& args) {
  StandInAdSdk& ads = state.runtime.Ads();
  auto mode = args.OptString("mode");
  auto event = args.OptString("event");
  auto message = args.OptString("message");
  if (message && !event) throw RequestError("argument 'message' goes with 'event'");

  // Everything is checked before anything changes, so a refused request leaves no trace.
  const ModeName* newMode = nullptr;
  if (mode) {
    auto it = std::find_if(std::begin(kModes), std::end(kModes), [&](const ModeName& m) { return m.name == *mode; });
    if (it == std::end(kModes)) throw RequestError("unknown ad mode '" + *mode + "'");
    // Points into the static kModes table, so it stays valid; null means the request leaves the
    // mode alone.
    newMode = it;
  }
  if (event) {
    auto names = StandInAdSdk::EventNames();
    if (std::find(names.begin(), names.end(), *event) == names.end())
      throw RequestError("unknown ad event '" + *event + "'");
  }
  if (newMode) ads.SetFillMode(newMode->mode);
  if (event && !ads.RaiseEvent(*event, message.value_or("")))
    throw RequestError("no advert to raise '" + *event + "' on");
  return AdsStateJson(ads);
}

// Reports what was played since the previous call. The mark is kept in State, so callers on the
// same State share it, and a sound reported to one is not reported to the next.
json Sounds(State& state, const Args&) {
  const auto& history = state.runtime.Audio().History();
  json sounds = json::array();
  // Sequence numbers tell new one-shots from ones already reported, even when the bounded
  // history has pushed some out or identical sounds repeat while time stands still.
  for (const engine::PlayedSound& sound : history) {
    // With the mark at 5 and a history holding 4 to 8, only 6, 7 and 8 are reported.
    if (sound.sequence <= state.lastSoundSeen) continue;
    sounds.push_back({{"clip", sound.clip},
                      {"volumeScale", FloatJson(sound.volumeScale)},
                      {"volume", FloatJson(sound.volume)}});
  }
  // The mark moves to the total played, not to the last entry listed, so it is right even when the
  // history is empty.
  state.lastSoundSeen = state.runtime.Audio().PlayedCount();
  return {{"sounds", std::move(sounds)}};
}

// Unlike Sounds, this keeps no mark in State; the list goes out as the runtime gives it.
json Urls(State& state, const Args&) { return {{"urls", state.runtime.OpenedUrls()}}; }

// Draws what the window shows into a PNG: only while a window (or its offscreen stand-in) runs.
json Screenshot(State& state, const Args& args) {
  const auto& snapshot = state.runtime.GetSnapshotter();
  if (!snapshot) throw RequestError("screenshots need the window: run without --headless");
  // Width and height fall back separately, with no regard for the aspect ratio: on a 1280x720
  // screen, a request with only width 640 draws 640x720.
  const engine::Vec2 screen = state.runtime.ScreenSize().value_or(engine::Vec2(1280, 720));
  const auto width = args.OptInteger("width").value_or(std::int64_t(screen.x));
  const auto height = args.OptInteger("height").value_or(std::int64_t(screen.y));
  // Checked as 64-bit values, which is what makes the casts to int further down lossless.
  if (width < 16 || height < 16 || width > 7680 || height > 4320)
    throw RequestError("width and height must be between 16x16 and 7680x4320");
  const std::string file = args.String("file");
  const std::string pixels = snapshot(int(width), int(height));
  // An empty string is how the snapshotter reports failure; it must be caught before SavePng,
  // which is given the pixels along with the size.
  if (pixels.empty()) throw RequestError("drawing the picture failed");
  if (!engine::SavePng(file, int(width), int(height), pixels))
    throw RequestError("cannot write " + file);
  return {{"file", file}, {"width", width}, {"height", height}};
}

// Shutdown runs inside the command, so its work is done before the reply is returned. The quit
// flag is set after it, and stays unset if Shutdown throws.
json Quit(State& state, const Args&) {
  state.runtime.Shutdown();  // the scene's teardown first, then the settings flushed and closed
  state.quit = true;
  return json::object();
}

// The names are what a request uses to pick a handler; a new handler needs a row here to be
// reachable through ServiceCommands.
const Command kServiceCommands[] = {
    {"setting", Setting}, {"set_setting", SetSetting}, {"log", Log},   {"ads", Ads},
    {"sounds", Sounds},   {"urls", Urls},              {"screenshot", Screenshot},
    {"quit", Quit},
};

}  // namespace

// The span refers to a static array, so callers may keep it for the life of the program.
std::span<const Command> ServiceCommands() { return kServiceCommands; }

}  // namespace app::automation
