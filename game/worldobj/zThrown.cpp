/*
 * Moves thrown objects through the air, lets them hit, bounce, stack and come to rest, and makes
 * fruit burst and grow back. A launch puts the entity in a fixed list and replaces its update
 * callback with zThrown_Update, which runs the physics and picks a collision handler by the kind
 * in the model's row. A fruit at rest stays listed under zFruit_Update, which counts down its life
 * and regrows it after a burst; other kinds leave the list when they stop. Leaving the list
 * restores the entity's own callback and flags. zThrown_Setup must run before any launch, because
 * it derives the throw speeds and the fruit lifetime.
 */
#include "game/worldobj/zThrown.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/asset/xstransvc.h"
#include "engine/collision/xCollide.h"
#include "engine/collision/xSweptSphere.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntCollide.h"
#include "engine/model/xModel.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFX.h"
#include "game/npc/zNPCCommon.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/xEntBoulder.h"
#include "game/worldobj/zEntButton.h"
#include "game/worldobj/zGoo.h"
#include "sdk/os/os.h"

namespace {

enum : uint8_t { kBaseSimple = 11, kBaseButton = 24, kBaseDestruct = 27, kBaseNPC = 43, kBaseBoulder = 47, kBaseTeleport = 49 };
enum : uint32_t {
    kEventDestroy = 22,
    kEventKill = 37,
    kEventHit = 58,
    kEventCollisionVisibleOn = 85,
    kEventHitByThrowable = 360,
    kEventPlatformPause = 537,
};
constexpr uint8_t kMoreThrowable = 0x8;
// A lifetime of 0 means the object does not expire, so an immediate burst needs a tiny positive
// value that the next countdown takes past 0.
constexpr float kNoLife = 0.0f;
constexpr float kBurstNow = 0.000001f;

// Row 0 is the fallback for models not listed and has to stay first. The two hashes are filled by
// hashRows and the debris asset by zThrown_Setup.
zThrownRow sRows[] = {
    {"__default__", kThrownDestruct, false, 0, nullptr, 0, 0, 0, nullptr},
    {"tiki_wooden", kThrownDestruct, false, 0, nullptr, 0, 0, 0, nullptr},
    {"reallybigrock", kThrownDestruct, false, 0, nullptr, 0, 0, 0, nullptr},
    {"b3_roof_chunk_sm_a", kThrownDestruct, false, 0, nullptr, 0, 0, 0, nullptr},
    {"b3_roof_chunk_sm_b", kThrownDestruct, false, 0, nullptr, 0, 0, 0, nullptr},
    {"b3_roof_chunk_sm_c", kThrownDestruct, false, 0, nullptr, 0, 0, 0, nullptr},
    {"b3_roof_chunk_sm_d", kThrownDestruct, false, 0, nullptr, 0, 0, 0, nullptr},
    {"b3_roof_chunk_sm_e", kThrownDestruct, false, 0, nullptr, 0, 0, 0, nullptr},
    {"b3_roof_chunk_sm_f", kThrownDestruct, false, 0, nullptr, 0, 0, 0, nullptr},
    {"tiki_wooden_bind", kThrownTiki, false, 0, nullptr, 0, 0, 0, nullptr},
    {"tiki_thunder_bind", kThrownTiki, false, 0, nullptr, 0, 0, 0, nullptr},
    {"tiki_stone_bind", kThrownStoneTiki, false, 0, nullptr, 0, 0, 0, nullptr},
    {"fruit_freezy", kThrownFreeze, true, 0, "fruit_freezy_shrapnel", 0.77f, 0, 0, nullptr},
    {"fruit_freezy_bind", kThrownFreeze, true, 0, "fruit_freezy_shrapnel", 0.77f, 0, 0, nullptr},
    {"fruit_glow_blue", kThrownFruit, true, 0x202080FF, nullptr, 0.92f, 0, 0, nullptr},
    {"fruit_glow_green", kThrownFruit, true, 0x208020FF, nullptr, 0.92f, 0, 0, nullptr},
    {"fruit_glow_orange", kThrownFruit, true, 0x806020FF, nullptr, 0.92f, 0, 0, nullptr},
    {"fruit_glow_red", kThrownFruit, true, 0x802020FF, nullptr, 0.92f, 0, 0, nullptr},
    {"fruit_glow_yellow", kThrownFruit, true, 0x808020FF, nullptr, 0.92f, 0, 0, nullptr},
    {"fruit_throw", kThrownFruit, true, 0x202020FF, "fruit_throw_shrapnel", 0.92f, 0, 0, nullptr},
    {"fruit_throw_bind", kThrownFruit, true, 0x202020FF, "fruit_throw_shrapnel", 0.92f, 0, 0, nullptr},
    {"boss_ke_head_bind", kThrownBossHead, false, 0, nullptr, 0, 0, 0, nullptr},
};
constexpr uint32_t kRowCount = sizeof(sRows) / sizeof(sRows[0]);

// The first sCount entries are live. Removal moves the last entry into the gap, so a pointer into
// the list must not be kept across zThrown_Remove.
zThrownStruct sList[kThrownMax];
uint32_t sCount = 0;
float sFruitLife = 0.0f;
float sHSpeed = 0.0f, sVSpeed = 0.0f;
float sLandTimer = 0.0f;
// Each collision handler sets this before zThrownCollide_CauseDamage, which passes it to any
// button that was hit.
uint32_t sPresser = 0;
bool sFreezing = false;
bool sHashed = false;

void hashRows() {
    if (sHashed) return;
    for (zThrownRow& r : sRows) {
        r.hash = xStrHash(r.name);
        // A model id can be the hash of the bare name or of the name with ".MINF", so both are
        // kept and rowOf accepts either.
        r.minfHash = xStrHash((std::string(r.name) + ".MINF").c_str());
    }
    sHashed = true;
}

uint32_t modelIdOf(const xEnt* e) { return e && e->asset ? e->asset->modelInfoID : 0; }

// The row of a model; row 0 for one the table does not know.
const zThrownRow* rowOf(const xEnt* e, uint32_t from = 0) {
    hashRows();
    const uint32_t id = modelIdOf(e);
    // Starting from 1 leaves out the fallback row and makes an unknown model return null, which is
    // how callers ask whether a model is listed at all.
    for (uint32_t i = from; i < kRowCount && id; ++i)
        if (sRows[i].hash == id || sRows[i].minfHash == id) return &sRows[i];
    return from ? nullptr : &sRows[0];
}

bool isFruitRow(const zThrownRow* r) { return r && (r->kind == kThrownFruit || r->kind == kThrownFreeze); }

xVec3 posOf(const xEnt* e) {
    if (e->model && e->model->mat) return e->model->mat[0].pos;
    return e->bound.sph.center;
}
void setPos(xEnt* e, const xVec3& p) {
    // The model matrix and the frame are written together, so that neither puts the old position
    // back into the other.
    if (e->model && e->model->mat) e->model->mat[0].pos = p;
    if (e->frame) e->frame->mat.pos = p;
}

zThrownStruct* entryOf(const xEnt* e) {
    for (uint32_t i = 0; i < sCount; ++i)
        if (sList[i].ent == e) return &sList[i];
    return nullptr;
}

void setColour(xEnt* e, float f) {
    if (!e->model) return;
    e->model->redMultiplier = e->model->greenMultiplier = e->model->blueMultiplier = f;
}

// The entry goes back to being a plain entity; the last one fills its place.
void giveBack(zThrownStruct& t) {
    xEnt* e = t.ent;
    e->update = t.oldUpdate;
    e->base.flags &= static_cast<uint16_t>(~XBASE_NEVERCULL);
    // Only the entry's own frame is detached; a frame the entity had before the throw stays.
    if (e->frame == &t.tempFrame) e->frame = nullptr;
    setColour(e, 1.0f);
    // Bit 0x10 returns to its value from before the throw, while other flag changes made in flight
    // are kept.
    e->base.flags = static_cast<uint16_t>((e->base.flags & ~0x10) | t.baseFlag10);
}

// A new entry at the end of the list; null when the list is full.
zThrownStruct* append(xEnt* e, const zThrownRow* row) {
    if (sCount >= kThrownMax) {
        OSReport("zThrown: %u objects are already in flight; 0x%08X is not thrown\n", kThrownMax, e->base.id);
        return nullptr;
    }
    zThrownStruct& t = sList[sCount++];
    std::memset(static_cast<void*>(&t), 0, sizeof(t));
    t.ent = e;
    t.row = row;
    t.lifetime = row->fruitLife ? sFruitLife : kNoLife;
    // The callback saved here must be the entity's own. zThrown_LaunchVel therefore removes an
    // entry in flight before appending it again, or zThrown_Update would be saved as the callback
    // to restore.
    t.oldUpdate = e->update;
    t.baseFlag10 = static_cast<uint16_t>(e->base.flags & 0x10);
    xEntDriveInit(&t.drive, e);
    return &t;
}

void attachFrame(zThrownStruct& t) {
    xEnt* e = t.ent;
    // The flight code keeps position and velocity in a frame, so an entity without one borrows the
    // entry's, starting from its model matrix.
    if (e->frame) return;
    std::memset(static_cast<void*>(&t.tempFrame), 0, sizeof(t.tempFrame));
    if (e->model && e->model->mat) t.tempFrame.mat = e->model->mat[0];
    e->frame = &t.tempFrame;
}

float horizDistSq(const xVec3& a, const xVec3& b) {
    const float x = a.x - b.x, z = a.z - b.z;
    return x * x + z * z;
}

// Objects sitting on a moved object move with it.
void Recurse_TranslateStack(xEnt* base, const xVec3& d, int depth = 0) {
    // The depth limit ends the recursion should the restsOn links ever form a ring.
    if (depth > int(kThrownMax)) return;
    for (uint32_t i = 0; i < sCount; ++i) {
        if (sList[i].restsOn != base) continue;
        xEnt* e = sList[i].ent;
        const xVec3 p = posOf(e);
        setPos(e, {p.x + d.x, p.y + d.y, p.z + d.z});
        Recurse_TranslateStack(e, d, depth + 1);
    }
}

void burst(zThrownStruct& t);

// A resting or flying object holds every button its bound touches.
void checkAgainstButtons(const xEnt* e) {
    zScene* s = globals.sceneCur;
    if (!s || !s->objects) return;
    // The probe has a fixed radius of 0.5 around the bound's centre, whatever the size of the
    // object.
    xSphere probe = {e->bound.sph.center, 0.5f};
    for (uint32_t i = 0; i < s->objectCount; ++i) {
        xBase* b = s->objects[i];
        if (!b || b->baseType != kBaseButton) continue;
        xEnt* button = reinterpret_cast<xEnt*>(b);
        bool touches;
        if (button->bound.type == k_XBOUNDTYPE_SPHERE) {
            const xVec3 d = {probe.center.x - button->bound.sph.center.x, probe.center.y - button->bound.sph.center.y,
                             probe.center.z - button->bound.sph.center.z};
            const float r = probe.r + button->bound.sph.r;
            touches = d.x * d.x + d.y * d.y + d.z * d.z <= r * r;
        } else {
            touches = xSphereHitsBox(probe.center, probe.r, button->bound.box.box);
        }
        if (touches) zEntButton_Hold(button, 0x10000);
    }
}

}  // namespace

