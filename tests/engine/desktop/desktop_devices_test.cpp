// The window's devices fed synthetic SDL events, no window needed: keys through the bindings to
// the input model, the driving axes, pad buttons and sticks, and pointers on UI buttons.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/ui_builder.h"
#include "engine/core/log.h"
#include "engine/desktop/devices.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"

namespace engine::testing {
namespace {

// SDL sends further key-down events while a key is held and marks them with repeat. The modifiers
// travel in the event, which is how Alt with Return can be told from Return alone.
SDL_Event KeyEvent(SDL_Keycode code, bool down, bool repeat = false, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = code;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

// Positions are in window units, not pixels. The which field names the mouse; SDL uses
// SDL_TOUCH_MOUSEID there for mouse events it makes up from touches.
SDL_Event MouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, unlike mouse positions. The
// id stays the same from down to up and tells fingers apart.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event PadButton(SDL_JoystickID pad, Uint8 button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = pad;
  e.cbutton.button = button;
  return e;
}

// Sticks report the signed 16-bit range with y growing downwards; triggers rest at 0 and reach
// 32767 when fully pulled.
SDL_Event PadAxis(SDL_JoystickID pad, Uint8 axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = pad;
  e.caxis.axis = axis;
  e.caxis.value = value;
  return e;
}

// A fresh Input and Devices are made for each test, so a key left held in one cannot leak into the
// next.
class DevicesTest : public ::testing::Test {
 protected:
  // Feeds the events, then runs the frame's start as the scene would.
  void Feed(const std::vector<SDL_Event>& events) {
    // Without a scene there is no UI for a pointer to hit, so these tests see what reaches the
    // input model alone.
    for (const SDL_Event& e : events) devices.Handle(e, nullptr);
    devices.UpdateAxes();
    // Starting the frame turns what was gathered into this frame's presses and releases, so it
    // comes after the events and the axes. Feeding an empty list is a frame in which nothing
    // happened.
    input.BeginFrame();
  }

