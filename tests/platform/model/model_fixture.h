#pragma once
// Models read through the platform loader, a camera to draw them with, poses
// of the test character and a checksum of what was drawn.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/model/iModel.h"
#include "sdk/gx/gx_host.h"
#include "sdk/host/host_video.h"
#include "tools/common/rw_character.h"
#include "tools/common/rw_shapes.h"

namespace modeltest {

// Reads a clump's stream through the platform loader; the bytes are kept so
// that they outlive the model (as an asset's do).
struct Loaded
{
    std::vector<RwUInt8> bytes;
    RpAtomic* atomic = nullptr;
    explicit Loaded(RpClump* clump)
    {
        bytes = rwshapes::clumpStream(clump);
        RpClumpDestroy(clump);
        atomic = iModelFileNew(bytes.data(), unsigned(bytes.size()));
    }
    ~Loaded() { iModelUnload(atomic); }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
};

inline RwMatrix identity()
{
    RwMatrix m;
    RwMatrixSetIdentity(&m);
    return m;
}

inline RwMatrix at(float x, float y, float z)
{
    RwMatrix m = identity();
    m.pos = {x, y, z};
    return m;
}

// A size x size camera at the origin looking along +z, in a world with an
// ambient and a directional light.
struct Camera
{
    RwCamera* cam;
    RwFrame* frame;
    RwRaster* raster;
    RpWorld* world;
    RpLight* ambient;
    RpLight* sun;
    RwFrame* sunFrame;
    int size;
    explicit Camera(int pixels = 96) : size(pixels)
    {
        gxHostReset();
        rwRenderStateReset();
        cam = RwCameraCreate();
        frame = RwFrameCreate();
        RwCameraSetFrame(cam, frame);
        raster = RwRasterCreate(pixels, pixels, 32, rwRASTERTYPECAMERA);
        RwCameraSetRaster(cam, raster);
        RwV2d vw = {0.5f, 0.5f};
        RwCameraSetViewWindow(cam, &vw);
        RwCameraSetNearClipPlane(cam, 0.1f);
        RwCameraSetFarClipPlane(cam, 100.0f);
        world = RpWorldCreate(nullptr);
        RpWorldAddCamera(world, cam);
        ambient = RpLightCreate(rpLIGHTAMBIENT);
        RwRGBAReal dim = {0.3f, 0.3f, 0.3f, 1};
        RpLightSetColor(ambient, &dim);
        RpWorldAddLight(world, ambient);
        sun = RpLightCreate(rpLIGHTDIRECTIONAL);
        sunFrame = RwFrameCreate();
        RwV3d axis = {1, 1, 0};
        RwFrameRotate(sunFrame, &axis, 30.0f, rwCOMBINEREPLACE);
        RpLightSetFrame(sun, sunFrame);
        RpWorldAddLight(world, sun);
    }
    ~Camera()
    {
        RwCameraEndUpdate(cam);
        RpWorldRemoveCamera(world, cam);
        RpLightDestroy(sun);
        RpLightDestroy(ambient);
        RwFrameDestroy(sunFrame);
        RpWorldDestroy(world);
        RwCameraDestroy(cam);
        RwFrameDestroy(frame);
        RwRasterDestroy(raster);
    }
    void begin()
    {
        RwCameraBeginUpdate(cam);
        RwRGBA bg = {0, 0, 40, 255};
        RwCameraClear(cam, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
    }
    void end() { RwCameraEndUpdate(cam); }
    // FNV-1a over the camera's pixels.
    uint32_t checksum() const
    {
        uint32_t h = 2166136261u;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const uint32_t p = gxHostEfbPixel(x, y);
                for (int i = 0; i < 4; ++i)
                    h = (h ^ ((p >> (8 * i)) & 0xFF)) * 16777619u;
            }
        return h;
    }
    // For looking at a frame while working on the tests.
    void dump(const char* path) const
    {
        std::vector<uint8_t> rgba(size_t(size) * size * 4);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const uint32_t p = gxHostEfbPixel(x, y);
                for (int i = 0; i < 4; ++i)
                    rgba[(size_t(y) * size + x) * 4 + i] = uint8_t(p >> (8 * i));
                rgba[(size_t(y) * size + x) * 4 + 3] = 255;
            }
        hostWritePng(path, rgba.data(), uint32_t(size), uint32_t(size));
    }
    int pixelsNot(uint32_t background) const
    {
        int n = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                n += (gxHostEfbPixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF);
        return n;
    }
};

// The character's bind pose: no rotation, each bone at its offset from its
// parent (the root's record stays all zero).
struct Pose
{
    xQuat rot[kModelPoseBones];
    xVec3 tran[kModelPoseBones];
    explicit Pose(const std::vector<rwshapes::CharacterBone>& sk)
    {
        std::memset(rot, 0, sizeof(rot));
        std::memset(tran, 0, sizeof(tran));
        for (size_t i = 1; i < sk.size(); ++i)
        {
            const RwV3d o = rwshapes::characterBoneOrigin(sk, int(i));
            const RwV3d p = rwshapes::characterBoneOrigin(sk, sk[i].parent);
            rot[i] = xQuat{{0, 0, 0}, 1};
            tran[i] = xVec3{o.x - p.x, o.y - p.y, o.z - p.z};
        }
    }
    void turn(int bone, float x, float y, float z, float degrees)
    {
        xVec3 axis = {x, y, z};
        xQuatFromAxisAngle(&rot[bone], &axis, degrees * 3.14159265f / 180.0f);
    }
};

} // namespace modeltest
