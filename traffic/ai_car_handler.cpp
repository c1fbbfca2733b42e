#include "traffic/ai_car_handler.h"

namespace traffic {

ENGINE_REGISTER(AICarHandler, c) {}

}  // namespace traffic
