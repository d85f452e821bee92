#include "game/player/zCruiseBubble.h"

namespace cruise_bubble {
void render_screen() {}
// The missile is not built yet: it never owns the frame or an event.
void init() {}
void reset() {}
bool update(xScene*, float) { return false; }
void render() {}
int32_t event_handler(xBase*, uint32_t, const float*, xBase*) { return 0; }
int32_t active() { return 0; }
}  // namespace cruise_bubble

xAnimTable* cruise_bubble::anim_table() { return nullptr; }
// No missile states yet.
void cruise_bubble::insert_player_animations(xAnimTable&) {}
