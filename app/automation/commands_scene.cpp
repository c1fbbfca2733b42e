// Automation commands that look at and act on the scene: objects, widgets, keys, time and the
// operations components register by name.
#include <cmath>
#include <string>
#include <vector>

#include "app/automation/commands.h"
#include "app/runner/runtime.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"
#include "packages/first_person_controller.h"

namespace app::automation {

namespace {

// Far beyond any test (about 4.6 hours of game at 60 frames per second), but a typo such as
// seconds: 1e9 must not hang the channel for days.
constexpr std::int64_t kMaxStepFrames = 1'000'000;
// Fingers 0 to 9, so at most ten held at once: a hand's worth, as a touch screen reports them.
constexpr std::int64_t kFingers = 10;

json ColorJson(const engine::ui::Color& c) {
  return json::array({FloatJson(c.r), FloatJson(c.g), FloatJson(c.b), FloatJson(c.a)});
}

json PathsJson(const std::vector<engine::GameObject*>& objects) {
  json paths = json::array();
  for (const engine::GameObject* o : objects) paths.push_back(o->UniquePath());
  return paths;
}

// The button of the object at path, checked the way a player's finger would find it.
engine::ui::Button& UsableButtonAt(State& state, const std::string& path) {
  engine::GameObject& object = ObjectAt(state, path);
  if (!object.Showing()) throw RequestError("'" + path + "' is not showing");
  auto* button = object.GetComponent<engine::ui::Button>();
  if (!button) throw RequestError("'" + path + "' is not a button");
  if (!button->Enabled()) throw RequestError("the button of '" + path + "' is disabled");
  if (!button->interactable) throw RequestError("'" + path + "' is not interactable");
  return *button;
}

json Find(State& state, const Args& args) {
  auto name = args.OptString("name");
  auto tag = args.OptString("tag");
  if (name.has_value() == tag.has_value())
    throw RequestError("find takes one of the string arguments 'name' or 'tag'");
  engine::Scene& scene = state.runtime.GetScene();
  return {{"paths", PathsJson(name ? scene.FindAllByName(*name) : scene.FindAllWithTag(*tag))}};
}

json Get(State& state, const Args& args) {
  std::string path = args.String("path");
  engine::GameObject* object = state.runtime.GetScene().Find(path);
  if (!object) return {{"exists", false}};

  json out{{"exists", true},
           {"showing", object->Showing()},
           {"position", VecJson(object->GetTransform().Position())},
           {"rotation", VecJson(object->GetTransform().EulerAngles())}};
  if (const auto* body = object->GetComponent<engine::Rigidbody>()) {
    const engine::Vec3 velocity = body->Velocity();
    out["velocity"] = VecJson(velocity);
    out["speed"] = FloatJson(glm::length(velocity));
  }
  if (auto* text = object->GetComponent<engine::ui::Text>()) {
    out["text"] = text->GetText();
    out["fontSize"] = text->fontSize;
  }
  if (auto* fill = object->GetComponent<engine::ui::FillImage>()) out["fill"] = FloatJson(fill->Fill());
  if (auto* slider = object->GetComponent<engine::ui::Slider>()) out["value"] = FloatJson(slider->Value());
  if (auto* graphic = object->GetComponent<engine::ui::Graphic>()) out["color"] = ColorJson(graphic->color);
  if (auto* image = object->GetComponent<engine::ui::Image>()) out["sprite"] = image->sprite;
  // Only a window knows where widgets are drawn; a real pointer can then be aimed at one.
  engine::ui::ScreenRect rect;
  if (auto screen = state.runtime.ScreenSize(); screen && engine::ui::RectOf(*object, *screen, &rect))
    out["rect"] = {{"x", FloatJson(rect.x)},
                   {"y", FloatJson(rect.y)},
                   {"width", FloatJson(rect.width)},
                   {"height", FloatJson(rect.height)}};
  return out;
}

// Puts an object at a world pose between frames, as a scenario sets up a situation. A body comes
// to rest there: setting the transform between steps is a teleport, so an interpolated body is
// drawn from there on instead of gliding over from where it was.
json Place(State& state, const Args& args) {
  const std::string path = args.String("path");
  const engine::Vec3 position = args.Vector("position");
  const std::optional<engine::Vec3> rotation = args.OptVector("rotation");
  engine::GameObject& object = ObjectAt(state, path);

  engine::Transform& t = object.GetTransform();
  auto* body = object.GetComponent<engine::Rigidbody>();
  // A kinematic body whose transform is set travels there over the next step, as fast as that
  // takes, and pushes whatever it meets at that speed. Out of the world and back in, it starts
  // afresh where it is put.
  const bool rejoin = body && body->IsKinematic() && body->IsActiveAndEnabled();
  if (rejoin) body->SetEnabled(false);
  if (rotation) t.SetEulerAngles(*rotation);
  t.SetPosition(position);
  if (rejoin) body->SetEnabled(true);
  if (body) {
    body->SetVelocity(engine::Vec3Zero());
    body->SetAngularVelocity(engine::Vec3Zero());
  }
  // The character moves itself each frame; a jump or fall it was in must not carry on here.
  if (auto* character = object.GetComponent<packages::FirstPersonController>()) character->Placed();
  return {{"position", VecJson(t.Position())}, {"rotation", VecJson(t.EulerAngles())}};
}

json Tap(State& state, const Args& args) {
  std::string path = args.String("path");
  if (!UsableButtonAt(state, path).Tap()) throw RequestError("'" + path + "' did not take the tap");
  return json::object();
}

json Press(State& state, const Args& args) {
  std::string path = args.String("path");
  if (!UsableButtonAt(state, path).PointerDown())
    throw RequestError("'" + path + "' did not take the press");
  return json::object();
}

// No showing check: a finger lifted from a button that vanished under it still ends the press.
json Release(State& state, const Args& args) {
  std::string path = args.String("path");
  auto* button = ObjectAt(state, path).GetComponent<engine::ui::Button>();
  if (!button) throw RequestError("'" + path + "' is not a button");
  if (!button->PointerUp()) throw RequestError("'" + path + "' is not pressed");
  return json::object();
}

json Key(State& state, const Args& args) {
  std::string name = args.String("key");
  auto key = engine::KeyFromName(name);
  if (!key) throw RequestError("unknown key '" + name + "'");
  engine::Input& input = state.runtime.GetInput();
  const std::string action = args.OptString("action").value_or("press");
  if (action == "press")
    input.QueueKeyPress(*key);
  else if (action == "down")
    input.QueueKeyDown(*key);
  else if (action == "up")
    input.QueueKeyUp(*key);
  else
    throw RequestError("argument 'action' must be press, down or up, not '" + action + "'");
  return json::object();
}

// Where a pointer request points: at x, y, or at the centre of the widget at path, or (moving
// or lifting) where the pointer already is; then moved by dx, dy. Screen pixels, y down.
engine::Vec2 PointerTarget(State& state, const Args& args, const engine::Vec2* held) {
  engine::Input& input = state.runtime.GetInput();
  engine::Vec2 at;
  const auto x = args.OptNumber("x"), y = args.OptNumber("y");
  const auto path = args.OptString("path");
  if (x.has_value() != y.has_value()) throw RequestError("pointer takes both of 'x' and 'y'");
  if (x && path) throw RequestError("pointer takes 'x' and 'y' or 'path', not both");
  if (x) {
    at = engine::Vec2(float(*x), float(*y));
  } else if (path) {
    engine::ui::ScreenRect rect;
    if (!engine::ui::RectOf(ObjectAt(state, *path), input.ScreenSize(), &rect))
      throw RequestError("'" + *path + "' is not a showing widget");
    at = engine::Vec2(rect.x + rect.width / 2, rect.y + rect.height / 2);
  } else if (held) {
    at = *held;
  } else {
    throw RequestError("pointer down takes 'x' and 'y' or 'path'");
  }
  at += engine::Vec2(float(args.OptNumber("dx").value_or(0)), float(args.OptNumber("dy").value_or(0)));
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) throw RequestError("pointer position is not finite");
  return at;
}

// A finger on the screen for the touch controls (the walk stick, the look area): down, move
// and up, each taking effect at the next frame.
json Pointer(State& state, const Args& args) {
  const std::string action = args.String("action");
  const std::int64_t id = args.OptInteger("finger").value_or(0);
  if (id < 0 || id >= kFingers)
    throw RequestError("argument 'finger' must be a whole number from 0 to " + std::to_string(kFingers - 1) +
                       ", not " + std::to_string(id));
  engine::Input& input = state.runtime.GetInput();
  // Points are measured on the drawn window when there is one.
  if (auto screen = state.runtime.ScreenSize()) input.SetScreenSize(*screen);
  auto held = state.pointers.find(id);
  const bool down = held != state.pointers.end();
  engine::Vec2 at;
  if (action == "down") {
    if (down) throw RequestError("pointer " + std::to_string(id) + " is already down");
    at = PointerTarget(state, args, nullptr);
    state.pointers[id] = at;
    input.QueueTouchDown(id, at);
  } else if (action == "move" || action == "up") {
    if (!down) throw RequestError("pointer " + std::to_string(id) + " is not down");
    at = PointerTarget(state, args, &held->second);
    if (action == "move") {
      held->second = at;
      input.QueueTouchMove(id, at);
    } else {
      state.pointers.erase(held);
      input.QueueTouchUp(id, at);
    }
  } else {
    throw RequestError("unknown pointer action '" + action + "' (down, move or up)");
  }
  return {{"x", FloatJson(at.x)}, {"y", FloatJson(at.y)}};
}

std::int64_t FramesToStep(const Runtime& runtime, const Args& args) {
  auto seconds = args.OptNumber("seconds");
  auto frames = args.OptInteger("frames");
  if (seconds.has_value() == frames.has_value())
    throw RequestError("step takes one of the number arguments 'seconds' or 'frames'");
  double count = frames ? double(*frames) : std::round(*seconds / runtime.FrameTime());
  if (!std::isfinite(count) || count < 0) throw RequestError("step cannot go backwards in time");
  if (count > double(kMaxStepFrames))
    throw RequestError("step of more than " + std::to_string(kMaxStepFrames) + " frames refused");
  return static_cast<std::int64_t>(count);
}

json Step(State& state, const Args& args) {
  Runtime& runtime = state.runtime;
  std::int64_t want = FramesToStep(runtime, args);
  std::int64_t ran = 0;
  // The game may ask to quit part-way, and so may a stop signal; the program ends at the end of
  // that frame.
  bool stopped = false;
  while (ran < want && !runtime.QuitRequested()) {
    runtime.Frame();
    ++ran;
    if (state.stopRequested && state.stopRequested()) {
      stopped = ran < want;
      break;
    }
  }
  json out{{"frames", ran}, {"time", runtime.GetScene().GetTime().time}};
  if (stopped) out["stopped"] = true;
  return out;
}

json StateOf(State& state, const Args&) {
  engine::Scene& scene = state.runtime.GetScene();
  json showing = json::array();
  scene.Walk([&](engine::GameObject& o) {
    if (o.Showing() && !o.Destroying() && o.GetComponent<engine::ui::Panel>()) showing.push_back(o.UniquePath());
  });
  json answer = {{"time", scene.GetTime().time},
                 {"timeScale", FloatJson(scene.TimeScale())},
                 {"volume", FloatJson(state.runtime.Audio().Volume())},
                 {"frame", scene.GetTime().frameCount},
                 {"showing", std::move(showing)}};
  if (auto captured = state.runtime.PointerCaptured()) answer["pointerCaptured"] = *captured;
  return answer;
}

engine::Value ToValue(const json& arg, std::size_t index) {
  if (arg.is_boolean()) return arg.get<bool>();
  if (arg.is_number()) return arg.get<double>();
  if (arg.is_string()) return arg.get<std::string>();
  throw RequestError("argument " + std::to_string(index) + " of 'args' must be a number, boolean or string");
}

json ToJson(const engine::Value& value) {
  if (auto* b = std::get_if<bool>(&value)) return *b;
  if (auto* d = std::get_if<double>(&value)) return std::isfinite(*d) ? json(*d) : json(nullptr);
  if (auto* s = std::get_if<std::string>(&value)) return *s;
  return nullptr;
}

engine::Component* FindComponent(State& state, const std::string& className,
                                 const std::optional<std::string>& path) {
  auto matches = [&](const engine::GameObject& o) -> engine::Component* {
    for (const auto& c : o.Components())
      if (!c->Destroying() && c->Class().Name() == className) return c.get();
    return nullptr;
  };
  if (path) {
    engine::Component* c = matches(ObjectAt(state, *path));
    if (!c) throw RequestError("'" + *path + "' has no component " + className);
    return c;
  }
  engine::Component* found = nullptr;
  state.runtime.GetScene().Walk([&](engine::GameObject& o) {
    if (!found && !o.Destroying()) found = matches(o);
  });
  if (!found) throw RequestError("no component " + className + " in the scene");
  return found;
}

json Call(State& state, const Args& args) {
  std::string className = args.String("component");
  std::string opName = args.String("op");
  std::vector<engine::Value> values;
  if (const json* list = args.Raw("args")) {
    if (!list->is_array()) throw RequestError("argument 'args' must be an array");
    for (std::size_t i = 0; i < list->size(); ++i) values.push_back(ToValue((*list)[i], i));
  }
  engine::Component* component = FindComponent(state, className, args.OptString("path"));
  const engine::OpInfo* op = component->Class().FindOp(opName);
  if (!op) throw RequestError(className + " has no operation '" + opName + "'");

  engine::Value result;
  std::string error;
  if (!component->CallOp(opName, values, &result, &error))
    throw RequestError(className + "." + opName + ": " + (error.empty() ? "call refused" : error));
  return {{"result", ToJson(result)}};
}

const Command kSceneCommands[] = {
    {"find", Find},       {"get", Get},   {"place", Place}, {"tap", Tap},       {"press", Press},
    {"release", Release}, {"key", Key},   {"pointer", Pointer}, {"step", Step}, {"state", StateOf},
    {"call", Call},       {"traffic", Traffic},
};

}  // namespace

std::span<const Command> SceneCommands() { return kSceneCommands; }

}  // namespace app::automation
