#pragma once
// Light kits: fixed sets of middleware lights built in place inside 'LKIT'
// assets and switched into a world as a whole.
#include <cstdint>

struct RpLight;
struct RpWorld;

// One light record of the asset (96 bytes). In the package the words are
// big-endian; preparing the kit turns them to host order in place.
struct xLightKitLight {
    uint32_t type;  // 1 ambient, 2 directional, 3 point, 4 soft-edged spot
    float color[4];
    float matrix[16];  // right, up, at, position rows; the fourth word of each is not read
    float radius;
    float angle;
    uint32_t platLight;  // 0 in the file; the created light's handle once prepared
};
static_assert(sizeof(xLightKitLight) == 96, "light records are 96 bytes");

// The asset header. lightList holds the records' offset from the header (16)
// once the kit is prepared, 0 in the file.
struct xLightKit {
    uint32_t tagID;
    uint32_t groupID;
    uint32_t lightCount;
    uint32_t lightList;
};
static_assert(sizeof(xLightKit) == 16, "the header is four words");

extern xLightKit* gLastLightKit;

// Builds the kit's lights once (a record whose light exists ends the walk):
// colours above 1 are scaled down by their largest channel, directional and
// positioned lights get a frame from the record's matrix, point and spot
// lights their radius, soft spots their cone angle. `size` is the asset's size:
// records past it are left alone, and a kit too small for its header is not
// touched at all.
void xLightKit_Prepare(void* data, uint32_t size);
// Swaps the kit's lights into the world in place of the last kit's; a kit
// turns the models' baked lighting off, no kit turns it back on.
void xLightKit_Enable(xLightKit* kit, RpWorld* world);
xLightKit* xLightKit_GetCurrent(RpWorld* world);
void xLightKit_Destroy(xLightKit* kit);

// The kit's records, or null before it is prepared.
xLightKitLight* xLightKit_Lights(xLightKit* kit);
// The light a prepared record made, or null.
RpLight* xLightKit_PlatLight(const xLightKitLight* light);
