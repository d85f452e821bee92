/*
 * Runs collectable pickups, from the table row that gives their kind and model to the reward paid
 * to the player. A touch or an event marks an idle pickup grabbed, its update flies it to the
 * player, and on arrival the reward is given and the pickup hidden. A pool of reward pickups,
 * recognised by name hash at init, is launched from timed requests in the scene update. The table
 * must be read, and the pool cleared, before pickups are initialised. A state word and one timer
 * steer respawn, touch and flight.
 */
#include "game/worldobj/zEntPickup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEntCollide.h"
#include "engine/entity/xEntFrame.h"
#include "engine/fx/xFX.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/model/xModelBucket.h"
#include "engine/shadow/xShadowSimple.h"
#include "platform/model/iModel.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFX.h"
#include "game/lod/zLOD.h"
#include "game/player/zEntPlayerBungeeState.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zEntBoneAnim.h"
#include "game/worldobj/zEntEventCommon.h"
#include "engine/particles/xPar.h"
#include "sdk/rw/rw.h"

#include <cstdio>

namespace {

constexpr uint32_t kPickupType = 0x504B5550;  // 'PKUP'
constexpr uint8_t kBasePickup = 4;
constexpr float kPi = 3.14159265358979f;
constexpr int32_t kCurrencyCap = 99999;
constexpr int32_t kMaxHealthCap = 6;

enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kReset = 10,
    kMount = 32,
    kDismount = 33,
    kPickup = 35,
    kCollisionVisibleOn = 85,
    kCollisionVisibleOff = 86,
    kSetSaveStateSaving = 153,
    kDropPickup = 178,
    kFollowTarget = 217,
};

constexpr uint32_t kRewardKinds = 5;
constexpr uint32_t kRewardSlots = 10;
constexpr uint32_t kRewardRequests = 20;
constexpr uint32_t kRewardMaxKinds = 20;
constexpr float kRewardInterval = 0.2f;
// A dropped pickup's toss: its upward speed and the gravity it falls with.
constexpr float kDropGravity = 15.0f;
constexpr float kDropMaxFall = 20.0f;
// Just over the 1.155 s that a toss needs to return to its starting height (2 * 8.66 / 15), so on
// level ground it cannot be taken in the air.
constexpr float kDropTouchDelay = 1.2f;
// The falling sphere sits this far below the model.
constexpr float kFallDrop = 0.8f;
constexpr float kGrabbedLife = 3.5f;
// The reward pickups' extra flight speed (no setting gives one).
constexpr float kRewardSpeed = 0.0f;

// The kinds the game logic knows, bound to the table's rows by name.
struct Kind {
    const char* name;
    // Written into bytes 4 and 5 of the matching table row by zPickupTableInit. Type 0 is
    // currency, where the index picks the value; type 1 is an item, where it picks the effect.
    uint8_t type, index;
};
const Kind kKinds[] = {
    {"PurpleShiny", 0, 0},     {"BlueShiny", 0, 1},      {"GreenShiny", 0, 2},   {"YellowShiny", 0, 3},
    {"RedShiny", 0, 4},        {"GoldenSpatula", 1, 0},  {"Underwear", 1, 1},    {"GoldenUnderwear", 1, 2},
    {"OrlsSock", 1, 6},        {"BusTicket", 1, 3},      {"StallKey", 1, 4},     {"Sundae", 1, 5},
    {"FloskBall", 1, 7},       {"VHAntidote", 1, 8},     {"QDSteeringWheel", 1, 9}, {"ZCBalloon", 1, 10},
    {"YDArtPieces", 1, 11},    {"WVSecurity", 1, 12},    {"VGCrystal", 1, 13},   {"WYCannons", 1, 14},
};

// The table asset where it lies, and how many whole rows it holds.
uint8_t* sTable = nullptr;
uint32_t sRows = 0;

// One rotation shared by the turning pickups, so they all face the same way; advanced once per
// scene update.
xMat4x3 sSpin;
bool sSpinSet = false;
float sUnderwearFade = 1.0f;
// The main item that was already counted during a bungee jump. zEntPickup_GivePickup does not
// count it again when its second, visible flight ends.
zEntPickup* sMainItemGiven = nullptr;
// The main item collected during a bungee jump that still has to be shown to the player
// afterwards.
zEntPickup* sMainItemDeferred = nullptr;
float sGrabbedLife = kGrabbedLife;
float sGrabbedSpin = 0.0f;

// Reward pickups by currency kind and slot; cleared before each scene's
// objects are made, so it never points into a scene that is gone.
zEntPickup* sRewardSlots[kRewardKinds][kRewardSlots];
// One shared table per currency kind. The pickups are given pointers to these entries, so they
// must stay in static storage.
zLODTable sRewardLOD[kRewardKinds];

struct RewardRequest {
    uint8_t active;
    float timer;
    // When set, it is read again at every launch, so the vector must stay alive until the request
    // is finished; otherwise the fixed position is used.
    xVec3* follow;
    xVec3 fixed;
    uint32_t total;
    // Both the number of kinds dealt with so far and the index of the next one.
    uint32_t launched;
    uint32_t kinds[kRewardMaxKinds];
};
RewardRequest sRewards[kRewardRequests];
bool sRewardQueueOn = true;

// The shared frame and collision record of falling pickups.
xEntFrame sFallFrame;
// Scratch storage lent to one pickup at a time; fall() clears both records before it uses them.
xEntCollis sFallCollis;

// The table is stored with the high byte first, and reading by bytes works on a host of either
// order and at any alignment.
uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint8_t* row(uint32_t i) { return sTable + kPickupTableHeader + i * kPickupRowSize; }

// Bytes 0 to 3 hold the ID, 4 the type, 5 the index, 12 to 15 the model ID and 16 to 19 the
// animation ID.
zPickupRow readRow(const uint8_t* r)
{
    return {be32(r), r[4], r[5], be32(r + 12), be32(r + 16)};
}

uint32_t code(const zEntPickup* p) { return p->state & ZPICKUP_STATE_MASK; }
// Replaces the state code but keeps the bits outside the mask.
void setCode(zEntPickup* p, uint32_t c) { p->state = (p->state & ~ZPICKUP_STATE_MASK) | c; }

// A pointer into the live frame: writing through it moves the model. The pickup must have a model.
xVec3* modelPos(zEntPickup* p) { return &xModelGetFrame(p->ent.model)->pos; }

// A firework of a random flight time and launch delay (the flight time drawn
// first, in a fixed order the compiler does not choose).
void launchFirework(float minDelay, const xVec3* pos) {
    const float flightTime = 0.1f + 0.5f * xurand();
    xFXFireworksLaunch(minDelay + xurand(), pos, flightTime);
}

void clampCurrency()
{
    if (globals.shinyCount > kCurrencyCap) globals.shinyCount = kCurrencyCap;
}

int32_t currencyValue(uint8_t index)
{
    switch (index) {
    case 0: return globals.ShinyValuePurple;
    case 1: return globals.ShinyValueBlue;
    case 2: return globals.ShinyValueGreen;
    case 3: return globals.ShinyValueYellow;
    case 4: return globals.ShinyValueRed;
    default: return 0;
    }
}

// Looks for the pickup itself in the pool, so it answers true only after zEntPickupInit has put it
// there. Compare isRewardPickup, which goes by ID.
bool isReward(const zEntPickup* p)
{
    for (auto& kind : sRewardSlots)
        for (zEntPickup* slot : kind)
            if (slot == p) return true;
    return false;
}

