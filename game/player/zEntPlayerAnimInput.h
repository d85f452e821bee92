#pragma once
// What the player's transition conditions read, in the words they test it
// with: on the ground, the stick's deflection, a slick floor, inside the
// level, the two moods, control and the pad.
#include "engine/entity/xEntFrame.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/player/zEntPlayerOOBState.h"

namespace zanim {

// Left the ground without jumping still counts as on the ground.
inline bool Ground() { return globals.jumpState == 0 || globals.jumpState == 1; }
inline bool Landed() { return globals.jumpState == 0; }
inline bool Stick(int32_t mode) { return globals.moveMode == mode; }
inline bool Dry() { return surfSlickRatio == 0.0f; }
inline bool Inside() { return oob_state::oob_timer() < 0.0f; }
inline bool Victory() { return globals.villainDefeatedTimer > 0.0f; }
inline bool Scared() { return globals.villainNearTimer > 0.0f; }
inline bool Free() { return globals.controlOffMask == 0; }
inline bool Press(uint32_t mask) { return Free() && (zEntPlayer_PadPressed() & mask) != 0; }
inline bool OffTrack() { return (globals.slideTrackFlags & 0x1) == 0; }
inline bool TrackLanding() { return globals.slideTrackLanded != 0.0f; }
inline zPlayerSettings* Settings() { return globals.playerSettings; }

}  // namespace zanim
