/*
 * Keeps a fixed pool of bolts, moves them on each update and draws them as textured triangle
 * strips. zLightningAdd fills a slot, and callers hand its pointer back to show, kill or move the
 * bolt. The point-based shapes keep a resting path in base_point and rebuild point from it with
 * fresh jitter, while the curve shape stores no points and samples one shared noise loop as it is
 * drawn. zLightningInit has to run first, since it empties the slots and builds that noise.
 */
#include "game/fx/zLightning.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/game_services.h"
#include "engine/fx/xFXIm.h"
#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "engine/particles/xParEmitter.h"
#include "engine/util/xString.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "sdk/rw/rw.h"

// Tuning for the smooth curves and their noise. The two step limits are equal, so as long as they
// stay so a curve is drawn in sixteen steps of 0.0625 whatever its length.
float sLFuncJerkFreq = 20.0f, sLFuncShift = 15.0f, sLFuncMinPStep = 0.0625f, sLFuncMaxPStep = 0.0625f,
      sLFuncMinScale = 0.3f, sLFuncMaxScale = 1.0f, sLFuncScalePerLength = 0.15f, sLFuncMinSpan = 3.0f,
      sLFuncSpanPerLength = 1.5f, sLFuncSlopeRange = 2.0f, sLFuncUVSpeed = 1.0f;