float zThrown_BlinkFactor(float life) {
    // A life of 0 means no expiry and so full brightness. Otherwise the brightness is interpolated
    // between the table's points: it fades to 0.3 and jumps back within 0.2 seconds, faster each
    // time. A life of 4.6 is halfway from 6 to 3.2 and gives 1 - 0.7 * 0.5 = 0.65.
    if (life == 0.0f || life > 6.0f) return 1.0f;
    static const float kPts[][2] = {{6, 1},   {3.2f, 0.3f}, {3, 1}, {2.2f, 0.3f}, {2, 1},
                                    {1.2f, 0.3f}, {1, 1},   {0, 0.15f}, {-1, 0}};
    for (size_t i = 0; i + 1 < sizeof(kPts) / sizeof(kPts[0]); ++i) {
        const float a = kPts[i][0], b = kPts[i + 1][0];
        if (life <= a && life >= b) return kPts[i][1] + (kPts[i + 1][1] - kPts[i][1]) * (a - life) / (a - b);
    }
    return 0.0f;
}

float zThrown_HorizontalSpeed() { return sHSpeed; }
float zThrown_VerticalSpeed() { return sVSpeed; }
uint32_t zThrown_Count() { return sCount; }
zThrownStruct* zThrown_Find(const xEnt* e) { return entryOf(e); }