// Pays a reward without showing a pickup. It does not apply the currency cap, so callers clamp
// once they have finished adding.
void creditKind(uint32_t kind)
{
    if (kind < kRewardKinds) globals.shinyCount += currencyValue(uint8_t(kind));
}

void levelItem()
{
    const int32_t level = zSceneGetLevelIndex();
    if (level < 0 || level >= kPlayerLevels) return;
    ++globals.levelPickups[level];
    globals.currentLevelPickups = globals.levelPickups[level];
}

const xSphere* playerSphere()
{
    xEnt* player = zEntPlayer_Entity();
    return player && player->bound.type == k_XBOUNDTYPE_SPHERE ? &player->bound.sph : nullptr;
}

// Undoes the flight, so that a pickup which respawns stands at its original place.
void backToAsset(zEntPickup* p)
{
    if (p->ent.model && p->ent.asset) *modelPos(p) = p->ent.asset->pos;
}

// A sphere of radius 1 about the model's geometry centre.
void boundAtModel(zEntPickup* p)
{
    p->ent.bound.type = k_XBOUNDTYPE_SPHERE;
    p->ent.bound.sph.r = 1.0f;
    if (!p->ent.model) return;
    p->ent.bound.sph.center = *modelPos(p);
    RpGeometry* g = p->ent.model->data ? RpAtomicGetGeometry(p->ent.model->data) : nullptr;
    if (g && !g->morphTargets.empty()) {
        const RwV3d& c = g->morphTargets[0].boundingSphere.center;
        // The centre is added as stored, without being turned by the model's rotation.
        p->ent.bound.sph.center += xVec3{c.x, c.y, c.z};
    }
}

// The cast from the entity to the pickup holds only while ent is the first member of zEntPickup.
void updateHook(xEnt* ent, xScene* sc, float dt) { zEntPickup_Update(reinterpret_cast<zEntPickup*>(ent), sc, dt); }

// The hashes of the reward pickups' names, "boot_reward_pickup00" to 49.
const uint32_t* rewardHashes()
{
    // Built on first use and kept. Entry 37 is "boot_reward_pickup37", which is kind 3, slot 7,
    // because each kind has ten slots.
    static uint32_t hashes[kRewardKinds * kRewardSlots];
    static bool made = false;
    if (!made) {
        char name[32];
        for (uint32_t i = 0; i < kRewardKinds * kRewardSlots; ++i) {
            std::snprintf(name, sizeof name, "boot_reward_pickup%u%u", i / 10, i % 10);
            hashes[i] = xStrHash(name);
        }
        made = true;
    }
    return hashes;
}

// The ball does not fly: it is given on the first update after the grab, with no collecting sound
// and without being moved back to its asset position.
void finishRollingBall(zEntPickup* p)
{
    xEntHide(&p->ent);
    zEntPickup_GivePickup(p);
    setCode(p, ZPICKUP_COLLECTED);
    p->timer = 1.0f;
}

// The main item rises and turns over the player until its life is over.
void flyMainItem(zEntPickup* p, float dt)
{
    if (bungee_state::active()) {
        // Counted now, celebrated once the player lands.
        sMainItemDeferred = p;
        // Gives and hides the item now. zEntPickup_SceneUpdate finds it deferred once the jump is
        // over and starts its flight again, this time without counting it.
        collectPickup(p);
        return;
    }
    if (zEntPlayer_InBossBattle()) {
        collectPickup(p);
        return;
    }
    sGrabbedLife -= dt;
    if (sGrabbedLife < 0.0f) {
        // Life and spin are shared by all main items, so they are restored here for the next one.
        sGrabbedLife = kGrabbedLife;
        sGrabbedSpin = 0.0f;
        collectPickup(p);
        return;
    }
    // This angle is added to every update's turn, so the spin speeds up: after one second it adds
    // 0.1 rad per update to the steady half turn per second.
    sGrabbedSpin += 0.1f * dt;
    xMat4x3* m = xModelGetFrame(p->ent.model);
    xMat3x3 turn;
    xMat3x3RotY(&turn, kPi * dt + sGrabbedSpin);
    // Copied because the product is written back to the same matrix it is computed from.
    const xMat3x3 old = *m;
    xMat3x3Mul(m, &old, &turn);
    xEnt* player = zEntPlayer_Entity();
    // Climbs one unit per second until it is 2 units above the player's position.
    if (player && m->pos.y - xEntGetPos(player)->y < 2.0f) m->pos.y += dt;
}

// A grabbed pickup flies to the player's bound centre and is finished once
// inside the bound. A reward pickup flies at its own speed, faster when far
// and when the player falls or rises fast; others the faster the farther
// they were grabbed.
void fly(zEntPickup* p, float dt)
{
    if (p->p.type == 1 && p->p.index == 0 && p->ent.model) {
        flyMainItem(p, dt);
        return;
    }
    if (p->p.type == 1 && p->p.index == 7) {
        finishRollingBall(p);
        return;
    }
    const xSphere* s = playerSphere();
    // With nothing to fly to or nothing to move, the reward is paid at once instead of being lost.
    if (!s || !p->ent.model) {
        collectPickup(p);
        return;
    }
    xVec3* pos = modelPos(p);
    // Squared, and compared with the squared radius, so no root is needed.
    const float d2 = (s->center - *pos).length2();
    if (d2 <= s->r * s->r) {
        collectPickup(p);
        return;
    }
    // Aims slightly above the centre of the bound.
    xVec3 dir = s->center + xVec3{0.0f, 0.1f, 0.0f} - *pos;
    xVec3Normalize(&dir, &dir);
    p->vel = dir;
    if (isReward(p)) {
        // The speed grows with the squared distance up to a limit: at 20 units d2 is 400, which
        // gives 10 + 0.3 * 40 = 22 units per second. From about 32 units on it stays at 40.
        float v = std::fmax(10.0f + kRewardSpeed + 0.3f * std::fmin(0.1f * d2, 100.0f), 5.0f);
        xEnt* player = zEntPlayer_Entity();
        const float vy = player && player->frame ? std::fabs(player->frame->vel.y) : 0.0f;
        // Adds the part of the player's vertical speed above 12, so a player falling at 20 adds 8
        // and does not outrun the reward.
        if (vy > 12.0f) v += vy - 12.0f;
        const float below = s->center.y - pos->y + 3.0f;
        // Bends the path upward by 0.08 for each unit, counted from 3 units above the player's
        // centre. The direction is no longer of unit length after this, so the pickup also gets a
        // little faster.
        if (below > 0.0f) dir.y += 0.08f * below;
        const xVec3 step = dir * (v * dt);
        // A step longer than about 1.41 units ends the flight, because one that long could jump
        // across the player's bound without ever being found inside it.
        const bool arrived = step.length2() > 2.0f;
        *pos += step;
        if (arrived) collectPickup(p);
        return;
    }
    // A squared distance from where it was grabbed, used directly as speed: grabbed 3 units away
    // it flies at 2 * 9 = 18 units per second, and at least at 2.4.
    const float far = (s->center - p->grab_pos).length2();
    *pos += dir * (2.0f * std::fmax(far, 1.2f) * dt);
}

