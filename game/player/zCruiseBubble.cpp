#include "game/player/zCruiseBubble.h"

namespace cruise_bubble {
void render_screen() {}
}  // namespace cruise_bubble

xAnimTable* cruise_bubble::anim_table() { return nullptr; }
