/*
 * Runs the ambient creatures: jellyfish that pulse, anger and zap, a king who stands and faces the
 * player, and fish that only idle. Start-up hashes the clip names, the creators build creatures
 * and goals, and each creature's set-up fills a brain that is stepped before the common NPC step.
 * For a jelly, the baseline goals count anger up to an attack, while damage mail pushes a bump
 * goal that takes the hit point and, on the last one, leads to the dead goal. Goals and creature
 * share the hit points, the anger count and the handed-data bit in the goal's flags.
 */
#include "game/enemies/zNPCTypeAmbient.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/xAnim.h"
#include "engine/behave/xBehaveMgr.h"
#include "engine/behave/xPsyche.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEntFrame.h"
#include "engine/fx/xFX.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/util/xString.h"
#include "engine/util/xUtil.h"
#include "game/fx/zFX.h"
#include "game/fx/zLightning.h"
#include "game/grid/zGrid.h"
#include "game/npc/zNPCEffectPresets.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zMovePoint.h"
#include "platform/model/iModel.h"

// Indexed by en_ambianim, so the order must follow that enum. Entry 0 is a placeholder, which
// leaves 0 free to end the clip lists given to the transition builder.
const char* const g_strz_ambianim[AMBI_ANIM_NOMORE] = {"Unknown",  "Idle01",  "Idle02",   "Idle03",
                                                       "Fidget01", "Fidget02", "Fidget03", "Move01",
                                                       "Bumped01", "Dance01", "Pray01",   "Attack01"};
// Holds zeros until ZNPC_Ambient_Startup fills it, so AnimPick gives usable ids only after that.
uint32_t g_hash_ambianim[AMBI_ANIM_NOMORE] = {};

namespace {

constexpr float kPi = 3.14159265358979f;
// Set in userFlag when data is handed over and cleared by the goal's Enter, so that one hand-over
// serves one entry.
constexpr uint16_t kHanded = 0x10;  // the goal holds data handed to it
constexpr uint32_t kSceneVH04 = xFactoryTypeId("VH04");

uint32_t anim(en_ambianim a) { return g_hash_ambianim[a]; }

// The cast is unchecked: these goals may be added only to the brain of a jelly.
zNPCJelly* jellyOf(const zNPCGoalCommon* goal) { return static_cast<zNPCJelly*>(goal->NPC()); }

bool inScene(uint32_t id) { return globals.sceneCur && globals.sceneCur->id == id; }

// A bolt between two points in a jelly's look, when the look's preset
// filled the description (a bolt of the shared curve kind).
zLightning* jellyBolt(int32_t style, xVec3* from, xVec3* to, float life) {
    // Zeroed first, so a style whose preset fills in nothing fails the type test below and gives
    // no bolt. Callers must therefore accept null.
    _tagLightningAdd add{};
    NPCC_MakeLightningInfo(en_npclyt(style), &add);
    if (add.type != 3) return nullptr;
    // The addresses are stored, not the points, so the caller's vectors must outlive the bolt.
    // That is why the callers in this file keep them static.
    add.start = from;
    add.end = to;
    // A life of zero or less keeps the duration from the preset.
    if (life > 0.0f) add.time = life;
    return zLightningAdd(&add);
}

// The bound's centre rather than the entity position. Without a player it is the origin, and a
// bound that isn't a box is read as a sphere.
xVec3 playerCentre() {
    xEnt* p = zEntPlayer_Entity();
    if (!p) return {};
    return p->bound.type == k_XBOUNDTYPE_BOX ? p->bound.box.center : p->bound.sph.center;
}

}  // namespace

// The base of the ambient creatures.

void zNPCAmbient::Init(xEntAsset* asset) {
    zNPCCommon::Init(asset);
    if (config && config->shadowCastDist < 0.0f) config->shadowCastDist = 1.0f;
}

void zNPCAmbient::Reset() {
    zNPCCommon::Reset();
    if (brain) brain->GoalSet(NPC_GOAL_IDLE, 1);
}

void zNPCAmbient::Process(xScene* scene, float dt) {
    // The brain goes first, so that the speed, velocity or frame offset its goals set is in place
    // when the common step runs.
    if (brain) brain->Timestep(dt, nullptr);
    zNPCCommon::Process(scene, dt);
}

