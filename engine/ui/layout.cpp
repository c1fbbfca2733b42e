#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"

namespace engine::ui {
namespace {

// A rectangle in reference pixels of its canvas: origin at the bottom left, y up, the way
// anchored positions are authored.
struct RefRect {
  Vec2 min{0, 0};
  Vec2 max{0, 0};
};

struct CanvasFrame {
  RefRect rect;  // the whole screen in reference pixels
  float scale = 1;
  bool touchControls = true;
};

// One reference pixel is screenHeight / referenceSize.y screen pixels, so the canvas is as many
// reference pixels wide as the window's aspect gives: on a window wider than the reference the
// extra width goes to the middle and edge-anchored widgets stay at the edges.
bool FrameOf(const Canvas& canvas, Vec2 screenSize, CanvasFrame* out) {
  if (!(screenSize.x > 0 && screenSize.y > 0)) return false;
  const float refHeight = canvas.referenceSize.y > 0 ? canvas.referenceSize.y : screenSize.y;
  out->scale = screenSize.y / refHeight;
  out->touchControls = canvas.touchControls;
  out->rect = {{0, 0}, {screenSize.x / out->scale, refHeight}};
  return true;
}

RefRect Place(const UiRect& r, const RefRect& parent) {
  const Vec2 span = parent.max - parent.min;
  const Vec2 anchorLo = parent.min + r.anchorMin * span;
  const Vec2 anchorHi = parent.min + r.anchorMax * span;
  const Vec2 size = glm::max(anchorHi - anchorLo + r.size, Vec2(0, 0));
  const Vec2 pivotAt = anchorLo + (anchorHi - anchorLo) * r.pivot + r.anchoredPosition;
  const Vec2 min = pivotAt - size * r.pivot;
  return {min, min + size};
}

// Objects without a UiRect share their parent's rectangle.
RefRect RectIn(const GameObject& object, const RefRect& parent) {
  const UiRect* r = object.GetComponent<UiRect>();
  return r ? Place(*r, parent) : parent;
}

ScreenRect ToScreen(const RefRect& r, const CanvasFrame& frame, float screenHeight) {
  const float s = frame.scale;
  return {r.min.x * s, screenHeight - r.max.y * s, (r.max.x - r.min.x) * s,
          (r.max.y - r.min.y) * s};
}

bool Visible(const GameObject& o) { return o.Showing() && !o.Destroying(); }

bool LeftOut(const GameObject& o, const CanvasFrame& frame) {
  return !frame.touchControls && o.GetComponent<TouchOnly>();
}

void Collect(const GameObject& object, const RefRect& parent, const CanvasFrame& frame,
             float screenHeight, std::vector<LaidOutWidget>& out) {
  if (!Visible(object) || LeftOut(object, frame)) return;
  const RefRect rect = RectIn(object, parent);
  out.push_back(
      {const_cast<GameObject*>(&object), ToScreen(rect, frame, screenHeight), frame.scale});
  for (const auto& child : object.Children()) Collect(*child, rect, frame, screenHeight, out);
}

// The outermost canvases in hierarchy order. A canvas inside another is laid out as an ordinary
// node of the outer one.
void FindCanvases(const GameObject& object, std::vector<const Canvas*>& out) {
  if (!Visible(object)) return;
  if (const Canvas* c = object.GetComponent<Canvas>()) {
    out.push_back(c);
    return;
  }
  for (const auto& child : object.Children()) FindCanvases(*child, out);
}

const Canvas* OutermostCanvas(const GameObject& object) {
  const Canvas* found = nullptr;
  for (const GameObject* o = &object; o; o = o->Parent())
    if (const Canvas* c = o->GetComponent<Canvas>()) found = c;
  return found;
}

bool BlocksRays(const GameObject& object) {
  for (const Graphic* g : object.GetComponents<Graphic>())
    if (g->raycastTarget && g->Enabled()) return true;
  return false;
}

}  // namespace

std::vector<LaidOutWidget> LayOut(const Scene& scene, Vec2 screenSize) {
  std::vector<const Canvas*> canvases;
  for (const auto& root : scene.Roots()) FindCanvases(*root, canvases);
  // Higher sort orders draw later, on top; equal ones keep hierarchy order.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  std::vector<LaidOutWidget> out;
  for (const Canvas* canvas : canvases) {
    CanvasFrame frame;
    if (!FrameOf(*canvas, screenSize, &frame)) continue;
    const GameObject& root = canvas->Object();
    out.push_back(
        {const_cast<GameObject*>(&root), ToScreen(frame.rect, frame, screenSize.y), frame.scale});
    for (const auto& child : root.Children()) Collect(*child, frame.rect, frame, screenSize.y, out);
  }
  return out;
}

bool RectOf(const GameObject& object, Vec2 screenSize, ScreenRect* out) {
  if (!Visible(object)) return false;
  const Canvas* canvas = OutermostCanvas(object);
  CanvasFrame frame;
  if (!canvas || !FrameOf(*canvas, screenSize, &frame)) return false;
  std::vector<const GameObject*> chain;  // from the object up to the canvas' first child
  for (const GameObject* o = &object; o != &canvas->Object(); o = o->Parent()) {
    if (LeftOut(*o, frame)) return false;
    chain.push_back(o);
  }
  RefRect rect = frame.rect;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) rect = RectIn(**it, rect);
  if (out) *out = ToScreen(rect, frame, screenSize.y);
  return true;
}

Button* ButtonAt(const Scene& scene, Vec2 screenSize, Vec2 point) {
  return ButtonAt(LayOut(scene, screenSize), point);
}

Button* ButtonAt(const std::vector<LaidOutWidget>& widgets, Vec2 point) {
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
    if (!it->rect.Contains(point)) continue;
    GameObject& object = *it->object;
    if (Button* b = object.GetComponent<Button>(); b && b->Usable()) return b;
    if (!BlocksRays(object)) continue;
    // A graphic takes the hit; it reaches the nearest button above it (a caption or icon with
    // its raycast target on still clicks its button), and blocks everything drawn earlier.
    Button* b = ButtonFor(object);
    return b && b->Usable() ? b : nullptr;
  }
  return nullptr;
}

}  // namespace engine::ui
