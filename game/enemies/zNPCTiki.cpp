/*
 * Runs the totems that stand on the ground or on one another, drop when their support goes, and
 * carry a small goal brain for idling, patrolling, hiding, counting down and dying. Process moves
 * a totem after the ones below it, so that it can ride on their fresh positions, and puts a totem
 * that needs a new support on orphanList. zNPCTiki_Timestep empties that list through FindParents,
 * which looks for the ground and relinks parents (below) and children (above). Damage just starts
 * the dying goal; leaving that goal makes the burst, and the dead goal hides the totem.
 */
#include "game/enemies/zNPCTiki.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/behave/xBehaveMgr.h"
#include "engine/behave/xPsyche.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/particles/xParEmitter.h"
#include "engine/scene/xScene.h"
#include "engine/scene/xSceneQuery.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/shadow/xShadowSimple.h"
#include "engine/util/xOrdArray.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFXPopper.h"
#include "game/fx/zLightning.h"
#include "game/fx/zParCmd.h"
#include "game/fx/zShrapnel.h"
#include "game/grid/zGrid.h"
#include "game/npc/zNPCEffectPresets.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCShadow.h"
#include "game/npc/zNPCSndTable.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zEntButton.h"
#include "game/worldobj/zGoo.h"
#include "game/worldobj/zMovePoint.h"
#include "game/worldobj/zSurface.h"
#include "platform/collision/iCollideModel.h"
#include "platform/model/iModel.h"

// Linked through nextOrphan. Process pushes totems here, zNPCTiki_ReparentOrphans empties the
// list, and zNPCTiki_InitStacking starts it afresh.
zNPCTiki* orphanList = nullptr;
// Process counts the totems near the player here, and the one whose number equals
// whichTikiToAnimate may move. Numbers start at 1, so -1 picks none.
int32_t numTikisOnScreen = 0;
int32_t whichTikiToAnimate = -1;
// One timer for all totems: while it is not below zero, none of them speaks up on seeing the
// player.
float g_tmr_talkytiki = -1.0f;
xParEmitter* cloudEmitter = nullptr;

const char* const g_strz_tikianim[2] = {"Unknown", "Idle01"};
uint32_t g_hash_tikianim[2] = {};

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr uint32_t kSceneQD04 = xFactoryTypeId("QD04");
constexpr uint8_t kBaseButton = 24;
constexpr uint8_t kBaseDestructible = 27;
constexpr uint32_t kEvHit = 58;
constexpr uint32_t kEvDeath = 36;
// Sizes the bone arrays on the stack in Process, which clamps the model's bone count to it.
constexpr int32_t kMaxAnimBones = 64;

xParEmitterCustomSettings thunderEmitterInfo{};
xParEmitterCustomSettings loveyEmitterInfo{};
RwRaster* sHelmetRast = nullptr;
_tagLightningAdd sThunderLightningInfo{};
constexpr float sLoveyIconDist = 4.5f;
constexpr float sLoveyIconOffset = -1.375f;

// Casts without a check, so the goal must belong to a totem's brain.
zNPCTiki* tikiOf(xGoal* goal) { return static_cast<zNPCTiki*>(zNPCGoalCommon_Cast(goal)->NPC()); }

// The type's upper three bytes must match the wooden totem's and the last byte must lie from '0'
// to '4'.
bool isTiki(const zNPCCommon* npc) {
    const uint32_t t = npc->SelfType();
    return (t & 0xFFFFFF00u) == (uint32_t(kNPCTypeTikiWood) & 0xFFFFFF00u) && (t & 0xFF) >= '0' && (t & 0xFF) <= '4';
}

template <class F>
void forEachTiki(F&& f) {
    // The list may be missing and may have null entries; both are passed over.
    st_XORDEREDARRAY* list = zNPCMgr_GetNPCList();
    if (!list) return;
    for (int32_t i = 0; i < list->cnt; ++i) {
        auto* npc = static_cast<zNPCCommon*>(list->list[i]);
        if (npc && isTiki(npc)) f(static_cast<zNPCTiki*>(npc));
    }
}

// Varies a value by up to an eighth either way: 90 gives 78.75 to 101.25.
float jitter(float v) { return v * (1.0f + 0.25f * (xurand() - 0.5f)); }

// The timer every totem goal keeps.
float* goalTimer(xGoal* goal) {
    // Each goal class has a tmr_wait of its own, so the id decides the cast. An id not listed is
    // read as the idle goal.
    switch (goal->GetID()) {
    case NPC_GOAL_TIKIPATROL: return &static_cast<zNPCGoalTikiPatrol*>(goal)->tmr_wait;
    case NPC_GOAL_TIKIHIDE: return &static_cast<zNPCGoalTikiHide*>(goal)->tmr_wait;
    case NPC_GOAL_TIKICOUNT: return &static_cast<zNPCGoalTikiCount*>(goal)->tmr_wait;
    case NPC_GOAL_TIKIDYING: return &static_cast<zNPCGoalTikiDying*>(goal)->tmr_wait;
    case NPC_GOAL_TIKIDEAD: return &static_cast<zNPCGoalTikiDead*>(goal)->tmr_wait;
    default: return &static_cast<zNPCGoalTikiIdle*>(goal)->tmr_wait;
    }
}

// The floor of -1 keeps a finished timer below zero, which is what the callers test for, without
// letting it run on down.
void countDown(float* t, float dt) { *t = std::max(-1.0f, *t - dt); }

// Gives the shared length, or minus the gap: 0..2 with 1.5..3 gives 0.5, and 0..1 with 3..4 gives
// -2.
float overlap(float aLo, float aHi, float bLo, float bHi) { return std::min(aHi, bHi) - std::max(aLo, bLo); }

// Whether c stands below t: they overlap by more than 0.1 on both
// horizontal axes and c's upper quarter lies below t's bottom and t's lower
// quarter.
bool standsBelow(const zNPCTiki* c, const zNPCTiki* t) {
    const xBox& cb = c->bound.box.box;
    const xBox& tb = t->bound.box.box;
    if (overlap(cb.lower.x, cb.upper.x, tb.lower.x, tb.upper.x) <= 0.1f) return false;
    if (overlap(cb.lower.z, cb.upper.z, tb.lower.z, tb.upper.z) <= 0.1f) return false;
    // The quarters let boxes sink a little into each other. With c at 0..1 the mark is 0.75, so a
    // one-unit t still counts as above with its bottom at 0.8 but not at 0.7.
    const float cQuarter = 0.75f * cb.upper.y + 0.25f * cb.lower.y;
    const float tQuarter = 0.75f * tb.lower.y + 0.25f * tb.upper.y;
    return cQuarter < tb.lower.y + 0.00001f && cQuarter < tQuarter + 0.00001f;
}

void colourAll(zNPCTiki* t, float r, float g, float b) {
    for (xModelInstance* m = t->model; m; m = m->next) {
        m->redMultiplier = r;
        m->greenMultiplier = g;
        m->blueMultiplier = b;
    }
}

// Process advances the animation just while both stop flags are clear, so both have to go.
void mayAnimate(zNPCTiki* t) { t->tikiFlags &= ~uint32_t(TIKI_ANIM_STOP_A | TIKI_ANIM_STOP_B); }

bool scaryPlayer() { return globals.moveMode > 1 || gCurrentPlayer == 1 || gCurrentPlayer == 2; }

float playerDistSq(zNPCTiki* t) {
    xEnt* p = zEntPlayer_Entity();
    // With no player the distance is huge, so the nearness tests of the callers fail without a
    // null check of their own.
    if (!p) return 1e18f;
    return t->XZDstSqToPos(xEntGetPos(p), nullptr, nullptr);
}

