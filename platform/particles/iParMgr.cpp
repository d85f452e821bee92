/*
 * Turns groups of particles into triangles in one shared buffer and draws them through
 * RenderWare's immediate mode. Each drawing renderer binds a texture, then renderGroup refreshes
 * the camera axes, appends the particles through a push function and flushes the rest. Push
 * functions write at the buffer's current counts, so room has to be made before each particle. The
 * flush that ends a group also keeps its triangles from being drawn with the next group's texture.
 */
#include "platform/particles/iParMgr.h"

#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/particles/xPar.h"
#include "sdk/rw/rw.h"

// iRenderInit uses a literal 36 for its offsets, stride and clearing; another vertex size would
// break that layout.
static_assert(sizeof(RwIm3DVertex) == 36, "immediate vertices are 36 bytes");

iRenderBuffer gRenderBuffer;
alignas(16) uint8_t gRenderArr[kRenderArrBytes];
uint32_t gRenderBatchCount = 0;
int32_t gRenderLastBatchVertices = 0;
float gColorTable[256];
int32_t gColorTableInit = 0;

namespace {

constexpr float kTwoPi = 6.28318530718f;

struct Cell {
    float u0, v0, u1, v1;
};

// Without a texture command the cell is the whole texture. Otherwise m_texIdx picks column and
// row: with x1 at 0, a unit_width of 0.25 and column 2, u runs from 0.5 to 0.75.
Cell cellOf(const xPar* p, const xParCmdTex* tex) {
    if (!tex) return {0, 0, 1, 1};
    const float c = p->m_texIdx[0], r = p->m_texIdx[1];
    return {tex->x1 + c * tex->unit_width, tex->y1 + r * tex->unit_height, tex->x1 + (c + 1) * tex->unit_width,
            tex->y1 + (r + 1) * tex->unit_height};
}

// Maps 0 to 255 onto a full turn, so 51 is a fifth of one and 255 points the same way as 0.
float angleOf(uint8_t b) { return b ? kTwoPi * b / 255.0f : 0.0f; }

// A particle's n corners c with their texture coordinates, at the buffer's
// end, each with the particle's colour. Everything is read before the first
// store: the vertices' floats could alias the camera axes and the particle.
template <int N>
void putVertices(const xPar* p, const xVec3 (&corner)[N], const float (&u)[N], const float (&v)[N]) {
    xVec3 c[N];
    float cu[N], cv[N];
    for (int i = 0; i < N; ++i) c[i] = corner[i], cu[i] = u[i], cv[i] = v[i];
    const RwUInt32 color = RWRGBALONG(p->m_c[0], p->m_c[1], p->m_c[2], p->m_c[3]);
    // Does not check for space: the caller must have left room for N vertices.
    RwIm3DVertex* out = gRenderBuffer.vertices + gRenderBuffer.vertexCount;
    for (int i = 0; i < N; ++i) {
        RwIm3DVertexSetPos(&out[i], c[i].x, c[i].y, c[i].z);
        out[i].color = color;
        RwIm3DVertexSetU(&out[i], cu[i]);
        RwIm3DVertexSetV(&out[i], cv[i]);
    }
    gRenderBuffer.vertexCount += N;
}

xVec3 add(const xVec3& a, const xVec3& b, float s) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s}; }

// A quad of four corners a, b, c, d (in turn around it) as two triangles.
void quad(const xPar* p, const xVec3 (&corner)[4], const Cell& t) {
    // Taken before putVertices raises the count. With 8 vertices already stored, the indices
    // become 8, 9, 10 and 8, 10, 11.
    const uint16_t first = static_cast<uint16_t>(gRenderBuffer.vertexCount);
    putVertices<4>(p, corner, {t.u0, t.u1, t.u1, t.u0}, {t.v0, t.v0, t.v1, t.v1});
    static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
    for (uint16_t i : kQuad) gRenderBuffer.indices[gRenderBuffer.indexCount++] = static_cast<uint16_t>(first + i);
}

