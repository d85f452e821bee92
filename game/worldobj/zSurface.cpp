/*
 * Builds one surface object per surface asset and answers questions about them: slide angles,
 * friction, damage, wall jumps and the like. Most answers are read straight from the asset bytes
 * at fixed offsets through the property record, while friction, the on/off state and the texture
 * and UV animation are live copies that events and updates change. zSurfaceInit fills the array,
 * zSurfaceSetup then ties animations to their groups in the scene, and zSurfaceRegisterMapper
 * supplies the table that turns world material indices into surfaces. Lookups that find nothing
 * fall back on one shared default surface.
 */
#include "game/worldobj/zSurface.h"

#include "engine/asset/xstransvc.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xGroup.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/package/xpkrsvc.h"
#include "engine/serial/xserializer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGame.h"
#include "sdk/os/os.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {
constexpr uint32_t kAssetType = 0x53555246;   // 'SURF'
constexpr uint32_t kMapperType = 0x4D415052;  // 'MAPR'
constexpr uint8_t kBaseSurface = 26;
constexpr uint8_t kBaseGroup = 17;

// Offsets in the surface asset.
constexpr uint32_t kDamageType = 0x08;
constexpr uint32_t kSticky = 0x09;
constexpr uint32_t kDamageFlags = 0x0A;
constexpr uint32_t kSlideStart = 0x0D;
constexpr uint32_t kSlideStop = 0x0E;
constexpr uint32_t kPhysics = 0x0F;
constexpr uint32_t kFriction = 0x10;
constexpr uint32_t kTexAnimFlags = 0x34;
constexpr uint32_t kTexAnims = 0x38;  // two of 12 bytes
constexpr uint32_t kUVFlags = 0x50;
constexpr uint32_t kUVLayers = 0x54;  // two of 96 bytes
constexpr uint32_t kOnAtStart = 0x114;
constexpr uint32_t kOutOfBoundsDelay = 0x118;
// The four floats after the out-of-bounds delay belong to the player: a
// wall jump's height and push scales, the hurt time and knock height of a
// hurtful surface.
constexpr uint32_t kWallJumpHeightScale = 0x11C;
constexpr uint32_t kWallJumpVelocityScale = 0x120;
constexpr uint32_t kDamageTime = 0x124;
constexpr uint32_t kKnockHeight = 0x128;
constexpr uint8_t kWallJumpFlag = 0x20;  // in the physics flags
constexpr float kDegToRad = 3.14159265f / 180.0f;
constexpr float kPi = 3.14159265f;

// Events.
constexpr uint32_t kEventReset = 10;
constexpr uint32_t kEventToggle = 15;
constexpr uint32_t kEventOn = 38;
constexpr uint32_t kEventOff = 39;
constexpr uint32_t kEventTextureAnimateOn = 241;
constexpr uint32_t kEventTextureAnimateOff = 242;
constexpr uint32_t kEventTextureAnimateToggle = 243;
constexpr uint32_t kEventSetTextureAnimGroup = 247;
constexpr uint32_t kEventSetTextureAnimSpeed = 248;
constexpr uint32_t kEventTextureAnimateStep = 249;

// Copying the bytes out, rather than casting the pointer, keeps the read clear of alignment and
// aliasing rules. The value is taken in host order, unlike be32 below.
float floatAt(const uint8_t* a, uint32_t at) {
    float f;
    std::memcpy(&f, a + at, sizeof f);
    return f;
}
uint32_t wordAt(const uint8_t* a, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, a + at, sizeof v);
    return v;
}
uint16_t halfAt(const uint8_t* a, uint32_t at) {
    uint16_t v;
    std::memcpy(&v, a + at, sizeof v);
    return v;
}
xVec3 vecAt(const uint8_t* a, uint32_t at) { return {floatAt(a, at), floatAt(a, at + 4), floatAt(a, at + 8)}; }

