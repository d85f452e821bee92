/*
 * Builds a complete level in memory and draws it through the game's own scene passes, so that a
 * frame can be timed or reduced to a checksum. The constructor resets the graphics state, sets up
 * the camera, world, lights and models, and makes the scene current; frame() then draws and
 * checksum() reads the picture back. It works through global engine state such as the current
 * scene, the camera and the blob cache, so only one Scene may exist at a time. The destructor
 * takes things down so that users go before what they use.
 */
#pragma once
// A small lit level for frame tests and the render benchmark: a floor, a
// light kit, opaque boxes, see-through spheres, a player casting a shadow and
// a box with a blob shadow, drawn through the scene's render passes by a
// 160x120 main camera.
#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/entity/xEnt.h"
#include "engine/env/xEnv.h"
#include "engine/light/xLightKit.h"
#include "engine/model/xModel.h"
#include "engine/model/xModelBucket.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/shadow/xShadow.h"
#include "engine/util/xUtil.h"
#include "game/scene/zScene.h"
#include "game/scene/zSceneFrame.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "sdk/gx/gx_host.h"
#include "tools/common/render_writer.h"
#include "tools/common/rw_shapes.h"

namespace goldenscene {

inline constexpr int kWidth = 640, kHeight = 480;  // the screen the 2D effects assume

// The entity points to the model and the model to the matrix beside it, so a Thing must stay at
// one address. Scene therefore holds each through a unique_ptr.
struct Thing {
    RpClump* clump = nullptr;
    xMat4x3 mat[1];
    xModelInstance model = {};
    xEnt ent = {};
    xShadowSimpleCache blob;
};

// The box that drops a blob shadow (as pickups do) and its cache.
inline xShadowSimpleCache* sBlobCache = nullptr;
// Declared early because the constructor stores its address as a render callback.
inline void blobRender(xEnt* ent);

struct Scene {
    RwCamera* cam;
    RwFrame* camFrame;
    RwRaster* raster;
    RwRaster* zraster;
    zScene scene = {};
    xEnv env = {};
    std::vector<uint8_t> kit;
    std::vector<std::unique_ptr<Thing>> things;
    std::vector<xEnt*> entities;
    std::vector<RpLight*> worldLights;
    std::vector<RwFrame*> lightFrames;
    RwTexture* glareTexture = nullptr;

