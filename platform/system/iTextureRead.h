#pragma once
// Serves the textures the middleware looks up by name from the loaded
// package assets.
#include "sdk/rw/rw_engine.h"

RwTexture* TextureRead(const RwChar* name, const RwChar* maskName);

// The asset name a texture is filed under ("<name>.rw3"), cut to fit out;
// false when the name is missing or had to be cut.
bool iTextureAssetName(const RwChar* name, char* out, size_t outSize);
