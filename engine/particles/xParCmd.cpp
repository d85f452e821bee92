/*
 * Carries out particle commands: the update functions take their parameters from the command's
 * record and walk the group's linked list, changing position, velocity, life, size, alpha or
 * texture cell in place. xParCmdInit fills a table indexed by command type, and the lookups answer
 * only for types registered there or through xParCmdRegister. Record words must be in native byte
 * order before an update reads them; xParCmdSwapRecord reverses them.
 */
#include "engine/particles/xParCmd.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

xParCmdInfo sCmdInfo[kParCmdTypes];

namespace {

// Bytes per record, counting the 8-byte header that fields() steps over: type 0 has 20, which
// leaves three floats.
constexpr uint32_t kRecordSize[kParCmdTypes] = {
    20, 20, 20, 8, 44, 12, 16, 16, 32, 44,  // 0-9
    20, 24, 36, 24, 16, 20, 28, 16, 12, 24,  // 10-19
    12, 32, 20, 32, 12, 12, 12, 12, 16, 16,  // 20-29
    48, 24, 24, 12, 20,                      // 30-34
};

// The cast is unchecked: T has to start with xParCmdAsset and match the record's type.
template <typename T>
T* rec(xParCmd* c) {
    return reinterpret_cast<T*>(c->tasset);
}

// The fields of a record as floats from +8.
const float* fields(const xParCmd* c) { return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(c->tasset) + 8); }

// Only marks the particle: it stays linked, so a loop that calls this can go on through m_next.
void kill(xPar* p) { p->m_life = -1.0f; }

}  // namespace

void xParCmdMove_Update(xParCmd* c, xParGroup* g, float dt) {
    const float* f = fields(c);
    const xVec3 d = {f[0] * dt, f[1] * dt, f[2] * dt};
    for (xPar* p = g->m_root; p; p = p->m_next) p->m_pos += d;
}

// One draw per axis serves the whole group, so its particles shift together;
// xParCmdMoveRandomPar_Update draws for each particle instead.
void xParCmdMoveRandom_Update(xParCmd* c, xParGroup* g, float dt) {
    const float* f = fields(c);
    xVec3 d;
    d.x = f[0] * (2.0f * xurand() - 1.0f) * dt;
    d.y = f[1] * (2.0f * xurand() - 1.0f) * dt;
    d.z = f[2] * (2.0f * xurand() - 1.0f) * dt;
    for (xPar* p = g->m_root; p; p = p->m_next) p->m_pos += d;
}

void xParCmdAccelerate_Update(xParCmd* c, xParGroup* g, float dt) {
    const float* f = fields(c);
    const xVec3 a = {f[0] * dt, f[1] * dt, f[2] * dt};
    for (xPar* p = g->m_root; p; p = p->m_next) p->m_vel += a;
}

// No dt enters here, so m_vel counts as distance per call.
void xParCmdVelocityApply_Update(xParCmd*, xParGroup* g, float) {
    for (xPar* p = g->m_root; p; p = p->m_next) p->m_pos += p->m_vel;
}

void xParCmdKillSlow_Update(xParCmd* c, xParGroup* g, float dt) {
    const float* f = fields(c);
    uint32_t mode;
    // The second field is an integer among floats, so its bits are copied, not converted. Nonzero
    // kills particles under the limit, zero those above it.
    std::memcpy(&mode, f + 1, 4);
    // Held against the squared speed: a limit of 4 puts the border at speed 2.
    const float limit = f[0] * dt;
    for (xPar* p = g->m_root; p; p = p->m_next) {
        const float s = xVec3Length2(&p->m_vel);
        if (mode ? s < limit : s > limit) kill(p);
    }
}

// Pulls each particle toward the next in the list; the last has no target and keeps its velocity.
// The division by l makes d a unit vector, so the pull is k / (l2 + f[1]): with k = 1, f[1] = 1
// and a gap of 2, the velocity changes by 1/5. Particles at the same spot give den = 0 and are
// skipped.
void xParCmdFollow_Update(xParCmd* c, xParGroup* g, float dt) {
    const float* f = fields(c);
    const float k = f[0] * dt;
    for (xPar* p = g->m_root; p && p->m_next; p = p->m_next) {
        const xVec3 d = p->m_next->m_pos - p->m_pos;
        const float l2 = xVec3Length2(&d);
        const float l = std::sqrt(l2);
        const float den = l * (l2 + f[1]);
        if (den != 0.0f) p->m_vel += d * (k / den);
    }
}

