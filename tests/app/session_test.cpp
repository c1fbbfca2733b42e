// The automation channel against the small test scene: what each command answers, and how bad
// requests are refused without ending the session.
#include <filesystem>

#include "engine/audio/audio.h"
#include "engine/settings/settings_store.h"
#include "session_fixture.h"

namespace app::testing {

// The fixture runs one frame before it opens the session, and no command here runs another, hence
// "frame":1. An id comes back with the type it had (1, "two"), and as null when the request gave
// none. "get" on a path that names nothing is an answer, ok with exists false, whereas "tap" on
// such a path is an error. A hidden widget such as Canvas/Dialog/Ok is still found and read; only
// its showing field differs.
TEST_F(SessionTest, ReadsTheSceneAndItsWidgets) {
  // Values are compared exactly after a trip through JSON text, so 0.1 has to be written as 0.1: a
  // float 0.1 widened to double would read 0.10000000149 and fail. Whole and fractional numbers
  // compare by value, so 1 matches 1.0.
  Play({
      {R"({"id":1,"cmd":"state"})", R"({"id":1,"ok":true,"frame":1,"timeScale":1,"volume":1,
                                        "showing":["Canvas/Menu"]})"},
      {R"({"id":"two","cmd":"find","name":"Ok"})", R"({"id":"two","ok":true,"paths":["Canvas/Dialog/Ok"]})"},
      {R"({"cmd":"find","tag":"GameController"})", R"({"id":null,"ok":true,"paths":["Game"]})"},
      {R"({"cmd":"find","name":"Nobody"})", R"({"ok":true,"paths":[]})"},
      {R"({"cmd":"get","path":"Canvas/Menu/Title"})",
       R"({"ok":true,"exists":true,"showing":true,"text":"City","fontSize":30,"color":[1,1,1,1],
           "position":[0,0,0],"rotation":[0,0,0]})"},
      {R"({"cmd":"get","path":"Canvas/Menu"})", R"({"color":[0.1,0.2,0.3,0.9],"sprite":""})"},
      {R"({"cmd":"get","path":"Canvas/Menu/Play"})", R"({"sprite":"play"})"},
      {R"({"cmd":"get","path":"Canvas/Menu/Fuel"})", R"({"fill":0.25})"},
      {R"({"cmd":"get","path":"Canvas/Menu/Volume"})", R"({"value":0.5})"},
      {R"({"cmd":"get","path":"Canvas/Dialog/Ok"})", R"({"exists":true,"showing":false})"},
      {R"({"cmd":"get","path":"Canvas/Nowhere"})", R"({"ok":true,"exists":false})"},
  });
  // Play passes over fields it is not told about, so that a field is absent has to be checked on
  // the answer itself.
  json title = Ask(R"({"cmd":"get","path":"Canvas/Menu/Title"})");
  EXPECT_FALSE(title.contains("fill")) << "only the widgets the object has are reported";
  EXPECT_FALSE(title.contains("value"));
}

