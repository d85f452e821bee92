/*
 * Runs a small table of additive particle tanks, each pairing an update callback with a RenderWare
 * particle atomic and a live count. Spawn calls append at the end of a tank, and the updates of
 * atomic tanks fill a hole with the last particle, so the live ones stay packed in slots 0 to num
 * - 1. Bubbles keep velocity and life in side arrays that must move with their slots. Snow has no
 * atomic: it lives in an array of its own and is written to a pool on an update. zParPTankInit
 * must run before zParPTankSceneEnter, because it empties the table.
 */
#include "game/fx/zParPTank.h"

#include <cmath>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/fx/xPTankPool.h"
#include "engine/game_services.h"
#include "engine/math/xMath3.h"
#include "engine/model/xModel.h"
#include "engine/particles/xParEmitter.h"
#include "engine/util/xString.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "sdk/rw/rw.h"

namespace {

constexpr uint32_t kTanks = 7;
zParPTank sPTank[kTanks];
uint32_t sNumPTanks = 0;
zParPTank* sSparklePTank = nullptr;
zParPTank* sMenuBubblePTank = nullptr;
zParPTank* sBubblePTank = nullptr;
zParPTank* sSteamPTank = nullptr;
zParPTank* sSnowPTank = nullptr;
int32_t sEnabled = 1;

struct BubbleData {
    xVec3 vel;
    float life;
};
BubbleData sBubbleData[kBubbleMax];
BubbleData sMenuBubbleData[kMenuBubbleMax];

struct snow_particle_data {
    xVec3 loc;
    float size;
    xVec3 vel;
    float life;
    float u;
};
snow_particle_data snow_particles[kSnowMax];
ptank_pool__pos_color_size_uv2 sSnowPool;

// Time not yet spent on strip steps; stripUpdate leaves less than 0.04 here.
float sSparkleClock = 0.0f;
float sSteamClock = 0.0f;

// Hands out the next table entry, empty and without an atomic, or null once all seven are taken.
// The caller attaches the atomic; an entry left without one is passed over by zParPTankRender.
zParPTank* zParPTankAdd(uint32_t flags, zParPTankUpdateCallback fn, uint32_t max) {
    if (sNumPTanks >= kTanks) return nullptr;
    zParPTank* t = &sPTank[sNumPTanks++];
    *t = zParPTank{flags, fn, nullptr, 0, max};
    return t;
}

RwTexture* textureNamed(const char* name) { return static_cast<RwTexture*>(xSTFindAsset(xStrHash(name), nullptr)); }

RpAtomic* createTank(uint32_t max, uint32_t format, const char* texName) {
    RwTexture* tex = textureNamed(texName);
    if (!tex) return nullptr;
    // The structure flag interleaves the streams in one record per particle, which is why Streams
    // can use a single stride for them.
    RpAtomic* a = RpPTankAtomicCreate(static_cast<RwInt32>(max), format | rpPTANKDFLAGSTRUCTURE, 0);
    if (!a) return nullptr;
    if (RwFrame* f = RwFrameCreate()) RpAtomicSetFrame(a, f);
    // Only the low byte, the filter mode, is replaced; the addressing bits above it stay. The
    // change is made in the texture asset itself, so it reaches other users of that texture.
    tex->filterAddressing = (tex->filterAddressing & ~0xFFu) | rwFILTERLINEAR;
    if (RpMaterial* m = RpPTankAtomicGetMaterial(a)) m->texture = tex;
    RpPTankAtomicSetBlendModes(a, rwBLENDSRCALPHA, rwBLENDONE);
    RpPTankAtomicSetVertexAlpha(a, 1);
    return a;
}

template <typename T>
T* field(RpAtomic* a, uint32_t which, int32_t* stride) {
    RpPTankLockStruct l = {nullptr, 0};
    // A failed lock leaves the stride as it was, so a stream the tank lacks does not spoil the
    // stride found by an earlier one.
    if (!a || !RpPTankAtomicLock(a, &l, which, rpPTANKLOCKWRITE)) return nullptr;
    *stride = l.stride;
    return reinterpret_cast<T*>(l.data);
}

template <typename T>
T& slot(T* base, int32_t stride, uint32_t i) {
    // The stride counts bytes, not elements: slot 3 with a stride of 40 starts 120 bytes in.
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(base) + size_t(stride) * i);
}

