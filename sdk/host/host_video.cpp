#include "sdk/host/host_video.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "sdk/host/host_backend.h"
#include "sdk/host/host_png.h"
#include "sdk/host/sdl/sdl_window.h"
#include "sdk/vi/vi.h"

namespace {

// Every RGB565 colour's bytes (red, green, blue, then 0), as the display
// buffer shows them. Looked up, not worked out: a table is quicker.
const uint32_t* rgb565Bytes() {
    static const std::vector<uint32_t> kBytes = [] {
        std::vector<uint32_t> t(65536);
        for (uint32_t p = 0; p < t.size(); ++p) {
            const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            const uint8_t rgb[4] = {static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 2) | (g >> 4)),
                                    static_cast<uint8_t>((b << 3) | (b >> 2)), 0};
            std::memcpy(&t[p], rgb, 4);
        }
        return t;
    }();
    return kBytes.data();
}

// A frame of RGB565 pixels (rows packed) as packed RGB rows; rows has a byte
// of room after them (each pixel is stored as four bytes, the fourth
// overwritten by the next).
void xfbToPngRows(const uint16_t* raw, uint32_t width, uint32_t height, uint8_t* rows) {
    const uint32_t* bytes = rgb565Bytes();
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i, rows += 3) std::memcpy(rows, &bytes[raw[i]], 4);
}

// Frames are encoded to PNG on a writer thread, one after another in the
// order they were presented, so the frame loop does not wait for the
// compression. The thread runs only while frames wait to be written (it ends
// once the queue is empty: a forking death test finds none); a few frames
// at most wait, so a slow disk holds the frame loop up rather than filling
// memory. flush() waits until every queued frame is in its file.
class FrameWriter {
public:
    static FrameWriter& get() {
        static FrameWriter* writer = [] {
            auto* w = new FrameWriter;  // never destroyed: flushed at exit instead
            std::atexit([] { FrameWriter::get().flush(); });
            return w;
        }();
        return *writer;
    }

    // The frame `raw` (RGB565, rows packed) to be written to path. numberedIn:
    // the folder of the numbered frames it is one of (empty: a frame asked
    // for by name), which takes no more once one fails.
    void push(std::string path, std::vector<uint16_t> raw, uint32_t width, uint32_t height, std::string numberedIn) {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return queue_.size() < kMostWaiting; });
        queue_.push_back(Job{std::move(path), std::move(raw), width, height, std::move(numberedIn)});
        if (!running_) {
            // The last thread has left its loop (running_ is cleared under the lock): joined at once.
            if (thread_.joinable()) thread_.join();
            running_ = true;
            thread_ = std::thread([this] { run(); });
        }
    }

    void flush() {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return !running_; });
        if (thread_.joinable()) thread_.join();
    }

    // A numbered frame could not be written since the last clearFailure.
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    void clearFailure() {
        flush();
        failed_.store(false, std::memory_order_relaxed);
    }

