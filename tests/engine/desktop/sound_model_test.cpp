// The audio model without a device: what emitters ask of the system, and what the system
// forwards to a backend (a recording fake here; the OpenAL one has its own tests).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine::testing {
namespace {

// Remembers every call; voices it started and has not been told to stop are `live`.
class FakeBackend : public AudioBackend {
 public:
  // One recorded sound, used both for voices and for one-shots.
  struct Voice {
    VoiceId id;
    std::string clip;
    SoundParams sound;
    bool loop;
  };
  void PlayOneShot(const ClipRef& clip, const SoundParams& sound) override {
    // One-shots get id 0 because the backend interface returns no handle for them: nothing can
    // update or stop them later.
    oneShots.push_back({0, clip->name, sound, false});
  }
  VoiceId StartVoice(const ClipRef& clip, const SoundParams& sound, bool loop) override {
    // Counting up before use makes the first id 1, so 0 never names a voice, and an id is not
    // reused after its voice stops.
    live.push_back({++lastId, clip->name, sound, loop});
    return lastId;
  }
  void UpdateVoice(VoiceId voice, const SoundParams& sound) override {
    // An id that is no longer live is ignored, and so it is in StopVoice.
    if (Voice* v = Find(voice)) v->sound = sound;
  }
  void StopVoice(VoiceId voice) override {
    std::erase_if(live, [&](const Voice& v) { return v.id == voice; });
  }
  void SetGlobalVolume(float v) override { volume = v; }
  void SetListener(Vec3 p, Vec3, Vec3) override { listener = p; }

  // The pointer leads into `live`, so it holds only until a voice is started or stopped.
  Voice* Find(VoiceId id) {
    for (Voice& v : live)
      if (v.id == id) return &v;
    return nullptr;
  }

  std::vector<Voice> oneShots, live;
  VoiceId lastId = 0;
  // Neither -1 here nor the listener's start value is one the tests expect, so a matching value
  // proves that the system made the call.
  float volume = -1;
  Vec3 listener = Vec3(-1);
};

ClipRef Clip(std::string name, float seconds) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  // The samples are a constant level, since these tests depend on the clip's length and name, not
  // on its sound: half a second gives half of sampleRate samples.
  clip->samples.assign(std::size_t(seconds * float(clip->sampleRate)), 0.1f);
  return clip;
}

// Joins a scene, the audio system and the recording backend. Tests act on an AudioSource, run
// frames, and read the result from the backend and from the system's own lists.
class SoundModel : public ::testing::Test {
 protected:
  SoundModel() : scene(Services{nullptr, nullptr, &audio, nullptr, nullptr, nullptr}) {
    log::SetStderrEnabled(false);
    audio.SetBackend(&backend);
  }
  ~SoundModel() override {
    // The body runs before any member is destroyed, so the system lets go of the backend while
    // both still exist.
    audio.SetBackend(nullptr);
    log::SetStderrEnabled(true);
  }

  AudioSource& Emitter(const char* name = "Car") {
    GameObject& object = scene.CreateObject(name);
    AudioSource& source = object.AddComponent<AudioSource>();
    scene.RunFrame(1.0f / 60);  // wakes and starts it
    return source;
  }

  // The order matters: members are destroyed in reverse, so the scene and its emitters go first,
  // while the audio system they were given is still there.
  FakeBackend backend;
  AudioSystem audio;
  Scene scene;
};

TEST_F(SoundModel, ALoopFollowsTheEmitterEveryFrameUntilStopped) {
  AudioSource& engineSound = Emitter();
  engineSound.clip = Clip("EngineLoop", 1);
  engineSound.loop = true;
  engineSound.spatial = true;
  engineSound.Play();
  ASSERT_EQ(backend.live.size(), 1u);
  EXPECT_TRUE(backend.live[0].loop);

  // The car speeds up and drives on: the voice hears both in the same frame.
  engineSound.pitch = 1.7f;
  engineSound.volume = 0.5f;
  engineSound.GetTransform().SetPosition({3, 0, 40});
  scene.RunFrame(1.0f / 60);
  // This reference stays good only while no voice starts or stops; the frame above updated the
  // voice in place.
  const FakeBackend::Voice& voice = backend.live[0];
  EXPECT_FLOAT_EQ(voice.sound.pitch, 1.7f);
  EXPECT_FLOAT_EQ(voice.sound.gain, 0.5f);
  EXPECT_EQ(voice.sound.position, Vec3(3, 0, 40));
  EXPECT_TRUE(voice.sound.spatial);

  // Far longer than the clip: a loop does not end by itself.
  for (int i = 0; i < 180; ++i) scene.RunFrame(1.0f / 60);
  // 180 frames are 3 seconds, three times the clip's length.
  EXPECT_TRUE(engineSound.IsPlaying());
  engineSound.Stop();
  EXPECT_FALSE(engineSound.IsPlaying());
  EXPECT_TRUE(backend.live.empty());
  EXPECT_TRUE(audio.Voices().empty());
}

