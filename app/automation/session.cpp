/*
 * Turns one JSON request into one JSON answer for a running game. HandleLine checks the nesting,
 * parses the text and passes the value to Handle, which finds the command's handler by name and
 * calls it with the session's State and the request wrapped in Args. The Args readers throw
 * RequestError for a missing or mistyped argument, and Handle turns that into an answer with ok
 * false. State lasts as long as the session, so what one request changes there is seen by the
 * next.
 */
#include "app/automation/session.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/automation/commands.h"
#include "app/runner/runtime.h"
#include "engine/scene/scene.h"

namespace app {

namespace automation {

namespace {

std::string Quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// The default case takes in the signed, unsigned and floating kinds, which the library keeps apart
// but a client does not.
const char* KindOf(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::discarded: return "nothing";
    default: return "a number";
  }
}

// Being noreturn lets a reader such as OptInteger end on this call without a return of its own.
[[noreturn]] void WrongKind(std::string_view want, std::string_view name, const json& got) {
  throw RequestError("argument " + Quoted(name) + " must be " + std::string(want) + ", not " +
                     KindOf(got));
}

}  // namespace

// An argument sent as null is still found here, so the readers refuse it as the wrong kind instead
// of treating it as left out.
const json* Args::Raw(std::string_view name) const {
  auto it = request_.find(name);
  return it == request_.end() ? nullptr : &*it;
}

bool Args::Has(std::string_view name) const { return Raw(name) != nullptr; }

std::optional<std::string> Args::OptString(std::string_view name) const {
  const json* v = Raw(name);
  if (!v) return std::nullopt;
  if (!v->is_string()) WrongKind("a string", name, *v);
  return v->get<std::string>();
}

std::string Args::String(std::string_view name) const {
  if (auto s = OptString(name)) return *s;
  throw RequestError("missing string argument " + Quoted(name));
}

std::optional<double> Args::OptNumber(std::string_view name) const {
  const json* v = Raw(name);
  if (!v) return std::nullopt;
  if (!v->is_number()) WrongKind("a number", name, *v);
  return v->get<double>();
}

double Args::Number(std::string_view name) const {
  if (auto d = OptNumber(name)) return *d;
  throw RequestError("missing number argument " + Quoted(name));
}

// A number written with a fraction or exponent passes if its value is whole: 3.0 gives 3, while
// 2.5 is refused.
std::optional<std::int64_t> Args::OptInteger(std::string_view name) const {
  const json* v = Raw(name);
  if (!v) return std::nullopt;
  if (v->is_number_integer()) return v->get<std::int64_t>();
  if (v->is_number_float()) {
    double d = v->get<double>();
    // The range check keeps the cast defined; anything this large is refused by its caller.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
      return static_cast<std::int64_t>(d);
  }
  WrongKind("a whole number", name, *v);
}

std::optional<engine::Vec3> Args::OptVector(std::string_view name) const {
  const json* v = Raw(name);
  if (!v) return std::nullopt;
  if (!v->is_array()) WrongKind("an array of 3 numbers [x, y, z]", name, *v);
  if (v->size() != 3)
    throw RequestError("argument " + Quoted(name) + " must have 3 numbers [x, y, z], not " +
                       std::to_string(v->size()));
  float xyz[3];
  for (std::size_t i = 0; i < 3; ++i) {
    // Elements are checked one by one so the error can name the index, counted from 0: for [1,
    // "a", 3] it is element 1.
    const json& e = (*v)[i];
    if (!e.is_number())
      throw RequestError("element " + std::to_string(i) + " of " + Quoted(name) + " must be a number, not " +
                         KindOf(e));
    const double d = e.get<double>();
    // Beyond a float the cast is undefined; a position that far out is a typo anyway.
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
      throw RequestError("element " + std::to_string(i) + " of " + Quoted(name) +
                         " must be a finite number that fits a float, not " + e.dump());
    xyz[i] = static_cast<float>(d);
  }
  return engine::Vec3(xyz[0], xyz[1], xyz[2]);
}

engine::Vec3 Args::Vector(std::string_view name) const {
  if (auto v = OptVector(name)) return *v;
  throw RequestError("missing argument " + Quoted(name) + " (an array of 3 numbers [x, y, z])");
}

engine::GameObject& ObjectAt(State& state, const std::string& path) {
  engine::GameObject* object = state.runtime.GetScene().Find(path);
  if (!object) throw RequestError("no object at path '" + path + "'");
  return *object;
}

// Goes through the shortest text that reads back as the same float, so 0.1f is answered as 0.1;
// widening it directly would print 0.10000000149011612.
json FloatJson(float value) {
  if (!std::isfinite(value)) return nullptr;  // JSON has no NaN or infinity
  char buffer[32];
  // The shortest form of a float is far below 32 characters, which leaves room for the terminator
  // strtod needs.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return static_cast<double>(value);
  *end = '\0';
  return std::strtod(buffer, nullptr);
}

json VecJson(engine::Vec3 v) { return json::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)}); }

