/*
 * Follows the audio system's record of started sounds and shows the words of the radio calls among
 * them. The builder fills the table of clip names, words and times and hands over the objects to
 * show; Start takes the current play count as its baseline, and Update compares that count with
 * the newest one on each frame. A line comes down when its time has passed or when subtitles are
 * turned off. The on/off choice is read from the settings store at each use, so the button's
 * caption and the display cannot disagree.
 */
#include "content/radio_subtitles.h"

#include <algorithm>

#include "content/ui_builder.h"
#include "engine/audio/audio.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"
#include "game/canvas_handler.h"

namespace content {
namespace {

constexpr const char* kSetting = "Subtitles";
// A short call stays up long enough to be read.
constexpr float kShortest = 2.0f;
constexpr float kAfterTheWords = 0.75f;

}  // namespace

ENGINE_REGISTER(RadioSubtitles, c) {
  c.Op("ToggleSubtitles", &RadioSubtitles::ToggleSubtitles);
  c.Op("SubtitlesOn", &RadioSubtitles::SubtitlesOn);
}

bool RadioSubtitles::SubtitlesOn() const {
  const engine::SettingsStore* settings = GetServices().settings;
  // Subtitles count as on when there is no store or nothing has been saved yet.
  return !settings || settings->GetInt(kSetting, 1) != 0;
}

void RadioSubtitles::ToggleSubtitles() {
  if (engine::SettingsStore* settings = GetServices().settings)
    settings->SetInt(kSetting, SubtitlesOn() ? 0 : 1);
  if (!SubtitlesOn() && line) line->SetActive(false);
  ShowToggle();
}

void RadioSubtitles::ShowToggle() {
  if (toggleCaption) toggleCaption->SetText(SubtitlesOn() ? "SUBTITLES: ON" : "SUBTITLES: OFF");
}

void RadioSubtitles::Start() {
  ShowToggle();
  // Calls played before the first frame are not put up late.
  if (const engine::AudioSystem* audio = GetServices().audio) seen_ = audio->PlayedCount();
}

void RadioSubtitles::Update() {
  const engine::AudioSystem* audio = GetServices().audio;
  if (!audio || !text || !line) return;
  const double now = GetScene().GetTime().time;
  if (audio->PlayedCount() != seen_) {
    // The newest calls are at the back; those older than the last look were seen already.
    const auto& history = audio->History();
    // With seen_ at 5 and sequences 4 to 7 in the history, this visits 7, then 6, and stops at 5.
    for (auto it = history.rbegin(); it != history.rend() && it->sequence > seen_; ++it) {
      const auto said = std::find_if(lines.begin(), lines.end(),
                                     [&](const Line& l) { return l.clip == it->clip; });
      // Other sounds are skipped, so a radio call started just before one in the same frame is
      // still found.
      if (said == lines.end() || !SubtitlesOn()) continue;
      text->SetText(said->words);
      line->SetActive(true);
      hideAt_ = now + said->seconds;
      break;
    }
    seen_ = audio->PlayedCount();
  }
  if (line->ActiveSelf() && now >= hideAt_) line->SetActive(false);
}

RadioSubtitles& BuildRadioSubtitles(UiBuilder& ui, engine::GameObject& canvasRoot,
                                    engine::GameObject& pauseScreen,
                                    const game::canvas_handler& h) {
  engine::GameObject& holder = ui.Node(canvasRoot, "RadioSubtitles", Stretch());
  auto& subtitles = holder.AddComponent<RadioSubtitles>();
  // Above the mission offer, which comes with the first call.
  engine::GameObject& line =
      ui.Box(holder, "Subtitle", At({0.5f, 0}, {0, 300}, {760, 48}), palette::kShade).Object();
  line.GetComponent<engine::ui::Image>()->raycastTarget = false;
  auto& words = ui.Label(line, "Text", "", 28, Stretch(), palette::kText);
  // Only the line is hidden, not the holder with the component, so Update keeps running.
  line.SetActive(false);
  subtitles.line = engine::ObjectRef(&line);
  subtitles.text = engine::Ref<engine::ui::Text>(&words);
  auto seconds = [](const engine::ClipRef& clip) {
    // A 1 second clip gives 1.75, raised to 2; a 3 second clip gives 3.75; an unset clip gives 2.
    return std::max(kShortest, (clip ? clip->Length() : 0.0f) + kAfterTheWords);
  };
  subtitles.lines = {
      {"HeavyFire", "Radio: \"Taking heavy fire!\"", seconds(h.HeavyFire)},
      {"NeedTransport", "Radio: \"We need transport!\"", seconds(h.NeedTransport)},
      {"transportIsInway", "You: \"Transport is on the way.\"", seconds(h.transportIsInway)},
      {"persuitOfsuspect", "You: \"In pursuit of suspect.\"", seconds(h.persuitOfsuspect)},
  };
  auto& toggle = ui.Button(pauseScreen, "ToggleSubtitles", Centered({0, -100}, {320, 50}),
                           "SUBTITLES: ON", palette::kNeutral, subtitles, "ToggleSubtitles");
  subtitles.toggleCaption = engine::Ref<engine::ui::Text>(
      toggle.Object().FindChild("Label")->GetComponent<engine::ui::Text>());
  return subtitles;
}

}  // namespace content
