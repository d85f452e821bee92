// The villagers' own effects and drawing: the swimsuit character's leaking
// helmet, the balloon kid's platform shadow and platform animations, and the
// bubble friend's two translucent passes.
#include <algorithm>
#include <cmath>

#include "engine/entity/xEnt.h"
#include "engine/fx/xFX.h"
#include "engine/fx/xFXMatFX.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/particles/xParEmitter.h"
#include "engine/util/xString.h"
#include "game/enemies/zNPCTypeVillager.h"
#include "game/entity/zEnt.h"
#include "game/fx/zParCmd.h"
#include "game/npc/zNPCShadow.h"
#include "game/npc/zNPCSupport.h"
#include "platform/model/iModel.h"
#include "sdk/rw/rp_clump.h"
#include "sdk/rw/rw_renderstate.h"

// Draws the extras that some villagers add to their ordinary model. The helmet leak fills one
// shared settings block with a position and velocity each time it emits, so FOLK_InitEffects has
// to find the emitter first. The balloon kid draws itself, then projects a shadow below its
// platform from a cache it holds only while the camera is near. The bubble friend goes through
// Init, which clears the shared textures, then Setup, which finds them and hooks the model's
// render callback; Render afterwards only requests the extra pass, and RenderExtra does the
// drawing.
xParEmitter* g_pemit_aqualeak = nullptr;
xParEmitterCustomSettings g_parf_aqualeak{};

zNPCPlorrin* zNPCPlorrin::CruiseBubbleDoesPlorrinToo = nullptr;
float zNPCPlorrin::alf_currPlor = 1.0f;
uint32_t zNPCPlorrin::txtr_fresnel_id = 0;
uint32_t zNPCPlorrin::txtr_envmap_id = 0;
RwTexture* zNPCPlorrin::txtr_fresnel = nullptr;
RwTexture* zNPCPlorrin::txtr_envmap = nullptr;
RwRaster* zNPCPlorrin::rast_fresnel = nullptr;
RwRaster* zNPCPlorrin::rast_envmap = nullptr;

namespace {
constexpr uint32_t kEvAnimPlay = 195;
constexpr float kShadowFar2 = 900.0f;  // 30 squared
constexpr int32_t kLeakBone = 17;
int32_t sShadowDecide = 0;  // shared by every balloon kid
// The callback that Setup displaced, shared by every bubble friend; while it is null, drawPass
// falls back to the default atomic render.
RpAtomicCallBackRender sPlorPrevRender = nullptr;

// Entry i of the model's matrix array: 0 the model's world frame, the bones
// relative to it.
const xVec3& modelBonePos(const xModelInstance* m, int32_t i) { return m->mat[i].pos; }
const xMat4x3& modelBoneMat(const xModelInstance* m, int32_t i) { return m->mat[i]; }
}  // namespace

void FOLK_InitEffects() {
    g_pemit_aqualeak = zParEmitterFind("PAREMIT_FOLK_KESSRAB_LEAK");
    g_parf_aqualeak.custom_flags = 0x300;
    g_parf_aqualeak.pos = {0.0f, 0.0f, 0.0f};
    g_parf_aqualeak.vel = {0.0f, 0.0f, 0.0f};
}

void FOLK_KillEffects() {}

// The helmet leak.

