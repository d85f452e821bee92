// The camera posed by a cutscene's camera track.
#include "engine/camera/xCamera.h"
#include "engine/cutscene/xCutscene.h"

// The field of view last handed to the camera by the cutscene player.
float gCameraLastFov = 0.0f;

void xCutscene_SetCamera(xCutscene* cs, xCamera* camera) {
    xMat4x3 pose;
    float fov = camera->fov;
    if (!xCutscene_CameraPose(cs, &pose, &fov)) return;
    camera->mat = pose;
    gCameraLastFov = 0.0f;
    xCameraSetFOV(camera, fov);
}