// The exchanges build on each other, so their order matters. Frames add up as 1 from the fixture,
// 2 from the first step and 30 from the second (0.5 s at 60 frames a second), which makes 33;
// taps, keys and calls therefore run no frame of their own. Clicks reach 3 through three routes:
// the "tap" command, Probe's own Click and Button's Tap. Two frames after one Escape still count
// one press, so the key must not register again in the second frame.
TEST_F(SessionTest, DrivesButtonsKeysTimeAndOperations) {
  Play({
      {R"({"cmd":"tap","path":"Canvas/Menu/Play"})", R"({"ok":true})"},
      {R"({"cmd":"call","component":"Probe","op":"Clicks"})", R"({"ok":true,"result":1})"},
      {R"({"cmd":"press","path":"Canvas/Menu/Pedal"})", R"({"ok":true})"},
      {R"({"cmd":"call","component":"Probe","op":"Pedal","path":"Game"})", R"({"result":true})"},
      {R"({"cmd":"release","path":"Canvas/Menu/Pedal"})", R"({"ok":true})"},
      {R"({"cmd":"call","component":"Probe","op":"Pedal"})", R"({"result":false})"},
      // A key goes down in the next frame, not at once.
      {R"({"cmd":"key","key":"Escape"})", R"({"ok":true})"},
      {R"({"cmd":"call","component":"Probe","op":"Escapes"})", R"({"result":0})"},
      {R"({"cmd":"step","frames":2})", R"({"ok":true,"frames":2})"},
      {R"({"cmd":"call","component":"Probe","op":"Escapes"})", R"({"result":1})"},
      {R"({"cmd":"step","seconds":0.5})", R"({"ok":true,"frames":30})"},
      {R"({"cmd":"state"})", R"({"frame":33})"},
      {R"({"cmd":"call","component":"Probe","op":"Add","args":[2,3.5]})", R"({"result":5.5})"},
      {R"({"cmd":"call","component":"Probe","op":"Greet","args":["you"]})", R"({"result":"hello you"})"},
      {R"({"cmd":"call","component":"Probe","op":"Click"})", R"({"ok":true,"result":null})"},
      // The only Vault sits on the hidden dialog: singletons are found even when inactive.
      {R"({"cmd":"call","component":"Vault","op":"Secret"})", R"({"result":"found"})"},
      {R"({"cmd":"call","component":"Button","op":"Tap","path":"Canvas/Menu/Play"})", R"({"result":true})"},
      {R"({"cmd":"call","component":"Probe","op":"Clicks"})", R"({"result":3})"},
  });
}