    // crowd: more lit boxes and see-through spheres on the floor, for a level
    // as busy as the demo's.
    explicit Scene(int crowd = 0) {
        // Starts from a known state, so the picture does not depend on what was drawn before.
        gxHostReset();
        rwRenderStateReset();
        xScrFxInit();
        gGameMode = eGameMode_Game;
        cam = RwCameraCreate();
        camFrame = RwFrameCreate();
        RwMatrix* m = RwFrameGetMatrix(camFrame);
        // At (0, 4, -8) looking down at the origin.
        RwV3d at = {0, -4, 8};
        RwV3dNormalize(&at, &at);
        RwV3d up = {0, 1, 0}, right;
        // With the view along (0, -4, 8), up cross at gives (8, 0, 0), which is +x once
        // normalised. The second cross product tilts up to a right angle with the view; both
        // inputs are perpendicular unit vectors, so its length is already 1.
        RwV3dCrossProduct(&right, &up, &at);
        RwV3dNormalize(&right, &right);
        RwV3dCrossProduct(&up, &at, &right);
        m->right = right, m->up = up, m->at = at, m->pos = {0, 4, -8};
        RwMatrixUpdate(m);
        RwCameraSetFrame(cam, camFrame);
        raster = RwRasterCreate(kWidth, kHeight, 32, rwRASTERTYPECAMERA);
        zraster = RwRasterCreate(kWidth, kHeight, 0, rwRASTERTYPEZBUFFER);
        RwCameraSetRaster(cam, raster);
        RwCameraSetZRaster(cam, zraster);
        // 0.375 / 0.5 is 0.75, the same as 480 / 640, so shapes are not stretched.
        const RwV2d vw = {0.5f, 0.375f};
        RwCameraSetViewWindow(cam, &vw);
        RwCameraSetNearClipPlane(cam, 0.1f);
        RwCameraSetFarClipPlane(cam, 100.0f);
        globals.camera.lo_cam = cam;

        rwshapes::ShapeOptions floor;
        floor.size = 12;
        floor.color = {220, 220, 200, 255};
        env.geom = &env.ienv;
        env.ienv.world = rwshapes::makeFloorWorld(floor);
        RpWorldAddCamera(env.ienv.world, cam);
        addWorldLight(rpLIGHTAMBIENT, {0.35f, 0.35f, 0.35f, 1}, {0, 0, 1});
        addWorldLight(rpLIGHTDIRECTIONAL, {0.6f, 0.6f, 0.5f, 1}, {0.3f, -1, 0.4f});
        scene.env = &env;
        g_xSceneCur = &scene;
        zSceneSetCurrent(&scene);

        // The models' light kit: ambient, a warm sun and a red lamp.
        std::vector<renderwrite::KitLight> lights(3);
        lights[0].type = 1, lights[0].color[0] = lights[0].color[1] = lights[0].color[2] = 0.25f;
        lights[1].type = 2, lights[1].color[2] = 0.7f, lights[1].at[0] = -0.5f, lights[1].at[1] = -1;
        lights[2].type = 3, lights[2].color[1] = lights[2].color[2] = 0.2f, lights[2].pos[0] = 2,
        lights[2].pos[1] = 2, lights[2].pos[2] = -1, lights[2].radius = 6;
        // The kit is used in place: entities store a pointer to these bytes. It has to be filled
        // before the first add() and not resized afterwards.
        kit = renderwrite::lightKitAsset(0, 0, lights);
        xLightKit_Prepare(kit.data(), static_cast<uint32_t>(kit.size()));

        // Added first so that it is entities[0], which the reordering below relies on.
        Thing* player = add(true, {0, 1.2f, 0}, {250, 250, 250, 255}, 3, XENT_COLLTYPE_PLYR);
        add(true, {-2.5f, 0.5f, 1}, {230, 60, 60, 255}, 6, XENT_COLLTYPE_STAT);
        Thing* blobbed = add(true, {2.5f, 0.5f, 1}, {60, 60, 230, 255}, 6, XENT_COLLTYPE_STAT);
        blobbed->ent.render = blobRender;
        xShadowSimple_CacheInit(&blobbed->blob, &blobbed->ent, 80);
        // The render callback receives only the entity, so the cache reaches it through this
        // global.
        sBlobCache = &blobbed->blob;
        // See-through spheres: two of the default layer, one of layer 3.
        add(false, {-1, 1, -2}, {60, 230, 60, 128}, 6, XENT_COLLTYPE_STAT);
        add(false, {1, 1.5f, 1.5f}, {60, 230, 230, 128}, 6, XENT_COLLTYPE_STAT);
        Thing* front = add(false, {0.5f, 1.2f, -3}, {250, 230, 60, 160}, 6, XENT_COLLTYPE_STAT);
        // The layer sits in bits 19 to 23: 0x180000 >> 19 is 3. Being non-zero, it is left alone
        // by the loop that fills in the default layer, 0x980000 >> 19 = 19.
        front->model.pipeFlags = 0x180000;
        for (int i = 0; i < crowd; ++i) {
            // Rows of ten going away from the camera: i = 23 lands at x -2 and z 3.8. Every third
            // one is a see-through sphere, the others opaque boxes.
            const float x = -5.0f + float(i % 10), z = 2.0f + 0.9f * float(i / 10);
            // The remainder is at most 169, so the shade stays between 80 and 249 and fits a byte.
            const uint8_t shade = static_cast<uint8_t>(80 + (i * 37) % 170);
            add(i % 3 != 0, {x, 0.3f, z}, {shade, 200, static_cast<uint8_t>(255 - shade), uint8_t(i % 3 ? 255 : 140)}, 6,
                XENT_COLLTYPE_STAT);
        }
        // The player is last in the list, as the scene files it.
        entities.erase(entities.begin());
        entities.push_back(&player->ent);
        // The scene borrows the vector's storage, so this comes after the last add(). A later one
        // could move the storage and would not be counted.
        scene.entities = entities.data();
        scene.entityCount = static_cast<uint16_t>(entities.size());

        // The buckets are filled in two passes over the same models: the first counts so that the
        // allocation has the right size, the second inserts. Models look up their buckets only
        // after that.
        xModelBucket_PreCountReset();
        for (auto& t : things) xModelBucket_PreCountBucket(t->model.data, 0, 1);
        xModelBucket_PreCountAlloc(kModelBucketAlphaCapacity);
        for (auto& t : things) xModelBucket_InsertBucket(t->model.data, 0, 1);
        xModelBucket_Init();
        for (auto& t : things) {
            t->model.bucket = xModelBucket_GetBuckets(t->model.data);
            if (!(t->model.pipeFlags & 0xF80000)) t->model.pipeFlags = 0x980000;  // the default layer
        }
        // A soft round glare texture.
        std::vector<RwUInt32> glow(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const float dx = (x - 15.5f) / 16, dy = (y - 15.5f) / 16;
                // Opacity falls with the square of the distance from the centre, which lies
                // between texels 15 and 16. Texel (15, 15) gets alpha 232, while the corners are
                // more than one radius away and get 0.
                const float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
                glow[size_t(y * 32 + x)] = 0x00FFFFFFu | uint32_t(a * a * 255) << 24;
            }
        glareTexture = rwshapes::makeTexture("glare", GX_TF_RGBA8, 32, 32, glow);
        xShadowInit();
        xShadowManager_Init(10);
        xShadowSimple_Init();
    }

