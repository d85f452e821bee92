/*
 * Draws a material's bump and environment effects as extra blended passes over triangles already
 * on screen, and keeps the settings that drive them. The renderer switches effects on for an
 * atomic, then calls the render function per material; that picks passes from the effect type and
 * supplies each with a function that makes texture coordinates. Texture and frame pointers are
 * stored without taking references, so their owners must keep them alive while the material uses
 * them.
 */
#include "sdk/rw/rp_matfx.h"

#include <algorithm>
#include <cmath>

#include "sdk/gx/gx.h"
#include "sdk/rw/rw_camera.h"
#include "sdk/rw/rw_renderstate.h"

namespace {
// Shared by all materials and kept until it is set again, so it must be right before each atomic
// is drawn.
bool sAtomicEnabled = false;

// Applies only the axes, not the position, since a normal is a direction. A null matrix leaves it
// unchanged, and scale in the axes carries over to the length.
RwV3d rotate(const RwMatrix* m, const RwV3d& n) {
    if (!m) return n;
    return {m->right.x * n.x + m->up.x * n.y + m->at.x * n.z, m->right.y * n.x + m->up.y * n.y + m->at.y * n.z,
            m->right.z * n.x + m->up.z * n.y + m->at.z * n.z};
}

// An effect without its own frame follows the current camera. The result is null when there is no
// camera or it has no frame, and callers must handle that.
const RwMatrix* frameMatrix(RwFrame* frame) {
    if (frame) return RwFrameGetLTM(frame);
    RwCamera* cam = RwCameraGetCurrentCamera();
    RwFrame* f = cam ? RwCameraGetFrame(cam) : nullptr;
    return f ? RwFrameGetLTM(f) : nullptr;
}

// Rounds to nearest after clamping: 0.5 gives 127.5 + 0.5 = 128, and anything from 1 up gives 255.
u8 coefByte(RwReal c) { return static_cast<u8>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

// One pass of the material's triangles with a texture and per-vertex
// coordinates from `coords`, blended by the given factors.
template <typename Coords>
void pass(const RpGeometry* g, RwInt32 mi, RwInt32 numMaterials, const RwV3d* pos, const RwV3d* nrm,
          const RwUInt8* visible, RwTexture* tex, RwBlendFunction src, RwBlendFunction dst, GXColor colour,
          Coords coords) {
    RwRaster* raster = tex ? tex->raster : nullptr;
    if (!raster || !raster->ext.present) return;
    // Only the two blend factors and depth writing are put back at the end. Vertex descriptors,
    // the texture stage and the colour channel stay as set here, so later drawing must set up its
    // own.
    const RwRenderStateSnapshot saved = rwRenderStateCurrent();
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(src));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(dst));
    // The pass lies on a surface that has already been drawn, so it has no new depth to write.
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(0));
    rwRenderStateApply(1, 1);
    rwRasterBindTextureFilter(raster, rwFILTERLINEAR, GX_REPEAT, GX_REPEAT);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    // The texel is multiplied by the vertex colour, alpha included. With lighting off and the
    // channel taken from the vertex, the colour argument alone sets the strength.
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    // GXBegin needs the vertex count in advance, so the triangles are counted first with the same
    // test as the drawing loop. With a single material the test ignores matIndex.
    RwInt32 count = 0;
    for (size_t ti = 0; ti < g->triangles.size(); ++ti)
        count += visible[ti] && (g->triangles[ti].matIndex == mi || numMaterials == 1);
    if (count > 0) {
        // The geometry's own pass sends indices; these coordinates are worked out per vertex.
        GXClearVtxDesc();
        // Attributes are sent directly, and the calls for each vertex must follow this order:
        // position, normal, colour, texture coordinate.
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXBegin(GX_TRIANGLES, GX_VTXFMT6, static_cast<u16>(std::min(count * 3, 0xFFFF)));
        for (size_t ti = 0; ti < g->triangles.size(); ++ti) {
            const RpTriangle& t = g->triangles[ti];
            if (!visible[ti] || !(t.matIndex == mi || numMaterials == 1)) continue;
            // Geometry without normals takes its triangles' own.
            RwV3d face{0, 0, 1};
            if (!nrm) {
                // An index beyond the vertex count falls back to vertex 0, which keeps the reads
                // inside the arrays. The corner loop below does the same.
                const size_t a = t.vertIndex[0] < g->numVertices ? t.vertIndex[0] : 0;
                const size_t b = t.vertIndex[1] < g->numVertices ? t.vertIndex[1] : 0;
                const size_t c = t.vertIndex[2] < g->numVertices ? t.vertIndex[2] : 0;
                const RwV3d e1{pos[b].x - pos[a].x, pos[b].y - pos[a].y, pos[b].z - pos[a].z};
                const RwV3d e2{pos[c].x - pos[a].x, pos[c].y - pos[a].y, pos[c].z - pos[a].z};
                // The cross product of two edges gives the face normal. Corners in a line give a
                // zero vector, which is left undivided.
                face = {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
                const RwReal l = std::sqrt(face.x * face.x + face.y * face.y + face.z * face.z);
                if (l > 0.0f) face = {face.x / l, face.y / l, face.z / l};
            }
            for (RwUInt16 vi : t.vertIndex) {
                const size_t i = vi < g->numVertices ? vi : 0;
                const RwV3d& n = nrm ? nrm[i] : face;
                GXPosition3f32(pos[i].x, pos[i].y, pos[i].z);
                GXNormal3f32(n.x, n.y, n.z);
                GXColor4u8(colour.r, colour.g, colour.b, colour.a);
                RwReal u, v;
                coords(i, n, &u, &v);
                GXTexCoord2f32(u, v);
            }
        }
        GXEnd();
    }
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(static_cast<intptr_t>(saved.srcBlend)));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(static_cast<intptr_t>(saved.destBlend)));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(static_cast<intptr_t>(saved.zWrite)));
}
}  // namespace

