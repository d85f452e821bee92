#pragma once
// A fresh scratch folder for a fuzz target, under $TMPDIR (else /tmp), named
// after the target; removed when the run ends.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string FuzzScratchDir(const char* target) {
    static std::string sDir;
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(target) + "_XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) std::abort();
    sDir = tmpl;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(sDir, ec);
    });
    return sDir;
}
