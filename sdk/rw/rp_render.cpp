// Drawing geometry through the graphics processor: per material one pass of
// the triangles that use it, with the material's texture and colour, prelight
// colours or the world's lights, and skinning on the processor when the
// atomic carries a skin and bone matrices.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sdk/gx/gx.h"
#include "sdk/gx/gx_batch.h"
#include "sdk/gx/gx_lanes_three.h"
#include "sdk/rw/rp_matfx.h"
#include "sdk/rw/rp_world.h"
#include "sdk/rw/rw_renderstate.h"

namespace {

// A colour factor as a byte; not a number counts as 0.
u8 toByte(RwReal v) {
    const RwReal x = v * 255.0f + 0.5f;
    return x >= 0.0f ? static_cast<u8>(std::min(x, 255.0f)) : 0;
}

bool sFlat = false;
RwRGBA sFlatColour = {0, 0, 0, 255};
bool sTexCoordMatrix = false;
bool sViewCulling = true;
f32 sTexCoordRows[2][4];
std::vector<GXColor> sColours;  // a material's vertex colours, kept from draw to draw
GXColor sOneColour;              // a material's one colour
std::vector<u16> sIndices;       // the materials' triangles' vertices
// Kept from draw to draw: the triangles left in view, those of each material,
// and the material pass that last worked out each vertex's colour.
std::vector<RwUInt8> sVisible, sOutside;
std::vector<u32> sFirst, sAt, sColourPass;
u32 sColourPasses = 0;
// Geometry of up to this many materials has its triangles sorted by a pass
// for each (cheaper than counting and placing each, whose counts wait on
// each other).
constexpr RwInt32 kMaterialPasses = 4;

bool textureHasAlpha(const RwRaster* r) {
    if (!r || !r->ext.present) return false;
    return r->ext.gxFormat == GX_TF_RGBA8 || r->ext.gxFormat == GX_TF_RGB5A3 || r->ext.gxFormat == GX_TF_IA8 ||
           ((r->ext.gxFormat == GX_TF_C8 || r->ext.gxFormat == GX_TF_C4) && r->ext.tlutFormat != GX_TL_RGB565);
}

typedef RwReal Lanes4 __attribute__((vector_size(16)));

constexpr f32 kSide = 1.01f;  // about three pixels beyond each screen edge

// Whether the sphere lies inside every plane markOutside tests, by a margin
// above the rounding of either test: then no vertex within it is outside one.
bool boundInside(const f32 m[4][4], const RwSphere& s) {
    if (!(s.radius > 0.0f)) return false;
    // Each plane as a combination of the clip matrix's rows: x, y, z and w.
    const f32 planes[7][4] = {{1, 0, 0, kSide}, {-1, 0, 0, kSide}, {0, 1, 0, kSide}, {0, -1, 0, kSide},
                              {0, 0, 1, 1},     {0, 0, -1, 0},     {0, 0, 0, 1}};
    const f32 c[4] = {s.center.x, s.center.y, s.center.z, 1.0f};
    for (const f32(&p)[4] : planes) {
        f32 a[4];
        for (int j = 0; j < 4; ++j) a[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + p[3] * m[3][j];
        f32 d = 0, size = 0;
        for (int j = 0; j < 4; ++j) d += a[j] * c[j], size += std::fabs(a[j] * c[j]);
        const f32 len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        if (!(d > s.radius * len * 1.001f + 1e-3f * size + 1e-4f)) return false;
    }
    return true;
}

// Marks the triangles that lie wholly outside one side of the view volume, so
// that they are never sent: the processor would clip them away or, beside the
// screen, scissor every pixel of them. A vertex counts as outside a plane only
// by a margin far above the rounding of its clip position (and, at the screen's
// sides, a few pixels more than the processor's vertex snapping), so a
// triangle that could reach a pixel is always drawn. Here: each vertex's bits
// into out, and in any whether some vertex has one; false (out unset) where
// nothing is culled.
bool markOutside(const RpGeometry* g, const RwV3d* pos, std::vector<RwUInt8>& out, bool& any) {
    f32 m[4][4];
    const size_t nv = size_t(g->numVertices);
    if (!sViewCulling || nv == 0 || !rwCameraModelClipMatrix(m)) return false;
    // A bound wholly in view: nothing to mark. (Vertices beyond their bound, as
    // skinned ones may lie, then go unmarked: culling changes no pixel, so a
    // triangle not culled only costs the processor its tests.)
    if (boundInside(m, g->morphTargets[0].boundingSphere)) return false;
    // Bit p set: the vertex is outside plane p.
    out.resize(nv);
    // Four vertices side by side, each lane's arithmetic a vertex's alone.
    typedef s32 Mask4 __attribute__((vector_size(16)));
    const Mask4 sign = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    auto fabs4 = [&](Lanes4 v) { return reinterpret_cast<Lanes4>(reinterpret_cast<Mask4>(v) & ~sign); };
    Mask4 seen = {0, 0, 0, 0};
    for (size_t i = 0; i < nv; i += 4) {
        // The four positions loaded whole and turned to a component a lane.
        gxi::Lanes3Of4 r[4], xyz[3];
        for (int k = 0; k < 4; ++k) r[k] = gxi::loadThree(&pos[i + size_t(k) < nv ? i + size_t(k) : nv - 1].x);
        gxi::threeAcross(r, xyz);
        const Lanes4 x = xyz[0], y = xyz[1], z = xyz[2];
        Lanes4 c[4];
        for (int r = 0; r < 4; ++r) c[r] = m[r][0] * x + m[r][1] * y + m[r][2] * z + m[r][3];
        const Lanes4 tol = 1e-4f * (fabs4(c[0]) + fabs4(c[1]) + fabs4(c[2]) + fabs4(c[3])) + 1e-5f;
        const Lanes4 side = kSide * c[3];
        const Lanes4 below = -tol;
        const Mask4 bits = ((c[0] + side < below) & 1) | ((side - c[0] < below) & 2) | ((c[1] + side < below) & 4) |
                           ((side - c[1] < below) & 8) | ((c[2] + c[3] < below) & 16) | ((c[2] > tol) & 32) |
                           ((c[3] < below) & 64);
        seen |= bits;  // lanes past the last vertex repeat it
        for (int k = 0; k < 4 && i + size_t(k) < nv; ++k) out[i + size_t(k)] = RwUInt8(bits[k]);
    }
    any = (seen[0] | seen[1] | seen[2] | seen[3]) != 0;
    return true;
}

}  // namespace

void rwRenderSetFlatColour(const RwRGBA* colour) {
    sFlat = colour != nullptr;
    if (colour) sFlatColour = *colour;
}

void rwRenderSetViewCulling(RwBool on) { sViewCulling = on != 0; }

void rwRenderSetTexCoordMatrix(const RwReal rows[2][4]) {
    sTexCoordMatrix = rows != nullptr;
    if (rows)
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c) sTexCoordRows[r][c] = rows[r][c];
}

