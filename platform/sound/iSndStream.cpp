// Streams: long sounds read from the disc (or handed over by the cutscene
// player) into a 32 KB ring in auxiliary memory, refilled half by half while
// the other half plays.
#include <algorithm>
#include <cstring>

#include "engine/sound/xSnd.h"
#include "platform/cutscene/iCutscene.h"
#include "platform/sound/iSndInternal.h"
#include "sdk/audio/audio_host.h"
#include "sdk/audio/mix.h"
#include "sdk/dvd/dvd_async.h"

namespace {
// Voice addresses count nibbles, two to a byte: the 32 KB ring is 65536 nibbles and each half
// 32768.
constexpr uint32_t kHalfNibbles = SND_STAGING_SIZE * 2;
constexpr uint32_t kRingNibbles = SND_RING_SIZE * 2;

// Works for elements of gISnd.streams, not for copies. The same index picks the voice in gSnd and
// comes back to arqcb as the request's owner.
uint32_t streamIndex(const streamInfo& s) { return static_cast<uint32_t>(&s - gISnd.streams); }

void dvdcb(s32 result, DVDFileInfo* info);

void issueRead(streamInfo& s, uint32_t length) {
    s.fileInfo.cb.userData = &s;
    // Raised before the read is issued, because dvdcb may clear them before the call returns.
    s.v.flags |= STRM_READ_IN_FLIGHT | STRM_READING;
    if (!DVDReadAsyncPrio(&s.fileInfo, s.staging, static_cast<s32>(length), static_cast<s32>(s.readOffset), dvdcb, 2))
        s.v.flags &= ~(STRM_READ_IN_FLIGHT | STRM_READING);
}

void arqcb(ARQRequest* request);

// The flag tells arqcb which half is being filled. The source must stay untouched until arqcb
// runs.
void postCopy(streamInfo& s, const void* source, uint32_t ringOffset, uint32_t length, uint32_t flag) {
    s.v.flags |= flag;
    ARQPostRequest(&s.request, streamIndex(s), ARQ_TYPE_MRAM_TO_ARAM, ARQ_PRIORITY_HIGH, const_cast<void*>(source),
                   s.ring + ringOffset, length, arqcb);
}

void dvdcb(s32 result, DVDFileInfo* info) {
    AudioHostLock lock;
    streamInfo* sp = static_cast<streamInfo*>(info->cb.userData);
    if (!sp) return;
    streamInfo& s = *sp;
    // A cancelled read belonged to a stream that has stopped; the record may
    // already serve another one.
    if (result == DVD_RESULT_CANCELED) return;
    s.v.flags &= ~STRM_READ_IN_FLIGHT;
    if (!gISnd.up || !s.v.voice || result <= 0) {
        s.v.flags &= ~STRM_READING;
        // A failed read is tried again on the next audio frame.
        if (result < 0 && s.v.voice) s.v.flags |= STRM_MORE;
        return;
    }
    s.readOffset += static_cast<uint32_t>(result);
    s.bytesRead += static_cast<uint32_t>(result);
    s.v.flags |= STRM_DATA_WAITING;
    // streamFrame does not run while STRM_WAITING is set, so the first fill is posted from here;
    // later ones wait there until a half is free.
    if (s.v.flags & STRM_WAITING) {
        if (!(s.v.flags & STRM_A_FULL))
            postCopy(s, s.staging, 0, SND_STAGING_SIZE, STRM_XFER_A);
        else if (!(s.v.flags & STRM_B_FULL))
            postCopy(s, s.staging, SND_STAGING_SIZE, SND_STAGING_SIZE, STRM_XFER_B);
    }
}

void arqcb(ARQRequest* request) {
    if (request->owner >= SND_STREAM_RECORDS) return;
    streamInfo& s = gISnd.streams[request->owner];
    if (!s.v.voice || request->length == 0) return;
    const uint32_t into = s.v.flags & (STRM_XFER_A | STRM_XFER_B);
    // The first chunk of a memory stream is posted for both halves in one copy, so the flags are
    // tested one by one. Disc data is counted in dvdcb, memory data here.
    if (s.v.flags & STRM_FROM_MEMORY) {
        if (into & STRM_XFER_A) s.v.flags |= STRM_A_FULL;
        if (into & STRM_XFER_B) s.v.flags |= STRM_B_FULL;
        s.bytesRead += s.pendingSize;
        s.pendingChunk = nullptr;
        s.pendingSize = 0;
    } else {
        s.v.flags |= (into & STRM_XFER_A) ? STRM_A_FULL : STRM_B_FULL;
    }
    s.v.flags &= ~(STRM_XFER_A | STRM_XFER_B);
    if (s.bytesRead >= s.totalSize)
        s.v.flags |= STRM_ALL_READ;
    else if (!(s.v.flags & STRM_FROM_MEMORY))
        s.v.flags |= STRM_MORE;
    // After a good read STRM_READING stays set up to this point, which keeps a new read from
    // overwriting the staging buffer before it is copied out.
    s.v.flags &= ~(STRM_DATA_WAITING | STRM_CHUNK_WAITING | STRM_READING);
    if (s.v.flags & STRM_WAITING) s.v.flags = (s.v.flags & ~STRM_WAITING) | STRM_START_NEXT;
}

void setUpRingVoice(streamInfo& s, const xSndVoiceInfo& ev) {
    const DSPADPCM& h = s.entry.header;
    // An ADPCM frame opens with a two-nibble header, hence the + 2: a ring at byte 0x10000 plays
    // from 0x20002 to 0x2FFFF and loops to 0x20002.
    AXPBADDR addr{1, AX_PB_FORMAT_ADPCM, s.ring * 2 + 2, s.ring * 2 + kRingNibbles - 1, s.ring * 2 + 2};
    AXSetVoiceAddr(s.v.voice, &addr);
    AXSetVoiceType(s.v.voice, AX_PB_TYPE_STREAM);
    iSndSetVoiceAdpcm(s.v.voice, h);
    AXSetVoiceSrcType(s.v.voice, AX_SRC_TYPE_LINEAR);
    AXSetVoiceSrcRatio(s.v.voice, iSndPitchRatio(ev.pitch, h.sample_rate));
    // No old value exists to take a difference from, and streamFrame leaves the mixer alone while
    // the applied fader is invalid.
    s.v.appliedFader = s.v.appliedPan = SND_APPLIED_INVALID;
    iSndVolUpdate(&gSnd.voice[streamIndex(s)], &s.v);
}

bool inSilence(uint32_t address) { return address >= gISnd.zeroPoint && address < gISnd.zeroEnd; }

// Ends a stream that has run into the silence. The voice is left to the stop steps of
// iSndStreamUpdate or, for a looping sound, exchanged for a new one that plays from the start.
void restartOrStop(streamInfo& s) {
    const uint32_t index = streamIndex(s);
    iSndStreamCancelIO(s);
    AXSetVoiceState(s.v.voice, AX_PB_STATE_STOP);
    MIXReleaseChannel(s.v.voice);
    if (!(s.v.flags & STRM_LOOP)) {
        s.v.flags = STRM_STOP1;
        return;
    }
    AXFreeVoice(s.v.voice);
    s.v.voice = nullptr;
    AXVPB* voice = AXAcquireVoice(iSndVoicePriority(gSnd.voice[index].priority), dv_callback, index);
    if (!voice) {
        s.v = vinfo{};
        return;
    }
    iSndInitStreamChannel(voice);
    // Clearing drops the old flags; the voice and STRM_WAITING go back in before iSndPlay, because
    // preparing and playing a stream fail without a voice.
    s.v = vinfo{};
    s.v.voice = voice;
    s.v.flags = STRM_WAITING;
    iSndPlay(index);
}

// Works from the voice's current address: the half it is in decides which half may be refilled,
// and the silent range means that the stream is over.
void streamFrame(streamInfo& s) {
    uint32_t& f = s.v.flags;
    const uint32_t cur = AXGetVoiceCurrentAddr(s.v.voice);
    const uint32_t ringStart = s.ring * 2;
    const bool memory = (f & STRM_FROM_MEMORY) != 0;
    if (cur >= ringStart && cur < ringStart + kHalfNibbles) {
        // Entering A means B has played out and can be refilled. A voice that has not started
        // already points into A; without the second test a first chunk that also filled B would
        // lose STRM_B_FULL.
        if (!(f & STRM_PLAYING_A) && !(f & STRM_START_NEXT)) {
            f = (f | STRM_PLAYING_A) & ~(STRM_PLAYING_B | STRM_B_FULL);
            if (memory && !s.pendingChunk) f |= STRM_WANTS_CHUNK;
        }
    } else if (cur >= ringStart + kHalfNibbles && cur < ringStart + kRingNibbles) {
        if (!(f & STRM_PLAYING_B)) {
            f = (f | STRM_PLAYING_B) & ~(STRM_PLAYING_A | STRM_A_FULL);
            if (memory && !s.pendingChunk) f |= STRM_WANTS_CHUNK;
        }
    }
    // With all data in the ring, the voice runs to the last nibble and then goes to the silence,
    // where the test below finds it. For 100000 nibbles the end is 99999 % 65536 = 34463, in half
    // B.
    if ((f & STRM_ALL_READ) && (f & STRM_PLAYING_A) && !(f & STRM_ENDING)) {
        // At least 1, so that the subtraction below does not wrap for an empty stream.
        const uint32_t nibbles = std::max(s.entry.header.num_adpcm_nibbles, 1u);
        AXSetVoiceLoopAddr(s.v.voice, gISnd.zeroPoint);
        AXSetVoiceEndAddr(s.v.voice, ringStart + (nibbles - 1) % kRingNibbles);
        AXSetVoiceLoop(s.v.voice, 0);
        AXSetVoiceType(s.v.voice, AX_PB_TYPE_NORMAL);
        f |= STRM_ENDING;
    }
    if (f & STRM_STOP3) {
        AXFreeVoice(s.v.voice);
        s.v = vinfo{};
        return;
    }
    if ((f & STRM_ENDING) && inSilence(cur)) {
        restartOrStop(s);
        return;
    }
    if (f & STRM_START_NEXT) {
        if (!(f & STRM_PAUSED)) AXSetVoiceState(s.v.voice, AX_PB_STATE_RUN);
        MIXUnMute(s.v.voice);
        f = (f & ~STRM_START_NEXT) | STRM_STARTED | STRM_PLAYING_A;
    }
    if ((f & STRM_MORE) && !(f & (STRM_XFER_A | STRM_XFER_B | STRM_READ_IN_FLIGHT | STRM_READING)) && !memory) {
        f &= ~STRM_MORE;
        issueRead(s, std::min(SND_STAGING_SIZE, s.totalSize - s.bytesRead));
    }
    if (f & (STRM_DATA_WAITING | STRM_CHUNK_WAITING)) {
        uint32_t length = SND_STAGING_SIZE;
        const void* source = s.staging;
        if (memory) {
            length = s.pendingSize;
            source = s.pendingChunk;
        } else if (s.bytesRead % SND_STAGING_SIZE) {
            // The last read can be shorter than a half: of 40000 bytes, two reads of 16384 leave
            // 7232.
            length = s.bytesRead % SND_STAGING_SIZE;
        }
        if (source && length) {
            const uint32_t busy = STRM_XFER_A | STRM_XFER_B;
            // Data goes into the half that is not playing, and one copy at a time, since the
            // stream has a single request record.
            if ((f & STRM_A_FULL) && (f & STRM_PLAYING_A) && !(f & STRM_B_FULL) && !(f & busy))
                postCopy(s, source, SND_STAGING_SIZE, std::min(length, SND_STAGING_SIZE), STRM_XFER_B);
            else if ((f & STRM_B_FULL) && (f & STRM_PLAYING_B) && !(f & STRM_A_FULL) && !(f & busy))
                postCopy(s, source, 0, std::min(length, SND_STAGING_SIZE), STRM_XFER_A);
        }
    }
    if (s.v.appliedFader != SND_APPLIED_INVALID &&
        (s.v.currentFader != s.v.appliedFader || s.v.currentPan != s.v.appliedPan)) {
        // The mixer takes changes, not levels, so what was applied is remembered for the next
        // difference.
        MIXAdjustInput(s.v.voice, s.v.currentFader - s.v.appliedFader);
        MIXAdjustPan(s.v.voice, s.v.currentPan - s.v.appliedPan);
        s.v.appliedFader = s.v.currentFader;
        s.v.appliedPan = s.v.currentPan;
    }
}
}  // namespace

