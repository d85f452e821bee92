// The robot goals of a hit and what follows it: the damage router, the
// knock into the air, the bash away from the camera, the afterlife that pays
// the reward and the bounty, and the respawn that grows the robot back.
#include <algorithm>
#include <cmath>

#include "engine/behave/xPsyche.h"
#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/fx/xFX.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/scrfx/xScrFx.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/fx/zFX.h"
#include "game/npc/zNPCEffectPresets.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zGoo.h"
#include "game/worldobj/zMovePoint.h"
#include "game/worldobj/zSurface.h"

namespace {

// Carries a robot from a hit to its death and back. zNPCGoalDamage takes the hit through InputInfo
// and on its next Process picks the deflate, bash, knock or afterlife goal. The knock ends in the
// afterlife, which pays the reward and then waits for a respawn message; the respawn goal grows
// the robot back and resets it on Exit. Knock and wound both learn what they struck from
// ROBO_ReviewFlung and pass it to their Process through flag bits. Data for a goal must be handed
// over before the goal is entered, since Enter uses it up.
constexpr float ds2_viberange = 900.0f;
// Shared by all robots: it counts down once for each death with a debris asset. From 60, the 61st
// such death takes it below zero and releases the extra fragments.
int32_t cnt_nextfunfrag = 60;
constexpr int32_t num_funFrag = 3;
constexpr float kPi = 3.14159265358979f;
constexpr float kAppear = 0.35f;
constexpr int32_t kHatchBone = 11;
// The wound goal's kept push flag: no alert goal lies below it.
constexpr uint32_t kWoundNoAlert = 0x10000;

// Null when there is no player or the player has no model, so callers must test it and have a
// fallback.
const xVec3* playerPos() {
    xEnt* p = zEntPlayer_Entity();
    return p && p->model ? xEntGetPos(p) : nullptr;
}

void vibeByDistance(zNPCRobot* npc) {
    const xVec3* p = playerPos();
    if (!p) return;
    npc->Vibrate(NPCC_DstSq(xEntGetPos(npc), p, nullptr), ds2_viberange);
}

// Eases from a to b with no slope at either end. t must already lie in 0 to 1, as nothing clamps
// it here: with a of 0.1 and b of 1, a t of 0.25 gives 0.24 and a t of 0.5 gives 0.55.
float smooth(float t, float a, float b) {
    const float e = 3.0f * t * t - 2.0f * t * t * t;
    return a + e * (b - a);
}

}  // namespace

// What a flung robot hit this frame.

namespace {

// A hit that hurts: a live damaging surface or goo.
bool harmfulHit(const xCollis& c) {
    if (xSurface* s = zSurfaceGetSurface(&c))
        if (s->state == 0 && zSurfaceGetDamageType(s)) return true;
    // The flag test must come before the cast, since only an object marked as an entity may be
    // read as an xEnt.
    return c.object && (c.object->flags & XBASE_ENTITY) && zGooIs(reinterpret_cast<xEnt*>(c.object));
}

}  // namespace

// Gathers one frame's hits for the CollReview of the knock and the wound. It also deals damage to
// the NPCs struck, so a second call in the same frame would hurt them twice. A null robot or one
// without collision data gives an empty review.
RoboFlungReview ROBO_ReviewFlung(zNPCRobot* npc) {
    RoboFlungReview r;
    if (!npc || !npc->collis) return r;
    xEntCollis& c = *npc->collis;
    // Slot 0 is read as the floor contact.
    r.floor = (c.colls[0].flags & k_HIT_IT) != 0;
    auto range = [&](int32_t from, int32_t to) {
        for (int32_t i = from; i < to; ++i) {
            if (!(c.colls[i].flags & k_HIT_IT)) continue;
            r.sum = r.sum + c.colls[i].depen;
            ++r.summed;
            if (harmfulHit(c.colls[i])) ++r.hazards;
        }
    };
    range(c.envStart, c.envEnd);
    range(c.statStart, c.statEnd);
    range(c.dynStart, c.dynEnd);
    // NPC hits get their own loop because they pass damage on. They add to the push but not to the
    // hazards.
    for (int32_t i = c.npcStart; i < c.npcEnd; ++i) {
        const xCollis& hit = c.colls[i];
        if (!(hit.flags & k_HIT_IT)) continue;
        r.sum = r.sum + hit.depen;
        ++r.summed;
        if (hit.object && (hit.object->flags & XBASE_ENTITY))
            if (zNPCCommon* other = zNPCCommon_FromEnt(reinterpret_cast<xEnt*>(hit.object))) {
                const xVec3 push = hit.heading * npc->speed;
                other->Damage(DMGTYP_HITBYTOSS, &npc->base, &push);
            }
    }
    return r;
}

