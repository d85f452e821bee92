/*
 * Streams a cutscene's package file through the background disc queue and feeds its audio to the
 * sound voices. Loading is a state machine driven by repeated iCSLoadStep calls: PlayIndex counts
 * up through the data entries, then -1 reads the first time chunk into Play, -2 requests the
 * second into Stream, and -3 means finished. Waiting holds each step back until iCSAsyncReadCB
 * clears it. Once Ready is set, iCSSoundGetData serves each channel from Play or Stream, whichever
 * holds the chunk it is due.
 */
#include "platform/cutscene/iCutscene.h"

#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/cutscene/xCutscene.h"
#include "engine/cutscene/xCutsceneStream.h"
#include "engine/sound/xSnd.h"
#include "platform/model/iModel.h"
#include "sdk/os/os.h"
#include "sdk/rw/rw.h"

namespace {

void* rwAlloc(size_t n) { return rwHostAlloc(n); }

}  // namespace

int32_t iCSFileOpen(xCutscene* cs, const char* path) {
    if (!cs || !path) return 0;
    std::memset(&cs->File, 0, sizeof(cs->File));
    if (iFileOpen(path, IFILE_OPEN_ABSPATH, &cs->File) != 0) return 0;
    // The completion callback receives only the file; this pointer is its way back to the
    // cutscene.
    cs->File.user_data = cs;
    cs->Opened = 1;
    return 1;
}

void iCSAsyncReadCB(tag_xFile* file) {
    xCutscene* cs = static_cast<xCutscene*>(file->user_data);
    // A finished read reports the full requested size even if the file ended sooner, so the
    // position advances by the rounded size.
    int32_t done = 0;
    iFileReadAsyncStatus(file->asynckey, &done);
    file->offset += done;
    if (cs) cs->Waiting = 0;
}

void iCSFileAsyncRead(xCutscene* cs, void* dest, uint32_t size) {
    // Both the fill and the read use the rounded size, so dest needs room for that much.
    const uint32_t rounded = xCutsceneRound(size);
    uint32_t* w = static_cast<uint32_t*>(dest);
    for (uint32_t i = 0; i < rounded / 4; ++i) w[i] = 0xDEADBEEF;
    // Set before queueing: if the drive refuses the command, the callback runs inside
    // iFileReadAsync, and a mark set afterwards would never be cleared.
    cs->Waiting = 1;
    cs->RetryDest = nullptr;
    cs->RetrySize = 0;
    // A full queue keeps the read pending, asked again on the next step or
    // update: playback stalls for it as for a slow disc.
    if (iFileReadAsync(&cs->File, dest, rounded, iCSAsyncReadCB, 0) < 0) {
        cs->RetryDest = static_cast<uint8_t*>(dest);
        cs->RetrySize = size;
    }
}

void iCSFileRetryRead(xCutscene* cs) {
    if (cs && cs->RetryDest && cs->Opened) iCSFileAsyncRead(cs, cs->RetryDest, cs->RetrySize);
}

void iCSFileAsyncSkip(xCutscene* cs, uint32_t size) {
    cs->Waiting = 1;
    // A relative seek returns -1 and moves nothing while the file's read is busy, so skips belong
    // between reads.
    iFileSeek(&cs->File, static_cast<int32_t>(size), 1);
    cs->Waiting = 0;
}

void iCSFileClose(xCutscene* cs) {
    iFileReadStop();
    iFileClose(&cs->File);
    cs->Opened = 0;
    cs->Waiting = 0;
    // iCSFileOpen leaves the retry fields alone, so a leftover request could be issued against the
    // next file.
    cs->RetryDest = nullptr;
    cs->RetrySize = 0;
}

void iCSSoundSetup(xCutscene* cs) {
    cs->SndNumChannel = 0;
    // Channel numbers follow the order of audio items in Play, at most two; iCSSoundGetData looks
    // items up by the same number.
    xCutsceneForItems(cs->Play, [&](const xCutsceneItemHdr* item, const uint8_t*) {
        if (item->Type == kCutsceneItemAudio && cs->SndNumChannel < 2) cs->SndAssetID[cs->SndNumChannel++] = item->ID;
    });
    if (!cs->SndNumChannel) return;
    xSndPauseAll(1, 1);
    xSndUpdate();
    for (uint32_t c = 0; c < cs->SndNumChannel; ++c) {
        cs->SndChunkIndex[c] = 0;
        cs->SndHandle[c] = xSndPlay(cs->SndAssetID[c], 0.9f, -99999.0f, 255, 0x200, 0, SND_CAT_CUTSCENE, 0.0f);
    }
}