// Offers the message to the current goal, then to the goals waiting under it, then to the
// creature, then to the common handler. The first to return nonzero ends the search, so a handler
// that returns 1 hides the message from all later ones.
int32_t zNPCAmbient::NPCMessage(NPCMsg* msg) {
    xGoal* cur = brain ? brain->GetCurGoal() : nullptr;
    if (zNPCGoalCommon* g = zNPCGoalCommon_Cast(cur))
        if (g->NPCMessage(msg)) return 1;
    if (brain) {
        for (xGoal* g = brain->GetPrevRecovery(0); g; g = brain->GetPrevRecovery(g->GetID())) {
            // The current goal has had its turn and must not handle the same message twice.
            if (g == cur) continue;
            if (zNPCGoalCommon* c = zNPCGoalCommon_Cast(g))
                if (c->NPCMessage(msg)) return 1;
        }
    }
    if (AmbiHandleMail(msg)) return 1;
    return zNPCCommon::NPCMessage(msg);
}

void zNPCAmbient::SelfSetup() {
    xBehaveMgr* mgr = xBehaveMgr_GetSelf();
    // The brain stays null without a manager, which is why the other methods test it before use.
    brain = mgr ? mgr->Subscribe(&base, 0) : nullptr;
    if (!brain) return;
    brain->BrainBegin();
    brain->AddGoal(NPC_GOAL_IDLE, nullptr);
    brain->SetSafety(NPC_GOAL_IDLE);
    brain->BrainEnd();
}

// The goal is ignored because the plain ambient table holds a single state, Idle01.
uint32_t zNPCAmbient::AnimPick(int32_t, int32_t, xGoal*) { return anim(AMBI_ANIM_IDLE01); }

// Jellyfish.

void zNPCJelly::Init(xEntAsset* asset) {
    zNPCAmbient::Init(asset);
    moveFlags |= NPC_MOVE_NO_GRAVITY;
    vulnerability = 0x9EFFFFEFu;
}

// The order matters: the base reset sets the idle goal, and only then can an owned jelly be put in
// the dead goal instead. With zero hit points it also takes no damage until JellySpawn brings it
// to life.
void zNPCJelly::Reset() {
    zNPCAmbient::Reset();
    cnt_angry = 0;
    hitPoints = config ? config->hitPoints : 0;
    // An owned jelly waits dead until its owner spawns it.
    if (owner) {
        hitPoints = 0;
        if (brain) brain->GoalSet(NPC_GOAL_DEAD, 0);
    }
}

void zNPCJelly::ParseINI() {
    zNPCCommon::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_Jelly);
    config->soundTables[0] = g_sndTrax_Jelly;
    // The scene test makes every jelly quick in that scene, whatever its type.
    if (npcTypeId == kNPCTypeJellyBlue || inScene(kSceneVH04)) {
        config->moveSpeed = 3.5f;
        config->turnSpeed = 3.49066f;
    } else {
        config->moveSpeed = 0.75f;
        config->turnSpeed = 0.436332f;
    }
}

// Replaces the base set-up instead of adding to it. The same callback is given for all the
// baseline goals, so anger goes on being counted as the jelly changes from one to another. The
// dead goal must be in the list because Reset, JellyKill and the last bump all set it.
void zNPCJelly::SelfSetup() {
    xBehaveMgr* mgr = xBehaveMgr_GetSelf();
    brain = mgr ? mgr->Subscribe(&base, 0) : nullptr;
    if (!brain) return;
    brain->BrainBegin();
    AddBaseline(brain, JELY_grul_getAngry, JELY_grul_getAngry, JELY_grul_getAngry, JELY_grul_getAngry,
                JELY_grul_getAngry);
    brain->AddGoal(NPC_GOAL_JELLYBUMPED, nullptr);
    brain->AddGoal(NPC_GOAL_JELLYATTACK, nullptr);
    brain->AddGoal(NPC_GOAL_JELLYBIRTH, nullptr);
    brain->AddGoal(NPC_GOAL_DEAD, nullptr);
    brain->SetSafety(NPC_GOAL_IDLE);
    brain->BrainEnd();
}

// Birth and dead borrow the idle clip, as the jelly's table has none for them. A clip named here
// needs a state in ZNPC_AnimTable_Jelly.
uint32_t zNPCJelly::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    switch (goalId) {
    case NPC_GOAL_JELLYATTACK: return anim(AMBI_ANIM_ATTACK01);
    case NPC_GOAL_JELLYBUMPED: return anim(AMBI_ANIM_BUMPED01);
    case NPC_GOAL_JELLYBIRTH:
    case NPC_GOAL_IDLE:
    case NPC_GOAL_DEAD: return anim(AMBI_ANIM_IDLE01);
    case NPC_GOAL_WANDER:
    case NPC_GOAL_PATROL: return anim(AMBI_ANIM_MOVE01);
    case NPC_GOAL_FIDGET: return anim(AMBI_ANIM_FIDGET01);
    default: return zNPCAmbient::AnimPick(goalId, spot, goal);
    }
}

