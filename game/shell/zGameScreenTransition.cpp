// The loading screen the scene's load redraws between its steps, and the
// screen shown while the game saves itself after a portal.
#include "engine/asset/xstransvc.h"
#include "engine/debug/xDebug.h"
#include "engine/draw/xDraw.h"
#include "engine/pad/xPad.h"
#include "engine/util/xString.h"
#include "game/font/xFont.h"
#include "game/fx/zFX.h"
#include "game/shell/zGame.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zMenu.h"
#include "game/text/xTextBox.h"
#include "platform/camera/iCamera.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/rw/rp_world.h"
#include "sdk/rw/rw_immediate.h"
#include "sdk/rw/rw_renderstate.h"
#include "sdk/rw/world/rpworld.h"

namespace {

// Draws full-screen pictures outside the normal scene rendering, through cameras of its own. Begin
// creates the camera, light and world, each update shows one finished frame, and End releases
// them, so updates belong between the two. Without a camera an update draws no picture, and during
// first boot it returns at once. The auto-save screen does not use that set: it makes a temporary
// camera, draws the same picture twice and then reopens the camera it interrupted.
constexpr float kScreenW = 640.0f, kScreenH = 528.0f;

RwCamera* sGameScreenTransCam = nullptr;
RpLight* DirectionalLight = nullptr;
RwFrame* sLightFrame = nullptr;
RpWorld* World = nullptr;

uint32_t bgID = 0;  // the background texture "fx_boomball_smoke.RW3"
float bgu1 = 0.0f, bgv1 = 0.0f, bgu2 = 1.333f, bgv2 = 1.0f;
uint8_t bgr = 0x60, bgg = 0x60, bgb = 0x60, bga = 0x80;

// RenderWare takes render state values as void pointers; going through intptr_t gives the integer
// a pointer's width before the cast.
void* state(int32_t v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }

RwTexture* texture(const char* name) { return static_cast<RwTexture*>(xSTFindAsset(xStrHash(name), nullptr)); }

// Draws with whatever raster and blending are current, so callers set those first, and a camera
// update must be open.
void quad(float x1, float y1, float x2, float y2, float z, float u1, float v1, float u2, float v2,
          const uint8_t (&rgba)[4]) {
    RwIm2DVertex v[4];
    // Corner order is top left, bottom left, top right, bottom right. A triangle strip needs this
    // zigzag; going round the edge would leave a gap and an overlap.
    const float xs[4] = {x1, x1, x2, x2}, ys[4] = {y1, y2, y1, y2};
    const float us[4] = {u1, u1, u2, u2}, vs[4] = {v1, v2, v1, v2};
    for (int i = 0; i < 4; ++i) {
        RwIm2DVertexSetScreenX(&v[i], xs[i]);
        RwIm2DVertexSetScreenY(&v[i], ys[i]);
        RwIm2DVertexSetScreenZ(&v[i], z);
        RwIm2DVertexSetRecipCameraZ(&v[i], 1.0f);
        RwIm2DVertexSetU(&v[i], us[i], 1.0f);
        RwIm2DVertexSetV(&v[i], vs[i], 1.0f);
        RwIm2DVertexSetIntRGBA(&v[i], rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, v, 4);
}

// Returns to blended, depth-tested drawing after the background, which turned both off.
void alphaBlending() {
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, state(1));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, state(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, state(rwBLENDINVSRCALPHA));
}

}  // namespace

void zGameScreenTransitionBegin() {
    sGameScreenTransCam = iCameraCreate(int32_t(kScreenW), int32_t(kScreenH), 0);
    // Without a camera no light or world is made either, and the updates and End cope with the
    // null pointers.
    if (!sGameScreenTransCam) return;
    DirectionalLight = RpLightCreate(rpLIGHTDIRECTIONAL);
    if (DirectionalLight) {
        const RwRGBAReal white = {1.0f, 1.0f, 1.0f, 0.0f};
        RpLightSetColor(DirectionalLight, &white);
        sLightFrame = RwFrameCreate();
        RpLightSetFrame(DirectionalLight, sLightFrame);
    }
    // RwBBox holds the upper corner first and the lower one second.
    RwBBox box = {{10000.0f, 10000.0f, 10000.0f}, {-10000.0f, -10000.0f, -10000.0f}};
    World = RpWorldCreate(&box);
    if (World) RpWorldAddCamera(World, sGameScreenTransCam);
}

void zGameScreenTransitionUpdate(float progress, const char* message) {
    if (zMenuIsFirstBoot()) return;
    // A null colour means a plain black screen without the smoke background.
    zGameScreenTransitionUpdate(progress, message, nullptr);
}

