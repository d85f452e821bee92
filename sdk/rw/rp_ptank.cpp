/*
 * Keeps particle data in a table keyed by the atomic's address and draws each tank as one batch of
 * quads. Creation lays the requested fields out as one record a particle and installs the render
 * callback. Callers then lock a field, write through its pointer and stride, and raise the active
 * count, which starts at 0 so that nothing draws before. Drawing takes a colour, size or texture
 * corners the tank has no field for from its constants. On an atomic that is no tank, setters do
 * nothing and getters give zero or null.
 */
#include "sdk/rw/rp_ptank.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "sdk/gx/gx_batch.h"
#include "sdk/rw/rw_camera.h"
#include "sdk/rw/rw_frame.h"
#include "sdk/rw/rw_immediate.h"
#include "sdk/rw/rw_raster.h"
#include "sdk/rw/rw_renderstate.h"

namespace {

// A field's place here is its index in kFieldBytes, in Tank::offset and in the calls of at(): 0
// position, 1 colour, 2 size, 3 matrix, 4 texture corners. Change them together.
constexpr RwUInt32 kFields[] = {rpPTANKDFLAGPOSITION, rpPTANKDFLAGCOLOR, rpPTANKDFLAGSIZE, rpPTANKDFLAGMATRIX,
                                rpPTANKDFLAGVTX2TEXCOORDS};
constexpr RwInt32 kFieldBytes[] = {12, 4, 8, 64, 16};
// Either layout flag is accepted and kept in the format, but the data is one record a particle for
// both, so callers must step by the stride the lock returns.
constexpr RwUInt32 kKnown = rpPTANKDFLAGPOSITION | rpPTANKDFLAGCOLOR | rpPTANKDFLAGSIZE | rpPTANKDFLAGMATRIX |
                            rpPTANKDFLAGVTX2TEXCOORDS | rpPTANKDFLAGSTRUCTURE | rpPTANKDFLAGARRAY;

struct Tank {
    RwInt32 max = 0;
    RwUInt32 format = 0;
    RwInt32 stride = 0;
    // -1 marks a field the tank lacks, since 0 is the offset of the first one present.
    RwInt32 offset[5] = {-1, -1, -1, -1, -1};
    std::vector<RwUInt8> data;
    RwInt32 active = 0;
    bool locked = false;
    RwUInt32 src = rwBLENDSRCALPHA, dst = rwBLENDINVSRCALPHA;
    bool vertexAlpha = false;
    RpMaterial* material = nullptr;
    RwRGBA color = {255, 255, 255, 255};
    RwV2d size = {1, 1};
    RwTexCoords uv[2] = {{0, 0}, {1, 1}};
};

std::unordered_map<const RpAtomic*, std::unique_ptr<Tank>>& tanks() {
    static std::unordered_map<const RpAtomic*, std::unique_ptr<Tank>> t;
    return t;
}
RwUInt32 sDrawn = 0;

Tank* tankOf(const RpAtomic* a) {
    auto it = tanks().find(a);
    return it == tanks().end() ? nullptr : it->second.get();
}

// Matches one flag exactly: several flags together, or a layout flag, give -1 and so fail the
// lock.
int fieldIndex(RwUInt32 field) {
    for (int i = 0; i < 5; ++i)
        if (kFields[i] == field) return i;
    return -1;
}

template <typename T>
const T* at(const Tank& t, int field, RwInt32 i) {
    // With position, colour and size the stride is 24, so particle 2's colour lies at 2 * 24 + 12
    // = 60. The index is not checked here; callers keep it below max.
    return t.offset[field] < 0 ? nullptr : reinterpret_cast<const T*>(&t.data[size_t(i * t.stride + t.offset[field])]);
}

RwV3d axpy(const RwV3d& p, const RwV3d& a, RwReal s) { return {p.x + a.x * s, p.y + a.y * s, p.z + a.z * s}; }

// Four corners of a particle: u0v0, u1v0, u1v1, u0v1.
bool corners(const Tank& t, RwInt32 i, const RwV3d& right, const RwV3d& down, RwV3d (&c)[4]) {
    // A matrix takes precedence over position and size: the quad is centred on its pos and spans
    // its whole right and up axes, so their lengths set the size.
    if (const RwMatrix* m = at<RwMatrix>(t, 3, i)) {
        const RwV3d a = axpy(axpy(m->pos, m->right, -0.5f), m->up, -0.5f);
        c[0] = a;
        c[1] = axpy(a, m->right, 1.0f);
        c[2] = axpy(c[1], m->up, 1.0f);
        c[3] = axpy(a, m->up, 1.0f);
        return true;
    }
    const RwV3d* p = at<RwV3d>(t, 0, i);
    if (!p) return false;
    const RwV2d* s = at<RwV2d>(t, 2, i);
    const RwV2d wh = s ? *s : t.size;
    // Starts half the size back along both axes, so the position is the centre: a size of {2, 4}
    // reaches 1 to either side and 2 up and down.
    const RwV3d a = axpy(axpy(*p, right, -0.5f * wh.x), down, -0.5f * wh.y);
    c[0] = a;
    c[1] = axpy(a, right, wh.x);
    c[2] = axpy(c[1], down, wh.y);
    c[3] = axpy(a, down, wh.y);
    return true;
}

RpAtomic* renderTank(RpAtomic* atomic) {
    const Tank* t = tankOf(atomic);
    RwCamera* cam = RwCameraGetCurrentCamera();
    if (!t || !cam || t->active <= 0) return atomic;
    RwFrame* frame = RwCameraGetFrame(cam);
    if (!frame) return atomic;
    const RwMatrix* view = RwFrameGetLTM(frame);
    // The camera's right axis points to the screen's left and up up: sprites
    // run their u along its negative and their v down the screen.
    const RwV3d right = {-view->right.x, -view->right.y, -view->right.z};
    const RwV3d down = {-view->up.x, -view->up.y, -view->up.z};
    // The states set from here on are not restored after the draw.
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER,
                     t->material && t->material->texture ? t->material->texture->raster : nullptr);
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, reinterpret_cast<void*>(uintptr_t(t->vertexAlpha)));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(uintptr_t(t->src)));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(uintptr_t(t->dst)));
    // The whole tank as one batch: its quads' corners in one array, one draw.
    static std::vector<GXQuadCorner> batch;  // grown to the largest tank drawn, kept
    // Never more than the records allocated, whatever the active count holds.
    const RwInt32 n = t->active < t->max ? t->active : t->max;
    if (batch.size() < size_t(n) * 4) batch.resize(size_t(n) * 4);
    // Written through a pointer of its own, each corner's colour as one store: the
    // colour's bytes could alias the vector and the tank, read again after each.
    GXQuadCorner* out = batch.data();
    RwInt32 quads = 0;
    for (RwInt32 i = 0; i < n; ++i) {
        RwV3d c[4];
        // A skipped particle does not advance out, so the quads written stay adjacent and the
        // count passed to the draw covers exactly them.
        if (!corners(*t, i, right, down, c)) continue;
        const RwRGBA* col = at<RwRGBA>(*t, 1, i);
        const RwRGBA k = col ? *col : t->color;
        const RwTexCoords* uv = at<RwTexCoords>(*t, 4, i);
        const RwTexCoords u0 = uv ? uv[0] : t->uv[0], u1 = uv ? uv[1] : t->uv[1];
        // Same order as corners(): with u0 = {0, 0} and u1 = {0.5, 1} the four are (0, 0), (0.5,
        // 0), (0.5, 1), (0, 1).
        const RwReal us[4] = {u0.u, u1.u, u1.u, u0.u}, vs[4] = {u0.v, u0.v, u1.v, u1.v};
        const RwUInt8 rgba[4] = {k.red, k.green, k.blue, k.alpha};
        for (int k4 = 0; k4 < 4; ++k4, ++out) {
            out->x = c[k4].x, out->y = c[k4].y, out->z = c[k4].z;
            std::memcpy(&out->r, rgba, 4);
            out->s = us[k4], out->t = vs[k4];
        }
        ++quads;
    }
    if (quads) rwIm3DRenderQuads(batch.data(), quads);
    // Counts a tank even when none of its particles gave a quad, but not one that returned early
    // above.
    ++sDrawn;
    return atomic;
}

}  // namespace