void zThrown_Setup(zScene* s) {
    hashRows();
    const zGlobalCarry& c = globals.carry;
    sFruitLife = c.fruitLifetime;
    const float g = c.throwGravity > 0.0f ? c.throwGravity : 1.0f;
    // This is the time to rise to throwHeight; the same time again brings the object back down,
    // hence the 2t below. Gravity 10, height 5 and distance 8 give t = 1, a vertical speed of 10
    // and a horizontal speed of 4. A height of 0 or less gives t = 0 and both speeds 0, without
    // dividing by it.
    const float t = std::sqrt(2.0f * std::max(c.throwHeight, 0.0f) / g);
    sVSpeed = g * t;
    sHSpeed = t > 0.0f ? c.throwDistance / (2.0f * t) : 0.0f;
    for (zThrownRow& r : sRows) r.debrisAsset = r.debris ? xSTFindAsset(xStrHash(r.debris), nullptr) : nullptr;
    if (!s || !s->objects) return;
    for (uint32_t i = 0; i < s->objectCount; ++i) {
        xBase* b = s->objects[i];
        if (!b || (b->baseType != kBaseSimple && b->baseType != kBaseDestruct)) continue;
        xEnt* e = reinterpret_cast<xEnt*>(b);
        // Starting the search at row 1 keeps unlisted models from being marked as throwable.
        if (!rowOf(e, 1)) continue;
        e->moreFlags |= kMoreThrowable;
        if (e->asset) const_cast<xEntAsset*>(e->asset)->moreFlags |= kMoreThrowable;
    }
}

zThrownStruct* zThrown_LaunchVel(xEnt* e, const xVec3* vel) {
    if (!e || !vel) return nullptr;
    const zThrownRow* row = rowOf(e);
    zThrownStruct* t = entryOf(e);
    // A fruit under zFruit_Update keeps its entry, and with it the life it has left. Anything else
    // starts over with a new entry.
    if (!t || e->update != zFruit_Update) {
        if (t) zThrown_Remove(e);
        t = append(e, row);
        if (!t) return nullptr;
    }
    t->vel = *vel;
    // Once these 0.2 seconds of flight are over, zThrown_Update sets bit 0x10 of chkby.
    t->colDelay = 0.2f;
    e->update = zThrown_Update;
    e->base.flags |= XBASE_NEVERCULL;
    attachFrame(*t);
    return t;
}

int32_t zThrown_LaunchDir(xEnt* e, const xVec3* dir) {
    if (!e || !dir) return 0;
    globals.throwTarget = nullptr;
    // Only x and z of the direction are used, and they should have unit length together, because
    // any other length scales the speed.
    const xVec3 v = {sHSpeed * dir->x, sVSpeed, sHSpeed * dir->z};
    return zThrown_LaunchVel(e, &v) ? 1 : 0;
}