// Falls under gravity against the scene, landing idle on a floor.
void fall(zEntPickup* p, xScene* sc, float dt)
{
    xEnt& ent = p->ent;
    xMat4x3* m = xModelGetFrame(ent.model);
    // Cleared because the record is shared; what the last falling pickup left must not reach this
    // one, above all its floor contact.
    sFallFrame = {};
    sFallFrame.mat = *m;
    // The test position is lowered here and raised again by the same amount after the collision,
    // so the model does not drift.
    sFallFrame.mat.pos.y -= kFallDrop;
    sFallFrame.oldmat = sFallFrame.mat;
    sFallCollis = {};
    sFallCollis.checkMask = 0x22;
    sFallCollis.penMask = 0x22;
    p->vel.y = std::fmax(p->vel.y - kDropGravity * dt, -kDropMaxFall);
    sFallFrame.mat.pos += p->vel * dt;
    sFallFrame.vel = p->vel;
    // A tossed pickup ignores the scene while it still rises, so it cannot be stopped by the
    // object it comes out of. Collision starts once its speed points down.
    if (!((p->state & ZPICKUP_COLLIDE_FALLING) && p->vel.y >= 0.0f) && sc) {
        xEntFrame* frame = ent.frame;
        xEntCollis* collis = ent.collis;
        // The entity borrows the shared records for this one call and gets its own pointers back
        // right after; an early exit between the two would leave it on shared storage.
        ent.frame = &sFallFrame;
        ent.collis = &sFallCollis;
        xEntCollide(&ent, sc, dt);
        ent.frame = frame;
        ent.collis = collis;
    }
    sFallFrame.mat.pos.y += kFallDrop;
    m->pos = sFallFrame.mat.pos;
    boundAtModel(p);
    // When the collision was skipped the contact flags are still clear, so a rising pickup cannot
    // land.
    if ((sFallCollis.colls[k_XCOLLIS_FLOOR].flags & k_HIT_IT) && p->vel.y < 0.0f) {
        p->vel = {0.0f, 0.0f, 0.0f};
        setCode(p, ZPICKUP_IDLE);
    }
}

// The aura of a type-1 pickup and the sparkles of the kinds that have them.
struct Sparkle {
    uint16_t type, index;
    // rateBase is divided by the camera distance for pickups at rest; tankRate is passed as it is
    // for those in flight.
    float size, rateBase, tankRate;
    uint8_t colour[8];
};
const Sparkle kSparkles[] = {
    {0, 4, 0.15f, 50.0f, 25.0f, {255, 255, 255, 255, 255, 255, 255, 255}},
    {0, 3, 0.2f, 50.0f, 50.0f, {255, 255, 255, 255, 255, 255, 255, 255}},
    {0, 2, 0.2f, 50.0f, 100.0f, {255, 255, 255, 255, 255, 255, 255, 255}},
    {0, 1, 0.25f, 75.0f, 150.0f, {255, 255, 255, 255, 255, 255, 255, 255}},
    {0, 0, 0.4f, 110.0f, 200.0f, {255, 255, 255, 255, 255, 255, 255, 255}},
    {1, 0, 0.4f, 20.0f, 0.0f, {255, 255, 224, 255, 255, 255, 224, 255}},
    {1, 2, 0.15f, 10.0f, 0.0f, {255, 255, 224, 255, 255, 255, 224, 255}},
};
struct Aura {
    float size, height;
    uint8_t colour[4];
};
// A size of 0, as in the default case, means that the kind has no aura.
Aura auraOf(uint8_t index)
{
    switch (index) {
    case 0:
    case 2: return {5.0f, 0.0f, {240, 235, 224, 128}};
    case 6: return {3.0f, 0.1f, {240, 255, 240, 128}};
    case 7: return {3.0f, 0.0f, {128, 128, 128, 128}};
    case 9: return {3.0f, 0.5f, {192, 192, 192, 128}};
    case 11: return {5.0f, 0.5f, {192, 192, 192, 128}};
    case 13: return {5.0f, 0.3f, {192, 180, 240, 128}};
    default: return {0.0f, 0.0f, {128, 128, 128, 128}};
    }
}
const Sparkle* sparkleOf(const zEntPickup* p)
{
    for (const Sparkle& s : kSparkles)
        if (s.type == p->p.type && s.index == p->p.index) return &s;
    return nullptr;
}
// Null until zEntPickup_Reset looks it up; sparkles are skipped until then.
xParEmitter* sSparkleEmitter = nullptr;

// A vertex of the model's geometry, picked by the number, in the world.
xVec3 modelVertexInWorld(xModelInstance* model, uint32_t pick)
{
    const xMat4x3* m = xModelGetFrame(model);
    RpGeometry* g = model->data ? RpAtomicGetGeometry(model->data) : nullptr;
    const RwInt32 count = g ? RpGeometryGetNumVertices(g) : 0;
    // Without geometry or vertices the model's own position is used. This test also keeps the
    // remainder below from dividing by zero.
    if (!count || g->morphTargets.empty()) return m->pos;
    const RwV3d& v = g->morphTargets[0].verts[pick % uint32_t(count)];
    xVec3 local = {v.x, v.y, v.z}, out;
    xMat4x3Toworld(&out, m, &local);
    return out;
}

void aura(zEntPickup* p)
{
    if (p->p.type != 1) return;
    const Aura a = auraOf(p->p.index);
    if (a.size <= 0.0f) return;
    xVec3 pos = *modelPos(p);
    pos.y += a.height;
    xFXAuraAdd(reinterpret_cast<xBase*>(p), &pos, a.colour, a.size);
}

void sparkle(zEntPickup* p, float rate, float dt)
{
    const Sparkle* sp = sparkleOf(p);
    if (!sp || !sSparkleEmitter) return;
    // Without the particle tank, one emission at the model's position takes the place of the
    // spread over its vertices.
    if (!zParPTankEnabled()) {
        zParEmitterEmitAt(sSparkleEmitter, *modelPos(p), dt);
        return;
    }
    // The tank's count for a frame at this rate, at random vertices of the
    // model in the world.
    // The emitter's rate is its own until emitters carry one to set.
    (void)rate;
    // The upper limit is the size of the array below; change both together.
    const int32_t n = std::clamp(zParPTankConvertEmitRate(sSparkleEmitter, 1.0f / 60.0f), 0, 64);
    xVec3 at[64];
    for (int32_t i = 0; i < n; ++i) at[i] = modelVertexInWorld(p->ent.model, xrand());
    if (n > 0) zParPTankSpawnSparkles(at, n);
}

}  // namespace

// Launches one reward pickup of the kind from the position: 1, or 0 when
// none of the kind is free.
int32_t rewardRequest(uint32_t kind, xVec3* follow, const xVec3& fixed);
void spawnNRewards(const uint32_t* kinds, uint32_t n, xVec3* follow, const xVec3& fixed);

void zEntPickup_Startup() {}

// Finds the table and writes type and index into the rows whose ID matches a known name. It has to
// run before pickups are initialised, because they copy their row.
void zPickupTableInit()
{
    // Cleared first, so that a scene without a table does not go on using the previous one.
    sTable = nullptr;
    sRows = 0;
    uint32_t size = 0;
    void* data = xSTFindAssetByType(0x5049434B, 0, &size);  // 'PICK'
    if (!data || size < kPickupTableHeader) return;
    sTable = static_cast<uint8_t*>(data);
    // A count past the asset's bytes is cut to the rows it holds.
    const uint32_t fit = (size - kPickupTableHeader) / kPickupRowSize;
    // If the header says 30 rows but only 20 whole ones fit in the asset, 20 are used, and the row
    // loops stay inside its bytes.
    sRows = std::min(be32(sTable + 4), fit);
    for (const Kind& k : kKinds) {
        const uint32_t hash = xStrHash(k.name);
        for (uint32_t i = 0; i < sRows; ++i) {
            if (be32(row(i)) != hash) continue;
            // Changes the loaded asset itself. Only the first row with the name is bound, and rows
            // with other names keep the bytes they came with.
            row(i)[4] = k.type;
            row(i)[5] = k.index;
            break;
        }
    }
}

