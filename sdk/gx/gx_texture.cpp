// Texture objects, palettes and the decoded-texture cache. A texture is
// decoded when it is loaded into a texture map and kept until the texture
// cache is invalidated, its object is set up again over the same memory, or a
// frame-buffer copy writes over it; then it is decoded again only if its bytes
// (or its palette's) have changed.
#include <algorithm>
#include <cstring>
#include <list>

#include "sdk/gx/gx_copied_texture.h"
#include "sdk/gx/gx_state.h"
#include "sdk/gx/gx_texconv.h"

namespace gxi {
namespace {

constexpr size_t kCacheEntries = 64;

// Never destroyed, so rasterizer workers still drawing at exit can read it.
std::list<DecodedTexture>& cache() {
    static auto* c = new std::list<DecodedTexture>;
    return *c;
}

size_t texBytes(const DecodedTexture& t) {
    size_t total = 0;
    for (int l = 0; l < t.numLevels; ++l) total += gxtex::levelSize(t.format, t.levelWidth[l], t.levelHeight[l]);
    return total;
}

bool isPow2(u32 v) { return v != 0 && (v & (v - 1)) == 0; }

// Levels a texture object asks for: its base, and for a mipmapped power-of-two
// texture one more per whole step of its largest level of detail, down to 1x1.
int wantedLevels(const GXTexObj& obj) {
    if (!obj.mipmap || !isPow2(obj.width) || !isPow2(obj.height) || !(obj.maxLod >= 1.0f)) return 1;
    int levels = 1;
    u32 w = obj.width, h = obj.height;
    const int maxLevel = obj.maxLod >= kMaxTexLevels - 1 ? kMaxTexLevels - 1 : static_cast<int>(obj.maxLod);
    while (levels <= maxLevel && (w > 1 || h > 1)) {
        w = std::max<u32>(w / 2, 1), h = std::max<u32>(h / 2, 1);
        ++levels;
    }
    return levels;
}

}  // namespace

// Marking entries stale frees nothing: queued triangles keep sampling the
// texels they were given (an entry is only dropped after a flush), so the
// workers need not finish first.
void invalidateTextures() {
    ++gStateVersion;
    for (auto& t : cache()) t.stale = true;
    for (auto& m : state().texmap) m.tex = nullptr;
}

void invalidateTexturesAt(const void* begin, size_t size) {
    ++gStateVersion;
    const u8* lo = static_cast<const u8*>(begin);
    const u8* hi = lo + size;
    auto& c = cache();
    for (auto it = c.begin(); it != c.end();) {
        const u8* tlo = static_cast<const u8*>(it->image);
        const u8* thi = tlo + texBytes(*it);
        if (tlo < hi && lo < thi) {
            for (auto& m : state().texmap)
                if (m.tex == &*it) m.tex = nullptr;
            it->stale = true;
        }
        ++it;
    }
}

namespace {
bool samePalette(const DecodedTexture& t, const Tlut& tl) {
    const size_t n = tl.data ? tl.entries : 0;
    return t.paletteFormat == tl.format && t.palette.size() == n &&
           (n == 0 || std::memcmp(t.palette.data(), tl.data, n * 2) == 0);
}

// Bytes of the levels a texture object asks for.
size_t objectBytes(const GXTexObj& obj, int levels) {
    size_t total = 0;
    u32 w = obj.width, h = obj.height;
    for (int l = 0; l < levels; ++l) {
        total += gxtex::levelSize(obj.format, w, h);
        w = std::max<u32>(w / 2, 1), h = std::max<u32>(h / 2, 1);
    }
    return total;
}
}  // namespace

const DecodedTexture* decodeTexture(const GXTexObj& obj) {
    State& s = state();
    const bool ci = gxtex::isIndexed(obj.format);
    const Tlut* tl = ci ? &s.tluts[obj.tlut & 15] : nullptr;
    const int levels = wantedLevels(obj);
    auto& c = cache();
    const size_t bytes = obj.image ? objectBytes(obj, levels) : 0;
    DecodedTexture t;
    for (auto it = c.begin(); it != c.end(); ++it) {
        if (it->image != obj.image || it->width != obj.width || it->height != obj.height || it->format != obj.format ||
            it->numLevels != levels || (ci && it->tlut != obj.tlut))
            continue;
        bool fresh = !it->stale && (!ci || it->tlutVersion == tl->version);
        if (!fresh && it->source.size() == bytes && std::memcmp(it->source.data(), obj.image, bytes) == 0 &&
            (!ci || samePalette(*it, *tl))) {
            it->stale = false;
            if (ci) it->tlutVersion = tl->version;
            fresh = true;
        }
        if (fresh) {
            it->unusedCopy = false;
            c.splice(c.begin(), c, it);
            return &c.front();
        }
        // Changed: queued triangles may still sample the old texels. Once they
        // are drawn its buffers hold the new ones (a texture copied every frame
        // then allocates nothing).
        flushRaster();
        for (auto& m : s.texmap)
            if (m.tex == &*it) m.tex = nullptr;
        t.texels = std::move(it->texels);
        t.source = std::move(it->source);
        c.erase(it);
        break;
    }
    if (!obj.image || obj.width == 0 || obj.height == 0) return nullptr;
    t.image = obj.image;
    t.width = obj.width;
    t.height = obj.height;
    t.format = obj.format;
    t.tlut = obj.tlut;
    t.tlutVersion = tl ? tl->version : 0;
    size_t texelCount = 0;
    u32 w = obj.width, h = obj.height;
    for (int l = 0; l < levels; ++l) {
        t.levelOffset[l] = static_cast<u32>(texelCount);
        t.levelWidth[l] = static_cast<u16>(w), t.levelHeight[l] = static_cast<u16>(h);
        texelCount += size_t(w) * h;
        w = std::max<u32>(w / 2, 1), h = std::max<u32>(h / 2, 1);
    }
    t.numLevels = static_cast<u8>(levels);
    t.texels.resize(texelCount);  // every level's texels are decoded over what they held
    // The levels follow each other in memory, each in the texture's own format.
    const u8* src = static_cast<const u8*>(obj.image);
    for (int l = 0; l < levels; ++l) {
        if (!gxtex::decode(src, t.levelWidth[l], t.levelHeight[l], obj.format,
                           tl ? static_cast<const u16*>(tl->data) : nullptr, tl ? tl->format : 0, tl ? tl->entries : 0,
                           t.texels.data() + t.levelOffset[l]))
            return nullptr;
        src += gxtex::levelSize(obj.format, t.levelWidth[l], t.levelHeight[l]);
    }
    const u8* image = static_cast<const u8*>(obj.image);
    t.source.assign(image, image + bytes);
    if (tl) {
        const u16* pal = static_cast<const u16*>(tl->data);
        if (pal) t.palette.assign(pal, pal + tl->entries);
        t.paletteFormat = tl->format;
    }
    if (c.size() >= kCacheEntries) {
        flushRaster();
        const DecodedTexture* victim = &c.back();
        for (auto& m : s.texmap)
            if (m.tex == victim) m.tex = nullptr;
        c.pop_back();
    }
    c.push_front(std::move(t));
    return &c.front();
}

namespace {
// Never destroyed, as the cache is not.
CopiedTexels& spareTexels() {
    static auto* spare = new CopiedTexels;
    return *spare;
}
}  // namespace

namespace {
std::list<DecodedTexture>::iterator copiedEntry(const void* image, u32 width, u32 height, u32 format) {
    auto& c = cache();
    auto it = c.begin();
    for (; it != c.end(); ++it)
        if (it->image == image && it->width == width && it->height == height && it->format == format &&
            it->numLevels == 1)
            break;
    return it;
}
}  // namespace

// A load after the memory was written (or invalidated) takes the stale mark
// off: an entry still marked, or handed over and not loaded since, was not
// drawn with since.
bool copiedTexelsWanted(const void* image, u32 width, u32 height, u32 format) {
    const auto it = copiedEntry(image, width, height, format);
    return it != cache().end() && !it->stale && !it->unusedCopy;
}

CopiedTexels& copiedTexelBuffers(size_t texels, size_t bytes) {
    CopiedTexels& spare = spareTexels();
    spare.texels.resize(texels);
    spare.source.resize(bytes);
    return spare;
}

void adoptCopiedTexels(const void* image, u32 width, u32 height, u32 format) {
    CopiedTexels& spare = spareTexels();
    auto& c = cache();
    auto it = copiedEntry(image, width, height, format);
    if (it == c.end()) {
        if (c.size() >= kCacheEntries) {
            flushRaster();
            const DecodedTexture* victim = &c.back();
            for (auto& m : state().texmap)
                if (m.tex == victim) m.tex = nullptr;
            c.pop_back();
        }
        DecodedTexture t;
        t.image = image;
        t.width = static_cast<u16>(width), t.height = static_cast<u16>(height);
        t.format = format;
        t.numLevels = 1;
        t.levelWidth[0] = static_cast<u16>(width), t.levelHeight[0] = static_cast<u16>(height);
        c.push_front(std::move(t));
        it = c.begin();
    }
    // The copy invalidated the entry (no texture map holds it) and nothing
    // queued samples its old texels: they become the next copy's buffers.
    std::swap(it->texels, spare.texels);
    std::swap(it->source, spare.source);
    // The copy wrote exactly these bytes, so its next load need not compare
    // them with memory. Bytes the program writes itself afterwards are seen
    // as for any texture: invalidating the cache or setting the object up
    // again marks the entry stale, and its next load compares.
    it->stale = false;
    it->unusedCopy = true;
    c.splice(c.begin(), c, it);
}

}  // namespace gxi

