#include "game/player/zEntPlayerBungeeState.h"

#include "engine/objects/xDynAsset.h"

namespace bungee_state {
void load(xBase& data, xDynAsset& asset, size_t) { xBaseInit(&data, &asset.base); }
}  // namespace bungee_state

void bungee_state::load_settings(xIniFile&) {}
