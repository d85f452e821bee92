#include <cstring>

#include "game/shell/zGlobals.h"
#include "platform/system/iSystem.h"
#include "sdk/host/host_options.h"

int main(int argc, char** argv) {
    const int status = HostStartProgram("game", argc, argv);
    if (status >= 0) return status;

    std::memset(&globals, 0, sizeof(globals));
    globals.activePadChosen = 1;
    iSystemInit(0);
    // The game's own start-up follows here as it is built.
    return 0;
}
