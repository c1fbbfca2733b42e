/*
 * Poses objects over time from keyframe clips and calls named component operations on the way. A
 * clip is filled through chained builder calls; AddClip then checks it, sorts its keys and binds
 * its paths and event names to objects and operations, so a running clip needs no lookup by name.
 * Play makes a bound clip current, and Update moves it on through Advance, which fires the events
 * passed over before it samples the pose. An event may play, stop or destroy, so Advance goes on
 * using the playback state only when FireBetween returns true.
 */
#include "engine/graphics/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/scene/game_object.h"
#include "engine/scene/time.h"

namespace engine {

ENGINE_REGISTER(Animation, c) {
  c.Op("Play", &Animation::Play);
  c.Op("Stop", &Animation::Stop);
  c.Op("IsPlaying", &Animation::IsPlaying);
}

namespace {

// A frame far longer than a loop (a stall, a huge speed) would otherwise fire its events
// thousands of times in one go; past this many passes the rest are skipped.
constexpr int kMaxPassesPerFrame = 16;

// For u in 0..1. Smooth moves 0.25 to 0.15625 and leaves 0, 0.5 and 1 where they are.
float Ease(float u, KeyInterpolation interpolation) {
  return interpolation == KeyInterpolation::Smooth ? u * u * (3 - 2 * u) : u;
}

Vec3 Blend(Vec3 a, Vec3 b, float u) { return a + (b - a) * u; }
Quat Blend(Quat a, Quat b, float u) { return Slerp(a, b, u); }

// Keys are sorted by time; before the first and after the last the end keys hold.
template <class T>
T SampleKeys(const std::vector<Keyframe<T>>& keys, float time, KeyInterpolation interpolation) {
  // keys must not be empty, as front() is read at once; Sample skips empty channels. These two
  // returns also guarantee that the search below finds a key on both sides of time.
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // The first key strictly after time: with keys at 0 and 0.5 and time 0.125 it is the second, and
  // u is 0.25. Where two inner keys share a time, the value jumps from the first to the second.
  auto next = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const Keyframe<T>& k) { return t < k.time; });
  const Keyframe<T>& b = *next;
  const Keyframe<T>& a = *(next - 1);
  const float span = b.time - a.time;
  const float u = span > 0 ? (time - a.time) / span : 1.0f;
  return Blend(a.value, b.value, Ease(u, interpolation));
}

template <class T>
bool TimesValid(const std::vector<Keyframe<T>>& keys) {
  // NaN must be kept out because it would break the ordering that sorting and searching rely on.
  return std::all_of(keys.begin(), keys.end(),
                     [](const Keyframe<T>& k) { return std::isfinite(k.time) && k.time >= 0; });
}

template <class T>
void SortKeys(std::vector<Keyframe<T>>& keys) {
  // Stable, so keys with equal times stay in the order they were added.
  std::stable_sort(keys.begin(), keys.end(), [](const Keyframe<T>& a, const Keyframe<T>& b) { return a.time < b.time; });
}