xVec3 boundCentre(const xEnt* e) { return e->bound.type == k_XBOUNDTYPE_BOX ? e->bound.box.center : e->bound.sph.center; }

// The twelve values follow the order of rows: rate, life, birth and death size, then the four
// birth and four death colour parts. Each value fills both ends of its range, so nothing varies
// between particles.
void emitterProps(xParEmitterCustomSettings& s, const float (&v)[12]) {
    xParInterp* rows[12] = {&s.rate,           &s.life,           &s.size_birth,     &s.size_death,
                            &s.color_birth[0], &s.color_birth[1], &s.color_birth[2], &s.color_birth[3],
                            &s.color_death[0], &s.color_death[1], &s.color_death[2], &s.color_death[3]};
    for (int32_t i = 0; i < 12; ++i) *rows[i] = {{v[i], v[i]}, 0, 0.0f, 0.0f};
}

void restoreCollision(zNPCTiki* t) { t->RestoreColFlags(); }

// A surface that hurts: no damage flags but a damage kind.
bool deadlySurface(const xSurface* s) {
    constexpr uint32_t kDamageType = 0x08, kDamageFlags = 0x0A;
    if (!s || !s->props || !s->props->asset) return false;
    return s->props->asset[kDamageFlags] == 0 && s->props->asset[kDamageType] != 0;
}

}  // namespace

// The totem.

void zNPCTiki::Init(xEntAsset* asset) {
    zNPCCommon::Init(asset);
    flags |= 0x40;
    base.flags |= XBASE_RECSHADOW;
    bound.type = k_XBOUNDTYPE_BOX;
    if (model) {
        // Joins the boxes of all linked model instances, so that parts hung on the first model
        // count in the totem's size.
        xBox box{};
        iBoxForModel(&box, model);
        for (xModelInstance* m = model->next; m; m = m->next) {
            xBox b{};
            iBoxForModel(&b, m);
            box.lower = {std::min(box.lower.x, b.lower.x), std::min(box.lower.y, b.lower.y),
                         std::min(box.lower.z, b.lower.z)};
            box.upper = {std::max(box.upper.x, b.upper.x), std::max(box.upper.y, b.upper.y),
                         std::max(box.upper.z, b.upper.z)};
        }
        const xVec3& pos = xModelGetFrame(model)->pos;
        // Kept relative to the model's origin so that BoxFromOffsets can rebuild the box after a
        // move without measuring the models again. With the origin at height 5 and a box from 5 to
        // 7, the offsets in y are 0 and 2.
        upperOff = box.upper - pos;
        lowerOff = box.lower - pos;
        centreOff = (upperOff + lowerOff) * 0.5f;
    }
    boundKind = 2;
    nextOrphan = nullptr;
    render = npcTypeId == kNPCTypeTikiLovey ? loveyTikiRender : genericTikiRender;
    animData = nullptr;
    if (model && model->anim && model->anim->single && model->anim->single->state &&
        model->anim->single->state->data) {
        // The data must be taken before model->anim is cleared on the next line. From then on
        // Process evaluates it itself with animTime.
        animData = model->anim->single->state->data;
        model->anim = nullptr;
        mayAnimate(this);
    } else {
        tikiFlags |= TIKI_ANIM_STOP_A;
    }
    BoxFromOffsets();
}

void zNPCTiki::Setup() {
    zNPCCommon::Setup();
    if (model) facing = xModelGetFrame(model)->at;
}

void zNPCTiki::BoxFromOffsets() {
    if (!model) return;
    const xVec3& pos = xModelGetFrame(model)->pos;
    xVec3 c = centreOff, u = upperOff, l = lowerOff;
    // A scale of 0 in x stands for a model that is not scaled, so the offsets are used as they
    // are. With 0.5, an upper offset of 2 becomes 1.
    if (model->scale.x != 0.0f) {
        const xVec3& k = model->scale;
        c = {c.x * k.x, c.y * k.y, c.z * k.z};
        u = {u.x * k.x, u.y * k.y, u.z * k.z};
        l = {l.x * k.x, l.y * k.y, l.z * k.z};
    }
    bound.type = k_XBOUNDTYPE_BOX;
    bound.box.center = pos + c;
    bound.box.box.upper = pos + u;
    bound.box.box.lower = pos + l;
    // These two follow the new box, so that the bound and the grid do not go on using the old
    // place.
    xBoundUpdate(&bound);
    zGridUpdateEnt(this);
}

// The entity's own bound update keeps the box the totem built.
void zNPCTiki::BUpdate(xVec3*) { BoxFromOffsets(); }

void zNPCTiki::Reset() {
    zNPCCommon::Reset();
    BoxFromOffsets();
    RestoreColFlags();
    // Damage asks just whether this is zero, and both values pass. Zero marks a totem that cannot
    // be hurt, or one already dying.
    vulnerability = npcTypeId == kNPCTypeTikiStone ? 1u : 0xFFFF0001u;
    tmr_explode = 0.0f;
    tikiFlags = 0;
    numParents = numChildren = 0;
    // Clears this totem's side alone. Relatives would keep pointers to it, so a stacked totem
    // needs RemoveFromFamily first, as event 50 does.
    for (int32_t i = 0; i < 4; ++i) parents[i] = children[i] = nullptr;
    mainParent = -1;
    fallSpeed = 0.0f;
    landedOn = nullptr;
    if (npcTypeId == kNPCTypeTikiLovey) {
        phase = 0.0f;
        gridX = gridZ = -0.25f;
        // Patrolling moves this anchor; the bobbing is added on top of it and is not stored in it.
        if (model) floatBase = xModelGetFrame(model)->pos;
    } else if (npcTypeId == kNPCTypeTikiThunder) {
        // A random start keeps several thunder totems from pulsing in step.
        phase = xurand();
        gridX = gridZ = -0.5f;
    }
    if (brain) brain->GoalSet(NPC_GOAL_TIKIIDLE, 0);
    colourAll(this, 1.0f, 1.0f, 1.0f);
}

void zNPCTiki::ParseINI() {
    zNPCCommon::ParseINI();
    if (!config) return;
    // The shared totem sounds go in slot 1 for every kind; slot 0 is filled for the thunder totem
    // alone.
    NPCS_SndTablePrepare(g_sndTrax_TikiShared);
    config->soundTables[1] = g_sndTrax_TikiShared;
    if (npcTypeId == kNPCTypeTikiThunder) {
        NPCS_SndTablePrepare(g_sndTrax_TikiThunder);
        config->soundTables[0] = g_sndTrax_TikiThunder;
    }
}

void zNPCTiki::SelfSetup() {
    xBehaveMgr* mgr = xBehaveMgr_GetSelf();
    brain = mgr ? mgr->Subscribe(&base, 0) : nullptr;
    if (!brain) return;
    brain->BrainBegin();
    // All kinds get the same six goals and differ just in these callbacks. One left null means
    // that goal has no rule for the kind, so a wooden totem idles until something else sets a
    // goal.
    xGoalProcessCallback idle = nullptr, patrol = nullptr, hide = nullptr, count = nullptr;
    switch (npcTypeId) {
    case kNPCTypeTikiLovey: idle = loveyIdleCB, patrol = loveyPatrolCB; break;
    case kNPCTypeTikiQuiet: idle = quietIdleCB, hide = quietHideCB; break;
    case kNPCTypeTikiThunder: idle = thunderIdleCB, count = thunderCountCB; break;
    default: break;
    }
    const struct {
        int32_t id;
        xGoalProcessCallback cb;
    } goals[] = {{NPC_GOAL_TIKIIDLE, idle},          {NPC_GOAL_TIKIPATROL, patrol}, {NPC_GOAL_TIKIHIDE, hide},
                 {NPC_GOAL_TIKICOUNT, count},        {NPC_GOAL_TIKIDYING, tikiDyingCB},
                 {NPC_GOAL_TIKIDEAD, tikiDeadCB}};
    // The totem is handed over as the callback data, which the kind callbacks cast straight back
    // to zNPCTiki.
    for (const auto& g : goals)
        if (xGoal* goal = brain->AddGoal(g.id, nullptr)) goal->SetCallbacks(g.cb, nullptr, nullptr, this);
    brain->SetSafety(NPC_GOAL_TIKIIDLE);
    brain->BrainEnd();
}