// Streams of a tank, any of which may be absent.
struct Streams {
    int32_t stride = 0;
    xVec3* pos = nullptr;
    uint8_t* color = nullptr;
    xVec2* size = nullptr;
    xVec2* uv = nullptr;
    explicit Streams(RpAtomic* a) {
        int32_t s = 0;
        pos = field<xVec3>(a, rpPTANKDFLAGPOSITION, &s);
        color = field<uint8_t>(a, rpPTANKDFLAGCOLOR, &s);
        size = field<xVec2>(a, rpPTANKDFLAGSIZE, &s);
        uv = field<xVec2>(a, rpPTANKDFLAGVTX2TEXCOORDS, &s);
        stride = s;
    }
    void copy(uint32_t to, uint32_t from) {
        if (pos) slot(pos, stride, to) = slot(pos, stride, from);
        if (color) std::memcpy(&slot(color, stride, to), &slot(color, stride, from), 4);
        if (size) slot(size, stride, to) = slot(size, stride, from);
        if (uv) {
            (&slot(uv, stride, to))[0] = (&slot(uv, stride, from))[0];
            (&slot(uv, stride, to))[1] = (&slot(uv, stride, from))[1];
        }
    }
};

void finish(zParPTank* t) {
    RpPTankAtomicUnlock(t->ptank);
    RpPTankAtomicSetActiveParticlesCount(t->ptank, static_cast<RwInt32>(t->num));
}

// The reference of the distance test: the camera in play, else the first position.
xVec3 referenceOf(const xVec3* pos) {
    if (zGameStateGet() == 1 && globals.camera.lo_cam) return globals.camera.mat.pos;
    // The first position is then at distance 0 and passes the test, and the others are measured
    // from it.
    return pos[0];
}

// A strip of 8 cells of 0.125 along u, one a step: a puff or sparkle whose
// first u reaches 1 is done.
void stripUpdate(zParPTank* t, float dt, float& clock, bool removeAtEnd) {
    if (!t->ptank || !t->num) return;
    clock += dt;
    if (clock < 0.04f) return;
    Streams s(t->ptank);
    // Runs whole steps and keeps the rest: a clock of 0.1 gives two steps and leaves 0.02. A
    // particle that starts at u 0 reaches 1 on its eighth step, after about 0.32 seconds.
    while (clock >= 0.04f) {
        for (uint32_t i = 0; i < t->num;) {
            xVec2* uv = &slot(s.uv, s.stride, i);
            uv[0].x += 0.125f;
            uv[1].x += 0.125f;
            if (removeAtEnd && uv[0].x >= 1.0f) {
                // The last particle takes this slot, and i stays put so that the moved one gets
                // its step too.
                s.copy(i, --t->num);
                continue;
            }
            ++i;
        }
        clock -= 0.04f;
    }
    finish(t);
}

void sparkleUpdate(zParPTank* t, float dt) { stripUpdate(t, dt, sSparkleClock, true); }

void steamUpdate(zParPTank* t, float dt) {
    if (!t->ptank) return;
    const RwV2d size = {0.4f, 0.4f};
    RpPTankAtomicSetConstantSize(t->ptank, &size);
    stripUpdate(t, dt, sSteamClock, true);
}

