/*
 * Builds the scene's volume records from their assets and turns the ones listed as occluders into
 * planes for one camera position. The records are filled first, then events add volumes to
 * gOccludeList or drop them from it, and zVolume_OccludePrecalc reads that list to fill
 * gOccludeCalc. The list holds plain pointers into the module's own array, so its entries are good
 * only while that array stands. The planes are rebuilt from nothing at each call and go stale once
 * the camera or the list changes.
 */
#include "game/worldobj/zVolume.h"

#include "engine/collision/xQuickCull.h"
#include "engine/objects/xEvent.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/serial/xserializer.h"
#include "game/worldobj/zOwnerArray.h"

#include <cmath>
#include <cstring>

namespace {
constexpr uint32_t kAssetType = 0x564F4C55;  // 'VOLU'
constexpr uint32_t kOccludeOn = 264, kOccludeOff = 265;
zOwnerArray<xVolume> sArray;

// Copies the bytes because an asset offset need not be aligned for a float; the value is taken in
// host byte order, with no swap.
float readFloat(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}
xVec3 readVec(const uint8_t* p) { return {readFloat(p), readFloat(p + 4), readFloat(p + 8)}; }

xVec3 cross(const xVec3& a, const xVec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
xVec3 unit(const xVec3& v) {
    const float l = std::sqrt(v.dot(v));
    // A zero vector comes back unchanged instead of being divided by zero.
    return l > 0.0f ? v / l : v;
}
}  // namespace

xVolume* gOccludeList[kOccludeMax];
int32_t gOccludeCount = 0;
zVolumeOccludeCalc gOccludeCalc[kOccludeMax];
int32_t gOccludeCalcCount = 0;

void xVolume::Init(const xBaseAsset* a) {
    xBaseInit(&base, a);
    asset = reinterpret_cast<const uint8_t*>(a);
    base.links = base.linkCount ? reinterpret_cast<const xLinkAsset*>(asset + kVolumeLinksAt) : nullptr;
    bound = {};
    std::memcpy(&bound.qcd, asset + kVolumeBoundAt, sizeof bound.qcd);
    bound.type = asset[kVolumeTypeAt];
    // The two shapes share offsets: a sphere's radius sits where a box keeps its upper corner's x,
    // so the type must be known before these are read.
    if (bound.type == k_XBOUNDTYPE_SPHERE) {
        bound.sph.center = readVec(asset + kVolumeCenterAt);
        bound.sph.r = readFloat(asset + kVolumeUpperAt);
    } else {
        bound.box.center = readVec(asset + kVolumeCenterAt);
        bound.box.box.upper = readVec(asset + kVolumeUpperAt);
        bound.box.box.lower = readVec(asset + kVolumeLowerAt);
    }
    rot = readFloat(asset + kVolumeRotAt);
    xpivot = readFloat(asset + kVolumePivotAt);
}

void xVolume::Reset() {
    if (asset) xBaseReset(&base, reinterpret_cast<const xBaseAsset*>(asset));
}

void xVolume::Save(xSerial* s) { xBaseSave(&base, s); }
void xVolume::Load(xSerial* s) { xBaseLoad(&base, s); }

void zVolumeInit() {
    sArray.init(kAssetType, 29);
    for (uint16_t i = 0; i < sArray.count; ++i) {
        uint32_t size = 0;
        void* asset = xSTFindAssetByType(kAssetType, i, &size);
        // The size test covers the fixed fields Init reads, the last of which, the pivot, ends at
        // 0x60, below the links at 0x64.
        xVolume* v = &sArray.items[i];
        // A refused asset keeps the empty record the array gave it.
        if (asset && v->base.id && size >= kVolumeLinksAt) zVolumeInit(v, static_cast<const xBaseAsset*>(asset));
    }
}

void zVolumeInit(xVolume* vol, const xBaseAsset* asset) {
    vol->Init(asset);
    vol->base.eventHandler = zVolumeEventCB;
}

xVolume* zVolumeGetVolume(uint16_t n) { return sArray.get(n); }

uint16_t zVolumeCount() { return sArray.count; }

int32_t zVolumeEventCB(xBase*, xBase* to, uint32_t toEvent, const float*, xBase*) {
    xVolume* v = reinterpret_cast<xVolume*>(to);
    switch (toEvent) {
    case eEventReset: v->Reset(); break;
    case kOccludeOn: {
        // A full list ignores the request, and a volume already listed is not added twice, so one
        // off event is enough to remove it.
        if (gOccludeCount >= kOccludeMax) break;
        bool listed = false;
        for (int32_t i = 0; i < gOccludeCount; ++i) listed = listed || gOccludeList[i] == v;
        if (!listed) gOccludeList[gOccludeCount++] = v;
        break;
    }
    case kOccludeOff:
        for (int32_t i = 0; i < gOccludeCount; ++i)
            if (gOccludeList[i] == v) {
                // The last entry fills the gap, so order is not kept: taking a out of a, b, c
                // leaves c, b.
                gOccludeList[i] = gOccludeList[--gOccludeCount];
                break;
            }
        break;
    default: break;
    }
    return 1;
}

void zVolume_OccludePrecalc(const xVec3* camPos) {
    gOccludeCalcCount = 0;
    const xVec3 P = *camPos;
    for (int32_t i = 0; i < gOccludeCount; ++i) {
        const xVolume* v = gOccludeList[i];
        const xBox& b = v->bound.box.box;
        const float c = std::cos(v->rot), s = std::sin(v->rot), px = v->xpivot;
        // The occluder is the box's face at lower z, turned about the vertical line through x =
        // px, z = lower z. With x from 0 to 10, pivot 5 and a quarter turn, A and B land at x 5,
        // with z 5 below and 5 above lower z.
        const xVec3 A = {px + c * (b.lower.x - px), b.lower.y, b.lower.z + s * (b.lower.x - px)};
        const xVec3 B = {px + c * (b.upper.x - px), b.lower.y, b.lower.z + s * (b.upper.x - px)};
        const xVec3 C = {B.x, b.upper.y, B.z}, D = {A.x, b.upper.y, A.z};
        xVec3 n = unit(cross(B - A, C - A));
        float d = n.dot(A), e = n.dot(P);
        // Turns the normal away from the camera, so the camera is on the side where n.dot(point)
        // is below d.
        if (e > d) {
            n = n * -1.0f;
            d = -d;
            e = -e;
        }
        // Drops an occluder whose plane passes within one unit of the camera, and also one with no
        // area, whose normal is zero. Results can therefore be fewer than the listed volumes, and
        // their indices need not match.
        if (std::fabs(e - d) < 1.0f) continue;
        const xVec3 corner[4] = {A, B, C, D};
        xVec3 en[4];
        // Each edge plane holds the camera and two neighbouring corners; together the four bound
        // the space seen through the rectangle.
        for (int k = 0; k < 4; ++k) en[k] = unit(cross(corner[k] - P, corner[(k + 1) % 4] - P));
        // C lies opposite the first edge, so it shows which side is inside. All four normals share
        // one winding, so this single test flips them together and the inside ends up on the
        // greater side of each.
        if (en[0].dot(A) > en[0].dot(C))
            for (xVec3& q : en) q = q * -1.0f;
        zVolumeOccludeCalc& r = gOccludeCalc[gOccludeCalcCount++];
        r.nx = n.x, r.ny = n.y, r.nz = n.z, r.d = d;
        for (int k = 0; k < 4; ++k) {
            r.edge_d[k] = en[k].dot(corner[k]);
            r.edge_nx[k] = en[k].x, r.edge_ny[k] = en[k].y, r.edge_nz[k] = en[k].z;
        }
    }
}

void zVolumeSetup() {
    for (uint16_t i = 0; i < sArray.count; ++i) xQuickCullForEverything(&sArray.items[i].bound.qcd);
}
