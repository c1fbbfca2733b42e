// Where the UI lands on screens of several sizes, and which button a pointer reaches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"

namespace engine::ui {
namespace {

// The defaults describe a 100 x 100 rect centred in its parent. Anchors and pivot are fractions
// with y pointing up, and size is added to the span between the anchors, so it can be negative for
// a stretched rect.
struct RectSpec {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 position{0, 0};
  Vec2 size{100, 100};
};

class UiLayout : public ::testing::Test {
 protected:
  UiLayout() {
    // The scene owns the object; this pointer only gives the helpers a root to build under.
    canvas = &scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();  // reference 1280 x 720
  }

  GameObject& Node(GameObject& parent, const std::string& name, const RectSpec& shape) {
    GameObject& o = scene.CreateObject(name, &parent);
    auto& r = o.AddComponent<UiRect>();
    r.anchorMin = shape.anchorMin;
    r.anchorMax = shape.anchorMax;
    r.pivot = shape.pivot;
    r.anchoredPosition = shape.position;
    r.size = shape.size;
    return o;
  }
  // A full-screen panel with a backdrop that blocks (or, see-through, does not).
  GameObject& Panel(const std::string& name, bool blocks) {
    // Anchors at opposite corners with zero extra size make the rect equal to its parent's, here
    // the whole screen.
    GameObject& o = Node(*canvas, name, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    o.AddComponent<Image>().raycastTarget = blocks;
    return o;
  }
  Button& MakeButton(GameObject& parent, const std::string& name, Vec2 position) {
    GameObject& o =
        Node(parent, name, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, {200, 80}});
    // The image gives the pointer something to hit across the button's whole rect.
    o.AddComponent<Image>();
    return o.AddComponent<Button>();
  }
  ScreenRect Rect(const GameObject& o, Vec2 screen) {
    ScreenRect r;
    // A failed lookup is reported with the object's name, and the test goes on with a default
    // rect.
    EXPECT_TRUE(RectOf(o, screen, &r)) << o.Name();
    return r;
  }
  // Lists names from back to front, as the widgets are laid out, so a later name covers an earlier
  // one.
  std::vector<std::string> DrawOrder(Vec2 screen) {
    std::vector<std::string> names;
    for (const LaidOutWidget& w : LayOut(scene, screen)) names.push_back(w.object->Name());
    return names;
  }

  Scene scene;
  GameObject* canvas = nullptr;
};

void ExpectRect(const ScreenRect& r, const ScreenRect& want) {
  EXPECT_FLOAT_EQ(r.x, want.x);
  EXPECT_FLOAT_EQ(r.y, want.y);
  EXPECT_FLOAT_EQ(r.width, want.width);
  EXPECT_FLOAT_EQ(r.height, want.height);
}

struct PlacementCase {
  const char* story;
  RectSpec shape;
  Vec2 screen;
  ScreenRect want;  // top-left corner, y down, screen pixels
};

TEST_F(UiLayout, AnchorsPivotAndStretchScaleWithTheWindowHeight) {
  // The scale is the window height over the reference 720, so 1080 gives 1.5. The top-right rect's
  // right edge is then 1920 - 10 * 1.5 = 1905, and its width of 150 puts x at 1755; its top is 20
  // * 1.5 = 30. Width plays no part in the scale.
  const RectSpec centred{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}};
  const RectSpec topRight{{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}};
  const RectSpec bottomLeft{{0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50}};
  // With stretched anchors a size of -40 x -20 shrinks the rect, and the central pivot splits that
  // evenly: 20 off the left and right, 10 off the top and bottom.
  const RectSpec inset{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}};
  // The pivot lies on the bottom edge, so that edge rises 100 above the middle: 360 - 100 = 260,
  // and a height of 40 puts the top at 220.
  const RectSpec raised{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0, 100}, {200, 40}};
  const PlacementCase cases[] = {
      {"centred, 720p", centred, {1280, 720}, {540, 310, 200, 100}},
      {"centred, 1080p", centred, {1920, 1080}, {810, 465, 300, 150}},
      {"centred, 4K", centred, {3840, 2160}, {1620, 930, 600, 300}},
      {"top-right corner, 720p", topRight, {1280, 720}, {1170, 20, 100, 50}},
      {"top-right corner, 1080p", topRight, {1920, 1080}, {1755, 30, 150, 75}},
      {"top-right corner, 4K", topRight, {3840, 2160}, {3510, 60, 300, 150}},
      {"bottom-left corner, 720p", bottomLeft, {1280, 720}, {10, 660, 50, 50}},
      {"bottom-left corner, 4K", bottomLeft, {3840, 2160}, {30, 1980, 150, 150}},
      {"stretched with insets, 720p", inset, {1280, 720}, {20, 10, 1240, 700}},
      {"stretched with insets, 1080p", inset, {1920, 1080}, {30, 15, 1860, 1050}},
      {"stretched with insets, 4K", inset, {3840, 2160}, {60, 30, 3720, 2100}},
      {"pivot at the bottom edge, position up", raised, {1280, 720}, {540, 220, 200, 40}},
      // Wider than the reference: edge anchors follow the window's edges, the middle stays
      // in the middle, and nothing is stretched sideways.
      {"top-right corner, 32:9", topRight, {2560, 720}, {2450, 20, 100, 50}},
      {"centred, 32:9", centred, {2560, 720}, {1180, 310, 200, 100}},
      {"stretched with insets, 32:9", inset, {2560, 720}, {20, 10, 2520, 700}},
      {"top-right corner, 4:3", topRight, {960, 720}, {850, 20, 100, 50}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.story);
    GameObject& o = Node(*canvas, c.story, c.shape);
    ExpectRect(Rect(o, c.screen), c.want);
    // Leaves the canvas empty for the next case.
    scene.DestroyImmediate(o);
  }
}

