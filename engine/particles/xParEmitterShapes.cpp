// Where an emitter's new particle appears and how fast it goes, by shape.
#include <cmath>

#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "engine/particles/xParEmitter.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530718f;

// Turns a vector without moving it; callers that want a point add the matrix's position
// themselves.
xVec3 rotated(const xMat3x3& m, const xVec3& v) {
    xVec3 o;
    xMat3x3RMulVec(&o, &m, &v);
    return o;
}

// A point in a ball or on a sphere: (s cos t, s sin t, z) with z uniform.
xVec3 ballPoint(float theta, float r1) {
    const float z = 2.0f * r1 - 1.0f;
    const float s = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
    return {s * std::cos(theta), s * std::sin(theta), z};
}

// Kind 1 fills a ball, 2 to 5 fill discs, 6 is a sphere's surface and 7 to 10 are rings. Kinds 2
// and 7 lie flat in the world, while 3 to 5 and 8 to 10 span two axes of M, so they turn and scale
// with the bone. Other kinds give no offset.
xVec3 boneOffset(uint8_t kind, float R, const xMat4x3& M) {
    const float theta = kTwoPi * xurand();
    const float r1 = xurand();
    // The root makes a disc evenly dense by area: r1 = 0.25 gives half the radius, and a quarter
    // of the area lies inside that.
    const float rho = R * std::sqrt(r1);
    switch (kind) {
    // One minus a cube favours the outside of the ball: a draw of 0.5 gives 0.875 R.
    case 1: return ballPoint(theta, r1) * ((1.0f - std::pow(xurand(), 3.0f)) * R);
    case 2: return {rho * std::sin(theta), 0, rho * std::cos(theta)};
    case 3: return M.at * (rho * std::cos(theta)) + M.up * (rho * std::sin(theta));
    case 4: return M.at * (rho * std::cos(theta)) + M.right * (rho * std::sin(theta));
    case 5: return M.up * (rho * std::cos(theta)) + M.right * (rho * std::sin(theta));
    case 6: return ballPoint(theta, r1) * R;
    case 7: return {R * std::sin(theta), 0, R * std::cos(theta)};
    case 8: return M.at * (R * std::cos(theta)) + M.up * (R * std::sin(theta));
    case 9: return M.at * (R * std::cos(theta)) + M.right * (R * std::sin(theta));
    case 10: return M.up * (R * std::cos(theta)) + M.right * (R * std::sin(theta));
    default: return {0, 0, 0};
    }
}

// Returns an offset from the centre of the bound, on its surface or inside it, with g added to the
// radius or to each half extent. Bounds other than spheres and boxes give zero.
xVec3 boundOffset(const xEnt* ent, uint8_t surface, float g) {
    const xBound& b = ent->bound;
    if (b.type == k_XBOUNDTYPE_SPHERE) {
        const float theta = kTwoPi * xurand(), r1 = xurand();
        const float R = b.sph.r + g;
        if (surface) return ballPoint(theta, r1) * R;
        return ballPoint(theta, r1) * ((1.0f - std::pow(xurand(), 3.0f)) * R);
    }
    if (b.type != k_XBOUNDTYPE_BOX && b.type != k_XBOUNDTYPE_OBB) return {0, 0, 0};
    xVec3 e = b.box.box.upper - b.box.center;
    // An oriented box takes its half extents from its two corners alone: corners at -1 and 3 give
    // 2.
    if (b.type == k_XBOUNDTYPE_OBB) e = (b.box.box.upper - b.box.box.lower) * 0.5f;
    e += g;
    xVec3 o;
    if (!surface) {
        o = {e.x * (2.0f * xurand() - 1.0f), e.y * (2.0f * xurand() - 1.0f), e.z * (2.0f * xurand() - 1.0f)};
    } else {
        // Picks one of three axes and a side, then spreads the point over that face. With axis 1
        // and side -1, v[1] is -1 and the other two are random, which is the bottom face. Large
        // and small faces have the same chance.
        const uint32_t r = xrand();
        const uint32_t axis = (r >> 13) % 3;
        const float side = (r & 1) ? 1.0f : -1.0f;
        float c[3] = {2.0f * xurand() - 1.0f, 2.0f * xurand() - 1.0f, 0};
        float v[3];
        v[axis] = side;
        v[(axis + 1) % 3] = c[0];
        v[(axis + 2) % 3] = c[1];
        o = {v[0] * e.x, v[1] * e.y, v[2] * e.z};
    }
    // The offset was built along the box's own axes, so it is turned into the world's last.
    if (b.type == k_XBOUNDTYPE_OBB && b.mat) o = rotated(*b.mat, o);
    return o;
}

