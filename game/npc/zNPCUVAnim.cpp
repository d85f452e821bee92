/*
 * Slides the texture on a model by rewriting the vertex coordinates from a saved copy plus an
 * offset. Init takes the copy through CloneUV, and Update moves the offset and has Refresh write
 * the vertices. Each write starts from the copy, so rounding errors do not build up in the
 * geometry. Without a successful Init, a cleared record makes Refresh do nothing.
 */
#include "game/npc/zNPCUVAnim.h"

#include <algorithm>
#include <cstring>

#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "sdk/rw/rp_clump.h"
#include "sdk/rw/rp_geometry.h"

void UVAModelInfo::Clear() { *this = UVAModelInfo{}; }

// Zeroes the velocity, so call UVVelSet after it.
bool UVAModelInfo::Init(RpAtomic* m, uint32_t f)
{
    model = m;
    flags = f;
    if (!model) return false;
    if (flags & 0x1) {
        RpGeometry* geom = RpAtomicGetGeometry(model);
        if (!geom) return false;
        // Without this flag RenderWare ignores the material colour that SetColor writes.
        RpGeometrySetFlags(geom, RpGeometryGetFlags(geom) | rpGEOMETRYMODULATEMATERIALCOLOR);
        SetColor(iColor_tag{255, 255, 255, 255});
    }
    if (!CloneUV(&uv_orig, &uv_count, model)) return false;
    uv_offset = {0.0f, 0.0f};
    uv_vel = {0.0f, 0.0f};
    return true;
}

void UVAModelInfo::UVVelSet(float u, float v) { uv_vel = {u, v}; }

void UVAModelInfo::Update(float dt, const xVec2* offset)
{
    if (offset) {
        uv_offset = *offset;
    } else if (uv_vel.x * uv_vel.x + uv_vel.y * uv_vel.y > 0.0f) {
        uv_offset.x += uv_vel.x * dt;
        uv_offset.y += uv_vel.y * dt;
    } else {
        return;
    }
    // Drops whole turns but keeps the sign: 1.2 becomes 0.2 and -1.2 becomes -0.2.
    uv_offset.x = xfmod(uv_offset.x, 1.0f);
    uv_offset.y = xfmod(uv_offset.y, 1.0f);
    Refresh();
}

void UVAModelInfo::Refresh()
{
    if (!Valid()) return;
    RpGeometry* geom = RpAtomicGetGeometry(model);
    if (!geom) return;
    RpGeometryLock(geom, rpGEOMETRYLOCKTEXCOORDS);
    RwTexCoords* uv = RpGeometryGetVertexTexCoords(geom, 1);
    // The geometry may have been rebuilt smaller since the copy was taken.
    const int32_t n = uv ? std::min(uv_count, RpGeometryGetNumVertices(geom)) : 0;
    for (int32_t i = 0; i < n; ++i) {
        uv[i].u = uv_orig[2 * i] + uv_offset.x;
        uv[i].v = uv_orig[2 * i + 1] + uv_offset.y;
    }
    RpGeometryUnlock(geom);
}

void UVAModelInfo::SetColor(iColor_tag c)
{
    RpGeometry* geom = model ? RpAtomicGetGeometry(model) : nullptr;
    if (!geom) return;
    const RwRGBA rgba = {c.r, c.g, c.b, c.a};
    for (int32_t i = 0; i < RpGeometryGetNumMaterials(geom); ++i)
        if (RpMaterial* mat = RpGeometryGetMaterial(geom, i)) RpMaterialSetColor(mat, &rgba);
}

// Forgets the pointers without freeing the copy, which is scene memory. Valid then fails, so
// Refresh leaves the geometry alone.
void UVAModelInfo::Hemorrage()
{
    model = nullptr;
    uv_orig = nullptr;
}

bool UVAModelInfo::GetUV(float** coords, int32_t* count, RpAtomic* m)
{
    RpGeometry* geom = m ? RpAtomicGetGeometry(m) : nullptr;
    if (!geom) return false;
    const int32_t n = RpGeometryGetNumVertices(geom);
    if (n <= 0) return false;
    RwTexCoords* uv = RpGeometryGetVertexTexCoords(geom, 1);
    if (!uv) return false;
    *coords = &uv->u;
    *count = n;
    return true;
}

bool UVAModelInfo::CloneUV(float** coords, int32_t* count, RpAtomic* m)
{
    float* src = nullptr;
    int32_t n = 0;
    if (!GetUV(&src, &n, m)) return false;
    // Two floats a vertex: 100 vertices take 800 bytes.
    const uint32_t bytes = uint32_t(n) * 2u * sizeof(float);
    float* copy = static_cast<float*>(xMemAlloc(gActiveHeap, bytes, 0));
    if (!copy) return false;
    std::memcpy(copy, src, bytes);
    *coords = copy;
    *count = n;
    return true;
}
