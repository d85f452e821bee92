/*
 * Keeps reference-counted textures and the dictionaries that group them by name. A texture starts
 * with one reference, which a dictionary takes over when the texture is added; lookups by
 * RwTextureRead add another for the caller. The texture's back pointer and the dictionary's list
 * must change together, so both are handled by the add and remove functions. One dictionary can be
 * current, and name lookups fall back on it when the read callback finds nothing.
 */
#include <algorithm>
#include <cstring>

#include "sdk/rw/rw_raster.h"

namespace {
// Borrowed, not owned. Destroying the current dictionary clears it, so no dangling pointer is left
// for RwTextureRead.
RwTexDictionary* sCurrentDict = nullptr;

void copyName(RwChar* dst, const RwChar* src) {
    // Clears the whole field first, so the name stays terminated after a cut and a null source
    // gives an empty name.
    std::memset(dst, 0, rwTEXTUREBASENAMELENGTH);
    if (src) std::strncpy(dst, src, rwTEXTUREBASENAMELENGTH - 1);
}
}  // namespace

RwTexture* RwTextureCreate(RwRaster* raster) {
    RwTexture* t = rwHostNew<RwTexture>();
    if (!t) return nullptr;
    t->raster = raster;
    t->dict = nullptr;
    copyName(t->name, nullptr);
    copyName(t->mask, nullptr);
    // Packed word: filter mode in bits 0 to 7, U addressing in bits 8 to 11, V addressing in bits
    // 12 to 15. The setters below each replace their own bits.
    t->filterAddressing = rwFILTERLINEAR | (rwTEXTUREADDRESSWRAP << 8) | (rwTEXTUREADDRESSWRAP << 12);
    t->refCount = 1;
    return t;
}

RwBool RwTextureDestroy(RwTexture* t) {
    if (!t) return 0;
    // Returns early while others still hold the texture. The last release takes it out of its
    // dictionary before freeing it and its raster.
    if (--t->refCount > 0) return 1;
    if (t->dict) RwTexDictionaryRemoveTexture(t);
    RwRasterDestroy(t->raster);
    rwHostDelete(t);
    return 1;
}

RwTexture* RwTextureAddRef(RwTexture* t) {
    ++t->refCount;
    return t;
}

RwTexture* RwTextureSetName(RwTexture* t, const RwChar* name) {
    copyName(t->name, name);
    return t;
}
RwTexture* RwTextureSetMaskName(RwTexture* t, const RwChar* name) {
    copyName(t->mask, name);
    return t;
}
const RwChar* RwTextureGetName(const RwTexture* t) { return t->name; }
const RwChar* RwTextureGetMaskName(const RwTexture* t) { return t->mask; }
RwRaster* RwTextureGetRaster(const RwTexture* t) { return t->raster; }
RwTexture* RwTextureSetRaster(RwTexture* t, RwRaster* r) {
    t->raster = r;
    return t;
}

RwTexture* RwTextureSetFilterMode(RwTexture* t, RwTextureFilterMode mode) {
    t->filterAddressing = (t->filterAddressing & ~0xFFu) | (static_cast<RwUInt32>(mode) & 0xFF);
    return t;
}
RwTextureFilterMode RwTextureGetFilterMode(const RwTexture* t) {
    return static_cast<RwTextureFilterMode>(t->filterAddressing & 0xFF);
}
RwTexture* RwTextureSetAddressingU(RwTexture* t, RwTextureAddressMode mode) {
    t->filterAddressing = (t->filterAddressing & ~0xF00u) | ((static_cast<RwUInt32>(mode) & 0xF) << 8);
    return t;
}
RwTexture* RwTextureSetAddressingV(RwTexture* t, RwTextureAddressMode mode) {
    t->filterAddressing = (t->filterAddressing & ~0xF000u) | ((static_cast<RwUInt32>(mode) & 0xF) << 12);
    return t;
}
RwTextureAddressMode RwTextureGetAddressingU(const RwTexture* t) {
    return static_cast<RwTextureAddressMode>((t->filterAddressing >> 8) & 0xF);
}
RwTextureAddressMode RwTextureGetAddressingV(const RwTexture* t) {
    return static_cast<RwTextureAddressMode>((t->filterAddressing >> 12) & 0xF);
}

RwTexture* RwTextureRead(const RwChar* name, const RwChar* maskName) {
    if (!name) return nullptr;
    if (RwTextureCallBackRead cb = RwTextureGetReadCallBack()) {
        // Neither the callback's result nor the dictionary's carries a reference for the caller,
        // so one is added here; the caller releases it with RwTextureDestroy.
        if (RwTexture* t = cb(name, maskName)) return RwTextureAddRef(t);
    }
    if (sCurrentDict)
        if (RwTexture* t = RwTexDictionaryFindNamedTexture(sCurrentDict, name)) return RwTextureAddRef(t);
    return nullptr;
}

RwTexDictionary* RwTexDictionaryCreate() { return rwHostNew<RwTexDictionary>(); }

RwBool RwTexDictionaryDestroy(RwTexDictionary* dict) {
    if (!dict) return 0;
    if (sCurrentDict == dict) sCurrentDict = nullptr;
    // Walks a copy of the list. Clearing the back pointer first stops RwTextureDestroy from
    // editing the dictionary, and a texture still referenced elsewhere lives on without a
    // dictionary.
    for (RwTexture* t : std::vector<RwTexture*>(dict->textures)) {
        t->dict = nullptr;
        RwTextureDestroy(t);
    }
    rwHostDelete(dict);
    return 1;
}

RwTexture* RwTexDictionaryAddTexture(RwTexDictionary* dict, RwTexture* t) {
    if (!dict || !t) return nullptr;
    // A texture belongs to one dictionary at a time. Moving it leaves the reference count
    // unchanged.
    if (t->dict) RwTexDictionaryRemoveTexture(t);
    t->dict = dict;
    dict->textures.push_back(t);
    return t;
}

RwTexture* RwTexDictionaryRemoveTexture(RwTexture* t) {
    if (!t || !t->dict) return t;
    auto& v = t->dict->textures;
    v.erase(std::remove(v.begin(), v.end(), t), v.end());
    t->dict = nullptr;
    return t;
}

RwTexture* RwTexDictionaryFindNamedTexture(RwTexDictionary* dict, const RwChar* name) {
    if (!dict || !name) return nullptr;
    for (RwTexture* t : dict->textures)
        if (std::strncmp(t->name, name, rwTEXTUREBASENAMELENGTH) == 0) return t;
    return nullptr;
}

const RwTexDictionary* RwTexDictionaryForAllTextures(const RwTexDictionary* dict, RwTextureCallBack cb, void* data) {
    if (!dict) return nullptr;
    // Iterates over a copy, so the callback may remove or destroy the texture it is given. A zero
    // result stops the walk.
    for (RwTexture* t : std::vector<RwTexture*>(dict->textures))
        if (!cb(t, data)) break;
    return dict;
}

RwTexDictionary* RwTexDictionarySetCurrent(RwTexDictionary* dict) {
    sCurrentDict = dict;
    return dict;
}
RwTexDictionary* RwTexDictionaryGetCurrent() { return sCurrentDict; }