// The damage router.

zNPCGoalDamage::zNPCGoalDamage(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(12); }

// Must run before Process, which reads the route chosen here. A blow from below leads to the bash,
// a side blow or thrown object to the knock, and other kinds straight to the afterlife.
int32_t zNPCGoalDamage::InputInfo(const NPCDamageInfo* info) {
    infoFlags = NPC_GINFO_GIVEN;
    switch (info->kind) {
    case DMGTYP_BELOW: route = 4; break;
    case DMGTYP_SIDE:
    case DMGTYP_HITBYTOSS:
    case DMGTYP_BOULDER:
    case DMGTYP_BUBBOWL:
        route = 2;
        // The knock goal gets the hit now, since its Enter needs the source of the blow and this
        // info is not kept here.
        if (psyche)
            if (auto* knock = dynamic_cast<zNPCGoalKnock*>(psyche->FindGoal(NPC_GOAL_KNOCK))) knock->InputInfo(info);
        break;
    default: route = 1; break;
    }
    if (zNPCRobot* npc = Robot()) npc->InflictPain(-1, 0);
    return infoFlags;
}

int32_t zNPCGoalDamage::NPCMessage(NPCMsg* msg) {
    if (msg->msgid != NPC_MID_DAMAGE) return 0;
    // The infotype is tested first because dmgdata holds meaning only for that type. Surface
    // damage skips the routes and goes to the afterlife; other damage arriving in this goal is
    // swallowed.
    if (msg->infotype == NPC_MDAT_DAMAGE &&
        (msg->dmgdata.kind == DMGTYP_SURFACE || msg->dmgdata.kind == DMGTYP_DAMAGE_SURFACE) && psyche)
        psyche->GoalSet(NPC_GOAL_AFTERLIFE, 0);
    return 1;
}

// Picks the next goal in a single step. The Pipsy test comes first, so that kind deflates whatever
// the route. A robot sent here without InputInfo, as the wound goal does after a hazard, goes to
// the afterlife.
int32_t zNPCGoalDamage::Process(en_trantype* trantype, float, void*, xScene*) {
    zNPCRobot* npc = Robot();
    int32_t result = 0;
    if (npc && npc->npcTypeId == kNPCTypePipsy) {
        result = ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_DEFLATE);
    } else if (!(infoFlags & NPC_GINFO_GIVEN) || route == 1) {
        if (npc) vibeByDistance(npc);
        result = ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_AFTERLIFE);
    } else if (route == 4) {
        if (npc) npc->Vibrate(NPC_VIBE_NORM, -1.0f);
        result = ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_BASHED);
    } else if (route == 2) {
        if (npc) npc->Vibrate(NPC_VIBE_NORM, -1.0f);
        result = ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_KNOCK);
    } else {
        if (npc) vibeByDistance(npc);
        result = ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_AFTERLIFE);
    }
    // Cleared so that an old hit cannot steer a later run. If this step runs again without new
    // info, the afterlife branch is taken for every kind but Pipsy.
    infoFlags = 0;
    route = 0;
    return result;
}

// The knock into the air.

