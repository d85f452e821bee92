/*
 * Answers the renderer's texture requests from assets already in memory. TextureRead builds the
 * asset name, hashes it for the look-up and passes the result to iTextureAccept, which rejects
 * unusable rasters and writes the requested names into the shared asset itself, not a copy.
 */
#include "platform/system/iTextureRead.h"

#include <cstdio>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/util/xString.h"

namespace {

void CopyName(RwChar (&field)[rwTEXTUREBASENAMELENGTH], const RwChar* name) {
    std::snprintf(field, sizeof(field), "%s", name ? name : "");
}

}  // namespace

bool iTextureAssetName(const RwChar* name, char* out, size_t outSize) {
    if (!name || !out || outSize == 0) return false;
    const int n = std::snprintf(out, outSize, "%s.rw3", name);
    // snprintf returns the length it wanted, so a result equal to outSize was already cut. With 64
    // bytes, a 59-character name fits (63 plus the terminator) and a 60-character one fails.
    return n >= 0 && static_cast<size_t>(n) < outSize;
}

RwTexture* iTextureAccept(RwTexture* texture, const RwChar* name, const RwChar* maskName) {
    if (!texture) return nullptr;
    const RwRaster* raster = texture->raster;
    // A 4-bit raster passes only if its extension marks it as CMPR. A texture without a raster is
    // let through.
    if (raster && raster->depth < 8 && !(raster->ext.present && raster->ext.gxFormat == GX_TF_CMPR)) return nullptr;
    CopyName(texture->name, name);
    CopyName(texture->mask, maskName);
    return texture;
}

RwTexture* TextureRead(const RwChar* name, const RwChar* maskName) {
    char assetName[64];
    // A name too long for the look-up cannot be any asset's.
    if (!iTextureAssetName(name, assetName, sizeof(assetName))) return nullptr;
    auto* texture = static_cast<RwTexture*>(xSTFindAsset(xStrHash(assetName), nullptr));
    return iTextureAccept(texture, name, maskName);
}