bool zThrown_LaunchPos(xEnt* e, const xVec3* target, const xVec3* dir) {
    if (!e || !target || !dir) return false;
    const float v = sVSpeed;
    const float g = globals.carry.throwGravity > 0.0f ? globals.carry.throwGravity : 1.0f;
    // A boulder is measured from the bottom of its bounding sphere.
    const float y0 = e->base.baseType == kBaseBoulder ? e->bound.sph.center.y - e->bound.sph.r : posOf(e).y;
    const float f = v / g;
    const float top = y0 + v * f - 0.5f * g * f * f;
    float h = sHSpeed;
    bool lands = false;
    // The vertical speed is fixed, so only the horizontal speed can be fitted to the target, and
    // only if the arc peaks at least 0.5 above it. From height 0 with speed 10 and gravity 10 the
    // peak is 5 after 1 second; a target at height 0 takes 1 more second, so 6 units away needs a
    // speed of 3. For a higher target the object still flies, at the default speed, and the result
    // is false.
    if (top >= target->y + 0.5f) {
        const float fall = std::sqrt(2.0f * (top - target->y) / g);
        h = std::sqrt(horizDistSq(*target, posOf(e))) / (fall + f);
        lands = true;
    }
    const xVec3 vel = {h * dir->x, v, h * dir->z};
    if (!zThrown_LaunchVel(e, &vel)) return false;
    return lands;
}

zThrownStruct* zThrown_LaunchStack(xEnt* e, xEnt* target) {
    if (!e || !target) return nullptr;
    float top;
    switch (target->bound.type) {
    case k_XBOUNDTYPE_SPHERE: top = target->bound.sph.center.y + target->bound.sph.r; break;
    case 2: top = target->bound.box.box.upper.y; break;
    default: top = posOf(target).y; break;
    }
    top += 0.2f;
    const xVec3 from = posOf(e), to = posOf(target);
    xVec3 dir = {to.x - from.x, 0.0f, to.z - from.z};
    const float l = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    // With the target straight above or below, the direction stays zero and the throw goes
    // straight up.
    if (l > 0.0f) dir = {dir.x / l, 0.0f, dir.z / l};
    const xVec3 aim = {to.x, top, to.z};
    const bool lands = zThrown_LaunchPos(e, &aim, &dir);
    zThrownStruct* t = entryOf(e);
    // The target is recorded only when the arc can reach it, but the entry is returned either way.
    if (t && lands) t->stackTarget = target;
    return t;
}

void zThrown_OrlupLauncher(xEnt* thrown, xEnt* launcher) {
    if (zThrownStruct* t = entryOf(thrown)) t->launcher = launcher;
}

void zThrown_AddFruit(xEnt* e) {
    if (!e) return;
    // An entity already listed is only switched to resting: its links and its drive are dropped,
    // and its remaining life is kept.
    if (zThrownStruct* t = entryOf(e)) {
        t->restsOn = nullptr;
        t->stackTarget = nullptr;
        e->update = zFruit_Update;
        e->base.flags |= XBASE_NEVERCULL;
        xEntDriveDismount(&t->drive, 0.0f);
        return;
    }
    const zThrownRow* row = rowOf(e);
    if (!isFruitRow(row)) return;
    zThrownStruct* t = append(e, row);
    if (!t) return;
    t->lifetime = sFruitLife;
    e->update = zFruit_Update;
    e->base.flags |= XBASE_NEVERCULL;
    attachFrame(*t);
}

int32_t zThrown_KillFruit(xEnt* e) {
    zThrownStruct* t = entryOf(e);
    if (!t || !isFruitRow(t->row)) return 0;
    // The burst itself happens when the entity's update next counts the life down.
    t->lifetime = kBurstNow;
    return 1;
}

void zThrown_Remove(xEnt* e) {
    zThrownStruct* t = entryOf(e);
    if (!t) return;
    giveBack(*t);
    // Copied now because filling the gap overwrites this entry, after which t refers to another
    // object.
    const xVec3 vel = t->vel;
    const zThrownKind kind = t->row->kind;
    // Other entries must not go on resting on or aiming at an entity that is no longer tracked.
    for (uint32_t i = 0; i < sCount; ++i) {
        if (sList[i].restsOn == e) sList[i].restsOn = nullptr;
        if (sList[i].stackTarget == e) sList[i].stackTarget = nullptr;
    }
    *t = sList[--sCount];
    if (e->base.baseType == kBaseNPC) {
        if (zNPCCommon* npc = zNPCCommon_FromEnt(e)) npc->SetCarryState(0);
    } else if (e->base.baseType == kBaseBoulder) {
        // A boulder takes over the flight's last velocity and so keeps moving under its own
        // update.
        reinterpret_cast<xEntBoulder*>(e)->vel = vel;
    }
    if (xEntIsVisible(e) && kind != kThrownDestruct && kind != kThrownTiki) e->chkby |= 0x10;
}

void zThrown_Reset() {
    for (uint32_t i = 0; i < sCount; ++i) {
        giveBack(sList[i]);
        sList[i].ent->chkby |= 0x10;
    }
    sCount = 0;
    sLandTimer = 0.0f;
}

