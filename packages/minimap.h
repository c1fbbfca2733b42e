// The minimap and compass package: a north-up map of the roads around one tracked object, with
// an arrow for its heading, drawn into the raw image on the view's own object.
#pragma once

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

  engine::ObjectRef target;
  std::vector<Road> roads;
  float metresAcross = 260;  // what the map's width shows
  int pixels = 128;          // the map picture is pixels x pixels
  float redrawSeconds = 0.1f;  // at most this often (real time): a map needs no 60 Hz

  void SetTarget(engine::GameObject* tracked) { target = engine::ObjectRef(tracked); }
  // After every Update: draws the map around the target into the object's RawImage.
  void LateUpdate() override;

 private:
  std::shared_ptr<engine::Texture> Draw(engine::Vec2 centre, float headingDegrees) const;
  // What the picture shows now; it is drawn again only when the view has moved visibly.
  engine::Vec2 drawnCentre_{0, 0};
  float drawnHeading_ = 0;
  bool drawn_ = false;
  double drawnAt_ = 0;  // unscaled time of the last drawing
};

}  // namespace packages