uint32_t zNPCTiki::AnimPick(int32_t, int32_t, xGoal*) { return xStrHash("Idle"); }

void zNPCTiki::Damage(uint32_t kind, xBase*, const xVec3*) {
    // A stone totem shrugs off all but these five kinds of damage.
    if (npcTypeId == kNPCTypeTikiStone && kind != DMGTYP_INSTAKILL && kind != DMGTYP_KILLEVENT &&
        kind != DMGTYP_CRUISEBUBBLE && kind != DMGTYP_THUNDER_TIKI_EXPLOSION && kind != DMGTYP_DAMAGE_SURFACE)
        return;
    if (vulnerability == 0) return;
    if (brain) brain->GoalSet(NPC_GOAL_TIKIDYING, 0);
    // Further hits are now ignored, and a thunder burst nearby passes this totem over.
    vulnerability = 0;
}

// State 1 picks the totem up, 0 lets it go and 3 asks whether it can be taken. It returns 1 for
// yes; the lovey totem and state 2 are refused outright.
int32_t zNPCTiki::SetCarryState(int32_t state) {
    if (npcTypeId == kNPCTypeTikiLovey || state == 2) return 0;
    switch (state) {
    case 1:
        tikiFlags |= TIKI_CARRIED;
        landingY = kTikiNoGround;
        // Whatever stood on it loses a support here, and falls if this was its main one.
        RemoveFromFamily();
        return 1;
    case 0:
        if (!(tikiFlags & TIKI_CARRIED)) return 0;
        tikiFlags &= ~uint32_t(TIKI_CARRIED);
        if (frame) frame->mat.up = {0.0f, 1.0f, 0.0f};
        if (model) xModelGetFrame(model)->up = {0.0f, 1.0f, 0.0f};
        if (npcTypeId == kNPCTypeTikiStone) {
            // A stone totem survives being let go: it drops and looks for a support again, with
            // its box raised for that one search. The other kinds break through the Damage call
            // below.
            tikiFlags |= TIKI_FALLING | TIKI_ORPHAN | TIKI_RAISED_SEARCH;
            boundKind = 2;
        } else {
            Damage(DMGTYP_SIDE, nullptr, nullptr);
        }
        return 1;
    case 3:
        // A child resting within 0.2 of the top blocks the pick-up: a top at 2.0 and a child's
        // bottom at 2.1 refuse. A child still 0.5 above does not.
        for (zNPCTiki* c : children)
            if (c && c->Bottom() - Top() < 0.2f) return 0;
        return 1;
    default: return 0;
    }
}

int32_t zNPCTiki::SysEvent(xBase* from, xBase* to, uint32_t event, const float* params, xBase* paramWidget,
                           int32_t* handled) {
    // A parameter object whose first value rounds to 77 asks for the pop.
    auto popParams = [&](float* density, float* duration) {
        if (!paramWidget) return false;
        // The floats follow directly after the xBase header: the marker, the density and the
        // duration.
        const auto* v = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(paramWidget) + sizeof(xBase));
        if (std::lround(v[0]) != 77) return false;
        *density = v[1];
        *duration = v[2];
        return true;
    };
    const bool dead = !IsAlive();
    float density = 0.0f, duration = 0.0f;
    switch (event) {
    case 3:
    case 503:
        // A dead totem stays hidden, yet the event still counts as handled.
        if (!dead) {
            xEntShow(this);
            if (popParams(&density, &duration)) zFXPopOn(*this, density, duration);
        }
        return 1;
    case 4:
    case 504:
        // The pop needs a visible totem and the marker. In the other cases it is hidden at once.
        if (xEntIsVisible(this) && popParams(&density, &duration))
            zFXPopOff(*this, density, duration);
        else
            xEntHide(this);
        return 1;
    case 50:
        if (!dead) {
            if (debrisAsset && model)
                if (zShrapnelInitCallback cb = zShrapnel_AssetInitCB(debrisAsset))
                    cb(const_cast<void*>(debrisAsset), model, nullptr, nullptr);
            // Has to come before Reset, which clears this totem's links without telling its
            // relatives.
            RemoveFromFamily();
            Reset();
            if (npcTypeId != kNPCTypeTikiLovey) {
                // Back at its start it has no support or ground yet, so it is set to fall and
                // queued for a search. The lovey totem floats and is left out.
                tikiFlags |= TIKI_FALLING | TIKI_ORPHAN;
                tikiFlags &= ~uint32_t(TIKI_CHILD_ASKED);
                fallSpeed = 0.0f;
                landingY = kTikiNoGround;
            }
        }
        return 1;
    // Events 83 and 84 switch collision alone; 85 and 86 switch it together with visibility.
    case 83:
        if (!dead) restoreCollision(this);
        return 1;
    case 84: chkby = 0; return 1;
    case 85:
        if (!dead) {
            restoreCollision(this);
            xEntShow(this);
            if (popParams(&density, &duration)) zFXPopOn(*this, density, duration);
        }
        return 1;
    case 86:
        chkby = 0;
        if (xEntIsVisible(this) && popParams(&density, &duration))
            zFXPopOff(*this, density, duration);
        else
            xEntHide(this);
        return 1;
    default: return zNPCCommon::SysEvent(from, to, event, params, paramWidget, handled);
    }
}

// Stacking.

void zNPCTiki::AddChild(zNPCTiki* child) {
    // Takes the first free slot. With four children it does nothing, so FindParents checks the
    // count before it stores its own side of the link.
    for (zNPCTiki*& c : children)
        if (!c) {
            c = child;
            ++numChildren;
            return;
        }
}

// Changes this side alone; the caller clears the matching entry in the child's parents.
void zNPCTiki::RemoveChild(zNPCTiki* child) {
    for (zNPCTiki*& c : children)
        if (c == child) {
            c = nullptr;
            --numChildren;
            return;
        }
}

void zNPCTiki::RemoveParent(zNPCTiki* parent) {
    for (int32_t i = 0; i < 4; ++i)
        if (parents[i] == parent) {
            parents[i] = nullptr;
            --numParents;
            // Losing the main support starts a fall. Losing another one just asks for a new search
            // through the orphan flag.
            if (mainParent == i) {
                mainParent = -1;
                tikiFlags |= TIKI_FALLING;
            }
            break;
        }
    tikiFlags |= TIKI_ORPHAN;
}

// Tells both sides before it forgets them: the ones below free a child slot, and the ones above
// run RemoveParent, which may set them falling.
void zNPCTiki::RemoveFromFamily() {
    for (zNPCTiki*& p : parents)
        if (p) {
            p->RemoveChild(this);
            p = nullptr;
        }
    for (zNPCTiki*& c : children)
        if (c) {
            c->RemoveParent(this);
            c = nullptr;
        }
    numParents = numChildren = 0;
    mainParent = -1;
    landedOn = nullptr;
    landedLocal = {};
}

// Sets the bit of the slot that holds this parent, so that Process does not run the same parent
// again for this child.
void zNPCTiki::ParentUpdated(zNPCTiki* parent) {
    for (int32_t i = 0; i < 4; ++i)
        if (parents[i] == parent) parentsUpdated |= 1u << i;
}