  // Declared before devices, which is built on it and reports into it.
  Input input;
  Devices devices{input};
};

// The game's default bindings, as the controls screen stores them.
const std::vector<KeyBinding> kDriving = {
    {Key::Left, {Key::Left, Key::A}},   {Key::Right, {Key::Right, Key::D}},
    {Key::Up, {Key::Up, Key::W}},       {Key::Down, {Key::Down, Key::S}},
    {Key::Space, {Key::Space, Key::Unknown}}, {Key::F, {Key::F, Key::Unknown}},
};

// A binding names the key the game reads, then up to two keys that press it, with Unknown for an
// empty slot. Keys outside the table arrive under their own name, after a few SDL codes are folded
// together: the Android back key counts as Escape and the keypad's Enter as Return.
TEST_F(DevicesTest, KeysReachTheGameAsTheKeysItReads) {
  devices.SetBindings(kDriving);
  struct Case {
    SDL_Keycode pressed;
    Key seen;
  } cases[] = {
      {SDLK_w, Key::Up},          {SDLK_UP, Key::Up},         {SDLK_a, Key::Left},
      {SDLK_SPACE, Key::Space},   {SDLK_f, Key::F},           {SDLK_r, Key::R},  // unbound: itself
      {SDLK_ESCAPE, Key::Escape}, {SDLK_AC_BACK, Key::Escape}, {SDLK_KP_ENTER, Key::Return},
      {SDLK_3, Key::Num3},        {SDLK_F5, Key::F5},
  };
  for (const Case& c : cases) {
    Feed({KeyEvent(c.pressed, true)});
    EXPECT_TRUE(input.GetKeyDown(c.seen)) << SDL_GetKeyName(c.pressed);
    // The release gets its own frame so that its edge can be seen, and so that the next case
    // starts with nothing held. W and the up arrow both press Up, and a W still down would hide
    // the arrow's press.
    Feed({KeyEvent(c.pressed, false)});
    EXPECT_TRUE(input.GetKeyUp(c.seen)) << SDL_GetKeyName(c.pressed);
  }
}

TEST_F(DevicesTest, ABoundKeyDoesNotAlsoActAsItself) {
  devices.SetBindings(kDriving);
  Feed({KeyEvent(SDLK_w, true)});
  EXPECT_TRUE(input.GetKey(Key::Up));
  // The press is translated, not doubled: code that reads W must not see a key that is bound to
  // driving.
  EXPECT_FALSE(input.GetKey(Key::W));
}

TEST_F(DevicesTest, AKeyBoundAwayNoLongerActsAsItself) {
  // Fire moved from F to G: F now does nothing, G fires.
  devices.SetBindings(std::vector<KeyBinding>{{Key::F, {Key::G, Key::Unknown}}});
  // F is still a key the game reads, but the table now lists G as what presses it. The physical F
  // must not fall through as an unbound key would.
  Feed({KeyEvent(SDLK_f, true)});
  EXPECT_FALSE(input.GetKey(Key::F));
  // The old key's release and the new key's press share a frame, and the release must not cancel
  // the press.
  Feed({KeyEvent(SDLK_f, false), KeyEvent(SDLK_g, true)});
  EXPECT_TRUE(input.GetKeyDown(Key::F));
  EXPECT_FALSE(input.GetKey(Key::G));
}

TEST_F(DevicesTest, TwoKeysOnOneGameKeyReleaseItWithTheLast) {
  devices.SetBindings(kDriving);
  Feed({KeyEvent(SDLK_w, true), KeyEvent(SDLK_UP, true)});
  // The game key has two holders here, so letting go of one must not produce a release.
  Feed({KeyEvent(SDLK_w, false)});
  EXPECT_TRUE(input.GetKey(Key::Up)) << "Up still holds it";
  Feed({KeyEvent(SDLK_UP, false)});
  EXPECT_FALSE(input.GetKey(Key::Up));
  EXPECT_TRUE(input.GetKeyUp(Key::Up));
}

TEST_F(DevicesTest, KeyRepeatsDoNotPressAgain) {
  Feed({KeyEvent(SDLK_r, true)});
  // The key stays held in the second frame, but without a new press edge; otherwise holding a key
  // would trigger its action again and again.
  Feed({KeyEvent(SDLK_r, true, /*repeat=*/true)});
  EXPECT_FALSE(input.GetKeyDown(Key::R));
  EXPECT_TRUE(input.GetKey(Key::R));
}

TEST_F(DevicesTest, RebindingWhileHeldReleasesWhatWentDown) {
  devices.SetBindings(kDriving);
  Feed({KeyEvent(SDLK_w, true)});
  devices.SetBindings(std::vector<KeyBinding>{{Key::Up, {Key::I, Key::Unknown}}});
  // W is in no binding by now, so looking its release up in the new table would not lead to Up.
  // The release has to follow what the press did, or Up would stay down for good.
  Feed({KeyEvent(SDLK_w, false)});
  EXPECT_TRUE(input.GetKeyUp(Key::Up));
  EXPECT_FALSE(input.GetKey(Key::Up));
}

TEST_F(DevicesTest, TheDrivingAxesFollowTheHeldKeys) {
  devices.SetBindings(kDriving);
  struct Case {
    std::vector<SDL_Keycode> held;
    float horizontal, vertical;
  } cases[] = {
      {{}, 0, 0},
      {{SDLK_d}, 1, 0},
      {{SDLK_LEFT}, -1, 0},
      {{SDLK_a, SDLK_d}, 0, 0},
      {{SDLK_w, SDLK_RIGHT}, 1, 1},
      {{SDLK_s}, 0, -1},
  };
  // Keys give full values at once with no ramp, so the comparison is exact. Left and right held
  // together cancel out: -1 + 1 = 0.
  for (const Case& c : cases) {
    std::vector<SDL_Event> down, up;
    for (SDL_Keycode k : c.held) {
      down.push_back(KeyEvent(k, true));
      up.push_back(KeyEvent(k, false));
    }
    Feed(down);
    EXPECT_EQ(input.GetAxis("Horizontal"), c.horizontal) << c.held.size();
    EXPECT_EQ(input.GetAxis("Vertical"), c.vertical) << c.held.size();
    // Lets go before the next case, whose expected values count on nothing else being held.
    Feed(up);
  }
}

TEST_F(DevicesTest, LosingTheFocusLetsGoOfEverything) {
  Feed({KeyEvent(SDLK_r, true), PadButton(7, SDL_CONTROLLER_BUTTON_X, true),
        PadAxis(7, SDL_CONTROLLER_AXIS_LEFTX, 32767)});
  // This stands in for the release events that do not arrive once the window has lost the focus.
  // The release edges show in the next frame, hence the empty feed after it.
  devices.ReleaseAll();
  Feed({});
  EXPECT_TRUE(input.GetKeyUp(Key::R));
  // F was pressed by the pad's X button, so held pad buttons are let go along with the keyboard.
  EXPECT_TRUE(input.GetKeyUp(Key::F));
  EXPECT_EQ(input.GetAxis("Horizontal"), 0);
  // The release that arrives later changes nothing.
  Feed({KeyEvent(SDLK_r, false), PadButton(7, SDL_CONTROLLER_BUTTON_X, false)});
  // The keys are up already, so a late release must not give a second edge.
  EXPECT_FALSE(input.GetKeyUp(Key::R));
  EXPECT_FALSE(input.GetKeyUp(Key::F));
}

// No event announces the pad first, so a button counts from whatever pad id it carries.
TEST_F(DevicesTest, PadButtonsPressGameKeys) {
  struct Case {
    Uint8 button;
    Key key;
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_A, Key::Return},       {SDL_CONTROLLER_BUTTON_B, Key::Space},
      {SDL_CONTROLLER_BUTTON_X, Key::F},            {SDL_CONTROLLER_BUTTON_Y, Key::R},
      {SDL_CONTROLLER_BUTTON_START, Key::Escape},   {SDL_CONTROLLER_BUTTON_BACK, Key::Escape},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Key::LeftShift},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Left},
  };
  for (const Case& c : cases) {
    Feed({PadButton(3, c.button, true)});
    EXPECT_TRUE(input.GetKeyDown(c.key)) << int(c.button);
    // Start and Back both press Escape, so the first has to be released before the second can show
    // a new press.
    Feed({PadButton(3, c.button, false)});
    EXPECT_TRUE(input.GetKeyUp(c.key)) << int(c.button);
  }
}

