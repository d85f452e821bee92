/*
 * Per-frame particle commands of the game, each of which walks one particle group and changes
 * velocity, size or life. zParCmdInit registers them by command number, and their settings are
 * read straight from the bytes of the command's asset. A particle is ended by setting m_life to -1
 * instead of unlinking it, so the walk along m_next stays valid. The clip command also depends on
 * a list of scene objects that zParCmdFindClipVolumes must have gathered.
 */
#include "game/fx/zParCmd.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "engine/particles/xPar.h"
#include "engine/util/xString.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

namespace {

constexpr uint32_t kMaxClipVolumes = 32;
// Borrowed pointers to scene objects; gather them again whenever the scene changes.
xBase* sClipVolume[kMaxClipVolumes];
uint32_t sClipVolumeTotal = 0;

// The settings start 8 bytes into the asset, so fields(c)[1] is the same place as word(c, 12).
const float* fields(const xParCmd* c) {
    return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(c->tasset) + 8);
}

// The offset counts from the start of the asset. Copying the bytes avoids reading a float field
// through an integer pointer.
uint32_t word(const xParCmd* c, int at) {
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(c->tasset) + at, 4);
    return v;
}

// Leaves out untouched when it returns false.
bool playerPos(xVec3* out) {
    xEnt* p = zEntPlayer_Entity();
    if (!p || !p->model || !p->model->mat) return false;
    *out = p->model->mat[0].pos;
    return true;
}

// Takes centre minus particle: a positive d means the centre lies on the higher side, so -1 pushes
// the particle away. Zero also gives -1.
float signAway(float d) { return d < 0.0f ? 1.0f : -1.0f; }

}  // namespace

void xParCmdJet_Update(xParCmd* c, xParGroup* g, float dt) {
    const float* f = fields(c);
    xVec3 centre = {f[0], f[1], f[2]};
    // A nonzero byte 5 keeps the fixed centre from the asset; otherwise the player's position
    // replaces it, and without a player nothing happens.
    if (!reinterpret_cast<const uint8_t*>(c->tasset)[5] && !playerPos(&centre)) return;
    for (xPar* p = g->m_root; p; p = p->m_next) {
        const xVec3 d = centre - p->m_pos;
        const float l2 = xVec3Length2(&d);
        // f[8] is compared with a squared distance, so a reach of 3 units is stored as 9.
        if (l2 >= f[8]) continue;
        // f[7] is added under the root to soften the push close to the centre. The push falls off
        // with distance, while x and z take only their sign from the direction.
        const float len = std::sqrt(l2 + f[7]);
        if (len == 0.0f) continue;
        const float k = f[6] * dt / len;
        p->m_vel.x += signAway(d.x) * f[3] * k;
        p->m_vel.y += f[4] * k;
        p->m_vel.z += signAway(d.z) * f[5] * k;
    }
}

void xParCmdPlayerCollision_Update(xParCmd*, xParGroup*, float) {}

void xParCmdCustom_Update(xParCmd* c, xParGroup* g, float dt) {
    xVec3 player = {0, 0, 0};
    switch (word(c, 8)) {
    case 0: {
        // Near the player a particle's size follows how fast the push would be.
        if (!playerPos(&player)) return;
        for (xPar* p = g->m_root; p; p = p->m_next) {
            const xVec3 d = player - p->m_pos;
            const float l2 = xVec3Length2(&d);
            // Only within 4 units. At distance 2 and dt 1/60, push is about 0.033; with d.x and
            // d.z both negative s is 0.67 and the size becomes 1.5.
            if (l2 >= 16.0f) continue;
            const float push = 4.0f * dt / std::sqrt(l2 + 0.001f);
            const float s = 10.0f * push * (signAway(d.x) + signAway(d.z));
            // Opposite signs give no size; the size stays whole and positive.
            if (s > 0.0f) p->m_size = 1.0f / s;
        }
        break;
    }
    case 2:
        for (xPar* p = g->m_root; p; p = p->m_next) p->m_vel = {0, 0, 0};
        break;
    case 10:
        if (!playerPos(&player)) return;
        for (xPar* p = g->m_root; p; p = p->m_next) {
            const xVec3 d = player - p->m_pos;
            // Within about 1.4 units particles shrink quickly to 0.1; farther out they regrow at
            // 0.01 a second, taking 90 seconds to get back to 1.
            if (xVec3Length2(&d) < 2.0f) {
                p->m_size -= 4.0f * dt;
                if (p->m_size < 0.1f) p->m_size = 0.1f;
            } else {
                p->m_size += 0.01f * dt;
                if (p->m_size > 1.0f) p->m_size = 1.0f;
            }
        }
        break;
    case 11:
        // Applied per call without dt, so speed halves in about 34 calls.
        for (xPar* p = g->m_root; p; p = p->m_next) p->m_vel *= 0.98f;
        break;
    default:
        break;
    }
}

void xParCmdKillDistance_Update(xParCmd* c, xParGroup* g, float) {
    const float dist = fields(c)[0];
    const uint32_t mode = word(c, 12);
    const xVec3 cam = globals.camera.mat.pos;
    for (xPar* p = g->m_root; p; p = p->m_next) {
        const xVec3 d = p->m_pos - cam;
        const float s = xVec3Length2(&d);
        // dist is compared with a squared length, so 100 means 10 units. A nonzero mode ends
        // particles beyond it, zero those nearer.
        if (mode ? s > dist : s < dist) p->m_life = -1.0f;
    }
}

