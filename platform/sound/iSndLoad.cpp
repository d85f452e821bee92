// Loading a package's sound-info: the sample data goes into one block of
// auxiliary memory, streams stay on the disc or are loaded like samples.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/asset/xstransvc.h"
#include "engine/game_services.h"
#include "engine/util/xString.h"
#include "platform/sound/iSndInternal.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/audio/ar.h"
#include "sdk/audio/audio_host.h"
#include "sdk/os/os.h"

namespace {
// Compares without regard to case. The length test comes first, since a path shorter than the tail
// would put the comparison before its first character.
bool endsWith(const char* path, const char* tail) {
    const size_t n = std::strlen(path), t = std::strlen(tail);
    return n >= t && strcasecmp(path + n - t, tail) == 0;
}

// Byte offset and size of a sound's data in its package file.
bool locate(const st_PKR_ASSET_TOCINFO& info, uint32_t fileStart, uint32_t fileLength, uint32_t* start,
            uint32_t* size) {
    if (info.sector < fileStart) return false;
    // Sectors count 32 bytes each, and the 64-bit sum cannot wrap: with the file at sector 100,
    // sector 110 and plus_offset 8 give 10 * 32 + 8 = 328.
    const uint64_t at = uint64_t(info.sector - fileStart) * 32 + info.plus_offset;
    if (at + info.size > fileLength) return false;
    *start = static_cast<uint32_t>(at);
    *size = info.size;
    return true;
}

// Turns an entry's addresses, relative to its data, into file-relative ones.
void placeLikeSample(iSndEntry& e, uint32_t start) {
    DSPADPCM& h = e.header;
    // The header's own end address is replaced by the nibble of the last sample. Two nibbles make
    // a byte, hence the doubled start: data at byte 64 moves the addresses up by 128.
    h.ea = DSPSampleToNibble(h.num_samples - 1);
    h.sa += start * 2;
    h.ea += start * 2;
    h.ca += start * 2;
}

// Blocks until the read ends, running the disc check and the file service on each pass. A status
// other than done, queued or in progress counts as failure. The transition screen is updated
// whenever at least 16 frames have gone by.
bool awaitRead(int32_t handle) {
    uint32_t lastScreen = gISnd.fc;
    for (;;) {
        int32_t done = 0;
        const int32_t status = iFileReadAsyncStatus(handle, &done);
        if (status == IFILE_RDSTAT_DONE) return true;
        if (status != IFILE_RDSTAT_QUEUED && status != IFILE_RDSTAT_INPROG) return false;
        iTRCDisk::CheckDVDAndResetState();
        iFileAsyncService();
        iSndWaitFrames(1);
        if (gISnd.fc - lastScreen >= 16) {
            lastScreen = gISnd.fc;
            zGameScreenTransitionUpdate(0.5f, nullptr, nullptr);
        }
    }
}

// The package a group goes with: its scene id and kind (2 for a companion
// package), as the package's unload names them.
bool keyToPackageOf(uint32_t assetID, iSndGroup* g) {
    uint32_t sceneID = 0;
    const char* path = assetID ? xST_xAssetID_QAVFullPath(assetID, &sceneID) : nullptr;
    if (!path) return false;
    g->sceneID = sceneID;
    g->kind = endsWith(path, ".qov") ? 2 : 1;
    return true;
}

std::atomic<bool> sCopyDone{false};
void copyDone(ARQRequest*) { sCopyDone = true; }

// Reads [low, high) of the file into auxiliary memory at `aram`.
bool copyBlock(tag_xFile& file, uint32_t low, uint32_t high, uint32_t aram) {
    // The queue works on this record after the post returns, so it is static; one is enough
    // because each copy is awaited before the next post.
    static ARQRequest request;
    for (uint32_t at = low; at < high;) {
        const uint32_t length = std::min(SND_LOAD_CHUNK, high - at);
        iFileSeek(&file, static_cast<int32_t>(at), 0);
        const int32_t handle = iFileReadAsync(&file, gISnd.streamBuffer, length, nullptr, 2);
        if (handle < 0 || !awaitRead(handle)) return false;
        // Cleared before the post, as a copy that finished at once would otherwise have its signal
        // wiped and the loop below would not end.
        sCopyDone = false;
        ARQPostRequest(&request, 0x534E4449u, ARQ_TYPE_MRAM_TO_ARAM, ARQ_PRIORITY_HIGH, gISnd.streamBuffer,
                       aram + (at - low), (length + 31u) & ~31u, copyDone);
        // The next read reuses the stream buffer, so the copy must be over before the loop goes
        // on. If the frame counter stood still during the wait, the queue is served from here.
        while (!sCopyDone) {
            const uint32_t before = gISnd.fc;
            iSndWaitFrames(1);
            if (gISnd.fc == before && !sCopyDone) ARQHostService();  // frames are not running
        }
        at += length;
    }
    return true;
}
}  // namespace