zNPCGoalKnock::zNPCGoalKnock(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) {
    SetFlags(2);
    // CollReview has to run for this goal: it alone sets bits 1 and 2 of knockFlags, which Process
    // reads.
    subclassWord |= NPC_GWORD_COLLREVIEW;
}

// Finds the point the blow came from, trying the hitter's position, then the blow's direction,
// then the player. If all three fail, hitSource keeps its earlier value.
int32_t zNPCGoalKnock::InputInfo(const NPCDamageInfo* info) {
    xVec3 at{};
    zNPCRobot* npc = Robot();
    if (info->who && NPCC_pos_ofBase(info->who, &at)) {
        hitSource = at;
    } else if (npc && info->direction.length2() > 0.001f) {
        // Steps one unit back against the blow: a robot at x 10 hit along +x gets a source at x 9,
        // so Enter throws it towards +x.
        hitSource = *xEntGetPos(npc) - info->direction * (1.0f / info->direction.length());
    } else if (const xVec3* p = playerPos()) {
        hitSource = *p;
    }
    infoFlags = NPC_GINFO_GIVEN;
    return infoFlags;
}

int32_t zNPCGoalKnock::Enter(float dt, void* ctxt) {
    knockFlags = 0;
    floorFrames = 0;
    if (zNPCRobot* npc = Robot()) {
        // Remembers whether gravity was already on before forcing it, so that Exit turns it off
        // only for a robot that had none.
        if (npc->pflags & XENT_PHYS_GRAVITY) knockFlags |= 4;
        npc->pflags |= XENT_PHYS_GRAVITY;
        npc->InflictPain(1, 0);
        const xVec3* p = playerPos();
        const xVec3 from = (infoFlags & NPC_GINFO_GIVEN) ? hitSource : (p ? *p : *xEntGetPos(npc));
        xVec3 d = from - *xEntGetPos(npc);
        d.y = 0.0f;
        d = d * -1.0f;
        const float len = d.length();
        // With the source on top of the robot there is no direction to normalise, so it is thrown
        // backwards from its facing.
        d = len > 0.00001f ? d * (1.0f / len) : *NPCC_faceDir(npc) * -1.0f;
        // The lift of 0.5 is added to a flat vector of length 1, so the sum must be normalised
        // again. That leaves about 0.894 along the ground and 0.447 up; at an inverse mass of 1
        // the speeds are about 44.7 and 22.4.
        d.y = std::sin(0.523599f);
        d = d * (1.0f / d.length());
        d = d * (50.0f * (npc->config ? npc->config->invMass : 1.0f));
        // Added to the present velocity, so motion from before the blow carries into the throw.
        if (npc->frame) npc->frame->vel = npc->frame->vel + d;
        // The source is used up; a later knock without InputInfo falls back to the player's
        // position.
        infoFlags = 0;
        npc->SndPlayRandom(NPC_STYP_OUCH);
        streak = NPCC_StreakCreate(NPC_STRK_KNOCKBACK);
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalKnock::Exit(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) {
        npc->VelStop();
        if (!(knockFlags & 4)) npc->pflags &= uint8_t(~XENT_PHYS_GRAVITY);
    }
    if (streak != 0xDEAD) xFXStreakStop(streak);
    // 0xDEAD marks no streak, so a handle that was stopped is not stopped or updated again.
    streak = 0xDEAD;
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalKnock::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    // Bit 1 comes from the CollReview since the last step. The count is a total for the whole
    // knock and is not reset when the robot leaves the floor.
    if (knockFlags & 1) ++floorFrames;
    // The knock ends on the fourth frame counted on the floor, on a bounce off something while
    // clear of the floor, or when less than about a frame of animation remains.
    if (floorFrames > 3 || ((knockFlags & 2) && !(knockFlags & 1)) || npc->AnimTimeRemain(nullptr) < dt + 0.001f)
        return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_AFTERLIFE);
    npc->FacePlayer(dt, 3.0f * kPi);
    npc->collideCountdown = 0;
    // Drops the floor and bounce bits so the next CollReview starts fresh, and keeps bit 4, which
    // Exit needs for gravity.
    knockFlags &= ~3u;
    if (streak != 0xDEAD) {
        // The streak runs between two points 0.1 to either side of the robot, raised by 0.5.
        const xVec3 right = *NPCC_rightDir(npc) * 0.1f;
        xVec3 a = *xEntGetPos(npc) - right, b = *xEntGetPos(npc) + right;
        a.y += 0.5f;
        b.y += 0.5f;
        xFXStreakUpdate(streak, &a, &b);
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalKnock::CollReview(void*) {
    zNPCRobot* npc = Robot();
    if (!npc || !npc->collis) return 1;
    // A hazard touched changes nothing of the knock-back.
    const RoboFlungReview r = ROBO_ReviewFlung(npc);
    if (r.floor) knockFlags |= 1;
    const float inGoal = psyche ? psyche->TimerGet(0) : 0.0f;
    // Contacts in the first 0.1 of the timer do not count as a bounce, so whatever the robot was
    // touching at launch cannot end the knock at once. The length test covers pushes that cancel
    // out and leave no direction to bounce along.
    if (inGoal > 0.1f && r.summed && r.sum.length2() > 0.0f && npc->frame) {
        knockFlags |= 2;
        NPCC_Bounce(&npc->frame->vel, &r.sum, npc->config ? npc->config->elasticity : 1.0f);
    }
    return 1;
}

// The bash away from the camera.

zNPCGoalBashed::zNPCGoalBashed(int32_t id) : zNPCGoalRoboBase<zNPCGoalLoopAnim>(id) { SetFlags(2); }

// Replaces the velocity with a throw along the camera's view, spread sideways by two separate
// random draws. Rising at 10 against the 30 that Process takes off, the robot peaks after a third
// of a second, about 1.67 up.
int32_t zNPCGoalBashed::Enter(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) {
        npc->VelStop();
        const float g = 2.0f * xurand() - 1.0f;
        const float g2 = 2.0f * xurand() - 1.0f;
        const xMat4x3& cam = globals.camera.mat;
        if (npc->frame)
            npc->frame->vel = {5.0f * (cam.right.x * g + cam.at.x), 10.0f, 5.0f * (cam.right.z * g2 + cam.at.z)};
        LoopCountSet(1);
        npc->InflictPain(1, 0);
        npc->SndPlayRandom(NPC_STYP_OUCH);
    }
    return zNPCGoalLoopAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalBashed::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    if (zNPCRobot* npc = Robot())
        if (npc->frame) npc->frame->vel.y -= 30.0f * dt;
    return zNPCGoalLoopAnim::Process(trantype, dt, ctxt, scene);
}

// The wound: a slide back from the blow.

zNPCGoalWound::zNPCGoalWound(int32_t id) : zNPCGoalRoboBase<zNPCGoalPushAnim>(id) {
    SetFlags(2);
    // Process learns of hazards and bounces only through CollReview, so this goal needs it as the
    // knock does.
    subclassWord |= NPC_GWORD_COLLREVIEW;
}

// Fixes the slide's direction and starting speed. The direction points away from the player on the
// ground plane, and slideDir must keep length 1 because the speed is held apart from it.
int32_t zNPCGoalWound::Enter(float dt, void* ctxt) {
    woundFlags = 0;
    if (zNPCRobot* npc = Robot()) {
        const xVec3* p = playerPos();
        xVec3 d = p ? *xEntGetPos(npc) - *p : xVec3{};
        d.y = 0.0f;
        const float len = d.length();
        // Too close to the player, or without one, the offset gives no usable direction. The
        // player's facing is taken, then the robot's own, and +z if that is vertical.
        if (len < 0.0316f) {
            xEnt* player = zEntPlayer_Entity();
            d = player && player->model ? *NPCC_faceDir(player) : *NPCC_faceDir(npc);
            d.y = 0.0f;
            const float flen = d.length();
            d = flen > 0.00001f ? d * (1.0f / flen) : xVec3{0.0f, 0.0f, 1.0f};
        } else {
            d = d * (1.0f / len);
        }
        slideDir = d;
        npc->speed = npc->npcTypeId == kNPCTypeVoshVosh ? 18.0f : npc->npcTypeId == kNPCTypeSleepy ? 8.0f : 7.0f;
        if ((npc->moveFlags & NPC_MOVE_GRAVITY) && npc->frame) npc->frame->vel.y = 5.0f;
        npc->InflictPain(1, 0);
        npc->SndPlayRandom(NPC_STYP_DIZZY);
    }
    // Without the alert below there is nothing to pop back to.
    if (psyche && psyche->GIDInStack(NPC_GOAL_ALERT))
        pushFlags &= ~kWoundNoAlert;
    else
        pushFlags |= kWoundNoAlert;
    return zNPCGoalPushAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalWound::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    // The slide is driven before the exits are tested, so the robot still moves on the frame that
    // ends the goal.
    npc->ThrottleAdjust(dt, 0.0f, 7.0f);
    npc->ThrottleApply(dt, &slideDir, 0);
    // The damage goal is set without InputInfo, so its Process sends the robot to the afterlife,
    // or to the deflate goal for a Pipsy.
    if (woundFlags & 8) return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_DAMAGE);
    // With an alert goal below on the stack, the base class decides when to end. Otherwise the
    // tests that follow end the wound and set the alert goal directly.
    if (!(pushFlags & kWoundNoAlert)) return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
    if (npc->AnimCurStateID() != animPlayed || npc->AnimTimeRemain(nullptr) < dt + 0.001f || (pushFlags & 0x1))
        return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_ALERT);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalWound::CollReview(void*) {
    zNPCRobot* npc = Robot();
    if (!npc || !npc->collis) return 1;
    const RoboFlungReview r = ROBO_ReviewFlung(npc);
    if (r.floor) woundFlags |= 1;
    // A hazard counts from the first frame, with no wait as for a bounce, and returns early
    // because the slide is about to end anyway.
    if (r.hazards) {
        woundFlags |= 8;
        return 1;
    }
    const float inGoal = psyche ? psyche->TimerGet(0) : 0.0f;
    if (inGoal > 0.1f && r.summed && r.sum.length2() > 0.0f) {
        woundFlags |= 2;
        // Speed and direction are joined into one velocity for the bounce and split again after
        // it. If the bounce leaves almost nothing, the old pair stays, which avoids a division by
        // zero.
        xVec3 v = slideDir * npc->speed;
        NPCC_Bounce(&v, &r.sum, npc->config ? npc->config->elasticity : 1.0f);
        const float len = v.length();
        if (len > 0.00001f) {
            npc->speed = len;
            slideDir = v * (1.0f / len);
        }
    }
    return 1;
}