int32_t zThrown_IsFruit(xEnt* e, float* stackHeight) {
    const zThrownRow* r = rowOf(e, 1);
    if (!isFruitRow(r)) return 0;
    if (stackHeight) *stackHeight = r->stackHeight;
    return 1;
}

int32_t zThrown_IsStacked(xEnt* e) {
    // True for both sides of a stack: the object underneath and the one resting on it.
    for (uint32_t i = 0; i < sCount; ++i)
        if (sList[i].restsOn == e || (sList[i].ent == e && sList[i].restsOn)) return 1;
    return 0;
}

bool zThrownCollide_CauseDamage(zThrownStruct* t, xEntCollis* c) {
    bool hit = false;
    // Contacts from slot 6 on are read as a packed run, so the first empty slot ends the scan.
    for (uint32_t i = 6; i < c->count && i < 18; ++i) {
        const xCollis& k = c->colls[i];
        if (!(k.flags & k_HIT_IT) || !k.object) break;
        xBase* o = k.object;
        // The first contact with the launcher counts as a hit, forgets the launcher and skips the
        // remaining contacts.
        if (t->launcher && o == &t->launcher->base) {
            t->launcher = nullptr;
            return true;
        }
        switch (o->baseType) {
        case kBaseDestruct:
            zEntEvent(o, kEventHitByThrowable);
            hit = true;
            break;
        case kBaseNPC:
            if (zNPCCommon* npc = zNPCCommon_FromEnt(reinterpret_cast<xEnt*>(o))) npc->Damage(DMGTYP_HITBYTOSS, &t->ent->base, nullptr);
            hit = true;
            break;
        // A button is pressed and held but does not count as a hit, so a fruit bounces off it
        // instead of bursting.
        case kBaseButton:
            zEntEvent(o, kEventHitByThrowable);
            zEntButton_Press(reinterpret_cast<xEnt*>(o), sPresser);
            zEntButton_Hold(reinterpret_cast<xEnt*>(o), 0x12000);
            break;
        default:
            if ((o->flags & XBASE_ENTITY) && (reinterpret_cast<xEnt*>(o)->moreFlags & 0x10)) {
                zEntEvent(o, kEventHitByThrowable);
                zEntEvent(o, kEventHit);
            }
            break;
        }
        float depth = 0.0f;
        // Goo reacts only while zThrownCollide_ThrowFreeze has the flag set. It counts as a hit,
        // so the freezing fruit bursts on it.
        if (sFreezing && (o->flags & XBASE_ENTITY) && zGooIs(reinterpret_cast<xEnt*>(o), depth, 0)) {
            const xVec3 at = posOf(t->ent);
            const xEnt* goo = reinterpret_cast<xEnt*>(o);
            zFXGooFreeze(goo->model ? goo->model->data : nullptr, &at, nullptr);
            zEntEvent(o, kEventPlatformPause, 0.25f, 0, 0, 0);
            hit = true;
        }
    }
    return hit;
}

void zThrownCollide_DestructObj(zThrownStruct* t, xEntCollis* c, float* bounce, float* friction) {
    sPresser = 0x40;
    zThrownCollide_CauseDamage(t, c);
    *bounce = *friction = 0.0f;
    zEntEvent(&t->ent->base, kEventDestroy);
}

void zThrownCollide_Tiki(zThrownStruct* t, xEntCollis* c, float* bounce, float* friction) {
    zThrownCollide_DestructObj(t, c, bounce, friction);
}

// No destroy event is sent here: the zero bounce and friction stop the head, and zThrown_Update
// then takes it off the list.
void zThrownCollide_BKessraHead(zThrownStruct* t, xEntCollis* c, float* bounce, float* friction) {
    sPresser = 0x40;
    zThrownCollide_CauseDamage(t, c);
    *bounce = *friction = 0.0f;
}

void zThrownCollide_StoneTiki(zThrownStruct* t, xEntCollis* c, float* bounce, float* friction) {
    sPresser = 0x40;
    zThrownCollide_CauseDamage(t, c);
    *bounce = *friction = 0.0f;
    for (uint32_t i = 0; i < c->count && i < 18; ++i) {
        const xCollis& k = c->colls[i];
        if (!(k.flags & k_HIT_IT)) continue;
        if (k.object) {
            const xBase* o = k.object;
            // The test drops the low byte of the type, so every NPC type whose upper three bytes
            // are N, T and F matches. Touching one of these or a teleport object kills the tiki.
            bool fish = false;
            if (o->baseType == kBaseNPC)
                if (zNPCCommon* npc = zNPCCommon_FromEnt(reinterpret_cast<xEnt*>(const_cast<xBase*>(o))))
                    fish = (npc->SelfType() >> 8) == ((uint32_t('N') << 16) | (uint32_t('T') << 8) | uint32_t('F'));
            if (fish || o->baseType == kBaseTeleport) zEntEvent(&t->ent->base, kEventKill);
        }
    }
    for (uint32_t i = 0; i < c->count && i < 18; ++i) {
        const xCollis& k = c->colls[i];
        // The first contact other than the floor decides alone. A normal below 0.707 in y belongs
        // to a surface steeper than about 45 degrees, which the tiki bounces off; otherwise it
        // stops.
        if (i == k_XCOLLIS_FLOOR || !(k.flags & k_HIT_IT)) continue;
        if (k.normal.y < 0.707f) {
            *friction = 1.0f;
            *bounce = globals.carry.fruitWallBounce;
        }
        break;
    }
}

