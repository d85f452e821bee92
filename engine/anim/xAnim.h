/*
 * Holds the data shared by models apart from the data of one running animation. Files wrap raw
 * animation data, states bind files to effects and transitions, and a table gathers the states; an
 * xAnimPlay then runs a table for one model instance through its singles. Set-up goes in that
 * order: xAnimInit, a table with its states and files, a pool, then xAnimPoolAlloc for a player
 * and xAnimPlaySetState for its starting state. The records are linked by plain pointers, so a
 * table and its files must outlive the players that use them.
 */
#pragma once
// Animation tables (state machines of named states bound to animation files,
// with conditional and default transitions and timed effects) and the
// players that run them for a model instance.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "engine/memory/xMemMgr.h"

// The records and callback types below name each other through pointers, so the names have to be
// known first. xModelInstance is used only by pointer, which spares including the model header.
struct xAnimActiveEffect;
struct xAnimPlay;
struct xAnimSingle;
struct xAnimState;
struct xAnimTransition;
struct xModelInstance;

// File flags.
inline constexpr uint32_t kAnimFileReversed = 0x1000;
// The file flags are separate bits and can be combined.
inline constexpr uint32_t kAnimFilePingPong = 0x2000;
inline constexpr uint32_t kAnimFileBilinear = 0x4000;
inline constexpr uint32_t kAnimFileMorph = 0x8000;

// State flags: bits 0-3 the single, bits 4-5 the end rule.
inline constexpr uint32_t kAnimStateSingleMask = 0xF;
// Mask the flags and compare the result to read the end rule, as its four values share two bits.
// Fade-out (0x30) contains the bits of both loop (0x10) and default (0x20), and hold is zero, so a
// plain bit test would mistake one for another. For example, 0x110 & 0x30 is 0x10: loop, with a
// random start.
inline constexpr uint32_t kAnimStateEndMask = 0x30;
inline constexpr uint32_t kAnimStateHold = 0x00;
inline constexpr uint32_t kAnimStateLoop = 0x10;
inline constexpr uint32_t kAnimStateDefault = 0x20;
inline constexpr uint32_t kAnimStateFadeOut = 0x30;
// This bit and the next lie outside both masks, so they combine with any single number and end
// rule.
inline constexpr uint32_t kAnimStateRandomStart = 0x100;
inline constexpr uint32_t kAnimStateFadeAtEnd = 0x200;

// Transition flags.
inline constexpr uint32_t kAnimTranTemporary = 0x2;
inline constexpr uint32_t kAnimTranWaitBlend = 0x4;
inline constexpr uint32_t kAnimTranDefault = 0x10;
inline constexpr uint32_t kAnimTranKeepTime = 0x20;

// Effect flags.
inline constexpr uint32_t kAnimEffectEnabled = 0x1;
inline constexpr uint32_t kAnimEffectHasEnd = 0x2;
inline constexpr uint32_t kAnimEffectStartLate = 0x4;
inline constexpr uint32_t kAnimEffectOnStop = 0x8;
inline constexpr uint32_t kAnimEffectNotLate = 0x10;
inline constexpr uint32_t kAnimEffectContinuous = 0x20;

// Effect callback reasons.
inline constexpr uint32_t kAnimEffectStart = 1;
// The reasons are plain numbers, not bits: 3 is also 1 | 2, so compare for equality.
inline constexpr uint32_t kAnimEffectDuring = 2;
inline constexpr uint32_t kAnimEffectEnd = 3;

// Single flags: bits 0-1 the mode.
inline constexpr uint32_t kAnimSingleBlend = 1;
inline constexpr uint32_t kAnimSingleAdd = 2;
// Lies outside the two mode bits and has the same value as kAnimFileMorph.
inline constexpr uint32_t kAnimSingleMorph = 0x8000;

// A running blend is told by a non-zero factor.
inline constexpr float kAnimBlendStart = 1e-7f;

// One named animation, made of a single raw animation or a grid of them to blend between.
struct xAnimFile {
    xAnimFile* next;
    const char* name;
    uint32_t id;
    uint32_t flags;
    float duration;
    float timeOffset;
    uint16_t boneCount;
    // Being bytes, these hold at most 255 a side, though xAnimFileNewBilinear takes 32-bit counts.
    uint8_t numAnims[2];  // grid columns, rows
    // The entry for a column and row is at row * columns + column: in a grid of 3 columns, column
    // 2 of row 1 is entry 5.
    void** rawData;       // columns x rows, row by row
};

// Receives one of the three reasons above in `what`.
typedef uint32_t (*xAnimEffectCallback)(uint32_t what, xAnimActiveEffect* active, xAnimSingle* single, void* object);