void rpMatFXSetAtomicEnabled(RwBool on) { sAtomicEnabled = on != 0; }
RwBool rpMatFXAtomicEnabled() { return sAtomicEnabled; }

RpMaterial* RpMatFXMaterialSetEffects(RpMaterial* m, RpMatFXMaterialFlags flags) {
    if (!m) return nullptr;
    m->matFXType = flags;
    m->matFXEnabled = flags != rpMATFXEFFECTNULL;
    // Clearing the effect forgets both textures, but frames and coefficients stay for a later
    // setup.
    if (flags == rpMATFXEFFECTNULL) m->envTexture = m->bumpTexture = nullptr;
    return m;
}
RpMatFXMaterialFlags RpMatFXMaterialGetEffects(const RpMaterial* m) {
    return m ? static_cast<RpMatFXMaterialFlags>(m->matFXType) : rpMATFXEFFECTNULL;
}
RpMaterial* RpMatFXMaterialSetupEnvMap(RpMaterial* m, RwTexture* tex, RwFrame* frame, RwBool fbAlpha, RwReal coef) {
    if (!m) return nullptr;
    m->envTexture = tex;
    m->envFrame = frame;
    m->envFBAlpha = fbAlpha;
    m->envCoefficient = coef;
    return m;
}
RpMaterial* RpMatFXMaterialSetupBumpMap(RpMaterial* m, RwTexture* tex, RwFrame* frame, RwReal coef) {
    if (!m) return nullptr;
    m->bumpTexture = tex;
    m->bumpFrame = frame;
    m->bumpCoefficient = coef;
    return m;
}
RpMaterial* RpMatFXMaterialSetEnvMapCoefficient(RpMaterial* m, RwReal coef) {
    if (m) m->envCoefficient = coef;
    return m;
}
RwReal RpMatFXMaterialGetEnvMapCoefficient(const RpMaterial* m) { return m ? m->envCoefficient : 0.0f; }
RpMaterial* RpMatFXMaterialSetBumpMapCoefficient(RpMaterial* m, RwReal coef) {
    if (m) m->bumpCoefficient = coef;
    return m;
}
RwReal RpMatFXMaterialGetBumpMapCoefficient(const RpMaterial* m) { return m ? m->bumpCoefficient : 0.0f; }
RwTexture* RpMatFXMaterialGetEnvMapTexture(const RpMaterial* m) { return m ? m->envTexture : nullptr; }
RwFrame* RpMatFXMaterialGetEnvMapFrame(const RpMaterial* m) { return m ? m->envFrame : nullptr; }

