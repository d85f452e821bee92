// Writes a world chunk or a tree-level part from a simple mesh:
//   mkworld world|tree box|ramp|heightfield|demo OUT [CELLS]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/common/world_writer.h"

namespace {
int usage()
{
    std::fprintf(stderr, "usage: mkworld world|tree box|ramp|heightfield|demo OUT [CELLS]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) return usage();
    std::string kind = argv[1];
    std::string shape = argv[2];
    if (kind != "world" && kind != "tree") return usage();
    worldtool::Mesh mesh;
    if (shape == "box") {
        worldtool::addBox(mesh, {-1, -1, -1}, {1, 1, 1});
    } else if (shape == "ramp") {
        worldtool::addRamp(mesh, 0, 10, 0, 5, -2, 2);
    } else if (shape == "heightfield") {
        int cells = argc > 4 ? std::atoi(argv[4]) : 16;
        if (cells < 1 || cells > 2000) {
            std::fprintf(stderr, "mkworld: CELLS must be 1 to 2000\n");
            return 2;
        }
        worldtool::addHeightfield(mesh, cells, 1.0f, 1.0f);
    } else if (shape == "demo") {
        mesh = worldtool::demoLevel();
    } else {
        return usage();
    }
    std::vector<uint8_t> data = kind == "world" ? worldtool::writeWorld(mesh) : worldtool::writeTreePart(mesh);
    if (data.empty()) return 1;
    FILE* f = std::fopen(argv[3], "wb");
    if (!f) {
        std::fprintf(stderr, "mkworld: cannot write %s\n", argv[3]);
        return 1;
    }
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "mkworld: writing %s failed\n", argv[3]);
        return 1;
    }
    std::printf("%s: %zu triangles, %zu bytes\n", argv[3], mesh.tris.size(), data.size());
    return 0;
}
