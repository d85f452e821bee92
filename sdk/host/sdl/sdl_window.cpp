/*
 * Shows RGBA frames in an SDL window and passes keyboard and controller events to the host's
 * input. The state sits in gWin, and SDL is reached through gSdl, which stays null until startSdl
 * succeeds. Opening makes the window and its renderer; the texture waits for the first frame, and
 * showing a frame also polls events. Controllers are opened and dropped by device events in that
 * poll, each kept under the port the input side gave it. Nothing here is locked, so the calls
 * belong on one thread.
 */
#include "sdk/host/sdl/sdl_window.h"

#include "sdk/host/sdl/sdl_library.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "sdk/host/host_data_dir.h"
#include "sdk/host/host_input.h"
#include "sdk/host/host_options.h"
#include "sdk/host/host_quit.h"
#include "sdk/pad/pad.h"

// The input seam numbers controller buttons and axes as SDL does.
static_assert(int(SDL_CONTROLLER_BUTTON_A) == kHostPadA && int(SDL_CONTROLLER_BUTTON_START) == kHostPadStart &&
              int(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) == kHostPadRightShoulder &&
              int(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) == kHostPadDpadRight);
static_assert(int(SDL_CONTROLLER_AXIS_LEFTX) == kHostAxisLeftX &&
              int(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) == kHostAxisTriggerRight);

namespace {

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // The size the texture was made for; it means something only while texture is set.
    uint32_t texW = 0, texH = 0;
    HostPictureRect picture;  // where the last frame went
    int windowedW = 0, windowedH = 0;  // the size to come back to from the whole screen
    SDL_GameController* pads[PAD_MAX_CONTROLLERS] = {};  // by port
};

Window gWin;

const HostSdl* gSdl = nullptr;  // once the library is loaded

// Loads the library. Our own SIGINT and SIGTERM handling ends the program
// cleanly; SDL's would turn them into a quit event only seen while the window
// polls.
bool startSdl(std::string* why) {
    if (!gSdl) gSdl = hostSdl(why);
    if (!gSdl) return false;
    // SDL reads this hint when it starts up, so it has to be set before the first SDL_Init or
    // SDL_InitSubSystem.
    gSdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return true;
}

// Mappings beside the card images extend SDL's own controller database, the
// file SDL games read.
void loadControllerMappings() {
    const std::string dir = HostDataDir();
    if (dir.empty()) return;
    const std::string db = dir + "/gamecontrollerdb.txt";
    std::error_code ec;
    // With the error code, a missing file gives false instead of an exception; having no mappings
    // file is normal and passes silently.
    if (!std::filesystem::is_regular_file(db, ec)) return;
    // The final 1 has SDL close the stream after reading it.
    if (gSdl->SDL_GameControllerAddMappingsFromRW(gSdl->SDL_RWFromFile(db.c_str(), "rb"), 1) < 0)
        std::fprintf(stderr, "input: %s: %s\n", db.c_str(), gSdl->SDL_GetError());
}

// Finds a controller by its instance ID, which stays the same while it is connected, unlike its
// device index. -1 means no open controller has that ID.
int portOf(SDL_JoystickID id) {
    for (int i = 0; i < PAD_MAX_CONTROLLERS; ++i)
        if (gWin.pads[i] && gSdl->SDL_JoystickInstanceID(gSdl->SDL_GameControllerGetJoystick(gWin.pads[i])) == id)
            return i;
    return -1;
}

void addController(int deviceIndex) {
    if (!gSdl->SDL_IsGameController(deviceIndex)) return;
    if (portOf(gSdl->SDL_JoystickGetDeviceInstanceID(deviceIndex)) >= 0) return;  // already open
    SDL_GameController* c = gSdl->SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    // A port is asked for only once the controller is open, so a failed open uses none up. With no
    // port given, the handle is closed here because nothing else holds it.
    const int port = HostInputControllerAdded();
    if (port < 0) {
        gSdl->SDL_GameControllerClose(c);
        return;
    }
    gWin.pads[port] = c;
    std::fprintf(stderr, "input: %s on port %d\n", gSdl->SDL_GameControllerName(c), port);
}

void removeController(SDL_JoystickID id) {
    const int port = portOf(id);
    if (port < 0) return;
    gSdl->SDL_GameControllerClose(gWin.pads[port]);
    gWin.pads[port] = nullptr;
    HostInputControllerRemoved(port);
}

}  // namespace

