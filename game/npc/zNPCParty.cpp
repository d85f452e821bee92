#include "game/npc/zNPCParty.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/camera/xCamera.h"
#include "engine/collision/xBound.h"
#include "engine/fx/xPTankPool.h"
#include "engine/game_services.h"
#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "game/npc/zNPCShadow.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zCutsceneMgr.h"
#include "sdk/rw/rw_camera.h"
#include "sdk/rw/rw_renderstate.h"

NPARMgmt g_npar_mgmt[NPAR_TYP_NOMORE];
int32_t g_npar_cull = 1;

namespace {

// One row of a kind's mode table; the kinds read the fields their family
// uses (the spiral has no life, the oil bubbles no texture sheet).
struct NPARParm {
    float life;
    uint8_t color[4];
    float sizeA, sizeB;
    xVec3 acc;
    float ustep, vstep;
    int32_t firstRow, cols, rows;
    int32_t retain;  // per cent of the velocity kept each update
};

const NPARParm g_parm_oilbub[] = {
    {1.2f, {255, 255, 255, 160}, 0.1f, 0.4f, {0, 2, 0}, 1, 1, 0, 1, 1, 100},
    {0.5f, {255, 255, 255, 160}, 0.1f, 0.8f, {0, -8, 0}, 1, 1, 0, 1, 1, 100},
    {0.8f, {255, 255, 255, 160}, 0.05f, 0.25f, {0, 3, 0}, 1, 1, 0, 1, 1, 100},
    {1.2f, {255, 255, 255, 255}, 0.2f, 0.3f, {0, -10, 0}, 1, 1, 0, 1, 1, 100},
};
const NPARParm g_parm_tubespiral[] = {
    {0, {204, 96, 204, 255}, 0.1f, 1.0f, {0, 0, 0}, 1, 1, 0, 1, 1, 100},
    {0, {255, 100, 70, 255}, 0.1f, 1.0f, {0, 0, 0}, 1, 1, 0, 1, 1, 100},
    {0, {204, 96, 204, 255}, 0.1f, 0.25f, {0, 0, 0}, 1, 1, 0, 1, 1, 100},
    {0, {255, 100, 70, 255}, 0.1f, 0.25f, {0, 0, 0}, 1, 1, 0, 1, 1, 100},
};
const NPARParm g_parm_tubeconfetti[] = {
    {2.5f, {255, 255, 255, 255}, 0.3f, 0.5f, {0, -2.5f, 0}, 0.25f, 0.25f, 0, 4, 2, 85},
    {1.0f, {255, 255, 255, 255}, 0.1f, 0.15f, {0, -3.5f, 0}, 0.25f, 0.25f, 0, 4, 2, 97},
};
const NPARParm g_parm_glovedust[] = {
    {0.4f, {64, 32, 0, 128}, 0.1f, 0.5f, {0, 0, 0}, 1, 1, 0, 1, 1, 100},
};
const NPARParm g_parm_monsoonrain[] = {
    {0.2f, {160, 128, 64, 255}, 0.1f, 0.2f, {0, 0, 0}, 1, 1, 0, 1, 1, 100},
};
const NPARParm g_parm_sleepyzeez[] = {
    {2.0f, {221, 221, 221, 255}, 0.1f, 1.2f, {0, 0.33f, 0}, 0.5f, 0.5f, 0, 1, 1, 100},
};
const NPARParm g_parm_chucksplash[] = {
    {0.1f, {0, 0, 255, 255}, 0.3f, 0.6f, {0, -3, 0}, 1, 1, 0, 1, 1, 0},
    {0.4f, {136, 136, 255, 255}, 0.2f, 0.8f, {0, -6.5f, 0}, 1, 1, 0, 1, 1, 90},
    {1.6f, {68, 68, 255, 255}, 0.2f, 1.2f, {0, -4, 0}, 1, 1, 0, 1, 1, 90},
    {0.5f, {136, 136, 255, 255}, 0.2f, 1.0f, {0, -50, 0}, 1, 1, 0, 1, 1, 102},
    {0.25f, {136, 136, 255, 128}, 0.05f, 0.25f, {0, -10, 0}, 1, 1, 0, 1, 1, 100},
};
const NPARParm g_parm_vissplash[] = {
    {0.25f, {136, 136, 255, 255}, 0.2f, 0.75f, {0, -20, 0}, 1, 1, 0, 1, 1, 92},
};
const NPARParm g_parm_voshvoshgunk[] = {
    {0.25f, {240, 240, 64, 255}, 0.05f, 0.6f, {0, -10, 0}, 1, 1, 0, 1, 1, 100},
    {0.3f, {200, 255, 255, 128}, 0.5f, 2.1f, {0, 10, 0}, 1, 1, 0, 1, 1, 100},
    {0.75f, {200, 255, 255, 128}, 0.2f, 1.0f, {0, 0, 0}, 1, 1, 0, 1, 1, 100},
    {0.5f, {200, 255, 255, 128}, 0.5f, 0.5f, {0, -60, 0}, 1, 1, 0, 1, 1, 80},
    {0.5f, {200, 255, 255, 128}, 0.05f, 0.2f, {0, 3, 0}, 1, 1, 0, 1, 1, 90},
    {1.5f, {200, 255, 255, 128}, 0.3f, 0.7f, {0, 20, 0}, 1, 1, 0, 1, 1, 50},
};
const NPARParm g_parm_dogbreath[] = {
    {5.0f, {101, 132, 0, 128}, 0.05f, 0.6f, {0, 5, 0}, 1, 1, 0, 1, 1, 100},
    {0.5f, {101, 132, 0, 128}, 0.06f, 0.2f, {0, 30, 0}, 1, 1, 0, 1, 1, 60},
    {1.5f, {101, 132, 0, 200}, 0.05f, 1.4f, {0, 10, 0}, 1, 1, 0, 1, 1, 85},
};
const NPARParm g_parm_fahrwerkz[] = {
    {0.25f, {240, 240, 64, 255}, 0.1f, 0.1f, {0, 0, 0}, 1, 1, 0, 1, 1, 100},
    {0.3f, {200, 255, 255, 128}, 0.1f, 0.1f, {0, 0, 0}, 1, 1, 0, 1, 1, 100},
    {0.75f, {200, 255, 255, 128}, 0.1f, 0.1f, {0, 0, 0}, 1, 1, 0, 1, 1, 100},
    {0.5f, {200, 255, 255, 128}, 0.1f, 0.1f, {0, 0, 0}, 1, 1, 0, 1, 1, 80},
};

enum Family { FAM_NONE, FAM_OIL, FAM_SPIRAL, FAM_DUST, FAM_FLIPBOOK, FAM_SPLASH, FAM_BREATH };

struct NPARInfo {
    Family family;
    int32_t capacity;
    const char* texture;
    uint32_t flags;
    const NPARParm* rows;
    int32_t rowCount;
    bool additive;
};

#define ROWS(t) t, int32_t(sizeof(t) / sizeof(t[0]))
const NPARInfo g_npar_info[NPAR_TYP_NOMORE] = {
    {FAM_NONE, 0, nullptr, 0, nullptr, 0, false},
    {FAM_OIL, 128, "fx_oil_bubble", 2, ROWS(g_parm_oilbub), false},
    {FAM_SPIRAL, 256, "fx_pipsy_flame", 2, ROWS(g_parm_tubespiral), true},
    {FAM_FLIPBOOK, 64, "fx_pipsy_confetti_sep", 2, ROWS(g_parm_tubeconfetti), false},
    {FAM_DUST, 64, "fx_glove_dust", 2, ROWS(g_parm_glovedust), false},
    {FAM_DUST, 64, "fx_monsoon_rain", 2, ROWS(g_parm_monsoonrain), false},
    {FAM_FLIPBOOK, 32, "fx_sleepy_zeez", 2, ROWS(g_parm_sleepyzeez), true},
    {FAM_SPLASH, 128, "fx_chuck_dripdrop", 2, ROWS(g_parm_chucksplash), true},
    {FAM_FLIPBOOK, 256, "fx_voshvosh_gunk", 2, ROWS(g_parm_voshvoshgunk), false},
    {FAM_BREATH, 64, "fx_chomper_breath", 2, ROWS(g_parm_dogbreath), false},
    {FAM_SPLASH, 32, "fx_vissplash_sep", 2, ROWS(g_parm_vissplash), true},
    {FAM_FLIPBOOK, 128, "fx_firework", 0, ROWS(g_parm_fahrwerkz), true},
};
#undef ROWS

// The spiral steps by a fixed time whatever the frame's.
constexpr float kSpiralStep = 0.02f;
constexpr float kTinyTime = 1e-6f;

int32_t g_specialDay = 0;

float lerp(float t, float a, float b) { return a + t * (b - a); }
float smooth(float t, float a, float b) { return lerp(t * t * (3.0f - 2.0f * t), a, b); }
float signedUnit() { return xurand() < 0.5f ? -1.0f : 1.0f; }

const NPARParm* rowOf(en_nparptyp kind, int32_t mode) {
    const NPARInfo& info = g_npar_info[kind];
    if (mode < 0 || mode >= info.rowCount) return nullptr;
    return &info.rows[mode];
}

void ConfigPar(en_nparptyp kind, NPARData* p, int32_t mode, const xVec3* pos, const xVec3* vel, float spiralLife) {
    const NPARParm* row = rowOf(kind, mode);
    if (!row) return;
    const float r = xurand();
    const float f = 0.5f + 0.5f * r;
    const float life = kind == NPAR_TYP_TUBESPIRAL ? spiralLife : row->life * f;
    p->tmr_remain = p->tym_exist = life;
    p->fac_abuse = f;
    p->pos = pos ? *pos : xVec3{0.0f, 0.0f, 0.0f};
    p->vel = vel ? *vel : xVec3{0.0f, 0.0f, 0.0f};
    p->xy_size[0] = p->xy_size[1] = row->sizeA;
    std::memcpy(p->color, row->color, 4);
    p->uv_tl[0] = p->uv_tl[1] = 0.0f;
    p->uv_br[0] = p->uv_br[1] = 1.0f;
    p->nparmode = uint32_t(mode) & 0xFF;
    if (kind == NPAR_TYP_CHUCKSPLASH) {
        const float u0 = mode == 4 ? 0.5f : mode == 0 ? 0.0f : 0.5f;
        const float v0 = mode == 4 ? 0.0f : 0.5f;
        p->uv_tl[0] = u0, p->uv_tl[1] = v0;
        p->uv_br[0] = u0 + 0.5f, p->uv_br[1] = v0 + 0.5f;
    }
    if (g_npar_info[kind].family == FAM_FLIPBOOK) {
        const float cols = float(row->cols), rows = float(row->rows);
        if (mode == 0) {
            const float rr = 2.0f * (f - 0.5f);
            const int32_t col = int32_t(rr * cols);
            const int32_t rw = row->firstRow + int32_t(rr * rows);
            p->uv_tl[0] = float(col) / cols;
            p->uv_tl[1] = float(rw) / rows;
            p->flg_popts = p->flg_popts | NPAR_SPR_FIXEDCELL;
        } else {
            p->uv_tl[0] = 0.0f;
            p->uv_tl[1] = float(row->firstRow) / rows;
            p->flg_popts = p->flg_popts & ~NPAR_SPR_FIXEDCELL;
        }
        p->uv_br[0] = p->uv_tl[0] + 1.0f / cols;
        p->uv_br[1] = p->uv_tl[1] + 1.0f / rows;
        if (kind == NPAR_TYP_TUBECONFETTI && mode == 0) {
            for (int32_t c = 0; c < 3; ++c) p->color[c] = uint8_t(int32_t(160.0f + 95.0f * xurand()));
            p->color[3] = row->color[3];
            p->flg_popts = p->flg_popts | NPAR_SPR_RANDCOLOR;
        }
    }
}

void emit(en_nparptyp kind, int32_t mode, const xVec3* pos, const xVec3* vel, float spiralLife = 0.0f) {
    NPARMgmt* party = NPAR_FindParty(kind);
    if (!party || !rowOf(kind, mode)) return;
    NPARData* p = party->NextAvail();
    if (!p) return;
    ConfigPar(kind, p, mode, pos, vel, spiralLife);
}

bool outsideView(const xVec3& pos, float r) {
    if (!g_npar_cull) return false;
    const xCamera* cam = zGlobalsMainCamera();
    if (!cam || !cam->lo_cam) return false;
    const RwSphere s = {{pos.x, pos.y, pos.z}, r};
    return RwCameraFrustumTestSphere(cam->lo_cam, &s) == rwSPHEREOUTSIDE;
}

// The player is hurt by a particle close enough while it can be hurt.
void hurtTest(const NPARData& p, float elapsed, float maxElapsed, float reachSq) {
    if (globals.hurtTimer > 0.0f || globals.health == 0) return;
    if (!(elapsed > 0.0f && elapsed < maxElapsed) || p.color[3] <= 32) return;
    const xVec3 d = p.pos - *xBoundCenter(&globals.player.bound);
    if (d.x * d.x + d.y * d.y + d.z * d.z >= reachSq) return;
    zEntPlayer_DamageNPCKnockBack(nullptr, 1, &p.pos);
}

uint8_t scaled(float t, uint8_t a) { return uint8_t(int32_t(std::clamp(t, 0.0f, 1.0f) * float(a))); }

void NPAR_CopyNPARToPTPool(ptank_pool__pos_color_size_uv2& pool, const NPARData& p) {
    if (outsideView(p.pos, p.xy_size[0])) return;
    pool.next();
    if (!pool.valid()) return;
    *pool.pos = p.pos;
    std::memcpy(pool.color, p.color, 4);
    pool.size->x = p.xy_size[0];
    pool.size->y = p.xy_size[1];
    pool.uv[0] = {p.uv_tl[0], p.uv_tl[1]};
    pool.uv[1] = {p.uv_br[0], p.uv_br[1]};
}

// Moves one particle as the flipbook, splash and breath families do.
void dragMotion(NPARData& p, const NPARParm& row, float dt) {
    p.pos = p.pos + p.vel * dt;
    p.vel = p.vel * (float(std::clamp(row.retain, 0, 100)) / 100.0f);
    p.vel = p.vel + row.acc * (dt * p.fac_abuse);
    if (p.nparmode == 0) {
        p.vel.x += signedUnit() * 6.0f * dt * p.fac_abuse;
        p.vel.z += signedUnit() * 6.0f * dt * p.fac_abuse;
    }
}

}  // namespace

