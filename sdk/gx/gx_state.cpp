// Pipeline state setters of the software graphics processor.
#include "sdk/gx/gx_depth_tiles.h"
#include "sdk/gx/gx_efb_held.h"
#include "sdk/gx/gx_state.h"
#include "sdk/host/host_video.h"

#include <algorithm>
#include <cstring>

namespace gxi {

// The one copy of the pipeline state. It is defined ahead of gBoot because objects in one source
// file are constructed in order of definition, and gBoot's constructor assigns to it.
State gState;

// Filled by the first reset (gBoot), before anything draws.
alignas(64) u32 gEfbColor[kEfbWidth * kEfbHeight];
alignas(64) u32 gEfbDepth[kEfbWidth * kEfbHeight];

namespace {

// The size is written out as 12 floats because an array parameter is really a pointer, so
// sizeof(m) would give the size of a pointer.
void identity34(f32 m[3][4]) {
    std::memset(m, 0, sizeof(f32) * 12);
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
}

// Runs resetState during static initialisation, before main. C++ fixes no order between source
// files, so whatever resetState calls elsewhere must work before the dynamic initialisers of those
// files have run.
struct Boot {
    Boot() { resetState(); }
} gBoot;
}  // namespace

// Raised by the setters, usually before they store, and often when the value is the same or the id
// is rejected. A changed number therefore means the state may have changed, not that it did. The
// constant initialiser takes effect before any constructor runs, so the increments made through
// gBoot, defined above, are not lost.
u32 gStateVersion = 0;

// Puts state, frame buffer and caches back to their starting point. The order matters: drawing
// already under way is finished first, while the state and buffers it uses are still intact.
void resetState() {
    flushRaster();
    ++gStateVersion;
    // Every field goes back to its default here, so anything that must differ from the default has
    // to be set after this line.
    gState = State();
    for (auto& m : gState.posMtx) identity34(m);
    for (auto& m : gState.texMtx) identity34(m);
    // Normal matrices are 3x3, nine floats, so identity34 would write past the end of each.
    for (auto& m : gState.nrmMtx) {
        std::memset(m, 0, sizeof(f32) * 9);
        m[0][0] = m[1][1] = m[2][2] = 1.0f;
    }
    // Only the diagonal is written; the other entries stay as State() left them. With ones on the
    // diagonal and ortho set, projection starts as an orthographic identity.
    gState.proj[0][0] = gState.proj[1][1] = 1.0f;
    gState.proj[2][2] = 1.0f;
    gState.proj[3][3] = 1.0f;
    gState.ortho = true;
    // Each stage starts as a pass-through: stage 0 hands on the rasterised colour and later ones
    // the previous result, so the vertex colour comes out however many stages are enabled.
    // GXSetTevOp also raises gStateVersion, so one reset adds more than one to it.
    for (int i = 0; i < kMaxStages; ++i) {
        gState.stage[i].coord = GX_TEXCOORD0;
        gState.stage[i].map = GX_TEXMAP0;
        gState.stage[i].chan = GX_COLOR0A0;
        GXSetTevOp(static_cast<GXTevStageID>(i), GX_PASSCLR);
    }
    dropHeldEfb();  // the whole frame buffer is written
    // Opaque black: alpha is in the top byte of a pixel.
    std::fill(std::begin(gEfbColor), std::end(gEfbColor), 0xFF000000u);
    // kMaxDepth is the far end of the depth range, the value depths are clamped to when rows are
    // drawn.
    std::fill(std::begin(gEfbDepth), std::end(gEfbDepth), kMaxDepth);
    // The fill wrote gEfbDepth directly, so whatever was recorded per tile about the old depths no
    // longer holds. This has to come after the fill.
    staleAllDepthTiles();
    invalidateTextures();
}

}  // namespace gxi

using gxi::state;

// The fifo fields are set after the reset, which would otherwise overwrite them. The returned
// pointer refers to the global state, so the caller must not free it, and a later reset clears
// what it points to.
GXFifoObj* GXInit(void* base, u32 size) {
    HostVideoRegister();
    gxi::resetState();
    state().fifo.base = base;
    state().fifo.size = size;
    return &state().fifo;
}

