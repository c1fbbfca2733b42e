// Requests a careless or hostile client sends: nested without end, fingers that no hand has, and
// a long step that a stop signal must cut short.
#include <string>

#include "engine/scene/scene.h"
#include "session_fixture.h"

namespace app::testing {
namespace {

// Builds the nesting as flat text in two loops, so even 100,000 levels need no recursion here.
// Nested(2, "[", "]", "7") gives [[7]].
std::string Nested(std::size_t depth, const std::string& open, const std::string& close, const std::string& inner) {
  std::string text;
  text.reserve(depth * (open.size() + close.size()) + inner.size());
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST_F(SessionTest, ARequestNestedPastTheLimitIsRefusedBeforeItIsRead) {
  const std::string refused = "request nested deeper than 64 levels";
  struct Case {
    const char* what;
    std::string line;
    const char* error;  // nullptr: answered as usual
  };
  // The request object is itself one level, so 63 arrays inside it make exactly 64, the deepest
  // that is still answered. Brackets within a string are no nesting, and the escaped quote before
  // the last brace must not be taken for the string's end.
  const Case cases[] = {
      {"an id 100,000 arrays deep", "{\"cmd\":\"state\",\"id\":" + Nested(100'000, "[", "]", "1") + "}", refused.c_str()},
      {"args 10,000 arrays deep",
       "{\"cmd\":\"call\",\"component\":\"Probe\",\"op\":\"Add\",\"args\":" + Nested(10'000, "[", "]", "") + "}",
       refused.c_str()},
      {"a field 100,000 objects deep", "{\"cmd\":\"state\",\"x\":" + Nested(100'000, "{\"a\":", "}", "1") + "}",
       refused.c_str()},
      {"unclosed arrays", "{\"cmd\":\"state\",\"id\":" + std::string(200'000, '['), refused.c_str()},
      {"an id at the limit", "{\"cmd\":\"state\",\"id\":" + Nested(63, "[", "]", "7") + "}", nullptr},
      {"brackets inside a string", "{\"cmd\":\"state\",\"id\":\"" + std::string(100'000, '[') + "\\\"{\"}", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const json answer = Ask(c.line);
    if (c.error) {
      // The whole answer is compared: id is null even where the request had one, because the
      // refusal comes before any field is read.
      EXPECT_EQ(answer, (json{{"id", nullptr}, {"ok", false}, {"error", c.error}}));
    } else {
      // A passing answer may echo an id of 100,000 characters, so a failure prints only its start.
      EXPECT_EQ(answer.value("ok", false), true) << answer.dump().substr(0, 200);
      EXPECT_EQ(answer["id"], json::parse(c.line)["id"]);
    }
  }
  Play({{R"({"id":1,"cmd":"call","component":"Probe","op":"Clicks"})", R"({"ok":true,"result":0})"}});
}

TEST_F(SessionTest, FingersAreZeroToNineSoAtMostTenAreDown) {
  // 1099511627776 is 2^40, whose low 32 bits are all zero: cut down to an int before the range
  // check, it would pass as finger 0.
  for (const char* finger : {"-1", "10", "1099511627776", "1.5"}) {
    SCOPED_TRACE(finger);
    const json answer = Ask(std::string(R"({"cmd":"pointer","action":"down","x":10,"y":10,"finger":)") + finger + "}");
    EXPECT_EQ(answer.value("ok", true), false);
    EXPECT_NE(answer.value("error", "").find("'finger' must be a whole number"), std::string::npos) << answer.dump();
  }
  // No finger is lifted in this loop, so by its end all ten are down together.
  for (int finger = 0; finger < 10; ++finger)
    Play({{(R"({"cmd":"pointer","action":"down","x":10,"y":10,"finger":)" + std::to_string(finger) + "}").c_str(),
           R"({"ok":true})"}});
  // A finger that was lifted can go down again elsewhere.
  Play({{R"({"cmd":"pointer","action":"up","finger":9})", R"({"ok":true})"},
        {R"({"cmd":"pointer","action":"down","x":5,"y":5,"finger":9})", R"({"ok":true,"x":5.0,"y":5.0})"}});
}

TEST_F(SessionTest, AStopAskedForDuringAStepEndsItAtTheEndOfThatFrame) {
  int asked = 0;
  // The fifth call is the first to answer true, and five frames are run, so the step asks once per
  // frame and still finishes the frame it is in.
  AutomationSession stoppable(*runtime, [&] { return ++asked >= 5; });
  const double before = runtime->GetScene().GetTime().time;
  const json answer = json::parse(stoppable.HandleLine(R"({"id":1,"cmd":"step","frames":1000000})"));
  EXPECT_EQ(answer.value("ok", false), true) << answer.dump();
  EXPECT_EQ(answer["frames"], 5);
  EXPECT_EQ(answer["stopped"], true);
  EXPECT_NEAR(runtime->GetScene().GetTime().time - before, 5 * runtime->FrameTime(), 1e-6);

  AutomationSession calm(*runtime, [] { return false; });
  const json whole = json::parse(calm.HandleLine(R"({"id":2,"cmd":"step","frames":3})"));
  EXPECT_EQ(whole["frames"], 3);
  // The field is left out of a step that ran to its end, not sent as false.
  EXPECT_FALSE(whole.contains("stopped"));
}

}  // namespace
}  // namespace app::testing
