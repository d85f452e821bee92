// iniwrite OUT ENTRY...: writes a settings file (the demo disc's "WX.INI",
// say) of KEY=VALUE and [NAME] entries, each checked so that the game reads
// back exactly what was given; discfile then puts it on a disc folder.
#include <cstdio>
#include <string>
#include <vector>

#include "sdk/host/option_parser.h"
#include "tools/common/ini_writer.h"
#include "tools/common/tool_files.h"

int main(int argc, char** argv) {
    OptionParser options("iniwrite", "OUT ENTRY...",
                         "Writes the settings file OUT of the entries in order, one line each with CR LF ends:\n"
                         "KEY=VALUE (the value may be empty) or [NAME] (docs/settings-file.md). Keys are one in\n"
                         "any case and section; none may come twice.");
    if (int status = options.parse(argc, argv, 2, OptionParser::kAny); status >= 0) return status;
    const auto& args = options.arguments();
    std::vector<initool::Entry> entries;
    std::string why;
    for (size_t i = 1; i < args.size(); ++i) {
        initool::Entry e;
        if (!initool::ParseEntry(args[i], &e, &why)) return options.misuse("'" + args[i] + "': " + why);
        entries.push_back(e);
    }
    std::string text;
    if (!initool::WriteText(entries, &text, &why)) return options.misuse(why);
    if (!toolfiles::WriteOutput(args[0], text, &why)) {
        std::fprintf(stderr, "iniwrite: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