namespace {
// Slots start null, are allocated on first need and then kept; a bolt that ends only loses
// ZLIGHTNING_LIVE.
zLightning* sLightning[kLightningSlots];
RwRaster* sLightningRaster = nullptr;
xParEmitter* sSparkEmitter = nullptr;

// Noise with a period of 10, as one chain of ten pieces per axis. Piece k runs between ends k - 1
// and k and their values; piece 0 starts at 0 with the value of entry 9, which closes the loop.
xFuncPiece sLFuncX[10], sLFuncY[10], sLFuncZ[10];
xVec3 sLFuncVal[10];
xVec3 sLFuncSlope[10][2];
float sLFuncEnd[10];
float sLFuncJerkTime = 0.0f;
float sLFuncUVOffset = 0.0f;

// Centres a random draw on zero and doubles it: 0.75 gives 0.5.
float cr() { return 2.0f * (xurand() - 0.5f); }

// Reads the end and value of entry k - 1 as well as k, so after a change to entry k piece k + 1
// must be rebuilt too.
void buildPiece(int k) {
    const float x0 = k == 0 ? 0.0f : sLFuncEnd[k - 1];
    const xVec3& a = sLFuncVal[k == 0 ? 9 : k - 1];
    const xVec3& b = sLFuncVal[k];
    xFuncPiece_EndPoints(&sLFuncX[k], x0, sLFuncEnd[k], a.x, b.x);
    xFuncPiece_EndPoints(&sLFuncY[k], x0, sLFuncEnd[k], a.y, b.y);
    xFuncPiece_EndPoints(&sLFuncZ[k], x0, sLFuncEnd[k], a.z, b.z);
    sLFuncX[k].next = k < 9 ? &sLFuncX[k + 1] : nullptr;
    sLFuncY[k].next = k < 9 ? &sLFuncY[k + 1] : nullptr;
    sLFuncZ[k].next = k < 9 ? &sLFuncZ[k + 1] : nullptr;
}

// Brings x into the loop first: 12.5 becomes 2.5 and -1 becomes 9. This relies on the last end
// being exactly 10, the amount added or taken off.
xVec3 noise(float x) {
    while (x > sLFuncEnd[9]) x -= 10.0f;
    while (x < 0.0f) x += 10.0f;
    return {xFuncPiece_Eval(sLFuncX, x, nullptr), xFuncPiece_Eval(sLFuncY, x, nullptr),
            xFuncPiece_Eval(sLFuncZ, x, nullptr)};
}

// The part of world up at right angles to the unit vector d, normalised. Near vertical that part
// almost vanishes, so the x axis is used instead.
xVec3 upFor(const xVec3& d) {
    if (d.y > 0.999f || d.y < -0.999f) return {1, 0, 0};
    xVec3 u{-d.y * d.x, d.x * d.x + d.z * d.z, -d.y * d.z};
    xVec3Normalize(&u, &u);
    return u;
}

// Meant for angles only a few turns out, as each pass of the loops removes a single turn.
float wrap180(float a) {
    while (a > 180.0f) a -= 360.0f;
    while (a < -180.0f) a += 360.0f;
    return a;
}

// Direction, up vector and base points of a line, rotating or zig-zag bolt.
void placePoints(zLightning& b, const xVec3* start, const xVec3* end, float thick, bool widths) {
    // The clamped count is stored back because the update and drawing loops index the fixed arrays
    // by total_points. At least 2 also keeps the division by n - 1 valid.
    const int n = std::clamp<int>(b.total_points, 2, kLightningPoints);
    b.total_points = int16_t(n);
    const bool lists = (b.flags & ZLIGHTNING_POINT_LISTS) != 0;
    const int ne = std::clamp<int>(b.end_points, 0, n);
    xVec3 d;
    // With point lists the last end point closes the path, or the last start point when there are
    // no end points.
    if (lists) d = ne > 0 ? end[ne - 1] - start[0] : start[n - 1] - start[0];
    else d = *end - *start;
    xVec3Normalize(&d, &d);
    b.arc_normal = upFor(d);
    xVec3 side;
    xVec3Cross(&side, &b.arc_normal, &d);
    xVec3 remembered{};
    for (int i = 0; i < n; ++i) {
        const float l = float(i) / float(n - 1);
        if (widths) {
            // Half the thickness, as the band spreads to both sides of its path. With both tapers
            // the product l * (1 - l) peaks at 0.25, so the factor 4 restores full width in the
            // middle.
            float w = 0.5f * thick;
            if (b.flags & ZLIGHTNING_TAPER_END) w *= 1.0f - l;
            if (b.flags & ZLIGHTNING_TAPER_START) w *= l;
            if ((b.flags & ZLIGHTNING_TAPER_END) && (b.flags & ZLIGHTNING_TAPER_START)) w *= 4.0f;
            b.thickness[i] = w;
        }
        xVec3 p;
        // The last ne points come from end and the others from start: with 8 points and 3 end
        // points, 0 to 4 are start[0..4] and 5 to 7 are end[0..2].
        if (lists) p = i < n - ne ? start[i] : end[i - (n - ne)];
        else p = *start + (*end - *start) * l;
        // Odd inner points stay on the path and each even one is set off from the odd point before
        // it. With 6 points, 2 hangs off 1 and 4 off 3, while 0 and 5 keep the true ends.
        if (b.type == 2 && i > 0 && i < n - 1) {
            if ((i & 1) == 1) {
                remembered = p;
            } else {
                p = remembered + b.arc_normal * b.rot_degrees[0] - d * b.rot_degrees[1] - side * b.rot_degrees[2];
            }
        }
        b.base_point[i] = p;
        b.point[i] = p;
    }
}

void funcEndpoints(zLightning& b, const xVec3* s, const xVec3* e) {
    b.func.start = *s;
    b.func.end = *e;
    xVec3 d = *e - *s;
    b.func.length = xVec3Length(&d);
    // A bolt of almost no length gets a zero direction instead of a division by nearly zero.
    b.func.dir = b.func.length < 0.00001f ? xVec3{0, 0, 0} : d / b.func.length;
    // Longer curves swing wider and cover more noise, within limits: length 4 gives scale 0.6 and
    // span 6, length 1 gives the minimums 0.3 and 3.
    b.func.scale = std::clamp(b.func.length * sLFuncScalePerLength, sLFuncMinScale, sLFuncMaxScale);
    b.func.span = std::max(b.func.length * sLFuncSpanPerLength, sLFuncMinSpan);
    b.func.up = upFor(b.func.dir);
}

void updateBolt(zLightning& b, float dt) {
    // Persistent bolts skip ageing, so their time_left stays equal to time_total.
    if (!(b.flags & ZLIGHTNING_PERSIST)) {
        b.time_left -= dt;
        if (b.time_left <= 0.0f) {
            // A held bolt is hidden at the end of its life but keeps its slot and goes on being
            // updated. Its time stays at 0, so showing it again lasts only until the next update.
            if (b.flags & ZLIGHTNING_HOLD) {
                b.time_left = 0.0f;
                b.flags &= ~ZLIGHTNING_VISIBLE;
            } else {
                b.flags &= ~ZLIGHTNING_LIVE;
                return;
            }
        }
    }
    const int n = b.total_points;
    if (b.type == 3) {
        // The two phases slide by their own speeds, set to -1 and 1 on creation, so the two noise
        // samples drift in opposite directions. At dt 1/60 each moves 0.25.
        b.func.phase1 += dt * b.func.speed1 * sLFuncShift;
        b.func.phase2 += dt * b.func.speed2 * sLFuncShift;
        for (float* ph : {&b.func.phase1, &b.func.phase2}) {
            while (*ph > sLFuncEnd[9]) *ph -= 10.0f;
            while (*ph < 0.0f) *ph += 10.0f;
        }
        return;
    }
    // Full width of the jitter on each axis. It is added to base_point and not to the last point,
    // so it can't build up, and the loops below leave both end points alone.
    const float x = dt * b.rand_radius;
    const bool arc = (b.flags & ZLIGHTNING_ARC) != 0;
    if (b.type == 0 || b.type == 2) {
        for (int i = 1; i < n - 1; ++i) {
            const float jx = xurand() - 0.5f, jy = xurand() - 0.5f, jz = xurand() - 0.5f;
            b.point[i] = b.base_point[i] + xVec3{x * jx, x * jy, x * jz};
            if (arc) {
                const float w = float(i) / float(n);
                b.point[i] += b.arc_normal * (b.arc_height * 4.0f * w * (1.0f - w));
            }
        }
    } else if (b.type == 1) {
        // The end points are not moved by the loop, so the axis holds for the whole pass.
        xVec3 axis = b.point[n - 1] - b.point[0];
        xVec3Normalize(&axis, &axis);
        for (int i = 1; i < n - 1; ++i) {
            xVec3 v = b.arc_normal;
            float c = 1.0f;
            // c is 0 at the start and 1 halfway along, so the arc and the scaled radius bulge in
            // the middle. Without ZLIGHTNING_ROT_SCALE the normal is turned at unit length and
            // rot_radius plays no part.
            if (arc || (b.flags & ZLIGHTNING_ROT_SCALE)) {
                const float w = float(i) / float(n);
                c = 4.0f * w * (1.0f - w);
                if (b.flags & ZLIGHTNING_ROT_SCALE) v = b.arc_normal * (b.rot_radius * c);
            }
            xMat3x3 m;
            xMat3x3Rot(&m, &axis, b.rot_degrees[i] * 0.017453292f);
            xVec3 rv;
            xMat3x3RMulVec(&rv, &m, &v);
            // Advanced after use, so the first update draws the setup angle; wrapping keeps the
            // angle from growing without end.
            b.rot_degrees[i] = wrap180(b.rot_degrees[i] + dt * b.move_degrees);
            const float jx = xurand() - 0.5f, jy = xurand() - 0.5f, jz = xurand() - 0.5f;
            b.point[i] = b.base_point[i] + xVec3{x * jx, x * jy, x * jz} + rv;
            if (arc) b.point[i] += b.arc_normal * (c * b.arc_height);
        }
    }
    // Roughly three updates in four emit sparks, from a random resting point. Smooth curves have
    // returned before this and emit none.
    if ((b.flags & ZLIGHTNING_SPARKS) && sSparkEmitter && (xrand() & 3) != 0) {
        static xParEmitterCustomSettings s;
        std::memset(&s, 0, sizeof(s));
        s.custom_flags = XPAREMIT_CUSTOM_POS;
        s.pos = b.base_point[xrand() % uint32_t(n)];
        xParEmitterEmitCustom(sSparkEmitter, dt, &s);
    }
}

void renderBand(const zLightning& b, float alpha, float widthScale) {
    const xCamera* cam = zGlobalsMainCamera();
    const xVec3 view = cam ? cam->mat.at : xVec3{0, 0, 1};
    const int n = b.total_points;
    const bool vertical = (b.flags & ZLIGHTNING_VERTICAL) != 0;
    RwIm3DVertex* v = xFXImVerts();
    int used = 0;
    xVec3 side{0, 1, 0}, prevSide{0, 0, 0};
    const uint8_t a = uint8_t(std::clamp(alpha + 0.5f, 0.0f, 255.0f));
    for (int i = 0; i < n && used + 2 <= 128; ++i) {
        // The side vector is square to both the view and the segment as seen on screen, which
        // turns the band to the camera. The last point, and a segment pointing straight along the
        // view, reuse the previous side; vertical bands keep world up.
        if (!vertical && i < n - 1) {
            xVec3 seg = b.point[i + 1] - b.point[i];
            seg -= view * xVec3Dot(&seg, &view);
            if (xVec3Length(&seg) > 0.00001f) {
                xVec3Normalize(&seg, &seg);
                xVec3Cross(&side, &seg, &view);
            }
        }
        const float w = b.thickness[i] * widthScale;
        xVec3 p0 = b.point[i] + side * w, p1 = b.point[i] - side * w;
        if (i > 0 && xVec3Dot(&side, &prevSide) < 0.0f) std::swap(p0, p1);
        prevSide = side;
        // The texture coordinate flips between 0 and 1 from point to point, so each segment spans
        // the texture once.
        const float u = (i & 1) ? 1.0f : 0.0f;
        xFXImSet(v[used++], p0, b.color.r, b.color.g, b.color.b, a, u, 0.0f);
        xFXImSet(v[used++], p1, b.color.r, b.color.g, b.color.b, a, u, 1.0f);
    }
    xFXImFlush(v, used, rwPRIMTYPETRISTRIP);
}

void RenderLightning(const zLightning& b) {
    const float frac = b.time_total > 0.0f ? b.time_left / b.time_total : 0.0f;
    float alpha = b.color.a;
    if (!(b.flags & ZLIGHTNING_NO_FADE)) alpha *= frac;
    renderBand(b, alpha, 1.0f);
    // A second, wider band at about half the alpha gives a glow, and its random width makes it
    // flicker. ZLIGHTNING_NO_FADE holds only the first band: with alpha 200 at half life that one
    // stays at 200 and this one gets 50.5.
    renderBand(b, 0.5f + frac * 0.5f * b.color.a, 1.5f + xurand());
}

void zLightningFunc_Render(const zLightning& b) {
    const auto& f = b.func;
    float s = f.length > 0.00001f ? 1.0f / (10.0f * f.length) : 1.0f;
    s = std::clamp(s, sLFuncMinPStep, sLFuncMaxPStep);
    const xVec3& d = f.dir;
    xVec3 A, B;
    if (f.length > 0.00001f) {
        // This vector is square to d because the terms of their dot product cancel.
        A = {d.y - d.z, d.z - d.x, d.x - d.y};
        xVec3Normalize(&A, &A);
        xVec3Cross(&B, &A, &f.up);
    } else {
        A = {1, 0, 0};
        B = {0, 0, 1};
    }
    for (const xVec3& dir : {A, B}) {
        RwIm3DVertex* v = xFXImVerts();
        int used = 0;
        // A new random alpha per strip and frame makes the curve flicker; color.a and the
        // remaining life are not used here.
        const uint8_t alpha = uint8_t(xrand() & 255);
        xFXImSet(v[used++], f.start, b.color.r, b.color.g, b.color.b, alpha, sLFuncUVOffset, 0.0f);
        xFXImSet(v[used++], f.start, b.color.r, b.color.g, b.color.b, alpha, sLFuncUVOffset, 1.0f);
        for (float x = s;; x += s) {
            if (x > 1.0f) x = 1.0f;
            const xVec3 base = f.start * (1.0f - x) + f.end * x;
            const xVec3 F1 = noise(f.phase1 + x * f.span), F2 = noise(f.phase2 + x * f.span);
            // Both weights are 0 at x = 0 and x = 1, which pins the curve to its ends. The first
            // noise peaks a third of the way along and the second at two thirds; halfway both
            // weigh 0.5.
            xVec3 p = base + (F1 * (4.0f * x * (1 - x) * (1 - x)) + F2 * (4.0f * x * x * (1 - x))) * f.scale;
            if (b.flags & ZLIGHTNING_ARC) p += f.up * (f.arc * 4.0f * (x - x * x));
            const float w = f.width * f.scale * 4.0f * x * (1.0f - x);
            const float u = sLFuncUVOffset + x * f.length;
            if (used + 2 > kFXImMax) break;
            xFXImSet(v[used++], p + dir * w, b.color.r, b.color.g, b.color.b, alpha, u, 0.0f);
            xFXImSet(v[used++], p - dir * w, b.color.r, b.color.g, b.color.b, alpha, u, 1.0f);
            // x was cut to 1 above, so the last pair lands exactly on the end point.
            if (x >= 1.0f) break;
        }
        xFXImFlush(v, used, rwPRIMTYPETRISTRIP);
    }
}
}  // namespace