TEST_F(DevicesTest, PadSticksAndTriggersBecomeAxes) {
  // SDL's stick y is negative when pushed up, so -32767 has to come out as +1 on Vertical. The
  // right trigger is pulled at the same time and also drives forward; the sum stays capped at 1.
  Feed({PadAxis(1, SDL_CONTROLLER_AXIS_LEFTX, -32767), PadAxis(1, SDL_CONTROLLER_AXIS_LEFTY, -32767),
        PadAxis(1, SDL_CONTROLLER_AXIS_RIGHTX, 32767), PadAxis(1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767)});
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -1);
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1) << "stick up is forward";
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 1);
  EXPECT_FLOAT_EQ(input.GetAxis("Throttle"), 1);
  EXPECT_FLOAT_EQ(input.GetAxis("Brake"), 0);

  // A resting stick inside the dead zone reads as centred; the triggers alone drive forward.
  Feed({PadAxis(1, SDL_CONTROLLER_AXIS_LEFTX, 3000), PadAxis(1, SDL_CONTROLLER_AXIS_LEFTY, 0)});
  // 3000 of 32767 is about 0.09, a small offset of the kind a stick shows at rest. The check is
  // for exactly 0, since a remainder would keep steering.
  EXPECT_EQ(input.GetAxis("Horizontal"), 0);
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1);
  // The left trigger is the brake and pulls Vertical to -1 once the right one is let go.
  Feed({PadAxis(1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0), PadAxis(1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767)});
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), -1);
  EXPECT_FLOAT_EQ(input.GetAxis("Brake"), 1);
}

// The position and the movement are separate fields in SDL, so a test can set one without a
// matching change in the other.
SDL_Event MouseMove(int x, int y, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}

TEST_F(DevicesTest, WhileTheMouseLooksItsMovementIsMeasuredPerFrame) {
  devices.SetMouseLook(true);
  // The first movement after the mouse is taken is dropped, however large it is.
  Feed({MouseMove(0, 0, 500, 500)});
  EXPECT_EQ(input.GetAxis("Mouse X"), 0) << "the jump of the pointer being taken is no look";
  // Two movements within one frame add up: 30 + 30 = 60 across and -10 - 10 = -20 down. The
  // vertical sign is flipped because SDL's y grows downwards.
  Feed({MouseMove(0, 0, 30, -10), MouseMove(0, 0, 30, -10)});
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 60 * Devices::kMouseAxisScale);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 20 * Devices::kMouseAxisScale) << "up is positive";
  // The movement belongs to the frame it arrived in. A stick keeps its axis until it moves; the
  // mouse reads 0 as soon as it rests.
  Feed({});
  EXPECT_EQ(input.GetAxis("Mouse X"), 0);
}