void GXFlush() {}
void GXDrawDone() { gxi::flushRaster(); }
void GXSetDrawSync(u16 token) {
    ++gxi::gStateVersion;
    // Drawing is finished before the token is stored, so GXReadDrawSync cannot return a token
    // whose drawing is still pending. The callback below runs inside this call, on the caller's
    // thread.
    gxi::flushRaster();
    state().drawSyncToken = token;
    // Drawing is finished when the call returns, so the token is reached at once.
    if (GXDrawSyncCallback cb = GXGetDrawSyncCallback()) cb(token);
}
u16 GXReadDrawSync() { return state().drawSyncToken; }
void GXInvalidateVtxCache() {}
void GXInvalidateTexAll() { gxi::invalidateTextures(); }
void GXTexModeSync() {}

void GXClearVtxDesc() {
    ++gxi::gStateVersion; std::memset(state().desc, 0, sizeof(state().desc)); }

void GXSetVtxDesc(GXAttr attr, GXAttrType type) {
    ++gxi::gStateVersion;
    // NBT shares the slot of the plain normal, so describing one replaces the other. The same
    // mapping is made in the format and array setters, and the three must agree.
    if (attr == GX_VA_NBT) attr = GX_VA_NRM;
    if (attr < GX_VA_MAX_ATTR) state().desc[attr] = static_cast<u8>(type);
}

void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt cnt, GXCompType type, u8 frac) {
    ++gxi::gStateVersion;
    if (fmt >= GX_MAX_VTXFMT || attr >= GX_VA_MAX_ATTR) return;
    if (attr == GX_VA_NBT) attr = GX_VA_NRM;
    state().fmt[fmt][attr] = {static_cast<u8>(cnt), static_cast<u8>(type), frac};
}

// Keeps only the pointer and the stride. The caller's array must stay alive while it is in use,
// and changing its contents does not raise gStateVersion.
void GXSetArray(GXAttr attr, const void* base, u8 stride) {
    ++gxi::gStateVersion;
    if (attr == GX_VA_NBT) attr = GX_VA_NRM;
    if (attr < GX_VA_MAX_ATTR) state().arrays[attr] = {static_cast<const u8*>(base), stride};
}

void GXSetProjection(const Mtx44 m, GXProjectionType type) {
    ++gxi::gStateVersion;
    // The size comes from the type, as m is a pointer here; all sixteen floats are copied
    // whichever projection type is given.
    std::memcpy(state().proj, m, sizeof(Mtx44));
    state().ortho = type == GX_ORTHOGRAPHIC;
}

// Matrix ids count rows, three to a matrix: id 0 is slot 0, id 3 is slot 1 and id 27 is slot 9.
// Ids from 30 up give -1, which the callers take as "ignore".
static int pnSlot(u32 id) { return id < 30 ? static_cast<int>(id / 3) : -1; }
// Texture matrices follow the position ones: id 30 is slot 0, id 33 is slot 1 and id 57 is slot 9.
// Id 60 is out of range and gives -1.
static int texSlot(u32 id) { return id >= 30 && id < 60 ? static_cast<int>((id - 30) / 3) : -1; }

void GXLoadPosMtxImm(const Mtx m, u32 id) {
    ++gxi::gStateVersion;
    int s = pnSlot(id);
    if (s >= 0) std::memcpy(state().posMtx[s], m, sizeof(Mtx));
}

void GXLoadNrmMtxImm(const Mtx m, u32 id) {
    ++gxi::gStateVersion;
    int s = pnSlot(id);
    if (s < 0) return;
    // Takes the left 3x3 of the 3x4 source. The fourth column is translation, which has no meaning
    // for a direction. The rows differ in length, so a single memcpy would not do.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) state().nrmMtx[s][r][c] = m[r][c];
}

void GXLoadTexMtxImm(const Mtx m, u32 id, GXTexMtxType type) {
    ++gxi::gStateVersion;
    int s = texSlot(id);
    if (s < 0) return;
    std::memcpy(state().texMtx[s], m, sizeof(f32) * (type == GX_MTX2x4 ? 8 : 12));
    // A 2x4 load brings only eight floats. The third row is set to 0 0 1 0 so that the slot holds
    // a full 3x4 matrix and nothing remains of a 3x4 matrix loaded there earlier.
    if (type == GX_MTX2x4) {
        f32* row = state().texMtx[s][2];
        row[0] = row[1] = row[3] = 0.0f;
        row[2] = 1.0f;
    }
}

void GXSetCurrentMtx(u32 id) {
    ++gxi::gStateVersion; state().currentMtx = id; }

void GXSetViewport(f32 xOrig, f32 yOrig, f32 wd, f32 ht, f32 nearZ, f32 farZ) {
    ++gxi::gStateVersion;
    auto& s = state();
    s.vpX = xOrig;
    s.vpY = yOrig;
    s.vpW = wd;
    s.vpH = ht;
    s.vpNear = nearZ;
    s.vpFar = farZ;
}

