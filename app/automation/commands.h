// Internals of the automation channel shared by its command files: the session state, the
// argument readers and the command tables. Not for use outside app/automation.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
}

namespace app {
class Runtime;
}

namespace app::automation {

using nlohmann::json;

struct State {
  explicit State(Runtime& r) : runtime(r) {}
  Runtime& runtime;
  engine::CaptureLog log;
  // The one-shot history as the last "sounds" saw it, to tell which entries are new.
  std::uint64_t lastSoundSeen = 0;  // sequence number of the last one-shot reported
  // Where each pointer of the "pointer" command is held, by id, in screen pixels.
  std::map<std::int64_t, engine::Vec2> pointers;
  bool quit = false;
  // Asked after every frame of a step; empty: nothing asks the program to stop.
  std::function<bool()> stopRequested;
};

// Why a request cannot be carried out. Thrown by the readers and handlers and caught in
// AutomationSession::Handle, where it becomes the answer's error text; it never leaves the
// session, so it never crosses a frame.
class RequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Typed access to the arguments of one request, with the error texts clients see.
class Args {
 public:
  explicit Args(const json& request) : request_(request) {}

  bool Has(std::string_view name) const;
  std::string String(std::string_view name) const;
  std::optional<std::string> OptString(std::string_view name) const;
  double Number(std::string_view name) const;
  std::optional<double> OptNumber(std::string_view name) const;
  // A whole number (3 or 3.0); anything else is an error.
  std::optional<std::int64_t> OptInteger(std::string_view name) const;
  // [x, y, z] of finite numbers that fit a float (positions, Euler degrees).
  engine::Vec3 Vector(std::string_view name) const;
  std::optional<engine::Vec3> OptVector(std::string_view name) const;
  // The raw value, or null when the argument is absent.
  const json* Raw(std::string_view name) const;

 private:
  const json& request_;
};

using Handler = json (*)(State&, const Args&);
struct Command {
  std::string_view name;
  Handler handler;
};

// find, get, place, tap, press, release, key, pointer, step, state, call, traffic
std::span<const Command> SceneCommands();
// The traffic's vehicles (commands_traffic.cpp).
json Traffic(State& state, const Args& args);
// setting, set_setting, log, ads, sounds, urls, quit
std::span<const Command> ServiceCommands();

// The object at path (the Scene::Find form, as "find" answers it); a RequestError when there is
// none.
engine::GameObject& ObjectAt(State& state, const std::string& path);

// A float as JSON by its shortest decimal form, so 0.7f reads 0.7 and not 0.699999988.
json FloatJson(float value);
json VecJson(engine::Vec3 v);

}  // namespace app::automation