void zLightningInit() {
    for (zLightning*& b : sLightning) b = nullptr;
    sSparkEmitter = reinterpret_cast<xParEmitter*>(zSceneFindObject(xStrHash("PAREMIT_EG_SPARK")));
    RwTexture* t = static_cast<RwTexture*>(xSTFindAsset(xStrHash("LIGHTNING"), nullptr));
    sLightningRaster = t ? RwTextureGetRaster(t) : nullptr;
    for (int k = 0; k < 10; ++k) {
        const float x = cr(), y = cr(), z = cr();
        sLFuncVal[k] = {x, y, z};
        for (xVec3& sl : sLFuncSlope[k]) {
            const float a = cr(), b = cr(), c = cr();
            sl = xVec3{a, b, c} * sLFuncSlopeRange;
        }
        // Each end lies within 0.125 of k + 1, so neighbours stay at least 0.75 apart and keep
        // their order.
        sLFuncEnd[k] = k + 1 + 0.25f * (xurand() - 0.5f);
    }
    sLFuncEnd[9] = 10.0f;
    // Only after all values and ends are set, because piece 0 already needs entry 9.
    for (int k = 0; k < 10; ++k) buildPiece(k);
    sLFuncJerkTime = 0.0f;
    sLFuncUVOffset = 0.0f;
}