void rwRenderGeometry(RpGeometry* g, const RwMatrix* ltm, const RwMatrix* bones, RwUInt32 numBones, const RpWorld* world) {
    if (!g || g->morphTargets.empty() || !RwCameraGetCurrentCamera()) return;
    const RpMorphTarget& mt = g->morphTargets[0];
    // Without vertices a triangle has nothing to index.
    if (!mt.verts || g->numVertices <= 0) return;
    const RwV3d* pos = mt.verts;
    // A flat silhouette is neither lit nor given effects: its normals go unread.
    const RwV3d* nrm = sFlat ? nullptr : mt.normals;
    if (g->skin && bones && g->skin->weights.size() >= static_cast<size_t>(g->numVertices) &&
        g->skin->boneIndices.size() >= static_cast<size_t>(g->numVertices)) {
        // Kept: a caster's silhouette after its draw (or before) is not blended again.
        rwSkinBlendKept(g, bones, numBones, nrm != nullptr, &pos, &nrm);
    }
    rwCameraLoadModelMatrix(ltm);

    RwRGBAReal ambient = {0, 0, 0, 1};
    const bool lit = !sFlat && (g->flags & rpGEOMETRYLIGHT) && nrm && world;
    // Geometry of a world takes the lights meant for the world, models those for atomics.
    RwSphere bound = {{0, 0, 0}, 0};
    if (lit && !g->morphTargets.empty()) {
        bound = g->morphTargets[0].boundingSphere;
        if (ltm) RwV3dTransformPoints(&bound.center, &bound.center, 1, ltm);
        if (ltm) bound.radius *= std::max({RwV3dLength(&ltm->right), RwV3dLength(&ltm->up), RwV3dLength(&ltm->at)});
    }
    const u32 lightMask =
        lit ? rwLoadLights(world, ltm ? rpLIGHTLIGHTATOMICS : rpLIGHTLIGHTWORLD, &bound, &ambient) : 0;
    const bool hasPrelight = (g->flags & rpGEOMETRYPRELIT) && g->preLitLum.size() >= size_t(g->numVertices);
    const bool prelit = !sFlat && !lit && hasPrelight;
    // Lit geometry keeps its prelight colours: they stand in for the ambient term.
    const bool litPrelit = lit && hasPrelight;
    const bool modulate = (g->flags & rpGEOMETRYMODULATEMATERIALCOLOR) != 0;
    const RwTexCoords* uv = g->numTexCoordSets > 0 && !g->texCoords[0].empty() ? g->texCoords[0].data() : nullptr;

    // Every attribute by the vertex's index, so the processor transforms and
    // lights a vertex shared by several triangles once. Colours that vary are
    // written for each material as its triangles are sent; one colour, and a
    // missing normal or coordinate set, is an array of one element.
    static const RwV3d kUp = {0, 0, 1};
    static const RwTexCoords kNoCoords = {0, 0};
    static_assert(sizeof(RwV3d) == 12 && sizeof(RwTexCoords) == 8 && sizeof(GXColor) == 4, "packed as the arrays read them");
    GXColor& one = sOneColour;
    const bool perVertexColour = litPrelit || prelit;
    std::vector<GXColor>& colours = sColours;
    if (perVertexColour && colours.size() < size_t(g->numVertices)) colours.resize(size_t(g->numVertices));
    // A flat silhouette's pixels read neither its normals nor its coordinates:
    // they are not sent, and no coordinate is generated.
    auto indexed = [] {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
        if (!sFlat) GXSetVtxDesc(GX_VA_NRM, GX_INDEX16);
        GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
        if (!sFlat) GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
    };
    indexed();
    GXSetArray(GX_VA_POS, pos, sizeof(RwV3d));
    GXSetArray(GX_VA_NRM, nrm ? nrm : &kUp, nrm ? sizeof(RwV3d) : 0);
    GXSetArray(GX_VA_CLR0, perVertexColour ? colours.data() : &one, perVertexColour ? sizeof(GXColor) : 0);
    GXSetArray(GX_VA_TEX0, uv ? uv : &kNoCoords, uv ? sizeof(RwTexCoords) : 0);
    GXSetVtxAttrFmt(GX_VTXFMT6, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT6, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT6, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT6, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(1);
    GXSetNumTexGens(sFlat ? 0 : 1);
    if (sTexCoordMatrix) {
        Mtx m = {{sTexCoordRows[0][0], sTexCoordRows[0][1], sTexCoordRows[0][2], sTexCoordRows[0][3]},
                 {sTexCoordRows[1][0], sTexCoordRows[1][1], sTexCoordRows[1][2], sTexCoordRows[1][3]},
                 {0, 0, 1, 0}};
        GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX2x4);
    }
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, sTexCoordMatrix ? GX_TEXMTX0 : GX_IDENTITY);
    GXSetNumTevStages(1);

    const RwRenderStateSnapshot& rs = rwRenderStateCurrent();
    const bool linear = rs.filter != rwFILTERNEAREST && rs.filter != rwFILTERMIPNEAREST;
    const RwInt32 numMaterials = std::max<RwInt32>(RpGeometryGetNumMaterials(g), 1);
    // The triangles left in view and the vertices of each material's in their
    // order (a material's are [3 first[mi], 3 first[mi + 1]) of sIndices):
    // with one material written as they are found, else counted first.
    const size_t nt = g->triangles.size();
    std::vector<RwUInt8>& visible = sVisible;
    std::vector<RwUInt8>& outside = sOutside;
    bool someOutside = false;
    // Where no vertex is outside any plane, every triangle is in view.
    const bool culling = markOutside(g, pos, outside, someOutside) && someOutside;
    visible.resize(nt);
    std::vector<u32>& first = sFirst;
    first.assign(size_t(numMaterials) + 1, 0);
    std::vector<u16>& allIndices = sIndices;
    if (allIndices.size() < 3 * nt + 4) allIndices.resize(3 * nt + 4);
    u16* const out = allIndices.data();
    const RwInt32 nv = g->numVertices;
    const RpTriangle* const tris = g->triangles.data();
    RwUInt8* const vis = visible.data();
    auto inView = [&](const RpTriangle& t) -> RwUInt8 {
        if (!culling) return 1;
        const RwUInt16* vi = t.vertIndex;
        return (outside[vi[0] < nv ? vi[0] : 0] & outside[vi[1] < nv ? vi[1] : 0] & outside[vi[2] < nv ? vi[2] : 0]) == 0;
    };
    auto write = [&](const RpTriangle& t, u32 at) {
        u16* o = out + size_t(at) * 3;
        for (int k = 0; k < 3; ++k) o[k] = t.vertIndex[k] < nv ? t.vertIndex[k] : 0;
    };
