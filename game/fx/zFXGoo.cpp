/*
 * Runs a freeze cycle on registered goo meshes: state 0 is rippling liquid, 1 freezing, 2 frozen
 * and 3 melting, while kGooFree marks an unused slot. zFXGooEnable claims a slot, copies the
 * mesh's rest data and installs zFXGooRenderAtomic as its render callback. zFXGooFreeze starts the
 * cycle for a whole group, and zFXGooUpdate then moves each slot's time, opacity, radii and
 * vertices. The render callback reads those values to lay ice over the mesh. Scene entry and exit
 * clear the slots, so meshes must be enabled after entry.
 */
#include "game/fx/zFXGoo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/entity/xEnt.h"
#include "engine/env/xEnv.h"
#include "engine/fx/xClimate.h"
#include "engine/fx/xFXIm.h"
#include "engine/fx/xFXMatFX.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/text/ztextbox.h"
#include "game/worldobj/zEnv.h"
#include "game/worldobj/zGoo.h"
#include "sdk/rw/rw.h"

zFXGooInstance zFXGooInstances[kGooInstances];

namespace {
// Two waves, each an amplitude followed by a frequency: the first pair runs along x, the second
// along z.
const float defaultGooWarbc[4] = {0.25f, 2.0f, 0.25f, 1.2f};
// Phase lengths in seconds, indexed by state: freezing 2, frozen 15, melting 2. Liquid has no real
// length, but the value is a divisor in advance and so is not zero.
const float defaultGooTimes[4] = {0.00001f, 2.0f, 15.0f, 2.0f};
constexpr uint32_t kFreezeSound1 = 2076229838u, kFreezeSound2 = 3115438885u;
RwTexture* g_txtr_gooFrozen = nullptr;
ztextbox* goo_timer_textbox = nullptr;
char counter_text[6];

zFXGooInstance* slotOf(const RpAtomic* a) {
    if (!a) return nullptr;
    // Free slots are skipped, so only the exact atomic that was enabled matches.
    for (zFXGooInstance& g : zFXGooInstances)
        if (g.state != kGooFree && g.atomic == a) return &g;
    return nullptr;
}
zFXGooInstance* slotOf(const xEnt* ent) {
    return ent && ent->model ? slotOf(ent->model->data) : nullptr;
}

void freeAll() {
    for (zFXGooInstance& g : zFXGooInstances) {
        std::memset(&g, 0, sizeof(g));
        // Has to follow the memset, because a state of zero means registered liquid goo, not a
        // free slot.
        g.state = kGooFree;
    }
}

void play(uint32_t id, const xVec3* at, uint32_t flags) {
    xSndPlay3D(id, 10.0f, 0.0f, 128, flags, at, 0.0f, sound_category(0), 0.0f);
}

// A geometry like `g` with white prelight colours, for meshes that have none.
RpGeometry* prelitCopy(RpGeometry* g) {
    // Only the first morph target and first texture coordinate set are carried over. The caller
    // owns the new geometry's reference.
    const RwUInt32 flags = rpGEOMETRYPOSITIONS | rpGEOMETRYTEXTURED | rpGEOMETRYPRELIT | rpGEOMETRYNORMALS |
                           rpGEOMETRYLIGHT | rpGEOMETRYMODULATEMATERIALCOLOR;
    RpGeometry* c = RpGeometryCreate(g->numVertices, g->numTriangles, flags);
    if (!c) return nullptr;
    const RpMorphTarget& src = g->morphTargets[0];
    RpMorphTarget& dst = c->morphTargets[0];
    for (RwInt32 i = 0; i < g->numVertices; ++i) {
        dst.verts[i] = src.verts[i];
        if (src.normals && dst.normals) dst.normals[i] = src.normals[i];
        c->preLitLum[size_t(i)] = {255, 255, 255, 255};
        if (!g->texCoords[0].empty()) c->texCoords[0][size_t(i)] = g->texCoords[0][size_t(i)];
    }
    // Materials are added in their old order, so the material indices in the copied triangles
    // still fit.
    for (RwInt32 m = 0; m < RpGeometryGetNumMaterials(g); ++m) rpGeometryAddMaterial(c, RpGeometryGetMaterial(g, m));
    for (RwInt32 t = 0; t < g->numTriangles; ++t) c->triangles[size_t(t)] = g->triangles[size_t(t)];
    RwSphere s;
    RpMorphTargetCalcBoundingSphere(&dst, &s);
    dst.boundingSphere = s;
    return c;
}

void advance(zFXGooInstance& g, float dt) {
    // The old state is kept so that the end of the melt is reported once, in the update that goes
    // from 3 to 0.
    const uint32_t before = g.state;
    if (g.state != 0) {
        g.time += dt;
        if (g.time >= g.timer) {
            // The mask wraps 3 back to 0. The timer is the phase's end on the running clock, so
            // adding the next length keeps any overrun: freezing that ends at 2, noticed at 2.1,
            // leaves the frozen phase ending at 17. A call advances one phase at most.
            g.state = (g.state + 1) & 3;
            g.timer += g.state_time[g.state];
        }
    }
    float& st = g.state_time[g.state];
    // A phase length can be set to 0 from outside, and the next line divides by it.
    if (st < 0.00001f) st = 0.00001f;
    // Progress through the phase: 0.5 seconds into a 2 second phase ending at 2 gives 1 - 1.5 / 2
    // = 0.25.
    const float p = std::clamp(1.0f - (g.timer - g.time) / st, 0.0f, 1.0f);
    switch (g.state) {
    case 0:
        if (before == 3) zGooMeltFinished(g.atomic);
        g.alpha = 0.0f;
        break;
    case 1: {
        g.alpha = p;
        // Growth is 10 percent per sixtieth of a second. Using the frame time as exponent gives
        // the same size after the same time at any frame rate.
        const float k = std::pow(1.1f, 60.0f * dt);
        g.min *= k;
        g.max *= k;
        break;
    }
    case 2:
        g.alpha = 1.0f;
        // In the last 2.5 seconds the snow stops and the sound warns of the melt; the playing
        // check keeps it from restarting on each update.
        if (g.timer - g.time <= 2.5f) {
            xClimateSetSnow(0.0f);
            if (!xSndIsPlaying(kFreezeSound1)) play(kFreezeSound1, &g.center, 0x10000);
        }
        break;
    case 3: {
        g.alpha = 1.0f - p;
        // The factor is close to 1 / 1.1, so melting shrinks the radii at the rate freezing grew
        // them.
        const float k = std::pow(0.909091f, 60.0f * dt);
        g.min *= k;
        g.max *= k;
        break;
    }
    }
    const float liquid = 1.0f - g.alpha;
    // w0 and w2 hold the full amplitudes, so the faded values can rise again as the ice melts.
    g.warbc[0] = g.w0 * liquid;
    g.warbc[2] = g.w2 * liquid;
    // The ripple clock slows with the ice and stops at full opacity; at half opacity it runs at
    // about 0.35 speed.
    g.warb_time += dt * std::pow(liquid, 1.5f);
    RpGeometry* geom = g.atomic ? RpAtomicGetGeometry(g.atomic) : nullptr;
    // Fully frozen goo is not rewritten and keeps its last shape.
    if (g.alpha < 1.0f && geom && RpGeometryLock(geom, rpGEOMETRYLOCKVERTICES)) {
        RwV3d* v = geom->morphTargets[0].verts;
        constexpr float kTwoPi = 6.2831855f;
        for (RwInt32 i = 0; i < geom->numVertices; ++i) {
            // Heights are rebuilt from the rest positions each time, so the ripples do not
            // accumulate.
            const xVec3& r = g.orig_verts[i];
            v[i].x = r.x;
            v[i].z = r.z;
            v[i].y = r.y + g.warbc[0] * std::sin(std::fmod(g.warbc[1] * (r.x + g.warb_time), kTwoPi)) +
                     g.warbc[2] * std::sin(std::fmod(g.warbc[3] * (r.z + g.warb_time), kTwoPi));
        }
        RpGeometryUnlock(geom);
    }
}
}  // namespace