// Returns null when all slots are live or the allocation fails. The slot is not marked as taken
// and a reused one still holds old data; zLightningAdd clears and marks it.
zLightning* FindFreeLightning() {
    for (zLightning*& b : sLightning) {
        if (!b) {
            b = static_cast<zLightning*>(xMemAlloc(gActiveHeap, sizeof(zLightning), 0));
            if (b) std::memset(b, 0, sizeof(zLightning));
            return b;
        }
        if (!(b->flags & ZLIGHTNING_LIVE)) return b;
    }
    return nullptr;
}

// The returned pointer belongs to the pool. Once the bolt is no longer live, a later add may give
// the same memory to another bolt, so callers should drop it.
zLightning* zLightningAdd(const _tagLightningAdd* add) {
    if (!add) return nullptr;
    zLightning* b = FindFreeLightning();
    if (!b) return nullptr;
    std::memset(b, 0, sizeof(*b));
    b->type = add->type;
    b->flags = add->flags | ZLIGHTNING_LIVE | ZLIGHTNING_VISIBLE;
    b->color = {add->color[0], add->color[1], add->color[2], add->color[3]};
    if (b->type == 3) {
        if (add->start && add->end) funcEndpoints(*b, add->start, add->end);
        b->func.phase1 = 10.0f * xurand();
        b->func.phase2 = 10.0f * xurand();
        b->func.speed1 = -1.0f;
        b->func.speed2 = 1.0f;
        b->func.width = add->thickness;
        b->func.arc = add->arc_height;
    } else {
        b->total_points = add->total_points;
        b->end_points = add->end_points;
        b->arc_height = add->arc_height;
        b->rand_radius = add->rand_radius;
        if (b->type == 1) {
            b->move_degrees = add->move_degrees;
            b->rot_radius = add->rot_radius;
        }
        if (b->type == 2) {
            // Set before placePoints, which reads these offsets to place the even points.
            b->rot_degrees[0] = add->zeus_normal_offset;
            b->rot_degrees[1] = add->zeus_back_offset;
            b->rot_degrees[2] = add->zeus_side_offset;
        }
        if (add->start && add->end) placePoints(*b, add->start, add->end, add->thickness, true);
        else b->total_points = 0;
        // Has to follow placePoints, which limits total_points to the array size. A step of 100
        // degrees gives 0, 100, -160 and so on.
        if (b->type == 1)
            for (int i = 0; i < b->total_points; ++i) b->rot_degrees[i] = wrap180(i * add->setup_degrees);
    }
    if (b->flags & ZLIGHTNING_PERSIST) b->time_left = b->time_total = 0.1f;
    else b->time_left = b->time_total = add->time;
    return b;
}

