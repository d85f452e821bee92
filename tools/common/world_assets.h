#pragma once
// Builds the world assets a level's movers are made of, as they lie on the
// disc (big-endian): model information ("MINF"), animation lists ("ALST"),
// markers ("MRKR"), the own parts of move points ("MVPT"), portals ("PORT")
// and surfaces ("SURF"), surface mappers ("MAPR"), and the 48-byte motion
// inside platforms, pendulums and buttons.

#include <cstdint>
#include <string>
#include <vector>

namespace objwrite {

struct ModelInfoEntry {
    uint32_t modelId = 0;  // a model or another model-information asset
    uint16_t flags = 0;
    uint8_t parent = 0;    // an earlier entry
    uint8_t bone = 0;
};
struct ModelParam {
    std::string name;
    std::string value;
};
struct ModelInfo {
    uint32_t animTableId = 0;
    uint32_t brainHash = 0;  // the hash of the brain's name (the NPC type it makes), 0 none
    std::vector<ModelInfoEntry> entries;
    std::vector<ModelParam> params;
    int64_t countOverride = -1;  // a count other than the entries' (bad input on purpose)
};
std::vector<uint8_t> modelInfoAsset(const ModelInfo& info);

// Ten animation ids: idle, then the numbered ones; missing ones are 0.
std::vector<uint8_t> animListAsset(const std::vector<uint32_t>& anims);

std::vector<uint8_t> markerAsset(const float pos[3]);

struct MovePointFields {
    float pos[3] = {0, 0, 0};
    uint16_t weight = 1;
    uint8_t on = 1;
    uint8_t curve = 0;
    float delay = 0;
    float zoneRadius = 0;
    float arenaRadius = 0;
    std::vector<uint32_t> next;
};
// What follows a move point's header, up to its links.
std::vector<uint8_t> movePointBody(const MovePointFields& f);

struct PortalFields {
    uint32_t cameraId = 0;
    uint32_t markerId = 0;
    float angle = 1000;  // degrees; 1000 or more keeps the player's facing
    std::string scene;   // four characters
};
std::vector<uint8_t> portalBody(const PortalFields& f);

struct SurfaceFields {
    uint8_t damageType = 0;
    uint8_t sticky = 0;
    uint8_t damageFlags = 0;  // 0x1 damage passes through
    uint8_t slideStart = 20, slideStop = 10;  // whole degrees
    uint8_t physics = 0;  // 0x1 slide, 0x2 match orientation, 0x4 step, 0x8 cannot be stood on, 0x10 out of bounds
    float friction = 1;
    uint8_t on = 1;
    float outOfBoundsDelay = -1;  // seconds; negative: the game's own
    // Material effects of the world materials mapped to it: flags (0x1
    // environment map, 0x2 bump map, 0x4 both, 0x10 the map follows the
    // camera), the textures' ids and the coefficients.
    uint32_t matfxFlags = 0;
    uint32_t bumpmapId = 0, envmapId = 0;
    float shininess = 0, bumpiness = 0;
};
// What follows a surface's header, up to its links (292 bytes).
std::vector<uint8_t> surfaceBody(const SurfaceFields& f);

struct MapperRow {
    uint32_t surfaceId = 0;
    uint32_t material = 0;  // the world's material index
};
std::vector<uint8_t> mapperAsset(const std::vector<MapperRow>& rows);

struct MotionFields {
    uint8_t type = 0;  // 0 extend/retract, 1 orbit, 2 spline, 3 move point, 4 mechanism, 5 pendulum
    uint8_t banking = 0;
    uint16_t flags = 0;  // 0x1 faces along its path, 0x4 starts stopped
    float er[10] = {};   // retracted position, offset out, times out, wait, back, wait
    float orbit[6] = {}; // centre, half-axes x and z, period
    uint32_t mpFlags = 0, mpStart = 0;
    float mpSpeed = 0;
    uint8_t mech[4] = {};  // kind, flags, slide axis, turn axis
    float mechValues[10] = {};  // slide distance, time, ease in, out; turn degrees, time, ease in, out; delays
    float pen[4] = {};  // length, range (radians), period, phase (radians)
};
// The 48 bytes of a motion.
std::vector<uint8_t> motionAsset(const MotionFields& m);

// Where the motion lies in the own part (after the 84-byte entity part) of
// an owner of the given asset type; -1 when the type has no fixed place.
int motionPlace(const std::string& assetType);

}  // namespace objwrite
