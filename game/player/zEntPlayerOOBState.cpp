#include "game/player/zEntPlayerOOBState.h"

namespace oob_state {
// No rescue runs yet: the scene draws the player itself.
int render() { return 0; }
void fx_render() {}
}  // namespace oob_state

bool oob_state::IsPlayerInControl() { return true; }

void oob_state::load_settings(xIniFile&) {}

// The rescue is not built yet: it never owns the player's frame.
void oob_state::init() {}
void oob_state::reset() {}
bool oob_state::update(xScene*, float) { return false; }
void oob_state::force_start() {}
