#include "game/shell/zMain.h"
#include "sdk/host/host_options.h"

int main(int argc, char** argv) {
    const int status = HostStartProgram("game", argc, argv);
    if (status >= 0) return status;
    zMainStartUp();
    zMainLoop();
}