// The mapper is read where it lies, big-endian.
uint32_t be32(const uint8_t* p) {
    // The bytes 00 00 01 02 give 258 whatever the host's byte order.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The default surface and its asset: friction 1, slides from 20 degrees to
// 10, no damage, no flags, no out-of-bounds delay, on.
struct DefaultSurface {
    alignas(4) uint8_t asset[zSurfaceAssetSize];
    zSurfaceProps props;
    xSurface surf;
    DefaultSurface() { build(); }
    // Starts from scratch on each call, so zSurfaceInit can use it to undo changes made to the
    // default surface through the pointer that zSurfaceGetDefault hands out.
    void build() {
        std::memset(asset, 0, sizeof asset);
        asset[kSlideStart] = 20;
        asset[kSlideStop] = 10;
        asset[kOnAtStart] = 1;
        const float one = 1.0f, none = -1.0f;
        std::memcpy(asset + kFriction, &one, sizeof one);
        std::memcpy(asset + kOutOfBoundsDelay, &none, sizeof none);
        props = {};
        props.asset = asset;
        surf = {};
        surf.base.baseType = kBaseSurface;
        surf.friction = 1.0f;
        surf.state = 0;
        // Points into this same object, so a DefaultSurface must not be copied or moved.
        surf.props = &props;
    }
};
DefaultSurface sDef_surf;

// The property records, one per surface of the array.
zSurfaceProps* zsps = nullptr;

// The registered mapper: at most one, its rows cut to what its asset holds.
const uint8_t* sMapper = nullptr;
uint32_t sMapperRows = 0;
// Doubles as the "registered" flag: while it is 1, further mappers are turned away.
uint32_t sMapperCount = 0;

// Null when the surface, its record or the record's asset is missing. The getters lean on this to
// give a fixed answer instead of reading through a null pointer.
const uint8_t* assetOf(const xSurface* surf) { return surf && surf->props ? surf->props->asset : nullptr; }

// The animation state of one property record from its asset.
void readAnimation(zSurfaceProps* p) {
    const uint8_t* a = p->asset;
    p->texanim_flags = wordAt(a, kTexAnimFlags);
    p->uvfx_flags = wordAt(a, kUVFlags);
    // For k = 1 the texture entry starts at 0x44 and the UV layer at 0xB4. That layer ends at
    // 0x114, exactly where the on-at-start byte lies.
    for (uint32_t k = 0; k < 2; ++k) {
        const uint32_t t = kTexAnims + 12 * k;
        zSurfTextureAnim& ta = p->texanim[k];
        ta.mode = halfAt(a, t + 2);
        ta.group_id = wordAt(a, t + 4);
        ta.speed = floatAt(a, t + 8);
        ta.frame = 0.0f;
        ta.group_idx = 0;
        // Only the id is known at this point. zSurfaceSetup looks the group up later, and until
        // then updateTexture leaves this animation still.
        ta.group = nullptr;
        const uint32_t u = kUVLayers + 96 * k;
        zSurfUVFX& uv = p->uvfx[k];
        uv.mode = wordAt(a, u);
        uv.rot = floatAt(a, u + 0x04);
        uv.rot_spd = floatAt(a, u + 0x08);
        uv.trans = vecAt(a, u + 0x0C);
        uv.trans_spd = vecAt(a, u + 0x18);
        uv.scale = vecAt(a, u + 0x24);
        uv.scale_spd = vecAt(a, u + 0x30);
        uv.pulse_start = vecAt(a, u + 0x3C);
        uv.pulse_end = vecAt(a, u + 0x48);
        uv.pulse_freq = vecAt(a, u + 0x54);
        uv.uPulseTimer = 0.0f;
        uv.vPulseTimer = 0.0f;
    }
}

// A group of texture objects named by id, or null when the id names none.
xGroup* findGroup(uint32_t id) {
    if (!id) return nullptr;
    xBase* b = zSceneFindObject(id);
    // An id may name any kind of scene object, so the type is checked before the cast.
    return b && b->baseType == kBaseGroup ? reinterpret_cast<xGroup*>(b) : nullptr;
}

// The surface object whose id this is, or null.
xSurface* surfaceById(uint32_t id) {
    if (!id) return nullptr;
    const uint16_t n = xSurfaceGetNumSurfaces();
    for (uint16_t i = 0; i < n; ++i) {
        xSurface* s = xSurfaceGetByIdx(i);
        if (s && s->base.id == id && s->base.baseType == kBaseSurface) return s;
    }
    return nullptr;
}

// Wraps v into [0, range).
float wrap(float v, float range) {
    // An infinity or NaN would otherwise stay in the running value for good, since each update
    // builds on the last.
    if (!std::isfinite(v)) return 0.0f;
    float w = std::fmod(v, range);
    // fmod keeps the sign of v: -0.25 with a range of 1 stays -0.25 and is lifted to 0.75.
    if (w < 0.0f) w += range;
    // A tiny negative remainder plus the range can round up to the range itself, which lies
    // outside the half-open interval.
    return w >= range ? 0.0f : w;
}

// One axis of a pulse: from start to end and back over 2 / frequency seconds.
float pulse(float& timer, float start, float end, float freq, float dt) {
    // A frequency of 0 means no motion, and it must not reach the division below.
    if (freq == 0.0f) return start;
    timer += dt;
    // p counts half cycles. At frequency 0.5 a timer of 1 s gives p = 0.5 and about 71% of the way
    // to the end value, 2 s gives p = 1 and the end itself, and 3 s is back at 71%.
    const float p = timer * freq;
    const int32_t n = int32_t(p);
    // Keeps the timer small so it does not lose precision over a long session. p was taken before
    // the cut, so this call's result is not affected.
    if (n > 1) timer -= 2.0f / freq;
    // Drops whole cycles from p: 2.1 has n = 2 and goes on as 0.1, while 1.5 has n = 1 and stays
    // 1.5, on the way back.
    const float even = float(n - (n & 1));
    return start + (end - start) * std::sin(kPi / 2.0f * (p - even));
}

void updateUV(zSurfUVFX& uv, float dt) {
    switch (uv.mode) {
    case 0:
        uv.rot = wrap(uv.rot + uv.rot_spd * dt, 360.0f);
        uv.trans.x = wrap(uv.trans.x + uv.trans_spd.x * dt, 1.0f);
        uv.trans.y = wrap(uv.trans.y + uv.trans_spd.y * dt, 1.0f);
        // Unlike x and y, the z parts of the translation and scale run on without wrapping.
        uv.trans.z += uv.trans_spd.z * dt;
        uv.scale.x = wrap(uv.scale.x + uv.scale_spd.x * dt, 8.0f);
        uv.scale.y = wrap(uv.scale.y + uv.scale_spd.y * dt, 8.0f);
        uv.scale.z += uv.scale_spd.z * dt;
        break;
    case 1: {
        // Driven by gFrameCount and not by dt, so all layers in this mode move in step. The four
        // values swing between -1 and 1, one swing taking about 157 counts.
        const float s = std::sin(0.04f * float(gFrameCount));
        uv.trans.x = uv.trans.y = uv.scale.x = uv.scale.y = s;
        break;
    }
    // Each axis has its own timer, so u and v may pulse at different frequencies. The rotation is
    // not touched in this mode.
    case 2:
        uv.trans.x = pulse(uv.uPulseTimer, uv.pulse_start.x, uv.pulse_end.x, uv.pulse_freq.x, dt);
        uv.trans.y = pulse(uv.vPulseTimer, uv.pulse_start.y, uv.pulse_end.y, uv.pulse_freq.y, dt);
        uv.scale.x = uv.scale.y = 1.0f;
        break;
    default: break;
    }
}

void updateTexture(zSurfTextureAnim& ta, float dt) {
    if (!ta.group) return;
    const uint32_t count = xGroupGetCount(ta.group);
    // An empty group has no frame to show, and the modulo operations below would divide by zero.
    if (count == 0) return;
    // frame holds the part of a step not yet taken. At speed 15 and a dt of 1/30 s it gains 0.5
    // per update, so the index moves on every second one.
    ta.frame += ta.speed * dt;
    if (ta.frame >= 1.0f) {
        const float whole = std::floor(ta.frame);
        // A frame rate that leaps past any group's size steps a group's worth.
        const int64_t n = whole < 4294967296.0f ? int64_t(whole) : int64_t(count);
        int64_t idx = int64_t(ta.group_idx);
        // Mode 0 steps forward, mode 1 steps back and mode 2 picks at random, possibly the same
        // frame again. Any other mode leaves the index alone.
        if (ta.mode == 0) idx += n;
        else if (ta.mode == 1) idx -= n;
        else if (ta.mode == 2) idx = int64_t(xrand() % count);
        ta.frame -= whole;
        // Brings the index back into the group. In a group of 4, stepping 2 on from 3 gives 5 and
        // so 1; stepping 1 back from 0 gives -1, which the next line lifts to 3.
        idx %= int64_t(count);
        if (idx < 0) idx += int64_t(count);
        ta.group_idx = uint32_t(idx);
    } else if (ta.group_idx >= count) {
        // An event may have swapped in a smaller group since the last step, so the index is
        // checked even when no step is due.
        ta.group_idx %= count;
    }
}

// Whether a downward contact's surface can be stood on: the surface of the
// entity model it hit; world contacts and models without one can.
bool standOnQuery(const xCollis* coll) {
    if (!coll->object || !(coll->object->flags & XBASE_ENTITY)) return true;
    const xEnt* ent = reinterpret_cast<const xEnt*>(coll->object);
    // The model recorded in the contact comes first; the entity's main model serves when the
    // contact names none.
    const xModelInstance* model = coll->model ? coll->model : ent->model;
    return !model || zSurfaceGetStandOn(model->surf) != 0;
}

// A surface whose asset cannot be used stands in as the default surface.
void makeDefault(xSurface* surf) {
    // The surface keeps its place in the array, so array indices still match asset indices.
    surf->base.baseType = kBaseSurface;
    surf->friction = 1.0f;
    surf->state = 0;
    // The record stays the surface's own and only the asset bytes are shared, so animation events
    // sent here do not reach other surfaces.
    if (surf->props) {
        *surf->props = {};
        surf->props->asset = sDef_surf.asset;
    }
}
}  // namespace

