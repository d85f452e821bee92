/*
 * Keeps the scene's cutscene table and plays one cutscene at a time in a single shared record.
 * Init copies the table to host order, Create binds the record to one entry and allocates the two
 * chunk halves, and LoadStart opens the package at the first chunk. Once Ready is set, Update
 * advances the time, swaps the halves at chunk ends and asks for the next read, while CameraPose
 * reads the playing half at the camera time Update left. Destroy must come before another Create,
 * which clears the record without freeing what it holds.
 */
#include "engine/cutscene/xCutscene.h"

#include <cmath>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/cutscene/xCutsceneStream.h"
#include "engine/memory/xMemMgr.h"
#include "engine/sound/xSnd.h"
#include "platform/cutscene/iCutscene.h"
#include "platform/model/iModel.h"
#include "sdk/os/os.h"
#include "sdk/rw/rw.h"

xCutscene sActiveCutscene;

namespace {

// The scene's table in host order: each header with its arrays.
struct Table {
    uint32_t count = 0;
    xCutsceneInfo** headers = nullptr;
};
// Create points the record straight into these copies, so they must stay in place while a cutscene
// exists.
Table sTable;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A stored header that holds together: its arrays inside its size, its
// counts in reach of the data.
bool headerFits(const xCutsceneInfo& h, uint32_t room) {
    // The size must be a multiple of 4 because Init copies the header word by word.
    if (h.HeaderSize < sizeof(xCutsceneInfo) || h.HeaderSize > room || (h.HeaderSize & 3)) return false;
    // Summed in 64 bits so large counts cannot wrap. Chunk i ends where chunk i + 1 begins, hence
    // one offset more than chunks: 2 data entries and 3 chunks need 80 + 32 + 16 = 128 bytes.
    const uint64_t need = sizeof(xCutsceneInfo) + uint64_t(h.NumData) * sizeof(xCutsceneData) +
                          (uint64_t(h.NumTime) + 1) * 4 + uint64_t(h.VisSize) * 4 +
                          uint64_t(h.BreakCount) * sizeof(xCutsceneBreak);
    return need <= h.HeaderSize && h.NumTime > 0;
}

// The arrays lie back to back after the header, so each start depends on the counts before it and
// the order here must match the stored one. headerFits has already bounded the counts.
void pointArrays(xCutscene* cs, xCutsceneInfo* h) {
    uint8_t* p = reinterpret_cast<uint8_t*>(h) + sizeof(xCutsceneInfo);
    cs->Info = h;
    cs->Data = reinterpret_cast<xCutsceneData*>(p);
    p += h->NumData * sizeof(xCutsceneData);
    cs->TimeChunkOffs = reinterpret_cast<uint32_t*>(p);
    p += (h->NumTime + 1) * 4;
    cs->Visibility = reinterpret_cast<uint32_t*>(p);
    p += h->VisSize * 4;
    cs->BreakList = reinterpret_cast<xCutsceneBreak*>(p);
}

// Stream offsets that only grow, chunks within the buffer halves' sizes,
// and halves no larger than a cutscene ever needs.
bool offsetsFit(const xCutscene* cs) {
    const xCutsceneInfo& h = *cs->Info;
    if (h.MaxModel > kCutsceneMaxRead || h.MaxBufEven > kCutsceneMaxRead || h.MaxBufOdd > kCutsceneMaxRead) return false;
    for (uint32_t i = 0; i < h.NumTime; ++i) {
        if (cs->TimeChunkOffs[i + 1] < cs->TimeChunkOffs[i]) return false;
        const uint32_t size = cs->TimeChunkOffs[i + 1] - cs->TimeChunkOffs[i];
        // Create sizes Play from the even maximum and Stream from the odd one, and Update swaps
        // them at every chunk, so a chunk's parity decides which half it must fit.
        if (size > ((i & 1) ? h.MaxBufOdd : h.MaxBufEven)) return false;
    }
    for (uint32_t d = 0; d < h.NumData; ++d)
        if (cs->Data[d].ChunkSize > h.MaxModel) return false;
    return true;
}

// The middleware's allocator (the C heap before it starts).
void* rwAlloc(size_t n) { return rwHostAlloc(n); }
void rwFree(void* p) { rwHostFree(p); }

// The divisor is ln 2 / 12, so speed 2 gives a pitch of 12 and speed 0.5 gives -12. Speed 0 has no
// logarithm and gets a very low pitch instead.
float pitchOf(float speed) { return speed == 0.0f ? -99999.0f : std::log(speed) / 0.0577623f; }

// Update calls this every time; SndStarted lets it act once, and Destroy reads the same flag to
// know whether there are voices to stop.
void startAudio(xCutscene* cs) {
    if (cs->SndStarted || !cs->SndNumChannel) return;
    cs->SndStarted = 1;
    if (cs->SndNumChannel == 1) xSndSetPitch(cs->SndHandle[0], 0.0f);
    else xSndStartStereo(cs->SndHandle[0], cs->SndHandle[1], 0.0f);
}

}  // namespace