RpAtomic* RpPTankAtomicCreate(RwInt32 maxParticles, RwUInt32 dataFlags, RwUInt32) {
    // The limit also keeps at()'s 32-bit offsets in range: all five fields make 104 bytes, and
    // 65536 records 6815744.
    if (maxParticles <= 0 || maxParticles > 65536 || (dataFlags & ~kKnown)) return nullptr;
    RpAtomic* a = RpAtomicCreate();
    if (!a) return nullptr;
    auto t = std::make_unique<Tank>();
    t->max = maxParticles;
    t->format = dataFlags;
    for (int i = 0; i < 5; ++i)
        if (dataFlags & kFields[i]) {
            // Fields are packed in kFields order: colour and size alone get offsets 0 and 4 and a
            // stride of 12.
            t->offset[i] = t->stride;
            t->stride += kFieldBytes[i];
        }
    // Zeroed, so a particle activated before its size or matrix is written is a quad without area.
    t->data.assign(size_t(t->stride) * size_t(maxParticles), 0);
    t->material = RpMaterialCreate();
    RpAtomicSetRenderCallBack(a, renderTank);
    tanks()[a] = std::move(t);
    return a;
}

void rpPTankAtomicForget(RpAtomic* atomic) {
    auto it = tanks().find(atomic);
    if (it == tanks().end()) return;
    // The tank's texture is lent by its user, never owned.
    if (it->second->material) {
        it->second->material->texture = nullptr;
        RpMaterialDestroy(it->second->material);
    }
    // Frees the particle data too, so pointers from an earlier lock end here.
    tanks().erase(it);
}