// Takes damage mail only and returns 0 for the rest, so that the common handler sees it. A jelly
// with no hit points still returns 1 and thus swallows the hit. The point itself is taken in the
// bump goal's Enter, not here.
int32_t zNPCJelly::AmbiHandleMail(NPCMsg* msg) {
    if (msg->msgid != NPC_MID_DAMAGE) return 0;
    if (!brain || hitPoints < 1) return 1;
    // Leaves one point for the bump to take, so this kind kills at once: 3 becomes 1 here and 0 in
    // the bump's Enter.
    if (msg->infotype == NPC_MDAT_DAMAGE && msg->dmgdata.kind == DMGTYP_CRUISEBUBBLE) hitPoints = 1;
    // A jelly already in a bump doesn't start a second one.
    if (!brain->GIDInStack(NPC_GOAL_JELLYBUMPED)) {
        if (brain->GIDInStack(NPC_GOAL_FIDGET)) {
            brain->GoalSwap(NPC_GOAL_JELLYBUMPED, 0);
        } else {
            // The attack is dropped first, so the bump is pushed on top of idle and not on top of
            // a half-finished attack.
            if (brain->GIDInStack(NPC_GOAL_JELLYATTACK)) brain->GoalSet(NPC_GOAL_IDLE, 0);
            brain->GoalPush(NPC_GOAL_JELLYBUMPED, 0);
        }
    }
    return 1;
}

int32_t zNPCJelly::AngerLimit() const {
    if (inScene(kSceneVH04)) return 100;
    return npcTypeId == kNPCTypeJellyBlue ? 150 : 300;
}

// The place and value must reach the birth goal before it is set, because its Enter uses them.
void zNPCJelly::JellySpawn(const xVec3* pos, float value) {
    if (!brain) return;
    // FindGoal stands the safety goal in for a missing one: look in the list.
    for (xGoal* g = brain->GoalList(); g; g = g->Next())
        if (g->GetID() == NPC_GOAL_JELLYBIRTH) static_cast<zNPCGoalJellyBirth*>(g)->BirthInfoSet(pos, value);
    brain->GoalSet(NPC_GOAL_JELLYBIRTH, 0);
}

void zNPCJelly::JellyKill() {
    if (!brain) return;
    // Keeps a second kill from starting the dead goal over again.
    if (brain->GIDInStack(NPC_GOAL_DEAD)) return;
    hitPoints = 0;
    brain->GoalSet(NPC_GOAL_DEAD, 0);
}

// Gives a bone's place in the world; a bone below 1 means a random one. Matrix 0 is the model's
// world frame and the others are relative to it, so a bone's position is carried through matrix 0.
// The output gets a usable position first, so each early return leaves a valid point.
void zNPCJelly::JellyBoneWorldPos(xVec3* out, int32_t bone) {
    *out = model && model->mat ? model->mat[0].pos : *xEntGetPos(this);
    if (!model || !model->mat) return;
    const int32_t bones = model->boneCount;
    if (bone < 1) {
        bone = bones > 0 ? int32_t(xrand() % uint32_t(bones)) : 0;
        // Moves picks 0 and 1 up to 2 and 3. With 5 bones the draws 0 to 4 give 2, 3, 2, 3, 4, so
        // bones 2 and 3 come up twice as often as 4.
        if (bone < 2) bone += 2;
    }
    // Too high a number falls back to the root, which also covers a model with too few bones for
    // the shift above.
    if (bone > bones) bone = 0;
    if (bone == 0) return;  // the frame itself
    const xMat4x3& root = model->mat[0];
    const xVec3& p = model->mat[bone].pos;
    *out = root.right * p.x + root.up * p.y + root.at * p.z + root.pos;
}

void zNPCJelly::BUpdate(xVec3* pos) {
    // Follows the model's root matrix where there is one, and the given position otherwise.
    const xVec3 centre = model && model->mat ? model->mat[0].pos : *pos;
    bound.type = k_XBOUNDTYPE_SPHERE;
    bound.sph.center = centre;
    bound.sph.r = 0.5f;
    xBoundUpdate(&bound);
    // Comes last, so that the grid files the jelly by its new bound.
    zGridUpdateEnt(this);
}