#if defined(__SSE2__) && defined(__x86_64__)
    // write's values with one store of four: the fourth over the next place,
    // which the next triangle written fills (or is past the last).
    static_assert(sizeof(RpTriangle) == 8 && offsetof(RpTriangle, matIndex) == 6, "three indices, then the material");
    const __m128i bias = _mm_set1_epi16(INT16_MIN);
    const __m128i below = _mm_set1_epi16(s16(u16(std::min(nv, 0xFFFF)) ^ 0x8000u));
    const __m128i allBelow = _mm_set1_epi16(nv > 0xFFFF ? -1 : 0);  // every index names a vertex
    auto writeOver = [&](const RpTriangle& t, u32 at) {
        std::uint64_t raw;
        std::memcpy(&raw, &t, sizeof(raw));
        const __m128i v = _mm_cvtsi64_si128(static_cast<long long>(raw));
        const __m128i named = _mm_or_si128(_mm_cmplt_epi16(_mm_xor_si128(v, bias), below), allBelow);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size_t(at) * 3), _mm_and_si128(v, named));
    };
#else
    auto writeOver = write;
#endif
    // Written without a branch: each triangle where the next kept one goes,
    // taken or written over by the next (at most one place and a value past
    // the last kept, which the array holds).
    if (numMaterials == 1) {
        // One material draws every triangle in view, whatever its index says.
        u32 n = 0;
        for (size_t ti = 0; ti < nt; ++ti) {
            const RwUInt8 v = inView(tris[ti]);
            vis[ti] = v;
            writeOver(tris[ti], n);
            n += v;
        }
        first[1] = n;
    } else if (numMaterials <= kMaterialPasses) {
        // A few materials: a pass over the triangles for each, in turn (with
        // every triangle in view, none reading its mark).
        if (culling) {
            for (size_t ti = 0; ti < nt; ++ti) vis[ti] = inView(tris[ti]);
        } else if (nt > 0) {
            std::memset(vis, 1, nt);
        }
        u32 n = 0;
        for (RwInt32 mi = 0; mi < numMaterials; ++mi) {
            if (culling) {
                for (size_t ti = 0; ti < nt; ++ti) {
                    writeOver(tris[ti], n);
                    n += vis[ti] & (tris[ti].matIndex == mi);
                }
            } else {
                for (size_t ti = 0; ti < nt; ++ti) {
                    writeOver(tris[ti], n);
                    n += tris[ti].matIndex == mi;
                }
            }
            first[size_t(mi) + 1] = n;
        }
    } else {
        for (size_t ti = 0; ti < nt; ++ti) {
            const RpTriangle& t = tris[ti];
            const RwUInt8 v = inView(t);
            vis[ti] = v;
            if (v && t.matIndex < numMaterials) ++first[size_t(t.matIndex) + 1];
        }
        for (RwInt32 mi = 0; mi < numMaterials; ++mi) first[size_t(mi) + 1] += first[size_t(mi)];
        std::vector<u32>& at = sAt;
        at.assign(first.begin(), first.end() - 1);
        for (size_t ti = 0; ti < nt; ++ti) {
            const RpTriangle& t = tris[ti];
            if (vis[ti] && t.matIndex < numMaterials) write(t, at[t.matIndex]++);
        }
    }
    // Which material's pass last worked out a vertex's colour.
    std::vector<u32>& colourPass = sColourPass;
    if (perVertexColour && colourPass.size() < size_t(g->numVertices)) colourPass.resize(size_t(g->numVertices), 0);
    // A flat silhouette gives every material the same state, so their
    // triangles, already in material order, go in one draw (while one begin
    // can count them).
    const bool onePass = sFlat && size_t(first[size_t(numMaterials)]) * 3 <= 0xFFFF;
    const RwInt32 passes = onePass ? 1 : numMaterials;
    for (RwInt32 mi = 0; mi < passes; ++mi) {
        const RpMaterial* mat = RpGeometryGetMaterial(g, mi);
        RwRGBA color = sFlat ? sFlatColour : mat && modulate ? mat->color : RwRGBA{255, 255, 255, 255};
        RwRaster* raster = mat && mat->texture ? mat->texture->raster : nullptr;
        const bool textured = !sFlat && raster && raster->ext.present && uv;
        rwRenderStateApply(1, (textured && textureHasAlpha(raster)) || color.alpha < 255);
        if (textured) {
            const RwTexture* t = mat->texture;
            auto wrap = [](RwTextureAddressMode m) {
                return m == rwTEXTUREADDRESSCLAMP ? GX_CLAMP : m == rwTEXTUREADDRESSMIRROR ? GX_MIRROR : GX_REPEAT;
            };
            const RwTextureFilterMode f = RwTextureGetFilterMode(t);
            rwRasterBindTextureFilter(raster, linear ? f : rwFILTERNEAREST, wrap(RwTextureGetAddressingU(t)),
                                      wrap(RwTextureGetAddressingV(t)));
        }
        GXSetTevOrder(GX_TEVSTAGE0, textured ? GX_TEXCOORD0 : GX_TEXCOORD_NULL, textured ? GX_TEXMAP0 : GX_TEXMAP_NULL,
                      GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, textured ? GX_MODULATE : GX_PASSCLR);
        if (lit) {
            const RwSurfaceProperties sp = mat ? mat->surfaceProps : RwSurfaceProperties{1, 1, 1};
            GXSetChanCtrl(GX_COLOR0, GX_TRUE, litPrelit ? GX_SRC_VTX : GX_SRC_REG, GX_SRC_REG, lightMask, GX_DF_CLAMP,
                          GX_AF_SPOT);
            GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
            GXSetChanAmbColor(GX_COLOR0A0, GXColor{toByte(ambient.red * sp.ambient), toByte(ambient.green * sp.ambient),
                                                   toByte(ambient.blue * sp.ambient), 255});
            GXSetChanMatColor(GX_COLOR0A0, GXColor{color.red, color.green, color.blue, color.alpha});
        } else {
            GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
        }
        if (!perVertexColour) one = GXColor{color.red, color.green, color.blue, color.alpha};
        const RwReal ka = mat ? mat->surfaceProps.ambient : 1.0f;
        const u16* indices = allIndices.data() + size_t(first[size_t(mi)]) * 3;
        const u32 numIndices = (first[onePass ? size_t(numMaterials) : size_t(mi) + 1] - first[size_t(mi)]) * 3;
        if (++sColourPasses == 0) {
            std::fill(colourPass.begin(), colourPass.end(), 0u);
            sColourPasses = 1;
        }
        for (u32 k = 0; perVertexColour && k < numIndices; ++k) {
            const u16 i = indices[k];
            if (colourPass[i] == sColourPasses) continue;
            colourPass[i] = sColourPasses;
            if (litPrelit) {
                // Prelight plus the world's ambient light, as the ambient of this vertex.
                const RwRGBA& p = g->preLitLum[i];
                auto amb = [&](RwUInt8 c, RwReal a) {
                    return static_cast<u8>(std::min(255.0f, c + std::max(0.0f, a * ka * 255.0f)));
                };
                colours[i] = GXColor{amb(p.red, ambient.red), amb(p.green, ambient.green), amb(p.blue, ambient.blue), 255};
            } else if (prelit) {
                const RwRGBA& p = g->preLitLum[i];
                colours[i] = GXColor{static_cast<u8>(p.red * color.red / 255), static_cast<u8>(p.green * color.green / 255),
                                     static_cast<u8>(p.blue * color.blue / 255), static_cast<u8>(p.alpha * color.alpha / 255)};
            }
        }
        if (numIndices == 0) continue;
        gxDrawIndexedTriangles(GX_VTXFMT6, indices, numIndices);
        if (mat && mat->matFXType && !sFlat) {
            rpMatFXRenderMaterial(g, mat, mi, numMaterials, pos, nrm, uv, visible.data(), ltm);
            indexed();  // the effects' passes send their vertices directly
        }
    }
}

RpAtomic* AtomicDefaultRenderCallBack(RpAtomic* a) {
    // A pipeline built with its own draw decides how the atomic is drawn.
    if (a && a->pipeline && a->pipeline->allInOneRender) return a->pipeline->allInOneRender(a);
    return rwAtomicRenderGeometry(a);
}

RpAtomic* rwAtomicRenderGeometry(RpAtomic* a) {
    if (!a || !a->geometry) return a;
    const RwMatrix* ltm = a->object.parent ? RwFrameGetLTM(a->object.parent) : nullptr;
    const RwMatrix* bones = a->hierarchy ? a->hierarchy->pMatrixArray : nullptr;
    const RwUInt32 numBones = a->hierarchy && a->hierarchy->numNodes > 0 ? RwUInt32(a->hierarchy->numNodes) : 0;
    const RpWorld* world = a->clump ? a->clump->world : nullptr;
    if (!world) {
        RwCamera* cam = RwCameraGetCurrentCamera();
        world = cam ? cam->world : nullptr;
    }
    rpMatFXSetAtomicEnabled(a->matFXEnabled);
    rwRenderGeometry(a->geometry, ltm, bones, numBones, world);
    rpMatFXSetAtomicEnabled(0);
    return a;
}
