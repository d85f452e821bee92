/*
 * Turns debris assets into short-lived fragments: flying pieces, particle bursts, lightning bolts
 * and sounds. zShrapnel_SceneInit parses the big-endian assets into a table and gives each an init
 * callback, matched by hashes that zShrapnel_GameInit must have filled before. A callback takes
 * fragments from a fixed pool, where they wait out their delay until zShrapnel_Update starts and
 * then runs them; zShrapnel_Render draws the pieces. Fragments point into the descriptions held in
 * the table, so the table must outlive them, and they may hang on one another's models.
 */
#include "game/fx/zShrapnel.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/asset/xstransvc.h"
#include "engine/collision/xCollide.h"
#include "engine/curve/xCurveAsset.h"
#include "engine/math/xMath3Geom.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/fx/zFX.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "sdk/os/os.h"
#include "sdk/rw/rw.h"

namespace {

constexpr uint32_t kShrapnelType = 0x53485250;  // 'SHRP'
constexpr uint32_t kAssetHead = 12;
constexpr uint32_t kMaxDescriptions = 256;

// Big-endian fields of an asset.
struct Reader {
    const uint8_t* p;
    // Assembled byte by byte, so neither the machine's byte order nor alignment matters: 00 00 01
    // 2C reads as 300.
    uint32_t u32(uint32_t at) const {
        return (uint32_t(p[at]) << 24) | (uint32_t(p[at + 1]) << 16) | (uint32_t(p[at + 2]) << 8) | p[at + 3];
    }
    float f32(uint32_t at) const {
        const uint32_t v = u32(at);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    xVec3 vec(uint32_t at) const { return {f32(at), f32(at + 4), f32(at + 8)}; }
    xParInterp interp(uint32_t at) const {
        xParInterp v = {{f32(at), f32(at + 4)}, u32(at + 8), f32(at + 12), f32(at + 16)};
        // Equal ends need no interpolation, so mode 0 is stored whatever the data says.
        v.interp = v.val[0] == v.val[1] ? 0 : xParInterpConvertInterpMode(&v);
        return v;
    }
    zFragLocation location(uint32_t at) const {
        zFragLocation l = {};
        l.kind = u32(at);
        // Kinds 0 to 3 hold a bone and an offset, the others just a point. Callers step 36 bytes
        // from one location to a neighbouring one, whichever layout it uses.
        if (l.kind < 4) {
            l.bone = u32(at + 4);
            l.offset = vec(at + 8);
        } else {
            l.offset = vec(at + 4);  // the model-space point of the tag
        }
        return l;
    }
};

// Size of a whole record by type. An unknown type gives 0, at which zShrapnel_ReadAsset stops,
// since it can't tell where the next record begins.
uint32_t bytesOf(uint32_t type) {
    switch (type) {
    case eFragParticle: return kFragBytesParticle;
    case eFragProjectile: return kFragBytesProjectile;
    case eFragLightning: return kFragBytesLightning;
    case eFragSound: return kFragBytesSound;
    default: return 0;
    }
}

void readSettings(const Reader& r, uint32_t at, xParEmitterCustomSettings* s) {
    std::memset(s, 0, sizeof(*s));
    s->parSysID = r.u32(at + 8);
    xParInterp* all[] = {&s->rate, &s->life, &s->size_birth, &s->size_death, &s->color_birth[0], &s->color_birth[1],
                         &s->color_birth[2], &s->color_birth[3], &s->color_death[0], &s->color_death[1],
                         &s->color_death[2], &s->color_death[3], &s->vel_scale, &s->vel_angle};
    // Fourteen interpolations of 20 bytes, in the order of the list above: the last starts at 12 +
    // 260 = 272 and ends at 292.
    for (uint32_t i = 0; i < 14; ++i) *all[i] = r.interp(at + 12 + 20 * i);
    s->vel = r.vec(at + 292) ;
    s->custom_flags = r.u32(at + 312);
    s->pos = r.vec(at + 316);
    s->vel = r.vec(at + 328);
    s->vel_angle_variation = r.f32(at + 340);
    s->radius = r.f32(at + 344);
    s->shape_obj = nullptr;  // resolved pointers never come from the data
}

struct AssetInfo {
    uint32_t id;
    uint32_t size;
    zShrapnelInitCallback cb;
    // Live fragments keep pointers into this vector, so it must not grow or shrink while one
    // exists.
    std::vector<zFragAsset> descs;
};
// Keyed by the asset's data: the callbacks and resolved pointers live here,
// not in the asset's 4-byte fields.
std::unordered_map<const void*, AssetInfo>& assets() {
    static std::unordered_map<const void*, AssetInfo> table;
    return table;
}

// A slot with type 0 is free. In a used one, state 1 waits for its delay and state 2 runs.
zFrag sFragPool[kShrapnelPoolSize];
uint32_t sNumActiveFrags = 0;
RpAtomic* sCinematicModel = nullptr;

struct Handler {
    const char* name;
    zShrapnelInitCallback fn;
    uint32_t hash;
};
// The loops stop at the null name, so it must stay last. The hashes are 0 until zShrapnel_GameInit
// runs.
Handler sShrapnelTable[] = {
    {"destruct_obj_shrapnel", zShrapnel_DestructObjInit, 0},
    {"qd03_floor_shrapnel", zShrapnel_QD03FloorInit, 0},
    {"qd03_floor_child_shrapnel", zShrapnel_QD03FloorChildInit, 0},
    {"allrobots_shrapnel", zShrapnel_GlobalRobotInit, 0},
    {"wexley_shrapnel", zShrapnel_WexleyInit, 0},
    {nullptr, nullptr, 0},
};

xVec3 rotated(const xMat3x3& m, const xVec3& v) {
    xVec3 o;
    xMat3x3RMulVec(&o, &m, &v);
    return o;
}

// The world matrix of a bone (the root for 0 or one out of range).
xMat4x3 boneMatrix(const xModelInstance* m, uint32_t bone) {
    if (bone == 0 || bone > m->boneCount) return m->mat[0];
    xMat4x3 out;
    // Bones are numbered from 1 and stored relative to the root, so the product with the root
    // brings them into the world.
    xMat4x3Mul(&out, &m->mat[bone], &m->mat[0]);
    return out;
}

bool usable(const xModelInstance* m) { return m && m->mat; }

// Kinds 0 and 1 turn the offset with the root, kinds 2 and 3 with the bone, and from 4 up the
// location is a tag point of the model. Without a usable model the offset itself is returned, as a
// world position.
xVec3 evalPosition(zFragLocation& l, const xModelInstance* m) {
    if (!usable(m)) return l.offset;
    if (l.kind >= 4) {
        if (!m->data) return m->mat[0].pos;
        // The tag set-up is kept in the description and redone only when the model data differs,
        // which is why the location is not const.
        if (l.tagModel != m->data) {
            iModelTagSetup(&l.tag, m->data, l.offset.x, l.offset.y, l.offset.z);
            l.tagModel = m->data;
        }
        xVec3 out;
        iModelTagEval(m->data, &l.tag, reinterpret_cast<RwMatrixTag*>(m->mat), &out);
        return out;
    }
    const xMat4x3 b = boneMatrix(m, l.bone);
    const xMat3x3& turn = l.kind < 2 ? static_cast<const xMat3x3&>(m->mat[0]) : static_cast<const xMat3x3&>(b);
    return b.pos + rotated(turn, l.offset);
}

// Like evalPosition but without the bone's position, except for kinds from 4 up, whose tag point
// is returned as it is.
xVec3 evalDirection(zFragLocation& l, const xModelInstance* m) {
    if (!usable(m)) return l.offset;
    if (l.kind >= 4) return evalPosition(l, m);
    const xMat4x3 b = boneMatrix(m, l.bone);
    return rotated(l.kind < 2 ? static_cast<const xMat3x3&>(m->mat[0]) : static_cast<const xMat3x3&>(b), l.offset);
}

// Reads the scale from the length of one axis, so it counts on a uniform scale. Lengths within
// 0.0001 of 1 or of 0 give 1, which spares zFrag_ProjectileSetupPath a needless rescale and a
// division by zero.
float baseScaleOf(const xMat4x3& m) {
    const float len = xVec3Length(&m.right);
    return (std::fabs(len - 1.0f) < 0.0001f || std::fabs(len) < 0.0001f) ? 1.0f : len;
}

float radiusOf(const zFrag* f) {
    const RpAtomic* a = f->model ? f->model->data : nullptr;
    return (a ? a->boundingSphere.radius : 0.5f) * f->baseScale;
}

void spinFromVelocity(zFrag* f, const xVec3& v) {
    if (std::fabs(v.x) < 0.01f && std::fabs(v.z) < 0.01f) {
        f->spinAxis = {1, 0, 0};
        f->spinRate = 5.0f;
    } else {
        // The level axis at right angles to the flight makes the piece tumble forward: a velocity
        // of (3, y, 4) gives axis (4, 0, -3), length 5 and a rate of 4 + 15 = 19 before the random
        // factor. Nearly vertical flight has no such axis, hence the fixed one above.
        xVec3 axis = {v.z, 0, -v.x};
        const float len = xVec3Length(&axis);
        f->spinAxis = axis * (1.0f / len);
        f->spinRate = 4.0f + 3.0f * len;
    }
    f->spinRate *= 0.5f + xurand();
}

// Looks for the next hit on the current path and must be called again whenever the path or its
// time window changes. Without a hit, hitTime stays so large that no flight time passes it.
void zFrag_ProjectileCollData(zFrag* f) {
    f->hitTime = 1e38f;
    zScene* s = zSceneGetCurrent();
    if (!s || !s->env) return;
    // A copy is lowered by the radius, so the hit comes when the underside of the piece touches,
    // and the real path stays as it is.
    xParabola p = f->path;
    p.initPos.y -= radiusOf(f);
    xCollis c = {};
    if (xParabolaHitsEnv(&p, s->env, &c)) {
        f->hitTime = c.dist;
        f->hitNormal = c.normal;
    }
}

// Works out launch point, scale, velocity and spin from the description and the parent as it
// stands now. It expects the piece's matrix to hold the parent's rotation and scale already, as
// zFrag_DefaultInit leaves it.
void zFrag_ProjectileSetupPath(zFrag* f) {
    zFragAsset* d = f->desc;
    xModelInstance* m = f->model;
    if (!m || !m->mat) return;
    const xVec3 pos = evalPosition(d->launch, f->parent[0]);
    m->mat[0].pos = pos;
    f->baseScale = baseScaleOf(m->mat[0]);
    // Moves the inherited scale out of the matrix, since zShrapnel_Render applies baseScale
    // itself: axes of length 2 are halved and baseScale is 2.
    if (f->baseScale != 1.0f) {
        m->mat[0].right *= 1.0f / f->baseScale;
        m->mat[0].up *= 1.0f / f->baseScale;
        m->mat[0].at *= 1.0f / f->baseScale;
    }
    xVec3 v;
    if (d->flags & kFragProjVelFromLocation) {
        v = evalDirection(d->velocity, f->parent[0]);
    } else {
        // The piece flies away from the parent's origin at a quarter of its offset, with any
        // downward part removed. The random part then adds 4 to 7 upward and up to 3 either way on
        // x and z.
        const xVec3 from = usable(f->parent[0]) ? f->parent[0]->mat[0].pos : pos;
        v = (pos - from) * 0.25f;
        if (v.y < 0.0f) v.y = 0.0f;
        v.y += 4.0f + 3.0f * xurand();
        v.x += 6.0f * xurand() - 3.0f;
        v.z += 6.0f * xurand() - 3.0f;
    }
    if (d->flags & kFragProjFaceMotion) {
        const float len = xVec3Length(&v);
        f->spinAxis = len > 0.0001f ? v * (1.0f / len) : xVec3{0, d->gravity >= 0.0f ? 1.0f : -1.0f, 0};
    } else {
        spinFromVelocity(f, v);
    }
    f->path.initPos = pos;
    f->path.initVel = v;
    f->path.gravity = d->gravity;
    f->path.minTime = 0.0f;
    f->path.maxTime = 1.0f;
    f->lastPos = pos;
}

// Runs when the delay is over. The hit search waits until now because spawners change the path
// after zFrag_DefaultInit, and a hit time found earlier would belong to another path.
void projectileStart(zFrag* f) {
    if (f->desc->flags & kFragProjPathAtStart) zFrag_ProjectileSetupPath(f);
    if (f->desc->flags & kFragProjCollide) {
        f->path.minTime = 0.0f;
        f->path.maxTime = 1.0f;
        zFrag_ProjectileCollData(f);
    }
    f->flightTime = 0.0f;
}

void fragStart(zFrag* f) {
    zFragAsset* d = f->desc;
    switch (f->type) {
    case eFragParticle:
        f->settings.pos = evalPosition(d->source, f->parent[0]);
        f->settings.vel = evalDirection(d->direction, f->parent[0]);
        break;
    case eFragProjectile:
        projectileStart(f);
        break;
    case eFragLightning: {
        f->boltStart = evalPosition(d->launch, f->parent[0]);
        f->boltEnd = evalPosition(d->velocity, f->parent[1]);
        // The bolt is set to last as long as the fragment, and its handle is kept so that
        // lightningUpdate can move or kill it.
        _tagLightningAdd add{};
        add.start = &f->boltStart;
        add.end = &f->boltEnd;
        add.total_points = 8;
        add.end_points = 2;
        add.time = f->life;
        add.thickness = 0.1f;
        add.color[0] = add.color[1] = add.color[2] = add.color[3] = 255;
        f->lightning = zLightningAdd(&add);
        break;
    }
    case eFragSound:
        // Without a delay the position from zFrag_DefaultInit is still current; after one, the
        // parent may have moved.
        if (d->delay > 0.0001f) f->soundPos = evalPosition(d->launch, f->parent[0]);
        f->sound = xSndPlay3D(d->soundID, 0.77f * d->volume, 0.0f, 0, 0, &f->soundPos, d->innerRadius, d->outerRadius,
                              SND_CAT_GAME, 0.0f);
        break;
    default: break;
    }
}

// Ends a piece, letting its child debris burst out first. The order matters: the child's callback
// works from the piece's model, which zFrag_Free destroys. The child gets the velocity the piece
// has at this moment.
void deleteProjectile(zFrag* f) {
    if (f->desc->child && f->model) {
        auto it = assets().find(f->desc->child);
        if (it != assets().end() && it->second.cb) {
            xVec3 v;
            xParabolaEvalVel(&f->path, &v, f->flightTime);
            it->second.cb(const_cast<void*>(f->desc->child), f->model, &v, nullptr);
        }
    }
    zFrag_Free(f);
}

// The place of a piece is worked out from the start of its path and flightTime, not added up step
// by step; a bounce begins a new path and sets flightTime back. After deleteProjectile the slot is
// free, so the function returns at once.
void projectileUpdate(zFrag* f, float dt) {
    zFragAsset* d = f->desc;
    f->life -= dt;
    f->age += dt;
    if (f->life < 0.0f) {
        deleteProjectile(f);
        return;
    }
    f->flightTime += dt;
    if (d->flags & kFragProjCollide) {
        if (f->flightTime > f->hitTime) {
            ++f->bounces;
            // A negative limit means no limit. A limit of 2 allows two bounces and ends the piece
            // on the third hit.
            if (d->maxBounces >= 0 && f->bounces > d->maxBounces) {
                // Keeps child debris from inheriting the start velocity of the path.
                f->path.initVel = {0, 0, 0};
                deleteProjectile(f);
                return;
            }
            // The path starts anew at the point of impact, and the time flown since is kept: a hit
            // at 0.50 noticed at 0.52 leaves 0.02 to fly after the bounce.
            const float over = f->flightTime - f->hitTime;
            xParabolaRecenter(&f->path, f->hitTime);
            const xVec3 n = f->hitNormal;
            xVec3& v = f->path.initVel;
            // Takes out the speed into the surface and gives part of it back: normal (0, 1, 0),
            // velocity (2, -6, 0) and restitution 0.5 give nv = -6 and a new velocity of (2, 3,
            // 0).
            const float nv = xVec3Dot(&n, &v);
            v -= n * ((1.0f + d->restitution) * nv);
            f->path.minTime = 0.0f;
            // After a bounce the search covers the remaining life in one go, unlike the first path
            // with its window of one second.
            f->path.maxTime = f->life;
            if (!(d->flags & kFragProjFaceMotion)) {
                xVec3 axis;
                xVec3Cross(&axis, &n, &v);
                const float len = xVec3Length(&axis);
                if (len > 0.0001f) f->spinAxis = axis * (1.0f / len);
                // Cancels the bounce part (3 - 3 = 0 in the example above) and leaves the speed
                // along the surface, 2. Divided by a radius of 0.5, that is the rate of a piece
                // rolling without slipping, 4.
                const xVec3 rolled = v + n * (d->restitution * nv);
                const float r = radiusOf(f);
                f->spinRate = r > 0.0f ? xVec3Length(&rolled) / r : 0.0f;
            }
            zFrag_ProjectileCollData(f);
            f->flightTime = over;
        } else if (f->flightTime > f->path.maxTime) {
            // The window ran out without a hit, so it slides on, for example from 0 to 1 to 1 to
            // 2, and is searched again.
            f->path.minTime += 1.0f;
            f->path.maxTime += 1.0f;
            zFrag_ProjectileCollData(f);
        }
    }
    // age + life is the full lifetime, so the fraction runs from 0 to 1: from size 1 to 0.5, at an
    // age of 1 with 3 left, the scale is 0.875.
    f->scale = d->scaleStart + (d->scaleEnd - d->scaleStart) * f->age / (f->age + f->life);
    if (d->curve)
        f->scale *= xCurveAssetEvaluate(d->curve, (d->flags & kFragProjCurveByLife) ? f->age / (f->age + f->life) : f->age);
    if (!f->model || !f->model->mat) return;
    const float t = f->flightTime;
    xMat4x3& m = f->model->mat[0];
    // Gravity is subtracted on y, so a positive value pulls down.
    m.pos = f->path.initPos + f->path.initVel * t - xVec3{0, 0.5f * f->path.gravity * t * t, 0};
    if (d->flags & kFragProjFaceMotion) {
        const xVec3 moved = m.pos - f->lastPos;
        // A move shorter than about 0.003 gives no dependable direction, so the old facing stays.
        if (xVec3Length2(&moved) > 0.00001f) xMat3x3LookVec(&m, &moved);
    } else {
        xMat3x3 turn;
        xMat3x3Rot(&turn, &f->spinAxis, f->spinRate * dt);
        xMat3x3 cur = m;
        xMat3x3Mul(&m, &cur, &turn);
    }
    f->lastPos = m.pos;
    if (d->flags & kFragProjBubbles) {
        xVec3 v;
        xParabolaEvalVel(&f->path, &v, t);
        // One bubble for 5 units of speed, rounded down but at least one: a speed of 16 gives 3.
        const float n = 0.2f * xVec3Length(&v);
        zFX_SpawnBubbleTrail(&m.pos, n > 1.0f ? uint32_t(n) : 1u);
    }
}

void particleUpdate(zFrag* f, float dt) {
    f->life -= dt;
    if (f->life < 0.0f) {
        zFrag_Free(f);
        return;
    }
    zFragAsset* d = f->desc;
    // Odd kinds follow the parent on each update, while even ones keep what fragStart found. Once
    // the parent's model is freed its pointer is null, and evalPosition falls back to the bare
    // offset.
    if (d->source.kind & 1) f->settings.pos = evalPosition(d->source, f->parent[0]);
    if (d->direction.kind & 1) f->settings.vel = evalDirection(d->direction, f->parent[0]);
    if (d->emitter) xParEmitterEmitCustom(d->emitter, dt, &f->settings);
}

void lightningUpdate(zFrag* f, float dt) {
    f->life -= dt;
    zFragAsset* d = f->desc;
    if (f->life < 0.0f) {
        // The bolt goes first, because the fragment holds its handle.
        zLightningKill(f->lightning);
        zFrag_Free(f);
        return;
    }
    // One end that follows its parent is enough to have both evaluated again.
    if ((d->launch.kind & 1) || (d->velocity.kind & 1)) {
        f->boltStart = evalPosition(d->launch, f->parent[0]);
        f->boltEnd = evalPosition(d->velocity, f->parent[1]);
        zLightningModifyEndpoints(f->lightning, &f->boltStart, &f->boltEnd);
    }
}

void soundUpdate(zFrag* f, float dt) {
    f->life -= dt;
    if (f->life < 0.0f) {
        if (f->sound) xSndStop(f->sound);
        zFrag_Free(f);
    }
}

// Set-up of one fragment from its description; false when it was freed.
bool zFrag_DefaultInit(zFrag* f, zFragAsset* d, xModelInstance* p0, xModelInstance* p1) {
    f->desc = d;
    f->age = 0.0f;
    f->life = d->lifetime;
    f->delay = d->delay;
    f->parent[0] = p0;
    f->parent[1] = p1;
    f->state = 1;
    switch (d->type) {
    case eFragParticle:
        f->settings = d->settings;
        break;
    case eFragProjectile:
        f->model = d->model ? xModelInstanceAlloc(d->model, nullptr, 0, 0, nullptr) : nullptr;
        if (!f->model) {
            zFrag_Free(f);
            return false;
        }
        // Gives the piece the parent's rotation and scale; zFrag_ProjectileSetupPath later
        // replaces the position and takes the scale out.
        if (usable(p0)) f->model->mat[0] = p0->mat[0];
        f->alpha = 1.0f;
        f->bounces = 0;
        f->scale = d->scaleStart * (d->curve ? xCurveAssetEvaluate(d->curve, 0.0f) : 1.0f);
        // With the flag set, the path waits for projectileStart, so that it begins where the
        // parent is after the delay.
        if (!(d->flags & kFragProjPathAtStart)) zFrag_ProjectileSetupPath(f);
        break;
    case eFragLightning:
        // A bolt hangs between two models, so it is given up at once when either is missing.
        if (!p0 || !p1) {
            zFrag_Free(f);
            return false;
        }
        break;
    case eFragSound:
        f->soundPos = evalPosition(d->launch, p0);
        break;
    default: break;
    }
    return true;
}

AssetInfo* infoOf(const void* asset) {
    auto it = assets().find(asset);
    return it == assets().end() ? nullptr : &it->second;
}

// Spawns an asset's descriptions; `each` shapes every fragment made.
template <typename Each>
void spawn(void* asset, xModelInstance* model, xVec3* extra, zShrapnelFragCallback cb, Each each) {
    AssetInfo* info = infoOf(asset);
    if (!info || !usable(model)) return;
    // Models by description id, for the fragments made so far. A parent must come earlier in the
    // asset than what hangs on it, or the search ends in null; id 0 stands for the caller's model.
    std::vector<std::pair<uint32_t, xModelInstance*>> made;
    auto parentOf = [&](uint32_t id) -> xModelInstance* {
        if (id == 0) return model;
        for (auto& m : made)
            if (m.first == id) return m.second;
        return nullptr;
    };
    for (zFragAsset& d : info->descs) {
        zFrag* f = zFrag_Alloc(d.type);
        // A full pool ends the spawn, and the fragments already made stay.
        if (!f) break;
        xModelInstance* p0 = parentOf(d.parentID[0]);
        xModelInstance* p1 = parentOf(d.parentID[1]);
        const bool kept = zFrag_DefaultInit(f, &d, p0, p1);
        // A fragment without a model, such as a particle burst, passes on its own parent or else
        // the caller's model, so that what hangs on it still has a place.
        made.push_back({d.id, kept && f->model ? f->model : p0 ? p0 : model});
        if (!kept) continue;
        // The extra velocity goes in first, then `each` runs, then cb, so the later ones see the
        // result and can replace it.
        if (f->type == eFragProjectile && extra) f->path.initVel += *extra;
        each(f);
        if (cb) cb(f, &d);
    }
}

void nothing(zFrag*) {}

// The invisible holder of a cutscene's debris and the caller's callback.
zFragAsset sCinProj;
zFrag* sCinHolder = nullptr;
zShrapnelFragCallback sCinCallback = nullptr;

void cinematicFragment(zFrag* frag, zFragAsset* desc) {
    if (sCinHolder && sCinHolder->type == eFragProjectile) {
        // The holder's model has to outlast the pieces that hang on it: a delay of 0.5 and a
        // lifetime of 3 ask for 4.5. The longest demand wins, as the life is only ever raised
        // here.
        const float need = desc->delay + desc->lifetime + 1.0f;
        if (sCinHolder->life < need) sCinHolder->life = need;
    }
    if (sCinCallback) sCinCallback(frag, desc);
}

}  // namespace

// A cut-off or unknown record ends the parse, but the result is still true, with the records
// before it. False means no data or less than the 12-byte head. Resolved pointers stay null for
// zShrapnel_SceneInit to fill.
bool zShrapnel_ReadAsset(const void* data, uint32_t size, uint32_t* id, std::vector<zFragAsset>* out) {
    out->clear();
    if (!data || size < kAssetHead) return false;
    const Reader r{static_cast<const uint8_t*>(data)};
    const uint32_t count = r.u32(0);
    if (id) *id = r.u32(4);
    uint32_t at = kAssetHead;
    for (uint32_t i = 0; i < count && i < kMaxDescriptions; ++i) {
        // A record is accepted only if it fits, so at never passes size and the unsigned
        // difference can't wrap. The 24 bytes are the fields shared by the four types.
        if (size - at < 24) break;
        const uint32_t type = r.u32(at);
        const uint32_t len = bytesOf(type);
        if (len == 0 || size - at < len) break;
        zFragAsset d;
        std::memset(&d, 0, sizeof(d));
        d.type = type;
        d.id = r.u32(at + 4);
        d.parentID[0] = r.u32(at + 8);
        d.parentID[1] = r.u32(at + 12);
        d.lifetime = r.f32(at + 16);
        d.delay = r.f32(at + 20);
        switch (type) {
        case eFragParticle:
            d.source = r.location(at + 24);
            d.direction = r.location(at + 60);
            readSettings(r, at + 96, &d.settings);
            d.emitterID = r.u32(at + 460);
            break;
        case eFragProjectile:
            d.modelID = r.u32(at + 24);
            d.launch = r.location(at + 32);
            d.velocity = r.location(at + 68);
            d.restitution = r.f32(at + 104);
            d.maxBounces = static_cast<int32_t>(r.u32(at + 108));
            d.flags = r.u32(at + 112);
            d.childID = r.u32(at + 116);
            d.scaleStart = r.f32(at + 124);
            d.scaleEnd = r.f32(at + 128);
            d.curveID = r.u32(at + 132);
            d.gravity = r.f32(at + 140);
            break;
        case eFragLightning:
            d.launch = r.location(at + 24);
            d.velocity = r.location(at + 60);
            break;
        case eFragSound:
            d.soundID = r.u32(at + 24);
            d.launch = r.location(at + 28);
            d.volume = r.f32(at + 64);
            d.innerRadius = r.f32(at + 68);
            d.outerRadius = r.f32(at + 72);
            break;
        }
        // Times that are not numbers would never run out.
        if (!(d.lifetime == d.lifetime)) d.lifetime = 0.0f;
        if (!(d.delay == d.delay)) d.delay = 0.0f;
        out->push_back(d);
        at += len;
    }
    return true;
}

void zShrapnel_GameInit() {
    for (Handler* h = sShrapnelTable; h->name; ++h) h->hash = xStrHash(h->name);
    // The cutscene holder: no model of its own, at rest, never bouncing out,
    // invisible, of scale 1.
    std::memset(&sCinProj, 0, sizeof(sCinProj));
    sCinProj.type = eFragProjectile;
    sCinProj.velocity.kind = 0;
    sCinProj.maxBounces = -1;
    sCinProj.flags = kFragProjInvisible | kFragProjVelFromLocation;
    sCinProj.scaleStart = sCinProj.scaleEnd = 1.0f;
}

// Debris needs a model instance as its parent, and a cutscene supplies only an atomic and bone
// matrices, so an invisible piece is made to carry them.
void zShrapnel_CinematicInit(void* asset, RpAtomic* atomic, const xMat4x3* bones, xVec3* velocity,
                             zShrapnelFragCallback cb) {
    AssetInfo* info = infoOf(asset);
    if (!info || !info->cb || !atomic || !bones) return;
    zFrag* f = zFrag_Alloc(eFragProjectile);
    if (!f) return;
    f->desc = &sCinProj;
    f->state = 1;
    f->model = xModelInstanceAlloc(atomic, nullptr, 0, 0, nullptr);
    if (!f->model || !f->model->mat) {
        zFrag_Free(f);
        return;
    }
    // From here on, tag points and the bounding sphere are read from this model and not from the
    // atomic the instance was allocated for.
    if (sCinematicModel) f->model->data = sCinematicModel;
    xMat4x3* m = f->model->mat;
    m[0] = {};
    m[0].right = {1, 0, 0}, m[0].up = {0, 1, 0}, m[0].at = {0, 0, 1};
    m[0].pos = bones[0].pos;
    for (uint32_t i = 1; i <= f->model->boneCount; ++i) m[i] = bones[i];
    f->alpha = 1.0f;
    f->scale = f->baseScale = 1.0f;
    f->path.initPos = m[0].pos;
    f->lastPos = m[0].pos;
    // cinematicFragment takes no context argument, so these are set just for the length of the
    // callback.
    sCinHolder = f;
    sCinCallback = cb;
    info->cb(asset, f->model, velocity, reinterpret_cast<void*>(cinematicFragment));
    sCinHolder = nullptr;
    sCinCallback = nullptr;
}

// The pool is cleared together with the table its fragments point into. Loading then takes two
// passes, since an asset may name child debris that comes later in the list.
void zShrapnel_SceneInit(zScene*) {
    for (zFrag& f : sFragPool) f = zFrag{};
    sNumActiveFrags = 0;
    assets().clear();
    sCinematicModel = static_cast<RpAtomic*>(xSTFindAsset(xStrHash("frag_generic_wrench"), nullptr));
    const int32_t n = xSTAssetCountByType(kShrapnelType);
    for (int32_t i = 0; i < n; ++i) {
        uint32_t size = 0;
        void* data = xSTFindAssetByType(kShrapnelType, i, &size);
        AssetInfo info;
        if (!data || !zShrapnel_ReadAsset(data, size, &info.id, &info.descs)) {
            OSReport("zShrapnel: debris asset %d of %u bytes is too short, ignored\n", i, data ? size : 0);
            continue;
        }
        info.size = size;
        assets()[data] = std::move(info);
        // The entry must be in the table by now, because the callback is chosen by looking it up
        // there.
        zShrapnel_SetShrapnelAssetInitCB(data);
    }
    // Resolve what the descriptions name, the child debris among them.
    for (auto& [data, info] : assets())
        for (zFragAsset& d : info.descs) {
            if (d.type == eFragProjectile) {
                d.model = static_cast<RpAtomic*>(xSTFindAsset(d.modelID, nullptr));
                d.curve = static_cast<const xCurveAsset*>(xSTFindAsset(d.curveID, nullptr));
                // A child counts only if it was itself read as a debris asset, and an asset can't
                // name itself, or its pieces would go on spawning themselves.
                d.child = nullptr;
                if (void* child = d.childID ? xSTFindAsset(d.childID, nullptr) : nullptr)
                    if (infoOf(child) && child != data) d.child = child;
            } else if (d.type == eFragParticle) {
                d.emitter = zParEmitterFind(d.emitterID);
            }
        }
}

void zShrapnel_SetShrapnelAssetInitCB(const void* asset) {
    AssetInfo* info = infoOf(asset);
    if (!info) return;
    // The default stands unless the name of a handler hashes to the asset's id.
    info->cb = zShrapnel_DefaultInit;
    for (Handler* h = sShrapnelTable; h->name; ++h)
        if (h->hash == info->id) info->cb = h->fn;
}

zShrapnelInitCallback zShrapnel_AssetInitCB(const void* asset) {
    AssetInfo* info = infoOf(asset);
    return info ? info->cb : nullptr;
}

// Takes the first free slot and resets it, so no handle or pointer of its last use remains.
// Returns null when the pool is full, which callers must check.
zFrag* zFrag_Alloc(uint32_t type) {
    if (sNumActiveFrags >= kShrapnelPoolSize) return nullptr;
    for (zFrag& f : sFragPool)
        if (f.type == 0) {
            f = zFrag{};
            f.type = type;
            ++sNumActiveFrags;
            return &f;
        }
    return nullptr;
}

void zFrag_Free(zFrag* f) {
    // Freeing a slot that is already free does nothing, which keeps the active count right.
    if (!f || f->type == 0) return;
    if (f->model) {
        // Fragments that followed this piece keep no pointer to its freed model.
        for (zFrag& o : sFragPool)
            for (xModelInstance*& p : o.parent)
                if (p == f->model) p = nullptr;
        xModelInstanceFree(f->model);
    }
    f->model = nullptr;
    f->type = 0;
    f->state = 0;
    --sNumActiveFrags;
}

uint32_t zShrapnel_ActiveCount() { return sNumActiveFrags; }
const zFrag* zShrapnel_Pool() { return sFragPool; }

void zShrapnel_Update(float dt) {
    if (!sNumActiveFrags) return;
    for (zFrag& f : sFragPool) {
        if (f.type == 0 || f.state != 1) continue;
        f.delay -= dt;
        if (f.delay <= 0.0f) {
            // A fragment started here is also run by the loop below in the same update.
            f.state = 2;
            fragStart(&f);
        }
    }
    // Pieces move first, so that bolts and bursts hanging on them use their new positions. Child
    // debris made on the way is in state 1 and waits for the next update.
    const uint32_t order[] = {eFragProjectile, eFragLightning, eFragParticle, eFragSound};
    for (uint32_t type : order)
        for (zFrag& f : sFragPool) {
            if (f.type != type || f.state != 2) continue;
            switch (type) {
            case eFragProjectile: projectileUpdate(&f, dt); break;
            case eFragLightning: lightningUpdate(&f, dt); break;
            case eFragParticle: particleUpdate(&f, dt); break;
            case eFragSound: soundUpdate(&f, dt); break;
            }
        }
}

void zShrapnel_Render() {
    for (zFrag& f : sFragPool) {
        if (f.type != eFragProjectile || f.state != 2 || !f.model) continue;
        if (f.desc->flags & kFragProjInvisible) continue;
        const float s = f.scale * f.baseScale;
        f.model->scale = {s, s, s};
        float alpha = f.alpha;
        // Fades over the last second, so a life of 0.4 leaves 0.4 of the alpha. A piece with child
        // debris stays solid, because it breaks up instead of vanishing.
        if (!f.desc->child && f.life < 1.0f) alpha *= f.life > 0.0f ? f.life : 0.0f;
        f.model->alpha = alpha;
        xModelRender(f.model);
    }
}

// Frees the pieces without going through deleteProjectile, so no child debris is born. Bursts,
// bolts and sounds run on to their own end.
void zShrapnel_Reset() {
    for (zFrag& f : sFragPool)
        if (f.type == eFragProjectile) zFrag_Free(&f);
}

// Used for assets whose id matches no handler name. Of the handlers here it is the one that passes
// fragmentCB on, which is how cinematicFragment gets to see the fragments.
void zShrapnel_DefaultInit(void* asset, xModelInstance* model, xVec3* velocity, void* fragmentCB) {
    spawn(asset, model, velocity, reinterpret_cast<zShrapnelFragCallback>(fragmentCB), nothing);
}

// Fills the object's volume with 3 to 10 random pieces. The descriptions serve as a stock to draw
// from, so one may be used several times, and a single entry of another type stops the whole
// spawn.
void zShrapnel_DestructObjInit(void* asset, xModelInstance* model, xVec3*, void*) {
    AssetInfo* info = infoOf(asset);
    if (!info || !usable(model) || info->descs.empty()) return;
    for (const zFragAsset& d : info->descs)
        if (d.type != eFragProjectile) return;
    xMat4x3 root = model->mat[0];
    const float L = xVec3Length(&root.right);
    if (L > 0.0f) {
        root.right *= 1.0f / L;
        root.up *= 1.0f / L;
        root.at *= 1.0f / L;
    }
    const RpAtomic* a = model->data;
    // The axes of root now have length 1, so the centre of the sphere is scaled by L before it is
    // turned.
    const xVec3 centre = a ? root.pos + rotated(root, xVec3{a->boundingSphere.center.x, a->boundingSphere.center.y,
                                                            a->boundingSphere.center.z} * L)
                           : root.pos;
    const float R = 0.75f * (a ? a->boundingSphere.radius : 1.0f) * L;
    const float cube = R * R * R;
    // The count grows with the volume: R = 2 gives 8 and R = 1 gives the minimum of 3. The negated
    // test also sends a value that is not a number to 3.
    const int32_t n = !(cube >= 3.0f) ? 3 : (cube > 10.0f ? 10 : static_cast<int32_t>(cube));
    for (int32_t i = 0; i < n; ++i) {
        zFragAsset* d = &info->descs[xrand() % info->descs.size()];
        zFrag* f = zFrag_Alloc(eFragProjectile);
        if (!f) break;
        if (!zFrag_DefaultInit(f, d, model, nullptr)) continue;
        // Each coordinate is limited by what the earlier ones left, so the point stays within the
        // sphere: R = 2 and x = 1.2 leave y up to 1.6 either way. fmax keeps rounding from putting
        // a negative under the root.
        const float x = R * (2.0f * xurand() - 1.0f);
        const float y = std::sqrt(std::fmax(0.0f, R * R - x * x)) * (2.0f * xurand() - 1.0f);
        const float z = std::sqrt(std::fmax(0.0f, R * R - x * x - y * y)) * (2.0f * xurand() - 1.0f);
        const xVec3 piece = centre + rotated(root, xVec3{x, y, z});
        xMat4x3& m = f->model->mat[0];
        static_cast<xMat3x3&>(m) = root;
        m.pos = piece;
        // Replaces the scale taken from the parent, so pieces are drawn at their own size however
        // large the object is.
        f->baseScale = 1.0f;
        xVec3 v = (piece - root.pos) * 0.25f;
        if (v.y < 0.0f) v.y = 0.0f;
        v.y += 4.0f + 2.0f * xurand();
        v.x += 2.0f * xurand() - 1.0f;
        v.z += 2.0f * xurand() - 1.0f;
        spinFromVelocity(f, v);
        f->path.initPos = piece;
        f->path.initVel = v;
        f->path.gravity = d->gravity;
        f->path.minTime = 0.0f;
        f->path.maxTime = 1.0f;
        f->lastPos = piece;
    }
}

// Breaks a floor into a grid of 5 by 5 pieces with one sound. It needs exactly three projectiles
// followed by a sound and otherwise spawns nothing.
void zShrapnel_QD03FloorInit(void* asset, xModelInstance* model, xVec3*, void*) {
    AssetInfo* info = infoOf(asset);
    if (!info || !usable(model) || info->descs.size() != 4) return;
    const auto& ds = info->descs;
    if (ds[0].type != eFragProjectile || ds[1].type != eFragProjectile || ds[2].type != eFragProjectile ||
        ds[3].type != eFragSound)
        return;
    if (zFrag* s = zFrag_Alloc(eFragSound)) zFrag_DefaultInit(s, &info->descs[3], model, nullptr);
    // The three launch points mark the middle of the grid and one step along each of its two
    // directions.
    const xVec3 O = evalPosition(info->descs[0].launch, model);
    const xVec3 A = evalPosition(info->descs[1].launch, model) - O;
    const xVec3 B = evalPosition(info->descs[2].launch, model) - O;
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j) {
            zFragAsset* d = &info->descs[xrand() % 3];
            zFrag* f = zFrag_Alloc(eFragProjectile);
            if (!f) return;
            if (!zFrag_DefaultInit(f, d, model, nullptr)) continue;
            const xVec3 at = O + A * float(i) + B * float(j);
            // The life is a divisor below, so one of 0 or less counts as 1.
            const float life = d->lifetime > 0.0f ? d->lifetime : 1.0f;
            f->model->mat[0].pos = at;
            f->path.initPos = at;
            // Under a gravity of 10 this puts a piece 12 lower at the end of its life: a life of 2
            // gives 10 - 6 = 4, and 4 * 2 - 5 * 4 = -12.
            f->path.initVel = {0, 5.0f * life - 12.0f / life, 0};
            f->path.gravity = 10.0f;
            const float t = xurand();
            // A level axis of length 1: t = 0.6 gives z = 0.8.
            f->spinAxis = {t, 0, std::sqrt(1.0f - t * t)};
            f->spinRate = 1.5f * xurand();
            f->lastPos = at;
        }
}