void zFXGooCountdownText(float t, char out[6]) {
    // Fractions are cut off and the range is held to two digits: 7.9 gives 07 and 130 gives 99.
    const int s = std::clamp(int(t), 0, 99);
    out[0] = char('0' + s / 10);
    out[1] = char('0' + s % 10);
    out[2] = '\0';
}

void zFXGoo_SceneEnter() {
    freeAll();
    // The scene may have no such text box; zFXGooUpdate then skips the countdown.
    goo_timer_textbox = reinterpret_cast<ztextbox*>(zSceneFindObject(xStrHash("FREEZY_TIMER_TEXTBOX")));
}

void zFXGoo_SceneExit() { freeAll(); }

void zFXGoo_SceneReset() {
    // Enabled meshes stay registered, and going straight to liquid does not report a finished
    // melt.
    for (zFXGooInstance& g : zFXGooInstances)
        if (g.state != kGooFree) g.state = 0;
}

void zFXGooEnable(RpAtomic* atomic, int32_t group) {
    // Dropping the cached texture makes the next draw look it up again.
    g_txtr_gooFrozen = nullptr;
    if (!atomic || !RpAtomicGetGeometry(atomic)) return;
    zFXGooInstance* slot = nullptr;
    for (zFXGooInstance& g : zFXGooInstances) {
        // The loop goes on after finding a free slot, so an atomic that is already registered is
        // left as it is and never takes a second one.
        if (g.state != kGooFree && g.atomic == atomic) return;
        if (!slot && g.state == kGooFree) slot = &g;
    }
    if (!slot) return;
    RpGeometry* geom = RpAtomicGetGeometry(atomic);
    if (geom->morphTargets.empty() || !geom->morphTargets[0].verts) return;
    // If the copy cannot be made, the original geometry stays in use and the missing colours are
    // read as white below.
    if (!(geom->flags & rpGEOMETRYPRELIT) || geom->preLitLum.size() < size_t(geom->numVertices)) {
        if (RpGeometry* c = prelitCopy(geom)) {
            RpAtomicSetGeometry(atomic, c, 0);
            RpGeometryDestroy(c);  // the atomic keeps its reference
            geom = c;
        }
    }
    const uint32_t n = uint32_t(geom->numVertices);
    slot->orig_verts = static_cast<xVec3*>(xMemAlloc(gActiveHeap, n * sizeof(xVec3), 0));
    slot->orig_colors = static_cast<uint8_t(*)[4]>(xMemAlloc(gActiveHeap, n * 4, 0));
    slot->orig_uvs = static_cast<float(*)[2]>(xMemAlloc(gActiveHeap, n * 8, 0));
    // The state has not been written yet, so after a failed allocation the slot still counts as
    // free.
    if (!slot->orig_verts || !slot->orig_colors || !slot->orig_uvs) return;
    for (uint32_t i = 0; i < n; ++i) {
        const RwV3d& v = geom->morphTargets[0].verts[i];
        slot->orig_verts[i] = {v.x, v.y, v.z};
        const RwRGBA c = i < geom->preLitLum.size() ? geom->preLitLum[i] : RwRGBA{255, 255, 255, 255};
        slot->orig_colors[i][0] = c.red, slot->orig_colors[i][1] = c.green, slot->orig_colors[i][2] = c.blue,
        slot->orig_colors[i][3] = c.alpha;
        const RwTexCoords t = i < geom->texCoords[0].size() ? geom->texCoords[0][i] : RwTexCoords{0, 0};
        slot->orig_uvs[i][0] = t.u, slot->orig_uvs[i][1] = t.v;
    }
    RpAtomicSetRenderCallBack(atomic, zFXGooRenderAtomic);
    slot->atomic = atomic;
    slot->freezeGroup = group;
    std::memcpy(slot->warbc, defaultGooWarbc, sizeof(slot->warbc));
    // Must match amplitudes 0 and 2 of the default waves, since advance recomputes those two from
    // here.
    slot->w0 = slot->w2 = 0.25f;
    std::memcpy(slot->state_time, defaultGooTimes, sizeof(slot->state_time));
    slot->state = 0;
    slot->time = slot->timer = 0.0f;
    slot->min = 3.0f;
    slot->max = 4.0f;
    slot->ref_parentPos = nullptr;
    if (globals.sceneCur && globals.sceneCur->envObject && globals.sceneCur->envObject->easset) {
        // Snow at strength 0, ready for a freeze to turn on.
        xEnvAsset env = *globals.sceneCur->envObject->easset;
        // Only a local copy is changed; the scene's own asset keeps its climate settings.
        env.climateFlags = 0x2;
        env.climateStrengthMin = env.climateStrengthMax = 0.0f;
        xClimateInitAsset(&gClimate, &env);
    }
}

