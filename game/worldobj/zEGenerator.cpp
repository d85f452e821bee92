/*
 * Runs an entity that, while on, throws two lightning bolts from a point on itself to one target
 * picked at random from its links. Init binds the asset, the hooks and an optional animation, and
 * Setup counts the targets; it has to run before Reset, which may turn the generator on and so
 * draw from that count. TurnOn fixes both ends, starts the timer and makes the bolts, Update moves
 * the ends and counts down, and TurnOff removes the bolts. Events lead to the same functions, and
 * zEGenerator_ArcSegment hands the current arc to other code.
 */
#include "game/worldobj/zEGenerator.h"

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xMovePoint.h"
#include "engine/scene/xScene.h"
#include "engine/serial/xserializer.h"
#include "game/asset/zAssetAnimTable.h"
#include "game/collision/zCollGeom.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFX.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zEntEventCommon.h"

namespace {

constexpr uint32_t kEGenType = 0x4547454E;  // 'EGEN'
constexpr uint8_t kBaseEGen = 41;
constexpr uint8_t kBaseMovePoint = 13;
constexpr uint8_t kBaseBoulder = 47;
// What the generator collides with while its collision is on; a chkby of 0 turns it off.
constexpr uint8_t kSolidMask = XENT_COLLTYPE_NPC | XENT_COLLTYPE_PLYR;
constexpr uint32_t kAnimStateOn = 0x10;

enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kReset = 10,
    kToggle = 15,
    kOn = 38,
    kOff = 39,
    kCollisionOn = 83,
    kCollisionOff = 84,
    kCollisionVisibleOn = 85,
    kCollisionVisibleOff = 86,
    kArcto = 192,
    kLaunchShrapnel = 469,
    kFastVisible = 503,
    kFastInvisible = 504,
    kCameraCollideOff = 520,
    kCameraCollideOn = 521,
};

// Gives null for a null pointer, another base type, a non-entity or a generator without an asset,
// so the event handler and the two queries at the end can be handed any object.
zEGenerator* asGen(xBase* b)
{
    if (!b || b->baseType != kBaseEGen || !(b->flags & XBASE_ENTITY)) return nullptr;
    zEGenerator* g = reinterpret_cast<zEGenerator*>(b);
    return g->ent.asset ? g : nullptr;
}

// Takes a point from the entity's own space into the world. Without a model matrix the point is
// handed back unchanged.
void toWorld(xVec3* out, const xEnt& e, const xVec3& local)
{
    if (e.model && e.model->mat)
        xMat4x3Toworld(out, xModelGetFrame(e.model), &local);
    else
        *out = local;
}

// A link that may name a target: found, and sent as "Arcto".
xBase* arcTarget(const xLinkAsset& link)
{
    // Tested first, which spares the scene search for links that carry other events. The result
    // can still be null when the id names no object.
    if (link.targetEvent != kArcto) return nullptr;
    return zSceneFindObject(link.targetId);
}

// Speed 0 freezes the animation and 1 runs it. A generator without its animation is left alone,
// which is why each pointer on the way is tested.
void setAnimSpeed(zEGenerator* g, float speed)
{
    xModelInstance* m = g->ent.model;
    if (g->afile && m && m->anim && m->anim->single) m->anim->single->currentSpeed = speed;
}

void killBolts(zEGenerator* g)
{
    // Taken by reference so that the slot itself is cleared; a second call, or the next update,
    // then finds null instead of a removed bolt.
    for (zLightning*& b : g->lfx) {
        if (b) zLightningKill(b);
        b = nullptr;
    }
}

// Brings the bound to where the model stands. Called on reset and whenever collision is turned on,
// so that collision starts from the present place.
void boundUpdate(xEnt* ent)
{
    if (ent->bupdate && ent->model) ent->bupdate(ent, &xModelGetFrame(ent->model)->pos);
}