TEST_F(UiLayout, NestedRectsAreRelativeToTheirParentAndPlainNodesShareIt) {
  // A 400 x 200 card centred on the screen, a 20-pixel inset stretched inside it, and a button
  // at the inset's top-right corner; a node without a rect of its own sits exactly on it.
  GameObject& card =
      Node(*canvas, "Card", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200}});
  GameObject& inner = Node(card, "Inner", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}});
  GameObject& corner = Node(inner, "Corner", {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {60, 30}});
  GameObject& plain = scene.CreateObject("Plain", &corner);

  // In turn: (1280 - 400) / 2 = 440 for the card, 440 + 20 = 460 for the inset, and 460 + 360 - 60
  // = 760 for the button against the inset's right edge.
  ExpectRect(Rect(card, {1280, 720}), {440, 260, 400, 200});
  ExpectRect(Rect(inner, {1280, 720}), {460, 280, 360, 160});
  ExpectRect(Rect(corner, {1280, 720}), {760, 280, 60, 30});
  ExpectRect(Rect(plain, {1280, 720}), {760, 280, 60, 30});
  // The scale applies once to the whole tree and does not build up with depth: 760 * 1.5 = 1140.
  ExpectRect(Rect(corner, {1920, 1080}), {1140, 420, 90, 45});

  const std::vector<LaidOutWidget> widgets = LayOut(scene, {1920, 1080});
  // Canvas, Card, Inner, Corner and Plain, parents first, so index 3 is the button and index 4 the
  // node without a rect. The size must hold before they are indexed.
  ASSERT_EQ(widgets.size(), 5u);
  EXPECT_EQ(widgets[0].object, canvas);
  ExpectRect(widgets[0].rect, {0, 0, 1920, 1080});
  EXPECT_FLOAT_EQ(widgets[3].scale, 1.5f);
  ExpectRect(widgets[4].rect, {1140, 420, 90, 45});
}

TEST_F(UiLayout, DrawOrderIsHierarchyOrderAndCanvasesFollowTheirSortOrder) {
  GameObject& a = Panel("A", true);
  Node(a, "A1", {});
  Panel("B", true);
  GameObject& top = scene.CreateObject("TopCanvas");
  // A higher sort order draws later and so on top. Below, -1 moves this whole canvas with its
  // child before the first one.
  top.AddComponent<Canvas>().sortOrder = 5;
  Node(top, "T1", {});
  scene.CreateObject("World");  // not UI: never laid out
  EXPECT_EQ(DrawOrder({1280, 720}),
            (std::vector<std::string>{"Canvas", "A", "A1", "B", "TopCanvas", "T1"}));

  top.GetComponent<Canvas>()->sortOrder = -1;
  EXPECT_EQ(DrawOrder({1280, 720}),
            (std::vector<std::string>{"TopCanvas", "T1", "Canvas", "A", "A1", "B"}));
}