void zFXGooFreeze(RpAtomic* atomic, const xVec3* point, const xVec3* parentPos) {
    zFXGooInstance* first = nullptr;
    for (zFXGooInstance& g : zFXGooInstances)
        if (g.state == 0 && g.atomic == atomic && atomic) {
            first = &g;
            break;
        }
    if (!first || !point) return;
    play(kFreezeSound1, point, 0);
    play(kFreezeSound2, point, 0);
    xClimateSetSnow(1.0f);
    for (zFXGooInstance& g : zFXGooInstances) {
        // The whole group restarts together from the same point, including members in another
        // phase.
        if (g.state == kGooFree || g.freezeGroup != first->freezeGroup) continue;
        g.state = 1;
        g.time = 0.0f;
        g.timer = g.state_time[1];
        g.center = *point;
        g.min = 3.0f;
        g.max = 4.0f;
        // The pointer is read again at each draw, so the parent position must stay valid while the
        // ice shows.
        g.ref_parentPos = parentPos;
        g.pos_parentOnFreeze = parentPos ? *parentPos : xVec3{0, 0, 0};
    }
}

float zFXGooFreezeTimeLeft() {
    float best = 0.0f;
    for (const zFXGooInstance& g : zFXGooInstances) {
        float t = 0.0f;
        // The rest of the current phase plus all later ones: a fresh freeze with the default
        // lengths gives 2 + 15 + 2 = 19. The longest time among the slots is returned.
        if (g.state == 1) t = (g.timer - g.time) + g.state_time[2] + g.state_time[3];
        else if (g.state == 2) t = (g.timer - g.time) + g.state_time[3];
        else if (g.state == 3) t = g.timer - g.time;
        best = std::max(best, t);
    }
    return best;
}

