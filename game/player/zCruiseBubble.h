#pragma once
// The bubble-missile ability.

namespace cruise_bubble {
// Its screen overlay, only while the ability runs.
void render_screen();
}  // namespace cruise_bubble
