/*
 * Gives enemies their shared tuning, bounds and life cycle. Init finds the NPCConfig for the model
 * id, or creates it and fills it from the model's parameters laid over built-in defaults; NPCs
 * with the same model then share it. Setup looks up settings, links and debris and ends in Reset,
 * which puts the play state back to its start. During play Process, NewTime and Move advance the
 * NPC, and CollideReview reads the contacts to mount platforms and hold buttons. Configs come from
 * the active heap, so ConfigSceneDone has to empty their list before a new scene searches it.
 */
#include "game/npc/zNPCCommon.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/behave/xBehaveMgr.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEntDrive.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/game_services.h"
#include "engine/memory/xMemMgr.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/model/xModel.h"
#include "engine/util/xString.h"
#include "game/entity/zEnt.h"
#include "game/grid/zGrid.h"
#include "game/npc/zNPCMsg.h"
#include "game/worldobj/zEntButton.h"
#include "game/worldobj/zMovePoint.h"
#include "platform/collision/iCollideModel.h"

namespace {

constexpr uint8_t kBasePlatform = 6;
constexpr uint8_t kBaseButton = 24;
constexpr uint8_t kBaseMovePoint = 13;
constexpr uint32_t kButtonHoldByNPC = 2048;
constexpr float kDegrees = 3.14159265358979f / 180.0f;

NPCConfig* sConfigs = nullptr;

struct DebrisRow {
    const char* type;
    const char* name;
};
const DebrisRow kDebris[] = {
    {"NTR0", "hammer_shrapnel"}, {"NTR1", "hammer_shrapnel"}, {"NTR2", "voshvosh_shrapnel"},
    {"NTR3", "y-fist_shrapnel"}, {"NTR4", "robot_4a_monsoon_shrapnel"}, {"NTR5", "robot_sleepy-time_shrapnel"},
    {"NTR7", "robot_arf_shrapnel"}, {"NTR8", "robot_chuck_shrapnel"}, {"NTR;", "robot_9a_shrapnel"},
    {"NTR<", "fodder_shrapnel"}, {"NTR>", "robot_0a_bzzt_shrapnel"}, {"NTR?", "robot_0a_chomper_shrapnel"},
    {"NTD0", "vroonexator1000_shrapnel"}, {"NTT0", "tiki_wooden_shrapnel"}, {"NTT1", "tiki_lovey_dovey_shrapnel"},
    {"NTT2", "tiki_shhhh_shrapnel"}, {"NTT3", "tiki_thunder_shrapnel"}, {"NTT4", "tiki_stone_shrapnel"},
};

// Packs four characters with the first in the top byte, so "NTR0" becomes 0x4E545230. The uint8_t
// casts stop a negative char from spreading its sign into the higher bytes.
int32_t typeOf(const char* t) {
    return int32_t((uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
                   uint8_t(t[3]));
}

bool isZero(const xVec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Index 0 is the head itself; a chain that is too short gives null.
xModelInstance* modelPart(xModelInstance* model, int32_t index) {
    for (int32_t i = 0; model && i < index; ++i) model = model->next;
    return model;
}

}  // namespace

// Configurations.

NPCConfig* zNPCCommon::ConfigFind(uint32_t modelId) {
    // The model id is the key, so every NPC using that model gets the same config, and a change to
    // it reaches them all.
    for (NPCConfig* c = sConfigs; c; c = c->Next())
        if (c->modelId == modelId) return c;
    return nullptr;
}

// Doesn't look for an existing config, so callers try ConfigFind first, as Init does.
NPCConfig* zNPCCommon::ConfigCreate(uint32_t modelId) {
    void* at = xMemAlloc(gActiveHeap, sizeof(NPCConfig), 16);
    // The allocator's zero-size marker isn't usable memory and counts as a failure, like null.
    if (!at || at == kMemZeroSizeMarker) return nullptr;
    NPCConfig* c = new (at) NPCConfig();
    c->modelId = modelId;
    // The first config stays the head from which ConfigFind starts; later ones are linked in
    // through Insert.
    if (!sConfigs)
        sConfigs = c;
    else
        c->Insert(sConfigs);
    return c;
}

// Frees nothing, since the memory belongs to the heap. Clearing the head keeps the next scene from
// finding this one's configs.
void zNPCCommon::ConfigSceneDone() { sConfigs = nullptr; }

// Parameters.

int32_t zNPCCommon::GetParmDefault(en_npcparm parm, void* out) {
    // One untyped pointer is written as whichever type the parameter has, so the caller's storage
    // must fit: four floats for a vertex, an xVec3 for a vector.
    float* f = static_cast<float*>(out);
    int32_t* i = static_cast<int32_t*>(out);
    xVec3* v = static_cast<xVec3*>(out);
    switch (parm) {
    case NPC_PARM_MOVERATE: *f = 2.0f; return 1;
    case NPC_PARM_TURNRATE: *f = 90.0f; return 1;
    case NPC_PARM_ACCEL: *f = 1.0f; return 1;
    case NPC_PARM_DRIFT: *f = 0.0f; return 1;
    case NPC_PARM_MASS: *f = 1.0f; return 1;
    case NPC_PARM_TOSSGRAV: *f = 25.0f; return 1;
    case NPC_PARM_TOSSELASTIC: *f = 0.5f; return 1;
    case NPC_PARM_BND_ISBOX: *i = 0; return 1;
    case NPC_PARM_BND_CENTER:
    case NPC_PARM_BND_EXTENT:
    // Zero stands for "not given": InitBounds then measures the extent and offset from the model,
    // and Init leaves scaling off.
    case NPC_PARM_MODELSCALE: *v = {0.0f, 0.0f, 0.0f}; return 1;
    case NPC_PARM_HITPOINTS: *i = 1; return 1;
    case NPC_PARM_DETECT_RAD: *f = 3.0f; return 1;
    case NPC_PARM_DETECT_HYT: *f = 6.0f; return 1;
    case NPC_PARM_DETECT_OFF: *f = -2.0f; return 1;
    case NPC_PARM_ATTACK_RAD: *f = 5.0f; return 1;
    case NPC_PARM_ATTACK_FOV: *f = 60.0f; return 1;
    case NPC_PARM_SND_RAD: *f = 30.0f; return 1;
    case NPC_PARM_TIMEFIDGET: *f = 15.0f; return 1;
    case NPC_PARM_TIMEATTACK: *f = 15.0f; return 1;
    case NPC_PARM_TIMESTUN: *f = 5.0f; return 1;
    case NPC_PARM_TIMEALERT: *f = 5.0f; return 1;
    case NPC_PARM_ATK_SIZE01: *f = 0.5f; return 1;
    // The first window runs from -1 to 100, so an attack without parameters counts as active at
    // practically any time.
    case NPC_PARM_ATK_FRAMES01: *v = {-1.0f, 100.0f, 0.0f}; return 1;
    case NPC_PARM_SHADOW_CASTDIST:
    case NPC_PARM_SHADOW_CACHERAD:
    case NPC_PARM_SHADOW_RASTRAD: *f = -1.0f; return 1;
    case NPC_PARM_TEST_COUNT: *i = 1; return 1;
    case NPC_PARM_FIRSTMVPT: *static_cast<zMovePoint**>(out) = nullptr; return 1;
    default: break;
    }
    // A vertex at the origin means no tag, and TagVerts passes over it.
    if (parm >= NPC_PARM_VTX_FIRST && parm <= NPC_PARM_VTX_LAST) {
        for (int k = 0; k < 4; ++k) f[k] = 0.0f;
        return 1;
    }
    // These windows end before they begin: no time is both at least -1 and at most -2, so
    // IsAttackFrame can't match them until a parameter replaces them.
    if (parm > NPC_PARM_ATK_FRAMES01 && parm <= NPC_PARM_ATK_FRAMES_LAST) {
        *v = {-1.0f, -2.0f, 0.0f};
        return 1;
    }
    if (parm >= NPC_PARM_ESTEEM_A && parm <= NPC_PARM_ESTEEM_E) {
        *i = 0;
        return 1;
    }
    // An unknown parameter leaves the output untouched.
    return 0;
}

void zNPCCommon::GetParm(en_npcparm parm, void* out) {
    // The default goes in first because the reads below pass the value already in out as their
    // fallback.
    GetParmDefault(parm, out);
    const bool shared = (parm >= NPC_PARM_MOVERATE && parm <= NPC_PARM_TEST_COUNT) || parm == NPC_PARM_BOGUS_SHARE;
    if (shared && modelParams && modelParamCount) {
        const char* name = g_strz_params[parm];
        switch (NPCParm_Type(parm)) {
        case NPCParmType::Float: {
            float* f = static_cast<float*>(out);
            *f = zParamGetFloat(modelParams, modelParamCount, name, *f);
            break;
        }
        case NPCParmType::Int: {
            int32_t* i = static_cast<int32_t*>(out);
            *i = zParamGetInt(modelParams, modelParamCount, name, *i);
            break;
        }
        case NPCParmType::Vector: {
            xVec3* v = static_cast<xVec3*>(out);
            // A copy keeps the fallback apart from the vector being written; the vertex case does
            // the same with its four floats.
            const xVec3 def = *v;
            zParamGetVector(modelParams, modelParamCount, name, def, v);
            break;
        }
        case NPCParmType::Vertex: {
            float* f = static_cast<float*>(out);
            float def[4] = {f[0], f[1], f[2], f[3]};
            zParamGetFloatList(modelParams, modelParamCount, name, 4, def, f);
            break;
        }
        default: break;
        }
    } else if (parm == NPC_PARM_FIRSTMVPT && npcAsset && npcAsset->firstMovepoint) {
        xBase* b = zSceneFindObject(npcAsset->firstMovepoint);
        // The base type is checked before the cast, so an id that is missing or names another
        // object leaves the null default.
        if (b && b->baseType == kBaseMovePoint) *static_cast<zMovePoint**>(out) = reinterpret_cast<zMovePoint*>(b);
    }
}

// Runs from Init for a newly created config, so the values are read once per model and not once
// per NPC. modelParams must be set by then, or the defaults are all that is stored.
void zNPCCommon::ParseINI() {
    NPCConfig* c = config;
    if (!c) return;
    TagVerts();
    GetParm(NPC_PARM_MOVERATE, &c->moveSpeed);
    GetParm(NPC_PARM_TURNRATE, &c->turnSpeed);
    // Degrees in the parameters, radians in the config: the default of 90 is kept as about 1.571.
    // attackFov is converted the same way below.
    c->turnSpeed *= kDegrees;
    GetParm(NPC_PARM_ACCEL, &c->accelFactor);
    GetParm(NPC_PARM_DRIFT, &c->driftFactor);
    GetParm(NPC_PARM_MASS, &c->mass);
    // The floor of 0.5 rules out a division by zero and limits invMass to 2.
    c->mass = std::max(c->mass, 0.5f);
    c->invMass = 1.0f / c->mass;
    GetParm(NPC_PARM_TOSSGRAV, &c->gravKnockFactor);
    GetParm(NPC_PARM_TOSSELASTIC, &c->elasticity);
    GetParm(NPC_PARM_BND_ISBOX, &c->boundIsBox);
    GetParm(NPC_PARM_BND_CENTER, &c->boundOffset);
    GetParm(NPC_PARM_BND_EXTENT, &c->boundExtent);
    GetParm(NPC_PARM_HITPOINTS, &c->hitPoints);
    GetParm(NPC_PARM_MODELSCALE, &c->modelScale);
    GetParm(NPC_PARM_DETECT_RAD, &c->detectRadius);
    GetParm(NPC_PARM_DETECT_HYT, &c->detectHeight);
    GetParm(NPC_PARM_DETECT_OFF, &c->detectOffset);
    GetParm(NPC_PARM_ATTACK_RAD, &c->attackRadius);
    GetParm(NPC_PARM_ATTACK_FOV, &c->attackFov);
    c->attackFov *= kDegrees;
    GetParm(NPC_PARM_SND_RAD, &c->soundRadius);
    GetParm(NPC_PARM_TIMEFIDGET, &c->fidgetDelay);
    GetParm(NPC_PARM_TIMEATTACK, &c->attackPeriod);
    GetParm(NPC_PARM_TIMESTUN, &c->stunTime);
    GetParm(NPC_PARM_TIMEALERT, &c->alertTime);
    GetParm(NPC_PARM_ATK_SIZE01, &c->attackSize);
    // Adding k to the first name relies on the enum listing the attack windows in a row; the
    // reward slots below need the same.
    for (int32_t k = 0; k < kNPCAttackFrames; ++k)
        GetParm(en_npcparm(NPC_PARM_ATK_FRAMES01 + k), &c->attackFrames[k]);
    for (int32_t k = 0; k < kNPCRewardSlots; ++k) GetParm(en_npcparm(NPC_PARM_ESTEEM_A + k), &c->rewardSlots[k]);
    GetParm(NPC_PARM_SHADOW_CASTDIST, &c->shadowCastDist);
    GetParm(NPC_PARM_SHADOW_CACHERAD, &c->shadowCacheRadius);
    GetParm(NPC_PARM_SHADOW_RASTRAD, &c->shadowRasterRadius);
    GetParm(NPC_PARM_TEST_COUNT, &c->testCount);
}

void zNPCCommon::TagVerts() {
    NPCConfig* c = config;
    if (!c) return;
    for (int32_t i = 0; i < kNPCTagCount; ++i) {
        float v[4];
        GetParm(en_npcparm(NPC_PARM_VTX_FIRST + i), static_cast<void*>(v));
        // Compares the squared length, so a point within about 0.03 of the origin counts as not
        // given and its flag stays clear.
        if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] <= 0.001f) continue;
        // The fourth float is the part number: {0, 1, 0, 2} tags a point on the instance two links
        // down the chain, while 0 or less means the head.
        const int32_t index = int32_t(v[3]);
        xModelInstance* part = index > 0 ? modelPart(model, index) : model;
        if (!part || !part->data) continue;
        iModelTagSetup(&c->tags[i], part->data, v[0], v[1], v[2]);
        c->tagPart[i] = index > 0 ? index : 0;
        // The bit marks the tag as usable; GetVertPos refuses a vertex whose bit is clear.
        c->tagFlags |= 1u << i;
    }
}