int32_t zNPCGoalWound::NPCMessage(NPCMsg* msg) {
    // A hit while wounded is swallowed.
    return msg->msgid == NPC_MID_DAMAGE ? 1 : 0;
}

// The afterlife.

zNPCGoalAfterlife::zNPCGoalAfterlife(int32_t id) : zNPCGoalRoboBase<zNPCGoalDead>(id) { SetFlags(12); }

// Pays out a death: the notice to those nearby, the gallery bounty, the glare, the sound and the
// word to the spawner. It reads the robot's present position, so it must run before Enter moves
// the body.
void zNPCGoalAfterlife::DieTheGoodDeath() {
    zNPCRobot* npc = Robot();
    if (!npc) return;
    zNPCMsg_AreaNotify(&npc->base, NPC_MID_NPCDIED, 20.0f, 0x106, nullptr, 0);
    npc->InflictPain(-1, 1);
    SetPlayerKillsVillainTimer(4.0f);
    CollectBountyOnRobot(npc->npcTypeId);
    xVec3 at = *xEntGetPos(npc);
    xScrFXGlareAdd(&at, 0.5f, 0.2f, 5.0f, 1.0f, 1.0f, 1.0f, 1.0f, nullptr);
    npc->SndPlayRandom(NPC_STYP_DEATH);
    if (npc->debrisAsset) {
        // The debris of the robot's asset is scattered by the effects layer.
        if (--cnt_nextfunfrag < 0) {
            // The next release waits for 60 deaths plus a random share of 60 more.
            cnt_nextfunfrag = 60 + int32_t(60.0f * xurand());
            for (int32_t i = 0; i < num_funFrag; ++i) {
                NPCHazard* haz = HAZ_Acquire();
                // No free hazard ends the loop, while one that cannot be configured is given back
                // and the next is tried.
                if (!haz) break;
                if (!haz->ConfigHelper(NPC_HAZ_FUNFRAG)) {
                    haz->Discard();
                    continue;
                }
                haz->SetNPCOwner(npc);
                haz->Start(xEntGetCenter(npc), -1.0f);
            }
        }
    }
    if (npc->spawnerOwner) npc->spawnerOwner->VroonNotice(0, npc);
}