void zShrapnel_QD03FloorChildInit(void* asset, xModelInstance* model, xVec3* velocity, void*) {
    // The random velocity replaces both the computed and the passed one: up to 2 either way on x
    // and z, and 2 to 4 upward.
    spawn(asset, model, velocity, nullptr, [](zFrag* f) {
        if (f->type == eFragProjectile)
            f->path.initVel = {4.0f * (xurand() - 0.5f), 2.0f * (xurand() + 1.0f), 4.0f * (xurand() - 0.5f)};
    });
}

void zShrapnel_GlobalRobotInit(void* asset, xModelInstance* model, xVec3*, void*) {
    if (!usable(model)) return;
    const xVec3 above = model->mat[0].pos + xVec3{0, 0.5f, 0};
    zFX_SpawnBubbleHit(&above, 80);
    // The flag goes into the stored descriptions, so the bubble trails stay on for later spawns of
    // this asset too.
    if (AssetInfo* info = infoOf(asset))
        for (zFragAsset& d : info->descs)
            if (d.type == eFragProjectile) d.flags |= kFragProjBubbles;
    // The caller's velocity is left out; instead the pieces' own is widened sideways and raised.
    spawn(asset, model, nullptr, nullptr, [](zFrag* f) {
        if (f->type != eFragProjectile) return;
        f->path.initVel.x *= 3.5f;
        f->path.initVel.z *= 3.5f;
        f->path.initVel.y += 2.0f;
    });
}

void zShrapnel_WexleyInit(void* asset, xModelInstance* model, xVec3* velocity, void*) {
    if (!usable(model)) return;
    const xVec3 above = model->mat[0].pos + xVec3{0, 0.5f, 0};
    zFX_SpawnBubbleHit(&above, 80);
    // This runs after the caller's velocity was added, so it damps the sum: to between 0.125 and
    // 0.375 sideways and 0.3 and 0.9 vertically, with the spin cut to between 0.15 and 0.45.
    spawn(asset, model, velocity, nullptr, [](zFrag* f) {
        if (f->type != eFragProjectile) return;
        f->path.initVel.x *= 0.25f * (0.5f + xurand());
        f->path.initVel.z *= 0.25f * (0.5f + xurand());
        f->path.initVel.y *= 0.6f * (0.5f + xurand());
        f->spinRate *= 0.3f * (0.5f + xurand());
        f->baseScale = 1.0f;
    });
}
