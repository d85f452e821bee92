// The player's effect sounds and voice lines by slot: the current
// character's asset of a slot plays, effects with their rumble, voice lines
// one at a time with cooldowns, no immediate repeats within a range,
// optional delays, and ranges gated by the main-collectible count.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "engine/pad/xPad.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/npc/zNPCCommon.h"
#include "game/scene/zScene.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/player/zEntPlayerSoundInternal.h"
#include "platform/sound/iSnd.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/os/os.h"

// Keeps asset hashes and play handles per character in tables that zEntPlayer_SNDInit fills from
// the slot vocabulary; a hash of zero marks a slot without an asset. Effect calls store the handle
// they get, and later volume, pitch, stop and query calls reach the sound through it. Voice lines
// share one current handle and have a timer per slot. Cooldowns and waiting lines advance through
// zEntPlayer_SNDUpdateCooldowns and zEntPlayer_SNDPlayDelayed, which need regular calls with the
// elapsed time. zEntPlayer_LoadSounds records its packages in g_flg_loaded, which
// zEntPlayer_UnloadSounds reads back.
uint32_t sCurrentStreamSndID = 0;
uint32_t sPlayerSnd[3][kPlayerFxSlots];
uint32_t sPlayerSndRand[3][kPlayerFxSlots];
uint32_t sPlayerSndID[3][kPlayerFxSlots];
float sPlayerSndFxVolume[kPlayerFxSlots];
int32_t sPlayerRumbleType[kPlayerFxSlots];
float sPlayerRumbleTime[kPlayerFxSlots];
uint32_t sPlayerStreamSnd[3][kPlayerVoiceSlots];
uint32_t sPlayerStreamSndRand[3][kPlayerVoiceSlots];
float sPlayerSndStreamVolume[kPlayerVoiceSlots];
zPlayerStreamTimer sPlayerStreamSndTimer[kPlayerVoiceSlots];
zPlayerDelayedSound sDelayedSound[kPlayerDelayedSounds];
int32_t sPlayerIgnoreSound = 0;
uint32_t g_flg_loaded = 0;

namespace {
constexpr uint32_t kPriority = 0x80;
// The characters' sound packages, and the model-information assets that
// show a scene holds the second and third characters.
constexpr uint32_t kPackage[3] = {0x53505758, 0x53504F4C, 0x53504B52};  // 'SPWX', 'SPOL', 'SPKR'
constexpr uint32_t kCharacterModelInfo[3] = {0, 0x791025AC, 0xC0E34B23};
constexpr int32_t kSoundLayer = 2;
constexpr uint32_t kMenuScene = 0x4D4E5533;  // 'MNU3'
constexpr uint32_t kMaxRange = kPlayerVoiceSlots;

int32_t character() { return gCurrentPlayer >= 0 && gCurrentPlayer < 3 ? gCurrentPlayer : 0; }

bool blocked() { return globals.soundBlocked != 0 || sPlayerIgnoreSound != 0; }

int32_t mainCount() { return globals.spatulaCount; }

bool countWithin(uint32_t low, uint32_t high)
{
    // The sign test comes first because a negative count cast to unsigned becomes a huge value
    // that could pass a high upper bound. Both ends count: a gate of 10 to 20 opens at 10 and at
    // 20.
    const int32_t n = mainCount();
    return n >= 0 && uint32_t(n) >= low && uint32_t(n) <= high;
}

// The handle is not cleared when a line ends, so a nonzero value alone proves nothing and the
// sound system is asked as well.
bool voicePlaying() { return sCurrentStreamSndID && xSndIsPlayingByHandle(sCurrentStreamSndID); }

// The slots first..last in a shuffled order: element i swaps with a drawn one.
uint32_t shuffled(uint32_t first, uint32_t last, uint32_t* out, uint32_t (*draw)())
{
    // Callers must have checked first <= last and must give out room for the whole range: slots
    // 27..30 make n = 4 and fill out[0..3]. Swapping keeps each slot in the list exactly once.
    const uint32_t n = last - first + 1;
    for (uint32_t i = 0; i < n; ++i) out[i] = first + i;
    for (uint32_t i = 0; i < n; ++i) std::swap(out[i], out[draw() % n]);
    return n;
}

uint32_t crand() { return uint32_t(std::rand()); }

void playFx(int32_t c, uint32_t slot, float delay)
{
    const uint32_t handle = xSndPlay(sPlayerSnd[c][slot], sPlayerSndFxVolume[slot], 0.0f, kPriority, 0, 0, 0, delay);
    sPlayerSndID[c][slot] = handle;
    if (sPlayerRumbleTime[slot] > 0.0f)
        xPadAddRumble(globals.activePadIndex, _tagRumbleType(sPlayerRumbleType[slot]), sPlayerRumbleTime[slot], 1, 0);
}

// Cooldowns grow as the player collects: 60 s for each unit of 2 ln n above 3.5.
float cooldownGrowth(int32_t n)
{
    // The logarithm needs a positive count. With n = 5, 2 ln n is about 3.22 and the growth is 0;
    // n = 6 gives 3.58 and about 5 s; n = 10 gives 4.61 and about 66 s.
    if (n <= 0) return 0.0f;
    return 60.0f * std::fmax(0.0f, 2.0f * std::log(float(n)) - 3.5f);
}
}  // namespace