// Tags are shared through the config but evaluated with this NPC's own part and matrix, so the
// point follows this NPC. On a 0 return, out hasn't been written.
int32_t zNPCCommon::GetVertPos(int32_t vertex, xVec3* out) {
    if (!config || vertex < 0 || vertex >= kNPCTagCount || !(config->tagFlags & (1u << vertex))) return 0;
    xModelInstance* part = modelPart(model, config->tagPart[vertex]);
    if (!part || !part->data || !part->mat) return 0;
    iModelTagEval(part->data, &config->tags[vertex], reinterpret_cast<RwMatrixTag*>(part->mat), out);
    return 1;
}

// Returns the number, 1 to 3, of the first window that contains the time, or 0. Attack 2 uses
// windows 3 to 5, so with window 4 at 0.5 to 0.8 a time of 0.6 returns 2. Both ends belong to the
// window.
int32_t zNPCCommon::IsAttackFrame(float time, int32_t attack) {
    if (!config) return 0;
    const int32_t set = attack <= 1 ? 0 : (attack == 2 ? 3 : 6);
    // A negative time asks for the current animation's time, or 0 if nothing is playing.
    if (time < 0.0f) time = (model && model->anim && model->anim->single) ? model->anim->single->time : 0.0f;
    for (int32_t k = 0; k < 3; ++k) {
        const xVec3& w = config->attackFrames[set + k];
        if (w.x <= time && w.y >= time) return k + 1;
    }
    return 0;
}

