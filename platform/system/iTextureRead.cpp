#include "platform/system/iTextureRead.h"

#include <cstdio>

#include "engine/util/xString.h"

bool iTextureAssetName(const RwChar* name, char* out, size_t outSize) {
    if (!name || !out || outSize == 0) return false;
    const int n = std::snprintf(out, outSize, "%s.rw3", name);
    return n >= 0 && static_cast<size_t>(n) < outSize;
}

RwTexture* TextureRead(const RwChar* name, const RwChar* maskName) {
    (void)maskName;
    char assetName[64];
    if (!iTextureAssetName(name, assetName, sizeof(assetName))) return nullptr;
    (void)xStrHash(assetName);
    // No package assets can be looked up yet: every name is not found.
    return nullptr;
}
