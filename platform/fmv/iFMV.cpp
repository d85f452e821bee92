#include "platform/fmv/iFMV.h"

#include <cstdio>
#include <cstring>

#include "engine/pad/xPad.h"
#include "engine/sound/xSnd.h"
#include "platform/camera/iCamera.h"
#include "platform/file/iFile.h"
#include "platform/memory/iHeapHooks.h"
#include "platform/pad/iPad.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/audio/ar.h"
#include "sdk/gx/gx.h"
#include "sdk/host/host_input.h"
#include "sdk/movie/movie.h"
#include "sdk/os/os.h"
#include "sdk/rw/rw_camera.h"
#include "sdk/vi/vi.h"

int32_t frame_num = 0;
int32_t Paused = 0;
float Width_scale = 1.0f;
float Height_scale = 1.0f;

namespace {

constexpr uint32_t kScreenW = 640;
constexpr uint32_t kScreenH = 528;
// Opening a file the drive keeps failing to read is given up after this many
// tries (a second of retraces), so a bad read never holds the game for ever.
constexpr int32_t kOpenTries = 60;

MovieImage* Image = nullptr;

void* fmvAlloc(uint32_t size) { return _rwConsoleHeapAlloc(size); }
void fmvFree(void* block) { _rwConsoleHeapFree(block); }
uint32_t fmvAuxAlloc(uint32_t size) { return ARAlloc(size); }
void fmvAuxFree() { ARFree(nullptr); }

const MovieAllocator kAllocator = {fmvAlloc, fmvFree, fmvAuxAlloc, fmvAuxFree};
const uint32_t kSurfaceTypes[5] = {kMovieSurfaceRGBA8, kMovieSurfaceRGB565, kMovieSurfaceYUV420, kMovieSurfaceI8,
                                   kMovieSurfaceIA8};

// The display as movies want it: the whole screen as viewport and scissor,
// then the first of a fresh pair of retraces.
void InitDisplay() {
    GXSetViewport(0.0f, 0.0f, float(kScreenW), float(kScreenH), 0.0f, 1.0f);
    GXSetScissor(0, 0, kScreenW, kScreenH);
    VIWaitForRetrace();
    VIWaitForRetrace();
}

void Show_frame(const Movie* movie) {
    RwCamera* cam = iCameraCreate(int32_t(kScreenW), int32_t(kScreenH), 0);
    RwRGBA black = {0, 0, 0, 255};
    RwCameraClear(cam, &black, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
    RwCameraBeginUpdate(cam);
    const uint32_t xs = iFMVScale(kScreenW, MovieWidth(movie)), ys = iFMVScale(kScreenH, MovieHeight(movie));
    Width_scale = float(xs);
    Height_scale = float(ys);
    MovieImageBlit(Image, 0, 0, xs, ys, 1.0f);
    RwCameraEndUpdate(cam);
    RwCameraShowRaster(cam, nullptr, 0);
    iCameraDestroy(cam);
}

// Waits for the drive to report its state on the file once more; true when
// the disc layer had to handle an error meanwhile.
bool AskDrive(const char* path) {
    tag_xFile file{};
    const bool open = iFileOpen(path, 0, &file) == 0;
    if (open) iFileSeek(&file, 0, 0);
    const bool error = iTRCDisk::CheckDVDAndResetState() != 0;
    if (open) iFileClose(&file);
    return error;
}

void Finish(GXCullMode cull) {
    // The movie's last picture does not stay behind a scene that keeps its
    // colour buffer (one without a sky).
    if (RwCamera* cam = iCameraCreate(int32_t(kScreenW), int32_t(kScreenH), 0)) {
        RwRGBA black = {0, 0, 0, 255};
        RwCameraClear(cam, &black, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
        iCameraDestroy(cam);
    }
    GXSetCullMode(cull);
    VIWaitForRetrace();
    xPadUpdate(0, 0.0f);
}

// One attempt at playing: returns with frame_num unchanged when a disc error
// interrupted it, so that the caller tries again from that frame.
void PlayFMV(const char* name, uint32_t skipButtons, float minSeconds) {
    GXCullMode cull;
    GXGetCullMode(&cull);
    InitDisplay();
    iPadStopRumble();
    MovieSetAllocator(&kAllocator);
    MovieSetSurfaceTypes(kSurfaceTypes);

    char path[IFILE_PATH_SIZE];
    std::strncpy(path, name, sizeof(path) - 1);
    path[sizeof(path) - 1] = 0;
    for (char* c = path; *c; ++c)
        if (*c == '\\') *c = '/';

    Movie* movie = nullptr;
    for (int32_t tries = 0; !movie; ++tries) {
        MovieOpenResult why = MOVIE_OPEN_READ;
        if (iTRCDisk::IsDiskIDed()) movie = MovieOpen(path, &why);
        if (iTRCDisk::CheckDVDAndResetState()) {
            MovieClose(movie);
            Finish(cull);
            return;
        }
        if (movie) break;
        // Asking again would never find it, nor make it a movie.
        if (why == MOVIE_OPEN_NO_FILE || why == MOVIE_OPEN_BAD || tries + 1 >= kOpenTries) {
            if (why == MOVIE_OPEN_NO_FILE) OSReport("movie: %s is not on the disc, so none is shown (a disc that has the file shows it)\n", path);
            if (why == MOVIE_OPEN_READ) OSReport("iFMVPlay: %s cannot be read\n", path);
            frame_num = -1;
            Finish(cull);
            return;
        }
        if (AskDrive(path)) {
            Finish(cull);
            return;
        }
        VIWaitForRetrace();
    }

    const float cutscene = gSnd.categoryVolFader[SND_CAT_CUTSCENE];
    for (int32_t t = 0; t < MovieTrackCount(movie); ++t)
        MovieSetTrackVolume(movie, t, int32_t(cutscene * cutscene * 32768.0f));

    Image = MovieImageOpen(MovieWidth(movie), MovieHeight(movie));
    if (!Image || (frame_num != 0 && !MovieGoto(movie, frame_num))) {
        OSReport("iFMVPlay: %s cannot be shown\n", path);
        frame_num = -1;
    }
    // Input scripts can count from a movie's start ("@FMV:2+130", docs/input-script.md).
    if (frame_num == 0) HostInputMark("FMV");
    const float fps = float(MovieFrameRate(movie)) / float(MovieFrameRateDivisor(movie));
    const int32_t last = MovieFrameCount(movie) - 1;
    while (Image && frame_num >= 0) {
        if (iTRCDisk::CheckDVDAndResetState()) {
            frame_num = MovieCurrentFrame(movie);
            break;
        }
        if (!MovieWait(movie)) {
            if (!MovieDecompress(movie, Image)) {
                OSReport("iFMVPlay: %s: frame %d cannot be decoded\n", path, int(MovieCurrentFrame(movie)));
                frame_num = -1;
                break;
            }
            Show_frame(movie);
            MovieNextFrame(movie);
        } else if (Paused) {
            Show_frame(movie);
        }
        xPadUpdate(0, 0.0f);
        const float elapsed = float(MovieCurrentFrame(movie)) / fps;
        if (skipButtons && elapsed >= minSeconds && gPlayerPad && (gPlayerPad->pressed & skipButtons)) {
            frame_num = -1;
            break;
        }
        if (MovieCurrentFrame(movie) >= last) {
            frame_num = -1;
            break;
        }
    }
    MovieImageClose(Image);
    Image = nullptr;
    MovieClose(movie);
    Finish(cull);
}

}  // namespace

uint32_t iFMVScale(uint32_t screen, uint32_t side) {
    const uint32_t scale = side ? screen / side : 1;
    return scale ? scale : 1;
}

uint32_t iFMVPlay(const char* name, uint32_t skipButtons, float minSeconds, bool, bool) {
    frame_num = 0;
    while (frame_num >= 0) PlayFMV(name, skipButtons, minSeconds);
    return 0;
}

void iFMV::Suspend() {}

void iFMV::Resume() {}