void xCutscene_Init(void* ctoc, uint32_t size) {
    std::memset(&sActiveCutscene, 0, sizeof(sActiveCutscene));
    sTable = {};
    if (!ctoc || size < 4) return;
    const uint8_t* p = static_cast<const uint8_t*>(ctoc);
    const uint32_t count = be32(p);
    // Every entry takes at least 80 bytes, so this bounds the list allocation below; the loop
    // still checks each entry.
    if (count > size / sizeof(xCutsceneInfo)) {
        OSReport("xCutscene: the table claims %u cutscenes, %u bytes hold at most %u\n", count, size,
                 uint32_t(size / sizeof(xCutsceneInfo)));
        return;
    }
    sTable.headers = static_cast<xCutsceneInfo**>(xMemAlloc(gActiveHeap, sizeof(xCutsceneInfo*) * (count ? count : 1), 0));
    if (!sTable.headers) return;
    uint32_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + sizeof(xCutsceneInfo) > size) break;
        xCutsceneInfo h;
        // The fixed part goes into a local first, because HeaderSize must be checked before it
        // decides how much to allocate and copy.
        for (uint32_t w = 0; w < sizeof(h) / 4; ++w) reinterpret_cast<uint32_t*>(&h)[w] = be32(p + at + 4 * w);
        if (!headerFits(h, size - at)) {
            OSReport("xCutscene: cutscene %u of the table does not hold together; the rest are left out\n", i);
            break;
        }
        uint32_t* copy = static_cast<uint32_t*>(xMemAlloc(gActiveHeap, h.HeaderSize, 0));
        if (!copy) break;
        for (uint32_t w = 0; w < h.HeaderSize / 4; ++w) copy[w] = be32(p + at + 4 * w);
        // The count rises only after a full copy, so leaving the loop early keeps a shorter table
        // that is still usable.
        sTable.headers[sTable.count++] = reinterpret_cast<xCutsceneInfo*>(copy);
        at += h.HeaderSize;
    }
}

