/*
 * Picks and plays the background music. A request names a situation, which waits on its track for
 * a delay; zMusicUpdate counts that down and has zMusicDo choose a music number and start the
 * sound. Each track holds one waiting request, and each situation keeps the count and age of its
 * plays to limit how often it may run. One volume, eased toward a target, is shared by the tracks.
 * zMusicInit must run before any request, and while the music is paused requests are dropped and
 * time stands still.
 */
#include "game/shell/zMusic.h"

#include <cmath>

#include "engine/math/xMath.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"

namespace {

// Sound names by music number; 19 and 20 have none.
const char* const kMusicNames[ZMUSIC_NUMBERS] = {
    "music_00_qh_44",        "music_01_vh_44",       "music_02_qd_44",     "music_03_zc_44",
    "music_04_b1_44",        "music_05_yd_44",       "music_06_wv_44",     "music_07_yr_44",
    "music_08_b2_44",        "music_09_vg_44",       "music_10_wy_44",     "music_11_dy_44",
    "music_12_b3_44",        "music_13_mnu3_44",     "music_14_mnu4_44",   "music_15_slide_44",
    "music_16_ambush_44",    "music_17_subboss_44",  "music_18_skatepark_44", nullptr,
    nullptr,                 "music_21_Calliope1",   "music_22_Calliope2", "music_23_Calliope3",
};

// Level index to music number: levels 0 and 7 share 0, 2 and 13 share 2.
const int32_t kLevelMusic[] = {0, 1, 2, 3, 4, 5, 6, 0, 8, 9, 10, 11, 12, 2, 13};

struct MusicSound {
    uint32_t id;
    int32_t loop;
};

struct MusicVolume {
    // The rate is in volume per second and its sign gives the direction; a rate near zero makes
    // the volume jump straight to the target.
    float cur, target, rate;
    uint32_t given[ZMUSIC_TRACKS];  // the handles last given a volume
};

MusicSound sMusicSoundID[ZMUSIC_NUMBERS];
zMusicSituation sMusicInfo[ZMUSIC_SITUATIONS];
zMusicTrackInfo sMusicTrack[ZMUSIC_TRACKS];
int32_t sMusicQueueData[ZMUSIC_TRACKS];
float sMusicTimer[ZMUSIC_TRACKS];
int32_t sMusicLastEnum[ZMUSIC_TRACKS];
int32_t sMusicPaused = 0;
MusicVolume volume;

constexpr uint32_t kPlayFlags = 0x10000 | 0x20000;
constexpr uint32_t kLoopFlag = 0x8000;
constexpr uint32_t kPriority = 255;

// The situations as the game starts: {track, delay, kind}.
void resetSituations() {
    const struct {
        int32_t track;
        float delay;
        int32_t kind;
    } kStart[ZMUSIC_SITUATIONS] = {{0, 0.0f, 0}, {1, 1.0f, 1}, {0, 0.0f, 2}, {0, 2.0f, 3},
                                   {0, 1.0f, 4}, {0, 0.0f, 5}, {1, 0.0f, 6}, {0, 0.0f, 7}};
    for (int32_t i = 0; i < ZMUSIC_SITUATIONS; ++i) {
        // Starting from a fresh struct drops the counts, limits and handles of an earlier run; the
        // table supplies only the track, delay and kind.
        sMusicInfo[i] = zMusicSituation{};
        sMusicInfo[i].track = kStart[i].track;
        sMusicInfo[i].delay = kStart[i].delay;
        sMusicInfo[i].kind = kStart[i].kind;
    }
}

void volume_reset() {
    // With a rate of zero the first volume_update jumps from 0 to 1, and that change sends the
    // volume to the tracks already playing.
    volume.cur = 0.0f;
    volume.target = 1.0f;
    volume.rate = 0.0f;
    volume.given[0] = volume.given[1] = 0;
}

bool inGame() { return zGameModeGet() == eGameMode_Game; }

uint32_t packed(const char* c) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

int32_t getCurrLevelMusicEnum() { return zMusicLevelNumber(zSceneGetLevelIndex()); }

// The limit and interval tests of a request.
bool allowed(const zMusicSituation& s) {
    // A limit of 0 means no limit, while a limit of 2 refuses the third play. The interval test
    // refuses a request made 12 seconds after the last play when the interval is 30.
    if (s.limit && s.count >= s.limit) return false;
    return !(s.interval > s.since);
}

void queue(int32_t situation) {
    zMusicSituation& s = sMusicInfo[situation];
    // Replaces whatever was waiting on the track. The mode at the time of the request is kept too,
    // and zMusicUpdate holds the request until the mode matches again.
    sMusicQueueData[s.track] = situation;
    sMusicTimer[s.track] = s.delay;
    s.inGame = inGame() ? 1 : 0;
}

uint32_t play(uint32_t id, int32_t loop, float factor, float pitch, int32_t track) {
    // The track number goes in from bit 11 up: track 1 with looping gives 0x38800.
    const uint32_t flags = kPlayFlags | uint32_t(track) * 0x800 | (loop ? kLoopFlag : 0);
    return xSndPlay(id, factor, pitch, kPriority, flags, 0, SND_CAT_MUSIC, 0.0f);
}

// Needs a waiting request on the track, as the queue entry is used as an index unchecked;
// zMusicUpdate tests for that. A return of 0 leaves the request in place, so the next update tries
// again.
int32_t zMusicDo(int32_t track) {
    if (globals.NoMusic) return 0;
    const int32_t situation = sMusicQueueData[track];
    zMusicSituation& s = sMusicInfo[situation];
    int32_t number;
    switch (s.kind) {
    case 0: number = getCurrLevelMusicEnum(); break;
    case 1:
    case 4: number = int32_t(xrand() % ZMUSIC_NUMBERS); break;
    case 2: number = 1; break;
    case 3:
    case 5:
    case 6: number = s.number; break;
    // Plays again what track 0 last played. Before anything has played that is -1, which the range
    // test below turns away.
    case 7: number = sMusicLastEnum[0]; break;
    default: number = int32_t(xrand() % ZMUSIC_NUMBERS); break;
    }
    if (number < 0 || number >= ZMUSIC_NUMBERS) return 0;
    zMusicTrackInfo& t = sMusicTrack[track];
    if (t.handle) xSndStop(t.handle);
    t.handle = 0;
    float factor = 1.0f, pitch = 0.0f;
    const zScene* scene = zSceneGetCurrent();
    // Number 9 is quieter and lower in pitch in this one scene. The factor is kept with the track
    // so that later volume changes are scaled by it as well.
    if (number == 9 && scene && scene->id == packed("VG04")) {
        factor = 0.7f;
        pitch = -12.0f;
    }
    const MusicSound& m = sMusicSoundID[number];
    const uint32_t handle = m.id ? play(m.id, m.loop, factor, pitch, track) : 0;
    // A random pick of 19 or 20 has no sound and ends here with the old music already stopped; the
    // request still waits, and the next update draws another number.
    if (!handle) return 0;
    t.handle = handle;
    t.loop = m.loop;
    t.id = m.id;
    t.factor = factor;
    s.handle = handle;
    s.since = 0.0f;
    ++s.count;
    // The request is cleared only once the sound has started. The number is remembered so that the
    // same music isn't asked for again.
    sMusicQueueData[track] = -1;
    sMusicLastEnum[track] = number;
    return 1;
}

void volume_update(float dt) {
    const float before = volume.cur;
    if (std::fabs(volume.rate) <= 0.00001f) {
        volume.cur = volume.target;
    } else {
        volume.cur += volume.rate * dt;
        // The end test depends on the direction, and an overshoot is cut: from 0.95 at 0.5 per
        // second, a step of 0.2 gives 1.05, which becomes the target of 1.0 and stops the fade.
        if ((volume.rate > 0.0f && volume.cur >= volume.target) || (volume.rate < 0.0f && volume.cur <= volume.target)) {
            volume.cur = volume.target;
            volume.rate = 0.0f;
        }
    }
    const bool changed = volume.cur != before;
    for (int32_t i = 0; i < ZMUSIC_TRACKS; ++i) {
        const zMusicTrackInfo& t = sMusicTrack[i];
        // A volume is sent when it has changed or when the track has a new handle, so a sound
        // started in the middle of a steady volume still gets its level.
        if (!t.handle || (!changed && t.handle == volume.given[i])) continue;
        xSndSetVol(t.handle, std::fmin(volume.cur * t.factor, 1.0f));
        volume.given[i] = t.handle;
    }
}

}  // namespace

