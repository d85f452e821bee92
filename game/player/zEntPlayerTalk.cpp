// Talk animations with lip sync: while a voice line plays, the current
// character's talk state mouths it, the jaw track of the line driving the
// mouth's opening (the first bilinear weight of the player's single).
#include "engine/jaw/xJaw.h"
#include "engine/math/xMath.h"
#include "engine/sound/xSnd.h"
#include "engine/entity/xEntFrame.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"

namespace {
struct PlayerTalk {
    int32_t anim = -1;  // 0..3 the talk state playing, -1 not talking
    uint32_t sound = 0;
    void* jaw = nullptr;
    float elapsed = 0.0f;
};
PlayerTalk sTalk;

// A line is mouthed for at least this long, however short its sound.
constexpr float kMinTalkTime = 0.2f;

void SetMouth(float w)
{
    if (xAnimSingle* s = zEntPlayer_Single()) s->bilinearLerp[0] = w;
}
}  // namespace

void zEntPlayerSpeakStart(uint32_t soundId, uint32_t, int32_t anim)
{
    zEntPlayerSpeakStop();
    void* jaw = xJaw_FindData(soundId);
    if (!jaw) return;
    sTalk.sound = soundId;
    sTalk.jaw = jaw;
    sTalk.elapsed = 0.0f;
    const zPlayerSettings* ps = globals.playerSettings;
    const int32_t states = ps ? ps->talkAnimCount : 0;
    if (anim >= 0 && anim < states) {
        sTalk.anim = anim;
    } else if (ps && ps->talkAllowedCount > 0) {
        // The allowed list holds at most six indices, whatever the count says.
        const uint32_t n = ps->talkAllowedCount < sizeof ps->talkAllowed ? ps->talkAllowedCount : sizeof ps->talkAllowed;
        sTalk.anim = ps->talkAllowed[(xrand() >> 13) % n];
    }
    // A character without talk states or allowed indices mouths nothing.
    if (sTalk.anim < 0) sTalk.jaw = nullptr;
}

void zEntPlayerSpeakStop()
{
    sTalk.anim = -1;
    SetMouth(0.0f);
}

void zEntPlayerSpeakUpdate(float dt)
{
    if (sTalk.anim < 0) return;
    if (sTalk.elapsed < kMinTalkTime || xSndIsPlaying(sTalk.sound)) {
        sTalk.elapsed += dt;
        SetMouth(xJaw_EvalData(sTalk.jaw, sTalk.elapsed));
    } else {
        zEntPlayerSpeakStop();
    }
}

int32_t zEntPlayerSpeakAnim() { return sTalk.anim; }
