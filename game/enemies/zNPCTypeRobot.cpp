/*
 * Gives robots their common body around a goal-driven brain. SelfSetup builds the brain, Reset
 * picks its first goal, and Process steps it each frame before the checks for living robots. Hits,
 * stuns and scripts come in as messages: the goals may answer first, then RoboHandleMail hands the
 * data to the matching goal and switches to it. Most states, such as dying or being carried, are
 * therefore read from the current goal and not from flags. The arena's home serves as the
 * reference for falls, corners and the way back.
 */
#include "game/enemies/zNPCTypeRobot.h"

#include <algorithm>
#include <cmath>

#include "engine/behave/xBehaveMgr.h"
#include "engine/behave/xPsyche.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/enemies/zNPCGoalRoboStun.h"
#include "game/npc/zNPCGlyph.h"
#include "game/npc/zNPCGoalScript.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSndTable.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zGoo.h"
#include "game/worldobj/zSurface.h"

namespace {

// Scratch messages: one for Stun, one cleared at every SysEvent.
NPCMsg sStunMsg;
NPCMsg sEventMsg;

constexpr uint32_t kEvNPCSetActiveOn = 472;
constexpr uint32_t kEvNPCSetActiveOff = 473;

// The goals during which a fall is not checked, 0-terminated.
const int32_t kNoFallCheck[] = {NPC_GOAL_WOUND,    NPC_GOAL_DAMAGE,    NPC_GOAL_BASHED,    NPC_GOAL_NOCLASS_H,
                                NPC_GOAL_NOCLASS_F, NPC_GOAL_ORLCARRY, NPC_GOAL_ORLTHROW,  NPC_GOAL_LASSOBASE,
                                NPC_GOAL_LASSOGRAB, NPC_GOAL_LASSOTHROW, NPC_GOAL_AFTERLIFE, NPC_GOAL_RESPAWN, 0};

// Null unless the player has both an entity and a model; the callers either do nothing then or
// fall back on the arena's home.
const xVec3* playerPos() {
    xEnt* p = zEntPlayer_Entity();
    return p && p->model ? xEntGetPos(p) : nullptr;
}

xGoal* addGoal(xPsyche* psyche, int32_t id, xGoalProcessCallback rule, void* data) {
    xGoal* g = psyche->AddGoal(id, nullptr);
    // A null rule is fine: the goal is still added, with the robot as its callback data.
    if (g) g->SetCallbacks(rule, nullptr, nullptr, data);
    return g;
}

bool typeIn(int32_t type, char from, char to) {
    // The last character of a type name sits in the low byte, so masking it off leaves the family,
    // and the range is tested on that character alone, both ends included.
    const int32_t lo = xFactoryTypeId("NTR0") & ~0xFF;
    return (type & ~0xFF) == lo && (type & 0xFF) >= from && (type & 0xFF) <= to;
}

}  // namespace

void zNPCRobot::Init(xEntAsset* asset) {
    zNPCCommon::Init(asset);
    moveFlags = NPC_MOVE_GRAVITY | 0x8;
    vulnerability = 0xFFFFFFFFu;
    headBone = -1;
    basicFlags |= 0x8;
}

void zNPCRobot::ParseINI() {
    zNPCCommon::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_Robot);
    // Slot 1 is for the common table; the kinds put their own in slot 0.
    config->soundTables[1] = g_sndTrax_Robot;
}