// Lets out bubbles from points spread over the whole model by stepping through its vertices.
void zNPCJelly::ActLikeOctopus() {
    if (!model || !model->data) return;
    const int32_t verts = iModelVertCount(model->data);
    if (verts <= 0) return;
    // Aims at about 16 points: 160 vertices give a step of 10 and 16 points. Under 32 vertices the
    // step is 1 and each vertex is used, so there are at most 31 points.
    const int32_t n = std::max(1, verts / 16);
    for (int32_t i = 0; i < verts; i += n) {
        xVec3 p{};
        if (iModelVertEval(model->data, uint32_t(i), 1, reinterpret_cast<RwMatrixTag*>(model->mat), nullptr, &p) != 1)
            break;
        zFX_SpawnBubbleTrail(&p, 4);
    }
}

void zNPCJelly::Process(xScene* scene, float dt) {
    zNPCAmbient::Process(scene, dt);
    // Tested after the brain step, as a goal may have ended the jelly's life in this very frame.
    if (!IsAlive()) return;
    PlayWithAlpha(dt);
    PlayWithAnimSpd();
    if (xEntIsVisible(this) && xUtil_yesno(0.05f) && GIDOfActive() != uint32_t(NPC_GOAL_DEAD)) PlayWithLightnin();
}

void zNPCJelly::PlayWithAlpha(float dt) {
    const float p = NPCC_TmrCycle(&tmr_pulse, dt, 0.5f);
    // Half a sine wave, so the alpha rises from 0.7 to 0.95 and falls back within one cycle. A
    // phase of 0.25 gives about 0.88.
    const float s = std::clamp(std::sin(kPi * p), 0.0f, 1.0f);
    SetAlpha(0.7f + s * (0.95f - 0.7f));
}

void zNPCJelly::SetAlpha(float alpha) {
    for (xModelInstance* m = model; m; m = m->next) {
        m->alpha = alpha;
        m->flags |= 0x4000;
    }
}

void zNPCJelly::PlayWithAnimSpd() {
    const uint32_t g = GIDOfActive();
    // Only while travelling. The bump goal sets the speed of its own clip and must not be
    // overridden here.
    if (g == uint32_t(NPC_GOAL_WANDER) || g == uint32_t(NPC_GOAL_PATROL)) PumpFaster();
}

void zNPCJelly::PumpFaster() {
    xAnimSingle* single = AnimCurSingle();
    if (!single) return;
    // The floor of 4 keeps slow jellies calm: at speed 0.75 the ratio is about 0.19, while at 3.5
    // it is 0.875.
    const float top = std::max(4.0f, config ? config->moveSpeed : 0.0f);
    single->currentSpeed = SMOOTH(std::clamp(speed / top, 0.0f, 1.0f), 1.0f, 2.5f);
}

void zNPCJelly::PlayWithLightnin() {
    static xVec3 ends[2][2];  // the bolts keep pointers to their ends
    static int32_t which = 0;
    xVec3* pair = ends[which];
    // Two pairs, shared by all jellies, take turns, so a new spark doesn't move the ends of the
    // one just before it.
    which ^= 1;
    JellyBoneWorldPos(&pair[0], -1);
    pair[1] = pair[0] + xVec3{0.3f * (xurand() - 0.5f), 0.3f * (xurand() - 0.5f), 0.3f * (xurand() - 0.5f)};
    for (int32_t k = 0; k < 2; ++k) jellyBolt(LightningStyle(), &pair[0], &pair[1], 0.1f);
}

// Callback of the baseline goals: returns 0 to stay, or pushes the attack. The count rises by one
// for each call with the player within 5 units and falls by one otherwise.
int32_t JELY_grul_getAngry(xGoal*, void* data, en_trantype* trantype, float, void*) {
    auto* jelly = static_cast<zNPCJelly*>(data);
    if (!jelly) return 0;
    // The count is wiped, not paused, so after the player has been hurt the anger must build up
    // from nothing.
    if (!jelly->settings.allowDetect || globals.health == 0 || globals.hurtTimer > 0.0f ||
        jelly->SomethingWonderful()) {
        jelly->cnt_angry = 0;
        return 0;
    }
    const int32_t limit = jelly->AngerLimit();
    xVec3 to{};
    // Without a player the distance is made huge, so the count falls.
    const float d2 = zEntPlayer_Entity() ? jelly->XYZDstSqToPos(xEntGetPos(zEntPlayer_Entity()), &to) : 1e9f;
    if (d2 < 25.0f)
        ++jelly->cnt_angry;
    else
        jelly->cnt_angry = std::max(0, jelly->cnt_angry - 1);
    // Stops a long wait from piling up anger: with a limit of 150 the count holds at 160, and 10
    // calls with the player away bring it back to 150, which is no longer over the limit.
    if (jelly->cnt_angry > limit) jelly->cnt_angry = std::min(jelly->cnt_angry, limit + 10);
    // Being angry isn't enough: the player must also come within 3 units. From 3 to 5 units the
    // jelly stays ready but doesn't strike.
    if (jelly->cnt_angry > limit && d2 < 9.0f) {
        jelly->cnt_angry = 0;
        *trantype = GOAL_TRAN_PUSH;
        return NPC_GOAL_JELLYATTACK;
    }
    return 0;
}