// Checks the cheapest thing first: with no display in the environment and no driver named, SDL is
// not even loaded. On success the video subsystem stays started.
bool hostSdlDisplayAvailable(std::string* why) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool named = asked && *asked;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!named && !(x11 && *x11) && !(wayland && *wayland)) {
        *why = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)";
        return false;
    }
    std::string reason;
    if (!startSdl(&reason)) {
        *why = "no display to open a window on: " + reason;
        return false;
    }
    if (gSdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = std::string("no display to open a window on: ") + gSdl->SDL_GetError();
        return false;
    }
    const char* driver = gSdl->SDL_GetCurrentVideoDriver();
    // SDL can start on a driver that shows nothing. That is accepted only when SDL_VIDEODRIVER was
    // set, so SDL_VIDEODRIVER=dummy passes.
    const bool invisible = driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"));
    if (invisible && !named) {
        gSdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
        *why = std::string("no display to open a window on (only SDL's ") + driver + " driver)";
        return false;
    }
    return true;
}

bool hostSdlWindowOpen(const std::string& title, bool fullscreen, int scale) {
    if (gWin.window) return true;
    std::string why;
    if (!startSdl(&why)) {
        std::fprintf(stderr, "video: %s\n", why.c_str());
        return false;
    }
    if (gSdl->SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "video: SDL start failed: %s\n", gSdl->SDL_GetError());
        return false;
    }
    if (scale < 1) scale = 1;
    // The desktop's own mode for the whole screen: no mode switch, and the
    // window's size comes back when it leaves it.
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    gWin.window = gSdl->SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         kHostWindowBaseWidth * scale, kHostWindowBaseHeight * scale, flags);
    // Recorded even when opening on the whole screen, so that leaving it has a size to go to.
    gWin.windowedW = kHostWindowBaseWidth * scale, gWin.windowedH = kHostWindowBaseHeight * scale;
    if (gWin.window) gWin.renderer = gSdl->SDL_CreateRenderer(gWin.window, -1, 0);
    if (!gWin.window || !gWin.renderer) {
        // Printed before the close, whose SDL calls could replace the error text. The close copes
        // with a half-opened window because it tests each handle.
        std::fprintf(stderr, "video: cannot open a window: %s\n", gSdl->SDL_GetError());
        hostSdlWindowClose();
        return false;
    }
    // Must come before the first poll, which opens the controllers already plugged in and needs
    // the mappings to recognise them.
    loadControllerMappings();
    // Controllers present at start arrive as device-added events too.
    return true;
}