namespace {

// A fruit that lands on another fruit with life left sits on it.
bool stackOnFruit(zThrownStruct* t, const xCollis& k, float above) {
    if (!k.object || !(k.object->flags & XBASE_ENTITY)) return false;
    xEnt* other = reinterpret_cast<xEnt*>(k.object);
    zThrownStruct* o = entryOf(other);
    if (!o || o == t || !isFruitRow(o->row) || o->lifetime <= 0.1f) return false;
    const xVec3 me = posOf(t->ent), it = posOf(other);
    // The two must be within 0.15 of each other horizontally. The least height difference comes
    // from the caller: a floor contact accepts any, a side contact needs 0.8, so fruits that
    // merely bump do not stack.
    if (horizDistSq(me, it) > 0.15f * 0.15f || me.y - it.y < above) return false;
    t->restsOn = other;
    setPos(t->ent, {it.x, it.y + o->row->stackHeight, it.z});
    return true;
}

}  // namespace

void zThrownCollide_ThrowFruit(zThrownStruct* t, xEntCollis* c, float* bounce, float* friction) {
    sPresser = 0x80;
    if (zThrownCollide_CauseDamage(t, c)) {
        *bounce = *friction = 0.0f;
        // zThrown_Update counts the life down after this handler returns, so the burst comes in
        // the same frame.
        t->lifetime = kBurstNow;
        return;
    }
    const xCollis& floor = c->colls[k_XCOLLIS_FLOOR];
    if (floor.flags & k_HIT_IT) {
        if (stackOnFruit(t, floor, -1e9f)) {
            *bounce = *friction = 0.0f;
            return;
        }
        // A button tilted by more than about 15 degrees (cosine 0.965926) is treated as a wall, so
        // fruit does not settle on it.
        if (floor.object && floor.object->baseType == kBaseButton && floor.normal.y < 0.965926f) {
            *friction = 1.0f;
            *bounce = globals.carry.fruitWallBounce;
            return;
        }
        const zGlobalCarry& g = globals.carry;
        // Bounce and friction fade with the speed so that the fruit comes to a full stop. With
        // limits 2 and 6 and a floor bounce of 0.5, a speed of 4 gives k = 0.5 and a bounce of
        // 0.25; below 2 both are 0. Limits that are equal or reversed go to the zero case, which
        // avoids dividing by zero.
        const float s = std::sqrt(t->vel.x * t->vel.x + t->vel.y * t->vel.y + t->vel.z * t->vel.z);
        if (s > g.fruitFloorDecayMax) {
            *bounce = g.fruitFloorBounce;
            *friction = g.fruitFloorFriction;
        } else if (s < g.fruitFloorDecayMin || g.fruitFloorDecayMax <= g.fruitFloorDecayMin) {
            *bounce = *friction = 0.0f;
        } else {
            const float k = (s - g.fruitFloorDecayMin) / (g.fruitFloorDecayMax - g.fruitFloorDecayMin);
            *bounce = g.fruitFloorBounce * k;
            *friction = g.fruitFloorFriction * k;
        }
        return;
    }
    // Without a floor contact, the first side or ceiling contact decides. Friction 1 removes the
    // motion along the surface, so the fruit comes back straight along the normal.
    for (uint32_t i = 1; i < 6; ++i) {
        const xCollis& k = c->colls[i];
        if (!(k.flags & k_HIT_IT)) continue;
        if (stackOnFruit(t, k, 0.8f)) {
            *bounce = *friction = 0.0f;
            return;
        }
        *friction = 1.0f;
        *bounce = k.normal.y < -0.5f ? globals.carry.fruitCeilingBounce : globals.carry.fruitWallBounce;
        return;
    }
}

void zThrownCollide_ThrowFreeze(zThrownStruct* t, xEntCollis* c, float* bounce, float* friction) {
    sFreezing = true;
    zThrownCollide_ThrowFruit(t, c, bounce, friction);
    sFreezing = false;
}

namespace {

void collide(zThrownStruct* t, xEntCollis* c, float* bounce, float* friction) {
    switch (t->row->kind) {
    case kThrownDestruct: zThrownCollide_DestructObj(t, c, bounce, friction); break;
    case kThrownTiki: zThrownCollide_Tiki(t, c, bounce, friction); break;
    case kThrownStoneTiki: zThrownCollide_StoneTiki(t, c, bounce, friction); break;
    case kThrownFruit: zThrownCollide_ThrowFruit(t, c, bounce, friction); break;
    case kThrownFreeze: zThrownCollide_ThrowFreeze(t, c, bounce, friction); break;
    case kThrownBossHead: zThrownCollide_BKessraHead(t, c, bounce, friction); break;
    }
}

void burst(zThrownStruct& t) {
    xEnt* e = t.ent;
    // The entity is about to shrink and return to its start, so the player's references to it are
    // dropped first.
    if (globals.carried == e) globals.carried = nullptr;
    if (globals.throwTarget == e) globals.throwTarget = nullptr;
    xEntReset(e);
    zEntEvent(&e->base, kEventCollisionVisibleOn);
    // This tiny scale marks the fruit as burst: zFruit_Update reads it as waiting to regrow. The
    // entry stays listed until then.
    if (e->model) e->model->scale = {0.00001f, 0.00001f, 0.00001f};
    e->chkby &= static_cast<uint8_t>(~0x10);
    e->base.flags &= static_cast<uint16_t>(~0x10);
    e->update = zFruit_Update;
    for (uint32_t i = 0; i < sCount; ++i) {
        if (sList[i].restsOn == e) {
            sList[i].restsOn = nullptr;
            // Whatever rested on the burst object has lost its support and goes back to flying, so
            // that it falls.
            sList[i].ent->update = zThrown_Update;
        }
        if (sList[i].stackTarget == e) sList[i].stackTarget = nullptr;
    }
}

}  // namespace

