#pragma once
// The bubble-missile ability.
#include <cstdint>

struct xAnimTable;
struct xBase;
struct xScene;

namespace cruise_bubble {
// The missile's animation table; null until the ability is built.
xAnimTable* anim_table();
// Its screen overlay, only while the ability runs.
void render_screen();
// Scene start and reset of the ability.
void init();
void reset();
// Takes the player's frame while the missile flies: true when it did.
bool update(xScene* sc, float dt);
// Draws the ability's own parts with the player.
void render();
// Sees the player's events first; non-zero when the ability took the event.
int32_t event_handler(xBase* from, uint32_t event, const float* param, xBase* paramObject);
// 1 while the ability runs.
int32_t active();
// Adds the missile's aiming and firing states to the title character's table.
void insert_player_animations(xAnimTable& table);
}  // namespace cruise_bubble