// Leaves the voice alone. If the cancelled read still reaches dvdcb, that returns before it
// touches a flag.
void iSndStreamCancelIO(streamInfo& s) {
    if (s.v.flags & STRM_READ_IN_FLIGHT) DVDCancelAsync(&s.fileInfo.cb, nullptr);
    ARQRemoveRequest(&s.request);
    s.v.flags &= ~(STRM_READ_IN_FLIGHT | STRM_READING | STRM_XFER_A | STRM_XFER_B);
}

// Frees the voice at once instead of through the stop steps; a record without a voice is passed
// over by the frame and update loops.
void iSndStreamStop(streamInfo& s) {
    iSndStreamCancelIO(s);
    if (s.v.voice) {
        AXSetVoiceState(s.v.voice, AX_PB_STATE_STOP);
        MIXReleaseChannel(s.v.voice);
        AXFreeVoice(s.v.voice);
    }
    s.v.voice = nullptr;
    s.v.flags = STRM_STOP1;
    s.v.sndID = 0;
}

bool iSndPrepareStream(uint32_t index) {
    streamInfo& s = gISnd.streams[index];
    const xSndVoiceInfo& ev = gSnd.voice[index];
    const iSndLookupResult* found = iSndLookup(ev.sndID);
    if (!found || !s.v.voice) return false;
    AudioHostLock lock;
    s.entry = found->entry;
    s.group = found->group;
    s.v.sndID = ev.sndID;
    const DSPADPCM& h = s.entry.header;
    // In milliseconds: 48000 samples at 32000 Hz give 1500.
    s.v.duration = h.sample_rate ? float(h.num_samples) * 1000.0f / float(h.sample_rate) : 0.0f;
    s.startOffset = h.sa;
    // Nibbles become bytes, rounded up, then a multiple of 32 as disc reads need: 1001 nibbles
    // give 501 and then 512 bytes.
    s.totalSize = ((h.num_adpcm_nibbles + 1) / 2 + 31) & ~31u;
    // Each stream reads through its own copy of the file record. Without a file the length stays 0
    // and iSndPlayStream refuses a stream that has data.
    s.fileInfo = DVDFileInfo{};
    s.fileLength = 0;
    if (const DVDFileInfo* file = iSndGroupFile(found->group)) {
        s.fileInfo = *file;
        s.fileLength = file->length;
    }
    s.v.flags |= STRM_PREPARED;
    if ((ev.flags & SND_FLAG_LOOP) || h.loop_flag) s.v.flags |= STRM_LOOP;
    return true;
}

