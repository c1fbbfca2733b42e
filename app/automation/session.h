// AutomationSession: the line-based JSON control channel. One request per line, one answer per
// request; the headless runner feeds it stdin, scenario tests call it in process, so both go
// through exactly the same code. See docs/automation.md for the protocol.
//
// A request is an object with "cmd" and an optional "id" (any JSON value, echoed). The answer is
// {"id":..., "ok":true, ...result} or {"id":..., "ok":false, "error":"text"}. Nothing a client
// sends makes Handle throw or crash: a bad request is answered with ok false.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace app {

class Runtime;

namespace automation {
struct State;
}

class AutomationSession {
 public:
  // Starts capturing the log at once, so "log" reports every line from here on.
  explicit AutomationSession(Runtime& runtime);
  ~AutomationSession();
  AutomationSession(const AutomationSession&) = delete;
  AutomationSession& operator=(const AutomationSession&) = delete;

  nlohmann::json Handle(const nlohmann::json& request);
  // Parses one line and answers it as one line (no newline at the end).
  std::string HandleLine(std::string_view line);

  // After "quit" (the runtime is shut down) or once the game itself asked to quit.
  bool Finished() const;

 private:
  std::unique_ptr<automation::State> state_;
};

}  // namespace app
