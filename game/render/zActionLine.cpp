/*
 * Ages and draws up to eight textured quads, held by pointer in a shared slot array.
 * zActionLineInit looks up the texture, so it has to run after the scene's assets are loaded. The
 * update then clears the active bit of lines whose time is over, and the render pass skips those.
 */
#include "game/render/zActionLine.h"

#include "engine/asset/xstransvc.h"
#include "engine/util/xString.h"
#include "sdk/rw/rw.h"

_tagActionLine* sActionLine[kActionLineSlots];
RwRaster* sActionLineRaster = nullptr;

void zActionLineInit() {
    for (auto& slot : sActionLine) slot = nullptr;
    RwTexture* tex = static_cast<RwTexture*>(xSTFindAsset(xStrHash("ACTIONLINES"), nullptr));
    sActionLineRaster = tex ? RwTextureGetRaster(tex) : nullptr;
}

void zActionLineUpdate(float seconds) {
    for (_tagActionLine* line : sActionLine) {
        if (!line || !(line->flags & 0x1)) continue;
        line->time_left -= seconds;
        // Only the bit goes; the slot keeps its pointer. With 0.5 left, a step of 0.5 gives 0 and
        // ends the line.
        if (line->time_left <= 0.0f) line->flags &= ~0x1u;
    }
}

namespace {
void renderLine(const _tagActionLine& line) {
    static const float kU[4] = {0, 0, 1, 1}, kV[4] = {0, 0, 0, 1};
    RwIm3DVertex v[4];
    for (int i = 0; i < 4; ++i) {
        RwIm3DVertexSetPos(&v[i], line.pos[i].x, line.pos[i].y, line.pos[i].z);
        RwIm3DVertexSetNormal(&v[i], 0, 0, 0);
        RwIm3DVertexSetRGBA(&v[i], 255, 255, 255, 128);
        RwIm3DVertexSetU(&v[i], kU[i]);
        RwIm3DVertexSetV(&v[i], kV[i]);
    }
    // RwIm3DEnd belongs only to a transform that succeeded.
    if (RwIm3DTransform(v, 4, nullptr, rwIM3D_VERTEXUV | rwIM3D_VERTEXRGBA | rwIM3D_VERTEXXYZ)) {
        RwIm3DRenderPrimitive(rwPRIMTYPETRISTRIP);
        RwIm3DEnd();
    }
}
}  // namespace

void zActionLineRender() {
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, sActionLineRaster);
    for (const _tagActionLine* line : sActionLine)
        if (line && (line->flags & 0x1)) renderLine(*line);
}