void zThrown_Update(xEnt* e, xScene* sc, float dt) {
    zThrownStruct* t = entryOf(e);
    if (!t) return;
    if (e->base.baseType == kBaseNPC && t->oldUpdate) {
        // An NPC's own update still runs during the flight, but the position it sets is discarded
        // because the flight decides where it is.
        const xVec3 keep = posOf(e);
        t->oldUpdate(e, sc, dt);
        setPos(e, keep);
    }
    if (t->colDelay > 0.0f) {
        t->colDelay -= dt;
        if (t->colDelay <= 0.0f) {
            t->colDelay = 0.0f;
            e->chkby |= 0x10;
        }
    }
    xEntCollis own = {};
    xEntCollis* saved = e->collis;
    own.checkMask = own.penMask = 0x2E;
    // The contacts go to a local record, so the entity's own pointer must be put back before this
    // function returns.
    e->collis = &own;
    const uint8_t savedType = e->collType, savedPhys = e->pflags;
    const xBound savedBound = e->bound;
    e->collType = 0x10;
    e->pflags |= XENT_PHYS_GRAVITY;
    if (e->frame) e->frame->vel = t->vel;
    if (e->bound.type != k_XBOUNDTYPE_SPHERE) {
        const xVec3 lo = e->bound.box.box.lower, hi = e->bound.box.box.upper;
        e->bound.type = k_XBOUNDTYPE_SPHERE;
        e->bound.sph.center = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
        // A box flies as a sphere with half its shorter horizontal side as radius: 2 wide and 1
        // deep gives 0.5.
        e->bound.sph.r = 0.5f * std::min(hi.x - lo.x, hi.z - lo.z);
    }
    if (t->stackTarget) {
        // Shrinks the sphere to three quarters while its lowest point stays put. Centre height 1
        // and radius 0.4 become 0.9 and 0.3, with the bottom at 0.6 both times.
        e->bound.sph.center.y -= 0.25f * e->bound.sph.r;
        e->bound.sph.r *= 0.75f;
    }
    const xVec3 start = posOf(e);
    xEntBeginUpdate(e, sc, e->base.baseType == kBaseNPC ? 0.0f : dt);
    const float gravity = sc ? sc->gravity : 0.0f;
    // The scene's gravity is replaced by the throw's for this one physics step and restored right
    // after, so other objects do not feel it.
    if (sc) sc->gravity = -globals.carry.throwGravity;
    xEntApplyPhysics(e, sc, dt);
    if (sc) sc->gravity = gravity;
    if (e->frame) t->vel = e->frame->vel;
    // Thrown onto a stack: once it flies away from the target it drops onto
    // the target's vertical line.
    if (t->stackTarget && e->frame) {
        const xVec3 to = posOf(t->stackTarget);
        xVec3& p = e->frame->mat.pos;
        const float away = (p.x - to.x) * t->vel.x + (p.z - to.z) * t->vel.z;
        if (away > 0.0f) {
            if (horizDistSq(p, to) < 0.02f) {
                p.x = to.x, p.z = to.z;
                t->vel.x = t->vel.z = 0.0f;
            }
        } else if (t->vel.x != 0.0f || t->vel.z != 0.0f) {
            t->stackTarget = nullptr;
        }
    }
    if (t->drive.driver) xEntDriveUpdate(&t->drive, sc, dt, nullptr);
    t->prevPos = e->frame ? e->frame->mat.pos : start;
    if (e->frame) {
        xVec3 end = e->frame->mat.pos;
        xVec3 from = start;
        const float d2 = horizDistSq(end, from) + (end.y - from.y) * (end.y - from.y);
        // A step longer than 0.05 is swept from start to end, since a test at the end point alone
        // could miss something thin in between.
        if (d2 > 0.05f * 0.05f && sc) {
            xSweptSphere sws;
            xSweptSpherePrepare(&sws, &from, &end, e->bound.sph.r);
            if (xSweptSphereToScene(&sws, sc, e, 0x10) && sws.length > 0.0f) {
                const float len = std::sqrt(d2);
                const float keep = std::min(0.25f * e->bound.sph.r, len - sws.nearest);
                const float f = std::max(0.0f, (sws.nearest - keep) / len);
                e->frame->mat.pos = {from.x + (end.x - from.x) * f, from.y + (end.y - from.y) * f,
                                     from.z + (end.z - from.z) * f};
            }
        }
    }
    xEntCollide(e, sc, dt);
    xEntEndUpdate(e, sc, dt);
    bool hitSomething = false;
    for (uint32_t i = 0; i < own.count && i < 18; ++i)
        if (own.colls[i].flags & k_HIT_IT) hitSomething = true;
    // One timer serves all thrown objects, so several landing together do not each play the sound.
    if (hitSomething && sLandTimer <= 0.0f) {
        xSndPlay3D(xStrHash("Tfruit_land4"), 1.0f, 0.0f, 0, 0, e, 5.0f, 30.0f, SND_CAT_GAME, 0.0f);
        sLandTimer = 0.2f;
    }
    float bounce = 1.0f, friction = 0.0f;
    if (hitSomething) {
        collide(t, &own, &bounce, &friction);
        for (uint32_t i = 0; i < 6; ++i) {
            const xCollis& k = own.colls[i];
            if (!(k.flags & k_HIT_IT)) continue;
            const float into = t->vel.x * k.normal.x + t->vel.y * k.normal.y + t->vel.z * k.normal.z;
            // A velocity already leaving the surface is skipped, or the response would turn it
            // back inwards. Otherwise the part along the normal is reversed and scaled by the
            // bounce, and the rest is reduced by the friction: (3, -4, 0) on a flat floor with
            // bounce 0.5 and friction 0.25 becomes (2.25, 2, 0).
            if (into >= 0.0f) continue;
            const xVec3 n = {k.normal.x * into, k.normal.y * into, k.normal.z * into};
            const xVec3 tang = {t->vel.x - n.x, t->vel.y - n.y, t->vel.z - n.z};
            t->vel = {tang.x * (1.0f - friction) - n.x * bounce, tang.y * (1.0f - friction) - n.y * bounce,
                      tang.z * (1.0f - friction) - n.z * bounce};
        }
        // Both at zero is the handlers' way to demand a full stop, which also clears motion the
        // loop left alone.
        if (bounce == 0.0f && friction == 0.0f) t->vel = {0, 0, 0};
    }
    e->collis = saved;
    e->collType = savedType;
    e->pflags = savedPhys;
    // The type goes back before bupdate, so that it works on the entity's own shape and not on the
    // flight sphere.
    e->bound.type = savedBound.type;
    if (e->bupdate) e->bupdate(e, nullptr);
    const xVec3 now = posOf(e);
    Recurse_TranslateStack(e, {now.x - start.x, now.y - start.y, now.z - start.z});
    if (t->lifetime != 0.0f) {
        t->lifetime -= dt;
        if (t->lifetime <= 0.0f) {
            // Exactly 0 switches the countdown off for the regrowing fruit. The return keeps the
            // code below from treating the burst object as still in flight.
            t->lifetime = 0.0f;
            burst(*t);
            return;
        }
        setColour(e, zThrown_BlinkFactor(t->lifetime));
    }
    checkAgainstButtons(e);
    zFX_SpawnBubbleTrail(&now, 1);
    sLandTimer = std::max(0.0f, sLandTimer - dt);
    // Comparing with exact zero works because a full stop stores zeros. A fruit also needs a
    // contact or a support in this frame, so one that is motionless in mid-air keeps flying.
    const bool resting = t->vel.x == 0.0f && t->vel.y == 0.0f && t->vel.z == 0.0f;
    if (resting) {
        if (isFruitRow(t->row) && (t->restsOn || hitSomething)) e->update = zFruit_Update;
        else if (!isFruitRow(t->row)) zThrown_Remove(e);
    }
}

