/*
 * Builds a skinned figure, with a tail when enough bones are asked for, entirely from code. The
 * bone table becomes one tube a bone, the tubes become a single weighted geometry, and that ends
 * up in a clump with one atomic and an animation hierarchy. Weights, tags, node flags and
 * hierarchy ids all refer to bones by table index, so the order of the table matters: parents come
 * before children, and a branch is complete before its next sibling starts. Options out of range
 * are refused before any RenderWare object is created.
 */
#include "tools/common/rw_character.h"

#include <cmath>
#include <cstring>

namespace rwshapes {
namespace {

constexpr RwReal kPi = 3.14159265358979f;
constexpr int kHeadBone = 4;
// Near its joint a limb's skin follows the parent bone too.
constexpr RwReal kBlendLength = 0.3f;

RwV3d add(RwV3d a, RwV3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
RwV3d sub(RwV3d a, RwV3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
RwV3d mul(RwV3d a, RwReal s) { return {a.x * s, a.y * s, a.z * s}; }
RwV3d cross(RwV3d a, RwV3d b) {
    RwV3d r;
    RwV3dCrossProduct(&r, &a, &b);
    return r;
}
RwV3d unit(RwV3d a) {
    RwV3d r;
    RwV3dNormalize(&r, &a);
    return r;
}

// Bone indices are packed one to a byte, lowest first, and match the weights in order: bone 5
// blended with its parent 2 is 0x0205.
struct Vertex {
    RwV3d pos, nrm;
    RwTexCoords uv;
    RwUInt32 bones;
    RwMatrixWeights weights;
};

struct Builder {
    std::vector<Vertex> verts;
    std::vector<RpTriangle> tris;
    // The index is cut to 16 bits without a check; makeCharacter rejects a mesh that has outgrown
    // them.
    RwUInt16 add(const Vertex& v) {
        verts.push_back(v);
        return static_cast<RwUInt16>(verts.size() - 1);
    }
    void tri(RwUInt16 a, RwUInt16 b, RwUInt16 c, RwUInt16 mat) { tris.push_back({{a, b, c}, mat}); }
};

// A tube from the bone's joint to its end with a cap at each end; wound
// counter-clockwise seen from outside.
void addLimb(Builder& b, const std::vector<CharacterBone>& sk, int bone, int rings, int sides) {
    const CharacterBone& cb = sk[size_t(bone)];
    const RwV3d axis = sub(cb.end, cb.joint);
    const RwReal length = RwV3dLength(&axis);
    const RwV3d d = unit(axis);
    // The helper must not be parallel to the tube's direction, or the cross product below would
    // have no length to normalize.
    const RwV3d helper = std::fabs(d.y) < 0.9f ? RwV3d{0, 1, 0} : RwV3d{1, 0, 0};
    const RwV3d u = unit(cross(helper, d));
    const RwV3d v = cross(d, u);
    const RwUInt16 mat = bone == kHeadBone ? 1 : 0;
    // The parent's share falls from one half at the joint to nothing at kBlendLength: 0.15 along
    // gives 0.25. A bone shorter than that is blended over its whole length; at the end of the
    // neck, 0.1 long, the parent still has a third. The root has no parent and keeps its full
    // weight.
    auto weighted = [&](RwReal along) {
        Vertex x{};
        x.bones = RwUInt32(bone);
        x.weights = {1, 0, 0, 0};
        if (cb.parent >= 0 && along < kBlendLength) {
            const RwReal wp = 0.5f * (1.0f - along / kBlendLength);
            x.bones |= RwUInt32(cb.parent) << 8;
            x.weights = {1.0f - wp, wp, 0, 0};
        }
        return x;
    };
    const RwUInt16 first = static_cast<RwUInt16>(b.verts.size());
    for (int r = 0; r < rings; ++r) {
        // The first ring lies at t = 0 and the last at t = 1, which needs at least two rings;
        // makeCharacter checks that.
        const RwReal t = RwReal(r) / RwReal(rings - 1);
        for (int s = 0; s < sides; ++s) {
            const RwReal a = 2.0f * kPi * RwReal(s) / RwReal(sides);
            const RwV3d n = add(mul(u, std::cos(a)), mul(v, std::sin(a)));
            Vertex x = weighted(t * length);
            x.pos = add(add(cb.joint, mul(axis, t)), mul(n, cb.radius));
            x.nrm = n;
            x.uv = {RwReal(s) / RwReal(sides), t};
            b.add(x);
        }
    }
    Vertex bottom = weighted(0);
    bottom.pos = cb.joint;
    bottom.nrm = mul(d, -1);
    bottom.uv = {0.5f, 0};
    const RwUInt16 start = b.add(bottom);
    Vertex top = weighted(length);
    top.pos = cb.end;
    top.nrm = d;
    top.uv = {0.5f, 1};
    const RwUInt16 end = b.add(top);
    // The modulo joins the last side to the first: with 8 sides, s = 8 is vertex 0 of the ring
    // again.
    auto at = [&](int r, int s) { return static_cast<RwUInt16>(first + r * sides + (s % sides)); };
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            b.tri(at(r, s), at(r, s + 1), at(r + 1, s + 1), mat);
            b.tri(at(r, s), at(r + 1, s + 1), at(r + 1, s), mat);
        }
    for (int s = 0; s < sides; ++s) {
        // The two caps face opposite ways, so the bottom one takes its ring vertices in reverse
        // order.
        b.tri(start, at(0, s + 1), at(0, s), mat);
        b.tri(end, at(rings - 1, s), at(rings - 1, s + 1), mat);
    }
}

RpMaterial* material(RwRGBA color, const std::string& texture) {
    RpMaterial* m = RpMaterialCreate();
    RpMaterialSetColor(m, &color);
    if (!texture.empty()) {
        RwTexture* t = RwTextureCreate(nullptr);
        RwTextureSetName(t, texture.c_str());
        RpMaterialSetTexture(m, t);
        // The material holds its own reference to the texture, so the one from creation is dropped
        // here.
        RwTextureDestroy(t);
    }
    return m;
}

// Tags at both hands and on top of the head, following their bones.
void addTags(RpGeometry* g, const std::vector<CharacterBone>& sk) {
    // Word 0 counts the tags, and each tag adds 8 words: position, bone and four weights. Three
    // tags make 25 words. The floats are copied bit for bit into the integer array.
    std::vector<RwInt32> words = {0};
    for (int bone : {7, 10, kHeadBone}) {
        // A shortened skeleton may lack these bones: with 5 bones only the head gets a tag, with 4
        // the array is a single zero.
        if (bone >= int(sk.size())) continue;
        const RwV3d p = sk[size_t(bone)].end;
        const RwReal w[4] = {1, 0, 0, 0};
        RwInt32 rec[8];
        std::memcpy(&rec[0], &p.x, 4), std::memcpy(&rec[1], &p.y, 4), std::memcpy(&rec[2], &p.z, 4);
        rec[3] = bone;
        std::memcpy(&rec[4], w, 16);
        words.insert(words.end(), rec, rec + 8);
        ++words[0];
    }
    RwInt32 i = RpGeometryAddUserDataArray(g, "BW_Tags", rpINTUSERDATA, RwInt32(words.size()));
    RpUserDataArray* a = RpGeometryGetUserDataArray(g, i);
    std::memcpy(RpUserDataArrayGetData(a), words.data(), words.size() * 4);
}

}  // namespace

// Positions are in model space, not relative to the parent. A count out of range gives an empty
// list, which makeCharacter turns into null.
std::vector<CharacterBone> characterSkeleton(int bones) {
    std::vector<CharacterBone> sk = {
        {-1, {0, 0, 0}, {0, 0, 0}, 0},                     // 0 root (the pelvis tube is its own)
        {0, {0, 0.95f, 0}, {0, 1.25f, 0}, 0.16f},          // 1 lower spine
        {1, {0, 1.25f, 0}, {0, 1.55f, 0}, 0.18f},          // 2 upper spine
        {2, {0, 1.55f, 0}, {0, 1.65f, 0}, 0.06f},          // 3 neck
        {3, {0, 1.65f, 0}, {0, 1.95f, 0}, 0.14f},          // 4 head
        {2, {0.24f, 1.5f, 0}, {0.24f, 1.2f, 0}, 0.06f},    // 5 left upper arm
        {5, {0.24f, 1.2f, 0}, {0.24f, 0.95f, 0}, 0.05f},   // 6 left forearm
        {6, {0.24f, 0.95f, 0}, {0.24f, 0.85f, 0}, 0.05f},  // 7 left hand
        {2, {-0.24f, 1.5f, 0}, {-0.24f, 1.2f, 0}, 0.06f},  // 8 right upper arm
        {8, {-0.24f, 1.2f, 0}, {-0.24f, 0.95f, 0}, 0.05f}, // 9 right forearm
        {9, {-0.24f, 0.95f, 0}, {-0.24f, 0.85f, 0}, 0.05f},// 10 right hand
        {0, {0.1f, 0.9f, 0}, {0.1f, 0.48f, 0}, 0.08f},     // 11 left thigh
        {11, {0.1f, 0.48f, 0}, {0.1f, 0.08f, 0}, 0.06f},   // 12 left shin
        {12, {0.1f, 0.08f, 0}, {0.1f, 0.04f, 0.2f}, 0.05f},// 13 left foot
        {0, {-0.1f, 0.9f, 0}, {-0.1f, 0.48f, 0}, 0.08f},   // 14 right thigh
        {14, {-0.1f, 0.48f, 0}, {-0.1f, 0.08f, 0}, 0.06f}, // 15 right shin
        {15, {-0.1f, 0.08f, 0}, {-0.1f, 0.04f, 0.2f}, 0.05f},
    };
    // The root's own tube: the pelvis, from just below the hips up to the spine.
    sk[0].joint = {0, 0.8f, 0};
    sk[0].end = {0, 0.98f, 0};
    sk[0].radius = 0.15f;
    if (bones < 1 || bones > kCharacterMaxBones) return {};
    // Cutting from the end is sound because every parent has a lower index than its children.
    if (bones < int(sk.size())) sk.resize(size_t(bones));
    // The tail: a chain from the back of the pelvis, curling down and back.
    RwV3d at = {0, 0.85f, -0.14f};
    for (int i = int(sk.size()); i < bones; ++i) {
        const RwReal a = 0.1f * RwReal(i - kCharacterFigureBones);
        // The offset always has length 0.05, since sine and cosine only turn it; each link bends
        // 0.1 radians further down than the one before.
        const RwV3d next = add(at, {0, -0.05f * std::sin(a), -0.05f * std::cos(a)});
        sk.push_back({i == kCharacterFigureBones ? 0 : i - 1, at, next, 0.03f});
        at = next;
    }
    return sk;
}

// The root's origin is the model origin, although its joint was moved up to 0.8 for the pelvis
// tube. The bind matrices rely on this difference.
RwV3d characterBoneOrigin(const std::vector<CharacterBone>& sk, int bone) {
    const CharacterBone& b = sk[size_t(bone)];
    return b.parent < 0 ? RwV3d{0, 0, 0} : b.joint;
}

// A bone with a later sibling pushes the parent's matrix, and a bone without children pops one.
// The neck (3) pushes because the left arm (5) also hangs from bone 2; the head (4) ends that
// branch and pops, so bone 5 starts from bone 2 again.
std::vector<RwUInt32> characterNodeFlags(const std::vector<CharacterBone>& sk) {
    std::vector<RwUInt32> flags(sk.size(), 0);
    for (size_t i = 0; i < sk.size(); ++i) {
        bool children = false, laterSibling = false;
        for (size_t j = i + 1; j < sk.size(); ++j) {
            if (sk[j].parent == int(i)) children = true;
            if (sk[j].parent == sk[i].parent && sk[i].parent >= 0) laterSibling = true;
        }
        if (laterSibling) flags[i] |= rpHANIMPUSHPARENTMATRIX;
        if (!children) flags[i] |= rpHANIMPOPPARENTMATRIX;
    }
    return flags;
}

RpClump* makeCharacter(const CharacterOptions& o) {
    if (o.rings < 2 || o.rings > 32 || o.sides < 3 || o.sides > 32) return nullptr;
    const std::vector<CharacterBone> sk = characterSkeleton(o.bones);
    if (sk.empty()) return nullptr;
    Builder b;
    for (int i = 0; i < int(sk.size()); ++i) addLimb(b, sk, i, o.rings, o.sides);
    // Triangles hold 16-bit indices, so 65535 is the highest usable one. Each bone adds rings *
    // sides + 2 vertices: 1026 at 32 by 32, which lets 63 bones fit but not 64.
    if (b.verts.size() > 65536) return nullptr;

    const RwUInt32 flags = rpGEOMETRYPOSITIONS | rpGEOMETRYNORMALS | rpGEOMETRYLIGHT | rpGEOMETRYTEXTURED |
                           rpGEOMETRYMODULATEMATERIALCOLOR;
    RpGeometry* g = RpGeometryCreate(RwInt32(b.verts.size()), RwInt32(b.tris.size()), flags);
    RpMorphTarget* mt = RpGeometryGetMorphTarget(g, 0);
    std::vector<RwV3d> pos, nrm;
    RpSkin* skin = rwHostNew<RpSkin>();
    skin->numBones = RwUInt32(sk.size());
    for (size_t i = 0; i < b.verts.size(); ++i) {
        const Vertex& v = b.verts[i];
        pos.push_back(v.pos), nrm.push_back(v.nrm);
        g->texCoords[0][i] = v.uv;
        skin->boneIndices.push_back(v.bones);
        skin->weights.push_back(v.weights);
    }
    rpMorphTargetAssign(mt, pos, nrm);
    g->triangles = b.tris;
    // The sphere is computed from the positions, so they have to be assigned first.
    RpMorphTargetCalcBoundingSphere(mt, &mt->boundingSphere);
    for (const CharacterBone& bone : sk) {
        // Model space to the bone's space in the bind pose.
        RwMatrix m;
        RwMatrixSetIdentity(&m);
        // Bind-pose bones are not rotated, so the inverse is just the negated origin.
        m.pos = mul(characterBoneOrigin(sk, int(&bone - sk.data())), -1);
        skin->skinToBone.push_back(m);
    }
    RpSkinGeometrySetSkin(g, skin);
    RpMaterial* body = material(o.body, o.texture);
    RpMaterial* head = material(o.head, "");
    // The order sets the material indices that addLimb wrote into the triangles: 0 for the body, 1
    // for the head.
    rpGeometryAddMaterial(g, body);
    rpGeometryAddMaterial(g, head);
    RpMaterialDestroy(body);
    RpMaterialDestroy(head);
    addTags(g, sk);

    RpClump* clump = RpClumpCreate();
    RwFrame* frame = RwFrameCreate();
    RpClumpSetFrame(clump, frame);
    RpAtomic* atomic = RpAtomicCreate();
    RpAtomicSetGeometry(atomic, g, 0);
    // The atomic keeps the geometry alive from here on; this gives up only the creator's
    // reference.
    RpGeometryDestroy(g);
    RpAtomicSetFrame(atomic, frame);
    RpClumpAddAtomic(clump, atomic);
    std::vector<RwInt32> ids;
    // Ids equal the bone indices.
    for (size_t i = 0; i < sk.size(); ++i) ids.push_back(RwInt32(i));
    const std::vector<RwUInt32> nodeFlags = characterNodeFlags(sk);
    RpHAnimFrameSetHierarchy(frame, RpHAnimHierarchyCreate(RwInt32(sk.size()), nodeFlags.data(), ids.data(),
                                                           rpHANIMHIERARCHYLOCALSPACEMATRICES, 36));
    return clump;
}

}  // namespace rwshapes