// Stores edges, right and bottom exclusive, instead of a size, all held within the frame buffer.
// The sums are made in 64 bits so they cannot wrap: left 0xFFFFFFFF with width 2 would be 1 in 32
// bits, but here both edges become kEfbWidth and the rectangle is empty.
void GXSetScissor(u32 left, u32 top, u32 wd, u32 ht) {
    ++gxi::gStateVersion;
    auto& s = state();
    s.scLeft = static_cast<int>(std::min<u32>(left, gxi::kEfbWidth));
    s.scTop = static_cast<int>(std::min<u32>(top, gxi::kEfbHeight));
    s.scRight = static_cast<int>(std::min<u64>(u64(left) + wd, gxi::kEfbWidth));
    s.scBottom = static_cast<int>(std::min<u64>(u64(top) + ht, gxi::kEfbHeight));
}

void GXSetCullMode(GXCullMode mode) {
    ++gxi::gStateVersion; state().cull = static_cast<u8>(mode); }
void GXGetCullMode(GXCullMode* mode) {
    if (mode) *mode = static_cast<GXCullMode>(state().cull);
}
void GXSetLineWidth(u8 width, u32) {
    ++gxi::gStateVersion; state().lineWidth = width; }
void GXSetPointSize(u8 size, u32) {
    ++gxi::gStateVersion; state().pointSize = size; }

void GXSetNumTexGens(u8 n) {
    ++gxi::gStateVersion; state().numTexGens = std::min<int>(n, gxi::kMaxTexGens); }

void GXSetTexCoordGen(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, u32 mtx) {
    ++gxi::gStateVersion;
    if (dst < GX_MAX_TEXCOORD) state().texGen[dst] = {static_cast<u8>(type), static_cast<u8>(src), mtx};
}

void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, u32 mtx, GXBool, u32) {
    ++gxi::gStateVersion;
    GXSetTexCoordGen(dst, type, src, mtx);
}

void GXSetNumChans(u8 n) {
    ++gxi::gStateVersion; state().numChans = std::min<int>(n, 2); }

// Colour channels are in slots 0 and 1 and their alphas in 2 and 3. A combined id calls fn twice,
// so GX_COLOR1A1 changes slots 1 and 3, and an unknown id calls it not at all.
static void forChannels(GXChannelID chan, auto&& fn) {
    auto& c = state().chan;
    switch (chan) {
        case GX_COLOR0: fn(c[0]); break;
        case GX_COLOR1: fn(c[1]); break;
        case GX_ALPHA0: fn(c[2]); break;
        case GX_ALPHA1: fn(c[3]); break;
        case GX_COLOR0A0: fn(c[0]); fn(c[2]); break;
        case GX_COLOR1A1: fn(c[1]); fn(c[3]); break;
        default: break;
    }
}

void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc, u32 lightMask,
                   GXDiffuseFn diffFn, GXAttnFn attnFn) {
    ++gxi::gStateVersion;
    forChannels(chan, [&](gxi::Channel& c) {
        c.enable = enable != 0;
        c.ambSrc = static_cast<u8>(ambSrc);
        c.matSrc = static_cast<u8>(matSrc);
        c.lightMask = lightMask;
        c.diffFn = static_cast<u8>(diffFn);
        c.attnFn = static_cast<u8>(attnFn);
    });
}

void GXSetChanAmbColor(GXChannelID chan, GXColor color) {
    ++gxi::gStateVersion;
    forChannels(chan, [&](gxi::Channel& c) { c.amb = color; });
}
void GXSetChanMatColor(GXChannelID chan, GXColor color) {
    ++gxi::gStateVersion;
    forChannels(chan, [&](gxi::Channel& c) { c.mat = color; });
}

// The GXInitLight functions write only to the caller's object. The pipeline sees the values once
// GXLoadLightObjImm has copied them, so a change made after loading needs another load.
void GXInitLightPos(GXLightObj* lt, f32 x, f32 y, f32 z) {
    ++gxi::gStateVersion;
    lt->pos[0] = x;
    lt->pos[1] = y;
    lt->pos[2] = z;
}
void GXInitLightDir(GXLightObj* lt, f32 nx, f32 ny, f32 nz) {
    ++gxi::gStateVersion;
    lt->dir[0] = nx;
    lt->dir[1] = ny;
    lt->dir[2] = nz;
}
void GXInitLightColor(GXLightObj* lt, GXColor color) {
    ++gxi::gStateVersion; lt->color = color; }