// The sea king.

void zNPCDrellmar::ParseINI() {
    zNPCCommon::ParseINI();
    if (!config) return;
    NPCS_SndTablePrepare(g_sndTrax_Drellmar);
    config->soundTables[1] = nullptr;
    config->soundTables[0] = g_sndTrax_Drellmar;
}

void zNPCDrellmar::Reset() {
    zNPCAmbient::Reset();
    flags |= 0x40;
}

void zNPCDrellmar::Process(xScene* scene, float dt) {
    if (fidgetTimer < 0.0f) {
        const float delay = config ? config->fidgetDelay : 15.0f;
        // Varies the delay by up to an eighth either way, so 15 becomes 13.125 to 16.875.
        fidgetTimer = delay * (1.0f + 0.25f * (xurand() - 0.5f));
        // The goal id only chooses between fidget and idle clips. The brain stays in its idle
        // goal, the only one the base set-up gives it.
        const int32_t goal = (xrand() & 0x800000) ? NPC_GOAL_FIDGET : NPC_GOAL_IDLE;
        AnimStart(AnimPick(goal, NPC_GSPOT_START, nullptr), 0);
    } else {
        fidgetTimer = std::max(-1.0f, fidgetTimer - dt);
    }
    xVec3 v{};
    XZDstSqToPlayer(&v, nullptr);
    TurnToFace(dt, &v, -1.0f);
    VelStop();
    zNPCAmbient::Process(scene, dt);
}

uint32_t zNPCDrellmar::AnimPick(int32_t goalId, int32_t, xGoal*) {
    // Relies on the three idle clips being consecutive in the enum, as are the three fidgets
    // below.
    if (goalId == NPC_GOAL_IDLE) return anim(en_ambianim(AMBI_ANIM_IDLE01 + int32_t(xrand() % 3)));
    if (goalId == NPC_GOAL_FIDGET) return anim(en_ambianim(AMBI_ANIM_FIDGET01 + int32_t(xrand() % 3)));
    return anim(AMBI_ANIM_IDLE01);
}

// The mime fish.

void zNPCMimeFish::Reset() {
    zNPCAmbient::Reset();
    // Assigned, not or-ed in, so any other move flag set before is dropped.
    moveFlags = 1;
}

// Jellyfish goals.

int32_t zNPCGoalJellyAttack::Enter(float dt, void* ctxt) {
    if (zNPCJelly* jelly = jellyOf(this)) {
        jelly->SndPlayRandom(NPC_STYP_ENCOUNTER);
        jelly->VelStop();
        zapFlags = 0;
        nextBone = 2;
        static xVec3 from[3], to[3];
        for (int32_t k = 0; k < 3; ++k) {
            from[k] = jelly->model && jelly->model->mat ? jelly->model->mat[0].pos : *xEntGetPos(jelly);
            to[k] = playerCentre();
            // A life of 0 keeps the preset's duration. The result may be null, so each later use
            // tests it.
            zap[k] = jellyBolt(jelly->LightningStyle(), &from[k], &to[k], 0.0f);
        }
    }
    return zNPCGoalPushAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalJellyAttack::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    ZapperUpdate(dt);
    return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
}