void zNPCKessraBikini::VFXLeakyFaucet(float dt) {
    const float p = NPCC_TmrCycle(&tmr_leak, dt, 0.3f);
    // Entry 0 of the matrix array is the world frame, so bone 17 sits at index 17 and a boneCount
    // of exactly 17 is enough. The timer above advances even when nothing is emitted.
    if (!g_pemit_aqualeak || !model || !model->mat || model->boneCount < kLeakBone) return;
    const xMat4x3& root = modelBoneMat(model, 0);
    const xVec3 b = modelBonePos(model, kLeakBone);
    const xVec3 local{b.x + 0.05f, b.y, b.z};
    const float k = config ? config->modelScale.x : 1.0f;
    const xVec3 rotated = root.right * local.x + root.up * local.y + root.at * local.z;
    // The bone offset is relative to the root and unscaled, so it is rotated and scaled before the
    // root's world position is added; the 0.05 nudge scales with it.
    const xVec3 leak = rotated * k + modelBonePos(model, 0);
    xVec3 v{};
    XZVecToPos(&v, &leak, nullptr);
    const float L = std::sqrt(v.x * v.x + v.z * v.z);
    // Guards the division by L below.
    if (L == 0.0f) return;
    // Turns the direction round, lifts it by 0.25 and normalises it again, so that the speed set
    // below depends only on the sine and L.
    v = v * (-1.0f / L);
    v.y += 0.25f;
    v = v * (1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
    g_parf_aqualeak.vel = v * (std::sin(0.785398f * p) * L);
    g_parf_aqualeak.pos = leak;
    xParEmitterEmitCustom(g_pemit_aqualeak, dt, &g_parf_aqualeak);
}

// The balloon kid.

void zNPCBalloonBoy::Render() {
    xNPCBasic::Render();
    PlatShadRend();
}

void zNPCBalloonBoy::PlatAnimSet(en_BBOY_PLATANIM n) {
    if (!platform) return;
    // The event counts animations from 1: BBOY_PLATANIM_MOVE (0) is sent as 1 and
    // BBOY_PLATANIM_HIT (1) as 2.
    const float params[4] = {float(n + 1), 0.0f, 0.0f, 0.0f};
    zEntAnimEvent(static_cast<zEnt*>(platform), kEvAnimPlay, params);
}

void zNPCBalloonBoy::PlatAnimSync() { (void)AnimCurState(); }

void zNPCBalloonBoy::PlatShadRend() {
    if (!rast_shadBalloon) return;
    if (!platform) {
        if (shadCache) NPCC_ShadowCacheRelease(shadCache);
        shadCache = nullptr;
        return;
    }
    const float d2 = NPCC_ds2_toCam(Pos(), nullptr);
    int32_t rebuild = 0;
    // Starting from 0, the first call decides and resets the count to 8, then every ninth call
    // decides again, counted over all balloon kids together. Between decisions a kid keeps the
    // cache it has, or goes without.
    if (--sShadowDecide < 0) {
        sShadowDecide = 8;
        if (d2 < kShadowFar2) {
            if (!shadCache) shadCache = NPCC_ShadowCacheReserve();
        } else if (shadCache) {
            NPCC_ShadowCacheRelease(shadCache);
            shadCache = nullptr;
        }
        rebuild = 1;
    }
    if (!shadCache || !platform->model || !platform->model->mat) return;
    const float t = std::clamp(d2 / kShadowFar2, 0.0f, 1.0f);
    // Full strength up to a squared distance of 270, then fading: 450 gives 1.3 - 0.5 = 0.8, and
    // 900 or more gives 0.3.
    const float strength = std::clamp(1.3f - t, 0.0f, 1.0f);
    const xMat4x3& pm = *platform->model->mat;
    xMat4x3 frame{};
    // Projects straight down, with the platform's own axes as up and right so the shadow turns
    // with it.
    frame.at = {0.0f, -1.0f, 0.0f};
    frame.up = pm.at;
    frame.right = pm.right;
    frame.pos = *xEntGetCenter(platform);
    NPCC_RenderProjTexture(rast_shadBalloon, strength, &frame, 0.97f, 10.0f, shadCache, rebuild, platform);
}

// The bubble friend.

namespace {
RpAtomic* drawPass(RpAtomic* atomic, uint32_t textureId, bool matFXOff) {
    if (matFXOff) atomic->matFXEnabled = 0;
    // Adding 0.5 rounds to nearest: an alf_currPlor of 1.0 gives 128 and 0.5 gives 64, so even the
    // full value is about half opaque.
    iModelSetMaterialAlpha(atomic, uint8_t(127.5f * zNPCPlorrin::alf_currPlor + 0.5f));
    gFXSurfaceFlags = 16;
    xFXAtomicEnvMapSetup(atomic, textureId, zNPCPlorrin::alf_currPlor);
    gFXSurfaceFlags = 0;
    RpAtomicCallBackRender draw = sPlorPrevRender ? sPlorPrevRender : AtomicDefaultRenderCallBack;
    draw(atomic);
    return atomic;
}
}  // namespace

// Draws the atomic once for each raster that was found; with neither, it draws nothing.
RpAtomic* NPC_Plor_RenderCB(RpAtomic* atomic) {
    if (!atomic) return atomic;
    if (zNPCPlorrin::rast_fresnel) drawPass(atomic, zNPCPlorrin::txtr_fresnel_id, false);
    if (zNPCPlorrin::rast_envmap) drawPass(atomic, zNPCPlorrin::txtr_envmap_id, true);
    return atomic;
}

void zNPCPlorrin_AlphaUpdate(float) { zNPCPlorrin::alf_currPlor = 0.5f; }

void zNPCPlorrin::Init(xEntAsset* asset) {
    zNPCFish::Init(asset);
    CruiseBubbleDoesPlorrinToo = this;
    txtr_fresnel_id = txtr_envmap_id = 0;
    txtr_fresnel = txtr_envmap = nullptr;
    rast_fresnel = rast_envmap = nullptr;
    alf_currPlor = 1.0f;
}

void zNPCPlorrin::Setup() {
    zNPCCommon::Setup();
    // The textures are static, so the first bubble friend to find either one spares the rest the
    // lookup.
    if (!rast_fresnel && !rast_envmap) {
        txtr_fresnel_id = xStrHash("gloss_edge");
        txtr_envmap_id = xStrHash("rainbowfilm_smooth32");
        txtr_fresnel = NPCC_FindRWTexture(txtr_fresnel_id);
        txtr_envmap = NPCC_FindRWTexture(txtr_envmap_id);
        rast_fresnel = txtr_fresnel ? NPCC_FindRWRaster(txtr_fresnel) : nullptr;
        rast_envmap = txtr_envmap ? NPCC_FindRWRaster(txtr_envmap) : nullptr;
    }
    if (model) {
        model->pipeFlags = (model->pipeFlags & ~0x30u) | 0x10u;
        if (model->data) {
            // Skips saving when the hook is already in place; otherwise sPlorPrevRender would
            // point at NPC_Plor_RenderCB and drawPass would call itself without end.
            if (model->data->renderCallBack != NPC_Plor_RenderCB) sPlorPrevRender = model->data->renderCallBack;
            model->data->renderCallBack = NPC_Plor_RenderCB;
        }
    }
}

void zNPCPlorrin::Reset() {
    zNPCFish::Reset();
    flags |= 0x40;
}

void zNPCPlorrin::Render() { renderRequests |= NPC_RENDER_EXTRA; }

void zNPCPlorrin::RenderExtra() {
    if (!xEntIsVisible(this) || !model || (model->flags & kModelHidden)) return;
    void* previous = nullptr;
    RwRenderStateGet(rwRENDERSTATECULLMODE, &previous);
    // Back faces go first and front faces second, so the near side of the translucent body blends
    // over the far side. The caller's cull mode is put back at the end.
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(intptr_t(rwCULLMODECULLFRONT)));
    xModelRender(model);
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(intptr_t(rwCULLMODECULLBACK)));
    xModelRender(model);
    RwRenderStateSet(rwRENDERSTATECULLMODE, previous);
}
