// animbuild skb|atbl DESCRIPTION OUTPUT: writes a skinned animation ("SKB1")
// or an animation-table asset ("ATBL") from a text description
// (docs/animation-assets.md).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/common/anim_desc.h"

namespace {

const char kUsage[] = "usage: animbuild skb|atbl DESCRIPTION OUTPUT\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("%s  skb   a skinned key-frame animation from 'key' and 'turn' lines\n"
                        "  atbl  an animation-table asset from 'builder', 'raw', 'file', 'state',\n"
                        "        'effect' and 'sound' lines\n"
                        "  (formats in docs/animation-assets.md)\n",
                        kUsage);
            return 0;
        }
        if (argv[i][0] == '-' && argv[i][1] != 0) {
            std::fprintf(stderr, "animbuild: unknown option %s\n", argv[i]);
            return usage();
        }
    }
    if (argc != 4) return usage();
    const std::string kind = argv[1];
    if (kind != "skb" && kind != "atbl") {
        std::fprintf(stderr, "animbuild: unknown kind '%s'\n", argv[1]);
        return usage();
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::fprintf(stderr, "animbuild: cannot read %s\n", argv[2]);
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
        std::fprintf(stderr, "animbuild: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "animbuild: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
