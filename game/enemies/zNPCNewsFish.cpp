/*
 * Plays the newscaster's lines one at a time and drives the jaw, the turn to the camera and the
 * talking head panel from the line that is playing. Requests arrive through the two say methods or
 * SpeakStart, which start a sound or put one in a single queue slot. Process then follows the jaw
 * data, notices the end of the line and starts the queued one. It also moves the panel position
 * that Render draws from. Init must run before say, since it fills the table of sound hashes that
 * say looks lines up in.
 */
#include "game/enemies/zNPCNewsFish.h"

#include <cmath>

#include "engine/anim/xAnim.h"
#include "engine/camera/xCamera.h"
#include "engine/cull/xUpdateCull.h"
#include "engine/debug/xDebug.h"
#include "engine/entity/xEntFrame.h"
#include "engine/env/xEnv.h"
#include "engine/jaw/xJaw.h"
#include "engine/light/xLightKit.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/render/zRenderState.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zCutsceneMgr.h"

const char* const news_fish_audio[zNPCNewsFish::SAY_COUNT] = {
    "FAB1001",   "FAB1002",   "FAB1003",   "FAB1004",   "FAB1011",   "FAB1017",   "FAB1018",   "FAB1019",
    "FAB1020",   "FAB1021",   "FAB1022",   "FAB1023",   "FAB1025",   "FAB1029",   "FAB1030",   "FAB1032",
    "FAB1033",   "FAB1034",   "FAB1035",   "FAB1038",   "FAB1046",   "FAB1047",   "FAB1049",   "FAB1073",
    "FAB1074",   "FAB1076",   "FAB1077",   "FAB1078",   "FAB1079",   "FAB1080",   "FAB1006",   "FAB1012",
    "FAB1016",   "FAB1024",   "FAB1026",   "FAB1065",   "FAB1039_a", "FAB1039_b", "FAB1039_c", "FAB1055",
    "FAB1040",   "FAB1053",   "FAB1081_a", "FAB1081_b", "FAB1042",   "FAB1045",   "FAB1056",   "FAB1064",
    "FAB1050",   "FAB1007",   "FAB1007_b", "FAB1031",   "FAB1082_a", "FAB1082_b", "FAB1010",   "FAB1027",
    "FAB1037",   "FAB1052",   "FAB1067",   "FAB1014",   "FAB1008",   "FAB1036",   "FAB1041_a", "FAB1041_b",
    "FAB1054",   "FAB1013",   "FAB1009",   "FAB1028",   "FAB1051",   "FAB1072",   "FAB1083",
};
// Runs parallel to the name table, so a line number indexes both. It is shared by all instances,
// and each Init writes the same values again.
uint32_t news_fish_audio_hash[zNPCNewsFish::SAY_COUNT] = {};

namespace {
constexpr uint32_t kModelDraw = 0x2;
constexpr _SDRenderState kTalkingHeadState = _SDRenderState(20);

bool cutsceneActive() { return globals.activeCutsceneMgr != nullptr; }
}  // namespace

void zNPCNewsFish::Init(xEntAsset* asset) {
    zNPCVillager::Init(asset);
    for (int32_t i = 0; i < SAY_COUNT; ++i) news_fish_audio_hash[i] = xStrHash(news_fish_audio[i]);
    resetDone = 0;
}

void zNPCNewsFish::PostSetup() {
    // Jaw, queue and panel advance only in Process, so this entity is given the always-true
    // callback in the update culling.
    if (globals.updateCullMgr) xUpdateCull_SetCB(globals.updateCullMgr, this, xUpdateCull_AlwaysTrueCB, nullptr);
}

void zNPCNewsFish::Reset() {
    // Repeated resets do nothing until Process has run once and cleared the flag again.
    if (resetDone) return;
    resetDone = 1;
    sndHandle = 0;
    curSound = 0;
    queuedSound = 0;
    jawData = nullptr;
    jawTime = 0.0f;
    appear = 0.0f;
    zNPCVillager::Reset();
    reset_said();
    struct Tweak {
        const char* name;
        float* value;
        float lo, hi;
    };
    const Tweak tweaks[] = {
        {"NPC|zNPCNewsFish|screen|on screen|x", &onX, -5.0f, 5.0f},
        {"NPC|zNPCNewsFish|screen|on screen|y", &onY, -5.0f, 5.0f},
        {"NPC|zNPCNewsFish|screen|off screen|x", &offX, -5.0f, 5.0f},
        {"NPC|zNPCNewsFish|screen|off screen|y", &offY, -5.0f, 5.0f},
        {"NPC|zNPCNewsFish|screen|size", &size, 0.0001f, 1e9f},
        {"NPC|zNPCNewsFish|screen|rotation", &rotation, -1e9f, 1e9f},
        {"NPC|zNPCNewsFish|screen|appearSpeed", &appearSpeed, 0.0f, 1e9f},
        {"NPC|zNPCNewsFish|screen|disappearSpeed", &disappearSpeed, 0.0f, 1e9f},
    };
    // The tweaks hold pointers to this object's members, so an edited value is picked up by the
    // next Process or Render.
    for (const Tweak& t : tweaks) xDebugAddTweak(t.name, t.value, t.lo, t.hi, nullptr, nullptr, 0);
}

