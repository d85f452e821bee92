// Drawing a cutscene's frame: each animated model posed from its chunk's
// animation, its atomics shown or hidden by the visibility records, morphed
// and deformed, drawn (see-through ones through the model buckets), and
// given a shadow.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/cutscene/xCutscene.h"
#include "engine/cutscene/xCutsceneStream.h"
#include "engine/light/xLightKit.h"
#include "engine/model/xModel.h"
#include "engine/model/xModelBucket.h"
#include "engine/shadow/xShadow.h"
#include "platform/anim/iAnim.h"
#include "platform/model/iModel.h"
#include "platform/model/iMorph.h"
#include "platform/particles/iParMgr.h"
#include "sdk/rw/rw.h"

namespace {

constexpr int kFakeModels = 8;
// Caps the bones evaluated for a model; sMats has one entry more because the model's frame sits
// before the bones.
constexpr int kMatrices = 65;
constexpr uint32_t kFakePipeFlags = 0x6530;

// A model instance built just to put one see-through atomic in a bucket. It has its own matrices
// because sMats is overwritten as soon as the next model is posed.
struct FakeModel {
    xModelInstance inst;
    xMat4x3 mat[kMatrices];
    xModelBucket bucket;
    xModelBucket* pair[2];
};
FakeModel sCutsceneFakeModel[kFakeModels];
// Slots taken so far; xCutscene_Render sets it back to 0 before it walks the items.
int sFakeUsed = 0;

// Atomics marked for this model's shadow.
RpAtomic* sShadowAtomics[32];
// These point at sMats, so they hold the right pose only until the next model is evaluated. The
// shadow is therefore drawn within the same item's callback.
RwMatrixTag* sShadowMats[32];
int sShadowCount = 0;

// Entry 0 is the model's frame and the bones follow from entry 1. The code views entries as
// xMat4x3 too, so both types must keep the same layout.
RwMatrixTag sMats[kMatrices + 1];

const char* textureName(const RpMaterial* m) { return m && m->texture ? m->texture->name : ""; }

// Chooses between drawing at once and going through a bucket. The two texture names are looked for
// on the first material only, while a single material with alpha other than 255 is enough to send
// the whole atomic to the bucket.
bool seeThrough(RpAtomic* atomic) {
    const RpGeometry* g = RpAtomicGetGeometry(atomic);
    const RwInt32 n = g ? RpGeometryGetNumMaterials(g) : 0;
    if (n <= 0) return false;
    const RpMaterial* first = RpGeometryGetMaterial(g, 0);
    if (std::strcmp(textureName(first), "tv_close") == 0) return true;
    // The triangle count narrows this to one particular mesh, so others with the same texture
    // still go by their alpha.
    if (std::strcmp(textureName(first), "robot_2a_vosh-vosh") == 0 && g->triangles.size() == 53) return true;
    for (RwInt32 i = 0; i < n; ++i)
        if (RpGeometryGetMaterial(g, i)->color.alpha != 255) return true;
    return false;
}

// A clear visibility bit hides the record's atomic of this model.
bool atomicVisible(const xCutscene* cs, uint32_t model, uint32_t atomic, float camTime) {
    // Each record is two header words followed by its bits. The first word has the model in its
    // low half and the atomic in its high half; the second has the first and last frame the same
    // way.
    const uint32_t* v = cs->Visibility;
    const uint32_t words = cs->Info->VisSize;
    uint32_t at = 0;
    // Thirty frames a second: 2.5 seconds gives frame 75. Times at or below zero use frame 0,
    // since a negative float must not be converted to an unsigned number.
    const uint32_t frame = camTime > 0 ? static_cast<uint32_t>(30.0f * camTime) : 0;
    for (uint32_t r = 0; r < cs->Info->VisCount && at + 2 <= words; ++r) {
        const uint32_t first = v[at + 1] & 0xFFFF, last = v[at + 1] >> 16;
        // A reversed range counts as a span of 0, which still takes one word of bits.
        const uint32_t span = last >= first ? last - first : 0;
        const uint32_t bitWords = span / 32 + 1;
        if (at + 2 + bitWords > words) break;  // a record past the array reads nothing
        if ((v[at] & 0xFFFF) == model && (v[at] >> 16) == atomic) {
            // Past the end the last bit keeps applying. With first 0 and last 40 the span is 40 in
            // two words; at 1.5 seconds frame 45 becomes bit 40, which is bit 8 of the second
            // word.
            const uint32_t bit = std::min(frame, span);
            if (!((v[at + 2 + bit / 32] >> (bit % 32)) & 1)) return false;
        }
        at += 2 + bitWords;
    }
    // An atomic without a record is shown, and with several records one clear bit is enough to
    // hide it.
    return true;
}

// The header of a morph block is read byte by byte as big-endian, unlike the key times and ranges
// before it, which are read as native words.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
float bef32(const uint8_t* p) {
    const uint32_t w = be32(p);
    float f;
    // Copies the bits unchanged; a cast would convert the integer's value instead.
    std::memcpy(&f, &w, 4);
    return f;
}

// Morph keys of one atomic at time t: two neighbouring targets mixed into the
// geometry's vertices range by range.
void applyMorph(RpAtomic* atomic, const uint8_t* d, uint32_t size, float t) {
    // The item starts with the key count K and range count R, then K two-word keys, R pairs of
    // first vertex and count, padding to 16 bytes, a 32-byte block header and the targets.
    const uint32_t K = reinterpret_cast<const uint32_t*>(d)[0], R = reinterpret_cast<const uint32_t*>(d)[1];
    if (K == 0) return;
    const float* keyTimes = reinterpret_cast<const float*>(d + 8);  // two words a key, the time first
    const uint32_t* ranges = reinterpret_cast<const uint32_t*>(d + 8 + 8 * K);
    // With K = 3 and R = 1 the tables end at 8 + 24 + 8 = 40, so the block starts at 48.
    const uint32_t blockAt = (8 + 8 * K + 8 * R + 15) & ~15u;
    if (blockAt + 32 > size) return;
    const uint8_t* block = d + blockAt;
    const uint32_t V = uint32_t(block[6]) << 8 | block[7];
    const bool normals = be32(block + 8) & 1;
    const float scale = bef32(block + 12);
    // Positions are padded to a multiple of 8 values, and normals double the target: 10 vertices
    // give 30, padded to 32, or 64 with normals. Only the positions are mixed below.
    const uint32_t stride = ((V * 3 + 7) & ~7u) * (normals ? 2 : 1);  // values a target
    // A morph of one key shows that key's target alone.
    uint32_t i = K - 1;
    // Finds the first key not earlier than t. Starting at 1 leaves a key before it to mix from,
    // and a time past all keys keeps the last one.
    for (uint32_t k = 1; k < K; ++k)
        if (!(keyTimes[2 * k] < t)) {
            i = k;
            break;
        }
    const uint32_t prev = K > 1 ? i - 1 : 0;
    float f = 1.0f;
    if (K > 1) {
        const float span = keyTimes[2 * i] - keyTimes[2 * prev];
        // Two keys at the same time would divide by zero, so the later one is taken whole.
        f = span != 0.0f ? (t - keyTimes[2 * prev]) / span : 1.0f;
    }
    // Written as a negated test so that a NaN also becomes 0; times before the first key hold its
    // target.
    if (!(f > 0.0f)) f = 0.0f;
    // The sum is done in 64 bits so that a large key index or stride cannot wrap and pass the
    // check. Each value takes two bytes.
    if (blockAt + 32 + uint64_t(std::max(i, prev) + 1) * stride * 2 > size) return;
    RpGeometry* g = RpAtomicGetGeometry(atomic);
    // The mix goes through the particle renderers' buffer, which must hold it.
    if (!g || uint64_t(V) * 3 * sizeof(float) > sizeof(gRenderArr)) return;
    short* targets[2] = {const_cast<short*>(reinterpret_cast<const short*>(block + 32 + prev * stride * 2)),
                         const_cast<short*>(reinterpret_cast<const short*>(block + 32 + i * stride * 2))};
    // The weights are fixed point with 16384 as one. Keys at 1.0 and 3.0 with t = 1.5 give f =
    // 0.25, so w is 4096 and the weights are 12288 and 4096.
    int w = static_cast<int>(16384.0f * f);
    // A time past the last key makes f exceed 1; the cap holds the last target and keeps both
    // weights within a short.
    if (w > 16384) w = 16384;
    short weights[2] = {static_cast<short>(16384 - w), static_cast<short>(w)};
    float* mixed = reinterpret_cast<float*>(gRenderArr);
    // The weights add up to 16384, so the scale is divided by the same amount to bring the result
    // back to model units.
    FastS16weight2(mixed, targets, weights, static_cast<int>(V * 3), scale / 16384.0f);
    RpGeometryLock(g, rpGEOMETRYLOCKVERTICES);
    RwV3d* verts = g->morphTargets.empty() ? nullptr : g->morphTargets[0].verts;
    // Runs on through the mixed vertices across all ranges, while each range says where they go.
    // Ranges (5, 2) and (20, 3) send mixed 0-1 to vertices 5-6 and mixed 2-4 to 20-22.
    uint32_t cursor = 0;
    for (uint32_t r = 0; verts && r < R; ++r) {
        const uint32_t first = ranges[2 * r], count = ranges[2 * r + 1];
        // Ranges past the geometry or the mixed vertices end the copy.
        if (uint64_t(first) + count > uint64_t(g->numVertices) || uint64_t(cursor) + count > V) break;
        for (uint32_t v = 0; v < count; ++v, ++cursor)
            verts[first + v] = {mixed[3 * cursor], mixed[3 * cursor + 1], mixed[3 * cursor + 2]};
    }
    RpGeometryUnlock(g);
}

// Callback given to xShadowCameraUpdate. It draws whatever atomics the current model has left in
// the shadow lists and ignores its argument.
void CutsceneShadowRender(void*) {
    for (int i = 0; i < sShadowCount; ++i) iModelRender(sShadowAtomics[i], sShadowMats[i]);
}

// Fills the next free slot and adds it to its bucket. It counts on xCutscene_Render having set the
// slot's pipe flags, colours and bucket pointers; an atomic that finds no slot is not drawn this
// frame, as the caller does not draw it either.
void fileSeeThrough(RpAtomic* atomic, const RwMatrixTag* mats, uint32_t bones) {
    if (sFakeUsed >= kFakeModels) return;  // at most eight a frame
    FakeModel& f = sCutsceneFakeModel[sFakeUsed++];
    std::memcpy(f.mat, mats, sizeof(xMat4x3) * kMatrices);
    xModelInstance& m = f.inst;
    m.data = atomic;
    // The count is stored in a byte, so it is capped rather than allowed to wrap.
    m.boneCount = static_cast<uint8_t>(std::min<uint32_t>(bones, 255));
    m.mat = f.mat;
    m.flags = 0x1;
    m.fadeStart = m.fadeEnd = 100.0f;
    f.bucket.Data = f.bucket.OriginalData = atomic;
    const RpGeometry* g = RpAtomicGetGeometry(atomic);
    const RpMaterial* first = g && RpGeometryGetNumMaterials(g) ? RpGeometryGetMaterial(g, 0) : nullptr;
    // Taken from the first material, 128 giving about 0.5; without materials the model counts as
    // opaque.
    m.alpha = first ? first->color.alpha / 255.0f : 1.0f;
    xModelBucket_Add(&m);
}

}  // namespace