void zSurfaceInit() {
    int32_t n = xSTAssetCountByType(kAssetType);
    if (n < 0) n = 0;
    // Surfaces are counted and indexed with 16 bits, so a larger number would wrap round in the
    // cast below.
    if (n > 0xFFFF) {
        OSReport("surfaces: %d surface assets, the first 65535 kept\n", n);
        n = 0xFFFF;
    }
    xSurfaceInit(uint16_t(n));
    const uint16_t count = xSurfaceGetNumSurfaces();
    zsps = nullptr;
    if (count > 0) {
        void* mem = xMemAlloc(gActiveHeap, uint32_t(count) * sizeof(zSurfaceProps), 0);
        zsps = static_cast<zSurfaceProps*>(mem);
    }
    for (uint16_t i = 0; i < count; ++i) {
        xSurface* surf = xSurfaceGetByIdx(i);
        // The heap block is raw memory, so each record is constructed in place. If the allocation
        // failed the surfaces get no record, and the getters answer with their defaults.
        zSurfaceProps* props = zsps ? new (&zsps[i]) zSurfaceProps{} : nullptr;
        surf->props = props;
        uint32_t size = 0;
        void* data = xSTFindAssetByType(kAssetType, i, &size);
        // Preparation has to come before any field is read. The fixed offsets are read later
        // without further checks, so an asset too short for them must be turned away here.
        if (!data || !xObjAssetPrepare(kAssetType, data, size) || size < zSurfaceAssetSize) {
            OSReport("surfaces: surface asset %u of %u bytes is shorter than a surface, the default stands in\n",
                     unsigned(i), data ? unsigned(size) : 0u);
            makeDefault(surf);
            continue;
        }
        const uint8_t* a = static_cast<const uint8_t*>(data);
        // Goes first: the link count tested below comes from it, and the type, links and handler
        // set afterwards must be the ones that stay.
        xBaseInit(&surf->base, reinterpret_cast<const xBaseAsset*>(a));
        surf->base.baseType = kBaseSurface;
        surf->base.links =
            surf->base.linkCount ? reinterpret_cast<const xLinkAsset*>(a + zSurfaceAssetSize) : nullptr;
        surf->base.eventHandler = zSurfaceEventCB;
        surf->friction = floatAt(a, kFriction);
        // The sense is reversed between the two: an asset byte of 0 gives state 1, off, and any
        // other value gives state 0, on.
        surf->state = a[kOnAtStart] == 0 ? 1 : 0;
        if (props) {
            props->asset = a;
            readAnimation(props);
        }
    }
    sDef_surf.build();
    // Lets the collision code ask about surfaces through a function pointer, without depending on
    // this module.
    xCollideStandOnQuery = standOnQuery;
}

