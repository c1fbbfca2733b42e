// KeyRouter: turns the keys the player holds into the keys the game reads. A binding says which
// physical keys act as one game key (W and Up both act as Up); a physical key that no binding
// names passes through as itself, and a game key that was bound away from its own key stops
// reaching the game from that key. Several sources may hold one game key at once (W, Up and a
// pad's d-pad): the game sees it go down with the first and up with the last.
//
// SDL-free, so the mapping is tested with plain keys.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/input/input.h"

namespace engine {

struct KeyBinding {
  Key gameKey = Key::Unknown;
  // Key::Unknown marks an empty slot.
  std::array<Key, 2> keys{Key::Unknown, Key::Unknown};
};

class KeyRouter {
 public:
  explicit KeyRouter(Input& input);

  // Applied at once. A key held across the change goes up as what it went down as, so nothing
  // stays stuck; it takes its new meaning at its next press.
  void SetBindings(std::span<const KeyBinding> bindings);

  // What a physical key stands for now: a game key, or Key::Unknown for nothing.
  Key GameKeyFor(Key physical) const { return map_[Index(physical)]; }

  // Physical key events; a second down without an up (key repeat) is ignored.
  void PhysicalDown(Key physical);
  void PhysicalUp(Key physical);
  bool PhysicalHeld(Key physical) const { return downAs_[Index(physical)] != Key::Unknown; }

  // A device that presses game keys itself (the pad's buttons).
  void GameKeyDown(Key gameKey);
  void GameKeyUp(Key gameKey);

  // Everything goes up (the window lost the focus, so its key-up events would never come).
  void ReleaseAll();

  // Some source holds the game key.
  bool Held(Key gameKey) const { return holds_[Index(gameKey)] > 0; }

 private:
  static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
  static std::size_t Index(Key key) { return static_cast<std::size_t>(key); }

  Input& input_;
  std::array<Key, kKeys> map_{};     // physical key -> game key
  std::array<Key, kKeys> downAs_{};  // held physical key -> the game key it pressed
  std::array<std::uint8_t, kKeys> holds_{};  // game key -> sources holding it
};

}  // namespace engine
