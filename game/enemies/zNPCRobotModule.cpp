// The robot module's hooks for the NPC manager, its creator and the effects
// every robot shares.
#include <algorithm>
#include <cmath>
#include <new>

#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/particles/xParEmitter.h"
#include "engine/util/xString.h"
#include "game/enemies/zNPCGoalRobo.h"
#include "game/enemies/zNPCTypeArf.h"
#include "game/enemies/zNPCTypeFodder.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/enemies/zNPCTypeSleepy.h"
#include "game/enemies/zNPCTypeTubelet.h"
#include "game/enemies/zNPCTypeRoboKinds.h"
#include "game/enemies/zNPCTypeSlick.h"
#include "game/fx/zFX.h"
#include "game/fx/zParCmd.h"
#include "game/npc/zNPCEffectPresets.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCHazard.h"
#include "game/player/zEntPlayer.h"

// Zero makes zNPCRobot_Timestep skip the shared step of that kind. zNPCRobot_ScenePrepare clears
// both counts, so a count from one scene does not carry into the next.
int32_t g_cnt_fodbzzt = 0;
int32_t g_cnt_sleepy = 0;
// Each zNPCRobot_Timestep raises these four to 1, and zNPCRobot_ScenePrepare zeroes them.
int32_t g_needuvincr_tube = 0;
int32_t g_needuvincr_bzzt = 0;
int32_t g_needuvincr_nightlight = 0;
int32_t g_needuvincr_slickshield = 0;

// Looked up again for each scene by ROBO_InitEffects. A pointer may be null, so emitting should go
// through emitCustom or test it first.
xParEmitter* g_pemit_smoke = nullptr;
xParEmitter* g_pemit_flame = nullptr;
xParEmitter* g_pemit_beam = nullptr;
xParEmitter* g_pemit_propwash = nullptr;
xParEmitter* g_pemit_exhaust = nullptr;
xParEmitter* g_pemit_steam = nullptr;

namespace {

xParEmitterCustomSettings g_parf_smoke{};
xParEmitterCustomSettings g_parf_spark{};
xParEmitterCustomSettings g_parf_beam{};
xParEmitterCustomSettings g_parf_propwash{};
xParEmitterCustomSettings g_parf_exhaust{};
xParEmitterCustomSettings g_parf_steam{};

constexpr uint32_t kCustomProp1 = 0x2, kCustomPos = 0x100, kCustomVel = 0x200;
constexpr float kPi = 3.14159265358979f;

// Writes hashes[i] from names[i], so one index serves both arrays. The count must not exceed the
// size of either.
void hashNames(const char* const* names, uint32_t* hashes, int32_t count) {
    for (int32_t i = 0; i < count; ++i) hashes[i] = xStrHash(names[i]);
}

void PlayTheFiddle() {}

template <class T>
xFactoryInst* make(int32_t type, ZyvMemGrow* grow) {
    // The type goes to operator new with the grow heap and again to the constructor. T must derive
    // from xFactoryInst for the return to convert.
    T* npc = new (uint32_t(type), grow) T(type);
    return npc;
}

// Emits from an emitter the scene may lack: no emitter, no particles.
void emitCustom(xParEmitter* emitter, float dt, xParEmitterCustomSettings* settings) {
    if (emitter) xParEmitterEmitCustom(emitter, dt, settings);
}

}  // namespace

void ROBO_InitEffects() {
    g_pemit_smoke = zParEmitterFind("PAREMIT_ROBO_DMGSMOKE");
    g_pemit_flame = zParEmitterFind("PAREMIT_ROBO_DMGSPARK");
    g_pemit_beam = zParEmitterFind("PAREMIT_ROBO_TELEPORT");
    g_pemit_propwash = zParEmitterFind("PAREMIT_ROBO_WAKE");
    g_pemit_exhaust = zParEmitterFind("PAREMIT_ROHAM_EXHAUST");
    g_pemit_steam = zParEmitterFind("PAREMIT_ROTUB_STEAM");
    // Each settings block is emptied before its fields are set, so values written during the last
    // scene do not linger.
    g_parf_smoke = {};
    g_parf_smoke.custom_flags = kCustomPos;
    g_parf_spark = {};
    g_parf_spark.custom_flags = kCustomPos;
    g_parf_beam = {};
    g_parf_beam.custom_flags = kCustomPos | kCustomVel;
    // A starting value that lasts until the first VFXParticleBeam call, which writes its own
    // velocity into the same block.
    g_parf_beam.vel = {0.0f, 0.3f, 0.0f};
    g_parf_propwash = {};
    g_parf_propwash.custom_flags = kCustomPos | kCustomVel;
    g_parf_exhaust = {};
    g_parf_exhaust.custom_flags = kCustomPos | kCustomVel;
    g_parf_exhaust.vel = {0.0f, 0.5f, 0.0f};
    g_parf_steam = {};
    g_parf_steam.custom_flags = kCustomPos | kCustomVel | kCustomProp1;
    g_parf_steam.rate = {{1.0f, 1.0f}, XPARINTERP_CONSTA, 1.0f, 1.0f};
}

