#pragma once
// Records shared by the platform sound modules. The audio frame, the disc
// read completion and the transfer completion change them; the game thread
// holds the audio lock around every change.
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/sound/iSnd.h"
#include "sdk/audio/arq.h"
#include "sdk/audio/ax.h"
#include "platform/file/iFile.h"
#include "sdk/dvd/dvd.h"

struct xSndVoiceInfo;

constexpr uint32_t SND_SAMPLE_RECORDS = 58;
constexpr uint32_t SND_STREAM_RECORDS = 6;
constexpr uint32_t SND_MAX_GROUPS = 12;
constexpr uint32_t SND_STAGING_SIZE = 16 * 1024;
constexpr uint32_t SND_RING_SIZE = 32 * 1024;
constexpr uint32_t SND_STREAM_BUFFER_SIZE = 0x18100;
constexpr uint32_t SND_LOAD_CHUNK = 0x18000;
constexpr uint32_t SND_SILENCE_SIZE = 1024;
constexpr uint32_t SND_ARAM_SLOTS = 40;
constexpr int SND_APPLIED_INVALID = 0x7FFFFFFF;

// Sample record flags.
enum : uint32_t { VINFO_RESERVED = 0x1, VINFO_PLAYING = 0x4, VINFO_PAUSED = 0x8 };

// Stream record flags.
enum : uint32_t {
    STRM_PREPARED = 0x1,
    STRM_PAUSED = 0x2,
    STRM_WAITING = 0x4,
    STRM_START_NEXT = 0x8,
    STRM_STARTED = 0x10,
    STRM_ALL_READ = 0x20,
    STRM_ENDING = 0x40,
    STRM_READ_IN_FLIGHT = 0x100,
    STRM_XFER_A = 0x200,
    STRM_XFER_B = 0x400,
    STRM_DATA_WAITING = 0x800,
    STRM_A_FULL = 0x1000,
    STRM_B_FULL = 0x2000,
    STRM_PLAYING_A = 0x4000,
    STRM_PLAYING_B = 0x8000,
    STRM_LOOP = 0x10000,
    STRM_RESUME = 0x20000,
    STRM_STOP1 = 0x40000,
    STRM_STOP2 = 0x80000,
    STRM_STOP3 = 0x100000,
    STRM_MORE = 0x200000,
    STRM_READING = 0x400000,
    STRM_FROM_MEMORY = 0x1000000,
    STRM_WANTS_CHUNK = 0x2000000,
    STRM_CHUNK_WAITING = 0x4000000,
};

struct vinfo {
    AXVPB* voice;
    uint32_t flags;
    uint32_t sndID;
    float duration;  // ms
    int currentFader;
    int appliedFader;
    int currentPan;
    int appliedPan;
};

struct streamInfo {
    vinfo v;
    iSndEntry entry;
    uint32_t startOffset;
    uint32_t readOffset;
    uint32_t totalSize;
    uint32_t bytesRead;
    uint32_t fileLength;
    int32_t group;
    uint8_t* staging;
    uint32_t ring;  // auxiliary-memory address
    const uint8_t* pendingChunk;
    uint32_t pendingSize;
    ARQRequest request;
    uint32_t chunksReceived;
    DVDFileInfo fileInfo;  // copy of the package file's, for the stream's reads
};

struct iSndGroup {
    std::vector<iSndEntry> entries;
    uint32_t samples = 0, streams = 0, externals = 0;
    uint32_t packageHash = 0;  // name hash of the package file the sounds come from
    uint32_t sceneID = 0;      // and that package's scene id and kind
    int32_t kind = 0;
    uint32_t aramBlock = 0;    // 0 when nothing was loaded
    uint32_t lowBound = 0;
    bool released = false;
    bool hasFile = false;
    tag_xFile file{};
    void* soundInfoCopy = nullptr;  // the asset's copy, freed with the group
    bool empty = true;
};

struct iSndState {
    bool up = false;
    std::atomic<uint32_t> fc{0};  // audio frames, counted by the frame callback
    uint32_t zeroPoint = 0;
    uint32_t zeroEnd = 0;
    uint8_t* streamBuffer = nullptr;
    vinfo voices[SND_SAMPLE_RECORDS];
    streamInfo streams[SND_STREAM_RECORDS];
    uint32_t aramSlots[SND_ARAM_SLOTS];
};

extern iSndState gISnd;

// Voices.
xSndVoiceInfo* iSndEngineVoice(uint32_t index);
xSndVoiceInfo* iSndVoiceByHandle(uint32_t handle);
uint32_t iSndVoicePriority(uint32_t priority);
void iSndVolUpdate(xSndVoiceInfo* voice, vinfo* record);
void iSndInitStreamChannel(AXVPB* voice);
void dv_callback(AXVPB* voice);
float iSndPitchRatio(float semitones, uint32_t sampleRate);
// Gives a voice the decoder coefficients and start state of a sample header.
void iSndSetVoiceAdpcm(AXVPB* voice, const DSPADPCM& header);

// Groups.
std::vector<iSndGroup>& iSndGroups();
void iSndPushGroup(iSndGroup group);
// Reads and checks a big-endian sound-info; bad entries are skipped with a
// message. Fills the counts and entries of `out`.
void iSndParseSoundInfo(const uint8_t* data, uint32_t size, iSndGroup* out);
void iSndWaitFrames(uint32_t frames);
// Disc file information of a group's package file, or null.
const DVDFileInfo* iSndGroupFile(int32_t group);

// Streams.
bool iSndPrepareStream(uint32_t index);
uint32_t iSndPlayStream(uint32_t index);
uint32_t iSndPlayMemStream(uint32_t index);
void iSndStreamFrame();
void iSndStreamUpdate();
void iSndStreamStop(streamInfo& s);
void iSndStreamCancelIO(streamInfo& s);
