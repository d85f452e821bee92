/*
 * Fades a model by depth, from invisible at the near limit to solid at the far one.
 * xFXRenderProximityFade brings the vertices to world space and gives each a fade value f, which
 * is 0 at near and 1 at far. xFXProximityFadeSplit cuts triangles at those two values with
 * xFXProximityFadeClip; opaque pieces go to the shared buffer at once, while translucent ones are
 * gathered, sorted and drawn last. The helpers count the waiting vertices in sPending, so pushes
 * and flushes have to go through them.
 */
#include "engine/fx/xFXProximityFade.h"

#include <algorithm>
#include <cmath>

#include "engine/fx/xFXIm.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "sdk/rw/rw.h"

namespace {

// Both 0 and 1 count as partial, so only values outside that range are clear or opaque.
int vclass(float f) { return f < 0.0f ? 0 : f <= 1.0f ? 1 : 2; }  // clear, partial, opaque

xFXFadeVert lerp(const xFXFadeVert& a, const xFXFadeVert& b, float t) {
    xFXFadeVert r;
    r.pos = a.pos + (b.pos - a.pos) * t;
    r.nrm = a.nrm + (b.nrm - a.nrm) * t;
    for (int i = 0; i < 4; ++i) r.col[i] = uint8_t(a.col[i] + (float(b.col[i]) - a.col[i]) * t + 0.5f);
    r.u = a.u + (b.u - a.u) * t;
    r.v = a.v + (b.v - a.v) * t;
    r.f = a.f + (b.f - a.f) * t;
    return r;
}

int sPending = 0;

void refresh_vert_buffer(bool force) {
    // A triangle needs three vertices, so flushing below nine free places leaves room to spare:
    // with 471 waiting it still adds, with 474 it flushes first.
    if (sPending && (force || kFXImMax - sPending < 9)) {
        xFXImFlush(xFXImVerts(), sPending, rwPRIMTYPETRILIST);
        sPending = 0;
    }
}

void push_vert(const xFXFadeVert& v, uint8_t alpha) {
    RwIm3DVertex& o = xFXImVerts()[sPending++];
    RwIm3DVertexSetPos(&o, v.pos.x, v.pos.y, v.pos.z);
    RwIm3DVertexSetNormal(&o, v.nrm.x, v.nrm.y, v.nrm.z);
    RwIm3DVertexSetRGBA(&o, 255, 255, 255, alpha);
    RwIm3DVertexSetU(&o, v.u);
    RwIm3DVertexSetV(&o, v.v);
}

void push_triangle(const xFXFadeTri& t) {
    refresh_vert_buffer(false);
    for (const xFXFadeVert& v : t.v) push_vert(v, xFXProximityFadeAlpha(v.f));
}

}  // namespace

float xFXProximityFadeValue(float z, float near, float far) {
    // With near at 2 and far at 6, a depth of 3 gives 0.25. If near is not below far, the ramp is
    // one unit long. The value is left unclamped because the split needs to see how far a vertex
    // lies beyond 0 or 1.
    const float s = near < far ? 1.0f / (far - near) : 1.0f;
    return (z - near) * s;
}

uint8_t xFXProximityFadeAlpha(float f) {
    const float a = 255.0f * f;
    if (a < 0.0f) return 0;
    if (a >= 255.0f) return 255;
    // For f = 0.25 this is 63.75 + 0.5, cut to 64.
    return uint8_t(a + 0.5f);
}

// Gives a worst-case count of translucent pieces from the classes of the three corners. One of
// each class gives 4: the cut at 0 leaves two triangles, and the cut at 1 can leave two
// translucent pieces in each.
uint32_t xFXProximityFadeBudget(float f0, float f1, float f2) {
    int n[3] = {0, 0, 0};
    ++n[vclass(f0)], ++n[vclass(f1)], ++n[vclass(f2)];
    const int clear = n[0], partial = n[1], opaque = n[2];
    if (clear == 3 || opaque == 3) return 0;
    if (partial == 3) return 1;
    if (partial == 1 && clear == 2) return 1;
    if (partial == 2 && clear == 1) return 2;
    if (opaque >= 1 && clear >= 1 && partial == 0) return 3;
    if (clear == 1 && partial == 1 && opaque == 1) return 4;
    if (opaque == 1 && partial == 2) return 2;
    return 1;  // two opaque and one partial
}

