/*
 * Finds the floor triangle nearest to a box's centre among the entities in two grids and the world
 * geometry. xSceneNearestFloorPoly loads the query into file-level variables, because the grid and
 * collision callbacks get no data pointer and read it from there. Entity triangles come through
 * floorEntCB and modelTriCB, world triangles through worldTriCB, and both end in testTriangle,
 * which updates the caller's xNearFloorPoly. Once sDone is set, the callbacks stop their walks and
 * the remaining stages are skipped.
 */
#include <cmath>

#include "engine/collision/xBound.h"
#include "engine/collision/xClumpColl.h"
#include "engine/collision/xCollide.h"
#include "engine/collision/xJSP.h"
#include "engine/entity/xEnt.h"
#include "engine/env/xEnv.h"
#include "engine/grid/xGrid.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "engine/scene/xSceneFloor.h"
#include "platform/collision/iCollideModel.h"
#include "sdk/rw/world/rpcollis.h"

namespace {
constexpr uint8_t kCollLevelTriangles = 5;
constexpr uint8_t kSelectStatDyn = XENT_COLLTYPE_STAT | XENT_COLLTYPE_DYN;
constexpr uint8_t kSelectWorld = 0x20;

// The search's working state, shared with its callbacks.
xNearFloorPoly* sPoly = nullptr;
xBound sBound;
RpIntersection sBoxIsect;
RpIntersection sSphereIsect;
uint8_t sChkby = 0;
uint8_t sSelect = 0;
xEnt* sEnt = nullptr;
xModelInstance* sModel = nullptr;
const xClumpCollBSPTree* sTree = nullptr;
bool sDone = false; // a floor right under the centre ends the search

xVec3 toVec(const RwV3d& v) { return {v.x, v.y, v.z}; }

void testTriangle(const xVec3 v[3], const xVec3& normal, uint32_t surface, xEnt* ent, xModelInstance* model)
{
    if (xSceneNearestFloorTriangle(sPoly, v, normal, surface, ent, model)) sDone = true;
}

RpCollisionTriangle* modelTriCB(RpIntersection*, RpCollisionTriangle* tri, RwReal, void*)
{
    xVec3 local[3];
    // Corners that can't be had skip this triangle only; returning tri keeps the intersection walk
    // going, while null would end it.
    if (!iModelTriangleCorners(*sModel, uint32_t(tri->index), local)) return tri;
    const xMat4x3& m = sModel->mat[0];
    xVec3 v[3];
    for (int i = 0; i < 3; ++i) xMat4x3Toworld(&v[i], &m, &local[i]);
    // The model was searched with a sphere around the box, which also reaches triangles outside
    // the box; those drop out here.
    if (!Mgc_TriBoxTest(v, sPoly->box)) return tri;
    xVec3 n = toVec(tri->normal);
    // Only the matrix's three axes are applied, as a direction must not take the translation.
    // Scaling in the matrix changes the length, hence the normalising before the y component is
    // compared with minNormalY.
    xVec3 normal = m.right * n.x + m.up * n.y + m.at * n.z;
    normal.safe_normalize(xVec3{0, 1, 0});
    testTriangle(v, normal, uint32_t(tri->index), sEnt, sModel);
    return sDone ? nullptr : tri;
}

int32_t floorEntCB(xEnt* ent, void*)
{
    // Returning 1 passes over the entity and continues the grid walk; 0 ends it.
    if (!(ent->moreFlags & XENT_MORE_FLOOR_SEARCH)) return 1;
    if (!(ent->collType & sSelect) || !(ent->chkby & sChkby)) return 1;
    xCollis c = {};
    xBoundHitsBound(&ent->bound, &sBound, &c);
    // The bound test comes first and spares the triangle walk for entities clear of the box.
    if (!(c.flags & k_HIT_IT) || ent->collLev != kCollLevelTriangles) return 1;
    xModelInstance* model = ent->collModel ? ent->collModel : ent->model;
    if (!model || !model->data || !model->mat) return 1;
    // iModelCollideEnd is called on both paths, also when the begin call returns 0 and the model
    // is skipped.
    if (iModelCollideBegin(model) == 0.0f) {
        iModelCollideEnd(model);
        return 1;
    }
    // modelTriCB reads both, so they must be set before the intersection call.
    sEnt = ent;
    sModel = model;
    RpAtomicForAllIntersections(model->data, &sSphereIsect, modelTriCB, nullptr);
    iModelCollideEnd(model);
    return sDone ? 0 : 1;
}

uint32_t worldSurface(const RpWorldSector* sector, int32_t index)
{
    // The index counts into the collision tree's triangles when a tree is searched, otherwise into
    // the sector's polygons. An index outside the sector gives surface 0.
    if (sTree) return sTree->triangles[index].matIndex;
    if (sector && index >= 0 && index < sector->numPolygons) return sector->polygons[index].matIndex;
    return 0;
}

RpCollisionTriangle* worldTriCB(RpIntersection*, RpWorldSector* sector, RpCollisionTriangle* tri, RwReal, void*)
{
    if (sTree && (sTree->triangles[tri->index].flags & kClumpCollTriNoFloor)) return tri;
    xVec3 v[3] = {toVec(*tri->vertices[0]), toVec(*tri->vertices[1]), toVec(*tri->vertices[2])};
    // World triangles are already in world space and were selected with the box itself, so they
    // need no transform or further box test. They carry no entity or model.
    testTriangle(v, toVec(tri->normal), worldSurface(sector, tri->index), nullptr, nullptr);
    return sDone ? nullptr : tri;
}

void searchWorld(xEnv* env)
{
    if (!env || !env->geom) return;
    if (env->geom->jsp) {
        sTree = env->geom->jsp->collTree;
        if (sTree) xClumpColl_ForAllIntersections(const_cast<xClumpCollBSPTree*>(sTree), &sBoxIsect, worldTriCB, nullptr);
    } else if (env->geom->world) {
        sTree = nullptr;
        RpCollisionWorldForAllIntersections(env->geom->world, &sBoxIsect, worldTriCB, nullptr);
    }
    // Cleared so that a later walk over plain world sectors doesn't look its indices up in this
    // tree.
    sTree = nullptr;
}
}  // namespace