// Reading a setting without a type answers with the stored one. Asking for the wrong type gives
// exists false and a null value, yet still names the stored type: "coins" asked for as float says
// "int". "log" hands out its lines once, so the second request gets an empty list. Of the two
// links only the https one is accepted and listed by "urls".
TEST_F(SessionTest, ReachesSettingsLogLinksAndVolume) {
  Play({
      {R"({"cmd":"setting","key":"coins"})", R"({"ok":true,"exists":false,"value":null,"type":""})"},
      {R"({"cmd":"set_setting","key":"coins","type":"int","value":250})", R"({"ok":true,"value":250})"},
      {R"({"cmd":"setting","key":"coins"})", R"({"exists":true,"value":250,"type":"int"})"},
      {R"({"cmd":"setting","key":"coins","type":"float"})", R"({"exists":false,"value":null,"type":"int"})"},
      {R"({"cmd":"set_setting","key":"volume","type":"float","value":0.7})", R"({"value":0.7})"},
      {R"({"cmd":"setting","key":"volume","type":"float"})", R"({"exists":true,"value":0.7})"},
      {R"({"cmd":"set_setting","key":"name","type":"string","value":"Ann"})", R"({"value":"Ann"})"},
      {R"({"cmd":"setting","key":"name"})", R"({"value":"Ann","type":"string"})"},
      {R"({"cmd":"call","component":"Probe","op":"Say","args":["hi"]})", R"({"ok":true})"},
      {R"({"cmd":"log"})", R"({"lines":[{"level":"info","text":"probe: hi"}]})"},
      {R"({"cmd":"log"})", R"({"lines":[]})"},
      {R"({"cmd":"call","component":"Probe","op":"Open","args":["https://example.com/a"]})", R"({"result":true})"},
      {R"({"cmd":"call","component":"Probe","op":"Open","args":["file:///etc/passwd"]})", R"({"result":false})"},
      {R"({"cmd":"urls"})", R"({"urls":["https://example.com/a"]})"},
      {R"({"cmd":"call","component":"Probe","op":"SetVolume","args":[0.3]})", R"({"ok":true})"},
      {R"({"cmd":"state"})", R"({"volume":0.3})"},
  });
  // Read from the runtime's store directly, so the values must have reached it and not just be
  // echoed by the session.
  EXPECT_EQ(runtime->Settings().GetInt("coins"), 250);
  // Still 0.7 although the sound volume was set to 0.3 meanwhile: the setting named "volume" and
  // the volume that "state" reports are separate values.
  EXPECT_FLOAT_EQ(runtime->Settings().GetFloat("volume"), 0.7f);
}

// Events raised by hand take effect at once, with no step between them and the next call. After
// the switch to manual the advert counts as not loaded until interstitial_loaded arrives, and a
// later interstitial_failed takes that back, so the flag goes false, true, false.
TEST_F(SessionTest, DrivesTheAdvertStandIn) {
  Play({
      {R"({"cmd":"ads"})", R"({"ok":true,"mode":"simulated","initialized":true,"banners":[],
                              "showingInterstitial":false,"showingRewarded":false})"},
      {R"({"cmd":"ads","mode":"manual"})", R"({"ok":true,"mode":"manual"})"},
      {R"({"cmd":"call","component":"Probe","op":"AdvertLoaded"})", R"({"result":false})"},
      {R"({"cmd":"ads","event":"interstitial_loaded"})", R"({"ok":true})"},
      {R"({"cmd":"call","component":"Probe","op":"AdvertLoaded"})", R"({"result":true})"},
      {R"({"cmd":"ads","event":"interstitial_failed","message":"No fill"})", R"({"ok":true})"},
      {R"({"cmd":"call","component":"Probe","op":"AdvertLoaded"})", R"({"result":false})"},
  });
}

// Each "sounds" request answers only what was played since the one before. The frozen part rules
// out telling new sounds by their clip, volume or time: both beeps are equal in all of these, and
// each must still be reported once.
TEST_F(SessionTest, SoundsReportsEachOneShotOnce) {
  Play({
      {R"({"cmd":"sounds"})", R"({"sounds":[]})"},
      {R"({"cmd":"call","component":"Probe","op":"Beep","args":[0.5]})", R"({"ok":true})"},
      {R"({"cmd":"sounds"})", R"({"sounds":[{"clip":"beep","volumeScale":0.5,"volume":0.5}]})"},
      {R"({"cmd":"sounds"})", R"({"sounds":[]})"},
      // With time stood still, a repeat of the same sound looks exactly like the one before it.
      {R"({"cmd":"call","component":"Probe","op":"Freeze"})", R"({"ok":true})"},
      {R"({"cmd":"call","component":"Probe","op":"Beep","args":[1]})", R"({"ok":true})"},
      {R"({"cmd":"sounds"})", R"({"sounds":[{"clip":"beep","volumeScale":1,"volume":1}]})"},
      {R"({"cmd":"call","component":"Probe","op":"Beep","args":[1]})", R"({"ok":true})"},
      {R"({"cmd":"sounds"})", R"({"sounds":[{"clip":"beep","volumeScale":1,"volume":1}]})"},
  });
}

// The first read leaves the session's place in the history after 10 sounds. The next 300 push
// older ones out, so that place may no longer exist; the answer must then be the kHistory sounds
// still held, neither empty nor padded with lost ones. This needs kHistory to be no more than 300.
TEST_F(SessionTest, SoundsAfterTheHistoryOverflowedReportsWhatIsStillKept) {
  Ask(R"({"cmd":"call","component":"Probe","op":"BeepMany","args":[10]})");
  ASSERT_EQ(Ask(R"({"cmd":"sounds"})")["sounds"].size(), 10u);
  Ask(R"({"cmd":"call","component":"Probe","op":"BeepMany","args":[300]})");
  json sounds = Ask(R"({"cmd":"sounds"})")["sounds"];
  // An ASSERT, because back() on an empty array below would be undefined behaviour.
  ASSERT_EQ(sounds.size(), engine::AudioSystem::kHistory);
  EXPECT_EQ(sounds.back()["volumeScale"], 1.0) << "the newest is last";
  // The overflowed read must also catch up fully, or the same sounds would be reported again here.
  EXPECT_EQ(Ask(R"({"cmd":"sounds"})")["sounds"].size(), 0u);
}

// All requests go to one session, so each answer also shows that the refusal before it did not end
// the session.
TEST_F(SessionTest, BadRequestsAreAnsweredAndTheSessionGoesOn) {
  // Here the second text is a fragment of the error message, not JSON as in Play. The number cases
  // sit outside what the type holds: 3000000000 is above the int limit of 2147483647, and 1e300 is
  // far above the largest float, about 3.4e38.
  const Exchange bad[] = {
      {"this is not json", "not valid JSON"},
      {"", "not valid JSON"},
      {"[1,2]", "must be a JSON object"},
      {R"("state")", "must be a JSON object"},
      {R"({"id":1})", "missing string argument 'cmd'"},
      {R"({"cmd":5})", "'cmd' must be a string"},
      {R"({"cmd":"fly"})", "unknown command 'fly'"},
      {R"({"cmd":"find"})", "one of the string arguments 'name' or 'tag'"},
      {R"({"cmd":"find","name":"Ok","tag":"T"})", "one of the string arguments 'name' or 'tag'"},
      {R"({"cmd":"get"})", "missing string argument 'path'"},
      {R"({"cmd":"get","path":3})", "argument 'path' must be a string, not a number"},
      {R"({"cmd":"tap","path":"Canvas/Nowhere"})", "no object at path 'Canvas/Nowhere'"},
      {R"({"cmd":"tap","path":"Canvas/Dialog/Ok"})", "'Canvas/Dialog/Ok' is not showing"},
      {R"({"cmd":"tap","path":"Canvas/Menu/Title"})", "'Canvas/Menu/Title' is not a button"},
      {R"({"cmd":"tap","path":"Canvas/Menu/Locked"})", "'Canvas/Menu/Locked' is not interactable"},
      {R"({"cmd":"press","path":"Canvas/Dialog/Ok"})", "is not showing"},
      {R"({"cmd":"release","path":"Canvas/Menu/Pedal"})", "'Canvas/Menu/Pedal' is not pressed"},
      {R"({"cmd":"key","key":"Banana"})", "unknown key 'Banana'"},
      {R"({"cmd":"key"})", "missing string argument 'key'"},
      {R"({"cmd":"key","key":"H","action":"hold"})",
       "argument 'action' must be press, down or up, not 'hold'"},
      {R"({"cmd":"step"})", "one of the number arguments 'seconds' or 'frames'"},
      {R"({"cmd":"step","frames":1,"seconds":1})", "one of the number arguments"},
      {R"({"cmd":"step","frames":1.5})", "argument 'frames' must be a whole number"},
      {R"({"cmd":"step","frames":-1})", "cannot go backwards"},
      {R"({"cmd":"step","seconds":"1"})", "argument 'seconds' must be a number, not a string"},
      {R"({"cmd":"step","seconds":1e9})", "refused"},
      {R"({"cmd":"step","frames":1e300})", "must be a whole number"},
      {R"({"cmd":"call","component":"Probe"})", "missing string argument 'op'"},
      {R"({"cmd":"call","component":"Probe","op":"Fly"})", "Probe has no operation 'Fly'"},
      {R"({"cmd":"call","component":"Nobody","op":"Fly"})", "no component Nobody in the scene"},
      {R"({"cmd":"call","component":"Probe","op":"Clicks","path":"Canvas"})", "'Canvas' has no component Probe"},
      {R"({"cmd":"call","component":"Probe","op":"Add","args":[1]})", "expects 2 argument(s), got 1"},
      {R"({"cmd":"call","component":"Probe","op":"Add","args":[1,"x"]})", "Probe.Add: argument 1 must be a number, not \"x\""},
      {R"({"cmd":"call","component":"Probe","op":"Add","args":5})", "'args' must be an array"},
      {R"({"cmd":"call","component":"Probe","op":"Add","args":[1,null]})", "argument 1 of 'args'"},
      {R"({"cmd":"setting"})", "missing string argument 'key'"},
      {R"({"cmd":"setting","key":"k","type":"double"})", "argument 'type' must be"},
      {R"({"cmd":"set_setting","key":"k","value":1})", "missing string argument 'type'"},
      {R"({"cmd":"set_setting","key":"k","type":"int"})", "missing argument 'value'"},
      {R"({"cmd":"set_setting","key":"k","type":"int","value":1.5})", "must be a whole number"},
      {R"({"cmd":"set_setting","key":"k","type":"int","value":3000000000})", "out of range"},
      {R"({"cmd":"set_setting","key":"k","type":"float","value":1e300})", "out of range"},
      {R"({"cmd":"set_setting","key":"k","type":"string","value":1})", "must be a string"},
      {R"({"cmd":"ads","mode":"sometimes"})", "unknown ad mode 'sometimes'"},
      {R"({"cmd":"ads","mode":"never","event":"banner_exploded"})", "unknown ad event 'banner_exploded'"},
      {R"({"cmd":"ads","event":"banner_loaded"})", "no advert to raise 'banner_loaded' on"},
      {R"({"cmd":"ads","message":"x"})", "'message' goes with 'event'"},
  };
  for (const Exchange& e : bad) {
    json answer = Ask(e.request);
    // The default is the failing value, so an answer without "ok" does not pass as a refusal.
    EXPECT_EQ(answer.value("ok", true), false) << e.request;
    EXPECT_NE(answer.value("error", std::string()).find(e.answer), std::string::npos)
        << e.request << "\n  -> " << answer.dump();
  }
  // The id is echoed even when it is an array and the command is unknown. Mode "never" came with
  // an unknown event, so the event has to be checked before the mode is applied for "simulated" to
  // remain. Frame 1 shows that no refused step ran even part of its frames.
  Play({
      {R"({"id":[7],"cmd":"fly"})", R"({"id":[7],"ok":false})"},
      // Nothing a refused request asked for happened.
      {R"({"cmd":"setting","key":"k"})", R"({"exists":false})"},
      {R"({"cmd":"ads"})", R"({"mode":"simulated"})"},
      {R"({"cmd":"state"})", R"({"ok":true,"frame":1})"},
      {R"({"cmd":"call","component":"Probe","op":"Clicks"})", R"({"result":0})"},
  });
}

// The quit request itself is still answered, with its id; requests after it get ok false.
TEST_F(SessionTest, QuitFlushesTheSettingsAndEndsTheSession) {
  Ask(R"({"cmd":"set_setting","key":"coins","type":"int","value":42})");
  EXPECT_FALSE(session->Finished());
  // nlohmann::json turns a braced list of pairs that each begin with a string into an object, not
  // an array.
  ExpectFields(Ask(R"({"id":9,"cmd":"quit"})"), json{{"id", 9}, {"ok", true}}, "quit");
  EXPECT_TRUE(session->Finished());
  ExpectFields(Ask(R"({"cmd":"state"})"), json{{"ok", false}}, "state after quit");

  // The runtime is still alive here, so the value must have been written out by "quit" itself and
  // not by the teardown that follows the test.
  auto reopened = engine::SettingsStore::Open({dir.Path() / "data" / "settings.db"});
  EXPECT_EQ(reopened->GetInt("coins"), 42);
}

// Unlike after the "quit" command, a step is not refused here: it answers ok with 0 of the 10
// frames run, because the wish to quit is seen before the first frame.
TEST_F(SessionTest, TheGameAskingToQuitEndsTheSessionAndStopsAStep) {
  Ask(R"({"cmd":"call","component":"Probe","op":"Quit"})");
  EXPECT_TRUE(session->Finished());
  ExpectFields(Ask(R"({"cmd":"step","frames":10})"), json{{"ok", true}, {"frames", 0}}, "step after quit");
}

// By default nlohmann::json throws when it writes out a string that is not UTF-8, and Ask fails on
// an answer that does not parse, so the log text has to be made valid on its way out.
TEST_F(SessionTest, AnswersAreValidJsonEvenForTextsThatAreNotUtf8) {
  Ask(R"({"cmd":"call","component":"Probe","op":"Say","args":["x"]})");
  // The byte 0xff never occurs in UTF-8. The space after it matters, since a hex escape takes in
  // every hex digit that follows and would swallow the "b" of "byte".
  engine::log::Info("bad \xff byte");
  json lines = Ask(R"({"cmd":"log"})")["lines"];
  // Both lines must be there: the bad one is repaired, not dropped, and does not cost the good
  // one.
  ASSERT_EQ(lines.size(), 2u);
}

}  // namespace app::testing