xSurface* zSurfaceGetByIdx(uint16_t n) { return xSurfaceGetByIdx(n); }

uint16_t zSurfaceCount() { return xSurfaceGetNumSurfaces(); }

// Call this once the scene's objects can be found by id. An id that names no group leaves the
// animation without one, and it then stays still.
void zSurfaceSetup(xSurface* surf) {
    if (!surf || !surf->props) return;
    for (zSurfTextureAnim& ta : surf->props->texanim) ta.group = findGroup(ta.group_id);
}

// The surface must not be null, as its friction is written without a check; the event callback has
// tested it by then.
void zSurfaceResetSurface(xSurface* surf) {
    xSurfaceReset(surf);
    const uint8_t* a = assetOf(surf);
    surf->friction = a ? floatAt(a, kFriction) : 1.0f;
}

// The on/off state plays no part here: a surface that is off goes on animating.
void zSurfaceUpdate(xBase* obj, xScene*, float dt) {
    xSurface* surf = reinterpret_cast<xSurface*>(obj);
    zSurfaceProps* p = surf ? surf->props : nullptr;
    if (!p || !p->asset) return;
    // Bit k of the flags enables layer k; the texture animations below use their own flags the
    // same way.
    for (uint32_t k = 0; k < 2; ++k)
        if (p->uvfx_flags & (1u << k)) updateUV(p->uvfx[k], dt);
    for (uint32_t k = 0; k < 2; ++k)
        if (p->texanim_flags & (1u << k)) updateTexture(p->texanim[k], dt);
}