static void orbitToward(xPar* p, const xVec3& d, float k, float soft, float range) {
    const float l2 = xVec3Length2(&d);
    // The range is in squared units: 100 reaches 10 units out.
    if (l2 >= range) return;
    const float l = std::sqrt(l2);
    const float den = l + (l2 + soft);
    if (den != 0.0f) p->m_vel += d * (k / den);
}

void xParCmdOrbitPoint_Update(xParCmd* c, xParGroup* g, float dt) {
    const float* f = fields(c);
    const xVec3 centre = {f[0], f[1], f[2]};
    for (xPar* p = g->m_root; p; p = p->m_next) orbitToward(p, centre - p->m_pos, f[3] * dt, f[4], f[5]);
}

void xParCmdOrbitLine_Update(xParCmd* c, xParGroup* g, float dt) {
    const float* f = fields(c);
    const xVec3 point = {f[0], f[1], f[2]};
    const xVec3 dir = {f[3], f[4], f[5]};
    for (xPar* q = g->m_root; q; q = q->m_next) {
        const xVec3 p = q->m_pos - point;
        // Nearest point of the line, relative to point; the record has to supply dir at unit
        // length. With dir (0, 1, 0) and p (3, 5, 0), c2 is (0, 5, 0) and the pull runs along (-3,
        // 0, 0).
        const xVec3 c2 = dir * xVec3Dot(&p, &dir);
        orbitToward(q, c2 - p, f[6] * dt, f[7], f[8]);
    }
}

void xParCmdMoveRandomPar_Update(xParCmd* c, xParGroup* g, float dt) {
    const float* f = fields(c);
    for (xPar* p = g->m_root; p; p = p->m_next) {
        const float r = xurand(), r2 = xurand();
        p->m_pos.x += f[0] * 0.5f * dt * (r - 0.5f);
        p->m_pos.z += f[2] * 0.5f * dt * (r2 - 0.5f);
    }
}

namespace {
// The countdown runs inside the record itself, so commands that point at the same record share one
// timer. The four bytes from mode on are the word xParCmdSwapRecord leaves alone for type 13.
struct TexAnimRec : xParCmdAsset {
    uint8_t mode;
    uint8_t wrap;
    uint8_t pad2[2];
    float period;
    float countdown;
};
static_assert(sizeof(TexAnimRec) == 20);
}  // namespace

// One step of a wrapping counter: up (+1) or down (-1) over n values; true
// when it wrapped.
static bool stepWrap(uint8_t& v, int dir, int n) {
    // With n = 4, stepping up from 3 gives 0 and stepping down from 0 gives 3, both reported as
    // wraps.
    int x = v + dir;
    bool wrapped = false;
    if (x >= n) x = 0, wrapped = true;
    if (x < 0) x = n - 1, wrapped = true;
    v = static_cast<uint8_t>(x);
    return wrapped;
}