// Returns the handle, or 0 if refused. The voice is set up but not started: for a record marked
// STRM_WAITING, dvdcb copies the first read into A, and arqcb then lets streamFrame start it.
uint32_t iSndPlayStream(uint32_t index) {
    streamInfo& s = gISnd.streams[index];
    const xSndVoiceInfo& ev = gSnd.voice[index];
    AudioHostLock lock;
    // A stream may end exactly at the end of its file; only one that would
    // read past it is refused.
    if (uint64_t(s.startOffset) + s.totalSize > s.fileLength || !s.v.voice || !(s.v.flags & STRM_PREPARED))
        return 0;
    s.readOffset = s.startOffset;
    s.bytesRead = 0;
    issueRead(s, std::min(s.totalSize, SND_STAGING_SIZE));
    setUpRingVoice(s, ev);
    return ev.handle;
}

// Issues no read; STRM_WANTS_CHUNK makes iSndStreamUpdate fetch the first chunk.
uint32_t iSndPlayMemStream(uint32_t index) {
    streamInfo& s = gISnd.streams[index];
    const xSndVoiceInfo& ev = gSnd.voice[index];
    AudioHostLock lock;
    if (!s.v.voice || !(s.v.flags & STRM_PREPARED)) return 0;
    s.v.flags |= STRM_READING | STRM_FROM_MEMORY | STRM_WANTS_CHUNK;
    s.bytesRead = 0;
    setUpRingVoice(s, ev);
    return ev.handle;
}

