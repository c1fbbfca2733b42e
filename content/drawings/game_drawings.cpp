/*
 * Puts the vehicle pictures and the skyline into the renderer's sprite book, then gives the
 * renderer the house advert's texts and the names of the two sprites it shows.
 */
#include "content/drawings/game_drawings.h"

#include "content/vehicle_pictures.h"
#include "engine/uidraw/ad_overlay.h"
#include "engine/uidraw/sprites.h"
#include "engine/uidraw/ui_renderer.h"

namespace content {

// The advert refers to its pictures by name only, so both names must stay among the sprites added
// here.
void AddGameDrawings(engine::ui::UiRenderer& ui) {
  AddVehicleSprites(ui.Sprites());
  AddSkyline(ui.Sprites());
  // The racer is the house advert's car: the advert sells the next game, a race.
  ui.SetHouseAdverts({.bannerBadge = "AD",
                      .bannerLine = "Play more of our games!",
                      .title = "HOUSE ADVERT",
                      .picture = VehicleSpriteName(10),
                      .line = "Race through the city in our next game!",
                      .button = "PLAY NOW",
                      .closesIn = "Closes in {0} s",
                      .videoFrame = "skyline",
                      .rewardIn = "REWARD IN {0} s",
                      .noReward = "Closing the video now gives no reward"});
}

}  // namespace content
