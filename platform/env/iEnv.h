#pragma once

#include <cstdint>

#include "engine/collision/xBox.h"

struct RpClump;
struct RpWorld;
struct xJSPHeader;
struct xJSPNodeInfo;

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

// Destroys the main, effects and collision worlds and forgets them.
void iEnvFree(iEnv* env);
// Environment start-up; nothing is needed on this platform.
void iEnvStartup();

// Data starting "JSP" and a zero byte is a tree level's header (slot 0 only):
// an empty world stands in for it and its clump's atomics are made ready to
// draw. Anything else is a middleware world for the slot (0 main, 1
// collision, 2 effects, 3 camera).
void iEnvLoad(iEnv* env, const void* data, uint32_t size, int32_t slot);
void iEnvSetBSP(iEnv* env, int32_t slot, RpWorld* world);
// Lets go of a tree level the environment holds, destroying the empty world
// made for it; the header stays its asset's.
void iEnvForgetJsp(iEnv* env, const xJSPHeader* jsp);
void iEnvFree(iEnv* env);
void iEnvDefaultLighting(iEnv* env);
void iEnvLightingBasics(iEnv* env, const void* asset);
// Draws the level: the world, or the tree level's clump.
void iEnvRender(iEnv* env);
// Moves the main camera back from the effects world after the effects pass.
void iEnvEndRenderFX(iEnv* env);
// Draws the visible atomics of a tree level with their node records'
// double-sided (0x4) and no-depth-write (0x2) flags.
void Jsp_ClumpRender(RpClump* clump, const xJSPNodeInfo* nodeInfo);