int32_t zNPCGoalAfterlife::Enter(float dt, void* ctxt) {
    zNPCRobot* npc = Robot();
    // Either of the two low bits skips the death and its reward.
    if (!(deadFlags & 0x3)) DieTheGoodDeath();
    if (npc) {
        if (npc->entityAsset) {
            // The body goes back to its placed position, and the frame's matrix is set too so that
            // both agree.
            npc->MatPosSet(&npc->entityAsset->pos);
            if (npc->frame) npc->frame->mat.pos = npc->entityAsset->pos;
        }
        if (npc->spawnerOwner) {
            // With bit 2 set the death above was skipped, so its notice 0 is sent from here.
            // Notice 0 then still comes before notice 1.
            if (deadFlags & 0x2) npc->spawnerOwner->VroonNotice(0, npc);
            npc->spawnerOwner->VroonNotice(1, npc);
        }
    }
    return zNPCGoalDead::Enter(dt, ctxt);
}

int32_t zNPCGoalAfterlife::NPCMessage(NPCMsg* msg) {
    // A respawn already on the stack or pending is not started twice; msg->respawn.result is set
    // to 1 only when this message started one. Other messages are swallowed.
    if (msg->msgid == NPC_MID_RESPAWN && psyche && !psyche->GIDInStack(NPC_GOAL_RESPAWN) &&
        psyche->GIDOfPending() != NPC_GOAL_RESPAWN) {
        if (auto* respawn = dynamic_cast<zNPCGoalRespawn*>(psyche->FindGoal(NPC_GOAL_RESPAWN))) {
            // The place and path go in before the push, since Enter falls back to the robot's
            // asset without them.
            respawn->InputInfo(&msg->respawn);
            psyche->GoalPush(NPC_GOAL_RESPAWN, 0);
            msg->respawn.result = 1;
        }
    }
    return 1;
}

