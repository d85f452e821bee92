// Writes a world chunk or a tree-level part from a simple mesh:
//   mkworld world|tree box|ramp|heightfield|demo OUT [CELLS]
#include <cstdio>
#include <string>

#include "sdk/host/option_parser.h"
#include "tools/common/tool_files.h"
#include "tools/common/world_writer.h"

int main(int argc, char** argv)
{
    OptionParser options("mkworld", "world|tree box|ramp|heightfield|demo OUT [CELLS]",
                         "Writes a collision world (world) or a tree-level part (tree) of a simple mesh to OUT\n"
                         "(docs/collision.md); a heightfield has CELLS by CELLS cells (1 to 2000, default 16).");
    if (int status = options.parse(argc, argv, 3, 4); status >= 0) return status;
    const auto& args = options.arguments();
    const std::string &kind = args[0], &shape = args[1], &out = args[2];
    if (kind != "world" && kind != "tree") return options.misuse("unknown kind '" + kind + "'");
    if (shape != "heightfield" && args.size() > 3) return options.misuse("only a heightfield takes CELLS");
    worldtool::Mesh mesh;
    if (shape == "box") {
        worldtool::addBox(mesh, {-1, -1, -1}, {1, 1, 1});
    } else if (shape == "ramp") {
        worldtool::addRamp(mesh, 0, 10, 0, 5, -2, 2);
    } else if (shape == "heightfield") {
        long long cells = 16;
        if (args.size() > 3)
            if (std::string why = OptionParser::ParseWhole(args[3], 1, 2000, &cells); !why.empty())
                return options.misuse("CELLS: " + why);
        worldtool::addHeightfield(mesh, int(cells), 1.0f, 1.0f);
    } else if (shape == "demo") {
        mesh = worldtool::demoLevel();
    } else {
        return options.misuse("unknown shape '" + shape + "'");
    }
    std::vector<uint8_t> data = kind == "world" ? worldtool::writeWorld(mesh) : worldtool::writeTreePart(mesh);
    if (data.empty()) return 1;
    std::string why;
    if (!toolfiles::WriteOutput(out, data, &why)) {
        std::fprintf(stderr, "mkworld: %s\n", why.c_str());
        return 1;
    }
    std::printf("%s: %zu triangles, %zu bytes\n", out.c_str(), mesh.tris.size(), data.size());
    return 0;
}
