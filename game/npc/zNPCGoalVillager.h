#pragma once
// The villagers' goals: noticing the player and offering a conversation,
// holding the conversation and speaking lines with the jaw, chattering,
// cheering, getting hurt, and the balloon kid's ride on its platform with
// the fall, the weeping and the swim. The villagers' cheat effects live here.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "game/npc/zNPCGoalStd.h"

struct NPCGlyph;
struct NPCWidget;
struct ZyvMemGrow;
class xFactoryInst;

inline constexpr int32_t NPC_GOAL_CHEER = zNPCGoalId('S', 8);
inline constexpr int32_t NPC_GOAL_HURT = zNPCGoalId('S', 9);
inline constexpr int32_t NPC_GOAL_PLAYERNEAR = zNPCGoalId('S', 10);
inline constexpr int32_t NPC_GOAL_TALK = zNPCGoalId('S', 11);
inline constexpr int32_t NPC_GOAL_CHATTER = zNPCGoalId('S', 12);
inline constexpr int32_t NPC_GOAL_SPEAK = zNPCGoalId('S', 13);
inline constexpr int32_t NPC_GOAL_BALLOON = zNPCGoalId('S', 14);
inline constexpr int32_t NPC_GOAL_BOYRIDE = zNPCGoalId('S', 15);
inline constexpr int32_t NPC_GOAL_BOYFALL = zNPCGoalId('S', 16);
inline constexpr int32_t NPC_GOAL_BOYWEEP = zNPCGoalId('S', 17);
inline constexpr int32_t NPC_GOAL_BOYSWIM = zNPCGoalId('S', 18);

// Makes the villager goal of the id in the growable memory; null for any
// other id.
xFactoryInst* GOALCreate_Villager(int32_t goalId, ZyvMemGrow* grow, void* ctxt);

// The collision-review bit of a goal's subclass word: the villager's
// collision review hands the review to the goal.
inline constexpr uint32_t kGoalCollReview = 0x1;

// A time jittered by a quarter either way: t (1 + 0.25 (r - 0.5)).
float FOLK_Jitter(float t);

// pnFlags
enum : uint32_t {
    PN_TALK_ASKED = 0x1,
    PN_HAS_CONVERSE = 0x2,
    PN_HAS_TASKBOX = 0x4,
};

class zNPCGoalPlayerNear : public zNPCGoalCommon {
public:
    explicit zNPCGoalPlayerNear(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0x0C; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Suspend(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;

    // The DogTrix cheat: the rewards and a push to the cheer when the player
    // shows off; whether it asked for a transition.
    int32_t ChkCheatDogTrix(int32_t* goal, en_trantype* trantype);
    static void ChkCheatMedic();
    static void DoCheatPanHandle();
    // The prompt's radii (on, off).
    void PromptRadii(float* on, float* off) const;

    uint32_t pnFlags = 0;
    NPCGlyph* glyph = nullptr;
    NPCWidget* talkWidget = nullptr;
    float tmr_idleAnim = 0.0f;
};

class zNPCGoalTalk : public zNPCGoalCommon {
public:
    explicit zNPCGoalTalk(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0x02; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;

    float tmr_anim = 0.0f;
    float tmr_talkEnd = 0.0f;
    int32_t talkOver = 0;
    int32_t talkStopped = 0;
    uint32_t sndRefs[2] = {};  // always empty: the talk plays no sound of its own
    xVec3 startPos{};
    void* jawData = nullptr;
    float jawTime = 0.0f;
};

class zNPCGoalSpeak : public zNPCGoalCommon {
public:
    explicit zNPCGoalSpeak(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;

    float tmr_anim = 0.0f;
    xVec3 startPos{};
    void* jawData = nullptr;
    float jawTime = 0.0f;
};

// infoFlags of the chatter: a sound was handed to it.
inline constexpr uint16_t kChatterHanded = 0x10;

class zNPCGoalChatter : public zNPCGoalCommon {
public:
    explicit zNPCGoalChatter(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0x02; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    void SoundHand(uint32_t id) {
        sndHanded = id;
        infoFlags |= kChatterHanded;
    }

    uint32_t sndHanded = 0;
    uint32_t sndHandle = 0;
};

class zNPCGoalCheer : public zNPCGoalLoopAnim {
public:
    explicit zNPCGoalCheer(int32_t id) : zNPCGoalLoopAnim(id) { goalFlags = 0x02; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
};

class zNPCGoalHurt : public zNPCGoalPushAnim {
public:
    explicit zNPCGoalHurt(int32_t id) : zNPCGoalPushAnim(id) { goalFlags = 0x02; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    void ChkRewardCheat();
};

class zNPCGoalBalloon : public zNPCGoalCommon {
public:
    explicit zNPCGoalBalloon(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0x0C | 0x20000; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;
};

class zNPCGoalBoyRide : public zNPCGoalCommon {
public:
    explicit zNPCGoalBoyRide(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0x02; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;
};

class zNPCGoalBoyFall : public zNPCGoalCommon {
public:
    explicit zNPCGoalBoyFall(int32_t id) : zNPCGoalCommon(id) {
        goalFlags = 0x02;
        subclassWord |= kGoalCollReview;
    }
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t CollReview(void*) override;

    int32_t landed = 0;  // 0 falling, 1 on ground, 2 in goo
    uint32_t fallAnim = 0;
};

class zNPCGoalBoyWeep : public zNPCGoalCommon {
public:
    explicit zNPCGoalBoyWeep(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0x02; }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;

    float tmr_weep = 0.0f;
    float spin = 0.0f;  // degrees a second
};

class zNPCGoalBoySwim : public zNPCGoalCommon {
public:
    explicit zNPCGoalBoySwim(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0x02; }
};
