// The minimap and compass package: a map of the roads around one tracked object, with an arrow
// for its heading and an "N" that marks north, drawn into the raw image on the view's own object.
//
// The roads (and any water or park areas) are drawn once, when they are given, into a map
// picture at a fixed scale; an update only copies the window around the tracked object out of
// it (a row copy when the map is north-up at the view's scale, bilinear sampling when it turns
// or is coarser) and draws the arrow and the compass mark over it. The picture is one texture
// whose version goes up whenever its pixels change, so the renderer uploads it only then.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace engine {
struct Texture;
}

namespace packages {

class MiniMapView : public engine::Component {
  ENGINE_COMPONENT(MiniMapView)
  struct Road {
    engine::Vec2 from, to;  // world x, z
    float width = 14;       // metres
  };
  enum class AreaKind { Water, Park };
  // A filled polygon under the roads (the sea beyond a coast, a park); either winding.
  struct Area {
    std::vector<engine::Vec2> outline;  // world x, z
    AreaKind kind = AreaKind::Water;
  };

  MiniMapView();
  ~MiniMapView() override;

  engine::ObjectRef target;
  float metresAcross = 260;    // what the view's width shows
  int pixels = 128;            // the view's picture is pixels x pixels
  float redrawSeconds = 0.1f;  // at most this often (real time): a map needs no 60 Hz
  // North-up keeps the update a plain copy; heading-up turns the map so that ahead is up.
  bool headingUp = false;

  void SetTarget(engine::GameObject* tracked) { target = engine::ObjectRef(tracked); }
  // Draws the map picture of these roads and areas, now and only now (areas first, in order,
  // then the roads over them); a later change of metresAcross or pixels draws it again at the
  // next update. Roads with coordinates that are not finite are left out.
  void SetRoads(std::vector<Road> roads, std::vector<Area> areas = {});
  const std::vector<Road>& Roads() const { return roads_; }
  const std::vector<Area>& Areas() const { return areas_; }

  // The map picture: metres per pixel (0 before any roads were given) and its size in bytes.
  float MapMetresPerPixel() const { return mapMetresPerPixel_; }
  std::size_t MapBytes() const { return map_.size() * sizeof(std::uint32_t); }

  // After every Update: copies the map around the target into the object's RawImage (at most
  // every redrawSeconds, and only when the view has moved or turned visibly). Without a target
  // the picture stays as it was.
  void LateUpdate() override;

 private:
  struct Overlay;
  void BuildMap();
  void DrawView(engine::Vec2 centre, float headingDegrees);
  static void DrawArrow(Overlay& arrow, float degrees, int size);
  static void DrawCompass(Overlay& compass, float degrees, int size);

  std::vector<Road> roads_;
  std::vector<Area> areas_;

  // The map picture, RGBA8 in memory order, rows from north to south. Its top-left corner is
  // world (mapCorner_.x, mapCorner_.y) as x, z; it was drawn for a view of builtForScale_ m/px.
  std::vector<std::uint32_t> map_;
  int mapWidth_ = 0, mapHeight_ = 0;
  engine::Vec2 mapCorner_{0, 0};
  float mapMetresPerPixel_ = 0;
  float builtForScale_ = 0;

  std::shared_ptr<engine::Texture> picture_;
  std::unique_ptr<Overlay> arrow_, compass_;
  // What the picture shows now; it is drawn again only when the view has moved visibly.
  engine::Vec2 drawnCentre_{0, 0};
  float drawnHeading_ = 0;
  bool drawnHeadingUp_ = false;
  bool drawn_ = false;
  double drawnAt_ = 0;  // unscaled time of the last drawing
};

}  // namespace packages