RwBool RpPTankAtomicIsTank(const RpAtomic* atomic) { return tankOf(atomic) != nullptr; }
RwInt32 RpPTankAtomicGetMaximumParticlesCount(const RpAtomic* a) { return tankOf(a) ? tankOf(a)->max : 0; }
RwUInt32 RpPTankAtomicGetDataFormat(const RpAtomic* a) { return tankOf(a) ? tankOf(a)->format : 0; }

RwBool RpPTankAtomicLock(RpAtomic* atomic, RpPTankLockStruct* dst, RwUInt32 field, RwUInt32) {
    Tank* t = tankOf(atomic);
    const int f = fieldIndex(field);
    if (!t || !dst || f < 0 || t->offset[f] < 0) return 0;
    t->locked = true;
    // Points at particle 0's field. The data is not resized after creation, so the pointer holds
    // until the tank is forgotten. Locks are not counted: one unlock ends them all, and drawing
    // does not look at the flag.
    dst->data = t->data.data() + t->offset[f];
    dst->stride = t->stride;
    return 1;
}

RpAtomic* RpPTankAtomicUnlock(RpAtomic* atomic) {
    if (Tank* t = tankOf(atomic)) t->locked = false;
    return atomic;
}

RwBool RpPTankAtomicIsLocked(const RpAtomic* a) { return tankOf(a) && tankOf(a)->locked; }

void RpPTankAtomicSetActiveParticlesCount(RpAtomic* atomic, RwInt32 count) {
    // With room for 100, a count of 150 becomes 100 and -3 becomes 0.
    if (Tank* t = tankOf(atomic)) t->active = count < 0 ? 0 : (count > t->max ? t->max : count);
}

RwInt32 RpPTankAtomicGetActiveParticlesCount(const RpAtomic* a) { return tankOf(a) ? tankOf(a)->active : 0; }

void RpPTankAtomicSetBlendModes(RpAtomic* atomic, RwUInt32 src, RwUInt32 dst) {
    if (Tank* t = tankOf(atomic)) t->src = src, t->dst = dst;
}

void RpPTankAtomicGetBlendModes(const RpAtomic* atomic, RwUInt32* src, RwUInt32* dst) {
    const Tank* t = tankOf(atomic);
    if (src) *src = t ? t->src : 0;
    if (dst) *dst = t ? t->dst : 0;
}

void RpPTankAtomicSetVertexAlpha(RpAtomic* atomic, RwBool on) {
    if (Tank* t = tankOf(atomic)) t->vertexAlpha = on != 0;
}

RpMaterial* RpPTankAtomicGetMaterial(RpAtomic* atomic) { return tankOf(atomic) ? tankOf(atomic)->material : nullptr; }

void RpPTankAtomicSetConstantColor(RpAtomic* atomic, const RwRGBA* color) {
    if (Tank* t = tankOf(atomic); t && color) t->color = *color;
}

void RpPTankAtomicSetConstantSize(RpAtomic* atomic, const RwV2d* size) {
    if (Tank* t = tankOf(atomic); t && size) t->size = *size;
}

void RpPTankAtomicSetConstantVtx2TexCoords(RpAtomic* atomic, const RwTexCoords* corners) {
    // Reads two elements: the u0v0 corner, then the u1v1 corner.
    if (Tank* t = tankOf(atomic); t && corners) t->uv[0] = corners[0], t->uv[1] = corners[1];
}

RwUInt32 RpPTankDrawCount() { return sDrawn; }