    ~Scene() {
        // Queued blob shadows refer to this scene's entities and caches, so the queue is emptied
        // while those still exist.
        for (xShadowSimpleQueue& q : sCollQueue) q = {};
        xShadowSimple_Render();
        sBlobCache = nullptr;
        xShadowManager_Reset();
        xModelBucket_Deinit();
        RwTextureDestroy(glareTexture);
        // The kit is switched off in the world before its bytes are given up, and while the world
        // is still there.
        xLightKit_Enable(nullptr, env.ienv.world);
        xLightKit_Destroy(reinterpret_cast<xLightKit*>(kit.data()));
        for (auto& t : things) RpClumpDestroy(t->clump);
        // The camera and the lights leave before the world is destroyed, and each light goes
        // before the frame it is attached to.
        RpWorldRemoveCamera(env.ienv.world, cam);
        for (RpLight* l : worldLights) RpLightDestroy(l);
        for (RwFrame* f : lightFrames) RwFrameDestroy(f);
        RpWorldDestroy(env.ienv.world);
        zSceneSetCurrent(nullptr);
        g_xSceneCur = nullptr;
        globals.camera.lo_cam = nullptr;
        RwCameraDestroy(cam);
        RwFrameDestroy(camFrame);
        RwRasterDestroy(raster);
        RwRasterDestroy(zraster);
        xScrFxInit();
    }

    void addWorldLight(RwInt32 type, RwRGBAReal colour, RwV3d dir) {
        RpLight* l = RpLightCreate(type);
        RpLightSetColor(l, &colour);
        // Lights the world's geometry only; the models take their light from the kit.
        RpLightSetFlags(l, rpLIGHTLIGHTWORLD);
        RwFrame* f = RwFrameCreate();
        RwMatrix* m = RwFrameGetMatrix(f);
        // Only the at axis is set, since a light's direction needs nothing else. An ambient light
        // has no direction, but dir must still be non-zero to be normalised.
        RwV3dNormalize(&m->at, &dir);
        RwMatrixUpdate(m);
        RpLightSetFrame(l, f);
        RpWorldAddLight(env.ienv.world, l);
        worldLights.push_back(l);
        lightFrames.push_back(f);
    }

    Thing* add(bool box, xVec3 pos, RwRGBA colour, uint8_t baseType, uint8_t collType) {
        auto t = std::make_unique<Thing>();
        rwshapes::ShapeOptions o;
        o.color = colour;
        o.segments = 8;
        t->clump = box ? rwshapes::makeBox(o) : rwshapes::makeSphere(o);
        t->mat[0] = {};
        t->mat[0].right = {1, 0, 0}, t->mat[0].up = {0, 1, 0}, t->mat[0].at = {0, 0, 1};
        t->mat[0].pos = pos;
        xModelInstance& m = t->model;
        m.data = t->clump->atomics[0];
        m.mat = t->mat;
        m.flags = 0x1;
        m.alpha = colour.alpha / 255.0f;  // as instances take their first material's
        m.redMultiplier = m.greenMultiplier = m.blueMultiplier = 1.0f;
        // Fading starts far beyond any distance in the level, so it does not change a model's
        // alpha.
        m.fadeStart = 9e37f, m.fadeEnd = 1e38f;
        m.shadowCache = 0;
        xEnt& e = t->ent;
        e.model = &m;
        e.flags = XENT_VISIBLE;
        e.base.baseType = baseType;
        e.base.flags = XBASE_RECSHADOW;
        e.collType = collType;
        e.render = xEntRender;
        e.lightKit = reinterpret_cast<xLightKit*>(kit.data());
        e.bound.type = k_XBOUNDTYPE_SPHERE;
        e.bound.sph = {pos, 0.7f};
        things.push_back(std::move(t));
        entities.push_back(&things.back()->ent);
        // Stays valid as more things are added: growing the vector moves the unique_ptrs, not the
        // objects they own.
        return things.back().get();
    }

    // One frame through the scene's passes and the camera's end of frame.
    void frame(float dt = 1.0f / 60.0f) {
        // All drawing has to happen between the begin and end of the camera update. The screen
        // effects come after the scene so that they lie over the finished picture.
        RwCameraBeginUpdate(cam);
        RwRGBA sky = {90, 120, 170, 255};
        RwCameraClear(cam, &sky, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
        zSceneRender();
        xScrFxUpdate(cam, dt);
        RwCameraEndUpdate(cam);
    }

    uint32_t checksum() const {
        uint32_t crc = xUtil_crc_init();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Drops the top byte, so only colour counts. The three bytes passed on are the low
                // ones on a little-endian host.
                const uint32_t p = gxHostEfbPixel(x, y) & 0xFFFFFF;
                crc = xUtil_crc_update(crc, reinterpret_cast<const char*>(&p), 3);
            }
        return crc;
    }
};

inline void blobRender(xEnt* ent) {
    xEntRender(ent);
    // Draws the model first, then queues its blob shadow, which is drawn later from the queue.
    if (sBlobCache) xShadowSimple_Add(sBlobCache, ent, 0.8f, 1.0f);
}

}  // namespace goldenscene