// Returns 1 when the package was opened and its group pushed, even if sounds were dropped on the
// way, and 0 when there were no entries or no file. Sounds are placed relative to the file, copied
// as one block, then shifted to where the block landed.
uint32_t iSndLoadSounds(void* soundInfo, uint32_t size, uint32_t infoAssetID) {
    if (iSndGroups().size() >= SND_MAX_GROUPS) OSPanic(__FILE__, __LINE__, "too many sound groups");
    iSndGroup g;
    iSndParseSoundInfo(static_cast<const uint8_t*>(soundInfo), size, &g);
    // A group leaves with the package that holds its sound-info, empty or not;
    // one that no package could take away again is not pushed at all.
    const bool keyed = keyToPackageOf(infoAssetID, &g);
    if (g.entries.empty()) {
        if (keyed) iSndPushGroup(std::move(g));
        return 0;
    }
    const char* path = xST_xAssetID_QAVFullPath(g.entries[0].assetID, nullptr);
    if (!path || iFileOpen(path, 0, &g.file) != 0) {
        OSReport("sound info: the package of sound %08x cannot be opened; its sounds are left out\n",
                 g.entries[0].assetID);
        iTRCDisk::CheckDVDAndResetState();
        // Must come before the clear, since it may need the first entry's ID.
        const bool known = keyed || keyToPackageOf(g.entries[0].assetID, &g);
        g.entries.clear();
        g.samples = g.streams = g.externals = 0;
        if (known) iSndPushGroup(std::move(g));
        return 0;
    }
    g.hasFile = true;
    iFileSeek(&g.file, 0, 0);
    g.packageHash = xStrHash(path);
    if (!keyed) keyToPackageOf(g.entries[0].assetID, &g);
    uint32_t fileStart = 0, fileLength = 0;
    iFileGetInfo(&g.file, &fileStart, &fileLength);
    const bool discStreams = endsWith(path, "mnu5.qav") || endsWith(path, "tozk.qav");

    // Start crossed over, so that high > low fails below when no sound has to be loaded.
    uint32_t low = UINT32_MAX, high = 0;
    std::vector<iSndEntry> kept;
    std::vector<bool> loaded;
    std::vector<int> kinds;
    for (size_t i = 0; i < g.entries.size(); ++i) {
        iSndEntry e = g.entries[i];
        // Relies on the order samples, streams, externals: with 3 samples and 2 streams, indices
        // 0-2 are kind 0, 3-4 kind 1 and the rest kind 2.
        const int kind = i < g.samples ? 0 : i < g.samples + g.streams ? 1 : 2;
        bool inAram = false;
        if (kind < 2) {
            st_PKR_ASSET_TOCINFO info{};
            uint32_t start = 0, bytes = 0;
            const bool found = kind == 0 ? xSTGetAssetInfoInQxV(e.assetID, &info, g.packageHash) != 0
                                         : xSTGetAssetInfo(e.assetID, &info) != 0;
            // Without its data, or with less than its samples need, the
            // entry would read someone else's bytes.
            if (!found || !locate(info, fileStart, fileLength, &start, &bytes) ||
                bytes < DSPSamplesToBytes(e.header.num_samples)) {
                OSReport("sound info: sound %08x skipped: its data is %s\n", e.assetID,
                         found ? "shorter than its samples or outside the package" : "not in the package");
                continue;
            }
            if (kind == 1) bytes = (bytes + 31u) & ~31u;
            if (kind == 1 && discStreams) {
                // For a stream on the disc sa is a byte offset in the file, which is how
                // iSndPrepareStream takes it, not a nibble address.
                e.header.sa = start;
            } else {
                placeLikeSample(e, start);
                // The block spans the lowest start to the highest end, gaps included: sounds at
                // 4096-5096 and 8192-9000 take 4096-9000.
                low = std::min(low, start);
                high = std::max(high, start + bytes);
                inAram = true;
            }
        }
        kept.push_back(e);
        loaded.push_back(inAram);
        kinds.push_back(kind);
    }

    if (high > low) {
        const uint32_t aram = ARAlloc(high - low);
        const bool copied = aram && copyBlock(g.file, low, high, aram);
        if (!copied) {
            // ARFree gives back the latest ARAlloc, so no other allocation may come between the
            // two.
            if (aram) ARFree(nullptr);
            OSReport("sound info: %u bytes of sound data could not be loaded; the samples are left out\n", high - low);
            // What stays on the disc or comes from the cutscenes still plays.
            std::vector<iSndEntry> rest;
            std::vector<int> restKinds;
            for (size_t i = 0; i < kept.size(); ++i) {
                if (loaded[i]) continue;
                rest.push_back(kept[i]);
                restKinds.push_back(kinds[i]);
            }
            kept = std::move(rest);
            kinds = std::move(restKinds);
        } else {
            // File-relative nibbles become memory nibbles: with low 4096 and aram 20480 the shift
            // is 32768, so address 8194 becomes 40962. If aram lies below low, the shift wraps and
            // the additions wrap back.
            const uint32_t shift = (aram - low) * 2;
            for (size_t i = 0; i < kept.size(); ++i) {
                if (!loaded[i]) continue;
                kept[i].header.sa += shift;
                kept[i].header.ea += shift;
                kept[i].header.ca += shift;
                if (kinds[i] == 1) kept[i].header.pad[0] = SND_LOADED_STREAM_MARK;
            }
            g.aramBlock = aram;
            g.lowBound = low;
            // The sound-info's own record of the block it took.
            const uint32_t blockSize = high - low;
            // Stored high byte first in bytes 4 to 7 of the caller's data: a size of 0x12340 gives
            // 00 01 23 40.
            if (size >= 8) {
                uint8_t* p = static_cast<uint8_t*>(soundInfo) + 4;
                p[0] = uint8_t(blockSize >> 24);
                p[1] = uint8_t(blockSize >> 16);
                p[2] = uint8_t(blockSize >> 8);
                p[3] = uint8_t(blockSize);
            }
        }
    }
    g.entries = std::move(kept);
    // Counted afresh because entries may have been dropped; the order of the kinds is unchanged,
    // so the counts still mark where each one starts.
    g.samples = uint32_t(std::count(kinds.begin(), kinds.end(), 0));
    g.streams = uint32_t(std::count(kinds.begin(), kinds.end(), 1));
    g.externals = uint32_t(std::count(kinds.begin(), kinds.end(), 2));
    g.empty = g.entries.empty();
    g.soundInfoCopy = soundInfo;
    iSndPushGroup(std::move(g));
    return 1;
}