void zNPCNewsFish::reset_said() {
    for (said_record& r : said) r = {0, 0};
}

bool zNPCNewsFish::IsTalking() const { return sndHandle != 0 && xSndIsPlayingByHandle(sndHandle); }

// Clearing the bit hides the panel at once and freezes appear where it is; setting it again
// resumes the slide from that value.
void zNPCNewsFish::TalkOnScreen(int32_t on) {
    if (on) screenFlags |= 0x1;
    else screenFlags &= ~0x1u;
}

// True means that the line was started or queued, not that it is audible yet. A line that is
// already playing is refused even with the interrupt flag, and that flag wins when both are set.
bool zNPCNewsFish::say(int32_t line, uint32_t flags) {
    if (line < 0 || line >= SAY_COUNT) return false;
    const uint32_t id = news_fish_audio_hash[line];
    if (IsTalking()) {
        if (id == curSound) return false;
        if (flags & 0x1) {
            SpeakStop();
        } else if (flags & 0x2) {
            // There is one slot, so a different line that is already waiting is kept and the new
            // one refused.
            if (queuedSound && queuedSound != curSound) return false;
            queuedSound = id;
            return true;
        } else {
            return false;
        }
    }
    sndHandle = xSndPlay(id, 1.0f, 0.0f, 128, 0, 0, SND_CAT_DIALOG, 0.0f);
    jawTime = 0.0f;
    jawData = xJaw_FindData(id);
    curSound = id;
    return true;
}

// Draws at random among the least-said lines, leaving out those said since their last draw, whose
// count differs from their mark. With A, B and C all unsaid, the first draw has three candidates.
// If it says B, the next draw chooses between A and C only, and updates B's mark so that B can
// return later.
int32_t zNPCNewsFish::say(const int32_t* list, int32_t count, uint32_t flags, int32_t limit) {
    if (count <= 0 || !list) return -1;
    auto valid = [](int32_t line) { return line >= 0 && line < SAY_COUNT; };
    if (count == 1) {
        if (!valid(list[0])) return -1;
        said_record& r = said[list[0]];
        // Setting the mark first leaves count one above it after a success, which keeps the line
        // out of the next longer list that holds it.
        r.mark = r.count;
        if (!say(list[0], flags)) return -1;
        ++r.count;
        return 0;
    }
    bool any = false;
    uint32_t m = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!valid(list[i])) continue;
        const said_record& r = said[list[i]];
        if (r.count != r.mark) continue;
        if (!any || r.count < m) m = r.count;
        any = true;
    }
    if (!any) return -1;
    // The limit applies to the lowest count: with a limit of 1, the draw is refused once the
    // eligible lines have each been said.
    if (limit >= 0 && m >= uint32_t(limit)) return -1;
    uint32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
        if (valid(list[i]) && said[list[i]].count == m && said[list[i]].mark == m) ++n;
    // n is at least 1 here, because the line that supplied m matches the same test.
    int32_t r = int32_t((xrand() >> 13) % n);
    int32_t noted = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (!valid(list[i])) continue;
        said_record& rec = said[list[i]];
        const uint32_t oldMark = rec.mark;
        // The loop runs on after the pick because every valid line in the list needs its mark
        // brought up to date. If the picked line is refused, r drops below zero, so no other line
        // is tried and the result is -1.
        rec.mark = rec.count;
        if (rec.count > m || oldMark != rec.count) continue;
        if (r == 0 && say(list[i], flags)) {
            ++rec.count;
            noted = i;
        }
        --r;
    }
    return noted;
}

// A nonzero handle is a sound that already plays: it is adopted for the jaw without starting
// another. Otherwise the sound is started, or considered for the queue while a line is playing.
void zNPCNewsFish::SpeakStart(uint32_t soundId, uint32_t handle, int32_t) {
    if (handle) {
        // Must come before the assignments, since it clears the handle and jaw data as well as the
        // queue.
        SpeakStop();
        sndHandle = handle;
        jawTime = 0.0f;
        jawData = xJaw_FindData(soundId);
        return;
    }
    if (IsTalking()) {
        if (queuedSound != curSound) queuedSound = soundId;
        return;
    }
    sndHandle = xSndPlay(soundId, 1.0f, 0.0f, 128, 0, 0, SND_CAT_DIALOG, 0.0f);
    jawTime = 0.0f;
    jawData = xJaw_FindData(soundId);
    curSound = soundId;
}

