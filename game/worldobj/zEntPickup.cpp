#include "game/worldobj/zEntPickup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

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
    kFollowTarget = 217,
};

// The kinds the game logic knows, bound to the table's rows by name.
struct Kind {
    const char* name;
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

xMat4x3 sSpin;
bool sSpinSet = false;
float sUnderwearFade = 1.0f;
zEntPickup* sMainItemGiven = nullptr;

uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint8_t* row(uint32_t i) { return sTable + kPickupTableHeader + i * kPickupRowSize; }

zPickupRow readRow(const uint8_t* r)
{
    return {be32(r), r[4], r[5], be32(r + 12), be32(r + 16)};
}

uint32_t code(const zEntPickup* p) { return p->state & ZPICKUP_STATE_MASK; }
void setCode(zEntPickup* p, uint32_t c) { p->state = (p->state & ~ZPICKUP_STATE_MASK) | c; }

xVec3* modelPos(zEntPickup* p) { return &xModelGetFrame(p->ent.model)->pos; }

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

void backToAsset(zEntPickup* p)
{
    if (p->ent.model && p->ent.asset) *modelPos(p) = p->ent.asset->pos;
}

void boundAtModel(zEntPickup* p)
{
    p->ent.bound.type = k_XBOUNDTYPE_SPHERE;
    p->ent.bound.sph.r = 1.0f;
    if (p->ent.model) p->ent.bound.sph.center = *modelPos(p);
}

void updateHook(xEnt* ent, xScene* sc, float dt) { zEntPickup_Update(reinterpret_cast<zEntPickup*>(ent), sc, dt); }

// A grabbed pickup flies to the player's bound centre, faster the farther it
// was grabbed, and is finished once inside the bound.
void fly(zEntPickup* p, float dt)
{
    const xSphere* s = playerSphere();
    if (!s || !p->ent.model) {
        collectPickup(p);
        return;
    }
    xVec3* pos = modelPos(p);
    const xVec3 d = s->center - *pos;
    if (d.length2() <= s->r * s->r) {
        collectPickup(p);
        return;
    }
    xVec3 dir = s->center + xVec3{0.0f, 0.1f, 0.0f} - *pos;
    xVec3Normalize(&dir, &dir);
    p->vel = dir;
    const float far = (s->center - p->grab_pos).length2();
    *pos += dir * (2.0f * std::fmax(far, 1.2f) * dt);
}

}  // namespace

void zEntPickup_Startup() {}

void zPickupTableInit()
{
    sTable = nullptr;
    sRows = 0;
    uint32_t size = 0;
    void* data = xSTFindAssetByType(0x5049434B, 0, &size);  // 'PICK'
    if (!data || size < kPickupTableHeader) return;
    sTable = static_cast<uint8_t*>(data);
    // A count past the asset's bytes is cut to the rows it holds.
    const uint32_t fit = (size - kPickupTableHeader) / kPickupRowSize;
    sRows = std::min(be32(sTable + 4), fit);
    for (const Kind& k : kKinds) {
        const uint32_t hash = xStrHash(k.name);
        for (uint32_t i = 0; i < sRows; ++i) {
            if (be32(row(i)) != hash) continue;
            row(i)[4] = k.type;
            row(i)[5] = k.index;
            break;
        }
    }
}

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