// A pointing mouse (menus, dialogs, the car) turns nothing; a looking one presses nothing.
TEST_F(DevicesTest, TheMouseEitherPointsOrLooks) {
  Feed({MouseMove(600, 300, 300, 200)});
  EXPECT_EQ(input.GetAxis("Mouse X"), 0) << "moves in menus never turn the view";
  EXPECT_EQ(input.GetAxis("Mouse Y"), 0);
  EXPECT_EQ(devices.Pointer(), Vec2(600, 300));

  // From here the mouse steers the view, so neither its button nor its position may reach the UI
  // or the touch list. The pointer stays at (600, 300) although the event says 610.
  devices.SetMouseLook(true);
  Feed({MouseButton(true, 600, 300), MouseMove(610, 300, 10, 0)});
  EXPECT_TRUE(input.Touches().empty()) << "a held pointer is no touch";
  EXPECT_FALSE(devices.PointerDown());
  EXPECT_EQ(devices.Pointer(), Vec2(600, 300)) << "nor does it hover";

  // Back to pointing: the position is followed again and the relative movement is ignored.
  devices.SetMouseLook(false);
  Feed({MouseMove(700, 300, 90, 0)});
  EXPECT_EQ(input.GetAxis("Mouse X"), 0);
  EXPECT_EQ(devices.Pointer(), Vec2(700, 300));
}

TEST_F(DevicesTest, TouchControlsAreWantedOnceAFingerWasSeen) {
  Feed({MouseButton(true, 10, 10), MouseButton(false, 10, 10)});
  EXPECT_FALSE(devices.TouchSeen()) << "the mouse is no finger";
  // The finger comes and goes within a single feed, so the flag has to be set when the event is
  // handled and not from the fingers still down at the start of the frame.
  Feed({Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f), Finger(SDL_FINGERUP, 3, 0.5f, 0.5f)});
  EXPECT_TRUE(devices.TouchSeen());
  Feed({});
  EXPECT_TRUE(devices.TouchSeen()) << "for good";
}

// Fingers and the mouse's left button are also touches for the on-screen stick and look area.
TEST_F(DevicesTest, FingersAndTheLeftMouseButtonAreTouchesOfTheInputModel) {
  // The first pair is the size in pixels, the second the pixels per window unit. The finger at
  // (0.1, 0.2) is then at (100, 100), and the mouse at (50, 60) is at (100, 120).
  devices.SetViewport({1000, 500}, {2, 2});
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 60;
  motion.motion.y = 70;
  Feed({Finger(SDL_FINGERDOWN, 7, 0.1f, 0.2f), MouseButton(true, 50, 60)});
  ASSERT_EQ(input.Touches().size(), 2u);
  EXPECT_EQ(input.Touches()[0].id, 7);
  EXPECT_EQ(input.Touches()[0].start, Vec2(100, 100)) << "fractions of the screen";
  EXPECT_EQ(input.Touches()[1].id, PointerRouter::kMouse);
  EXPECT_EQ(input.Touches()[1].start, Vec2(100, 120)) << "window units times the pixel scale";
  EXPECT_TRUE(input.Touches()[1].began);
  EXPECT_EQ(input.ScreenSize(), Vec2(1000, 500));

  Feed({Finger(SDL_FINGERMOTION, 7, 0.2f, 0.2f), motion});
  EXPECT_EQ(input.Touches()[0].position, Vec2(200, 100));
  // The mouse moved to (60, 70) in window units, doubled to pixels. The start of a touch is
  // flagged for one frame only, so the flag is off again here.
  EXPECT_EQ(input.Touches()[1].position, Vec2(120, 140));
  EXPECT_FALSE(input.Touches()[1].began);

  Feed({Finger(SDL_FINGERUP, 7, 0.2f, 0.2f)});
  // A lifted finger stays in the list for one more frame, marked as ended, so that code reading
  // touches once a frame can see it end. In the next frame it is gone and the mouse moves up to
  // index 0.
  ASSERT_EQ(input.Touches().size(), 2u);
  EXPECT_TRUE(input.Touches()[0].ended) << "seen once more, ending";
  Feed({});
  ASSERT_EQ(input.Touches().size(), 1u);
  devices.ReleaseAll();  // the window lost the focus: the mouse's release will never come
  Feed({});
  EXPECT_TRUE(input.Touches()[0].ended);
  Feed({});
  EXPECT_TRUE(input.Touches().empty());
}