void iSndStreamFrame() {
    // STRM_STOP3 is not listed, because streamFrame is where such a voice is freed.
    constexpr uint32_t skip = STRM_PAUSED | STRM_WAITING | STRM_STOP1 | STRM_STOP2 | STRM_RESUME;
    for (streamInfo& s : gISnd.streams)
        if (s.v.voice && !(s.v.flags & skip)) streamFrame(s);
}

void iSndStreamUpdate() {
    for (uint32_t i = 0; i < SND_STREAM_RECORDS; ++i) {
        streamInfo& s = gISnd.streams[i];
        if (!s.v.voice) continue;
        uint32_t& f = s.v.flags;
        // A stop moves on by one step per call and goes before a resume; streamFrame frees the
        // voice after the second step.
        if (f & STRM_STOP1) {
            f = (f & ~STRM_STOP1) | STRM_STOP2;
        } else if (f & STRM_STOP2) {
            f = (f & ~STRM_STOP2) | STRM_STOP3;
        } else if (f & STRM_RESUME) {
            f &= ~STRM_RESUME;
            if (!(f & STRM_PAUSED)) AXSetVoiceState(s.v.voice, AX_PB_STATE_RUN);
        } else {
            iSndVolUpdate(&gSnd.voice[i], &s.v);
            if ((f & STRM_FROM_MEMORY) && (f & STRM_WANTS_CHUNK)) {
                uint32_t size = 0;
                const void* chunk = iCSSoundGetData(&gSnd.voice[i], &size);
                // Without data STRM_WANTS_CHUNK stays set and the next call asks again.
                if (chunk && size) {
                    s.pendingChunk = static_cast<const uint8_t*>(chunk);
                    s.pendingSize = size;
                    // streamFrame skips a waiting stream, so the first chunk is copied from here
                    // and may fill the whole ring.
                    if (f & STRM_WAITING) {
                        s.chunksReceived = 0;
                        postCopy(s, chunk, 0, std::min(size, SND_RING_SIZE), STRM_XFER_A | STRM_XFER_B);
                    } else {
                        ++s.chunksReceived;
                    }
                    f = (f | STRM_CHUNK_WAITING) & ~STRM_WANTS_CHUNK;
                }
            }
        }
    }
}