// Life cycle.

void zNPCCommon::Init(xEntAsset* asset) {
    xNPCBasic::Init(asset);
    entityAsset = asset;
    // The NPC's own data follows directly after the common entity part in the asset, so both are
    // read from one block.
    npcAsset = reinterpret_cast<const zNPCAssetPart*>(reinterpret_cast<const uint8_t*>(asset) + sizeof(xEntAsset));
    base.links = base.linkCount
                     ? reinterpret_cast<const xLinkAsset*>(reinterpret_cast<const uint8_t*>(asset) + kNPCAssetLinksAt)
                     : nullptr;
    // Has to come before ParseINI, which reads these parameters through GetParm.
    modelParams = zEntGetModelParams(asset->modelInfoID, &modelParamCount);
    config = ConfigFind(asset->modelInfoID);
    // If creation fails, config stays null; ParseINI, InitBounds and BUpdate each check for that.
    if (!config) {
        config = ConfigCreate(asset->modelInfoID);
        ParseINI();
    }
    if (config && !isZero(config->modelScale)) npcFlags |= NPC_FLAG_SCALE_MODEL;
    InitBounds();
}

// Measured sizes are written back into the shared config, so the next NPC with this model finds an
// extent and skips the measuring. A size given in the parameters is kept.
void zNPCCommon::InitBounds() {
    NPCConfig* c = config;
    if (!c) return;
    bound.type = c->boundIsBox ? k_XBOUNDTYPE_BOX : k_XBOUNDTYPE_SPHERE;
    if (isZero(c->boundExtent) && model) {
        if (bound.type == k_XBOUNDTYPE_SPHERE) {
            xSphere s{};
            iSphereForModel(&s, model);
            const xVec3& pos = xModelGetFrame(model)->pos;
            // For a sphere the x of the extent holds the radius and the other two aren't used.
            c->boundExtent = {s.r, 0.0f, 0.0f};
            // The centre sits at least one radius above the origin, so the sphere doesn't reach
            // below it: with a centre 0.8 up and a radius of 1, the offset is 1.
            if (isZero(c->boundOffset))
                c->boundOffset = {s.center.x - pos.x, std::max(s.center.y - pos.y, s.r), s.center.z - pos.z};
        } else {
            xBox b{};
            iBoxForModelLocal(&b, model);
            c->boundExtent = {b.upper.x - b.lower.x, b.upper.y - b.lower.y, b.upper.z - b.lower.z};
            // The extent is the full size, so half its height rests the box on the origin: a
            // height of 2 gives an offset of 1.
            if (isZero(c->boundOffset)) c->boundOffset = {0.0f, 0.5f * c->boundExtent.y, 0.0f};
        }
    }
    // Without a model the position comes from the asset.
    xVec3 pos = model ? xModelGetFrame(model)->pos : entityAsset->pos;
    BUpdate(&pos);
}