void zEntPickupInit(zEntPickup* p, xEntAsset* asset)
{
    xEnt& ent = p->ent;
    zEntInit(&p->ent, asset, kPickupType);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(asset);
    ent.base.links = ent.base.linkCount ? reinterpret_cast<const xLinkAsset*>(bytes + kPickupLinksAt) : nullptr;
    for (uint32_t i = 0; i < ent.base.linkCount; ++i) {
        xLinkAsset& link = const_cast<xLinkAsset&>(ent.base.links[i]);
        if (link.targetEvent == kSetSaveStateSaving) link.targetId = ent.base.id;
    }
    ent.pflags = 0;
    ent.chkby = 0;
    ent.penby = 0;
    ent.update = updateHook;
    ent.move = nullptr;
    ent.render = nullptr;
    ent.base.eventHandler = zEntPickupEventCB;
    p->followTarget = nullptr;
    p->followOffset = {0.0f, 0.0f, 0.0f};

    // The row the asset names, else the table's first; a row whose model is
    // missing gives way to the first row too.
    uint32_t entryID = 0;
    std::memcpy(&entryID, bytes + kPickupPartAt, 4);
    const uint8_t* r = zPickupTableFind(entryID);
    if (!r && sRows) r = row(0);
    RpAtomic* model = r ? static_cast<RpAtomic*>(xSTFindAsset(be32(r + 12), nullptr)) : nullptr;
    if (r && !model && sRows) {
        r = row(0);
        model = static_cast<RpAtomic*>(xSTFindAsset(be32(r + 12), nullptr));
    }
    p->hasRow = r != nullptr;
    p->p = r ? readRow(r) : zPickupRow{};
    // The bone animations of pickups come with their effects.
    p->anim = nullptr;
    ent.model = model ? xModelInstanceAlloc(model, &ent, 0, 0, nullptr) : nullptr;
    if (ent.model) {
        ent.model->flags &= uint16_t(~0x2);
        ent.model->modelID = p->p.modelID;
    }

    p->state = ZPICKUP_LIVE | ZPICKUP_IDLE;
    uint16_t flags = 0;
    std::memcpy(&flags, bytes + kPickupPartAt + 4, 2);
    p->pickupFlags = flags & (ZPICKUP_RESPAWNS | ZPICKUP_TOUCH);
    p->animTime = 0.0f;
    p->timer = 0.0f;
    p->flyflags = 0;
    p->vel = {0.0f, 0.0f, 0.0f};
    zEntReset(&p->ent);
    boundAtModel(p);
    xEntDriveInit(&p->drv, &ent);
    // Without a row (no pickup table) it can be neither seen nor collected.
    if (!p->hasRow || !ent.model) {
        p->state = ZPICKUP_COLLECTED;
        xEntHide(&ent);
    }
}

void zEntPickup_Setup(zEntPickup* p) { zEntSetup(&p->ent); }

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
    }
}

void zEntPickup_Update(zEntPickup* p, xScene* sc, float dt)
{
    if (p->timer > 0.0f) p->timer = std::fmax(p->timer - dt, 0.0f);
    if (code(p) == ZPICKUP_COLLECTED) {
        if (!(p->pickupFlags & ZPICKUP_RESPAWNS) || p->timer != 0.0f || !p->hasRow) return;
        p->timer = 0.3f;
        setCode(p, ZPICKUP_IDLE);
        xEntShow(&p->ent);
        p->ent.base.flags |= XBASE_NEVERCULL;
    }
    xEnt& ent = p->ent;
    if (!ent.model) return;
    if (p->drv.driver || p->drv.odriver) {
        xEntDriveUpdate(&p->drv, sc, dt, nullptr);
        boundAtModel(p);
    }
    if (!xEntIsVisible(&ent) || (ent.model->flags & 0x400)) return;
    switch (code(p)) {
    case ZPICKUP_IDLE:
        if (p->followTarget && (p->followTarget->flags & XBASE_ENTITY)) {
            xEnt* t = reinterpret_cast<xEnt*>(p->followTarget);
            if (t->model) *modelPos(p) = xModelGetFrame(t->model)->pos + p->followOffset;
        }
        break;
    case ZPICKUP_GRABBED: fly(p, dt); break;
    default: break;
    }
}

void zEntPickup_CheckAllPickupsAgainstPlayer(xScene*, float)
{
    zScene* s = zSceneGetCurrent();
    const xSphere* ps = playerSphere();
    if (!s || !ps || !s->typeObjects[kBasePickup] || globals.health == 0) return;
    zEntPickup* list = static_cast<zEntPickup*>(s->typeObjects[kBasePickup]);
    const float reach = 4.0f * ps->r;
    for (uint32_t i = 0; i < s->typeCount[kBasePickup]; ++i) {
        zEntPickup* p = &list[i];
        if (!(p->state & ZPICKUP_LIVE) || p->timer != 0.0f || !p->ent.model) continue;
        if (p->state & (ZPICKUP_GRABBED | ZPICKUP_COLLECTED | 32)) continue;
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
            xVec3 up = *modelPos(p), down = up;
            up.y += 0.75f * ps->r;
            down.y -= 0.75f * ps->r;
            const float d2 = std::fmin((up - ps->center).length2(), (down - ps->center).length2());
            if (d2 > near * near) break;
            zEntPlayer_SNDPlay(34, 0.0f);
            zEntPickup_DoPickup(p);
            break;
        }
        case 1:
            if (globals.health < globals.maxHealth) zEntPickup_DoPickup(p);
            break;
        case 3: break;  // a bus ticket is given by event only
        case 7:
            if (d.length2() <= 2.25f * ps->r * ps->r && gCurrentPlayer == 0) zEntPickup_DoPickup(p);
            break;
        default:
            if (p->p.index <= 14) zEntPickup_DoPickup(p);
            break;
        }
    }
}