void zFXGooUpdate(float dt) {
    // Slots advance before the countdown is read, so the text shows this update's time.
    for (zFXGooInstance& g : zFXGooInstances)
        if (g.state != kGooFree) advance(g, dt);
    if (!goo_timer_textbox) return;
    const float t = zFXGooFreezeTimeLeft();
    if (t > 0.0f) {
        zFXGooCountdownText(t, counter_text);
        goo_timer_textbox->set_text(counter_text);
        goo_timer_textbox->activate();
    } else {
        goo_timer_textbox->deactivate();
    }
}

RpAtomic* zFXGooRenderAtomic(RpAtomic* atomic) {
    if (!g_txtr_gooFrozen) g_txtr_gooFrozen = static_cast<RwTexture*>(xSTFindAsset(xStrHash("ice"), nullptr));
    (gAtomicRenderCallBack ? gAtomicRenderCallBack : AtomicDefaultRenderCallBack)(atomic);
    zFXGooInstance* g = slotOf(atomic);
    RpGeometry* geom = atomic ? RpAtomicGetGeometry(atomic) : nullptr;
    // The mesh itself is already drawn at this point; liquid goo simply gets no ice on top.
    if (!g || g->state == 0 || !geom || geom->morphTargets.empty()) return atomic;
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, g_txtr_gooFrozen ? RwTextureGetRaster(g_txtr_gooFrozen) : nullptr);
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, reinterpret_cast<void*>(1));
    // Keeps the divisor of the fade below above zero.
    if (g->max - g->min < 0.00001f) g->max = g->min + 0.00001f;
    const uint32_t n = uint32_t(geom->numVertices);
    uint8_t* alpha = static_cast<uint8_t*>(xMemPushTemp(n ? n : 1));
    if (!alpha) return atomic;
    const RwV3d* v = geom->morphTargets[0].verts;
    // The ice is placed by the model's frame, as the mesh is.
    const RwMatrix* ltm = RpAtomicGetFrame(atomic) ? RwFrameGetLTM(RpAtomicGetFrame(atomic)) : nullptr;
    auto world = [&](uint32_t i) {
        RwV3d w = v[i];
        if (ltm) RwV3dTransformPoints(&w, &v[i], 1, ltm);
        return xVec3{w.x, w.y, w.z};
    };
    for (uint32_t i = 0; i < n; ++i) {
        const xVec3 p = world(i);
        const float d2 = xVec3Dist2(&p, &g->center);
        // min and max are compared with squared distances. At 3 and 4 with full opacity, a squared
        // distance of 2 or less is solid ice, 2.5 gives 127, and 3 or more is clear.
        const float a = 255.0f * g->alpha * (g->min - d2) / (g->max - g->min);
        alpha[i] = uint8_t(std::clamp(a, 0.0f, 255.0f));
    }
    // The small lift keeps the ice from lying in the same plane as the goo and flickering against
    // it.
    const xVec3 off = (g->ref_parentPos ? *g->ref_parentPos : xVec3{0, 0, 0}) + xVec3{0, 0.02f, 0};
    RwIm3DVertex* out = xFXImVerts();
    int used = 0;
    for (const RpTriangle& t : geom->triangles) {
        // The count grows by three, so 477 still takes a triangle and 480 is the first value that
        // flushes.
        if (used >= 478) {
            xFXImFlush(out, used, rwPRIMTYPETRILIST);
            used = 0;
        }
        for (RwUInt16 vi : t.vertIndex) {
            // An index beyond the vertices falls back to vertex 0, which keeps the reads inside
            // the arrays.
            const uint32_t i = vi < n ? vi : 0;
            xFXImSet(out[used++], world(i) + off, g->orig_colors[i][0], g->orig_colors[i][1], g->orig_colors[i][2],
                     alpha[i], g->orig_uvs[i][0], g->orig_uvs[i][1]);
        }
    }
    xFXImFlush(out, used, rwPRIMTYPETRILIST);
    // Released only after the last triangle has read its opacities.
    xMemPopTemp(alpha);
    return atomic;
}

