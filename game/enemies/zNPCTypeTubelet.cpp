/*
 * Runs a master robot and its two slaves as one band. ParseLinks finds the slaves and gives each
 * its master and its place on the stack. The master's bandState joins everything up: goal notices,
 * lasso events and the count of bonked members write it, and Process reads it to force the
 * deflating or the afterlife goal. A bonk on the master just zeroes its hit points; each frame
 * then lets a calm band recover first and counts the bonked members second. The slaves run a brain
 * of their own and take their height from the master.
 */
#include "game/enemies/zNPCTypeTubelet.h"

#include "engine/behave/xBehaveMgr.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "engine/objects/xGroup.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/enemies/zNPCGoalTubelet.h"
#include "game/enemies/zNPCRobotKind.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCSupport.h"

NPCLaser zNPCTubeSlave::laser{};

namespace {

constexpr uint32_t kEvNPCSetActiveOn = 472;
constexpr uint32_t kEvNPCSetActiveOff = 473;

constexpr int32_t goalR(char c) { return zNPCGoalRoboId(c); }

// The part follows its parent's matrices instead of one of its bones.
void copyParent(zNPCCommon* npc) {
    // Part 1 is the one Bonk shows in place of part 0; a model without it is left as it is.
    if (xModelInstance* part = npc->ModelAtomicFind(1, -1, nullptr))
        part->flags = uint16_t((part->flags & ~kModelFollowBone) | kModelCopyParent);
}

// Undoes the swap Bonk makes between parts 0 and 1. Part 4 is hidden in both looks.
void showIntact(zNPCCommon* npc) {
    npc->ModelAtomicShow(0, nullptr);
    npc->ModelAtomicHide(1, nullptr);
    npc->ModelAtomicHide(4, nullptr);
}

}  // namespace

// Acts on entered and resumed goals, not on other notes. LASSOED is sticky: the alert goal and the
// unlisted goals leave it alone, so a goal coming up under the rope does not free the robot.
// Deflating, damage, afterlife and respawn goals do overwrite it.
void TubeNotice::Notice(en_psynote note, xGoal* goal, void*) {
    if (!robot || !goal || (note != PSY_NOTE_RESUMED && note != PSY_NOTE_ENTERED)) return;
    int32_t& s = robot->bandState;
    const int32_t id = goal->GetID();
    if (id == goalR('A')) {
        if (s != TUBE_STATE_LASSOED) s = TUBE_STATE_ALERT;
    } else if (id == goalR('N') || id == NPC_GOAL_DAMAGE || id == NPC_GOAL_KNOCK) {
        s = TUBE_STATE_DEFLATING;
    } else if (id == NPC_GOAL_LASSOBASE || id == NPC_GOAL_LASSOGRAB || id == NPC_GOAL_LASSOTHROW) {
        s = TUBE_STATE_LASSOED;
    } else if (id == NPC_GOAL_AFTERLIFE) {
        s = TUBE_STATE_DEAD;
    } else if (id == NPC_GOAL_RESPAWN) {
        s = TUBE_STATE_FORMING;
    } else if (s != TUBE_STATE_LASSOED) {
        s = TUBE_STATE_CALM;
    }
}

void zNPCPipsy::Init(xEntAsset* asset) {
    zNPCRobot::Init(asset);
    moveFlags |= NPC_MOVE_GRAVITY;
    vulnerability &= ~0x60000000u;
    headBone = -1;
    // Notice ignores every note while this is null, so it has to be set before the brain reports
    // goals.
    notice.robot = this;
    NPAR_PartySetup(NPAR_TYP_TUBESPIRAL, nullptr, nullptr);
    NPAR_PartySetup(NPAR_TYP_TUBECONFETTI, nullptr, nullptr);
    copyParent(this);
}

void zNPCPipsy::Reset() {
    // Set ahead of the base reset, so a goal reported during that reset can still move the state
    // on.
    bandState = TUBE_STATE_FORMING;
    zNPCRobot::Reset();
    hitPoints = FullHitPoints();
    showIntact(this);
}

void zNPCPipsy::ParseINI() {
    zNPCRobot::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_Pipsy);
    config->soundTables[0] = g_sndTrax_Pipsy;
}