int xFXProximityFadeClip(const xFXFadeTri& t, float x, xFXFadeTri out[3]) {
    bool below[3];
    int nb = 0;
    bool on = false;
    for (int i = 0; i < 3; ++i) {
        below[i] = t.v[i].f < x;
        nb += below[i];
        on = on || t.v[i].f == x;
    }
    if ((on && nb > 0) || nb == 0 || nb == 3) {
        out[0] = t;
        return 1;
    }
    // The vertex alone on its side, and the two after it.
    int L = 0;
    // With one vertex below x, that is the lone one; with two below, it is the one that is not.
    for (int i = 0; i < 3; ++i)
        if ((nb == 1) == below[i]) L = i;
    const int H = (L + 1) % 3, G = (L + 2) % 3;
    const xFXFadeVert& l = t.v[L];
    const xFXFadeVert& h = t.v[H];
    const xFXFadeVert& g = t.v[G];
    // The two ends lie on opposite sides of x, so the divisor cannot be zero. For values -1, 1 and
    // 3 cut at 0, P sits at 1/2 and Q at 1/4 of their edges.
    xFXFadeVert P = lerp(l, h, (x - l.f) / (h.f - l.f));
    xFXFadeVert Q = lerp(l, g, (x - l.f) / (g.f - l.f));
    // Set exactly, so that rounding in lerp cannot push a cut corner across the limits tested in
    // xFXProximityFadeSplit.
    P.f = Q.f = x;
    // All three pieces keep the winding of the input.
    out[0] = {{l, P, Q}};
    out[1] = {{P, h, g}};
    out[2] = {{g, Q, P}};
    return 3;
}

void xFXProximityFadeSplit(const xFXFadeTri& t, xFXFadePieces& out) {
    const int c0 = vclass(t.v[0].f), c1 = vclass(t.v[1].f), c2 = vclass(t.v[2].f);
    if (c0 == c1 && c1 == c2) {
        if (c0 == 0) ++out.dropped;
        else if (xFXProximityFadeAlpha(t.v[0].f) != 0) out.opaque.push_back(t);
        else ++out.dropped;
        return;
    }
    xFXFadeTri a[3];
    const int na = xFXProximityFadeClip(t, 0.0f, a);
    for (int i = 0; i < na; ++i) {
        // Cut corners carry exactly 0, hence the test for at most 0 and not for below it; the test
        // against 1 works alike.
        if (a[i].v[0].f <= 0 && a[i].v[1].f <= 0 && a[i].v[2].f <= 0) {
            ++out.dropped;
            continue;
        }
        xFXFadeTri b[3];
        const int nb = xFXProximityFadeClip(a[i], 1.0f, b);
        for (int k = 0; k < nb; ++k) {
            if (b[k].v[0].f >= 1 && b[k].v[1].f >= 1 && b[k].v[2].f >= 1) out.opaque.push_back(b[k]);
            else out.translucent.push_back(b[k]);
        }
    }
}

