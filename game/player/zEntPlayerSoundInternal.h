#pragma once
// The player's sound tables, kept by the sound module and read by its tests.
#include <cstdint>

inline constexpr uint32_t kPlayerFxSlots = 47;
inline constexpr uint32_t kPlayerVoiceSlots = 118;
inline constexpr uint32_t kPlayerDelayedSounds = 8;
// Only the voice slots below this grow their cooldowns with the collectibles.
inline constexpr uint32_t kPlayerVoiceGrowingSlots = 85;

// One effect slot as the vocabulary gives it: the asset name per character
// (null: none), its volume, its rumble (seconds 0: none).
struct zPlayerFxSlot {
    const char* names[3];
    float volume;
    int32_t rumbleType;
    float rumbleTime;
};
// One voice slot: the asset names, its volume, its cooldown in seconds.
struct zPlayerVoiceSlot {
    const char* names[3];
    float volume;
    float cooldown;
};

const zPlayerFxSlot& zEntPlayer_FxSlot(uint32_t slot);
void zEntPlayer_VoiceSlots(zPlayerVoiceSlot (&out)[kPlayerVoiceSlots]);

struct zPlayerStreamTimer {
    float current;  // the slot plays only at 0 or below
    float reload;
};
struct zPlayerDelayedSound {
    uint32_t first, last;
    float delay;  // free at 0 or below
};

extern uint32_t sPlayerSnd[3][kPlayerFxSlots];
extern uint32_t sPlayerSndRand[3][kPlayerFxSlots];
extern uint32_t sPlayerSndID[3][kPlayerFxSlots];
extern float sPlayerSndFxVolume[kPlayerFxSlots];
extern int32_t sPlayerRumbleType[kPlayerFxSlots];
extern float sPlayerRumbleTime[kPlayerFxSlots];
extern uint32_t sPlayerStreamSnd[3][kPlayerVoiceSlots];
extern uint32_t sPlayerStreamSndRand[3][kPlayerVoiceSlots];
extern float sPlayerSndStreamVolume[kPlayerVoiceSlots];
extern zPlayerStreamTimer sPlayerStreamSndTimer[kPlayerVoiceSlots];
extern zPlayerDelayedSound sDelayedSound[kPlayerDelayedSounds];
extern int32_t sPlayerIgnoreSound;
// Loaded character sound packages: two bits per character (0x1/0x2 title,
// 0x4/0x8 second, 0x10/0x20 third; the second bit of each pair the layer).
extern uint32_t g_flg_loaded;

void _SetupRumble(uint32_t slot, int32_t type, float seconds);
// Loads one character's sound package from its layer; 0 when the disc has
// no such package.
int32_t player_sound_qov_load(uint32_t packageId, int32_t layer);