xCutscene* xCutscene_Create(uint32_t assetID) {
    xCutsceneInfo* info = nullptr;
    for (uint32_t i = 0; i < sTable.count && !info; ++i)
        if (sTable.headers[i]->AssetID == assetID) info = sTable.headers[i];
    if (!info) return nullptr;
    xCutscene* cs = &sActiveCutscene;
    std::memset(cs, 0, sizeof(*cs));
    pointArrays(cs, info);
    if (!offsetsFit(cs)) {
        OSReport("xCutscene: the stream offsets of cutscene 0x%08X do not fit its buffers\n", assetID);
        std::memset(cs, 0, sizeof(*cs));
        return nullptr;
    }
    xSndPauseAll(1, 1);
    cs->PlaybackSpeed = 1.0f;
    // Every read is rounded up to 2048 bytes, so the halves are too; each
    // holds at least a chunk header.
    const uint32_t least = sizeof(xCutsceneChunkHdr);
    cs->PlaySize = xCutsceneRound(std::max(info->MaxBufEven, least));
    cs->StreamSize = xCutsceneRound(std::max(info->MaxBufOdd, least));
    const uint32_t model = xCutsceneRound(info->MaxModel);
    // The same buffer takes the largest data item or both halves, whichever is larger: a model of
    // 5000 bytes rounds to 6144, and halves of 3000 and 1000 round to 4096 + 2048 = 6144.
    cs->BufSize = std::max(model, cs->PlaySize + cs->StreamSize);
    // The start is later stepped up by 4 to a 64-byte boundary, at most 60 bytes from a 4-aligned
    // block: an address ending in 0x44 moves to 0x80.
    cs->RawBuf = rwAlloc(cs->BufSize + 60);
    cs->DataObject = static_cast<void**>(rwAlloc(sizeof(void*) * (info->NumData ? info->NumData : 1)));
    if (!cs->RawBuf || !cs->DataObject) {
        if (cs->RawBuf) rwFree(cs->RawBuf);
        if (cs->DataObject) rwFree(cs->DataObject);
        std::memset(cs, 0, sizeof(*cs));
        return nullptr;
    }
    std::memset(cs->DataObject, 0, sizeof(void*) * (info->NumData ? info->NumData : 1));
    uintptr_t a = reinterpret_cast<uintptr_t>(cs->RawBuf);
    while (a & 63) a += 4;
    cs->AlignBuf = reinterpret_cast<uint8_t*>(a);
    cs->Play = cs->AlignBuf;
    cs->Stream = cs->AlignBuf + cs->PlaySize;
    return cs;
}

xCutscene* xCutscene_CurrentCutscene() { return &sActiveCutscene; }

int32_t xCutscene_LoadStart(xCutscene* cs) {
    if (!cs || !cs->Info) return 0;
    st_PKR_ASSET_TOCINFO info;
    const char* path = xST_xAssetID_QAVFullPath(cs->Info->AssetID);
    if (!xSTGetAssetInfo(cs->Info->AssetID, &info) || !path || !iCSFileOpen(cs, path)) return 0;
    uint32_t base = 0;
    iFileGetInfo(&cs->File, &base, nullptr);
    // The package record counts 32-byte units from the disc's start.
    const uint64_t at = (uint64_t(info.sector) - base) * 32 + info.plus_offset + xCutsceneRound(cs->Info->HeaderSize);
    // Sector 1000 with base 900 starts 3200 bytes into the file, before the two offsets are added.
    // A sector below the base would wrap the subtraction, so it is refused before the position is
    // used.
    if (info.sector < base || at > iFileGetSize(&cs->File)) {
        iCSFileClose(cs);
        return 0;
    }
    cs->FileBase = uint32_t(at);
    iFileSeek(&cs->File, static_cast<int32_t>(at), 0);
    return 1;
}

// Holds a time that falls in the last 1/30 s before a matching break at the start of that frame.
// With a camera break at 2.0, time 1.98 becomes about 1.967, so the camera does not blend keys 59
// and 60 across the cut; 2.0 itself passes unchanged.
float xCutsceneConvertBreak(float time, const xCutsceneBreak* breaks, uint32_t count, uint32_t index) {
    for (uint32_t i = 0; i < count; ++i) {
        if (breaks[i].Index != index) continue;
        const float before = breaks[i].Time - 1.0f / 30.0f;
        if (time > before && time < breaks[i].Time) return before;
    }
    return time;
}