int32_t zSurfaceEventCB(xBase*, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget) {
    xSurface* surf = reinterpret_cast<xSurface*>(to);
    if (!surf) return 1;
    const float p0 = toParam ? toParam[0] : 0.0f;
    // The fourth parameter picks which of the two texture animations is meant: 0, or no
    // parameters, the first, and anything else the second.
    const uint32_t k = toParam && toParam[3] != 0.0f ? 1 : 0;
    const uint32_t bit = 1u << k;
    zSurfaceProps* p = surf->props;
    switch (toEvent) {
    case kEventReset:
        zSurfaceResetSurface(surf);
        surf->state = 0;
        break;
    case kEventOn: surf->state = 0; break;
    case kEventOff: surf->state = 1; break;
    case kEventToggle: surf->state = surf->state ? 0 : 1; break;
    default: break;
    }
    // The on/off events above work without a property record; the animation events below write to
    // it.
    if (!p) return 1;
    zSurfTextureAnim& ta = p->texanim[k];
    switch (toEvent) {
    case kEventTextureAnimateOn: p->texanim_flags |= bit; break;
    // Only the bit is cleared. The frame and index stay, so switching the animation on again
    // carries on from the same picture.
    case kEventTextureAnimateOff: p->texanim_flags &= ~bit; break;
    case kEventTextureAnimateToggle: p->texanim_flags ^= bit; break;
    case kEventSetTextureAnimGroup:
        // Only a group of the scene can drive the frames.
        if (toParamWidget && toParamWidget->baseType == kBaseGroup) {
            // The id is stored along with the pointer so that a later zSurfaceSetup finds this
            // group again and not the asset's.
            ta.group_id = toParamWidget->id;
            ta.group = reinterpret_cast<xGroup*>(toParamWidget);
        } else {
            ta.group_id = 0;
            ta.group = nullptr;
        }
        break;
    case kEventSetTextureAnimSpeed: ta.speed = p0; break;
    case kEventTextureAnimateStep:
        if (p->texanim_flags & 0x1) ta.frame += p0;
        break;
    default: break;
    }
    return 1;
}

