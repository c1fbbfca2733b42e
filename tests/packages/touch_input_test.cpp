// The on-screen walk stick and look area: a finger pressed on the stick and dragged sets the walk
// axes from its offset, the keyboard's stronger value still wins, and the look area turns the
// view without taking the stick's finger or a button's.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"
#include "packages/touch_input.h"

namespace packages {
namespace {

using engine::Vec2;

// A 1280 x 720 canvas on a 1280 x 720 screen (one reference pixel is one screen pixel): the
// stick's centre is at (170, 550) on the screen, the look area is the right half and holds a
// button at its centre.
class TouchControlsTest : public ::testing::Test {
 protected:
  static constexpr Vec2 kStickCentre{170, 550};
  static constexpr Vec2 kButtonCentre{960, 360};

  TouchControlsTest() : scene(engine::Services{.input = &input}) {
    engine::log::SetStderrEnabled(false);
    engine::GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<engine::ui::Canvas>();
    Rect(canvas, {0, 0}, {1, 1}, {0, 0}, {0, 0});

    engine::GameObject& look = scene.CreateObject("LookArea", &canvas);
    Rect(look, {0.5f, 0}, {1, 1}, {0, 0}, {0, 0});
    this->look = &look.AddComponent<TouchLook>();
    engine::GameObject& button = scene.CreateObject("Button", &look);
    Rect(button, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {120, 120});
    button.AddComponent<engine::ui::Image>();
    button.AddComponent<engine::ui::Button>();

    stickObject = &scene.CreateObject("Joystick", &canvas);
    Rect(*stickObject, {0, 0}, {0, 0}, {170, 170}, {220, 220});
    engine::GameObject& knob = scene.CreateObject("Knob", stickObject);
    knobRect = &Rect(knob, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {24, 24});
    stick = &stickObject->AddComponent<TouchJoystick>();
    stick->knob = engine::ObjectRef(&knob);
    scene.RunFrame(1.0f / 60);
  }
  ~TouchControlsTest() override { engine::log::SetStderrEnabled(true); }

  static engine::ui::UiRect& Rect(engine::GameObject& o, Vec2 anchorMin, Vec2 anchorMax,
                                  Vec2 position, Vec2 size) {
    auto& r = o.AddComponent<engine::ui::UiRect>();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.anchoredPosition = position;
    r.size = size;
    return r;
  }

  void Frame() { scene.RunFrame(1.0f / 60); }
  Vec2 Walk() const { return {input.GetAxis("Horizontal"), input.GetAxis("Vertical")}; }
  Vec2 Look() const { return {input.GetAxis("Mouse X"), input.GetAxis("Mouse Y")}; }

  engine::Input input;
  engine::Scene scene;
  engine::GameObject* stickObject = nullptr;
  TouchJoystick* stick = nullptr;
  TouchLook* look = nullptr;
  engine::ui::UiRect* knobRect = nullptr;
};

struct DragCase {
  const char* what;
  Vec2 offset;    // of the finger from the stick's centre, screen pixels (y down)
  Vec2 expected;  // "Horizontal", "Vertical"
};
std::ostream& operator<<(std::ostream& out, const DragCase& c) { return out << c.what; }


// maxRadius 80, dead zone 12 % of it: the push rises from 0 at 9.6 px to 1 at 80 px.
const DragCase kDrags[] = {
    {"on the centre", {0, 0}, {0, 0}},
    {"inside the dead zone", {6, -6}, {0, 0}},
    {"half way right", {40, 0}, {(0.5f - 0.12f) / 0.88f, 0}},
    {"half way up", {0, -40}, {0, (0.5f - 0.12f) / 0.88f}},
    {"full left", {-80, 0}, {-1, 0}},
    {"far beyond the rim, down", {0, 300}, {0, -1}},
    {"beyond the rim, up and right", {100, -100}, {0.70710678f, 0.70710678f}},
};

class JoystickDragTest : public TouchControlsTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(JoystickDragTest, TheFingersOffsetSetsTheWalkAxesAndReleaseReturnsThemToZero) {
  const DragCase& c = GetParam();
  input.QueueTouchDown(1, kStickCentre);
  Frame();
  input.QueueTouchMove(1, kStickCentre + c.offset);
  Frame();
  EXPECT_NEAR(Walk().x, c.expected.x, 1e-4f) << c.what;
  EXPECT_NEAR(Walk().y, c.expected.y, 1e-4f) << c.what;
  // The knob follows the finger (y up in the layout), no farther than the rim.
  const Vec2 knob = knobRect->anchoredPosition;
  const Vec2 wanted(c.offset.x, -c.offset.y);
  const float length = glm::length(wanted);
  const Vec2 clamped = length > 80 ? wanted * (80 / length) : wanted;
  EXPECT_NEAR(knob.x, clamped.x, 1e-3f) << c.what;
  EXPECT_NEAR(knob.y, clamped.y, 1e-3f) << c.what;
  EXPECT_EQ(Look(), Vec2(0, 0)) << c.what << ": the stick's finger turned the view";

