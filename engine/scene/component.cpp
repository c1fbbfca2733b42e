/*
 * Gives components their shortcuts to the scene and lets their operations be called by name. Names
 * are looked up in the class's registry; timed calls and routines are then handed to the scene,
 * while CallOp runs the operation at once. The scene, its services and its clock are reached
 * through the owning object, so a component must be attached to one before these are used.
 */
#include "engine/scene/component.h"

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine {

const ClassInfo& Component::StaticClass() {
  static const ClassInfo info("Component", {});
  return info;
}

Transform& Component::GetTransform() const { return object_->GetTransform(); }
Scene& Component::GetScene() const { return object_->GetScene(); }
Services& Component::GetServices() const { return object_->GetScene().GetServices(); }
const Time& Component::GetTime() const { return object_->GetScene().GetTime(); }

// The flag is stored even when the object is inactive or the component is being destroyed, but the
// scene is told only when the change takes effect now.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!object_->ActiveInHierarchy() || destroying_) return;
  if (enabled) {
    // Waking comes before enabling, so a component first enabled late is still offered its awake
    // step.
    GetScene().AwakeComponent(*this);
    GetScene().EnableComponent(*this);
  } else {
    GetScene().DisableComponent(*this);
  }
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && !destroying_ && object_->ActiveInHierarchy();
}

namespace {
const OpInfo& ResolveOp(const Component& c, std::string_view op) {
  const OpInfo* info = c.Class().FindOp(op);
  if (!info) {
    log::Error("scene: " + c.Class().Name() + " has no operation named '" + std::string(op) + "'");
    assert(false && "scheduled name is not a registered operation of this class");
    // With asserts compiled out, an unknown name yields this operation that does nothing, so
    // callers always get a usable reference. Being static, it outlives any schedule holding it.
    static const OpInfo nothing{"", 0, [](Component&, std::span<const Value>, Value*,
                                          std::string*) { return true; }};
    return nothing;
  }
  return *info;
}
}  // namespace

void Component::Invoke(std::string_view op, double delay) {
  // A rate of -1 marks a single call; repeating ones need a positive rate.
  GetScene().ScheduleInvoke(*this, ResolveOp(*this, op), delay, -1);
}

void Component::InvokeRepeating(std::string_view op, double delay, double rate) {
  assert(rate > 0 && "a repeating call needs a positive rate");
  GetScene().ScheduleInvoke(*this, ResolveOp(*this, op), delay, rate);
}

void Component::CancelInvoke(std::string_view op) {
  // The registry entry's address identifies the operation. An unknown name is ignored here, unlike
  // in Invoke.
  if (const OpInfo* info = Class().FindOp(op)) GetScene().CancelInvokes(*this, info);
}

// A null operation stands for all of this component's calls.
void Component::CancelAllInvokes() { GetScene().CancelInvokes(*this, nullptr); }

bool Component::IsInvoking(std::string_view op) const {
  const OpInfo* info = Class().FindOp(op);
  return info && GetScene().HasInvoke(*this, *info);
}

RoutineId Component::StartRoutine(Routine routine) {
  return GetScene().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) { GetScene().StopRoutine(*this, id); }

void Component::StopAllRoutines() { GetScene().StopRoutinesOf(*this); }

bool Component::CallOp(std::string_view op, std::span<const Value> args, Value* result,
                       std::string* error) {
  const OpInfo* info = Class().FindOp(op);
  if (!info) {
    std::string why = Class().Name() + " has no operation named '" + std::string(op) + "'";
    log::Error("scene: " + why);
    if (error) *error = why;
    return false;
  }
  // Kept locally so the log gets the reason even when the caller passes no error string.
  std::string why;
  if (!info->invoke(*this, args, result, &why)) {
    log::Error("scene: " + Class().Name() + "." + info->name + " " + why);
    if (error) *error = why;
    return false;
  }
  return true;
}

void Routine::promise_type::unhandled_exception() {
  // Nothing throws across a frame: a routine that throws ends, with a log line.
  log::Error("scene: a routine ended with an exception");
}

}  // namespace engine
