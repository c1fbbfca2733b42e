// AutomationSession: the line-based JSON control channel. One request per line, one answer per
// request; the headless runner feeds it stdin, scenario tests call it in process, so both go
// through exactly the same code. See docs/automation.md for the protocol.
//
// A request is an object with "cmd" and an optional "id" (any JSON value, echoed). The answer is
// {"id":..., "ok":true, ...result} or {"id":..., "ok":false, "error":"text"}. Nothing a client
// sends makes Handle throw or crash: a bad request is answered with ok false.
#pragma once

#include <cstddef>
#include <functional>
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
  // Starts capturing the log at once, so "log" reports every line from here on. The scene's
  // components that wait for their first frame are started now, so a request sent before the
  // first step is not undone by it. stopRequested (SIGINT, SIGTERM) is asked after every frame
  // of a step, which then ends early.
  explicit AutomationSession(Runtime& runtime, std::function<bool()> stopRequested = {});
  ~AutomationSession();
  AutomationSession(const AutomationSession&) = delete;
  AutomationSession& operator=(const AutomationSession&) = delete;

  // Arrays and objects inside each other in one request line, at most. No command needs more
  // than 3; a line nested deeper is answered with an error before it is parsed.
  static constexpr std::size_t kMaxNesting = 64;
  // The longest request line taken, on stdin and on the socket alike.
  static constexpr std::size_t kMaxLineBytes = 1u << 20;
  // The answer to a line longer than kMaxLineBytes (no newline at the end).
  static std::string LineTooLong();

  nlohmann::json Handle(const nlohmann::json& request);
  // Parses one line and answers it as one line (no newline at the end).
  std::string HandleLine(std::string_view line);

  // After "quit" (the runtime is shut down) or once the game itself asked to quit.
  bool Finished() const;

 private:
  std::unique_ptr<automation::State> state_;
};

}  // namespace app
