#pragma once
// Bungee hooks placed in a level.

#include "engine/objects/xBase.h"

#include <cstddef>
#include <cstdint>

struct xAnimTable;
struct xDynAsset;
struct xIniFile;
struct xScene;

namespace bungee_state {
struct hook_type {
    xBase base;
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
// Adds the bungee's states and transitions to the title character's table.
void insert_animations(xAnimTable& table);
}  // namespace bungee_state
