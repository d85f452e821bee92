/*
 * Runs the villagers' goals for greeting the player, talking, chattering, cheering, being hurt,
 * and the balloon kid's ride and fall. GOALCreate_Villager builds a goal from its id; from then on
 * Process steers the NPC and names the next goal. Being near the player leads to a pushed talk,
 * which pops back when it is over. The balloon goal pushes the ride, which swaps to the fall, then
 * to weeping and at last to idle. Several message handlers only record a request or drop a
 * pointer, and the next Process acts on it. The cheat counter and the trick hash tables are shared
 * by all villagers.
 */
#include "game/npc/zNPCGoalVillager.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/xAnim.h"
#include "engine/behave/xPsyche.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEntFrame.h"
#include "engine/jaw/xJaw.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/pad/xPad.h"
#include "engine/util/xString.h"
#include "game/enemies/zNPCTypeVillager.h"
#include "game/npc/zNPCGlyph.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zEntPickup.h"
#include "game/worldobj/zGoo.h"
#include "game/worldobj/zSurface.h"
#include "game/scene/zScene.h"

namespace {

constexpr uint32_t kTypeGorvy = 0x4E544638;    // "NTF8"
constexpr uint32_t kTypeGrutt = 0x4E544641;    // "NTFA"
constexpr uint32_t kTypeSkarvel = 0x4E54463C;  // "NTF<"
constexpr uint32_t kSceneQH02 = 0x51483032;
constexpr uint32_t kTalkButton = XPAD_R;
// About 2*pi/100. The two prompt glyphs get it with opposite signs, so they are told apart by the
// direction of their spin.
constexpr float kSpin = 0.06283186f;
constexpr uint32_t kEvSetActiveOff = 473;
constexpr uint32_t kEvPlatformSnap = 429;
constexpr uint32_t kEvPlatformFall = 430;
constexpr int32_t kSoundOneLiner = 24;
constexpr int32_t kSoundCheer = 5;
constexpr int32_t kSoundHurt = 3;

// Unchecked downcast: these goals must be given only to a zNPCVillager. A null NPC stays null,
// which is why callers test the result.
zNPCVillager* folkOf(const zNPCGoalCommon* g) { return static_cast<zNPCVillager*>(g->NPC()); }

// The near, talk and speak goals call this in Enter and pair it with RestoreColFlags in Exit.
void clearGravity(zNPCCommon* npc) {
    npc->pflags &= uint8_t(~XENT_PHYS_GRAVITY);
    npc->VelStop();
}

// Turns toward the player when farther than the distance (squared).
void faceThePlayer(zNPCCommon* npc, float dt, float minDs2) {
    xVec3 v{};
    const float ds2 = npc->XYZDstSqToPlayer(&v);
    // A squared distance this large is taken to mean there is no usable player direction, so the
    // NPC keeps its facing.
    if (ds2 >= 1e17f) return;
    // The threshold also keeps the division below away from zero. It is squared: a caller that
    // wants 0.25 units passes 0.0625.
    if (ds2 > minDs2) {
        v = v * (1.0f / std::sqrt(ds2));
        npc->TurnToFace(dt, &v, -1.0f);
    }
}

// The automatic talk animation's next delay: a 0.25 (r - 0.5) + b, a and b
// each 3 or 6 by one random bit.
float talkAnimDelay() {
    const float a = (xrand() & 0x800000) ? 6.0f : 3.0f;
    const float r = xurand();
    const float b = (xrand() & 0x800000) ? 6.0f : 3.0f;
    // With r from 0 to 1 the result lies within 0.375 or 0.75 of b. For a = 6 and b = 3 it runs
    // from 2.25 to 3.75; for a = b = 6, from 5.25 to 6.75.
    return a * 0.25f * (r - 0.5f) + b;
}

// Does nothing unless the model has a playing single animation, so callers need not check for one.
void setJaw(zNPCCommon* npc, float j) {
    if (npc->model && npc->model->anim && npc->model->anim->single) npc->model->anim->single->bilinearLerp[0] = j;
}

// Time advances only while there is jaw data. Without data the blend is forced to 0, so the mouth
// does not stay stuck in its last pose.
void stepJaw(zNPCCommon* npc, void* jawData, float* jawTime, float dt) {
    if (jawData) {
        *jawTime += dt;
        setJaw(npc, xJaw_EvalData(jawData, *jawTime));
    } else {
        setJaw(npc, 0.0f);
    }
}

// Timers expire when they are below zero, not at zero, so the result has to be able to go
// negative: 0.01 less a dt of 0.03 gives -0.02, and the next test passes. The floor of -1 stops an
// idle timer from running down without end.
float countDown(float t, float dt) { return std::max(-1.0f, t - dt); }

// Works on a copy, so the NPC is not moved. Without a config it falls back to the bare position.
xVec3 centreOf(zNPCCommon* npc) {
    xVec3 c = *npc->Pos();
    if (npc->config) c.y += npc->config->boundOffset.y;
    return c;
}

// G must have a constructor that takes the id. The id and the grow object go to an overloaded
// operator new, so these goals are not plain heap objects.
template <class G>
xFactoryInst* makeGoal(int32_t id, ZyvMemGrow* grow) {
    return new (uint32_t(id), grow) G(id);
}

// Shared by all villagers and never reset here, so calls from different NPCs count together.
int32_t sMedicCount = 0;
uint32_t sDogTrixHashes[3][10] = {};
int32_t sDogTrixCounts[3] = {};
bool sDogTrixReady = false;

}  // namespace