void hostSdlWindowClose() {
    if (!gSdl) return;  // nothing of SDL's was ever opened
    for (int port = 0; port < PAD_MAX_CONTROLLERS; ++port)
        if (gWin.pads[port]) {
            gSdl->SDL_GameControllerClose(gWin.pads[port]);
            gWin.pads[port] = nullptr;
            HostInputControllerRemoved(port);
        }
    // The texture belongs to the renderer and the renderer to the window, so they go in that
    // order, and the subsystems last. The handles are nulled so that the window can be opened
    // again.
    if (gWin.texture) gSdl->SDL_DestroyTexture(gWin.texture);
    if (gWin.renderer) gSdl->SDL_DestroyRenderer(gWin.renderer);
    if (gWin.window) gSdl->SDL_DestroyWindow(gWin.window);
    gWin.texture = nullptr, gWin.renderer = nullptr, gWin.window = nullptr;
    gSdl->SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

void hostSdlWindowShow(const uint8_t* rgba, uint32_t width, uint32_t height) {
    if (!gWin.renderer) return;
    // The texture is reused from frame to frame and remade only when the picture size changes.
    if (!gWin.texture || gWin.texW != width || gWin.texH != height) {
        if (gWin.texture) gSdl->SDL_DestroyTexture(gWin.texture);
        // ABGR8888 names a packed 32-bit value; on a little-endian machine its bytes lie in memory
        // as R, G, B, A, the order of `rgba`.
        gWin.texture = gSdl->SDL_CreateTexture(gWin.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                               static_cast<int>(width), static_cast<int>(height));
        gWin.texW = width, gWin.texH = height;
    }
    if (gWin.texture) {
        // The last argument is the row length in bytes: 2560 for a picture 640 wide.
        gSdl->SDL_UpdateTexture(gWin.texture, nullptr, rgba, static_cast<int>(width * 4));
        int outW = 0, outH = 0;
        // Measured in pixels, which on a high-density display can outnumber the window's own
        // units; asked for on every frame, so a resize takes effect at the next one.
        gSdl->SDL_GetRendererOutputSize(gWin.renderer, &outW, &outH);
        gWin.picture = hostPicturePlacement(outW, outH);
        const SDL_Rect dst{gWin.picture.x, gWin.picture.y, gWin.picture.w, gWin.picture.h};
        // Clearing to black each time keeps old pixels out of the area the picture does not cover.
        gSdl->SDL_SetRenderDrawColor(gWin.renderer, 0, 0, 0, 255);
        gSdl->SDL_RenderClear(gWin.renderer);
        gSdl->SDL_RenderCopy(gWin.renderer, gWin.texture, nullptr, &dst);
        gSdl->SDL_RenderPresent(gWin.renderer);
    }
    // Polled even when no texture could be made, so the window goes on answering.
    hostSdlWindowPoll();
}

void hostSdlWindowPoll() {
    if (!gWin.window) return;
    SDL_Event e;
    while (gSdl->SDL_PollEvent(&e)) {
        switch (e.type) {
        // Only asks for the quit; the loop still drains the remaining events.
        case SDL_QUIT: HostRequestQuit(); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (!e.key.repeat)
                hostSdlWindowKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN, (e.key.keysym.mod & KMOD_ALT) != 0);
            break;
        // Here `which` is a device index, but in the removal, button and axis events it is an
        // instance ID.
        case SDL_CONTROLLERDEVICEADDED: addController(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: removeController(e.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            HostInputControllerButton(portOf(e.cbutton.which), e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION: HostInputControllerAxis(portOf(e.caxis.which), e.caxis.axis, e.caxis.value); break;
        default: break;
        }
    }
}

// F11 and Alt+Return switch the whole screen and are kept from the game's input; other keys go
// straight through.
void hostSdlWindowKey(int scancode, bool down, bool alt) {
    const bool toggle = scancode == SDL_SCANCODE_F11 || (scancode == SDL_SCANCODE_RETURN && alt);
    if (!toggle) {
        HostInputKey(scancode, down);
        return;
    }
    // Acts on the press alone, or the release would switch straight back.
    if (!down || !gWin.window) return;
    // SDL_WINDOW_FULLSCREEN_DESKTOP includes this bit, so the test covers both kinds of whole
    // screen.
    const bool full = (gSdl->SDL_GetWindowFlags(gWin.window) & SDL_WINDOW_FULLSCREEN) != 0;
    // Has to be read before the switch; afterwards it would be the screen's size.
    if (!full) gSdl->SDL_GetWindowSize(gWin.window, &gWin.windowedW, &gWin.windowedH);
    if (gSdl->SDL_SetWindowFullscreen(gWin.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        std::fprintf(stderr, "video: cannot switch the whole screen %s: %s\n", full ? "off" : "on", gSdl->SDL_GetError());
        return;
    }
    // Back in a window, the size it had (or, opened on the whole screen, the
    // size of its scale), whatever the window system remembers.
    if (full) gSdl->SDL_SetWindowSize(gWin.window, gWin.windowedW, gWin.windowedH);
    // A program started after this one (a reset, a disc's game) opens its
    // window the same way.
    HostOptions o = HostGetOptions();
    // `full` is the state before the switch, so the new one is its opposite; a failed switch has
    // returned already.
    o.fullscreen = !full;
    HostSetOptions(o);
}

// Without a window the defaults come back. The window size is in window units, the output size in
// pixels.
HostSdlWindowState hostSdlWindowState() {
    HostSdlWindowState s;
    if (!gWin.window) return s;
    s.open = true;
    s.fullscreen = (gSdl->SDL_GetWindowFlags(gWin.window) & SDL_WINDOW_FULLSCREEN) != 0;
    gSdl->SDL_GetWindowSize(gWin.window, &s.windowWidth, &s.windowHeight);
    if (gWin.renderer) gSdl->SDL_GetRendererOutputSize(gWin.renderer, &s.outputWidth, &s.outputHeight);
    s.picture = gWin.picture;
    return s;
}

// Reads the whole output, borders included, as RGBA: 100 x 50 pixels take 20000 bytes. The width
// and height are already set if only the pixel read fails.
bool hostSdlWindowReadBack(std::vector<uint8_t>* rgba, int* width, int* height) {
    if (!gWin.renderer || gSdl->SDL_GetRendererOutputSize(gWin.renderer, width, height) != 0) return false;
    rgba->assign(size_t(*width) * size_t(*height) * 4, 0);
    return gSdl->SDL_RenderReadPixels(gWin.renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, rgba->data(), *width * 4) == 0;
}