void bubbleUpdateWith(zParPTank* t, BubbleData* data, float dt) {
    if (!t->ptank || !t->num) return;
    Streams s(t->ptank);
    // Drag of 0.95 per 0.02 seconds, written as a power so that it follows the length of the step:
    // dt 0.04 gives 0.9025.
    const float f = std::pow(0.95f, 50.0f * dt);
    for (uint32_t i = 0; i < t->num;) {
        BubbleData& d = data[i];
        d.life -= dt;
        // Besides running out, a bubble may burst early: while its life is between 0.5 and 1.2, an
        // update draws once and pops it above 0.96.
        const bool pop = d.life < 0.0f || (d.life > 0.5f && d.life < 1.2f && xurand() > 0.96f);
        if (pop) {
            // The count drops first so that t->num names the last live slot; the tank and the side
            // array then make the same move, or the bubble would get another one's velocity and
            // life.
            --t->num;
            s.copy(i, t->num);
            data[i] = data[t->num];
            continue;
        }
        slot(s.pos, s.stride, i) += d.vel * dt;
        d.vel.x *= f;
        d.vel.z *= f;
        // Lift against drag settles at a steady rise: with dt 0.02, v = (v + 0.06) * 0.95 tends to
        // 1.14.
        d.vel.y = (d.vel.y + 3.0f * dt) * f;
        xVec2* uv = &slot(s.uv, s.stride, i);
        // A cell lasts 1.75 / 8 = 0.21875 seconds; life 1.0 gives k = 4 and u from 0.5 to 0.625.
        // Below 0.21875, k would be 0 and u would start at 1, past the strip, so the last cell at
        // 0.875 is held.
        if (d.life > 0.21875f) {
            const int k = static_cast<int>(8.0f * d.life / 1.75f);
            uv[0].x = 1.0f - 0.125f * k;
            uv[1].x = uv[0].x + 0.125f;
        }
        const float l = d.life > 0.0f ? d.life : 0.0f;
        // Fades in over the first 0.175 seconds and out over the last 0.7; life 0.35 gives about
        // 127.
        int alpha = 255;
        if (l > 1.575f)
            alpha = static_cast<int>(255.0f * (1.75f - l) / 0.175f);
        else if (l < 0.7f)
            alpha = static_cast<int>(255.0f * l / 0.7f);
        (&slot(s.color, s.stride, i))[3] = static_cast<uint8_t>(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha));
        ++i;
    }
    finish(t);
}

void bubbleUpdate(zParPTank* t, float dt) { bubbleUpdateWith(t, sBubbleData, dt); }
void menuBubbleUpdate(zParPTank* t, float dt) { bubbleUpdateWith(t, sMenuBubbleData, dt); }

void snowUpdate(zParPTank* t, float dt) {
    if (!t->num) return;
    const float L = snow_life;
    sSnowPool.reset();
    // Survivors slide down to close the gaps. kept never passes i, so no unread entry is
    // overwritten.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < t->num; ++i) {
        snow_particle_data d = snow_particles[i];
        d.life -= dt;
        if (d.life <= 0.0f) continue;
        d.loc += d.vel * dt;
        sSnowPool.next();
        // With the pool used up, the flakes not yet copied are dropped, since num becomes kept.
        if (!sSnowPool.valid()) break;
        *sSnowPool.pos = d.loc;
        sSnowPool.size->x = sSnowPool.size->y = d.size;
        sSnowPool.uv[0] = {d.u, 0.875f};
        sSnowPool.uv[1] = {d.u + 0.125f, 1.0f};
        // With a snow_life of 3, alpha climbs over the first 0.3 seconds and falls over the last
        // 1.2: lives of 2.85 and 0.6 both give about 128.
        int alpha = 255;
        if (d.life > 0.9f * L)
            alpha = static_cast<int>(0.5f + 2550.0f / L * (L - d.life));
        else if (d.life < 0.4f * L)
            alpha = static_cast<int>(0.5f + 637.5f / L * d.life);
        const uint8_t c[4] = {255, 255, 255, static_cast<uint8_t>(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha))};
        std::memcpy(sSnowPool.color, c, 4);
        snow_particles[kept++] = d;
    }
    sSnowPool.flush();
    t->num = kept;
}

// Shared by play and menu bubbles; both need the player's model to exist. A null vel starts the
// bubbles at rest.
void spawnBubblesInto(zParPTank* t, BubbleData* data, const xVec3* pos, const xVec3* vel, uint32_t n, float scale) {
    if (!t || !t->ptank || !pos || !n) return;
    xEnt* player = zEntPlayer_Entity();
    if (!player || !player->model) return;
    // The clamp comes before the distance test, so it limits how many inputs are looked at: with
    // 10 free slots and 20 positions, only the first 10 are considered, even if some of those are
    // too far away.
    if (n > t->max - t->num) n = t->max - t->num;
    const xVec3 ref = referenceOf(pos);
    Streams s(t->ptank);
    if (!s.pos) return;
    for (uint32_t i = 0; i < n; ++i) {
        const xVec3 d = pos[i] - ref;
        // 5625 is 75 squared, which saves a square root.
        if (xVec3Length2(&d) > 5625.0f) continue;
        const uint32_t k = t->num++;
        slot(s.pos, s.stride, k) = pos[i];
        data[k].vel = vel ? vel[i] : xVec3{0, 0, 0};
        data[k].life = 1.75f;
        xVec2* uv = &slot(s.uv, s.stride, k);
        uv[0] = {0.0f, 0.625f};
        uv[1] = {0.125f, 0.75f};
        const float sz = (0.1f + 0.15f * xurand()) * scale;
        slot(s.size, s.stride, k) = {sz, sz};
        const uint8_t c[4] = {128, 128, 128, 255};
        std::memcpy(&slot(s.color, s.stride, k), c, 4);
    }
    finish(t);
}

}  // namespace