void _SetupRumble(uint32_t slot, int32_t type, float seconds)
{
    if (slot >= kPlayerFxSlots) return;
    sPlayerRumbleType[slot] = type;
    sPlayerRumbleTime[slot] = seconds;
}

void zEntPlayer_SNDInit()
{
    std::memset(sPlayerSnd, 0, sizeof sPlayerSnd);
    std::memset(sPlayerSndRand, 0, sizeof sPlayerSndRand);
    std::memset(sPlayerSndID, 0, sizeof sPlayerSndID);
    std::memset(sPlayerStreamSnd, 0, sizeof sPlayerStreamSnd);
    std::memset(sPlayerStreamSndRand, 0, sizeof sPlayerStreamSndRand);
    std::memset(sDelayedSound, 0, sizeof sDelayedSound);

    for (uint32_t s = 0; s < kPlayerFxSlots; ++s) {
        const zPlayerFxSlot& fx = zEntPlayer_FxSlot(s);
        for (int c = 0; c < 3; ++c) sPlayerSnd[c][s] = fx.names[c] ? xStrHash(fx.names[c]) : 0;
        sPlayerSndFxVolume[s] = fx.volume;
        _SetupRumble(s, fx.rumbleType, fx.rumbleTime);
    }

    static zPlayerVoiceSlot voice[kPlayerVoiceSlots];
    zEntPlayer_VoiceSlots(voice);
    const float growth = cooldownGrowth(mainCount());
    for (uint32_t s = 0; s < kPlayerVoiceSlots; ++s) {
        for (int c = 0; c < 3; ++c) sPlayerStreamSnd[c][s] = voice[s].names[c] ? xStrHash(voice[s].names[c]) : 0;
        sPlayerSndStreamVolume[s] = voice[s].volume;
        zPlayerStreamTimer& t = sPlayerStreamSndTimer[s];
        t.reload = voice[s].cooldown;
        if (s < kPlayerVoiceGrowingSlots) {
            // A zero cooldown stays zero, so such a slot is ready at once. The others start with
            // 30 percent still to wait: 240 s with 10 collected becomes about 306 s, and the first
            // wait is about 92 s.
            if (t.reload > 0.0f) t.reload += growth;
            t.current = 0.3f * t.reload;
        } else {
            t.current = 0.0f;
        }
    }
}

void zEntPlayer_SNDPlay(uint32_t slot, float delay)
{
    if (blocked() || slot >= kPlayerFxSlots) return;
    const int32_t c = character();
    if (!sPlayerSnd[c][slot]) return;
    playFx(c, slot, delay);
}

void zEntPlayer_SNDPlayRandom(uint32_t first, uint32_t last, float delay)
{
    if (blocked() || first > last || last >= kPlayerFxSlots) return;
    const int32_t c = character();
    uint32_t order[kPlayerFxSlots];
    const uint32_t n = shuffled(first, last, order, xrand);
    // Zero means nothing found, which works because effect slot 0 has no names in the vocabulary.
    // The last pick is remembered under the range's first slot, so ranges with the same first slot
    // share that memory.
    uint32_t pick = 0;
    for (uint32_t i = 0; i < n && !pick; ++i)
        if (sPlayerSnd[c][order[i]] && order[i] != sPlayerSndRand[c][first]) pick = order[i];
    if (!pick) return;
    sPlayerSndRand[c][first] = pick;
    playFx(c, pick, delay);
    // Each slot of the range gets the handle, so a caller need not know the pick: after 27..30
    // draws 29, zEntPlayer_SNDIsPlaying(27) answers for that sound.
    for (uint32_t s = first; s <= last; ++s) sPlayerSndID[c][s] = sPlayerSndID[c][pick];
}