// The asset's bit forbids standing, so a surface without an asset can be stood on.
int32_t zSurfaceGetStandOn(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a && (a[kPhysics] & 0x08) ? 0 : 1;
}

xSurface* zSurfaceGetDefault() { return &sDef_surf.surf; }

void zSurfaceRegisterMapper(uint32_t mapperID) {
    // The first mapper accepted wins, and later ones are ignored until zSurfaceExit clears the
    // count.
    if (sMapperCount != 0 || mapperID == 0) return;
    uint32_t size = 0;
    const uint8_t* data = static_cast<const uint8_t*>(xSTFindAsset(mapperID, &size));
    if (!data) return;
    st_PKR_ASSET_TOCINFO info = {};
    // A mapper is refused only when its type is known and differs; one without type information
    // goes on to the size checks.
    if (xSTGetAssetInfo(mapperID, &info) && info.typeref && info.typeref->typetag != kMapperType) {
        OSReport("surfaces: mapper 0x%08X is not a surface mapper, world materials take the default surface\n",
                 mapperID);
        return;
    }
    if (size < zSurfaceMapperHeader) {
        OSReport("surfaces: mapper 0x%08X of %u bytes is shorter than its header, world materials take the default "
                 "surface\n",
                 mapperID, size);
        return;
    }
    uint32_t rows = be32(data + 4);
    // The row count in the asset is not taken at its word. Cutting it to the whole rows that fit
    // keeps zSurfaceGetSurface from reading past the end.
    const uint32_t fit = (size - zSurfaceMapperHeader) / zSurfaceMapperRow;
    if (rows > fit) {
        OSReport("surfaces: mapper 0x%08X names %u rows, its %u bytes hold %u\n", mapperID, rows, size, fit);
        rows = fit;
    }
    // The data is not copied, so the asset has to stay loaded for as long as the mapper is
    // registered.
    sMapper = data;
    sMapperRows = rows;
    sMapperCount = 1;
}

// Finds the surface for a world material and never returns null. Each row holds a surface id
// followed by a material index.
xSurface* zSurfaceGetSurface(uint32_t materialIndex) {
    if (sMapperCount == 0 || !sMapper) return zSurfaceGetDefault();
    // Only the low 16 bits count: 0x00020005 looks for material 5.
    const uint32_t m = materialIndex & 0xFFFF;
    for (uint32_t i = 0; i < sMapperRows; ++i) {
        const uint8_t* row = sMapper + zSurfaceMapperHeader + i * zSurfaceMapperRow;
        if (be32(row + 4) != m) continue;
        // A row whose surface does not exist does not end the search, as a later row may name the
        // same material.
        if (xSurface* s = surfaceById(be32(row))) return s;
    }
    return zSurfaceGetDefault();
}

xSurface* zSurfaceGetSurface(const xCollis* coll) {
    if (!coll || !(coll->flags & k_HIT_IT)) return zSurfaceGetDefault();
    xSurface* s = nullptr;
    // A contact with an object takes the surface of the model it hit. A contact with the world has
    // no object, and its id is the material index to look up.
    if (coll->object)
        s = coll->model ? coll->model->surf : nullptr;
    else
        s = zSurfaceGetSurface(coll->id);
    return s ? s : zSurfaceGetDefault();
}