// Returns a pointer into the table asset, or null when no row has the ID.
const uint8_t* zPickupTableFind(uint32_t id)
{
    for (uint32_t i = 0; i < sRows; ++i)
        if (be32(row(i)) == id) return row(i);
    return nullptr;
}

void zEntPickupInit(void* object, void* asset)
{
    zEntPickupInit(static_cast<zEntPickup*>(object), static_cast<xEntAsset*>(asset));
}

// Binds the pickup to its asset and table row, creates the model, and leaves it idle, or hidden as
// collected when it has no usable row. Pickups of the reward pool enter their slot here and wait
// hidden for a launch.
void zEntPickupInit(zEntPickup* p, xEntAsset* asset)
{
    xEnt& ent = p->ent;
    zEntInit(&p->ent, asset, kPickupType);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(asset);
    ent.base.links = ent.base.linkCount ? reinterpret_cast<const xLinkAsset*>(bytes + kPickupLinksAt) : nullptr;
    for (uint32_t i = 0; i < ent.base.linkCount; ++i) {
        // Links that send the save state event are turned to this pickup itself. This writes into
        // the loaded link data, so the cast is needed.
        xLinkAsset& link = const_cast<xLinkAsset&>(ent.base.links[i]);
        if (link.targetEvent == kSetSaveStateSaving) link.targetId = ent.base.id;
    }
    ent.pflags = 0;
    ent.chkby = 0;
    ent.penby = 0;
    ent.update = updateHook;
    ent.move = nullptr;
    // No render hook: pickups are drawn by the list functions at the end, which sort them into
    // opaque and fading ones.
    ent.render = nullptr;
    ent.base.eventHandler = zEntPickupEventCB;
    p->followTarget = nullptr;
    p->followOffset = {0.0f, 0.0f, 0.0f};

    // The row the asset names, else the table's first; a row whose model is
    // missing gives way to the first row too.
    uint32_t entryID = 0;
    // Copied by bytes, so the asset needs no particular alignment.
    std::memcpy(&entryID, bytes + kPickupPartAt, 4);
    const uint8_t* r = zPickupTableFind(entryID);
    if (!r && sRows) r = row(0);
    RpAtomic* model = r ? static_cast<RpAtomic*>(xSTFindAsset(be32(r + 12), nullptr)) : nullptr;
    if (r && !model && sRows) {
        r = row(0);
        model = static_cast<RpAtomic*>(xSTFindAsset(be32(r + 12), nullptr));
    }
    // Also true when the first row had to stand in; false only when the table gave no row at all.
    p->hasRow = r != nullptr;
    p->p = r ? readRow(r) : zPickupRow{};
    ent.model = model ? xModelInstanceAlloc(model, &ent, 0, 0, nullptr) : nullptr;
    p->anim = r && ent.model ? zEntBoneAnimFind(be32(r + 16), ent.model) : nullptr;
    if (ent.model) {
        ent.model->flags &= uint16_t(~0x2);
        ent.model->modelID = p->p.modelID;
    }

    xShadowSimple_CacheInit(&p->shadowCache, &ent, 80);
    p->shadowCache.flags |= 0x8;
    p->state = ZPICKUP_LIVE | ZPICKUP_IDLE;
    uint16_t flags = 0;
    std::memcpy(&flags, bytes + kPickupPartAt + 4, 2);
    // Just these two bits are taken from the asset, and TOUCH can be changed later by events.
    p->pickupFlags = flags & (ZPICKUP_RESPAWNS | ZPICKUP_TOUCH);
    p->animTime = 0.0f;
    p->timer = 0.0f;
    p->flyflags = 0;
    p->vel = {0.0f, 0.0f, 0.0f};
    zEntReset(&p->ent);
    // Taken after the reset, because the bound is computed from the position the reset leaves the
    // model at.
    boundAtModel(p);
    xEntDriveInit(&p->drv, &ent);
    // Without a usable row (no table, or no model) it can be neither seen nor
    // collected.
    if (!p->hasRow || !ent.model) {
        p->state = ZPICKUP_COLLECTED;
        xEntHide(&ent);
        return;
    }
    if (sparkleOf(p) && ent.model->data) xFXAtomicEnvMapSetup(ent.model->data, 0xB5126DFC, 0.5f);
    const uint32_t* hashes = rewardHashes();
    for (uint32_t i = 0; i < kRewardKinds * kRewardSlots; ++i) {
        if (hashes[i] != ent.base.id) continue;
        // The index in the hash list gives kind and slot: 37 becomes kind 3, slot 7.
        sRewardSlots[i / kRewardSlots][i % kRewardSlots] = p;
        // Collected stands for free here: rewardRequest looks for pickups with this code.
        p->state = ZPICKUP_LIVE | ZPICKUP_COLLECTED;
        xEntHide(&ent);
        break;
    }
}

void zEntPickup_Setup(zEntPickup* p) { zEntSetup(&p->ent); }

// Returns the pickup to its starting state. One without a row or model goes back to hidden and
// collected, and a reward pickup back to waiting in its slot.
void zEntPickup_Reset(zEntPickup* p)
{
    zEntReset(&p->ent);
    p->state = ZPICKUP_LIVE | ZPICKUP_IDLE;
    p->animTime = 0.0f;
    p->timer = 0.0f;
    p->vel = {0.0f, 0.0f, 0.0f};
    boundAtModel(p);
    p->flyflags = 0;
    if (!p->hasRow || !p->ent.model) {
        p->state = ZPICKUP_COLLECTED;
        xEntHide(&p->ent);
        return;
    }
    if (isReward(p)) {
        p->state = ZPICKUP_LIVE | ZPICKUP_COLLECTED;
        // Set in advance, because rewardRequest launches without zEntPickup_DoPickup. Without it,
        // zEntPickup_UpdateFlyToInterface would give flying rewards no aura or sparkles.
        p->flyflags = ZPICKUP_IN_FLIGHT;
        xEntHide(&p->ent);
    }
    sSparkleEmitter = zParEmitterFind("PAREMIT_SHINY_SPARKLES");
}

// Runs the timer and respawn first, then the drive, and last the step for the current state.
// Hidden pickups stop before that last part, so anything that should fall or fly must be shown
// first.
void zEntPickup_Update(zEntPickup* p, xScene* sc, float dt)
{
    if (p->timer > 0.0f) p->timer = std::fmax(p->timer - dt, 0.0f);
    if (code(p) == ZPICKUP_COLLECTED) {
        // A respawning pickup comes back when its timer reaches zero, 0.5 s after an ordinary
        // collection.
        if (!(p->pickupFlags & ZPICKUP_RESPAWNS) || p->timer != 0.0f || !p->hasRow) return;
        // The touch check wants a timer of zero, so the returned pickup cannot be taken for
        // another 0.3 s.
        p->timer = 0.3f;
        setCode(p, ZPICKUP_IDLE);
        xEntShow(&p->ent);
        p->ent.base.flags |= XBASE_NEVERCULL;
    }
    xEnt& ent = p->ent;
    if (!ent.model) return;
    if (p->drv.driver || p->drv.odriver) {
        xEntDriveUpdate(&p->drv, sc, dt, nullptr);
        // The drive may have moved the model, so the bound is brought after it.
        boundAtModel(p);
    }
    if (!xEntIsVisible(&ent) || (ent.model->flags & 0x400)) return;
    if (p->anim) zEntBoneAnimStep(ent.model, p->anim, &p->animTime, dt);
    switch (code(p)) {
    case ZPICKUP_IDLE:
        // Followed only while idle, so a grabbed or falling pickup is not pulled back to its
        // target.
        if (p->followTarget && (p->followTarget->flags & XBASE_ENTITY)) {
            xEnt* t = reinterpret_cast<xEnt*>(p->followTarget);
            if (t->model) *modelPos(p) = xModelGetFrame(t->model)->pos + p->followOffset;
        }
        // Renewed on every idle update while the player has the ball, so another one cannot be
        // touched until 0.25 s after the flag clears.
        if (p->p.type == 1 && p->p.index == 7 && gFloskBall) p->timer = 0.25f;
        zEntPickup_UpdateFX(p, sc, dt);
        break;
    case ZPICKUP_FALLING: fall(p, sc, dt); break;
    case ZPICKUP_GRABBED: fly(p, dt); break;
    default: break;
    }
}

