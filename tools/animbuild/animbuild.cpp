// animbuild skb|atbl DESCRIPTION OUTPUT: writes a skinned animation ("SKB1")
// or an animation-table asset ("ATBL") from a text description
// (docs/animation-assets.md).
#include <cstdio>
#include <string>

#include "sdk/host/option_parser.h"
#include "tools/common/anim_desc.h"
#include "tools/common/tool_files.h"

// Goes from text to parsed form to bytes to file, and each stage runs only if the one before
// succeeded. Failures in reading, parsing or writing print one line on standard error and return
// 1; a wrong kind goes through misuse() like the other option faults.
int main(int argc, char** argv) {
    OptionParser options("animbuild", "skb|atbl DESCRIPTION OUTPUT",
                         "writes a skinned animation (skb) or an animation-table asset (atbl)");
    options.epilog("  skb   'key', 'turn' and 'flags' lines\n"
                   "  atbl  'builder', 'raw', 'file', 'state', 'effect' and 'sound' lines\n"
                   "  (formats in docs/animation-assets.md)\n");
    // A status of 0 or more means the run is already over, as after --help or misuse; a negative
    // one means go on. Exactly three arguments are required, which makes args[0] to args[2] valid
    // below.
    if (int status = options.parse(argc, argv, 3, 3); status >= 0) return status;
    const std::vector<std::string>& args = options.arguments();
    const std::string& kind = args[0];
    if (kind != "skb" && kind != "atbl") return options.misuse("unknown kind '" + kind + "'");
    const char* description = args[1].c_str();
    const char* output = args[2].c_str();
    std::string text, error;
    if (!toolfiles::ReadDescription(description, &text, &error)) {
        std::fprintf(stderr, "animbuild: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes;
    if (kind == "skb") {
        animwrite::SkbAnim anim;
        if (animwrite::ParseSkb(text, &anim, &error)) bytes = animwrite::skbAnimation(anim, &error);
    } else {
        animwrite::Atbl table;
        if (animwrite::ParseAtbl(text, &table, &error)) bytes = animwrite::atblAsset(table);
    }
    // Empty bytes are the one sign of failure for both kinds, whether parsing or building failed.
    // The output is not touched until this has passed.
    if (bytes.empty()) {
        std::fprintf(stderr, "animbuild: %s: %s\n", description, error.c_str());
        return 1;
    }
    if (!toolfiles::WriteOutput(output, bytes, &error)) {
        std::fprintf(stderr, "animbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
