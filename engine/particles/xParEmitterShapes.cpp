// Where an emitter's new particle appears and how fast it goes, by shape.
#include <cmath>

#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "engine/particles/xParEmitter.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530718f;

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

xVec3 boneOffset(uint8_t kind, float R, const xMat4x3& M) {
    const float theta = kTwoPi * xurand();
    const float r1 = xurand();
    const float rho = R * std::sqrt(r1);
    switch (kind) {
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
    if (b.type == k_XBOUNDTYPE_OBB) e = (b.box.box.upper - b.box.box.lower) * 0.5f;
    e += g;
    xVec3 o;
    if (!surface) {
        o = {e.x * (2.0f * xurand() - 1.0f), e.y * (2.0f * xurand() - 1.0f), e.z * (2.0f * xurand() - 1.0f)};
    } else {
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
    if (b.type == k_XBOUNDTYPE_OBB && b.mat) o = rotated(*b.mat, o);
    return o;
}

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

void xParEmitterAngleVariation(xPar* p, const xParEmitterAsset* a) {
    const float v = a->vel_angle_variation;
    if (v == 0.0f) return;
    xMat3x3 m;
    const float y = v * (xurand() - 0.5f), pi = v * (xurand() - 0.5f), r = v * (xurand() - 0.5f);
    xMat3x3Euler(&m, y, pi, r);
    p->m_vel = rotated(m, p->m_vel);
}

const xMat4x3* xParEmitterTransformEntBone(xMat4x3* M, xVec3* pos, xVec3* dir, const xParEmitterAsset* a, xEnt* ent,
                                           float vt) {
    const xModelInstance* model = ent ? ent->model : nullptr;
    if (!model || !model->mat) return nullptr;
    const uint8_t bone = a->shape.entbone.bone;
    const uint8_t flags = a->shape.entbone.flags;
    if (bone == 0 || bone > model->boneCount)
        *M = model->mat[0];
    else
        xMat4x3Mul(M, &model->mat[bone], &model->mat[0]);
    *dir = (flags & 0x01) ? rotated(*M, a->vel) : a->vel;
    xVec3 off = a->shape.entbone.offset;
    if (flags & 0x02) {
        const float height = off.y;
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

void xParEmitterEmitShape(xPar* p, xParEmitter* e, float vt, xEnt* ent, const xMat4x3* boneMat,
                          const xVec3* boneDir) {
    const xParEmitterAsset* a = e->tasset;
    const xParEmitterShape& s = a->shape;
    const xVec3 V = a->vel * vt;
    switch (a->emit_type) {
    case 0:
        p->m_vel = V;
        xParEmitterAngleVariation(p, a);
        break;
    case 1:
    case 2: {
        p->m_vel = V;
        const float theta = kTwoPi * xurand();
        float rho = s.circle.radius;
        if (a->emit_type == 2) {
            const float u = xurand();
            rho = (1.0f - u * u) * s.circle.radius;
        }
        const xVec3 off = {rho * std::sin(theta), 0, rho * std::cos(theta)};
        p->m_pos += off;
        xParEmitterAngleVariation(p, a);
        if (s.circle.deflection != 0.0f) {
            const float k = s.circle.deflection * s.circle.radius * vt;
            p->m_vel.x += off.x * k;
            p->m_vel.z += off.z * k;
        }
        break;
    }
    case 3: {
        p->m_vel = V;
        const float hw = s.rect.x_len, hd = s.rect.z_len;
        p->m_pos.x += (2.0f * xurand() * hw > hw) ? hw : -hw;
        p->m_pos.z += (2.0f * xurand() * hd >= hd) ? hd : -hd;
        xParEmitterAngleVariation(p, a);
        break;
    }
    case 4:
        p->m_vel = V;
        p->m_pos.x += s.rect.x_len * (2.0f * xurand() - 1.0f);
        p->m_pos.z += s.rect.z_len * (2.0f * xurand() - 1.0f);
        xParEmitterAngleVariation(p, a);
        break;
    case 5: {
        p->m_vel = V;
        p->m_pos = s.line.pos1 + (s.line.pos2 - s.line.pos1) * xurand();
        if (s.line.radius > 0.0f) {
            const float aa = kTwoPi * xurand(), b = kTwoPi * xurand(), u = xurand();
            const xVec3 d = {-std::sin(aa), std::cos(aa) * std::sin(b), std::cos(aa) * std::cos(b)};
            p->m_pos += d * (s.line.radius * (1.0f - u * u * u));
        }
        xParEmitterAngleVariation(p, a);
        break;
    }
    case 6: {
        xBase* obj = e->shape_obj;
        if (!obj) {
            p->m_vel = {0, 0, 0};
            break;
        }
        p->m_vel = V;
        if (obj->flags & XBASE_ENTITY) emitEntityVertex(p, reinterpret_cast<xEnt*>(obj));
        // Volumes carry no bound here: their particles stay at the point.
        xParEmitterAngleVariation(p, a);
        break;
    }
    case 7:
    case 10:
    case 11: {
        xMat3x3 m;
        const float r0 = xurand(), r1 = xurand(), r2 = xurand();
        if (a->emit_type == 7)
            xMat3x3Euler(&m, kTwoPi * r0, kTwoPi * r1, kTwoPi * r2);
        else if (a->emit_type == 10)
            xMat3x3Euler(&m, kTwoPi * r0, kPi + kPi * r1, 0.0f);
        else
            xMat3x3Euler(&m, kTwoPi * r0, kPi * r1, 0.0f);
        p->m_vel = m.at * xVec3Length(&V);
        p->m_pos += m.at * s.sphere.radius;
        xParEmitterAngleVariation(p, a);
        break;
    }
    case 8: {
        p->m_vel = V;
        const float aa = kTwoPi * xurand(), b = kTwoPi * xurand(), u = xurand();
        const xVec3 d = {-std::sin(aa), std::cos(aa) * std::sin(b), std::cos(aa) * std::cos(b)};
        p->m_pos += d * (s.sphere.radius * u);
        xParEmitterAngleVariation(p, a);
        break;
    }
    case 9: {
        xEnt* src = e->source && (e->source->flags & XBASE_ENTITY) ? reinterpret_cast<xEnt*>(e->source) : nullptr;
        if (src && src->model && src->model->data) {
            if (iModelVertCount(src->model->data) > 0)
                iModelTagEval(src->model->data, &e->tag, reinterpret_cast<RwMatrixTag*>(src->model->mat), &p->m_pos);
        } else if (!src) {
            p->m_pos += s.offsetp.offset;
        }
        break;
    }
    case 12: {
        p->m_vel = {0, 0, 0};
        const float theta = kTwoPi * xurand();
        const xVec3 off = {s.vcyl.radius * std::sin(theta), s.vcyl.height * xurand(), s.vcyl.radius * std::cos(theta)};
        p->m_pos += off;
        p->m_vel.x += off.x * s.vcyl.deflection * vt;
        p->m_vel.z += off.z * s.vcyl.deflection * vt;
        xParEmitterAngleVariation(p, a);
        break;
    }
    case 13:
    case 14: {
        const float theta = kTwoPi * xurand();
        float rho = s.ocircle.radius;
        if (a->emit_type == 14) {
            const float u = xurand();
            rho = (1.0f - u * u) * s.ocircle.radius;
        }
        xMat3x3 m;
        xMat3x3LookVec(&m, &s.ocircle.normal);
        const xVec3 w = rotated(m, xVec3{rho * std::cos(theta), rho * std::sin(theta), 0});
        p->m_pos += w;
        p->m_vel = s.ocircle.normal * a->vel.y;
        xParEmitterAngleVariation(p, a);
        if (s.ocircle.deflection != 0.0f) p->m_vel += w * (rho * s.ocircle.deflection);
        p->m_vel *= vt;
        break;
    }
    case 15: {
        if (!ent || !boneMat) {
            p->m_vel = {0, 0, 0};
            break;
        }
        p->m_vel = *boneDir;
        const xVec3 off = boneOffset(s.entbone.type, s.entbone.radius, *boneMat);
        p->m_pos += off;
        if (s.entbone.deflection != 0.0f) p->m_vel += off * (s.entbone.deflection * vt);
        xParEmitterAngleVariation(p, a);
        break;
    }
    case 16: {
        if (!ent || !ent->model || !ent->model->mat) {
            p->m_vel = {0, 0, 0};
            break;
        }
        const xMat4x3& root = ent->model->mat[0];
        p->m_vel = (s.entbound.flags & 0x01) ? rotated(root, a->vel) : a->vel;
        const xVec3 off = boundOffset(ent, s.entbound.type, s.entbound.expand);
        p->m_pos = root.pos + off;
        if (s.entbound.deflection != 0.0f) p->m_vel += off * s.entbound.deflection;
        p->m_vel *= vt;
        xParEmitterAngleVariation(p, a);
        break;
    }
    default:
        p->m_vel = {0, 0, 0};
        break;
    }
}
