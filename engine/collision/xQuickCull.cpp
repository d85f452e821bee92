/*
 * Turns shapes into small ranges of signed-byte cells, so that pairs which can't touch are
 * rejected with a few integer compares. A control set up by xQuickCullInit maps the world volume
 * to cells, and each shape is reduced to two points whose cells are merged into one range. Ranges
 * can be compared only if they came from the same control; the overloads without one share
 * xqc_def_ctrl, which must be set up first.
 */
#include "engine/collision/xQuickCull.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/math/xMath3Geom.h"

xQCControl xqc_def_ctrl;

namespace {
int8_t cellOnAxis(float v, float centre, float scale)
{
    float c = (v - centre) * scale;
    // Clamp before the conversion: far points and non-numbers stay in range.
    if (!(c > -127.0f))
        return c != c ? 0 : -127;
    if (c > 127.0f)
        return 127;
    // The conversion cuts toward zero, so cell 0 covers values from just above -1 to just below 1.
    // Order is kept, which means a smaller coordinate can't land in a higher cell.
    return static_cast<int8_t>(static_cast<int>(c));
}

void cellRangeOfPoints(xQCControl* ctrl, xQCData* q, const xVec3& a, const xVec3& b)
{
    xQCData ca;
    xQCData cb;
    xQuickCullCellForVec(ctrl, &ca, &a);
    xQuickCullCellForVec(ctrl, &cb, &b);
    xQuickCullCellMerge(q, &ca, &cb);
}
} // namespace

void xQuickCullInit(xQCControl* ctrl, float xmin, float ymin, float zmin, float xmax, float ymax, float zmax)
{
    ctrl->world_xmin = xmin;
    ctrl->world_ymin = ymin;
    ctrl->world_zmin = zmin;
    ctrl->world_xmax = xmax;
    ctrl->world_ymax = ymax;
    ctrl->world_zmax = zmax;
    ctrl->world_xsz = xmax - xmin;
    ctrl->world_ysz = ymax - ymin;
    ctrl->world_zsz = zmax - zmin;
    // A flat or empty volume would give an infinite scale and non-number cells.
    if (!(ctrl->world_xsz > 0.0f) || !(ctrl->world_ysz > 0.0f) || !(ctrl->world_zsz > 0.0f))
    {
        ctrl->world_xsz = 1.0f;
        ctrl->world_ysz = 1.0f;
        ctrl->world_zsz = 1.0f;
    }
    ctrl->scale_x = 127.0f / ctrl->world_xsz;
    ctrl->scale_y = 127.0f / ctrl->world_ysz;
    ctrl->scale_z = 127.0f / ctrl->world_zsz;
    // The centre is moved up by half a cell. A volume from 0 to 127 has scale 1 and centre 64, so
    // its ends fall in cells -64 and 63; the cells left over take points outside the volume.
    ctrl->center_x = (xmin + xmax) * 0.5f + 0.5f / ctrl->scale_x;
    ctrl->center_y = (ymin + ymax) * 0.5f + 0.5f / ctrl->scale_y;
    ctrl->center_z = (zmin + zmax) * 0.5f + 0.5f / ctrl->scale_z;
}

void xQuickCullInit(xQCControl* ctrl, const xBox* box)
{
    xQuickCullInit(ctrl, box->lower.x, box->lower.y, box->lower.z, box->upper.x, box->upper.y, box->upper.z);
}

void xQuickCullInit(const xBox* box)
{
    xQuickCullInit(&xqc_def_ctrl, box);
}

bool xQuickCullIsects(const xQCData* a, const xQCData* b)
{
    // Ranges that share just an end cell count as meeting, since the shapes may touch inside it.
    return !(a->xmin > b->xmax || a->ymin > b->ymax || a->zmin > b->zmax || b->xmin > a->xmax ||
             b->ymin > a->ymax || b->zmin > a->zmax);
}

void xQuickCullCellForVec(xQCControl* ctrl, xQCData* c, const xVec3* v)
{
    c->xmin = c->xmax = cellOnAxis(v->x, ctrl->center_x, ctrl->scale_x);
    c->ymin = c->ymax = cellOnAxis(v->y, ctrl->center_y, ctrl->scale_y);
    c->zmin = c->zmax = cellOnAxis(v->z, ctrl->center_z, ctrl->scale_z);
    c->zmin2 = c->zmin;
    c->zmax2 = c->zmax;
}