void zEntPickup_DoPickup(zEntPickup* p)
{
    if (p->ent.model) p->grab_pos = *modelPos(p);
    p->flyflags |= ZPICKUP_IN_FLIGHT;
    setCode(p, ZPICKUP_GRABBED);
    if (p->p.type == 1 && p->p.index == 0) {
        zEntPlayer_SNDPlayStream(14);
        zEntPlayerControlOff(0x1000);
        zEntPlayer_GiveSpatula(1);
        if (p->ent.model) {
            xMat4x3* m = xModelGetFrame(p->ent.model);
            const xVec3 keep = m->pos;
            static_cast<xMat3x3&>(*m) = *zEntPickup_SpinOrientation();
            m->pos = keep;
        }
    }
}

void zEntPickup_GivePickup(zEntPickup* p)
{
    const zPickupRow& k = p->p;
    if (k.type == 0) {
        globals.shinyCount += currencyValue(k.index);
        clampCurrency();
    } else if (k.type == 1) {
        switch (k.index) {
        case 0:
            if (p != sMainItemGiven) ++globals.spatulaCount;
            break;
        case 1:
            if (globals.health != 0) zEntPlayer_GiveHealth(1);
            break;
        case 2:
            if (int32_t(globals.maxHealth) < kMaxHealthCap) ++globals.maxHealth;
            globals.health = globals.maxHealth;
            break;
        case 6: zEntPlayer_GiveOrlsSocksCurrentLevel(1); break;
        case 8: case 9: case 10: case 11: case 12: case 14: levelItem(); break;
        default: break;
        }
    }
    zEntEvent(&p->ent.base, &p->ent.base, kPickup);
}

void collectPickup(zEntPickup* p)
{
    xEntHide(&p->ent);
    zEntPickup_GivePickup(p);
    setCode(p, ZPICKUP_COLLECTED);
    p->timer = 0.5f;
    backToAsset(p);
    if (p->p.type == 0 && p->p.index == 0) zEntPlayer_SNDPlayStream(19);
    if (p->p.type == 1 && p->p.index == 1) zEntPlayer_SNDPlay(35, 0.0f);
}

int32_t zEntPickupEventCB(xBase*, xBase* to, uint32_t toEvent, const float* toParam, xBase* widget)
{
    zEntPickup* p = reinterpret_cast<zEntPickup*>(to);
    xEnt* ent = &p->ent;
    const bool collected = code(p) == ZPICKUP_COLLECTED;
    switch (toEvent) {
    case kVisible:
        if (!collected) xEntShow(ent);
        break;
    case kInvisible: xEntHide(ent); break;
    case kReset: zEntPickup_Reset(p); break;
    case kMount:
        if (widget && (widget->flags & XBASE_ENTITY))
            xEntDriveMount(&p->drv, reinterpret_cast<xEnt*>(widget), 0.00001f, nullptr);
        break;
    case kDismount: xEntDriveDismount(&p->drv, 0.00001f); break;
    case kPickup:
        if (code(p) == ZPICKUP_IDLE) zEntPickup_DoPickup(p);
        break;
    case kCollisionVisibleOn:
        if (!collected) {
            p->pickupFlags |= ZPICKUP_TOUCH;
            xEntShow(ent);
        }
        break;
    case kCollisionVisibleOff:
        p->pickupFlags &= uint16_t(~ZPICKUP_TOUCH);
        xEntHide(ent);
        break;
    case kFollowTarget:
        p->followTarget = widget;
        if (toParam) p->followOffset = {toParam[0], toParam[1], toParam[2]};
        break;
    default: break;
    }
    return 1;
}

const xMat4x3* zEntPickup_SpinOrientation()
{
    if (!sSpinSet) {
        xMat4x3Identity(&sSpin);
        sSpinSet = true;
    }
    return &sSpin;
}