float BOWL3(float x) {
    const float a = 2.0f * std::fabs(x - 0.5f);
    return a * a * a;
}

int32_t NPAR_SpecialDay() { return g_specialDay; }

bool NPAR_TubeSpiralMagic(int32_t day, float e, uint8_t out[4]) {
    auto set = [&](uint8_t r, uint8_t g, uint8_t b) {
        out[0] = r, out[1] = g, out[2] = b, out[3] = 255;
        return true;
    };
    if (day & 0x101) {
        static const uint8_t ten[10][3] = {{255, 32, 0},   {255, 255, 0},   {32, 255, 0},   {32, 32, 255},
                                           {188, 64, 153}, {240, 128, 128}, {128, 0, 0},    {128, 204, 153},
                                           {240, 230, 140}, {0, 255, 255}};
        const int32_t i = std::clamp(int32_t(10.0f * e), 0, 9);
        return set(ten[i][0], ten[i][1], ten[i][2]);
    }
    if (day & 0x2) {
        if (e < 2.0f / 7.0f) return set(221, 0, 0);
        if (e < 4.0f / 7.0f) return set(204, 204, 204);
        return set(0, 0, 221);
    }
    if (day & 0x4) return set(10, 127, 3);
    if (day & 0x10) {
        if (e < 0.125f) return set(128, 0, 0);
        if (e < 0.25f) return set(221, 0, 0);
        if (e < 0.375f) return set(204, 204, 204);
        if (e < 0.5f) return set(0, 0, 221);
        return set(25, 25, 112);
    }
    if (day & 0x20) return set(255, 165, 0);
    if (day & 0x40) {
        if (e < 0.25f) return set(255, 0, 0);
        if (e < 0.375f) return set(255, 165, 0);
        if (e < 0.5f) return set(0, 255, 0);
        if (e < 0.625f) return set(0, 0, 255);
        return set(198, 9, 233);
    }
    if (day & 0x80) return set(204, 96, 204);
    return false;
}

