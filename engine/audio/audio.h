// The audio model: clips, emitters (AudioSource) and the global volume. The system hands what
// should be heard to a backend; headless runs have none and only keep a short history of
// one-shots for tests and the automation channel.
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

// What a device backend plays. Volumes passed in already include the global volume.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void PlayOneShot(const AudioClip& clip, float volume, float pitch, Vec3 position) = 0;
  virtual void SetGlobalVolume(float volume) = 0;
};

struct PlayedSound {
  std::string clip;
  float volumeScale;  // as asked by the game
  float volume;       // emitter volume * scale * global volume: what is heard
  double time;        // game time when it started
  std::uint64_t sequence;  // 1 for the first one-shot of the run, then counting up
};

class AudioSystem {
 public:
  float Volume() const { return volume_; }
  void SetVolume(float volume);
  void SetBackend(AudioBackend* backend) { backend_ = backend; }

  // volumeScale is what the game asked for; emitterVolume the emitter's own volume.
  void PlayOneShot(const AudioClip& clip, float emitterVolume, float volumeScale, float pitch,
                   Vec3 position, double time);

  // The most recent one-shots, oldest first (at most kHistory).
  const std::deque<PlayedSound>& History() const { return history_; }
  void ClearHistory() { history_.clear(); }
  // How many one-shots have played in all: the sequence number of the latest.
  std::uint64_t PlayedCount() const { return played_; }
  static constexpr std::size_t kHistory = 256;

 private:
  float volume_ = 1;
  AudioBackend* backend_ = nullptr;
  std::deque<PlayedSound> history_;
  std::uint64_t played_ = 0;
};

class AudioSource : public Component {
  ENGINE_COMPONENT(AudioSource)
  ClipRef clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;

  // Plays clip once on top of whatever this emitter plays, at volume * volumeScale.
  void PlayOneShot(const ClipRef& oneShot, float volumeScale = 1);
  void Play();
  void Stop();
  bool IsPlaying() const { return playing_; }

 private:
  bool playing_ = false;
};

}  // namespace engine
