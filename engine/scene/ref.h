// Weak handles to scene objects and components. A handle reads as "does not exist" (null) once
// its target has been destroyed, so game code can hold references across frames safely.
#pragma once

#include <memory>
#include <type_traits>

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
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  void Reset() { *this = Ref(); }

  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }

  const std::weak_ptr<const char>& LifeWatch() const { return life_; }

 private:
  T* target_ = nullptr;
  std::weak_ptr<const char> life_;
};

}  // namespace engine