void NPARMgmt::Init(en_nparptyp kind, void** user, NPARXtraData* extra) {
    Clear();
    if (kind <= NPAR_TYP_UNKNOWN || kind >= NPAR_TYP_NOMORE) return;
    const NPARInfo& info = g_npar_info[kind];
    typ_npar = kind;
    flg_npar = info.flags;
    num_max = info.capacity;
    par_buf = static_cast<NPARData*>(xMemAlloc(gActiveHeap, uint32_t(num_max) * sizeof(NPARData), 16));
    if (!par_buf) {
        num_max = 0;
        return;
    }
    std::memset(static_cast<void*>(par_buf), 0, size_t(num_max) * sizeof(NPARData));
    txtr = NPCC_FindRWTexture(info.texture);
    xtra_data = extra;
    user_data = user;
}

void NPARMgmt::Clear() { *this = NPARMgmt{}; }

NPARData* NPARMgmt::NextAvail() {
    if (cnt_active >= num_max || !par_buf) return nullptr;
    NPARData* p = &par_buf[cnt_active++];
    std::memset(static_cast<void*>(p), 0, sizeof(*p));
    return p;
}

void NPARMgmt::PromoteTail(int32_t i) {
    if (i < 0 || i >= cnt_active) return;
    --cnt_active;
    if (i != cnt_active) par_buf[i] = par_buf[cnt_active];
}

