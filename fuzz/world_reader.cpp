// World chunks and tree-level parts over arbitrary bytes, then a few queries
// over whatever was accepted: levels come from disc data. Bit 1 of the first
// byte adds the same world again as the level's extra collision world.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/collision/xCollide.h"
#include "engine/collision/xJSP.h"
#include "engine/env/xEnv.h"
#include "engine/math/xMath3.h"
#include "platform/collision/iCollideEnv.h"
#include "sdk/os/os.h"
#include "sdk/rw/world/rpworld.h"
#include "tools/common/world_writer.h"

namespace {
// Loads a level from raw bytes, runs sphere, ray and parabola queries on it and destroys it. Bit 0
// of the first byte selects the tree reader; with it clear the body is read as a world, and bit 1
// is looked at only then. Reader results are not checked before querying, so the queries also run
// on an environment whose level was refused. Seeds put the matching selector byte before a written
// world or tree part.
void writeSeed(const char* dir, const char* name, uint8_t kind, const std::vector<uint8_t>& body)
{
    std::string path = std::string(dir) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fputc(kind, f);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
}

void query(const xEnv* env)
{
    // The last sphere has radius zero, the degenerate case.
    const xSphere spheres[] = {{{0, 0.5f, 0}, 1}, {{3, 1, 2}, 4}, {{0, 0, 0}, 0}};
    for (const xSphere& s : spheres) {
        xCollis c = {};
        c.flags = 0x1F00;
        iSphereHitsEnv(&s, env, &c);
        xCollis colls[6] = {};
        colls[0].flags = 0x1F00;
        iSphereHitsEnv3(&s, env, colls, 6, 0);
        // Fewer records than contacts: the query must stop at the count.
        for (uint8_t n : {uint8_t(1), uint8_t(2)}) {
            // The vector holds exactly n records, so writing one too many leaves the heap block
            // instead of landing in spare array space.
            std::vector<xCollis> few(n);
            few[0].flags = 0x1F00;
            iSphereHitsEnv3(&s, env, few.data(), n, 0);
        }
        xMat3x3 frame;
        xMat3x3Identity(&frame);
        // The records still carry the earlier query's results. A huge distance in each keeps those
        // old distances from competing with new contacts.
        for (xCollis& k : colls) k.dist = 1e38f;
        iSphereHitsEnv4(&s, env, &frame, colls);
    }
    // Starts above the origin and points steeply down; the direction is not unit length.
    xRay3 r = {{0, 5, 0}, {0.3f, -10, 0.1f}, 0, 0, 0};
    xCollis c = {};
    c.flags = 0x200;
    iRayHitsEnv(&r, env, &c);
    xParabola p = {{0, 5, 0}, {2, 3, 1}, 9.8f, 0, 3};
    xParabolaHitsEnv(&p, env, &c);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    xMath3Init();
    const char* dir = std::getenv("FUZZ_WRITE_SEEDS");
    if (!dir) return 0;
    worldtool::Mesh box;
    worldtool::addBox(box, {-1, -1, -1}, {1, 1, 1});
    worldtool::Mesh field;
    worldtool::addHeightfield(field, 6, 1.0f, 1.0f);
    writeSeed(dir, "world_box", 0, worldtool::writeWorld(box));
    writeSeed(dir, "world_demo", 0, worldtool::writeWorld(worldtool::demoLevel()));
    writeSeed(dir, "tree_box", 1, worldtool::writeTreePart(box));
    writeSeed(dir, "tree_field", 1, worldtool::writeTreePart(field));
    writeSeed(dir, "world_box_twice", 2, worldtool::writeWorld(box));
    writeSeed(dir, "world_demo_twice", 2, worldtool::writeWorld(worldtool::demoLevel()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // The readers work in place on word-aligned asset memory, as a package gives it.
    std::vector<uint32_t> words((size - 1 + 3) / 4 + 1);
    // The buffer is the body rounded up to words plus one more: 5 bytes take 3 words, and an empty
    // body still has one. The readers are told the true byte count, not the padded one.
    std::memcpy(words.data(), data + 1, size - 1);
    xEnv env = {};
    // geom points into this same env, so a copy of the struct would still refer to the original's
    // ienv.
    env.geom = &env.ienv;
    if (data[0] & 1) {
        xJSP_MultiStreamRead(words.data(), uint32_t(size - 1), &env.ienv.jsp);
        query(&env);
        xJSP_Destroy(env.ienv.jsp);
    } else {
        env.ienv.world = RpWorldStreamReadMemory(words.data(), uint32_t(size - 1));
        std::vector<uint32_t> again;
        if (data[0] & 2) {
            // This buffer is declared outside the if so that it lasts through the queries and both
            // destroys.
            again = words;
            env.ienv.collision = RpWorldStreamReadMemory(again.data(), uint32_t(size - 1));
        }
        query(&env);
        // Either world may be null after a refusal, and each is tested on its own.
        if (env.ienv.collision) RpWorldDestroy(env.ienv.collision);
        if (env.ienv.world) RpWorldDestroy(env.ienv.world);
    }
    return 0;
}
