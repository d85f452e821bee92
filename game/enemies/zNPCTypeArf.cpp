/*
 * Sets up the master and its puppies and binds them together. ParseLinks walks the master's links,
 * ParseChild files each puppy in a slot and makes the master its owner, and the notices that reach
 * VroonNotice switch the slot's launch bit, which AdoptADoggie reads when a puppy is wanted. On
 * the puppy's side the current goal sets the pace of two blinkers, which advance in Process and
 * are drawn in RenderExtra. Their raster is one static for all puppies, cleared in Init and looked
 * up in Setup, so Setup has to come after Init.
 */
#include "game/enemies/zNPCTypeArf.h"

#include "engine/behave/xPsyche.h"
#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "engine/objects/xGroup.h"
#include "game/enemies/zNPCGoalArf.h"
#include "game/enemies/zNPCRobotKind.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"

RwRaster* zNPCArfDog::rast_blink = nullptr;

namespace {

constexpr uint8_t kBaseNPC = 43;
constexpr uint8_t kBaseGroup = 17;

// A point of a bone carried through the bone into the model's frame, then
// into the world.
bool bonePoint(zNPCCommon* npc, int32_t bone, const xVec3& local, xVec3* out) {
    const xMat4x3* b = npc->BoneMat(bone);
    // Tested before anything is written: on false the caller's point is unchanged and must not be
    // drawn.
    if (!b || !npc->model || !npc->model->mat) return false;
    // Each axis is scaled by its component and the position added last, so a local point of {0,
    // 0.23, 0} lands 0.23 along the bone's up axis from the bone.
    const xVec3 p = b->right * local.x + b->up * local.y + b->at * local.z + b->pos;
    const xMat4x3& w = npc->model->mat[0];
    *out = w.right * p.x + w.up * p.y + w.at * p.z + w.pos;
    return true;
}

}  // namespace

void zNPCArfArf::Init(xEntAsset* asset) {
    zNPCRobot::Init(asset);
    moveFlags |= NPC_MOVE_GRAVITY;
    // Has to follow the base Init, as it takes bits 29 and 30 out of the mask found there.
    vulnerability &= ~0x60000000u;
    headBone = -1;
}

void zNPCArfArf::Reset() {
    zNPCRobot::Reset();
    // Empty slots get the bit too; AdoptADoggie tests the pointer as well, so they are never
    // handed out.
    for (uint32_t& f : puppyFlags) f = 1;
}

void zNPCArfArf::ParseINI() {
    zNPCRobot::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_ArfArf);
    config->soundTables[0] = g_sndTrax_ArfArf;
}

void zNPCArfArf::ParseLinks() {
    zNPCCommon::ParseLinks();
    zNPCRobot_OwnedLinks(&base, [this](xBase* t) { ParseChild(t); });
}

void zNPCArfArf::ParseChild(xBase* child) {
    if (!child) return;
    if (child->baseType == kBaseGroup) {
        auto* g = reinterpret_cast<xGroup*>(child);
        const uint32_t n = xGroupGetCount(g);
        for (uint32_t i = 0; i < n; ++i) {
            xBase* m = xGroupGetItemPtr(g, i);
            // Members of other types are passed over, because whatever is not a group is treated
            // as an entity further down.
            if (m && (m->baseType == kBaseNPC || m->baseType == kBaseGroup)) ParseChild(m);
        }
        return;
    }
    auto* npc = zNPCCommon_FromEnt(reinterpret_cast<xEnt*>(child));
    if (!npc || npc->npcTypeId != kNPCTypeArfDog) return;
    auto* dog = dynamic_cast<zNPCArfDog*>(npc);
    if (!dog) return;
    // Slots fill from the front and are not emptied here, so a puppy linked twice, say directly
    // and through a group, is met before the first free slot and keeps its one place. A sixth
    // puppy finds no slot and gets no owner from this master.
    for (zNPCArfDog*& slot : puppies) {
        if (slot == dog) return;
        if (!slot) {
            slot = dog;
            dog->VroonOwner(this);
            return;
        }
    }
}

