/*
 * Vector arithmetic for NPC movement and aiming, with results written through pointers the caller
 * provides. The helpers do not call one another, and the one thing kept between calls is the
 * weight table of NPCC_GenSmooth.
 */
#include "game/npc/zNPCSupport.h"

#include <cmath>

#include "engine/math/xMath.h"
#include "engine/math/xMath3.h"
#include "engine/entity/xEnt.h"

void NPCC_ang_toXZDir(float angle, xVec3* out) { *out = {std::sin(angle), 0.0f, std::cos(angle)}; }

float NPCC_aimVary(xVec3* outDir, const xVec3* from, const xVec3* to, float radius, int32_t flags, xVec3* outPoint) {
    xVec3 d = *to - *from;
    if (flags & 0x10) d.y = 0.0f;
    const float len = d.length();
    if (len < 0.001f) {
        if (len > 0.0f) {
            // Scaling up first keeps the squares inside length() from vanishing for a tiny vector.
            xVec3 big = d * 100000.0f;
            *outDir = big * (1.0f / big.length());
        } else {
            *outDir = {1.0f, 0.0f, 0.0f};
        }
        if (outPoint) *outPoint = *to;
        return len;
    }
    d = d * (1.0f / len);
    const xVec3 side{d.z, 0.0f, -d.x};  // up x d
    float a = 0.0f, b = 0.0f;
    if (flags & 0x8) {
        a = radius;
    } else {
        a = radius * 2.0f * (xurand() - 0.5f);
        const int32_t v = flags & 0x3;
        const float r2 = xurand();
        if (v == 3)
            b = radius * 2.0f * (r2 - 0.5f);
        else if (flags == 1)
            b = radius * r2;
        else if (flags == 2)
            b = -radius * r2;
    }
    // From the origin to (0, 0, 10) with radius 2 and flags 0x8, side is (1, 0, 0) and aim is (2,
    // 0, 10). The result is 10, or about 10.2 with 0x4 added.
    const xVec3 aim{to->x + a * side.x, to->y + a * side.y + b, to->z + a * side.z};
    const xVec3 toAim = aim - *from;
    const float aimLen = toAim.length();
    *outDir = aimLen > 0.0f ? toAim * (1.0f / aimLen) : xVec3{1.0f, 0.0f, 0.0f};
    if (outPoint) *outPoint = aim;
    return (flags & 0x4) ? aimLen : len;
}

void NPCC_GenSmooth(xVec3** ctrl, xVec3** out) {
    static float weights[4][4];
    static bool made = false;
    if (!made) {
        for (int32_t k = 0; k < 4; ++k) {
            const float t = 0.25f * float(k + 1), t2 = t * t, t3 = t2 * t;
            weights[k][0] = 0.5f * (-t3 + 2.0f * t2 - t);
            weights[k][1] = 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f);
            weights[k][2] = 0.5f * (-3.0f * t3 + 4.0f * t2 + t);
            weights[k][3] = 0.5f * (t3 - t2);
        }
        made = true;
    }
    // At the halfway point the weights are -0.0625, 0.5625, 0.5625 and -0.0625; at the last they
    // are 0, 0, 1, 0, which gives the third control point. Outputs must not share storage with
    // control points, which are read again on each pass.
    for (int32_t k = 0; k < 4; ++k) {
        xVec3 p{0.0f, 0.0f, 0.0f};
        for (int32_t c = 0; c < 4; ++c) p = p + *ctrl[c] * weights[k][c];
        *out[k] = p;
    }
}

int32_t NPCC_LampStatus() { return 1; }

int32_t NPCC_pos_ofBase(xBase* object, xVec3* out) {
    if (!object || !out || !(object->flags & XBASE_ENTITY)) return 0;
    *out = *xEntGetPos(reinterpret_cast<xEnt*>(object));
    return 1;
}

int32_t NPCC_chk_hitPlyr(xBound*, xCollis*) { return 0; }

// With scale 0.5 and normal (0, 1, 0), a velocity of (3, -4, 0) becomes (1.5, 2, 0).
void NPCC_Bounce(xVec3* vel, const xVec3* normal, float scale) {
    if (vel->x * normal->x < 0.0f) vel->x = -vel->x;
    if (vel->y * normal->y < 0.0f) vel->y = -vel->y;
    if (vel->z * normal->z < 0.0f) vel->z = -vel->z;
    *vel = *vel * scale;
}