TEST_F(DevicesTest, ACaptureKeepsAKeyAndItsReleaseFromTheGame) {
  std::vector<Key> captured;
  // The capture sees each key first; returning true takes the key, returning false lets it
  // through. H is therefore reported here and still reaches the game.
  devices.SetKeyCapture([&](Key k) {
    captured.push_back(k);
    return k == Key::G;
  });
  Feed({KeyEvent(SDLK_g, true), KeyEvent(SDLK_h, true)});
  EXPECT_EQ(captured, (std::vector<Key>{Key::G, Key::H}));
  EXPECT_FALSE(input.GetKey(Key::G));
  EXPECT_TRUE(input.GetKey(Key::H));
  // The game did not see G go down, so it must not see it come up either.
  Feed({KeyEvent(SDLK_g, false)});
  EXPECT_FALSE(input.GetKeyUp(Key::G));
}

// Return toggles fullscreen only with Alt, since on its own it belongs to the game. Repeats and
// releases give no command, or holding F3 would switch the statistics on and off.
TEST(WindowCommands, OnlyTheWindowKeysAreCommands) {
  struct Case {
    SDL_Event event;
    WindowCommand command;
  } cases[] = {
      {KeyEvent(SDLK_F11, true), WindowCommand::ToggleFullscreen},
      {KeyEvent(SDLK_RETURN, true, false, KMOD_LALT), WindowCommand::ToggleFullscreen},
      {KeyEvent(SDLK_RETURN, true), WindowCommand::None},
      {KeyEvent(SDLK_F3, true), WindowCommand::ToggleStatistics},
      {KeyEvent(SDLK_F3, true, /*repeat=*/true), WindowCommand::None},
      {KeyEvent(SDLK_F11, false), WindowCommand::None},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowCommandFor(c.event), c.command) << SDL_GetKeyName(c.event.key.keysym.sym);
}

// ------------------------------------------------------------------ pointers on the UI

class Counter : public Component {
  // Stands in for a game controller: the buttons below call its operations by name and the tests
  // read what arrived. held follows the latest Down or Up, whichever button sent it, while presses
  // adds up across buttons.
  ENGINE_COMPONENT(Counter)
  void Click() { ++clicks; }
  void Down() { held = true; ++presses; }
  void Up() { held = false; }
  int clicks = 0, presses = 0;
  bool held = false;
};
// These names have to match the strings handed to the buttons below, as that is how a button finds
// its operation.
ENGINE_REGISTER(Counter, c) {
  c.Op("Click", &Counter::Click);
  c.Op("Down", &Counter::Down);
  c.Op("Up", &Counter::Up);
}

// A 1280 x 720 canvas: "Play" around (320, 360); the hold buttons "Gas" around (980, 260) and
// "Steer" around (980, 460).
class PointerTest : public DevicesTest {
 protected:
  PointerTest() {
    // Logging to stderr is a global switch, so the destructor turns it back on for the tests that
    // follow.
    log::SetStderrEnabled(false);
    GameObject& root = scene.CreateObject("Canvas");
    root.AddComponent<ui::Canvas>();
    auto& rect = root.AddComponent<ui::UiRect>();
    // Anchors at both corners with no extra size stretch the root over the whole canvas, which
    // gives the buttons' own anchors an area to refer to.
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.size = {0, 0};
    counter = &root.AddComponent<Counter>();
    content::UiBuilder ui(scene);
    play = &ui.Button(root, "Play", content::At({0, 0.5f}, {320, 0}, {400, 200}), "PLAY",
                      content::palette::kGo, *counter, "Click");
    // Offsets in the UI count upwards while window positions count downwards: +100 from the middle
    // of a 720 high canvas is y = 360 - 100 = 260 in an event.
    ui.HoldButton(root, "Gas", content::At({1, 0.5f}, {-200, 100}, {200, 150}), "GAS",
                  content::palette::kGo, *counter, "Down", {}, "Up", {});
    ui.HoldButton(root, "Steer", content::At({1, 0.5f}, {-200, -100}, {200, 150}), ">",
                  content::palette::kGo, *counter, "Down", {}, "Up", {});
    // One pixel per window unit, so event positions can be written straight in canvas coordinates.
    devices.SetViewport({1280, 720}, {1, 1});
  }
  ~PointerTest() override { log::SetStderrEnabled(true); }

  // Unlike Feed, this passes the scene and starts no frame: the buttons react while the event is
  // being handled.
  void Events(const std::vector<SDL_Event>& events) {
    for (const SDL_Event& e : events) devices.Handle(e, &scene);
  }

  Scene scene;
  Counter* counter = nullptr;
  ui::Button* play = nullptr;
};

