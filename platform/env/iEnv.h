#pragma once

#include <cstdint>

#include "engine/collision/xBox.h"

struct RpWorld;
struct xJSPHeader;

// The scene's world: a middleware world, or for a tree level an empty world
// plus the tree level's header.
struct iEnv
{
    RpWorld* world;
    RpWorld* collision; // optional second world, walked after the main one
    RpWorld* fx;
    RpWorld* camera;
    xJSPHeader* jsp;
    uint32_t memlvl;
};

// The box kept in the environment's main world; null without a world.
const xBox* iEnvGetBBox(iEnv* env);

// Environment start-up; nothing is needed on this platform.
void iEnvStartup();
// Closes the environment's drawing of a frame.
void iEnvEndRenderFX(iEnv* env);