// Poses a model at a time within its chunk. A model with bones gets its position in out[0] and its
// bone matrices from out[1] on; one without gets the first track's rotation and translation
// straight in out[0].
void xcsCalcAnimMatrices(RwMatrixTag* out, RpAtomic* atomic, const xCutsceneAnimHdr* hdr, void* skb1, float time,
                         int32_t merge) {
    const uint32_t bones = std::min<uint32_t>(iAnimBoneCount(skb1), kMatrices);
    xQuat* quat = iAnimScratchQuat(0);
    xVec3* tran = iAnimScratchTran(0);
    // At least one track is evaluated because the boneless branch below reads entry 0 in any case.
    const uint32_t count = std::max<uint32_t>(bones, 1);
    iAnimEvalBones(skb1, time, 0, tran, quat, count);
    xMat4x3& frame = *reinterpret_cast<xMat4x3*>(out);
    const xVec3 base = {hdr->Translate[0], hdr->Translate[1], hdr->Translate[2]};
    if (iModelNumBones(atomic) > 0) {
        frame = {};
        frame.right = {1, 0, 0}, frame.up = {0, 1, 0}, frame.at = {0, 0, 1};
        frame.pos = base;
        if (merge && count > 1) {
            // Bone 1 folded into bone 0.
            xQuat a = quat[0], b = quat[1];
            // Negating the scalar part inverts a rotation, up to sign. Both inputs and the product
            // are treated so, which leaves b times a with its sign flipped: the same rotation.
            a.s = -a.s, b.s = -b.s;
            xQuat c = {{a.s * b.v.x + a.v.x * b.s + a.v.y * b.v.z - a.v.z * b.v.y,
                        a.s * b.v.y + a.v.y * b.s + a.v.z * b.v.x - a.v.x * b.v.z,
                        a.s * b.v.z + a.v.z * b.s + a.v.x * b.v.y - a.v.y * b.v.x},
                       a.s * b.s - a.v.x * b.v.x - a.v.y * b.v.y - a.v.z * b.v.z};
            c.s = -c.s;
            quat[0] = c;
            tran[0] = {tran[0].x + tran[1].x, tran[0].y + tran[1].y, tran[0].z + tran[1].z};
            // Bone 1 becomes neutral, or its motion would be applied a second time when the
            // hierarchy is built.
            quat[1] = {{0, 0, 0}, 1};
            tran[1] = {0, 0, 0};
        }
        // Moves the translation of the leading bones, up to the root, into the frame, so that
        // out[0] follows the model's real place. Each is zeroed once moved, or it would count
        // twice.
        for (uint32_t b = 0; b <= hdr->RootIndex && b < count; ++b) {
            // Stops at the first bone that turns by more than about 1.6 degrees, since
            // translations below it are in turned axes. The absolute value matters: merging two
            // unrotated bones gives a scalar of -1, which is still no rotation.
            if (std::fabs(quat[b].s) < 0.9999f) break;
            frame.pos = {frame.pos.x + tran[b].x, frame.pos.y + tran[b].y, frame.pos.z + tran[b].z};
            tran[b] = {0, 0, 0};
        }
        iModelAnimMatrices(atomic, quat, tran, out + 1);
    } else {
        xMat3x3 rot;
        xQuatToMat(&quat[0], &rot);
        static_cast<xMat3x3&>(frame) = rot;
        frame.pos = {tran[0].x + base.x, tran[0].y + base.y, tran[0].z + base.z};
    }
}