void zNPCTiki::FindParents(xScene* scene) {
    const float top = Top();
    xRay3 ray{};
    // The ray starts at the totem's top and looks 300 units down, so ground that the totem has
    // sunk into is still found.
    ray.origin = model ? xModelGetFrame(model)->pos : *xEntGetPos(this);
    ray.origin.y = top;
    ray.dir = {0.0f, -1.0f, 0.0f};
    ray.max_t = 300.0f;
    ray.flags = 0xC00;
    xCollis hit{};
    hit.flags = k_HIT_CALC_MASK;
    // Its own box is out of the ray's way.
    const uint8_t keptType = bound.type;
    bound.type = k_XBOUNDTYPE_NONE;
    if (scene) xRayHitsTikiLandableScene(scene, &ray, &hit);
    bound.type = keptType;
    tikiFlags &= ~uint32_t(TIKI_DEADLY_GROUND);
    if (scene && (hit.flags & k_HIT_IT)) {
        // A top at 4 and a hit 4 units down put the landing height at 0.
        landingY = ray.origin.y - hit.dist;
        if (hit.object && (hit.object->flags & XBASE_ENTITY)) {
            auto* ent = reinterpret_cast<xEnt*>(hit.object);
            landedOn = ent;
            if (zGooIs(ent)) tikiFlags |= TIKI_DEADLY_GROUND;
            if (deadlySurface(zSurfaceGetSurface(&hit))) tikiFlags |= TIKI_DEADLY_GROUND;
            const xMat4x3* m = ent->model ? xModelGetFrame(ent->model) : nullptr;
            if (m) {
                const xVec3 land{ray.origin.x, landingY, ray.origin.z};
                const xVec3 off = land - m->pos;
                const float r2 = m->right.length2();
                // Stores the landing spot along the other entity's own axes, so the totem can
                // follow when it moves or turns. Dividing by the squared axis length undoes its
                // scale: at scale 2 an offset of 4 gives a dot product of 8, stored as 2, and
                // Process gets 4 back.
                const float k = r2 > 0.00001f ? 1.0f / r2 : 1.0f;
                landedLocal = {off.dot(m->right) * k, off.dot(m->up) * k, off.dot(m->at) * k};
            } else {
                landedLocal = {};
            }
        } else {
            landedOn = nullptr;
            landedLocal = {};
        }
    } else {
        landingY = kTikiNoGround;
    }
    const float half = 0.5f * (bound.box.box.upper.y - bound.box.box.lower.y);
    const bool raised = tikiFlags & TIKI_RAISED_SEARCH;
    if (raised) {
        // Raised by half its height, a totem let go partly inside another still finds it. With a
        // height of 2 and its bottom at 0.5 in a totem from 0 to 1, the test fails; raised to 1.5
        // it passes.
        bound.box.box.upper.y += half;
        bound.box.box.lower.y += half;
    }
    forEachTiki([&](zNPCTiki* c) {
        // A totem whose top lies under the landing height has ground between it and this one, so
        // it cannot be the support.
        if (c == this || c->Dying() || (c->tikiFlags & TIKI_CARRIED) || c->Top() < landingY) return;
        if (!standsBelow(c, this)) return;
        bool add = true;
        // Keeps just the nearest support in each column. If an old parent stands below c, c
        // replaces it; if c stands below an old parent, c is too far down and is dropped.
        for (int32_t i = 0; i < 4 && add; ++i) {
            zNPCTiki* p = parents[i];
            if (!p) continue;
            if (p == c) {
                add = false;
            } else if (standsBelow(p, c)) {
                // c is the nearer support.
                p->RemoveChild(this);
                parents[i] = nullptr;
                --numParents;
                if (mainParent == i) {
                    mainParent = -1;
                    tikiFlags |= TIKI_FALLING;
                }
            } else if (standsBelow(c, p)) {
                add = false;
            }
        }
        // Both sides have four slots, and both must have room before the link is made, or one side
        // would know of it without the other.
        if (!add || c->numChildren >= 4 || numParents >= 4) return;
        for (int32_t i = 0; i < 4; ++i)
            if (!parents[i]) {
                parents[i] = c;
                ++numParents;
                c->AddChild(this);
                break;
            }
    });
    // Undoes the shift by the same amount and drops the flag, so the raised box serves one search.
    if (raised) {
        bound.box.box.upper.y -= half;
        bound.box.box.lower.y -= half;
        tikiFlags &= ~uint32_t(TIKI_RAISED_SEARCH);
    }
    // With no totem below, it falls to the landing height. With one, the ground and its danger no
    // longer matter and are forgotten.
    if (numParents == 0) {
        tikiFlags |= TIKI_FALLING;
    } else {
        tikiFlags &= ~uint32_t(TIKI_DEADLY_GROUND);
        landedOn = nullptr;
    }
}

