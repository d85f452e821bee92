/*
 * Runs emitters through their life: the layout readers put loaded bytes into host order, init
 * binds an emitter to its assets, setup looks up the scene objects it points at, and update emits
 * while the on flag is set. An emission advances the clock and rate to a whole count, picks the
 * emitting item or items, fills each new particle from the interpolated properties and leaves
 * position and velocity to the shape function. Init must come before setup, as setup reads the
 * pointers init stores. Property assets are shared in place by the emitters that name them.
 */
#include "engine/particles/xParEmitter.h"

#include <cmath>
#include <cstring>

#include "engine/asset/xMarker.h"
#include "engine/asset/xstransvc.h"
#include "engine/camera/xCamera.h"
#include "engine/entity/xEnt.h"
#include "engine/game_services.h"
#include "engine/model/xModel.h"
#include "engine/objects/xGroup.h"
#include "engine/objects/xMovePoint.h"
#include "engine/objects/xObjAsset.h"
#include "engine/util/xString.h"

namespace {

constexpr uint32_t kEventReset = 10, kEventOn = 38, kEventOff = 39, kEventEmit = 250;
constexpr uint32_t kPropsType = 0x50415250;  // 'PARP'
// An xBase tells its real type only through baseType, so these are compared before the casts to a
// group, a marker's move point or a particle system.
constexpr uint8_t kGroupType = 17, kMarkerType = 13, kSysType = 39;

// Used by an emitter that finds no properties, so prop is not null after init. Its zeros mean a
// rate of 0 and no system id.
xParEmitterPropsAsset sDummyProp;
// The one save area of custom emissions.
xParEmitterAsset sSavedAsset;
// Holds one emission only: a custom emission started inside another would overwrite the copy still
// waiting to be restored.
xParEmitterPropsAsset sSavedProp;

// Reverses n words in place; memcpy allows any alignment of p.
void swapWords(uint8_t* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, p += 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        v = __builtin_bswap32(v);
        std::memcpy(p, &v, 4);
    }
}

// Equal ends need no interpolation, so the value becomes a constant; otherwise a name hash is
// turned into its mode number.
void fixInterp(xParInterp& v) {
    if (v.val[0] == v.val[1])
        v.interp = XPARINTERP_CONSTA;
    else
        v.interp = xParInterpConvertInterpMode(&v);
}

}  // namespace

// The shape parameters fill bytes 16 to 43. Shapes 15 and 16 begin them with four single bytes,
// which a word swap would reorder, so their swap starts at 20 with 6 words instead of at 16 with
// 7. A short record gives -1 untouched; otherwise the result is the record size, the offset where
// init looks for links. A second call on the same data would undo the swap.
int32_t xParEmitterAssetLayout(uint8_t* data, uint32_t size) {
    if (size < sizeof(xParEmitterAsset)) return -1;
    const uint8_t shape = data[9];
    swapWords(data + 12, 1);
    if (shape == 15 || shape == 16)
        swapWords(data + 20, 6);
    else
        swapWords(data + 16, 7);
    swapWords(data + 44, 10);
    return sizeof(xParEmitterAsset);
}

// Leaves the 8 bytes of the base and swaps the other 304 as 76 words, which holds only while each
// field after the base is four bytes wide.
int32_t xParEmitterPropsAssetLayout(uint8_t* data, uint32_t size) {
    if (size < sizeof(xParEmitterPropsAsset)) return -1;
    swapWords(data + 8, (sizeof(xParEmitterPropsAsset) - 8) / 4);
    return 0;  // no links
}

// Numbers under 8 count as modes already, so converting the same shared asset again changes
// nothing. A hash that matches no name becomes 0, constant A.
uint32_t xParInterpConvertInterpMode(const xParInterp* v) {
    struct Name {
        const char* name;
        uint32_t mode;
    };
    static const Name kNames[] = {{"ConstA", 0}, {"ConstB", 1}, {"Random", 2}, {"Linear", 3},
                                  {"Sine", 4},   {"Cosine", 5}, {"Step", 7}};
    if (v->interp < 8) return v->interp;
    for (const Name& n : kNames)
        if (xStrHash(n.name) == v->interp) return n.mode;
    return 0;
}