// The queue is emptied too, so interrupting a line also discards the one waiting behind it.
void zNPCNewsFish::SpeakStop() {
    if (IsTalking()) xSndStop(sndHandle);
    curSound = 0;
    queuedSound = 0;
    sndHandle = 0;
    jawData = nullptr;
}

void zNPCNewsFish::Process(xScene*, float dt) {
    resetDone = 0;
    if ((npcFlags & NPC_FLAG_SCALE_MODEL) && config)
        for (xModelInstance* m = model; m; m = m->next) m->scale = config->modelScale;
    if (model && model->mat) {
        xVec3 v{};
        NPCC_ds2_toCam(Pos(), &v);
        // Dropping the height keeps the model upright. An offset of (3, 0, 4) gives at (0.6, 0,
        // 0.8) and right (-0.8, 0, 0.6); with a zero offset the old facing stays.
        v.y = 0.0f;
        const float len = std::sqrt(v.x * v.x + v.z * v.z);
        if (len > 0.0f) {
            v = v * (1.0f / len);
            if (frame) frame->mode |= 0x30000;
            xMat4x3& m = *model->mat;
            m.up = {0.0f, 1.0f, 0.0f};
            m.at = v;
            // right = at x up
            m.right = {-v.z, 0.0f, v.x};
        }
    }
    xAnimSingle* single = model && model->anim ? model->anim->single : nullptr;
    if (jawData) {
        jawTime += dt;
        const float j = xJaw_EvalData(jawData, jawTime);
        if (single) single->bilinearLerp[0] = j;
        if (cutsceneActive()) {
            // A line ends only when the jaw has closed and the sound has stopped, so a pause in
            // the speech doesn't cut it off.
            SpeakStop();
        } else if (j < 0.001f && !(sndHandle && xSndIsPlayingByHandle(sndHandle))) {
            sndHandle = 0;
            jawData = nullptr;
            curSound = 0;
            if (queuedSound) {
                // The handle and the slot are cleared before the call; otherwise SpeakStart could
                // take the old line as still playing, or the same sound would stay queued.
                const uint32_t next = queuedSound;
                queuedSound = 0;
                SpeakStart(next, 0, -1);
            }
        }
    } else if (single) {
        single->bilinearLerp[0] = 0.0f;
    }
    if (screenFlags & 0x1) {
        if (jawData) {
            if (model) model->flags |= kModelDraw;
            // appear runs from 0, off screen, to 1, in place. At the default speeds the slide
            // takes 0.2 seconds in and 1 second out, and halfway the position is (0.7925, 0.2125).
            appear = std::fmin(1.0f, appear + appearSpeed * dt);
        } else {
            appear -= disappearSpeed * dt;
            if (appear <= 0.0f) appear = 0.0f;
            else if (model) model->flags |= kModelDraw;
        }
        curX = onX * appear + offX * (1.0f - appear);
        curY = onY * appear + offY * (1.0f - appear);
    }
}

void zNPCNewsFish::Render() {
    xNPCBasic::Render();
    if (globals.activeCutsceneMgr && globals.activeCutsceneMgr->csn) return;
    if (!(screenFlags & 0x1) || !model || !model->mat) return;
    zScene* s = zSceneGetCurrent();
    RpWorld* world = s && s->env && s->env->geom ? s->env->geom->world : nullptr;
    xLightKit* lastKit = xLightKit_GetCurrent(world);
    xLightKit_Enable(nullptr, world);
    // Light kit, render state and model matrix are all saved before the panel is drawn and put
    // back afterwards. An early return added in between would leak the panel's settings into later
    // drawing.
    const _SDRenderState lastState = zRenderStateCurrent();
    zRenderState(kTalkingHeadState);
    const xMat4x3 saved = *model->mat;
    xMat4x3& m = *model->mat;
    const float c = std::cos(rotation), sn = std::sin(rotation);
    // A rotation in radians about z, scaled by size, replaces the world matrix for the 2D draw.
    // With the defaults of 1 and 0.35, right is about (0.189, 0.295, 0).
    m.right = {c * size, sn * size, 0.0f};
    m.up = {-sn * size, c * size, 0.0f};
    m.at = {0.0f, 0.0f, size};
    m.pos = {0.0f, 0.0f, 0.0f};
    const basic_rect<float> r{curX, curY, 1.0f, 1.0f};
    const xVec3 eye{0.0f, 0.0f, 1.0f}, origin{0.0f, 0.0f, 0.0f};
    if (model->next) xModelRender2D(*model->next, r, eye, origin);
    xModelRender2D(*model, r, eye, origin);
    *model->mat = saved;
    zRenderState(lastState);
    xLightKit_Enable(lastKit, world);
}