// Moves the bound to a new position, adding the config's offset; without a config the base class
// does it. The grid is updated last, once the bound has its final values.
void zNPCCommon::BUpdate(xVec3* pos) {
    if (!config) {
        xNPCBasic::BUpdate(pos);
        return;
    }
    const xVec3 centre{pos->x + config->boundOffset.x, pos->y + config->boundOffset.y, pos->z + config->boundOffset.z};
    if (bound.type == k_XBOUNDTYPE_BOX) {
        // A full extent of 2 x 4 x 2 reaches 1, 2 and 1 to each side of the centre.
        const xVec3 half{0.5f * config->boundExtent.x, 0.5f * config->boundExtent.y, 0.5f * config->boundExtent.z};
        bound.box.center = centre;
        bound.box.box.lower = {centre.x - half.x, centre.y - half.y, centre.z - half.z};
        bound.box.box.upper = {centre.x + half.x, centre.y + half.y, centre.z + half.z};
    } else {
        bound.sph.center = centre;
        bound.sph.r = config->boundExtent.x;
    }
    xBoundUpdate(&bound);
    zGridUpdateEnt(this);
}

// Reduces the bound to one radius. For a box this is the mean half side: 2 x 4 x 2 gives 8 / 6,
// about 1.33. A bound that is neither box nor sphere counts as 1.
float zNPCCommon::BoundAsRadius(int32_t useConfig) const {
    if (useConfig && config) {
        if (config->boundIsBox) return (config->boundExtent.x + config->boundExtent.y + config->boundExtent.z) / 6.0f;
        return config->boundExtent.x;
    }
    if (bound.type == k_XBOUNDTYPE_BOX) {
        const xBox& b = bound.box.box;
        return ((b.upper.x - b.lower.x) + (b.upper.y - b.lower.y) + (b.upper.z - b.lower.z)) / 6.0f;
    }
    if (bound.type == k_XBOUNDTYPE_SPHERE) return bound.sph.r;
    return 1.0f;
}