TEST_F(PointerTest, APressAndReleaseOnAButtonIsOneClick) {
  // The release is ten units away from the press but still on the button, so it counts as a click.
  Events({MouseButton(true, 320, 360), MouseButton(false, 330, 350)});
  EXPECT_EQ(counter->clicks, 1);
}

TEST_F(PointerTest, SlidingOffAButtonTakesTheClickBack) {
  Events({MouseButton(true, 320, 360)});
  EXPECT_TRUE(play->Pressed());
  Events({MouseButton(false, 640, 20)});
  EXPECT_EQ(counter->clicks, 0);
  EXPECT_FALSE(play->Pressed());
  // The cancelled press must leave the button's one click binding in the list, or the next press
  // would do nothing; the click that follows proves it still works.
  ASSERT_EQ(play->onClick.size(), 1u) << "the click binding is back in place";
  Events({MouseButton(true, 320, 360), MouseButton(false, 320, 360)});
  EXPECT_EQ(counter->clicks, 1);
}

TEST_F(PointerTest, OtherMouseButtonsAndEmulatedTouchesAreIgnored) {
  // SDL can report a tap both as a finger and as a made-up mouse event. Taking both would press a
  // button twice, so the ones marked as coming from touch are dropped.
  Events({MouseButton(true, 320, 360, SDL_BUTTON_RIGHT), MouseButton(false, 320, 360, SDL_BUTTON_RIGHT),
          MouseButton(true, 320, 360, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
          MouseButton(false, 320, 360, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)});
  EXPECT_EQ(counter->clicks, 0);
}

TEST_F(PointerTest, AHoldButtonIsHeldFromPressToRelease) {
  // Down runs at the press itself, without waiting for the release as a click does.
  Events({MouseButton(true, 980, 260)});
  EXPECT_TRUE(counter->held);
  Events({MouseButton(false, 980, 260)});
  EXPECT_FALSE(counter->held);
}

TEST_F(PointerTest, TwoFingersHoldTwoButtons) {
  // Fingers are fractions of the window.
  Events({Finger(SDL_FINGERDOWN, 1, 980.f / 1280, 260.f / 720), Finger(SDL_FINGERDOWN, 2, 980.f / 1280, 460.f / 720)});
  EXPECT_EQ(counter->presses, 2);
  Events({Finger(SDL_FINGERUP, 1, 980.f / 1280, 260.f / 720)});
  // Both buttons report to the same Counter, so the first release clears held while the second
  // finger is still down. That is why Steer itself is asked next.
  EXPECT_FALSE(counter->held) << "one finger let go";
  ui::Button* steer = scene.Find("Canvas/Steer")->GetComponent<ui::Button>();
  EXPECT_TRUE(steer->Pressed()) << "the other still holds";
  // This finger lifts far away from Steer. The release goes to the button the finger pressed, not
  // to whatever lies under it at the end.
  Events({Finger(SDL_FINGERUP, 2, 0.1f, 0.1f)});
  EXPECT_FALSE(steer->Pressed());
}

TEST_F(PointerTest, HighDensityDisplaysScaleMousePositions) {
  devices.SetViewport({2560, 1440}, {2, 2});
  // The event is in window units and the UI in pixels, so (320, 360) has to be doubled to (640,
  // 720) before it is tested against the button.
  Events({MouseButton(true, 320, 360), MouseButton(false, 320, 360)});
  EXPECT_EQ(counter->clicks, 1);
  EXPECT_EQ(devices.Pointer(), Vec2(640, 720));
}

TEST_F(PointerTest, ACaptureTakesPressesBeforeTheUi) {
  int seen = 0;
  // Returns true on every call, so it takes the release as well as the press. The count of 2 shows
  // that it was asked once for each.
  devices.SetPointerCapture([&](Vec2, bool) { return ++seen > 0; });
  Events({MouseButton(true, 320, 360), MouseButton(false, 320, 360)});
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(counter->clicks, 0);
}

TEST_F(PointerTest, LosingTheFocusReleasesHeldButtonsWithoutClicks) {
  Events({MouseButton(true, 320, 360), MouseButton(true, 980, 260)});
  // Play is let go without a click and the hold button gets its Up, so nothing stays pressed while
  // the window is away. The mouse release that comes later finds no button to click.
  devices.ReleaseAll();
  EXPECT_FALSE(play->Pressed());
  EXPECT_FALSE(counter->held);
  Events({MouseButton(false, 320, 360)});
  EXPECT_EQ(counter->clicks, 0);
}

}  // namespace
}  // namespace engine::testing
