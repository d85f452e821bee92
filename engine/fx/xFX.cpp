#include "engine/fx/xFX.h"

#include <cmath>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/fx/xFXRibbon.h"
#include "engine/fx/xFXRing.h"
#include "engine/util/xString.h"
#include "sdk/rw/rw.h"

float xFXanimUVRotMat0[2] = {1.0f, 0.0f};
float xFXanimUVRotMat1[2] = {0.0f, 1.0f};
float xFXanimUVTrans[2] = {0.0f, 0.0f};
float xFXanimUVScale[2] = {1.0f, 1.0f};
float xFXanimUV2PRotMat0[2] = {1.0f, 0.0f};
float xFXanimUV2PRotMat1[2] = {0.0f, 1.0f};
float xFXanimUV2PTrans[2] = {0.0f, 0.0f};
float xFXanimUV2PScale[2] = {1.0f, 1.0f};
RwTexture* xFXanimUV2PTexture;

xFXStreak sStreakList[kFXStreakMax];

namespace {

void SetRotation(float angle, float* row0, float* row1) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    row0[0] = c;
    row0[1] = -s;
    row1[0] = s;
    row1[1] = c;
}

void CopyXY(const xVec3* v, float* out) {
    if (!v) return;
    out[0] = v->x;
    out[1] = v->y;
}

// Two shine records that never become active.
struct xFXShine {
    uint32_t state;
    uint8_t rest[60];
};
xFXShine sShineList[2];

}  // namespace

void xFXStartup() {}
void xFXScenePrepare() {}
void xFXSceneInit() {}
void xFXSceneReset() {}

void xFXSceneSetup() {
    DrawRingSetup();
    xFXAuraSetup();
}

void xFXSceneFinish() {
    DrawRingSceneExit();
    gAuraTex = nullptr;
}

void xFXUpdate(float dt) {
    xFXRingUpdate(dt);
    xFXRibbonUpdate(dt);
    xFXAuraUpdate(dt);
}

void xFXanimUVSetAngle(float angle) { SetRotation(angle, xFXanimUVRotMat0, xFXanimUVRotMat1); }
void xFXanimUVSetTranslation(const xVec3* v) { CopyXY(v, xFXanimUVTrans); }
void xFXanimUVSetScale(const xVec3* v) { CopyXY(v, xFXanimUVScale); }
void xFXanimUV2PSetAngle(float angle) { SetRotation(angle, xFXanimUV2PRotMat0, xFXanimUV2PRotMat1); }
void xFXanimUV2PSetTranslation(const xVec3* v) { CopyXY(v, xFXanimUV2PTrans); }
void xFXanimUV2PSetScale(const xVec3* v) { CopyXY(v, xFXanimUV2PScale); }
void xFXanimUV2PSetTexture(RwTexture* texture) { xFXanimUV2PTexture = texture; }

// Streaks.

void xFXStreakInit() { std::memset(sStreakList, 0, sizeof(sStreakList)); }

uint32_t xFXStreakStart(float interval, float fadeRate, float startLife, uint32_t textureID, const iColor_tag* c1,
                        const iColor_tag* c2, int32_t taper) {
    for (uint32_t i = 0; i < kFXStreakMax; ++i) {
        xFXStreak& s = sStreakList[i];
        if (s.flags) continue;
        std::memset(&s, 0, sizeof(s));
        s.flags = 1 | (taper ? 4u : 0u);
        s.frequency = interval;
        s.fade = fadeRate;
        s.startLife = startLife;
        const iColor_tag white{255, 255, 255, 255};
        s.color_a = c1 ? *c1 : white;
        s.color_b = c2 ? *c2 : white;
        const uint32_t id = textureID ? textureID : xStrHash("fx_streak1");
        s.texture = static_cast<RwTexture*>(xSTFindAsset(id, nullptr));
        s.raster = s.texture ? RwTextureGetRaster(s.texture) : nullptr;
        return i;
    }
    return kFXStreakMax;
}

