#pragma once
// The scene entity: the base object plus model chain, bound, collision type
// and masks, optional motion frame and collision record, and the hooks each
// object type plugs its behaviour into. Every entity asset starts with
// xEntAsset.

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
struct xFFX;
struct xSurface;
struct RpAtomic;
struct xVec3;
struct xMat4x3;
class xSerial;
namespace anim_coll {
struct data;
}

typedef void (*xEntUpdateCallback)(xEnt* ent, xScene* sc, float dt);
typedef void (*xEntBoundUpdateCallback)(xEnt* ent, xVec3* pos);
typedef void (*xEntMoveCallback)(xEnt* ent, xScene* sc, float dt, xEntFrame* frame);
typedef void (*xEntRenderCallback)(xEnt* ent);
typedef void (*xEntTranslateCallback)(xEnt* ent, xVec3* dpos, xMat4x3* dmat);

// The entity part of every entity asset, in host order once the asset is
// prepared (84 bytes on the disc).
struct xEntAsset {
    xBaseAsset base;
    uint8_t flags;
    uint8_t subtype;
    uint8_t pflags;
    uint8_t moreFlags;
    uint32_t reserved0;  // carried, not read
    uint32_t surfaceID;
    xVec3 ang;  // yaw, pitch, roll
    xVec3 pos;
    xVec3 scale;
    float redMult;
    float greenMult;
    float blueMult;
    float seeThru;
    uint32_t reserved1;  // carried, not read
    uint32_t modelInfoID;
    uint32_t animListID;
};
static_assert(sizeof(xEntAsset) == 84, "entity header as stored");

// Swaps the entity header that follows an already swapped base header.
// Returns 0 (the links' place is the owner type's), -1 when too short.
int32_t xEntAssetLayout(uint8_t* data, uint32_t size);
// The player's asset: the entity header, its links (from byte 84), then the
// id of its light kit.
int32_t xEntPlayerAssetLayout(uint8_t* data, uint32_t size);

// flags
enum : uint8_t {
    XENT_VISIBLE = 0x01,
    XENT_STACKABLE = 0x02,
    XENT_NPC_PLAIN_RENDER = 0x40,
    XENT_CUTSCENE_HIDDEN = 0x80,
};

// pflags
enum : uint8_t {
    XENT_PHYS_MOVE = 0x01,
    XENT_PHYS_PHYSICS = 0x02,
    XENT_PHYS_GRAVITY = 0x04,
    XENT_PHYS_FRICTION = 0x08,
    XENT_PHYS_DRAG = 0x10,
    XENT_PHYS_LANDABLE_SPHERE = 0x20,
    XENT_PHYS_FLOOR_PUSH = 0x80,
};

// moreFlags
enum : uint8_t {
    XENT_MORE_PER_TRIANGLE = 0x02,
    XENT_MORE_HITTABLE = 0x10,
    XENT_MORE_ANIM_COLL = 0x20,
    XENT_MORE_FLOOR_SEARCH = 0x80,
};

// Collision types; chkby and penby are masks of them.
enum : uint8_t {
    XENT_COLLTYPE_NONE = 0,
    XENT_COLLTYPE_TRIG = 1,
    XENT_COLLTYPE_STAT = 2,
    XENT_COLLTYPE_DYN = 4,
    XENT_COLLTYPE_NPC = 8,
    XENT_COLLTYPE_PLYR = 16,
    XENT_CHKBY_KEEP_IN_GRID = 0x80,
};

// Per-triangle collision against the model.
inline constexpr uint8_t k_XENT_COLLLEV_TRIANGLES = 5;

struct xEntShadow {
    xVec3 pos;
    xVec3 vec;
    RpAtomic* shadowModel;  // drawn in place of the first model's atomic, or null
    float dst_cast;
    float radius[2];
};

struct xEnt {
    xBase base;
    const xEntAsset* asset;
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
    xEntTranslateCallback transl;
    xFFX* ffx;
    xEnt* driver;
    int32_t driveMode;  // 0 follows the driver's translation, 1 its whole motion
    xEntShadow* entShadow;
    anim_coll::data* animColl;
};

void xEntInit(xEnt* ent, xEntAsset* asset);
void xEntInitForType(xEnt* ent);
void xEntSetup(xEnt* ent);
void xEntReset(xEnt* ent);
void xEntSave(xEnt* ent, xSerial* s);
void xEntLoad(xEnt* ent, xSerial* s);

xModelInstance* xEntLoadModel(xEnt* ent, RpAtomic* imodel);
void xEntRender(xEnt* ent);
void xEntSetupPipeline(xModelInstance* model);
void xEntSetupPipeline(xSurface* surf, RpAtomic* model);
void xEntRestorePipeline(xModelInstance* model);
void xEntRestorePipeline(xSurface* surf, RpAtomic* model);

void xEntAddHittableFlag(xEnt* ent);
void xEntAddShadowRecFlag(xEnt* ent);
bool xEntValidType(uint8_t baseType);

void xEntShow(xEnt* ent);
void xEntHide(xEnt* ent);
void xEntEnable(xEnt* ent);
uint32_t xEntIsVisible(const xEnt* ent);
// 1 while the entity's base is enabled.
uint32_t xEntIsEnabled(const xEnt* ent);

// The position of the model's frame (the origin for an entity without a model).
const xVec3* xEntGetPos(const xEnt* ent);
xVec3* xEntGetCenter(const xEnt* ent);

void xEntInitShadow(xEnt& ent, xEntShadow& shadow);
xBox* xEntGetAllEntsBox();
void xEntSceneInit();
void xEntSceneExit();
// Keeps the frame's time step, which the scene update hands over.
void xEntSetTimePassed(float sc);

// The frame of a model instance (its matrix 0).
xMat4x3* xModelGetFrame(xModelInstance* model);

struct xAnimTable;
// The automatic animation table: "Idle01" looping, "Anim02" to "Anim05" played
// once and back to "Idle01".
xAnimTable* xEnt_AnimTable_AutoEventSmall();
