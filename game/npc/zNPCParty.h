#pragma once
// Particle parties: fixed pools of simple sprite particles of one kind (oil
// bubbles, flame spirals, confetti, dust, rain, sleep symbols, drops, gunk,
// breath, splash spray, firework exhaust), updated in one pass during the
// NPC step and handed to the particle tanks' sprite batches. Also the scene
// life cycle of the NPC supplement effects (the parties, the shadow caches
// and the calendar extras' check).
#include <cstdint>

#include "engine/math/xMath3.h"

struct RwTexture;

enum en_nparptyp : int32_t {
    NPAR_TYP_UNKNOWN = 0,
    NPAR_TYP_OILBUB = 1,
    NPAR_TYP_TUBESPIRAL = 2,
    NPAR_TYP_TUBECONFETTI = 3,
    NPAR_TYP_GLOVEDUST = 4,
    NPAR_TYP_MONSOONRAIN = 5,
    NPAR_TYP_SLEEPYZEEZ = 6,
    NPAR_TYP_CHUCKSPLASH = 7,
    NPAR_TYP_VOSHVOSHGUNK = 8,
    NPAR_TYP_DOGBREATH = 9,
    NPAR_TYP_VISSPLASH = 10,
    NPAR_TYP_FIREWORKS = 11,
    NPAR_TYP_NOMORE = 12,
};

enum : uint32_t {
    NPAR_FLG_PAUSED_TOO = 0x1,     // updated while the game is paused
    NPAR_FLG_CUTSCENE_TOO = 0x2,   // updated while a cutscene plays
};

enum : uint32_t {
    NPAR_SPR_FIXEDCELL = 0x2,
    NPAR_SPR_RANDCOLOR = 0x4,
};

struct NPARData {
    xVec3 pos;
    float xy_size[2];
    float uv_tl[2];
    float uv_br[2];
    uint8_t color[4];
    float tmr_remain;
    float tym_exist;
    float fac_abuse;  // the random factor drawn at emission
    xVec3 vel;
    uint32_t flg_popts : 24;
    uint32_t nparmode : 8;
};

struct NPARXtraData {};

struct NPARMgmt {
    en_nparptyp typ_npar;
    uint32_t flg_npar;
    NPARData* par_buf;
    int32_t cnt_active;
    int32_t num_max;
    RwTexture* txtr;
    NPARXtraData* xtra_data;
    void** user_data;

    void Init(en_nparptyp kind, void** user, NPARXtraData* extra);
    void Clear();
    void Done() { Clear(); }
    void Reset() { cnt_active = 0; }
    void KillAll() { cnt_active = 0; }
    int32_t IsReady() const { return num_max != 0 && par_buf != nullptr; }
    NPARData* NextAvail();
    void PromoteTail(int32_t i);
    void XtraDataSet(NPARXtraData* x) { xtra_data = x; }
    void UserDataSet(void** u) { user_data = u; }
    void UpdateAndRender(float dt);
};

extern NPARMgmt g_npar_mgmt[NPAR_TYP_NOMORE];
// Off-screen particles are not submitted while on.
extern int32_t g_npar_cull;

// The supplement's life cycle, called by the support module.
void NPCSupplement_Startup();
void NPCSupplement_Shutdown();
void NPCSupplement_ScenePrepare();
void NPCSupplement_ScenePostInit();
void NPCSupplement_SceneReset();
void NPCSupplement_SceneFinish();
void NPCSupplement_Timestep(float dt);

void NPAR_ScenePrepare();
void NPAR_SceneReset();
void NPAR_SceneFinish();
void NPAR_Timestep(float dt);

// The party of the kind, set up now when it is not yet.
NPARMgmt* NPAR_PartySetup(en_nparptyp kind, void** user, NPARXtraData* extra);
// The party when it is set up, else null.
NPARMgmt* NPAR_FindParty(en_nparptyp kind);

void NPAR_EmitOilShieldPop(const xVec3* pos);
void NPAR_EmitOilTrailz(const xVec3* pos);
void NPAR_EmitOilVapors(const xVec3* pos);
void NPAR_EmitOilSplash(const xVec3* pos, const xVec3* vel);
void NPAR_EmitOilBubble(int32_t mode, const xVec3* pos, const xVec3* vel);
void NPAR_EmitTubeSpiral(const xVec3* pos, const xVec3* vel, float life);
void NPAR_EmitTubeSpiralCin(const xVec3* pos, const xVec3* vel, float life);
void NPAR_EmitTubeConfetti(const xVec3* pos, const xVec3* vel);
void NPAR_EmitTubeSparklies(const xVec3* pos, const xVec3* vel);
void NPAR_EmitGloveDust(const xVec3* pos, const xVec3* vel);
void NPAR_EmitSleepyZeez(const xVec3* pos, const xVec3* vel);
void NPAR_EmitH2ODrips(const xVec3* pos, const xVec3* vel);
void NPAR_EmitH2ODrops(const xVec3* pos, const xVec3* vel);
void NPAR_EmitH2OSpray(const xVec3* pos, const xVec3* vel);
void NPAR_EmitH2OTrail(const xVec3* pos);
void NPAR_EmitDroplets(int32_t mode, const xVec3* pos, const xVec3* vel);
void NPAR_EmitVoshVoshNozzle(const xVec3* pos, const xVec3* vel);
void NPAR_EmitVoshVoshTrail(const xVec3* pos, const xVec3* vel);
void NPAR_EmitVoshVoshSplash(const xVec3* pos, const xVec3* vel);
void NPAR_EmitVoshVoshSpoil(const xVec3* pos, const xVec3* vel);
void NPAR_EmitVoshVoshSmoke(const xVec3* pos, const xVec3* vel);
void NPAR_EmitVoshVoshGunk(int32_t mode, const xVec3* pos, const xVec3* vel);
void NPAR_EmitDoggyWisps(const xVec3* pos, const xVec3* vel);
void NPAR_EmitDoggyAttack(const xVec3* pos, const xVec3* vel);
void NPAR_EmitDoggyBreath(int32_t mode, const xVec3* pos, const xVec3* vel);
void NPAR_EmitVSSpray(const xVec3* pos, const xVec3* vel);
void NPAR_EmitVisSplash(int32_t mode, const xVec3* pos, const xVec3* vel);
void NPAR_EmitFWExhaust(const xVec3* pos, const xVec3* vel);
void NPAR_EmitFireworks(int32_t mode, const xVec3* pos, const xVec3* vel);

// The curves of the updates.
inline float QUB(float x) { return x * x * x; }
inline float BOWL(float x) { return (2.0f * (x - 0.5f)) * (2.0f * (x - 0.5f)); }
inline float ARCH(float x) { return 1.0f - BOWL(x); }
float BOWL3(float x);
inline float ARCH3(float x) { return 1.0f - BOWL3(x); }

// The special-day bits of the calendar extras, read each step.
int32_t NPAR_SpecialDay();
// The colour of a spiral particle at its elapsed fraction on that special day;
// false when the day keeps the row colour.
bool NPAR_TubeSpiralMagic(int32_t specialDay, float elapsed, uint8_t out[4]);
