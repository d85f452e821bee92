#include "sdk/host/host_options.h"

int main(int argc, char** argv) {
    const int status = HostStartProgram("game", argc, argv);
    if (status >= 0) return status;
    return 0;
}