void zNPCCommon::Setup() {
    xNPCBasic::Setup();
    // Must come before Reset, which copies the settings found here.
    settingsAsset = zNPCSettings_Find(npcAsset ? npcAsset->settingsId : 0);
    ParseLinks();
    if (LassoInit()) LassoSetup();
    SelfSetup();
    // A type without a row in kDebris keeps null, as does one whose asset isn't found.
    debrisAsset = nullptr;
    for (const DebrisRow& row : kDebris)
        if (typeOf(row.type) == npcTypeId) debrisAsset = xSTFindAsset(xStrHash(row.name), nullptr);
    if (brain) {
        // Immediate transitions are off while Reset runs and come back only if they were on
        // before, so the brain keeps its earlier mode.
        const bool immediate = brain->ImmTranIsOn();
        brain->ImmTranOff();
        Reset();
        if (immediate) brain->ImmTranOn();
    } else {
        Reset();
    }
}

void zNPCCommon::ParseLinks() {
    constexpr uint16_t kScriptFirst = 316, kScriptLast = 333;
    // One link with an event from 316 to 333, both included, is enough to set the flag.
    for (uint32_t i = 0; base.links && i < base.linkCount; ++i)
        if (base.links[i].sourceEvent >= kScriptFirst && base.links[i].sourceEvent <= kScriptLast) npcFlags |= NPC_FLAG_SCRIPT_LINKS;
}