void zEntPickup_UpdateFX(zEntPickup* p, xScene*, float dt)
{
    p->flyflags &= ~ZPICKUP_FX_HIDDEN;
    aura(p);
    const xVec3 d = *modelPos(p) - globals.camera.mat.pos;
    const float d2 = d.length2();
    const Sparkle* sp = sparkleOf(p);
    // Sparkles show within 30 units. A rateBase of 50 gives 5 at 10 units and is cut to 30 at 1
    // unit; the small lower bound avoids dividing by zero with the camera on the pickup.
    if (d2 < 900.0f && sp) sparkle(p, std::fmin(sp->rateBase / std::sqrt(std::fmax(d2, 1e-6f)), 30.0f), dt);
}

// Starts the pickup of whatever touchable item is near enough; the reward itself follows at the
// end of the flight. Nothing is taken while the player's health is 0.
void zEntPickup_CheckAllPickupsAgainstPlayer(xScene*, float)
{
    zScene* s = zSceneGetCurrent();
    const xSphere* ps = playerSphere();
    if (!s || !ps || !s->typeObjects[kBasePickup] || globals.health == 0) return;
    zEntPickup* list = static_cast<zEntPickup*>(s->typeObjects[kBasePickup]);
    // A coarse limit for every kind: with a radius of 0.5 it is 2 units. Several items below ask
    // for less.
    const float reach = 4.0f * ps->r;
    for (uint32_t i = 0; i < s->typeCount[kBasePickup]; ++i) {
        zEntPickup* p = &list[i];
        // A running timer blocks the touch: it covers the time after a drop, a respawn or a load.
        if (!(p->state & ZPICKUP_LIVE) || p->timer != 0.0f || !p->ent.model) continue;
        if (p->state & (ZPICKUP_GRABBED | ZPICKUP_COLLECTED | 32)) continue;
        // Drops the flag that the respawn set, now that the pickup can be touched again.
        if (p->pickupFlags & ZPICKUP_RESPAWNS) p->ent.base.flags &= 0x7F;
        const xVec3 d = *modelPos(p) - ps->center;
        if (d.length2() > reach * reach) continue;
        if (!(p->pickupFlags & ZPICKUP_TOUCH)) continue;
        if (p->p.type == 0) {
            zEntPickup_DoPickup(p);
            continue;
        }
        switch (p->p.index) {
        case 0: {
            // The main item: the nearer of two points around it within 1.5 r.
            const float near = 1.5f * ps->r;
            // With a radius of 1, an item 2.2 units straight above the player is taken, since its
            // lower point is 1.45 away and the limit is 1.5. During a bungee jump the plain
            // distance of 2.2 counts, and it is not.
            xVec3 up = *modelPos(p), down = up;
            up.y += 0.75f * ps->r;
            down.y -= 0.75f * ps->r;
            const float d2 = std::fmin((up - ps->center).length2(), (down - ps->center).length2());
            const bool bungee = bungee_state::active();
            if (bungee ? d.length2() > near * near : d2 > near * near) break;
            if (!bungee) zEntPlayerControlOff(0x1000);
            for (int f = 0; f < 10; ++f) launchFirework(0.0f, modelPos(p));
            zEntPlayer_SNDPlay(34, 0.0f);
            zEntPickup_DoPickup(p);
            break;
        }
        case 6:
            for (int f = 0; f < 5; ++f) launchFirework(0.5f, modelPos(p));
            zEntPickup_DoPickup(p);
            break;
        case 1:
            // At full health the item stays where it is, and zEntPickup_Render draws it faded.
            if (globals.health < globals.maxHealth) zEntPickup_DoPickup(p);
            break;
        case 3: break;  // a bus ticket is given by event only
        case 7:
            // 2.25 is 1.5 squared, so the ball must be within one and a half radii.
            if (d.length2() <= 2.25f * ps->r * ps->r && gCurrentPlayer == 0) zEntPickup_DoPickup(p);
            break;
        default:
            if (p->p.index <= 14) zEntPickup_DoPickup(p);
            break;
        }
    }
}

// Starts the flight but pays nothing; the update's fly() does that on arrival. The grab position
// is stored first, since the flight speed of ordinary pickups depends on it.
void zEntPickup_DoPickup(zEntPickup* p)
{
    if (p->ent.model) p->grab_pos = *modelPos(p);
    p->flyflags |= ZPICKUP_IN_FLIGHT;
    setCode(p, ZPICKUP_GRABBED);
    if (p->p.type == 1 && p->p.index == 0) {
        zEntPlayer_SNDPlayStream(14);
        // During a bungee jump the celebration is left out here and made up by
        // zEntPickup_SceneUpdate, which calls this function again after the jump.
        if (!bungee_state::active()) {
            zEntPlayerControlOff(0x1000);
            zEntPlayer_GiveSpatula(1);
        }
        if (p->ent.model) {
            xMat4x3* m = xModelGetFrame(p->ent.model);
            const xVec3 keep = m->pos;
            // Grabbed items no longer take the shared spin when drawn, so it is copied once and
            // their own turn goes on from there. The position is put back after the copy.
            static_cast<xMat3x3&>(*m) = *zEntPickup_SpinOrientation();
            m->pos = keep;
        }
    }
}

// Pays the reward by type and index and then sends the pickup its own event. It neither hides the
// pickup nor changes its state; callers do.
void zEntPickup_GivePickup(zEntPickup* p)
{
    const zPickupRow& k = p->p;
    if (k.type == 0) {
        globals.shinyCount += currencyValue(k.index);
        clampCurrency();
    } else if (k.type == 1) {
        switch (k.index) {
        case 0:
            // An item counted during a bungee jump comes through here a second time and must not
            // be counted twice.
            if (p != sMainItemGiven) ++globals.spatulaCount;
            break;
        case 1:
            if (globals.health != 0) zEntPlayer_GiveHealth(1);
            break;
        case 2:
            // Raises the maximum by one up to 6, and fills the health either way.
            if (int32_t(globals.maxHealth) < kMaxHealthCap) ++globals.maxHealth;
            globals.health = globals.maxHealth;
            break;
        case 5:
            // The power-up: its time and speed from the settings.
            globals.powerUpTimer = globals.SundaeTime;
            globals.speedMultiplier = globals.SundaeMult;
            break;
        case 6: zEntPlayer_GiveOrlsSocksCurrentLevel(1); break;
        case 7: gFloskBall = 1; break;
        case 8: case 9: case 10: case 11: case 12: case 14: levelItem(); break;
        // Items 3, 4 and 13 change nothing here; their whole effect is the event below.
        default: break;
        }
    }
    // The callback starts a pickup on this same event if the state is idle. Callers therefore
    // leave the state at grabbed until this returns; setting it to idle earlier would begin the
    // pickup again.
    zEntEvent(&p->ent.base, &p->ent.base, kPickup);
}