void ROBO_KillEffects() {}

void ZNPC_Robot_Startup() {
    // The counts of the small tables are written by hand here and must follow the array sizes in
    // the animation file.
    hashNames(g_strz_roboanim, g_hash_roboanim, ROBO_ANIM_NOMORE);
    hashNames(g_strz_vvsanim, g_hash_vvsanim, 2);
    hashNames(g_strz_cloudanim, g_hash_cloudanim, 3);
    hashNames(g_strz_nytlytanim, g_hash_nytlytanim, 2);
    hashNames(g_strz_flotanim, g_hash_flotanim, 2);
    hashNames(g_strz_shieldanim, g_hash_shieldanim, 2);
    PlayTheFiddle();
}

void ZNPC_Robot_Shutdown() {}

void zNPCRobot_ScenePrepare() {
    g_cnt_fodbzzt = 0;
    g_cnt_sleepy = 0;
    g_needuvincr_tube = 0;
    g_needuvincr_bzzt = 0;
    g_needuvincr_nightlight = 0;
    g_needuvincr_slickshield = 0;
    zNPCSlick_ScenePrepare();
}

void zNPCRobot_ScenePostInit() {
    ROBO_InitEffects();
    ROBO_PrepGalleryCounters();
}

void zNPCRobot_SceneReset() { zNPCFodBzzt_ResetDanceParty(); }

void zNPCRobot_SceneFinish() {
    ROBO_KillEffects();
    zNPCSlick_SceneFinish();
}

void zNPCRobot_Timestep(xScene*, float dt) {
    if (g_cnt_fodbzzt != 0) zNPCFodBzzt_DoTheHokeyPokey(dt);
    if (g_cnt_sleepy != 0) zNPCSleepy_Timestep(dt);
    g_needuvincr_tube = 1;
    g_needuvincr_bzzt = 1;
    g_needuvincr_nightlight = 1;
    g_needuvincr_slickshield = 1;
}


// Tries the kinds one by one and ends with the plain zNPCRobot, so an unlisted type still gives a
// robot and not a null.
xFactoryInst* ZNPC_Create_Robot(int32_t type, ZyvMemGrow* grow, void*) {
    // The kinds not built yet are this base class.
    if (type == kNPCTypeFodder) return make<zNPCFodder>(type, grow);
    if (type == kNPCTypeSleepy) return make<zNPCSleepy>(type, grow);
    if (type == kNPCTypeArfArf) return make<zNPCArfArf>(type, grow);
    if (type == kNPCTypeArfDog) return make<zNPCArfDog>(type, grow);
    if (type == kNPCTypePipsy) return make<zNPCPipsy>(type, grow);
    if (type == kNPCTypeTubeSlave) return make<zNPCTubeSlave>(type, grow);
    // Null from this call means that it built nothing for the type, and the search goes on with
    // the kinds below.
    if (xFactoryInst* kind = ZNPC_Create_RoboKind(type, grow)) return kind;
    if (type == kNPCTypeSlick) return make<zNPCSlick>(type, grow);
    if (type == kNPCTypeFodBomb) return make<zNPCFodBomb>(type, grow);
    if (type == kNPCTypeFodBzzt) return make<zNPCFodBzzt>(type, grow);
    return make<zNPCRobot>(type, grow);
}

// Runs the destructor without freeing, as the object was placed in the grow heap by make.
void ZNPC_Destroy_Robot(xFactoryInst* product) { product->~xFactoryInst(); }

// Counts calls, not seconds, and just those made while the robot is visible. From 15, ten calls
// pass quietly (14 to 5), the next six (4 to -1) may leave a bubble, and then the count returns to
// 15.
void zNPCRobot::DoFX_Motorboat(float) {
    if (!xEntIsVisible(this)) return;
    --bubbleCountdown;
    if (bubbleCountdown < 5 && frame && frame->vel.length() > 0.2f) {
        xVec3 at{};
        if (GetVertPos(NPC_MDLVERT_PROPEL, &at)) zFX_SpawnBubbleTrail(&at, 1);
    }
    if (bubbleCountdown < 0) bubbleCountdown = 15;
}