int32_t zFXGooIs(xEnt* ent, float& depth, uint32_t slip) {
    zFXGooInstance* g = slotOf(ent);
    // A result of 1 means no ice under the player, and depth is left untouched; 0 means the ice
    // carries the player.
    if (!g || g->state == 0) return 1;
    const xEnt& player = globals.player;
    const xVec3 pos = player.model && player.model->mat ? player.model->mat->pos : xVec3{0, 0, 0};
    // The limit is max, while the visible ice already fades out at min, so the ice carries the
    // player slightly past its visible edge.
    if (xVec3Dist2(&pos, &g->center) > g->max) return 1;
    depth = 0.0f;
    if (slip) {
        sSlipTime = 0.1f;
        sSlipFriction = 0.2f;
    }
    return 0;
}

void zFXGooEventSetWarb(xEnt* ent, const float* params) {
    zFXGooInstance* g = slotOf(ent);
    if (!g || !params) return;
    std::memcpy(g->warbc, params, sizeof(g->warbc));
    // Without these two, the next update would put the old amplitudes back. params must hold four
    // floats.
    g->w0 = params[0];
    g->w2 = params[2];
}

void zFXGooEventSetFreezeDuration(xEnt* ent, float seconds) {
    zFXGooInstance* g = slotOf(ent);
    if (!g) return;
    // The length is read when the frozen phase begins, so a change during that phase does not move
    // its end.
    for (zFXGooInstance& o : zFXGooInstances)
        if (o.state != kGooFree && o.freezeGroup == g->freezeGroup) o.state_time[2] = seconds;
}

void zFXGooEventMelt(xEnt* ent) {
    zFXGooInstance* g = slotOf(ent);
    // Only frozen goo can be melted early. Ended at time 5 with the default lengths, its melt runs
    // until 7.
    if (!g || g->state != 2) return;
    // The phase ends now, so the next update starts the melt and it lasts
    // its whole time (a phase end of 0 would end the melt at once and leave
    // a player on the ice in deadly goo).
    for (zFXGooInstance& o : zFXGooInstances)
        if (o.state != kGooFree && o.freezeGroup == g->freezeGroup) o.timer = o.time;
}
