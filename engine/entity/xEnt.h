#pragma once
// The scene entity record. Only the fields the scene and the base object code
// use are here so far; the entity module proper fills in the rest.

#include "engine/collision/xBound.h"
#include "engine/grid/xGrid.h"
#include "engine/objects/xBase.h"

#include <cstdint>

struct xScene;
struct xEnt;
struct xModelInstance;
struct xLightKit;
struct xEntFrame;
struct xEntCollis;
struct xVec3;

typedef void (*xEntUpdateCallback)(xEnt* ent, xScene* sc, float dt);
typedef void (*xEntBoundUpdateCallback)(xEnt* ent, xVec3* pos);
typedef void (*xEntMoveCallback)(xEnt* ent, xScene* sc, float dt, xEntFrame* frame);
typedef void (*xEntRenderCallback)(xEnt* ent);

enum : uint8_t {
    XENT_VISIBLE = 0x01,
    XENT_CUTSCENE_HIDDEN = 0x80,
};

// moreFlags: offers its triangles to the nearest-floor search.
enum : uint8_t {
    XENT_MORE_FLOOR_SEARCH = 0x80,
};

enum : uint8_t {
    XENT_COLLTYPE_NONE = 0,
    XENT_COLLTYPE_TRIG = 1,
    XENT_COLLTYPE_STAT = 2,
    XENT_COLLTYPE_DYN = 4,
    XENT_COLLTYPE_NPC = 8,
    XENT_COLLTYPE_PLYR = 16,
};

struct xEnt {
    xBase base;
    const void* asset;
    uint16_t updateCounter;
    uint8_t flags;
    uint8_t miscFlags;
    uint8_t subtype;
    uint8_t pflags;
    uint8_t moreFlags;
    uint8_t isCulled;
    uint8_t drivingCount;
    uint8_t numFFX;
    uint8_t collType;
    uint8_t collLev;
    uint8_t chkby;
    uint8_t penby;
    xModelInstance* model;
    xModelInstance* collModel;
    xModelInstance* camcollModel;
    xLightKit* lightKit;
    xEntUpdateCallback update;
    xEntUpdateCallback endUpdate;
    xEntBoundUpdateCallback bupdate;
    xEntMoveCallback move;
    xEntRenderCallback render;
    xEntFrame* frame;
    xEntCollis* collis;
    xGridBound gridb;  // the link into the collision grids
    xBound bound;
};

void xEntShow(xEnt* ent);
void xEntHide(xEnt* ent);
void xEntEnable(xEnt* ent);
uint32_t xEntIsVisible(const xEnt* ent);

struct xAnimTable;
// The automatic animation table: "Idle01" looping, "Anim02" to "Anim05" played
// once and back to "Idle01".
xAnimTable* xEnt_AnimTable_AutoEventSmall();