TEST_F(SoundModel, PlayWithoutLoopEndsWhenTheClipHasPlayedOutAtItsPitch) {
  // A clip of half a second, in frames of 1/60 s: it lasts 30 frames at pitch 1.
  for (float pitch : {1.0f, 2.0f, 0.5f}) {
    // Frames needed are 30, 15 and 60 for pitches 1, 2 and 0.5. The checks sit two frames before
    // and two after that, for example at 13 and 17 for pitch 2, so rounding in the summed frame
    // times does not matter.
    const int frames = int(30 / pitch);
    AudioSource& horn = Emitter();
    horn.clip = Clip("Horn", 0.5f);
    horn.pitch = pitch;
    horn.Play();
    for (int i = 0; i < frames - 2; ++i) scene.RunFrame(1.0f / 60);
    EXPECT_TRUE(horn.IsPlaying()) << "pitch " << pitch;
    for (int i = 0; i < 4; ++i) scene.RunFrame(1.0f / 60);
    EXPECT_FALSE(horn.IsPlaying()) << "pitch " << pitch;
    EXPECT_TRUE(backend.live.empty());
  }
}

TEST_F(SoundModel, DisablingOrDestroyingTheEmitterStopsItsVoice) {
  AudioSource& fire = Emitter("Fire");
  fire.clip = Clip("BurningLoop", 2);
  fire.loop = true;
  fire.Play();
  // No frame is run before the check: hiding the object must stop the voice at once. The destroyed
  // emitter further down is checked after a frame.
  fire.Object().SetActive(false);
  EXPECT_TRUE(backend.live.empty());

  AudioSource& other = Emitter("Wreck");
  other.clip = Clip("BurningLoop", 2);
  other.loop = true;
  other.Play();
  scene.Destroy(other.Object());
  scene.RunFrame(1.0f / 60);
  EXPECT_TRUE(backend.live.empty());
  EXPECT_TRUE(audio.Voices().empty());
}

TEST_F(SoundModel, PlayOnAwakeStartsEachTimeTheEmitterShows) {
  // Without the load bracket the source could wake inside AddComponent, before its clip and
  // playOnAwake are set.
  scene.BeginLoad();  // as a template is built: set up first, woken after
  GameObject& object = scene.CreateObject("Fire");
  AudioSource& fire = object.AddComponent<AudioSource>();
  fire.clip = Clip("BurningLoop", 2);
  fire.loop = true;
  fire.playOnAwake = true;
  scene.EndLoad();
  EXPECT_EQ(backend.live.size(), 1u);
  object.SetActive(false);
  object.SetActive(true);
  EXPECT_EQ(backend.live.size(), 1u) << "hidden and shown again: one voice, not two";
}

TEST_F(SoundModel, OneShotsKeepTheHistoryAndHearTheGlobalVolumeOnlyThroughTheListener) {
  AudioSource& ui = Emitter("Canvas");
  ui.volume = 0.8f;
  audio.SetVolume(0.5f);
  ui.PlayOneShot(Clip("btn_click", 0.03f), 0.5f);
  ASSERT_EQ(backend.oneShots.size(), 1u);
  // Gain is 0.8 * 0.5 = 0.4. The global 0.5 goes to the backend separately; folding it into the
  // gain too would apply it twice. The history does include it: 0.4 * 0.5 = 0.2.
  EXPECT_FLOAT_EQ(backend.oneShots[0].sound.gain, 0.4f) << "emitter volume x scale";
  EXPECT_FLOAT_EQ(backend.volume, 0.5f);
  EXPECT_FALSE(backend.oneShots[0].sound.spatial);
  ASSERT_EQ(audio.History().size(), 1u);
  EXPECT_FLOAT_EQ(audio.History()[0].volume, 0.2f) << "what is heard includes the global volume";
  EXPECT_FLOAT_EQ(audio.History()[0].volumeScale, 0.5f);
}

TEST_F(SoundModel, ABackendSetLaterHearsTheLoopsAlreadyPlaying) {
  // The fixture has already attached the fake, so it is detached first to start the sounds with no
  // backend.
  audio.SetBackend(nullptr);
  AudioSource& engineSound = Emitter();
  engineSound.clip = Clip("EngineLoop", 1);
  engineSound.loop = true;
  engineSound.Play();
  AudioSource& horn = Emitter("Horn");
  horn.clip = Clip("Horn", 0.5f);
  horn.Play();
  audio.SetListener({1, 2, 3}, Vec3Forward(), Vec3Up());
  EXPECT_EQ(audio.Voices().size(), 2u) << "headless, the system still knows what plays";

  audio.SetBackend(&backend);
  ASSERT_EQ(backend.live.size(), 1u) << "the loop moves over; the half-played horn does not";
  EXPECT_EQ(backend.live[0].clip, "EngineLoop");
  // The listener was placed while no backend was attached, so the system must have kept it and
  // passed it on when attaching, along with the volume.
  EXPECT_EQ(backend.listener, Vec3(1, 2, 3));
  EXPECT_FLOAT_EQ(backend.volume, 1);

  audio.SetBackend(nullptr);
  EXPECT_TRUE(backend.live.empty()) << "the old backend is told to let go of its voices";
  // Losing the backend ends the device voice only; the emitter still counts as playing and could
  // move to another backend.
  EXPECT_TRUE(engineSound.IsPlaying());
}

TEST_F(SoundModel, PlayAgainRestartsAsOneVoice) {
  AudioSource& horn = Emitter();
  horn.clip = Clip("Horn", 0.5f);
  horn.Play();
  horn.Play();
  // The second Play replaces the first voice instead of layering another over it.
  EXPECT_EQ(backend.live.size(), 1u);
  EXPECT_EQ(audio.Voices().size(), 1u);
  EXPECT_EQ(audio.History().size(), 2u) << "each start is heard";
}

}  // namespace
}  // namespace engine::testing
