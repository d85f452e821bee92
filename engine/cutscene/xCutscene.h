#pragma once
// In-engine cutscenes, streamed from the scene's package while they play: a
// table ('CTOC') describes every cutscene of the scene; a cutscene ('CSN ')
// is one stream of its header, the models and data it needs, and time
// chunks holding each stretch's model animation, camera keys, morphs and
// audio. Two chunk buffers alternate: one plays while the next streams in.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "platform/file/iFile.h"

struct RpAtomic;
struct RwMatrixTag;
struct xCamera;
struct xEnt;
struct xModelInstance;
struct xSndVoiceInfo;

// The header (host order): offsets 0 to 79 of the stored one.
struct xCutsceneInfo {
    uint32_t Magic;
    uint32_t AssetID;
    uint32_t NumData;
    uint32_t NumTime;
    uint32_t MaxModel;     // the largest data item read into the buffer
    uint32_t MaxBufEven;   // the largest of chunks 0, 2, ...
    uint32_t MaxBufOdd;    // the largest of chunks 1, 3, ...
    uint32_t HeaderSize;   // this header with its arrays
    uint32_t VisCount;     // visibility records
    uint32_t VisSize;      // their size in words
    uint32_t BreakCount;
    uint32_t Unused[9];
};
static_assert(sizeof(xCutsceneInfo) == 80, "the stored header");

enum : uint32_t {
    kCutsceneDataModel = 1,
    kCutsceneDataRaw = 6,
    kCutsceneDataLoaded = 0x80000000,   // this cutscene loaded it and frees it
    kCutsceneDataNoShadow = 0x50000000,  // either bit: no cutscene shadow
    kCutsceneDataMergeBones = 0x20000000,
};

struct xCutsceneData {
    uint32_t DataType;
    uint32_t AssetID;
    uint32_t ChunkSize;
    uint32_t Unused;  // the stored pointer word; the object is kept apart
};

struct xCutsceneBreak {
    float Time;
    uint32_t Index;  // model index, 0xFFFFFFFF the camera
};

// Item type 2's header: the last bone whose translation may move into the
// model frame, and the model frame's translation.
struct xCutsceneAnimHdr {
    uint32_t RootIndex;
    float Translate[3];
};

// An observer of the cutscene's drawing (the NPC cinematic effects).
class XCSNNosey {
public:
    virtual ~XCSNNosey() = default;
    virtual void CanRenderNow() {}
    virtual void UpdatedAnimated(RpAtomic*, RwMatrixTag*, unsigned int, unsigned int) {}
    uint32_t flags = 0;  // 0x1 CanRenderNow, 0x2 UpdatedAnimated
};

struct xCutscene {
    xCutsceneInfo* Info;  // null while no cutscene exists
    xCutsceneData* Data;
    uint32_t* TimeChunkOffs;
    uint32_t* Visibility;
    xCutsceneBreak* BreakList;
    uint8_t* Play;    // the chunk being played
    uint8_t* Stream;  // the next chunk, being read
    uint32_t PlaySize, StreamSize;  // the halves' room
    volatile int32_t Waiting;  // a read is pending
    uint8_t* RetryDest;         // a read the full disc queue refused, asked again
    uint32_t RetrySize;
    int32_t BadReadPause;       // stalled waiting for data
    float BadReadSpeed;         // the speed kept while stalled
    void* RawBuf;
    uint8_t* AlignBuf;
    uint32_t BufSize;
    float Time, CamTime;
    int32_t PlayIndex;  // the load step: data index, then -1, -2, -3
    int32_t LoadPending;
    int32_t Ready;
    float PlaybackSpeed;
    int32_t Opened;
    tag_xFile File;
    uint32_t FileBase;  // where the stream's chunks begin in the file
    uint32_t SkipBytes;
    uint32_t ChunkIndex;  // the chunk in Play
    int32_t PlayPrepared, StreamPrepared;
    uint32_t SndNumChannel;
    int32_t SndStarted;
    uint32_t SndAssetID[2];
    uint32_t SndChunkIndex[2];
    uint32_t SndHandle[2];
    void** DataObject;  // the loaded object of each data entry
    XCSNNosey* cb_nosey;

    void NoseySet(XCSNNosey* nosey) { cb_nosey = nosey; }
    void NoseyClear() { cb_nosey = nullptr; }
};

extern xCutscene sActiveCutscene;

// The scene's cutscene table (null: none).
void xCutscene_Init(void* ctoc, uint32_t size);
// Null when the table has no such cutscene.
xCutscene* xCutscene_Create(uint32_t assetID);
// 0 when its package file cannot be opened.
int32_t xCutscene_LoadStart(xCutscene* cs);
int32_t iCSLoadStep(xCutscene* cs);
// 0 once the cutscene has ended.
int32_t xCutscene_Update(xCutscene* cs, float dt);
void xCutscene_SetSpeed(xCutscene* cs, float speed);
void xCutscene_SetCamera(xCutscene* cs, xCamera* camera);
// The camera's pose at the camera time; false without camera keys.
bool xCutscene_CameraPose(xCutscene* cs, xMat4x3* mat, float* fovDegrees);
void xCutscene_Render(xCutscene* cs, xEnt** ents, int32_t* count, float* dist);
int32_t xCutscene_Destroy(xCutscene* cs);
xCutscene* xCutscene_CurrentCutscene();

float xCutsceneConvertBreak(float time, const xCutsceneBreak* breaks, uint32_t count, uint32_t index);
// Bone matrices (out[0] the model frame) of an animation item at a chunk time.
void xcsCalcAnimMatrices(RwMatrixTag* out, RpAtomic* atomic, const xCutsceneAnimHdr* hdr, void* skb1, float time,
                         int32_t merge);
// Joint-delta vertex animation of one atomic at a time (docs/rendering.md).
void JDeltaEval(RpAtomic* atomic, const uint8_t* data, uint32_t size, float time);