int32_t xSceneNearestFloorPoly(xScene* sc, xNearFloorPoly* nfpoly, uint8_t chkby, uint8_t select)
{
    sPoly = nfpoly;
    sChkby = chkby;
    sSelect = select;
    sDone = false;
    const xBox& box = nfpoly->box;
    xVec3 centre = (box.upper + box.lower) * 0.5f;
    sBound = {};
    sBound.type = k_XBOUNDTYPE_BOX;
    sBound.box.box = box;
    // Runs once the box is filled in, since the grid checks below use the bound's qcd.
    xBoundUpdate(&sBound);
    sBoxIsect.type = rpINTERSECTBOX;
    sBoxIsect.t.box.sup = {box.upper.x, box.upper.y, box.upper.z};
    sBoxIsect.t.box.inf = {box.lower.x, box.lower.y, box.lower.z};
    sSphereIsect.type = rpINTERSECTSPHERE;
    sSphereIsect.t.sphere.center = {centre.x, centre.y, centre.z};
    // Half the diagonal, so the sphere encloses the whole box: a box of 2 by 2 by 2 gets a radius
    // of about 1.73.
    sSphereIsect.t.sphere.radius = 0.5f * (box.upper - box.lower).length();
    nfpoly->center = centre;
    // Doubles as the starting limit for squared distances and as the mark for "nothing found"
    // tested at the end.
    nfpoly->dist = k_XCOLLIS_NO_DIST;
    nfpoly->surface = 0;
    nfpoly->object = nullptr;
    nfpoly->model = nullptr;

    if (select & kSelectStatDyn) {
        xGridCheckPosition(&colls_grid, &nfpoly->center, &sBound.qcd, floorEntCB, nullptr);
        if (!sDone) xGridCheckPosition(&colls_oso_grid, &nfpoly->center, &sBound.qcd, floorEntCB, nullptr);
    }
    // The world shares dist with the entities, so it replaces their result only with a nearer
    // triangle.
    if ((select & kSelectWorld) && !sDone) searchWorld(sc->env);
    sPoly = nullptr;
    sEnt = nullptr;
    sModel = nullptr;
    if (nfpoly->dist == k_XCOLLIS_NO_DIST) return 0;
    // Squared until here: 6.25 becomes 2.5, and a floor directly over or under the centre stays 0.
    nfpoly->dist = std::sqrt(nfpoly->dist);
    return 1;
}