void zNPCTiki::Process(xScene* scene, float dt) {
    // A totem with others on top waits for one of them to ask. The topmost totem thus starts the
    // chain, and the recursion below moves the lowest one first.
    if (numChildren && !(tikiFlags & TIKI_CHILD_ASKED)) return;
    tikiFlags &= ~uint32_t(TIKI_CHILD_ASKED);
    if (!IsAlive()) {
        zNPCCommon::Process(scene, dt);
        return;
    }
    if (animData && model && model->data && !(tikiFlags & (TIKI_ANIM_STOP_A | TIKI_ANIM_STOP_B))) {
        animTime += dt;
        if (animTime >= animData->duration) {
            // At the end of the clip a coin toss decides: go round again and keep the excess time,
            // or rewind and stop until mayAnimate clears the flag.
            if (xrand() & 0x1)
                animTime -= animData->duration;
            else {
                animTime = 0.0f;
                tikiFlags |= TIKI_ANIM_STOP_A;
            }
        }
        const int32_t bones = std::min<int32_t>(model->boneCount, kMaxAnimBones);
        if (bones > 0 && model->mat) {
            xVec3 tran[kMaxAnimBones];
            xQuat quat[kMaxAnimBones];
            xAnimFileEval(animData, animTime, nullptr, 0, tran, quat, nullptr);
            // The bone matrices start at index 1, after the model's own matrix.
            iModelAnimMatrices(model->data, quat, tran, reinterpret_cast<RwMatrixTag*>(&model->mat[1]));
        }
    }
    const xVec3 oldPos = model ? xModelGetFrame(model)->pos : xVec3{};
    // Parents that have not yet moved are run now, since the code below uses their top and
    // moveDelta. The flag lets them past the first line of Process.
    for (int32_t i = 0; i < 4; ++i)
        if (parents[i] && !(parentsUpdated & (1u << i))) {
            parents[i]->tikiFlags |= TIKI_CHILD_ASKED;
            parents[i]->Process(scene, dt);
        }
    if ((tikiFlags & TIKI_LIFE_MASK) == TIKI_DYING) {
        // The dead goal set the dying state; here it turns into dead, and the totems above are let
        // go.
        RemoveFromFamily();
        tikiFlags = (tikiFlags & ~uint32_t(TIKI_LIFE_MASK)) | TIKI_DEAD;
        return;
    }
    if (tikiFlags & TIKI_ORPHAN) {
        // The list is searched first because pushing a totem twice would overwrite its nextOrphan
        // and spoil the chain.
        bool listed = orphanList == this;
        for (zNPCTiki* o = orphanList; o && !listed; o = o->nextOrphan) listed = o == this;
        if (!listed) {
            nextOrphan = orphanList;
            orphanList = this;
        }
        tikiFlags &= ~uint32_t(TIKI_ORPHAN);
    }
    if (brain) brain->Timestep(dt, nullptr);
    zNPCCommon::Process(scene, dt);
    if (!model) return;
    xMat4x3* m = xModelGetFrame(model);
    if (numParents) {
        // Keeps the present main support unless another parent has a higher top; on a tie the
        // present one stays.
        int32_t best = mainParent >= 0 && parents[mainParent] ? mainParent : -1;
        for (int32_t i = 0; i < 4; ++i)
            if (parents[i] && (best < 0 || parents[i]->Top() > parents[best]->Top())) best = i;
        mainParent = best;
    }
    if (tikiFlags & TIKI_FALLING) {
        // Speed builds up by 10 per second: from rest, a step of 0.1 s gives -1 and a drop of 0.1.
        fallSpeed -= 10.0f * dt;
        const float dy = fallSpeed * dt;
        m->pos.y += dy;
        // The box moves along with the model so that Bottom gives the new height in the tests
        // below.
        bound.box.box.upper.y += dy;
        bound.box.box.lower.y += dy;
        bound.box.center.y += dy;
        bool landed = false;
        if (numParents && mainParent >= 0) {
            // On another totem just the landing is noted here; the exact height is set further
            // down from the parent's top.
            landed = Bottom() < parents[mainParent]->Top();
        } else if (!numParents && Bottom() < landingY) {
            // Lifts it out of the ground: with the landing height at 0 and the bottom at -0.05, it
            // goes up by 0.05.
            const float lift = landingY - Bottom();
            m->pos.y += lift;
            BoxFromOffsets();
            landed = true;
            // This kind of damage also breaks stone totems.
            if (tikiFlags & TIKI_DEADLY_GROUND) Damage(DMGTYP_DAMAGE_SURFACE, nullptr, nullptr);
        }
        if (landed) {
            tikiFlags &= ~uint32_t(TIKI_FALLING);
            // The sound needs a fall faster than 0.1, so the speed is cleared after the test.
            if (fallSpeed < -0.1f) SndPlayRandom(NPC_STYP_TIKISTACK);
            fallSpeed = 0.0f;
        }
    }
    if (numParents && mainParent >= 0) {
        zNPCTiki* p = parents[mainParent];
        // The parent has already moved this time round, so its moveDelta carries this totem along
        // sideways. Height comes from the parent's top, with the lower offset scaled as in
        // BoxFromOffsets.
        m->pos.x += p->moveDelta.x;
        m->pos.z += p->moveDelta.z;
        if (!(tikiFlags & TIKI_FALLING)) m->pos.y += p->Top() - (m->pos.y + lowerOff.y * (model->scale.x != 0.0f ? model->scale.y : 1.0f));
    } else if (!numParents && landedOn) {
        // The entity below has lost the collision bit 0x10, so it bears nothing: the totem falls
        // and is queued for a new search.
        if (!((landedOn->chkby | landedOn->penby) & 0x10)) {
            landedOn = nullptr;
            tikiFlags |= TIKI_FALLING | TIKI_ORPHAN;
            landingY = kTikiNoGround;
        } else if (landedOn->model) {
            const xMat4x3* e = xModelGetFrame(landedOn->model);
            xVec3 p = e->pos + e->right * landedLocal.x + e->up * landedLocal.y + e->at * landedLocal.z;
            // While falling, the totem follows the entity sideways but keeps its own height.
            if (tikiFlags & TIKI_FALLING) p.y = m->pos.y;
            else p.y -= lowerOff.y;
            m->pos = p;
            // A button stays held for as long as the totem rests on it, because this runs on each
            // pass.
            if (landedOn->base.baseType == kBaseButton) zEntButton_Hold(landedOn, 0x2000);
        }
    }
    if (!(base.flags & XBASE_CULLED)) {
        xVec3 to{};
        xEnt* player = zEntPlayer_Entity();
        const float d2 = player ? XZDstSqToPos(xEntGetPos(player), &to, nullptr) : 1e18f;
        if (d2 < 400.0f) {
            ++numTikisOnScreen;
            // The count must rise before this test, as the picked number starts at 1.
            if (numTikisOnScreen == whichTikiToAnimate) mayAnimate(this);
        }
        if (globals.carried != this) {
            if (d2 > 1.0f && d2 < 400.0f) {
                // Bends the facing a little towards the player. The factor is 0.2 close to 1 unit
                // away and 0.0005 close to 20, so near totems turn faster.
                m->at = m->at + to * (0.2f / d2);
                m->at.y = 0.0f;
                if (m->at.length2() > 0.00001f) m->at.normalize();
            }
            if (d2 < 100.0f && g_tmr_talkytiki < 0.0f && IsAlive()) {
                ISeePlayer();
                // Sets the shared timer to about 90 seconds, so the other totems keep quiet too.
                g_tmr_talkytiki = jitter(90.0f);
            }
        }
        // Rebuilt from the new facing, so that the axes stay at right angles.
        m->right = m->up.cross(m->at);
    }
    facing = m->at;
    if (frame) frame->mat = *m;
    // Comes after the last change to the position, because children and the next search read this
    // box.
    BoxFromOffsets();
    // The whole move of this pass, which a totem standing on this one adds to its own x and z.
    moveDelta = m->pos - oldPos;
    for (zNPCTiki* c : children)
        if (c) c->ParentUpdated(this);
    // Cleared after use, so that the parents are asked again next time.
    parentsUpdated = 0;
    if (frame) frame->mode = XENT_FRAME_KEEP_MODEL_POS | XENT_FRAME_KEEP_MODEL_ROT;
}

// The scene hooks.

void zNPCTiki_PickTikisToAnimate() {
    // Totems that the player touches may animate; so may visible orphans, the carried totem and
    // now and then one picked at random.
    if (xEntCollis* c = globals.player.collis)
        for (int32_t i = 0; i < c->count && i < 18; ++i)
            if (xBase* o = c->colls[i].object; o && o->baseType == 43 && (o->flags & XBASE_ENTITY))
                if (zNPCCommon* npc = zNPCCommon_FromEnt(reinterpret_cast<xEnt*>(o)); npc && isTiki(npc))
                    mayAnimate(static_cast<zNPCTiki*>(npc));
    for (zNPCTiki* o = orphanList; o; o = o->nextOrphan)
        if (!(o->base.flags & XBASE_CULLED)) mayAnimate(o);
    if (globals.carried)
        if (zNPCCommon* npc = zNPCCommon_FromEnt(globals.carried); npc && isTiki(npc))
            mayAnimate(static_cast<zNPCTiki*>(npc));
    // About once in 64 calls a totem is picked by number: five counted and a draw of 0.5 give 3.
    // The count then starts again from zero.
    if ((xrand() & 0x3F) == 0)
        whichTikiToAnimate = int32_t(std::floor(float(numTikisOnScreen) * xurand())) + 1;
    else
        whichTikiToAnimate = -1;
    numTikisOnScreen = 0;
}

void zNPCTiki_ReparentOrphans(xScene* scene) {
    const bool breakOnLanding = globals.sceneCur && globals.sceneCur->id == kSceneQD04;
    while (zNPCTiki* o = orphanList) {
        // The totem is unhooked before it is handled, so the loop ends even though the search
        // changes flags and links.
        orphanList = o->nextOrphan;
        o->nextOrphan = nullptr;
        if (breakOnLanding) {
            // In this scene a totem that loses its support gets no new one. It falls, and the
            // deadly-ground flag makes it break when it reaches its landing height.
            o->tikiFlags |= TIKI_FALLING | TIKI_DEADLY_GROUND;
            o->RemoveFromFamily();
        } else if (o->npcTypeId != kNPCTypeTikiLovey) {
            o->FindParents(scene);
        }
    }
}

void zNPCTiki_Timestep(xScene* scene, float dt) {
    // A scene without totems leaves the shared random sequence alone.
    bool any = false;
    forEachTiki([&](zNPCTiki*) { any = true; });
    if (!any) return;
    // Must come before the orphans are handled, because it walks the list that the next call
    // empties.
    zNPCTiki_PickTikisToAnimate();
    zNPCTiki_ReparentOrphans(scene);
    countDown(&g_tmr_talkytiki, dt);
}