void zNPCCommon::ParseProps() { MvptReset(nullptr); }

// Returns the NPC to its starting state and can run many times, so anything that play changes and
// a restart must undo belongs here and not in Init.
void zNPCCommon::Reset() {
    xNPCBasic::Reset();
    if (config) {
        shadowRecord.dst_cast = config->shadowCastDist;
        shadowRecord.radius[0] = config->shadowCacheRadius;
        shadowRecord.radius[1] = config->shadowRasterRadius;
    }
    ParseProps();
    // Copied by value, so changes made to settings during play don't reach the asset and are
    // undone by the next Reset.
    settings = settingsAsset ? *settingsAsset : *zNPCSettings_GetDummy();
    if (entityAsset && (entityAsset->flags & XENT_VISIBLE))
        xEntShow(this);
    else
        xEntHide(this);
    if (moveFlags & NPC_MOVE_GRAVITY)
        pflags |= XENT_PHYS_GRAVITY;
    else
        pflags &= uint8_t(~XENT_PHYS_GRAVITY);
    // Each link is checked because a model may lack animation; otherwise the table's first state
    // starts from time 0.
    if (model && model->anim && model->anim->single && model->anim->table && model->anim->table->stateList)
        xAnimPlaySetState(model->anim->single, model->anim->table->stateList, 0.0f);
    driver = PRIV_GetDriverData();
    if (driver) {
        xEntDriveInit(driver, this);
        driver->flags |= 0x1;
    }
    damageCooldown = -1.0f;
}

void zNPCCommon::Process(xScene* scene, float dt) {
    if ((npcFlags & NPC_FLAG_SCALE_MODEL) && model && config) model->scale = config->modelScale;
    // Cleared on each call before the base class runs, so whoever wants the flag has to set it
    // again each time.
    npcMiscFlags &= uint8_t(~NPC_MISC_NO_DOWNWARD);
    xNPCBasic::Process(scene, dt);
}

void zNPCCommon::NewTime(xScene* scene, float dt) {
    // Runs down and stops at -1, the value Reset starts from, so a long idle time can't push it
    // further.
    damageCooldown = std::max(-1.0f, damageCooldown - dt);
    if (npcFlags & NPC_FLAG_SOUND_QUEUE) SndQueUpdate(dt);
    xNPCBasic::NewTime(scene, dt);
}

void zNPCCommon::Move(xScene* scene, float dt, xEntFrame* f) {
    if (!driver || !(driver->driver || driver->odriver)) return;
    // The frame's own displacement is saved before the drive update and put back after it, so the
    // platform's movement can't replace what the NPC asked for.
    const bool hadDpos = f && (f->mode & XENT_FRAME_DPOS);
    const xVec3 dpos = f ? f->dpos : xVec3{0.0f, 0.0f, 0.0f};
    xEntDriveUpdate(driver, scene, dt, nullptr);
    if (hadDpos) {
        f->dpos = dpos;
        f->mode |= XENT_FRAME_DPOS;
    }
}