// Must run before a quad's first index is taken, since a flush sets both counts to 0. Quads run
// out of vertices first: 480 hold 120 quads, while 960 indices would do for 160.
void roomForQuad() {
    if (gRenderBuffer.vertexCount + 4 > kRenderMaxVertices || gRenderBuffer.indexCount + 6 > kRenderMaxIndices)
        iRenderFlush();
}

// The system's texture, when its asset has a raster; streaks without one draw untextured.
void bindTexture(void* system, bool clearWhenMissing) {
    // When clearWhenMissing is false, a missing texture leaves the previously set raster in place.
    const xParSys* sys = static_cast<const xParSys*>(system);
    RwTexture* tex = sys && sys->tasset ? static_cast<RwTexture*>(xSTFindAsset(sys->tasset->textureID, nullptr)) : nullptr;
    if (tex && tex->raster)
        RwRenderStateSet(rwRENDERSTATETEXTURERASTER, tex->raster);
    else if (clearWhenMissing && !tex)
        RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
}

uint8_t flagsOf(void* system) {
    const xParSys* sys = static_cast<const xParSys*>(system);
    return sys && sys->tasset ? sys->tasset->flags : 0;
}

void pushSprite(const xPar* p, const xParCmdTex* tex, uint8_t flags) {
    roomForQuad();
    // Each offset is where the unit-wide sprite starts along its axis: 0 spans 0 to 1, -1 spans -1
    // to 0, and the default -0.5 centres it on the particle. Bit 0x8 wins over 0x20, and 0x10 over
    // 0x40. The axes are negated, so positive offsets run against the camera's right and up.
    const float h0 = (flags & 0x8) ? 0.0f : (flags & 0x20) ? -1.0f : -0.5f;
    const float v0 = (flags & 0x10) ? 0.0f : (flags & 0x40) ? -1.0f : -0.5f;
    const xVec3& R = gRenderBuffer.negRight;
    const xVec3& U = gRenderBuffer.negUp;
    auto corner = [&](float h, float v) { return add(add(p->m_pos, R, h * p->m_size), U, v * p->m_size); };
    const Cell t = cellOf(p, tex);
    // The first two vertices are opposite corners: both triangles share that diagonal.
    const uint16_t first = static_cast<uint16_t>(gRenderBuffer.vertexCount);
    const xVec3 c[4] = {corner(h0, v0), corner(h0 + 1, v0 + 1), corner(h0 + 1, v0), corner(h0, v0 + 1)};
    // Coordinates follow the unusual corner order: the second vertex is opposite the first and
    // takes u1, v1.
    putVertices<4>(p, c, {t.u0, t.u1, t.u1, t.u0}, {t.v0, t.v1, t.v0, t.v1});
    static const uint16_t kSprite[6] = {0, 1, 2, 3, 0, 1};
    for (uint16_t i : kSprite) gRenderBuffer.indices[gRenderBuffer.indexCount++] = static_cast<uint16_t>(first + i);
}

// A streak is one triangle with its tip at the particle and a base two sizes wide at the tail. It
// adds no indices, so the flush draws the vertices in threes; it must not share a batch with
// indexed quads.
void pushStreak(const xPar* p) {
    // The limit of 477 is a multiple of three, so a full batch is 159 whole triangles.
    if (gRenderBuffer.vertexCount + 3 > kRenderStreakVertices) iRenderFlush();
    // The tail lies five velocity steps behind: at x = 10 with a velocity of 2, it is at x = 0.
    const xVec3 tail = add(p->m_pos, p->m_vel, -5.0f);
    const xVec3 c[3] = {add(tail, gRenderBuffer.negRight, p->m_size), add(tail, gRenderBuffer.negRight, -p->m_size),
                        p->m_pos};
    putVertices<3>(p, c, {1, 0, 0.5f}, {0, 0, 1});
}

