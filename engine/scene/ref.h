// Weak handles to scene objects and components. A handle reads as "does not exist" (null) once
// its target has been destroyed, so game code can hold references across frames safely.
#pragma once

#include <memory>
#include <type_traits>

#include "engine/core/check.h"

namespace engine {

// Each object and component owns one of these; handles watch it.
using LifeToken = std::shared_ptr<const char>;
inline LifeToken MakeLifeToken() { return std::make_shared<const char>('\0'); }

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : target_(target) {
    if (target) life_ = target->Life();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : target_(other.Get()), life_(other.LifeWatch()) {}

  T* Get() const { return life_.expired() ? nullptr : target_; }
  explicit operator bool() const { return Get() != nullptr; }
  // Reaching through a handle is a promise that the target exists; code that is not sure asks
  // Get() or tests the handle first.
  T* operator->() const { return Target(); }
  T& operator*() const { return *Target(); }
  void Reset() { *this = Ref(); }

  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }

  const std::weak_ptr<const char>& LifeWatch() const { return life_; }

 private:
  T* Target() const {
    T* target = Get();
    ENGINE_CHECK(target || !target_, "a Ref was dereferenced after its target was destroyed");
    ENGINE_CHECK(target, "an empty Ref was dereferenced");
    return target;
  }

  T* target_ = nullptr;
  std::weak_ptr<const char> life_;
};

}  // namespace engine