int32_t xCutscene_Update(xCutscene* cs, float dt) {
    if (!cs || !cs->Info || !cs->Ready) return 0;
    iCSFileRetryRead(cs);
    startAudio(cs);
    cs->Time += cs->PlaybackSpeed * dt;
    cs->CamTime = xCutsceneConvertBreak(cs->Time, cs->BreakList, cs->Info->BreakCount, 0xFFFFFFFF);
    const xCutsceneChunkHdr* play = reinterpret_cast<const xCutsceneChunkHdr*>(cs->Play);
    // During a stall the time sits exactly at EndTime with speed 0, so the first test alone would
    // return here for good. BadReadPause lets the call go on and see whether the read has
    // finished.
    if (cs->Time <= play->EndTime && !cs->BadReadPause) return 1;
    if (cs->ChunkIndex + 1 >= cs->Info->NumTime) {
        cs->Time = play->EndTime;
        return 0;
    }
    if (cs->BadReadPause && !cs->Waiting) {
        // Through the setter, so the audio's pitch comes back with the speed
        // (set directly, the sound would stay at the stall's silent pitch).
        cs->BadReadPause = 0;
        // The flag has to be cleared first, since the setter returns at once while it is set.
        xCutscene_SetSpeed(cs, cs->BadReadSpeed);
    }
    // The times differ only while the camera is held before a break. The swap then waits for a
    // later update, so CameraPose keeps reading the chunk it is held in.
    if (cs->CamTime != cs->Time) return 1;
    if (cs->Waiting) {
        // The next chunk is late: hold at the end of this one, silent.
        cs->Time = play->EndTime;
        cs->CamTime = xCutsceneConvertBreak(cs->Time, cs->BreakList, cs->Info->BreakCount, 0xFFFFFFFF);
        if (!cs->BadReadPause) {
            cs->BadReadSpeed = cs->PlaybackSpeed;
            // The speed is saved and zeroed before the flag goes up, because the setter ignores
            // calls after that.
            xCutscene_SetSpeed(cs, 0.0f);
            cs->BadReadPause = 1;
        }
        return 1;
    }
    std::swap(cs->Play, cs->Stream);
    std::swap(cs->PlaySize, cs->StreamSize);
    ++cs->ChunkIndex;
    // Preparing swaps bytes in place, so it must happen once per read; a second pass would turn
    // the words back. StreamPrepared tells whether it was already done.
    if (!cs->StreamPrepared) xCutsceneChunkPrepare(cs->Play, xCutsceneChunkSize(cs, cs->ChunkIndex));
    cs->PlayPrepared = 1;
    cs->StreamPrepared = 0;
    const uint32_t next = cs->ChunkIndex + 1;
    // The half just played is free to be overwritten. With 3 chunks, entering chunk 1 requests
    // chunk 2, and entering chunk 2 requests nothing.
    if (next < cs->Info->NumTime) iCSFileAsyncRead(cs, cs->Stream, xCutsceneChunkSize(cs, next));
    return 1;
}

void xCutscene_SetSpeed(xCutscene* cs, float speed) {
    if (!cs || cs->BadReadPause) return;
    if (speed > 4.0f) speed = 4.0f;
    // Negative speeds also become 0, so the time cannot run backwards and pitchOf gets no negative
    // logarithm.
    if (speed < 0.001f) speed = 0.0f;
    cs->PlaybackSpeed = speed;
    for (uint32_t c = 0; c < cs->SndNumChannel; ++c) xSndSetPitch(cs->SndHandle[c], pitchOf(speed));
}

