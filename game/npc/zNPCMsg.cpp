/*
 * Carries messages to NPCs along two paths. A sent message goes through deliver to one NPC and
 * then to the listeners, either at once or from a queue that zNPCMsg_Timestep counts down. The
 * area functions instead walk the manager's NPC list and call each NPC that passes their filters,
 * without the queue or the listeners. The queue, the message pool and the listeners share
 * g_postoffice, which must be reset once before use, and finding an NPC by id needs the manager's
 * list to be sorted.
 */
#include "game/npc/zNPCMsg.h"

#include <cmath>
#include <cstring>

#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "engine/util/xOrdArray.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCMgr.h"
#include "game/player/zEntPlayer.h"

namespace {

constexpr uint32_t kFakeSender = 0x46414B45;  // "FAKE"
// Largest height difference in an area notification, whatever its radius.
constexpr float kAreaHeight = 2.0f;
// Drops the low byte of a type, which tells members of a family apart: 0x4E545201 becomes
// 0x4E545200 and counts as a robot.
constexpr uint32_t kFamilyMask = 0xFFFFFF00;
constexpr uint32_t kTotems = 0x4E545400;  // "NTT"
constexpr uint32_t kRobots = 0x4E545200;  // "NTR"
constexpr uint32_t kFish = 0x4E544600;    // "NTF"

struct Listener {
    NPCMsgListener callback;
    void* user;
    uint32_t mask;
};

// A pool message is either on freeList or in queue. Both arrays hold kNPCMsgPool entries, so a
// message taken from the pool always finds room in the queue.
struct PostOffice {
    Listener listeners[kNPCMsgListeners];
    int32_t listenerCount;
    NPCMsg pool[kNPCMsgPool];
    NPCMsg* freeList;
    NPCMsg* queue[kNPCMsgPool];
    int32_t queued;
};

PostOffice g_postoffice;
// True while a short form of zNPCMsg_AreaNotify runs, so an NPC that answers by notifying others
// cannot start an endless chain.
bool sNotifying = false;

// Every message id maps to the same listener mask.
uint32_t NPCPS_flagForMID(int32_t) { return 7; }

// Empties the whole office, then links pool[0] to pool[63] as the free list. The listeners go too,
// so they must register again after a scene reset or finish.
void resetPools() {
    PostOffice& po = g_postoffice;
    po = PostOffice{};
    for (int32_t i = 0; i < kNPCMsgPool; ++i) po.pool[i].next = i + 1 < kNPCMsgPool ? &po.pool[i + 1] : nullptr;
    po.freeList = &po.pool[0];
}

PostOffice* NPCPS_postOffice() { return &g_postoffice; }

void NPCPS_queMessage(NPCMsg* m) {
    PostOffice& po = *NPCPS_postOffice();
    if (po.queued < kNPCMsgPool) po.queue[po.queued++] = m;
}

NPCMsg* NPCPS_grabMsg() {
    NPCMsg* m = g_postoffice.freeList;
    if (!m) return nullptr;
    g_postoffice.freeList = m->next;
    m->next = nullptr;
    return m;
}

void NPCPS_freeMsg(NPCMsg* m) {
    m->next = g_postoffice.freeList;
    g_postoffice.freeList = m;
}

void NPCPS_copyMsgInfo(NPCMsg* dst, const NPCMsg* src, float delay) {
    *dst = *src;
    // The struct copy also brought over the source's link and delay, which must not reach a pooled
    // message. Pointers in the message data are copied as they are, so what they point to must
    // live until delivery.
    dst->next = nullptr;
    dst->delay = delay;
}

int testNPCId(const void* key, void* item) {
    const uint32_t k = *static_cast<const uint32_t*>(key);
    const uint32_t id = static_cast<zNPCCommon*>(item)->base.id;
    return k < id ? -1 : (k > id ? 1 : 0);
}

// Searches by halves or similar only works on sorted ids, so a lookup before zNPCMgr_scenePostInit
// may miss an NPC that is in the list.
zNPCCommon* findById(uint32_t id) {
    st_XORDEREDARRAY* list = zNPCMgr_GetNPCList();
    if (!list || list->cnt == 0) return nullptr;
    const int index = XOrdLookup(list, &id, testNPCId);
    return index < 0 ? nullptr : static_cast<zNPCCommon*>(list->list[index]);
}

// A given target wins over sendto. The listeners are called after the NPC, and also when no NPC
// was found.
void deliver(NPCMsg* msg, zNPCCommon* target) {
    zNPCCommon* to = target ? target : findById(msg->sendto);
    if (to) to->NPCMessage(msg);
    const uint32_t mask = NPCPS_flagForMID(msg->msgid);
    for (int32_t i = 0; i < g_postoffice.listenerCount; ++i)
        if (g_postoffice.listeners[i].mask & mask) g_postoffice.listeners[i].callback(g_postoffice.listeners[i].user, msg);
}

bool culled(const zNPCCommon* npc) { return npc->base.flags & XBASE_CULLED; }

}  // namespace