void xParCmdTexAnim_Update(xParCmd* c, xParGroup* g, float dt) {
    const xParCmdTex* tex = g->m_cmdTex;
    if (!tex) return;
    TexAnimRec* a = rec<TexAnimRec>(c);
    // A period of zero or less steps on every call. Otherwise there is at most one step per call,
    // and time past the end of the countdown is dropped.
    if (a->period > 0.0f) {
        a->countdown -= dt;
        if (a->countdown > 0.0f) return;
        a->countdown = a->period;
    }
    const int C = tex->cols, R = tex->rows;
    for (xPar* p = g->m_root; p; p = p->m_next) {
        uint8_t& col = p->m_texIdx[0];
        uint8_t& row = p->m_texIdx[1];
        // Mode 0 picks a random cell, 1 and 2 step the column forward and back, 3 and 4 the row
        // back and forward. On a wrap, a->wrap 1 moves the other axis forward and 2 moves it back;
        // with 0 it stays.
        switch (a->mode) {
        case 0:
            if (C > 0) col = static_cast<uint8_t>(xrand() % uint32_t(C));
            if (R > 0) row = static_cast<uint8_t>(xrand() % uint32_t(R));
            break;
        case 1:
            if (C < 2) return;
            // Wrap 3 plays the sheet once and holds: with 4 columns and 2 rows, column 3 of row 0
            // leads to column 0 of row 1, and column 3 of row 1 stays.
            if (a->wrap == 3 && row >= R - 1 && col >= C - 1) {
                row = static_cast<uint8_t>(R - 1), col = static_cast<uint8_t>(C - 1);
                break;
            }
            if (stepWrap(col, 1, C)) {
                if (a->wrap == 1) stepWrap(row, 1, R);
                else if (a->wrap == 2) stepWrap(row, -1, R);
                else if (a->wrap == 3) {
                    if (row + 1 >= R)
                        row = static_cast<uint8_t>(R - 1), col = static_cast<uint8_t>(C - 1);
                    else
                        ++row;
                }
            }
            break;
        case 2:
            if (C < 2) return;
            if (stepWrap(col, -1, C)) {
                if (a->wrap == 1) stepWrap(row, 1, R);
                else if (a->wrap == 2) stepWrap(row, -1, R);
            }
            break;
        case 3:
        case 4:
            if (R < 2) return;
            if (stepWrap(row, a->mode == 3 ? -1 : 1, R)) {
                if (a->wrap == 1) stepWrap(col, 1, C);
                else if (a->wrap == 2) stepWrap(col, -1, C);
            }
            break;
        default:
            break;
        }
    }
}

void xParCmdRandomVelocityPar_Update(xParCmd* c, xParGroup* g, float dt) {
    const float* f = fields(c);
    for (xPar* p = g->m_root; p; p = p->m_next) {
        const float a0 = f[0] * dt * (2.0f * xurand() - 1.0f);
        const float a1 = f[1] * dt * (2.0f * xurand() - 1.0f);
        const float a2 = f[2] * dt * (2.0f * xurand() - 1.0f);
        xMat3x3 m;
        xMat3x3Euler(&m, a1, a0, a2);
        // The product is written to m_vel, so the input has to be a copy.
        xVec3 v = p->m_vel;
        xMat3x3RMulVec(&p->m_vel, &m, &v);
    }
}

// Life may run below zero here; xParCmdAgeFraction then reports 1.
void xParCmdAge_Update(xParCmd* c, xParGroup* g, float dt) {
    const float d = fields(c)[0] * dt;
    for (xPar* p = g->m_root; p; p = p->m_next) p->m_life -= d;
}

void xParCmdApplyWind_Update(xParCmd* c, xParGroup* g, float dt) {
    const float d = fields(c)[0] * dt;
    for (xPar* p = g->m_root; p; p = p->m_next) {
        p->m_vel.x += d;
        p->m_vel.z += d;
    }
}

// A byte's turn by add: whole steps of the byte, modulo its 256; rates of no
// sense turn nothing. (Below 256 either way the remainder is the value itself:
// no division.)
static uint8_t turnByte(uint8_t at, float add) {
    // Reduced before the cast, since converting a float too large for int32_t is undefined. An add
    // of -300 becomes -44, which takes byte 10 to 222.
    const float within = std::fabs(add) < 256.0f ? add : std::fmod(add, 256.0f);
    const int32_t step = std::isfinite(add) ? static_cast<int32_t>(within) : 0;
    return static_cast<uint8_t>(at + step);
}