// The respawn.

zNPCGoalRespawn::zNPCGoalRespawn(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(2); }

int32_t zNPCGoalRespawn::InputInfo(const NPCRespawnInfo* info) {
    infoFlags = NPC_GINFO_GIVEN;
    respawnPos = info->pos;
    if (zNPCRobot* npc = Robot()) {
        // Without a next point both path fields hold the first one. KickFromTheNest reads them
        // when the goal ends.
        npc->pathCurrent = info->next ? info->next : info->first;
        npc->pathNext = info->first;
    }
    return infoFlags;
}

int32_t zNPCGoalRespawn::Enter(float dt, void* ctxt) {
    appearCountdown = kAppear;
    waveCount = 0;
    zNPCRobot* npc = Robot();
    if (npc) {
        // Without InputInfo the robot returns to its placed position, or stays where it is if it
        // has no asset, and starts from its first move point.
        if (!(infoFlags & NPC_GINFO_GIVEN)) {
            respawnPos = npc->entityAsset ? npc->entityAsset->pos : *xEntGetPos(npc);
            zMovePoint* first = nullptr;
            npc->GetParm(NPC_PARM_FIRSTMVPT, &first);
            npc->MvptReset(first);
        }
        npc->MatPosSet(&respawnPos);
        if (npc->frame) {
            npc->frame->mat.pos = respawnPos;
            npc->frame->mode |= 0x1;
        }
    }
    infoFlags = 0;
    if (npc && npc->spawnerOwner) {
        // Needs respawnPos, settled above, as the target of the flight. If no bits fly the wait is
        // -1, and the first Process shows the robot again.
        launchWait = LaunchBits();
        xEntHide(npc);
    } else {
        launchWait = -1.0f;
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

float zNPCGoalRespawn::LaunchBits() {
    zNPCRobot* npc = Robot();
    if (!npc || !npc->spawnerOwner) return -1.0f;
    NPCHazard* haz = HAZ_Acquire();
    if (!haz) return -1.0f;
    if (!haz->ConfigHelper(NPC_HAZ_ROBOBITS)) {
        haz->Discard();
        return -1.0f;
    }
    haz->SetNPCOwner(npc);
    // The hatch: bone 11 of the spawner, with a local offset of none turned by
    // bone 0 and moved to it. A spawner of fewer bones has no hatch.
    const xVec3* hatch = npc->spawnerOwner->BonePos(kHatchBone);
    const xMat4x3* root = npc->spawnerOwner->BoneMat(0);
    if (!hatch || !root) {
        haz->Discard();
        return -1.0f;
    }
    const xVec3 start = *hatch + root->pos;
    const float len = (respawnPos - start).length();
    // Below half a unit there is no flight worth showing. The test also keeps the division below
    // away from zero.
    if (len < 0.5f) {
        haz->Discard();
        return -1.0f;
    }
    haz->typdata.proj.dst_target = respawnPos;
    // The length cancels out, so the result is 2 at any distance: 10 / 5 or 30 / 15. The return
    // value matches it, so the robot stays hidden for that long.
    haz->Start(&start, len / (0.5f * len));
    return 2.0f;
}

// Draws one frame of the growth. f falls from 1 to 0 as the countdown runs out and grow rises to
// match: at 0.175 left both are 0.5 and the model stands at 0.55 of full size.
void zNPCGoalRespawn::AppearEffect(float dt) {
    zNPCRobot* npc = Robot();
    if (!npc) return;
    const float f = std::clamp(appearCountdown / kAppear, 0.0f, 1.0f);
    const float grow = 1.0f - f;
    npc->ModelScaleSet(smooth(grow, 0.1f, 1.0f));
    float h = 0.0f;
    if (npc->config)
        h = npc->config->boundIsBox ? 0.5f * npc->config->boundExtent.y + npc->config->boundOffset.y
                                    : npc->config->boundOffset.y + npc->config->boundOffset.x;
    xBound sph{};
    sph.type = k_XBOUNDTYPE_SPHERE;
    sph.sph.center = respawnPos;
    sph.sph.r = 0.5f * h * grow;
    xCollis hit{};
    // A player inside the growing sphere is hurt and then moved out along the ground, so the robot
    // does not grow into them.
    if (NPCC_chk_hitPlyr(&sph, &hit)) {
        zEntPlayer_DamageNPCKnockBack(&npc->base, 1, xEntGetPos(npc));
        if (xEnt* p = zEntPlayer_Entity()) {
            xVec3 push = hit.depen;
            push.y = 0.0f;
            push = push * -1.0f;
            xEntAddToPos(p, &push);
        }
    }
    xVec3 point = respawnPos;
    point.y += grow * h;
    static const float kWaves[8] = {0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 12.5f, 0.0f};
    // A loop and not a single test, because a long frame can pass several marks: f dropping from
    // 0.9 to 0.6 sends three waves.
    while (waveCount < 8 && f <= kWaves[waveCount]) {
        zFXPorterWave(&point);
        ++waveCount;
    }
    // The offset swings through two full turns during the growth. One beam rises in the middle,
    // and two slower ones sit at plus and minus s on x and z, which is why 2 * s is taken off for
    // the last.
    const float s = std::sin(4.0f * kPi * grow);
    xVec3 dir{0.0f, 2.5f, 0.0f};
    npc->VFXParticleBeam(dt, &point, &dir);
    point.x += s;
    point.z += s;
    dir.y -= 1.0f;
    npc->VFXParticleBeam(dt, &point, &dir);
    point.x -= 2.0f * s;
    point.z -= 2.0f * s;
    npc->VFXParticleBeam(dt, &point, &dir);
}

int32_t zNPCGoalRespawn::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    if (appearCountdown < 0.0f) return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_ALERT);
    zNPCRobot* npc = Robot();
    // Held at -1 at the lowest. A wait below zero means the bits have landed or never flew, and
    // only then does the growth begin.
    if (launchWait >= 0.0f) launchWait = std::max(-1.0f, launchWait - dt);
    if (launchWait < 0.0f && npc) {
        // True just once after a hidden wait, so the sound plays and the model is switched on only
        // at the first visible frame.
        if (!xEntIsVisible(npc)) {
            npc->SndPlayRandom(NPC_STYP_RESPAWN);
            xEntShow(npc);
            if (npc->model) npc->model->flags |= kModelEvaluate | kModelAnimate;
        }
        AppearEffect(dt);
        // At a dt of 0.1 the 0.35 lasts four frames and ends at -0.05; the fifth step then asks
        // for the alert goal.
        appearCountdown = std::max(-1.0f, appearCountdown - dt);
    }
    if (npc) npc->VelStop();
    return xGoal::Process(trantype, dt, ctxt, scene);
}

