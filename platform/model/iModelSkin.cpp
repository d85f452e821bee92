// Bone matrices from a pose, and skinning on the processor: vertices,
// normals and model tags.
#include <algorithm>
#include <cstring>

#include "platform/model/iModel.h"

namespace {

// Skin matrices of the current call, computed once per bone. Skinning keeps
// its own buffer so that nothing else's scratch is overrun by a large skin.
constexpr unsigned kMaxSkinBones = 256;
RwMatrix sSkinMatrix[kMaxSkinBones];
RwMatrix sSkinRotation[kMaxSkinBones]; // the same with unit axes, for normals
uint32_t sSkinDone[kMaxSkinBones / 32];
uint32_t sRotationDone[kMaxSkinBones / 32];

struct SkinView
{
    const RpSkin* skin = nullptr;
    unsigned bones = 0; // usable bones: in the skin and in the caller's matrices
};

// The skin of a geometry that can be skinned against mat[1..]: a hierarchy
// gives the matrix count; bones beyond what both hold are left out.
SkinView skinOf(RpAtomic* model)
{
    SkinView v;
    const RpGeometry* g = RpAtomicGetGeometry(model);
    const RpSkin* skin = g ? g->skin : nullptr;
    const unsigned nodes = iModelNumBones(model);
    if (!skin || nodes == 0)
        return v;
    v.skin = skin;
    v.bones = std::min<unsigned>({skin->numBones, unsigned(skin->skinToBone.size()), nodes, kMaxSkinBones});
    return v;
}

void resetSkinCache()
{
    std::memset(sSkinDone, 0, sizeof(sSkinDone));
    std::memset(sRotationDone, 0, sizeof(sRotationDone));
}

// The 3 x 3 part with each axis of unit length, no translation.
RwMatrix rotationOf(const RwMatrix& m)
{
    RwMatrix r;
    RwMatrixSetIdentity(&r);
    RwV3dNormalize(&r.right, &m.right);
    RwV3dNormalize(&r.up, &m.up);
    RwV3dNormalize(&r.at, &m.at);
    return r;
}

const RwMatrix& skinMatrix(const SkinView& v, unsigned bone, const RwMatrix* mat)
{
    uint32_t& word = sSkinDone[bone >> 5];
    const uint32_t bit = 1u << (bone & 31);
    if (!(word & bit))
    {
        RwMatrixMultiply(&sSkinMatrix[bone], &v.skin->skinToBone[bone], &mat[bone + 1]);
        word |= bit;
    }
    return sSkinMatrix[bone];
}

const RwMatrix& skinRotation(const SkinView& v, unsigned bone, const RwMatrix* mat)
{
    uint32_t& word = sRotationDone[bone >> 5];
    const uint32_t bit = 1u << (bone & 31);
    if (!(word & bit))
    {
        sSkinRotation[bone] = rotationOf(skinMatrix(v, bone, mat));
        word |= bit;
    }
    return sSkinRotation[bone];
}

RwV3d toRw(const xVec3& v)
{
    return {v.x, v.y, v.z};
}

xVec3 toX(const RwV3d& v)
{
    return {v.x, v.y, v.z};
}

// One vertex blended over up to four bones, in bone space of the model.
RwV3d blend(const SkinView& v, uint32_t indices, const float* weights, const RwV3d& p, const RwMatrix* mat,
            bool vectors)
{
    RwV3d sum = {0, 0, 0};
    for (int k = 0; k < 4; ++k)
    {
        if (weights[k] == 0.0f)
            break;
        const unsigned bone = (indices >> (8 * k)) & 0xFF;
        if (bone >= v.bones)
            continue;
        RwV3d t;
        if (vectors)
        {
            RwV3dTransformVectors(&t, &p, 1, &skinRotation(v, bone, mat));
        }
        else
        {
            RwV3dTransformPoints(&t, &p, 1, &skinMatrix(v, bone, mat));
        }
        sum = {sum.x + t.x * weights[k], sum.y + t.y * weights[k], sum.z + t.z * weights[k]};
    }
    return sum;
}

const float* weightsOf(const RpSkin* skin, size_t i)
{
    return &skin->weights[i].w0;
}

// How many of `count` vertices from `start` exist; 0 past the end.
unsigned existing(unsigned start, unsigned count, unsigned total)
{
    return start >= total ? 0 : std::min(count, total - start);
}

const RpUserDataArray* authoredTags(RpGeometry* g, unsigned* count)
{
    *count = 0;
    RpUserDataArray* a = rpGeometryFindUserDataArray(g, "BW_Tags");
    if (!a || a->format != rpINTUSERDATA || a->ints.empty())
        return nullptr;
    const int32_t n = a->ints[0];
    const size_t fit = (a->ints.size() - 1) / 8;
    *count = n <= 0 ? 0 : unsigned(std::min<size_t>(size_t(n), fit));
    return a;
}

xModelTag authoredTag(const RpUserDataArray* a, unsigned i)
{
    xModelTag t;
    static_assert(sizeof(t) == 8 * sizeof(int32_t), "eight words a tag");
    std::memcpy(&t, &a->ints[1 + size_t(i) * 8], sizeof(t));
    return t;
}

float dist2(const xVec3& a, float x, float y, float z)
{
    const float dx = a.x - x, dy = a.y - y, dz = a.z - z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

void iModelQuatToMat(xQuat* quat, xVec3* tran, RwMatrixTag* out)
{
    // The quaternion turns row vectors the other way round from the maths
    // library's matrix: its scalar is negated for the conversion.
    quat->s = -quat->s;
    xMat3x3 rot;
    xQuatToMat(quat, &rot);
    quat->s = -quat->s;
    RwMatrixSetIdentity(out);
    out->right = toRw(rot.right);
    out->up = toRw(rot.up);
    out->at = toRw(rot.at);
    out->pos = toRw(*tran);
    RwMatrixUpdate(out);
}

void iModelAnimMatrices(RpAtomic* model, xQuat* rot, xVec3* tran, RwMatrixTag* out)
{
    RpHAnimHierarchy* h = model ? RpSkinAtomicGetHAnimHierarchy(model) : nullptr;
    if (!h)
        return;
    RwMatrix stack[kModelBoneStackSize];
    int depth = 0;
    RwMatrix parent;
    RwMatrixSetIdentity(&parent);
    // The pose holds at most kModelPoseBones bones; later nodes keep their matrices.
    const int nodes = std::min<int>(h->numNodes, kModelPoseBones);
    for (int i = 0; i < nodes; ++i)
    {
        const RwInt32 flags = h->nodes[size_t(i)].flags;
        // A push past the stack's depth is dropped, and a pop of an empty
        // stack returns to the root.
        if ((flags & rpHANIMPUSHPARENTMATRIX) && depth < kModelBoneStackSize)
            stack[depth++] = parent;
        RwMatrix local;
        iModelQuatToMat(&rot[i], &tran[i], &local);
        RwMatrixMultiply(&out[i], &local, &parent);
        if (flags & rpHANIMPOPPARENTMATRIX)
        {
            if (depth > 0)
                parent = stack[--depth];
            else
                RwMatrixSetIdentity(&parent);
        }
        else
        {
            parent = out[i];
        }
    }
}

namespace {

// Positions (or, with `vectors`, normals: rotation parts only) of the
// vertices from `start` (the geometry's own unless `in` is given), skinned
// and placed by `mat`; returns how many were written.
unsigned evalVertices(RpAtomic* model, unsigned start, unsigned count, const RwMatrix* mat, const xVec3* in,
                      xVec3* out, bool vectors)
{
    const RpGeometry* g = model ? RpAtomicGetGeometry(model) : nullptr;
    if (!g || !mat || !out || g->morphTargets.empty())
        return 0;
    const unsigned total = iModelVertCount(model);
    const RwV3d* own = vectors ? g->morphTargets[0].normals : g->morphTargets[0].verts;
    if (!in)
    {
        if (!own)
            return 0;
        count = existing(start, count, total);
    }
    const SkinView skin = skinOf(model);
    if (skin.skin)
    {
        const unsigned weighted = unsigned(std::min(skin.skin->weights.size(), skin.skin->boneIndices.size()));
        count = existing(start, count, std::min(total, weighted));
    }
    if (count == 0)
        return 0;
    resetSkinCache();
    const RwMatrix frame = vectors ? rotationOf(mat[0]) : mat[0];
    for (unsigned i = 0; i < count; ++i)
    {
        const RwV3d p = in ? toRw(in[i]) : own[start + i];
        RwV3d q = p;
        if (skin.skin)
        {
            const size_t v = size_t(start) + i;
            q = blend(skin, skin.skin->boneIndices[v], weightsOf(skin.skin, v), p, mat, vectors);
        }
        RwV3d w;
        if (vectors)
            RwV3dTransformVectors(&w, &q, 1, &frame);
        else
            RwV3dTransformPoints(&w, &q, 1, &frame);
        out[i] = toX(w);
    }
    return count;
}

} // namespace

unsigned int iModelVertEval(RpAtomic* model, unsigned int start, unsigned int count, RwMatrixTag* mat, xVec3* in,
                            xVec3* out)
{
    return evalVertices(model, start, count, mat, in, out, false);
}

void iModelNormalEval(xVec3* out, const RpAtomic& model, const RwMatrixTag* mat, unsigned long start, int count,
                      const xVec3* in)
{
    if (count > 0 && start <= 0xFFFFFFFFul)
        evalVertices(const_cast<RpAtomic*>(&model), unsigned(start), unsigned(count), mat, in, out, true);
}

unsigned int iModelTagInternal(xModelTag* tag, RpAtomic* model, float x, float y, float z, int index)
{
    std::memset(tag, 0, sizeof(*tag));
    RpGeometry* g = model ? RpAtomicGetGeometry(model) : nullptr;
    if (!g)
        return 0;
    const unsigned n = iModelVertCount(model);
    const RwV3d* verts = g->morphTargets.empty() ? nullptr : g->morphTargets[0].verts;
    if (n > 0 && verts)
    {
        unsigned best = 0;
        if (index >= 0 && unsigned(index) < n)
        {
            best = unsigned(index);
            tag->v = toX(verts[best]);
        }
        else
        {
            float bestD = dist2(toX(verts[0]), x, y, z);
            for (unsigned i = 1; i < n; ++i)
            {
                const float d = dist2(toX(verts[i]), x, y, z);
                if (d < bestD)
                    bestD = d, best = i;
            }
            tag->v = {x, y, z};
        }
        const RpSkin* skin = g->skin;
        if (skin && best < skin->boneIndices.size() && best < skin->weights.size())
        {
            tag->matidx = skin->boneIndices[best];
            std::memcpy(tag->wt, weightsOf(skin, best), sizeof(tag->wt));
        }
        return best;
    }
    unsigned count;
    const RpUserDataArray* tags = authoredTags(g, &count);
    if (!tags || count == 0)
        return 0;
    unsigned best = 0;
    if (index >= 0 && unsigned(index) < count)
    {
        best = unsigned(index);
    }
    else
    {
        float bestD = dist2(authoredTag(tags, 0).v, x, y, z);
        for (unsigned i = 1; i < count; ++i)
        {
            const float d = dist2(authoredTag(tags, i).v, x, y, z);
            if (d < bestD)
                bestD = d, best = i;
        }
    }
    *tag = authoredTag(tags, best);
    return best;
}

unsigned int iModelTagSetup(xModelTag* tag, RpAtomic* model, float x, float y, float z)
{
    return iModelTagInternal(tag, model, x, y, z, -1);
}

unsigned int iModelTagSetup(xModelTagWithNormal* tag, RpAtomic* model, float x, float y, float z)
{
    const unsigned i = iModelTagInternal(&tag->tag, model, x, y, z, -1);
    tag->normal = {0, 0, 0};
    const RpGeometry* g = model ? RpAtomicGetGeometry(model) : nullptr;
    const RwV3d* normals = g && !g->morphTargets.empty() ? g->morphTargets[0].normals : nullptr;
    if (normals && i < iModelVertCount(model))
        tag->normal = toX(normals[i]);
    return i;
}

void iModelTagEval(RpAtomic* model, const xModelTag* tag, RwMatrixTag* mat, xVec3* out)
{
    const RwV3d p = toRw(tag->v);
    RwV3d w;
    const SkinView skin = tag->wt[0] != 0.0f ? skinOf(model) : SkinView();
    if (skin.skin)
    {
        resetSkinCache();
        const RwV3d q = blend(skin, tag->matidx, tag->wt, p, mat, false);
        RwV3dTransformPoints(&w, &q, 1, mat);
    }
    else
    {
        RwV3dTransformPoints(&w, &p, 1, mat);
    }
    *out = toX(w);
}

void iModelTagEval(RpAtomic* model, const xModelTagWithNormal* tag, RwMatrixTag* mat, xVec3* out, xVec3* normalOut)
{
    iModelTagEval(model, &tag->tag, mat, out);
    const RwV3d n = toRw(tag->normal);
    RwV3d q = n;
    const SkinView skin = tag->tag.wt[0] != 0.0f ? skinOf(model) : SkinView();
    if (skin.skin)
    {
        resetSkinCache();
        q = blend(skin, tag->tag.matidx, tag->tag.wt, n, mat, true);
    }
    // A normal turns with the frame but is not moved by its position.
    const RwMatrix frame = rotationOf(mat[0]);
    RwV3d w;
    RwV3dTransformVectors(&w, &q, 1, &frame);
    *normalOut = toX(w);
}