// The hooks give the entity code the signatures it expects. Their casts hold only while ent is the
// first member of zEGenerator.
void updateHook(xEnt* ent, xScene* sc, float dt) { zEGenerator_Update(reinterpret_cast<zEGenerator*>(ent), sc, dt); }
void moveHook(xEnt* ent, xScene* sc, float dt, xEntFrame* f)
{
    zEGenerator_Move(reinterpret_cast<zEGenerator*>(ent), sc, dt, f);
}
void renderHook(xEnt* ent) { zEGenerator_Render(reinterpret_cast<zEGenerator*>(ent)); }

}  // namespace

void zEGenerator_Init(void* object, void* asset)
{
    zEGenerator_Init(static_cast<zEGenerator*>(object), static_cast<xEntAsset*>(asset));
}

void zEGenerator_Init(zEGenerator* g, xEntAsset* asset)
{
    zEntInit(&g->ent, asset, kEGenType);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(asset);
    // The generator's part and the links lie in the same block as the entity asset and are pointed
    // at, not copied, so the block must outlive the generator.
    g->zasset = reinterpret_cast<const zEGenAsset*>(bytes + kEGenPartAt);
    g->ent.base.links = asset->base.linkCount ? reinterpret_cast<const xLinkAsset*>(bytes + kEGenLinksAt) : nullptr;
    g->ent.update = updateHook;
    g->ent.move = moveHook;
    g->ent.base.eventHandler = zEGeneratorEventCB;
    g->ent.render = renderHook;
    g->flags = 0;
    g->num_dsts = 0;
    g->tmr = 0.0f;
    g->afile = nullptr;
    g->src_pos = g->dst_pos = g->dst_off = {0.0f, 0.0f, 0.0f};
    g->dst = nullptr;
    g->lfx[0] = g->lfx[1] = nullptr;

    uint32_t size = 0;
    void* raw = g->zasset->onAnimID ? xSTFindAsset(g->zasset->onAnimID, &size) : nullptr;
    // The animation is optional: without an id, a usable file, a model or a current scene the
    // generator is complete at this point and works unanimated.
    if (!raw || !zAnimRawPrepare(raw, size) || !g->ent.model || !g_xSceneCur) return;
    g->afile = xAnimFileNew(raw, "", 0, nullptr);
    if (!g->afile) return;
    xAnimTable* table = xAnimTableNew("", nullptr, 0);
    // The file is already set here although the model got no animation from it, a case
    // setAnimSpeed covers by testing the model's anim too.
    if (!table) return;
    xAnimTableNewState(table, "On", kAnimStateOn, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                       xAnimDefaultBeforeEnter, nullptr, nullptr);
    xAnimTableAddFile(table, g->afile, "On");
    g->ent.atbl = table;
    g->ent.model->anim = xAnimPoolAlloc(&g_xSceneCur->animPool, &g->ent, table, g->ent.model);
}

void zEGenerator_Setup(zEGenerator* g, xScene*)
{
    if (!g->ent.asset) return;
    zEntSetup(&g->ent);
    // Starts from zero so that a repeated setup does not count the same links twice.
    g->num_dsts = 0;
    for (uint32_t i = 0; g->ent.base.links && i < g->ent.base.linkCount; ++i) {
        xBase* t = arcTarget(g->ent.base.links[i]);
        if (t && (t->baseType == kBaseMovePoint || (t->flags & XBASE_ENTITY))) ++g->num_dsts;
    }
}

void zEGenerator_Reset(zEGenerator* g, xScene*)
{
    if (!g->ent.asset) return;
    zEntReset(&g->ent);
    // The stored flags replace the running ones, and turning on or off then brings timer, bolts
    // and animation into line with them.
    g->flags = g->zasset->flags;
    if (g->flags & ZEGEN_ON)
        zEGenerator_TurnOn(g);
    else
        zEGenerator_TurnOff(g);
    g->ent.chkby = (g->ent.asset->moreFlags & 0x4) ? 0 : kSolidMask;
    boundUpdate(&g->ent);
}