void zParPTankInit() {
    if (sNumPTanks) zParPTankExit();  // the tanks of a scene that did not end
    sNumPTanks = 0;
    sSparkleClock = sSteamClock = 0.0f;
    sSparklePTank = zParPTankAdd(0, sparkleUpdate, kSparkleMax);
    sSparklePTank->ptank = createTank(kSparkleMax, rpPTANKDFLAGPOSITION | rpPTANKDFLAGVTX2TEXCOORDS, "partex0");
    if (sSparklePTank->ptank) {
        // This format has no color or size stream, so both are set once for the whole tank.
        const RwRGBA white = {255, 255, 255, 255};
        const RwV2d size = {0.3f, 0.3f};
        RpPTankAtomicSetConstantColor(sSparklePTank->ptank, &white);
        RpPTankAtomicSetConstantSize(sSparklePTank->ptank, &size);
    }
    // Bubbles fade one by one and differ in size, so here color and size are streams.
    const uint32_t bubbleFormat = rpPTANKDFLAGPOSITION | rpPTANKDFLAGCOLOR | rpPTANKDFLAGSIZE | rpPTANKDFLAGVTX2TEXCOORDS;
    sMenuBubblePTank = zParPTankAdd(ZPARPTANK_RUNS_PAUSED, menuBubbleUpdate, kMenuBubbleMax);
    sMenuBubblePTank->ptank = createTank(kMenuBubbleMax, bubbleFormat, "partex0");
    sBubblePTank = zParPTankAdd(0, bubbleUpdate, kBubbleMax);
    sBubblePTank->ptank = createTank(kBubbleMax, bubbleFormat, "partex0");
    sSteamPTank = zParPTankAdd(0, steamUpdate, kSteamMax);
    sSteamPTank->ptank = createTank(kSteamMax, rpPTANKDFLAGPOSITION | rpPTANKDFLAGVTX2TEXCOORDS, "particle_cloud");
    if (sSteamPTank->ptank) {
        const RwRGBA white = {255, 255, 255, 255};
        const RwV2d size = {0.4f, 0.4f};
        RpPTankAtomicSetConstantColor(sSteamPTank->ptank, &white);
        RpPTankAtomicSetConstantSize(sSteamPTank->ptank, &size);
    }
    sSnowPTank = nullptr;
}

// Snow takes its table entry without an atomic, so its look comes from the pool's render state set
// here.
void zParPTankSceneEnter() {
    sSnowPTank = zParPTankAdd(0, snowUpdate, kSnowMax);
    sSnowPool = ptank_pool__pos_color_size_uv2{};
    sSnowPool.rs.texture = textureNamed("partex0");
    sSnowPool.rs.src_blend = rwBLENDSRCALPHA;
    sSnowPool.rs.dst_blend = rwBLENDONE;
    sSnowPool.rs.flags = 0;
}

void zParPTankSceneExit() {}

void zParPTankExit() {
    for (uint32_t i = 0; i < sNumPTanks; ++i) {
        zParPTank& t = sPTank[i];
        if (t.ptank) {
            // The frame is fetched and detached before it is destroyed, because destroying the
            // atomic does not destroy its frame.
            RwFrame* f = RpAtomicGetFrame(t.ptank);
            RpAtomicSetFrame(t.ptank, nullptr);
            if (f) RwFrameDestroy(f);
            RpAtomicDestroy(t.ptank);
        }
        t.ptank = nullptr;
        t.num = 0;
    }
    sNumPTanks = 0;
    sSparklePTank = sMenuBubblePTank = sBubblePTank = sSteamPTank = sSnowPTank = nullptr;
}