void zNPCTiki_InitStacking(xScene* scene) {
    forEachTiki([&](zNPCTiki* t) {
        if (t->npcTypeId == kNPCTypeTikiLovey) return;
        t->FindParents(scene);
        // Totems that stand on no other are set down on the ground at once. Where no ground was
        // found they stay where they are.
        if (t->numParents == 0 && t->landingY > kTikiNoGround && t->model) {
            xModelGetFrame(t->model)->pos.y += t->landingY - t->Bottom();
            t->BoxFromOffsets();
        }
    });
    forEachTiki([](zNPCTiki* t) {
        // FindParents marked the unsupported totems as falling. They have just been set down, so
        // the flag goes and the scene starts with the stacks at rest.
        t->tikiFlags &= ~uint32_t(TIKI_FALLING);
        t->nextOrphan = nullptr;
    });
    orphanList = nullptr;
}

void zNPCTiki_InitFX(xScene*) {
    cloudEmitter = zParEmitterFind("PAREMIT_THUNDER_CLOUD");
    // The plain cloud emitter stands in; with neither in the scene the pointer stays null, and
    // thunderCountCB tests for that.
    if (!cloudEmitter) cloudEmitter = zParEmitterFind("PAREMIT_CLOUD");
    thunderEmitterInfo = {};
    thunderEmitterInfo.custom_flags = 0xF5E;
    thunderEmitterInfo.vel = {0.0f, -0.3f, 0.0f};
    thunderEmitterInfo.vel_angle_variation = 4.712389f;
    emitterProps(thunderEmitterInfo, {100, 2.0f, 0.8f, 0, 75, 75, 75, 0, 0, 0, 0, 255});
    loveyEmitterInfo = {};
    loveyEmitterInfo.custom_flags = 0xF5E;
    loveyEmitterInfo.vel = {0.0f, -0.5f, 0.0f};
    loveyEmitterInfo.vel_angle_variation = 1.5707964f;
    emitterProps(loveyEmitterInfo, {100, 2.0f, 0.5f, 0.3f, 255, 175, 175, 255, 255, 175, 175, 0});
    auto* tex = static_cast<RwTexture*>(xSTFindAsset(xStrHash("target"), nullptr));
    sHelmetRast = tex ? RwTextureGetRaster(tex) : nullptr;
    sThunderLightningInfo = {};
    NPCC_MakeLightningInfo(NPC_LYT_TIKITHUNDER, &sThunderLightningInfo);
    // Set after the preset call, which is given the whole block and could replace it.
    sThunderLightningInfo.time = 0.3f;
}

// The bursts.

void zNPCTiki_ExplodeFX(zNPCTiki* tiki) {
    if (!tiki || !tiki->model) return;
    xVec3 pos = xModelGetFrame(tiki->model)->pos;
    if (tiki->npcTypeId == kNPCTypeTikiThunder) {
        xScrFXGlareAdd(&pos, 0.7f, 0.2f, 5.0f, 1.0f, 1.0f, 0.75f, 1.0f, nullptr);
        if (NPCHazard* haz = HAZ_Acquire()) {
            // Owned by the totem, at its centre, for as long as its kind lasts.
            if (haz->ConfigHelper(NPC_HAZ_TIKITHUNDER)) {
                haz->SetNPCOwner(tiki);
                const xVec3 centre = boundCentre(tiki);
                haz->Start(&centre, -1.0f);
            } else {
                haz->Discard();
            }
        }
        st_XORDEREDARRAY* list = zNPCMgr_GetNPCList();
        for (int32_t i = 0; list && i < list->cnt; ++i) {
            auto* npc = static_cast<zNPCCommon*>(list->list[i]);
            // Totems already dying have zero vulnerability and are skipped, so two thunder totems
            // cannot set each other off again and again.
            if (!npc || npc == tiki || npc->vulnerability == 0 || !npc->model) continue;
            const float d2 = NPCC_DstSq(&pos, &xModelGetFrame(npc->model)->pos, nullptr);
            if (d2 >= 25.0f) continue;
            // The delay first: the damage may enter the dying goal at once.
            if (isTiki(npc)) static_cast<zNPCTiki*>(npc)->tmr_explode = 0.012f * d2;
            npc->Damage(DMGTYP_THUNDER_TIKI_EXPLOSION, &tiki->base, nullptr);
        }
        if (zScene* s = globals.sceneCur)
            for (uint32_t i = 0; s->objects && i < s->objectCount; ++i) {
                xBase* o = s->objects[i];
                if (!o || o->baseType != kBaseDestructible || !(o->flags & XBASE_ENTITY)) continue;
                if (NPCC_DstSq(&pos, xEntGetPos(reinterpret_cast<xEnt*>(o)), nullptr) < 25.0f)
                    zEntEvent(&tiki->base, 0, o, kEvHit, nullptr, nullptr, 0);
            }
        if (xEnt* p = zEntPlayer_Entity(); p && NPCC_DstSq(&pos, xEntGetPos(p), nullptr) < 25.0f)
            zEntEvent(&tiki->base, 0, &p->base, kEvHit, nullptr, nullptr, 0);
    }
    // Debris and sound are for every kind, while the glare, hazard and blast above belong to the
    // thunder totem.
    if (tiki->debrisAsset)
        if (zShrapnelInitCallback cb = zShrapnel_AssetInitCB(tiki->debrisAsset))
            cb(const_cast<void*>(tiki->debrisAsset), tiki->model, nullptr, nullptr);
    tiki->SndPlayRandom(NPC_STYP_TIKIEXPLODE);
}

// Drawing.

void genericTikiRender(xEnt* ent) {
    if (!xEntIsVisible(ent) || !ent->model) return;
    const xVec3 c = boundCentre(ent);
    const xMat4x3& cam = globals.camera.mat;
    float depth = (c - cam.pos).dot(cam.at);
    // Any of these control bits puts the depth past the fading limit, so the totem fades back in
    // however near it is.
    if (globals.controlOffMask & 0x23F3) depth = 2.0f;
    float& a = ent->model->alpha;
    // A full fade takes a third of a second: at 60 frames a second the step is 0.05, or 20 frames.
    const float step = 3.0f * globals.frameTime;
    if (depth < 1.5f)
        a -= step;
    else
        a = std::min(1.0f, a + step);
    if (a < 0.0f) {
        a = 0.0f;
        return;
    }
    xModelRender(ent->model);
}

void loveyTikiRender(xEnt* ent) {
    if (!xEntIsVisible(ent) || !ent->model) return;
    auto* tiki = static_cast<zNPCTiki*>(zNPCCommon_FromEnt(ent));
    if (gCurrentPlayer == 0 && tiki) {
        const float d2 = playerDistSq(tiki);
        // Fades with the squared distance on the ground: 0.75 at 2.5 units and nothing from 5
        // units on.
        const float strength = std::min(1.0f, 1.0f - d2 / 25.0f);
        if (strength > 0.0f) {
            xVec3 at = *xEntGetPos(ent);
            at.y -= 1.375f;
            NPCC_RenderProjTextureFaceCamera(sHelmetRast, strength, &at, 0.7f, sLoveyIconDist + sLoveyIconOffset,
                                             nullptr, 0, ent);
        }
    }
    xModelRender(ent->model);
    if (tiki) xShadowSimple_Add(tiki->ShadowCache(), ent, 0.667f, 1.0f);
}

// The kind callbacks.

