// Writes a world chunk, a tree-level final part or a whole tree level from a
// simple mesh:
//   mkworld world|tree|level box|ramp|heightfield|demo OUT [CELLS]
#include <cstdio>
#include <string>

#include "sdk/host/option_parser.h"
#include "tools/common/tool_files.h"
#include "tools/common/tree_level_writer.h"
#include "tools/common/world_writer.h"

// Builds one of four simple meshes and writes it as a collision world, a tree part, or a level
// split into numbered files. The kind, the shape and the extra arguments are all checked before
// the first write, so a misuse leaves the output alone. The level branch writes several files and
// returns by itself; the other two kinds share the single-file path at the end.
int main(int argc, char** argv)
{
    OptionParser options("mkworld", "world|tree|level box|ramp|heightfield|demo OUT [CELLS]",
                         "Writes a collision world (world), a tree-level final part (tree) or a whole tree level\n"
                         "(level: OUT.1 ... OUT.N, one clump part per atomic, then the tree part, to be packed\n"
                         "in that order into one layer) of a simple mesh (docs/collision.md); a heightfield has\n"
                         "CELLS by CELLS cells (1 to 2000, default 16).");
    int atomics = 2;
    std::string texture;
    options.number("--atomics", "N", 1, worldtool::kMaxTreeAtomics, &atomics,
                   "level: atomics (clump parts) to split the mesh into (default 2)");
    options.text("--texture", "NAME", &texture, "level: the texture name of the atomics' material");
    if (int status = options.parse(argc, argv, 3, 4); status >= 0) return status;
    const auto& args = options.arguments();
    const std::string &kind = args[0], &shape = args[1], &out = args[2];
    if (kind != "world" && kind != "tree" && kind != "level") return options.misuse("unknown kind '" + kind + "'");
    if (shape != "heightfield" && args.size() > 3) return options.misuse("only a heightfield takes CELLS");
    // Applies to every kind, though only a level uses the name: 31 characters pass, 32 are
    // refused.
    if (texture.size() >= 32) return options.misuse("a texture name has at most 31 characters");
    worldtool::Mesh mesh;
    if (shape == "box") {
        worldtool::addBox(mesh, {-1, -1, -1}, {1, 1, 1});
    } else if (shape == "ramp") {
        worldtool::addRamp(mesh, 0, 10, 0, 5, -2, 2);
    } else if (shape == "heightfield") {
        // Stays 16 when CELLS is left out. ParseWhole limits it to 1 to 2000, so the narrowing to
        // int below loses nothing.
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
    std::string why;
    if (kind == "level") {
        std::vector<std::vector<uint8_t>> parts = worldtool::writeTreeLevel(mesh, atomics, {texture});
        // An empty result counts as failure: the run ends with status 1 before any file is
        // written.
        if (parts.empty()) return 1;
        size_t total = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            // Numbers start at 1 and follow the order of the parts, which is the order for
            // packing. With OUT "cave" and the default two atomics, cave.1 and cave.2 are clumps
            // and cave.3 is the tree part.
            const std::string name = out + "." + std::to_string(i + 1);
            if (!toolfiles::WriteOutput(name, parts[i], &why)) {
                std::fprintf(stderr, "mkworld: %s\n", why.c_str());
                return 1;
            }
            total += parts[i].size();
        }
        std::printf("%s.1 to %s.%zu: %zu triangles in %d atomics, %zu bytes\n", out.c_str(), out.c_str(),
                    parts.size(), mesh.tris.size(), atomics, total);
        return 0;
    }
    // Only world and tree get this far, so anything other than world means tree.
    std::vector<uint8_t> data = kind == "world" ? worldtool::writeWorld(mesh) : worldtool::writeTreePart(mesh);
    if (data.empty()) return 1;
    if (!toolfiles::WriteOutput(out, data, &why)) {
        std::fprintf(stderr, "mkworld: %s\n", why.c_str());
        return 1;
    }
    std::printf("%s: %zu triangles, %zu bytes\n", out.c_str(), mesh.tris.size(), data.size());
    return 0;
}