// The time t is the emitter's clock, not a particle's age. Random draws only when isNew is set and
// otherwise returns current, so a caller can hold one draw over a whole period. At t = 0 sine is
// midway between the ends and cosine is at b.
float xParInterpCompute(uint32_t mode, const xParInterp* v, float t, int32_t isNew, float current) {
    const float a = v->val[0], b = v->val[1];
    switch (mode) {
    case XPARINTERP_CONSTA: return a;
    case XPARINTERP_CONSTB: return b;
    case XPARINTERP_RANDOM: return isNew ? a + xurand() * (b - a) : current;
    // Goes from a to b over freq seconds: ends 2 and 6 with a period of 4 give 3 at t = 1. A
    // period near zero gives a, which avoids dividing by it.
    case XPARINTERP_LINEAR: return v->freq < 0.00001f ? a : a + (b - a) * t / v->freq;
    case XPARINTERP_SINE: return a + (b - a) * (0.5f + 0.5f * std::sin(6.28318530718f * t * v->oofreq));
    case XPARINTERP_COSINE: return a + (b - a) * (0.5f + 0.5f * std::cos(6.28318530718f * t * v->oofreq));
    case XPARINTERP_STEP: return t * v->freq >= 0.5f ? b : a;
    default: return t;
    }
}

void xParEmitterInit(void* emitter, void* asset) {
    xParEmitterInit(static_cast<xBase*>(emitter), static_cast<xParEmitterAsset*>(asset));
}

void xParEmitterInit(xBase* b, xParEmitterAsset* a) {
    // The cast relies on xBase being the first member of xParEmitter.
    xParEmitter* e = reinterpret_cast<xParEmitter*>(b);
    xBaseInit(b, &a->base);
    b->eventHandler = xParEmitterEventCB;
    e->tasset = a;
    uint32_t propSize = 0;
    void* prop = a->propID ? xSTFindAsset(a->propID, &propSize) : nullptr;
    e->prop = prop && xObjAssetPrepare(kPropsType, prop, propSize) ? static_cast<xParEmitterPropsAsset*>(prop)
                                                                    : &sDummyProp;
    // Links lie directly behind the fixed record, so a change in the size of xParEmitterAsset
    // moves them.
    b->links = b->linkCount ? reinterpret_cast<const xLinkAsset*>(reinterpret_cast<uint8_t*>(a) + sizeof(*a)) : nullptr;
    e->emit_flags = a->emit_flags;
    e->group = nullptr;
    xBase* sys = e->prop->parSysID ? zSceneFindObject(e->prop->parSysID) : nullptr;
    e->par_sys = sys && sys->baseType == kSysType ? reinterpret_cast<xParSys*>(sys) : nullptr;
    e->source = nullptr;
    e->shape_obj = nullptr;
    xParEmitterPropsAsset* p = e->prop;
    if (p != &sDummyProp) {
        xParInterp* all[] = {&p->rate, &p->life, &p->size_birth, &p->size_death, &p->color_birth[0],
                             &p->color_birth[1], &p->color_birth[2], &p->color_birth[3], &p->color_death[0],
                             &p->color_death[1], &p->color_death[2], &p->color_death[3], &p->vel_scale,
                             &p->vel_angle};
        // The modes are written back to the asset, so this must come before rate_mode is read from
        // it. The shared zero properties are left out: their modes are already 0.
        for (xParInterp* v : all) fixInterp(*v);
    }
    e->rate_mode = static_cast<uint8_t>(p->rate.interp);
    // A random rate needs its first draw here, because advancing the rate draws again only when
    // the clock wraps.
    if (e->rate_mode == XPARINTERP_RANDOM) {
        if (p->rate.val[1] < p->rate.val[0]) std::swap(p->rate.val[0], p->rate.val[1]);
        e->rate = p->rate.val[0] + xurand() * (p->rate.val[1] - p->rate.val[0]);
    } else {
        e->rate = p->rate.val[0];
    }
    e->rate_time = 0.0f;
    e->rate_fraction = 0.0f;
    // The oriented circles use the normal both as a direction and as a factor of the velocity, so
    // it is made unit length in the asset itself. One shorter than about 0.03 has no usable
    // direction and becomes straight up.
    if (a->emit_type == 13 || a->emit_type == 14) {
        xVec3& n = a->shape.ocircle.normal;
        if (xVec3Length2(&n) < 0.001f)
            n = {0, 1, 0};
        else
            xVec3Normalize(&n, &n);
    }
    // Far enough away that the first source motion exceeds the jump limit in emitItem and counts
    // as zero.
    e->last_pos = {1e38f, 1e38f, 1e38f};
}