void zNPCArfArf::VroonNotice(int32_t notice, void* data) {
    for (int32_t i = 0; i < kPuppies; ++i) {
        // The data is the puppy itself, matched by address; the null test keeps an empty slot from
        // matching null data.
        if (!puppies[i] || puppies[i] != data) continue;
        if (notice == 1) puppyFlags[i] |= 0x1;
        else if (notice == 2) puppyFlags[i] &= ~0x1u;
    }
}

// The lowest slot that is filled and has its bit wins. The bit is not cleared here, so repeated
// calls return the same puppy until notice 2 arrives for it.
zNPCArfDog* zNPCArfArf::AdoptADoggie() {
    for (int32_t i = 0; i < kPuppies; ++i)
        if (puppies[i] && (puppyFlags[i] & 0x1)) return puppies[i];
    return nullptr;
}

void zNPCArfArf::SelfSetup() {
    zNPCRobot::SelfSetup();
    zNPCRobot_KindBrain(this, ROBO_grul_goAlertLobber, ARFY_grul_alert,
                        {zNPCGoalRoboId('>'), zNPCGoalRoboId('J'), zNPCGoalRoboId('K'), zNPCGoalRoboId('['),
                         NPC_GOAL_WOUND});
}

uint32_t zNPCArfArf::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    int32_t idx = -1;
    // Only the low byte is looked at here, so an id of another family can also choose an index;
    // the test after the switch throws that choice away.
    switch (char(goalId & 0xFF)) {
    case '>': idx = ROBO_ANIM_IDLE01; break;
    case 'J': {
        auto* attack = dynamic_cast<zNPCGoalAttackArf*>(goal);
        const uint32_t mode = attack ? attack->attackMode : 0;
        // Bit 0x1 wins over 0x2: a mode of 3 gives the first attack, 2 the second, and 0, which
        // also stands for a goal of another class, the first again.
        idx = (mode & 0x1) ? ROBO_ANIM_ATTACK01 : (mode & 0x2) ? ROBO_ANIM_ATTACK02 : ROBO_ANIM_ATTACK01;
        break;
    }
    case 'K': idx = ROBO_ANIM_ATTACK03; break;
    case '[': idx = ROBO_ANIM_TELEPORTLOOP01; break;
    case 'i':
        if (hitPoints >= 2) idx = ROBO_ANIM_HURTKNOCK01;
        else if (hitPoints == 1) idx = ROBO_ANIM_HURTBASH01;
        else return 0;
        break;
    default: break;
    }
    // The bits above the low byte must match the family of NPC_GOAL_NOTICE; other ids, and letters
    // without a case, go to the common robot choice.
    if ((goalId & ~0xFF) != (NPC_GOAL_NOTICE & ~0xFF) || idx < 0) return zNPCRobot::AnimPick(goalId, spot, goal);
    return g_hash_roboanim[idx];
}

void zNPCArfArf::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = 2;
    *second = 3;
}

void zNPCArfDog::Init(xEntAsset* asset) {
    zNPCRobot::Init(asset);
    moveFlags |= NPC_MOVE_GRAVITY;
    vulnerability &= ~0x61000000u;
    headBone = -1;
    // Forgets the raster of an earlier scene; the first puppy whose Setup finds it again serves
    // the others.
    rast_blink = nullptr;
}

void zNPCArfDog::Setup() {
    zNPCCommon::Setup();
    if (!rast_blink) rast_blink = NPCC_FindRWRaster("fx_fodbomb_blinker");
}

void zNPCArfDog::Reset() {
    zNPCRobot::Reset();
    BlinkReset();
}

void zNPCArfDog::ParseINI() {
    zNPCRobot::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_ArfDog);
    config->soundTables[0] = g_sndTrax_ArfDog;
}

