// With a window, "get" also tells where a widget is drawn, so a real pointer can be aimed at it.
#include "engine/scene/scene.h"
#include "engine/ui/layout.h"
#include "session_fixture.h"

namespace app::testing {
namespace {

TEST_F(SessionTest, GetAnswersTheRectangleOfADrawnWidgetOnlyWhenThereIsAWindow) {
  const char* request = R"({"cmd":"get","path":"Canvas/Menu/Play"})";
  EXPECT_FALSE(Ask(request).contains("rect")) << "headless: nothing is drawn";

  const engine::Vec2 screen(1280, 720);
  runtime->SetScreenSize(screen);
  engine::ui::ScreenRect drawn;
  ASSERT_TRUE(engine::ui::RectOf(*runtime->GetScene().Find("Canvas/Menu/Play"), screen, &drawn));
  json answer = Ask(request);
  ASSERT_TRUE(answer.contains("rect")) << answer.dump();
  EXPECT_EQ(answer["rect"], json({{"x", drawn.x}, {"y", drawn.y}, {"width", drawn.width}, {"height", drawn.height}}));
  EXPECT_GT(drawn.width, 0);

  EXPECT_FALSE(Ask(R"({"cmd":"get","path":"Canvas/Dialog/Ok"})").contains("rect")) << "not showing";
  EXPECT_FALSE(Ask(R"({"cmd":"get","path":"Game"})").contains("rect")) << "not a widget";
}

}  // namespace
}  // namespace app::testing
