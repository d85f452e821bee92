#pragma once
// The world rows of the asset-type table: "BSP " assets become middleware
// worlds; "JSP " assets are the parts of a tree level, read one after the
// other within a layer until the last part completes the level.

#include "engine/collision/xJSP.h"

#include <cstdint>

// Handed out for every part before the last one of a tree level.
extern xJSPHeader sDummyEmptyJSP;
// The tree level being read; null between levels.
extern xJSPHeader* sTempJSP;
// Texture names whose atomics' triangles are let through while shadows render.
extern const char* const jsp_shadow_hack_textures[5];

void* BSP_Read(void* userdata, uint32_t aid, void* indata, uint32_t insize, uint32_t* outsize);
void BSP_Unload(void* indata, uint32_t aid);
void* JSP_Read(void* userdata, uint32_t aid, void* indata, uint32_t insize, uint32_t* outsize);
void JSP_Unload(void* indata, uint32_t aid);

// The end of a layer's reads: a tree level still unfinished there is dropped.
void JSP_LayerReadDone(void* userdata);