int32_t zMusicLevelNumber(int32_t levelIndex) {
    if (levelIndex >= 0 && levelIndex < int32_t(sizeof kLevelMusic / sizeof kLevelMusic[0]))
        return kLevelMusic[levelIndex];
    // Level indexes outside the table draw a number from 1 to 23, with 4, 7 and 8 replaced by 5,
    // so two calls for the same level can differ.
    const int32_t r = int32_t(xrand() % 23) + 1;
    return (r == 4 || r == 7 || r == 8) ? 5 : r;
}

void zMusicInit() {
    sMusicPaused = 0;
    for (int32_t i = 0; i < ZMUSIC_TRACKS; ++i) {
        sMusicTrack[i] = zMusicTrackInfo{};
        sMusicQueueData[i] = -1;
        sMusicTimer[i] = 0.0f;
        sMusicLastEnum[i] = -1;
    }
    for (int32_t i = 0; i < ZMUSIC_NUMBERS; ++i) {
        // An id of 0 marks a number without a sound, which zMusicDo won't try to play.
        sMusicSoundID[i].id = kMusicNames[i] ? xStrHash(kMusicNames[i]) : 0;
        sMusicSoundID[i].loop = kMusicNames[i] ? 1 : 0;
    }
    resetSituations();
    for (zMusicSituation& s : sMusicInfo) {
        // Starting at the full interval lets the first request of each situation through at once.
        s.since = s.interval;
        s.count = 0;
    }
    volume_reset();
}

