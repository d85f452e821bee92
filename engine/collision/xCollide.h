#pragma once

#include <cstdint>

#include "engine/collision/xBox.h"
#include "engine/math/xMath3.h"

struct xBase;
struct xBound;
struct xEnt;
struct xModelInstance;
struct xQCData;
struct xScene;

// Ray flags: which limits the caller gave.
inline constexpr uint32_t XRAY3_USE_MIN = 0x400;
inline constexpr uint32_t XRAY3_USE_MAX = 0x800;

// Without USE_MIN it starts at 0, without USE_MAX it ends at 1 (units of dir).
struct xRay3
{
    xVec3 origin;
    xVec3 dir;
    float min_t;
    float max_t;
    uint32_t flags;
};

struct xLine3
{
    xVec3 p1;
    xVec3 p2;
};

// A ballistic path: gravity pulls along -y.
struct xParabola
{
    xVec3 initPos;
    xVec3 initVel;
    float gravity;
    float minTime;
    float maxTime;
};

// Result and request bits of xCollis::flags.
inline constexpr uint32_t k_HIT_IT = 0x1;
inline constexpr uint32_t k_HIT_0x2 = 0x2;
inline constexpr uint32_t k_HIT_0x4 = 0x4;
inline constexpr uint32_t k_HIT_0x8 = 0x8;
inline constexpr uint32_t k_HIT_INSIDE = 0x10;
inline constexpr uint32_t k_HIT_0x100 = 0x100;
inline constexpr uint32_t k_HIT_CALC_NORMAL = 0x200;
inline constexpr uint32_t k_HIT_CALC_TOHIT = 0x400;
inline constexpr uint32_t k_HIT_CALC_DEPEN = 0x800;
inline constexpr uint32_t k_HIT_CALC_HDNG = 0x1000;
inline constexpr uint32_t k_HIT_CALC_TRI = 0x2000;
inline constexpr uint32_t k_HIT_CALC_MASK = 0x1F00;
inline constexpr uint32_t k_HIT_NOT_STANDABLE = 0x20000;

// No distance found yet.
inline constexpr float k_XCOLLIS_NO_DIST = 1e38f;

struct xCollis
{
    struct tri_data
    {
        uint32_t index;
        float r;
        float d;
    };

    uint32_t flags;
    uint32_t id;
    xBase* object;
    xModelInstance* model;
    float dist;
    xVec3 normal;
    xVec3 toHit;
    xVec3 depen;
    xVec3 heading;
    tri_data tri;
};

struct xEntCollis
{
    uint8_t checkMask;
    uint8_t penMask;
    uint8_t envStart;
    uint8_t envEnd;
    uint8_t npcStart;
    uint8_t npcEnd;
    uint8_t dynStart;
    uint8_t dynEnd;
    uint8_t statStart;
    uint8_t statEnd;
    uint8_t count;
    xCollis colls[18];
    void (*postCollide)(xEnt* ent, xScene* scene, float dt, xEntCollis* collis);
    int32_t (*depenQuery)(xEnt* ent, xEnt* other, xScene* scene, float dt, xCollis* coll);
};

// Direction slots returned by xCollideGetCollsIdx.
enum
{
    k_XCOLLIS_FLOOR = 0,
    k_XCOLLIS_CEILING = 1,
    k_XCOLLIS_FRONT = 2,
    k_XCOLLIS_RIGHT = 3,
    k_XCOLLIS_BACK = 4,
    k_XCOLLIS_LEFT = 5
};

// Unit rows and their lengths, for frames that may carry scale: a row within
// 0.00001 of unit length is kept, a vanishing one becomes (0, 1, 0) with length 0.
void xCollideNormalizeRows(xMat4x3* m, xVec3* lengths);

void xCollideInit(xScene* sc);
void xCollideFastInit(xScene* sc);

// Record forms: 1 on contact; only the requested vectors are written.
uint32_t xSphereHitsSphere(const xSphere* a, const xSphere* b, xCollis* coll);
uint32_t xSphereHitsBox(const xSphere* a, const xBox* b, xCollis* coll);
uint32_t xBoxHitsSphere(const xBox* a, const xSphere* b, xCollis* coll);
uint32_t xSphereHitsOBB_nu(const xSphere* s, const xBox* b, const xMat4x3* m, xCollis* coll);
uint32_t xBoxHitsObb(const xBox* a, const xBox* b, const xMat4x3* mat, xCollis* coll);

bool xSphereHitsSphere(const xVec3& c1, float r1, const xVec3& c2, float r2);
bool xSphereHitsSphere(const xSphere& a, const xSphere& b);
bool xSphereHitsBox(const xVec3& c, float r, const xBox& box);
bool xSphereHitsBox(const xSphere& s, const xBox& box);
bool xSphereHitsOBB(const xVec3& c, float r, const xBox& box, const xMat4x3& mat);
bool xSphereHitsOBB(const xSphere& s, const xBox& box, const xMat4x3& mat);
bool xSphereHitsBound(const xSphere& s, const xBound& b);
bool xSphereHitsCapsule(const xVec3& center, float r, const xVec3& a, const xVec3& b, float capsuleR);
bool xSphereHitsVCylinder(const xVec3& center, float r, const xVec3& p, float radius, float height);
bool xSphereHitsVCircle(const xVec3& center, float r, const xVec3& p, float radius);
bool xOBBHitsOBB(const xBox& a, const xMat4x3& amat, const xBox& b, const xMat4x3& bmat);
uint32_t Mgc_BoxBoxTest(const xBox* a, const xMat4x3* amat, const xBox* b, const xMat4x3* bmat);
bool xRayHitsSphereFast(const xRay3* r, const xSphere* s);
bool xRayHitsBoxFast(const xRay3* r, const xBox* b);

// Asked whether a downward contact's hit surface can be stood on; the game's
// surface code installs it. Unset, every contact is standable.
extern bool (*xCollideStandOnQuery)(const xCollis* coll);

// Slot 0-5 for a contact lying along dir from the query's centre.
int32_t xCollideGetCollsIdx(const xCollis* coll, const xVec3* dir, const xMat3x3* frame);

void xParabolaRecenter(xParabola* p, float t);

void xQuickCullForRay(xQCData* q, const xRay3* r);
void xQuickCullForBox(xQCData* q, const xBox* box);
void xQuickCullForLine(xQCData* q, const xLine3* ln);

struct xEnv;

// Earliest time in [minTime, maxTime) at which the path crosses a triangle of
// the environment's tree level, or of its world in short chords when the
// scene has no tree; dist holds that time.
uint32_t xParabolaHitsEnv(xParabola* p, const xEnv* env, xCollis* coll);

// Sphere against the nearest triangle of a model (its world pose).
uint32_t xSphereHitsModel(const xSphere* s, const xModelInstance* model, xCollis* coll);
// Fills r and d of a model triangle hit whose index is set; centre and toHit in model space.
void xCollideCalcTri(xCollis::tri_data& tri, const xModelInstance& model, const xVec3& center, const xVec3& toHit);
// World position of a stored triangle hit in the model's current pose.
xVec3 xCollisTriHit(const xCollis::tri_data& tri, const xModelInstance& model);