// Resolves what init could not count on finding. The group pointer is copied from the system, so
// the system must have its group by now; an emitter left without one creates nothing. Shape 9 also
// ties its offset to the source's model here, for evaluation at each emission.
void xParEmitterSetup(xParEmitter* e) {
    if (!e->tasset) return;
    // The system may come later in the scene's lists than its emitters.
    if (!e->par_sys && e->prop->parSysID) {
        xBase* sys = zSceneFindObject(e->prop->parSysID);
        if (sys && sys->baseType == kSysType) e->par_sys = reinterpret_cast<xParSys*>(sys);
    }
    e->group = e->par_sys ? e->par_sys->group : nullptr;
    const xParEmitterAsset* a = e->tasset;
    e->source = a->attachToID ? zSceneFindObject(a->attachToID) : nullptr;
    if (a->emit_type == 9 && e->source && (e->source->flags & XBASE_ENTITY)) {
        xEnt* ent = reinterpret_cast<xEnt*>(e->source);
        if (ent->model && ent->model->data) {
            const xVec3& o = a->shape.offsetp.offset;
            iModelTagSetup(&e->tag, ent->model->data, o.x, o.y, o.z);
        }
    }
    if (a->emit_type == 6) e->shape_obj = zSceneFindObject(a->shape.volume.emit_volumeID);
}

// Puts back the base state and the asset's flags, the on switch among them. The clock and the
// carried fraction run on.
void xParEmitterReset(xParEmitter* e) {
    if (!e->tasset) return;
    xBaseReset(&e->base, &e->tasset->base);
    e->emit_flags = e->tasset->emit_flags;
}

int32_t xParEmitterEventCB(xBase*, xBase* to, uint32_t event, const float*, xBase*) {
    xParEmitter* e = reinterpret_cast<xParEmitter*>(to);
    switch (event) {
    case kEventReset: xParEmitterReset(e); break;
    case kEventOn: e->emit_flags |= XPAREMIT_ON; break;
    case kEventOff: e->emit_flags &= static_cast<uint8_t>(~XPAREMIT_ON); break;
    // Emits a thirtieth of a second's worth whether or not the emitter is on. Settings of all
    // zeros carry no custom flags, so nothing is overridden.
    case kEventEmit: {
        static xParEmitterCustomSettings none;
        std::memset(&none, 0, sizeof(none));
        xParEmitterEmitCustom(e, 1.0f / 30.0f, &none);
        break;
    }
    default: break;
    }
    return 1;
}

void xParEmitterUpdate(xBase* b, xScene*, float dt) {
    xParEmitter* e = reinterpret_cast<xParEmitter*>(b);
    if (e->tasset && e->par_sys && (e->emit_flags & XPAREMIT_ON)) xParEmitterEmit(e, dt);
}

xPar* xParEmitterEmit(xParEmitter* e, float dt) { return xParEmitterEmit(e, dt, dt); }

