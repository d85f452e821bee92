/*
 * Works out where the user's files live, trying the option, then XDG_DATA_HOME, then the home
 * folder, and builds the default card image path on that result. It only composes names and
 * creates nothing on disk; an empty string means no place was found and is passed on.
 */
#include "sdk/host/host_data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "sdk/host/host_options.h"
#include "sdk/host/option_parser.h"

namespace {

std::string homeDir() {
    // An empty HOME counts as unset and falls through to the user's password entry.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return {};
}

}  // namespace

std::string HostDataDir() {
    const std::string& chosen = HostGetOptions().dataDir;
    if (!chosen.empty()) return chosen;
    std::filesystem::path base;
    // The XDG base directory rules count only an absolute XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') base = xdg;
    else if (std::string home = homeDir(); !home.empty()) base = std::filesystem::path(home) / ".local" / "share";
    else return {};
    return (base / HostProjectName()).string();
}

std::string HostDefaultCardImage() {
    const std::string dir = HostDataDir();
    return dir.empty() ? std::string() : (std::filesystem::path(dir) / "card-a.img").string();
}
