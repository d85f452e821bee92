#pragma once
// The totems: wooden blocks that stand on the ground or on each other and
// never walk. A broken totem bursts and those above it fall onto what is left
// below. Five kinds: wood, floating (drifts between move points and bobs),
// quiet (shrinks away from the second and third characters), thunder (a
// countdown once touched, then a lightning blast that breaks what is near)
// and stone (only some attacks break it).
#include <cstdint>

#include "engine/behave/xFactory.h"
#include "engine/math/xMath3.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCGoalCommon.h"
#include "game/npc/zNPCGoalStd.h"

struct xScene;
struct xAnimTable;
struct xAnimFile;
struct xParEmitter;

inline constexpr int32_t kNPCTypeTikiWood = xFactoryTypeId("NTT0");
inline constexpr int32_t kNPCTypeTikiLovey = xFactoryTypeId("NTT1");
inline constexpr int32_t kNPCTypeTikiQuiet = xFactoryTypeId("NTT2");
inline constexpr int32_t kNPCTypeTikiThunder = xFactoryTypeId("NTT3");
inline constexpr int32_t kNPCTypeTikiStone = xFactoryTypeId("NTT4");

inline constexpr int32_t NPC_GOAL_TIKIIDLE = zNPCGoalId('T', 0);
inline constexpr int32_t NPC_GOAL_TIKIPATROL = zNPCGoalId('T', 1);
inline constexpr int32_t NPC_GOAL_TIKIHIDE = zNPCGoalId('T', 2);
inline constexpr int32_t NPC_GOAL_TIKICOUNT = zNPCGoalId('T', 3);
inline constexpr int32_t NPC_GOAL_TIKIDYING = zNPCGoalId('T', 4);
inline constexpr int32_t NPC_GOAL_TIKIDEAD = zNPCGoalId('T', 5);

// tikiFlags
enum : uint32_t {
    TIKI_FALLING = 0x1,
    TIKI_DEADLY_GROUND = 0x2,
    TIKI_ORPHAN = 0x4,
    TIKI_CHILD_ASKED = 0x8,
    TIKI_CARRIED = 0x10,
    TIKI_RAISED_SEARCH = 0x20,
    TIKI_ANIM_STOP_A = 0x40,
    TIKI_ANIM_STOP_B = 0x80,
    TIKI_LIFE_MASK = 0x300,
    TIKI_DYING = 0x100,
    TIKI_DEAD = 0x200,
};

inline constexpr float kTikiNoGround = -1e38f;

class zNPCTiki : public zNPCCommon {
public:
    explicit zNPCTiki(int32_t type) : zNPCCommon(type) {}

    void Init(xEntAsset* asset) override;
    void Setup() override;
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    void BUpdate(xVec3* pos) override;
    void Move(xScene*, float, xEntFrame*) override {}
    int32_t SysEvent(xBase* from, xBase* to, uint32_t event, const float* params, xBase* paramWidget,
                     int32_t* handled) override;
    uint8_t ColChkFlags() const override { return 0; }
    uint8_t ColPenFlags() const override { return 0; }
    uint8_t ColChkByFlags() const override { return 0x18; }
    uint8_t ColPenByFlags() const override { return 0x18; }
    uint8_t PhysicsFlags() const override { return 0; }
    void ParseINI() override;
    void SelfSetup() override;
    // Whether it can still be damaged: neither dying nor dead.
    int32_t IsHealthy() override { return (tikiFlags & TIKI_LIFE_MASK) == 0; }
    int32_t IsAlive() override { return (tikiFlags & TIKI_LIFE_MASK) != TIKI_DEAD; }
    void Damage(uint32_t kind, xBase* who, const xVec3* direction) override;
    int32_t CanRope() override { return 1; }
    int32_t SetCarryState(int32_t state) override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;

    void AddChild(zNPCTiki* child);
    void RemoveChild(zNPCTiki* child);
    void RemoveParent(zNPCTiki* parent);
    void FindParents(xScene* scene);
    void ParentUpdated(zNPCTiki* parent);
    void RemoveFromFamily();