void xParCmdRotPar_Update(xParCmd* c, xParGroup* g, float dt) {
    const float* f = fields(c);
    constexpr float k = 255.0f / 360.0f;
    // The rates' terms held apart from the particles, whose byte stores could alias them.
    const float low[3] = {f[0] * k, f[1] * k, f[2] * k}, span[3] = {f[3] - f[0], f[4] - f[1], f[5] - f[2]};
#if defined(__SSE2__)
    // The three turns of a particle side by side, each lane the scalar sums in
    // their order; a turn of 256 or more (or of no sense) goes to turnByte.
    const __m128 vlow = _mm_setr_ps(low[0], low[1], low[2], 0.0f), vspan = _mm_setr_ps(span[0], span[1], span[2], 0.0f);
    const __m128 vk = _mm_set1_ps(k), vdt = _mm_set1_ps(dt), limit = _mm_set1_ps(256.0f);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
#endif
    for (xPar* p = g->m_root; p; p = p->m_next) {
        // Drawn in turn, x then y then z.
        const float r0 = xurand(), r1 = xurand(), r2 = xurand();
        uint8_t rot[3];
#if defined(__SSE2__)
        // Same order of operations as the scalar branch, dt * (low + r * span * k), so that
        // rounding agrees.
        const __m128 add = _mm_mul_ps(vdt, _mm_add_ps(vlow, _mm_mul_ps(_mm_mul_ps(_mm_setr_ps(r0, r1, r2, 0.0f), vspan), vk)));
        // The mask of 7 ignores the unused fourth lane. A NaN compares false and so takes the
        // turnByte path.
        if ((_mm_movemask_ps(_mm_cmplt_ps(_mm_and_ps(add, magnitude), limit)) & 7) == 7) {
            // Cuts toward zero like the cast in turnByte. Negative steps work through their low
            // byte: -3 becomes 253, and 10 + 253 wraps to 7.
            const __m128i step = _mm_cvttps_epi32(add);
            uint32_t bytes = 0;
            // Three bytes only, the size of the rotation; the fourth stays zero.
            std::memcpy(&bytes, p->m_rot, 3);
            // Each lane's low byte added to its byte, modulo 256.
            const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(_mm_and_si128(step, _mm_set1_epi32(255)), _mm_setzero_si128()),
                                                    _mm_setzero_si128());
            bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_add_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), packed)));
            std::memcpy(rot, &bytes, 3);
        } else {
            alignas(16) float a[4];
            _mm_store_ps(a, add);
            for (int i = 0; i < 3; ++i) rot[i] = turnByte(p->m_rot[i], a[i]);
        }
#else
        const float r[3] = {r0, r1, r2};
        for (int i = 0; i < 3; ++i) rot[i] = turnByte(p->m_rot[i], dt * (low[i] + r[i] * span[i] * k));
#endif
        std::memcpy(p->m_rot, rot, 3);
    }
}

// Works in the horizontal plane and leaves y alone: f[3] changes the radius per second, f[4] is
// the turn in degrees per second. From an offset of (0, 2) in x and z, a turn of 90 degrees leads
// to (2, 0).
void xParCmdRotateAround_Update(xParCmd* c, xParGroup* g, float dt) {
    const float* f = fields(c);
    const xVec3 centre = {f[0], f[1], f[2]};
    for (xPar* p = g->m_root; p; p = p->m_next) {
        xVec3 d = p->m_pos - centre;
        d.y = 0.0f;
        const float len = xVec3Length(&d);
        // The particle's yaw about the centre, turned on by the rate.
        const float yaw = std::atan2(d.x, d.z) + f[4] * dt * 3.14159265f / 180.0f;
        const float r = len + f[3] * dt;
        p->m_pos.x = centre.x + r * std::sin(yaw);
        p->m_pos.z = centre.z + r * std::cos(yaw);
    }
}

// Expects a particle at or below the floor and mirrors its depth, scaled by bounce: floor 0, y
// -0.2 and bounce 0.5 give y 0.1. Only a falling velocity is turned round, so one already rising
// isn't sent down again.
static void collideFall(xPar* p, float floor, float bounce) {
    p->m_pos.y = floor + (floor - p->m_pos.y) * bounce;
    if (p->m_vel.y < 0.0f) p->m_vel.y = -p->m_vel.y * bounce;
}

void xParCmdCollideFall_Update(xParCmd* c, xParGroup* g, float) {
    const float* f = fields(c);
    for (xPar* p = g->m_root; p; p = p->m_next)
        if (p->m_pos.y <= f[0]) collideFall(p, f[0], f[1]);
}

