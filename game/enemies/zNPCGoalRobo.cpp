// The robot goal catalogue: the creator of every "NGR" id and the gallery
// counters a robot's death marks.
#include "game/enemies/zNPCGoalRobo.h"

#include <cstring>
#include <new>

#include "engine/objects/xCounter.h"
#include "engine/util/xString.h"
#include "game/enemies/zNPCGoalArf.h"
#include "game/enemies/zNPCGoalSleepy.h"
#include "game/enemies/zNPCGoalTubelet.h"
#include "game/enemies/zNPCGoalRoboKinds.h"
#include "game/enemies/zNPCGoalSlick.h"
#include "game/enemies/zNPCGoalFodder.h"
#include "game/enemies/zNPCGoalRoboStun.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/npc/zNPCMsg.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

// Turns a goal id into a goal object for robots, and keeps the pointers to the gallery counters
// that a robot's death marks. ROBO_PrepGalleryCounters fills g_cntr_policeLineup by name, and
// CollectBountyOnRobot later reads it through the index RoboToCntrIdx finds in the table, so a
// bounty collected before the fill meets a null slot and does nothing. GOALCreate_Robotic picks
// the class by the id's last byte and builds it through make. Robot gives the goals their owner by
// a checked cast, which yields null when the NPC is not a robot.
template <class Base>
zNPCRobot* zNPCGoalRoboBase<Base>::Robot() const {
    return dynamic_cast<zNPCRobot*>(this->NPC());
}
// Robot's body is visible only in this source file, so the bases the goals stand on are
// instantiated by hand. A goal put on a further base needs its own line here, or calls to Robot
// from other source files fail to link.
template class zNPCGoalRoboBase<zNPCGoalCommon>;
template class zNPCGoalRoboBase<zNPCGoalPushAnim>;
template class zNPCGoalRoboBase<zNPCGoalLoopAnim>;
template class zNPCGoalRoboBase<zNPCGoalDead>;

// Kinds may share a counter: NTR0 and NTR1 both give 1, NTR9 and NTR: both give 7. Indices start
// at 0, one below the number in the counter's name, so NTR6 with 13 marks the counter named 14.
// The row of type 0 must stay last, because the search stops there.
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
    // The literal takes 22 bytes with its ending zero, so the two digits sit at 19 and 20: an n of
    // 7 writes 07, an n of 15 writes 15.
    out[sizeof kName - 3] = char('0' + v / 10u);
    out[sizeof kName - 2] = char('0' + v % 10u);
}

void ROBO_PrepGalleryCounters() {
    char name[24];
    for (int32_t n = 1; n <= kPoliceLineup; ++n) {
        ROBO_GalleryCounterName(n, name);
        // Slot n - 1 belongs to counter n, which is what makes the table's indices fit.
        g_cntr_policeLineup[n - 1] = zSceneFindObject(xStrHash(name));
    }
}

int32_t RoboToCntrIdx(int32_t type) {
    for (const RoboCounterRow* r = g_map_policeCounter; r->type; ++r)
        if (r->type == type) return r->index;
    // No row matched. The value is far above kPoliceLineup, so the range check in
    // CollectBountyOnRobot rejects it.
    return 0x7FFFFFFF;
}

void CollectBountyOnRobot(int32_t type) {
    const int32_t idx = RoboToCntrIdx(type);
    if (idx < 0 || idx >= kPoliceLineup) return;
    xBase* b = g_cntr_policeLineup[idx];
    if (!b) return;
    auto* counter = reinterpret_cast<_xCounter*>(b);
    // Only a count of 0 is raised, so a second death of the same kind, or of one sharing the
    // counter, changes nothing.
    if (counter->count == 0) counter->count = 1;
}

bool ROBO_PlayerDown() { return globals.health == 0; }
bool ROBO_PlayerHurt() { return globals.hurtTimer > 0.5f; }
// A draw of 0.5 leaves v alone; with draws from 0 to 1, a v of 8 lands between 7 and 9.
float ROBO_JitterEighth(float v) { return v + v * 0.25f * (xurand() - 0.5f); }

namespace {

template <class G>
xFactoryInst* make(int32_t id, ZyvMemGrow* grow) {
    return new (uint32_t(id), grow) G(id);
}

}  // namespace

