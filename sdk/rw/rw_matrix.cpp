/*
 * Does matrix and vector arithmetic with vectors as rows, so in a product the left matrix applies
 * first. Translate, scale and rotate each build a matrix and hand it to RwMatrixTransform, which
 * replaces the existing one or joins the two in the order asked for. Products and inverses are
 * built in a local before they are written, so the output may be one of the inputs.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "sdk/rw/rw_types.h"

void* rwHostAlloc(size_t size) {
    // The engine's allocator is used when it is set, otherwise malloc. rwHostFree looks the table
    // up again, so a block must be freed under the same functions it was allocated with.
    const RwMemoryFunctions* mf = RwEngineGetMemoryFunctions();
    return mf && mf->rwmalloc ? mf->rwmalloc(size) : std::malloc(size);
}

void rwHostFree(void* p) {
    if (!p) return;
    const RwMemoryFunctions* mf = RwEngineGetMemoryFunctions();
    if (mf && mf->rwfree) mf->rwfree(p);
    else std::free(p);
}

namespace {

// Applies only the 3x3 part; callers that want the translation add pos themselves.
RwV3d mulRow(const RwV3d& v, const RwMatrix& m) {
    return {v.x * m.right.x + v.y * m.up.x + v.z * m.at.x, v.x * m.right.y + v.y * m.up.y + v.z * m.at.y,
            v.x * m.right.z + v.y * m.up.z + v.z * m.at.z};
}

}  // namespace

RwMatrix* RwMatrixCreate() {
    auto* m = static_cast<RwMatrix*>(rwHostAlloc(sizeof(RwMatrix)));
    return m ? RwMatrixSetIdentity(m) : nullptr;
}

RwBool RwMatrixDestroy(RwMatrix* m) {
    rwHostFree(m);
    return 1;
}

RwMatrix* RwMatrixSetIdentity(RwMatrix* m) {
    std::memset(m, 0, sizeof(*m));
    m->right.x = m->up.y = m->at.z = 1.0f;
    m->flags = rwMATRIXTYPEORTHONORMAL | rwMATRIXINTERNALIDENTITY;
    return m;
}

RwMatrix* RwMatrixCopy(RwMatrix* dst, const RwMatrix* src) {
    if (dst != src) std::memcpy(dst, src, sizeof(*dst));
    return dst;
}

RwMatrix* RwMatrixMultiply(RwMatrix* dst, const RwMatrix* a, const RwMatrix* b) {
    RwMatrix r;
    std::memset(&r, 0, sizeof(r));
    r.right = mulRow(a->right, *b);
    r.up = mulRow(a->up, *b);
    r.at = mulRow(a->at, *b);
    // The left translation is carried through b, then b's own is added: 1 along x under a scale of
    // 2 and a shift of 5 gives 7.
    RwV3d p = mulRow(a->pos, *b);
    r.pos = {p.x + b->pos.x, p.y + b->pos.y, p.z + b->pos.z};
    // Only a product of two matrices marked orthonormal keeps the mark; the identity flag is not
    // carried over.
    r.flags = a->flags & b->flags & rwMATRIXTYPEORTHONORMAL;
    std::memcpy(dst, &r, sizeof(r));
    return dst;
}

RwMatrix* RwMatrixInvert(RwMatrix* dst, const RwMatrix* s) {
    const RwV3d &a = s->right, &b = s->up, &c = s->at;
    RwReal det = a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    // A matrix with no inverse yields the identity, not an error.
    if (det == 0.0f) return RwMatrixSetIdentity(dst);
    RwReal k = 1.0f / det;
    RwMatrix r;
    std::memset(&r, 0, sizeof(r));
    r.right = {(b.y * c.z - b.z * c.y) * k, (a.z * c.y - a.y * c.z) * k, (a.y * b.z - a.z * b.y) * k};
    r.up = {(b.z * c.x - b.x * c.z) * k, (a.x * c.z - a.z * c.x) * k, (a.z * b.x - a.x * b.z) * k};
    r.at = {(b.x * c.y - b.y * c.x) * k, (a.y * c.x - a.x * c.y) * k, (a.x * b.y - a.y * b.x) * k};
    // Undoes the shift in the inverted axes: for a scale of 2 and pos 6 along x, the inverse has
    // scale 0.5 and pos -3, which takes 8 back to 1.
    RwV3d p = mulRow(s->pos, r);
    r.pos = {-p.x, -p.y, -p.z};
    r.flags = s->flags & rwMATRIXTYPEORTHONORMAL;
    std::memcpy(dst, &r, sizeof(r));
    return dst;
}

// Call it after changing the fields by hand, or stale flags pass through RwMatrixMultiply and
// RwMatrixInvert into further matrices.
RwMatrix* RwMatrixUpdate(RwMatrix* m) {
    m->flags &= ~static_cast<RwUInt32>(rwMATRIXTYPEORTHONORMAL | rwMATRIXINTERNALIDENTITY);
    return m;
}

RwMatrix* RwMatrixOrthoNormalize(RwMatrix* dst, const RwMatrix* src) {
    RwMatrix r = *src;
    // Keeps the direction of at and rebuilds right and up from it. The old up only fixes the
    // plane, so it must not be parallel to at.
    RwV3dNormalize(&r.at, &src->at);
    RwV3dCrossProduct(&r.right, &src->up, &r.at);
    RwV3dNormalize(&r.right, &r.right);
    RwV3dCrossProduct(&r.up, &r.at, &r.right);
    r.flags = (src->flags & ~static_cast<RwUInt32>(rwMATRIXINTERNALIDENTITY)) | rwMATRIXTYPEORTHONORMAL;
    *dst = r;
    return dst;
}

RwMatrix* RwMatrixTransform(RwMatrix* m, const RwMatrix* t, RwOpCombineType op) {
    switch (op) {
        case rwCOMBINEREPLACE: return RwMatrixCopy(m, t);
        case rwCOMBINEPRECONCAT: return RwMatrixMultiply(m, t, m);
        default: return RwMatrixMultiply(m, m, t);
    }
}

RwMatrix* RwMatrixTranslate(RwMatrix* m, const RwV3d* t, RwOpCombineType op) {
    RwMatrix tm;
    RwMatrixSetIdentity(&tm);
    // For m with a scale of 2 on x and no shift, moving by 3 gives pos 6 when pre-concatenated and
    // 3 when post-concatenated.
    tm.pos = *t;
    return RwMatrixTransform(m, &tm, op);
}

RwMatrix* RwMatrixScale(RwMatrix* m, const RwV3d* s, RwOpCombineType op) {
    RwMatrix sm;
    RwMatrixSetIdentity(&sm);
    sm.right.x = s->x, sm.up.y = s->y, sm.at.z = s->z;
    // Scaled axes need not be of unit length, so the orthonormal mark is dropped, and the product
    // loses it too.
    sm.flags = 0;
    return RwMatrixTransform(m, &sm, op);
}

RwMatrix* RwMatrixRotate(RwMatrix* m, const RwV3d* axis, RwReal angleDeg, RwOpCombineType op) {
    RwV3d n;
    // The formula below needs a unit axis, so the one passed in may have any length but zero.
    RwV3dNormalize(&n, axis);
    RwReal a = angleDeg * 3.14159265358979f / 180.0f, c = std::cos(a), s = std::sin(a), t = 1.0f - c;
    RwMatrix r;
    RwMatrixSetIdentity(&r);
    // Counter-clockwise about the axis, seen from its positive end.
    r.right = {t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y};
    // A quarter turn about z gives right (0, 1, 0) and up (-1, 0, 0), apart from rounding.
    r.up = {t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x};
    r.at = {t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c};
    r.flags = rwMATRIXTYPEORTHONORMAL;
    return RwMatrixTransform(m, &r, op);
}

RwV3d* RwV3dTransformPoints(RwV3d* out, const RwV3d* in, RwInt32 count, const RwMatrix* m) {
    for (RwInt32 i = 0; i < count; ++i) {
        RwV3d p = mulRow(in[i], *m);
        out[i] = {p.x + m->pos.x, p.y + m->pos.y, p.z + m->pos.z};
    }
    return out;
}

RwV3d* RwV3dTransformVectors(RwV3d* out, const RwV3d* in, RwInt32 count, const RwMatrix* m) {
    // pos is left out, as directions do not move with the origin.
    for (RwInt32 i = 0; i < count; ++i) out[i] = mulRow(in[i], *m);
    return out;
}

RwReal RwV3dLength(const RwV3d* v) { return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z); }

RwReal RwV3dNormalize(RwV3d* out, const RwV3d* in) {
    RwReal len = RwV3dLength(in);
    // A zero vector is copied unchanged to avoid dividing by zero; the returned length of 0 tells
    // the caller.
    if (len > 0.0f) *out = {in->x / len, in->y / len, in->z / len};
    else *out = *in;
    return len;
}

RwReal RwV3dDotProduct(const RwV3d* a, const RwV3d* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

void RwV3dCrossProduct(RwV3d* out, const RwV3d* a, const RwV3d* b) {
    RwV3d r = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    *out = r;
}

void RwV3dAdd(RwV3d* out, const RwV3d* a, const RwV3d* b) { *out = {a->x + b->x, a->y + b->y, a->z + b->z}; }
void RwV3dSub(RwV3d* out, const RwV3d* a, const RwV3d* b) { *out = {a->x - b->x, a->y - b->y, a->z - b->z}; }
void RwV3dScale(RwV3d* out, const RwV3d* a, RwReal s) { *out = {a->x * s, a->y * s, a->z * s}; }