void pushGround(const xPar* p, const xParCmdTex* tex) {
    roomForQuad();
    xMat3x3 m;
    // Three rotation bytes orient the quad freely, so unlike the sprite it does not turn to face
    // the camera.
    xMat3x3Euler(&m, angleOf(p->m_rot[0]), angleOf(p->m_rot[1]), angleOf(p->m_rot[2]));
    const float h = 0.5f * p->m_size;
    const xVec3 c[4] = {add(add(p->m_pos, m.right, -h), m.at, -h), add(add(p->m_pos, m.right, h), m.at, -h),
                        add(add(p->m_pos, m.right, h), m.at, h), add(add(p->m_pos, m.right, -h), m.at, h)};
    quad(p, c, cellOf(p, tex));
}

template <typename Push>
void renderGroup(xParGroup* group, Push push) {
    if (!gRenderBuffer.vertices) iRenderInit();  // drawn before the particle manager's start-up
    // The push functions read negRight and negUp, so the axes must be current before the first
    // particle.
    iRenderSetCameraViewMatrix(nullptr);
    for (xPar* p = group ? group->m_root : nullptr; p; p = p->m_next) push(p);
    iRenderFlush();
}

}  // namespace

// Every call resets the buffer, but the colour table is filled only the first time.
void iParMgrInit() {
    iRenderInit();
    if (!gColorTableInit) {
        for (int i = 0; i < 256; ++i) gColorTable[i] = static_cast<float>(i) / 255.0f;
        gColorTableInit = 1;
    }
}

void iParMgrUpdate(float) {}
void iParMgrRender() {}

void iRenderInit() {
    // The one array is split into indices at byte 0, vertices at 1920 and the extra area at 19200.
    gRenderBuffer.indices = reinterpret_cast<uint16_t*>(gRenderArr);
    gRenderBuffer.vertices = reinterpret_cast<RwIm3DVertex*>(gRenderArr + kRenderMaxIndices * 2);
    gRenderBuffer.extra = gRenderArr + kRenderMaxIndices * 2 + kRenderMaxVertices * 36;
    gRenderBuffer.stride = 36;
    gRenderBuffer.indexCount = 0;
    gRenderBuffer.vertexCount = 0;
    // Vertex fields that putVertices does not write stay zero from here on.
    std::memset(gRenderBuffer.vertices, 0, kRenderMaxVertices * 36);
}

void iRenderSetCameraViewMatrix(xMat4x3* view) {
    if (view) {
        gRenderBuffer.view = *view;
    } else {
        RwCamera* cam = RwCameraGetCurrentCamera();
        RwFrame* frame = cam ? RwCameraGetFrame(cam) : nullptr;
        // Without a camera or frame, the view and both negated axes keep their last values.
        if (!frame) return;
        // Copies the raw matrix, which relies on RwMatrix and xMat4x3 having the same layout.
        std::memcpy(&gRenderBuffer.view, RwFrameGetLTM(frame), sizeof(xMat4x3));
    }
    const xMat4x3& v = gRenderBuffer.view;
    gRenderBuffer.negRight = {-v.right.x, -v.right.y, -v.right.z};
    gRenderBuffer.negUp = {-v.up.x, -v.up.y, -v.up.z};
}

void iRenderTrianglesImmediate(int, int, void* vertices, int vertexCount, unsigned short* indices, int indexCount) {
    if (!vertices || vertexCount <= 0) return;
    // Counted before the transform, so a batch that RwIm3DTransform turns down still counts.
    ++gRenderBatchCount;
    gRenderLastBatchVertices = vertexCount;
    // RwIm3DEnd may follow only a transform that succeeded, hence the early return.
    if (!RwIm3DTransform(static_cast<RwIm3DVertex*>(vertices), static_cast<RwUInt32>(vertexCount), nullptr,
                         rwIM3D_VERTEXUV | rwIM3D_VERTEXRGBA | rwIM3D_VERTEXXYZ))
        return;
    if (indices && indexCount > 0)
        RwIm3DRenderIndexedPrimitive(rwPRIMTYPETRILIST, indices, indexCount);
    else
        RwIm3DRenderPrimitive(rwPRIMTYPETRILIST);
    RwIm3DEnd();
}

