/*
 * Drives the talking townsfolk: their animation tables, their brains, their reactions to messages
 * and the few special characters built on them. The factory picks a class from the four-letter
 * type, and each class layers its own goals, mail handling and animation picks over the one it
 * derives from. A message goes to the current goal first, then to FolkHandleMail, then to the
 * common NPC code. AnimPick turns a goal into an animation hash, so ZNPC_Villager_Startup must
 * have filled the hash tables by then. Fish add cheering and cowering, and the balloon kid adds a
 * ride that shuts out most other messages.
 */
#include "game/enemies/zNPCTypeVillager.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/anim/xAnim.h"
#include "engine/behave/xBehaveMgr.h"
#include "engine/behave/xPsyche.h"
#include "engine/entity/xEntFrame.h"
#include "engine/jaw/xJaw.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/util/xString.h"
#include "game/enemies/zNPCNewsFish.h"
#include "game/entity/zEnt.h"
#include "game/npc/zNPCGoalVillager.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zGlobals.h"

// Order matters: the code steps through runs of these names by adding to an index, such as the
// three from Idle02, Yawn02 and Talk02, and the transition lists below use the plain numbers.
const char* const g_strz_folkanim[FOLK_ANIM_NOMORE] = {
    "Unknown", "Idle01",    "Move01", "Hurt01", "Yawn01", "Talk01", "Flee01", "Fear01", "Pray01",
    "Clap01",  "Special01", "Ride01", "Bump01", "Fall01", "Land01", "Weep01", "Swim01", "Idle02",
    "Idle03",  "Idle04",    "Yawn02", "Yawn03", "Yawn04", "Talk02", "Talk03", "Talk04",
};
// Parallel to the names above and all zero until ZNPC_Villager_Startup has run.
uint32_t g_hash_folkanim[FOLK_ANIM_NOMORE] = {};
const char* const g_strz_platanim[BBOY_PLATANIM_NOMORE] = {"fish_d_balloon_move", "fish_d_balloon_hit"};
uint32_t g_hash_platanim[BBOY_PLATANIM_NOMORE] = {};

// A squared distance: 25 means 5 units. A villager with conversation ids gets four times this,
// 100, which is 10 units.
float g_vilg_ds2_playernear = 25.0f;
// A plain radius, unlike the squared value above.
float g_rad_cowercheck = 15.0f;

