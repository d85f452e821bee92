/*
 * Keeps the current render states in one snapshot and turns them into GX settings.
 * RwRenderStateSet checks and stores values without touching the graphics processor;
 * rwRenderStateApply then translates the whole snapshot, so it has to run after the last change
 * and before the draw. The alpha test can also be given directly in GX terms, and that override
 * stays in force until an alpha-test state is set or everything is reset. All of this is shared,
 * file-wide state, so a change made for one draw carries over to the next.
 */
#include "sdk/rw/rw_renderstate.h"

#include <cstdint>

#include "sdk/gx/gx.h"
#include "sdk/rw/rw_camera.h"
#include "sdk/rw/rw_raster.h"

namespace {

// The values are matched to the fields of RwRenderStateSnapshot by position, so a field added or
// moved there must be added or moved here. The alpha test starts as greater-or-equal to 0, which
// lets every pixel through.
RwRenderStateSnapshot defaults() {
    return {nullptr, rwTEXTUREADDRESSWRAP, rwTEXTUREADDRESSWRAP, rwFILTERLINEAR, 1, 1, 0, 0, rwBLENDSRCALPHA,
            rwBLENDINVSRCALPHA, rwCULLMODECULLNONE, rwFOGTYPELINEAR, 0, 1.0f, rwALPHATESTFUNCTIONGREATEREQUAL, 0,
            rwSHADEMODEGOURAUD};
}

RwRenderStateSnapshot sState = defaults();
// While true, the five values below replace alphaFunc and alphaRef in rwRenderStateApply.
bool sGxAlphaOverride = false;
GXCompare sGxComp0 = GX_ALWAYS, sGxComp1 = GX_ALWAYS;
u8 sGxRef0 = 0, sGxRef1 = 0;
GXAlphaOp sGxOp = GX_AOP_AND;

// Undoes the integer-to-pointer cast of the caller. Going through intptr_t keeps the step valid
// where pointers are wider than 32 bits, and negative values survive.
RwInt32 asInt(void* v) { return static_cast<RwInt32>(reinterpret_cast<intptr_t>(v)); }

// The saturated source alpha is treated as plain source alpha.
GXBlendFactor srcFactor(RwInt32 f) {
    switch (f) {
        case rwBLENDZERO: return GX_BL_ZERO;
        case rwBLENDSRCALPHA:
        case rwBLENDSRCALPHASAT: return GX_BL_SRCALPHA;
        case rwBLENDINVSRCALPHA: return GX_BL_INVSRCALPHA;
        case rwBLENDDESTALPHA: return GX_BL_DSTALPHA;
        case rwBLENDINVDESTALPHA: return GX_BL_INVDSTALPHA;
        case rwBLENDDESTCOLOR: return GX_BL_DSTCLR;
        case rwBLENDINVDESTCOLOR: return GX_BL_INVDSTCLR;
        default: return GX_BL_ONE;  // source colour factors have no GX form
    }
}

GXBlendFactor dstFactor(RwInt32 f) {
    switch (f) {
        // The processor has no destination-colour factor for the destination:
        // the complement of the source alpha darkens what such a blend is
        // meant to darken (the blob shadows' pass).
        case rwBLENDDESTCOLOR: return GX_BL_INVSRCALPHA;
        case rwBLENDZERO: return GX_BL_ZERO;
        case rwBLENDSRCCOLOR: return GX_BL_SRCCLR;
        case rwBLENDINVSRCCOLOR: return GX_BL_INVSRCCLR;
        case rwBLENDSRCALPHA:
        case rwBLENDSRCALPHASAT: return GX_BL_SRCALPHA;
        case rwBLENDINVSRCALPHA: return GX_BL_INVSRCALPHA;
        case rwBLENDDESTALPHA: return GX_BL_DSTALPHA;
        case rwBLENDINVDESTALPHA: return GX_BL_INVDSTALPHA;
        default: return GX_BL_ONE;
    }
}

// GX can clamp, repeat or mirror but has no border colour, so border addressing clamps to the edge
// texels.
GXTexWrapMode wrapOf(RwInt32 a) {
    switch (a) {
        case rwTEXTUREADDRESSMIRROR: return GX_MIRROR;
        case rwTEXTUREADDRESSCLAMP:
        case rwTEXTUREADDRESSBORDER: return GX_CLAMP;
        default: return GX_REPEAT;
    }
}

// A table is needed because these codes start at 1 for never, while those of GX start at 0.
GXCompare alphaCompare(RwInt32 f) {
    switch (f) {
        case rwALPHATESTFUNCTIONNEVER: return GX_NEVER;
        case rwALPHATESTFUNCTIONLESS: return GX_LESS;
        case rwALPHATESTFUNCTIONEQUAL: return GX_EQUAL;
        case rwALPHATESTFUNCTIONLESSEQUAL: return GX_LEQUAL;
        case rwALPHATESTFUNCTIONGREATER: return GX_GREATER;
        case rwALPHATESTFUNCTIONNOTEQUAL: return GX_NEQUAL;
        case rwALPHATESTFUNCTIONGREATEREQUAL: return GX_GEQUAL;
        default: return GX_ALWAYS;
    }
}

// Both ends are included.
bool inRange(RwInt32 v, RwInt32 lo, RwInt32 hi) { return v >= lo && v <= hi; }

}  // namespace