namespace {

// The frame every kind shares; the families differ in motion, size, alpha
// and texture.
void updateParty(NPARMgmt* m, float dt);

void NPAR_Upd_OilBubble(NPARMgmt* m, float dt) { updateParty(m, dt); }
void NPAR_Upd_TubeSpiral(NPARMgmt* m, float dt) { updateParty(m, dt); }
void NPAR_Upd_TubeConfetti(NPARMgmt* m, float dt) { updateParty(m, dt); }
void NPAR_Upd_GloveDust(NPARMgmt* m, float dt) { updateParty(m, dt); }
void NPAR_Upd_MonsoonRain(NPARMgmt* m, float dt) { updateParty(m, dt); }
void NPAR_Upd_SleepyZeez(NPARMgmt* m, float dt) { updateParty(m, dt); }
void NPAR_Upd_ChuckSplash(NPARMgmt* m, float dt) { updateParty(m, dt); }
void NPAR_Upd_VoshVoshGunk(NPARMgmt* m, float dt) { updateParty(m, dt); }
void NPAR_Upd_DogBreath(NPARMgmt* m, float dt) { updateParty(m, dt); }
void NPAR_Upd_VisSplash(NPARMgmt* m, float dt) { updateParty(m, dt); }
void NPAR_Upd_Fireworks(NPARMgmt* m, float dt) { updateParty(m, dt); }

typedef void (*NPARUpdate)(NPARMgmt*, float);
const NPARUpdate g_npar_update[NPAR_TYP_NOMORE] = {
    nullptr,           NPAR_Upd_OilBubble, NPAR_Upd_TubeSpiral,    NPAR_Upd_TubeConfetti,
    NPAR_Upd_GloveDust, NPAR_Upd_MonsoonRain, NPAR_Upd_SleepyZeez, NPAR_Upd_ChuckSplash,
    NPAR_Upd_VoshVoshGunk, NPAR_Upd_DogBreath, NPAR_Upd_VisSplash, NPAR_Upd_Fireworks,
};

}  // namespace