namespace {
void loveyFloat(zNPCTiki* t, float dt) {
    // The place is worked out afresh from floatBase, so the bobbing does not pile up. Four full
    // waves fit in one turn of the phase, so the wrap below causes no jump.
    if (t->model) xModelGetFrame(t->model)->pos = t->floatBase + xVec3{0.0f, 0.2f * std::cos(4.0f * t->phase), 0.0f};
    t->phase += dt;
    if (t->phase > kTwoPi) t->phase -= kTwoPi;
    // Steps through a 3 by 3 grid at -0.25, 0 and 0.25, one point per call. The odd limit of
    // 0.2501 leaves room for rounding.
    t->gridX += 0.25f;
    if (t->gridX > 0.2501f) {
        t->gridX = -0.25f;
        t->gridZ += 0.25f;
        if (t->gridZ > 0.2501f) t->gridZ = -0.25f;
    }
}
}  // namespace


int32_t loveyIdleCB(xGoal* goal, void* data, en_trantype* trantype, float dt, void*) {
    auto* t = static_cast<zNPCTiki*>(data);
    float* tmr = goalTimer(goal);
    if (t->pathCurrent) {
        countDown(tmr, dt);
        // A path point without an asset has no delay to wait out, so the totem moves on at once if
        // it may patrol.
        const bool noDelay = !t->pathCurrent->asset;
        if ((*tmr < 0.0f || noDelay) && t->settings.allowPatrol) {
            const zMovePoint* was = t->pathCurrent;
            t->MvptCycle();
            // If the cycle gives no other point, the totem stays idle and waits again: the point's
            // delay, or 2 seconds without one.
            if (t->pathCurrent && t->pathCurrent != was) {
                *trantype = GOAL_TRAN_SET;
                return NPC_GOAL_TIKIPATROL;
            }
            *tmr = t->pathCurrent && t->pathCurrent->asset ? t->pathCurrent->asset->delay : 2.0f;
        }
    }
    loveyFloat(t, dt);
    return 0;
}


int32_t loveyPatrolCB(xGoal* goal, void* data, en_trantype* trantype, float dt, void*) {
    auto* t = static_cast<zNPCTiki*>(data);
    auto* g = static_cast<zNPCGoalTikiPatrol*>(goal);
    t->floatBase = t->floatBase + g->vel * dt;
    int32_t next = 0;
    // A negative dot product means the target now lies behind. The anchor is put exactly on it, so
    // overshoot from a long step is not kept.
    if ((g->target - t->floatBase).dot(g->vel) < 0.0f) {
        t->floatBase = g->target;
        *trantype = GOAL_TRAN_SET;
        next = NPC_GOAL_TIKIIDLE;
    }
    loveyFloat(t, dt);
    return next;
}

int32_t quietIdleCB(xGoal*, void* data, en_trantype* trantype, float dt, void*) {
    auto* t = static_cast<zNPCTiki*>(data);
    const float d2 = playerDistSq(t);
    const bool scary = scaryPlayer();
    if (d2 < 25.0f && scary) {
        *trantype = GOAL_TRAN_SET;
        return NPC_GOAL_TIKIHIDE;
    }
    // From about 7 units in, the totem is already moving before it hides at 5.
    if (d2 < 50.0f && scary) mayAnimate(t);
    // A scale other than 0 is left over from hiding. The totem grows by 0.75 a second, about 1.3
    // seconds from nothing, and past 1 the scale returns to 0, which stands for full size.
    if (t->model && t->model->scale.x != 0.0f) {
        xEntShow(t);
        restoreCollision(t);
        const float s = t->model->scale.x + 0.75f * dt;
        if (s > 1.0f)
            t->model->scale = {0.0f, 0.0f, 0.0f};
        else
            t->model->scale = {s, s, s};
    }
    return 0;
}

int32_t quietHideCB(xGoal*, void* data, en_trantype* trantype, float dt, void*) {
    auto* t = static_cast<zNPCTiki*>(data);
    if (playerDistSq(t) >= 25.0f) {
        *trantype = GOAL_TRAN_SET;
        return NPC_GOAL_TIKIIDLE;
    }
    if (!t->model) return 0;
    // Turns the unscaled mark 0 into a real scale of 1 first; shrinking from 0 would hide the
    // totem at once.
    if (t->model->scale.x == 0.0f) t->model->scale = {1.0f, 1.0f, 1.0f};
    float s = t->model->scale.x - 2.0f * dt;
    if (s < 0.00001f) {
        xEntHide(t);
        restoreCollision(t);
        // Stops just above 0, because 0 would mean full size to the box code and to the idle.
        s = 0.00001f;
    }
    t->model->scale = {s, s, s};
    return 0;
}

int32_t thunderIdleCB(xGoal* goal, void* data, en_trantype* trantype, float dt, void*) {
    auto* t = static_cast<zNPCTiki*>(data);
    t->phase -= 0.75f * dt;
    if (t->phase < 0.0f) t->phase += 1.0f;
    // Brightness is 1 at both ends of the phase and 0.75 in the middle, so the wrap does not show.
    const float c = t->phase * t->phase + 1.0f - t->phase;
    colourAll(t, c, c, c);
    float* tmr = goalTimer(goal);
    *tmr -= dt;
    xEnt* p = zEntPlayer_Entity();
    if (*tmr < 0.0f && p) {
        const float reach = 0.914f + p->bound.sph.r;
        if (t->XYZDstSqToPos(xEntGetPos(p), nullptr) < reach * reach) {
            // A sliding player breaks the totem on contact; any other contact starts the
            // countdown.
            if (globals.slideTrackFlags & 0x1) {
                t->Damage(DMGTYP_SIDE, p ? &p->base : nullptr, nullptr);
            } else {
                t->phase = 0.0f;
                *trantype = GOAL_TRAN_SET;
                return NPC_GOAL_TIKICOUNT;
            }
        }
    }
    return 0;
}

int32_t thunderCountCB(xGoal* goal, void* data, en_trantype* trantype, float dt, void*) {
    auto* t = static_cast<zNPCTiki*>(data);
    auto* g = static_cast<zNPCGoalTikiCount*>(goal);
    countDown(&g->tmr_wait, dt);
    int32_t next = 0;
    if (g->tmr_wait < 0.0f) {
        *trantype = GOAL_TRAN_SET;
        next = NPC_GOAL_TIKIDYING;
    }
    // Being picked up adds 3 seconds, once per countdown.
    if (!g->beenCarried && globals.carried == t) {
        g->beenCarried = 1;
        g->tmr_wait += 3.0f;
    }
    // The flicker quickens as the time runs out.
    const float left = std::max(0.0f, g->tmr_wait);
    // Shrinks with the time left: 0.75 at 3 seconds, 0.5 at 1 second. Dividing by it quickens the
    // wave, and the floor of 0.05 below keeps it from reaching zero.
    const float f = 1.0f + (-1.0f) / (1.0f + left);
    const float wave = 0.5f + 0.5f * std::sin(8.0f * kTwoPi * g->tmr_wait / std::max(0.05f, f));
    colourAll(t, 1.0f, 1.0f - 0.5f * wave, 1.0f - 0.5f * wave);
    mayAnimate(t);
    t->phase -= dt;
    if (t->phase < 0.0f) {
        // One strike in eight is followed by another after 0.2 s; the others wait 0.9 to 1.4 s.
        t->phase = (xrand() & 0x7) == 0 ? 0.2f : 0.9f + 0.5f * xurand();
        if (t->model && sThunderLightningInfo.type == 3) {
            // The lightning block carries just the addresses of these points, so they are static
            // and stay valid after the return. All thunder totems write the same two.
            static xVec3 from, to;
            const xVec3 base = xModelGetFrame(t->model)->pos;
            from = base + xVec3{t->gridX, 2.6f, t->gridZ};
            to = base + xVec3{2.0f * (xurand() - 0.5f), 0.0f, 2.0f * (xurand() - 0.5f)};
            _tagLightningAdd add = sThunderLightningInfo;
            add.start = &from;
            add.end = &to;
            zLightningAdd(&add);
        }
        t->SndPlayRandom(NPC_STYP_TIKITHUNDER);
    }
    if (cloudEmitter && t->model) {
        thunderEmitterInfo.pos = xModelGetFrame(t->model)->pos + xVec3{t->gridX, 3.0f, t->gridZ};
        // Uses a fixed sixtieth of a second and not dt, so the cloud gets the same amount on each
        // call.
        xParEmitterEmitCustom(cloudEmitter, 1.0f / 60.0f, &thunderEmitterInfo);
    }
    // Walks the cloud over a 5 by 5 grid from -0.5 to 0.5, which takes 25 calls.
    t->gridX += 0.25f;
    if (t->gridX > 0.5001f) {
        t->gridX = -0.5f;
        t->gridZ += 0.25f;
        if (t->gridZ > 0.5001f) t->gridZ = -0.5f;
    }
    return next;
}