xFactoryInst* GOALCreate_Robotic(int32_t id, ZyvMemGrow* grow, void*) {
    // The upper three bytes must spell NGR before the last byte means anything here; an id of
    // another family gets null.
    if ((uint32_t(id) & 0xFFFFFF00u) != (uint32_t(NPC_GOAL_NOTICE) & 0xFFFFFF00u)) return nullptr;
    switch (char(id & 0xFF)) {
    case '0': return make<zNPCGoalNotice>(id, grow);
    case '1': return make<zNPCGoalTaunt>(id, grow);
    case '2': return make<zNPCGoalEvade>(id, grow);
    case '3': return make<zNPCGoalGoHome>(id, grow);
    case '4': return make<zNPCGoalAlert>(id, grow);
    case '5': return make<zNPCGoalAlertFodder>(id, grow);
    case '6': return make<zNPCGoalAlertFodBomb>(id, grow);
    case '7': return make<zNPCGoalAlertFodBzzt>(id, grow);
    case '8': return make<zNPCGoalAlertChomper>(id, grow);
    case '9': return make<zNPCGoalAlertHammer>(id, grow);
    case ':': return make<zNPCGoalAlertVoshVosh>(id, grow);
    case ';': return make<zNPCGoalAlertGlove>(id, grow);
    case '<': return make<zNPCGoalAlertMonsoon>(id, grow);
    case '=': return make<zNPCGoalAlertSleepy>(id, grow);
    case '>': return make<zNPCGoalAlertArf>(id, grow);
    case '?': return make<zNPCGoalAlertPuppy>(id, grow);
    case '@': return make<zNPCGoalAlertChuck>(id, grow);
    case 'A': return make<zNPCGoalAlertPipsy>(id, grow);
    case 'B': return make<zNPCGoalAlertSlick>(id, grow);
    case 'E': return make<zNPCGoalAttackFodder>(id, grow);
    case 'F': return make<zNPCGoalAttackChomper>(id, grow);
    case 'G': return make<zNPCGoalAttackHammer>(id, grow);
    case 'H': return make<zNPCGoalAttackVoshVosh>(id, grow);
    case 'I': return make<zNPCGoalAttackMonsoon>(id, grow);
    case 'J': return make<zNPCGoalAttackArf>(id, grow);
    case 'K': return make<zNPCGoalAttackArfMelee>(id, grow);
    case 'L': return make<zNPCGoalAttackChuck>(id, grow);
    case 'M': return make<zNPCGoalAttackSlick>(id, grow);
    case 'N': return make<zNPCGoalDeflate>(id, grow);
    case 'O': return make<zNPCGoalTubePal>(id, grow);
    case 'P': return make<zNPCGoalTubeDuckling>(id, grow);
    case 'Q': return make<zNPCGoalTubeAttack>(id, grow);
    case 'R': return make<zNPCGoalTubeLasso>(id, grow);
    case 'S': return make<zNPCGoalTubeBirth>(id, grow);
    case 'T': return make<zNPCGoalTubeBonked>(id, grow);
    case 'U': return make<zNPCGoalTubeDying>(id, grow);
    case 'V': return make<zNPCGoalTubeDead>(id, grow);
    case 'W': return make<zNPCGoalDogLaunch>(id, grow);
    case 'X': return make<zNPCGoalDogBark>(id, grow);
    case 'Y': return make<zNPCGoalDogDash>(id, grow);
    case 'Z': return make<zNPCGoalDogPounce>(id, grow);
    case '[': return make<zNPCGoalTeleport>(id, grow);
    case '\\': return make<zNPCGoalHokeyPokey>(id, grow);
    case ']': return make<zNPCGoalLassoBase>(id, grow);
    case '^': return make<zNPCGoalLassoGrab>(id, grow);
    case '_': return make<zNPCGoalLassoThrow>(id, grow);
    case 'a': return make<zNPCGoalStunned>(id, grow);
    case 'b': return make<zNPCGoalOrlCarry>(id, grow);
    case 'c': return make<zNPCGoalOrlThrow>(id, grow);
    case 'i': return make<zNPCGoalWound>(id, grow);
    case 0x60: return make<zNPCGoalEvilOrl>(id, grow);
    case 'd': return make<zNPCGoalDamage>(id, grow);
    case 'e': return make<zNPCGoalKnock>(id, grow);
    case 'g': return make<zNPCGoalBashed>(id, grow);
    case 'j': return make<zNPCGoalAfterlife>(id, grow);
    case 'k': return make<zNPCGoalRespawn>(id, grow);
    default: return nullptr;  // 'f', 'h' and every id past 'k' have no class
    }
}
