#include "game/shell/zGameTrace.h"

#include "engine/anim/xAnim.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "sdk/host/host_trace.h"
#include "sdk/host/host_video.h"

// FRAME SCENE X Y Z HEALTH SHINIES CHECKPOINT STATE CHARACTER: the frame is the number of the screenshot
// that shows it (the picture goes out at the next retrace), the scene is its four characters ("----" between scenes), the position is
// the player's frame, the state its animation state's name ("-" for none),
// the character the playing one (0 to 2).
void zGameTraceFrame() {
    if (!hostTraceActive()) return;
    char scene[5] = "----";
    if (const zScene* s = globals.sceneCur)
        for (int i = 0; i < 4; ++i) {
            const char c = char((s->id >> (24 - 8 * i)) & 0xFF);
            scene[i] = c >= ' ' && c <= '~' ? c : '?';
        }
    const xEnt* p = zEntPlayer_Entity();
    xVec3 pos = {0, 0, 0};
    if (p->frame) pos = p->frame->mat.pos;
    else if (p->model && p->model->mat) pos = p->model->mat[0].pos;
    const char* state = "-";
    if (p->model && p->model->anim && p->model->anim->single && p->model->anim->single->state &&
        p->model->anim->single->state->name)
        state = p->model->anim->single->state->name;
    const xVec3& cp = globals.checkpointPos;
    hostTraceLine("%llu %s %.3f %.3f %.3f %u %d %.3f %.3f %.3f %s %d",
                  static_cast<unsigned long long>(hostVideoFrameCount() + 1), scene, double(pos.x), double(pos.y),
                  double(pos.z), unsigned(globals.health), int(globals.shinyCount), double(cp.x), double(cp.y),
                  double(cp.z), state, int(gCurrentPlayer));
}
