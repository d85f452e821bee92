// Checkpoints: where the player reappears after a lost chance.
#include "game/player/zEntPlayerInternal.h"

int32_t sPlayerDiedLastTime = 0;

void zEntPlayer_StoreCheckPoint(const xVec3* pos, float yaw, uint32_t cameraID)
{
    if (!pos) return;
    globals.checkpointPos = *pos;
    globals.checkpointYaw = yaw;
    globals.checkpointCamID = cameraID;
}

// The restart at the checkpoint is not built yet: the player stays put.
void zEntPlayer_LoadCheckPoint() {}
