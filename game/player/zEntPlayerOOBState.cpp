#include "game/player/zEntPlayerOOBState.h"

namespace oob_state {
// No rescue runs yet: the scene draws the player itself.
int render() { return 0; }
void fx_render() {}
}  // namespace oob_state

bool oob_state::IsPlayerInControl() { return true; }

void oob_state::load_settings(xIniFile&) {}
