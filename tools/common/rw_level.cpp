/*
 * Turns level text into a Level, then a Level into one static world with its light worked out
 * beforehand. Parse reads the text a line at a time and stops at the first bad one. Build sends
 * the solids through solid, which cuts them into faces with quad and triangle, all appended to one
 * shared Mesh. It then casts a ray from each lit-side corner towards the sun with blocks, turns
 * the result into corner colours, and hands geometry, materials and bounding box to the world.
 * Triangles name materials by their index in the level's list, so that order must survive from
 * Parse to Build.
 */
#include "tools/common/rw_level.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tools/common/color_value.h"

namespace rwlevel {
namespace {

constexpr int kMaxTilesPerEdge = 64;
// Triangles hold 16-bit corner indexes, so with this limit the highest index is 65534.
constexpr size_t kMaxCorners = 65535;

RwV3d add(RwV3d a, RwV3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
RwV3d scale(RwV3d a, RwReal s) { return {a.x * s, a.y * s, a.z * s}; }
RwReal dot(RwV3d a, RwV3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A vector without length gives straight up, which avoids a division by zero.
RwV3d unit(RwV3d a) {
    const RwReal l = std::sqrt(dot(a, a));
    return l > 0 ? scale(a, 1 / l) : RwV3d{0, 1, 0};
}
RwV3d cross(RwV3d a, RwV3d b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

struct Mesh {
    std::vector<RwV3d> pos, nrm;
    std::vector<RwTexCoords> uv;
    std::vector<RpTriangle> tris;
};

// A four-cornered face from origin o along edges u and v (u x v points out),
// cut into tiles; texture coordinates follow the world position.
void quad(Mesh& m, RwV3d o, RwV3d u, RwV3d v, RwReal tile, RwUInt16 material) {
    const RwReal lu = std::sqrt(dot(u, u)), lv = std::sqrt(dot(v, v));
    if (lu <= 0 || lv <= 0) return;
    // The small allowance keeps rounding from adding a tile: 4.0001 over a tile of 2 still gives 2
    // tiles, while 5 gives 3 tiles of about 1.67 each. Past 64 tiles the tiles grow longer
    // instead.
    const int nu = std::clamp(int(std::ceil(lu / tile - 1e-4f)), 1, kMaxTilesPerEdge);
    const int nv = std::clamp(int(std::ceil(lv / tile - 1e-4f)), 1, kMaxTilesPerEdge);
    const RwV3d n = unit(cross(u, v));
    const size_t base = m.pos.size();
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            const RwReal a = RwReal(i) / RwReal(nu), b = RwReal(j) / RwReal(nv);
            m.pos.push_back(add(o, add(scale(u, a), scale(v, b))));
            m.nrm.push_back(n);
            // Measured in tile lengths and not in tiles, so the texture keeps its scale however
            // the edge was cut: an edge of 5 with a tile of 2 runs from 0 to 2.5. It starts at 0
            // at the face's own corner o.
            m.uv.push_back({a * lu / tile, b * lv / tile});
        }
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // A row holds nu + 1 corners, and base skips those of earlier faces. The cast can wrap
            // in a huge mesh, but Build turns such a mesh down before it uses the indexes.
            const auto at = [&](int di, int dj) { return RwUInt16(base + size_t((j + dj) * (nu + 1) + i + di)); };
            m.tris.push_back({{at(0, 0), at(1, 0), at(1, 1)}, material});
            m.tris.push_back({{at(0, 0), at(1, 1), at(0, 1)}, material});
        }
}

// The corners must run counter-clockwise seen from outside, as the normal comes from their order.
// The face stays one triangle whatever the tile, so its light is worked out at three corners only.
void triangle(Mesh& m, RwV3d a, RwV3d b, RwV3d c, RwReal tile, RwUInt16 material) {
    const RwV3d n = unit(cross(add(b, scale(a, -1)), add(c, scale(a, -1))));
    const size_t base = m.pos.size();
    for (RwV3d p : {a, b, c}) {
        m.pos.push_back(p);
        m.nrm.push_back(n);
        // Side faces of ramps face along x: their texture runs over z and y.
        m.uv.push_back({p.z / tile, -p.y / tile});
    }
    m.tris.push_back({{RwUInt16(base), RwUInt16(base + 1), RwUInt16(base + 2)}, material});
}

void solid(Mesh& m, const Solid& s) {
    const RwV3d lo = s.lo, hi = s.hi;
    const RwReal dx = hi.x - lo.x, dz = hi.z - lo.z;
    const RwUInt16 mat = RwUInt16(s.material);
    if (!s.ramp) {
        const RwReal dy = hi.y - lo.y;
        // In these calls u x v must point out of the solid, since quad takes both the normal and
        // the winding from it. Here dx along x and -dz along z give +y.
        quad(m, {lo.x, hi.y, hi.z}, {dx, 0, 0}, {0, 0, -dz}, s.tile, mat);  // top
        quad(m, {hi.x, lo.y, lo.z}, {-dx, 0, 0}, {0, dy, 0}, s.tile, mat);  // facing -z
        quad(m, {lo.x, lo.y, hi.z}, {dx, 0, 0}, {0, dy, 0}, s.tile, mat);   // facing +z
        quad(m, {lo.x, lo.y, lo.z}, {0, 0, dz}, {0, dy, 0}, s.tile, mat);   // facing -x
        quad(m, {hi.x, lo.y, hi.z}, {0, 0, -dz}, {0, dy, 0}, s.tile, mat);  // facing +x
        return;
    }
    // The slope, the high end's wall and the two sides; boxes and ramps have
    // no bottom, as nothing sees it.
    const RwReal rise = hi.y - lo.y;
    // The high end is at lo.z here, so the slope starts there and runs down towards +z, and the
    // wall faces -z. The rising ramp below mirrors this.
    if (s.falling) {
        quad(m, {hi.x, hi.y, lo.z}, {-dx, 0, 0}, {0, -rise, dz}, s.tile, mat);
        quad(m, {hi.x, lo.y, lo.z}, {-dx, 0, 0}, {0, rise, 0}, s.tile, mat);
        triangle(m, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, lo.z}, s.tile, mat);
        triangle(m, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, hi.z}, s.tile, mat);
        return;
    }
    quad(m, {lo.x, hi.y, hi.z}, {dx, 0, 0}, {0, -rise, -dz}, s.tile, mat);
    quad(m, {lo.x, lo.y, hi.z}, {dx, 0, 0}, {0, rise, 0}, s.tile, mat);
    triangle(m, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, s.tile, mat);
    triangle(m, {hi.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, s.tile, mat);
}

// Whether the ray from p along d (unit) meets the solid's box.
bool blocks(const Solid& s, RwV3d p, RwV3d d) {
    // The ray counts only from just past its start, so a surface it begins on does not block it.
    // t0 and t1 enclose the part of the ray inside the box and shrink with each axis.
    RwReal t0 = 1e-3f, t1 = 1e6f;
    const RwReal o[3] = {p.x, p.y, p.z}, dir[3] = {d.x, d.y, d.z};
    const RwReal lo[3] = {s.lo.x, s.lo.y, s.lo.z}, hi[3] = {s.hi.x, s.hi.y, s.hi.z};
    for (int k = 0; k < 3; ++k) {
        // A ray parallel to this pair of sides never crosses them, so it must already run strictly
        // between them. Touching a side is a miss.
        if (std::fabs(dir[k]) < 1e-8f) {
            if (o[k] <= lo[k] || o[k] >= hi[k]) return false;
            continue;
        }
        // Distances to the two sides, put in order for rays running down the axis. With sides at 0
        // and 2, a start at -1 and a direction of 0.5 they are 2 and 6.
        RwReal a = (lo[k] - o[k]) / dir[k], b = (hi[k] - o[k]) / dir[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a), t1 = std::min(t1, b);
        if (t0 >= t1) return false;
    }
    if (!s.ramp) return true;
    // A ramp holds only the part of its box under the slope: test the entry point.
    const RwV3d q = add(p, scale(d, (t0 + t1) * 0.5f));
    // The slope's share of the full height at q.z. For z from 0 to 4 and y from 0 to 2, a q.z of 1
    // gives 0.25, a slope height of 0.5; falling, it gives 0.75 and 1.5.
    RwReal f = s.hi.z > s.lo.z ? (q.z - s.lo.z) / (s.hi.z - s.lo.z) : 1;
    if (s.falling) f = 1 - f;
    return q.y <= s.lo.y + f * (s.hi.y - s.lo.y);
}

// Adding a half rounds to the nearest step, so 0.5 becomes 128. The clamp comes first, as a value
// outside the byte's range must not reach the cast.
RwUInt8 shade(RwReal k) { return RwUInt8(std::clamp(k, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

// Adds to what *level already holds, and on failure leaves in it whatever the earlier lines added.
// *why is written only on failure.
bool Parse(const std::string& text, Level* level, std::string* why) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& reason) {
        *why = "line " + std::to_string(number) + ": " + reason;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // The rest of the line goes before it is split into words, so a comment may follow a
        // statement. Blank lines are skipped but still counted.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) continue;
        if (kind == "material") {
            Material m;
            std::string texture, color;
            if (!(words >> m.name >> texture >> color)) return fail("material NAME TEXTURE|- RRGGBBAA");
            uint32_t c = 0;
            if (!tooltext::ParseRgba(color, &c)) return fail("'" + color + "' is not eight hexadecimal digits");
            if (texture.size() >= 32) return fail("a texture name has 1 to 31 characters");
            m.texture = texture == "-" ? "" : texture;
            // Red is the top byte: FF8000C0 gives red 255, green 128, blue 0 and alpha 192.
            m.color = {RwUInt8(c >> 24), RwUInt8(c >> 16), RwUInt8(c >> 8), RwUInt8(c)};
            for (const Material& other : level->materials)
                if (other.name == m.name) return fail("material '" + m.name + "' is named twice");
            level->materials.push_back(m);
        } else if (kind == "sun") {
            RwV3d d;
            if (!(words >> d.x >> d.y >> d.z) || dot(d, d) <= 0) return fail("sun DX DY DZ, not all 0");
            level->sun = unit(d);
        } else if (kind == "ambient") {
            if (!(words >> level->ambient) || level->ambient < 0 || level->ambient > 1)
                return fail("ambient A, from 0 to 1");
        } else if (kind == "box" || kind == "ramp" || kind == "downramp") {
            Solid s;
            std::string material;
            s.ramp = kind != "box";
            s.falling = kind == "downramp";
            if (!(words >> material >> s.lo.x >> s.lo.y >> s.lo.z >> s.hi.x >> s.hi.y >> s.hi.z))
                return fail(kind + " MATERIAL X0 Y0 Z0 X1 Y1 Z1 [TILE]");
            if (!(words >> s.tile)) s.tile = 2.0f;
            // The negated test also turns down a value that is not a number.
            if (!(s.tile > 0.01f)) return fail("a tile is longer than 0.01");
            // Strictly below, so a solid has extent on each axis and the slope formula in blocks
            // has a depth to divide by.
            if (!(s.lo.x < s.hi.x && s.lo.y < s.hi.y && s.lo.z < s.hi.z))
                return fail("the first corner is below the second on every axis");
            // Only materials from earlier lines are found, so a material must stand above the
            // solids that use it. The list only grows, so the index stays right.
            auto found = std::find_if(level->materials.begin(), level->materials.end(),
                                      [&](const Material& m) { return m.name == material; });
            if (found == level->materials.end()) return fail("no material '" + material + "'");
            s.material = int(found - level->materials.begin());
            level->solids.push_back(s);
        } else {
            return fail("unknown line '" + kind + "'");
        }
        // Shared by all the kinds: after ambient 0.5 1 the leftover 1 is reported.
        std::string extra;
        if (words >> extra) return fail("'" + extra + "' is one word too many");
    }
    if (level->solids.empty()) {
        number = 0;
        return fail("the level has no box or ramp");
    }
    return true;
}

RpWorld* Build(const Level& level) {
    Mesh m;
    for (const Solid& s : level.solids) solid(m, s);
    if (m.pos.empty() || m.pos.size() > kMaxCorners) return nullptr;

    const RwUInt32 flags = rpGEOMETRYPOSITIONS | rpGEOMETRYNORMALS | rpGEOMETRYLIGHT | rpGEOMETRYTEXTURED |
                           rpGEOMETRYMODULATEMATERIALCOLOR | rpGEOMETRYPRELIT;
    RpGeometry* g = RpGeometryCreate(RwInt32(m.pos.size()), RwInt32(m.tris.size()), flags);
    RpMorphTarget* mt = RpGeometryGetMorphTarget(g, 0);
    rpMorphTargetAssign(mt, m.pos, m.nrm);
    g->texCoords[0] = m.uv;
    g->triangles = m.tris;
    // Sunlight where a vertex sees the sun, the ambient share everywhere.
    const RwV3d toSun = scale(level.sun, -1);
    g->preLitLum.resize(m.pos.size());
    for (size_t i = 0; i < m.pos.size(); ++i) {
        const RwReal facing = std::max(0.0f, dot(m.nrm[i], toSun));
        bool lit = facing > 0;
        // Lifted a little off the face, so that the solid the corner belongs to does not shade it
        // by touch. That solid is tested like the others.
        const RwV3d from = add(m.pos[i], scale(m.nrm[i], 0.01f));
        for (const Solid& s : level.solids)
            if (lit && blocks(s, from, toSun)) lit = false;
        // Sunlight fills only what the ambient share leaves. An ambient of 0.5 with a facing of
        // 0.5 gives 0.75 when lit, stored as 191, 191 and 182, blue being held 5 percent lower; in
        // shadow it stays 0.5.
        const RwReal k = level.ambient + (lit ? (1 - level.ambient) * facing : 0.0f);
        g->preLitLum[i] = {shade(k), shade(k), shade(k * 0.95f), 255};
    }
    RpMorphTargetCalcBoundingSphere(mt, &mt->boundingSphere);
    // Materials go in by the level's order, used or not, to match the indexes in the triangles.
    for (const Material& mat : level.materials) {
        RpMaterial* rm = RpMaterialCreate();
        RpMaterialSetColor(rm, &mat.color);
        if (!mat.texture.empty()) {
            RwTexture* t = RwTextureCreate(nullptr);
            RwTextureSetName(t, mat.texture.c_str());
            RpMaterialSetTexture(rm, t);
            RwTextureDestroy(t);
        }
        rpGeometryAddMaterial(g, rm);
        RpMaterialDestroy(rm);
    }
    RwBBox box;
    // Starts inside out, so the first corner sets both ends on each axis.
    box.sup = {-1e30f, -1e30f, -1e30f}, box.inf = {1e30f, 1e30f, 1e30f};
    for (const RwV3d& p : m.pos) {
        box.inf.x = std::min(box.inf.x, p.x), box.inf.y = std::min(box.inf.y, p.y), box.inf.z = std::min(box.inf.z, p.z);
        box.sup.x = std::max(box.sup.x, p.x), box.sup.y = std::max(box.sup.y, p.y), box.sup.z = std::max(box.sup.z, p.z);
    }
    return rpWorldCreateFromGeometry(g, &box);
}

}  // namespace rwlevel