void NPARMgmt::UpdateAndRender(float dt) {
    if (!IsReady() || typ_npar <= NPAR_TYP_UNKNOWN || typ_npar >= NPAR_TYP_NOMORE) return;
    if (g_npar_update[typ_npar]) g_npar_update[typ_npar](this, dt);
}

namespace {

void updateParty(NPARMgmt* m, float dt) {
    const en_nparptyp typ_npar = m->typ_npar;
    int32_t& cnt_active = m->cnt_active;
    NPARData* par_buf = m->par_buf;
    const NPARInfo& info = g_npar_info[typ_npar];
    ptank_pool__pos_color_size_uv2 pool;
    pool.rs.texture = m->txtr;
    pool.rs.src_blend = rwBLENDSRCALPHA;
    pool.rs.dst_blend = info.additive ? rwBLENDONE : rwBLENDINVSRCALPHA;
    pool.rs.flags = 0;
    pool.reset();
    const float step = info.family == FAM_SPIRAL ? kSpiralStep : dt;
    for (int32_t i = 0; i < cnt_active;) {
        NPARData& p = par_buf[i];
        const NPARParm* row = rowOf(typ_npar, int32_t(p.nparmode));
        if (!row) {
            m->PromoteTail(i);
            continue;
        }
        p.tmr_remain -= step;
        // A lifetime too short to divide by ends at once.
        const float t = p.tym_exist > kTinyTime ? std::max(p.tmr_remain, 0.0f) / p.tym_exist : 0.0f;
        const float e = 1.0f - t;
        switch (info.family) {
        case FAM_OIL: {
            p.pos = p.pos + p.vel * dt;
            p.vel = p.vel + row->acc * dt;
            p.vel = p.vel * 0.9f;
            const float size = p.nparmode == 1 ? smooth(t, row->sizeA, row->sizeB)
                                                : lerp(ARCH(1.0f - t), row->sizeA, row->sizeB);
            p.xy_size[0] = p.xy_size[1] = size;
            p.color[3] = uint8_t(int32_t(ARCH(1.0f - t) * float(row->color[3])));
            break;
        }
        case FAM_SPIRAL:
        case FAM_DUST: {
            p.pos = p.pos + p.vel * step;
            const float size = e < 0.2f ? smooth(e / 0.2f, row->sizeA, row->sizeB) : row->sizeB;
            p.xy_size[0] = 2.5f * size;
            p.xy_size[1] = size;
            if (info.family == FAM_SPIRAL && !NPAR_TubeSpiralMagic(g_specialDay, e, p.color))
                std::memcpy(p.color, row->color, 3);
            p.color[3] = scaled(t, row->color[3]);
            if (info.family == FAM_SPIRAL) hurtTest(p, e, 0.9f, 0.5f);
            break;
        }
        case FAM_FLIPBOOK: {
            dragMotion(p, *row, dt);
            p.xy_size[0] = p.xy_size[1] = lerp(ARCH(1.0f - t), row->sizeA, row->sizeB);
            p.color[3] = scaled(t, row->color[3]);
            if (p.nparmode != 0) {
                const int32_t frame = int32_t(std::floor(e * float(row->cols * row->rows)));
                p.uv_tl[0] = float(frame % row->cols) * row->ustep;
                p.uv_tl[1] = float(row->firstRow + frame / row->cols) * row->vstep;
                p.uv_br[0] = p.uv_tl[0] + row->ustep;
                p.uv_br[1] = p.uv_tl[1] + row->vstep;
            }
            break;
        }
        case FAM_SPLASH: {
            dragMotion(p, *row, dt);
            const bool flicker = (typ_npar == NPAR_TYP_CHUCKSPLASH && p.nparmode == 3) ||
                                 (typ_npar == NPAR_TYP_VISSPLASH && p.nparmode == 0);
            p.xy_size[0] = p.xy_size[1] = lerp(flicker ? xurand() : ARCH(1.0f - t), row->sizeA, row->sizeB);
            p.color[3] = scaled(t, row->color[3]);
            break;
        }
        case FAM_BREATH: {
            dragMotion(p, *row, dt);
            p.xy_size[0] = p.xy_size[1] = lerp(ARCH(1.0f - t), row->sizeA, row->sizeB);
            p.color[3] = scaled(t, row->color[3]);
            if (p.nparmode != 1) hurtTest(p, e, 1.0f, 0.25f);
            break;
        }
        default:
            break;
        }
        if (p.tmr_remain < 0.0f) {
            m->PromoteTail(i);
            continue;
        }
        NPAR_CopyNPARToPTPool(pool, p);
        ++i;
    }
    pool.flush();
}

}  // namespace

