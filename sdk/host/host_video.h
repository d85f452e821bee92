#pragma once
// Video output of the host: takes the display buffer the console would scan
// out and shows it (SDL window) or keeps it (headless), saving PNG frames on
// request. The display buffer holds RGB565 pixels, one host-order u16 each.
#include <cstdint>
#include <string>
#include <vector>

struct HostVideoOptions {
    std::string screenshotDir;   // empty: no automatic frames
    uint32_t screenshotEvery = 0;  // save every Nth presented frame (0: never)
    bool window = false;           // open an SDL window when built with SDL
    bool fullscreen = false;       // the window on the whole screen
    int scale = 1;                 // the window's size in picture sizes (640 x 480)
    std::string programName = "frame";
};

// Joins the host's back-ends: from then on every retrace shows the frame
// buffer the video interface was given, with the program options' window and
// screenshot settings. Safe to call repeatedly.
void HostVideoRegister();

// Records the size of a display buffer a frame-buffer copy wrote, so a retrace
// can show it.
void hostVideoNoteDisplayBuffer(const void* xfb, uint32_t width, uint32_t height, uint32_t stride);

// Sets the back-end up; a window request falls back to headless when the
// window cannot be opened.
void hostVideoConfigure(const HostVideoOptions& options);
void hostVideoShutdown();

// Makes the screenshot folder if need be; false with the reason when frames
// cannot be written there.
bool hostVideoCheckScreenshotDir(const std::string& dir, std::string* why);

// Writes the last presented frame into the screenshot folder unless it was
// written already (the program's end does this).
void hostVideoSaveLastFrame();

// PNG frames are written on a writer thread, in the order presented: this
// waits until every frame saved so far is in its file (shutting the video
// down and the program's exit do so too).
void hostVideoFlushFrames();

// Shows one frame: `stride` is the buffer's row length in pixels.
void hostVideoPresent(const void* xfb, uint32_t width, uint32_t height, uint32_t stride);

// The next presented frame is saved to `path` (PNG).
void hostVideoRequestScreenshot(const std::string& path);

// Number of frames presented since configuration; a program restarted by a
// reset carries on from the count its predecessor left in kHostVideoFrameEnv,
// so its saved frames do not overwrite the earlier ones.
uint64_t hostVideoFrameCount();
inline constexpr const char* kHostVideoFrameEnv = "HOST_VIDEO_FRAME";

// Last presented frame as RGBA bytes (width * height * 4); empty before the first.
const std::vector<uint8_t>& hostVideoLastFrame(uint32_t* width, uint32_t* height);

// Converts a display buffer to RGBA bytes.
void hostVideoXfbToRgba(const void* xfb, uint32_t width, uint32_t height, uint32_t stride, uint8_t* rgbaOut);

// Writes RGBA bytes as a PNG file; false (with a debug message) on failure.
bool hostWritePng(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height);

// True while the window back-end is showing frames.
bool hostVideoWindowOpen();
