#pragma once
// The engine's base of every NPC: a scene entity whose hooks call virtual
// operations, with the NPC's physics, move and collision step. Collision runs
// on a per-NPC countdown of 13 to 16 frames, shortened when the NPC moves
// fast, and never for an NPC that checks nothing.
#include <cstdint>

#include "engine/behave/xFactory.h"
#include "engine/entity/xEnt.h"
#include "engine/shadow/xShadowSimple.h"

class xSerial;
struct xEntFrame;
struct xEntCollis;
struct xScene;

// basicFlags
enum : uint16_t {
    NPC_BASIC_OWN_COLLIS = 0x1,
    NPC_BASIC_NO_FRAME = 0x2,
    NPC_BASIC_WAS_RESET = 0x4,
    NPC_BASIC_ROBOT = 0x8,
};
// miscFlags of the NPC (not the entity's)
enum : uint8_t {
    NPC_MISC_HIDDEN = 0x1,
    NPC_MISC_NO_DOWNWARD = 0x2,
};

typedef void (*xNPCHook)(xEnt* ent);

class xNPCBasic : public xEnt, public xFactoryInst {
public:
    explicit xNPCBasic(int32_t type);

    virtual void Init(xEntAsset* asset);
    virtual void PostInit() {}
    virtual void Setup() {}
    virtual void PostSetup() {}
    virtual void Reset();
    virtual void Process(xScene* scene, float dt);
    virtual void BUpdate(xVec3* pos);
    virtual void NewTime(xScene* scene, float dt);
    virtual void Move(xScene*, float, xEntFrame*) {}
    virtual int32_t SysEvent(xBase* from, xBase* to, uint32_t event, const float* params, xBase* paramWidget,
                             int32_t* handled);
    virtual void Render();
    // Persistent NPCs save and load nothing of their own.
    virtual void Save(xSerial*) const {}
    virtual void Load(xSerial*) {}
    virtual void CollideReview() {}
    virtual uint8_t ColChkFlags() const { return 0; }
    virtual uint8_t ColPenFlags() const { return 0; }
    virtual uint8_t ColChkByFlags() const { return 0; }
    virtual uint8_t ColPenByFlags() const { return 0; }
    virtual uint8_t PhysicsFlags() const { return 0; }

    // The NPC's type id, four characters packed big-endian.
    uint32_t SelfType() const { return uint32_t(npcTypeId); }
    void RestoreColFlags();
    xShadowSimpleCache* ShadowCache() { return &shadowCache; }

    xNPCHook setupHook = nullptr;
    xNPCHook resetHook = nullptr;
    uint16_t basicFlags = 0;
    uint8_t inUpdate = 0;
    uint8_t npcMiscFlags = 0;
    int32_t collideCountdown = 0;
    int32_t collideInterval = 15;
    uint8_t ownCheckMask = 0;
    uint8_t ownPenMask = 0;
    int32_t npcTypeId = 0;
    xEntShadow shadowRecord{};
    xShadowSimpleCache shadowCache{};
};

// The NPC of an entity whose hooks are the NPC wrappers, else null.
xNPCBasic* xNPCBasic_FromEnt(xEnt* ent);
const xNPCBasic* xNPCBasic_FromEnt(const xEnt* ent);

// The hook wrappers Init installs.
void NPC_entwrap_setup(xEnt* ent);
void NPC_entwrap_reset(xEnt* ent);
int32_t NPC_entwrap_event(xBase* from, xBase* to, uint32_t event, const float* params, xBase* paramWidget);
void NPC_entwrap_update(xEnt* ent, xScene* scene, float dt);
void NPC_entwrap_bupdate(xEnt* ent, xVec3* pos);
void NPC_entwrap_move(xEnt* ent, xScene* scene, float dt, xEntFrame* frame);
void NPC_entwrap_render(xEnt* ent);

// The sphere every NPC collides with: radius 0.75, 0.75 above its position.
void NPC_alwaysUseSphere(xEnt* ent, xVec3* pos);
// Cuts the countdown to the frames the NPC needs to cross its own size.
void NPC_spdBasedColFreq(xNPCBasic* npc, float dt);

// The update hook clamps a long frame to this step.
inline constexpr float kNPCLongFrame = 0.04f;
inline constexpr float kNPCClampedStep = 0.025f;