void zNPCMsg_Startup() { resetPools(); }
void zNPCMsg_Shutdown() {}
void zNPCMsg_ScenePrepare() {}
void zNPCMsg_SceneReset() { resetPools(); }
void zNPCMsg_SceneFinish() { resetPools(); }

int32_t zNPCMsg_PendingCount() { return g_postoffice.queued; }

bool zNPCMsg_Listen(NPCMsgListener callback, void* user) {
    PostOffice& po = g_postoffice;
    if (!callback || po.listenerCount >= kNPCMsgListeners) return false;
    // The mask 7 matches NPCPS_flagForMID. Duplicates are not filtered: a callback registered
    // twice is called twice for each message.
    po.listeners[po.listenerCount++] = Listener{callback, user, 7};
    return true;
}

void zNPCMsg_SendMsg(NPCMsg* msg, float delay, zNPCCommon* target) {
    if (!msg) return;
    if (delay > 0.0f) {
        // The target is not kept with a held message, which is later delivered by sendto alone, so
        // a caller that passes a delay must fill in sendto.
        if (NPCMsg* held = NPCPS_grabMsg()) {
            NPCPS_copyMsgInfo(held, msg, delay);
            NPCPS_queMessage(held);
            return;
        }
        // The pool is spent: the message goes at once.
    }
    deliver(msg, target);
}

void zNPCMsg_SendMsg(NPCMsg* msg, zNPCCommon* target) { zNPCMsg_SendMsg(msg, 0.0f, target); }

void zNPCMsg_SendMsg(en_NPC_MSG_ID id, zNPCCommon* target) {
    NPCMsg msg{};
    msg.msgid = id;
    msg.sendto = target ? target->base.id : 0;
    zNPCMsg_SendMsg(&msg, 0.0f, target);
}

void zNPCMsg_SendMsg(en_NPC_MSG_ID id, uint32_t targetId) {
    NPCMsg msg{};
    msg.msgid = id;
    msg.sendto = targetId;
    zNPCMsg_SendMsg(&msg, 0.0f, nullptr);
}

void zNPCMsg_Timestep(xScene*, float dt) {
    PostOffice& po = g_postoffice;
    // Messages queued while these are delivered wait for the next frame.
    for (int32_t i = po.queued - 1; i >= 0; --i) {
        NPCMsg* m = po.queue[i];
        m->delay = std::max(-1.0f, m->delay - dt);
        // Delivery waits until the delay falls below 0. With a delay of 0.5 and steps of 0.25 it
        // reads 0.25, then 0, then -0.25, and the message goes out on the third step.
        if (m->delay >= 0.0f) continue;
        // Copied before the slot is freed, because the receiver may send a delayed message of its
        // own and be given this same slot.
        NPCMsg copy = *m;
        // Closes the gap and keeps the order of the rest. The walk runs from the end, so of two
        // messages due in one frame the later queued goes first.
        for (int32_t k = i; k + 1 < po.queued; ++k) po.queue[k] = po.queue[k + 1];
        --po.queued;
        NPCPS_freeMsg(m);
        deliver(&copy, nullptr);
    }
}

void zNPCMsg_AreaNotify(xBase* sender, NPCMsg* msg, float radius, uint32_t flags, const uint32_t* types,
                        int32_t typeCount) {
    st_XORDEREDARRAY* list = zNPCMgr_GetNPCList();
    if (!msg || !list) return;
    flags &= 0xFFFF;
    // Only a base flagged as an entity may be cast. For any other sender the centre stays at the
    // origin unless the flags ask for the player.
    xEnt* senderEnt = sender && (sender->flags & XBASE_ENTITY) ? reinterpret_cast<xEnt*>(sender) : nullptr;
    zNPCCommon* senderNPC = senderEnt ? zNPCCommon_FromEnt(senderEnt) : nullptr;
    xVec3 centre{0.0f, 0.0f, 0.0f};
    if (flags & NPC_AREA_AT_PLAYER) {
        if (xEnt* p = zEntPlayer_Entity()) centre = *xEntGetPos(p);
    } else if (senderEnt) {
        centre = *xEntGetPos(senderEnt);
    }
    // Data the caller has already filled in is kept; only a blank message receives the sender and
    // centre.
    if (msg->infotype == NPC_MDAT_BLANK) {
        msg->area.sender = senderNPC;
        msg->area.centre = centre;
        msg->infotype = NPC_MDAT_AREANOTIFY;
    }
    for (int32_t i = 0; i < list->cnt; ++i) {
        zNPCCommon* npc = static_cast<zNPCCommon*>(list->list[i]);
        if (culled(npc) && !(flags & NPC_AREA_CULLED)) continue;
        if (sender && &npc->base == sender && !(flags & NPC_AREA_SENDER)) continue;
        if (senderNPC && (flags & NPC_AREA_SAME_TYPE) && npc->SelfType() != senderNPC->SelfType()) continue;
        if (types && typeCount > 0) {
            bool listed = false;
            for (int32_t t = 0; t < typeCount && !listed; ++t) listed = types[t] == 0 || types[t] == npc->SelfType();
            if (!listed) continue;
        }
        // Without NPC_AREA_ANY_FAMILY at least one family bit is needed, or nobody is told. Flags
        // of 0x3 admit totems and robots but not fish.
        if (!(flags & NPC_AREA_ANY_FAMILY)) {
            const uint32_t family = npc->SelfType() & kFamilyMask;
            const bool in = (family == kTotems && (flags & NPC_AREA_TOTEMS)) ||
                            (family == kRobots && (flags & NPC_AREA_ROBOTS)) ||
                            (family == kFish && (flags & NPC_AREA_FISH));
            if (!in) continue;
        }
        if (!(flags & NPC_AREA_NOT_ALIVE) && !npc->IsAlive()) continue;
        const xVec3& p = *xEntGetPos(npc);
        if (std::fabs(p.y - centre.y) > kAreaHeight) continue;
        const float dx = p.x - centre.x, dz = p.z - centre.z;
        // Compares squares to avoid a root. With radius 5, an NPC at dx 3 and dz 4 gives 25
        // against 25 and is still inside.
        if (dx * dx + dz * dz > radius * radius) continue;
        // One message object serves all receivers, so sendto is rewritten for each and holds the
        // last receiver's id on return.
        msg->sendto = npc->base.id;
        npc->NPCMessage(msg);
    }
}

