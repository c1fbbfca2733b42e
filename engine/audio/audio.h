// The audio model: clips, emitters (AudioSource), the listener and the global volume. The
// system hands what should be heard to a backend; headless runs have none and only keep a short
// history of one-shots and the list of voices playing, for tests and the automation channel.
//
// Two kinds of sound: a one-shot is fire and forget; a voice is started, followed every frame
// (gain, pitch, position: an engine loop whose pitch follows the speed) and stopped by its owner.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

struct AudioClip {
  std::string name;
  int sampleRate = 22050;
  std::vector<float> samples;  // mono, -1..1
  float Length() const { return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0; }
};
using ClipRef = std::shared_ptr<const AudioClip>;

// How one sound is heard. The gain never includes the global volume: the backend applies that
// once, as the listener's gain, so a change of volume reaches the sounds already playing.
struct SoundParams {
  float gain = 1;
  float pitch = 1;           // playback rate: 2 is an octave up and twice as fast
  Vec3 position = Vec3Zero();  // world position, engine frame
  bool spatial = false;      // false: heard as it is wherever the listener stands (UI, radio)
  float minDistance = 1;     // spatial: full gain up to this distance, then gain min / distance
  float maxDistance = 500;   // spatial: no further fall-off beyond this distance
};

using VoiceId = std::uint64_t;  // 0 is no voice

// What a device backend plays. All positions and directions are in the engine's frame.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void PlayOneShot(const ClipRef& clip, const SoundParams& sound) = 0;
  // A voice its caller updates and stops; one that does not loop also ends by itself, and
  // updating or stopping it afterwards does nothing. 0 when no voice could be started.
  virtual VoiceId StartVoice(const ClipRef& clip, const SoundParams& sound, bool loop) = 0;
  virtual void UpdateVoice(VoiceId voice, const SoundParams& sound) = 0;
  virtual void StopVoice(VoiceId voice) = 0;
  virtual void SetGlobalVolume(float volume) = 0;
  // forward and up need not be unit length.
  virtual void SetListener(Vec3 position, Vec3 forward, Vec3 up) = 0;
};

struct PlayedSound {
  std::string clip;
  float volumeScale;  // as asked by the game
  float volume;       // emitter volume * scale * global volume: what is heard
  double time;        // game time when it started
  std::uint64_t sequence;  // 1 for the first one-shot of the run, then counting up
};

// A voice as the system knows it (the same with or without a backend).
struct ActiveVoice {
  VoiceId id;
  ClipRef clip;
  SoundParams sound;
  bool loop;
};

struct AudioListener {
  Vec3 position = Vec3Zero();
  Vec3 forward = Vec3Forward();
  Vec3 up = Vec3Up();
};

class AudioSystem {
 public:
  float Volume() const { return volume_; }
  void SetVolume(float volume);
  // The backend must outlive its use here: set null before destroying it. Voices already
  // playing move to the new backend, so one made after the scene was built still hears the
  // loops started while loading.
  void SetBackend(AudioBackend* backend);
  AudioBackend* Backend() const { return backend_; }

  // The front end moves the listener to the main camera each frame.
  void SetListener(Vec3 position, Vec3 forward, Vec3 up);
  const AudioListener& GetListener() const { return listener_; }

  // volumeScale is what the game asked for; emitterVolume the emitter's own volume. Heard as a
  // sound without position (see SoundParams::spatial).
  void PlayOneShot(const AudioClip& clip, float emitterVolume, float volumeScale, float pitch,
                   Vec3 position, double time);
  // sound.gain is the emitter's own volume; volumeScale what the game asked for.
  void PlayOneShot(const ClipRef& clip, const SoundParams& sound, float volumeScale, double time);

  // Voices stay listed until stopped, also one that does not loop and has played out (its
  // owner knows the clip's length). A start counts in the history like a one-shot.
  VoiceId StartVoice(const ClipRef& clip, const SoundParams& sound, bool loop, double time);
  void UpdateVoice(VoiceId voice, const SoundParams& sound);
  void StopVoice(VoiceId voice);  // unknown ids are ignored
  const std::vector<ActiveVoice>& Voices() const { return voices_; }
  const ActiveVoice* FindVoice(VoiceId voice) const;

  // The most recent one-shots, oldest first (at most kHistory).
  const std::deque<PlayedSound>& History() const { return history_; }
  void ClearHistory() { history_.clear(); }
  // How many one-shots have played in all: the sequence number of the latest.
  std::uint64_t PlayedCount() const { return played_; }
  static constexpr std::size_t kHistory = 256;

 private:
  void Remember(const std::string& clip, float volumeScale, float heard, double time);

  float volume_ = 1;
  AudioBackend* backend_ = nullptr;
  AudioListener listener_;
  std::deque<PlayedSound> history_;
  std::uint64_t played_ = 0;
  std::vector<ActiveVoice> voices_;
  std::vector<VoiceId> backendVoices_;  // parallel to voices_: the backend's id of each, or 0
  VoiceId nextVoice_ = 1;
};

// An emitter on a scene object. Play and PlayOneShot use the object's world position when
// spatial is set; a playing voice follows volume, pitch and the position every frame.
class AudioSource : public Component {
  ENGINE_COMPONENT(AudioSource)
 public:
  ClipRef clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool playOnAwake = false;  // starts playing each time the emitter is enabled
  bool spatial = false;
  float minDistance = 1;
  float maxDistance = 500;

  // Plays oneShot once on top of whatever this emitter plays, at volume * volumeScale.
  void PlayOneShot(const ClipRef& oneShot, float volumeScale = 1);
  // Plays clip from its start (restarting it when it plays already): until Stop when loop is
  // set, else once.
  void Play();
  void Stop();
  bool IsPlaying() const { return voice_ != 0; }

  // The object shows and the emitter is enabled.
  void OnEnable() override;
  // After every Update of the frame, so the voice hears this frame's speed and position.
  void LateUpdate() override;
  // Disabled, hidden or being destroyed: the voice stops with it.
  void OnDisable() override;

 private:
  SoundParams Params() const;

  VoiceId voice_ = 0;
  bool looping_ = false;  // as loop was when the voice started
  double endsAt_ = 0;  // unscaled time at which a voice that does not loop has played out
};

}  // namespace engine