// A refused value returns 0 and leaves the earlier one in force. Accepted values reach the
// graphics processor at the next rwRenderStateApply.
RwBool RwRenderStateSet(RwRenderState state, void* value) {
    RwInt32 v = asInt(value);
    auto& s = sState;
    switch (state) {
        // Just the pointer is kept, so the raster must stay alive until another one, or null, is
        // set here or no further apply follows.
        case rwRENDERSTATETEXTURERASTER: s.raster = static_cast<RwRaster*>(value); return 1;
        case rwRENDERSTATETEXTUREADDRESS:
            if (!inRange(v, 1, 4)) return 0;
            s.addressU = s.addressV = v;
            return 1;
        case rwRENDERSTATETEXTUREADDRESSU:
            if (!inRange(v, 1, 4)) return 0;
            s.addressU = v;
            return 1;
        case rwRENDERSTATETEXTUREADDRESSV:
            if (!inRange(v, 1, 4)) return 0;
            s.addressV = v;
            return 1;
        // Accepted so that callers see success, but nothing is stored, and RwRenderStateGet
        // returns 0 for both.
        case rwRENDERSTATETEXTUREPERSPECTIVE:
        case rwRENDERSTATEBORDERCOLOR: return 1;
        case rwRENDERSTATESHADEMODE:
            if (!inRange(v, rwSHADEMODEFLAT, rwSHADEMODEGOURAUD)) return 0;
            s.shadeMode = v;
            return 1;
        case rwRENDERSTATEZTESTENABLE: s.zTest = v != 0; return 1;
        case rwRENDERSTATEZWRITEENABLE: s.zWrite = v != 0; return 1;
        case rwRENDERSTATETEXTUREFILTER:
            if (!inRange(v, 1, 6)) return 0;
            s.filter = v;
            return 1;
        case rwRENDERSTATESRCBLEND:
            // The blend codes run from 1 to 11, so rwBLENDNABLEND is refused.
            if (!inRange(v, 1, 11)) return 0;
            s.srcBlend = v;
            return 1;
        case rwRENDERSTATEDESTBLEND:
            if (!inRange(v, 1, 11)) return 0;
            s.destBlend = v;
            return 1;
        case rwRENDERSTATEVERTEXALPHAENABLE: s.vertexAlpha = v != 0; return 1;
        case rwRENDERSTATEFOGENABLE: s.fog = v != 0; return 1;
        // Converted as unsigned because the alpha byte fills the top bits: 0xFF102030 has to keep
        // its value.
        case rwRENDERSTATEFOGCOLOR: s.fogColor = static_cast<RwUInt32>(reinterpret_cast<uintptr_t>(value)); return 1;
        case rwRENDERSTATEFOGTYPE:
            if (!inRange(v, 1, 3)) return 0;
            s.fogType = v;
            return 1;
        case rwRENDERSTATEFOGDENSITY: s.fogDensity = *static_cast<RwReal*>(value); return value != nullptr;
        case rwRENDERSTATECULLMODE:
            if (!inRange(v, rwCULLMODECULLNONE, rwCULLMODECULLFRONT)) return 0;
            s.cull = v;
            return 1;
        case rwRENDERSTATEALPHATESTFUNCTION:
            if (!inRange(v, 1, 8)) return 0;
            s.alphaFunc = v;
            // Setting the function or the reference hands the alpha test back to these states.
            sGxAlphaOverride = false;
            return 1;
        case rwRENDERSTATEALPHATESTFUNCTIONREF:
            // Clamped to what the 8-bit GX reference can hold: 300 becomes 255 and -5 becomes 0,
            // so the later cast to u8 loses nothing.
            s.alphaRef = v < 0 ? 0 : v > 255 ? 255 : v;
            sGxAlphaOverride = false;
            return 1;
        default: return 0;
    }
}