void xFXStreakUpdate(uint32_t handle, const xVec3* a, const xVec3* b) {
    if (handle >= kFXStreakMax || !a || !b) return;
    xFXStreak& s = sStreakList[handle];
    if (!s.flags) return;
    if (s.elapsed > s.frequency) {
        s.elapsed -= s.frequency;
        s.head = (s.head + 1) % kFXStreakSegs;
    }
    xFXStreakElem& e = s.elem[s.head];
    e.a = *a;
    e.b = *b;
    e.alive = 1;
    e.life = s.startLife;
}

void xFXStreakStop(uint32_t handle) {
    if (handle >= kFXStreakMax) return;
    xFXStreak& s = sStreakList[handle];
    if (s.flags & 1) s.flags = (s.flags & ~1u) | 2u;
}

void xFXStreakUpdate(float dt) {
    for (xFXStreak& s : sStreakList) {
        if (!s.flags) continue;
        s.elapsed += dt;
        s.lifetime += dt;
        bool any = false;
        for (xFXStreakElem& e : s.elem) {
            if (s.flags & 4) {
                const float k = 0.5f * s.fade * dt;
                const xVec3 d = e.a - e.b;
                e.a -= d * k;
                e.b += d * k;
            }
            e.life -= s.fade * dt;
            if (e.life < 0.01f) {
                e.life = 0.0f;
                e.alive = 0;
            }
            any = any || e.alive;
        }
        if ((s.flags & 2) && !any) s.flags = 0;
    }
}

void xFXStreakRender() {
    for (xFXStreak& s : sStreakList) {
        if (!s.flags) continue;
        RwRenderStateSet(rwRENDERSTATETEXTURERASTER, s.raster);
        uint32_t k = s.head;
        for (int q = 0; q < kFXStreakSegs - 1; ++q) {
            const uint32_t p = k == 0 ? kFXStreakSegs - 1 : k - 1;
            const xFXStreakElem& cur = s.elem[k];
            const xFXStreakElem& prev = s.elem[p];
            if (!cur.alive || !prev.alive) break;
            RwIm3DVertex v[4];
            const uint8_t a0 = uint8_t(255.0f * cur.life), a1 = uint8_t(255.0f * prev.life);
            auto set = [](RwIm3DVertex& o, const xVec3& pos, const iColor_tag& c, uint8_t a, float u, float t) {
                RwIm3DVertexSetPos(&o, pos.x, pos.y, pos.z);
                RwIm3DVertexSetNormal(&o, 0, 1, 0);
                RwIm3DVertexSetRGBA(&o, c.r, c.g, c.b, a);
                RwIm3DVertexSetU(&o, u);
                RwIm3DVertexSetV(&o, t);
            };
            set(v[0], cur.a, s.color_a, a0, 0, 0);
            set(v[1], cur.b, s.color_b, a0, 0, 1);
            set(v[2], prev.a, s.color_a, a1, 1, 0);
            set(v[3], prev.b, s.color_b, a1, 1, 1);
            if (RwIm3DTransform(v, 4, nullptr, rwIM3D_VERTEXUV | rwIM3D_VERTEXRGBA | rwIM3D_VERTEXXYZ)) {
                RwIm3DRenderPrimitive(rwPRIMTYPETRISTRIP);
                RwIm3DEnd();
            }
            k = p;
        }
    }
}

// Shines.

void xFXShineInit() { std::memset(sShineList, 0, sizeof(sShineList)); }
uint32_t xFXShineStart(const xVec3*, float, float, float, float, uint32_t, const iColor_tag*, const iColor_tag*, float,
                       int32_t) {
    return 2;
}
void xFXShineUpdate(float) {
    for (xFXShine& s : sShineList)
        if (s.state) s.state = 0;
}
void xFXShineRender() {}
int32_t xFXShineActive(int index) { return index >= 0 && index < 2 && sShineList[index].state != 0; }