void xParCmdCollideFallSticky_Update(xParCmd* c, xParGroup* g, float) {
    const float* f = fields(c);
    for (xPar* p = g->m_root; p; p = p->m_next)
        if (p->m_pos.y <= f[0]) {
            collideFall(p, f[0], f[1]);
            // f[2] is the share of sideways speed lost per contact, not per second; 1 stops the
            // slide.
            p->m_vel.x *= 1.0f - f[2];
            p->m_vel.z *= 1.0f - f[2];
        }
}

void xParCmd_DampenSpeed_Update(xParCmd* c, xParGroup* g, float dt) {
    if (!c->tasset->enabled) return;
    // The sign decides: a rate of -2 with dt 0.1 keeps 80 percent of the velocity, while a
    // positive rate speeds particles up.
    const float k = fields(c)[0] * dt;
    for (xPar* p = g->m_root; p; p = p->m_next) p->m_vel += p->m_vel * k;
}

// The line through four keys at ages 0, 1/3, 2/3, 1.
static float curve4(const float* k, float t) {
    // Picks the segment, then blends along it: t = 0.5 lies halfway through segment 1, midway
    // between k[1] and k[2]. Ages must lie in 0 to 1, as xParCmdAgeFraction returns them; beyond
    // that the end segments would extrapolate.
    const int j = t < 1.0f / 3.0f ? 0 : (t < 2.0f / 3.0f ? 1 : 2);
    return k[j] + (t - j / 3.0f) * 3.0f * (k[j + 1] - k[j]);
}

// Keeps the float and byte copies of alpha in step. The clamp comes first because converting a
// float outside the byte's range is undefined.
static void setAlpha(xPar* p, float a) {
    a = !(a > 0.0f) ? 0.0f : (a > 255.0f ? 255.0f : a);  // not a number: 0
    p->m_colorValue[3] = a;
    p->m_c[3] = static_cast<uint8_t>(a);
}

void xParCmd_SizeInOut_Update(xParCmd* c, xParGroup* g, float) {
    if (!c->tasset->enabled) return;
    const float* k = fields(c);
    for (xPar* p = g->m_root; p; p = p->m_next) p->m_size = curve4(k, xParCmdAgeFraction(p));
}

void xParCmd_AlphaInOut_Update(xParCmd* c, xParGroup* g, float) {
    if (!c->tasset->enabled) return;
    const float* k = fields(c);
    for (xPar* p = g->m_root; p; p = p->m_next) setAlpha(p, curve4(k, xParCmdAgeFraction(p)));
}

// Combines damping, fall, size and alpha in one pass. The record holds four alpha keys, four size
// keys, the speed rate and the fall rate.
void xParCmd_Shaper_Update(xParCmd* c, xParGroup* g, float dt) {
    if (!c->tasset->enabled) return;
    const float* f = fields(c);
    const float* alpha = f;
    const float* size = f + 4;
    const float speed = f[8] * dt, fall = f[9] * dt;
    for (xPar* p = g->m_root; p; p = p->m_next) {
        p->m_vel += p->m_vel * speed;
        p->m_vel.y -= fall;
        // Without a usable lifetime there is no age for the curves, but the velocity changes above
        // still apply.
        if (p->m_lifeTotal < 0.00001f) continue;
        const float t = xParCmdAgeFraction(p);
        // A negative first key switches that curve off and leaves the particle's present value.
        if (size[0] >= 0.0f) p->m_size = curve4(size, t);
        if (alpha[0] >= 0.0f) setAlpha(p, curve4(alpha, t));
    }
}


// Commands whose records only carry data for others.
void xParCmdScale3rdPolyReg_Update(xParCmd*, xParGroup*, float) {}
void xParCmdTex_Update(xParCmd*, xParGroup*, float) {}
void xParCmdAlpha3rdPolyReg_Update(xParCmd*, xParGroup*, float) {}
void xParCmdSmokeAlpha_Update(xParCmd*, xParGroup*, float) {}
void xParCmdScale_Update(xParCmd*, xParGroup*, float) {}

// Answers from the fixed table, so it works before xParCmdInit and covers types with no update,
// such as 4. Unknown types give 0.
uint32_t xParCmdRecordSize(uint32_t type) { return type < kParCmdTypes ? kRecordSize[type] : 0; }