void zEntPickup_SceneUpdate(float dt)
{
    zEntPickup_SpinOrientation();
    xMat3x3 turn;
    xMat3x3RotY(&turn, kPi * dt);
    const xMat3x3 old = sSpin;
    xMat3x3Mul(&sSpin, &old, &turn);
    sSpin.flags = 3;
    if (globals.health >= globals.maxHealth)
        sUnderwearFade = std::fmax(sUnderwearFade - 0.5f * dt, 0.35f);
    else
        sUnderwearFade = std::fmin(sUnderwearFade + 0.5f * dt, 1.0f);
}

void zEntPickup_SceneEnter() { zEntPickup_SceneReset(); }

void zEntPickup_SceneReset()
{
    sMainItemGiven = nullptr;
    sSpinSet = false;
    sUnderwearFade = 1.0f;
}

// The effects of pickups in flight come with the sparkles and auras.
void zEntPickup_UpdateFlyToInterface(zEntPickup*, uint32_t, float) {}
void zEntPickup_FlyToInterface(zEntPickup*, float) {}

void zEntPickup_RenderOne(xEnt* ent)
{
    if (!ent || ent->base.baseType != kBasePickup || !ent->model || !xEntIsVisible(ent)) return;
    zEntPickup* p = reinterpret_cast<zEntPickup*>(ent);
    if (ent->model->flags & 0x400) return;
    if (p->p.type == 1 && p->p.index == 1 && globals.health >= globals.maxHealth) return;
    xMat4x3* m = xModelGetFrame(ent->model);
    // Every pickup turns with the shared spin but animated and grabbed items.
    if (!p->anim && !(code(p) == ZPICKUP_GRABBED && p->p.type == 1)) {
        const xVec3 keep = m->pos;
        static_cast<xMat3x3&>(*m) = *zEntPickup_SpinOrientation();
        m->pos = keep;
    }
    xModelRender(ent->model);
}

void zEntPickup_RenderList(zEntPickup* pickups, uint32_t count)
{
    for (uint32_t i = 0; pickups && i < count; ++i) zEntPickup_RenderOne(&pickups[i].ent);
}

// Health pickups at full health are drawn see-through by the model bucket,
// which is not built for them yet: they are left out.
void zEntPickup_Render(zEntPickup*, uint32_t) {}

// No reward queue exists yet.
void zEntPickup_GiveAllRewardsNow() {}
void zEntPickup_RewardQueueSwitch(int32_t) {}
void zEntPickup_Setup() {}
void zEntPickup_RewardPostSetup() {}

void zEntPickup_FlushGrabbed()
{
    zScene* s = zSceneGetCurrent();
    if (!s || !s->typeObjects[kBasePickup]) return;
    zEntPickup* list = static_cast<zEntPickup*>(s->typeObjects[kBasePickup]);
    for (uint32_t i = 0; i < s->typeCount[kBasePickup]; ++i) {
        zEntPickup* p = &list[i];
        if (code(p) != ZPICKUP_GRABBED) continue;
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
    s->Write_b7(o->state & 0x7F);
    s->Write_b1((o->pickupFlags & ZPICKUP_TOUCH) ? 1 : 0);
}

void zEntPickup_Load(zEntPickup* o, xSerial* s)
{
    const uint32_t before = o->state;
    zEntLoad(&o->ent, s);
    uint32_t state = 0;
    int32_t touch = 0;
    s->Read_b7(&state);
    s->Read_b1(&touch);
    if (!o->hasRow || !o->ent.model) return;
    o->state = state;
    if (state & ZPICKUP_GRABBED) {
        o->state = (state & ZPICKUP_LIVE) | ZPICKUP_COLLECTED;
        xEntHide(&o->ent);
    }
    if (touch)
        o->pickupFlags |= ZPICKUP_TOUCH;
    else
        o->pickupFlags &= uint16_t(~ZPICKUP_TOUCH);
    if (o->pickupFlags & ZPICKUP_RESPAWNS) o->timer = 1.0f;
    const uint32_t c = code(o);
    if (before == ZPICKUP_DROPPABLE && (c == ZPICKUP_IDLE || c == ZPICKUP_FALLING)) *modelPos(o) = o->droppos;
}

void zEntPickup_SpawnNRewards(const uint32_t*, uint32_t, xVec3*) {}