// Ends a flight: hides the pickup, pays it, marks it collected and puts it back at its asset
// position. The half second on the timer is the wait before a respawning one returns.
void collectPickup(zEntPickup* p)
{
    xEntHide(&p->ent);
    zEntPickup_GivePickup(p);
    setCode(p, ZPICKUP_COLLECTED);
    const bool reward = isReward(p);
    if (reward) p->ent.base.flags &= 0x7F;
    p->timer = 0.5f;
    backToAsset(p);
    // Rewards come in numbers, so they end without a sound or remark.
    if (reward) return;
    const zPickupRow& k = p->p;
    if (k.type == 0) {
        if (k.index == 0) {
            zEntPlayer_SNDPlayStream(19);
        } else if ((xrand() & 3) == 3) {
            // Reached for about one in four of the other currency pickups, when both low random
            // bits are set.
            zEntPlayer_SNDPlayStreamRandom(0, 1, 15, 16, 0.3f);
            zEntPlayer_SNDPlayStreamRandom(2, 25, 15, 17, 0.3f);
            zEntPlayer_SNDPlayStreamRandom(26, 100, 15, 18, 0.3f);
        }
    } else if (k.index == 1) {
        zEntPlayer_SNDPlay(35, 0.0f);
        zEntPlayer_SNDPlayStreamRandom(4, 6, 1.3f);
    } else if (k.index == 6) {
        if ((xrand() & 3) == 3) zEntPlayer_SNDPlayStreamRandom(1, 3, 0.0f);
    } else if (k.index == 8 || k.index == 9 || k.index == 11) {
        zEntPlayer_SNDPlayStream(77);
    }
}

// Handles the events and returns 1 in every case. Collected pickups ignore the events that would
// show them, so a link cannot bring one back without a reset.
int32_t zEntPickupEventCB(xBase*, xBase* to, uint32_t toEvent, const float* toParam, xBase* widget)
{
    zEntPickup* p = reinterpret_cast<zEntPickup*>(to);
    xEnt* ent = &p->ent;
    const bool collected = code(p) == ZPICKUP_COLLECTED;
    switch (toEvent) {
    case kVisible:
        if (!collected) zEntEventShow(ent, toParam);
        break;
    case kInvisible: zEntEventHide(ent, toParam); break;
    case kDropPickup:
        // Compares the whole state word and not just the code, so a pickup that has already been
        // dropped is not tossed again.
        if (p->state == ZPICKUP_DROPPABLE) zEntPickup_Drop(p);
        break;
    case kReset: zEntPickup_Reset(p); break;
    case kMount:
        if (widget && (widget->flags & XBASE_ENTITY))
            xEntDriveMount(&p->drv, reinterpret_cast<xEnt*>(widget), 0.00001f, nullptr);
        break;
    case kDismount: xEntDriveDismount(&p->drv, 0.00001f); break;
    case kPickup:
        // Needs neither the touch flag nor a player nearby, which is how a bus ticket is obtained.
        if (code(p) == ZPICKUP_IDLE) zEntPickup_DoPickup(p);
        break;
    case kCollisionVisibleOn:
        if (!collected) {
            p->pickupFlags |= ZPICKUP_TOUCH;
            zEntEventShow(ent, toParam);
        }
        break;
    case kCollisionVisibleOff:
        p->pickupFlags &= uint16_t(~ZPICKUP_TOUCH);
        zEntEventHide(ent, toParam);
        break;
    case kFollowTarget:
        p->followTarget = widget;
        // Without parameters the earlier offset stays in use. A null widget ends the following.
        if (toParam) p->followOffset = {toParam[0], toParam[1], toParam[2]};
        break;
    default: break;
    }
    return 1;
}

// Made on first use, so it is valid even when drawing or a grab comes before the first scene
// update.
const xMat4x3* zEntPickup_SpinOrientation()
{
    if (!sSpinSet) {
        xMat4x3Identity(&sSpin);
        sSpinSet = true;
    }
    return &sSpin;
}

// The once-per-frame work shared by all pickups: the common spin, the fade of health items, the
// reward launches and the main item left over from a bungee jump.
void zEntPickup_SceneUpdate(float dt)
{
    zEntPickup_SpinOrientation();
    xMat3x3 turn;
    // Half a turn per second.
    xMat3x3RotY(&turn, kPi * dt);
    const xMat3x3 old = sSpin;
    xMat3x3Mul(&sSpin, &old, &turn);
    sSpin.flags = 3;
    if (globals.health >= globals.maxHealth)
        sUnderwearFade = std::fmax(sUnderwearFade - 0.5f * dt, 0.35f);
    else
        sUnderwearFade = std::fmin(sUnderwearFade + 0.5f * dt, 1.0f);

    // One kind of each request every 0.2 s; a kind without a free reward
    // pickup is credited at once.
    for (RewardRequest& r : sRewards) {
        if (!r.active) continue;
        // The first kind goes out at once; later ones wait for the timer to reach zero.
        if (r.launched == 0 || r.timer == 0.0f) {
            r.timer = kRewardInterval;
            const uint32_t kind = r.kinds[r.launched];
            if (!rewardRequest(kind, r.follow, r.fixed)) creditKind(kind);
            // Clearing the record also makes it inactive, so it is free for a new request.
            if (++r.launched >= r.total) r = {};
        }
    }
    // creditKind leaves the cap to its callers, so it is applied once after the loop.
    clampCurrency();
    for (RewardRequest& r : sRewards) r.timer = std::fmax(r.timer - dt, 0.0f);

    if (sMainItemDeferred && !bungee_state::active()) {
        zEntPickup* p = sMainItemDeferred;
        xEnt* player = zEntPlayer_Entity();
        // The item was moved back to its asset when collected, so it is first placed one unit
        // above the player.
        if (p->ent.model && player) *modelPos(p) = *xEntGetPos(player) + xVec3{0.0f, 1.0f, 0.0f};
        xEntShow(&p->ent);
        zEntPickup_DoPickup(p);
        // Marks it as already counted for when this second flight ends.
        sMainItemGiven = p;
        sMainItemDeferred = nullptr;
    }
}

float zEntPickup_UnderwearFade() { return sUnderwearFade; }

void zEntPickup_SceneEnter() { zEntPickup_SceneReset(); }

// Clears the state shared between pickups. Waiting reward requests are not touched here;
// zEntPickup_Setup clears those.
void zEntPickup_SceneReset()
{
    sMainItemGiven = nullptr;
    sMainItemDeferred = nullptr;
    sRewardQueueOn = true;
    sSpinSet = false;
    sUnderwearFade = 1.0f;
}

// Pickups in flight keep their aura and sparkle at their kind's tank rate.
void zEntPickup_UpdateFlyToInterface(zEntPickup* pickups, uint32_t count, float)
{
    for (uint32_t i = 0; pickups && i < count; ++i) {
        zEntPickup* p = &pickups[i];
        if (!p->ent.model || code(p) != ZPICKUP_GRABBED || !(p->flyflags & ZPICKUP_IN_FLIGHT)) continue;
        aura(p);
        if (const Sparkle* sp = sparkleOf(p)) sparkle(p, sp->tankRate, 1.0f / 60.0f);
    }
}
void zEntPickup_FlyToInterface(zEntPickup*, float) {}