void iRenderFlush() {
    if (gRenderBuffer.vertexCount > 0)
        iRenderTrianglesImmediate(0, 0, gRenderBuffer.vertices, gRenderBuffer.vertexCount,
                                  gRenderBuffer.indexCount ? gRenderBuffer.indices : nullptr, gRenderBuffer.indexCount);
    // Reset whether or not anything was drawn, so the next particle starts at the front of the
    // buffer.
    gRenderBuffer.vertexCount = 0;
    gRenderBuffer.indexCount = 0;
}

// Spans from the particle to its tail, two sizes wide. It makes no room itself: call it with space
// for four vertices and six indices.
void iRenderPushQuadStreak(xPar* p, xParCmdTex* tex) {
    const xVec3 tail = add(p->m_pos, p->m_vel, -5.0f);
    const xVec3 w = {gRenderBuffer.negRight.x * p->m_size, gRenderBuffer.negRight.y * p->m_size,
                     gRenderBuffer.negRight.z * p->m_size};
    const xVec3 c[4] = {add(p->m_pos, w, -1), add(tail, w, -1), add(tail, w, 1), add(p->m_pos, w, 1)};
    quad(p, c, cellOf(p, tex));
}

void iRenderPushFlat(xPar* p, xParCmdTex* tex) {
    // A flat particle turns by one byte: its 256 rotations worked out once.
    static xMat3x3 turns[256];
    static bool made = false;
    if (!made) {
        // The counter is an int because a byte would wrap to 0 before reaching 256 and the loop
        // would never end.
        for (int b = 0; b < 256; ++b) xMat3x3Euler(&turns[b], angleOf(static_cast<uint8_t>(b)), 0.0f, 0.0f);
        made = true;
    }
    const xMat3x3& m = turns[p->m_rot[0]];
    const float h = 0.5f * p->m_size;
    auto flat = [&](float a, float b) {
        xVec3 c = add(add(p->m_pos, m.right, a * h), m.at, b * h);
        // Every corner takes the particle's own height, which keeps the quad level.
        c.y = p->m_pos.y;
        return c;
    };
    const xVec3 c[4] = {flat(-1, -1), flat(1, -1), flat(1, 1), flat(-1, 1)};
    quad(p, c, cellOf(p, tex));
}

void iParMgrRenderParSys_Sprite(void* system, xParGroup* group) {
    bindTexture(system, false);
    const uint8_t flags = flagsOf(system);
    xParCmdTex* tex = group ? group->m_cmdTex : nullptr;
    renderGroup(group, [&](xPar* p) { pushSprite(p, tex, flags); });
}

void iParMgrRenderParSys_Streak(void* system, xParGroup* group) {
    bindTexture(system, true);
    renderGroup(group, [](xPar* p) { pushStreak(p); });
}

// Drawn exactly as a plain streak.
void iParMgrRenderParSys_InvStreak(void* system, xParGroup* group) { iParMgrRenderParSys_Streak(system, group); }

void iParMgrRenderParSys_QuadStreak(void* system, xParGroup* group) {
    bindTexture(system, true);
    xParCmdTex* tex = group ? group->m_cmdTex : nullptr;
    renderGroup(group, [&](xPar* p) {
        // Needed here because the push function writes without checking for space.
        roomForQuad();
        iRenderPushQuadStreak(p, tex);
    });
}

void iParMgrRenderParSys_Flat(void* system, xParGroup* group) {
    bindTexture(system, false);
    xParCmdTex* tex = group ? group->m_cmdTex : nullptr;
    renderGroup(group, [&](xPar* p) {
        roomForQuad();
        iRenderPushFlat(p, tex);
    });
}

void iParMgrRenderParSys_Static(void*, xParGroup*) {}

void iParMgrRenderParSys_Ground(void* system, xParGroup* group) {
    bindTexture(system, false);
    xParCmdTex* tex = group ? group->m_cmdTex : nullptr;
    renderGroup(group, [&](xPar* p) { pushGround(p, tex); });
}
