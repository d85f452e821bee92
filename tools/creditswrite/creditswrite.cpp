// creditswrite DESCRIPTION OUT: writes a credits asset ("CRDT") from its text
// description (tools/common/credits_writer.h, docs/hud.md).
#include <cstdio>
#include <string>
#include <vector>

#include "sdk/host/option_parser.h"
#include "tools/common/credits_writer.h"
#include "tools/common/tool_files.h"

// Reads, converts and writes in that order, so a description that fails to convert never reaches
// the output step. Each step reports its failure through why and ends the run with 1.
int main(int argc, char** argv) {
    OptionParser options("creditswrite", "DESCRIPTION OUT", "Writes a credits asset from its text description.");
    // A status of zero or more ends the program with that exit code; a negative one means carry
    // on.
    if (int status = options.parse(argc, argv, 2, 2); status >= 0) return status;
    const std::vector<std::string>& args = options.arguments();
    std::string text, why;
    std::vector<uint8_t> bytes;
    if (!toolfiles::ReadInputText(args[0], toolfiles::kMaxTextBytes, &text, &why)) {
        std::fprintf(stderr, "creditswrite: %s\n", why.c_str());
        return 1;
    }
    if (!toolcredits::WriteCredits(text, &bytes, &why)) {
        // WriteCredits is handed only the text, so the description's path is added to the message
        // here.
        std::fprintf(stderr, "creditswrite: %s: %s\n", args[0].c_str(), why.c_str());
        return 1;
    }
    if (!toolfiles::WriteOutput(args[1], bytes, &why)) {
        std::fprintf(stderr, "creditswrite: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