namespace {

// Splits the drawing: the opaque functions skip these items and zEntPickup_Render draws just
// these, so no pickup is drawn twice.
bool fullHealthItem(const zEntPickup* p)
{
    return p->p.type == 1 && p->p.index == 1 && globals.health >= globals.maxHealth;
}

void spinUnlessOwnTurn(zEntPickup* p, xMat4x3* m)
{
    // Every pickup turns with the shared spin but animated and grabbed items.
    if (p->anim || (code(p) == ZPICKUP_GRABBED && p->p.type == 1)) return;
    // Only the rotation is shared; the position is saved and restored around the copy.
    const xVec3 keep = m->pos;
    static_cast<xMat3x3&>(*m) = *zEntPickup_SpinOrientation();
    m->pos = keep;
}

// Culls and draws one pickup; the cull's shadow flag out.
bool cullAndDraw(zEntPickup* p, int* shadowOutside)
{
    xEnt* ent = &p->ent;
    xMat4x3* m = xModelGetFrame(ent->model);
    xVec3 below = m->pos;
    // The second point handed to the cull, 10 units down, lets it judge the shadow below the
    // pickup separately.
    below.y -= 10.0f;
    *shadowOutside = 0;
    if (iModelCullPlusShadow(ent->model->data, reinterpret_cast<RwMatrixTag*>(m), &below, shadowOutside)) return false;
    // Reached only in view, so pickups outside it are not turned.
    spinUnlessOwnTurn(p, m);
    xModelRender(ent->model);
    return true;
}

}  // namespace

void zEntPickup_RenderOne(xEnt* ent)
{
    if (!ent || ent->base.baseType != kBasePickup || !ent->model || !xEntIsVisible(ent)) return;
    zEntPickup* p = reinterpret_cast<zEntPickup*>(ent);
    if ((ent->model->flags & 0x400) || fullHealthItem(p)) return;
    int shadowOutside = 0;
    cullAndDraw(p, &shadowOutside);
}

// Each visible pickup drawn where in view, with a blob shadow near the
// camera while idle or falling (a grabbed item always), fading out from 10
// to 12 units away.
void zEntPickup_RenderList(zEntPickup* pickups, uint32_t count)
{
    // Shadows need both the state and the distance test, while the model is drawn before either of
    // them.
    const xVec3 eye = globals.camera.mat.pos;
    for (uint32_t i = 0; pickups && i < count; ++i) {
        zEntPickup* p = &pickups[i];
        xEnt* ent = &p->ent;
        if (!ent->asset || !ent->model || !xEntIsVisible(ent) || (ent->model->flags & 0x400) || fullHealthItem(p))
            continue;
        int shadowOutside = 0;
        cullAndDraw(p, &shadowOutside);
        const uint32_t c = code(p);
        const bool grabbedItem = c == ZPICKUP_GRABBED && p->p.type == 1;
        if (!grabbedItem && (shadowOutside || (c != ZPICKUP_IDLE && c != ZPICKUP_FALLING))) continue;
        const float d2 = (*modelPos(p) - eye).length2();
        if (d2 >= 144.0f) continue;
        const float d = std::sqrt(d2);
        // At 10 units the alpha is 80, at 11 it is 40 and at 11.5 it is 20. Both halves meet at
        // 80, so the fade starts without a jump.
        p->shadowCache.alpha = uint8_t(d <= 10.0f ? 80 : std::min(80, int32_t(40.0f * (12.0f - d))));
        xShadowSimple_Add(&p->shadowCache, ent, 0.667f, 1.0f);
    }
}

// Health pickups at full health are drawn see-through, fading, through the
// model buckets.
void zEntPickup_Render(zEntPickup* pickups, uint32_t count)
{
    // Draws the health items that cannot be used now. They are added to the buckets instead of
    // being drawn at once, with the shared fade as their alpha.
    for (uint32_t i = 0; pickups && i < count; ++i) {
        zEntPickup* p = &pickups[i];
        xEnt* ent = &p->ent;
        if (!ent->asset || !ent->model || !xEntIsVisible(ent) || !fullHealthItem(p)) continue;
        ent->model->pipeFlags = (ent->model->pipeFlags & 0xFFFF00F3u) | 0x6508u;
        ent->model->alpha = sUnderwearFade;
        spinUnlessOwnTurn(p, xModelGetFrame(ent->model));
        xModelBucket_Add(ent->model);
    }
}

// Goes by the ID alone, so it also works before the pickup has been entered in its slot.
bool isRewardPickup(const zEntPickup* p)
{
    const uint32_t* hashes = rewardHashes();
    for (uint32_t i = 0; i < kRewardKinds * kRewardSlots; ++i)
        if (hashes[i] == p->ent.base.id) return true;
    return false;
}

// Has to run before the scene's pickups are initialised, as they fill the slots again.
void zEntPickup_ClearRewardSlots()
{
    for (auto& kind : sRewardSlots)
        for (zEntPickup*& slot : kind) slot = nullptr;
}

// Queues the kinds; a request holds at most 20, and what does not fit is
// credited at once.
void spawnNRewards(const uint32_t* kinds, uint32_t n, xVec3* follow, const xVec3& fixed)
{
    if (!n || !kinds || !sRewardQueueOn) return;
    RewardRequest* r = nullptr;
    for (RewardRequest& q : sRewards)
        if (!q.active) {
            r = &q;
            break;
        }
    if (!r) return;
    // With 25 kinds, 20 are queued and the last 5 are paid immediately without a pickup.
    const uint32_t taken = std::min(n, kRewardMaxKinds);
    *r = {};
    r->active = 1;
    r->total = taken;
    r->timer = kRewardInterval;
    std::copy(kinds, kinds + taken, r->kinds);
    // Kept as a pointer, so each reward starts where the vector is at its launch and not where it
    // was when queued.
    r->follow = follow;
    r->fixed = follow ? *follow : fixed;
    for (uint32_t i = taken; i < n; ++i) creditKind(kinds[i]);
    clampCurrency();
}

// Rewards start from the moving position, which must outlive the request. A null pointer means the
// world origin.
void zEntPickup_SpawnNRewards(const uint32_t* kinds, uint32_t n, xVec3* position)
{
    spawnNRewards(kinds, n, position, position ? *position : xVec3{0.0f, 0.0f, 0.0f});
}

// The position is copied, so the caller's vector may go away at once.
void zEntPickup_SpawnNRewards(const uint32_t* kinds, uint32_t n, xVec3 position)
{
    spawnNRewards(kinds, n, nullptr, position);
}

// Takes the first free pickup of the kind, places it and marks it grabbed, so its next update
// flies it to the player. collectPickup frees the slot again. On 0 the caller has to credit the
// kind itself.
int32_t rewardRequest(uint32_t kind, xVec3* follow, const xVec3& fixed)
{
    if (kind >= kRewardKinds) return 0;
    for (zEntPickup* p : sRewardSlots[kind]) {
        if (!p || !(code(p) & ZPICKUP_COLLECTED)) continue;
        setCode(p, ZPICKUP_GRABBED);
        xEntShow(&p->ent);
        p->ent.base.flags = uint16_t((p->ent.base.flags & ~0x40) | XBASE_NEVERCULL);
        const xVec3 at = follow ? *follow : fixed;
        if (p->ent.model) *modelPos(p) = at;
        p->grab_pos = at;
        return 1;
    }
    return 0;
}