// Swaps in place and unconditionally, so a second call undoes the first. The type word is swapped
// too, so the caller passes the type in native order. For type 13 the words at 0, 12, 16 and 20
// change; an unknown type changes nothing.
void xParCmdSwapRecord(uint8_t* record, uint32_t type) {
    const uint32_t size = xParCmdRecordSize(type);
    for (uint32_t at = 0; at + 4 <= size; at += 4) {
        // The switch byte and its pad; the texture-animation and texture
        // commands' byte fields.
        if (at == 4 || (type == 13 && at == 8) || (type == 12 && at == 24)) continue;
        uint32_t v;
        std::memcpy(&v, record + at, 4);
        v = __builtin_bswap32(v);
        std::memcpy(record + at, &v, 4);
    }
}

// A later call for the same type replaces the entry; types out of range are ignored.
void xParCmdRegister(uint32_t type, uint32_t size, xParCmdUpdateFunc func) {
    if (type < kParCmdTypes) sCmdInfo[type] = {type, size, func};
}

uint32_t xParCmdGetSize(uint32_t type) {
    // Entries never registered are zeroed and so look like type 0; the test for a nonzero size
    // keeps them from matching.
    for (const xParCmdInfo& i : sCmdInfo)
        if (i.type == type && i.size) return i.size;
    return 0;
}

xParCmdUpdateFunc xParCmdGetUpdateFunc(uint32_t type) {
    for (const xParCmdInfo& i : sCmdInfo)
        if (i.type == type && i.func) return i.func;
    return nullptr;
}

void xParCmdTexInit(xParCmdTex* tex) {
    // The count is kept in eight bits. Zero rows or columns give a cell size of 0 instead of a
    // division by zero.
    tex->unit_count = static_cast<uint8_t>(tex->rows * tex->cols);
    tex->unit_width = tex->cols ? (tex->x2 - tex->x1) / tex->cols : 0.0f;
    tex->unit_height = tex->rows ? (tex->y2 - tex->y1) / tex->rows : 0.0f;
}

// Share of life used up: 3 left of 4 gives 0.25. A killed particle with a positive lifetime gives
// 1, and a zero lifetime counts as age 0.
float xParCmdAgeFraction(const xPar* p) {
    if (p->m_lifeTotal == 0.0f) return 0.0f;
    const float t = 1.0f - p->m_life / p->m_lifeTotal;
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

void xParCmdInit() {
    // Drops earlier registrations, so custom ones have to follow this call.
    std::memset(sCmdInfo, 0, sizeof(sCmdInfo));
    struct Row {
        uint32_t type;
        xParCmdUpdateFunc fn;
    };
    // Row order doesn't matter, since xParCmdRegister stores by type. Type 5 has a size but no
    // function, so xParCmdGetUpdateFunc returns null for it.
    static const Row kRows[] = {
        {0, xParCmdMove_Update},        {1, xParCmdMoveRandom_Update},         {2, xParCmdAccelerate_Update}, {3, xParCmdVelocityApply_Update}, {5, nullptr},
        {6, xParCmdKillSlow_Update},    {7, xParCmdFollow_Update},             {8, xParCmdOrbitPoint_Update}, {9, xParCmdOrbitLine_Update},     {10, xParCmdMoveRandomPar_Update},
        {11, xParCmdScale3rdPolyReg_Update},    {12, xParCmdTex_Update},           {13, xParCmdTexAnim_Update},   {15, xParCmdRandomVelocityPar_Update}, {18, xParCmdAge_Update},
        {19, xParCmdAlpha3rdPolyReg_Update},    {20, xParCmdApplyWind_Update},         {21, xParCmdRotPar_Update},    {23, xParCmdRotateAround_Update}, {24, xParCmdSmokeAlpha_Update},
        {25, xParCmdScale_Update},    {29, xParCmdCollideFall_Update},       {34, xParCmdCollideFallSticky_Update}, {30, xParCmd_Shaper_Update}, {31, xParCmd_AlphaInOut_Update},
        {32, xParCmd_SizeInOut_Update},  {33, xParCmd_DampenSpeed_Update},
    };
    for (const Row& r : kRows) xParCmdRegister(r.type, kRecordSize[r.type], r.fn);
}