// Writes the outputs only when it returns true. The keys must already be in host order, so the
// playing chunk has to be prepared first.
bool xCutscene_CameraPose(xCutscene* cs, xMat4x3* mat, float* fov) {
    if (!cs || !cs->Info || !cs->Ready) return false;
    bool posed = false;
    xCutsceneForItems(cs->Play, [&](const xCutsceneItemHdr* item, const uint8_t* d) {
        const uint32_t K = *reinterpret_cast<const uint32_t*>(d);
        if (item->Type != kCutsceneItemCamera || K == 0) return;
        const float* keys = reinterpret_cast<const float*>(d + 4);
        // A key is 16 words: the frame number, nine rotation values, the position at 10 to 12,
        // then the lens values read from 13 and 15.
        auto frameOf = [&](uint32_t k) { return reinterpret_cast<const uint32_t*>(keys + 16 * k)[0]; };
        const float ft = 30.0f * cs->CamTime;
        const int64_t f = static_cast<int64_t>(std::floor(ft));
        uint32_t a, b;
        float t;
        if (f < int64_t(frameOf(0))) a = b = 0, t = 0.0f;
        else if (f >= int64_t(frameOf(K - 1))) a = K >= 2 ? K - 2 : 0, b = K - 1, t = 1.0f;
        else {
            // Keys are one a frame; a gap in stored frames keeps to the keys held.
            a = uint32_t(std::min<int64_t>(f - frameOf(0), K - 1));
            // With keys from frame 60 on and a camera time of 2.05, ft is 61.5, so keys 1 and 2
            // blend at t = 0.5.
            b = std::min(a + 1, K - 1), t = ft - float(f);
        }
        auto rotation = [&](uint32_t k, xQuat* q) {
            const float* r = keys + 16 * k + 1;
            xMat3x3 m = {};
            // Negating two of the three axes keeps the handedness, so the matrix remains a
            // rotation that a quaternion can hold.
            m.right = {-r[0], -r[1], -r[2]};
            m.up = {r[3], r[4], r[5]};
            m.at = {-r[6], -r[7], -r[8]};
            xQuatFromMat(q, &m);
        };
        xQuat qa, qb, q;
        rotation(a, &qa);
        rotation(b, &qb);
        xQuatSlerp(&q, &qa, &qb, t);
        xMat3x3 rot;
        xQuatToMat(&q, &rot);
        const float* ka = keys + 16 * a;
        const float* kb = keys + 16 * b;
        *static_cast<xMat3x3*>(mat) = rot;
        mat->pos = {ka[10] + (kb[10] - ka[10]) * t, ka[11] + (kb[11] - ka[11]) * t, ka[12] + (kb[12] - ka[12]) * t};
        const float aperture = ka[13] + (kb[13] - ka[13]) * t, focal = ka[15] + (kb[15] - ka[15]) * t;
        // Twice the half angle, in degrees: aperture 1 and focal 12.7 give 90. A zero focal gives
        // 0 instead of a division by zero.
        if (fov) *fov = focal != 0.0f ? 2.0f * std::atan(12.7f * aperture / focal) * 180.0f / 3.14159265f : 0.0f;
        posed = true;
    });
    return posed;
}

int32_t xCutscene_Destroy(xCutscene* cs) {
    if (!cs) return 1;
    // Cleared first so that Update and CameraPose refuse the record from here on.
    cs->Ready = 0;
    if (cs->SndStarted)
        for (uint32_t c = 0; c < cs->SndNumChannel; ++c) xSndStop(cs->SndHandle[c]);
    xSndUpdate();
    xSndPauseAll(0, 0);
    xSndUpdate();
    if (cs->Opened) iCSFileClose(cs);
    for (uint32_t d = 0; cs->Info && d < cs->Info->NumData; ++d) {
        xCutsceneData& e = cs->Data[d];
        if (!(e.DataType & kCutsceneDataLoaded)) continue;
        // The mask drops the flag bits, so 0x80000006 is compared as 6. Raw data came from the
        // allocator; other loaded entries are released as models.
        if ((e.DataType & 0x0FFFFFFF) == kCutsceneDataRaw) rwFree(cs->DataObject[d]);
        else iModelUnload(static_cast<RpAtomic*>(cs->DataObject[d]));
        cs->DataObject[d] = nullptr;
        // The entry lives in the scene's table, which outlasts this cutscene. A bit left set would
        // make a later run release an object it had not loaded.
        e.DataType &= ~kCutsceneDataLoaded;
    }
    if (cs->RawBuf) rwFree(cs->RawBuf);
    if (cs->DataObject) rwFree(cs->DataObject);
    std::memset(cs, 0, sizeof(*cs));
    return 1;
}