private:
    static constexpr size_t kMostWaiting = 4;
    struct Job {
        std::string path;
        std::vector<uint16_t> raw;
        uint32_t width, height;
        std::string numberedIn;
    };

    void run() {
        std::vector<uint8_t> rows;
        for (;;) {
            Job job;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (queue_.empty()) {
                    running_ = false;
                    room_.notify_all();
                    return;
                }
                job = std::move(queue_.front());
                queue_.pop_front();
                room_.notify_all();
            }
            const bool numbered = !job.numberedIn.empty();
            if (numbered && failed()) continue;
            // Shown frames are opaque: RGB rows straight from the frame's pixels.
            rows.resize(hostPngRowsSize(job.width, job.height, false) + 1);
            xfbToPngRows(job.raw.data(), job.width, job.height, rows.data());
            if (!hostPngWriteRows(job.path, rows.data(), job.width, job.height, false) && numbered) {
                failed_.store(true, std::memory_order_release);
                std::fprintf(stderr, "video: no more frames are written to %s\n", job.numberedIn.c_str());
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable room_;  // a job taken, or the thread done
    std::deque<Job> queue_;
    std::thread thread_;
    bool running_ = false;
    std::atomic<bool> failed_{false};
};

struct VideoState {
    HostVideoOptions options;
    uint64_t frames = 0;
    std::string pendingShot;
    // The last presented frame as it was shown (RGB565, rows packed), and as
    // RGBA bytes, converted only when a window, a PNG or a caller needs them.
    std::vector<uint16_t> raw;
    std::vector<uint8_t> last;
    bool lastStale = false;
    uint32_t width = 0, height = 0;
    bool window = false;
    uint64_t savedFrame = 0;    // number of the last frame written to the folder
    bool savesFailed = false;   // the folder stopped taking frames: reported once
};

VideoState& video() {
    static VideoState v;
    return v;
}

struct DisplayBuffer {
    const void* xfb;
    uint32_t width, height, stride;
};
DisplayBuffer sBuffers[4];
std::vector<uint16_t> sBlack;

bool videoOpen(const HostOptions& opts) {
    HostVideoOptions o;
    o.screenshotDir = opts.screenshotDir;
    // A folder alone asks for every frame.
    o.screenshotEvery = opts.screenshotEvery > 0 ? static_cast<uint32_t>(opts.screenshotEvery) : 1;
    o.window = opts.window;
    o.fullscreen = opts.fullscreen;
    o.scale = opts.scale > 0 ? int(opts.scale) : 1;
    if (!opts.program.empty()) o.programName = opts.program;
    hostVideoConfigure(o);
    return true;
}

// The run's last frame is kept even when it falls between the saved ones; a
// program that restarts hands its frames on to the next one instead.
void videoClose() {
    if (!HostBackendsRestarting()) hostVideoSaveLastFrame();
    hostVideoShutdown();
}

// The last frame's RGBA bytes, converted now if they are not yet.
const std::vector<uint8_t>& lastRgba() {
    auto& v = video();
    if (v.lastStale) {
        v.last.resize(size_t(v.width) * v.height * 4);
        hostVideoXfbToRgba(v.raw.data(), v.width, v.height, v.width, v.last.data());
        v.lastStale = false;
    }
    return v.last;
}

void saveNumberedFrame() {
    auto& v = video();
    const auto& o = v.options;
    if (o.screenshotDir.empty() || v.savesFailed || v.raw.empty() || v.savedFrame == v.frames) return;
    FrameWriter& writer = FrameWriter::get();
    if (writer.failed()) {
        v.savesFailed = true;
        return;
    }
    char name[64];
    std::snprintf(name, sizeof(name), "/%s-%06llu.png", o.programName.c_str(),
                  static_cast<unsigned long long>(v.frames));
    writer.push(o.screenshotDir + name, v.raw, v.width, v.height, o.screenshotDir);
    v.savedFrame = v.frames;
}

void videoRetrace() {
    // The window's events (its close button among them) are seen even while
    // no frame is shown.
    if (video().window) hostSdlWindowPoll();
    const void* fb = VIGetNextFrameBuffer();
    if (!fb) return;
    DisplayBuffer d{fb, 640, 480, 640};
    for (const auto& b : sBuffers)
        if (b.xfb == fb) d = b;
    if (VIGetBlack()) {
        sBlack.assign(size_t(d.width) * d.height, 0);
        hostVideoPresent(sBlack.data(), d.width, d.height, d.width);
    } else {
        hostVideoPresent(fb, d.width, d.height, d.stride);
    }
}

const HostBackend kVideoBackend{"video", videoOpen, videoRetrace, videoClose};

}  // namespace

void HostVideoRegister() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    HostRegisterBackend(&kVideoBackend);
}

void hostVideoNoteDisplayBuffer(const void* xfb, uint32_t width, uint32_t height, uint32_t stride) {
    for (auto& b : sBuffers)
        if (b.xfb == xfb || !b.xfb) {
            b = {xfb, width, height, stride};
            return;
        }
    sBuffers[0] = {xfb, width, height, stride};
}