void zNPCArfDog::SelfSetup() {
    zNPCRobot::SelfSetup();
    zNPCRobot_KindBrain(this, ROBO_grul_goAlertMelee, PUPY_grul_alert,
                        {zNPCGoalRoboId('?'), zNPCGoalRoboId('W'), zNPCGoalRoboId('X'), zNPCGoalRoboId('Y'),
                         zNPCGoalRoboId('Z')});
}

void zNPCArfDog::Stun(float) {
    // Works only at full health: with 3 hit points configured, a puppy at 3 takes the damage and
    // one at 2 ignores the stun. Without a config, 1 counts as full.
    if (hitPoints < (config ? config->hitPoints : 1)) return;
    xEnt* player = zEntPlayer_Entity();
    Damage(DMGTYP_SIDE, player ? &player->base : nullptr, nullptr);
    SndPlayRandom(NPC_STYP_OUCH);
}

uint32_t zNPCArfDog::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    if (goalId == NPC_GOAL_ALERT || goalId == zNPCGoalRoboId('?'))
        return g_hash_roboanim[spot == NPC_GSPOT_STARTALT ? ROBO_ANIM_ALERTMOVE01 : ROBO_ANIM_ALERTIDLE01];
    if (goalId == zNPCGoalRoboId('Y')) return g_hash_roboanim[ROBO_ANIM_ALERTMOVE01];
    if (goalId == zNPCGoalRoboId('W'))
        return g_hash_roboanim[spot == NPC_GSPOT_FINISH ? ROBO_ANIM_LAUNCHEND01 : ROBO_ANIM_LAUNCH01];
    if (goalId == zNPCGoalRoboId('X')) return g_hash_roboanim[ROBO_ANIM_NOTICE01];
    if (goalId == zNPCGoalRoboId('Z')) return g_hash_roboanim[ROBO_ANIM_ATTACKLOOP01];
    return zNPCRobot::AnimPick(goalId, spot, goal);
}

void zNPCArfDog::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = -1;
    *second = -1;
}

void zNPCArfDog::Process(xScene* scene, float dt) {
    zNPCRobot::Process(scene, dt);
    // Checked after the base step, so a puppy that is dead by then no longer advances its lights.
    if (IsDead()) return;
    const int32_t cur = CurGoalId();
    // The value passed drops by thirds from goal to goal, 1.0, 0.667, 0.333 and 0. In other goals
    // the blinkers stand still, and the render request is not withdrawn here; BlinkReset does
    // that.
    if (cur == zNPCGoalRoboId('W')) BlinkUpdate(dt, 1.0f);
    else if (cur == zNPCGoalRoboId('X')) BlinkUpdate(dt, 0.667f);
    else if (cur == zNPCGoalRoboId('Y')) BlinkUpdate(dt, 0.333f);
    else if (cur == zNPCGoalRoboId('Z')) BlinkUpdate(dt, 0.0f);
}

void zNPCArfDog::BlinkReset() {
    headBlinker.Reset();
    tailBlinker.Reset();
    renderRequests &= ~NPC_RENDER_EXTRA;
}

void zNPCArfDog::BlinkUpdate(float dt, float fuse) {
    headBlinker.Update(dt, fuse, 0.03f, 0.03f);
    tailBlinker.Update(dt, fuse, 0.03f, 0.03f);
    renderRequests |= NPC_RENDER_EXTRA;
}

void zNPCArfDog::BlinkRender() {
    xVec3 at{};
    // Each light depends on its own bone, so a model lacking one of them still shows the other.
    if (bonePoint(this, 5, {0.0f, 0.23f, 0.0f}, &at)) headBlinker.Render(&at, 0.25f, rast_blink);
    if (bonePoint(this, 9, {0.0f, 0.0f, -0.32f}, &at)) tailBlinker.Render(&at, 0.22f, rast_blink);
}

void zNPCArfDog::RenderExtra() {
    BlinkRender();
    zNPCRobot::RenderExtra();
}
