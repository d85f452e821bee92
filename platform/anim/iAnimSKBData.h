#pragma once
// Reading prepared (host-order) animation data. The data may lie at any
// alignment inside its package, so every field is copied out.
#include <cstdint>
#include <cstring>

#include "platform/anim/iAnim.h"

namespace ianim {

template <typename T>
inline T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The layout of one prepared animation.
struct SKBView {
    const uint8_t* base;
    uint32_t bones;
    uint32_t times;
    uint32_t keys;
    float scale[3];

    const uint8_t* Key(uint32_t k) const { return base + sizeof(iAnimSKBHeader) + 16u * k; }
    float Time(uint32_t t) const { return Load<float>(base + sizeof(iAnimSKBHeader) + 16u * keys + 4u * t); }
    uint32_t Index(uint32_t t, uint32_t bone) const {
        return Load<uint16_t>(base + sizeof(iAnimSKBHeader) + 16u * keys + 4u * times + 2u * (t * bones + bone));
    }
    uint32_t KeyTime(uint32_t k) const { return Load<uint16_t>(Key(k)); }
    void KeyQuat(uint32_t k, xQuat* q) const;
    void KeyTran(uint32_t k, xVec3* v) const;
};

// False when the data does not carry the host-order tag.
bool View(const void* raw, SKBView* view);

// The first and last key of a bone (keys of one bone are consecutive).
void BoneKeys(const SKBView& v, uint32_t bone, uint32_t* first, uint32_t* last);

} // namespace ianim
