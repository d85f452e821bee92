// Texture assets: a texture dictionary stream whose first texture becomes the
// asset's run-time object.

#include "game/asset/zAssetTypes.h"

#include "sdk/rw/rw.h"

namespace {
// Not called for an empty dictionary, so the caller's pointer stays null.
RwTexture* firstTexture(RwTexture* texture, void* data) {
    *static_cast<RwTexture**>(data) = texture;
    return nullptr;  // stop after the first
}
}  // namespace

void* RWTX_Read(void*, uint32_t, void* indata, uint32_t insize, uint32_t* outsize) {
    if (insize == 0 || !indata) {
        *outsize = 0;
        return nullptr;
    }
    *outsize = insize;
    RwMemory mem{static_cast<RwUInt8*>(indata), insize};
    RwStream* stream = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    if (!stream) return nullptr;
    RwTexDictionary* dict = nullptr;
    if (RwStreamFindChunk(stream, rwID_TEXDICTIONARY, nullptr, nullptr)) dict = RwTexDictionaryStreamRead(stream);
    RwStreamClose(stream, nullptr);
    if (!dict) return nullptr;
    RwTexture* texture = nullptr;
    RwTexDictionaryForAllTextures(dict, firstTexture, &texture);
    if (!texture) {
        RwTexDictionaryDestroy(dict);
        return nullptr;
    }
    // Destroying a dictionary destroys the textures still in it, so the chosen one is taken out
    // first.
    RwTexDictionaryRemoveTexture(texture);
    RwTexDictionaryDestroy(dict);
    // With this extra reference, a single RwTextureDestroy elsewhere doesn't free the asset's
    // texture.
    RwTextureAddRef(texture);
    // Only the low byte, the filter mode, is replaced; the addressing bits above it stay.
    texture->filterAddressing = (texture->filterAddressing & ~0xFFu) | rwFILTERLINEARMIPLINEAR;
    *outsize = 88;
    return texture;
}

void TextureRW3_Unload(void* indata, uint32_t) {
    RwTexture* texture = static_cast<RwTexture*>(indata);
    if (!texture) return;
    // RwTextureDestroy frees only when the last reference goes. Forcing the count to 1 frees the
    // texture now, so nothing may use it after this.
    texture->refCount = 1;
    RwTextureDestroy(texture);
}
