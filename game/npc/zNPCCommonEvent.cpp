// The common NPC's events, messages, damage, respawn, rewards and its words
// to the player; and the class's start-up and scene hooks.
#include <cmath>

#include "engine/cull/xUpdateCull.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/behave/xPsyche.h"
#include "game/event/zEntEvent.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCSupport.h"
#include "game/npc/zNPCFXCinematic.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSndTable.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zCombo.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zEntPickup.h"

namespace {

// The values are the event numbers that reach SysEvent. The block from 40 to 49 has to stay
// unbroken, because systemEventMessage tests it as a range.
enum : uint32_t {
    kEvVisible = 3,
    kEvInvisible = 4,
    kEvReset = 10,
    kEvKill = 37,
    kEvPatrolOn = 40,
    kEvPatrolOff = 41,
    kEvWanderOn = 42,
    kEvWanderOff = 43,
    kEvDetectOn = 44,
    kEvDetectOff = 45,
    kEvChaseOn = 46,
    kEvChaseOff = 47,
    kEvGoToSleep = 48,
    kEvWakeUp = 49,
    kEvRespawn = 50,
    kEvHit = 58,
    kEvSceneFinish = 88,
    kEvScriptBegin = 316,
    kEvScriptEnd = 317,
    kEvSetPos = 320,
    kEvSetDir = 321,
    kEvSetUpdateDistance = 377,
    kEvPlatformSnap = 429,
    kEvPlatformFall = 430,
    kEvFightOn = 437,
    kEvFightOff = 438,
    kEvKillQuietly = 441,
    kEvSplineOn = 439,
    kEvSplineOff = 440,
    kEvSpawnKillKids = 456,
    kEvLaunchShrapnel = 469,
    kEvSetActiveOn = 472,
    kEvSetActiveOff = 473,
    kEvDestroyedTiki = 478,
    kEvDestroyedRobot = 479,
    kEvCheerForMe = 502,
    kEvForceConversation = 526,
};

constexpr uint8_t kBasePlayer = 3;
constexpr uint8_t kBaseBoulder = 47;
constexpr uint8_t kBaseProjectile = 25;
constexpr uint8_t kBaseBubble = 48;
// Drops the last of the four characters of a type id: 0x4E545236 becomes 0x4E545200, which equals
// kRobots.
constexpr uint32_t kFamilyMask = 0xFFFFFF00;
constexpr uint32_t kTotems = 0x4E545400;
constexpr uint32_t kRobots = 0x4E545200;
constexpr int32_t kTypeArfDog = 0x4E545236;  // "NTR6"
constexpr int32_t kGoalLimbo = 0x4E474E37;   // "NGN7"
// Indexed by the message id less NPC_MID_DEV_A, so the order here must follow the order of those
// messages.
constexpr int32_t kGoalDev[3] = {0x4E475830, 0x4E475831, 0x4E475832};  // "NGX0" to "NGX2"
constexpr float kDamageCooldown = 0.5f;
constexpr float kTalkAfterReset = 10.0f;

// One timer for all NPCs, so a line spoken by one keeps the others quiet too. Speech is allowed
// once it falls below zero; starting at ten gives a quiet spell after a reset.
float sTalkTimer = kTalkAfterReset;

// The bit a damage kind needs in the vulnerability mask; 0 for none.
uint32_t vulnerabilityBit(uint32_t kind) {
    switch (kind) {
    case 1: return 0x40000;
    case 2: return 0x20000;
    // The bit for this kind depends on the character in play: bit 31 for 1, bit 25 for 2 and bit
    // 16 for any other value.
    case 3: return gCurrentPlayer == 1 ? 0x80000000u : (gCurrentPlayer == 2 ? 0x2000000u : 0x10000u);
    case 6: return 0x4;
    case 7: return 0x8;
    case 8: return 0x1000000;
    case 9: return 0x80000;
    case 10: return 0x8;
    case 11: return 0x200000;
    case 12: return 0x100000;
    case 13: return 0x2;
    case 14: return 0x10;
    case 15: return 0x400000;
    case 16: return 0x10;
    // Zero makes Damage skip the mask test, so a kind without a bit is let through, not blocked.
    default: return 0;
    }
}

// Picks the events that SysEvent turns into an NPC message. Those refused here go on to the base
// class.
bool systemEventMessage(uint32_t event, const xPsyche* brain) {
    if (event >= kEvPatrolOn && event <= kEvWakeUp) return true;
    if ((event >= 308 && event <= 314) || event == kEvSpawnKillKids) return true;
    if (event == kEvPlatformSnap || event == kEvPlatformFall || event == kEvFightOn || event == kEvFightOff) return true;
    // These two end in a goal change, which needs a brain; without one the base class gets the
    // event.
    if (event == kEvSetActiveOn || event == kEvSetActiveOff) return brain != nullptr;
    if (event == kEvForceConversation) return !globals.DisableForceConversation;
    return false;
}

// Whether the talk timer lets the NPC speak to the player now (and restarts it).
bool mayTalk() {
    // Zero still counts as waiting. A refusal leaves the timer as it was.
    if (sTalkTimer >= 0.0f) return false;
    // The spread is 0.75 wide around 3 seconds: a random value of 0 gives 2.625 and a value of 1
    // gives 3.375.
    sTalkTimer = 3.0f + 3.0f * 0.25f * (xurand() - 0.5f);
    return true;
}

// Several types may share one event. A type with no row gives 0, which ISeePlayer takes as nothing
// to say.
uint32_t seeEventOf(uint32_t type) {
    struct Row {
        const char* type;
        uint32_t event;
    };
    static const Row rows[] = {
        {"NTT0", 480}, {"NTT1", 481}, {"NTT2", 482}, {"NTT3", 483}, {"NTT4", 484}, {"NTR<", 485}, {"NTR=", 485},
        {"NTR>", 485}, {"NTR?", 485}, {"NTR@", 485}, {"NTR0", 486}, {"NTR1", 486}, {"NTR2", 487}, {"NTR3", 488},
        {"NTR4", 489}, {"NTR5", 490}, {"NTR7", 491}, {"NTR9", 492}, {"NTR:", 492}, {"NTR;", 493}, {"NTH0", 494},
        {"NTH2", 495}, {"NTH1", 496}, {"NTB0", 497}, {"NTB1", 498}, {"NTB2", 499}, {"NTB3", 499}, {"NTB4", 500},
    };
    // The rows hold plain pointers, so the cast restores the array of five, four characters and
    // the terminator, that xFactoryTypeId is given. Each type string must therefore be exactly
    // four characters long.
    for (const Row& r : rows)
        if (uint32_t(xFactoryTypeId(*reinterpret_cast<const char(*)[5]>(r.type))) == type) return r.event;
    return 0;
}

}  // namespace

