#include "engine/desktop/key_router.h"

namespace engine {

KeyRouter::KeyRouter(Input& input) : input_(input) { SetBindings({}); }

void KeyRouter::SetBindings(std::span<const KeyBinding> bindings) {
  for (std::size_t i = 0; i < kKeys; ++i) map_[i] = static_cast<Key>(i);
  map_[Index(Key::Unknown)] = Key::Unknown;
  // First take every bound game key away from its own key, then hand out the bound keys, so a
  // binding that keeps a key on itself (Up acts as Up) survives in any order.
  for (const KeyBinding& b : bindings) map_[Index(b.gameKey)] = Key::Unknown;
  for (const KeyBinding& b : bindings)
    for (Key k : b.keys)
      if (k != Key::Unknown) map_[Index(k)] = b.gameKey;
}

void KeyRouter::PhysicalDown(Key physical) {
  if (physical == Key::Unknown || PhysicalHeld(physical)) return;
  const Key gameKey = GameKeyFor(physical);
  if (gameKey == Key::Unknown) return;
  downAs_[Index(physical)] = gameKey;
  GameKeyDown(gameKey);
}

void KeyRouter::PhysicalUp(Key physical) {
  const Key gameKey = downAs_[Index(physical)];
  if (gameKey == Key::Unknown) return;  // never went down, or went to the controls screen
  downAs_[Index(physical)] = Key::Unknown;
  GameKeyUp(gameKey);
}

void KeyRouter::GameKeyDown(Key gameKey) {
  if (gameKey == Key::Unknown) return;
  if (holds_[Index(gameKey)]++ == 0) input_.QueueKeyDown(gameKey);
}

void KeyRouter::GameKeyUp(Key gameKey) {
  std::uint8_t& holds = holds_[Index(gameKey)];
  if (holds == 0) return;
  if (--holds == 0) input_.QueueKeyUp(gameKey);
}

void KeyRouter::ReleaseAll() {
  downAs_.fill(Key::Unknown);
  for (std::size_t i = 0; i < kKeys; ++i)
    if (holds_[i] > 0) {
      holds_[i] = 0;
      input_.QueueKeyUp(static_cast<Key>(i));
    }
}

}  // namespace engine
