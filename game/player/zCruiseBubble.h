#pragma once
// The bubble-missile ability.

struct xAnimTable;

namespace cruise_bubble {
// The missile's animation table; null until the ability is built.
xAnimTable* anim_table();
// Its screen overlay, only while the ability runs.
void render_screen();
}  // namespace cruise_bubble
