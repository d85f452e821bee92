/*
 * Keeps one fade, one pair of letterbox bars and a fixed pool of glares in globals, and moves them
 * on by the frame time. The setters only store state. xScrFxUpdate both advances and draws the
 * fade and the bars, but only ages the glares, whose quads come from a separate xScrFXGlareRender
 * call with a camera. Effects have to be started after xScrFxInit, which wipes all three.
 */
#include "engine/scrfx/xScrFx.h"

#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/game_services.h"
#include "engine/util/xString.h"
#include "platform/scrfx/iScrFX.h"
#include "sdk/rw/rw.h"

xScrFxFadeState mFade;
float mLetterboxO = 0.0f;
float mLetterboxTO = 0.0f;
float sLetterBoxSize = 0.0f;
uint8_t sLetterBoxAlpha = 255;
xScrFxGlare sGlare[kScrFxGlareSlots];

namespace {

constexpr float kLetterboxSpeed = 100.0f;  // pixels per second

// Works in float so that a channel can fall as well as rise, and drops the fraction: 0 to 255 at t
// 0.5 gives 127. t has to stay within 0 to 1.
uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
    return static_cast<uint8_t>(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t);
}

void fadeUpdate(float seconds) {
    if (zGameIsPaused() || !mFade.fading) return;
    float t;
    if (mFade.hold == 2) {
        t = 1.0f;
    } else {
        // t comes from the time before this frame is added, so the first frame shows exactly the
        // base colour, even for a fade of zero seconds. The raised duration below then keeps the
        // division valid.
        if (mFade.elapsed == 0.0f) {
            t = 0.0f;
        } else {
            if (mFade.duration < 0.00001f) mFade.duration = 0.00001f;
            t = mFade.elapsed / mFade.duration;
        }
        mFade.elapsed += seconds;
        if (t >= 1.0f) {
            t = 1.0f;
            // Hold 1 turns to 2, which draws the end colour without coming back here, so the
            // callback runs once. The state is settled before the callback, so one that calls
            // xScrFxFade is not undone.
            if (mFade.hold == 1) mFade.hold = 2;
            else mFade.fading = 0;
            if (mFade.callback) mFade.callback();
        }
    }
    float w, h;
    iScrFxScreenSize(&w, &h);
    iScrFxDrawBox(lerpByte(mFade.base.r, mFade.dest.r, t), lerpByte(mFade.base.g, mFade.dest.g, t),
                  lerpByte(mFade.base.b, mFade.dest.b, t), lerpByte(mFade.base.a, mFade.dest.a, t), 0, 0, w, h);
}

void letterboxUpdate(float seconds) {
    if (!zGameIsPaused()) {
        // A step that would pass the target lands on it: in 0.1 seconds the step is 10 pixels, so
        // a height of 45 with target 50 becomes 50. A pause stops the movement, but the bars are
        // still drawn.
        const float step = kLetterboxSpeed * seconds;
        if (mLetterboxO < mLetterboxTO) mLetterboxO = mLetterboxO + step < mLetterboxTO ? mLetterboxO + step : mLetterboxTO;
        else if (mLetterboxO > mLetterboxTO) mLetterboxO = mLetterboxO - step > mLetterboxTO ? mLetterboxO - step : mLetterboxTO;
    }
    if (mLetterboxO > 0.0f) {
        float w, h;
        iScrFxScreenSize(&w, &h);
        iScrFxDrawBox(0, 0, 0, sLetterBoxAlpha, 0, 0, w, mLetterboxO);
        iScrFxDrawBox(0, 0, 0, sLetterBoxAlpha, 0, h - mLetterboxO, w, h);
    }
}

RwRaster* defaultGlareRaster() {
    RwTexture* tex = static_cast<RwTexture*>(xSTFindAsset(xStrHash("fx_radialgradient"), nullptr));
    return tex ? RwTextureGetRaster(tex) : nullptr;
}

uint8_t toByte(float v) { return v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<uint8_t>(v); }