// Rebuilds the vertices from a base shape plus weighted offsets. The data holds K key times, K
// rows of S weights, then S + 1 shapes, each with a scale, a range count, its ranges and its
// values.
void JDeltaEval(RpAtomic* atomic, const uint8_t* d, uint32_t size, float time) {
    RpGeometry* g = RpAtomicGetGeometry(atomic);
    if (!g || size < 8 || g->morphTargets.empty() || !g->morphTargets[0].verts) return;
    const uint32_t* w = reinterpret_cast<const uint32_t*>(d);
    const uint32_t K = w[0], S = w[1];
    const float* times = reinterpret_cast<const float*>(d + 8);
    const float* weights = times + K;
    // Weights between the two keys around the time, clamped to the ends.
    uint32_t a = 0, b = 0;
    float t = 0.0f;
    // With times 0, 1 and 2, a time of 1.25 gives a = 1, b = 2 and t = 0.25. Outside the keys a
    // and b are the same end key, so t no longer matters.
    if (time >= times[K - 1]) a = b = K - 1;
    else if (time > times[0]) {
        while (b + 1 < K && times[b + 1] <= time) ++b;
        a = b, b = std::min(b + 1, K - 1);
        const float span = times[b] - times[a];
        t = span > 0.0f ? (time - times[a]) / span : 0.0f;
    }
    RpGeometryLock(g, rpGEOMETRYLOCKVERTICES);
    RwV3d* verts = g->morphTargets[0].verts;
    const uint32_t nv = static_cast<uint32_t>(g->numVertices);
    // Skips the two counts, the times and the weights: K = 3 and S = 2 give 8 + 4 * 9 = 44.
    uint32_t at = 8 + 4 * K * (S + 1);
    for (uint32_t shape = 0; shape <= S && at + 8 <= size; ++shape) {
        float scale;
        std::memcpy(&scale, d + at, 4);
        const bool packed = xCutsceneJDeltaPacked(d + at);
        const uint32_t rangeCount = *reinterpret_cast<const uint32_t*>(d + at + 4);
        const uint32_t* ranges = reinterpret_cast<const uint32_t*>(d + at + 8);
        at += 8 + 8 * rangeCount;
        // The base shape has no column in the weight table, so shape n reads column n - 1; with S
        // = 2, key 1 and shape 2 that is weights[3].
        const float weight = shape == 0 ? 1.0f : weights[a * S + shape - 1] + (weights[b * S + shape - 1] - weights[a * S + shape - 1]) * t;
        uint64_t values = 0;
        for (uint32_t r = 0; r < rangeCount; ++r) values += 3ull * ranges[2 * r + 1];
        const uint8_t* vals = d + at;
        // Packed values are padded to four bytes: 9 of them take 18, rounded to 20, against 36 as
        // floats. The step comes before the weight test so that a skipped shape still leads to the
        // next one.
        at += uint32_t(packed ? (values * 2 + 3) & ~3ull : values * 4);
        if (shape > 0 && weight == 0.0f) continue;
        uint64_t vi = 0;
        for (uint32_t r = 0; r < rangeCount; ++r) {
            const uint32_t first = ranges[2 * r], count = ranges[2 * r + 1];
            for (uint32_t k = 0; k < count; ++k, vi += 3) {
                float v[3];
                for (int c = 0; c < 3; ++c)
                    v[c] = packed ? reinterpret_cast<const int16_t*>(vals)[vi + c] * scale
                                  : reinterpret_cast<const float*>(vals)[vi + c];
                // The value index still advances for a vertex outside the geometry, which keeps
                // the remaining values matched to their vertices.
                if (uint64_t(first) + k >= nv) continue;
                RwV3d& out = verts[first + k];
                // The base overwrites the vertices, so offsets added in an earlier frame do not
                // pile up. It must therefore stay the first shape.
                if (shape == 0) out = {v[0], v[1], v[2]};
                else out = {out.x + v[0] * weight, out.y + v[1] * weight, out.z + v[2] * weight};
            }
        }
    }
    RpGeometryUnlock(g);
}

