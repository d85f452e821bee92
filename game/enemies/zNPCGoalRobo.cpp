// The robot goal catalogue: the creator of every "NGR" id and the gallery
// counters a robot's death marks.
#include "game/enemies/zNPCGoalRobo.h"

#include <cstring>
#include <new>

#include "engine/objects/xCounter.h"
#include "engine/util/xString.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/npc/zNPCMsg.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

template <class Base>
zNPCRobot* zNPCGoalRoboBase<Base>::Robot() const {
    return dynamic_cast<zNPCRobot*>(this->NPC());
}
template class zNPCGoalRoboBase<zNPCGoalCommon>;
template class zNPCGoalRoboBase<zNPCGoalPushAnim>;
template class zNPCGoalRoboBase<zNPCGoalLoopAnim>;
template class zNPCGoalRoboBase<zNPCGoalDead>;

const RoboCounterRow g_map_policeCounter[17] = {
    {xFactoryTypeId("NTR0"), 1},  {xFactoryTypeId("NTR1"), 1}, {xFactoryTypeId("NTR2"), 2},
    {xFactoryTypeId("NTR3"), 3},  {xFactoryTypeId("NTR4"), 4}, {xFactoryTypeId("NTR5"), 5},
    {xFactoryTypeId("NTR6"), 13}, {xFactoryTypeId("NTR7"), 12}, {xFactoryTypeId("NTR8"), 6},
    {xFactoryTypeId("NTR9"), 7},  {xFactoryTypeId("NTR:"), 7}, {xFactoryTypeId("NTR;"), 8},
    {xFactoryTypeId("NTR<"), 0},  {xFactoryTypeId("NTR="), 9}, {xFactoryTypeId("NTR>"), 10},
    {xFactoryTypeId("NTR?"), 11}, {0, 0}};

xBase* g_cntr_policeLineup[kPoliceLineup] = {};

void ROBO_GalleryCounterName(int32_t n, char* out) {
    static const char kName[] = "QH09 ROBOT COUNTER 01";
    std::memcpy(out, kName, sizeof kName);
    const uint32_t v = uint32_t(n) % 100u;
    out[sizeof kName - 3] = char('0' + v / 10u);
    out[sizeof kName - 2] = char('0' + v % 10u);
}

void ROBO_PrepGalleryCounters() {
    char name[24];
    for (int32_t n = 1; n <= kPoliceLineup; ++n) {
        ROBO_GalleryCounterName(n, name);
        g_cntr_policeLineup[n - 1] = zSceneFindObject(xStrHash(name));
    }
}

int32_t RoboToCntrIdx(int32_t type) {
    for (const RoboCounterRow* r = g_map_policeCounter; r->type; ++r)
        if (r->type == type) return r->index;
    return 0x7FFFFFFF;
}

void CollectBountyOnRobot(int32_t type) {
    const int32_t idx = RoboToCntrIdx(type);
    if (idx < 0 || idx >= kPoliceLineup) return;
    xBase* b = g_cntr_policeLineup[idx];
    if (!b) return;
    auto* counter = reinterpret_cast<_xCounter*>(b);
    if (counter->count == 0) counter->count = 1;
}

bool ROBO_PlayerDown() { return globals.health == 0; }
bool ROBO_PlayerHurt() { return globals.hurtTimer > 0.5f; }

void zNPCGoalEvilOrl::InputStun(const NPCStunInfo* info) {
    stunSeconds = info ? info->seconds : 0.0f;
    infoFlags = NPC_GINFO_GIVEN;
}

namespace {

template <class G>
xFactoryInst* make(int32_t id, ZyvMemGrow* grow) {
    return new (uint32_t(id), grow) G(id);
}

template <class Base>
xFactoryInst* plain(int32_t id, ZyvMemGrow* grow, uint32_t flags, uint32_t more = 0, bool autoOff = false,
                    bool review = false) {
    return new (uint32_t(id), grow) zNPCGoalRoboPlain<Base>(id, flags, more, autoOff, review);
}

using C = zNPCGoalCommon;
using P = zNPCGoalPushAnim;
using L = zNPCGoalLoopAnim;
using D = zNPCGoalDead;

}  // namespace

xFactoryInst* GOALCreate_Robotic(int32_t id, ZyvMemGrow* grow, void*) {
    if ((uint32_t(id) & 0xFFFFFF00u) != (uint32_t(NPC_GOAL_NOTICE) & 0xFFFFFF00u)) return nullptr;
    switch (char(id & 0xFF)) {
    case '0': return make<zNPCGoalNotice>(id, grow);
    case '1': return make<zNPCGoalTaunt>(id, grow);
    case '2': return make<zNPCGoalEvade>(id, grow);
    case '3': return make<zNPCGoalGoHome>(id, grow);
    case '4': return make<zNPCGoalAlert>(id, grow);
    case '5': case '6': case '7': case '8': case '9': case ':': case '<': case '=': case '?': case '@': case 'A':
    case 'B':
        return plain<C>(id, grow, 6);
    case ';': return plain<C>(id, grow, 6, 0, false, true);
    case '>': return plain<C>(id, grow, 6, 8, true);
    case 'C': return make<zNPCGoalChase>(id, grow);
    case 'D': return make<zNPCGoalAttackCQC>(id, grow);
    case 'E': case 'F': case 'G': case 'H': case 'I': case 'L': case 'Z': return plain<P>(id, grow, 2);
    case 'J': case 'K': return plain<P>(id, grow, 6);
    case 'M': return plain<L>(id, grow, 6);
    case 'N': case 'T': case '[': case '^': case 'a': case 'b': return plain<C>(id, grow, 2);
    case 'O': return plain<C>(id, grow, 12, 0x20000, true);
    case 'P': case 'Q': case 'R': case 'S': return plain<C>(id, grow, 4);
    case 'U': return plain<C>(id, grow, 0);
    case 'V': return plain<D>(id, grow, 6);
    case 'W': case '_': return plain<C>(id, grow, 2, 0, false, true);
    case 'X': case 'Y': case '\\': return plain<L>(id, grow, 2);
    case ']': return plain<C>(id, grow, 12);
    case 0x60: return make<zNPCGoalEvilOrl>(id, grow);
    case 'c': return plain<C>(id, grow, 0, 0, false, true);
    case 'd': return make<zNPCGoalDamage>(id, grow);
    case 'e': return make<zNPCGoalKnock>(id, grow);
    case 'g': return make<zNPCGoalBashed>(id, grow);
    case 'i': return plain<P>(id, grow, 2, 0, false, true);
    case 'j': return make<zNPCGoalAfterlife>(id, grow);
    case 'k': return make<zNPCGoalRespawn>(id, grow);
    default: return nullptr;  // 'f', 'h' and every id past 'k' have no class
    }
}