// Has two phases, told apart by the clip's time. Before 0.5 the bolts crackle between the jelly's
// own bones; after that they reach for the player, and the damage call is made on each step.
void zNPCGoalJellyAttack::ZapperUpdate(float) {
    zNPCJelly* jelly = jellyOf(this);
    if (!jelly || !jelly->model) return;
    static xVec3 a[3], b[3];
    const float t = jelly->AnimTimeCurrent();
    xEnt* player = zEntPlayer_Entity();
    if (t < 0.5f || !player) {
        for (int32_t k = 0; k < 3; ++k) {
            jelly->JellyBoneWorldPos(&a[k], nextBone);
            // The first ends walk the bones in turn and carry on in the next step. With 5 bones
            // they use 2, 3, 4, then 5, 2, 3.
            nextBone = nextBone + 1 > jelly->model->boneCount ? 2 : nextBone + 1;
            jelly->JellyBoneWorldPos(&b[k], -1);
            if (zap[k]) zLightningModifyEndpoints(zap[k], &a[k], &b[k]);
        }
        return;
    }
    const xVec3 jpos = *xEntGetPos(jelly);
    zEntPlayer_DamageNPCKnockBack(&jelly->base, 1, &jpos);
    zNPC_SNDPlay3D(NPC_SND_JELLY_ZAP, player);
    const xVec3 centre = playerCentre();
    const xMat4x3* m = player->model ? xModelGetFrame(player->model) : nullptr;
    for (int32_t k = 0; k < 3; ++k) {
        jelly->JellyBoneWorldPos(&a[k], -1);
        b[k] = centre;
        // Scatters the ends in a box around the centre, taller than it is wide: up to 0.75 along
        // the player's up axis and 0.25 along the other two. Without a model frame the bolts all
        // end at the centre.
        if (m)
            b[k] = b[k] + m->at * (0.25f * (xurand() - 0.5f) * 2.0f) + m->up * (0.75f * (xurand() - 0.5f) * 2.0f) +
                   m->right * (0.25f * (xurand() - 0.5f) * 2.0f);
        if (zap[k]) zLightningModifyEndpoints(zap[k], &a[k], &b[k]);
    }
}

int32_t zNPCGoalJellyAttack::Exit(float dt, void* ctxt) {
    zNPC_SNDStop(NPC_SND_JELLY_ZAP);
    for (zLightning*& z : zap) {
        if (z) zLightningKill(z);
        // Cleared, so that no stale bolt is moved or killed later.
        z = nullptr;
    }
    return zNPCGoalPushAnim::Exit(dt, ctxt);
}