void zParPTankUpdate(float dt) {
    const bool paused = zGameIsPaused() != 0;
    for (uint32_t i = 0; i < sNumPTanks; ++i) {
        zParPTank& t = sPTank[i];
        if (paused && !(t.flags & ZPARPTANK_RUNS_PAUSED)) continue;
        if (t.update) t.update(&t, dt);
    }
}

void zParPTankRender() {
    const bool paused = zGameIsPaused() != 0;
    bool any = false;
    for (uint32_t i = 0; i < sNumPTanks; ++i)
        any = any || (sPTank[i].ptank && sPTank[i].num && (!paused || &sPTank[i] == sMenuBubblePTank));
    if (!any) return;
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(uintptr_t(rwCULLMODECULLNONE)));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(uintptr_t(1)));
    // Particles are tested against depth but do not write it, so they can't hide one another.
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, nullptr);
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(uintptr_t(rwBLENDSRCALPHA)));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(uintptr_t(rwBLENDONE)));
    for (uint32_t i = 0; i < sNumPTanks; ++i) {
        zParPTank& t = sPTank[i];
        if (!t.ptank || !t.num) continue;
        if (paused && &t != sMenuBubblePTank) continue;
        RpAtomicRender(t.ptank);
    }
}

void zParPTankSpawnSparkles(const xVec3* pos, uint32_t n) {
    zParPTank* t = sSparklePTank;
    if (zGameIsPaused() || !t || !t->ptank || !pos || !n) return;
    if (n > t->max - t->num) n = t->max - t->num;
    const xVec3 ref = referenceOf(pos);
    Streams s(t->ptank);
    if (!s.pos || !s.uv) return;
    for (uint32_t i = 0; i < n; ++i) {
        const xVec3 d = pos[i] - ref;
        // 900 is 30 squared, a much shorter reach than that of the bubbles.
        if (xVec3Length2(&d) > 900.0f) continue;
        const uint32_t k = t->num++;
        slot(s.pos, s.stride, k) = pos[i];
        xVec2* uv = &slot(s.uv, s.stride, k);
        uv[0] = {0.0f, 0.5f};
        uv[1] = {0.125f, 0.625f};
    }
    finish(t);
}

void zParPTankSpawnBubbles(const xVec3* pos, const xVec3* vel, uint32_t n, float scale) {
    if (zGameIsPaused()) return;
    spawnBubblesInto(sBubblePTank, sBubbleData, pos, vel, n, scale);
}

void zParPTankSpawnMenuBubbles(const xVec3* pos, const xVec3* vel, uint32_t n) {
    spawnBubblesInto(sMenuBubblePTank, sMenuBubbleData, pos, vel, n, 1.0f);
}

uint32_t zParPTankBubblesAvailable() { return sBubblePTank ? sBubblePTank->max - sBubblePTank->num : 0; }

// Flakes go only into the array, with no distance test and no tank lock; the next snowUpdate puts
// them in the pool.
void zParPTankSpawnSnow(const xVec3* pos, const xVec3* vel, uint32_t n) {
    zParPTank* t = sSnowPTank;
    if (zGameIsPaused() || !t || !pos) return;
    for (uint32_t i = 0; i < n && t->num < t->max; ++i) {
        snow_particle_data& d = snow_particles[t->num++];
        d.loc = pos[i];
        d.vel = vel ? vel[i] : xVec3{0, 0, 0};
        d.life = snow_life;
        d.size = 0.15f + 0.15f * xurand();
        // Picks one of eight cells for the flake's whole life: 13 % 8 = 5 gives u 0.625.
        d.u = 0.125f * float(xrand() % 8);
    }
}

int32_t zParPTankConvertEmitRate(xParEmitter* e, float dt) { return e ? xParEmitterAdvanceRate(e, dt) : 0; }

int32_t zParPTankEnabled() { return sEnabled; }
void zParPTankSetEnabled(int32_t on) { sEnabled = on; }

const zParPTank* zParPTankGet(uint32_t which) {
    zParPTank* all[] = {sSparklePTank, sMenuBubblePTank, sBubblePTank, sSteamPTank, sSnowPTank};
    return which < 5 ? all[which] : nullptr;
}
