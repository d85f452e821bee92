#pragma once
// Serves the textures the middleware looks up by name from the loaded
// package assets.
#include "sdk/rw/rw_engine.h"
#include "sdk/rw/rw_raster.h"

// The texture asset "<name>.rw3", renamed to the names asked for; null when
// there is none or its raster is one the console cannot sample as it is.
RwTexture* TextureRead(const RwChar* name, const RwChar* maskName);

// The asset name a texture is filed under ("<name>.rw3"), cut to fit out;
// false when the name is missing or had to be cut.
bool iTextureAssetName(const RwChar* name, char* out, size_t outSize);
// Steps after the look-up: a raster below 8 bits must be compressed; the
// names are copied in, cut to the texture's fields.
RwTexture* iTextureAccept(RwTexture* texture, const RwChar* name, const RwChar* maskName);
