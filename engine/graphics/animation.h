// Named animations: clips of transform keyframes played on an object, with events at set times
// that call an operation by name on a component of the object.
//
//   AnimationClip open{"Open"};
//   open.Track("Door").Rotation(0, {0, 0, 0}).Rotation(0.5f, {0, 90, 0});
//   open.Event(0.5f, "DoorOpened");          // every component of the object that has it
//   auto& anim = object.AddComponent<Animation>();
//   anim.AddClip(std::move(open));            // names resolved here, once
//   anim.Play("Open");
//
// Clips advance in game time, scaled by `speed`: at time scale 0 nothing moves. One clip plays
// at a time; Play of another clip replaces it, Play of the clip already playing lets it go on.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/value.h"

namespace engine {

struct OpInfo;
class Transform;

// How keys blend (named apart from the Rigidbody's drawn-pose Interpolation: both headers meet
// in components that animate a physics body).
enum class KeyInterpolation {
  Linear,
  Smooth,  // eases in and out of every key (zero slope at the keys)
};

enum class WrapMode {
  Once,  // holds the last pose and stops at the end
  Loop,
};

// One key of a track (named apart from the input's Key: both headers meet in components that
// animate and read keys).
template <class T>
struct Keyframe {
  float time;
  T value;
};

// The keys of one transform: the object itself (empty path) or a descendant, by the names of
// its children joined by "/". A channel without keys is left alone.
struct AnimationTrack {
  std::string path;
  std::vector<Keyframe<Vec3>> position;  // local position
  std::vector<Keyframe<Quat>> rotation;  // local rotation
  std::vector<Keyframe<Vec3>> scale;     // local scale

  AnimationTrack& Position(float time, Vec3 value);
  AnimationTrack& Rotation(float time, Vec3 eulerDegrees);
  AnimationTrack& Rotation(float time, Quat value);
  AnimationTrack& Scale(float time, Vec3 value);
};

struct AnimationEvent {
  float time = 0;
  std::string op;
  std::string component;          // class name; empty: every component of the object with op
  std::optional<Value> argument;  // for an operation that takes one argument
};

struct AnimationClip {
  explicit AnimationClip(std::string clipName = "", WrapMode clipWrap = WrapMode::Once,
                         KeyInterpolation clipInterpolation = KeyInterpolation::Linear)
      : name(std::move(clipName)), wrap(clipWrap), interpolation(clipInterpolation) {}

  std::string name;
  WrapMode wrap = WrapMode::Once;
  KeyInterpolation interpolation = KeyInterpolation::Linear;
  float length = 0;  // seconds; 0: the time of the last key or event
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationEvent> events;

  // The track of path, made on first use.
  AnimationTrack& Track(std::string_view path = "");
  AnimationClip& Event(float time, std::string op, std::string component = "",
                       std::optional<Value> argument = std::nullopt);
  // length, or the last key or event time when length is 0.
  float Duration() const;
};

class Animation : public Component {
  ENGINE_COMPONENT(Animation)
 public:
  Animation();
  ~Animation() override;

  float speed = 1;           // playback rate; 0 holds the pose, negative counts as 0
  std::string playOnStart;   // a clip to play when the component starts, if any

  // Resolves the clip's tracks and event names against the object as it is now, so add the
  // children and the components the events call first. A path or name that does not resolve,
  // an event whose argument does not fit its operation, or a negative time is a set-up error:
  // logged, and the clip is not added (false). A clip of the same name is replaced.
  bool AddClip(AnimationClip clip);
  bool HasClip(std::string_view name) const;

  // false (with a log line) for an unknown clip. Samples the first pose at once.
  bool Play(const std::string& name);
  // Stops where it is: the pose stays.
  void Stop();
  bool IsPlaying(const std::string& name) const;
  bool IsPlayingAny() const { return current_ != nullptr; }
  // Seconds into the current pass of the clip playing (0 when none).
  float Time() const { return time_; }

  // Every component of the object exists.
  void Start() override;
  // Game time: frozen when the time scale is 0.
  void Update() override;

 private:
  struct Bound;

  void Advance(float seconds);
  // Fires the events with time in [from, to] (from itself excluded unless fromIncluded).
  // false when an event changed what plays, so the caller must stop.
  bool FireBetween(float from, float to, bool fromIncluded);
  void Sample(float time);

  // Shared so a clip stays whole while its events run, even if one of them replaces it.
  std::vector<std::shared_ptr<Bound>> clips_;
  std::shared_ptr<Bound> current_;
  float time_ = 0;
  bool passStarted_ = false;  // the events at time 0 of this pass have fired
  std::uint64_t playSerial_ = 0;  // changes on every Play and Stop
};

}  // namespace engine