void GXInitLightAttn(GXLightObj* lt, f32 a0, f32 a1, f32 a2, f32 k0, f32 k1, f32 k2) {
    GXInitLightAttnA(lt, a0, a1, a2);
    GXInitLightAttnK(lt, k0, k1, k2);
}
void GXInitLightAttnA(GXLightObj* lt, f32 a0, f32 a1, f32 a2) {
    ++gxi::gStateVersion;
    lt->a[0] = a0, lt->a[1] = a1, lt->a[2] = a2;
}
void GXInitLightAttnK(GXLightObj* lt, f32 k0, f32 k1, f32 k2) {
    ++gxi::gStateVersion;
    lt->k[0] = k0, lt->k[1] = k1, lt->k[2] = k2;
}
void GXLoadLightObjImm(const GXLightObj* lt, GXLightID light) {
    ++gxi::gStateVersion;
    // A light id is a single bit, not an index: id 4 is 1 << 2 and loads lights[2]. An id with no
    // bit or several bits set matches nothing and is ignored.
    for (int i = 0; i < 8; ++i)
        if (light == (1u << i)) state().lights[i] = *lt;
}

void GXSetNumTevStages(u8 n) {
    // At least one stage always runs, so 0 is taken as 1.
    ++gxi::gStateVersion; state().numStages = std::clamp<int>(n, 1, gxi::kMaxStages); }