void zNPCMsg_AreaNotify(xBase* sender, en_NPC_MSG_ID id, float radius, uint32_t flags, const uint32_t* types,
                        int32_t typeCount) {
    if (sNotifying) return;
    sNotifying = true;
    NPCMsg msg{};
    msg.msgid = id;
    msg.from = sender ? sender->id : kFakeSender;
    zNPCMsg_AreaNotify(sender, &msg, radius, flags, types, typeCount);
    sNotifying = false;
}

void zNPCMsg_AreaNotify(xBase* sender, uint32_t message, uint32_t flags, uint32_t type, float radius) {
    const uint32_t types[1] = {type};
    zNPCMsg_AreaNotify(sender, en_NPC_MSG_ID(message), radius, flags, types, 1);
}

void zNPCMsg_AreaPlayerStun(float radius, float time, const xVec3* position) {
    st_XORDEREDARRAY* list = zNPCMgr_GetNPCList();
    if (!list) return;
    xVec3 centre{0.0f, 0.0f, 0.0f};
    if (position)
        centre = *position;
    else if (xEnt* p = zEntPlayer_Entity())
        centre = *xEntGetPos(p);
    for (int32_t i = 0; i < list->cnt; ++i) {
        zNPCCommon* npc = static_cast<zNPCCommon*>(list->list[i]);
        if (culled(npc) || (npc->model && (npc->model->flags & kModelHidden))) continue;
        if (!(npc->vulnerability & NPC_VULN_STUN) || !npc->IsAlive()) continue;
        const xVec3& p = *xEntGetPos(npc);
        // Here the height limit is the radius itself, not kAreaHeight, so the area is an upright
        // cylinder.
        if (std::fabs(p.y - centre.y) > radius) continue;
        const float dx = p.x - centre.x, dz = p.z - centre.z;
        if (dx * dx + dz * dz > radius * radius) continue;
        npc->Stun(time);
    }
}

void zNPCMsg_AreaNPCExplodeNoRobo(zNPCCommon* sender, float radius, const xVec3* point) {
    st_XORDEREDARRAY* list = zNPCMgr_GetNPCList();
    if (!list) return;
    xVec3 centre{0.0f, 0.0f, 0.0f};
    if (point)
        centre = *point;
    else if (sender)
        centre = *xEntGetCenter(sender);
    for (int32_t i = 0; i < list->cnt; ++i) {
        zNPCCommon* npc = static_cast<zNPCCommon*>(list->list[i]);
        if (npc == sender || culled(npc) || (npc->model && (npc->model->flags & kModelHidden))) continue;
        if ((npc->SelfType() & kFamilyMask) == kRobots || !npc->IsAlive()) continue;
        const xVec3& p = *xEntGetPos(npc);
        // Points from the NPC towards the blast centre. Unlike the stun, the range test uses the
        // full 3D distance, which makes the area a sphere.
        xVec3 d{centre.x - p.x, centre.y - p.y, centre.z - p.z};
        const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (dist > radius) continue;
        // Dividing by a distance near 0 would give a useless direction, so a unit axis is chosen
        // instead. An NPC exactly at the centre gets (1, 0, 0).
        if (dist < 0.00001f) {
            d = std::fabs(d.x) >= std::fabs(d.z) ? xVec3{d.x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f}
                                                 : xVec3{0.0f, 0.0f, d.z < 0.0f ? -1.0f : 1.0f};
        } else {
            d = {d.x / dist, d.y / dist, d.z / dist};
        }
        npc->Damage(DMGTYP_HITBYTOSS, sender ? &sender->base : nullptr, &d);
    }
}