GameObject* Descendant(GameObject& root, std::string_view path) {
  GameObject* at = &root;
  // "Door/Handle" looks up "Door", then "Handle" below it. An empty path gives root itself, and a
  // missing child ends the loop with null.
  while (at && !path.empty()) {
    const std::size_t slash = path.find('/');
    at = at->FindChild(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return at;
}

}  // namespace

// ------------------------------------------------------------------ clip building

AnimationTrack& AnimationTrack::Position(float time, Vec3 value) {
  position.push_back({time, value});
  return *this;
}
AnimationTrack& AnimationTrack::Rotation(float time, Vec3 eulerDegrees) {
  // The angles become a quaternion here, so the blend between two keys follows Slerp, not the
  // angles.
  return Rotation(time, QuatFromEuler(eulerDegrees));
}
AnimationTrack& AnimationTrack::Rotation(float time, Quat value) {
  rotation.push_back({time, value});
  return *this;
}
AnimationTrack& AnimationTrack::Scale(float time, Vec3 value) {
  scale.push_back({time, value});
  return *this;
}

// The reference points into tracks, so a later call that adds another track can leave it dangling;
// finish one track's keys before asking for the next path.
AnimationTrack& AnimationClip::Track(std::string_view path) {
  for (AnimationTrack& t : tracks)
    if (t.path == path) return t;
  tracks.push_back({std::string(path), {}, {}, {}});
  return tracks.back();
}

AnimationClip& AnimationClip::Event(float time, std::string op, std::string component,
                                    std::optional<Value> argument) {
  events.push_back({time, std::move(op), std::move(component), std::move(argument)});
  return *this;
}

float AnimationClip::Duration() const {
  // A set length wins over later times: with length 0.5, an event at 0.8 never fires and a key at
  // 0.8 is approached but not reached.
  if (length > 0) return length;
  float last = 0;
  for (const AnimationTrack& t : tracks) {
    for (const auto& k : t.position) last = std::max(last, k.time);
    for (const auto& k : t.rotation) last = std::max(last, k.time);
    for (const auto& k : t.scale) last = std::max(last, k.time);
  }
  for (const AnimationEvent& e : events) last = std::max(last, e.time);
  return last;
}

// ------------------------------------------------------------------ Animation

struct Animation::Bound {
  // One event bound to one component. An event that names no component becomes one Call for each
  // component that has the operation.
  struct Call {
    float time;
    Ref<Component> target;
    const OpInfo* op;
    std::vector<Value> args;
  };
  AnimationClip clip;
  float duration = 0;
  std::vector<Ref<GameObject>> targets;  // one per track
  std::vector<Call> calls;               // sorted by time
};

Animation::Animation() = default;
Animation::~Animation() = default;

bool Animation::AddClip(AnimationClip clip) {
  const std::string where = "animation: clip '" + clip.name + "' on " + Object().Path() + ": ";
  auto refuse = [&](const std::string& why) {
    log::Error(where + why);
    return false;
  };
  // The clip is bound apart from clips_ and stored only at the end, so a refusal leaves the stored
  // clips and the playback as they were.
  auto bound = std::make_shared<Bound>();
  for (AnimationTrack& track : clip.tracks) {
    if (!TimesValid(track.position) || !TimesValid(track.rotation) || !TimesValid(track.scale))
      return refuse("a key of track '" + track.path + "' has a negative or undefined time");
    SortKeys(track.position);
    SortKeys(track.rotation);
    SortKeys(track.scale);
    GameObject* target = Descendant(Object(), track.path);
    if (!target) return refuse("no object at '" + track.path + "'");
    // Added in track order, because Sample pairs targets[i] with tracks[i].
    bound->targets.push_back(target);
  }
  for (const AnimationEvent& event : clip.events) {
    if (!std::isfinite(event.time) || event.time < 0)
      return refuse("event '" + event.op + "' has a negative or undefined time");
    const int arity = event.argument ? 1 : 0;
    const std::size_t before = bound->calls.size();
    for (const auto& c : Object().Components()) {
      if (c->Destroying()) continue;
      if (!event.component.empty() && c->Class().Name() != event.component) continue;
      const OpInfo* op = c->Class().FindOp(event.op);
      if (!op) continue;
      // A single mismatch refuses the whole clip, even if another component's operation of that
      // name would fit.
      if (op->arity != arity)
        return refuse(c->Class().Name() + "." + event.op + " takes " + std::to_string(op->arity) +
                      " argument(s), the event gives " + std::to_string(arity));
      std::vector<Value> args;
      if (event.argument) args.push_back(*event.argument);
      bound->calls.push_back({event.time, c.get(), op, std::move(args)});
      if (!event.component.empty()) break;  // the first component of that class
    }
    if (bound->calls.size() == before)
      return refuse(event.component.empty()
                        ? "no component of the object has an operation '" + event.op + "'"
                        : "no component " + event.component + " with an operation '" + event.op + "'");
  }
  // FireBetween breaks off at the first call past its range, so it needs time order. Calls at the
  // same time keep the order of the events, then of the components.
  std::stable_sort(bound->calls.begin(), bound->calls.end(),
                   [](const Bound::Call& a, const Bound::Call& b) { return a.time < b.time; });
  // Must come before the move below, which takes the tracks and events out of clip.
  bound->duration = clip.Duration();
  bound->clip = std::move(clip);

  for (auto& existing : clips_) {
    if (existing->clip.name != bound->clip.name) continue;
    // The replacement does not take over playback; it has to be played again.
    if (current_ == existing) Stop();
    existing = std::move(bound);
    return true;
  }
  clips_.push_back(std::move(bound));
  return true;
}

bool Animation::HasClip(std::string_view name) const {
  return std::any_of(clips_.begin(), clips_.end(), [&](const auto& b) { return b->clip.name == name; });
}

bool Animation::Play(const std::string& name) {
  // No restart and no new serial, so an event that plays its own clip does not cut the pass short.
  if (current_ && current_->clip.name == name) return true;
  for (auto& bound : clips_) {
    if (bound->clip.name != name) continue;
    current_ = bound;
    time_ = 0;
    // Events at time 0 wait for the next Advance; only the pose is set now.
    passStarted_ = false;
    // Lets a FireBetween that is still running see that its clip was replaced.
    ++playSerial_;
    Sample(0);
    return true;
  }
  log::Error("animation: " + Object().Path() + " has no clip '" + name + "'");
  return false;
}

void Animation::Stop() {
  current_ = nullptr;
  time_ = 0;
  passStarted_ = false;
  ++playSerial_;
}

bool Animation::IsPlaying(const std::string& name) const { return current_ && current_->clip.name == name; }

void Animation::Start() {
  if (!playOnStart.empty()) Play(playOnStart);
}

void Animation::Update() {
  if (current_) Advance(GetTime().deltaTime * std::max(speed, 0.0f));
}

bool Animation::FireBetween(float from, float to, bool fromIncluded) {
  const std::shared_ptr<const Bound> playing = current_;
  const std::uint64_t serial = playSerial_;
  // An event may destroy this component, so this is tested before the member playSerial_ is read
  // again.
  const std::weak_ptr<const char> alive = Life();
  for (const Bound::Call& call : playing->calls) {
    if (call.time > to) break;
    // The previous step already fired the events at from: after a step to 0.5, the next one covers
    // times above 0.5 only.
    if (call.time < from || (call.time == from && !fromIncluded)) continue;
    Component* target = call.target.Get();
    if (!target || target->Destroying()) continue;
    std::string why;
    if (!call.op->invoke(*target, call.args, nullptr, &why))
      log::Error("animation: event " + target->Class().Name() + "." + call.op->name + " failed: " + why);
    // The operation may have played another clip, stopped this one or destroyed the object.
    if (alive.expired() || serial != playSerial_) return false;
  }
  return true;
}

// Needs a current clip. In a one-second loop at 0.8, a step of 0.5 gives to = 1.3: events after
// 0.8 up to 1 fire, then a new pass fires those from 0 to 0.3 and the pose is sampled at 0.3.
void Animation::Advance(float seconds) {
  const float duration = current_->duration;
  const bool loops = current_->clip.wrap == WrapMode::Loop && duration > 0;
  float to = time_ + seconds;
  for (int pass = 1;; ++pass) {
    const bool fromIncluded = !passStarted_;
    // Set before the events run, so it cannot overwrite the reset made by a Play or Stop among
    // them.
    passStarted_ = true;
    const bool ends = to >= duration;
    // On false this object may no longer exist, so no member is touched after it.
    if (!FireBetween(time_, ends ? duration : to, fromIncluded)) return;
    if (!ends) {
      time_ = to;
      Sample(time_);
      return;
    }
    // A looping clip of zero duration also ends here; otherwise the loop would never use up to.
    if (!loops) {
      // Sampled before Stop, which clears current_.
      Sample(duration);
      Stop();
      return;
    }
    to -= duration;
    // With duration 1 and 24.25 left after the 16th pass, fmod leaves 0.25, so the next pass is
    // the last and the phase is kept.
    if (pass >= kMaxPassesPerFrame) to = std::fmod(to, duration);
    time_ = 0;
    passStarted_ = false;
  }
}

void Animation::Sample(float time) {
  const Bound& bound = *current_;
  const KeyInterpolation how = bound.clip.interpolation;
  for (std::size_t i = 0; i < bound.clip.tracks.size(); ++i) {
    GameObject* target = bound.targets[i].Get();
    // A target that is gone loses only its own track; the others still move.
    if (!target) continue;
    const AnimationTrack& track = bound.clip.tracks[i];
    Transform& transform = target->GetTransform();
    if (!track.position.empty()) transform.SetLocalPosition(SampleKeys(track.position, time, how));
    if (!track.rotation.empty()) transform.SetLocalRotation(SampleKeys(track.rotation, time, how));
    if (!track.scale.empty()) transform.SetLocalScale(SampleKeys(track.scale, time, how));
  }
}

}  // namespace engine
