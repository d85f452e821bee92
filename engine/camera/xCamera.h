#pragma once
// The engine's camera: it owns a platform camera, follows a target frame and
// moves and turns toward goals that its drivers set, in small sub-steps, and
// keeps itself out of the world and out of camera-colliding entities.

#include <cstdint>

#include "engine/collision/xBound.h"
#include "engine/math/xMath3.h"
#include "engine/objects/xBase.h"

struct RwCamera;
struct xScene;

// A camera marker's asset ("CAM "): a placed view and how to move to it.
struct xCamAsset {
    xBaseAsset base;
    xVec3 pos;
    xVec3 at;
    xVec3 up;
    xVec3 right;
    uint32_t further[18];  // not read by the camera
    float fov;         // degrees
    float trans_time;  // seconds
};
static_assert(sizeof(xCamAsset) == 136);

// Brings the marker fields after the header to host order; the links follow
// at 136 (-1 when the asset is too short).
int32_t xCamAssetLayout(uint8_t* data, uint32_t size);

// Bits of xCamera::flags.
enum : uint32_t {
    XCAM_MOVE_TIMED = 0x01,    // a timed position move runs
    XCAM_HOLD_DIST = 0x02,     // hold dgoal (else keep within dmin..dmax)
    XCAM_HOLD_HEIGHT = 0x04,   // hold hgoal (else keep within hmin..hmax)
    XCAM_HOLD_YAW = 0x08,      // hold pgoal (else keep within pmin..pmax)
    XCAM_WORLD_HEIGHT = 0x10,  // heights are world heights
    XCAM_WORLD_YAW = 0x20,     // yaws around the target are world yaws
    XCAM_LOOK_TIMED = 0x40,    // a timed orientation change runs
    XCAM_EULER = 0x80,         // turn toward the Euler goals (else look at the target)
    XCAM_MOVE_BITS = 0x3E,
    XCAM_LOOK_BITS = 0xF80,
};

struct xCamera {
    xBase base;
    RwCamera* lo_cam;
    xMat4x3 mat;   // what the platform camera shows
    xMat4x3 omat;  // the previous update's frame
    xMat3x3 mbasis;  // horizontal follow basis: at from the target to the camera
    xBound bound;
    xMat4x3* tgt_mat;
    xMat4x3* tgt_omat;
    xBound* tgt_bound;
    xVec3 focus;  // in the target's frame
    xScene* scene;
    xVec3 tran_accum;
    float fov;  // degrees
    uint32_t flags;
    float tmr, tm_acc, tm_dec;
    float ltmr, ltm_acc, ltm_dec;
    float dmin, dmax, dcur, dgoal;
    float hmin, hmax, hcur, hgoal;
    float pmin, pmax, pcur, pgoal;
    float depv, hepv, pepv;
    float orn_epv, yaw_epv, pitch_epv, roll_epv;
    xQuat orn_cur, orn_goal, orn_diff;
    float yaw_cur, yaw_goal, pitch_cur, pitch_goal, roll_cur, roll_goal;
    float reserved[16];  // tuning copied with the record, not read by the update
    float yaw_ct, yaw_cd, yaw_ccv, yaw_csv;
    float pitch_ct, pitch_cd, pitch_ccv, pitch_csv;
    float roll_ct, roll_cd, roll_ccv, roll_csv;
    xVec4 frustplane[12];
};

// Camera collision: on while no owner has switched it off.
extern int32_t xcam_do_collis;
extern uint32_t xcam_collis_owner_disable;
// Set for the last sub-step of an update only.
extern int32_t sCamCollis;
// The geometry of invisible walls that block the camera.
extern const void* sInvisWallHack;
extern float last_dt;
// Camera collision tuning read from the settings file; the collision itself
// keeps its fixed values.
extern float xcam_collis_radius;
extern float xcam_collis_stiffness;

constexpr uint32_t XCAM_INVIS_WALL_ASSET = 0xB8895D14;
constexpr float XCAM_DEFAULT_FOV = 75.0f;
// The longest sub-step of an update.
constexpr float XCAM_SUBSTEPS_PER_SECOND = 144.0f;
// Camera collision: the sweep starts this far above the target.
constexpr float XCAM_COLLIS_LIFT = 0.7f;
constexpr float XCAM_COLLIS_RADIUS = 0.07f;
constexpr float XCAM_COLLIS_MIN_DIST = 0.6f;

void xCameraInit(xCamera* cam, uint32_t width, uint32_t height);
void xCameraExit(xCamera* cam);
void xCameraReset(xCamera* cam, float d, float h, float pitch);
void xCameraSetScene(xCamera* cam, xScene* sc);
void xCameraSetTargetMatrix(xCamera* cam, xMat4x3* mat);
void xCameraSetTargetOMatrix(xCamera* cam, xMat4x3* mat);
// Bit `owner` of the owner mask is set while collision is off for it.
void xCameraDoCollisions(int32_t on, int32_t owner);
void xCameraMove(xCamera* cam, uint32_t flags, float d, float h, float yaw, float time, float accel, float decel);
void xCameraMove(xCamera* cam, const xVec3& pos);
void xCameraMove(xCamera* cam, const xVec3& pos, float maxStep);
void xCameraLook(xCamera* cam, uint32_t flags, const xQuat* quat, float time, float accel, float decel);
void xCameraLookYPR(xCamera* cam, uint32_t flags, float yaw, float pitch, float roll, float time, float accel,
                    float decel);
void xCameraRotate(xCamera* cam, const xMat3x3& m, float time, float accel, float decel);
void xCameraRotate(xCamera* cam, const xVec3& dir, float roll, float time, float accel, float decel);
void xCameraSetFOV(xCamera* cam, float degrees);
float xCameraGetFOV(const xCamera* cam);
// Steps the field of view toward fov by at most maxRate * dt degrees.
void xCameraFOV(xCamera* cam, float fov, float maxRate, float dt);
void xCameraUpdate(xCamera* cam, float dt);
void xCameraBegin(xCamera* cam, int32_t clear);
void xCameraEnd(xCamera* cam, float dt, int32_t updateScreenFx);
void xCameraShowRaster(xCamera* cam);

// Cylindrical coordinates around the target frame: horizontal distance,
// height (world height with XCAM_WORLD_HEIGHT) and yaw around the target
// (relative to its heading unless XCAM_WORLD_YAW).
void xCam_cyltoworld(xVec3* v, const xMat4x3* tgt, float d, float h, float p, uint32_t flags);
void xCam_worldtocyl(float& d, float& h, float& p, const xMat4x3* tgt, const xVec3* v, uint32_t flags);
// Sub-steps an update of dt seconds is cut into.
int32_t xCameraSubSteps(float dt);

// The camera effects of a frame (xCameraFXBegin, xCameraFXUpdate, xCameraFXEnd).
#include "engine/camera/xCameraFX.h"
