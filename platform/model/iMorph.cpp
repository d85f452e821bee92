/*
 * Mixes up to four quantised morph targets into float arrays on the processor, points the
 * geometry's first morph target at the result for one draw, then puts the old pointers back.
 * iMorphOptimize attaches a user-data array that holds the last mix together with the inputs that
 * made it. iMorphRender reuses that mix while the inputs stay the same. A geometry with no cache,
 * or one too small for the request, is mixed into temporary memory on every draw.
 */
#include "platform/model/iMorph.h"

#include <cstddef>
#include <cstring>

#include "engine/memory/xMemMgr.h"
#include "platform/model/iModel.h"

namespace {

// The last mix of a geometry, kept at the front of its cache.
struct MorphState
{
    // A real mix has a count of 1 to 4, so -1 matches no request and forces the first one to be
    // mixed.
    int32_t count; // targets mixed; -1 before the first mix
    float scale;
    int16_t weights[4];
    uint32_t normals;
    // Compared by address, not by content: new values written behind an unchanged pointer would
    // not cause a new mix.
    const short* targets[4];
};

constexpr size_t kAlign = 16;

// Works because kAlign is a power of two: 20 becomes 35, then 32 once the low four bits are
// cleared, while 32 stays 32.
size_t alignUp(size_t n)
{
    return (n + kAlign - 1) & ~(kAlign - 1);
}

// The leading kAlign bytes are slack, so cacheOf can move the start up to a 16-byte boundary and
// still fit. Ten vertices need 120 bytes an array, rounded up to 128; normals add another 128.
size_t cacheBytes(size_t verts, bool normals)
{
    const size_t array = alignUp(verts * 3 * sizeof(float));
    return kAlign + alignUp(sizeof(MorphState)) + array * (normals ? 2 : 1);
}

// A quantised value as stored: big-endian.
inline float value(const short* p, int i)
{
    // Going through bytes makes the result independent of the host's order, and the int16_t cast
    // brings back the sign: FF FE becomes 0xFFFE, then -2.
    const auto* b = reinterpret_cast<const uint8_t*>(p + i);
    return float(int16_t(uint16_t(b[0] << 8 | b[1])));
}

struct Cache
{
    MorphState* state = nullptr;
    float* positions = nullptr;
    float* normals = nullptr; // null when the cache has no room for them
};

// Works out the cache layout from the user data on each call. All pointers are null when there is
// no array, no vertex or too little room for positions.
Cache cacheOf(RpGeometry* g)
{
    Cache c;
    RpUserDataArray* a = rpGeometryFindUserDataArray(g, kMorphStateName);
    void* data = a ? RpUserDataArrayGetData(a) : nullptr;
    if (!data || g->numVertices <= 0)
        return c;
    const size_t verts = size_t(g->numVertices);
    // The array is made of 32-bit integers, so its size in bytes is four times its element count.
    const size_t have = size_t(RpUserDataArrayGetNumElements(a)) * sizeof(int32_t);
    if (have < cacheBytes(verts, false))
        return c;
    auto base = reinterpret_cast<uintptr_t>(data);
    auto* p = reinterpret_cast<uint8_t*>((base + kAlign - 1) & ~uintptr_t(kAlign - 1));
    c.state = reinterpret_cast<MorphState*>(p);
    c.positions = reinterpret_cast<float*>(p + alignUp(sizeof(MorphState)));
    if (have >= cacheBytes(verts, true))
        c.normals = reinterpret_cast<float*>(p + alignUp(sizeof(MorphState)) + alignUp(verts * 3 * sizeof(float)));
    return c;
}

// Mixes `values` values of each kept target from `offset` on.
void mix(float* out, const short* const* t, const short* w, int kept, int values, size_t offset, float scale)
{
    // Slots past `kept` stay null, which lets FastS16weight4 handle three targets as well as four.
    // The offset counts 16-bit values, not bytes.
    short* in[4] = {};
    short weights[4] = {};
    for (int k = 0; k < kept; ++k)
    {
        in[k] = const_cast<short*>(t[k]) + offset;
        weights[k] = w[k];
    }
    // With a single target the weight folds into the scale, leaving one multiplication per value.
    if (kept == 1)
        FastS16unpack(out, in[0], values, scale * float(weights[0]));
    else if (kept == 2)
        FastS16weight2(out, in, weights, values, scale);
    else
        FastS16weight4(out, in, weights, values, scale);
}

void MorphCommon(RpAtomic* model, RwMatrixTag* mat, short** targets, short* weights, unsigned int withNormals,
                 float scale)
{
    RpGeometry* g = model ? RpAtomicGetGeometry(model) : nullptr;
    if (!g || g->numVertices <= 0 || g->morphTargets.empty() || !g->morphTargets[0].verts)
    {
        iModelRender(model, mat);
        return;
    }
    const short* kept[4] = {};
    short keptWeights[4] = {};
    int count = 0;
    // Packs the counting targets to the front, so A, null, B and A, B, null with matching weights
    // make the same cache record.
    for (int k = 0; k < 4; ++k)
        if (targets[k] && weights[k] != 0)
        {
            kept[count] = targets[k];
            keptWeights[count++] = weights[k];
        }
    if (count == 0)
    {
        iModelRender(model, mat);
        return;
    }
    RpMorphTarget& mt = g->morphTargets[0];
    const size_t verts = size_t(g->numVertices);
    // Five vertices give 15 values an array, which puts a target's normals at value 16.
    const int values = int(verts * 3);
    // Each target's normals follow its positions, padded to eight values.
    const size_t stride = (verts * 3 + 7) & ~size_t(7);
    const bool normals = withNormals && mt.normals;

    Cache cache = cacheOf(g);
    void* temp = nullptr;
    float* pos = nullptr;
    float* nrm = nullptr;
    // A cache that holds positions only cannot serve a draw with normals; such a draw takes the
    // temporary path.
    if (cache.state && (!normals || cache.normals))
    {
        MorphState want;
        std::memset(&want, 0, sizeof(want)); // padding too: records are compared whole
        want.count = count;
        want.scale = scale;
        want.normals = normals;
        for (int k = 0; k < count; ++k)
            want.weights[k] = keptWeights[k], want.targets[k] = kept[k];
        pos = cache.positions;
        nrm = normals ? cache.normals : nullptr;
        // Any difference in count, scale, weights, target addresses or the normals flag means the
        // arrays hold another mix and must be redone.
        if (std::memcmp(cache.state, &want, sizeof(want)) != 0)
        {
            mix(pos, kept, keptWeights, count, values, 0, scale);
            if (nrm)
                mix(nrm, kept, keptWeights, count, values, stride, scale);
            // Stored along with the new arrays, so the record describes what they now hold.
            std::memcpy(cache.state, &want, sizeof(want));
        }
    }
    else
    {
        // One block serves both arrays, with the normals directly after the positions. If it can't
        // be had, the model is drawn unmixed.
        temp = xMemPushTemp(u32(verts * 3 * sizeof(float) * (normals ? 2 : 1)));
        if (!temp)
        {
            iModelRender(model, mat);
            return;
        }
        RpGeometryLock(g, rpGEOMETRYLOCKVERTICES | (normals ? rpGEOMETRYLOCKNORMALS : 0));
        pos = static_cast<float*>(temp);
        nrm = normals ? pos + verts * 3 : nullptr;
        mix(pos, kept, keptWeights, count, values, 0, scale);
        if (nrm)
            mix(nrm, kept, keptWeights, count, values, stride, scale);
    }

    // The mixed arrays are only borrowed for the draw: the geometry must get its own pointers back
    // before the temporary block is released.
    RwV3d* oldVerts = mt.verts;
    RwV3d* oldNormals = mt.normals;
    mt.verts = reinterpret_cast<RwV3d*>(pos);
    if (nrm)
        mt.normals = reinterpret_cast<RwV3d*>(nrm);
    iModelRender(model, mat);
    mt.verts = oldVerts;
    mt.normals = oldNormals;
    if (temp)
    {
        // Unlocked with the geometry's own positions back: its sphere stays.
        RpGeometryUnlock(g);
        xMemPopTemp(temp);
    }
}

} // namespace