void zLightningShow(zLightning* b, int32_t on) {
    if (!b) return;
    if (on) b->flags |= ZLIGHTNING_VISIBLE;
    else b->flags &= ~ZLIGHTNING_VISIBLE;
}

// Clearing ZLIGHTNING_LIVE frees the slot for reuse; the memory stays allocated.
void zLightningKill(zLightning* b) {
    if (b) b->flags &= ~(ZLIGHTNING_LIVE | ZLIGHTNING_HOLD);
}

// Widths, colour, age and noise phases are kept, so a bolt can follow moving ends. With
// ZLIGHTNING_POINT_LISTS both pointers must again be arrays long enough for the stored counts.
void zLightningModifyEndpoints(zLightning* b, xVec3* start, xVec3* end) {
    if (!b || !start || !end) return;
    if (b->type == 3) {
        funcEndpoints(*b, start, end);
        return;
    }
    if (b->total_points < 2) b->total_points = 2;
    placePoints(*b, start, end, 0.0f, false);
}

void zLightningUpdate(float dt) {
    sLFuncUVOffset += dt * sLFuncUVSpeed;
    if (sLFuncUVOffset > 1.0f) sLFuncUVOffset -= 1.0f;
    sLFuncJerkTime += dt * sLFuncJerkFreq;
    // At dt 1/30 the timer gains 0.67 per update, so every second update changes one noise entry.
    if (sLFuncJerkTime > 1.0f) {
        // Entry 9 is left out: its end must stay at 10, its value also starts piece 0, and g + 1
        // must stay a valid piece.
        const int g = std::clamp(int(9.0f * xurand()), 0, 8);
        const float x = cr(), y = cr(), z = cr();
        sLFuncVal[g] = {x, y, z};
        for (xVec3& sl : sLFuncSlope[g]) {
            const float a = xurand(), b = xurand(), c = xurand();
            sl = {4 * (a - 0.5f), 4 * (b - 0.5f), 4 * (c - 0.5f)};
        }
        sLFuncEnd[g] = g + 1 + 0.25f * (xurand() - 0.5f);
        buildPiece(g);
        buildPiece(g + 1);
        sLFuncJerkTime = 0.0f;
    }
    for (zLightning* b : sLightning)
        if (b && (b->flags & ZLIGHTNING_LIVE)) updateBolt(*b, dt);
}

void zLightningRender() {
    // With nothing to draw the render states are left untouched.
    bool any = false;
    for (zLightning* b : sLightning) any = any || (b && (b->flags & ZLIGHTNING_LIVE) && (b->flags & ZLIGHTNING_VISIBLE));
    if (!any) return;
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, sLightningRaster);
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(rwBLENDONE));
    for (zLightning* b : sLightning) {
        if (!b || !(b->flags & ZLIGHTNING_LIVE) || !(b->flags & ZLIGHTNING_VISIBLE)) continue;
        if (b->type == 3) zLightningFunc_Render(*b);
        else if (b->total_points >= 2) RenderLightning(*b);
    }
}
