/*
 * Keeps geometry from coming between the target and the camera. xCameraCollide sweeps one sphere
 * against the world first, then walks two entity grids that hand their candidates to
 * SweptSphereHitsCameraEnt, which drops what should not block and sweeps the rest. They all work
 * on the same xSweptSphere, and the camera is moved once, after the last walk, from the nearest
 * distance held there.
 */
#include "engine/camera/xCameraCollide.h"

#include <algorithm>

#include "engine/camera/xCamera.h"
#include "engine/collision/xCollide.h"
#include "engine/collision/xSweptSphere.h"
#include "engine/entity/xEnt.h"
#include "engine/grid/xGrid.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "engine/scene/xSceneQuery.h"

namespace {

// Only what blocks the player blocks the camera.
constexpr uint8_t kBlocksPlayer = 0x10;
// An invisible wall of this collision level is swept as its model.
constexpr uint8_t kCollLevelModel = 5;

xBox grown(const xBox& b, float r) {
    return {{b.upper.x + r, b.upper.y + r, b.upper.z + r}, {b.lower.x - r, b.lower.y - r, b.lower.z - r}};
}

// The ray against the entity's bound grown by the sweep's radius.
bool rayMeetsGrownBound(const xRay3* ray, const xBound& bound, float radius) {
    switch (bound.type) {
    case k_XBOUNDTYPE_SPHERE: {
        xSphere s = bound.sph;
        s.r += radius;
        return xRayHitsSphereFast(ray, &s);
    }
    case k_XBOUNDTYPE_BOX: {
        const xBox b = grown(bound.box.box, radius);
        return xRayHitsBoxFast(ray, &b);
    }
    case k_XBOUNDTYPE_OBB: {
        const xMat4x3* m = bound.mat;
        if (!m) return false;
        // The length of the right row stands for the scale of all three axes; a zero scale is
        // turned away before it is divided by.
        const float scale = xVec3Length(&m->right);
        if (!(scale > 0.0f)) return false;
        // Into the box's frame: the rows are the box's scaled axes.
        const float inv2 = 1.0f / (scale * scale);
        // Dividing by the squared scale removes the row's own length from the dot product and the
        // box's scale as well: with rows of length 2, a point 4 units along right gives 8 / 4 = 2
        // box units.
        const xVec3 rel = ray->origin - m->pos;
        xRay3 local = *ray;
        local.origin = {xVec3Dot(&rel, &m->right) * inv2, xVec3Dot(&rel, &m->up) * inv2,
                        xVec3Dot(&rel, &m->at) * inv2};
        // The direction is not normalized again, so min_t and max_t still mark the same world
        // points on the local ray.
        local.dir = {xVec3Dot(&ray->dir, &m->right) * inv2, xVec3Dot(&ray->dir, &m->up) * inv2,
                     xVec3Dot(&ray->dir, &m->at) * inv2};
        const xBox b = grown(bound.box.box, radius / scale);
        return xRayHitsBoxFast(&local, &b);
    }
    default:
        return false;
    }
}

}  // namespace

void SweptSphereHitsCameraEnt(xScene*, xRay3* ray, xQCData* qcd, xEnt* ent, void* data) {
    auto* sws = static_cast<xSweptSphere*>(data);
    if (!ent->camcollModel || !(ent->chkby & kBlocksPlayer)) return;
    if (qcd && !xQuickCullIsects(qcd, &ent->bound.qcd)) return;
    // An invisible entity counts only if it uses the invisible wall geometry. Below, it is swept
    // as its bound's box, except at kCollLevelModel, where it goes on to the model sweep like a
    // visible one.
    if (!xEntIsVisible(ent)) {
        if (!ent->model || !sInvisWallHack || ent->model->data != sInvisWallHack) return;
        if (ent->collLev != kCollLevelModel) {
            if (ent->bound.type == k_XBOUNDTYPE_BOX) xSweptSphereToBox(sws, &ent->bound.box.box, nullptr);
            else if (ent->bound.type == k_XBOUNDTYPE_OBB) xSweptSphereToBox(sws, &ent->bound.box.box, ent->bound.mat);
            return;
        }
    }
    // A cheap rejection before the model sweep. The bound is grown because the sphere can touch
    // what its centre line misses by up to the radius.
    if (!rayMeetsGrownBound(ray, ent->bound, sws->radius)) return;
    xModelInstance* cm = ent->camcollModel;
    if (cm->data && cm->mat) xSweptSphereToModel(sws, cm->data, reinterpret_cast<RwMatrixTag*>(cm->mat));
}

void xCameraCollide(xCamera* cam) {
    const xMat4x3* tgt = cam->tgt_mat;
    if (!tgt || !cam->scene) return;
    xVec3 start = tgt->pos;
    start.y += XCAM_COLLIS_LIFT;
    xVec3 end = cam->mat.pos;
    xSweptSphere sws;
    xSweptSpherePrepare(&sws, &start, &end, XCAM_COLLIS_RADIUS);
    xSweptSphereToEnv(&sws, cam->scene->env);

    xRay3 ray;
    ray.origin = start;
    ray.dir = end - start;
    // The floor avoids a division by zero when the camera sits on the start point.
    const float len = std::max(xVec3Length(&ray.dir), 1e-5f);
    ray.dir = ray.dir * (1.0f / len);
    ray.min_t = 0.0f;
    ray.max_t = len;
    ray.flags = XRAY3_USE_MIN | XRAY3_USE_MAX;
    xQCData qcd;
    xQuickCullForRay(&qcd, &ray);
    xRayHitsGrid(&colls_grid, cam->scene, &ray, SweptSphereHitsCameraEnt, &qcd, &sws);
    xRayHitsGrid(&colls_oso_grid, cam->scene, &ray, SweptSphereHitsCameraEnt, &qcd, &sws);

    // A hit at 2.5 on a sweep of length 4 puts the camera 2.5 from the start; a hit at 0.3 is
    // raised to 0.6. Without a hit the position stays as it was.
    if (sws.nearest < sws.length) cam->mat.pos = start + ray.dir * std::max(XCAM_COLLIS_MIN_DIST, sws.nearest);
}