// For messages that are only an id: the braces zero the rest, so no payload kind is set.
void zNPCCommon::MsgToSelf(int32_t msgid) {
    NPCMsg msg{};
    msg.msgid = msgid;
    msg.sendto = base.id;
    msg.from = base.id;
    zNPCMsg_SendMsg(&msg, 0.0f, this);
}

// Events are dealt with in three tiers: those answered in the switch, those sent to the NPC as a
// message so that NPCMessage can act on them, and the rest, which go to the base class. The
// handled flag starts at 1 for the first tier and is rewritten by the other two.
int32_t zNPCCommon::SysEvent(xBase* from, xBase* to, uint32_t event, const float* params, xBase* paramWidget,
                             int32_t* handled) {
    *handled = 1;
    switch (event) {
    // These are reported as handled with nothing done, which keeps them from the base class.
    case 0: case 32: case 33: case 36: case 87: case 89: case 90: case 318: case 319: case 325: case 327:
    case 329: case 332: case 322: case 323: case 324: case 326: case 328: case 330: case 331: case 333:
        return 1;
    case kEvVisible: xEntShow(this); return 1;
    case kEvInvisible: xEntHide(this); return 1;
    case kEvReset: Reset(); return 1;
    // Damage clears the cooldown for this kind, so a kill event works right after a hit. The quiet
    // kill gets no such exception and is dropped while the cooldown runs.
    case kEvKill: Damage(DMGTYP_INSTAKILL, from, nullptr); return 1;
    case kEvKillQuietly: Damage(DMGTYP_KILLEVENT, from, nullptr); return 1;
    // With three nulls the NPC goes back to its asset's position and its path pointers are
    // cleared, so the next MvptCycle starts again from the first assigned point.
    case kEvRespawn: Respawn(nullptr, nullptr, nullptr); return 1;
    case kEvHit: ConvertHitEvent(from, to, event, params, paramWidget, handled); return 1;
    case kEvSceneFinish:
        if (brain) brain->GoalNone(1, 1);
        return 1;
    case kEvScriptBegin: MsgToSelf(NPC_MID_SCRIPTBEGIN); return 1;
    case kEvScriptEnd: MsgToSelf(NPC_MID_SCRIPTEND); return 1;
    case kEvCheerForMe: MsgToSelf(NPC_MID_CHEERING); return 1;
    case kEvSetPos:
        // The entity flag must be tested before the cast, since the widget may be any kind of
        // xBase.
        if (paramWidget && (paramWidget->flags & XBASE_ENTITY) && model) {
            const xVec3 p = *xEntGetPos(reinterpret_cast<xEnt*>(paramWidget));
            xModelGetFrame(model)->pos = p;
            // The frame keeps a matrix of its own; if only the model's were moved, the two would
            // disagree about where the NPC is.
            if (frame) frame->mat.pos = p;
        }
        return 1;
    case kEvSetDir:
        if (paramWidget && (paramWidget->flags & XBASE_ENTITY) && model) {
            const xVec3& p = *xEntGetPos(reinterpret_cast<xEnt*>(paramWidget));
            xMat4x3* m = xModelGetFrame(model);
            // Height is left out so that the NPC turns on the spot and stays upright when the
            // target is above or below.
            xVec3 at{p.x - m->pos.x, 0.0f, p.z - m->pos.z};
            const float len2 = at.x * at.x + at.z * at.z;
            // A target closer than about 0.03 units on the ground gives no usable direction. The
            // heading is then kept, and the division by the length is avoided.
            if (len2 > 0.001f) {
                const float len = std::sqrt(len2);
                at = {at.x / len, 0.0f, at.z / len};
                m->at = at;
                m->up = {0.0f, 1.0f, 0.0f};
                // The cross product of up and at keeps the axes at right angles: at (0, 0, 1)
                // gives right (1, 0, 0).
                m->right = {m->up.y * at.z - m->up.z * at.y, m->up.z * at.x - m->up.x * at.z,
                            m->up.x * at.y - m->up.y * at.x};
            }
        }
        return 1;
    case kEvSetUpdateDistance:
        if (globals.updateCullMgr) {
            // Missing parameters count as 0, which means always update. Otherwise the callback
            // compares squared distances, so a distance of 20 is stored as 400.
            const float d = params ? params[0] : 0.0f;
            if (d <= 0.0f)
                xUpdateCull_SetCB(globals.updateCullMgr, this, xUpdateCull_AlwaysTrueCB, nullptr);
            else
                xUpdateCull_SetCB(globals.updateCullMgr, this, xUpdateCull_DistanceSquaredCB,
                                  xUpdateCull_FloatData(d * d));
        }
        return 1;
    case kEvLaunchShrapnel:
        // The debris assets' launch comes with the debris service.
        return 1;
    default: break;
    }
    if (systemEventMessage(event, brain)) {
        NPCMsg msg{};
        msg.msgid = NPC_MID_SYSEVENT;
        msg.sendto = base.id;
        msg.from = base.id;
        msg.infotype = NPC_MDAT_SYSEVENT;
        // These are the answers if nobody takes the event: result 1, not handled. The receiver
        // writes its own into the same message.
        msg.sysevent.result = 1;
        msg.sysevent.handled = 0;
        msg.sysevent.from = from;
        msg.sysevent.to = to;
        msg.sysevent.event = event;
        // Four floats are read whenever params is given, so the sender must supply at least that
        // many.
        for (int k = 0; k < 4; ++k) msg.sysevent.params[k] = params ? params[k] : 0.0f;
        msg.sysevent.paramWidget = paramWidget;
        // The reply is read from the local message right afterwards, so this relies on delivery
        // before the call returns.
        zNPCMsg_SendMsg(&msg, 0.0f, this);
        *handled = msg.sysevent.handled;
        return msg.sysevent.result;
    }
    *handled = 0;
    // The flag was cleared just before, which leaves it to the base class to claim the event.
    return xNPCBasic::SysEvent(from, to, event, params, paramWidget, handled);
}

