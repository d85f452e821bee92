/*
 * Returns the host's status unless it is negative, then runs LauncherMain.
 */
#include "launcher/qlvr.h"
#include "sdk/host/host_options.h"

int main(int argc, char** argv) {
    const int status = HostStartProgram("launcher", argc, argv);
    if (status >= 0) return status;
    LauncherMain();
}