void zEntPlayer_SNDPlayStream(uint32_t slot) { zEntPlayer_SNDPlayStream(slot, 0); }

void zEntPlayer_SNDPlayStream(uint32_t slot, uint32_t flags)
{
    if (blocked() || slot >= kPlayerVoiceSlots) return;
    zPlayerStreamTimer& t = sPlayerStreamSndTimer[slot];
    // A request made during another line or during the slot's cooldown is dropped, not queued.
    if (t.current > 0.0f || voicePlaying()) return;
    const int32_t c = character();
    sCurrentStreamSndID =
        xSndPlay(sPlayerStreamSnd[c][slot], sPlayerSndStreamVolume[slot], 0.0f, kPriority, flags, 0, 0, 0.0f);
    t.current = t.reload;
}

void zEntPlayer_SNDPlayStream(uint32_t low, uint32_t high, uint32_t slot, uint32_t flags)
{
    if (countWithin(low, high)) zEntPlayer_SNDPlayStream(slot, flags);
}

void zEntPlayer_SNDPlayStreamRandom(uint32_t first, uint32_t last, float delay)
{
    if (globals.soundBlocked || NPCC_NPCIsConversing() || sPlayerIgnoreSound || voicePlaying()) return;
    if (first > last || last >= kMaxRange) return;
    // A delayed request only stores its range in the first free entry. The timers stay untouched,
    // since the cooldown checks below run when the entry falls due.
    if (delay > 0.0f) {
        for (zPlayerDelayedSound& d : sDelayedSound) {
            if (d.delay > 0.0f) continue;
            d = {first, last, delay};
            return;
        }
        return;  // every entry waits already: dropped
    }
    // A single cooling slot silences the whole range. Passing this test restarts all its timers
    // together, so the longest reload in the range decides when it can speak again.
    for (uint32_t s = first; s <= last; ++s)
        if (sPlayerStreamSndTimer[s].current > 0.0f) return;
    for (uint32_t s = first; s <= last; ++s) sPlayerStreamSndTimer[s].current = sPlayerStreamSndTimer[s].reload;

    const int32_t c = character();
    uint32_t order[kMaxRange];
    const uint32_t n = shuffled(first, last, order, crand);
    int32_t pick = -1;
    if (first == last) {
        if (sPlayerStreamSnd[c][first]) pick = int32_t(first);
    } else {
        uint32_t seen = 0, only = 0;
        for (uint32_t i = 0; i < n && pick < 0; ++i) {
            const uint32_t s = order[i];
            if (!sPlayerStreamSnd[c][s]) continue;
            ++seen;
            only = s;
            if (s != sPlayerStreamSndRand[c][first]) pick = int32_t(s);
        }
        // Holds when the only slot with an asset is the one played last, which may then repeat.
        // With two or more assets, one of them differs from the last pick and has already ended
        // the loop.
        if (pick < 0 && seen == 1) pick = int32_t(only);
    }
    if (pick < 0) return;
    sPlayerStreamSndRand[c][first] = uint32_t(pick);
    sCurrentStreamSndID =
        xSndPlay(sPlayerStreamSnd[c][pick], sPlayerSndStreamVolume[pick], 0.0f, kPriority, 0, 0, 0, 0.0f);
}

void zEntPlayer_SNDPlayStreamRandom(uint32_t low, uint32_t high, uint32_t first, uint32_t last, float delay)
{
    if (countWithin(low, high)) zEntPlayer_SNDPlayStreamRandom(first, last, delay);
}