void zNPCGoalRespawn::KickFromTheNest() {
    zNPCRobot* npc = Robot();
    if (!npc) return;
    // Both path points are saved before Reset and written back after it, so the respawn's path
    // holds whatever Reset does to those fields.
    zMovePoint* first = npc->pathCurrent;
    zMovePoint* second = npc->pathNext;
    npc->Reset();
    npc->ModelScaleSet(0.0f);
    if (psyche)
        if (auto* dead = dynamic_cast<zNPCGoalDead*>(psyche->FindGoal(NPC_GOAL_AFTERLIFE))) dead->DieWithABang();
    // Placed again after Reset, with the frame's steps and velocity zeroed so that no motion from
    // before the respawn carries over.
    npc->MatPosSet(&respawnPos);
    if (npc->frame) {
        npc->frame->mat.pos = respawnPos;
        npc->frame->mode = 1;
        npc->frame->dpos = {0.0f, 0.0f, 0.0f};
        npc->frame->drot = {};
        npc->frame->vel = {0.0f, 0.0f, 0.0f};
        npc->frame->mode |= XENT_FRAME_DPOS | XENT_FRAME_DVEL | 0x4;
    }
    npc->pathPrev = first;
    npc->pathCurrent = first;
    npc->pathNext = second;
    npc->pathLead = second;
    npc->arena.SetHome(npc, first);
    if (psyche) psyche->GoalSet(NPC_GOAL_IDLE, 1);
}

int32_t zNPCGoalRespawn::Exit(float dt, void* ctxt) {
    // Runs on any exit, even one before the growth has finished. Showing the robot afterwards
    // covers an exit while it was still hidden for the bits, and notice 2 reaches the spawner once
    // the reset is done.
    KickFromTheNest();
    if (zNPCRobot* npc = Robot()) {
        xEntShow(npc);
        if (npc->spawnerOwner) npc->spawnerOwner->VroonNotice(2, npc);
    }
    return xGoal::Exit(dt, ctxt);
}