void xQuickCullCellMerge(xQCData* dest, const xQCData* a, const xQCData* b)
{
    // Each bound depends on the same bound of a and b alone, so dest may be one of them.
    dest->xmin = std::min(a->xmin, b->xmin);
    dest->ymin = std::min(a->ymin, b->ymin);
    dest->zmin = std::min(a->zmin, b->zmin);
    dest->xmax = std::max(a->xmax, b->xmax);
    dest->ymax = std::max(a->ymax, b->ymax);
    dest->zmax = std::max(a->zmax, b->zmax);
    dest->zmin2 = dest->zmin;
    dest->zmax2 = dest->zmax;
}

void xQuickCullForLine(xQCControl* ctrl, xQCData* q, const xLine3* ln)
{
    cellRangeOfPoints(ctrl, q, ln->p1, ln->p2);
}

void xQuickCullForRay(xQCControl* ctrl, xQCData* q, const xRay3* r)
{
    // The range covers just the used stretch of the ray: min_t 2 and max_t 10 start it 2 along dir
    // and make it 8 long. Without XRAY3_USE_MAX it is as long as dir itself.
    xVec3 start = r->origin;
    if (r->flags & XRAY3_USE_MIN)
        start += r->dir * r->min_t;
    xVec3 disp = r->dir;
    if (r->flags & XRAY3_USE_MAX)
    {
        float len = (r->flags & XRAY3_USE_MIN) ? r->max_t - r->min_t : r->max_t;
        disp = r->dir * len;
    }
    cellRangeOfPoints(ctrl, q, start, start + disp);
}

void xQuickCullForSphere(xQCControl* ctrl, xQCData* q, const xSphere* s)
{
    // The extra 0.05 widens the range a little beyond the sphere's surface.
    xVec3 grow = xVec3::create(s->r + 0.05f);
    cellRangeOfPoints(ctrl, q, s->center - grow, s->center + grow);
}

void xQuickCullForBox(xQCControl* ctrl, xQCData* q, const xBox* box)
{
    cellRangeOfPoints(ctrl, q, box->lower, box->upper);
}

void xQuickCullForOBB(xQCControl* ctrl, xQCData* q, const xBox* box, const xMat4x3* mat)
{
    xBox world;
    // The turned box is replaced by an upright one that encloses it, so the range may be larger
    // than the shape but not smaller.
    xBoxInitBoundOBB(&world, box, mat);
    xQuickCullForBox(ctrl, q, &world);
}

void xQuickCullForBound(xQCControl* ctrl, xQCData* q, const xBound* b)
{
    // For another type, or an oriented box without a matrix, q is left as it was, so the caller
    // can't count on it being filled.
    switch (b->type)
    {
    case k_XBOUNDTYPE_SPHERE:
        xQuickCullForSphere(ctrl, q, &b->sph);
        break;
    case k_XBOUNDTYPE_BOX:
        xQuickCullForBox(ctrl, q, &b->box.box);
        break;
    case k_XBOUNDTYPE_OBB:
        if (b->mat)
            xQuickCullForOBB(ctrl, q, &b->box.box, b->mat);
        break;
    default:
        break;
    }
}

void xQuickCullForBound(xQCData* q, const xBound* b)
{
    xQuickCullForBound(&xqc_def_ctrl, q, b);
}

void xQuickCullForRay(xQCData* q, const xRay3* r)
{
    xQuickCullForRay(&xqc_def_ctrl, q, r);
}

void xQuickCullForBox(xQCData* q, const xBox* box)
{
    xQuickCullForBox(&xqc_def_ctrl, q, box);
}

void xQuickCullForLine(xQCData* q, const xLine3* ln)
{
    xQuickCullForLine(&xqc_def_ctrl, q, ln);
}

void xQuickCullForEverything(xQCData* q)
{
    // Computed cells stay within -127 to 127, so this full byte range meets each of them.
    q->xmin = q->ymin = q->zmin = q->zmin2 = -128;
    q->xmax = q->ymax = q->zmax = q->zmax2 = 127;
}