void zEntPlayer_SNDPlayDelayed(float dt)
{
    // While sound is blocked the waiting times stand still.
    if (blocked()) return;
    for (zPlayerDelayedSound& d : sDelayedSound) {
        if (!(d.delay > 0.0f)) continue;
        d.delay -= dt;
        if (d.delay > 0.0f) continue;
        // The entry is copied and freed before the play, and the zero delay makes the call play
        // now or give up: a line that meets a cooldown or another voice is lost.
        const zPlayerDelayedSound due = d;
        d = {0, 0, 0.0f};
        zEntPlayer_SNDPlayStreamRandom(due.first, due.last, 0.0f);
    }
}

void zEntPlayer_SNDSetVol(uint32_t slot, float volume)
{
    if (slot >= kPlayerFxSlots) return;
    const int32_t c = character();
    if (sPlayerSnd[c][slot]) xSndSetVol(sPlayerSndID[c][slot], volume);
}

void zEntPlayer_SNDSetPitch(uint32_t slot, float pitch)
{
    if (slot >= kPlayerFxSlots) return;
    const int32_t c = character();
    if (sPlayerSnd[c][slot]) xSndSetPitch(sPlayerSndID[c][slot], pitch);
}

void zEntPlayer_SNDStop(uint32_t slot)
{
    if (slot >= kPlayerFxSlots) return;
    const int32_t c = character();
    if (!sPlayerSnd[c][slot] || !sPlayerSndID[c][slot]) return;
    xSndStop(sPlayerSndID[c][slot]);
    // With the handle cleared, a second stop returns early and leaves the rumble alone. The rumble
    // call below names only the pad, not this slot.
    sPlayerSndID[c][slot] = 0;
    if (!globals.sceneCur || globals.sceneCur->id != kMenuScene) xPadDestroyRumbleChain(int32_t(globals.activePadIndex));
}

void zEntPlayer_SNDStopStream()
{
    if (voicePlaying()) xSndStop(sCurrentStreamSndID);
}

// Makes a sound started elsewhere count as the current voice line, so other lines are refused
// until it ends.
void zEntPlayer_SNDNotifyPlaying(uint32_t handle) { sCurrentStreamSndID = handle; }

void zEntPlayer_SNDUpdateCooldowns(float dt)
{
    for (zPlayerStreamTimer& t : sPlayerStreamSndTimer) t.current = t.current > dt ? t.current - dt : 0.0f;
}

bool zEntPlayer_SNDIsPlaying(uint32_t slot)
{
    if (slot >= kPlayerFxSlots) return false;
    const uint32_t h = sPlayerSndID[character()][slot];
    return h && xSndIsPlayingByHandle(h);
}

int32_t player_sound_qov_load(uint32_t id, int32_t layer)
{
    // Marks the memory base so that a failed preload can be rolled back to it. On success the mark
    // is not popped here.
    const int32_t mark = xMemPushBase();
    if (xSTPreLoadScene(id, nullptr, layer) == 0) {
        // No package of the character's sounds on this disc: nothing kept.
        xMemPopBase(mark);
        return 0;
    }
    xSTQueueSceneAssets(id, layer);
    while (xSTLoadStep(id) < 1.0f) iTRCDisk::CheckDVDAndResetState();
    xSTDisconnect(id, layer);
    return 1;
}

void zEntPlayer_LoadSounds()
{
    for (int c = 0; c < 3; ++c) {
        if (c > 0 && !xSTFindAsset(kCharacterModelInfo[c], nullptr)) continue;
        // Sets 0x2 for the title character, 0x8 for the second and 0x20 for the third.
        if (player_sound_qov_load(kPackage[c], kSoundLayer)) g_flg_loaded |= 0x2u << (2 * c);
    }
    zEntPlayer_SNDInit();
}

void zEntPlayer_UnloadSounds()
{
    if (!g_flg_loaded) return;
    // Goes in reverse of the load order. With flags 0x22 the first pass shifts by 4 and sees 0x2,
    // the second finds both low bits clear, and the last sees 0x2 again: the third and title
    // packages are unloaded.
    for (int c = 2; c >= 0; --c) {
        const uint32_t bits = g_flg_loaded >> (2 * c);
        if (bits & 0x1) xSTUnLoadScene(kPackage[c], 1);
        if (bits & 0x2) {
            xSTUnLoadScene(kPackage[c], 2);
            iSndSceneExit();
        }
    }
    g_flg_loaded = 0;
}