void NPCSupplement_Startup() {}
void NPCSupplement_Shutdown() {}
void NPCSupplement_ScenePrepare() { NPAR_ScenePrepare(); }
void NPCSupplement_ScenePostInit() { NPAR_PartySetup(NPAR_TYP_VISSPLASH, nullptr, nullptr); }
void NPCSupplement_SceneReset() {
    NPAR_SceneReset();
    NPCC_ShadowCacheReset();
}
void NPCSupplement_SceneFinish() { NPAR_SceneFinish(); }
void NPCSupplement_Timestep(float dt) { NPAR_Timestep(dt); }

void NPAR_ScenePrepare() {
    for (NPARMgmt& m : g_npar_mgmt) m.Clear();
}

void NPAR_SceneReset() {
    for (NPARMgmt& m : g_npar_mgmt) m.Reset();
}

void NPAR_SceneFinish() {
    for (NPARMgmt& m : g_npar_mgmt) m.Clear();
    g_specialDay = 0;
}

void NPAR_Timestep(float dt) {
    const bool paused = zGameIsPaused() != 0;
    const bool inCutscene = globals.activeCutsceneMgr && globals.activeCutsceneMgr->csn;
    int32_t month = 0, day = 0;
    zGameExtras_MoDay(&month, &day);
    g_specialDay = int32_t(zGameExtras_ExtrasFlags() & 0x1F7u);
    for (NPARMgmt& m : g_npar_mgmt) {
        if (m.cnt_active < 1) continue;
        if (paused && !(m.flg_npar & NPAR_FLG_PAUSED_TOO)) continue;
        if (inCutscene && !(m.flg_npar & NPAR_FLG_CUTSCENE_TOO)) continue;
        m.UpdateAndRender(dt);
    }
}

