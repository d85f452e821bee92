/*
 * Gives tests an NPC that needs no asset: it stands on a frame and a model of its own, writes down
 * a copy of each message before the base class handles it, and counts damage messages from that
 * record.
 */
#pragma once
// Small NPCs for the tests: placed by a model frame of their own, counting
// the messages they get.
#include <cstdint>
#include <vector>

#include "engine/model/xModel.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCMsg.h"

namespace npctest {

constexpr int32_t type(const char (&s)[5]) { return xFactoryTypeId(s); }

class Npc : public zNPCCommon {
public:
    Npc(int32_t typeId, uint32_t id, xVec3 pos) : zNPCCommon(typeId) {
        base.id = id;
        base.baseType = 43;
        base.eventHandler = NPC_entwrap_event;
        base.flags = XBASE_ENTITY | XBASE_ENABLED;
        frameMat = xMat4x3{};
        frameMat.pos = pos;
        modelRec = xModelInstance{};
        // The model points at this object's own frame, and model at this object's own modelRec, so
        // an Npc must stay where it was built: a copy would still point into the source.
        modelRec.mat = &frameMat;
        model = &modelRec;
    }
    int32_t NPCMessage(NPCMsg* msg) override {
        got.push_back(*msg);
        return zNPCCommon::NPCMessage(msg);
    }
    int32_t IsAlive() override { return alive; }
    void Stun(float t) override { stunned = t; }
    int32_t damageMessages() const {
        int32_t n = 0;
        for (const NPCMsg& m : got) n += m.msgid == NPC_MID_DAMAGE;
        return n;
    }

    std::vector<NPCMsg> got;
    int32_t alive = 1;
    float stunned = 0.0f;
    xMat4x3 frameMat{};
    xModelInstance modelRec{};
};

}  // namespace npctest