void glareRender(const xScrFxGlare& g, const RwMatrix& cam) {
    xVec3 right = {cam.right.x, cam.right.y, cam.right.z}, up = {cam.up.x, cam.up.y, cam.up.z};
    xVec3 at = {cam.at.x, cam.at.y, cam.at.z};
    xVec3Normalize(&right, &right);
    xVec3Normalize(&up, &up);
    xVec3Normalize(&at, &at);
    xVec3SMul(&right, &right, 0.5f * g.size);
    xVec3SMul(&up, &up, 0.5f * g.size);
    xVec3 dir = {g.pos.x - cam.pos.x, g.pos.y - cam.pos.y, g.pos.z - cam.pos.z};
    xVec3Normalize(&dir, &dir);
    // Maps the angle between the view direction and the glare to 1 straight ahead, 0.5 at the side
    // and 0 behind. The fourth power narrows this, so a glare at a right angle keeps only 0.0625
    // of its intensity.
    const float facing = (1.0f + xVec3Dot(&dir, &at)) * 0.5f;
    const float f2 = facing * facing;
    const float strength = f2 * f2 * g.intensity;
    if (strength == 0.0f) return;
    const float sx[4] = {-1, 1, -1, 1}, sy[4] = {1, 1, -1, -1}, us[4] = {0, 1, 0, 1}, vs[4] = {0, 0, 1, 1};
    RwIm3DVertex v[4];
    for (int i = 0; i < 4; ++i) {
        RwIm3DVertexSetPos(&v[i], g.pos.x + sx[i] * right.x + sy[i] * up.x, g.pos.y + sx[i] * right.y + sy[i] * up.y,
                           g.pos.z + sx[i] * right.z + sy[i] * up.z);
        RwIm3DVertexSetNormal(&v[i], 0, 0, 0);
        RwIm3DVertexSetRGBA(&v[i], toByte(g.r * 255.0f), toByte(g.g * 255.0f), toByte(g.b * 255.0f),
                            toByte(g.a * 255.0f * strength));
        RwIm3DVertexSetU(&v[i], us[i]);
        RwIm3DVertexSetV(&v[i], vs[i]);
    }
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, g.raster);
    if (RwIm3DTransform(v, 4, nullptr, rwIM3D_VERTEXUV | rwIM3D_VERTEXRGBA | rwIM3D_VERTEXXYZ)) {
        RwIm3DRenderPrimitive(rwPRIMTYPETRISTRIP);
        RwIm3DEnd();
    }
}

}  // namespace

void xScrFxInit() {
    std::memset(&mFade, 0, sizeof(mFade));
    mLetterboxO = mLetterboxTO = 0.0f;
    xScrFxReset();
}

// Empties the glare slots only; the fade and the letterbox go on.
void xScrFxReset() { std::memset(sGlare, 0, sizeof(sGlare)); }

void xScrFxUpdate(RwCamera*, float seconds) {
    iScrFxBegin();
    fadeUpdate(seconds);
    letterboxUpdate(seconds);
    xScrFXGlareUpdate(seconds);
    xScrFxDistortionUpdate(seconds);
}

void xScrFxRender(RwCamera* camera) {
    iScrFxBegin();
    xScrFxDistortionRender(camera);
    iScrFxEnd();
}

// Replaces a running fade, whose callback is then not called. A null colour means transparent
// black, so a null base starts from the clear picture and a null dest ends on it.
void xScrFxFade(const iColor_tag* base, const iColor_tag* dest, float seconds, void (*callback)(), int32_t hold) {
    mFade.fading = 1;
    mFade.hold = hold;
    mFade.base = base ? *base : iColor_tag{0, 0, 0, 0};
    mFade.dest = dest ? *dest : iColor_tag{0, 0, 0, 0};
    mFade.elapsed = 0.0f;
    mFade.duration = seconds;
    mFade.callback = callback;
}

// Also releases a held end colour; the callback is not run.
void xScrFxStopFade() { mFade.fading = 0; }