// Picks one vertex evenly over the whole chain of models: the first pass counts, the second walks
// to the pick. With 10 and 20 vertices a pick of 14 passes the first model and takes vertex 4 of
// the second. Both passes must skip the same models, or the pick would not match the count. With
// no vertices the particle stays where it was.
void emitEntityVertex(xPar* p, xEnt* ent) {
    uint32_t total = 0;
    for (xModelInstance* m = ent->model; m; m = m->next)
        if (!(m->flags & 0x8000) && m->data) total += iModelVertCount(m->data);
    if (!total) return;
    uint32_t pick = (xrand() / 8192) % total;
    for (xModelInstance* m = ent->model; m; m = m->next) {
        if ((m->flags & 0x8000) || !m->data) continue;
        const uint32_t n = iModelVertCount(m->data);
        if (pick < n) {
            xVec3 out;
            if (iModelVertEval(m->data, pick, 1, reinterpret_cast<RwMatrixTag*>(m->mat), nullptr, &out) == 1)
                p->m_pos = out;
            return;
        }
        pick -= n;
    }
}

}  // namespace

// Turns the velocity already in the particle, so a shape must set that first. Each angle is within
// half the variation either way, in radians: 1 gives -0.5 to 0.5. The speed does not change.
void xParEmitterAngleVariation(xPar* p, const xParEmitterAsset* a) {
    const float v = a->vel_angle_variation;
    if (v == 0.0f) return;
    xMat3x3 m;
    const float y = v * (xurand() - 0.5f), pi = v * (xurand() - 0.5f), r = v * (xurand() - 0.5f);
    xMat3x3Euler(&m, y, pi, r);
    p->m_vel = rotated(m, p->m_vel);
}

// Fills M with the bone's matrix, pos with the emitting point and dir with the velocity, already
// scaled by vt. Without a model matrix it returns null and leaves all three untouched; shape 15
// then leaves its particle still at the emitting point.
const xMat4x3* xParEmitterTransformEntBone(xMat4x3* M, xVec3* pos, xVec3* dir, const xParEmitterAsset* a, xEnt* ent,
                                           float vt) {
    const xModelInstance* model = ent ? ent->model : nullptr;
    if (!model || !model->mat) return nullptr;
    const uint8_t bone = a->shape.entbone.bone;
    const uint8_t flags = a->shape.entbone.flags;
    // Bone 0 and numbers past the model's bones fall back to the root. Other bones are relative to
    // the root and must be combined with it.
    if (bone == 0 || bone > model->boneCount)
        *M = model->mat[0];
    else
        xMat4x3Mul(M, &model->mat[bone], &model->mat[0]);
    *dir = (flags & 0x01) ? rotated(*M, a->vel) : a->vel;
    xVec3 off = a->shape.entbone.offset;
    if (flags & 0x02) {
        const float height = off.y;
        // With flag 0x04 the offset's y is an absolute height, not part of the turn: it is taken
        // out before the rotation and written to pos afterwards. An offset y of 2 puts the point
        // at height 2 wherever the bone is.
        if (flags & 0x04) off.y = 0.0f;
        *pos = rotated(*M, off) + M->pos;
        if (flags & 0x04) pos->y = height;
    } else {
        *pos = M->pos + off;
        if (flags & 0x04) pos->y = off.y;
    }
    *dir *= vt;
    return M;
}