// This getter and the next two return the bit itself, so a set flag comes back as 1, 2 or 4. Test
// the result against 0, not against 1.
uint32_t zSurfaceGetSlide(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? (a[kPhysics] & 0x01) : 0;
}
uint32_t zSurfaceGetMatchOrient(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? (a[kPhysics] & 0x02) : 0;
}
uint32_t zSurfaceGetStep(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? (a[kPhysics] & 0x04) : 0;
}
uint32_t zSurfaceOutOfBounds(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a && (a[kPhysics] & 0x10) ? 1 : 0;
}
// The asset stores whole degrees in one byte and the result is in radians. The fallback of
// 0.349066 is the default surface's 20 degrees.
float zSurfaceGetSlideStartAngle(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? a[kSlideStart] * kDegToRad : 0.349066f;
}
float zSurfaceGetSlideStopAngle(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? a[kSlideStop] * kDegToRad : 0.174533f;
}
uint32_t zSurfaceGetDamageType(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? a[kDamageType] : 0;
}
uint32_t zSurfaceGetDamagePassthrough(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? (a[kDamageFlags] & 0x01) : 0;
}
uint32_t zSurfaceGetSticky(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? a[kSticky] : 0;
}
// Without an asset the answer is -1, the same value the default surface's asset carries for no
// delay.
float zSurfaceGetOutOfBoundsDelay(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? floatAt(a, kOutOfBoundsDelay) : -1.0f;
}
// Reads the live value on the surface and not the asset's, so changes made at run time count.
float zSurfaceGetFriction(const xSurface* surf) { return surf ? surf->friction : 1.0f; }
int32_t zSurfaceGetSlickness(const xSurface* surf) {
    const float f = zSurfaceGetFriction(surf);
    // A friction of 0 (or a damaged value) is as slippery as a surface gets.
    if (!(f > 0.0f)) return 1000;
    // The inverse is cut to a whole number: friction 0.3 gives 3 and friction 2 gives 0. Capping
    // before the conversion keeps a minute friction from overflowing the integer.
    const float inv = 1.0f / f;
    return inv >= 1000.0f ? 1000 : int32_t(inv);
}
// Friction is the exponent. An x of 0.5 stays 0.5 at friction 1, drops to 0.25 at friction 2 and
// becomes 1 at friction 0.
float zSurfaceGetDamping(const xSurface* surf, float x) { return std::pow(x, zSurfaceGetFriction(surf)); }

// The buffer needs room for 13 bytes, the longest name being SHALLOWWATER with its terminator. A
// type outside the table gives an empty string.
void zSurfaceGetName(int32_t type, char* buffer) {
    static const char* const kNames[] = {
        "DEFAULT", "TILE",     "CARPET", "SHORTGRASS", "LONGGRASS",    "GRAVEL",    "DIRT",     "MUD",
        "THORNS",  "METAL",    "SHEETMETAL", "CONCRETE", "MARBLE",     "STONE",     "WOOD",     "SNOW",
        "ICE",     "SHALLOWWATER", "DEEPWATER", "TAR",   "SPECIAL1",   "DeepAcid",  "NONE",
    };
    if (!buffer) return;
    buffer[0] = '\0';
    if (type >= 0 && type < int32_t(sizeof kNames / sizeof kNames[0])) std::strcpy(buffer, kNames[type]);
}

void zSurfaceSave(xSurface* o, xSerial* s) { xSurfaceSave(o, s); }
void zSurfaceLoad(xSurface* o, xSerial* s) { xSurfaceLoad(o, s); }

// Clearing the mapper count matters as much as the pointers: without it the next
// zSurfaceRegisterMapper would return at once.
void zSurfaceExit() {
    xSurfaceExit();
    zsps = nullptr;
    sMapper = nullptr;
    sMapperRows = 0;
    sMapperCount = 0;
}

uint32_t zSurfaceGetNoLedge(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a && (a[kPhysics] & 0x40) ? 1 : 0;
}

uint32_t zSurfaceGetWallJump(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a && (a[kPhysics] & kWallJumpFlag) ? 1 : 0;
}

// Takes the property record itself, not the surface as most getters do. Without a record or asset
// the scale is 0, so a caller that multiplies by it gets no height.
float zSurfaceGetWallJumpHeightScale(const zSurfaceProps* props) {
    return props && props->asset ? floatAt(props->asset, kWallJumpHeightScale) : 0.0f;
}

float zSurfaceGetWallJumpVelocityScale(const zSurfaceProps* props) {
    return props && props->asset ? floatAt(props->asset, kWallJumpVelocityScale) : 0.0f;
}

float zSurfaceGetDamageTime(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? floatAt(a, kDamageTime) : 0.0f;
}

float zSurfaceGetKnockHeight(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? floatAt(a, kKnockHeight) : 0.0f;
}
