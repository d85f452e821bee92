#pragma once
// Bungee hooks placed in a level.

#include "engine/objects/xBase.h"

#include <cstddef>
#include <cstdint>

struct xAnimTable;
struct xDynAsset;
struct xEnt;
struct xIniFile;
struct xScene;

namespace bungee_state {
struct hook_asset;
// A hook: its asset (null when the asset is too short to be one) and the
// entity it hangs from (null when the scene has none of that id).
struct hook_type {
    xBase base;
    const hook_asset* asset;
    xEnt* entity;
};

void load(xBase& data, xDynAsset& asset, size_t size);
// The bungee's tuning from the settings file.
void load_settings(xIniFile& ini);
void init();
void reset();
void destroy();
// Takes the player's frame while the player hangs on a cord: true when it did.
bool update(xScene* sc, float dt);
// Draws the cord and the bungee's parts with the player.
void render();
bool active();
// No ride, and the pause after the last one is over.
bool landed();
// Adds the bungee's states and transitions to the title character's table.
void insert_animations(xAnimTable& table);
}  // namespace bungee_state
