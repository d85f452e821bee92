#include "game/player/zEntPlayerBungeeState.h"

#include "engine/objects/xDynAsset.h"

namespace bungee_state {
void load(xBase& data, xDynAsset& asset, size_t) { xBaseInit(&data, &asset.base); }
}  // namespace bungee_state

void bungee_state::load_settings(xIniFile&) {}

// The bungee ride is not built yet: it never owns the player's frame.
void bungee_state::init() {}
void bungee_state::reset() {}
void bungee_state::destroy() {}
bool bungee_state::update(xScene*, float) { return false; }
void bungee_state::render() {}
bool bungee_state::active() { return false; }
// No bungee states yet.
void bungee_state::insert_animations(xAnimTable&) {}