// Reads the stored snapshot, not the graphics processor. An alpha test given through
// RwConsoleSetAlphaCompare does not show up here.
RwBool RwRenderStateGet(RwRenderState state, void* value) {
    if (!value) return 0;
    const auto& s = sState;
    RwInt32 v;
    switch (state) {
        case rwRENDERSTATETEXTURERASTER: *static_cast<RwRaster**>(value) = s.raster; return 1;
        // The combined state reports the U mode, even when U and V were set apart.
        case rwRENDERSTATETEXTUREADDRESS:
        case rwRENDERSTATETEXTUREADDRESSU: v = s.addressU; break;
        case rwRENDERSTATETEXTUREADDRESSV: v = s.addressV; break;
        case rwRENDERSTATEZTESTENABLE: v = s.zTest; break;
        case rwRENDERSTATEZWRITEENABLE: v = s.zWrite; break;
        case rwRENDERSTATESHADEMODE: v = s.shadeMode; break;
        case rwRENDERSTATETEXTUREFILTER: v = s.filter; break;
        case rwRENDERSTATESRCBLEND: v = s.srcBlend; break;
        case rwRENDERSTATEDESTBLEND: v = s.destBlend; break;
        case rwRENDERSTATEVERTEXALPHAENABLE: v = s.vertexAlpha; break;
        case rwRENDERSTATEFOGENABLE: v = s.fog; break;
        case rwRENDERSTATEFOGCOLOR: v = static_cast<RwInt32>(s.fogColor); break;
        case rwRENDERSTATEFOGTYPE: v = s.fogType; break;
        case rwRENDERSTATECULLMODE: v = s.cull; break;
        case rwRENDERSTATEALPHATESTFUNCTION: v = s.alphaFunc; break;
        case rwRENDERSTATEALPHATESTFUNCTIONREF: v = s.alphaRef; break;
        // Returns before the write below, so the caller's variable stays as it was.
        default: return 0;
    }
    *static_cast<RwInt32*>(value) = v;
    return 1;
}

// Sends the test at once and also stores it, because rwRenderStateApply sets the alpha test on
// each call and would otherwise put back the one from the states.
void RwConsoleSetAlphaCompare(RwInt32 comp0, RwInt32 ref0, RwInt32 op, RwInt32 comp1, RwInt32 ref1) {
    sGxAlphaOverride = true;
    // GX has eight comparisons and four logic operations, hence the masks of 7 and 3. The
    // references keep their low 8 bits, so 256 becomes 0 here, where the alpha reference state
    // would clamp to 255.
    sGxComp0 = static_cast<GXCompare>(comp0 & 7);
    sGxRef0 = static_cast<u8>(ref0);
    sGxOp = static_cast<GXAlphaOp>(op & 3);
    sGxComp1 = static_cast<GXCompare>(comp1 & 7);
    sGxRef1 = static_cast<u8>(ref1);
    GXSetAlphaCompare(sGxComp0, sGxRef0, sGxOp, sGxComp1, sGxRef1);
}

