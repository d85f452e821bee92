/*
 * Lets a rider move along with the entity it stands on. Mounting stores the rider's place in the
 * driver's space, and each update turns what the driver has done since into a displacement, scaled
 * by a strength that fades in. Dismounting hands the driver over to a second, fading-out share, so
 * for a while the old and the new driver can both move the rider. The stored places are renewed at
 * the end of an update, ready for the next one.
 */
#include "engine/entity/xEntDrive.h"

#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"

#include <cmath>

namespace {

// The heading of a frame whose rows may carry scale.
float frameYaw(const xMat4x3& m) {
    // Works on a copy, because normalising changes the rows and the driver's own matrix must keep
    // its scale.
    xMat4x3 n = m;
    xVec3 lengths;
    xCollideNormalizeRows(&n, &lengths);
    xVec3 ypr;
    xMat3x3GetEuler(&n, &ypr);
    return ypr.x;
}

// The world point of the triangle on the driver's model placed at the
// driver's frame, taken into that frame's space.
xVec3 trianglePointInFrame(const xCollis::tri_data& tri, xModelInstance& model, const xMat4x3& frame) {
    xMat4x3* mat = xModelGetFrame(&model);
    // The model's matrix is only borrowed: the triangle's point is read through it, so it is
    // replaced for that one call and then put back.
    const xMat4x3 saved = *mat;
    *mat = frame;
    const xVec3 world = xCollisTriHit(tri, model);
    *mat = saved;
    xVec3 local;
    xMat4x3Tolocal(&local, &frame, &world);
    return local;
}

}  // namespace

void xEntDriveInit(xEntDrive* drv, xEnt* driven) {
    if (!drv) return;
    // Clears every flag, including the heading one, so that flag has to be set after this call.
    drv->flags = 0;
    drv->driven = driven;
    drv->driver = nullptr;
    drv->odriver = nullptr;
    drv->s = drv->tm = drv->tmr = 0.0f;
    drv->os = drv->otm = drv->otmr = 0.0f;
}

void xEntDriveMount(xEntDrive* drv, xEnt* driver, float mt, const xCollis* coll) {
    if (!drv) return;
    xEnt* rider = drv->driven;
    if (!rider || !rider->frame || !driver || !driver->frame) {
        xEntDriveInit(drv, rider);
        return;
    }
    drv->dloc = xVec3{0.0f, 0.0f, 0.0f};
    drv->driver = driver;
    ++driver->drivingCount;
    // True when the rider returns to the driver it is still fading out from.
    const bool remount = driver == drv->odriver && drv->os != 0.0f;
    // No blend-in time follows at once: the timer would never run to raise it.
    if (mt <= 0.0f) {
        drv->s = 1.0f;
        drv->tmr = 0.0f;
    } else if (remount) {
        // Carries on from the strength the blend-out reached.
        drv->s = drv->os;
        // With mt 0.5 and a strength of 0.4 reached, 0.3 remains, and the update's 1 - 0.3 / 0.5
        // gives 0.4 again, so there is no jump.
        drv->tmr = mt * (1.0f - drv->s);
    } else {
        drv->s = 0.0f;
        drv->tmr = mt;
    }
    drv->tm = mt;
    // The old share ends here, otherwise the same driver would move the rider twice.
    if (remount) {
        drv->odriver = nullptr;
        drv->os = drv->otm = drv->otmr = 0.0f;
    }
    const xMat4x3& dm = driver->frame->mat;
    if (drv->flags & XENTDRIVE_FOLLOW_HEADING) drv->yaw = frameYaw(dm);
    if (coll && (coll->flags & k_HIT_CALC_TRI) && driver->model) {
        drv->flags |= XENTDRIVE_ON_TRIANGLE;
        drv->tri = coll->tri;
        const xVec3 world = xCollisTriHit(drv->tri, *driver->model);
        xMat4x3Tolocal(&drv->tri_pos, &dm, &world);
        // Only the pointer is kept and later updates read through it, so the contact must outlive
        // the ride. The triangle itself is copied.
        drv->coll = coll;
    }
    // The same point in the world and in the driver's space; their later difference is the
    // driver's motion.
    drv->q = rider->frame->mat.pos;
    xMat4x3Tolocal(&drv->p, &dm, &drv->q);
}

void xEntDriveDismount(xEntDrive* drv, float dt0) {
    if (!drv || !drv->driver) return;
    xEnt* rider = drv->driven;
    xEnt* driver = drv->driver;
    if (!rider || !rider->frame || !driver->frame) {
        xEntDriveInit(drv, rider);
        return;
    }
    drv->odriver = driver;
    drv->os = drv->s;
    drv->otm = dt0;
    // A partial strength fades out in proportionally less time; no time lets
    // go at once, where the timer would never run to lower it.
    drv->otmr = dt0 * drv->os;
    if (dt0 <= 0.0f) drv->os = drv->otmr = 0.0f;
    if (driver->drivingCount) --driver->drivingCount;
    drv->driver = nullptr;
    drv->s = drv->tm = drv->tmr = 0.0f;
    // The fade-out follows the driver's frame only, not the triangle.
    drv->flags &= ~uint32_t(XENTDRIVE_ON_TRIANGLE);
    drv->q = rider->frame->mat.pos;
    xMat4x3Tolocal(&drv->op, &driver->frame->mat, &drv->q);
}