void xParCmdApplyCamMat_Update(xParCmd* c, xParGroup* g, float dt) {
    const float* f = fields(c);
    const xMat4x3& m = globals.camera.mat;
    // The push along the camera's axes is the same for the whole group, so it is worked out once.
    xVec3 add = {0, 0, 0};
    if (f[0] != 0.0f) add += m.right * (dt * f[0]);
    if (f[1] != 0.0f) add += m.up * (dt * f[1]);
    if (f[2] != 0.0f) add += m.at * (dt * f[2]);
    for (xPar* p = g->m_root; p; p = p->m_next) p->m_vel += add;
}

void xParCmdClipVolumes_Update(xParCmd*, xParGroup* g, float) {
    for (uint32_t i = 0; i < sClipVolumeTotal; ++i) {
        // Only objects with a bound of their own can hold particles out.
        if (!(sClipVolume[i]->flags & XBASE_ENTITY)) continue;
        const xBound* b = &reinterpret_cast<const xEnt*>(sClipVolume[i])->bound;
        for (xPar* p = g->m_root; p; p = p->m_next) {
            // Cleared for each test so that an earlier hit can't carry over.
            xCollis coll = {};
            xVecHitsBound(&p->m_pos, b, &coll);
            if (coll.flags & k_HIT_IT) p->m_life = -1.0f;
        }
    }
}

void xParCmdAnimalMagentism_Update(xParCmd* c, xParGroup* g, float dt) {
    xVec3 target;
    if (!playerPos(&target)) return;
    const float k = fields(c)[0] * dt;
    // Aims one unit above the player's origin.
    target.y += 1.0f;
    for (xPar* p = g->m_root; p; p = p->m_next) {
        xVec3 d = p->m_pos - target;
        const float len = xVec3Length(&d);
        // A particle exactly on the target keeps a zero direction instead of dividing by zero.
        if (len > 0.0f) d *= 1.0f / len;
        p->m_vel -= d * k;
        if (len < 0.25f)
            p->m_life = -1.0f;
        else if (len < 2.0f)
            p->m_vel *= len * 0.49f;
    }
}

void xParCmdDamagePlayer_Update(xParCmd* c, xParGroup* g, float) {
    xEnt* player = zEntPlayer_Entity();
    if (!player) return;
    int32_t stride = static_cast<int32_t>(word(c, 12));
    // A stride below 1 would leave the loop below stuck on one particle.
    if (stride < 1) stride = 1;
    // Starting at the tenth or eleventh particle varies which ones are tested; a group of nine or
    // fewer tests none.
    int32_t skip = (xrand() & 1) ? 9 : 10;
    xPar* p = g->m_root;
    while (p && skip-- > 0) p = p->m_next;
    while (p) {
        if (p->m_life > 0.1f) {
            xCollis coll = {};
            // Large particles are tested as spheres of half their size, small ones as points. Each
            // hit deals its own damage.
            if (p->m_size > 1.0f) {
                const xSphere s = {p->m_pos, 0.5f * p->m_size};
                xSphereHitsBound(&s, &player->bound, &coll);
            } else {
                xVecHitsBound(&p->m_pos, &player->bound, &coll);
            }
            if (coll.flags & k_HIT_IT) zEntPlayer_Damage(nullptr, 1);
        }
        for (int32_t i = 0; i < stride && p; ++i) p = p->m_next;
    }
}

void zParCmdInit() {
    xParCmdInit();
    // The second number reaches at least as far as the update reads: here 8 bytes plus the nine
    // floats f[0] to f[8] make 44.
    xParCmdRegister(4, 44, xParCmdJet_Update);
    xParCmdRegister(14, 16, xParCmdPlayerCollision_Update);
    xParCmdRegister(16, 28, xParCmdCustom_Update);
    xParCmdRegister(26, 12, xParCmdClipVolumes_Update);
    xParCmdRegister(27, 12, xParCmdAnimalMagentism_Update);
    xParCmdRegister(28, 16, xParCmdDamagePlayer_Update);
    xParCmdRegister(22, 20, xParCmdApplyCamMat_Update);
    xParCmdRegister(17, 16, xParCmdKillDistance_Update);
}

void zParCmdFindClipVolumes() {
    sClipVolumeTotal = 0;
    for (uint32_t i = 1; i <= kMaxClipVolumes; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "PARTICLE_CLIP_%u", i);
        xBase* b = zSceneFindObject(xStrHash(name));
        // Names must be numbered from 1 without gaps: if 3 is missing, 4 is never looked up.
        if (!b) break;
        sClipVolume[sClipVolumeTotal++] = b;
    }
}

uint32_t zParCmdClipVolumeCount() { return sClipVolumeTotal; }

xParEmitter* zParEmitterFind(uint32_t id) {
    zScene* s = zSceneGetCurrent();
    if (!s) return nullptr;
    xParEmitter* e = static_cast<xParEmitter*>(s->typeObjects[38]);
    if (!e) return nullptr;
    for (uint32_t i = 0; i < s->typeCount[38]; ++i)
        if (e[i].tasset && e[i].tasset->base.id == id) return &e[i];
    return nullptr;
}

xParEmitter* zParEmitterFind(const char* name) { return name ? zParEmitterFind(xStrHash(name)) : nullptr; }