namespace {

// Searches the scene commands first, so they win if both tables hold the same name. Null means no
// such command.
Handler FindHandler(std::string_view name) {
  for (auto table : {SceneCommands(), ServiceCommands()})
    for (const Command& command : table)
      if (command.name == name) return command.handler;
  return nullptr;
}

json Failure(const json& id, std::string error) {
  return json{{"id", id}, {"ok", false}, {"error", std::move(error)}};
}

// Whether the text opens more than `limit` arrays and objects inside each other, counted
// outside strings. Checked before parsing: the parsed value would be copied, printed and
// destroyed by recursion, and a request nested deep enough runs any of those off the stack.
bool NestedDeeperThan(std::string_view text, std::size_t limit) {
  // Only depth is tracked, not whether brackets pair up; malformed text is left for the parser to
  // refuse. With a limit of 2, "[[[" returns true at the third bracket.
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string and brackets after it stay
      // uncounted.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Without the depth test above, a stray closing bracket would wrap the unsigned count round
      // to a huge value.
      --depth;
    }
  }
  return false;
}

}  // namespace
}  // namespace automation

using automation::json;

AutomationSession::AutomationSession(Runtime& runtime, std::function<bool()> stopRequested)
    : state_(std::make_unique<automation::State>(runtime)) {
  state_->stopRequested = std::move(stopRequested);
  if (!runtime.IsShutDown()) runtime.GetScene().StartPending();
  // Sounds played before the session opened are not "new" to it.
  state_->lastSoundSeen = runtime.Audio().PlayedCount();
}

// Defined here because the header only declares State, and unique_ptr needs the complete type to
// delete it.
AutomationSession::~AutomationSession() = default;

// Wider than the test in Handle: after the game has merely asked to quit, this is true but Handle
// still runs commands.
bool AutomationSession::Finished() const {
  return state_->quit || state_->runtime.IsShutDown() || state_->runtime.QuitRequested();
}

json AutomationSession::Handle(const json& request) {
  if (!request.is_object()) return automation::Failure(nullptr, "a request must be a JSON object");
  auto idAt = request.find("id");
  // Taken before any other check so that every later failure can echo it.
  json id = idAt == request.end() ? json(nullptr) : *idAt;

  auto cmd = request.find("cmd");
  if (cmd == request.end()) return automation::Failure(id, "missing string argument 'cmd'");
  if (!cmd->is_string()) return automation::Failure(id, "argument 'cmd' must be a string");
  const std::string& name = cmd->get_ref<const std::string&>();
  automation::Handler handler = automation::FindHandler(name);
  if (!handler) return automation::Failure(id, "unknown command '" + name + "'");
  // Comes after the lookup, so an unknown name is reported as unknown even once the session has
  // ended.
  if (state_->quit || state_->runtime.IsShutDown())
    return automation::Failure(id, "the session has ended (quit)");

  try {
    json answer = handler(*state_, automation::Args(request));
    json out{{"id", id}, {"ok", true}};
    // The handler's fields are laid beside id and ok in the same object; a field with either of
    // those names would replace it.
    for (auto& [key, value] : answer.items()) out[key] = value;
    return out;
  } catch (const automation::RequestError& e) {
    return automation::Failure(id, e.what());
  } catch (const std::exception& e) {
    // A fault of ours, not of the client; answered all the same so the channel stays usable.
    engine::log::Error(std::string("automation: ") + name + " failed: " + e.what());
    return automation::Failure(id, std::string("internal error: ") + e.what());
  }
}

std::string AutomationSession::LineTooLong() {
  return automation::Failure(nullptr, "request line longer than " + std::to_string(kMaxLineBytes) + " bytes").dump();
}

std::string AutomationSession::HandleLine(std::string_view line) {
  json answer;
  // The id is still unread at this point, so the answer carries null instead.
  if (automation::NestedDeeperThan(line, kMaxNesting))
    return automation::Failure(nullptr, "request nested deeper than " + std::to_string(kMaxNesting) + " levels")
        .dump();
  // With exceptions off, bad text comes back as a discarded value, tested next.
  json request = json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
  if (request.is_discarded())
    answer = automation::Failure(nullptr, "request is not valid JSON");
  else
    answer = Handle(request);
  // Texts from the game are not promised to be valid UTF-8; replace rather than throw.
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace app
