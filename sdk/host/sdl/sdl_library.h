/*
 * Declares a table of function pointers for SDL and the one function that hands it out.
 * HOST_SDL_CALLS is the single list behind it: expanded here it makes the members, and expanded in
 * the loader it looks up each address under the same name, so the two cannot drift apart. A
 * back-end gets the table from hostSdl, tests it for null and then calls through it, as in
 * sdl->SDL_GetError(). SDL.h supplies types, constants and declarations only; calling a function
 * by its plain name would need the library at link time.
 */
#pragma once
// SDL2 is loaded when a window or the sound card is first asked for, not at
// start-up: a headless run (the default) never maps it, nor the twenty-odd
// libraries it brings (display servers, sound servers, codecs), which would
// cost some 3.5 MB of resident memory and start-up time in every run.
#include <SDL.h>

#include <string>

// The SDL calls the back-ends make (SDL_GameControllerAddMappingsFromFile is
// a macro over the last two).
#define HOST_SDL_CALLS(X)                                                                                          \
    X(SDL_ClearQueuedAudio)                                                                                        \
    X(SDL_CloseAudioDevice)                                                                                        \
    X(SDL_CreateRenderer)                                                                                          \
    X(SDL_CreateTexture)                                                                                           \
    X(SDL_CreateWindow)                                                                                            \
    X(SDL_DestroyRenderer)                                                                                         \
    X(SDL_DestroyTexture)                                                                                          \
    X(SDL_DestroyWindow)                                                                                           \
    X(SDL_GameControllerClose)                                                                                     \
    X(SDL_GameControllerGetJoystick)                                                                               \
    X(SDL_GameControllerName)                                                                                      \
    X(SDL_GameControllerOpen)                                                                                      \
    X(SDL_GetCurrentVideoDriver)                                                                                   \
    X(SDL_GetError)                                                                                                \
    X(SDL_GetQueuedAudioSize)                                                                                      \
    X(SDL_GetRendererOutputSize)                                                                                   \
    X(SDL_GetWindowFlags)                                                                                          \
    X(SDL_GetWindowSize)                                                                                           \
    X(SDL_Init)                                                                                                    \
    X(SDL_InitSubSystem)                                                                                           \
    X(SDL_IsGameController)                                                                                        \
    X(SDL_JoystickGetDeviceInstanceID)                                                                             \
    X(SDL_JoystickInstanceID)                                                                                      \
    X(SDL_OpenAudioDevice)                                                                                         \
    X(SDL_PauseAudioDevice)                                                                                        \
    X(SDL_PollEvent)                                                                                               \
    X(SDL_QueueAudio)                                                                                              \
    X(SDL_QuitSubSystem)                                                                                           \
    X(SDL_RenderClear)                                                                                             \
    X(SDL_RenderCopy)                                                                                              \
    X(SDL_RenderPresent)                                                                                           \
    X(SDL_RenderReadPixels)                                                                                        \
    X(SDL_SetHint)                                                                                                 \
    X(SDL_SetRenderDrawColor)                                                                                      \
    X(SDL_SetWindowFullscreen)                                                                                     \
    X(SDL_SetWindowSize)                                                                                           \
    X(SDL_UpdateTexture)                                                                                           \
    X(SDL_GameControllerAddMappingsFromRW)                                                                         \
    X(SDL_RWFromFile)

// Holds one pointer for each listed call, under the name of the function it stands for. To use
// another SDL call, add a line to HOST_SDL_CALLS; the member and its lookup both follow. The name
// must be a function the shared library exports, because one missing name fails the whole load and
// leaves hostSdl returning null for sound and window alike. A macro over other calls has no
// address to look up, so the functions it expands to are listed instead.
struct HostSdl {
// The type comes from SDL's own declaration, so calls through the table are checked like direct
// ones: SDL_GetError becomes a pointer to a function without parameters that returns const char*.
// The :: makes the name mean the global function rather than the member being declared. decltype
// does not evaluate its operand, so this line creates no link-time need for SDL.
#define HOST_SDL_POINTER(name) decltype(&::name) name;
    // The list's order sets the struct's layout, so every file using the table has to be compiled
    // with the same list. Lookups go by name, so reordering the lines is otherwise harmless.
    HOST_SDL_CALLS(HOST_SDL_POINTER)
#undef HOST_SDL_POINTER
};

// The library's calls, loaded on the first request and kept to the end; null
// when it cannot be loaded, with the reason in *why.
const HostSdl* hostSdl(std::string* why);
