#include "platform/fmv/iFMV.h"

#include <cstring>

#include "platform/file/iFile.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/os/os.h"

int32_t frame_num = 0;

namespace {

// One attempt at playing: returns with frame_num unchanged when a disc error
// interrupted it, so that the caller tries again from that frame.
void PlayFMV(const char* name, uint32_t, float) {
    char path[IFILE_PATH_SIZE];
    std::strncpy(path, name, sizeof(path) - 1);
    path[sizeof(path) - 1] = 0;
    for (char* c = path; *c; ++c)
        if (*c == '\\') *c = '/';

    tag_xFile file{};
    const bool found = iFileOpen(path, 0, &file) == 0;
    if (found) iFileClose(&file);
    if (iTRCDisk::CheckDVDAndResetState()) return;
    if (!found) {
        // Asking again would never find it: a missing file is no disc error,
        // and a disc without its movies (the demo disc) is a usual one.
        OSReport("movie: %s is not on the disc, so none is shown (a disc that has the file shows it)\n", path);
        frame_num = -1;
        return;
    }
    // This platform's movie player has no decoder yet: the movie ends here.
    frame_num = -1;
}

}  // namespace

uint32_t iFMVPlay(const char* name, uint32_t skipButtons, float minSeconds, bool, bool) {
    frame_num = 0;
    while (frame_num >= 0) PlayFMV(name, skipButtons, minSeconds);
    return 0;
}

void iFMV::Suspend() {}

void iFMV::Resume() {}