float FOLK_Jitter(float t) { return t * (1.0f + 0.25f * (xurand() - 0.5f)); }

// An id outside this list gives null, so a caller has to check the result. A new villager goal
// needs its case here.
xFactoryInst* GOALCreate_Villager(int32_t goalId, ZyvMemGrow* grow, void*) {
    switch (goalId) {
    case NPC_GOAL_CHEER: return makeGoal<zNPCGoalCheer>(goalId, grow);
    case NPC_GOAL_HURT: return makeGoal<zNPCGoalHurt>(goalId, grow);
    case NPC_GOAL_PLAYERNEAR: return makeGoal<zNPCGoalPlayerNear>(goalId, grow);
    case NPC_GOAL_TALK: return makeGoal<zNPCGoalTalk>(goalId, grow);
    case NPC_GOAL_CHATTER: return makeGoal<zNPCGoalChatter>(goalId, grow);
    case NPC_GOAL_SPEAK: return makeGoal<zNPCGoalSpeak>(goalId, grow);
    case NPC_GOAL_BALLOON: return makeGoal<zNPCGoalBalloon>(goalId, grow);
    case NPC_GOAL_BOYRIDE: return makeGoal<zNPCGoalBoyRide>(goalId, grow);
    case NPC_GOAL_BOYFALL: return makeGoal<zNPCGoalBoyFall>(goalId, grow);
    case NPC_GOAL_BOYWEEP: return makeGoal<zNPCGoalBoyWeep>(goalId, grow);
    case NPC_GOAL_BOYSWIM: return makeGoal<zNPCGoalBoySwim>(goalId, grow);
    default: return nullptr;
    }
}

// The player near.