void xEntDriveUpdate(xEntDrive* drv, xScene*, float dt, const xCollis*) {
    if (!drv || (!drv->driver && !drv->odriver)) return;
    xEnt* rider = drv->driven;
    if (!rider || !rider->frame || (drv->odriver && !drv->odriver->frame)) {
        xEntDriveInit(drv, rider);
        return;
    }
    xEntFrame& rf = *rider->frame;

    if (drv->otmr > 0.0f) {
        drv->otmr -= dt;
        if (drv->otmr <= 0.0f) {
            drv->os = 0.0f;
            drv->otmr = 0.0f;
        } else {
            // Falls in a straight line: with otm 0.5 and 0.2 left, the strength is 0.4.
            drv->os = drv->otmr / drv->otm;
        }
    }
    if (drv->tmr > 0.0f) {
        drv->tmr -= dt;
        if (drv->tmr <= 0.0f) {
            drv->s = 1.0f;
            drv->tmr = 0.0f;
        } else {
            drv->s = 1.0f - drv->tmr / drv->tm;
        }
    }
    if (drv->os == 0.0f && drv->s == 0.0f) return;

    // Every step that follows a driver needs that driver's frame.
    xEnt* driver = drv->driver;
    if (drv->s != 0.0f && (!driver || !driver->frame)) {
        xEntDriveInit(drv, rider);
        return;
    }
    if (drv->s != 0.0f && (drv->flags & XENTDRIVE_FOLLOW_HEADING)) {
        const float y = frameYaw(driver->frame->mat);
        xMat3x3 turn;
        // Turns by the change in heading only, scaled by the strength: from 1.0 to 1.2 radians at
        // strength 0.5 gives 0.1.
        xMat3x3RotY(&turn, drv->s * (y - drv->yaw));
        xMat3x3Mul(&rf.mat, &rf.mat, &turn);
        drv->yaw = y;
    }
    drv->dloc = xVec3{0.0f, 0.0f, 0.0f};

    if (drv->os != 0.0f) {
        xVec3 was;
        xMat4x3Toworld(&was, &drv->odriver->frame->mat, &drv->op);
        // Measured from the place stored at the last update, so the rider's own walking since then
        // does not count. A driver that moved 2 units at strength 0.25 adds 0.5.
        const xVec3 d = (was - drv->q) * drv->os;
        rf.dpos = d;
        rf.mat.pos += d;
        drv->dloc += d;
    }
    if (drv->s != 0.0f) {
        const xMat4x3& dm = driver->frame->mat;
        xVec3 d;
        if ((drv->flags & XENTDRIVE_ON_TRIANGLE) && driver->model) {
            xModelInstance& model = *driver->model;
            // An animated model's collision data must be up to date before the triangle's point is
            // read.
            if (xModelAnimCollDirty(model)) xModelAnimCollRefresh(model);
            xVec3 a;
            xMat4x3Toworld(&a, &dm, &drv->tri_pos);
            const xVec3 b = xCollisTriHit(drv->tri, model);
            d = b - a;
            // The rider may have walked onto another triangle, or across this one.
            if (const xCollis* c = drv->coll) {
                // Small shifts within 0.1 on the same triangle keep the stored point.
                if (c->tri.index != drv->tri.index || std::fabs(c->tri.r - drv->tri.r) > 0.1f ||
                    std::fabs(c->tri.d - drv->tri.d) > 0.1f)
                    drv->tri = c->tri;
            }
            // Taken after the choice above, so the next update starts from the triangle now in
            // use.
            drv->tri_pos = trianglePointInFrame(drv->tri, model, dm);
        } else {
            xVec3 now;
            xMat4x3Toworld(&now, &dm, &drv->p);
            d = now - drv->q;
        }
        d *= drv->s;
        rf.dpos = d;
        drv->dloc += d;
        rf.mat.pos += d;
        // Keeps the model at the position just given to the frame.
        if (rider->model) xModelGetFrame(rider->model)->pos = rf.mat.pos;
    }
    // Comes after both shares, so the next update measures only motion made from here on.
    drv->q = rf.mat.pos;
    if (drv->os != 0.0f) xMat4x3Tolocal(&drv->op, &drv->odriver->frame->mat, &drv->q);
    if (drv->s != 0.0f) xMat4x3Tolocal(&drv->p, &driver->frame->mat, &drv->q);
}
