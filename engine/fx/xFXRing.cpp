/*
 * Keeps a fixed table of ring slots and draws each live one as a band between an inner and an
 * outer circle. Creating a ring copies a preset into the first free slot, updating ages the live
 * slots and frees those past their lifetime, and drawing works out size, tilt and colour from the
 * age. Triangles gather in the immediate-mode vertex buffer, whose fill position is always back at
 * 0 when DrawRing has drawn a ring.
 */
#include "engine/fx/xFXRing.h"

#include <cmath>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/fx/xFXIm.h"
#include "engine/util/xString.h"
#include "sdk/rw/rw_raster.h"
#include "sdk/rw/rw_renderstate.h"

namespace {
xFXRing ringlist[kFXRingSlots];
RwTexture* g_txtr_drawRing = nullptr;
int Im3DBufferPos = 0;

void flushRing() {
    xFXImFlush(xFXImVerts(), Im3DBufferPos, rwPRIMTYPETRILIST);
    Im3DBufferPos = 0;
}

// Fades in a straight line: 200 at t = 0.25 gives 150. A t above 1 would go negative, which a byte
// cannot hold, so it stops at 0.
uint8_t fade(uint8_t c, float t) {
    const float v = c - t * c;
    return v > 0 ? static_cast<uint8_t>(v) : 0;
}
}  // namespace

xFXRing* xFXRingList() { return ringlist; }
RwTexture* xFXRingTexture() { return g_txtr_drawRing; }

xFXRing* xFXRingCreate(const xVec3* pos, const xFXRing* preset) {
    if (!pos || !preset) return nullptr;
    for (xFXRing& r : ringlist) {
        if (r.time > 0.0f) continue;
        r = *preset;
        // An age of 0 means a free slot, so a new ring starts just above it.
        r.time = 0.001f;
        r.pos = *pos;
        // DrawRing multiplies the stored delta by age over lifetime: a preset delta of 6 with a
        // lifetime of 2 is stored as 3 and has added 3 by the end. The lifetime must not be 0.
        r.ring_radius_delta /= r.lifetime;
        r.ring_height_delta /= r.lifetime;
        r.ring_tilt_delta /= r.lifetime;
        return &r;
    }
    return nullptr;
}

void xFXRingUpdate(float dt) {
    // Steps this small are dropped, not carried over to the next call.
    if (std::fabs(dt) < 0.001f) return;
    for (xFXRing& r : ringlist) {
        if (r.time <= 0.0f) continue;
        const float life = dt > r.lifetime ? dt : r.lifetime;
        r.time += dt;
        if (r.time / life > 1.0f) {
            r.time = 0.0f;
            // The flag is the caller's and must stay valid until the ring ends; it is written once
            // and then forgotten.
            if (r.done_flag) {
                *r.done_flag = 0;
                r.done_flag = nullptr;
            }
        }
    }
}

void DrawRingSetup() { g_txtr_drawRing = static_cast<RwTexture*>(xSTFindAsset(xStrHash("rainbowfilm_smooth32"), nullptr)); }
void DrawRingSceneExit() { g_txtr_drawRing = nullptr; }

void DrawRing(xFXRing* ring) {
    if (!ring || ring->time <= 0.0f || ring->ring_segs == 0) return;
    const float t = ring->time / ring->lifetime;
    const float r = ring->ring_radius + t * ring->ring_radius_delta;
    const float a = ring->ring_tilt + t * ring->ring_tilt_delta;
    const float h = ring->ring_height + t * ring->ring_height_delta;
    // The tilt is in radians from flat: with r = 2 and h = 1, tilt 0 puts the outer edge at radius
    // 3, and a quarter turn makes an upright wall 1 high.
    const float r2 = r + h * std::cos(a);
    const float y2 = h * std::sin(a);
    const uint8_t cr = fade(ring->ring_color[0], t), cg = fade(ring->ring_color[1], t),
                  cb = fade(ring->ring_color[2], t);
    // Alpha is faded twice, so it falls faster than the colours: 200 at t = 0.5 gives 50, not 100.
    const float av = ring->ring_color[3] - t * ring->ring_color[3];
    const uint8_t ca = av > 0 ? static_cast<uint8_t>(av * (1.0f - t)) : 0;

    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(rwBLENDONE));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, reinterpret_cast<void*>(1));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, g_txtr_drawRing ? RwTextureGetRaster(g_txtr_drawRing) : nullptr);
    RwInt32 cull = rwCULLMODECULLNONE;
    RwRenderStateGet(rwRENDERSTATECULLMODE, &cull);
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(rwCULLMODECULLNONE));

    const xVec3& p = ring->pos;
    xVec3 prevIn{p.x, p.y, p.z + r};
    xVec3 prevOut{p.x, p.y + y2, p.z + r2};
    const float k = float(ring->u_repeat) / ring->ring_segs;
    RwIm3DVertex* v = xFXImVerts();
    for (int i = 1; i <= ring->ring_segs; ++i) {
        // The last segment ends at angle 0, not a full turn, so it meets the starting points
        // exactly and leaves no crack.
        const float th = i == ring->ring_segs ? 0.0f : 6.2831855f * i / ring->ring_segs;
        const float s = std::sin(th), c = std::cos(th);
        const xVec3 in{p.x + r * s, p.y, p.z + r * c};
        const xVec3 out{p.x + r2 * s, p.y + y2, p.z + r2 * c};
        const float u0 = i * k, u1 = (i + 1) * k;
        // A segment needs six vertices, so flushing above 474 keeps the count within 480.
        if (Im3DBufferPos > 474) flushRing();
        RwIm3DVertex* q = v + Im3DBufferPos;
        xFXImSet(q[0], prevIn, cr, cg, cb, ca, u0, 0.0f);
        xFXImSet(q[1], prevOut, cr, cg, cb, ca, u0, 0.999f);
        xFXImSet(q[2], in, cr, cg, cb, ca, u1, 0.0f);
        xFXImSet(q[3], prevOut, cr, cg, cb, ca, u0, 0.999f);
        xFXImSet(q[4], in, cr, cg, cb, ca, u1, 0.0f);
        xFXImSet(q[5], out, cr, cg, cb, ca, u1, 0.999f);
        Im3DBufferPos += 6;
        prevIn = in;
        prevOut = out;
    }
    flushRing();
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(rwBLENDINVSRCALPHA));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(static_cast<intptr_t>(cull)));
}

void xFXRingRender() {
    for (xFXRing& r : ringlist)
        if (r.time > 0.0f) DrawRing(&r);
}