int32_t zNPCGoalPlayerNear::Enter(float dt, void* ctxt) {
    zNPCVillager* npc = folkOf(this);
    pnFlags = 0;
    if (npc) {
        // Has to come first, since the result chooses between the prompts: a conversation gets the
        // talk glyph and widget, mere conversation ids get only the other glyph.
        npc->FindMyConverse();
        if (npc->converse) {
            pnFlags |= PN_HAS_CONVERSE;
            // Acquiring may yield null, and the goal then runs without a glyph; later uses test
            // the pointer for that reason.
            if ((glyph = GLYF_Acquire(NPC_GLYPH_TALK))) {
                glyph->Enable(1);
                const xVec3 s{kSpin, 0.0f, 0.0f};
                glyph->RotSet(&s, 1);
            }
            talkWidget = NPCWidget_Find(NPC_WIDGE_TALK);
        } else if (npc->HasConverseIds()) {
            if ((glyph = GLYF_Acquire(NPC_GLYPH_TALKOTHER))) {
                glyph->Enable(1);
                const xVec3 s{-kSpin, 0.0f, 0.0f};
                glyph->RotSet(&s, 1);
            }
            pnFlags |= PN_HAS_TASKBOX;
        }
        clearGravity(npc);
    }
    tmr_idleAnim = FOLK_Jitter(4.0f);
    if (zGameExtras_CheatFlags() & FOLK_CHEAT_MEDICS) ChkCheatMedic();
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalPlayerNear::Exit(float dt, void* ctxt) {
    zNPCVillager* npc = folkOf(this);
    // Gives back what Enter acquired and nulls both pointers, so a later Enter that finds no
    // conversation does not work with an old glyph or widget.
    if (glyph) glyph->Discard();
    if (talkWidget) talkWidget->Off(npc, 0);
    glyph = nullptr;
    talkWidget = nullptr;
    if (npc) {
        npc->TossMyConverse();
        npc->RestoreColFlags();
    }
    pnFlags = 0;
    return xGoal::Exit(dt, ctxt);
}

// Hides the glyph but keeps it, so Resume can show it again without acquiring a new one.
int32_t zNPCGoalPlayerNear::Suspend(float dt, void* ctxt) {
    if (glyph) glyph->Enable(0);
    if (talkWidget) talkWidget->Off(folkOf(this), 0);
    return xGoal::Suspend(dt, ctxt);
}

int32_t zNPCGoalPlayerNear::Resume(float dt, void* ctxt) {
    zNPCVillager* npc = folkOf(this);
    // The conversation may be gone after the goal on top has finished. The prompt returns only if
    // there is still something to say; otherwise it is released just as in Exit. The widget is not
    // switched on here, because Process does that by distance.
    if ((npc && npc->converse) || (pnFlags & PN_HAS_TASKBOX)) {
        if (glyph) glyph->Enable(1);
    } else {
        if (glyph) glyph->Discard();
        if (talkWidget) talkWidget->Off(npc, 0);
        glyph = nullptr;
        talkWidget = nullptr;
        pnFlags = 0;
    }
    tmr_idleAnim = FOLK_Jitter(4.0f);
    return zNPCGoalCommon::Resume(dt, ctxt);
}

int32_t zNPCGoalPlayerNear::NPCMessage(NPCMsg* msg) {
    // Only records the request, as the goal change has to come from Process. When the goal is not
    // active the message counts as unhandled.
    if (msg->msgid == NPC_MID_PLAYERNEAR && GetState() == GOALSTATE_ACTIVE) {
        pnFlags |= PN_TALK_ASKED;
        return 1;
    }
    return 0;
}

// The off radius is larger than the on radius, so the widget does not flicker at the edge. At a
// distance of 4.5 it keeps whatever state it had.
void zNPCGoalPlayerNear::PromptRadii(float* on, float* off) const {
    *on = 4.0f;
    *off = 5.0f;
    const zNPCCommon* npc = NPC();
    if (npc && npc->SelfType() == kTypeGorvy && globals.sceneCur && globals.sceneCur->id == kSceneQH02) {
        *on = 2.75f;
        *off = 3.25f;
    }
}

int32_t zNPCGoalPlayerNear::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCVillager* npc = folkOf(this);
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    if (pnFlags & PN_TALK_ASKED) {
        // Cleared before the push, or the talk would start again as soon as this goal resumed.
        pnFlags &= ~PN_TALK_ASKED;
        *trantype = GOAL_TRAN_PUSH;
        return NPC_GOAL_TALK;
    }
    // Tested after the talk request, so a request already made wins over the player looking away.
    if (npc->SomethingWonderful() || !npc->PlayerIsStaring()) {
        *trantype = GOAL_TRAN_SET;
        return NPC_GOAL_IDLE;
    }
    if (zGameExtras_CheatFlags() & FOLK_CHEAT_DOGTRIX) {
        int32_t goal = 0;
        if (ChkCheatDogTrix(&goal, trantype)) return goal;
    }
    float on = 0.0f, off = 0.0f;
    PromptRadii(&on, &off);
    const float ds2 = npc->XZDstSqToPlayer(nullptr, nullptr);
    if (talkWidget) {
        // Distances stay squared to save a root: with the usual radii the widget goes off above 25
        // and on below 16.
        if (ds2 > off * off) talkWidget->Off(npc, 0);
        else if (ds2 < on * on) talkWidget->On(npc, 0);
    }
    // Of several villagers in range only the one holding the widget's lock reacts to the button.
    // The message sets the flag read at the top of Process, so the talk starts in a later call at
    // the earliest.
    if (talkWidget && talkWidget->NPCIsTheLocker(npc) && talkWidget->IsVisible() && globals.activePad &&
        (globals.activePad->pressed & kTalkButton))
        zNPCMsg_SendMsg(NPC_MID_PLAYERNEAR, npc);
    if (glyph && npc->config) {
        const NPCConfig* c = npc->config;
        xVec3 p = *npc->Pos();
        // Places the glyph at the top of the bound. A box adds its half height, any other bound
        // twice extent.x: an offset of 1 and an extent of 0.5 give 2 above the NPC's position. Two
        // types then get their own correction.
        p.y += c->boundIsBox ? c->boundOffset.y + c->boundExtent.y : c->boundOffset.y + 2.0f * c->boundExtent.x;
        if (npc->SelfType() == kTypeGrutt) p.y += (zGameExtras_CheatFlags() & FOLK_CHEAT_BIGGRUTT) ? 1.0f : 0.5f;
        else if (npc->SelfType() == kTypeSkarvel) p.y += -2.2f;
        glyph->PosSet(&p);
        glyph->RotAddDelta(nullptr);
    }
    if (tmr_idleAnim < 0.0f) {
        // Later gaps are longer than the first: 7 to 9 from the jitter plus up to 4 more, so 7 to
        // 13 in all.
        tmr_idleAnim = FOLK_Jitter(8.0f) + 4.0f * xurand();
        DoAutoAnim(NPC_GSPOT_STARTALT, 0);
        if (zGameExtras_CheatFlags() & FOLK_CHEAT_PANHANDLE) DoCheatPanHandle();
    } else {
        tmr_idleAnim = countDown(tmr_idleAnim, dt);
    }
    npc->VelStop();
    xEnt* player = zEntPlayer_Entity();
    // Without a player model the vector stays zero, fails the length test below and leaves the
    // facing alone.
    xVec3 v = player && player->model ? *xEntGetPos(player) - *npc->Pos() : xVec3{};
    const float len2 = v.x * v.x + v.y * v.y + v.z * v.z;
    if (len2 > 1.0f) {
        v = v * (1.0f / std::sqrt(len2));
        // Negated after normalizing, so the same turn code shows the player the villager's back.
        if (zGameExtras_CheatFlags() & FOLK_CHEAT_TURNBACK) v = v * -1.0f;
        npc->TurnToFace(dt, &v, -1.0f);
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

void zNPCGoalPlayerNear::ChkCheatMedic() {
    const int32_t v = sMedicCount;
    sMedicCount = v - 1;
    // Tests the value from before the decrement. The counter starts at 0, so the first call heals
    // at once and then draws a new count of 5 or more. A count of 5 heals on the fifth call after
    // that, when v is 1.
    if (v < 2) {
        sMedicCount = 5 + int32_t(std::floor(5.0f * xurand()));
        zEntPlayer_GiveHealth(1);
    }
}

void zNPCGoalPlayerNear::DoCheatPanHandle() {
    // Takes nothing at 75000 or below, so the count cannot be driven under 74501.
    if (globals.shinyCount > 75000) globals.shinyCount -= 500;
}

// Returns 1 only when the player is in one of the listed animation states. The goal and transition
// are written in that case alone, so Process may use them only then.
int32_t zNPCGoalPlayerNear::ChkCheatDogTrix(int32_t* goal, en_trantype* trantype) {
    if (!sDogTrixReady) {
        static const char* const kLists[3][10] = {
            {"DJumpStart01", "DJumpApex01", "BBounceStrike01"},
            {"DJumpStart01", "DJumpApex01", "StunLand"},
            {"LassoSwing", "SlipIdle01", "LCopter01", "LCopterHeadUp01", "TailSlide01", "TailSlideJumpStart01",
             "TailSlideJumpApex01", "TailSlideFall01", "TailSlideLand01", "TailSlideDJumpApex01"},
        };
        for (int32_t c = 0; c < 3; ++c) {
            sDogTrixCounts[c] = 0;
            // Unused places in a list are null and end the loop, giving counts of 3, 3 and 10.
            // Hashing happens once, on the first check.
            for (int32_t i = 0; i < 10 && kLists[c][i]; ++i) sDogTrixHashes[c][sDogTrixCounts[c]++] = xStrHash(kLists[c][i]);
        }
        sDogTrixReady = true;
    }
    // Keeps the index within the three lists whatever the current player value is.
    const int32_t who = std::clamp(gCurrentPlayer, 0, 2);
    const xModelInstance* m = globals.player.model;
    const xAnimState* st = m && m->anim && m->anim->single ? m->anim->single->state : nullptr;
    if (!st) return 0;
    const uint32_t* list = sDogTrixHashes[who];
    if (std::find(list, list + sDogTrixCounts[who], st->id) == list + sDogTrixCounts[who]) return 0;
    static const uint32_t kRewards[5] = {4, 3, 2, 1, 4};
    zEntPickup_SpawnNRewards(kRewards, 5, centreOf(NPC()));
    *trantype = GOAL_TRAN_PUSH;
    *goal = NPC_GOAL_CHEER;
    return 1;
}

// The talk.

int32_t zNPCGoalTalk::Enter(float dt, void* ctxt) {
    // Cleared before start_talk, so a stop message that came during that call would not be wiped
    // out.
    talkOver = 0;
    talkStopped = 0;
    sndRefs[0] = sndRefs[1] = 0;
    zNPCVillager* npc = folkOf(this);
    if (npc) {
        if (!npc->converse) npc->FindMyConverse();
        if (npc->converse) {
            // The greeter needs its NPC and has to be registered before the talk starts, or it
            // could miss the first callbacks.
            npc->greeter.npc = npc;
            npc->converse->set_callback(&npc->greeter);
            npc->converse->start_talk(npc);
        }
        npc->WonderOfTalking(1, nullptr);
        startPos = *npc->Pos();
        clearGravity(npc);
    }
    // Shortest time a talk lasts: Process ignores a stop until this has run out.
    tmr_talkEnd = 0.25f;
    tmr_anim = FOLK_Jitter(5.0f);
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalTalk::Exit(float dt, void* ctxt) {
    if (zNPCVillager* npc = folkOf(this)) {
        npc->WonderOfTalking(0, nullptr);
        npc->RestoreColFlags();
    }
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalTalk::NPCMessage(NPCMsg* msg) {
    switch (msg->msgid) {
    case NPC_MID_TALKSTART:
        // A new start cancels a pending stop, and also an ending that Process has already decided
        // on.
        talkStopped = 0;
        talkOver = 0;
        return 1;
    case NPC_MID_DAMAGE: return 1;
    case NPC_MID_TALKSTOP: talkStopped = 1; return 1;
    default: return 0;
    }
}

int32_t zNPCGoalTalk::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCVillager* npc = folkOf(this);
    if (talkOver) {
        // With a goal underneath, pop back to it and keep the conversation, which
        // zNPCGoalPlayerNear looks for in Resume. Without one, drop the conversation and go to the
        // psyche's fallback goal.
        if (psyche && psyche->IndexInStack(goalId) > 0) {
            *trantype = GOAL_TRAN_POP;
            return 0;
        }
        if (npc) npc->TossMyConverse();
        *trantype = GOAL_TRAN_SET;
        return psyche ? psyche->GIDOfSafety() : 0;
    }
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    npc->VelStop();
    if (npc->frame) {
        // Holds the NPC on the spot where the talk began. Height is left alone, so it can still
        // follow the ground.
        npc->frame->mat.pos.x = startPos.x;
        npc->frame->mat.pos.z = startPos.z;
        npc->frame->mode |= 0x1;
    }
    faceThePlayer(npc, dt, 0.001f);
    if (tmr_talkEnd < 0.0f && talkStopped && !talkOver) {
        npc->SndKillSounds(2, 0);
        // The goal change waits for the next call, where the test at the top of Process picks the
        // way out.
        talkOver = 1;
    }
    if (tmr_anim < 0.0f) {
        DoAutoAnim(NPC_GSPOT_ALTA, 0);
        tmr_anim = talkAnimDelay();
    }
    tmr_talkEnd = countDown(tmr_talkEnd, dt);
    tmr_anim = countDown(tmr_anim, dt);
    stepJaw(npc, jawData, &jawTime, dt);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// Speaking outside a conversation.

int32_t zNPCGoalSpeak::Enter(float dt, void* ctxt) {
    if (zNPCVillager* npc = folkOf(this)) {
        npc->WonderOfTalking(1, nullptr);
        startPos = *npc->Pos();
        clearGravity(npc);
    }
    tmr_anim = FOLK_Jitter(5.0f);
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalSpeak::Exit(float dt, void* ctxt) {
    if (zNPCVillager* npc = folkOf(this)) {
        npc->WonderOfTalking(0, nullptr);
        npc->RestoreColFlags();
    }
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalSpeak::NPCMessage(NPCMsg* msg) {
    // Claims every message but this one event, so damage and other messages do not break into the
    // speech. The infotype is checked before sysevent is read, since it tells which payload the
    // message holds.
    if (msg->msgid == NPC_MID_SYSEVENT && msg->infotype == NPC_MDAT_SYSEVENT && msg->sysevent.event == kEvSetActiveOff)
        return 0;
    return 1;
}

int32_t zNPCGoalSpeak::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCVillager* npc = folkOf(this);
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    npc->VelStop();
    xVec3 v{};
    // Uses the level distance, unlike the talk goal, so a player directly above or below gives no
    // direction to turn to.
    const float ds2 = npc->XZDstSqToPlayer(&v, nullptr);
    if (ds2 > 0.001f) {
        v = v * (1.0f / std::sqrt(ds2));
        npc->TurnToFace(dt, &v, -1.0f);
    }
    if (tmr_anim < 0.0f) {
        DoAutoAnim(NPC_GSPOT_ALTA, 0);
        tmr_anim = talkAnimDelay();
    }
    tmr_anim = countDown(tmr_anim, dt);
    stepJaw(npc, jawData, &jawTime, dt);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// Chatter.

int32_t zNPCGoalChatter::Enter(float dt, void* ctxt) {
    if (zNPCCommon* npc = NPC()) {
        // A particular sound plays only if both the flag and the sound id were set before Enter.
        // Both are cleared afterwards, so the next chatter is random again unless a sound is
        // handed over anew.
        if ((infoFlags & kChatterHanded) && sndHanded) {
            const float radius = npc->config ? npc->config->soundRadius : 0.0f;
            sndHandle = npc->SndStart(sndHanded, NPCS_SndFindProps(en_NPC_SOUND(kSoundOneLiner)), radius);
        } else {
            npc->SndPlayRandom(kSoundOneLiner);
        }
    }
    sndHanded = 0;
    infoFlags &= uint16_t(~kChatterHanded);
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalChatter::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCCommon* npc = NPC();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    faceThePlayer(npc, dt, 0.25f * 0.25f);
    npc->VelStop();
    // The short wait keeps a sound that has not started yet from passing for one that has ended.
    // After it, a free channel 2 or no sound at all ends the chatter.
    if (psyche && psyche->TimerGet(0) > 0.25f && (!npc->SndChanIsBusy(2) || !npc->SndIsAnyPlaying())) {
        *trantype = GOAL_TRAN_SET;
        return NPC_GOAL_IDLE;
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// Cheer and hurt.

int32_t zNPCGoalCheer::Enter(float dt, void* ctxt) {
    if (zNPCCommon* npc = NPC()) npc->SndPlayRandom(kSoundCheer);
    return zNPCGoalLoopAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalCheer::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    if (zNPCCommon* npc = NPC()) {
        faceThePlayer(npc, dt, 0.25f * 0.25f);
        npc->VelStop();
    }
    return zNPCGoalLoopAnim::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalHurt::Enter(float dt, void* ctxt) {
    if (zNPCCommon* npc = NPC()) npc->SndPlayRandom(kSoundHurt);
    // Pays out once per hurt, on entry, and not on each frame of the animation.
    ChkRewardCheat();
    return zNPCGoalPushAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalHurt::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    if (zNPCCommon* npc = NPC()) npc->VelStop();
    return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
}

void zNPCGoalHurt::ChkRewardCheat() {
    zNPCCommon* npc = NPC();
    if (!npc || !(zGameExtras_CheatFlags() & FOLK_CHEAT_RICHPEEP)) return;
    static const uint32_t kRewards[3] = {4, 2, 1};
    zEntPickup_SpawnNRewards(kRewards, 3, centreOf(npc));
}

// The balloon kid.

namespace {
zNPCBalloonBoy* boyOf(const zNPCGoalCommon* g) { return static_cast<zNPCBalloonBoy*>(g->NPC()); }
}  // namespace

int32_t zNPCGoalBalloon::Enter(float dt, void* ctxt) {
    // Marks the whole time the balloon goal exists, including the ride pushed on top of it; Exit
    // clears it.
    if (zNPCBalloonBoy* boy = boyOf(this)) boy->ballooning = 1;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalBalloon::Exit(float dt, void* ctxt) {
    if (zNPCBalloonBoy* boy = boyOf(this)) boy->ballooning = 0;
    return xGoal::Exit(dt, ctxt);
}

// Never stays put: each call asks for another goal, the ride while there is a platform and the
// fall once there is none.
int32_t zNPCGoalBalloon::Process(en_trantype* trantype, float, void*, xScene*) {
    zNPCBalloonBoy* boy = boyOf(this);
    if (boy && boy->platform) {
        *trantype = GOAL_TRAN_PUSH;
        return NPC_GOAL_BOYRIDE;
    }
    *trantype = GOAL_TRAN_SET;
    return NPC_GOAL_BOYFALL;
}

int32_t zNPCGoalBalloon::NPCMessage(NPCMsg* msg) {
    // Claims damage and the platform events without acting on them. The reactions are in
    // zNPCGoalBoyRide.
    if (msg->msgid == NPC_MID_DAMAGE) return 1;
    if (msg->msgid == NPC_MID_SYSEVENT && msg->infotype == NPC_MDAT_SYSEVENT &&
        (msg->sysevent.event == kEvPlatformSnap || msg->sysevent.event == kEvPlatformFall))
        return 1;
    return 0;
}

int32_t zNPCGoalBoyRide::Enter(float dt, void* ctxt) {
    if (zNPCBalloonBoy* boy = boyOf(this)) boy->collideCountdown = 0;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalBoyRide::Exit(float dt, void* ctxt) {
    if (zNPCBalloonBoy* boy = boyOf(this)) boy->RestoreColFlags();
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalBoyRide::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCBalloonBoy* boy = boyOf(this);
    if (!boy || !boy->platform) {
        *trantype = GOAL_TRAN_SWAP;
        return NPC_GOAL_BOYFALL;
    }
    if (boy->frame && boy->platform->model && boy->platform->model->mat) {
        const xMat4x3& pm = *boy->platform->model->mat;
        // Copies position and axes from the platform every frame, so the kid moves and tilts with
        // it. The copy is skipped if either side lacks its matrix.
        boy->frame->mat.pos = *xEntGetPos(boy->platform);
        boy->frame->mat.right = pm.right;
        boy->frame->mat.up = pm.up;
        boy->frame->mat.at = pm.at;
        boy->frame->mode |= 0x41;
    }
    boy->PlatAnimSync();
    return xGoal::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalBoyRide::NPCMessage(NPCMsg* msg) {
    zNPCBalloonBoy* boy = boyOf(this);
    if (msg->msgid == NPC_MID_SYSEVENT && msg->infotype == NPC_MDAT_SYSEVENT &&
        msg->sysevent.event == kEvPlatformFall) {
        // Dropping the pointer is the whole reaction: the next Process finds no platform and swaps
        // to the fall.
        if (boy) boy->platform = nullptr;
        return 1;
    }
    if (msg->msgid == NPC_MID_DAMAGE) {
        DoAutoAnim(NPC_GSPOT_ALTA, 0);
        if (boy) boy->PlatAnimSet(BBOY_PLATANIM_HIT);
        return 1;
    }
    return 0;
}

int32_t zNPCGoalBoyFall::CollReview(void*) {
    zNPCCommon* npc = NPC();
    // Only the first floor contact counts. Once landed is set, later contacts must not restart the
    // landing animation.
    if (landed || !npc || !npc->collis) return 0;
    const xCollis& floor = npc->collis->colls[0];
    if (!(floor.flags & k_HIT_IT)) return 0;
    zSurfaceGetSurface(&floor);
    // The flag has to be tested before the cast, since a collision object need not be an entity.
    xEnt* on = floor.object && (floor.object->flags & XBASE_ENTITY) ? reinterpret_cast<xEnt*>(floor.object) : nullptr;
    landed = on && zGooIs(on) ? 2 : 1;
    DoAutoAnim(NPC_GSPOT_ALTA, 0);
    // Read after DoAutoAnim, so it names the landing animation. Process compares against it to
    // notice when another one has taken over.
    fallAnim = npc->AnimCurStateID();
    return 1;
}

int32_t zNPCGoalBoyFall::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCCommon* npc = NPC();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    if (landed) {
        // Leaves one step early, when less than this frame's time remains, so the animation does
        // not run past its end. Landing on goo or on solid ground makes no difference here.
        if (npc->AnimTimeRemain(nullptr) < 0.001f + dt || npc->AnimCurStateID() != fallAnim) {
            *trantype = GOAL_TRAN_SET;
            return NPC_GOAL_BOYWEEP;
        }
    } else {
        // Falls with an acceleration of 10 up to a speed of 4: from rest with dt 0.1 the speed
        // goes -1, -2, -3, -4 and then stays there.
        if (npc->frame) npc->frame->vel.y = std::max(-4.0f, npc->frame->vel.y - 10.0f * dt);
        npc->collideCountdown = std::min(npc->collideCountdown, 0);
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalBoyWeep::Enter(float dt, void* ctxt) {
    // The jitter makes this 262.5 to 337.5, after which the kid goes idle.
    tmr_weep = FOLK_Jitter(300.0f);
    spin = 0.0f;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalBoyWeep::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    if (tmr_weep < 0.0f) {
        *trantype = GOAL_TRAN_SET;
        return NPC_GOAL_IDLE;
    }
    // Hits add to spin without a limit, so the cap is applied here before it is used.
    spin = std::clamp(spin, 0.0f, 150.0f);
    if (spin < 0.2f) {
        spin = 0.0f;
    } else {
        // Decays per call, not per unit of time, so the frame rate affects how long the spin
        // lasts. One hit of 16 turns at 15.76 on the first call and needs about 290 calls to fall
        // below 0.2, where it snaps to zero.
        spin *= 0.985f;
        if (zNPCCommon* npc = NPC(); npc && npc->frame) {
            npc->frame->drot.angle = -1.0f * dt * spin;
            npc->frame->mode |= XENT_FRAME_DROT;
        }
    }
    tmr_weep = countDown(tmr_weep, dt);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalBoyWeep::NPCMessage(NPCMsg* msg) {
    if (msg->msgid == NPC_MID_DAMAGE && msg->infotype == NPC_MDAT_DAMAGE && msg->dmgdata.kind == 3) {
        // Hits add up, so quick repeated ones spin the kid faster. The message is still reported
        // as unhandled.
        spin += 16.0f;
        if (zNPCCommon* npc = NPC()) npc->SndPlayRandom(kSoundHurt);
    }
    return 0;
}
