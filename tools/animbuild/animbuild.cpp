// animbuild skb|atbl DESCRIPTION OUTPUT: writes a skinned animation ("SKB1")
// or an animation-table asset ("ATBL") from a text description
// (docs/animation-assets.md).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "sdk/host/option_parser.h"
#include "tools/common/anim_desc.h"

int main(int argc, char** argv) {
    OptionParser options("animbuild", "skb|atbl DESCRIPTION OUTPUT",
                         "writes a skinned animation (skb) or an animation-table asset (atbl)");
    options.epilog("  skb   'key', 'turn' and 'flags' lines\n"
                   "  atbl  'builder', 'raw', 'file', 'state', 'effect' and 'sound' lines\n"
                   "  (formats in docs/animation-assets.md)\n");
    if (int status = options.parse(argc, argv, 3, 3); status >= 0) return status;
    const std::vector<std::string>& args = options.arguments();
    const std::string& kind = args[0];
    if (kind != "skb" && kind != "atbl") return options.misuse("unknown kind '" + kind + "'");
    const char* description = args[1].c_str();
    const char* output = args[2].c_str();
    std::ifstream in(description);
    if (!in) {
        std::fprintf(stderr, "animbuild: cannot read %s\n", description);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    std::vector<uint8_t> bytes;
    if (kind == "skb") {
        animwrite::SkbAnim anim;
        if (animwrite::ParseSkb(text.str(), &anim, &error)) bytes = animwrite::skbAnimation(anim, &error);
    } else {
        animwrite::Atbl table;
        if (animwrite::ParseAtbl(text.str(), &table, &error)) bytes = animwrite::atblAsset(table);
    }
    if (bytes.empty()) {
        std::fprintf(stderr, "animbuild: %s: %s\n", description, error.c_str());
        return 1;
    }
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "animbuild: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