// Acts on what SysEvent, Respawn and MsgToSelf send. Each payload is read only after infotype
// confirms which one was filled in. Messages with no case here still return 1.
int32_t zNPCCommon::NPCMessage(NPCMsg* msg) {
    switch (msg->msgid) {
    case NPC_MID_SYSEVENT: {
        if (msg->infotype != NPC_MDAT_SYSEVENT) return 1;
        NPCSysEvent& e = msg->sysevent;
        switch (e.event) {
        case kEvPatrolOn: settings.allowPatrol = 1; break;
        case kEvPatrolOff: settings.allowPatrol = 0; break;
        // Wandering has a switch of its own, the one the goals read.
        case kEvWanderOn: settings.allowWander = 1; break;
        case kEvWanderOff: settings.allowWander = 0; break;
        case kEvDetectOn: settings.allowDetect = 1; break;
        case kEvDetectOff: settings.allowDetect = 0; break;
        case kEvChaseOn: settings.allowChase = 1; break;
        case kEvChaseOff: settings.allowChase = 0; break;
        case kEvSplineOn: settings.useSplines = 1; break;
        case kEvSplineOff: settings.useSplines = 0; break;
        case kEvSetActiveOn:
            // A safety goal of 0 means the brain has none, and the current goal is then kept.
            if (brain && brain->GIDOfSafety()) brain->GoalSet(brain->GIDOfSafety(), 1);
            break;
        case kEvSetActiveOff:
            // Without a limbo goal nothing changes, yet the event still counts as handled, because
            // the break leads to the same ending.
            if (brain && brain->HasGoal(kGoalLimbo)) brain->GoalSet(kGoalLimbo, 1);
            break;
        // Events such as sleep and wake reach this point through the range test. Leaving handled
        // at 0 tells SysEvent that nothing was done.
        default: return 0;
        }
        e.handled = 1;
        return 1;
    }
    case NPC_MID_RESPAWN: {
        if (msg->infotype != NPC_MDAT_RESPAWN) return 1;
        NPCRespawnInfo& r = msg->respawn;
        if (model) xModelGetFrame(model)->pos = r.pos;
        if (frame) frame->mat.pos = r.pos;
        // The next point wins over the first. With neither, all four path pointers become null.
        zMovePoint* to = r.next ? r.next : r.first;
        pathPrev = pathCurrent = pathNext = pathLead = to;
        r.result = 1;
        return 1;
    }
    case NPC_MID_DEV_A:
    case NPC_MID_DEV_B:
    case NPC_MID_DEV_C: {
        // Gives 0, 1 or 2, provided the three message ids are consecutive.
        const int32_t goal = kGoalDev[msg->msgid - NPC_MID_DEV_A];
        if (brain && brain->HasGoal(goal)) brain->GoalSet(goal, 1);
        return 1;
    }
    default: return 1;
    }
}