void zNPCPipsy::SelfSetup() {
    zNPCRobot::SelfSetup();
    zNPCRobot_KindBrain(this, ROBO_grul_goAlertMelee, TUBE_grul_alert, {goalR('A'), goalR('N')});
    if (!brain) return;
    // The brain is given the address of a member, which lives as long as the robot does.
    brain->SetNotify(&notice);
    if (auto* alert = zNPCGoalCommon_Cast(brain->FindGoal(goalR('A')))) {
        alert->autoFlags |= NPC_GAUTO_TRACK;
        alert->AddFlags(XGOAL_PRECALC);
    }
}

void zNPCPipsy::ParseLinks() {
    zNPCCommon::ParseLinks();
    zNPCRobot_OwnedLinks(&base, [this](xBase* t) { ParseChild(t); });
}

// Keeps the first two distinct tube slaves: the first gets place 1, the second place 2, later ones
// are dropped. Groups are walked recursively, following members of base type 43 or 17. A slave
// already held is skipped, so one linked both directly and through a group cannot take both
// places.
void zNPCPipsy::ParseChild(xBase* child) {
    if (!child) return;
    if (child->baseType == 17) {
        auto* g = reinterpret_cast<xGroup*>(child);
        const uint32_t n = xGroupGetCount(g);
        for (uint32_t i = 0; i < n; ++i) {
            xBase* m = xGroupGetItemPtr(g, i);
            if (m && (m->baseType == 43 || m->baseType == 17)) ParseChild(m);
        }
        return;
    }
    auto* slave = dynamic_cast<zNPCTubeSlave*>(zNPCCommon_FromEnt(reinterpret_cast<xEnt*>(child)));
    if (!slave || slave->npcTypeId != kNPCTypeTubeSlave || slave == slaveA || slave == slaveB) return;
    if (!slaveA) {
        slaveA = slave;
        slave->SetMaster(this, 1);
    } else if (!slaveB) {
        slaveB = slave;
        slave->SetMaster(this, 2);
    }
}

uint32_t zNPCPipsy::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    if (goalId == goalR('A') || goalId == goalR('N')) return g_hash_roboanim[ROBO_ANIM_MOVE01];
    return zNPCRobot::AnimPick(goalId, spot, goal);
}

void zNPCPipsy::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = 2;
    *second = 3;
}

int32_t zNPCPipsy::RoboHandleMail(NPCMsg* msg) {
    if (msg->msgid == NPC_MID_SYSEVENT &&
        (msg->sysevent.event == kEvNPCSetActiveOn || msg->sysevent.event == kEvNPCSetActiveOff)) {
        for (zNPCTubeSlave* s : {slaveA, slaveB}) {
            if (!s) continue;
            // Each slave gets a copy addressed to itself, and the master's own message stays
            // unchanged.
            NPCMsg copy = *msg;
            copy.sendto = s->base.id;
            copy.sysevent.to = &s->base;
            s->NPCMessage(&copy);
        }
        return 0;
    }
    if (msg->msgid == NPC_MID_DAMAGE) {
        // The amount of damage is not looked at: one hit is enough.
        Bonk();
        return 1;
    }
    return 0;
}

void zNPCPipsy::LassoNotify(int32_t event) {
    if (IsDead()) return;
    zNPCRobot::LassoNotify(event);
    if (event == 0) {
        bandState = TUBE_STATE_LASSOED;
    } else if (event == 1 || event == 5) {
        const int32_t stage = lassoRecord ? lassoRecord->stage : lassoData.stage;
        // Let go at stage 0 or 1 with hit points left, the whole band is restored, slaves
        // included. A bonked master is not restored here.
        if ((stage == 0 || stage == 1) && bandState == TUBE_STATE_LASSOED && hitPoints > 0) {
            PrepTheBand();
            // Has to follow PrepTheBand, which leaves the state at FORMING.
            bandState = brain && brain->GIDInStack(NPC_GOAL_ALERT) ? TUBE_STATE_ALERT : TUBE_STATE_CALM;
        }
    }
}

void zNPCPipsy::Respawn(const xVec3* pos, zMovePoint* first, zMovePoint* next) {
    zNPCRobot::Respawn(pos, first, next);
    // The respawn is a message the robot reads later; the band forms now.
    PrepTheBand();
}

