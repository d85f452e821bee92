#pragma once
// Models, target blocks and sequences for the morph tests, and a draw hook
// that records the vertices each draw saw.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/morph/xMorph.h"
#include "engine/package/xpkrformat.h"
#include "engine/util/xString.h"
#include "platform/model/iModel.h"
#include "platform/model/iMorph.h"
#include "tools/common/morph_writer.h"
#include "tools/common/rw_shapes.h"

namespace morphtest {

struct Draw
{
    RpAtomic* atomic;
    std::vector<RwV3d> verts;
    std::vector<RwV3d> normals;
};

inline std::vector<Draw>& draws()
{
    static std::vector<Draw> d;
    return d;
}

inline RpAtomic* recordDraw(RpAtomic* a)
{
    RpGeometry* g = RpAtomicGetGeometry(a);
    const RpMorphTarget& mt = g->morphTargets[0];
    Draw d{a, {}, {}};
    d.verts.assign(mt.verts, mt.verts + g->numVertices);
    if (mt.normals)
        d.normals.assign(mt.normals, mt.normals + g->numVertices);
    draws().push_back(std::move(d));
    return a;
}

// A model read through the platform loader, drawn through recordDraw.
struct Model
{
    std::vector<RwUInt8> bytes;
    RpAtomic* atomic = nullptr;
    explicit Model(RpClump* clump, bool record = true)
    {
        bytes = rwshapes::clumpStream(clump);
        RpClumpDestroy(clump);
        atomic = iModelFileNew(bytes.data(), unsigned(bytes.size()));
        if (record)
            RpAtomicSetRenderCallBack(atomic, recordDraw);
    }
    ~Model() { iModelUnload(atomic); }
    RpGeometry* geometry() const { return RpAtomicGetGeometry(atomic); }
    std::vector<RwV3d> own() const
    {
        const RpGeometry* g = geometry();
        return {g->morphTargets[0].verts, g->morphTargets[0].verts + g->numVertices};
    }
};

inline RpClump* quad()
{
    rwshapes::ShapeOptions o;
    o.size = 2.0f;
    return rwshapes::makeQuad(o);
}

// Big-endian 16-bit values, as target data is stored.
inline std::vector<short> quantised(const std::vector<int>& values)
{
    std::vector<short> out;
    for (int v : values)
    {
        const uint16_t u = uint16_t(int16_t(v));
        uint8_t b[2] = {uint8_t(u >> 8), uint8_t(u)};
        short s;
        std::memcpy(&s, b, 2);
        out.push_back(s);
    }
    return out;
}

// The quad's vertices moved by (dx, dy, dz) per target.
inline morphtool::Target shifted(const Model& m, float dx, float dy, float dz)
{
    morphtool::Target t;
    for (const RwV3d& v : m.own())
        t.positions.push_back({v.x + dx, v.y + dy, v.z + dz});
    return t;
}

// Asset ids to data, for resolving sequences, with the sizes the assets have
// (kModel for a model).
struct Assets
{
    static std::map<uint32_t, std::pair<void*, uint32_t>>& table()
    {
        static std::map<uint32_t, std::pair<void*, uint32_t>> t;
        return t;
    }
    static std::vector<std::string>& names()
    {
        static std::vector<std::string> n;
        return n;
    }
    Assets() { table().clear(), names().clear(); }
    void add(const std::string& name, void* data, uint32_t size) { table()[xStrHash(name.c_str())] = {data, size}; }
    static void* resolve(unsigned int id, char* name)
    {
        names().push_back(name ? name : "");
        auto it = table().find(id);
        return it == table().end() ? nullptr : it->second.first;
    }
    // Models are "MODL" assets, the rest target blocks.
    static uint32_t info(unsigned int id, const void*, uint32_t* type)
    {
        auto it = table().find(id);
        *type = it == table().end() ? 0 : it->second.second == kModel ? xPkrCode("MODL") : xPkrCode("MPHT");
        return it == table().end() || it->second.second == kModel ? 0 : it->second.second;
    }
    static constexpr uint32_t kModel = 0xFFFFFFFFu;
};

inline void setup(std::vector<uint8_t>& seq)
{
    xMorphSeqSetup(seq.data(), uint32_t(seq.size()), Assets::resolve, Assets::info);
}

inline xMorphSeqFile* file(std::vector<uint8_t>& seq)
{
    return reinterpret_cast<xMorphSeqFile*>(seq.data());
}

} // namespace morphtest
