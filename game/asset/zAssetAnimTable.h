#pragma once
// Animation-table ("ATBL") assets: the reader that builds a table through one
// of the registered builders and binds the asset's animation files, states
// and timed effects to it; the builder registry; the effect callbacks that
// play sounds from animation tables.
#include <cstdint>

struct xAnimActiveEffect;
struct xAnimSingle;
struct xAnimTable;

typedef xAnimTable* (*zAnimTableBuilder)();

// Builders by selector (below 48); slot 47 is empty.
inline constexpr uint32_t kAnimTableFuncCount = 48;
extern zAnimTableBuilder tableFuncList[kAnimTableFuncCount];

// Builders by the hash of their name (filled by ATBL_Init).
struct AnimTableList {
    const char* name;
    zAnimTableBuilder constructor;
    uint32_t id;
};
inline constexpr uint32_t kAnimTableNamedCount = 33;
extern AnimTableList animTable[kAnimTableNamedCount];

// The user data of a sound animation effect.
struct zAnimFxSound {
    uint32_t ID;
    float vol;
    float pitch;
    uint32_t priority;
    uint32_t flags;
    float radius;
};
static_assert(sizeof(zAnimFxSound) == 24, "the stored record");

typedef uint32_t (*zAnimEffectCallback)(uint32_t what, xAnimActiveEffect* active, xAnimSingle* single, void* object);
// Effect callbacks by the effect records' type: 0 none, 1 sound.
inline constexpr uint32_t kAnimEffectTypeCount = 2;
extern zAnimEffectCallback effectFuncList[kAnimEffectTypeCount];

// Footstep sounds of the three playable characters (A and B feet).
extern uint32_t s_wxFootSoundA, s_wxFootSoundB;
extern uint32_t s_krFootSoundA, s_krFootSoundB;
extern uint32_t s_orlFootSoundA, s_orlFootSoundB;

void ATBL_Init();
xAnimTable* Anim_ATBL_getTable(zAnimTableBuilder builder);
// The read callback of "ATBL" assets: the table, or null (with a message)
// when the asset is damaged or names no builder that makes a table.
void* ATBL_Read(void* userdata, uint32_t aid, void* indata, uint32_t insize, uint32_t* outsize);
// Makes raw animation data ready to play (a skinned animation brought to host
// order, a morph sequence set up), once however often it is asked; null when
// the data is damaged.
void* zAnimRawPrepare(void* raw, uint32_t size);
// Resolves the references of morph sequences by id (the name is not used).
void* FindAssetCB(unsigned int id, char* name);

uint32_t dummyEffectCB(uint32_t what, xAnimActiveEffect* active, xAnimSingle* single, void* object);
uint32_t soundEffectCB(uint32_t what, xAnimActiveEffect* active, xAnimSingle* single, void* object);
// At every scene start.
void FootstepHackSceneEnter();