void zMusicNotify(int32_t situation) {
    if (sMusicPaused || situation < 0 || situation >= ZMUSIC_SITUATIONS) return;
    if (!allowed(sMusicInfo[situation])) return;
    queue(situation);
}

void zMusicNotifyEvent(const float* params, xBase*) {
    if (sMusicPaused || !params) return;
    // Situation 5 plays on track 0 and situation 6 on track 1, so the second parameter in effect
    // picks the track.
    const int32_t situation = params[1] == 0.0f ? 5 : 6;
    // The number comes from level data: only the table's numbers are taken.
    if (!(params[0] >= 0.0f && params[0] < float(ZMUSIC_NUMBERS))) return;
    // The negated range test above also turns away NaN, so this conversion is well defined; a
    // fraction is cut off, 5.9 giving 5.
    const int32_t number = int32_t(params[0]);
    zMusicSituation& s = sMusicInfo[situation];
    // Unlike zMusicNotify, an event never replaces a waiting request, and it doesn't restart the
    // number its track played last.
    if (number == sMusicLastEnum[s.track] || sMusicQueueData[s.track] >= 0) return;
    if (!allowed(s)) return;
    queue(situation);
    s.number = number;
}

void zMusicUpdate(float dt) {
    if (sMusicPaused) return;
    for (zMusicSituation& s : sMusicInfo) s.since += dt;
    for (int32_t i = 0; i < ZMUSIC_TRACKS; ++i) {
        const int32_t queued = sMusicQueueData[i];
        if (sMusicTimer[i] == 0.0f && queued < 0) continue;
        // A request made in the menu does not even count down during play, and the other way
        // round.
        if (queued >= 0 && sMusicInfo[queued].inGame != (inGame() ? 1 : 0)) continue;
        if (sMusicTimer[i] > 0.0f) {
            sMusicTimer[i] -= dt;
            // Set to exactly zero because the tests here compare with 0.0f; a delay of 1 second at
            // steps of 0.02 takes about 50 updates.
            if (sMusicTimer[i] < 0.0f) sMusicTimer[i] = 0.0f;
        }
        if (sMusicTimer[i] == 0.0f && queued >= 0) zMusicDo(i);
    }
    volume_update(dt);
}

