// Checkpoints: where the player reappears after a lost chance.
#include "engine/camera/xCamera.h"
#include "engine/entity/xEntFrame.h"
#include "game/camera/zCamera.h"
#include "game/player/zEntPlayerInternal.h"

// Stores the player's respawn point and puts the player back on it. Storing copies position, yaw
// and camera ID into globals; loading writes position and yaw to the player's frame, copies the
// frame to the model and aims the camera at it. While the flag below is set, a load also requests
// a respawn line and clears the flag.
int32_t sPlayerDiedLastTime = 0;

namespace {
// The respawn line's pool grows with the main collectibles: {low, high, last slot}.
struct RespawnPool {
    int32_t low, high;
    uint32_t last;
};
// The ranges meet without overlapping, so a count from 0 to 100 falls in one row.
constexpr RespawnPool kRespawnPools[] = {{0, 1, 9}, {2, 4, 10}, {5, 10, 11}, {11, 25, 12}, {26, 100, 13}};
constexpr uint32_t kRespawnFirst = 7;
constexpr float kRespawnDelay = 0.3f;
}  // namespace

void zEntPlayer_StoreCheckPoint(const xVec3* pos, float yaw, uint32_t cameraID)
{
    if (!pos) return;
    globals.checkpointPos = *pos;
    globals.checkpointYaw = yaw;
    globals.checkpointCamID = cameraID;
}

void zEntPlayer_LoadCheckPoint()
{
    xEnt* ent = &globals.player;
    if (xEntFrame* f = ent->frame) {
        f->mat.pos = globals.checkpointPos;
        // Old and current positions must match, or the jump to the checkpoint would read as one
        // frame of motion.
        f->oldmat.pos = globals.checkpointPos;
        f->rot.axis = {0.0f, 1.0f, 0.0f};
        f->rot.angle = globals.checkpointYaw;
        xMat3x3Euler(&f->mat, globals.checkpointYaw, 0.0f, 0.0f);
        if (xMat4x3* m = zEntPlayer_ModelMat()) *m = f->mat;
    }
    if (xMat4x3* m = zEntPlayer_ModelMat()) xCameraSetTargetMatrix(&globals.camera, m);
    xCameraSetTargetOMatrix(&globals.camera, &globals.lastCameraMat);

    if (sPlayerDiedLastTime) {
        sPlayerDiedLastTime = 0;
        for (const RespawnPool& p : kRespawnPools)
            zEntPlayer_SNDPlayStreamRandom(uint32_t(p.low), uint32_t(p.high), kRespawnFirst, p.last, kRespawnDelay);
    }
    zCameraReset(&globals.camera);
}