// Decides only whether a blow counts. An accepted one is sent to the NPC as NPC_MID_DAMAGE, and
// the effect is up to whoever handles that message. The tests run from the general to the
// particular, and the cooldown starts only after all of them pass.
void zNPCCommon::Damage(uint32_t kind, xBase* who, const xVec3* direction) {
    if (!(vulnerability & NPC_VULN_DAMAGEABLE)) return;
    // The player can hurt only an NPC that has at least one of the upper sixteen bits set,
    // whatever the kind of damage.
    if (who && who->baseType == kBasePlayer && (vulnerability & 0xFFFF0000u) == 0) return;
    // Kinds above DMGTYP_SURFACE have no entry in the mask and go straight to the cooldown.
    if (kind <= DMGTYP_SURFACE) {
        const uint32_t bit = vulnerabilityBit(kind);
        if (bit && !(vulnerability & bit)) return;
    }
    // Must come before the cooldown test, or an instant kill would be lost within half a second of
    // a hit.
    if (kind == DMGTYP_INSTAKILL) damageCooldown = -1.0f;
    // The cooldown has to be below zero, not just at zero, before the next blow is taken.
    if (damageCooldown >= 0.0f) return;
    damageCooldown = kDamageCooldown;
    NPCMsg msg{};
    msg.msgid = NPC_MID_DAMAGE;
    msg.sendto = base.id;
    msg.from = who ? who->id : base.id;
    msg.infotype = NPC_MDAT_DAMAGE;
    msg.dmgdata.kind = kind;
    msg.dmgdata.who = who;
    // The receiver sees a zero vector when no direction was given, so it must not normalize it
    // blindly.
    msg.dmgdata.direction = direction ? *direction : xVec3{0.0f, 0.0f, 0.0f};
    zNPCMsg_SendMsg(&msg, 0.0f, this);
}