// Calling this on a running generator starts it over: full time, a new draw of the target and new
// bolts.
void zEGenerator_TurnOn(zEGenerator* g)
{
    g->flags |= ZEGEN_ON;
    setAnimSpeed(g, 1.0f);
    g->tmr = g->zasset->ontime;
    toWorld(&g->src_pos, g->ent, g->zasset->src_dpos);
    if (g->num_dsts) {
        // Picks the link by its place among the targets. With three targets and a random number of
        // 7, k is 1: the first is counted past and the second is taken. The test above keeps the
        // division from meeting a zero.
        const uint32_t k = xrand() % g->num_dsts;
        uint32_t counter = 0;
        for (uint32_t i = 0; g->ent.base.links && i < g->ent.base.linkCount; ++i) {
            const xLinkAsset& link = g->ent.base.links[i];
            xBase* t = zSceneFindObject(link.targetId);
            // Written for each link passed, but the loop stops at the chosen one, so the offset
            // Update uses later is that link's.
            g->dst_off = {link.params[0], link.params[1], link.params[2]};
            if (!t || link.targetEvent != kArcto) continue;
            if (counter != k) {
                ++counter;
                continue;
            }
            // The offset means something different for each kind: {0, 2, 0} is two units up in the
            // world for a move point, but along the target's own axis for an entity. A boulder is
            // hit at its centre and ignores it. Boulders must be tested before entities in
            // general, or they would take the offset too.
            if (t->baseType == kBaseMovePoint) {
                g->dst_pos = *xMovePointGetPos(reinterpret_cast<xMovePoint*>(t)) + g->dst_off;
            } else if (t->baseType == kBaseBoulder) {
                g->dst_pos = *xEntGetCenter(reinterpret_cast<xEnt*>(t));
            } else if (t->flags & XBASE_ENTITY) {
                toWorld(&g->dst_pos, *reinterpret_cast<xEnt*>(t), g->dst_off);
            } else {
                // Not a target: the next counting link is taken instead.
                continue;
            }
            g->dst = t;
            break;
        }
    }
    // The slots are refilled below, so the old bolts have to go first or their pointers would be
    // lost.
    killBolts(g);
    // Filled once and reused for the second bolt: whatever is not set again, such as the ends, the
    // type and the thickness, carries over.
    _tagLightningAdd add = {};
    add.type = 3;
    add.start = &g->src_pos;
    add.end = &g->dst_pos;
    // An even number from 8 to 14: two random bits of 3 give 8 + 6.
    add.total_points = int16_t(8 + 2 * (xrand() & 3));
    add.arc_height = -0.2f;
    add.thickness = 0.3f;
    add.color[0] = 200, add.color[1] = 200, add.color[2] = 255, add.color[3] = 200;
    add.rand_radius = 15.0f;
    add.flags = 0x1C30;
    add.zeus_normal_offset = 0.2f;
    add.zeus_back_offset = 0.1f;
    add.zeus_side_offset = 0.1f;
    g->lfx[0] = zLightningAdd(&add);
    // A random value of 0.5 gives a start of 65 degrees and a turn of 360; the coin toss after it
    // picks the direction.
    add.setup_degrees = 20.0f + 90.0f * xurand();
    add.move_degrees = 180.0f + 360.0f * xurand();
    if (xrand() & 1) add.move_degrees = -add.move_degrees;
    add.rot_radius = 0.25f;
    add.total_points = 16;
    add.color[0] = 80, add.color[1] = 100, add.color[2] = 255, add.color[3] = 200;
    add.rand_radius = 10.0f;
    add.flags = 0xC18;
    g->lfx[1] = zLightningAdd(&add);
}

// Calling this on a generator that is already off changes nothing further, as the bolts are gone
// by then.
void zEGenerator_TurnOff(zEGenerator* g)
{
    g->flags = uint16_t(g->flags & ~ZEGEN_ON);
    setAnimSpeed(g, 0.0f);
    killBolts(g);
}

