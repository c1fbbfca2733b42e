// Scene: owns the object tree, runs the frame, and services scheduled calls, routines and
// deferred destroys.
//
// Frame order (RunFrame): pending Start; physics steps (FixedUpdate at the fixed step of game
// time, then the physics hook), between the two pose hooks; Update; scheduled calls and routines waiting for the next frame,
// for seconds or for a condition; LateUpdate; the draw hook; routines waiting for the end of the
// frame; deferred and delayed destroys.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/services.h"
#include "engine/scene/time.h"

namespace engine {

// A named builder that fills a fresh root object with components and children.
struct Template {
  std::string name;
  std::function<void(GameObject& root)> build;
};

class Scene {
 public:
  Scene();
  explicit Scene(Services services);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Services& GetServices() { return services_; }
  const Time& GetTime() const { return time_; }
  float TimeScale() const { return time_.timeScale; }
  void SetTimeScale(float scale);

  // --- Building. ---
  // Objects and components made between BeginLoad and the matching EndLoad get their Awake only
  // when the outermost load ends, so a whole scene is created before any component wakes.
  void BeginLoad() { ++loadDepth_; }
  void EndLoad();
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  GameObject& Instantiate(const Template& tmpl, GameObject* parent = nullptr);
  GameObject& Instantiate(const Template& tmpl, Vec3 position, Quat rotation,
                          GameObject* parent = nullptr);

  // --- Destroying. Deferred to the end of the frame; with a delay, after that much game time.
  void Destroy(GameObject& object, double delay = 0);
  void Destroy(Component& component);
  // At once: reactions run and the object is gone when this returns.
  void DestroyImmediate(GameObject& object);

  // --- Finding (hierarchy order: roots in order, depth first, children in order). ---
  const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }
  // "Canvas/MainMenuPanel", "World/Traffic/Car[3]/Body": the form in object_path.h. Objects
  // being destroyed are skipped, and not counted by an index.
  GameObject* Find(std::string_view path) const;
  GameObject* FindByName(std::string_view name, bool includeInactive = true) const;
  std::vector<GameObject*> FindAllByName(std::string_view name) const;
  std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
  GameObject* FindWithTag(std::string_view tag) const;  // showing objects only
  void Walk(const std::function<void(GameObject&)>& visit) const;
  template <class T>
  T* FindFirst(bool includeInactive = false) const {
    for (const auto& root : roots_)
      if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }

  // --- The scene's managers and shared values (scene_registry.h), in place of statics. ---
  // In a manager's Awake: false for a second one, which is then being removed.
  template <class T>
  bool Claim(T& manager) {
    return registry_.Claim(manager, typeid(T));
  }
  // The scene's one T, or null: none claimed its place yet, or it is being destroyed.
  template <class T>
  T* Get() const {
    return static_cast<T*>(registry_.Find(typeid(T)));
  }
  template <class T>
  T& Shared() {
    return registry_.Value<T>();
  }

  // --- Frame. ---
  void RunFrame(float frameSeconds);
  // Runs the Start of every component still waiting for its first frame, now. For a driver that
  // acts on the scene before the first frame (the automation channel), so that frame's Start
  // does not undo what it did.
  void StartPending() { RunPendingStarts(); }
  void SetPhysicsStep(std::function<void(float)> step) { physicsStep_ = std::move(step); }
  // Around the frame's physics steps: `beforeSteps` before the first FixedUpdate of a frame that
  // steps, `afterSteps` after the frame's steps, every frame (also one with none, or at time
  // scale 0), with the fraction of a step the fixed clock holds, [0, 1).
  void SetPhysicsPoseHooks(std::function<void()> beforeSteps,
                           std::function<void(float fraction)> afterSteps) {
    beforeSteps_ = std::move(beforeSteps);
    afterSteps_ = std::move(afterSteps);
  }
  void SetDrawHook(std::function<void()> draw) { draw_ = std::move(draw); }

  // --- Changes a watcher of transforms follows (Transform::Watch). ---
  // The objects whose transform, or whose layer, changed while a transform at or under theirs
  // is watched, each once, in the order of their first change since the last take; an object
  // destroyed since reads as null. The scene's physics world takes them before each step; the
  // list swaps into `out`, whose old content is dropped.
  void TakeChangedObjects(std::vector<GameObject*>& out);

  // Counts for tests and the statistics overlay.
  std::size_t PendingInvokeCount() const;
  std::size_t RoutineCount() const;

 private:
  friend class Component;
  friend class GameObject;

  struct Invocation;
  struct RoutineEntry;
  struct DelayedDestroy;

  void OnComponentAttached(Component& c);
  void AwakeComponent(Component& c);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);
  void QueueStart(Component& c);
  void RunPendingStarts();

  void ScheduleInvoke(Component& c, const OpInfo& op, double delay, double rate);
  void CancelInvokes(const Component& c, const OpInfo* op);  // null op: all of them
  bool HasInvoke(const Component& c, const OpInfo& op) const;
  void RunDueInvokes();

  RoutineId StartRoutine(Component& owner, Routine routine);
  void StopRoutine(const Component& owner, RoutineId id);
  void StopRoutinesOf(const Component& owner);
  void ArmWait(RoutineEntry& entry);
  void Resume(RoutineEntry& entry);
  void RunRoutines(bool endOfFrame);

  // A component in the list of a frame step it overrides. `live` follows its OnEnable
  // standing (set as OnEnable runs, cleared as OnDisable runs), so that a pass skips the
  // disabled and the hidden without reading them; a forgotten one leaves a null entry until
  // the lists are compacted, which keeps the order of the rest.
  struct PhaseEntry {
    Component* component;
    bool live;
  };
  // The lists by the phase's bit (detail::Phase): Update, FixedUpdate, LateUpdate.
  static constexpr int kPhaseLists = 3;
  static constexpr int kUpdateList = 0, kFixedUpdateList = 1, kLateUpdateList = 2;
  // The component's entry in list k; null when it is not there (or no longer).
  PhaseEntry* EntryOf(Component& c, int k);
  void SetPhaseLive(Component& c, bool live);
  void RunPhase(int list, void (Component::*reaction)());
  void FlushDestroys();
  void DestroyNow(GameObject& object);
  void DestroyComponentNow(Component& c);
  void RunDestroyReactions(GameObject& object);
  void ForgetComponent(Component& c);
  void CompactPhases();
  void NoteChanged(GameObject& object);
  void ForgetChanged(GameObject& object);

  Services services_;
  SceneRegistry registry_;
  Time time_;
  double fixedAccumulator_ = 0;
  int loadDepth_ = 0;
  int passDepth_ = 0;  // >0 while a phase list is being walked
  bool inFrame_ = false;

  // Before roots_: objects freed with the scene still find it.
  std::vector<GameObject*> changed_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<PhaseEntry> phaseLists_[kPhaseLists];
  bool phasesDirty_ = false;
  std::vector<Ref<Component>> awakeQueue_;
  std::vector<Ref<Component>> startQueue_;

  std::vector<std::unique_ptr<Invocation>> invokes_;
  std::uint64_t invokeSeq_ = 0;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  RoutineId nextRoutineId_ = 1;

  std::vector<Ref<GameObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  std::vector<DelayedDestroy> delayedDestroys_;

  std::function<void(float)> physicsStep_;
  std::function<void()> beforeSteps_;
  std::function<void(float)> afterSteps_;
  std::function<void()> draw_;
};

}  // namespace engine
