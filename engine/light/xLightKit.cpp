/*
 * Turns a light-kit asset into RenderWare lights and switches one kit at a time into a world.
 * Preparing converts the asset's words to host order in place, builds lights from the records and
 * writes a handle back into each record; enabling and destroying then reach the lights through
 * those handles. The handles index one table shared by the kits, and a global remembers the
 * current kit. A kit must be prepared before it is enabled for its lights to appear, and its
 * memory must not move while the lights exist, because the table compares record addresses.
 */
#include "engine/light/xLightKit.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/model/iModel.h"
#include "sdk/rw/rw.h"

xLightKit* gLastLightKit = nullptr;

namespace {

constexpr uint32_t kRecordsOffset = sizeof(xLightKit);

// Created lights by handle (index + 1), each with the record that made it:
// a handle read from elsewhere never reaches another kit's light. A
// destroyed kit frees its slots.
struct KitLight {
    // Null marks the slot as free.
    RpLight* light;
    const xLightKitLight* record;
};
std::vector<KitLight>& lightTable() {
    static std::vector<KitLight> table;
    return table;
}

// The first free slot is reused before the table grows, and occupied slots never move, so handles
// already written into records stay valid. Slot 0 gives handle 1, which leaves 0 to mean no light.
uint32_t keepLight(RpLight* light, const xLightKitLight* record) {
    auto& t = lightTable();
    for (size_t i = 0; i < t.size(); ++i)
        if (!t[i].light) {
            t[i] = {light, record};
            return static_cast<uint32_t>(i + 1);
        }
    t.push_back({light, record});
    return static_cast<uint32_t>(t.size());
}

uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

// The records a kit of `size` bytes can hold.
uint32_t recordsFitting(uint32_t count, uint32_t size) {
    // The caller must have checked that size covers the header, or the subtraction wraps. For
    // example, 258 bytes leave 242 after the header, room for two records, so a count of 5 becomes
    // 2.
    const uint32_t room = (size - kRecordsOffset) / sizeof(xLightKitLight);
    return count < room ? count : room;
}

// Header and records to host order, once: the header's record offset is 0
// in the file and 16 afterwards.
void toHostOrder(xLightKit* kit, uint32_t size) {
    if (kit->lightList == kRecordsOffset) {
        // Prepared before, or a file that stores the offset: either way no
        // more records than the asset holds.
        kit->lightCount = recordsFitting(kit->lightCount, size);
        return;
    }
    kit->tagID = swap32(kit->tagID);
    kit->groupID = swap32(kit->groupID);
    kit->lightCount = swap32(kit->lightCount);
    // The count is limited after it is swapped and before it bounds the loop below, which would
    // otherwise write past the end of the asset.
    kit->lightCount = recordsFitting(kit->lightCount, size);
    uint32_t* words = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(kit) + kRecordsOffset);
    // A record is 24 words, and floats and integers are swapped alike; the zero handle word is
    // unaffected.
    const size_t n = size_t(kit->lightCount) * (sizeof(xLightKitLight) / 4);
    for (size_t i = 0; i < n; ++i) words[i] = swap32(words[i]);
    // Marks the kit as converted; without it a second call would swap the words back.
    kit->lightList = kRecordsOffset;
}

// Rows start four floats apart, so r = 3 reads m[12] to m[14], the position.
RwV3d row(const float* m, int r) { return {m[r * 4], m[r * 4 + 1], m[r * 4 + 2]}; }

RwV3d normalised(RwV3d v, bool negate) {
    RwV3dNormalize(&v, &v);
    if (negate) v = {-v.x, -v.y, -v.z};
    return v;
}