  input.QueueTouchUp(1, kStickCentre + c.offset);
  Frame();
  EXPECT_EQ(Walk(), Vec2(0, 0)) << c.what;
  EXPECT_EQ(knobRect->anchoredPosition, Vec2(0, 0)) << c.what;
  EXPECT_FALSE(stick->Held());
}

INSTANTIATE_TEST_SUITE_P(Offsets, JoystickDragTest, ::testing::ValuesIn(kDrags));

TEST_F(TouchControlsTest, TheStrongerOfKeyboardAndStickWins) {
  input.QueueTouchDown(1, kStickCentre + Vec2(-30, -60));  // a small push left, a firm one up
  Frame();
  const Vec2 stickOnly = Walk();
  ASSERT_LT(stickOnly.x, -0.2f);
  ASSERT_GT(stickOnly.y, 0.5f);
  // The keyboard's right arrow as the devices write it every frame; nothing up or down.
  input.SetAxis("Horizontal", 1);
  input.SetAxis("Vertical", 0);
  Frame();
  EXPECT_EQ(Walk().x, 1) << "the key is stronger than the small push";
  EXPECT_EQ(Walk().y, stickOnly.y) << "the stick is stronger than the idle key";
  input.SetAxis("Horizontal", 0);
  input.QueueTouchUp(1, kStickCentre);
  Frame();
  EXPECT_EQ(Walk(), Vec2(0, 0));
}

TEST_F(TouchControlsTest, AFingerThatWentDownElsewhereDoesNotWalk) {
  input.QueueTouchDown(1, kStickCentre + Vec2(200, 0));  // beside the stick
  Frame();
  input.QueueTouchMove(1, kStickCentre);
  Frame();
  EXPECT_EQ(Walk(), Vec2(0, 0));
  EXPECT_FALSE(stick->Held());
}

TEST_F(TouchControlsTest, DraggingTheFreeRightHalfTurnsTheViewAsTheMouseWould) {
  const Vec2 start(1100, 200);
  input.QueueTouchDown(2, start);
  Frame();
  EXPECT_EQ(Look(), Vec2(0, 0));
  input.QueueTouchMove(2, start + Vec2(30, -10));  // right and up
  Frame();
  EXPECT_NEAR(Look().x, 3.0f, 1e-5f);
  EXPECT_NEAR(Look().y, 1.0f, 1e-5f);
  // Held still: the view stops turning; it is the movement of each frame that counts.
  Frame();
  EXPECT_EQ(Look(), Vec2(0, 0));
  EXPECT_EQ(Walk(), Vec2(0, 0));
  input.QueueTouchUp(2, start);
  Frame();
  EXPECT_FALSE(look->Held());
}

TEST_F(TouchControlsTest, WalkingAndLookingTakeOneFingerEach) {
  input.QueueTouchDown(1, kStickCentre);
  input.QueueTouchDown(2, Vec2(1100, 200));
  Frame();
  input.QueueTouchMove(1, kStickCentre + Vec2(0, -80));
  input.QueueTouchMove(2, Vec2(1120, 200));
  Frame();
  EXPECT_NEAR(Walk().y, 1, 1e-5f);
  EXPECT_NEAR(Look().x, 2, 1e-5f);
  // The walking thumb slides over into the look area: still walking, not looking.
  input.QueueTouchUp(2, Vec2(1120, 200));
  input.QueueTouchMove(1, Vec2(1000, 300));
  Frame();
  Frame();
  EXPECT_GT(Walk().x, 0.9f);
  EXPECT_EQ(Look(), Vec2(0, 0));
}

TEST_F(TouchControlsTest, AFingerOnAButtonInTheLookAreaDoesNotTurnTheView) {
  input.QueueTouchDown(2, kButtonCentre);
  Frame();
  input.QueueTouchMove(2, kButtonCentre + Vec2(40, 0));
  Frame();
  EXPECT_EQ(Look(), Vec2(0, 0));
  EXPECT_FALSE(look->Held());
}

TEST_F(TouchControlsTest, HidingTheStickStopsTheWalk) {
  input.QueueTouchDown(1, kStickCentre + Vec2(0, -80));
  Frame();
  ASSERT_NEAR(Walk().y, 1, 1e-5f);
  stickObject->SetActive(false);  // the player got into the car
  EXPECT_EQ(Walk(), Vec2(0, 0));
  stickObject->SetActive(true);
  Frame();
  EXPECT_EQ(Walk(), Vec2(0, 0)) << "the old finger is not taken again";
}

}  // namespace
}  // namespace packages