void xCutscene_Render(xCutscene* cs, xEnt**, int32_t*, float*) {
    if (!cs || !cs->Info || !cs->Ready) return;
    // Resets what fileSeeThrough leaves alone in every slot, before any item can take one.
    for (FakeModel& f : sCutsceneFakeModel) {
        f.inst.pipeFlags = kFakePipeFlags;
        f.inst.redMultiplier = f.inst.greenMultiplier = f.inst.blueMultiplier = 1.0f;
        f.pair[0] = f.pair[1] = &f.bucket;
        f.inst.bucket = f.pair;
    }
    sFakeUsed = 0;
    const xCutsceneChunkHdr* chunk = reinterpret_cast<const xCutsceneChunkHdr*>(cs->Play);
    uint32_t modelIndex = 0;
    xCutsceneForItems(cs->Play, [&](const xCutsceneItemHdr* item, const uint8_t* d) {
        if (item->Type != kCutsceneItemAnim) return;
        // Counts animation items only, and before any early return, so a model that cannot be
        // found still uses up its number. Visibility records and morph targets refer to models by
        // it.
        const uint32_t k = modelIndex++;
        const float camTime = xCutsceneConvertBreak(cs->CamTime, cs->BreakList, cs->Info->BreakCount, k);
        RpAtomic* model = nullptr;
        uint32_t entryFlags = 0;
        // The cutscene's own data is searched before the asset system. The mask drops the top four
        // bits from the type comparison, while entryFlags keeps the whole word for the merge and
        // shadow tests.
        for (uint32_t e = 0; e < cs->Info->NumData && !model; ++e)
            if ((cs->Data[e].DataType & 0x0FFFFFFF) == kCutsceneDataModel && cs->Data[e].AssetID == item->ID) {
                model = static_cast<RpAtomic*>(cs->DataObject[e]);
                entryFlags = cs->Data[e].DataType;
            }
        if (!model) model = static_cast<RpAtomic*>(xSTFindAsset(item->ID, nullptr));
        if (!model) return;
        float R = 0.0f;
        // The largest radius of all atomics, hidden ones included, sets the size of the shadow.
        for (RpAtomic* a = model; a; a = iModelFile_RWMultiAtomic(a)) R = std::max(R, RpAtomicGetBoundingSphere(a)->radius);
        const xCutsceneAnimHdr* hdr = reinterpret_cast<const xCutsceneAnimHdr*>(d);
        void* skb = const_cast<uint8_t*>(d + sizeof(xCutsceneAnimHdr));
        // Animation time counts from the start of the chunk: a chunk starting at 10.0 with camTime
        // 10.5 is evaluated at 0.5.
        xcsCalcAnimMatrices(sMats, model, hdr, skb, camTime - chunk->StartTime, (entryFlags & kCutsceneDataMergeBones) != 0);
        if (cs->cb_nosey && (cs->cb_nosey->flags & 0x2)) cs->cb_nosey->UpdatedAnimated(model, sMats, k, 0);
        sShadowCount = 0;
        uint32_t atomicIndex = 0;
        for (RpAtomic* a = model; a; a = iModelFile_RWMultiAtomic(a), ++atomicIndex) {
            if (!atomicVisible(cs, k, atomicIndex, camTime)) continue;
            const bool alpha = seeThrough(a);
            // Model in the low half, atomic in the high half, as in the visibility records: atomic
            // 1 of model 2 is 65538.
            const uint32_t target = k | atomicIndex << 16;
            // Vertices have to be deformed before the atomic is drawn or put in a bucket, so the
            // chunk is walked again here for the items aimed at it.
            xCutsceneForItems(cs->Play, [&](const xCutsceneItemHdr* it, const uint8_t* md) {
                if (it->ID != target) return;
                if (it->Type == kCutsceneItemMorph) applyMorph(a, md, it->Size, camTime);
                if (it->Type == kCutsceneItemJDelta) JDeltaEval(a, md, it->Size, cs->CamTime);
            });
            if (alpha) {
                fileSeeThrough(a, sMats, iModelNumBones(a));
                continue;
            }
            iModelCull(a, sMats);
            iModelRender(a, sMats);
            a->worldBoundingSphere.radius = 1.5f * R;
            // Only atomics with five or more bones cast a shadow; see-through ones have already
            // left the loop.
            if (iModelNumBones(a) >= 5 && sShadowCount < 32) {
                sShadowAtomics[sShadowCount] = a;
                sShadowMats[sShadowCount++] = sMats;
            }
        }
        // The model's shadow, straight down, when it is near the camera.
        RwCamera* cam = RwCameraGetCurrentCamera();
        // Returning leaves only this item's callback, and the walk goes on with the next model.
        if (!sShadowCount || (entryFlags & kCutsceneDataNoShadow) || !cam || !RwCameraGetFrame(cam)) return;
        const RwV3d& eye = RwFrameGetLTM(RwCameraGetFrame(cam))->pos;
        xVec3 pos;
        std::memcpy(&pos, &sMats[0].pos, sizeof(pos));
        const float dx = pos.x - eye.x, dy = pos.y - eye.y, dz = pos.z - eye.z;
        // Compares squares to spare a root. An offset of (15, 0, 20) is exactly 25 away and
        // already gets no shadow.
        if (dx * dx + dy * dy + dz * dz >= 25.0f * 25.0f) return;
        // The light kit in use is remembered, switched off for the shadow and put back at the end;
        // a return added in between would leave it off.
        xLightKit* kit = gLastLightKit;
        RpWorld* world = RpCameraGetWorld(cam);
        xLightKit_Enable(nullptr, world);
        const xVec3 above = {pos.x, pos.y + 1.0f, pos.z}, down = {0, -1, 0};
        xShadowSetLight(&above, &down, 1.0f);
        // A cache of its own: the shadow manager's stay as they are.
        static xShadowCache cache;
        xShadowVertical_FillCache(&cache, &pos, 2.4f * R, 6.0f, 0.0871557f);
        xVec3 centre = pos;
        xShadowCameraUpdate(nullptr, CutsceneShadowRender, &centre, 2.4f * R, 0);
        xShadowVertical_DrawCache(&cache, ShadowStrength, 1.0f, 0, nullptr, nullptr);
        xLightKit_Enable(kit, world);
    });
    if (cs->cb_nosey && (cs->cb_nosey->flags & 0x1)) cs->cb_nosey->CanRenderNow();
}