// Works out the damage kind from the base type of whoever sent the hit, then hands over to Damage,
// where the vulnerability and cooldown tests still apply.
void zNPCCommon::ConvertHitEvent(xBase* from, xBase*, uint32_t, const float* params, xBase*, int32_t*) {
    // Stays so when there is no sender or its type is not in the switch.
    uint32_t kind = DMGTYP_UNDECIDED;
    xVec3 dir{0.0f, 0.0f, 0.0f};
    const xVec3* direction = nullptr;
    if (from) {
        switch (from->baseType) {
        case kBasePlayer: {
            const uint32_t move = zEntPlayer_MoveInfo();
            // Bit 0x8 is tested first, so it decides when both move bits are set.
            kind = (move & 0x8) ? DMGTYP_BELOW : ((move & 0x10) ? DMGTYP_ABOVE : DMGTYP_SIDE);
            if (from->flags & XBASE_ENTITY) {
                const xVec3& p = *xEntGetPos(reinterpret_cast<xEnt*>(from));
                const xVec3& me = *xEntGetPos(this);
                // Points from the NPC to the player and is not normalized, so its length is the
                // distance between them.
                dir = {p.x - me.x, p.y - me.y, p.z - me.z};
                direction = &dir;
            }
            break;
        }
        case kBaseProjectile: kind = DMGTYP_PROJECTILE; break;
        case kBaseBoulder:
            // The bowling ball is also of the boulder type, so only its address tells the two
            // apart.
            kind = reinterpret_cast<xEnt*>(from) == globals.bowlBall ? DMGTYP_BUBBOWL : DMGTYP_BOULDER;
            break;
        case kBaseBubble:
            kind = DMGTYP_CRUISEBUBBLE;
            if (params) {
                const xVec3 p{params[0], params[1], params[2]};
                const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
                if (len > 0.001f) {
                    const xVec3& me = *xEntGetPos(this);
                    dir = {(p.x - me.x) * 2.0f / len, (p.y - me.y) * 2.0f / len, (p.z - me.z) * 2.0f / len};
                    direction = &dir;
                }
            }
            break;
        default: break;
        }
    }
    Damage(kind, from, direction);
}

void zNPCCommon::Respawn(const xVec3* pos, zMovePoint* first, zMovePoint* next) {
    NPCMsg msg{};
    msg.msgid = NPC_MID_RESPAWN;
    msg.sendto = base.id;
    msg.from = base.id;
    msg.infotype = NPC_MDAT_RESPAWN;
    // The given position comes first, then the asset's, and the origin if there is no asset
    // either.
    msg.respawn.pos = pos ? *pos : (entityAsset ? entityAsset->pos : xVec3{0.0f, 0.0f, 0.0f});
    msg.respawn.first = first;
    msg.respawn.next = next;
    msg.respawn.result = 0;
    zNPCMsg_SendMsg(&msg, 0.0f, this);
}

