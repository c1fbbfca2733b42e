/*
 * Registers the MiniMapView component with the engine, with an empty registration body.
 */
#include "packages/minimap.h"

namespace packages {

ENGINE_REGISTER(MiniMapView, c) {}

}  // namespace packages