namespace {

const xVec3 kZero = {0, 0, 0};

// Places the particle on a level circle around the emitting point, or within it when filled.
void circleShape(xPar* p, const xParEmitterAsset* a, float vt, bool filled) {
    const xParEmitterShape& s = a->shape;
    p->m_vel = a->vel * vt;
    const float theta = kTwoPi * xurand();
    float rho = s.circle.radius;
    if (filled) {
        const float u = xurand();
        // Favours the rim: u = 0.5 gives three quarters of the radius.
        rho = (1.0f - u * u) * s.circle.radius;
    }
    const xVec3 off = {rho * std::sin(theta), 0, rho * std::cos(theta)};
    p->m_pos += off;
    xParEmitterAngleVariation(p, a);
    // The push away from the centre is added after the angle variation, so only the base velocity
    // is turned.
    if (s.circle.deflection != 0.0f) {
        const float k = s.circle.deflection * s.circle.radius * vt;
        p->m_vel.x += off.x * k;
        p->m_vel.z += off.z * k;
    }
}

// Like the level circle, but around the asset's normal, which init has made unit length. Only
// vel.y counts, as the speed along the normal; x and z are not read.
void orientedCircleShape(xPar* p, const xParEmitterAsset* a, float vt, bool filled) {
    const xParEmitterShape& s = a->shape;
    const float theta = kTwoPi * xurand();
    float rho = s.ocircle.radius;
    if (filled) {
        const float u = xurand();
        rho = (1.0f - u * u) * s.ocircle.radius;
    }
    xMat3x3 m;
    xMat3x3LookVec(&m, &s.ocircle.normal);
    // The circle is built in the matrix's local x and y with z at 0, so it faces along the look
    // direction.
    const xVec3 w = rotated(m, xVec3{rho * std::cos(theta), rho * std::sin(theta), 0});
    p->m_pos += w;
    p->m_vel = s.ocircle.normal * a->vel.y;
    xParEmitterAngleVariation(p, a);
    if (s.ocircle.deflection != 0.0f) p->m_vel += w * (rho * s.ocircle.deflection);
    // Scales the base velocity and the push together, which is why neither has vt above.
    p->m_vel *= vt;
}

}  // namespace

void xParEmitterEmitPoint(xPar* p, const xParEmitterAsset* a, float vt) {
    // Asset velocities are per second; multiplied by vt they become the movement over one step, so
    // 3 with a vt of 0.1 gives 0.3.
    p->m_vel = a->vel * vt;
    xParEmitterAngleVariation(p, a);
}

void xParEmitterEmitCircleEdge(xPar* p, const xParEmitterAsset* a, float vt) { circleShape(p, a, vt, false); }
void xParEmitterEmitCircle(xPar* p, const xParEmitterAsset* a, float vt) { circleShape(p, a, vt, true); }

void xParEmitterEmitRectEdge(xPar* p, const xParEmitterAsset* a, float vt) {
    p->m_vel = a->vel * vt;
    const float hw = a->shape.rect.x_len, hd = a->shape.rect.z_len;
    p->m_pos.x += (2.0f * xurand() * hw > hw) ? hw : -hw;
    p->m_pos.z += (2.0f * xurand() * hd >= hd) ? hd : -hd;
    xParEmitterAngleVariation(p, a);
}

void xParEmitterEmitRect(xPar* p, const xParEmitterAsset* a, float vt) {
    p->m_vel = a->vel * vt;
    // The lengths are half sizes: an x_len of 3 spreads particles from -3 to 3 around the point.
    p->m_pos.x += a->shape.rect.x_len * (2.0f * xurand() - 1.0f);
    p->m_pos.z += a->shape.rect.z_len * (2.0f * xurand() - 1.0f);
    xParEmitterAngleVariation(p, a);
}

void xParEmitterEmitLine(xPar* p, const xParEmitterAsset* a, float vt) {
    const xParEmitterShape& s = a->shape;
    p->m_vel = a->vel * vt;
    // Replaces the emitting point, so the position of the emitter or its source has no effect on
    // this shape.
    p->m_pos = s.line.pos1 + (s.line.pos2 - s.line.pos1) * xurand();
    if (s.line.radius > 0.0f) {
        const float aa = kTwoPi * xurand(), b = kTwoPi * xurand(), u = xurand();
        // A unit vector whatever the two angles are, since its squares sum to 1. The distance
        // below favours the outside of the radius, as in a filled ball.
        const xVec3 d = {-std::sin(aa), std::cos(aa) * std::sin(b), std::cos(aa) * std::cos(b)};
        p->m_pos += d * (s.line.radius * (1.0f - u * u * u));
    }
    xParEmitterAngleVariation(p, a);
}