// Clears the tracks and the queue but leaves the play counts and last numbers, which only
// zMusicInit resets.
void zMusicKill() {
    for (int32_t i = 0; i < ZMUSIC_TRACKS; ++i) {
        if (sMusicTrack[i].handle) xSndStop(sMusicTrack[i].handle);
        sMusicTrack[i] = zMusicTrackInfo{};
        sMusicQueueData[i] = -1;
        sMusicTimer[i] = 0.0f;
    }
}

void zMusicPause() {
    for (zMusicTrackInfo& t : sMusicTrack) {
        if (t.handle) xSndStop(t.handle);
        // Only the handle goes; the id, loop and factor stay so that zMusicUnpause can start the
        // sound again.
        t.handle = 0;
    }
    sMusicPaused = 1;
}

void zMusicUnpause(bool forget) {
    for (int32_t i = 0; i < ZMUSIC_TRACKS; ++i) {
        zMusicTrackInfo& t = sMusicTrack[i];
        if (forget) {
            if (t.handle) xSndStop(t.handle);
            t = zMusicTrackInfo{};
        } else if (t.id) {
            if (t.handle) xSndStop(t.handle);
            // The sound is started anew under a new handle, which volume_update sees as differing
            // from the one last given a volume and so sends the level again.
            t.handle = play(t.id, t.loop, t.factor, 0.0f, i);
        }
    }
    sMusicPaused = 0;
}

void zMusicReset() {
    // Asks for the level's music only if track 0 last played another number, so going between
    // scenes with the same music doesn't restart it.
    if (getCurrLevelMusicEnum() != sMusicLastEnum[0]) zMusicNotify(0);
}

void zMusicSetVolume(float target, float time) {
    volume.target = target;
    // Going from 1.0 to 0.25 in 3 seconds gives a rate of -0.25 per second.
    volume.rate = time > 0.001f ? (target - volume.cur) / time : target - volume.cur;
}

// Sends the volume to each playing track even if nothing has changed, and notes the handles so
// that the next update doesn't repeat it.
void zMusicRefreshVolume() {
    for (int32_t i = 0; i < ZMUSIC_TRACKS; ++i)
        if (sMusicTrack[i].handle) {
            xSndSetVol(sMusicTrack[i].handle, std::fmin(volume.cur * sMusicTrack[i].factor, 1.0f));
            volume.given[i] = sMusicTrack[i].handle;
        }
}

const zMusicSituation& zMusicGetSituation(int32_t situation) {
    // A number out of range gets situation 0, so the reference returned is valid for any argument.
    return sMusicInfo[situation >= 0 && situation < ZMUSIC_SITUATIONS ? situation : 0];
}
const zMusicTrackInfo& zMusicGetTrack(int32_t track) { return sMusicTrack[track == 1 ? 1 : 0]; }
int32_t zMusicQueued(int32_t track) { return sMusicQueueData[track == 1 ? 1 : 0]; }
float zMusicTimer(int32_t track) { return sMusicTimer[track == 1 ? 1 : 0]; }
int32_t zMusicLastNumber(int32_t track) { return sMusicLastEnum[track == 1 ? 1 : 0]; }
float zMusicVolume() { return volume.cur; }
