#pragma once
// Boulder generators ("game_object:BoulderGenerator"): own a pool of
// boulders and, on events, bring one to life at a spawn point and throw it,
// with their own launch velocity and spread or on an arc to a target.

#include "engine/math/xMath3.h"
#include "engine/objects/xBase.h"

#include <cstddef>
#include <cstdint>

struct xDynAsset;
struct xEnt;
struct xEntBoulder;

// As stored: the dynamic header, the spawn object (an entity or a 12-byte
// marker), its offset and jitter, the launch velocity, cone angle in degrees
// and speed variation, the rolling axis and initial angular speed; the
// links, whose Connect_IOwnYou targets make the pool.
struct xBoulderGeneratorAsset {
    uint32_t id;
    uint8_t baseType, linkCount;
    uint16_t baseFlags;
    uint32_t type;
    uint16_t version, handle;
    uint32_t object;
    xVec3 offset;
    float offsetRand;
    xVec3 initvel;
    float velAngleRand;
    float velMagRand;
    xVec3 initaxis;
    float angvel;
};
static_assert(sizeof(xBoulderGeneratorAsset) == 72);

struct xBoulderGenerator {
    xBase base;
    xBoulderGeneratorAsset* bgasset;  // null: the asset was too short
    int32_t numBoulders;
    int32_t nextBoulder;
    xEntBoulder** boulderList;
    int32_t* boulderAges;
    uint32_t isMarker;
    void* objectPtr;  // the spawn entity, or markerPos
    xVec3 markerPos;  // the marker's position, in host order
    float lengthOfInitVel;
    xVec3 perp1, perp2;  // perpendicular to the launch velocity, as long as it
};

void xBoulderGenerator_Init(xBase& data, xDynAsset& asset, size_t size);
void xBoulderGenerator_Init(xBoulderGenerator* gen, xBoulderGeneratorAsset* asset, size_t size);
void xBoulderGenerator_Reset(xBoulderGenerator* gen);
void xBoulderGenerator_GenBoulder(xBoulderGenerator* gen);
void xBoulderGenerator_Launch(xBoulderGenerator* gen, const xVec3* target, float t);
// The pool index to bring to life next; -1 for an empty pool.
int32_t GetBoulderForGenerating(xBoulderGenerator* gen);
struct xLinkAsset;
// The boulders the Connect_IOwnYou links name (through groups too), counted,
// and listed when a list is given.
int32_t RecurseLinks(const xLinkAsset* links, int32_t count, xEntBoulder** list);
void BoulderGen_GiveBirth(xBoulderGenerator* gen, int32_t index);
int32_t xBoulderGenerator_EventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam,
                                  xBase* toParamWidget);
