// Routines: C++20 coroutines owned by a component and resumed by the scene between frames.
//
//   engine::Routine canvas_handler::wait_advert() {
//     loading_advert_panel->SetActive(true);
//     co_await engine::WaitSeconds{2};
//     ...
//   }
//   StartRoutine(wait_advert());
//
// A routine runs up to its first wait inside StartRoutine. It ends when it returns, when it is
// stopped, or when its component is destroyed or its object deactivated.
#pragma once

#include <coroutine>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind { None, NextFrame, Seconds, EndOfFrame, Until };

struct RoutineWait {
  WaitKind kind = WaitKind::None;
  double seconds = 0;                 // for Seconds: how long, counted from the suspension
  std::function<bool()> condition;    // for Until: polled once per frame after the frame step
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  Handle Release() { return std::exchange(handle_, {}); }
  bool Valid() const { return static_cast<bool>(handle_); }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the next frame, after the frame step of every component.
struct NextFrame : detail::WaitAwaiter {
  NextFrame() : WaitAwaiter{{WaitKind::NextFrame, 0, {}}} {}
};

// Resumes at the first frame whose game time is at least `seconds` later.
struct WaitSeconds : detail::WaitAwaiter {
  explicit WaitSeconds(double seconds) : WaitAwaiter{{WaitKind::Seconds, seconds, {}}} {}
};

// Resumes at the end of this frame, after drawing.
struct EndOfFrame : detail::WaitAwaiter {
  EndOfFrame() : WaitAwaiter{{WaitKind::EndOfFrame, 0, {}}} {}
};

// Resumes at the first frame step after which condition() is true (e.g. a finished request).
struct WaitUntil : detail::WaitAwaiter {
  explicit WaitUntil(std::function<bool()> condition)
      : WaitAwaiter{{WaitKind::Until, 0, std::move(condition)}} {}
};

}  // namespace engine