void GXInitTexObj(GXTexObj* obj, void* image, u16 width, u16 height, GXTexFmt format, GXTexWrapMode wrapS,
                  GXTexWrapMode wrapT, GXBool mipmap) {
    std::memset(obj, 0, sizeof(*obj));
    obj->image = image;
    obj->width = width;
    obj->height = height;
    obj->format = format;
    obj->wrapS = static_cast<u8>(wrapS);
    obj->wrapT = static_cast<u8>(wrapT);
    obj->mipmap = mipmap;
    obj->minFilter = mipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
    obj->magFilter = GX_LINEAR;
    obj->maxLod = 0.0f;
    // Setting an object up again means its memory may hold new texels.
    const size_t bytes = mipmap ? GXGetTexBufferSize(width, height, format, GX_TRUE, gxi::kMaxTexLevels)
                                : gxtex::levelSize(format, width, height);
    if (image) gxi::invalidateTexturesAt(image, std::max<size_t>(bytes, 1));
}

void GXInitTexObjCI(GXTexObj* obj, void* image, u16 width, u16 height, GXCITexFmt format, GXTexWrapMode wrapS,
                    GXTexWrapMode wrapT, GXBool mipmap, u32 tlutName) {
    GXInitTexObj(obj, image, width, height, static_cast<GXTexFmt>(format), wrapS, wrapT, mipmap);
    obj->isCI = 1;
    obj->tlut = tlutName;
}