int32_t tikiDyingCB(xGoal* goal, void*, en_trantype* trantype, float dt, void*) {
    float* tmr = goalTimer(goal);
    countDown(tmr, dt);
    // The wait comes from tmr_explode. At 0, the first call that passes any time already ends it.
    if (*tmr < 0.0f) {
        *trantype = GOAL_TRAN_SET;
        return NPC_GOAL_TIKIDEAD;
    }
    return 0;
}

// Gives no way out by itself: the totem stays dead until a goal is set from outside, as Reset
// does.
int32_t tikiDeadCB(xGoal*, void*, en_trantype*, float, void*) { return 0; }

// The goals.

int32_t zNPCGoalTikiIdle::Enter(float dt, void* ctxt) {
    zNPCTiki* t = tikiOf(this);
    // The thunder totem waits just a tenth of a second before it can be set off; the others wait
    // for their path point or 2 seconds.
    if (t && t->npcTypeId == kNPCTypeTikiThunder)
        tmr_wait = 0.1f;
    else if (t && t->pathCurrent && t->pathCurrent->asset)
        tmr_wait = t->pathCurrent->asset->delay;
    else
        tmr_wait = 2.0f;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalTikiPatrol::Enter(float dt, void* ctxt) {
    if (zNPCTiki* t = tikiOf(this)) {
        // Without a path point the target is the anchor itself. The direction then stays zero, and
        // the length test avoids dividing by it.
        target = t->pathCurrent ? *zMovePointGetPos(t->pathCurrent) : t->floatBase;
        xVec3 d = target - t->floatBase;
        if (d.length2() > 0.00001f) d.normalize();
        vel = d * (t->config ? t->config->moveSpeed : 1.0f);
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalTikiHide::Enter(float dt, void* ctxt) {
    // A hiding totem cannot be hurt; Exit makes it open to damage again.
    if (zNPCTiki* t = tikiOf(this)) t->vulnerability = 0;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalTikiHide::Exit(float dt, void* ctxt) {
    if (zNPCTiki* t = tikiOf(this)) t->vulnerability = 0xFFFF0001u;
    return zNPCGoalCommon::Exit(dt, ctxt);
}

int32_t zNPCGoalTikiCount::Enter(float dt, void* ctxt) {
    tmr_wait = 3.0f;
    beenCarried = 0;
    // With the phase at 0, the first lightning strikes on the first callback.
    if (zNPCTiki* t = tikiOf(this)) t->phase = 0.0f;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalTikiDying::Enter(float dt, void* ctxt) {
    if (zNPCTiki* t = tikiOf(this)) {
        // A thunder burst stores its delay before it deals damage, so it is ready here. Otherwise
        // Reset left it at 0.
        tmr_wait = t->tmr_explode;
        t->vulnerability = 0;
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalTikiDying::Exit(float dt, void* ctxt) {
    if (zNPCTiki* t = tikiOf(this)) {
        // The burst waits for the way out, when the delay has passed and the dead goal has not yet
        // hidden the model.
        zNPCTiki_ExplodeFX(t);
        xVec3 v{};
        // With no player the totem measures to itself, which gives a distance of 0.
        t->Vibrate(std::sqrt(t->XYZDstSqToPos(xEntGetPos(zEntPlayer_Entity() ? zEntPlayer_Entity() : t), &v)), 10.0f);
    }
    return zNPCGoalCommon::Exit(dt, ctxt);
}

int32_t zNPCGoalTikiDead::Enter(float dt, void* ctxt) {
    if (zNPCTiki* t = tikiOf(this)) {
        // Marks the totem as dying, not dead: Process makes the last step and frees the family.
        t->tikiFlags = (t->tikiFlags & ~uint32_t(TIKI_LIFE_MASK)) | TIKI_DYING;
        xEntHide(t);
        t->moreFlags = 0;
        t->chkby = 0;
        t->penby = 0;
        t->GiveReward();
        zEntEvent(&t->base, 0, &t->base, kEvDeath, nullptr, nullptr, 0);
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalTikiDead::Exit(float dt, void* ctxt) {
    if (zNPCTiki* t = tikiOf(this)) {
        // Undoes what Enter hid and switched off, so a totem brought back can be seen, touched and
        // hurt.
        xEntShow(t);
        t->moreFlags = 0x10;
        t->chkby = 0x10;
        t->vulnerability = 0xFFFF0001u;
    }
    return zNPCGoalCommon::Exit(dt, ctxt);
}

// Tables, creators and start-up.

xAnimTable* ZNPC_AnimTable_Tiki() {
    xAnimTable* table = xAnimTableNew("zNPCTiki", nullptr, 0);
    if (!table) return nullptr;
    xAnimTableNewState(table, "Idle01", 0x110, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                       xAnimDefaultBeforeEnter, nullptr, nullptr);
    return table;
}

xFactoryInst* ZNPC_Create_Tiki(int32_t typeId, ZyvMemGrow* grow, void*) {
    switch (typeId) {
    case kNPCTypeTikiWood:
    case kNPCTypeTikiLovey:
    case kNPCTypeTikiQuiet:
    case kNPCTypeTikiThunder:
    case kNPCTypeTikiStone: return new (uint32_t(typeId), grow) zNPCTiki(typeId);
    default: return nullptr;
    }
}

// Destroys the totem in place; its memory belongs to the grow heap that it was built in.
void ZNPC_Destroy_Tiki(xFactoryInst* product) { product->~xFactoryInst(); }

void ZNPC_Tiki_Startup() {
    for (int32_t i = 0; i < 2; ++i) g_hash_tikianim[i] = xStrHash(g_strz_tikianim[i]);
    g_tmr_talkytiki = -1.0f;
}

void ZNPC_Tiki_Shutdown() {}

xFactoryInst* GOALCreate_Tiki(int32_t goalId, ZyvMemGrow* grow, void*) {
    switch (goalId) {
    case NPC_GOAL_TIKIPATROL: return new (uint32_t(goalId), grow) zNPCGoalTikiPatrol(goalId);
    case NPC_GOAL_TIKIHIDE: return new (uint32_t(goalId), grow) zNPCGoalTikiHide(goalId);
    case NPC_GOAL_TIKICOUNT: return new (uint32_t(goalId), grow) zNPCGoalTikiCount(goalId);
    case NPC_GOAL_TIKIDYING: return new (uint32_t(goalId), grow) zNPCGoalTikiDying(goalId);
    case NPC_GOAL_TIKIDEAD: return new (uint32_t(goalId), grow) zNPCGoalTikiDead(goalId);
    // Any other id makes an idle goal, the same fallback that goalTimer relies on.
    default: return new (uint32_t(goalId), grow) zNPCGoalTikiIdle(goalId);
    }
}