// Volumes carry no bound of their own yet: their particles stay at the point.
void xParEmitterEmitVolume(xPar* p, const xParEmitterAsset* a, float vt, xBase*) {
    p->m_vel = a->vel * vt;
    xParEmitterAngleVariation(p, a);
}

void xParEmitterEmitEntity(xPar* p, const xParEmitterAsset* a, float vt, xEnt* ent) {
    p->m_vel = a->vel * vt;
    // Overwrites the position with a vertex of the entity; if none can be found, the emitting
    // point stays.
    emitEntityVertex(p, ent);
    xParEmitterAngleVariation(p, a);
}

// Sends particles straight out: position and velocity use the same axis m.at, and only the length
// of vel matters, not its direction. Variant 7 turns freely about three angles; 10 and 11 draw the
// second angle from opposite halves of the full turn.
void xParEmitterEmitSphereEdge(xPar* p, const xParEmitterAsset* a, float vt, int variant) {
    xMat3x3 m;
    const float r0 = xurand(), r1 = xurand(), r2 = xurand();
    if (variant == 7)
        xMat3x3Euler(&m, kTwoPi * r0, kTwoPi * r1, kTwoPi * r2);
    else if (variant == 10)
        xMat3x3Euler(&m, kTwoPi * r0, kPi + kPi * r1, 0.0f);
    else
        xMat3x3Euler(&m, kTwoPi * r0, kPi * r1, 0.0f);
    const xVec3 V = a->vel * vt;
    p->m_vel = m.at * xVec3Length(&V);
    p->m_pos += m.at * a->shape.sphere.radius;
    xParEmitterAngleVariation(p, a);
}

void xParEmitterEmitSphere(xPar* p, const xParEmitterAsset* a, float vt) {
    p->m_vel = a->vel * vt;
    const float aa = kTwoPi * xurand(), b = kTwoPi * xurand(), u = xurand();
    const xVec3 d = {-std::sin(aa), std::cos(aa) * std::sin(b), std::cos(aa) * std::cos(b)};
    // The distance grows evenly with u, so particles crowd towards the centre: half of them fall
    // within half the radius, which is an eighth of the volume.
    p->m_pos += d * (a->shape.sphere.radius * u);
    xParEmitterAngleVariation(p, a);
}

void xParEmitterEmitOffsetPoint(xPar* p, const xParEmitterAsset* a, float, xParEmitter* e) {
    // For an entity the offset was tied to its model in setup and is evaluated here with the
    // current matrices, so it follows the animation. Only without an entity is the plain offset
    // added.
    xEnt* src = e->source && (e->source->flags & XBASE_ENTITY) ? reinterpret_cast<xEnt*>(e->source) : nullptr;
    if (src && src->model && src->model->data) {
        if (iModelVertCount(src->model->data) > 0)
            iModelTagEval(src->model->data, &e->tag, reinterpret_cast<RwMatrixTag*>(src->model->mat), &p->m_pos);
    } else if (!src) {
        p->m_pos += a->shape.offsetp.offset;
    }
}

// Ignores the asset's vel: the velocity starts at zero and gets just the outward push. A radius of
// 2, a deflection of 0.5 and a vt of 0.1 give a speed of 0.1. The height is random from the
// emitting point up to the cylinder's height.
void xParEmitterEmitVCylEdge(xPar* p, const xParEmitterAsset* a, float vt) {
    const xParEmitterShape& s = a->shape;
    p->m_vel = kZero;
    const float theta = kTwoPi * xurand();
    const xVec3 off = {s.vcyl.radius * std::sin(theta), s.vcyl.height * xurand(), s.vcyl.radius * std::cos(theta)};
    p->m_pos += off;
    p->m_vel.x += off.x * s.vcyl.deflection * vt;
    p->m_vel.z += off.z * s.vcyl.deflection * vt;
    xParEmitterAngleVariation(p, a);
}