// A timed effect of a state; its user data follows the record.
struct xAnimEffect {
    xAnimEffect* next;
    uint32_t flags;
    float startTime;
    float endTime;
    xAnimEffectCallback callback;
};

// Steps over one whole record to the bytes behind it. Valid only for an effect allocated with room
// for user data, as through xAnimStateNewEffect; behind a bare xAnimEffect there is nothing to
// read.
inline void* xAnimEffectUserData(xAnimEffect* effect) { return effect + 1; }

struct xAnimActiveEffect {
    xAnimEffect* effect;
    uint32_t handle;
};

typedef uint32_t (*xAnimTransitionConditionalCallback)(xAnimTransition* tran, xAnimSingle* single, void* object);
typedef void (*xAnimTransitionCallback)(xAnimTransition* tran, xAnimSingle* single, void* object);

// Names its destination but not its source: the source is whichever state has the transition in
// one of its lists.
struct xAnimTransition {
    xAnimTransition* next;
    xAnimState* dest;
    xAnimTransitionConditionalCallback conditional;
    xAnimTransitionCallback callback;
    uint32_t flags;
    uint32_t userFlags;
    float srcTime;
    float destTime;
    uint16_t priority;
    uint16_t queuePriority;
    // Kept as 1 / time, the form xAnimBlendRecipFromOffsets returns: a blend of 0.25 seconds is 4.
    float blendRecip;
    uint16_t* blendOffset;
};

// The link lives in this node and not in the transition, so one transition can hang from several
// states at once, while its own `next` serves another list.
struct xAnimTransitionList {
    xAnimTransitionList* next;
    xAnimTransition* tran;
};

struct xAnimMultiFileEntry {
    uint32_t id;
    xAnimFile* file;
};

// A state's alternative files: room for `capacity`, `count` in use.
struct xAnimMultiFile {
    uint32_t count;
    uint32_t capacity;
    // Only the first `count` entries are in use.
    xAnimMultiFileEntry* files;
};

typedef void (*xAnimStateBeforeEnterCallback)(xAnimPlay* play, xAnimState* state);
typedef void (*xAnimStateCallback)(xAnimState* state, xAnimSingle* single, void* object);
typedef void (*xAnimStateBeforeAnimMatricesCallback)(xAnimPlay* play, xQuat* quat, xVec3* tran, int boneCount);

// `next` is inside the record, so a state can sit in only one table's list. The optional
// callbacks, blend arrays and snap times may be null, as player_frame.cpp passes them.
struct xAnimState {
    xAnimState* next;
    const char* name;
    uint32_t id;
    uint32_t flags;
    uint32_t userFlags;
    float speed;
    xAnimFile* data;
    xAnimEffect* effectList;
    xAnimTransitionList* defaultList;
    xAnimTransitionList* list;
    float* boneBlend;
    float* timeSnap;
    float fadeRecip;
    uint16_t* fadeOffset;
    void* callbackData;
    xAnimMultiFile* multiFile;
    xAnimStateBeforeEnterCallback beforeEnter;
    xAnimStateCallback stateCallback;
    xAnimStateBeforeAnimMatricesCallback beforeAnimMatrices;
};

// Heads the linked lists of states and transitions. Players point at the table and do not hold a
// copy, so a change to it reaches those already running it.
struct xAnimTable {
    xAnimTable* next;
    const char* name;
    xAnimTransition* transitionList;
    xAnimState* stateList;
    uint32_t skelMask;
    uint32_t morphMask;
    uint32_t userFlags;
};

// What one player is doing now in one of its layers: the state, the time in it and the effects
// under way. The shared state record itself holds no play time.
struct xAnimSingle {
    uint32_t singleFlags;
    xAnimState* state;
    float time;
    float currentSpeed;
    // The position between cells of a bilinear file's grid, one value per axis.
    float bilinearLerp[2];
    xAnimEffect* effect;
    uint32_t activeCount;
    float lastTime;  // -1: effects not started yet
    xAnimActiveEffect* activeList;
    xAnimPlay* play;
    xAnimTransition* tran;
    xAnimTransition* blendTran;
    xAnimSingle* blend;
    // Tells whether a blend is running, so it must not be exactly zero while one is;
    // kAnimBlendStart gives a start that is tiny but not zero.
    float blendFactor;
};

