// Component: behaviour attached to a scene object. The scene calls the reactions below; a
// component overrides only the ones it needs (the scene only walks components that override
// Update, FixedUpdate or LateUpdate).
//
// Order for a whole scene or a new copy: every component gets Awake (then OnEnable) before any
// component gets Start; Start runs before the component's first FixedUpdate or Update.
// Disable calls OnDisable; destroy calls OnDisable (if enabled) and then OnDestroy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/scene/class_info.h"
#include "engine/scene/ref.h"
#include "engine/scene/routine.h"
#include "engine/scene/services.h"

namespace engine {

class GameObject;
class Scene;
class Transform;
class Collider;
struct Collision;
struct Time;

using RoutineId = std::uint64_t;

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  static const ClassInfo& StaticClass();
  virtual const ClassInfo& Class() const { return StaticClass(); }

  GameObject& Object() const { return *object_; }
  Transform& GetTransform() const;
  Scene& GetScene() const;
  Services& GetServices() const;
  const Time& GetTime() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an object that is showing (active with every parent active).
  bool IsActiveAndEnabled() const;
  bool Started() const { return started_; }
  bool Destroying() const { return destroying_; }

  // --- Reactions. ---
  // The component's own object and its other components exist; objects elsewhere in the scene
  // may not be awake yet. Runs once, when the object first shows.
  virtual void Awake() {}
  // The component became enabled on a showing object (after Awake the first time).
  virtual void OnEnable() {}
  // Every component of the scene (or of the new copy) has had Awake.
  virtual void Start() {}
  // Once per frame, after the physics steps of the frame.
  virtual void Update() {}
  // Once per physics step (fixed 0.02 s of game time); deltaTime is the fixed step here.
  virtual void FixedUpdate() {}
  // Once per frame after every Update and the routines of the frame.
  virtual void LateUpdate() {}
  // The component was disabled, its object hidden, or it is being destroyed.
  virtual void OnDisable() {}
  // Last reaction before the component goes away; its object still exists.
  virtual void OnDestroy() {}
  // Contacts, reported after the physics step that found them (enter events only for
  // collisions; triggers also report leaving). The other side may be destroyed later this frame.
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  // A renderer on this object came into view of a camera / is no longer seen by any camera.
  virtual void OnBecameVisible() {}
  virtual void OnBecameInvisible() {}

  // --- Calls scheduled by name (game time). ---
  // The name must be an operation registered for this class; an unknown name asserts.
  void Invoke(std::string_view op, double delay);
  void InvokeRepeating(std::string_view op, double delay, double rate);
  // Removes every pending call of that name on this component.
  void CancelInvoke(std::string_view op);
  void CancelAllInvokes();
  bool IsInvoking(std::string_view op) const;

  // --- Routines. ---
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // Calls a registered operation by name; false (with a log line) if unknown or args don't fit.
  bool CallOp(std::string_view op, std::span<const Value> args = {}, Value* result = nullptr,
              std::string* error = nullptr);

  const LifeToken& Life() const { return life_; }

 private:
  friend class GameObject;
  friend class Scene;

  GameObject* object_ = nullptr;
  LifeToken life_ = MakeLifeToken();
  std::uint8_t phases_ = 0;  // which of Update / FixedUpdate / LateUpdate it overrides
  std::uint32_t phaseSlots_[3] = {};  // its index in the scene's list of each of those
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableNotified_ = false;  // OnEnable has been called without a matching OnDisable
  bool started_ = false;
  bool startQueued_ = false;
  bool destroying_ = false;
};

namespace detail {
enum Phase : std::uint8_t { kPhaseUpdate = 1, kPhaseFixedUpdate = 2, kPhaseLateUpdate = 4 };

// Which per-frame reactions a component type overrides, found from the member types.
template <class T>
constexpr std::uint8_t PhasesOf() {
  std::uint8_t p = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) p |= kPhaseUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
    p |= kPhaseFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
    p |= kPhaseLateUpdate;
  return p;
}
}  // namespace detail

}  // namespace engine