void xFXRenderProximityFade(const xModelInstance& model, float near, float far) {
    RpAtomic* atomic = model.data;
    RpGeometry* g = atomic ? RpAtomicGetGeometry(atomic) : nullptr;
    RwCamera* cam = RwCameraGetCurrentCamera();
    if (!g || g->morphTargets.empty() || !g->morphTargets[0].verts || !cam || !model.mat) return;
    RpMaterial* mat = RpGeometryGetMaterial(g, 0);
    RwTexture* tex = mat ? RpMaterialGetTexture(mat) : nullptr;
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(rwBLENDINVSRCALPHA));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, tex ? RwTextureGetRaster(tex) : nullptr);
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, reinterpret_cast<void*>(1));

    const uint32_t V = uint32_t(g->numVertices);
    const RpMorphTarget& mt = g->morphTargets[0];
    const RwMatrix* cm = RwFrameGetLTM(RwCameraGetFrame(cam));
    const xVec3 eye{cm->pos.x, cm->pos.y, cm->pos.z}, at{cm->at.x, cm->at.y, cm->at.z};
    std::vector<xFXFadeVert> verts(V);
    const RwTexCoords* uv = !g->texCoords[0].empty() ? g->texCoords[0].data() : nullptr;
    for (uint32_t i = 0; i < V; ++i) {
        xFXFadeVert& v = verts[i];
        const xVec3 lp{mt.verts[i].x, mt.verts[i].y, mt.verts[i].z};
        const xVec3 ln = mt.normals ? xVec3{mt.normals[i].x, mt.normals[i].y, mt.normals[i].z} : xVec3{0, 1, 0};
        if (g->skin && model.boneCount > 0 && g->skin->weights.size() > i) {
            const RwMatrixWeights& w = g->skin->weights[i];
            const float ws[4] = {w.w0, w.w1, w.w2, w.w3};
            v.pos = v.nrm = {0, 0, 0};
            // Weights are read until the first zero. The bone indices are packed one to a byte, so
            // b = 2 reads bits 16 to 23.
            for (int b = 0; b < 4 && ws[b] != 0.0f; ++b) {
                const uint32_t bone = (g->skin->boneIndices[i] >> (8 * b)) & 0xFF;
                if (bone >= g->skin->skinToBone.size() || bone + 1 > model.boneCount) continue;
                RwV3d q{lp.x, lp.y, lp.z}, r, qn{ln.x, ln.y, ln.z}, rn;
                RwV3dTransformPoints(&r, &q, 1, &g->skin->skinToBone[bone]);
                RwV3dTransformVectors(&rn, &qn, 1, &g->skin->skinToBone[bone]);
                xVec3 wp, wn;
                const xVec3 rr{r.x, r.y, r.z}, rrn{rn.x, rn.y, rn.z};
                xMat4x3Toworld(&wp, &model.mat[bone + 1], &rr);
                xMat3x3RMulVec(&wn, &model.mat[bone + 1], &rrn);
                v.pos += wp * ws[b];
                v.nrm += wn * ws[b];
            }
        } else {
            xMat4x3Toworld(&v.pos, &model.mat[0], &lp);
            xMat3x3RMulVec(&v.nrm, &model.mat[0], &ln);
        }
        v.col[0] = v.col[1] = v.col[2] = v.col[3] = 255;
        v.u = uv ? uv[i].u : 0.0f;
        v.v = uv ? uv[i].v : 0.0f;
        const xVec3 d = v.pos - eye;
        // Depth is measured along the view direction, so a vertex at the screen's edge fades like
        // one in the centre at the same depth.
        v.f = xFXProximityFadeValue(xVec3Dot(&d, &at), near, far);
    }
    sPending = 0;
    std::vector<xFXFadeTri> translucent;
    for (const RpTriangle& t : g->triangles) {
        xFXFadeTri tri;
        for (int k = 0; k < 3; ++k) tri.v[k] = verts[t.vertIndex[k] < V ? t.vertIndex[k] : 0];
        xFXFadePieces pieces;
        xFXProximityFadeSplit(tri, pieces);
        for (const xFXFadeTri& p : pieces.opaque) push_triangle(p);
        translucent.insert(translucent.end(), pieces.translucent.begin(), pieces.translucent.end());
    }
    // A larger f is farther away, so pieces blend back to front. Only the first corner is
    // compared, and ties keep mesh order.
    std::stable_sort(translucent.begin(), translucent.end(),
                     [](const xFXFadeTri& a, const xFXFadeTri& b) { return a.v[0].f > b.v[0].f; });
    for (const xFXFadeTri& p : translucent) push_triangle(p);
    // The rest must go out now, since other effects fill the same buffer from its start.
    refresh_vert_buffer(true);
}