void zFruit_Update(xEnt* e, xScene* sc, float dt) {
    zThrownStruct* t = entryOf(e);
    if (!t) return;
    xModelInstance* m = e->model;
    const float sx = m ? m->scale.x : 0.0f;
    // A scale of 0 is the ordinary state, in which the entity's own update runs and its life
    // counts down. An entity without a model also ends here, so m is not null below.
    if (sx == 0.0f) {
        if (t->oldUpdate) t->oldUpdate(e, sc, dt);
        if (t->lifetime != 0.0f) {
            t->lifetime -= dt;
            if (t->lifetime <= 0.0f) {
                t->lifetime = 0.0f;
                burst(*t);
                return;
            }
            setColour(e, zThrown_BlinkFactor(t->lifetime));
        }
        return;
    }
    // A burst fruit waits until the player is more than 1.4 units away, so that it does not grow
    // into them; only then is its collision bit set again.
    if (sx <= 0.00001f) {
        const xEnt* player = &globals.player;
        if (horizDistSq(posOf(player), posOf(e)) + std::pow(posOf(player).y - posOf(e).y, 2.0f) <= 1.4f * 1.4f) return;
        e->chkby |= 0x10;
    }
    // Growth takes half a second: a step of 0.1 adds 0.2 to the scale. At full size the scale
    // returns to 0 and the entity leaves the list, getting its own update back.
    const float s = std::min(1.0f, sx + dt / 0.5f);
    m->scale = {s, s, s};
    if (s >= 1.0f) {
        m->scale = {0, 0, 0};
        zThrown_Remove(e);
    }
}