int32_t iCSLoadStep(xCutscene* cs) {
    if (!cs || !cs->Info) return 0;
    if (cs->Ready) return 1;
    iCSFileRetryRead(cs);
    if (cs->Waiting) return 0;
    xCutsceneInfo& h = *cs->Info;
    // The data entries, one read a step.
    while (cs->PlayIndex >= 0 && uint32_t(cs->PlayIndex) < h.NumData) {
        xCutsceneData& e = cs->Data[cs->PlayIndex];
        const uint32_t type = e.DataType & 0x0FFFFFFF;
        // Each entry that is read takes two visits: the first queues the read and returns 0, the
        // next finds the data in AlignBuf.
        if (cs->LoadPending) {
            // The read of this entry is in: make its object.
            cs->LoadPending = 0;
            void* object = nullptr;
            if (type == kCutsceneDataRaw) {
                object = rwAlloc(e.ChunkSize ? e.ChunkSize : 1);
                // Copied out because the next entry's read overwrites AlignBuf.
                if (object) std::memcpy(object, cs->AlignBuf, e.ChunkSize);
            } else {
                object = iModelFileNew(cs->AlignBuf, e.ChunkSize);
            }
            cs->DataObject[cs->PlayIndex] = object;
            if (object) e.DataType |= kCutsceneDataLoaded;
            ++cs->PlayIndex;
            continue;
        }
        void* loaded = type == kCutsceneDataModel ? xSTFindAsset(e.AssetID, nullptr) : nullptr;
        if ((type == kCutsceneDataRaw || (type == kCutsceneDataModel && !loaded)) && e.ChunkSize) {
            // Skipped entries add up and are passed in one seek: rounded sizes of 2048 and 4096
            // give a single move of 6144.
            if (cs->SkipBytes) {
                iCSFileAsyncSkip(cs, cs->SkipBytes);
                cs->SkipBytes = 0;
            }
            cs->LoadPending = 1;
            iCSFileAsyncRead(cs, cs->AlignBuf, e.ChunkSize);
            return 0;
        }
        // Loaded by the scene already: skipped on the disc.
        cs->DataObject[cs->PlayIndex] = loaded;
        cs->SkipBytes += xCutsceneRound(e.ChunkSize);
        ++cs->PlayIndex;
    }
    if (cs->PlayIndex >= 0) {
        // Entries skipped at the end of the table must be passed too, or Play would be read from
        // the wrong position.
        if (cs->SkipBytes) iCSFileAsyncSkip(cs, cs->SkipBytes);
        cs->SkipBytes = 0;
        cs->PlayIndex = -1;
    }
    if (cs->PlayIndex == -1) {
        if (!cs->LoadPending) {
            cs->LoadPending = 1;
            iCSFileAsyncRead(cs, cs->Play, xCutsceneChunkSize(cs, 0));
            return 0;
        }
        cs->LoadPending = 0;
        xCutsceneChunkPrepare(cs->Play, xCutsceneChunkSize(cs, 0));
        cs->PlayPrepared = 1;
        iCSSoundSetup(cs);
        cs->PlayIndex = -2;
    }
    if (cs->PlayIndex == -2) {
        // Ready does not wait for this read; iCSSoundGetData checks Waiting before it touches
        // Stream.
        if (h.NumTime > 1) iCSFileAsyncRead(cs, cs->Stream, xCutsceneChunkSize(cs, 1));
        cs->PlayIndex = -3;
    }
    cs->Ready = 1;
    return 1;
}

const void* iCSSoundGetData(xSndVoiceInfo* voice, uint32_t* size) {
    if (size) *size = 0;
    xCutscene* cs = &sActiveCutscene;
    if (!voice || !cs->Info || !cs->Ready) return nullptr;
    // Two is past the last possible channel, so it stands for no match.
    uint32_t channel = 2;
    for (uint32_t c = 0; c < cs->SndNumChannel; ++c)
        if (cs->SndAssetID[c] == voice->sndID) channel = c;
    if (channel >= cs->SndNumChannel) return nullptr;
    const uint8_t* chunk;
    const uint32_t streamIndex = cs->ChunkIndex + 1;
    // With ChunkIndex 4, a channel at 4 takes Play and moves to 5, then takes Stream and moves to
    // 6. A channel out of step, or one asking while a read is pending, is set back to ChunkIndex
    // and gets Play.
    if (!cs->Waiting && streamIndex < cs->Info->NumTime && cs->SndChunkIndex[channel] == streamIndex) {
        // The stream buffer holds exactly the chunk this channel expects.
        if (!cs->StreamPrepared) {
            xCutsceneChunkPrepare(cs->Stream, xCutsceneChunkSize(cs, streamIndex));
            cs->StreamPrepared = 1;
        }
        chunk = cs->Stream;
    } else {
        cs->SndChunkIndex[channel] = cs->ChunkIndex;
        chunk = cs->Play;
    }
    const xCutsceneItemHdr* item = xCutsceneChunkItem(chunk, kCutsceneItemAudio, channel);
    if (!item) item = xCutsceneChunkItem(chunk, kCutsceneItemAudio, 0);
    if (!item) return nullptr;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(item + 1);
    // The loop below advances to a 32-byte boundary in 16-byte steps: an address ending in 0x10
    // with 4096 bytes loses one step and leaves 4080.
    uint32_t n = item->Size;
    while ((reinterpret_cast<uintptr_t>(data) & 31) && n >= 16) data += 16, n -= 16;
    ++cs->SndChunkIndex[channel];
    if (size) *size = n;
    return data;
}
