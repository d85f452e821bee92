#include "game/shell/zMain.h"
#include "sdk/host/host_options.h"
#include "sdk/os/os_font.h"

// The console ROM font image the build places in read-only data.
extern "C" {
extern const unsigned char GAME_ROM_FONT[];
extern const unsigned char GAME_ROM_FONT_END[];
}

int main(int argc, char** argv) {
    const int status = HostStartProgram("game", argc, argv);
    if (status >= 0) return status;
    OSHostSetFontRom(GAME_ROM_FONT, u32(GAME_ROM_FONT_END - GAME_ROM_FONT));
    zMainStartUp();
    zMainLoop();
}
