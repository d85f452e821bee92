#pragma once
// Scene worlds for the collision tests: the same mesh as a middleware world
// and as a tree level.
#include <cstring>
#include <vector>

#include "engine/collision/xJSP.h"
#include "engine/env/xEnv.h"
#include "platform/collision/iCollideEnv.h"
#include "sdk/rw/world/rpworld.h"
#include "tools/common/world_writer.h"

struct WorldEnv {
    std::vector<uint8_t> data;  // the asset the tree level lives in
    xEnv env = {};
    bool tree = false;

    WorldEnv(const worldtool::Mesh& mesh, bool asTree) : tree(asTree)
    {
        env.geom = &env.ienv;
        if (asTree) {
            data = worldtool::writeTreePart(mesh);
            xJSP_MultiStreamRead(data.data(), uint32_t(data.size()), &env.ienv.jsp);
            env.ienv.world = RpWorldCreateFromTriangles(nullptr, 0, nullptr, 0);  // the empty shell
        } else {
            data = worldtool::writeWorld(mesh);
            env.ienv.world = RpWorldStreamReadMemory(data.data(), uint32_t(data.size()));
        }
    }
    ~WorldEnv()
    {
        if (env.ienv.world) RpWorldDestroy(env.ienv.world);
        if (env.ienv.jsp) xJSP_Destroy(env.ienv.jsp);
    }
    WorldEnv(const WorldEnv&) = delete;
    WorldEnv& operator=(const WorldEnv&) = delete;
};

inline xCollis freshCollis(uint32_t flags)
{
    xCollis c;
    std::memset(&c, 0, sizeof c);
    c.flags = flags;
    c.dist = 1e38f;
    return c;
}