    bool Dying() const { return (tikiFlags & TIKI_LIFE_MASK) != 0; }
    float Top() const { return bound.box.box.upper.y; }
    float Bottom() const { return bound.box.box.lower.y; }
    // Rebuilds the bound box from the model position and the offsets.
    void BoxFromOffsets();

    uint32_t tikiFlags = 0;
    xVec3 facing{};
    uint8_t boundKind = 2;
    xVec3 centreOff{}, upperOff{}, lowerOff{};
    xVec3 moveDelta{};
    float tmr_explode = 0.0f;
    float phase = 0.0f, gridX = 0.0f, gridZ = 0.0f;
    xVec3 floatBase{};
    float fallSpeed = 0.0f;
    float landingY = kTikiNoGround;
    xEnt* landedOn = nullptr;
    xVec3 landedLocal{};
    uint8_t numParents = 0;
    zNPCTiki* parents[4] = {};
    uint8_t numChildren = 0;
    zNPCTiki* children[4] = {};
    zNPCTiki* nextOrphan = nullptr;
    uint32_t parentsUpdated = 0;
    int32_t mainParent = -1;
    xAnimFile* animData = nullptr;
    float animTime = 0.0f;
    int32_t countCarried = 0;  // the count's carried bonus was given
};

// Every goal of a totem: a common goal with a timer, whose step is the
// kind's callback.
class zNPCGoalTikiIdle : public zNPCGoalCommon {
public:
    explicit zNPCGoalTikiIdle(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0; }
    int32_t Enter(float dt, void* ctxt) override;
    float tmr_wait = 0.0f;
};
class zNPCGoalTikiPatrol : public zNPCGoalCommon {
public:
    explicit zNPCGoalTikiPatrol(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0; }
    int32_t Enter(float dt, void* ctxt) override;
    float tmr_wait = 0.0f;
    xVec3 target{}, vel{};
};
class zNPCGoalTikiHide : public zNPCGoalCommon {
public:
    explicit zNPCGoalTikiHide(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    float tmr_wait = 0.0f;
};
class zNPCGoalTikiCount : public zNPCGoalCommon {
public:
    explicit zNPCGoalTikiCount(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0; }
    int32_t Enter(float dt, void* ctxt) override;
    float tmr_wait = 0.0f;
    int32_t beenCarried = 0;
};
class zNPCGoalTikiDying : public zNPCGoalCommon {
public:
    explicit zNPCGoalTikiDying(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    float tmr_wait = 0.0f;
};
class zNPCGoalTikiDead : public zNPCGoalCommon {
public:
    explicit zNPCGoalTikiDead(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    float tmr_wait = 0.0f;
};

// Class-wide state the scene hooks keep.
extern zNPCTiki* orphanList;
extern int32_t numTikisOnScreen;
extern int32_t whichTikiToAnimate;
extern float g_tmr_talkytiki;
extern xParEmitter* cloudEmitter;

// The kind callbacks (process callbacks of the goals; data the totem).
int32_t loveyIdleCB(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t loveyPatrolCB(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t quietIdleCB(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t quietHideCB(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t thunderIdleCB(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t thunderCountCB(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t tikiDyingCB(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t tikiDeadCB(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);

// What a dying totem leaves as it bursts.
void zNPCTiki_ExplodeFX(zNPCTiki* tiki);
void genericTikiRender(xEnt* ent);
void loveyTikiRender(xEnt* ent);

// At scene set-up and reset: the totems' effects, and their stacking.
void zNPCTiki_InitFX(xScene* scene);
void zNPCTiki_InitStacking(xScene* scene);
// Once a frame before the NPCs step: who may animate, orphans find support.
void zNPCTiki_Timestep(xScene* scene, float dt);
void zNPCTiki_PickTikisToAnimate();
void zNPCTiki_ReparentOrphans(xScene* scene);

xAnimTable* ZNPC_AnimTable_Tiki();
xFactoryInst* ZNPC_Create_Tiki(int32_t typeId, ZyvMemGrow* grow, void* user);
// The six totem goals; an unlisted id makes the idle goal.
xFactoryInst* GOALCreate_Tiki(int32_t goalId, ZyvMemGrow* grow, void* ctxt);
void ZNPC_Destroy_Tiki(xFactoryInst* product);
void ZNPC_Tiki_Startup();
void ZNPC_Tiki_Shutdown();