// The part of a particle left over is carried to the next call: a rate of 6 with dt 0.25 makes
// 1.5, so 1 is due and 0.5 stays, and the next call reaches 2.0 and gives 2.
int32_t xParEmitterAdvanceRate(xParEmitter* e, float dt) {
    const xParInterp& rate = e->prop->rate;
    e->rate_time += dt;
    bool wrapped = false;
    // A period of 0 holds the clock at 0. The other properties read the same clock, so they stay
    // at their start too, and a random rate keeps its first draw.
    if (rate.freq == 0.0f) {
        e->rate_time = 0.0f;
    } else if (rate.freq > 0.0f && e->rate_time > rate.freq) {
        // Whole periods off at once: a tiny period from the data would take
        // for ever one at a time. A clock on a period's end stays there.
        wrapped = true;
        const float r = std::fmod(e->rate_time, rate.freq);
        e->rate_time = r > 0.0f ? r : rate.freq;
    }
    e->rate = xParInterpCompute(e->rate_mode, &rate, e->rate_time, wrapped, e->rate);
    e->rate_fraction += e->rate * dt;
    float whole = std::floor(e->rate_fraction);
    // A rate of no sense (negative, not a number) emits nothing.
    if (!(whole > 0.0f)) return 0;
    // Keeps the cast to int in range; what is above the limit stays in the fraction.
    if (whole > 100000.0f) whole = 100000.0f;
    e->rate_fraction -= whole;
    return static_cast<int32_t>(whole);
}

// Index 0 is the column and index 1 the row. Both stay 0 unless the system's texture command has
// birthMode 1, and a count of 0 is skipped because it cannot be a divisor.
void xParEmitterEmitSetTexIdxs(xPar* p, const xParSys* sys) {
    const xParCmdTex* tex = sys && sys->group ? sys->group->m_cmdTex : nullptr;
    p->m_texIdx[0] = p->m_texIdx[1] = 0;
    if (!tex || tex->birthMode != 1) return;
    if (tex->cols) p->m_texIdx[0] = static_cast<uint8_t>((xrand() >> 17) % tex->cols);
    if (tex->rows) p->m_texIdx[1] = static_cast<uint8_t>((xrand() >> 17) % tex->rows);
}

// Compares squared distances, which saves a root. Mode 3 removes what is beyond the distance, any
// other mode what is nearer.
bool xParEmitterCull(const xParEmitter* e, const xPar* p) {
    if (!(e->emit_flags & XPAREMIT_CULL)) return false;
    const xCamera* cam = zGlobalsMainCamera();
    if (!cam) return false;
    const xVec3 d = cam->mat.pos - p->m_pos;
    const float s = xVec3Length2(&d);
    return e->tasset->cull_mode == 3 ? s > e->tasset->cull_dist_sqr : s < e->tasset->cull_dist_sqr;
}