void hostVideoConfigure(const HostVideoOptions& options) {
    FrameWriter::get().clearFailure();
    auto& v = video();
    v.options = options;
    v.frames = 0;
    v.savedFrame = 0;
    v.savesFailed = false;
    if (const char* carried = std::getenv(kHostVideoFrameEnv)) v.frames = std::strtoull(carried, nullptr, 10);
    v.window = options.window && hostSdlWindowOpen(options.programName, options.fullscreen, options.scale);
    if (options.window && !v.window) std::fprintf(stderr, "video: no window available, running headless\n");
}

bool hostVideoCheckScreenshotDir(const std::string& dir, std::string* why) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) {
        *why = std::filesystem::exists(dir, ec) ? "not a folder" : "cannot make the folder";
        return false;
    }
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        *why = "cannot write into the folder";
        return false;
    }
    return true;
}

void hostVideoSaveLastFrame() { saveNumberedFrame(); }

void hostVideoFlushFrames() { FrameWriter::get().flush(); }

void hostVideoShutdown() {
    hostVideoFlushFrames();
    auto& v = video();
    if (v.window) hostSdlWindowClose();
    v.window = false;
}

bool hostVideoWindowOpen() { return video().window; }

void hostVideoXfbToRgba(const void* xfb, uint32_t width, uint32_t height, uint32_t stride, uint8_t* out) {
    const uint8_t* src = static_cast<const uint8_t*>(xfb);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint16_t p;
            std::memcpy(&p, src + (size_t(y) * stride + x) * 2, 2);
            uint8_t* o = out + (size_t(y) * width + x) * 4;
            std::memcpy(o, &rgb565Bytes()[p], 4);
            o[3] = 255;
        }
}

bool hostWritePng(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height) {
    // An image without transparency is written without its alpha: a quarter
    // less to compress, the same when read.
    const size_t pixels = size_t(width) * height;
    bool opaque = true;
    for (size_t i = 0; i < pixels && opaque; ++i) opaque = rgba[i * 4 + 3] == 255;
    if (!opaque) return hostPngWriteRows(path, rgba, width, height, true);
    std::vector<uint8_t> rows(hostPngRowsSize(width, height, false));
    for (size_t i = 0; i < pixels; ++i) std::memcpy(&rows[i * 3], rgba + i * 4, 3);
    return hostPngWriteRows(path, rows.data(), width, height, false);
}

void hostVideoRequestScreenshot(const std::string& path) { video().pendingShot = path; }

uint64_t hostVideoFrameCount() { return video().frames; }

const std::vector<uint8_t>& hostVideoLastFrame(uint32_t* width, uint32_t* height) {
    if (width) *width = video().width;
    if (height) *height = video().height;
    return lastRgba();
}

void hostVideoPresent(const void* xfb, uint32_t width, uint32_t height, uint32_t stride) {
    auto& v = video();
    if (!xfb || width == 0 || height == 0) return;
    if (stride < width) stride = width;
    v.raw.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(v.raw.data() + size_t(y) * width, static_cast<const uint8_t*>(xfb) + size_t(y) * stride * 2,
                    size_t(width) * 2);
    v.width = width;
    v.height = height;
    v.lastStale = true;
    ++v.frames;
    if (v.window) hostSdlWindowShow(lastRgba().data(), width, height);
    const auto& o = v.options;
    if (!o.screenshotDir.empty() && o.screenshotEvery && v.frames % o.screenshotEvery == 0) {
        std::error_code ec;
        std::filesystem::create_directories(o.screenshotDir, ec);
        saveNumberedFrame();
    }
    if (!v.pendingShot.empty()) {
        FrameWriter::get().push(std::move(v.pendingShot), v.raw, width, height, std::string());
        v.pendingShot.clear();
    }
}