// Goes straight to GX and is not part of the snapshot, so rwRenderStateReset does not undo it.
void _rwDlRenderStateSetZCompLoc(RwBool beforeTex) { GXSetZCompLoc(beforeTex ? GX_TRUE : GX_FALSE); }

// A reference to the live state: later changes show through it. Copy the struct to save and
// restore states.
const RwRenderStateSnapshot& rwRenderStateCurrent() { return sState; }

// Changes the stored states alone; GX keeps its settings until the next apply.
void rwRenderStateReset() {
    sState = defaults();
    sGxAlphaOverride = false;
}

void rwRenderStateApply(RwBool cullable, RwBool textureAlpha) {
    const auto& s = sState;
    // A depth clear still waiting must happen before depth is tested or written. With both off the
    // draw doesn't use depth and the clear can wait. Running it first also lets the calls below
    // settle the final GX state.
    if (s.zTest || s.zWrite) rwCameraApplyPendingDepthClear();
    GXSetZMode(s.zTest ? GX_TRUE : GX_FALSE, GX_LEQUAL, s.zWrite ? GX_TRUE : GX_FALSE);
    // Without alpha the source simply replaces the frame buffer. With the default factors, a pixel
    // of alpha 128 mixes about half and half with what is there.
    if (s.vertexAlpha || textureAlpha)
        GXSetBlendMode(GX_BM_BLEND, srcFactor(s.srcBlend), dstFactor(s.destBlend), GX_LO_CLEAR);
    else
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXCullMode cull = GX_CULL_NONE;
    // Front faces are wound counter-clockwise as the viewer sees them, the
    // graphics processor's front faces clockwise: the names swap.
    if (cullable && s.cull == rwCULLMODECULLBACK) cull = GX_CULL_FRONT;
    // When cullable is false neither test holds, so both sides are drawn whatever the cull state
    // says.
    if (cullable && s.cull == rwCULLMODECULLFRONT) cull = GX_CULL_BACK;
    GXSetCullMode(cull);
    // The plain test uses one comparison; the second is always true and joined by AND, so the
    // first decides. Function greater with reference 127 passes alpha 128 and up.
    if (sGxAlphaOverride)
        GXSetAlphaCompare(sGxComp0, sGxRef0, sGxOp, sGxComp1, sGxRef1);
    else
        GXSetAlphaCompare(alphaCompare(s.alphaFunc), static_cast<u8>(s.alphaRef), GX_AOP_AND, GX_ALWAYS, 0);
    RwCamera* cam = RwCameraGetCurrentCamera();
    // The fog range comes from the current camera, so without one fog is turned off. The else
    // branch is needed because GX would otherwise keep the fog of an earlier draw.
    if (s.fog && cam) {
        const RwUInt32 c = s.fogColor;  // 0xAARRGGBB
        // GXColor takes red, green, blue, alpha: 0xFF102030 gives 0x10, 0x20, 0x30, 0xFF.
        GXColor fc{static_cast<u8>(c >> 16), static_cast<u8>(c >> 8), static_cast<u8>(c), static_cast<u8>(c >> 24)};
        GXSetFog(static_cast<GXFogType>(s.fogType), cam->fogPlane, cam->farPlane, cam->nearPlane, cam->farPlane, fc);
    } else {
        GXSetFog(GX_FOG_NONE, 0, 1, 0.1f, 1, GXColor{0, 0, 0, 0});
    }
    // With no raster nothing is loaded, and map 0 keeps its last texture.
    if (s.raster) rwRasterBindTextureFilter(s.raster, s.filter, wrapOf(s.addressU), wrapOf(s.addressV));
}