// Settles every outstanding reward immediately. Those in flight are paid through their pickups and
// those not yet launched by kind, so none is lost or paid twice.
void zEntPickup_GiveAllRewardsNow()
{
    for (auto& kind : sRewardSlots)
        for (zEntPickup* p : kind) {
            if (!p) continue;
            xEntHide(&p->ent);
            if (code(p) == ZPICKUP_GRABBED) zEntPickup_GivePickup(p);
            setCode(p, ZPICKUP_COLLECTED);
            p->timer = 10.0f;
            backToAsset(p);
        }
    for (RewardRequest& r : sRewards) {
        if (!r.active) continue;
        // Starts at the next kind to launch: with 5 in total and 2 launched, entries 2 to 4 are
        // credited. The first two were dealt with when launched.
        for (uint32_t i = r.launched; i < r.total; ++i) creditKind(r.kinds[i]);
    }
    clampCurrency();
    for (RewardRequest& r : sRewards) r = {};
}

// Refuses new requests while off; those already queued are still launched.
void zEntPickup_RewardQueueSwitch(int32_t on) { sRewardQueueOn = on != 0; }

// Runs once the scene's objects and links exist. It empties the request queue and then goes
// through all links to prepare the pickups that can be dropped.
void zEntPickup_Setup()
{
    for (RewardRequest& r : sRewards) r = {};
    sRewardQueueOn = true;
    // Pickups that a "Drop pickup" link names wait hidden to be tossed, from
    // the linking object when it stands in the world.
    zScene* s = zSceneGetCurrent();
    if (!s) return;
    for (uint32_t i = 0; i < s->objectCount; ++i) {
        xBase* b = s->objects[i];
        if (!b || !b->links) continue;
        for (uint32_t l = 0; l < b->linkCount; ++l) {
            const xLinkAsset& link = b->links[l];
            if (link.targetEvent != kDropPickup) continue;
            xBase* t = zSceneFindObject(link.targetId);
            if (!t || t->baseType != kBasePickup) continue;
            zEntPickup* p = reinterpret_cast<zEntPickup*>(t);
            // A pickup named by a second link is skipped. Preparing it again would store its
            // hidden starting point as the place to land.
            if (p->state == ZPICKUP_DROPPABLE || !p->ent.asset || !p->ent.model) continue;
            xVec3 start = p->ent.asset->pos;
            const uint8_t bt = b->baseType;
            // For these object types the toss starts at the linking entity's asset position; for
            // others, at the pickup's own.
            if ((bt == 11 || bt == 12 || bt == 24 || bt == 27 || bt == 35) && (b->flags & XBASE_ENTITY)) {
                const xEnt* e = reinterpret_cast<const xEnt*>(b);
                if (e->asset) start = e->asset->pos;
            }
            zEntPickup_MakeDroppable(p, &start, nullptr);
        }
    }
}

void zEntPickup_RewardPostSetup()
{
    for (uint32_t k = 0; k < kRewardKinds; ++k)
        for (zEntPickup* p : sRewardSlots[k]) {
            zLODTable* t = p ? zLOD_Get(&p->ent) : nullptr;
            if (!t) continue;
            // Pickups of one kind share this entry, so the copy is repeated with each of them and
            // the last one found decides the values.
            sRewardLOD[k] = *t;
            sRewardLOD[k].noRenderDist = 10000000000.0f;
            zLOD_UseCustomTable(&p->ent, &sRewardLOD[k]);
        }
}

void zEntPickup_MakeDroppable(zEntPickup* p, const xVec3* start, xBase*)
{
    if (!p->ent.model) return;
    // Saved before the model is moved: the place where the pickup stood is where it will land.
    p->droppos = *modelPos(p);
    if (start) *modelPos(p) = *start;
    // Replaces the whole state word, since the event callback and zEntPickup_Load compare it as a
    // whole.
    p->state = ZPICKUP_DROPPABLE;
    xEntHide(&p->ent);
}

// Tossed up at the square root of 75 so that under gravity 15 it lands on
// its drop target; not touchable for 1.2 s.
void zEntPickup_Drop(zEntPickup* p)
{
    if (!p->ent.model) return;
    p->state = ZPICKUP_FALLING | ZPICKUP_LIVE | ZPICKUP_COLLIDE_FALLING;
    xEntShow(&p->ent);
    const float up = std::sqrt(75.0f);
    p->vel = {0.0f, up, 0.0f};
    const xVec3 at = *modelPos(p);
    // Height above the target. The pickup lands when -7.5 t^2 + 8.66 t + h is zero; for h = 0 that
    // is at 0 and at 1.155 s.
    const float h = at.y - p->droppos.y;
    float t1 = 0.0f, t2 = 0.0f;
    if (xMathSolveQuadratic(-0.5f * kDropGravity, up, h, &t1, &t2)) {
        // The later root is the landing; the earlier one lies at or before the start, or on the
        // way up.
        const float t = std::fmax(t1, t2);
        if (t > 0.0001f) {
            // Covers the level distance in just that time: 3 units in 1.155 s need about 2.6 units
            // per second. Without a usable root the toss goes straight up.
            p->vel.x = (p->droppos.x - at.x) / t;
            p->vel.z = (p->droppos.z - at.z) / t;
        }
    }
    p->timer = kDropTouchDelay;
}

// Pays for the pickups still flying to the player without waiting for them to arrive. Reward
// pickups are left to zEntPickup_GiveAllRewardsNow.
void zEntPickup_FlushGrabbed()
{
    zScene* s = zSceneGetCurrent();
    if (!s || !s->typeObjects[kBasePickup]) return;
    zEntPickup* list = static_cast<zEntPickup*>(s->typeObjects[kBasePickup]);
    for (uint32_t i = 0; i < s->typeCount[kBasePickup]; ++i) {
        zEntPickup* p = &list[i];
        if (code(p) != ZPICKUP_GRABBED || isReward(p)) continue;
        xEntHide(&p->ent);
        zEntPickup_GivePickup(p);
        setCode(p, ZPICKUP_COLLECTED);
        p->timer = 0.5f;
        backToAsset(p);
    }
}

// The entity bits (enabled, visible), the 7-bit state and the touch bit.
void zEntPickup_Save(zEntPickup* o, xSerial* s)
{
    zEntSave(&o->ent, s);
    // zEntPickup_Load reads the same widths in the same order; change both together.
    s->Write_b7(o->state & 0x7F);
    s->Write_b1((o->pickupFlags & ZPICKUP_TOUCH) ? 1 : 0);
}

void zEntPickup_Load(zEntPickup* o, xSerial* s)
{
    // Needed at the end, after the state has been overwritten, to know whether this pickup was
    // waiting to be dropped.
    const uint32_t before = o->state;
    zEntLoad(&o->ent, s);
    uint32_t state = 0;
    int32_t touch = 0;
    s->Read_b7(&state);
    s->Read_b1(&touch);
    // Returns only after both reads, so the stream stays in step for the objects that follow.
    if (!o->hasRow || !o->ent.model) return;
    o->state = state;
    // A flight is not resumed. The pickup is loaded as collected and hidden, keeping only its LIVE
    // bit.
    if (state & ZPICKUP_GRABBED) {
        o->state = (state & ZPICKUP_LIVE) | ZPICKUP_COLLECTED;
        xEntHide(&o->ent);
    }
    if (touch)
        o->pickupFlags |= ZPICKUP_TOUCH;
    else
        o->pickupFlags &= uint16_t(~ZPICKUP_TOUCH);
    // Keeps a respawning pickup from being touched, or from coming back, in the first second after
    // a load.
    if (o->pickupFlags & ZPICKUP_RESPAWNS) o->timer = 1.0f;
    const uint32_t c = code(o);
    // The setup hid it at its starting point, but the saved state says it had already been
    // dropped, so it is put at its landing place.
    if (before == ZPICKUP_DROPPABLE && (c == ZPICKUP_IDLE || c == ZPICKUP_FALLING)) *modelPos(o) = o->droppos;
}