// One model instance's run through a table. It has numSingle singles, the first of them at
// `single`.
struct xAnimPlay {
    xAnimPlay* next;
    uint16_t numSingle;
    uint16_t boneCount;
    xAnimSingle* single;
    void* object;
    xAnimTable* table;
    // Remembered here so that xAnimPoolFree needs only the player.
    xMemPool* pool;
    xModelInstance* modelInst;
    xAnimStateBeforeAnimMatricesCallback beforeAnimMatrices;
};

// Set around table building that should grow the last heap block instead of
// taking a block per record.
extern uint32_t gxAnimUseGrowAlloc;
extern xMemPool sxAnimTempTranPool;

void xAnimInit();
// player_frame.cpp calls this once with a count of 16, after xAnimInit and before building its
// table.
void xAnimTempTransitionInit(uint32_t count);

// Tables.
xAnimTable* xAnimTableNew(const char* name, xAnimTable** list, uint32_t userFlags);
xAnimState* xAnimTableNewState(xAnimTable* table, const char* name, uint32_t flags, uint32_t userFlags, float speed,
                               float* boneBlend, float* timeSnap, float fadeRecip, uint16_t* fadeOffset,
                               void* callbackData, xAnimStateBeforeEnterCallback beforeEnter,
                               xAnimStateCallback stateCallback,
                               xAnimStateBeforeAnimMatricesCallback beforeAnimMatrices);
xAnimTransition* xAnimTableNewTransition(xAnimTable* table, const char* source, const char* dest,
                                         xAnimTransitionConditionalCallback conditional,
                                         xAnimTransitionCallback callback, uint32_t flags, uint32_t userFlags,
                                         float srcTime, float destTime, uint16_t priority, uint16_t queuePriority,
                                         float blendTime, uint16_t* blendOffset);
void xAnimTableAddTransition(xAnimTable* table, xAnimTransition* tran, const char* source);
void xAnimTableAddFile(xAnimTable* table, xAnimFile* file, const char* states);
// Finds the state by number, where xAnimTableAddFile goes by name. A state with just one file is
// bound with 0 for both sub-state arguments.
xAnimState* xAnimTableAddFileID(xAnimTable* table, xAnimFile* file, uint32_t stateID, uint32_t subStateID,
                                uint32_t subStateCount);
xAnimState* xAnimTableGetStateID(xAnimTable* table, uint32_t id);
xAnimState* xAnimTableGetState(xAnimTable* table, const char* name);
// userDataSize is the number of bytes to keep behind the record, reached through
// xAnimEffectUserData.
xAnimEffect* xAnimStateNewEffect(xAnimState* state, uint32_t flags, float startTime, float endTime,
                                 xAnimEffectCallback callback, uint32_t userDataSize);
void xAnimDefaultBeforeEnter(xAnimPlay* play, xAnimState* state);

// 1 / the end of the latest bone in a {start, rate} list ended by 0xFFFF.
float xAnimBlendRecipFromOffsets(const uint16_t* offsets);

// Files.
xAnimFile* xAnimFileNew(void* rawData, const char* name, uint32_t flags, xAnimFile** list);
// rawData needs columns * rows pointers, laid out row by row.
xAnimFile* xAnimFileNewBilinear(void** rawData, const char* name, uint32_t flags, xAnimFile** list,
                                uint32_t columns, uint32_t rows);
float xAnimFileSetTime(xAnimFile* file, float duration, float timeOffset);
float xAnimFileRawTime(xAnimFile* file, float time);
// No array sizes are passed, so the caller must provide enough room for the file's bones.
void xAnimFileEval(xAnimFile* file, float time, float* bilinear, uint32_t flags, xVec3* tran, xQuat* quat,
                   float* extra);
// True when the raw animation is a morph sequence, set up or not.
bool xAnimRawIsMorph(const void* raw);

// Players.
void xAnimPoolInit(xMemPool* pool, uint32_t count, uint32_t singles, uint32_t blendFlags, uint32_t effectMax);
// The pool must have been set up by xAnimPoolInit, whose limits on singles and effects apply to
// the players taken from it.
xAnimPlay* xAnimPoolAlloc(xMemPool* pool, void* object, xAnimTable* table, xModelInstance* modelInst);
void xAnimPoolFree(xAnimPlay* play);
void xAnimPlaySetup(xAnimPlay* play, void* object, xAnimTable* table, xModelInstance* modelInst);
// Works on one single, so a player with several has them set one by one.
void xAnimPlaySetState(xAnimSingle* single, xAnimState* state, float time);
void xAnimPlayChooseTransition(xAnimPlay* play);
void xAnimPlayStartTransition(xAnimPlay* play, xAnimTransition* tran);
void xAnimPlayUpdate(xAnimPlay* play, float dt);
void xAnimPlayEval(xAnimPlay* play);
