#pragma once
// A small skinned character of our own for the tests, the benchmark and the
// demo disc: a jointed figure of tubes (pelvis, spine, neck, head, two arms,
// two legs) on a skeleton of up to 60 bones (bones past the figure's 17 make
// a tail), with a hierarchy on the clump's frame, a skin and authored tags.
#include <string>
#include <vector>

#include "sdk/rw/rw.h"

namespace rwshapes {

inline constexpr int kCharacterFigureBones = 17;
inline constexpr int kCharacterMaxBones = 60;

struct CharacterOptions {
    int bones = kCharacterFigureBones;  // 1 to 60
    int rings = 4;                      // vertex rings along each limb, 2 to 32
    int sides = 8;                      // vertices around each ring, 3 to 32
    RwRGBA body = {200, 160, 120, 255};
    RwRGBA head = {240, 200, 160, 255};
    std::string texture;                // body texture name; empty: untextured
};

// One bone in the bind pose (model space, y up, facing +z): its joint, the
// end its limb reaches and the limb's radius. Parents come first.
struct CharacterBone {
    int parent;  // -1 for the root (bone 0, at the origin)
    RwV3d joint, end;
    RwReal radius;
};

std::vector<CharacterBone> characterSkeleton(int bones);
// Where the bone's space starts: the joint, the origin for the root.
RwV3d characterBoneOrigin(const std::vector<CharacterBone>& skeleton, int bone);
// Hierarchy node flags for a skeleton in depth-first order: push when the
// node has a later sibling, pop when it has no children.
std::vector<RwUInt32> characterNodeFlags(const std::vector<CharacterBone>& skeleton);
// Null for options out of range.
RpClump* makeCharacter(const CharacterOptions& o);

}  // namespace rwshapes
