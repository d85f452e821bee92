#include "sdk/host/sdl/sdl_window.h"

#include <SDL.h>

#include <cstdio>

namespace {

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    uint32_t texW = 0, texH = 0;
    bool quit = false;
    HostSdlKeyHook key = nullptr;
    HostSdlPadButtonHook button = nullptr;
    HostSdlPadAxisHook axis = nullptr;
    SDL_GameController* pads[4] = {};
};

Window gWin;

void openControllers() {
    for (int i = 0, n = 0; i < SDL_NumJoysticks() && n < 4; ++i) {
        if (!SDL_IsGameController(i)) continue;
        if (!gWin.pads[n]) gWin.pads[n] = SDL_GameControllerOpen(i);
        ++n;
    }
}

int padIndex(SDL_JoystickID id) {
    for (int i = 0; i < 4; ++i)
        if (gWin.pads[i] && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gWin.pads[i])) == id) return i;
    return -1;
}

void pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: gWin.quit = true; break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (!e.key.repeat && gWin.key) gWin.key(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
                break;
            case SDL_CONTROLLERDEVICEADDED: openControllers(); break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (gWin.button) {
                    int pad = padIndex(e.cbutton.which);
                    if (pad >= 0) gWin.button(pad, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
                }
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (gWin.axis) {
                    int pad = padIndex(e.caxis.which);
                    if (pad >= 0) gWin.axis(pad, e.caxis.axis, e.caxis.value);
                }
                break;
            default: break;
        }
    }
}

}  // namespace

bool hostSdlWindowOpen(const std::string& title) {
    if (gWin.window) return true;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "video: SDL start failed: %s\n", SDL_GetError());
        return false;
    }
    gWin.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                   SDL_WINDOW_RESIZABLE);
    if (gWin.window) gWin.renderer = SDL_CreateRenderer(gWin.window, -1, 0);
    if (!gWin.window || !gWin.renderer) {
        std::fprintf(stderr, "video: cannot open a window: %s\n", SDL_GetError());
        hostSdlWindowClose();
        return false;
    }
    SDL_RenderSetLogicalSize(gWin.renderer, 640, 480);
    openControllers();
    return true;
}

void hostSdlWindowClose() {
    for (auto*& p : gWin.pads)
        if (p) SDL_GameControllerClose(p), p = nullptr;
    if (gWin.texture) SDL_DestroyTexture(gWin.texture);
    if (gWin.renderer) SDL_DestroyRenderer(gWin.renderer);
    if (gWin.window) SDL_DestroyWindow(gWin.window);
    gWin.texture = nullptr, gWin.renderer = nullptr, gWin.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

void hostSdlWindowShow(const uint8_t* rgba, uint32_t width, uint32_t height) {
    if (!gWin.renderer) return;
    if (!gWin.texture || gWin.texW != width || gWin.texH != height) {
        if (gWin.texture) SDL_DestroyTexture(gWin.texture);
        gWin.texture = SDL_CreateTexture(gWin.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                         static_cast<int>(width), static_cast<int>(height));
        gWin.texW = width, gWin.texH = height;
    }
    if (gWin.texture) {
        SDL_UpdateTexture(gWin.texture, nullptr, rgba, static_cast<int>(width * 4));
        SDL_RenderClear(gWin.renderer);
        SDL_RenderCopy(gWin.renderer, gWin.texture, nullptr, nullptr);
        SDL_RenderPresent(gWin.renderer);
    }
    pollEvents();
}

bool hostSdlWindowQuitRequested() { return gWin.quit; }

void hostSdlSetInputHooks(HostSdlKeyHook key, HostSdlPadButtonHook button, HostSdlPadAxisHook axis) {
    gWin.key = key;
    gWin.button = button;
    gWin.axis = axis;
}