// Refills all three members but leaves the landable flag from a bonk; the Unbonk that Chk_IsBonked
// runs for a healthy master clears it.
void zNPCPipsy::PrepTheBand() {
    bandState = TUBE_STATE_FORMING;
    hitPoints = FullHitPoints();
    showIntact(this);
    if (slaveA) slaveA->WeGotAGig();
    if (slaveB) slaveB->WeGotAGig();
}

void zNPCPipsy::Bonk() {
    // Zero hit points mean already bonked, so a second hit brings no second burst of confetti or
    // sound.
    if (hitPoints == 0) return;
    ModelAtomicHide(0, nullptr);
    ModelAtomicShow(1, nullptr);
    ModelAtomicHide(4, nullptr);
    hitPoints = 0;
    pflags |= XENT_PHYS_LANDABLE_SPHERE;
    ShowerConfetti(nullptr);
    // Restarts the 2.5 wait before a calm band may recover, which is the time left to bonk the
    // other two.
    PainInTheBand();
    SndPlayRandom(NPC_STYP_BONKED);
    zNPC_SNDStop(NPC_SND_TUBE_ATTACK);
    steamFlag = 0;
}

void zNPCPipsy::Unbonk() {
    showIntact(this);
    hitPoints = FullHitPoints();
    pflags &= uint8_t(~XENT_PHYS_LANDABLE_SPHERE);
    bonkSpin = -1.0f;
}

// Returns 1 while the master is bonked. A missing slave counts as bonked, so a master without
// slaves deflates from one hit (1 + 2 = 3). Below three, a healthy master goes through Unbonk each
// frame and ends with bonkSpin at -1, while a bonked one keeps the 0 set here.
int32_t zNPCPipsy::Chk_IsBonked() {
    if (bandState == TUBE_STATE_DEFLATING || bandState == TUBE_STATE_DEAD) return 1;
    bonkSpin = 0.0f;
    int32_t bonked = hitPoints == 0 ? 1 : 0;
    for (zNPCTubeSlave* s : {slaveA, slaveB}) bonked += (!s || s->hitPoints == 0) ? 1 : 0;
    if (bonked == 3) {
        for (zNPCTubeSlave* s : {slaveA, slaveB})
            if (s) s->hitPoints = 0;
        hitPoints = 0;
        bandState = TUBE_STATE_DEFLATING;
    } else if (hitPoints > 0) {
        Unbonk();
    }
    return hitPoints == 0 ? 1 : 0;
}

// Recovery of a calm band once painTimer has dropped below zero. With one hit point each, a full
// band sums to 3 and is left alone; one bonked member makes it 2 and everybody is refilled.
void zNPCPipsy::Chk_NonAlertBonk(float dt) {
    if (bandState != TUBE_STATE_CALM) return;
    painTimer = std::max(painTimer - dt, -1.0f);
    if (painTimer >= 0.0f) return;
    int32_t sum = hitPoints;
    for (zNPCTubeSlave* s : {slaveA, slaveB}) sum += s ? s->hitPoints : 0;
    if (sum > 2) return;
    Unbonk();
    for (zNPCTubeSlave* s : {slaveA, slaveB})
        if (s) s->PartyOn();
}

void zNPCPipsy::Process(xScene* scene, float dt) {
    zNPCRobot::Process(scene, dt);
    if (IsDead()) return;
    // Recovery goes before the count, so a calm band whose wait has run out is refilled instead of
    // deflating.
    Chk_NonAlertBonk(dt);
    Chk_IsBonked();
    if (!brain) return;
    // Without this test the goal would be set afresh each frame while the state lasts.
    auto setUnlessThere = [this](int32_t id) {
        if (brain->GIDOfActive() != id && brain->GIDOfPending() != id) brain->GoalSet(id, 0);
    };
    if (bandState == TUBE_STATE_DEFLATING) setUnlessThere(goalR('N'));
    else if (bandState == TUBE_STATE_DEAD) setUnlessThere(NPC_GOAL_AFTERLIFE);
}

void zNPCTubeSlave::Init(xEntAsset* asset) {
    zNPCRobot::Init(asset);
    moveFlags = (moveFlags & ~NPC_MOVE_GRAVITY) | NPC_MOVE_NO_GRAVITY;
    vulnerability &= ~(0x70000000u | NPC_VULN_LASSO);
    headBone = -1;
    tubeSpot = 1;
    // Links must be parsed after this point, since it drops the master SetMaster stored.
    master = nullptr;
    laser.Prepare();
    copyParent(this);
}