// Adds to the combo, spawns the pickups and then lets the NPC speak through PlayerKiltMe. The
// combo gets 1 for a type in the kTotems family and 3 for the others, with kTypeArfDog left out.
void zNPCCommon::GiveReward() {
    const uint32_t family = SelfType() & kFamilyMask;
    if (npcTypeId != kTypeArfDog) zCombo_Add(family == kTotems ? 1 : 3);
    uint32_t rewards[kNPCRewardSlots];
    uint32_t count = 0;
    // Testing config in the loop condition means an NPC without one gets no pickups but still
    // counts for the combo.
    for (int32_t k = 0; config && k < kNPCRewardSlots; ++k) {
        if (config->rewardSlots[k] < 1) continue;
        // No reward ids are kept in the global record yet, so a slot matches
        // none: the last index, and the scan ends.
        rewards[count++] = 4;
        break;
    }
    if (count) {
        xVec3 at = *xEntGetPos(this);
        zEntPickup_SpawnNRewards(rewards, count, &at);
    }
    PlayerKiltMe();
}

void zNPCCommon::PlayerKiltMe() {
    const uint32_t family = SelfType() & kFamilyMask;
    if (family != kRobots && family != kTotems) return;
    // SomethingWonderful must be asked first, because mayTalk restarts the timer when it agrees.
    // The other way round, a cutscene would use up the turn to speak without a word being said.
    if (SomethingWonderful() || !mayTalk()) return;
    if (xEnt* player = zEntPlayer_Entity())
        zEntEvent(&base, &player->base, family == kRobots ? kEvDestroyedRobot : kEvDestroyedTiki);
}

void zNPCCommon::ISeePlayer() {
    const uint32_t event = seeEventOf(SelfType());
    // Leaving before mayTalk keeps a type without a line from spending the timer that all NPCs
    // share.
    if (!event) return;
    if (SomethingWonderful() || !mayTalk()) return;
    if (xEnt* player = zEntPlayer_Entity()) zEntEvent(&base, &player->base, event);
}

float zNPCCommon_TalkTimer() { return sTalkTimer; }

void ZNPC_Common_Startup() {
    zNPCSettings_MakeDummy();
    NPCS_Startup();
    zNPCFXStartup();
    NPCSupport_Startup();
}
// Runs in the reverse order of the start-up, so the support services go before the effects.
void ZNPC_Common_Shutdown() {
    NPCSupport_Shutdown();
    zNPCFXShutdown();
}
void zNPCCommon_ScenePrepare() {
    // A conversation still open from the last scene would otherwise keep every NPC here silent.
    zNPCCommon_WonderReset();
    NPCS_SndTimersReset();
    NPCS_SndTablePrepare(g_sndTrax_General);
    NPCSupport_ScenePrepare();
}
void zNPCCommon_SceneFinish() {
    NPCSupport_SceneFinish();
    zNPCCommon::ConfigSceneDone();
}
void zNPCCommon_SceneReset() {
    // Brings back the quiet spell of ten seconds, even if an NPC was already free to speak.
    sTalkTimer = kTalkAfterReset;
    NPCSupport_SceneReset();
}
// The support services start the looped sounds.
void zNPCCommon_ScenePostInit() { NPCSupport_ScenePostInit(); }
void zNPCCommon_Timestep(xScene*, float dt) {
    // The floor of -1 stops the count from running on while staying below zero, which is what
    // mayTalk waits for. With 0.01 left and a step of 0.03 the timer reaches -0.02, and speech is
    // allowed.
    sTalkTimer = std::max(-1.0f, sTalkTimer - dt);
    NPCS_SndTimersUpdate(dt);
    NPCSupport_Timestep(dt);
}