void FastS16unpack(float* out, short* in, int count, float scale)
{
    for (int i = 0; i < count; ++i)
        out[i] = value(in, i) * scale;
}

void FastS16weight2(float* out, short** in, short* weights, int count, float scale)
{
    const float w0 = weights[0], w1 = weights[1];
    for (int i = 0; i < count; ++i)
        out[i] = scale * (w0 * value(in[0], i) + w1 * value(in[1], i));
}

void FastS16weight4(float* out, short** in, short* weights, int count, float scale)
{
    float w[4];
    for (int k = 0; k < 4; ++k)
        w[k] = in[k] ? float(weights[k]) : 0.0f;
    for (int i = 0; i < count; ++i)
    {
        float sum = 0.0f;
        // A zero weight alone is not enough for a null target, because value() would still read
        // through the pointer.
        for (int k = 0; k < 4; ++k)
            if (in[k])
                sum += w[k] * value(in[k], i);
        out[i] = scale * sum;
    }
}

void iMorphOptimize(RpAtomic* model, int withNormals)
{
    RpGeometry* g = model ? RpAtomicGetGeometry(model) : nullptr;
    if (!g || g->numVertices <= 0 || rpGeometryFindUserDataArray(g, kMorphStateName))
        return;
    // The first call fixes the size. A later call with normals finds the array already there and
    // does not enlarge it.
    const size_t bytes = cacheBytes(size_t(g->numVertices), withNormals != 0);
    const RwInt32 i = RpGeometryAddUserDataArray(g, kMorphStateName, rpINTUSERDATA, RwInt32((bytes + 3) / 4));
    if (i < 0)
        return;
    Cache c = cacheOf(g);
    // Marking the count is enough: the rest of the record and the arrays are filled by the first
    // mix.
    if (c.state)
        c.state->count = -1;
}

void iMorphRender(RpAtomic* model, RwMatrixTag* mat, short** targets, short* weights, unsigned int withNormals,
                  float scale)
{
    MorphCommon(model, mat, targets, weights, withNormals, scale);
}