// Maps the normal's share along the frame's right and up axes from -1..1 to 0..1, with v running
// downward. A normal along right gives (1, 0.5), one along up gives (0.5, 0), and one facing
// straight along the third axis gives the centre (0.5, 0.5). The range holds for unit-length
// normals and axes; a null frame uses the x and y axes.
void rpMatFXEnvMapCoords(const RwV3d& n, const RwMatrix* f, RwReal* u, RwReal* v) {
    const RwV3d right = f ? f->right : RwV3d{1, 0, 0};
    const RwV3d up = f ? f->up : RwV3d{0, 1, 0};
    *u = 0.5f + 0.5f * (n.x * right.x + n.y * right.y + n.z * right.z);
    *v = 0.5f - 0.5f * (n.x * up.x + n.y * up.y + n.z * up.z);
}

void rpMatFXRenderMaterial(const RpGeometry* g, const RpMaterial* mat, RwInt32 mi, RwInt32 numMaterials,
                           const RwV3d* pos, const RwV3d* nrm, const RwTexCoords* uv, const RwUInt8* visible,
                           const RwMatrix* ltm) {
    if (!sAtomicEnabled || !g || !mat || !pos || !visible) return;
    const RwInt32 type = mat->matFXType;
    // Bump: the bump texture again, shifted toward the light and blended at
    // twice the colour below it, so mid-grey leaves the surface as it was.
    if ((type == rpMATFXEFFECTBUMPMAP || type == rpMATFXEFFECTBUMPENVMAP) && mat->bumpTexture && uv) {
        const RwMatrix* lf = frameMatrix(mat->bumpFrame);
        // With coefficient 1 and at.x = 1 the shift is 0.004, about one texel of a texture 256
        // wide. Without a frame there is no shift.
        const RwReal k = 0.004f * mat->bumpCoefficient;
        const RwReal du = lf ? k * lf->at.x : 0.0f, dv = lf ? k * lf->at.z : 0.0f;
        // These factors give source times destination twice over, 2 * s * d: a texel of 0.5
        // returns d, brighter ones lighten and darker ones darken.
        pass(g, mi, numMaterials, pos, nrm, visible, mat->bumpTexture, rwBLENDDESTCOLOR, rwBLENDSRCCOLOR,
             GXColor{255, 255, 255, 255}, [&](size_t i, const RwV3d&, RwReal* u, RwReal* v) {
                 *u = uv[i].u + du;
                 *v = uv[i].v + dv;
             });
    }
    // Environment: a sphere map by the normal in the reference frame, added
    // over the surface in proportion to the coefficient.
    if ((type == rpMATFXEFFECTENVMAP || type == rpMATFXEFFECTBUMPENVMAP) && mat->envTexture) {
        const RwMatrix* ef = frameMatrix(mat->envFrame);
        const u8 a = coefByte(mat->envCoefficient);
        // Coefficients below about 0.002 round to 0, and a pass weighted by zero would add
        // nothing.
        if (a == 0) return;
        pass(g, mi, numMaterials, pos, nrm, visible, mat->envTexture, rwBLENDSRCALPHA, rwBLENDONE,
             GXColor{255, 255, 255, a}, [&](size_t, const RwV3d& vn, RwReal* u, RwReal* v) {
                 // The reference axes are in world space, so the normal is brought there first. It
                 // is normalised again because ltm may scale, which would push the coordinates
                 // outside 0..1.
                 RwV3d n = rotate(ltm, vn);
                 const RwReal l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                 if (l > 0.0f) n = {n.x / l, n.y / l, n.z / l};
                 rpMatFXEnvMapCoords(n, ef, u, v);
             });
    }
}