RpLight* build(const xLightKitLight& rec) {
    RpLight* light = nullptr;
    switch (rec.type) {
        case 1: light = RpLightCreate(rpLIGHTAMBIENT); break;
        case 2: light = RpLightCreate(rpLIGHTDIRECTIONAL); break;
        case 3: light = RpLightCreate(rpLIGHTPOINT); break;
        case 4: light = RpLightCreate(rpLIGHTSPOTSOFT); break;
        default: return nullptr;
    }
    if (!light) return nullptr;
    RwRGBAReal c = {rec.color[0], rec.color[1], rec.color[2], rec.color[3]};
    // Dividing by the largest channel keeps the hue: (2, 1, 0.5) becomes (1, 0.5, 0.25). Alpha is
    // left as it is.
    if (c.red > 1.0f || c.green > 1.0f || c.blue > 1.0f) {
        float top = std::fmax(std::fmax(c.red, c.green), c.blue);
        if (!(top >= 1e-5f)) top = 1e-5f;
        c.red /= top, c.green /= top, c.blue /= top;
    }
    RpLightSetColor(light, &c);
    // An ambient light has neither place nor direction, so type 1 goes without a frame.
    if (rec.type > 1) {
        RwFrame* frame = RwFrameCreate();
        if (!frame) {
            // A light that cannot get its frame is given up here, so the caller sees a plain
            // failure and nothing leaks.
            RpLightDestroy(light);
            return nullptr;
        }
        RwMatrix* m = RwFrameGetMatrix(frame);
        // Negating right and at but not up is a half turn about the up axis, so the frame keeps
        // its handedness.
        m->right = normalised(row(rec.matrix, 0), true);
        m->up = normalised(row(rec.matrix, 1), false);
        m->at = normalised(row(rec.matrix, 2), true);
        m->pos = row(rec.matrix, 3);
        // The rows were written directly, so RenderWare has to be told that the matrix, and then
        // the frame, has changed.
        RwMatrixUpdate(m);
        RwFrameUpdateObjects(frame);
        RpLightSetFrame(light, frame);
    }
    if (rec.type > 2) RpLightSetRadius(light, rec.radius);
    if (rec.type == 4) RpLightSetConeAngle(light, rec.angle);
    return light;
}

}  // namespace

xLightKitLight* xLightKit_Lights(xLightKit* kit) {
    if (!kit || kit->lightList != kRecordsOffset) return nullptr;
    return reinterpret_cast<xLightKitLight*>(reinterpret_cast<uint8_t*>(kit) + kRecordsOffset);
}

RpLight* xLightKit_PlatLight(const xLightKitLight* light) {
    auto& t = lightTable();
    if (!light || light->platLight == 0 || light->platLight > t.size()) return nullptr;
    const KitLight& k = t[light->platLight - 1];
    return k.record == light ? k.light : nullptr;
}

void xLightKit_Prepare(void* data, uint32_t size) {
    if (!data || size < kRecordsOffset) return;
    xLightKit* kit = static_cast<xLightKit*>(data);
    toHostOrder(kit, size);
    xLightKitLight* lights = xLightKit_Lights(kit);
    for (uint32_t i = 0; i < kit->lightCount; ++i) {
        if (xLightKit_PlatLight(&lights[i])) break;
        RpLight* light = build(lights[i]);
        // A record of unknown type, or one whose light could not be made, gets handle 0, and the
        // loops in enable and destroy pass over it.
        lights[i].platLight = light ? keepLight(light, &lights[i]) : 0;
    }
}

void xLightKit_Enable(xLightKit* kit, RpWorld* world) {
    if (kit == gLastLightKit) return;
    // The old lights are taken out of the world passed now, so callers must pass the world they
    // were added to.
    if (xLightKitLight* old = xLightKit_Lights(gLastLightKit))
        for (uint32_t i = 0; i < gLastLightKit->lightCount; ++i)
            if (RpLight* l = xLightKit_PlatLight(&old[i])) RpWorldRemoveLight(world, l);
    gLastLightKit = kit;
    if (xLightKitLight* lights = xLightKit_Lights(kit))
        for (uint32_t i = 0; i < kit->lightCount; ++i)
            if (RpLight* l = xLightKit_PlatLight(&lights[i])) RpWorldAddLight(world, l);
    // The flag follows the pointer alone: a kit with no usable lights still turns baked lighting
    // off.
    iModelHack_DisablePrelight = kit ? 1 : 0;
}

xLightKit* xLightKit_GetCurrent(RpWorld*) { return gLastLightKit; }

void xLightKit_Destroy(xLightKit* kit) {
    xLightKitLight* lights = xLightKit_Lights(kit);
    if (!lights) return;
    // The kit leaves the world with its lights; models light as without a kit.
    if (kit == gLastLightKit) {
        gLastLightKit = nullptr;
        iModelHack_DisablePrelight = 0;
    }
    auto& t = lightTable();
    for (uint32_t i = 0; i < kit->lightCount; ++i) {
        RpLight* l = xLightKit_PlatLight(&lights[i]);
        if (!l) continue;
        // The light lets go of its frame before the frame is destroyed, so it never points at
        // freed memory. Ambient lights have no frame and skip this.
        if (RwFrame* f = RpLightGetFrame(l)) {
            RpLightSetFrame(l, nullptr);
            RwFrameDestroy(f);
        }
        RpLightDestroy(l);
        // The handle is still needed to find the slot, so the slot is freed first and the handle
        // cleared after.
        t[lights[i].platLight - 1] = {nullptr, nullptr};
        lights[i].platLight = 0;
    }
}
