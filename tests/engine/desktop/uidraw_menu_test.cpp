// The real game's main menu, drawn: the picture is not blank, the cash label's text is where
// the layout says, and a pointer reaches the buttons drawn there.
#include "content/drawings/game_drawings.h"
#include "content/ui_builder.h"
#include "engine/ui/layout.h"
#include "tests/game/game_fixture.h"
#include "uidraw_test_helpers.h"

namespace engine::testing {
namespace {

class UiDrawMenu : public game::testing::GameFixture {
 protected:
  ui::ScreenRect RectOf(const std::string& path, Vec2 screen) {
    ui::ScreenRect r;
    EXPECT_TRUE(ui::RectOf(Object(path), screen, &r)) << path;
    return r;
  }
};

TEST_F(UiDrawMenu, TheMainMenuIsDrawnWithItsCashLabelWhereTheLayoutPutsIt) {
  StartGame();
  ASSERT_TRUE(Showing("Canvas/MainMenuPanel"));
  const std::string cashPath = "Canvas/MainMenuPanel/TotalCash";
  ASSERT_FALSE(Text(cashPath).empty());
  const Rgba accent = ToRgba(content::palette::kAccent);

  for (Vec2 size : {Vec2{1280, 720}, Vec2{1920, 1080}}) {
    SCOPED_TRACE(size.y);
    UiDrawContext context(int(size.x), int(size.y));
    UIDRAW_REQUIRE_CONTEXT(context);
    content::AddGameDrawings(context.Renderer());
    const Picture menu = context.Draw(*scene);

    // Not blank: the backdrop covers the screen and there is plenty drawn on it.
    const ui::ScreenRect screen{0, 0, size.x, size.y};
    EXPECT_EQ(menu.CountNear(screen, ToRgba(kClear), 4), 0);
    int distinct = 0;
    std::vector<bool> seen(1 << 15);
    for (int y = 0; y < menu.Height(); y += 3)
      for (int x = 0; x < menu.Width(); x += 3) {
        const Rgba c = menu.At(x, y);
        const int key = (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3);
        if (!seen[key]) seen[key] = true, ++distinct;
      }
    EXPECT_GT(distinct, 100);

    // The cash label's text is drawn in its rectangle, in its colour; without text, nothing of
    // that colour is there.
    const ui::ScreenRect cash = RectOf(cashPath, size);
    const float scale = size.y / 720;
    EXPECT_GT(menu.CountNear(cash, accent, 30), int(150 * scale * scale));
    auto* label = Object(cashPath).GetComponent<ui::Text>();
    const std::string text = label->GetText();
    label->SetText("");
    EXPECT_LT(context.Draw(*scene).CountNear(cash, accent, 30), 10);
    label->SetText(text);
  }
}

TEST_F(UiDrawMenu, APointerOnADrawnButtonReachesItThroughTheHiddenAndSeeThroughScreens) {
  StartGame();
  for (Vec2 size : {Vec2{1280, 720}, Vec2{3840, 2160}}) {
    SCOPED_TRACE(size.y);
    for (const char* name : {"GoToGarage", "RateUs", "Quit"}) {
      const std::string path = std::string("Canvas/MainMenuPanel/") + name;
      const ui::ScreenRect r = RectOf(path, size);
      const Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
      EXPECT_EQ(ui::ButtonAt(*scene, size, centre), Object(path).GetComponent<ui::Button>())
          << name;
    }
    // Between the buttons the menu's backdrop takes the pointer.
    EXPECT_EQ(ui::ButtonAt(*scene, size, {size.x * 0.05f, size.y * 0.5f}), nullptr);
  }
  // The quit dialog's backdrop blocks the menu under it.
  ASSERT_TRUE(Tap("Canvas/MainMenuPanel/Quit"));
  Frame();
  ASSERT_TRUE(Showing("Canvas/Quit_Panel"));
  const ui::ScreenRect play = RectOf("Canvas/MainMenuPanel/GoToGarage", {1280, 720});
  const Vec2 onPlay{play.x + 5, play.y + 5};
  EXPECT_EQ(ui::ButtonAt(*scene, {1280, 720}, onPlay), nullptr);
}

}  // namespace
}  // namespace engine::testing
