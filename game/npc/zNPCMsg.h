#pragma once
// The NPC messenger: messages to one NPC at once or after a delay (from a
// pool of 64), notifications to the NPCs of chosen families around a point,
// and the area stun and blast. Message data is a typed union, so a message
// holds its pointers whatever their size.
#include <cstdint>

#include "engine/math/xMath3.h"

struct xBase;
struct xScene;
struct zMovePoint;
class zNPCCommon;

enum en_NPC_MSG_ID : int32_t {
    NPC_MID_NONE = 0,
    NPC_MID_SYSEVENT = 1,
    NPC_MID_RESPAWN = 2,
    NPC_MID_DAMAGE = 3,
    NPC_MID_EXPLOSION = 4,  // damage too, from a blast
    NPC_MID_BASH = 5,
    NPC_MID_PLAYERNEAR = 14,
    NPC_MID_TALKSTART = 15,
    NPC_MID_TALKSTOP = 16,
    NPC_MID_NPCDIED = 20,
    NPC_MID_PLYRCOLLECT = 21,
    NPC_MID_CHEERING = 24,
    NPC_MID_SCRIPTBEGIN = 26,
    NPC_MID_STUN = 25,
    NPC_MID_SCRIPTEND = 27,
    NPC_MID_SCRIPTHALT = 28,
    NPC_MID_DEV_A = 29,
    NPC_MID_DEV_B = 30,
    NPC_MID_DEV_C = 31,
};

// What the data of a message holds.
enum en_NPC_MSG_DATA : int32_t {
    NPC_MDAT_BLANK = 0,
    NPC_MDAT_SYSEVENT = 1,
    NPC_MDAT_RESPAWN = 4,
    NPC_MDAT_DAMAGE = 6,
    NPC_MDAT_STUN = 7,
    NPC_MDAT_AREANOTIFY = 10,
};

// A scene event wrapped as a message.
struct NPCSysEvent {
    int32_t result;
    int32_t handled;
    xBase* from;
    xBase* to;
    uint32_t event;
    float params[4];
    xBase* paramWidget;
};
struct NPCRespawnInfo {
    xVec3 pos;
    zMovePoint* first;
    zMovePoint* next;
    int32_t result;
};
struct NPCDamageInfo {
    uint32_t kind;
    xBase* who;
    xVec3 direction;
};
struct NPCStunInfo {
    float seconds;
};
struct NPCAreaInfo {
    zNPCCommon* sender;
    xVec3 centre;
};

struct NPCMsg {
    int32_t msgid;
    uint32_t sendto;
    uint32_t from;
    int32_t infotype;
    union {
        NPCSysEvent sysevent;
        NPCRespawnInfo respawn;
        NPCDamageInfo dmgdata;
        NPCAreaInfo area;
        NPCStunInfo stundata;
    };
    NPCMsg* next;
    float delay;
};

// Area notification flags.
enum : uint32_t {
    NPC_AREA_TOTEMS = 0x1,
    NPC_AREA_ROBOTS = 0x2,
    NPC_AREA_FISH = 0x4,
    NPC_AREA_SENDER = 0x8,
    NPC_AREA_ANY_FAMILY = 0x10,
    NPC_AREA_AT_PLAYER = 0x100,
    NPC_AREA_SAME_TYPE = 0x200,
    NPC_AREA_NOT_ALIVE = 0x400,
    NPC_AREA_CULLED = 0x800,
};

inline constexpr int32_t kNPCMsgPool = 64;
inline constexpr int32_t kNPCMsgListeners = 32;

typedef void (*NPCMsgListener)(void* user, const NPCMsg* msg);

void zNPCMsg_Startup();
void zNPCMsg_Shutdown();
void zNPCMsg_ScenePrepare();
void zNPCMsg_SceneReset();
void zNPCMsg_SceneFinish();
void zNPCMsg_Timestep(xScene* scene, float dt);

// Delay above 0: queued (sent at once when the pool is spent); else delivered
// to the target, or without one to the NPC whose id is the message's sendto.
void zNPCMsg_SendMsg(NPCMsg* msg, float delay, zNPCCommon* target);
void zNPCMsg_SendMsg(NPCMsg* msg, zNPCCommon* target);
void zNPCMsg_SendMsg(en_NPC_MSG_ID id, zNPCCommon* target);
void zNPCMsg_SendMsg(en_NPC_MSG_ID id, uint32_t targetId);

// Tells the NPCs within radius of the sender (or the flags' centre); the
// short forms do nothing while one of them runs. A type of 0 is any type.
void zNPCMsg_AreaNotify(xBase* sender, uint32_t message, uint32_t flags, uint32_t type, float radius);
void zNPCMsg_AreaNotify(xBase* sender, en_NPC_MSG_ID id, float radius, uint32_t flags, const uint32_t* types,
                        int32_t typeCount);
void zNPCMsg_AreaNotify(xBase* sender, NPCMsg* msg, float radius, uint32_t flags, const uint32_t* types,
                        int32_t typeCount);
// Stuns the NPCs within radius of the position for the time.
void zNPCMsg_AreaPlayerStun(float radius, float time, const xVec3* position);
// Damages (kind 6) the NPCs other than robots within radius of the point.
void zNPCMsg_AreaNPCExplodeNoRobo(zNPCCommon* sender, float radius, const xVec3* point);

// Listeners of every message (the game registers none); false when full.
bool zNPCMsg_Listen(NPCMsgListener callback, void* user);
// Messages waiting in the queue.
int32_t zNPCMsg_PendingCount();