void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt, f32 minLod, f32 maxLod, f32 lodBias,
                     GXBool, GXBool, GXAnisotropy) {
    obj->minFilter = static_cast<u8>(minFilt);
    obj->magFilter = static_cast<u8>(magFilt);
    obj->minLod = minLod;
    obj->maxLod = maxLod;
    obj->lodBias = lodBias;
}

void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt) {
    obj->minFilter = static_cast<u8>(minFilt);
    obj->magFilter = static_cast<u8>(magFilt);
}

void GXGetTexObjAll(const GXTexObj* obj, void** image, u16* width, u16* height, GXTexFmt* format,
                    GXTexWrapMode* wrapS, GXTexWrapMode* wrapT, GXBool* mipmap) {
    if (image) *image = obj->image;
    if (width) *width = obj->width;
    if (height) *height = obj->height;
    if (format) *format = static_cast<GXTexFmt>(obj->format);
    if (wrapS) *wrapS = static_cast<GXTexWrapMode>(obj->wrapS);
    if (wrapT) *wrapT = static_cast<GXTexWrapMode>(obj->wrapT);
    if (mipmap) *mipmap = obj->mipmap;
}

void GXLoadTexObj(const GXTexObj* obj, GXTexMapID id) {
    ++gxi::gStateVersion;
    if (id >= GX_MAX_TEXMAP || !obj) return;
    auto& m = gxi::state().texmap[id];
    m.tex = gxi::decodeTexture(*obj);
    m.wrapS = obj->wrapS;
    m.wrapT = obj->wrapT;
    m.linear = obj->magFilter != GX_NEAR;
    m.minFilter = obj->minFilter;
    m.minLod = obj->minLod, m.maxLod = obj->maxLod, m.lodBias = obj->lodBias;
    m.mip = m.tex && m.tex->numLevels > 1 && obj->minFilter >= GX_NEAR_MIP_NEAR;
}

void GXInitTlutObj(GXTlutObj* obj, void* lut, GXTlutFmt format, u16 entries) {
    obj->data = lut;
    obj->format = format;
    obj->entries = entries;
}

void GXLoadTlut(const GXTlutObj* obj, u32 tlutName) {
    ++gxi::gStateVersion;
    auto& t = gxi::state().tluts[tlutName & 15];
    t.data = obj->data;
    t.format = obj->format;
    t.entries = obj->entries;
    ++t.version;
}

u32 GXGetTexBufferSize(u16 width, u16 height, u32 format, GXBool mipmap, u8 maxLod) {
    u32 w = width, h = height;
    size_t total = gxtex::levelSize(format, w, h);
    if (mipmap) {
        for (u32 level = 1; level < maxLod && (w > 1 || h > 1); ++level) {
            w = std::max<u32>(w / 2, 1);
            h = std::max<u32>(h / 2, 1);
            total += gxtex::levelSize(format, w, h);
        }
    }
    return static_cast<u32>(total);
}