NPARMgmt* NPAR_PartySetup(en_nparptyp kind, void** user, NPARXtraData* extra) {
    if (kind <= NPAR_TYP_UNKNOWN || kind >= NPAR_TYP_NOMORE) return nullptr;
    NPARMgmt& m = g_npar_mgmt[kind];
    if (!m.IsReady()) m.Init(kind, user, extra);
    return &m;
}

NPARMgmt* NPAR_FindParty(en_nparptyp kind) {
    if (kind <= NPAR_TYP_UNKNOWN || kind >= NPAR_TYP_NOMORE) return nullptr;
    return g_npar_mgmt[kind].IsReady() ? &g_npar_mgmt[kind] : nullptr;
}

void NPAR_EmitOilShieldPop(const xVec3* pos) { emit(NPAR_TYP_OILBUB, 0, pos, nullptr); }
void NPAR_EmitOilTrailz(const xVec3* pos) { emit(NPAR_TYP_OILBUB, 1, pos, nullptr); }
void NPAR_EmitOilVapors(const xVec3* pos) { emit(NPAR_TYP_OILBUB, 2, pos, nullptr); }
void NPAR_EmitOilSplash(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_OILBUB, 3, pos, vel); }
void NPAR_EmitOilBubble(int32_t mode, const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_OILBUB, mode, pos, vel); }
void NPAR_EmitTubeSpiral(const xVec3* pos, const xVec3* vel, float life) {
    emit(NPAR_TYP_TUBESPIRAL, 1, pos, vel, life);
}
void NPAR_EmitTubeSpiralCin(const xVec3* pos, const xVec3* vel, float life) {
    emit(NPAR_TYP_TUBESPIRAL, 3, pos, vel, life);
}
void NPAR_EmitTubeConfetti(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_TUBECONFETTI, 0, pos, vel); }
void NPAR_EmitTubeSparklies(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_TUBECONFETTI, 1, pos, vel); }
void NPAR_EmitGloveDust(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_GLOVEDUST, 0, pos, vel); }
void NPAR_EmitSleepyZeez(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_SLEEPYZEEZ, 0, pos, vel); }
void NPAR_EmitH2ODrips(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_CHUCKSPLASH, 1, pos, vel); }
void NPAR_EmitH2ODrops(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_CHUCKSPLASH, 2, pos, vel); }
void NPAR_EmitH2OSpray(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_CHUCKSPLASH, 3, pos, vel); }
void NPAR_EmitH2OTrail(const xVec3* pos) { emit(NPAR_TYP_CHUCKSPLASH, 4, pos, nullptr); }
void NPAR_EmitDroplets(int32_t mode, const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_CHUCKSPLASH, mode, pos, vel); }
void NPAR_EmitVoshVoshNozzle(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_VOSHVOSHGUNK, 1, pos, vel); }
void NPAR_EmitVoshVoshTrail(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_VOSHVOSHGUNK, 2, pos, vel); }
void NPAR_EmitVoshVoshSplash(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_VOSHVOSHGUNK, 3, pos, vel); }
void NPAR_EmitVoshVoshSpoil(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_VOSHVOSHGUNK, 4, pos, vel); }
void NPAR_EmitVoshVoshSmoke(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_VOSHVOSHGUNK, 5, pos, vel); }
void NPAR_EmitVoshVoshGunk(int32_t mode, const xVec3* pos, const xVec3* vel) {
    emit(NPAR_TYP_VOSHVOSHGUNK, mode, pos, vel);
}
void NPAR_EmitDoggyWisps(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_DOGBREATH, 1, pos, vel); }
void NPAR_EmitDoggyAttack(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_DOGBREATH, 2, pos, vel); }
void NPAR_EmitDoggyBreath(int32_t mode, const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_DOGBREATH, mode, pos, vel); }
void NPAR_EmitVSSpray(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_VISSPLASH, 0, pos, vel); }
void NPAR_EmitVisSplash(int32_t mode, const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_VISSPLASH, mode, pos, vel); }
void NPAR_EmitFWExhaust(const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_FIREWORKS, 1, pos, vel); }
void NPAR_EmitFireworks(int32_t mode, const xVec3* pos, const xVec3* vel) { emit(NPAR_TYP_FIREWORKS, mode, pos, vel); }