int32_t xScrFxIsFading() { return mFade.fading; }

void xScrFxLetterbox(int32_t open) { mLetterboxTO = open && !zMenuRunning() ? sLetterBoxSize : 0.0f; }

void xScrFxLetterBoxSetSize(float height) { sLetterBoxSize = height; }

void xScrFxLetterBoxSetAlpha(uint8_t alpha) { sLetterBoxAlpha = alpha; }

void xScrFxLetterboxReset() { mLetterboxO = mLetterboxTO = 0.0f; }

// Tests the target, not the height: it turns 0 as soon as closing starts, while the bars may still
// be shrinking.
int32_t xScrFxIsLetterbox() { return mLetterboxTO > 0.0f; }

int32_t xScrFXGlareAdd(xVec3* pos, float life, float intensity, float size, float r, float g, float b, float a,
                       RwRaster* raster) {
    for (int32_t i = 0; i < kScrFxGlareSlots; ++i) {
        xScrFxGlare& s = sGlare[i];
        if (s.active) continue;
        s.active = 1;
        s.pos = pos ? *pos : xVec3{0, 0, 0};
        s.intensity = intensity;
        // The intensity reaches 0 as the life runs out: 2 over 4 seconds loses 0.5 per second. A
        // life of 0 or less skips the division, and the next update frees the slot.
        s.rate = life > 0.0f ? intensity / life : 0.0f;
        s.life = life;
        s.size = size;
        s.r = r, s.g = g, s.b = b, s.a = a;
        s.raster = raster ? raster : defaultGlareRaster();
        return i;
    }
    return -1;
}

void xScrFXGlareUpdate(float seconds) {
    for (xScrFxGlare& g : sGlare) {
        if (!g.active) continue;
        g.life -= seconds;
        g.intensity -= seconds * g.rate;
        if (g.life <= 0.0f) g.active = 0;
    }
}

void xScrFXGlareRender(RwCamera* camera) {
    RwFrame* frame = camera ? RwCameraGetFrame(camera) : nullptr;
    if (!frame) return;
    const RwMatrix& m = *RwFrameGetLTM(frame);
    for (const xScrFxGlare& g : sGlare)
        if (g.active) glareRender(g, m);
}

// The full-screen glare is switched off in this game.
void xScrFXFullScreenGlareRender() {}

void xScrFxDrawScreenSizeRectangle() {
    float w, h;
    iScrFxScreenSize(&w, &h);
    iScrFxDrawBox(0, 0, 0, 255, 0, 0, w, h);
}

void xScrFxDrawBox(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, float x1, float y1, float x2, float y2,
                   float u, float v) {
    if (alpha == 0) return;
    // The near screen depth puts the box in front of the scene, and the equal reciprocal z on the
    // corners keeps the texture mapping linear.
    const float z = RwIm2DGetNearScreenZ();
    const float xs[4] = {x1, x2, x1, x2}, ys[4] = {y1, y1, y2, y2}, us[4] = {u, u + 1, u, u + 1},
                vs[4] = {v, v, v + 1, v + 1};
    RwIm2DVertex q[4];
    for (int i = 0; i < 4; ++i) {
        RwIm2DVertexSetScreenX(&q[i], xs[i]);
        RwIm2DVertexSetScreenY(&q[i], ys[i]);
        RwIm2DVertexSetScreenZ(&q[i], z);
        RwIm2DVertexSetRecipCameraZ(&q[i], 1.0f);
        RwIm2DVertexSetU(&q[i], us[i], 1);
        RwIm2DVertexSetV(&q[i], vs[i], 1);
        RwIm2DVertexSetIntRGBA(&q[i], red, green, blue, alpha);
    }
    RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, q, 4);
}

// The distortion keeps nothing, so there is never anything to update or draw.
void xScrFxDistortionAdd(xVec3*, float, float, float) {}
void xScrFxDistortionUpdate(float) {}
void xScrFxDistortionRender(RwCamera*) {}
