/*
 * Maps SDL2 at run time and fills the table of calls by name, all or nothing: the first name the
 * library lacks ends the load with a reason.
 */
#include "sdk/host/sdl/sdl_library.h"

#include <dlfcn.h>

namespace {

// The library's run-time name, the same for every SDL2 release.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

struct Loaded {
    HostSdl calls{};
    bool ok = false;
    std::string failure;
};

Loaded load() {
    Loaded l;
    // Never closed: SDL keeps threads and handlers of its own until exit.
    void* lib = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* e = dlerror();
        l.failure = std::string("cannot load SDL2 (") + (e ? e : kSdlLibrary) + ")";
        return l;
    }
// #name gives dlsym the very name of the member, and decltype casts the address to that member's
// type.
#define HOST_SDL_LOAD(name)                                                                 \
    l.calls.name = reinterpret_cast<decltype(l.calls.name)>(dlsym(lib, #name));             \
    if (!l.calls.name) {                                                                    \
        l.failure = std::string("cannot load SDL2: ") + kSdlLibrary + " has no " #name;     \
        return l;                                                                           \
    }
    HOST_SDL_CALLS(HOST_SDL_LOAD)
#undef HOST_SDL_LOAD
    l.ok = true;
    return l;
}

}  // namespace

const HostSdl* hostSdl(std::string* why) {
    // Initialised once, even with several threads calling. A failure is kept too, so later calls
    // report the same reason without a new attempt.
    static const Loaded loaded = load();
    if (loaded.ok) return &loaded.calls;
    if (why) *why = loaded.failure;
    return nullptr;
}