namespace {

// Where one emitting item puts its particles, and its entity if any.
struct Item {
    xVec3 pos;
    xEnt* ent;
};

// A missing object is looked up as a marker by its id. An object that offers no position leaves
// the item at the origin, and ent is set only when the model has a matrix to read.
Item itemOf(xBase* b, uint32_t id) {
    Item it = {{0, 0, 0}, nullptr};
    if (!b) {
        xMarkerFindPosition(id, &it.pos);
        return it;
    }
    if (b->baseType == kMarkerType) {
        const xMovePoint* m = reinterpret_cast<const xMovePoint*>(b);
        if (m->pos) it.pos = *m->pos;
    } else if (b->flags & XBASE_ENTITY) {
        xEnt* ent = reinterpret_cast<xEnt*>(b);
        if (ent->model && ent->model->mat) {
            it.pos = ent->model->mat[0].pos;
            it.ent = ent;
        }
    }
    return it;
}

// Passes isNew as 1, so each particle gets its own draw of a random property.
float interp(const xParInterp& v, float t, float current = 0.0f) {
    return xParInterpCompute(v.interp, &v, t, 1, current);
}

// One item's n particles; false when the pool ran dry.
bool emitItem(xParEmitter* e, const Item& it, int32_t n, float vt, xPar** last) {
    const xParEmitterAsset* a = e->tasset;
    // Hidden sources create nothing but return true, so a group goes on to its next item.
    if ((e->emit_flags & XPAREMIT_SOURCE_VISIBLE) && it.ent && !xEntIsVisible(it.ent)) return true;
    xVec3 pos = it.pos;
    xMat4x3 bone;
    const xMat4x3* boneMat = nullptr;
    xVec3 boneDir = {0, 0, 0};
    // Worked out once for the item. It also moves pos to the bone's point, so the source motion
    // below follows the bone.
    if (a->emit_type == 15 && it.ent) boneMat = xParEmitterTransformEntBone(&bone, &pos, &boneDir, a, it.ent, vt);
    xVec3 motion = {0, 0, 0};
    if (e->emit_flags & XPAREMIT_SOURCE_MOTION) {
        motion = pos - e->last_pos;
        e->last_pos = pos;
        // A move of more than 5 units (25 squared) between emissions is taken as a jump and gives
        // no velocity.
        if (xVec3Length2(&motion) > 25.0f) motion = {0, 0, 0};
    }
    const xParEmitterPropsAsset* p = e->prop;
    const float t = e->rate_time;
    bool ranDry = false;
    for (int32_t i = 0; i < n; ++i) {
        xPar* par = xParGroupAddPar(e->group);
        if (!par) {
            ranDry = true;
            continue;
        }
        const float life = interp(p->life, t);
        const float sb = interp(p->size_birth, t), sd = interp(p->size_death, t);
        par->m_life = par->m_lifeTotal = life;
        par->m_size = sb;
        // Change per second, so that the death size is reached when life ends: 1 to 3 over a life
        // of 2 gives 1. A life of 0 would divide by zero.
        par->m_sizeRate = (sd == sb || life == 0.0f) ? 0.0f : (sd - sb) / life;
        par->m_flag = 0;
        for (int c = 0; c < 4; ++c) {
            const float cb = interp(p->color_birth[c], t), cd = interp(p->color_death[c], t);
            par->m_colorValue[c] = cb;
            // The float value keeps its full range; only the byte copy is limited, as casting a
            // float outside 0..255 is undefined. The negated test also sends a value that is not a
            // number to 0.
            const float clamped = !(cb > 0.0f) ? 0.0f : (cb > 255.0f ? 255.0f : cb);
            par->m_c[c] = static_cast<uint8_t>(clamped);
            par->m_colorRate[c] = life == 0.0f ? 0.0f : (cd - cb) / life;
        }
        par->m_pos = pos;
        xParEmitterEmitSetTexIdxs(par, e->par_sys);
        xParEmitterEmitShape(par, e, vt, it.ent, boneMat, &boneDir);
        // Comes after the shape, which sets the velocity anew and would wipe it out.
        par->m_vel += motion;
        if (xParEmitterCull(e, par)) xParGroupKillPar(e->group, par);
        *last = par;
    }
    return !ranDry;
}

}  // namespace