void zGameScreenTransitionUpdate(float, const char*, const uint8_t* colour) {
    if (zMenuIsFirstBoot()) return;
    RwRGBA clear = colour ? RwRGBA{colour[0], colour[1], colour[2], colour[3]} : RwRGBA{0, 0, 0, 255};
    if (globals.activePad) xPadUpdate(globals.activePadIndex, sTimeElapsed);
    xDrawBegin();
    if (sGameScreenTransCam) {
        iTRCDisk::CheckDVDAndResetState();
        RwCameraClear(sGameScreenTransCam, &clear, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
        RwCameraBeginUpdate(sGameScreenTransCam);
        // The hash is worked out once and kept; 0 means not yet done. The texture itself is looked
        // up on every call, since it may not be loaded during the early steps.
        if (!bgID) bgID = xStrHash("fx_boomball_smoke.RW3");
        RwTexture* bg = static_cast<RwTexture*>(xSTFindAsset(bgID, nullptr));
        if (colour && bg) {
            RwRenderStateSet(rwRENDERSTATETEXTURERASTER, bg->raster);
            // ONE and ZERO replace what is on the screen, so the background's alpha plays no part
            // in the blend.
            RwRenderStateSet(rwRENDERSTATESRCBLEND, state(rwBLENDONE));
            RwRenderStateSet(rwRENDERSTATEDESTBLEND, state(rwBLENDZERO));
            RwRenderStateSet(rwRENDERSTATEZTESTENABLE, state(0));
            RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, state(rwFILTERLINEAR));
            quad(0.0f, 0.0f, kScreenW, kScreenH, RwIm2DGetFarScreenZ(), bgu1, bgv1, bgu2, bgv2, {bgr, bgg, bgb, bga});
            alphaBlending();
        }
    }
    zFX_SpawnBubbleWall();
    xDrawEnd();
    if (sGameScreenTransCam) {
        // Has to stay inside the camera update because it renders the particles as well as moving
        // them.
        zGameUpdateTransitionBubbles();
        RwCameraEndUpdate(sGameScreenTransCam);
        RwCameraShowRaster(sGameScreenTransCam, nullptr, 0);
    }
}

void zGameUpdateTransitionBubbles() {
    const iTime now = iTimeGet();
    sTimeElapsed = iTimeDiffSec(sTimeLast, now);
    sTimeLast = now;
    // A loading step that took 3 seconds moves the bubbles by only half a second. The capped value
    // is written to the shared frame time, so other readers of it see the cap too.
    if (sTimeElapsed > 0.5f) sTimeElapsed = 0.5f;
    zParPTankUpdate(sTimeElapsed);
    zParPTankRender();
}

void zGameScreenTransitionEnd() {
    if (DirectionalLight) {
        // The frame is detached before either is destroyed, so neither is left pointing at a freed
        // object.
        RpLightSetFrame(DirectionalLight, nullptr);
        RpLightDestroy(DirectionalLight);
        DirectionalLight = nullptr;
    }
    if (sLightFrame) {
        RwFrameDestroy(sLightFrame);
        sLightFrame = nullptr;
    }
    // The camera has to leave the world while both still exist.
    if (World && sGameScreenTransCam) RpWorldRemoveCamera(World, sGameScreenTransCam);
    iCameraDestroy(sGameScreenTransCam);
    sGameScreenTransCam = nullptr;
    if (World) RpWorldDestroy(World);
    World = nullptr;
}

// Covers what was drawn before it, because depth testing is off and it lies at the near plane. It
// leaves its render states set, and a null raster gives an untextured card.
void zGame_HackDrawCard(float x, float y, float width, float height, RwRaster* raster) {
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
    RwRenderStateSet(rwRENDERSTATESRCBLEND, state(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, state(rwBLENDINVSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, state(0));
    quad(x, y, x + width, y + height, RwIm2DGetNearScreenZ(), 0.0f, 0.0f, 1.0f, 1.0f, {255, 255, 255, 255});
}

void zGame_HackPostPortalAutoSaveDraw() {
    RwCamera* open = RwCameraGetCurrentCamera();
    // RenderWare updates one camera at a time, so the open one is closed here and reopened at the
    // end.
    if (open) RwCameraEndUpdate(open);

    const xfont font =
        xfont::create(1, NSCREENX(19.0f), NSCREENY(22.0f), 0.0f, iColor_tag{255, 230, 0, 255}, screen_bounds);
    basic_rect<float> area = {0.0f, 0.4125f, 1.0f, 0.25f};
    xtextbox tb = xtextbox::create(font, area, XTB_YJUSTIFY_CENTER, 0.0f, 0.0f, 0.0f, 0.0f);
    // The text box shrinks by 0.025 on each side while the backing grows by as much, which leaves
    // a margin around the text.
    tb.bounds.contract(0.025f, 0.025f, 0.025f, 0.025f);
    tb.set_text("{font=0}{i:MNU4 AUTO SAVE TXT}");
    int32_t lines = 0;
    const float height = tb.yextent(tb.bounds.h, lines, true);
    basic_rect<float> backing = area;
    backing.expand(0.025f, 0.025f, 0.025f, 0.025f);

    RwCamera* cam = iCameraCreate(int32_t(kScreenW), int32_t(kScreenH), 0);
    RwTexture* smoke = texture("fx_boomball_smoke.RW3");
    RwTexture* icon = texture("ui_savinggame");
    if (!icon) icon = texture("ui_savinggame.RW3");
    // Two passes fill both display buffers with the same picture, so it stays up whichever one is
    // shown while the save runs.
    for (int buffer = 0; buffer < 2; ++buffer) {
        RwRGBA black = {0, 0, 0, 255};
        RwCameraClear(cam, &black, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
        RwCameraBeginUpdate(cam);
        // Four 320 by 264 cards tile the 640 by 528 screen; i = 3 lands at (320, 264).
        for (int i = 0; i < 4; ++i)
            zGame_HackDrawCard(320.0f * float(i % 2), 264.0f * float(i / 2), 320.0f, 264.0f,
                               smoke ? smoke->raster : nullptr);
        // Centred across the screen: 275 plus half of 90 is 320.
        zGame_HackDrawCard(275.0f, 350.0f, 90.0f, 90.0f, icon ? icon->raster : nullptr);
        // Text with no height gets neither a backing nor a render call.
        if (height > 0.0f) {
            render_fill_rect(backing, iColor_tag{0, 0, 0, 255});
            tb.render(true);
        }
        RwCameraEndUpdate(cam);
        RwCameraShowRaster(cam, nullptr, 0);
    }
    iCameraDestroy(cam);
    if (open) RwCameraBeginUpdate(open);
}
