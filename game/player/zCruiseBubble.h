#pragma once
// The bubble missile: the title character aims, fires and steers a bubble
// that bursts on what it meets.
#include <cstdint>

struct xAnimTable;
struct xBase;
struct xEnt;
struct xScene;
struct xVec3;

namespace cruise_bubble {
// The missile's animation table, bound in the table builders' list.
xAnimTable* anim_table();
// Its screen overlay, only while the ability runs.
void render_screen();
// Scene start and reset of the ability.
void init();
void reset();
// Takes the player's frame while the ability runs: true when it did.
bool update(xScene* sc, float dt);
// Draws the player and the missile while the ability runs: 1 when it did.
int32_t render();
// Sees the player's events first; non-zero when the ability took the event.
int32_t event_handler(xBase* from, uint32_t event, const float* param, xBase* paramObject);
// 1 while the ability runs.
int32_t active();
// Adds the missile's aiming and firing states to the title character's table.
void insert_player_animations(xAnimTable& table);
// While the blast grows: the time it has left (may be negative); else 0.
float exploding();
// The blast's sphere while it still grows; the outputs stay as they were
// otherwise.
void get_explode_sphere(xVec3& centre, float& radius);
// What the missile has damaged while the blast grows; else null and 0.
xEnt** get_explode_hits(int32_t& count);
// The flying missile's life: add (capped at max, at the full life when max
// is negative, not at all when max is 0), set or refill.
void add_life(float add, float max);
void set_life(float life);
void reset_life();
}  // namespace cruise_bubble