void zNPCRobot::VFXParticleBeam(float dt, const xVec3* pos, const xVec3* velocity) {
    // The block is shared by all robots, so both fields are written before each emit.
    g_parf_beam.vel = *velocity;
    g_parf_beam.pos = *pos;
    emitCustom(g_pemit_beam, dt, &g_parf_beam);
}

void zNPCRobot::ShowerConfetti(const xVec3* pos) { zNPCRobot_TubeConfetti(pos ? pos : xEntGetCenter(this)); }

void zNPCRobot_TubeConfetti(const xVec3* pos) {
    for (int32_t i = 0; i < 32; ++i) {
        // The two draws are separate statements so that z takes its random number before x; inside
        // one expression the order could vary.
        const float uz = xurand();
        const float ux = xurand();
        xVec3 d{2.0f * ux - 1.0f, 0.5f, 2.0f * uz - 1.0f};
        // Scales the direction to a length of 12. The fixed 0.5 in y keeps the length above zero:
        // draws of 0.5 give (0, 0.5, 0), which is scaled by 24 to (0, 12, 0).
        d = d * (12.0f / d.length());
        NPAR_EmitTubeConfetti(pos, &d);
    }
    zFX_SpawnBubbleSlam(pos, 64, kPi, 2.0f, 2.0f);
}

// Returns 1 when a shot was started and 0 when no hazard was to be had or it refused its kind.
int32_t zNPCRobot::LaunchProjectile(int32_t kind, float shotSpeed, float minRange, int32_t vertex, float maxLead,
                                    float aimHeight) {
    NPCHazard* haz = HAZ_Acquire();
    if (!haz) return 0;
    if (!haz->ConfigHelper(en_npchaz(kind))) {
        // The acquired hazard must be given back on this path, or it would stay taken without
        // having started.
        haz->Discard();
        return 0;
    }
    haz->SetNPCOwner(this);
    const xVec3 me = *xEntGetPos(this);
    const xVec3 face = *NPCC_faceDir(this);
    xVec3 start{};
    // Without the vertex the shot starts half a unit ahead of the robot's centre and half a unit
    // above it.
    if (!GetVertPos(vertex, &start)) {
        start = *xEntGetCenter(this);
        start.x += 0.5f * face.x;
        start.z += 0.5f * face.z;
        start.y += 0.5f;
    }
    xEnt* player = zEntPlayer_Entity();
    const xVec3 now = player && player->model ? *xEntGetPos(player) : me;
    // The lead is the flight time to where the player is now: 10 units at speed 5 give 2 seconds,
    // then cut to maxLead. The floor of 0.25 keeps a zero speed from dividing by zero.
    float lead = (now - me).length() / std::max(shotSpeed, 0.25f);
    lead = std::min(lead, maxLead);
    xVec3 target{};
    zEntPlayer_PredictPos(&target, lead, 1.0f, 1);
    auto ground = [&](const xVec3& p) {
        const float dx = p.x - me.x, dz = p.z - me.z;
        return dx * dx + dz * dz;
    };
    // Takes the nearer of the present and the predicted place, so a player running away is not
    // led, while one coming closer is.
    if (ground(now) < ground(target)) target = now;
    target.y += aimHeight;
    xVec3 d = target - me;
    d.y = 0.0f;
    float len = d.length();
    // The player is right above or below, so there is no direction to normalise; the robot's
    // facing stands in.
    if (len < 0.00001f) {
        target = me + face * minRange;
        len = minRange;
    } else {
        d = d * (1.0f / len);
        // A dot product under 0.4 means more than about 66 degrees off the facing. Such a target,
        // or one closer than minRange, is moved to minRange on the line towards the player: 1 unit
        // away with a minRange of 3 becomes 3.
        if (len < minRange || d.dot(face) < 0.4f) {
            target = me + d * minRange;
            len = minRange;
        }
    }
    // The shot flies to its target; it lands where it meets the world.
    haz->typdata.proj.dst_target = target;
    haz->typdata.proj.pos_impact = target;
    // Flight time is distance over speed, at least a quarter second: 10 units at speed 5 take 2
    // seconds, and 1 unit takes 0.25 in place of 0.2.
    haz->Start(&start, std::max(len / shotSpeed, 0.25f));
    return 1;
}