void xParEmitterEmitOCircleEdge(xPar* p, const xParEmitterAsset* a, float vt) { orientedCircleShape(p, a, vt, false); }
void xParEmitterEmitOCircle(xPar* p, const xParEmitterAsset* a, float vt) { orientedCircleShape(p, a, vt, true); }

void xParEmitterEmitEntBone(xPar* p, const xParEmitterAsset* a, float vt, const xMat4x3& M, const xVec3& dir) {
    const auto& s = a->shape.entbone;
    // The direction comes scaled by vt from xParEmitterTransformEntBone, so only the push below is
    // multiplied by it.
    p->m_vel = dir;
    const xVec3 off = boneOffset(s.type, s.radius, M);
    p->m_pos += off;
    if (s.deflection != 0.0f) p->m_vel += off * (s.deflection * vt);
    xParEmitterAngleVariation(p, a);
}

// Reads the model's root matrix unchecked, so the caller must make sure the entity has one.
void xParEmitterEmitEntBound(xPar* p, const xParEmitterAsset* a, float vt, xEnt* ent) {
    const auto& s = a->shape.entbound;
    const xMat4x3& root = ent->model->mat[0];
    p->m_vel = (s.flags & 0x01) ? rotated(root, a->vel) : a->vel;
    const xVec3 off = boundOffset(ent, s.type, s.expand);
    // Starts from the root's position and replaces the emitting point.
    p->m_pos = root.pos + off;
    if (s.deflection != 0.0f) p->m_vel += off * s.deflection;
    p->m_vel *= vt;
    xParEmitterAngleVariation(p, a);
}

// Chooses the function by emit_type. Shapes that lack the object or matrix they need, and unknown
// types, leave the particle at the emitting point with zero velocity, so emitItem can still add
// the source's motion.
void xParEmitterEmitShape(xPar* p, xParEmitter* e, float vt, xEnt* ent, const xMat4x3* boneMat,
                          const xVec3* boneDir) {
    const xParEmitterAsset* a = e->tasset;
    const bool hasModel = ent && ent->model && ent->model->mat;
    switch (a->emit_type) {
    case 0: xParEmitterEmitPoint(p, a, vt); break;
    case 1: xParEmitterEmitCircleEdge(p, a, vt); break;
    case 2: xParEmitterEmitCircle(p, a, vt); break;
    case 3: xParEmitterEmitRectEdge(p, a, vt); break;
    case 4: xParEmitterEmitRect(p, a, vt); break;
    case 5: xParEmitterEmitLine(p, a, vt); break;
    case 6:
        if (!e->shape_obj)
            p->m_vel = kZero;
        else if (e->shape_obj->flags & XBASE_ENTITY)
            xParEmitterEmitEntity(p, a, vt, reinterpret_cast<xEnt*>(e->shape_obj));
        else
            xParEmitterEmitVolume(p, a, vt, e->shape_obj);
        break;
    // These three share a function; the type itself goes along as the variant that sets the angle
    // ranges.
    case 7:
    case 10:
    case 11: xParEmitterEmitSphereEdge(p, a, vt, a->emit_type); break;
    case 8: xParEmitterEmitSphere(p, a, vt); break;
    case 9: xParEmitterEmitOffsetPoint(p, a, vt, e); break;
    case 12: xParEmitterEmitVCylEdge(p, a, vt); break;
    case 13: xParEmitterEmitOCircleEdge(p, a, vt); break;
    case 14: xParEmitterEmitOCircle(p, a, vt); break;
    case 15:
        if (hasModel && boneMat)
            xParEmitterEmitEntBone(p, a, vt, *boneMat, *boneDir);
        else
            p->m_vel = kZero;
        break;
    case 16:
        if (hasModel)
            xParEmitterEmitEntBound(p, a, vt, ent);
        else
            p->m_vel = kZero;
        break;
    default: p->m_vel = kZero; break;
    }
}