namespace {

// Packs four letters into one number, first letter highest: "NTF7" gives 0x4E544637. The array
// size of 5 makes the compiler reject strings of another length.
constexpr uint32_t T(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

constexpr uint32_t kSceneB101 = T("B101");
constexpr uint32_t kSceneWV02 = T("WV02");
constexpr uint8_t kTaskBoxType = 53;
constexpr uint8_t kPlatformType = 6;
constexpr uint32_t kEvForceConversation = 526;
constexpr uint32_t kEvPlatformSnap = 429;
constexpr uint32_t kEvPlatformFall = 430;
constexpr uint32_t kEvSetActiveOn = 472;
constexpr uint32_t kEvSetActiveOff = 473;

// The size cheat a kind answers to; ChkCheatSize holds the scale for each.
enum SizeCheat { SIZE_NONE, SIZE_SMALLPEEP, SIZE_SMALLCOSTARS, SIZE_BIGGRUTT };

struct Kind {
    uint32_t type;
    NPCSndTrax* tracks;  // the kind's own set; null for none
    SizeCheat size;
};

// The kinds' sound sets and size cheats.
const Kind kKinds[] = {
    {T("NTS1"), nullptr, SIZE_SMALLPEEP},
    {T("NTF0"), g_sndTrax_VillagerMale, SIZE_SMALLPEEP},
    {T("NTF1"), g_sndTrax_VillagerMale, SIZE_SMALLPEEP},
    {T("NTF2"), g_sndTrax_VillagerFemale, SIZE_SMALLPEEP},
    {T("NTF3"), g_sndTrax_VillagerElder, SIZE_SMALLPEEP},
    {T("NTF4"), g_sndTrax_VillagerEldess, SIZE_SMALLPEEP},
    {T("NTF5"), g_sndTrax_VillagerBoy, SIZE_NONE},
    {T("NTF6"), g_sndTrax_VillagerGirl, SIZE_NONE},
    {T("NTF7"), g_sndTrax_VillagerBoy, SIZE_NONE},
    {T("NTF8"), g_sndTrax_VillagerCoStar, SIZE_NONE},
    {T("NTF9"), g_sndTrax_Yarvish, SIZE_SMALLCOSTARS},
    {T("NTF:"), g_sndTrax_Yarvish, SIZE_SMALLCOSTARS},
    {T("NTF;"), g_sndTrax_Yarvish, SIZE_SMALLCOSTARS},
    {T("NTF<"), g_sndTrax_VillagerCoStar, SIZE_NONE},
    {T("NTF="), nullptr, SIZE_NONE},
    {T("NTF>"), nullptr, SIZE_SMALLCOSTARS},
    {T("NTF?"), nullptr, SIZE_SMALLCOSTARS},
    {T("NTF@"), nullptr, SIZE_SMALLCOSTARS},
    {T("NTFA"), g_sndTrax_VillagerCoStar, SIZE_BIGGRUTT},
    {T("NTFB"), g_sndTrax_VillagerCoStar, SIZE_SMALLCOSTARS},
    {T("NTFC"), g_sndTrax_VillagerCoStar, SIZE_SMALLCOSTARS},
    {T("NTFD"), g_sndTrax_VillagerCoStar, SIZE_SMALLCOSTARS},
    {T("NTFE"), g_sndTrax_VillagerCoStar, SIZE_SMALLCOSTARS},
    {T("NTFF"), nullptr, SIZE_NONE},
    {T("NTFG"), nullptr, SIZE_NONE},
    {T("NTFH"), nullptr, SIZE_NONE},
    {T("NTFI"), nullptr, SIZE_NONE},
    {T("NTFJ"), g_sndTrax_VillagerCoStar, SIZE_SMALLCOSTARS},
    {T("NTFK"), g_sndTrax_VillagerCoStar, SIZE_SMALLCOSTARS},
    {T("NTFL"), nullptr, SIZE_NONE},
};

// Returns null for a type missing from the table, so callers have to test the result.
const Kind* kindOf(uint32_t type) {
    for (const Kind& k : kKinds)
        if (k.type == type) return &k;
    return nullptr;
}

// Ends in 0, which inCheerGoals stops at; a goal id of 0 therefore never matches.
const uint32_t goalsWhichCheer[] = {NPC_GOAL_IDLE, NPC_GOAL_WANDER, NPC_GOAL_PATROL, NPC_GOAL_WAITING,
                                NPC_GOAL_PLAYERNEAR, 0};

bool inCheerGoals(int32_t id) {
    for (const uint32_t* g = goalsWhichCheer; *g; ++g)
        if (int32_t(*g) == id) return true;
    return false;
}

uint32_t folk(int32_t i) { return g_hash_folkanim[i]; }

void newState(xAnimTable* t, int32_t i, uint32_t flags) {
    xAnimTableNewState(t, g_strz_folkanim[i], flags, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                       xAnimDefaultBeforeEnter, nullptr, nullptr);
}

void defaultTran(xAnimTable* t, int32_t from, int32_t to, float blend) {
    xAnimTableNewTransition(t, g_strz_folkanim[from], g_strz_folkanim[to], nullptr, nullptr, kAnimTranDefault, 0,
                            0.0f, 0.0f, 0, 0, blend, nullptr);
}

// A missing brain counts as the goal not being there.
bool goalInStack(xPsyche* brain, int32_t id) { return brain && brain->IndexInStack(id) >= 0; }

}  // namespace

// Animation tables.

xAnimTable* ZNPC_AnimTable_Villager() { return ZNPC_AnimTable_Villager(nullptr); }

// Adds to the table passed in, or makes a new one on null. This lets the balloon kid and super
// friend tables start from the same ten states. Returns null if no table could be made.
xAnimTable* ZNPC_AnimTable_Villager(xAnimTable* table) {
    if (!table) table = xAnimTableNew("zNPCVillager", nullptr, 0);
    if (!table) return nullptr;
    // One entry for each name from Idle01 to Special01, in the order of the name list.
    static const uint32_t kFlags[] = {0x10, 0x10, 0x20, 0x20, 0x10, 0x10, 0x10, 0x20, 0x120, 0x10};
    for (int32_t i = 0; i < 10; ++i) newState(table, FOLK_ANIM_IDLE01 + i, kFlags[i]);
    // Name indices ended by 0, which is free for that since index 0 is "Unknown".
    static const int32_t kList[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0};
    NPCC_BuildStandardAnimTran(table, const_cast<const char**>(g_strz_folkanim), kList, FOLK_ANIM_IDLE01, 0.2f);
    defaultTran(table, FOLK_ANIM_PRAY01, FOLK_ANIM_FEAR01, 0.35f);
    return table;
}

xAnimTable* ZNPC_AnimTable_BalloonBoy() { return ZNPC_AnimTable_BalloonBoy(nullptr); }

// Layers the six ride states, Ride01 to Swim01, on the villager's ten.
xAnimTable* ZNPC_AnimTable_BalloonBoy(xAnimTable* table) {
    if (!table) table = xAnimTableNew("zNPCBallonBoy", nullptr, 0);
    if (!table) return nullptr;
    ZNPC_AnimTable_Villager(table);
    static const uint32_t kFlags[] = {0x10, 0x20, 0x10, 0x20, 0x10, 0x10};
    for (int32_t i = 0; i < 6; ++i) newState(table, FOLK_ANIM_RIDE01 + i, kFlags[i]);
    // Idle01 is listed again so that the new states are linked with it as well.
    static const int32_t kList[] = {1, 11, 12, 13, 14, 15, 16, 0};
    NPCC_BuildStandardAnimTran(table, const_cast<const char**>(g_strz_folkanim), kList, FOLK_ANIM_IDLE01, 0.2f);
    // A bump leads back to riding and a landing on to weeping.
    defaultTran(table, FOLK_ANIM_BUMP01, FOLK_ANIM_RIDE01, 0.35f);
    defaultTran(table, FOLK_ANIM_LAND01, FOLK_ANIM_WEEP01, 0.35f);
    return table;
}

xAnimTable* ZNPC_AnimTable_SuperFriend() { return ZNPC_AnimTable_SuperFriend(nullptr); }

xAnimTable* ZNPC_AnimTable_SuperFriend(xAnimTable* table) {
    // IsSuperFriend compares this very name, so changing it here alone would take the extra idles,
    // yawns and talks away from these characters.
    if (!table) table = xAnimTableNew("zNPCSuperFriend", nullptr, 0);
    if (!table) return nullptr;
    ZNPC_AnimTable_Villager(table);
    for (int32_t i = FOLK_ANIM_IDLE02; i <= FOLK_ANIM_TALK04; ++i)
        newState(table, i, (i >= FOLK_ANIM_YAWN02 && i <= FOLK_ANIM_YAWN04) ? 0x20 : 0x10);
    static const int32_t kList[] = {1, 17, 18, 19, 20, 21, 22, 23, 24, 25, 0};
    NPCC_BuildStandardAnimTran(table, const_cast<const char**>(g_strz_folkanim), kList, FOLK_ANIM_IDLE01, 0.35f);
    // Pairs each extra yawn with the idle of the same number: Yawn02 goes to Idle02, Yawn03 to
    // Idle03 and Yawn04 to Idle04.
    for (int32_t k = 0; k < 3; ++k) defaultTran(table, FOLK_ANIM_YAWN02 + k, FOLK_ANIM_IDLE02 + k, 0.35f);
    return table;
}

// The family.

xFactoryInst* ZNPC_Create_Villager(int32_t typeId, ZyvMemGrow* grow, void*) {
    const uint32_t t = uint32_t(typeId);
    const uint32_t tag = t;
    // The special types have to be tested first: they are listed in kKinds too, and the family
    // test further down would make plain fish of them.
    if (t == T("NTF7")) return new (tag, grow) zNPCBalloonBoy(typeId);
    if (t == T("NTFE")) return new (tag, grow) zNPCPlorrin(typeId);
    if (t == T("NTF=")) return new (tag, grow) zNPCKessraBikini(typeId);
    if (t == T("NTFI")) return new (tag, grow) zNPCQuorManChair(typeId);
    if (t == T("NTFF")) return new (tag, grow) zNPCNewsFish(typeId);
    if (t == T("NTFG")) return new (tag, grow) zNPCNewsFishTV(typeId);
    // Clearing the low byte leaves the "NTF" prefix. A type with that prefix but no row in kKinds
    // becomes a plain villager, as do types outside the family, such as "NTS1".
    if ((t & 0xFFFFFF00u) == T("NTF\0") && kindOf(t)) return new (tag, grow) zNPCFish(typeId);
    return new (tag, grow) zNPCVillager(typeId);
}

// Runs the destructor and frees nothing; the object was placed through the ZyvMemGrow passed at
// creation.
void ZNPC_Destroy_Villager(xFactoryInst* product) { product->~xFactoryInst(); }

// Has to run before the first AnimPick, which would otherwise return zero hashes.
void ZNPC_Villager_Startup() {
    for (int32_t i = 0; i < FOLK_ANIM_NOMORE; ++i) g_hash_folkanim[i] = xStrHash(g_strz_folkanim[i]);
    for (int32_t i = 0; i < BBOY_PLATANIM_NOMORE; ++i) g_hash_platanim[i] = xStrHash(g_strz_platanim[i]);
}

void ZNPC_Villager_Shutdown() {}
// The talk prompt itself is the NPC support module's (its scene hooks).
void zNPCVillager_ScenePrepare() {}
void zNPCVillager_ScenePostInit() { FOLK_InitEffects(); }
void zNPCVillager_SceneReset() {}
void zNPCVillager_SceneTimestep(xScene*, float dt) { zNPCPlorrin_AlphaUpdate(dt); }
void zNPCVillager_SceneFinish() { FOLK_KillEffects(); }

// The listener.

void HiThere::on_talk_start() {
    if (npc) zNPCMsg_SendMsg(NPC_MID_TALKSTART, npc);
}

void HiThere::on_talk_stop() {
    if (npc) zNPCMsg_SendMsg(NPC_MID_TALKSTOP, npc);
}

// Rules.

int32_t FOLK_grul_goAlert(xGoal*, void* data, en_trantype* trantype, float, void*) {
    // The data pointer is the villager that was registered with the goal's callbacks. Returning 0
    // keeps the current goal, and trantype is written just when a goal is returned.
    auto* npc = static_cast<zNPCVillager*>(data);
    if (!npc || npc->SomethingWonderful() || !npc->PlayerIsStaring()) return 0;
    *trantype = GOAL_TRAN_SET;
    return NPC_GOAL_PLAYERNEAR;
}

// Stricter than FOLK_grul_goAlert: the player must also stand in front of the character, and the
// two must face each other.
int32_t QURC_grul_goAlert(xGoal*, void* data, en_trantype* trantype, float, void*) {
    auto* npc = static_cast<zNPCVillager*>(data);
    if (!npc || npc->SomethingWonderful() || !npc->PlayerIsStaring()) return 0;
    xEnt* player = zEntPlayer_Entity();
    if (!player || !player->model) return 0;
    const xVec3 me = *NPCC_faceDir(npc);
    const xVec3 them = *NPCC_faceDir(player);
    // Two facings exactly opposed give -1. The limit of -0.5 allows 60 degrees to either side of
    // that.
    if (me.x * them.x + me.y * them.y + me.z * them.z > -0.5f) return 0;
    xVec3 v{};
    const float ds2 = npc->XZDstSqToPlayer(&v, nullptr);
    // Refuses a player closer than about 0.7 units, which also keeps the division below away from
    // zero.
    if (ds2 < 0.5f) return 0;
    v = v * (1.0f / std::sqrt(ds2));
    // Cosine of the angle between the facing and the line to the player, on the ground plane: 0.5
    // again means within 60 degrees.
    if (me.x * v.x + me.z * v.z < 0.5f) return 0;
    *trantype = GOAL_TRAN_SET;
    return NPC_GOAL_PLAYERNEAR;
}

// The villager.

void zNPCVillager::Init(xEntAsset* asset) {
    zNPCCommon::Init(asset);
    moveFlags = 0x2 | 0x8;
    vulnerability = 0;
}

void zNPCVillager::Reset() {
    zNPCCommon::Reset();
    if (brain) brain->GoalSet(NPC_GOAL_IDLE, 1);
    // Negative values stand for "not set" and get defaults; a distance or radius of zero or more
    // is kept.
    if (config) {
        if (config->shadowCastDist < 0.0f) config->shadowCastDist = 0.25f;
        if (config->shadowCacheRadius < 0.0f) config->shadowCacheRadius = GenShadCacheRad();
    }
}

void zNPCVillager::Process(xScene* scene, float dt) {
    ChkCheatSize();
    if (brain) brain->Timestep(dt, nullptr);
    zNPCCommon::Process(scene, dt);
}

// The current goal may take the review over: if it carries the collision bit and its CollReview
// returns nonzero, the common review is skipped.
void zNPCVillager::CollideReview() {
    if (brain) {
        zNPCGoalCommon* g = zNPCGoalCommon_Cast(brain->GetCurGoal());
        if (g && (g->subclassWord & kGoalCollReview) && g->CollReview(nullptr)) return;
    }
    zNPCCommon::CollideReview();
}

uint8_t zNPCVillager::ColChkFlags() const {
    // In this one scene villagers check no collisions at all, whatever their flags say.
    if (globals.sceneCur && globals.sceneCur->id == kSceneB101) return 0;
    return (FlagReduceCollide() || (moveFlags & 0x4)) ? 0x30 : 0x36;
}

uint8_t zNPCVillager::ColPenFlags() const { return ColChkFlags(); }

// Bit 0x2 wins over 0x4. A fish normally has 10 (0x8 and 0x2) and gets 7; in scene B101 it has 12
// (0x8 and 0x4) and gets 0xF1. The seated character has 1 and gets 0.
uint8_t zNPCVillager::PhysicsFlags() const {
    if (moveFlags & 0x2) return 7;
    if (moveFlags & 0x4) return 0xF1;
    return 0;
}

// Offers the message down a chain that ends at the first nonzero answer: current goal, recovery
// goal, FolkHandleMail, common code. A goal can thus keep a message from the villager altogether.
int32_t zNPCVillager::NPCMessage(NPCMsg* msg) {
    if (brain) {
        xGoal* top = brain->GetCurGoal();
        if (zNPCGoalCommon* g = zNPCGoalCommon_Cast(top))
            if (int32_t r = g->NPCMessage(msg)) return r;
        xGoal* rec = brain->GetPrevRecovery(0);
        // The recovery goal may be the current one, which has already had its turn.
        if (rec && rec != top)
            if (zNPCGoalCommon* g = zNPCGoalCommon_Cast(rec))
                if (int32_t r = g->NPCMessage(msg)) return r;
    }
    if (int32_t r = FolkHandleMail(msg)) return r;
    return zNPCCommon::NPCMessage(msg);
}

int32_t zNPCVillager::FolkHandleMail(NPCMsg* msg) {
    switch (msg->msgid) {
    case NPC_MID_SYSEVENT:
        if (msg->infotype == NPC_MDAT_SYSEVENT && msg->sysevent.event == kEvForceConversation) {
            if (brain) brain->GoalSet(NPC_GOAL_TALK, 0);
            return 1;
        }
        return zNPCCommon::NPCMessage(msg);
    case NPC_MID_DAMAGE:
        // Hurt is pushed rather than set, and not a second time over a running hurt or cheer. The
        // damage message counts as handled either way.
        if (brain && !goalInStack(brain, NPC_GOAL_CHEER) && !goalInStack(brain, NPC_GOAL_HURT))
            brain->GoalPush(NPC_GOAL_HURT, 0);
        return 1;
    default: return 0;
    }
}

void zNPCVillager::ParseINI() {
    zNPCCommon::ParseINI();
    if (!config) return;
    config->soundTables[0] = g_sndTrax_Villager;
    NPCS_SndTablePrepare(g_sndTrax_Villager);
    ParseNonRandTalk();
}

// Builds the set of talk animations that may be picked at random. The model's list names the
// excluded ones counting from 1, while talkAnims counts from 0: a list of 2 and 3 leaves 0 and 3.
// If all four are excluded, animation 0 is put back, so the count is at least 1.
void zNPCVillager::ParseNonRandTalk() {
    if (!config) return;
    float listed[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float got[4] = {};
    const int32_t n =
        modelParams ? zParamGetFloatList(modelParams, modelParamCount, "NonRandomTalkAnims", 4, listed, got) : 0;
    config->talkAnimCount = 0;
    for (int32_t i = 0; i < 4; ++i) {
        bool excluded = false;
        // n is capped because got has room for four values.
        for (int32_t k = 0; k < std::min(n, 4); ++k) excluded = excluded || int32_t(got[k]) == i + 1;
        if (!excluded) config->talkAnims[config->talkAnimCount++] = int8_t(i);
    }
    if (config->talkAnimCount == 0) {
        config->talkAnims[0] = 0;
        config->talkAnimCount = 1;
    }
}

// Each callback goes with the goal at the same place in ids, and the villager itself is handed
// over as callback data, as FOLK_grul_goAlert expects.
void zNPCVillager::AddTalking(xPsyche* psyche, xGoalProcessCallback cb1, xGoalProcessCallback cb2,
                              xGoalProcessCallback cb3, xGoalProcessCallback cb4) {
    if (!psyche) return;
    const int32_t ids[4] = {NPC_GOAL_PLAYERNEAR, NPC_GOAL_TALK, NPC_GOAL_CHATTER, NPC_GOAL_SPEAK};
    const xGoalProcessCallback cbs[4] = {cb1, cb2, cb3, cb4};
    for (int32_t i = 0; i < 4; ++i)
        if (xGoal* g = psyche->AddGoal(ids[i], nullptr)) g->SetCallbacks(cbs[i], nullptr, nullptr, this);
}

// Needs a brain that exists and is between BrainBegin and BrainEnd; it tests neither. Without the
// cheer goal a villager still gets hurt.
void zNPCVillager::BuildFolkBrain(int32_t withCheer) {
    AddBaseline(brain, FOLK_grul_goAlert, FOLK_grul_goAlert, FOLK_grul_goAlert, FOLK_grul_goAlert, nullptr);
    AddScripting(brain, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    AddTalking(brain, nullptr, nullptr, nullptr, nullptr);
    if (withCheer) brain->AddGoal(NPC_GOAL_CHEER, nullptr);
    brain->AddGoal(NPC_GOAL_HURT, nullptr);
}

void zNPCVillager::SelfSetup() {
    xBehaveMgr* mgr = xBehaveMgr_GetSelf();
    brain = mgr ? mgr->Subscribe(&base, 0) : nullptr;
    if (!brain) return;
    brain->BrainBegin();
    BuildFolkBrain(0);
    brain->SetSafety(NPC_GOAL_IDLE);
    brain->BrainEnd();
}

void zNPCVillager::SpeakBegin() {
    if (brain) brain->GoalSet(NPC_GOAL_SPEAK, 1);
}

// Falls back to the safety goal, which is idle for the brains built here. A villager with limbo
// anywhere in its stack is left there.
void zNPCVillager::SpeakEnd() {
    if (!brain || goalInStack(brain, NPC_GOAL_LIMBO)) return;
    if (brain->GIDOfSafety()) brain->GoalSet(brain->GIDOfSafety(), 0);
}

// The animation is stored even when no goal is running, for TalkIndex to pick up later. The jaw
// data goes to the current goal, and the id test before each cast makes sure it is a talk or a
// speak goal.
void zNPCVillager::SpeakStart(uint32_t soundId, uint32_t, int32_t anim) {
    speakAnim = anim;
    xGoal* g = brain ? brain->GetCurGoal() : nullptr;
    if (!g) return;
    if (g->GetID() == NPC_GOAL_TALK) {
        auto* talk = static_cast<zNPCGoalTalk*>(g);
        talk->jawData = xJaw_FindData(soundId);
        talk->jawTime = 0.0f;
        talk->tmr_anim = -1.0f;
        talk->tmr_talkEnd = -1.0f;
    } else if (g->GetID() == NPC_GOAL_SPEAK) {
        auto* speak = static_cast<zNPCGoalSpeak*>(g);
        speak->jawData = xJaw_FindData(soundId);
        speak->jawTime = 0.0f;
        speak->tmr_anim = -1.0f;
    }
}

// Clears the jaw but leaves speakAnim, so the last animation asked for stays in force until the
// next SpeakStart.
void zNPCVillager::SpeakStop() {
    xGoal* g = brain ? brain->GetCurGoal() : nullptr;
    if (!g) return;
    if (g->GetID() == NPC_GOAL_TALK) {
        auto* talk = static_cast<zNPCGoalTalk*>(g);
        talk->jawData = nullptr;
        talk->jawTime = 0.0f;
    } else if (g->GetID() == NPC_GOAL_SPEAK) {
        auto* speak = static_cast<zNPCGoalSpeak*>(g);
        speak->jawData = nullptr;
        speak->jawTime = 0.0f;
    }
}

// Tests nearness, not where the player looks. It also fails while controls are off or the villager
// is set not to notice.
int32_t zNPCVillager::PlayerIsStaring() {
    if (globals.controlOffMask) return 0;
    if (!FlagNotice()) return 0;
    float dy = 0.0f;
    const float ds2 = XZDstSqToPlayer(nullptr, &dy);
    // The height window is lopsided: a difference from -2 to 5 passes.
    if (dy > 5.0f || dy < -2.0f) return 0;
    const float limit = g_vilg_ds2_playernear * (HasConverseIds() ? 4.0f : 1.0f);
    return ds2 <= limit ? 1 : 0;
}

// Clears the old conversation first, so a failed search leaves null and not the previous player's
// task box.
void zNPCVillager::FindMyConverse() {
    converse = nullptr;
    const uint32_t id = ConverseId(gCurrentPlayer);
    if (!id) return;
    xBase* b = zSceneFindObject(id);
    if (!b) {
        // Second try with the bytes reversed, for an id stored in the other byte order: 0x11223344
        // becomes 0x44332211.
        const uint32_t r = ((id & 0xFF) << 24) | ((id & 0xFF00) << 8) | ((id >> 8) & 0xFF00) | (id >> 24);
        b = zSceneFindObject(r);
    }
    // Only a task box can hold the conversation.
    if (b && b->baseType == kTaskBoxType) converse = reinterpret_cast<ztaskbox*>(b);
}

// Process calls this each frame, so a cheat switched on during play takes effect at once. The
// kind's size class and the cheat flag have to agree: "NTFA" grows to 2.5 with the big cheat and
// ignores the other two.
void zNPCVillager::ChkCheatSize() {
    const uint32_t cheats = zGameExtras_CheatFlags();
    if (!(cheats & (FOLK_CHEAT_BIGGRUTT | FOLK_CHEAT_SMALLPEEP | FOLK_CHEAT_SMALLCOSTARS)) || !config) return;
    const Kind* k = kindOf(SelfType());
    if (!k) return;
    float s = 0.0f;
    if (k->size == SIZE_BIGGRUTT && (cheats & FOLK_CHEAT_BIGGRUTT)) s = 2.5f;
    else if (k->size == SIZE_SMALLPEEP && (cheats & FOLK_CHEAT_SMALLPEEP)) s = 0.7f;
    else if (k->size == SIZE_SMALLCOSTARS && (cheats & FOLK_CHEAT_SMALLCOSTARS)) s = 0.6f;
    // Zero means that no cheat fits this kind, and its scale stays untouched.
    if (s == 0.0f) return;
    config->modelScale = {s, s, s};
    npcFlags |= NPC_FLAG_SCALE_MODEL;
}

int32_t zNPCVillager::IsSuperFriend() {
    const xAnimTable* t = AnimGetTable();
    return t && t->name && std::string_view(t->name) == "zNPCSuperFriend";
}

// An animation asked for through SpeakStart, 0 to 3, wins. Any other value brings a random pick
// from the list ParseNonRandTalk built, or 0 when there is no list.
int32_t zNPCVillager::TalkIndex() {
    if (speakAnim >= 0 && speakAnim <= 3) return speakAnim;
    const int32_t n = config && config->talkAnimCount > 0 ? config->talkAnimCount : 0;
    if (!n) return 0;
    return config->talkAnims[(xrand() >> 13) % uint32_t(n)];
}

uint32_t zNPCVillager::AnimPick(int32_t goalId, int32_t spot, xGoal*) {
    const bool super = IsSuperFriend();
    // Picks evenly among four animations: r of 0 gives the first, and 1 to 3 give the run starting
    // at the second. With the idles, r of 3 gives index 17 + 3 - 1 = 19, Idle04.
    auto oneOf = [&](int32_t first, int32_t second) {
        // first the 01 index, second the 02 index of the three more.
        const uint32_t r = (xrand() >> 13) % 4;
        return folk(r == 0 ? first : second + int32_t(r) - 1);
    };
    switch (goalId) {
    case NPC_GOAL_IDLE:
    case NPC_GOAL_WAITING:
    case NPC_GOAL_NOMANLAND:
    case NPC_GOAL_LIMBO: return super ? oneOf(FOLK_ANIM_IDLE01, FOLK_ANIM_IDLE02) : folk(FOLK_ANIM_IDLE01);
    case NPC_GOAL_WANDER:
    case NPC_GOAL_PATROL: return folk(spot == NPC_GSPOT_PATROLPAUSE ? FOLK_ANIM_YAWN01 : FOLK_ANIM_MOVE01);
    case NPC_GOAL_FIDGET: return super ? oneOf(FOLK_ANIM_YAWN01, FOLK_ANIM_YAWN02) : folk(FOLK_ANIM_YAWN01);
    case NPC_GOAL_CHEER: return folk(FOLK_ANIM_CLAP01);
    case NPC_GOAL_HURT: return folk(FOLK_ANIM_HURT01);
    case NPC_GOAL_PLAYERNEAR:
        if (spot == NPC_GSPOT_STARTALT)
            return super ? oneOf(FOLK_ANIM_YAWN01, FOLK_ANIM_YAWN02) : folk(FOLK_ANIM_YAWN01);
        return folk(FOLK_ANIM_IDLE01);
    case NPC_GOAL_TALK:
    case NPC_GOAL_CHATTER:
    case NPC_GOAL_SPEAK: {
        // The extra talk states exist in the super friend table alone, so other villagers keep to
        // Talk01.
        if (!super) return folk(FOLK_ANIM_TALK01);
        const int32_t i = TalkIndex();
        return folk(i == 0 ? FOLK_ANIM_TALK01 : FOLK_ANIM_TALK02 + i - 1);
    }
    default: return folk(FOLK_ANIM_IDLE01);
    }
}

// Fish.

void zNPCFish::Init(xEntAsset* asset) {
    zNPCVillager::Init(asset);
    // Must come after the base Init, which writes its own move flags and sets vulnerability to 0.
    moveFlags = globals.sceneCur && globals.sceneCur->id == kSceneB101 ? 12 : 10;
    vulnerability = 0x9EFFFFFFu;
}

void zNPCFish::Reset() {
    zNPCVillager::Reset();
    cowerTarget.TargetClear();
    tmr_cower = -1.0f;
    // A random start spreads the first checks, so fish reset together do not all search in the
    // same frame.
    tmr_cowerCheck = 60.25f * xurand();
    const uint32_t t = SelfType();
    if (t == T("NTFJ")) {
        ModelAtomicShow(0, nullptr);
        ModelAtomicHide(1, nullptr);
    } else if (t == T("NTF9")) {
        ModelAtomicShow(1, nullptr);
        ModelAtomicHide(0, nullptr);
        ModelAtomicHide(2, nullptr);
    } else if (t == T("NTF:")) {
        // The three types "NTF9", "NTF:" and "NTF;" share part 1. The first shows nothing more,
        // the second adds part 0 and the third part 2.
        ModelAtomicShow(1, nullptr);
        ModelAtomicShow(0, nullptr);
        ModelAtomicHide(2, nullptr);
    } else if (t == T("NTF;")) {
        ModelAtomicShow(1, nullptr);
        ModelAtomicHide(0, nullptr);
        ModelAtomicShow(2, nullptr);
    }
}

// A check runs once tmr_cowerCheck is below zero. Both timers stop at -1, so below zero simply
// means "not running".
void zNPCFish::Process(xScene* scene, float dt) {
    CheckDoChat();
    if (IsAlive() && tmr_cowerCheck < 0.0f) MonitorCowering();
    tmr_cower = std::max(-1.0f, tmr_cower - dt);
    tmr_cowerCheck = std::max(-1.0f, tmr_cowerCheck - dt);
    zNPCVillager::Process(scene, dt);
}

void zNPCFish::ParseINI() {
    zNPCVillager::ParseINI();
    FishSoundTables();
}

// Slot 1 gets the kind's own set, or null for a kind without one; slot 0 keeps the general set
// from zNPCVillager::ParseINI. All eight sets are prepared here, whichever kind this fish is.
void zNPCFish::FishSoundTables() {
    if (!config) return;
    const Kind* k = kindOf(SelfType());
    config->soundTables[1] = k ? k->tracks : nullptr;
    NPCSndTrax* const sets[] = {g_sndTrax_VillagerCoStar, g_sndTrax_Yarvish,       g_sndTrax_VillagerMale,
                                g_sndTrax_VillagerFemale, g_sndTrax_VillagerElder, g_sndTrax_VillagerEldess,
                                g_sndTrax_VillagerBoy,    g_sndTrax_VillagerGirl};
    for (NPCSndTrax* s : sets) NPCS_SndTablePrepare(s);
}

void zNPCFish::SelfSetup() {
    xBehaveMgr* mgr = xBehaveMgr_GetSelf();
    brain = mgr ? mgr->Subscribe(&base, 0) : nullptr;
    if (!brain) return;
    brain->BrainBegin();
    BuildFolkBrain(1);
    brain->SetSafety(NPC_GOAL_IDLE);
    brain->BrainEnd();
}

uint32_t zNPCFish::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    // While cowering, standing, walking and fidgeting get their frightened versions. Talking, hurt
    // and the rest keep the normal pick.
    if (tmr_cower >= 0.0f) {
        switch (goalId) {
        case NPC_GOAL_IDLE:
        case NPC_GOAL_WAITING: return folk(FOLK_ANIM_FEAR01);
        case NPC_GOAL_WANDER:
        case NPC_GOAL_PATROL: return folk(spot == NPC_GSPOT_PATROLPAUSE ? FOLK_ANIM_FEAR01 : FOLK_ANIM_FLEE01);
        case NPC_GOAL_FIDGET: return folk(FOLK_ANIM_PRAY01);
        default: break;
        }
    }
    return zNPCVillager::AnimPick(goalId, spot, goal);
}

int32_t zNPCFish::FolkHandleMail(NPCMsg* msg) {
    switch (msg->msgid) {
    case NPC_MID_NPCDIED:
    case NPC_MID_PLYRCOLLECT:
    case NPC_MID_CHEERING: {
        if (brain) {
            const int32_t pending = brain->GIDOfPending();
            // The pending goal is tested as well as the stack, because a cheer or hurt just asked
            // for may not be in the stack yet.
            if (pending == NPC_GOAL_CHEER || pending == NPC_GOAL_HURT || goalInStack(brain, NPC_GOAL_CHEER) ||
                goalInStack(brain, NPC_GOAL_HURT))
                return 0;
        }
        // An area notice counts only if its sender is of an "NTR" type; news about other
        // characters is left unhandled.
        if (msg->infotype == NPC_MDAT_AREANOTIFY && msg->area.sender &&
            (msg->area.sender->SelfType() & 0xFFFFFF00u) != T("NTR\0"))
            return 0;
        // Cheering interrupts the calm goals in goalsWhichCheer. A fish busy with something else
        // does not cheer, yet the message still ends its fear below.
        if (brain && inCheerGoals(brain->GIDOfActive())) {
            if (auto* cheer = static_cast<zNPCGoalCheer*>(brain->FindGoal(NPC_GOAL_CHEER));
                cheer && cheer->GetID() == NPC_GOAL_CHEER)
                cheer->LoopCountSet(3);
            brain->GoalPush(NPC_GOAL_CHEER, 0);
        }
        tmr_cower = -1.0f;
        // Below zero, so Process looks for a threat again on its next run if the fish is alive.
        tmr_cowerCheck = -1.0f;
        return 1;
    }
    default: return zNPCVillager::FolkHandleMail(msg);
    }
}

// Keeps its target while that is alive and inside the cylinder, and otherwise looks for the
// nearest new one. With a target the fish cowers for a jittered alertTime. Without one it calms
// down and waits pi times a jittered alertTime before looking again. The start or end message goes
// out on every check, not just on a change.
void zNPCFish::MonitorCowering() {
    xVec3 centre = *Pos();
    const float height = config ? config->detectHeight : 0.0f;
    const float bottom = config ? config->detectOffset : 0.0f;
    if (cowerTarget.typ_target != NPC_TGT_NONE && (cowerTarget.IsDead() || !cowerTarget.InCylinder(&centre, g_rad_cowercheck, height, bottom)))
        cowerTarget.TargetClear();
    if (cowerTarget.typ_target == NPC_TGT_NONE) cowerTarget.FindNearest(0x2, &base, &centre, g_rad_cowercheck);
    const float t = config ? config->alertTime : 0.0f;
    if (cowerTarget.typ_target != NPC_TGT_NONE) {
        tmr_cower = FOLK_Jitter(t);
        tmr_cowerCheck = FOLK_Jitter(t);
        MsgToSelf(kFolkMsgCowerStart);
    } else {
        tmr_cower = -1.0f;
        tmr_cowerCheck = 3.14159265f * FOLK_Jitter(t);
        MsgToSelf(kFolkMsgCowerEnd);
    }
}

// The balloon kid.

RwRaster* zNPCBalloonBoy::rast_shadBalloon = nullptr;

void zNPCBalloonBoy::Init(xEntAsset* asset) {
    zNPCFish::Init(asset);
    // The raster is shared by the class. Clearing it here makes the next Reset look it up again.
    rast_shadBalloon = nullptr;
    if (config) config->shadowCastDist = -1.0f;
}

void zNPCBalloonBoy::Reset() {
    zNPCFish::Reset();
    if (!rast_shadBalloon) rast_shadBalloon = NPCC_FindRWRaster("shadow_balloons");
}

void zNPCBalloonBoy::SelfSetup() {
    zNPCFish::SelfSetup();
    if (!brain) return;
    // The fish's setup has already closed the brain, so it must be reopened before goals are added
    // and closed again after.
    brain->BrainExtend();
    AddBallooning(brain);
    brain->BrainEnd();
}

void zNPCBalloonBoy::AddBallooning(xPsyche* psyche) {
    for (int32_t id : {NPC_GOAL_BALLOON, NPC_GOAL_BOYRIDE, NPC_GOAL_BOYFALL, NPC_GOAL_BOYWEEP, NPC_GOAL_BOYSWIM})
        psyche->AddGoal(id, nullptr);
}

// Relies on the five balloon goals having consecutive ids, with NPC_GOAL_BALLOON first and
// NPC_GOAL_BOYSWIM last.
int32_t zNPCBalloonBoy::IAmBallooning() {
    const int32_t g = GIDOfActive();
    return g >= NPC_GOAL_BALLOON && g <= NPC_GOAL_BOYSWIM;
}

uint32_t zNPCBalloonBoy::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    switch (goalId) {
    case NPC_GOAL_BALLOON: return folk(FOLK_ANIM_RIDE01);
    case NPC_GOAL_BOYRIDE: return folk(spot == NPC_GSPOT_ALTA ? FOLK_ANIM_BUMP01 : FOLK_ANIM_RIDE01);
    case NPC_GOAL_BOYFALL: return folk(spot == NPC_GSPOT_ALTA ? FOLK_ANIM_LAND01 : FOLK_ANIM_FALL01);
    case NPC_GOAL_BOYWEEP: return folk(FOLK_ANIM_WEEP01);
    case NPC_GOAL_BOYSWIM: return folk(FOLK_ANIM_SWIM01);
    default: return zNPCFish::AnimPick(goalId, spot, goal);
    }
}

int32_t zNPCBalloonBoy::FolkHandleMail(NPCMsg* msg) {
    if (msg->msgid == NPC_MID_SYSEVENT) {
        if (int32_t r = ParseSysEvent(msg)) return r;
    } else if (IAmBallooning()) {
        return 1;
    }
    return zNPCFish::FolkHandleMail(msg);
}

// Returns 1 to stop the event here and 0 to let the fish handling see it.
int32_t zNPCBalloonBoy::ParseSysEvent(NPCMsg* msg) {
    if (msg->infotype != NPC_MDAT_SYSEVENT) return 0;
    const NPCSysEvent& e = msg->sysevent;
    switch (e.event) {
    case kEvPlatformSnap: {
        xBase* w = e.paramWidget;
        xBase* f = e.from;
        // The event's widget is preferred and its sender is the fallback. The type test guards the
        // cast; if neither is a platform, the kid goes back to idle.
        if (w && w->baseType == kPlatformType) platform = reinterpret_cast<xEnt*>(w);
        else if (f && f->baseType == kPlatformType) platform = reinterpret_cast<xEnt*>(f);
        else platform = nullptr;
        if (brain) brain->GoalSet(platform ? NPC_GOAL_BALLOON : NPC_GOAL_IDLE, 0);
        return 1;
    }
    case kEvPlatformFall: return 1;
    case kEvSetActiveOn:
    // Let through even during a ride, unlike the other events, which the default case swallows
    // then. A forced conversation is one of those.
    case kEvSetActiveOff: return 0;
    default: return IAmBallooning() ? 1 : 0;
    }
}

// The swimsuit character.

void zNPCKessraBikini::Reset() {
    zNPCVillager::Reset();
    tmr_leak = 0.0f;
}

void zNPCKessraBikini::Process(xScene* scene, float dt) {
    zNPCVillager::Process(scene, dt);
    VFXLeakyFaucet(dt);
}

// The seated character.

void zNPCQuorManChair::Init(xEntAsset* asset) {
    zNPCVillager::Init(asset);
    // Neither 0x2 nor 0x4 is set, so PhysicsFlags gives 0 for this character.
    moveFlags = 1;
    vulnerability = 0x9EFFFFFFu;
}

void zNPCQuorManChair::Reset() {
    zNPCVillager::Reset();
    FlagPatrol() = 0;
    FlagWander() = 0;
    chairFlags = 0;
    if (globals.sceneCur && globals.sceneCur->id == kSceneWV02 && npcAsset && npcAsset->extraIds[1]) {
        xBase* b = zSceneFindObject(npcAsset->extraIds[1]);
        // Bit 0x1 records that the linked task box has reached its end state. It is worked out
        // afresh at each reset and switches AnimPick to the special poses.
        if (b && b->baseType == kTaskBoxType && reinterpret_cast<ztaskbox*>(b)->StatusGet() == ztaskbox::STATE_END)
            chairFlags |= 0x1;
    }
}

// Does not call the villager's Process, so the size cheat check and the common step are skipped.
// That is why the scale is copied here, to each model in the chain.
void zNPCQuorManChair::Process(xScene*, float dt) {
    if (brain) brain->Timestep(dt, nullptr);
    if ((npcFlags & NPC_FLAG_SCALE_MODEL) && config)
        for (xModelInstance* m = model; m; m = m->next) m->scale = config->modelScale;
}

void zNPCQuorManChair::SelfSetup() {
    xBehaveMgr* mgr = xBehaveMgr_GetSelf();
    brain = mgr ? mgr->Subscribe(&base, 0) : nullptr;
    if (!brain) return;
    // A smaller brain than BuildFolkBrain makes: no scripting or cheering goals, and idle uses the
    // stricter face-to-face rule.
    brain->BrainBegin();
    if (xGoal* g = brain->AddGoal(NPC_GOAL_IDLE, nullptr)) g->SetCallbacks(QURC_grul_goAlert, nullptr, nullptr, this);
    brain->AddGoal(NPC_GOAL_FIDGET, nullptr);
    brain->AddGoal(NPC_GOAL_HURT, nullptr);
    AddTalking(brain, nullptr, nullptr, nullptr, nullptr);
    brain->SetSafety(NPC_GOAL_IDLE);
    brain->BrainEnd();
}

uint32_t zNPCQuorManChair::AnimPick(int32_t goalId, int32_t spot, xGoal* goal) {
    if (chairFlags & 0x1) {
        switch (goalId) {
        case NPC_GOAL_IDLE:
        case NPC_GOAL_FIDGET:
        case NPC_GOAL_HURT:
        case NPC_GOAL_PLAYERNEAR: return folk(FOLK_ANIM_SPECIAL01);
        case NPC_GOAL_TALK:
        case NPC_GOAL_CHATTER:
        case NPC_GOAL_SPEAK:
            // Unlike TalkIndex, this makes no random pick: without a requested animation from 0 to
            // 3 the special pose stays. A request of 2 on a super friend gives Talk03.
            if (speakAnim >= 0 && speakAnim <= 3) {
                if (!IsSuperFriend() || speakAnim == 0) return folk(FOLK_ANIM_TALK01);
                return folk(FOLK_ANIM_TALK02 + speakAnim - 1);
            }
            return folk(FOLK_ANIM_SPECIAL01);
        default: break;
        }
    }
    return zNPCVillager::AnimPick(goalId, spot, goal);
}