void zNPCTubeSlave::Setup() {
    zNPCCommon::Setup();
    // The beam is shared by all slaves, so one that already has its texture is not set up again.
    if (laser.TextureGet()) return;
    RwTexture* tex = NPCC_FindRWTexture("energy_beam");
    laser.TextureSet(tex ? NPCC_FindRWRaster(tex) : nullptr);
    laser.UVScrollSet(0.1f, 0.0f);
    laser.RadiusSet(0.1f, 0.0f);
    const RwRGBA c{255, 128, 255, 255};
    laser.ColorSet(&c, &c);
}

void zNPCTubeSlave::Reset() {
    zNPCRobot::Reset();
    flags |= 0x40;
    WeGotAGig();
}

void zNPCTubeSlave::WeGotAGig() {
    PartyOn();
    if (brain) brain->GoalSet(goalR('O'), 1);
}

void zNPCTubeSlave::PartyOn() {
    showIntact(this);
    hitPoints = config ? config->hitPoints : 1;
}

void zNPCTubeSlave::SetMaster(zNPCPipsy* m, int32_t place) {
    master = m;
    tubeSpot = place;
    if (!m) return;
    xVec3 p = *xEntGetPos(m);
    MatPosSet(&p);
    if (frame) frame->mat.pos = p;
    // StackHeight reads tubeSpot, stored above: 1.5 for place 1, 3.0 for place 2. The lift goes
    // into the model's matrix, while the frame gets the master's position unraised.
    if (model && model->mat) model->mat->pos.y += StackHeight();
}

// Without a master the slave's own position is returned, with no lift.
void zNPCTubeSlave::PosStacked(xVec3* out) const {
    *out = master ? *xEntGetPos(master) : *xEntGetPos(this);
    if (master) out->y += StackHeight();
}

void zNPCTubeSlave::SelfSetup() {
    vulnerability &= ~NPC_VULN_LASSO;
    xBehaveMgr* mgr = xBehaveMgr_GetSelf();
    brain = mgr ? mgr->Subscribe(&base, 0) : nullptr;
    if (!brain) return;
    brain->BrainBegin();
    for (int32_t id : {NPC_GOAL_TAUNT, NPC_GOAL_FIDGET, NPC_GOAL_LIMBO}) brain->AddGoal(id, nullptr);
    // The letters O to V give eight goals. WeGotAGig starts the slave in O, which is also its
    // safety goal.
    for (char c = 'O'; c <= 'V'; ++c) brain->AddGoal(goalR(c), nullptr);
    brain->BrainEnd();
    brain->SetSafety(goalR('O'));
}

// Takes no hit points itself; it pushes goal T, once while T is in the stack. A slave already at
// zero leaves the message unhandled.
int32_t zNPCTubeSlave::RoboHandleMail(NPCMsg* msg) {
    if (msg->msgid != NPC_MID_DAMAGE || hitPoints <= 0) return 0;
    if (brain && !brain->GIDInStack(goalR('T'))) brain->GoalPush(goalR('T'), 0);
    return 1;
}

int32_t zNPCTubeSlave::IsDying() { return master ? master->IsDying() : 0; }

uint32_t zNPCTubeSlave::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    // Relies on the goal id carrying its letter in the low byte. T and U have no case and use the
    // base's pick.
    switch (char(goalId & 0xFF)) {
    case 'O':
    case 'S': return g_hash_roboanim[ROBO_ANIM_IDLE01];
    case 'P':
    case 'Q': return g_hash_roboanim[ROBO_ANIM_MOVE01];
    case 'R': return g_hash_roboanim[ROBO_ANIM_ATTACK01];
    case 'V': return g_hash_roboanim[ROBO_ANIM_DEATH01];
    default: return zNPCRobot::AnimPick(goalId, spot, goal);
    }
}

void zNPCTubeSlave::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = 2;
    *second = 3;
}

void zNPCTubeSlave::DoLaserRendering() {
    // The lower slave alone draws the beam, and just while its attack goal Q is active.
    if (tubeSpot != 1 || !brain || brain->GIDOfActive() != goalR('Q')) return;
    if (auto* attack = dynamic_cast<zNPCGoalTubeAttack*>(brain->GetCurGoal())) attack->LaserRender();
}

void zNPCTubeSlave::RenderExtra() {
    DoLaserRendering();
    zNPCRobot::RenderExtra();
}
