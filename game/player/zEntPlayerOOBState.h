#pragma once
// The out-of-bounds rescue of the player.

namespace oob_state {
// Draws the player while the rescue owns it and answers 1; else 0.
int render();
// The rescue's screen fade, ghost and hand.
void fx_render();
}  // namespace oob_state

namespace oob_state {
// True unless the rescue holds the player.
bool IsPlayerInControl();
// The out-of-bounds countdown: 0 or more while it runs, negative inside the level.
float oob_timer();
}  // namespace oob_state

struct xIniFile;
namespace oob_state {
// The rescue's tuning from the settings file, before any scene.
void load_settings(xIniFile& ini);
}  // namespace oob_state

struct xScene;
namespace oob_state {
void init();
void reset();
// Takes the player's frame while the rescue runs: true when it did.
bool update(xScene* sc, float dt);
// Starts the rescue at once (the player is stuck or out of the level).
void force_start();
}  // namespace oob_state

class xSerial;
namespace oob_state {
// The six per-level "tutorial already shown" flags, one bit each.
void write_persistent(xSerial& s);
void read_persistent(xSerial& s);
}  // namespace oob_state