void zEGenerator_ToggleOn(zEGenerator* g)
{
    if (g->flags & ZEGEN_ON)
        zEGenerator_TurnOff(g);
    else
        zEGenerator_TurnOn(g);
}

void zEGenerator_Update(zEGenerator* g, xScene* sc, float dt)
{
    // Runs first, so that the source point is taken from the model's matrix as this frame leaves
    // it.
    xEntUpdate(&g->ent, sc, dt);
    toWorld(&g->src_pos, g->ent, g->zasset->src_dpos);
    // A move point stays where it was at the turn-on; entities are followed.
    if (g->dst && (g->dst->flags & XBASE_ENTITY)) {
        if (g->dst->baseType == kBaseBoulder)
            g->dst_pos = *xEntGetCenter(reinterpret_cast<xEnt*>(g->dst));
        else
            toWorld(&g->dst_pos, *reinterpret_cast<xEnt*>(g->dst), g->dst_off);
    }
    for (zLightning* b : g->lfx)
        if (b) zLightningModifyEndpoints(b, &g->src_pos, &g->dst_pos);
    // An on-time of 0 never enters the countdown, so such a generator runs until an event turns it
    // off.
    if (g->tmr > 0.0f) {
        g->tmr -= dt;
        if (g->tmr <= 0.0f) {
            zEGenerator_TurnOff(g);
            // When this event comes back to zEGeneratorEventCB, TurnOff runs once more and finds
            // the bolts already cleared.
            zEntEvent(&g->ent.base, &g->ent.base, kOff);
        }
    }
}

// Generators do not move by themselves.
void zEGenerator_Move(zEGenerator*, xScene*, float, xEntFrame*) {}

void zEGenerator_Render(zEGenerator* g) { xEntRender(&g->ent); }

int32_t zEGeneratorEventCB(xBase*, xBase* to, uint32_t event, const float*, xBase* widget)
{
    zEGenerator* g = asGen(to);
    if (!g) return 1;
    xEnt* e = &g->ent;
    switch (event) {
    case kVisible:
    case kFastVisible: xEntShow(e); break;
    case kInvisible:
    case kFastInvisible: xEntHide(e); break;
    case kReset: zEGenerator_Reset(g, zSceneGetCurrent()); break;
    case kToggle: zEGenerator_ToggleOn(g); break;
    case kOn: zEGenerator_TurnOn(g); break;
    case kOff: zEGenerator_TurnOff(g); break;
    case kCollisionVisibleOn:
        xEntShow(e);
        [[fallthrough]];
    case kCollisionOn:
        e->chkby = kSolidMask;
        boundUpdate(e);
        break;
    case kCollisionVisibleOff:
        xEntHide(e);
        [[fallthrough]];
    case kCollisionOff: e->chkby = 0; break;
    case kLaunchShrapnel: zEntEventLaunchShrapnel(e, widget); break;
    case kCameraCollideOff: zCollGeom_CamDisable(e); break;
    case kCameraCollideOn: zCollGeom_CamEnable(e); break;
    default: break;
    }
    return 1;
}

int32_t zEGenerator_IsOn(xEnt* ent)
{
    zEGenerator* g = asGen(ent ? &ent->base : nullptr);
    return g && (g->flags & ZEGEN_ON) ? 1 : 0;
}

bool zEGenerator_ArcSegment(xEnt* ent, xVec3* from, xVec3* to)
{
    zEGenerator* g = asGen(ent ? &ent->base : nullptr);
    // On false both outputs are left untouched, so the caller must test the result before using
    // them.
    if (!g || !(g->flags & ZEGEN_ON)) return false;
    *from = g->src_pos;
    *to = g->dst_pos;
    return true;
}

// The entity bits: enabled and visible.
void zEGenerator_Save(zEGenerator* o, xSerial* s) { zEntSave(&o->ent, s); }
// Reads back the entity part alone; the target, the timer and the bolts are not in it.
void zEGenerator_Load(zEGenerator* o, xSerial* s) { zEntLoad(&o->ent, s); }