TEST_F(UiLayout, HiddenObjectsAndTheirChildrenAreSkipped) {
  GameObject& shown = Panel("Shown", true);
  GameObject& hidden = Panel("Hidden", true);
  GameObject& child = Node(hidden, "Child", {});
  // Only the parent is switched off. The child's own flag is untouched, yet the child must lose
  // its rect as well.
  hidden.SetActive(false);
  // It is active but has no canvas above it, so it has no place on the screen.
  GameObject& outside = scene.CreateObject("NotUi");

  EXPECT_EQ(DrawOrder({1280, 720}), (std::vector<std::string>{"Canvas", "Shown"}));
  ScreenRect r;
  EXPECT_FALSE(RectOf(child, {1280, 720}, &r));
  EXPECT_FALSE(RectOf(outside, {1280, 720}, &r));
  EXPECT_TRUE(RectOf(shown, {1280, 720}, &r));
  // No window yet: nothing to lay out.
  EXPECT_TRUE(LayOut(scene, {0, 0}).empty());
  // A window of zero size must make the lookup fail rather than return an empty rect.
  EXPECT_FALSE(RectOf(shown, {0, 0}, &r));
}

TEST_F(UiLayout, ButtonAtFindsTheTopmostUsableButtonUnderThePointer) {
  GameObject& menu = Panel("Menu", true);
  Button& play = MakeButton(menu, "Play", {0, 0});
  Button& quit = MakeButton(menu, "Quit", {0, -120});
  // The label has no rect of its own and so covers the whole button. Because it is no raycast
  // target, the pointer reaches the button's image beneath it.
  auto& caption = scene.CreateObject("Label", &play.Object()).AddComponent<Text>();
  caption.raycastTarget = false;
  // Anchored to the bottom-left corner of Quit, which spans 540 to 740 by 440 to 520, the icon
  // covers 540 to 580 by 480 to 520. The point (550, 500) hits the icon first, and the hit has to
  // be passed up to the button that contains it.
  GameObject& iconObject = Node(quit.Object(), "Icon", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {40, 40}});
  iconObject.AddComponent<Image>();  // a raycast target inside its button

  const Vec2 screen{1280, 720};
  // Pointer positions have y down from the top, so Quit, 120 below the centre, is met at 360 + 120
  // = 480.
  const Vec2 overPlay{640, 360}, overQuit{640, 480}, quitIcon{550, 500}, empty{100, 100};
  EXPECT_EQ(ButtonAt(scene, screen, overPlay), &play);
  EXPECT_EQ(ButtonAt(scene, screen, overQuit), &quit);
  EXPECT_EQ(ButtonAt(scene, screen, quitIcon), &quit);
  EXPECT_EQ(ButtonAt(scene, screen, empty), nullptr);  // the backdrop takes it
  // 1080p: the same button under the scaled point.
  EXPECT_EQ(ButtonAt(scene, {1920, 1080}, overPlay * 1.5f), &play);

  struct Case {
    const char* story;
    bool overlayBlocks;
    bool overlayShown;
    bool playInteractable;
    Button* want;
  };
  const Case cases[] = {
      {"a dialog's backdrop blocks the screen under it", true, true, true, nullptr},
      {"a see-through overlay (the HUD) leaves it usable", false, true, true, &play},
      {"a hidden dialog blocks nothing", true, false, true, &play},
      {"a greyed-out button takes no click and passes none on", false, true, false, nullptr},
  };
  // Created after the menu, so it is drawn over it and meets the pointer first.
  GameObject& overlay = Panel("Overlay", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.story);
    // Each case sets the three switches afresh, so none inherits a state from the one before.
    overlay.GetComponent<Image>()->raycastTarget = c.overlayBlocks;
    overlay.SetActive(c.overlayShown);
    play.interactable = c.playInteractable;
    EXPECT_EQ(ButtonAt(scene, screen, overPlay), c.want);
  }
}

TEST_F(UiLayout, AButtonOnADialogIsReachedAndOneWithoutAGraphicStillCounts) {
  Button& under = MakeButton(*canvas, "Under", {0, 0});
  GameObject& dialog = Panel("Dialog", true);
  GameObject& bare =
      Node(dialog, "Bare", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50}});
  // There is no image here, so the button's own rect, 615 to 665 across, must catch the pointer by
  // itself.
  Button& bareButton = bare.AddComponent<Button>();
  EXPECT_EQ(ButtonAt(scene, {1280, 720}, {640, 360}), &bareButton);
  // This point misses the small button but lies within Under, so an empty result shows that the
  // backdrop stopped it.
  EXPECT_EQ(ButtonAt(scene, {1280, 720}, {700, 360}), nullptr);  // dialog backdrop
  bareButton.SetEnabled(false);
  // A disabled button no longer catches the pointer, which then meets the dialog's backdrop and
  // goes no further down to Under.
  EXPECT_EQ(ButtonAt(scene, {1280, 720}, {640, 360}), nullptr);
  dialog.SetActive(false);
  EXPECT_EQ(ButtonAt(scene, {1280, 720}, {700, 360}), &under);
}

}  // namespace
}  // namespace engine::ui