// Here dt drives the clock and the count, while vt only scales velocities. The clock advances even
// when the emitter has no group or the system is full, and particles due then are dropped, not
// carried over.
xPar* xParEmitterEmit(xParEmitter* e, float dt, float vt) {
    if (!e->par_sys || !e->tasset) return nullptr;
    int32_t n = xParEmitterAdvanceRate(e, dt);
    if (n == 0 || !e->group) return nullptr;
    const uint32_t max = e->par_sys->tasset ? e->par_sys->tasset->maxPar : 0;
    if (max) {
        if (e->group->m_num >= int32_t(max)) return nullptr;
        // Cuts the count to the room left: with a maximum of 100 and 95 alive, 12 due become 5.
        if (n > int32_t(max) - e->group->m_num) n = int32_t(max) - e->group->m_num;
    }
    xPar* last = nullptr;
    xBase* src = e->source;
    if (src && src->baseType == kGroupType) {
        xGroup* g = reinterpret_cast<xGroup*>(src);
        const uint32_t count = xGroupGetCount(g);
        if (count == 0) return nullptr;
        // With this bit one random item gets all n particles; without it each item gets n of its
        // own.
        if (g->asset && (g->asset->groupFlags & 1)) {
            const uint32_t i = xrand() % count;
            emitItem(e, itemOf(xGroupFindItemPtr(g, i), xGroupGetItem(g, i)), n, vt, &last);
        } else {
            for (uint32_t i = 0; i < count; ++i)
                if (!emitItem(e, itemOf(xGroupFindItemPtr(g, i), xGroupGetItem(g, i)), n, vt, &last)) break;
        }
    } else if (src) {
        emitItem(e, itemOf(src, 0), n, vt, &last);
    } else {
        emitItem(e, Item{e->tasset->pos, nullptr}, n, vt, &last);
    }
    return last;
}

xPar* xParEmitterEmitCustom(xParEmitter* e, float dt, xParEmitterCustomSettings* s) {
    if (!e || !e->tasset || !s) return nullptr;
    xParEmitterAsset* a = e->tasset;
    xParEmitterPropsAsset* p = e->prop;
    const uint32_t f = s->custom_flags;
    // The zero properties are shared by every emitter without its own: what
    // one emission puts there is always taken back.
    const bool saveAsset = (f & XPAREMIT_CUSTOM_SAVE) != 0;
    const bool saveProps = saveAsset || p == &sDummyProp;
    if (saveAsset) sSavedAsset = *a;
    if (saveProps) sSavedProp = *p;
    if (f & XPAREMIT_CUSTOM_POS) a->pos = s->pos;
    if (f & XPAREMIT_CUSTOM_RATE) p->rate = s->rate;
    if (f & XPAREMIT_CUSTOM_LIFE) p->life = s->life;
    if (f & XPAREMIT_CUSTOM_SHAPE_OBJ) e->shape_obj = s->shape_obj;
    if (f & XPAREMIT_CUSTOM_SIZE_BIRTH) p->size_birth = s->size_birth;
    if (f & XPAREMIT_CUSTOM_SIZE_DEATH) p->size_death = s->size_death;
    // The settings type has its own vel, which hides the one it inherits, so callers must fill the
    // derived field.
    if (f & XPAREMIT_CUSTOM_VEL) {
        a->vel = s->vel;
        p->vel = s->vel;
    }
    if (f & XPAREMIT_CUSTOM_ANGLE) a->vel_angle_variation = s->vel_angle_variation;
    if (f & XPAREMIT_CUSTOM_COLOR_BIRTH)
        for (int i = 0; i < 4; ++i) p->color_birth[i] = s->color_birth[i];
    if (f & XPAREMIT_CUSTOM_COLOR_DEATH)
        for (int i = 0; i < 4; ++i) p->color_death[i] = s->color_death[i];
    if (f & XPAREMIT_CUSTOM_RADIUS) {
        // In these shapes the radius is the first float of the union, so one write serves circles,
        // spheres and oriented circles. Lines, cylinders and bones keep theirs elsewhere and are
        // left alone.
        switch (a->emit_type) {
        case 1: case 2: case 7: case 8: case 10: case 11: case 13: case 14:
            a->shape.circle.radius = s->radius;
            break;
        default: break;
        }
    }
    // No return may be put between the overrides and the restore below, or the changed values
    // would stay in the shared assets.
    xPar* last = xParEmitterEmit(e, dt);
    if (saveAsset) *a = sSavedAsset;
    if (saveProps) *p = sSavedProp;
    return last;
}

void xParEmitterDestroy() {}
