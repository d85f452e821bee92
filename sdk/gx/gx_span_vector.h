#pragma once
// Rows of single-stage textured triangles of one rasterized colour, shaded
// eight pixels at a time. Every step is the scalar span loop's own arithmetic
// lane by lane (the same float operations in the same order, the same integer
// rounding), so the pixels are exactly those of the scalar loop.
#include <atomic>

#include "sdk/gx/gx_types.h"

namespace gxi {

// What every row of one triangle shares, as the scalar loop holds it.
struct TexturedRows {
    s64 dz;  // depth step in 16.16 fixed point
    bool zTest, zWrite;
    u8 zFunc;
    f32 diw;  // step of 1/w
    f32 ds, dt;  // steps of the texture coordinates over w
    u32 mod[4];  // modulate: the colour's channels scaled to 0..256
    const u32* texels;
    int texW, texH;
    int texMaxX, texMaxY;  // texW - 1 and texH - 1
    f32 fw, fh;
    // The one colour of rows of the rasterized colour alone; rows of an
    // interpolated colour: each channel's step in 16.16 fixed point.
    u32 flat;
    s64 dc[4];
    bool rowColours;  // some channel's plane changes over the triangle: the rows read their start (RowStart::c)
};

// Where one row starts.
struct RowStart {
    u32* color;  // the row's first pixel in the frame buffer
    u32* depth;
    int count;
    s64 z;  // depth in 16.16 fixed point
    f32 iw;  // 1/w
    f32 w;   // affine rows: the one w of the row
    f32 s, t;  // texture coordinates over w
    s64 c[4];  // rows of an interpolated colour: its channels in 16.16 fixed point
};

// How the texture is read: the filter, and power-of-two repeat or clamp to the edge.
enum class RowSample : u8 { kNearestPow2, kNearestClamp, kLinearPow2, kLinearClamp };

// How the colour is written: over the frame buffer's pixel, blended by the
// source alpha, added to it, or (rows of the colour alone) the colour scaled
// by the inverse of the pixel.
enum class RowBlend : u8 { kNone, kAlpha, kAdd, kInvDst };

using TexturedRowFn = void (*)(const TexturedRows&, const RowStart&);

// The routine for one kind of row (replace or modulate, the blend, perspective
// or affine, modulated by one colour or the interpolated one), or null where
// this machine has no vector routine.
TexturedRowFn texturedRowFn(bool replace, RowBlend blend, RowSample sample, bool affine, bool interpolated = false);

// What the short rows of one triangle start from: the planes their first
// pixels' values are taken from, as the scalar loop evaluates them.
struct LanePlanes {
    f64 zBase, zDx, zDy;  // depth over the 24-bit range, about (x0, y0)
    f32 x0, y0;
    f32 iw[3], s[3], t[3];  // 1/w and the texture coordinates over w: base, dx, dy
    f32 c[4][3];  // rows of an interpolated colour: its channels
};

// A triangle's rows as three arrays: row i covers the columns [xa[i], xb[i])
// of the frame buffer's row py[i]. The lanes load eight rows' fields, where
// gathering them from (py, xa, xb) triples takes several times as long.
struct LaneRowArrays {
    const s32* py;
    const s32* xa;
    const s32* xb;
};

// A triangle's n short rows shaded side by side: lane i walks one row a pixel
// a step, then another, each lane's running sums added one after another as
// the scalar loop adds them along its row.
using LaneRowsFn = void (*)(const TexturedRows&, const LanePlanes&, const LaneRowArrays& rows, int n, u32* color, u32* depth);

// The routine for one kind of textured row, or null where this machine has none.
LaneRowsFn laneRowsFn(bool replace, RowBlend blend, RowSample sample, bool affine, bool interpolated);

// Rows of the rasterized colour alone (one colour, or interpolated), or null
// where this machine has no vector routine.
TexturedRowFn colourRowFn(RowBlend blend, bool flat);

// Rows of a single-stage triangle modulating its texture by one colour, the
// frame buffer's pixel then scaled by the inverse of that (a shadow laid
// on). Each pixel's texture coordinates come from the planes at that pixel,
// as the table-driven loop forms them, not from sums stepped along the row.
struct ExactRows {
    TexturedRows tex;  // depth step and test, the colour's factors, the texture (diw, ds, dt unused)
    f32 sBase, sDx, tBase, tDx, qBase, qDx;  // s, t and q over w: base and step along x
    u32 mask;  // the bits of a pixel written (colour and alpha updates)
    u32 keepOut, setAlpha;  // the constant destination alpha, where it is on
};

struct ExactRowStart {
    u32* color;
    u32* depth;
    int count;
    s64 z;  // depth in 16.16 fixed point
    f64 fx;  // the first pixel's centre from the planes' origin
    f32 sy, ty, qy;  // the planes' terms of the row
};

using ExactRowFn = void (*)(const ExactRows&, const ExactRowStart&);

// The routine for one way of sampling, or null where this machine has none.
ExactRowFn exactRowFn(RowSample sample);

// Rows of a single-stage triangle under fog: the texture modulated by one
// colour or by the interpolated one, the texture alone, or the colour alone.
// Each pixel's texture coordinates, colour and eye distance come from the
// planes at that pixel, as the scalar fogged rows form them.
enum class FoggedKind : u8 { kModulateFlat, kModulate, kReplace, kPass };

struct FoggedRows {
    TexturedRows tex;  // depth step and test, the one colour's factors, the texture (diw, ds, dt unused)
    f32 sBase, sDx, tBase, tDx, qBase, qDx;  // s, t and q over w: base and step along x
    f32 cBase[4], cDx[4];  // the colour's channels
    f32 wBase, wDx;        // 1/w
    bool qIsW;             // q's plane is 1/w's, bit for bit
    u8 fogType;
    bool ortho;  // the eye distance from the depth, else from 1/w
    f32 fogStart, fogEnd, fogNear, fogFar;
    s32 fogColor[3];
    const f32* fogTable;  // 2^(-8x) for x = i / 256, i = 0..256
    u32 mask;  // the bits of a pixel written (colour and alpha updates)
    u32 keepOut, setAlpha;  // the constant destination alpha, where it is on
};

struct FoggedRowStart {
    u32* color;
    u32* depth;
    int count;
    s64 z;  // depth in 16.16 fixed point
    f64 fx;  // the first pixel's centre from the planes' origin
    f32 sy, ty, qy, wy;  // the planes' terms of the row
    f32 cy[4];
};

using FoggedRowFn = void (*)(const FoggedRows&, const FoggedRowStart&);

// The routine for one kind, blend and way of sampling (the colour alone
// samples nothing), or null where this machine has none.
FoggedRowFn foggedRowFn(FoggedKind kind, RowBlend blend, RowSample sample);

// Off: every row is shaded by the scalar loop; masked off: the plain 256-bit
// routines even where masked lanes exist (tests compare them all).
void setVectorRows(bool on, bool masked = true);
extern std::atomic<bool> gVectorRows;  // read inline: every triangle asks
inline bool vectorRows() { return gVectorRows.load(std::memory_order_relaxed); }

}  // namespace gxi