// Works out the whole knock-back once: the start, a flat direction away from the hit and an end up
// to 4 units off. Process then only moves along that line.
int32_t zNPCGoalJellyBumped::Enter(float dt, void* ctxt) {
    if (zNPCJelly* jelly = jellyOf(this)) {
        const xVec3 pos = *xEntGetPos(jelly);
        xVec3 away{};
        // A handed position wins over the player's. The bit is cleared below, so the next bump
        // uses the player again unless a new position is handed over.
        if (userFlag & kHanded) {
            away = pos - handedPos;
        } else if (xEnt* p = zEntPlayer_Entity()) {
            away = pos - *xEntGetPos(p);
        }
        away.y = 0.0f;
        userFlag &= uint16_t(~kHanded);
        // Straight above or below the source there is no flat direction left, so the player's
        // facing is used, or +z without a player model.
        if (away.length() < 0.00001f) {
            xEnt* p = zEntPlayer_Entity();
            away = p && p->model ? xModelGetFrame(p->model)->at : xVec3{0.0f, 0.0f, 1.0f};
            away.y = 0.0f;
        }
        if (away.length() > 0.00001f) away.normalize();
        posStart = pos;
        posEnd = pos + away * 4.0f;
        xCollis c{};
        c.flags = k_HIT_CALC_MASK;
        // A wall in the way shortens the slide: one hit at 1.5 units ends it there instead of at
        // 4.
        if (!jelly->HaveLOSToPos(&posEnd, 4.0f, globals.sceneCur, nullptr, &c) && (c.flags & k_HIT_IT))
            posEnd = pos + away * std::clamp(c.dist, 0.0f, 4.0f);
        // May go below zero, which delays the next attack.
        jelly->cnt_angry -= 40;
        jelly->hitPoints -= 1;
        jelly->SndPlayRandom(NPC_STYP_OUCH);
        jelly->ActLikeOctopus();
        streak = NPCC_StreakCreate(jelly->npcTypeId == kNPCTypeJellyBlue ? NPC_STRK_JELLYBLUE : NPC_STRK_JELLYPINK);
    }
    return zNPCGoalPushAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalJellyBumped::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCJelly* jelly = jellyOf(this);
    if (!jelly) return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
    // The lower bound guards the divisions by duration below.
    const float duration = std::max(0.0001f, jelly->AnimDuration(nullptr));
    const float remain = std::clamp(jelly->AnimTimeRemain(nullptr), 0.0f, duration);
    if (xAnimSingle* s = jelly->AnimCurSingle()) s->currentSpeed = SMOOTH(remain / duration, 1.0f, 2.0f);
    // Starts fast and slows to a stop: with half the clip left k is 0.75, so 3 of 4 units are
    // already covered.
    const float k = 1.0f - (remain * remain) / (duration * duration);
    const xVec3 want = posStart + (posEnd - posStart) * k;
    if (jelly->frame) {
        // Measured from where the jelly is now, so any drift from the planned line is corrected at
        // the next step.
        jelly->frame->dpos = want - jelly->frame->mat.pos;
        jelly->frame->mode |= XENT_FRAME_DPOS;
    }
    xVec3 bubble{};
    jelly->JellyBoneWorldPos(&bubble, -1);
    zFX_SpawnBubbleTrail(&bubble, 1);
    // 0xDEAD marks that there is no streak to update.
    if (streak != 0xDEAD) {
        xVec3 a{}, b{};
        jelly->JellyBoneWorldPos(&a, 2);
        jelly->JellyBoneWorldPos(&b, 3);
        xFXStreakUpdate(streak, &a, &b);
    }
    // After the last hit the jelly fades with the time left in the clip and goes to the dead goal
    // below an alpha of 0.1. The plain xGoal step is used here, so the push goal's own step has no
    // say in how the bump ends.
    if (jelly->hitPoints <= 0) {
        const float alpha = std::clamp(remain / duration, 0.0f, 1.0f);
        for (xModelInstance* m = jelly->model; m; m = m->next) m->alpha = alpha;
        if (alpha < 0.1f) {
            *trantype = GOAL_TRAN_SET;
            return NPC_GOAL_DEAD;
        }
        return xGoal::Process(trantype, dt, ctxt, scene);
    }
    return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalJellyBumped::Exit(float dt, void* ctxt) {
    if (zNPCJelly* jelly = jellyOf(this)) {
        jelly->VelStop();
        if (streak != 0xDEAD) xFXStreakStop(streak);
        streak = 0xDEAD;
        jelly->SndPlayRandom(NPC_STYP_DEATHJELLY);
        jelly->ActLikeOctopus();
    }
    return zNPCGoalPushAnim::Exit(dt, ctxt);
}

// A null position keeps the last stored place, but the bit is still set, so Enter moves the jelly
// there.
void zNPCGoalJellyBirth::BirthInfoSet(const xVec3* pos, float value) {
    if (pos) birthPos = *pos;
    birthValue = value;
    userFlag |= kHanded;
}

int32_t zNPCGoalJellyBirth::Enter(float dt, void* ctxt) {
    if (zNPCJelly* jelly = jellyOf(this)) {
        if (userFlag & kHanded) jelly->MatPosSet(&birthPos);
        userFlag &= uint16_t(~kHanded);
        // Ends the zero hit points left by JellyKill or an owned jelly's reset, so it can be hit
        // again.
        jelly->hitPoints = jelly->config ? jelly->config->hitPoints : 0;
        if (birthValue <= 0.0f) birthValue = 1.0f;
        // Chooses the path point now, since Process takes the height to sink to from it.
        jelly->MvptReset(nullptr);
        jelly->MvptCycle();
        jelly->VelStop();
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

// Sinks straight down until just below the current path point, then turns to idle. With the point
// at height 10, a jelly at 18 falls at speed 5, slows once within 5 units, and changes goal as
// soon as it is under 10. The sideways distance plays no part.
int32_t zNPCGoalJellyBirth::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCJelly* jelly = jellyOf(this);
    if (!jelly) return zNPCGoalCommon::Process(trantype, dt, ctxt, scene);
    xVec3 target = *xEntGetPos(jelly);
    if (jelly->pathCurrent) target = *zMovePointGetPos(jelly->pathCurrent);
    const xVec3 d = target - *xEntGetPos(jelly);
    if (d.y > 0.0f) {
        *trantype = GOAL_TRAN_SET;
        return NPC_GOAL_IDLE;
    }
    if (std::fabs(d.y) > 5.0f)
        jelly->speed = 5.0f;
    else
        jelly->ThrottleAdjust(dt, 1.5f, 1.0f);
    const xVec3 down{0.0f, -1.0f, 0.0f};
    jelly->ThrottleApply(dt, &down, 1);
    birthValue = std::max(-1.0f, birthValue - dt);
    return zNPCGoalCommon::Process(trantype, dt, ctxt, scene);
}

// Tables, creators and start-up.

xAnimTable* ZNPC_AnimTable_Ambient() {
    xAnimTable* table = xAnimTableNew("zNPCAmbient", nullptr, 0);
    if (!table) return nullptr;
    xAnimTableNewState(table, "Idle01", 0x110, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                       xAnimDefaultBeforeEnter, nullptr, nullptr);
    return table;
}

xAnimTable* ZNPC_AnimTable_Jelly() {
    xAnimTable* table = xAnimTableNew("zNPCJelly", nullptr, 0);
    if (!table) return nullptr;
    const struct {
        en_ambianim which;
        uint32_t flags;
    } states[] = {{AMBI_ANIM_IDLE01, 0x110},
                  {AMBI_ANIM_MOVE01, 0x110},
                  {AMBI_ANIM_FIDGET01, 0x20},
                  {AMBI_ANIM_BUMPED01, 0x10},
                  {AMBI_ANIM_ATTACK01, 0x10}};
    for (const auto& s : states)
        xAnimTableNewState(table, g_strz_ambianim[s.which], s.flags, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                           xAnimDefaultBeforeEnter, nullptr, nullptr);
    // Every state added above must be listed here to get its standard transitions; the 0 ends the
    // list.
    const int32_t list[] = {AMBI_ANIM_IDLE01, AMBI_ANIM_MOVE01,   AMBI_ANIM_FIDGET01,
                            AMBI_ANIM_BUMPED01, AMBI_ANIM_ATTACK01, 0};
    NPCC_BuildStandardAnimTran(table, const_cast<const char**>(g_strz_ambianim), list, AMBI_ANIM_IDLE01, 0.2f);
    return table;
}

xAnimTable* ZNPC_AnimTable_Drellmar() {
    xAnimTable* table = xAnimTableNew("zNPCDrellmar", nullptr, 0);
    if (!table) return nullptr;
    for (int32_t i = AMBI_ANIM_IDLE01; i <= AMBI_ANIM_FIDGET03; ++i)
        xAnimTableNewState(table, g_strz_ambianim[i], i <= AMBI_ANIM_IDLE03 ? 0x10 : 0x20, 0, 1.0f, nullptr, nullptr,
                           0.0f, nullptr, nullptr, xAnimDefaultBeforeEnter, nullptr, nullptr);
    // The enum values of the three idles and three fidgets, ended by 0.
    const int32_t list[] = {1, 2, 3, 4, 5, 6, 0};
    NPCC_BuildStandardAnimTran(table, const_cast<const char**>(g_strz_ambianim), list, AMBI_ANIM_IDLE01, 0.5f);
    // Pairs each fidget with the idle of the same number, so Fidget02 leads back to Idle02.
    for (int32_t i = 0; i < 3; ++i)
        xAnimTableNewTransition(table, g_strz_ambianim[AMBI_ANIM_FIDGET01 + i], g_strz_ambianim[AMBI_ANIM_IDLE01 + i],
                                nullptr, nullptr, kAnimTranDefault, 0, 0.0f, 0.0f, 0, 0, 0.5f, nullptr);
    return table;
}

// Both jelly types share a class and are told apart later by npcTypeId. An unknown id gives null,
// which the caller must expect.
xFactoryInst* ZNPC_Create_Ambient(int32_t typeId, ZyvMemGrow* grow, void*) {
    switch (typeId) {
    case kNPCTypeJellyPink:
    case kNPCTypeJellyBlue: return new (uint32_t(typeId), grow) zNPCJelly(typeId);
    case kNPCTypeDrellmar: return new (uint32_t(typeId), grow) zNPCDrellmar(typeId);
    case kNPCTypeMimeFish:
    case kNPCTypeMimeFish2: return new (uint32_t(typeId), grow) zNPCMimeFish(typeId);
    case kNPCTypeAmbient: return new (uint32_t(typeId), grow) zNPCAmbient(typeId);
    default: return nullptr;
    }
}

// Runs only the destructor: the object was built in memory from the grow allocator, so nothing is
// freed here.
void ZNPC_Destroy_Ambient(xFactoryInst* product) { product->~xFactoryInst(); }

void ZNPC_Ambient_Startup() {
    for (int32_t i = 0; i < AMBI_ANIM_NOMORE; ++i) g_hash_ambianim[i] = xStrHash(g_strz_ambianim[i]);
}

void ZNPC_Ambient_Shutdown() {}

// Makes only the three jelly goals. Idle, dead and other shared ids give null here and need
// another creator.
xFactoryInst* GOALCreate_Ambient(int32_t goalId, ZyvMemGrow* grow, void*) {
    switch (goalId) {
    case NPC_GOAL_JELLYATTACK: return new (uint32_t(goalId), grow) zNPCGoalJellyAttack(goalId);
    case NPC_GOAL_JELLYBUMPED: return new (uint32_t(goalId), grow) zNPCGoalJellyBumped(goalId);
    case NPC_GOAL_JELLYBIRTH: return new (uint32_t(goalId), grow) zNPCGoalJellyBirth(goalId);
    default: return nullptr;
    }
}