void zNPCCommon::CollideReview() {
    xEntCollis* c = collis;
    if (!c) return;
    const xCollis& floor = c->colls[0];
    const bool onFloor = floor.flags & 0x1;
    if (!onFloor && (moveFlags & NPC_MOVE_GRAVITY)) collideCountdown = 0;
    if (driver) {
        xBase* under = onFloor ? floor.object : nullptr;
        if (under && under->baseType == kBasePlatform) {
            xEnt* platform = reinterpret_cast<xEnt*>(under);
            // Mounting happens only when the platform differs from the current one, so standing
            // still on it doesn't restart the mount on each review. An old platform is dismounted
            // first.
            if (driver->driver != platform) {
                if (driver->driver) xEntDriveDismount(driver, 0.3f);
                xEntDriveMount(driver, platform, 1.0f, &floor);
            }
        } else if (!under && driver->driver) {
            xEntDriveDismount(driver, 0.3f);
        }
    }
    int32_t contacts = 0;
    // Counts the contacts in one section of the array, with 18 as the upper limit for the index.
    // Entries with bit 0x4 are skipped in the fixed sections but count in the dynamic one, where
    // they also hold down a button.
    auto range = [&](uint8_t from, uint8_t to, bool dynamic) {
        for (uint8_t k = from; k < to && k < 18; ++k) {
            const xCollis& r = c->colls[k];
            if (!dynamic && (r.flags & 0x4)) continue;
            ++contacts;
            if (dynamic && (r.flags & 0x4) && r.object && r.object->baseType == kBaseButton)
                zEntButton_Hold(reinterpret_cast<xEnt*>(r.object), kButtonHoldByNPC);
        }
    };
    range(c->envStart, c->envEnd, false);
    range(c->statStart, c->statEnd, false);
    range(c->npcStart, c->npcEnd, false);
    range(c->dynStart, c->dynEnd, true);
    // Contact can only shorten a running countdown. An xurand of 0.5 gives 2 + 4 = 6, and the
    // random part spreads NPCs that touch something in the same frame over different counts.
    if (contacts) collideCountdown = std::min(collideCountdown, int32_t(2.0f + 8.0f * xurand()));
}

void zNPCCommon::Destroy() { SelfDestroy(); }

void zNPCCommon::SelfDestroy() {
    // The manager may already be gone, hence its check. The brain isn't deleted here; the NPC just
    // lets go of its pointer.
    if (brain && xBehaveMgr_GetSelf()) xBehaveMgr_GetSelf()->UnSubscribe(brain);
    brain = nullptr;
}

uint32_t zNPCCommon::GIDOfActive() { return brain ? uint32_t(brain->GIDOfActive()) : 0; }
float zNPCCommon::ActiveGoalTime() { return brain ? brain->TimerGet(0) : 0.0f; }

zNPCCommon* zNPCCommon_FromEnt(xEnt* ent) {
    // The base type is tested before the downcast, so null or any other entity gives null, and the
    // two helpers below then return 0.
    if (!ent || ent->base.baseType != 43) return nullptr;
    return static_cast<zNPCCommon*>(xNPCBasic_FromEnt(ent));
}

uint32_t zNPCCommon_EntSelfType(const xEnt* ent) {
    const zNPCCommon* npc = zNPCCommon_FromEnt(const_cast<xEnt*>(ent));
    return npc ? npc->SelfType() : 0;
}

uint32_t zNPCCommon_EntShadowFlags(const xEnt* ent) {
    const zNPCCommon* npc = zNPCCommon_FromEnt(const_cast<xEnt*>(ent));
    return npc ? npc->shadowFlags : 0;
}

xFactoryInst* ZNPC_Create_Common(int32_t typeId, ZyvMemGrow* grow, void*) {
    if (typeId != kNPCCommonTypeId) return nullptr;
    // The placement form takes its memory from grow, which is why ZNPC_Destroy_Common runs the
    // destructor without freeing anything.
    return new (uint32_t(typeId), grow) zNPCCommon(typeId);
}

void ZNPC_Destroy_Common(xFactoryInst* product) { product->~xFactoryInst(); }