// Builds the brain all robots have in common, mostly with null rules. A kind runs this first and
// then adds its own rules and goals, as ROBO_KindBrain does. Without a manager the brain stays
// null, which is why the other methods test it before use.
void zNPCRobot::SelfSetup() {
    xBehaveMgr* mgr = xBehaveMgr_GetSelf();
    brain = mgr ? mgr->Subscribe(&base, 0) : nullptr;
    if (!brain) return;
    xPsyche* psy = brain;
    psy->BrainBegin();
    addGoal(psy, NPC_GOAL_ALERT, DUMY_grul_returnToIdle, this);
    AddBaseline(psy, nullptr, nullptr, nullptr, nullptr, nullptr);
    AddStunThrow(psy, nullptr, nullptr, nullptr, nullptr);
    AddLassoing(psy, nullptr, nullptr, nullptr);
    AddDamage(psy, nullptr, nullptr, nullptr);
    AddSpawning(psy, nullptr, nullptr);
    AddScripting(psy, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    AddMiscTypical(psy, nullptr, nullptr, nullptr);
    psy->BrainEnd();
    psy->SetSafety(NPC_GOAL_IDLE);
}

void zNPCRobot::AddStunThrow(xPsyche* psy, xGoalProcessCallback stun, xGoalProcessCallback stunned,
                             xGoalProcessCallback carried, xGoalProcessCallback thrown) {
    addGoal(psy, NPC_GOAL_EVILORL, stun, this);
    addGoal(psy, NPC_GOAL_STUNNED, stunned, this);
    // Only robots with fewer than two hit points in their config can be carried and thrown; with
    // no config the two goals are left out as well.
    if (config && config->hitPoints < 2) {
        addGoal(psy, NPC_GOAL_ORLCARRY, carried, this);
        addGoal(psy, NPC_GOAL_ORLTHROW, thrown, this);
    }
}

void zNPCRobot::AddLassoing(xPsyche* psy, xGoalProcessCallback lasso, xGoalProcessCallback grab,
                            xGoalProcessCallback toss) {
    // The bit is read once, while the brain is built, so a kind that is to be lassoed must have it
    // set before SelfSetup.
    if (!(vulnerability & NPC_VULN_LASSO)) return;
    addGoal(psy, NPC_GOAL_LASSOBASE, lasso, this);
    addGoal(psy, NPC_GOAL_LASSOGRAB, grab, this);
    addGoal(psy, NPC_GOAL_LASSOTHROW, toss, this);
}

void zNPCRobot::AddDamage(xPsyche* psy, xGoalProcessCallback damage, xGoalProcessCallback knock,
                          xGoalProcessCallback bashed) {
    addGoal(psy, NPC_GOAL_DAMAGE, damage, this);
    addGoal(psy, NPC_GOAL_KNOCK, knock, this);
    addGoal(psy, NPC_GOAL_BASHED, bashed, this);
}

void zNPCRobot::AddSpawning(xPsyche* psy, xGoalProcessCallback afterlife, xGoalProcessCallback respawn) {
    addGoal(psy, NPC_GOAL_AFTERLIFE, afterlife, this);
    addGoal(psy, NPC_GOAL_RESPAWN, respawn, this);
}

void zNPCRobot::AddMiscTypical(xPsyche* psy, xGoalProcessCallback notice, xGoalProcessCallback taunt,
                               xGoalProcessCallback nomanland) {
    addGoal(psy, NPC_GOAL_NOTICE, notice, this);
    addGoal(psy, NPC_GOAL_TAUNT, taunt, this);
    addGoal(psy, NPC_GOAL_NOMANLAND, nomanland, this);
}

void zNPCRobot::Reset() {
    if (config) {
        // A negative value means not set. The default is written into config itself, so a later
        // Reset finds 1 and leaves it. A floating robot keeps the negative distance.
        if (config->shadowCastDist < 0.0f && !(moveFlags & NPC_MOVE_NO_GRAVITY)) config->shadowCastDist = 1.0f;
        if (config->shadowCacheRadius < 0.0f) config->shadowCacheRadius = GenShadCacheRad();
    }
    zNPCCommon::Reset();
    hitPoints = config ? config->hitPoints : 1;
    if (PRIV_GetLassoData()) vulnerability |= NPC_VULN_LASSO;
    if (brain && npcTypeId != kNPCTypeTubeSlave) {
        // A robot that belongs to a spawner or is disabled starts in the afterlife instead of
        // idle. DieQuietly is called on the goal before the switch, so the goal already knows when
        // it starts.
        if (spawnerOwner || !xEntIsEnabled(this)) {
            if (auto* dead = dynamic_cast<zNPCGoalDead*>(brain->FindGoal(NPC_GOAL_AFTERLIFE))) dead->DieQuietly();
            brain->GoalSet(NPC_GOAL_AFTERLIFE, 1);
        } else {
            brain->GoalSet(NPC_GOAL_IDLE, 1);
        }
    }
    // An answer of 2 cycles with 1, any other nonzero answer cycles with 0, and zero leaves the
    // arena alone.
    const int32_t need = arena.NeedToCycle(this);
    if (need == 2) arena.Cycle(this, 1);
    else if (need) arena.Cycle(this, 0);
}

void zNPCRobot::Process(xScene* scene, float dt) {
    // The brain goes first, so that the alive test and the checks after it see the goal chosen
    // this frame.
    if (brain) brain->Timestep(dt, nullptr);
    if (IsAlive()) DoAliveStuff(dt);
    zNPCCommon::Process(scene, dt);
}

void zNPCRobot::NewTime(xScene* scene, float dt) {
    if (headBone >= 0 && IsDying() == 0) TurnThemHeads();
    zNPCCommon::NewTime(scene, dt);
}

int32_t zNPCRobot::CurGoalId() const {
    xGoal* g = brain ? brain->GetCurGoal() : nullptr;
    return g ? g->GetID() : 0;
}

// Returns 1 in limbo or the afterlife, 2 while being damaged or destroyed, and 0 otherwise, also
// without a brain or a goal.
int32_t zNPCRobot::IsDying() {
    if (!brain) return 0;
    const int32_t id = CurGoalId();
    if (!id) return 0;
    if (id == NPC_GOAL_LIMBO || id == NPC_GOAL_AFTERLIFE) return 1;
    // This is a range test on the ids, so a new goal numbered between these two would count as
    // dying too.
    if (id >= NPC_GOAL_DAMAGE && id <= NPC_GOAL_NOCLASS_H) return 2;
    return 0;
}

int32_t zNPCRobot::IsWounded() {
    if (IsDead()) return 0;
    // Gives the hit points lost: 3 in the config and 1 left make 2. A dead robot reports 0, the
    // same as an unhurt one.
    return (config ? config->hitPoints : 1) - hitPoints;
}

void zNPCRobot::InflictPain(int32_t amount, int32_t giveReward) {
    // A negative amount takes all hit points at once.
    if (amount < 0) hitPoints = 0;
    else hitPoints -= amount;
    // The clamp comes before the reward test, so overkill pays as well: 1 minus 3 is raised to 0
    // and the reward is given.
    if (hitPoints < 0) hitPoints = 0;
    if (hitPoints == 0 && giveReward) GiveReward();
}

float zNPCRobot::GenShadCacheRad() {
    float factor = 2.0f;
    // The first match wins. A bound radius of 2 gives 3, 5 or 4.8 in the three cases and 4 for the
    // rest.
    if (npcTypeId == kNPCTypeArfDog || npcTypeId == kNPCTypeChuck || typeIn(npcTypeId, '<', '@')) factor = 1.5f;
    else if (npcTypeId == kNPCTypeSlick) factor = 2.5f;
    else if (typeIn(npcTypeId, '0', ':')) factor = 2.4f;
    return BoundAsRadius(0) * factor;
}

// Reduced collision drops the bits 0x06: 0x3E becomes 0x38. ColPenFlags follows the same rule.
uint8_t zNPCRobot::ColChkFlags() const { return settings.reduceCollide ? 0x38 : 0x3E; }
uint8_t zNPCRobot::ColPenFlags() const { return settings.reduceCollide ? 0x38 : 0x3E; }

uint8_t zNPCRobot::PhysicsFlags() const {
    // Gravity wins if both movement bits are set.
    if (moveFlags & NPC_MOVE_GRAVITY) return 0x7;
    if (moveFlags & NPC_MOVE_NO_GRAVITY) return 0x3;
    return 0;
}

void zNPCRobot::VroonOwner(zNPCCommon* owner) {
    zNPCCommon::VroonOwner(owner);
    if (!brain) return;
    if (auto* dead = dynamic_cast<zNPCGoalDead*>(brain->FindGoal(NPC_GOAL_AFTERLIFE))) dead->DieQuietly();
    brain->GoalSet(NPC_GOAL_AFTERLIFE, 1);
}

void zNPCRobot::Stun(float seconds) {
    if (!(vulnerability & NPC_VULN_STUN) || IsDying() != 0) return;
    // While a stun is already waiting to start, another is dropped and the first one keeps its
    // time.
    if (brain && brain->GIDOfPending() == NPC_GOAL_EVILORL) return;
    sStunMsg = NPCMsg{};
    sStunMsg.msgid = NPC_MID_STUN;
    sStunMsg.from = base.id;
    sStunMsg.sendto = base.id;
    sStunMsg.infotype = NPC_MDAT_STUN;
    sStunMsg.stundata.seconds = seconds;
    // Nothing changes state here. The robot mails itself, so its goals can take the message first;
    // otherwise RoboHandleMail passes the seconds to the stun goal and starts it.
    zNPCMsg_SendMsg(&sStunMsg, this);
}

// State 0 sends the robot to damage, 1 picks it up, 2 throws it, and 3 only asks whether it could
// be picked up. A pick-up needs a stunned robot and a throw a carried one. The result is 1 just
// for a successful pick-up or a yes to the question; a throw returns 0 even when it happens.
int32_t zNPCRobot::SetCarryState(int32_t state) {
    if (IsDead() || !brain || !brain->GetCurGoal()) return 0;
    const int32_t cur = CurGoalId();
    switch (state) {
    case 0: brain->GoalSet(NPC_GOAL_DAMAGE, 0); return 0;
    case 1:
        if (cur != NPC_GOAL_STUNNED) return 0;
        brain->GoalSwap(NPC_GOAL_ORLCARRY, 0);
        return 1;
    case 2:
        if (cur == NPC_GOAL_ORLCARRY) brain->GoalSwap(NPC_GOAL_ORLTHROW, 0);
        return 0;
    case 3: return (vulnerability & NPC_VULN_CARRY) && cur == NPC_GOAL_STUNNED ? 1 : 0;
    default: return 0;
    }
}

void zNPCRobot::LassoNotify(int32_t event) {
    if (IsDead()) return;
    zNPCCommon::LassoNotify(event);
    // The lasso goal is set after the common code has handled the event.
    if (event == 2 && brain) brain->GoalSet(NPC_GOAL_LASSOBASE, 0);
}

void zNPCRobot::LassoModelIndex(int32_t* first, int32_t* second) {
    *first = -1;
    *second = -1;
}

void zNPCRobot::LassoSetup() {
    int32_t first = -1, second = -1;
    LassoModelIndex(&first, &second);
    // Guides need both indices. The base answers -1 for each, so a kind that does not override
    // LassoModelIndex goes without them.
    if (first >= 0 && second >= 0) LassoUseGuides(first, second);
    zNPCCommon::LassoSetup();
}

// Goals not listed here get the idle clip, so a kind that wants no clip must return 0 itself
// before it calls this.
uint32_t zNPCRobot::AnimPick(int32_t goalId, int32_t spot, xGoal*) {
    int32_t idx = ROBO_ANIM_IDLE01;
    switch (goalId) {
    case NPC_GOAL_WANDER:
    case NPC_GOAL_PATROL:
        idx = spot == NPC_GSPOT_PATROLPAUSE ? ROBO_ANIM_IDLE01 : ROBO_ANIM_MOVE01;
        break;
    case NPC_GOAL_FIDGET: idx = ROBO_ANIM_FIDGET01; break;
    case NPC_GOAL_NOTICE: idx = ROBO_ANIM_NOTICE01; break;
    case NPC_GOAL_TAUNT: idx = ROBO_ANIM_TAUNT01; break;
    case NPC_GOAL_ALERT: idx = ROBO_ANIM_IDLE01; break;
    case NPC_GOAL_ATTACKCQC: idx = ROBO_ANIM_ATTACK01; break;
    case NPC_GOAL_EVILORL: idx = ROBO_ANIM_STUNBEGIN01; break;
    case NPC_GOAL_STUNNED: idx = ROBO_ANIM_STUNLOOP01; break;
    case NPC_GOAL_LASSOBASE:
    case NPC_GOAL_LASSOGRAB: idx = ROBO_ANIM_LASSOGRAB01; break;
    case NPC_GOAL_LASSOTHROW: idx = ROBO_ANIM_LASSOYANK01; break;
    case NPC_GOAL_KNOCK: idx = ROBO_ANIM_HURTKNOCK01; break;
    case NPC_GOAL_BASHED: idx = ROBO_ANIM_HURTBASH01; break;
    case NPC_GOAL_AFTERLIFE: idx = ROBO_ANIM_DEATH01; break;
    case NPC_GOAL_RESPAWN: idx = ROBO_ANIM_RESPAWN01; break;
    default: break;
    }
    return g_hash_roboanim[idx];
}

int32_t zNPCRobot::SysEvent(xBase* from, xBase* to, uint32_t event, const float* params, xBase* widget,
                            int32_t* handled) {
    sEventMsg = NPCMsg{};
    if (brain) {
        xGoal* cur = brain->GetCurGoal();
        // Only one goal is offered the event: the previous recovery goal gets its turn just when
        // the current one does not take events.
        if (cur && (cur->GetFlags() & XGOAL_TAKES_EVENTS)) {
            const int32_t r = cur->SysEvent(from, to, event, params, widget, handled);
            if (handled) return r;
        } else if (xGoal* rec = brain->GetPrevRecovery(0);
                   rec && rec != cur && (rec->GetFlags() & XGOAL_TAKES_EVENTS)) {
            const int32_t r = rec->SysEvent(from, to, event, params, widget, handled);
            if (handled) return r;
        }
    }
    return zNPCCommon::SysEvent(from, to, event, params, widget, handled);
}

// The message goes to the current goal, the recovery goals from the latest back, RoboHandleMail
// and at last the common code. The first nonzero answer ends the round, so a goal can keep a hit
// or stun from taking its usual effect.
int32_t zNPCRobot::NPCMessage(NPCMsg* msg) {
    if (brain) {
        xGoal* cur = brain->GetCurGoal();
        if (zNPCGoalCommon* g = zNPCGoalCommon_Cast(cur))
            if (int32_t r = g->NPCMessage(msg)) return r;
        for (xGoal* rec = brain->GetPrevRecovery(0); rec; rec = brain->GetPrevRecovery(rec->GetID())) {
            // The current goal may be in the recovery chain too, and it has already had its
            // chance.
            if (rec == cur) continue;
            if (zNPCGoalCommon* g = zNPCGoalCommon_Cast(rec))
                if (int32_t r = g->NPCMessage(msg)) return r;
        }
    }
    if (int32_t r = RoboHandleMail(msg)) return r;
    return zNPCCommon::NPCMessage(msg);
}

int32_t zNPCRobot::RoboHandleMail(NPCMsg* msg) {
    switch (msg->msgid) {
    case NPC_MID_SYSEVENT:
        // For a spawned robot the 1 uses the event up here; for others the 0 lets it go on to the
        // common code.
        if (msg->sysevent.event == kEvNPCSetActiveOn || msg->sysevent.event == kEvNPCSetActiveOff)
            return spawnerOwner ? 1 : 0;
        return 0;
    case NPC_MID_RESPAWN: msg->respawn.result = 0; return 1;
    case NPC_MID_DAMAGE:
    case NPC_MID_EXPLOSION:
        if (brain && brain->GIDOfPending() != NPC_GOAL_DAMAGE) {
            if (auto* dmg = dynamic_cast<zNPCGoalDamage*>(brain->FindGoal(NPC_GOAL_DAMAGE))) {
                // The hit has to be stored before the goal is set, so that the goal starts with
                // its data. A second hit while damage is still pending is dropped, yet counts as
                // handled.
                dmg->InputInfo(&msg->dmgdata);
                brain->GoalSet(NPC_GOAL_DAMAGE, 0);
            }
        }
        return 1;
    case NPC_MID_BASH: BunnyHopSet(nullptr); return 1;
    case NPC_MID_STUN:
        // Damage outranks a stun, whether it is pending or anywhere on the stack. Stun makes
        // checks of its own, but a message from another sender arrives here without them.
        if ((vulnerability & NPC_VULN_STUN) && brain && brain->GIDOfPending() != NPC_GOAL_DAMAGE &&
            !brain->GIDInStack(NPC_GOAL_DAMAGE) && !IsDead()) {
            if (auto* stun = dynamic_cast<zNPCGoalEvilOrl*>(brain->FindGoal(NPC_GOAL_EVILORL))) {
                stun->InputStun(&msg->stundata);
                brain->GoalSet(NPC_GOAL_EVILORL, 0);
            }
        }
        return 1;
    case NPC_MID_SCRIPTBEGIN:
        if (brain) brain->GoalSet(NPC_GOAL_SCRIPT, 0);
        return 1;
    case NPC_MID_SCRIPTEND:
    case NPC_MID_SCRIPTHALT: return 1;
    default: return 0;
    }
}

void zNPCRobot::DoAliveStuff(float dt) {
    if (driver && driver->driver) {
        xVec3 point = *xEntGetCenter(driver->driver);
        // The home follows the platform being ridden but takes the robot's own height.
        // CheckFalling measures the drop from the home, so riding downwards does not add up to a
        // fall.
        if (model && model->mat) point.y = model->mat->pos.y;
        arena.AdjustHome(this, &point, -1.0f);
    }
    if (moveFlags & NPC_MOVE_GRAVITY) CheckFalling(dt);
    // The countdown is held at -1 or below: 5 becomes -1, while -3 stays.
    collideCountdown = std::min(collideCountdown, -1);
    DoFX_Motorboat(dt);
    // The player is told again only when both timers have all but run out, and only by an alerted
    // robot with the player inside its arena.
    if (globals.villainDefeatedTimer < 0.1f && globals.villainNearTimer < 0.1f && brain &&
        brain->GIDInStack(NPC_GOAL_ALERT) && arena.IsReady() && arena.IncludesPlayer(0.0f, nullptr))
        TellPlayerVillainIsNear(0.5f);
}

void zNPCRobot::CheckFalling(float) {
    if (!(moveFlags & NPC_MOVE_GRAVITY)) return;
    // Only a robot that was moving down at 2 or faster goes on to the height test.
    if (!frame || frame->oldvel.y > -2.0f || !arena.IsReady()) return;
    if (npcTypeId == kNPCTypeTubeSlave || npcTypeId == kNPCTypeArfDog) return;
    const int32_t cur = CurGoalId();
    for (const int32_t* g = kNoFallCheck; *g; ++g)
        if (*g == cur) return;
    // With the home at height 12, a robot at 2 has dropped 10 and is destroyed; at 2.5 it lives
    // on.
    if (arena.home.y - xEntGetPos(this)->y >= 10.0f) Damage(DMGTYP_INSTAKILL, nullptr, nullptr);
}

void zNPCRobot::CollideReview() {
    if (brain) {
        // A goal that reviews contacts comes first, and a nonzero answer skips both surface damage
        // and the common review.
        if (zNPCGoalCommon* g = zNPCGoalCommon_Cast(brain->GetCurGoal()))
            if (g->WantsCollReview() && g->CollReview(nullptr)) return;
    }
    int32_t harmful = 0;
    if (collis) {
        // A contact counts when it is a real hit on either a surface in state 0 with a damage type
        // or an entity that is goo.
        auto counts = [](const xCollis& c) {
            if (!(c.flags & k_HIT_IT)) return false;
            if (xSurface* s = zSurfaceGetSurface(&c))
                if (s->state == 0 && zSurfaceGetDamageType(s)) return true;
            if (c.object && (c.object->flags & XBASE_ENTITY) && zGooIs(reinterpret_cast<xEnt*>(c.object)))
                return true;
            return false;
        };
        harmful += counts(collis->colls[0]);
        // Each range excludes its end index, so equal start and end mean no contacts of that sort.
        for (int32_t i = collis->envStart; i < collis->envEnd; ++i) harmful += counts(collis->colls[i]);
        for (int32_t i = collis->statStart; i < collis->statEnd; ++i) harmful += counts(collis->colls[i]);
        for (int32_t i = collis->dynStart; i < collis->dynEnd; ++i) harmful += counts(collis->colls[i]);
    }
    // However many contacts were harmful, damage is dealt once, and it replaces the common review.
    if (harmful) Damage(DMGTYP_SURFACE, nullptr, nullptr);
    else zNPCCommon::CollideReview();
}

void zNPCRobot::BunnyHopSet(const xVec3* velocity) {
    jumpVelocity = velocity ? *velocity : xVec3{0.0f, 0.0f, 0.0f};
    if (frame) {
        // Downward speed is cancelled and upward speed kept: -5 becomes 0, 3 stays 3. The old
        // velocity needs it too, because CheckFalling reads that one.
        frame->vel.y = std::max(frame->vel.y, 0.0f);
        frame->oldvel.y = std::max(frame->oldvel.y, 0.0f);
    }
}

void zNPCRobot::TurnThemHeads() {
    if (headBone < 0 || !model || !config) return;
    // A bone beyond the model's skeleton is not turned.
    xMat4x3* bone = BoneMat(headBone);
    if (!bone) return;
    const xVec3* p = playerPos();
    if (!p) return;
    xVec3 d = *p - *xEntGetPos(this);
    const float len = d.length();
    // The lower limit also guards the division below when the player stands exactly on the robot.
    if (len > config->detectRadius || len < 0.00001f) return;
    d = d * (1.0f / len);
    // A negative dot product means the player is behind the robot, and the head is left as it is.
    if (d.dot(*NPCC_faceDir(this)) < 0.0f) return;
    xMat3x3 look{};
    const xVec3 away = d * -1.0f;
    xMat3x3LookVec(&look, &away);
    xMat3x3 worldT{};
    // The transpose of a pure rotation is its inverse, so the product below turns the world-space
    // look into one relative to the model. This holds only while the model matrix carries no
    // scale.
    xMat3x3Transpose(&worldT, reinterpret_cast<const xMat3x3*>(model->mat));
    xMat3x3 out{};
    xMat3x3Mul(&out, &look, &worldT);
    // Only the three axes are replaced; the bone keeps its position and so stays on its joint.
    bone->right = out.right;
    bone->up = out.up;
    bone->at = out.at;
}

void zNPCRobot::SyncStunGlyph(float, float timeLeft, float height) {
    if (!stunGlyph) return;
    xVec3 at = *xEntGetPos(this);
    // A height of zero or more is used as given, and a negative one asks for a height taken from
    // the bound.
    if (height >= 0.0f) {
        at.y += height;
    } else if (config) {
        at.y += config->boundIsBox ? config->boundOffset.y + config->boundExtent.y
                                   : config->boundOffset.y + 2.0f * config->boundExtent.x;
    }
    stunGlyph->PosSet(&at);
    stunGlyph->RotAddDelta(nullptr);
    int32_t n = 0;
    // An odd count hides the glyph. Below 2 seconds it flips every 0.2 seconds and below 0.75
    // every 0.1: 1.3 left gives 6, shown; 1.1 gives 5, hidden; 0.35 gives 3, hidden. With more
    // time left the count stays 0 and the glyph stays on.
    if (timeLeft < 0.75f) n = int32_t(10.0f * timeLeft);
    else if (timeLeft < 2.0f) n = int32_t(5.0f * timeLeft);
    stunGlyph->Enable(n & 1 ? 0 : 1);
}

float zNPCRobot::FacePos(const xVec3* point, float dt, float turnRate) {
    xVec3 d = *point - *xEntGetPos(this);
    // Turning is about the upright axis only, so both the direction and the returned distance
    // ignore height.
    d.y = 0.0f;
    const float len = d.length();
    // Closer than this the direction is too unsteady to follow; the distance is returned all the
    // same.
    if (len > 0.15f) {
        const xVec3 unit = d * (1.0f / len);
        TurnToFace(dt, &unit, turnRate);
    }
    return len;
}

float zNPCRobot::FacePlayer(float dt, float turnRate) {
    const xVec3* p = playerPos();
    // Without a player the result is 0, which a caller cannot tell from standing on the player's
    // spot.
    return p ? FacePos(p, dt, turnRate) : 0.0f;
}

float zNPCRobot::FaceAntiPlayer(float dt, float turnRate) {
    const xVec3* p = playerPos();
    if (!p) return 0.0f;
    xVec3 d = *p - *xEntGetPos(this);
    // A robot without the gravity bit keeps the height difference, in the direction as well as in
    // the returned distance.
    if (moveFlags & NPC_MOVE_GRAVITY) d.y = 0.0f;
    const float len = d.length();
    if (len > 0.15f) {
        // The negative factor scales to unit length and reverses the direction in one step.
        const xVec3 away = d * (-1.0f / len);
        TurnToFace(dt, &away, turnRate);
    }
    return len;
}

// Picks one of two points on either side of the home, at right angles to the line from the robot
// to the home, and prefers the one farther from the player.
void zNPCRobot::CornerOfArena(xVec3* out, float distance) {
    xVec3 v = arena.home - *xEntGetPos(this);
    v.y = 0.0f;
    const float len = v.length();
    // So near the home that line has no steady direction, so the robot's right-hand side stands in
    // for it.
    if (len < 1.0f) v = *NPCC_rightDir(this);
    else v = v * (1.0f / len);
    // For v = (1, 0, 0) this gives (0, 0, -1), and b is its opposite.
    xVec3 a{v.z, 0.0f, -v.x};  // the up axis crossed with v
    xVec3 b = a * -1.0f;
    // A distance below 2 asks for one taken from the arena: a radius of 10 gives 7.5, while a
    // radius of 2 gives 1.5, raised to 2.
    if (distance < 2.0f) distance = std::max(2.0f, 0.75f * arena.Radius(1.0f));
    a = arena.home + a * distance;
    b = arena.home + b * distance;
    const xVec3* p = playerPos();
    // With no player the home takes that place, which leaves both points about equally far.
    const xVec3 pp = p ? *p : arena.home;
    const float da = NPCC_DstSq(&a, &pp, nullptr), db = NPCC_DstSq(&b, &pp, nullptr);
    // The distances are squared, so 4 means 2 units. When neither point wins, as with a player on
    // the line through the home, one random bit decides.
    if (da > db && da > 4.0f) *out = a;
    else if (db > da && db > 4.0f) *out = b;
    else *out = (xrand() & 0x800000) ? a : b;
}

float zNPCRobot::MoveTowardsArena(float dt, float moveSpeed) {
    xVec3 d = arena.home - *xEntGetPos(this);
    // The distance is measured before the move and includes height. Within 0.5 the throttle is
    // left alone, so a caller can take a result below that as arrival.
    const float len = d.length();
    if (len >= 0.5f) {
        ThrottleAdjust(dt, moveSpeed, -1.0f);
        const xVec3 unit = d * (1.0f / len);
        ThrottleApply(dt, &unit, 0);
    }
    return len;
}
