#pragma once
// The level's music by situation, on two tracks of the music category:
// track 0 the level's or situation's music, track 1 an overlay. Requests are
// queued per track with a delay and started by the frame's update; a master
// volume fades toward its target.

#include <cstdint>

struct xBase;

constexpr int32_t ZMUSIC_TRACKS = 2;
constexpr int32_t ZMUSIC_SITUATIONS = 8;
constexpr int32_t ZMUSIC_NUMBERS = 24;

// A situation's record (44 bytes on the console; the fields in their order).
struct zMusicSituation {
    int32_t track;
    int32_t unused;
    int32_t limit;     // most plays, 0 for no limit
    float interval;    // least seconds between plays
    float delay;       // seconds from the request to the start
    float since;       // seconds since the last play
    int32_t count;
    uint32_t handle;   // sound handle of the last start
    int32_t kind;      // how the music number is chosen
    int32_t number;    // the number the last event gave
    int32_t inGame;    // the request was made in the play mode
};

struct zMusicTrackInfo {
    uint32_t handle;
    int32_t loop;
    uint32_t id;
    float factor;  // the track's share of the master volume
};

void zMusicInit();
// A situation of the game: 0 the scene begins, 7 a disc error was handled.
void zMusicNotify(int32_t situation);
// A dispatcher's music event: params[0] the music number, params[1] 0 for
// the level track (situation 5), else the overlay (situation 6).
void zMusicNotifyEvent(const float* params, xBase* sender);
void zMusicUpdate(float dt);
// Stops both tracks and forgets them.
void zMusicKill();
// Stops both tracks' sounds but keeps what they played; requests are ignored
// until unpaused.
void zMusicPause();
// Starts the remembered tracks again, or forgets them when `forget` is set.
void zMusicUnpause(bool forget);
// When the level's music differs from what track 0 last started, asks for it.
void zMusicReset();
// Moves the master music volume to volume over time seconds.
void zMusicSetVolume(float volume, float time);
// Gives both playing tracks the current master volume.
void zMusicRefreshVolume();

// The music number of a level index (any other index picks one at random).
int32_t zMusicLevelNumber(int32_t levelIndex);
// What the update and the tests read.
const zMusicSituation& zMusicGetSituation(int32_t situation);
const zMusicTrackInfo& zMusicGetTrack(int32_t track);
// The situation queued on a track, -1 for none, and the seconds until it starts.
int32_t zMusicQueued(int32_t track);
float zMusicTimer(int32_t track);
// The music number last started on a track, -1 for none.
int32_t zMusicLastNumber(int32_t track);
float zMusicVolume();