// Writes a whole stage from a preset. A stage computes d + a * (1 - c) + b * c, so modulate, with
// a and d zero, gives texture times previous; decal mixes previous and texture by the texture's
// alpha and keeps the previous alpha; blend gives previous * (1 - texture) + texture; replace
// passes the texture through d.
void GXSetTevOp(GXTevStageID id, GXTevMode mode) {
    ++gxi::gStateVersion;
    if (id >= GX_MAX_TEVSTAGE) return;
    auto& st = state().stage[id];
    // Stage 0 has no stage before it, so its "previous" input is the rasterised colour.
    const u8 prevC = id == GX_TEVSTAGE0 ? GX_CC_RASC : GX_CC_CPREV;
    const u8 prevA = id == GX_TEVSTAGE0 ? GX_CA_RASA : GX_CA_APREV;
    auto setC = [&](u8 a, u8 b, u8 c, u8 d) { st.colorIn[0] = a, st.colorIn[1] = b, st.colorIn[2] = c, st.colorIn[3] = d; };
    auto setA = [&](u8 a, u8 b, u8 c, u8 d) { st.alphaIn[0] = a, st.alphaIn[1] = b, st.alphaIn[2] = c, st.alphaIn[3] = d; };
    switch (mode) {
        case GX_MODULATE:
            setC(GX_CC_ZERO, GX_CC_TEXC, prevC, GX_CC_ZERO);
            setA(GX_CA_ZERO, GX_CA_TEXA, prevA, GX_CA_ZERO);
            break;
        case GX_DECAL:
            setC(prevC, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
            setA(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, prevA);
            break;
        case GX_BLEND:
            setC(prevC, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO);
            setA(GX_CA_ZERO, GX_CA_TEXA, prevA, GX_CA_ZERO);
            break;
        case GX_REPLACE:
            setC(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
            setA(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
            break;
        case GX_PASSCLR:
        default:
            setC(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, prevC);
            setA(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, prevA);
            break;
    }
    // The presets rely on plain addition with no bias and a scale of one. The result goes to
    // GX_TEVPREV, which is where the next stage's CPREV and APREV inputs read it.
    st.colorOp = st.alphaOp = GX_TEV_ADD;
    st.colorBias = st.alphaBias = GX_TB_ZERO;
    st.colorScale = st.alphaScale = GX_CS_SCALE_1;
    st.colorClamp = st.alphaClamp = 1;
    st.colorOut = st.alphaOut = GX_TEVPREV;
    // Remembers which preset the stage holds; an unknown mode is stored as GX_PASSCLR, matching
    // the default case above. Each setter that changes the inputs or operations by hand must put
    // -1 here, or the stage would still be taken for the preset.
    st.preset = static_cast<s8>(mode <= GX_PASSCLR ? mode : GX_PASSCLR);
}

void GXSetTevOrder(GXTevStageID id, GXTexCoordID coord, GXTexMapID map, GXChannelID color) {
    ++gxi::gStateVersion;
    if (id >= GX_MAX_TEVSTAGE) return;
    auto& st = state().stage[id];
    st.coord = static_cast<u8>(coord);
    st.map = static_cast<u8>(map);
    st.chan = static_cast<u8>(color);
}

void GXSetTevColorIn(GXTevStageID id, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d) {
    ++gxi::gStateVersion;
    if (id >= GX_MAX_TEVSTAGE) return;
    // The stage no longer counts as a preset, even if the inputs given happen to equal those of
    // one.
    state().stage[id].preset = -1;
    auto& in = state().stage[id].colorIn;
    in[0] = static_cast<u8>(a), in[1] = static_cast<u8>(b), in[2] = static_cast<u8>(c), in[3] = static_cast<u8>(d);
}

void GXSetTevAlphaIn(GXTevStageID id, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d) {
    ++gxi::gStateVersion;
    if (id >= GX_MAX_TEVSTAGE) return;
    state().stage[id].preset = -1;
    auto& in = state().stage[id].alphaIn;
    in[0] = static_cast<u8>(a), in[1] = static_cast<u8>(b), in[2] = static_cast<u8>(c), in[3] = static_cast<u8>(d);
}

void GXSetTevColorOp(GXTevStageID id, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out) {
    ++gxi::gStateVersion;
    if (id >= GX_MAX_TEVSTAGE) return;
    state().stage[id].preset = -1;
    auto& st = state().stage[id];
    st.colorOp = static_cast<u8>(op), st.colorBias = static_cast<u8>(bias), st.colorScale = static_cast<u8>(scale);
    st.colorClamp = clamp, st.colorOut = static_cast<u8>(out);
}

void GXSetTevAlphaOp(GXTevStageID id, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out) {
    ++gxi::gStateVersion;
    if (id >= GX_MAX_TEVSTAGE) return;
    state().stage[id].preset = -1;
    auto& st = state().stage[id];
    st.alphaOp = static_cast<u8>(op), st.alphaBias = static_cast<u8>(bias), st.alphaScale = static_cast<u8>(scale);
    st.alphaClamp = clamp, st.alphaOut = static_cast<u8>(out);
}

void GXSetTevColor(GXTevRegID reg, GXColor c) {
    ++gxi::gStateVersion;
    if (reg > GX_TEVREG2) return;
    auto& r = state().tevReg[reg];
    r[0] = c.r, r[1] = c.g, r[2] = c.b, r[3] = c.a;
}

// Writes the same registers as GXSetTevColor, but from signed components, so a register may hold
// values below 0 or above 255.
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 c) {
    ++gxi::gStateVersion;
    if (reg > GX_TEVREG2) return;
    auto& r = state().tevReg[reg];
    r[0] = c.r, r[1] = c.g, r[2] = c.b, r[3] = c.a;
}

void GXSetTevKColor(GXTevKColorID id, GXColor color) {
    ++gxi::gStateVersion;
    if (id <= GX_KCOLOR3) state().kcolor[id] = color;
}
// The preset mark is left alone here and in GXSetTevKAlphaSel, as no preset takes a constant
// colour as input.
void GXSetTevKColorSel(GXTevStageID id, GXTevKColorSel sel) {
    ++gxi::gStateVersion;
    if (id < GX_MAX_TEVSTAGE) state().stage[id].kcsel = static_cast<u8>(sel);
}
void GXSetTevKAlphaSel(GXTevStageID id, GXTevKAlphaSel sel) {
    ++gxi::gStateVersion;
    if (id < GX_MAX_TEVSTAGE) state().stage[id].kasel = static_cast<u8>(sel);
}

void GXSetZMode(GXBool compareEnable, GXCompare func, GXBool updateEnable) {
    ++gxi::gStateVersion;
    auto& s = state();
    s.zEnable = compareEnable != 0;
    s.zFunc = static_cast<u8>(func);
    s.zUpdate = updateEnable != 0;
}
void GXSetZCompLoc(GXBool beforeTex) {
    ++gxi::gStateVersion; state().zBeforeTex = beforeTex != 0; }
void GXSetColorUpdate(GXBool on) {
    ++gxi::gStateVersion; state().colorUpdate = on != 0; }
void GXSetAlphaUpdate(GXBool on) {
    ++gxi::gStateVersion; state().alphaUpdate = on != 0; }
void GXSetDstAlpha(GXBool enable, u8 alpha) {
    ++gxi::gStateVersion;
    state().dstAlphaEnable = enable != 0;
    state().dstAlpha = alpha;
}

void GXSetBlendMode(GXBlendMode type, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op) {
    ++gxi::gStateVersion;
    auto& s = state();
    s.blendType = static_cast<u8>(type);
    s.blendSrc = static_cast<u8>(src);
    s.blendDst = static_cast<u8>(dst);
    s.logicOp = static_cast<u8>(op);
}

// Stores the test and works out beforehand whether it passes for every alpha. The early return
// leaves alphaAlways as it was, so that flag must already agree with the stored test, also in a
// freshly reset state.
void GXSetAlphaCompare(GXCompare comp0, u8 ref0, GXAlphaOp op, GXCompare comp1, u8 ref1) {
    auto& s = state();
    // The same test again changes nothing (drawers set it before every batch).
    if (s.alphaComp0 == comp0 && s.alphaRef0 == ref0 && s.alphaOp == op && s.alphaComp1 == comp1 && s.alphaRef1 == ref1)
        return;
    ++gxi::gStateVersion;
    s.alphaComp0 = static_cast<u8>(comp0), s.alphaRef0 = ref0, s.alphaOp = static_cast<u8>(op);
    s.alphaComp1 = static_cast<u8>(comp1), s.alphaRef1 = ref1;
    s.alphaAlways = true;
    // alphaTest is given only the alpha and takes the test from the state, so the fields above
    // must be stored first. The loop ends at the first alpha that fails: for "greater than 0"
    // alone, alpha 0 fails and the flag is false after one round.
    for (u32 a = 0; a < 256 && s.alphaAlways; ++a) s.alphaAlways = gxi::alphaTest(static_cast<u8>(a));
}

void GXSetFog(GXFogType type, f32 startZ, f32 endZ, f32 nearZ, f32 farZ, GXColor color) {
    ++gxi::gStateVersion;
    auto& s = state();
    s.fogType = static_cast<u8>(type);
    s.fogStart = startZ, s.fogEnd = endZ, s.fogNear = nearZ, s.fogFar = farZ;
    s.fogColor = color;
}

void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16) {
    ++gxi::gStateVersion; state().pixelFmt = static_cast<u8>(pixFmt); }

void GXSetCopyClear(GXColor clearColor, u32 clearZ) {
    ++gxi::gStateVersion;
    state().clearColor = clearColor;
    // Keeps the low 24 bits instead of clamping, so a value one above kMaxDepth becomes 0, not the
    // farthest depth.
    state().clearZ = clearZ & gxi::kMaxDepth;
}

void GXSetCopyFilter(GXBool, const u8[12][2], GXBool vf, const u8 vfilter[7]) {
    ++gxi::gStateVersion;
    // A null filter switches filtering off whatever vf says, and the weights stored earlier stay
    // in place.
    state().vfEnable = vf != 0 && vfilter != nullptr;
    if (vfilter) std::memcpy(state().vfilter, vfilter, 7);
}

void GXSetDispCopySrc(u16 left, u16 top, u16 wd, u16 ht) {
    ++gxi::gStateVersion;
    auto& s = state();
    s.dispSrcLeft = left, s.dispSrcTop = top, s.dispSrcW = wd, s.dispSrcH = ht;
}
void GXSetDispCopyDst(u16 wd, u16 ht) {
    ++gxi::gStateVersion;
    state().dispDstW = wd;
    state().dispDstH = ht;
}
u32 GXSetDispCopyYScale(f32 vscale) {
    ++gxi::gStateVersion;
    // Written as a negated comparison so that a NaN becomes 1 as well as any scale below 1.
    if (!(vscale >= 1.0f)) vscale = 1.0f;
    state().dispYScale = vscale;
    // The line count uses the source height, so GXSetDispCopySrc must be called first. The
    // fraction is dropped: 241 lines at 1.5 give 361.
    return static_cast<u32>(state().dispSrcH * vscale);
}
void GXSetTexCopySrc(u16 left, u16 top, u16 wd, u16 ht) {
    ++gxi::gStateVersion;
    auto& s = state();
    s.texSrcLeft = left, s.texSrcTop = top, s.texSrcW = wd, s.texSrcH = ht;
}
// Only records the target; no pixels are copied here, so it may be called before or after
// GXSetTexCopySrc.
void GXSetTexCopyDst(u16 wd, u16 ht, u32 format, GXBool mipmap) {
    ++gxi::gStateVersion;
    auto& s = state();
    s.texDstW = wd, s.texDstH = ht, s.texDstFmt = format, s.texDstMip = mipmap != 0;
}
